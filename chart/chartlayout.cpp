#include <algorithm>
#include <cmath>
#include <cstdio>
#include "chart/chartlayout.h"
#include "chart/charttext.h"

namespace {

constexpr int Width = 1200, Height = 600;
// The plot leaves room at its right for the mean's label, at the end of its line.
constexpr int PlotLeft = 100, PlotRight = 1116, PlotTop = 86, PlotBase = 540;
constexpr double TitleSize = 18, LabelSize = 12, NoteSize = 16;
constexpr int Margin = 24;                  // around the title and the legend
constexpr int LabelHeight = 19, LabelPad = 5;
constexpr int MarkWidth = 10, MarkHeight = 7;
constexpr int MarkGap = 2;                  // between a lap's top and its mark
constexpr int LabelGap = 4;                 // between a mark and its label
// Room above the worst lap for its mark and label.
constexpr int Headroom = MarkGap + MarkHeight + LabelGap + LabelHeight + 2;
constexpr int MaxBar = 60;                  // a few laps make bars, not walls
constexpr int MaxTimeTicks = 8;
constexpr int Clear = 3;                    // between a label and the mean line or a mark
// The time axis starts at zero when that still shows the laps a third of the plot apart;
// else below the best lap by a quarter of the laps' spread, and spans at least this share
// of the worst lap, so that laps a hundredth apart do not look worlds apart.
constexpr double MinSpan = 0.05;

// Steps of the time axis, in hundredths: each a round figure as a time text.
constexpr long TimeSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 1500, 3000, 6000,
                              12000, 30000, 60000, 90000, 180000, 360000, 720000, 1080000,
                              1440000, 2160000, 4320000};

struct Area {
    double x, y, w, h;
    bool Meets(const Area& o, double margin) const {
        return x < o.x + o.w + margin && o.x < x + w + margin && y < o.y + o.h + margin &&
               o.y < y + h + margin;
    }
};

// Where the laps stand across the plot: one bar a lap in slots of equal width, or, with
// more laps than columns, one column a pixel made of whole bins.
struct Across {
    long long n;
    int x0, columns;
    const LapBins& bins;

    bool Envelope() const { return n > columns; }
    int Edge(long long i) const { return x0 + (int)(i * columns / n); }
    int FirstBin(int c) const { return (int)((long long)c * bins.Bins() / columns); }
    LapSpan Column(int c) const { return bins.Span(FirstBin(c), FirstBin(c + 1)); }
    int ColumnOf(long long lap) const {
        const int bin = (int)((lap - 1) / bins.LapsPerBin());
        int c = (int)((long long)bin * columns / bins.Bins());
        while (c + 1 < columns && FirstBin(c + 1) <= bin) c++;
        while (c > 0 && FirstBin(c) > bin) c--;
        return c;
    }
    // A lap's bar: left edge and width.
    void Bar(long long lap, int* x, int* w) const {
        const int left = Edge(lap - 1), room = Edge(lap) - left;
        const double slot = (double)columns / n;
        const int gap = slot >= 8 ? std::min(16, (int)std::lround(slot * 0.2)) : slot >= 3 ? 1 : 0;
        *w = std::max(1, std::min(room - gap, MaxBar));
        *x = left + (room - *w) / 2;
    }
    double Middle(long long lap) const {
        if (Envelope()) return x0 + ColumnOf(lap) + 0.5;
        int x, w;
        Bar(lap, &x, &w);
        return x + w / 2.0;
    }
};

long RoundUp(long v, long step) {
    return (v + step - 1) / step * step;
}

// A tick of the time axis in its shortest form, the same for every tick of the axis:
// seconds on an axis up to a minute ("45 s", "0.25 s"), else M:SS or H:MM:SS, with the
// decimals that the step needs.
std::string TickText(long v, long step, long top) {
    char frac[8] = "";
    if (step % 100 % 10) std::snprintf(frac, sizeof frac, ".%02ld", v % 100);
    else if (step % 100) std::snprintf(frac, sizeof frac, ".%ld", v % 100 / 10);
    const long s = v / 100;
    char text[40];
    if (top <= 6000) std::snprintf(text, sizeof text, "%ld%s s", s, frac);
    else if (top < 360000) std::snprintf(text, sizeof text, "%ld:%02ld%s", s / 60, s % 60, frac);
    else std::snprintf(text, sizeof text, "%ld:%02ld:%02ld%s", s / 3600, s / 60 % 60, s % 60, frac);
    return text;
}

// A count or a lap number, in groups of three digits: 10,000,000.
std::string Number(long long v) {
    std::string s = std::to_string(v);
    for (int k = (int)s.size() - 3; k > 0; k -= 3) s.insert((size_t)k, ",");
    return s;
}

// `name` and `rest` in `room` pixels: the name loses characters at its front first, since
// its end says most.
std::string FitTitle(const std::string& name, const std::string& rest, double room,
                     const TextWidth& width) {
    std::string front = name;
    std::string title = front + rest;
    while (!front.empty() && width(title, TitleSize, true) > room) {
        size_t k = 1;
        while (k < front.size() && ((unsigned char)front[k] & 0xC0) == 0x80) k++;
        front.erase(0, k);
        title = "\u2026" + front + rest;
    }
    return title;
}

// The best or the worst lap: its mark above the lap and its label above that.
struct Marked {
    const LapRow& row;
    Ink ink;
    std::string label;
    double x = 0, top = 0;
    double w = 0;   // of its label
    Area box{};
    Area Mark() const { return {x - MarkWidth / 2.0, top - MarkGap - MarkHeight, MarkWidth, MarkHeight}; }
};

// The chart's parts, each laid out by one function, in painting order.
class Layout {
public:
    Layout(Chart* c, const ChartSeries& series, const TextWidth& width)
        : c_(*c), series_(series), f_(series.figures), n_(f_.n), width_(width),
          plotW_(c->x1 - c->x0), plotH_(c->base - c->y0),
          across_{n_, c->x0, plotW_, series.bins}, tops_(plotW_, c->base) {
        c_.envelope = across_.Envelope();
    }
    void TimeAxis();
    void Laps();
    void Axes();
    void Title(const std::string& file);
    void Empty();
    void Legend();
    void Figures();

private:
    void Rect(Ink ink, double x, double y, double w, double h) {
        c_.shapes.push_back({Shape::Rect, ink, x, y, w, h});
    }
    void Text(Ink ink, double x, double y, const std::string& s, double size = LabelSize,
              int align = -1, bool bold = false) {
        c_.shapes.push_back({Shape::Text, ink, x, y, 0, 0, s, size, bold, align});
    }
    double TextWidth(const std::string& s) const { return width_(s, LabelSize, false); }
    // Where the laps beneath a column reach; the labels stand above them.
    void Stand(int x, int w, int h) {
        for (int k = x - c_.x0; k < x - c_.x0 + w; ++k) tops_[k] = std::min(tops_[k], c_.base - h);
    }
    void Range(long lo, long worst, bool fromZero);
    Area LabelAt(double x, double w, double top) const;
    bool Fit(const Marked& m, double x, const Area* other, Area* box) const;
    void PlaceLabels(Marked& worst, Marked& best);
    void DrawMark(const Marked& m);

    Chart& c_;
    const ChartSeries& series_;
    const LapFigures& f_;
    const long long n_;
    const ::TextWidth& width_;
    const int plotW_, plotH_;
    const Across across_;
    long step_ = 0;
    std::vector<int> tops_;
    std::vector<Area> keepOff_;   // what a label must not cover: the mean line, the marks
};

// The axis in round steps from `lo` (rounded down to a step, or zero) to just above the
// worst lap and the room for its label, in as many steps as fit.
void Layout::Range(long lo, long worst, bool fromZero) {
    for (const long step : TimeSteps) {
        const long from = fromZero ? 0 : lo / step * step;
        const double room = (double)(worst - from) * Headroom / (plotH_ - Headroom);
        // Laps of no length still get an axis of a second.
        const long to = RoundUp(std::max(from + (worst ? 1 : 100), worst + (long)std::ceil(room)), step);
        step_ = step;
        c_.yMin = from;
        c_.yMax = to;
        if ((to - from) / step <= MaxTimeTicks) return;
    }
}

// From zero when that shows the laps apart; else from below the best lap, so that the
// best and the worst stand a good part of the plot apart.
void Layout::TimeAxis() {
    const long best = n_ ? f_.best.lapHund : 0, worst = n_ ? f_.worst.lapHund : 0;
    Range(0, worst, true);
    if (worst > best && 3 * (c_.Rows(worst) - c_.Rows(best)) < plotH_) {
        const double span = std::max((worst - best) * 1.25, worst * MinSpan);
        const long lo = (long)std::floor(worst - span);
        const long keepStep = step_, keepMax = c_.yMax;
        Range(lo, worst, false);
        // Rounded down to zero, the axis is the one from zero.
        if (lo <= 0 || c_.yMin == 0) {
            step_ = keepStep;
            c_.yMin = 0;
            c_.yMax = keepMax;
        }
    }
    for (long v = c_.yMin + step_; v <= c_.yMax; v += step_)
        Rect(Ink::Grid, c_.x0, c_.base - c_.Rows(v), plotW_, 1);
}

void Layout::Laps() {
    if (n_ == 0) return;
    if (c_.envelope) {
        // Three layers, each in one piece: up to the lowest, to the highest, the mean.
        std::vector<LapSpan> columns(plotW_);
        for (int k = 0; k < plotW_; ++k) columns[k] = across_.Column(k);
        for (int k = 0; k < plotW_; ++k) {
            const int lo = c_.Rows(columns[k].lo);
            if (lo > 0) Rect(Ink::Bar, c_.x0 + k, c_.base - lo, 1, lo);
        }
        for (int k = 0; k < plotW_; ++k) {
            const int lo = c_.Rows(columns[k].lo), hi = c_.Rows(columns[k].hi);
            if (hi > lo) Rect(Ink::Band, c_.x0 + k, c_.base - hi, 1, hi - lo);
            Stand(c_.x0 + k, 1, hi);
        }
        for (int k = 0; k < plotW_; ++k)
            Rect(Ink::ColumnMean, c_.x0 + k, c_.base - std::max(1, c_.Rows(columns[k].Mean())), 1, 1);
        return;
    }
    for (long long lap = 1; lap <= n_; ++lap) {
        int x, w;
        across_.Bar(lap, &x, &w);
        // One lap a bin, with this few laps.
        const long hund = series_.bins.Span((int)lap - 1, (int)lap).hi;
        const int h = c_.Rows(hund);
        Stand(x, w, h);
        const Ink ink = lap == f_.best.lap ? Ink::Best : lap == f_.worst.lap ? Ink::Worst : Ink::Bar;
        // The best and the worst in one piece of their own each, after the rest.
        if (ink == Ink::Bar && h > 0) Rect(ink, x, c_.base - h, w, h);
    }
    for (const LapRow* r : {&f_.worst, &f_.best}) {
        int x, w;
        across_.Bar(r->lap, &x, &w);
        const int h = c_.Rows(r->lapHund);
        if (h > 0) Rect(r == &f_.best ? Ink::Best : Ink::Worst, x, c_.base - h, w, h);
    }
}

void Layout::Axes() {
    Rect(Ink::Axis, c_.x0 - 1, c_.y0, 1, plotH_ + 1);
    Rect(Ink::Axis, c_.x0 - 1, c_.base, plotW_ + 1, 1);
    for (long v = c_.yMin; v <= c_.yMax; v += step_) {
        const int row = c_.base - c_.Rows(v);
        Rect(Ink::Axis, c_.x0 - 6, row, 5, 1);
        Text(Ink::Text, c_.x0 - 9, row + 4, TickText(v, step_, c_.yMax), LabelSize, 1);
    }
    Text(Ink::Faint, c_.x0 - 9, c_.y0 - 14, "lap time", LabelSize, 1);
    if (c_.yMin > 0) {
        // The axis cut above its foot, as an axis that does not start at zero is marked,
        // and said in words beside its name.
        Rect(Ink::Paper, c_.x0 - 1, c_.base - 16, 1, 6);
        for (const double y : {c_.base - 8.0, c_.base - 14.0})
            c_.shapes.push_back({Shape::Line, Ink::Axis, c_.x0 - 6.5, y, 12, -4});
        Text(Ink::Faint, c_.x0 + 4, c_.y0 - 14,
             "from " + TickText(c_.yMin, step_, c_.yMax) + ", not from zero");
    }
    Text(Ink::Faint, c_.x0 + plotW_ / 2.0, c_.base + 44, "lap", LabelSize, 0);
    if (n_ == 0) return;
    // Lap numbers at round steps, far enough apart for the longest of them.
    const double room = TextWidth(Number(n_)) + 24;
    long long step = 1;
    for (long long m = 1; step * plotW_ < room * n_; m *= 10) {
        for (const long long k : {1, 2, 5}) {
            step = k * m;
            if (step * plotW_ >= room * n_) break;
        }
    }
    std::vector<long long> laps;
    if (step > 1 && across_.Middle(step) - across_.Middle(1) >= room) laps.push_back(1);
    for (long long lap = step; lap <= n_; lap += step) laps.push_back(lap);
    for (const long long lap : laps) {
        const double x = across_.Middle(lap);
        Rect(Ink::Axis, std::floor(x), c_.base + 1, 1, 5);
        // Inside the picture, also at its right edge.
        const std::string text = Number(lap);
        Text(Ink::Text, std::min(x, Width - 4 - TextWidth(text) / 2), c_.base + 20, text, LabelSize, 0);
    }
}

// The file, the number of laps and the total.
void Layout::Title(const std::string& file) {
    const std::string name = DrawableText(file);
    const std::string total = ", total " + LapTimeText(series_.lastTotal);
    const std::string what = n_ == 0   ? ": no laps"
                             : n_ == 1 ? ": 1 lap" + total
                                       : ": " + Number(n_) + " laps" + total;
    c_.title = name + what;
    Text(Ink::Text, Margin, 30, FitTitle(name, what, Width - 2 * Margin, width_), TitleSize, -1, true);
}

void Layout::Empty() {
    c_.figures = "no laps";
    Text(Ink::Faint, c_.x0 + plotW_ / 2.0, c_.y0 + plotH_ / 2.0, "no laps in this file", NoteSize, 0);
}

// What a column shows, and about how many laps it holds (whole bins, so their number
// varies a little from column to column).
void Layout::Legend() {
    if (!c_.envelope) return;
    const std::string lead = "each column, about " + Number((n_ + plotW_ / 2) / plotW_) + " laps:";
    double x = Margin;
    Text(Ink::Faint, x, 54, lead);
    x += TextWidth(lead) + 10;
    const struct {
        Ink ink;
        const char* text;
    } keys[] = {{Ink::Bar, "up to the lowest"}, {Ink::Band, "to the highest"}, {Ink::ColumnMean, "their mean"}};
    for (const auto& k : keys) {
        Rect(k.ink, x, 44, 12, 12);
        Text(Ink::Faint, x + 16, 54, k.text);
        x += 16 + TextWidth(k.text) + 14;
    }
}

// A label w wide from x, above every lap beneath it and above the mark at `top`.
Area Layout::LabelAt(double x, double w, double top) const {
    int highest = (int)top - MarkGap - MarkHeight;
    for (int k = std::max(0, (int)x - c_.x0); k < std::min(plotW_, (int)(x + w) - c_.x0); ++k)
        highest = std::min(highest, tops_[k] - MarkGap);
    return Area{x, highest - LabelGap - (double)LabelHeight, w, LabelHeight};
}

// The label of `m` from x, as near above its mark as the mean line and the marks let it
// stand; false when it would leave the plot or meet `other`, the label placed before.
bool Layout::Fit(const Marked& m, double x, const Area* other, Area* box) const {
    if (x < c_.x0 + 1 || x + m.w > c_.x1 - 1) return false;
    Area a = LabelAt(x, m.w, m.top);
    // Raised over each thing it would cover; once over one, it stays over it.
    for (bool raised = true; raised;) {
        raised = false;
        for (const Area& o : keepOff_)
            if (a.Meets(o, Clear)) {
                a.y = o.y - Clear - a.h;
                raised = true;
            }
    }
    if (a.y < c_.y0 + 1 || (other && a.Meets(*other, 6))) return false;
    *box = a;
    return true;
}

// The worst's label first, above its mark; the best's where it meets neither. A lap that
// is both has one label, the best's.
void Layout::PlaceLabels(Marked& worst, Marked& best) {
    const bool same = &best.row == &worst.row;
    for (Marked* m : {&worst, &best}) {
        m->x = across_.Middle(m->row.lap);
        m->top = c_.base - c_.Rows(m->row.lapHund);
        m->w = std::ceil(TextWidth(m->label)) + 2 * LabelPad;
        if (m == &best || !same) keepOff_.push_back(m->Mark());
    }
    auto centred = [&](const Marked& m) {
        return std::clamp(std::round(m.x - m.w / 2), c_.x0 + 1.0, c_.x1 - 1 - m.w);
    };
    Marked& first = same ? best : worst;
    Area& wb = first.box;
    if (!Fit(first, centred(first), nullptr, &wb)) {
        wb = LabelAt(centred(first), first.w, first.top);
        wb.y = std::max(wb.y, c_.y0 + 1.0);
    }
    if (same) return;
    // Above its own mark; else beside the worst's label, on the best's side first; else
    // under it.
    const double right = wb.x + wb.w + 8, left = wb.x - 8 - best.w;
    const double sides[] = {best.x >= worst.x ? right : left, best.x >= worst.x ? left : right};
    if (Fit(best, centred(best), &wb, &best.box) || Fit(best, sides[0], &wb, &best.box) ||
        Fit(best, sides[1], &wb, &best.box))
        return;
    best.box = {centred(best), wb.y + wb.h + 6, best.w, LabelHeight};
}

void Layout::DrawMark(const Marked& m) {
    const double apex = m.top - MarkGap, base = apex - MarkHeight;
    c_.shapes.push_back({Shape::Triangle, m.ink, m.x, apex, MarkWidth, MarkHeight});
    const Area& a = m.box;
    // A label aside, or raised above other laps, is joined to its mark by a line.
    if (m.x < a.x || m.x > a.x + a.w || a.y + a.h < base - LabelGap - 1 || a.y + a.h > base) {
        const double ey = a.y + a.h <= base ? a.y + a.h : a.y;
        c_.shapes.push_back({Shape::Line, m.ink, m.x, base, std::clamp(m.x, a.x + 2, a.x + a.w - 2) - m.x, ey - base});
    }
    c_.shapes.push_back({Shape::Box, m.ink, a.x, a.y, a.w, a.h});
    Text(m.ink, a.x + LabelPad, a.y + 14, m.label);
}

// The mean across the plot, named at the end of its line, then the best and the worst lap
// marked and labelled; the same texts make the chart's figures.
void Layout::Figures() {
    const long mean = f_.Mean();
    // Above the axis also when it is zero.
    const int meanRow = std::min(c_.base - c_.Rows(mean), c_.base - 1);
    Rect(Ink::Mean, c_.x0, meanRow - 1, plotW_, 2);
    keepOff_.push_back({(double)c_.x0, meanRow - 1.0, (double)plotW_, 2});
    // Two lines about the line's row, kept beside the plot: below the axis are lap numbers.
    const double first = std::clamp(meanRow - 5.0, c_.y0 + 10.0, c_.base - 19.0);
    Text(Ink::MeanText, c_.x1 + 6, first, "mean");
    Text(Ink::MeanText, c_.x1 + 6, first + 17, LapTimeText(mean));

    const bool same = f_.best.lap == f_.worst.lap;
    Marked worst{f_.worst, Ink::Worst, "worst: lap " + Number(f_.worst.lap) + ", " + LapTimeText(f_.worst.lapHund)};
    Marked best{same ? f_.worst : f_.best, Ink::Best,
                (same ? "best and worst: lap " : "best: lap ") + Number(f_.best.lap) + ", " +
                    LapTimeText(f_.best.lapHund)};
    PlaceLabels(worst, best);
    if (!same) DrawMark(worst);
    DrawMark(best);
    c_.figures = (same ? best.label : best.label + "; " + worst.label) + "; mean: " + LapTimeText(mean);
}

}  // namespace

int Chart::Rows(long hund) const {
    const long long plot = base - y0, span = yMax - yMin;
    const long long v = std::clamp<long long>(hund - yMin, 0, span);
    return (int)((2 * v * plot + span) / (2 * span));
}

Chart LayOutChart(const ChartSeries& series, const std::string& file, const TextWidth& width) {
    Chart c;
    c.width = Width;
    c.height = Height;
    c.x0 = PlotLeft;
    c.x1 = PlotRight;
    c.y0 = PlotTop;
    c.base = PlotBase;
    Layout layout(&c, series, width);
    layout.TimeAxis();
    layout.Laps();
    layout.Axes();
    layout.Title(file);
    if (series.figures.n == 0) {
        layout.Empty();
        return c;
    }
    layout.Legend();
    layout.Figures();
    return c;
}
