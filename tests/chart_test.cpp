// The lap chart: its figures against the JSON export's, its pixels against the lap times,
// its labels apart and inside the picture, and the envelope of ten million laps.
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include "chart/chartlayout.h"
#include "chart/chartpaint.h"
#include "chart/lapbins.h"
#include "tests/scriptrun.h"

namespace {

// The chart's colours, as its legend and labels name them.
constexpr unsigned BarInk = 0x4E79A7, BandInk = 0xA9C6E8, ColumnMeanInk = 0x1C3557,
                   BestInk = 0x2E8B3E, WorstInk = 0xD03B3B, MeanInk = 0xF28E2B,
                   AxisInk = 0x333333;

std::string TimeText(long h) {
    char s[40];
    std::snprintf(s, sizeof s, "%2ld:%02ld:%02ld.%02ld", h / 360000, h / 6000 % 60,
                  h / 100 % 60, h % 100);
    return s;
}

// A lap file of these lap times (hundredths), the totals running on modulo one day.
std::string LapFile(const std::vector<long>& laps) {
    std::string out;
    long total = 0;
    for (const long h : laps) {
        total = (total + h) % 8640000;
        out += TimeText(h) + " " + TimeText(total) + "\r\n";
    }
    return out;
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::map<std::string, std::string> text;
    std::string Text(const std::string& key) const {
        const auto it = text.find(key);
        return it == text.end() ? "" : it->second;
    }
    unsigned at(int x, int y) const {
        const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
        return (unsigned)p[0] << 16 | p[1] << 8 | p[2];
    }
};

// Any PNG, as eight-bit RGB, with its text chunks. An empty image when it does not decode.
Image ReadPng(const std::string& path) {
    Image im;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return im;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Image{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    im.width = (int)png_get_image_width(png, info);
    im.height = (int)png_get_image_height(png, info);
    im.rgb.resize((size_t)im.width * im.height * 3);
    for (int y = 0; y < im.height; ++y) rows.push_back(&im.rgb[(size_t)y * im.width * 3]);
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_textp text;
    int n = 0;
    png_get_text(png, info, &text, &n);
    for (int k = 0; k < n; ++k)
        im.text[text[k].key] = std::string(text[k].text, text[k].itxt_length ? text[k].itxt_length : text[k].text_length);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return im;
}

bool HaveTool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The text of the SVG's element `name` (title or desc), read by an XML parser: empty with
// `*valid` false when the file is not well-formed XML.
std::string SvgElement(const std::string& path, const char* name, bool* valid) {
    const std::string cmd = "xmllint --nonet --xpath 'string(/*[local-name()=\"svg\"]/*[local-name()=\"" +
                            std::string(name) + "\"])' '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    *valid = pclose(p) == 0;
    if (!out.empty() && out.back() == '\n') out.pop_back();   // xmllint's own
    return out;
}

// A count or lap number as the chart writes it: 7,654,321.
std::string Grouped(long long v) {
    std::string s = std::to_string(v);
    for (int k = (int)s.size() - 3; k > 0; k -= 3) s.insert((size_t)k, ",");
    return s;
}

std::string Match(const std::string& s, const std::string& re) {
    std::smatch m;
    return std::regex_search(s, m, std::regex(re)) ? m[1].str() : "";
}

// A time text without the leading blank, as the exports write it.
std::string Time(long h) {
    const std::string t = TimeText(h);
    return t[0] == ' ' ? t.substr(1) : t;
}

// "57.50" seconds as a time text.
std::string SecondsAsTime(const std::string& seconds) {
    return Time(std::lround(std::stod(seconds) * 100));
}

class ChartRun : public ::testing::Test {
protected:
    const TempDir d;
};

TEST(ChartBins, OnePassKeepsEveryLapInItsBin) {
    std::mt19937 random(7);
    const long long cap = LapBins::Capacity;
    for (const long long n : {1LL, 7LL, 1080LL, cap, cap + 1, 5 * cap + 3, 300001LL}) {
        SCOPED_TRACE(n);
        std::vector<long> laps((size_t)n);
        for (long& h : laps) h = random() % 5 == 0 ? 0 : (long)(random() % 8640000);
        LapBins bins;
        for (const long h : laps) bins.Add(h);
        const long long per = bins.LapsPerBin();
        EXPECT_EQ(bins.Laps(), n);
        EXPECT_EQ(per & (per - 1), 0) << "laps a bin: " << per;
        EXPECT_EQ(bins.Bins(), (n + per - 1) / per);
        EXPECT_LE(bins.Bins(), cap);
        // Once merged, the bins stay fine: half of them at least are in use.
        if (n > cap) {
            EXPECT_GE(bins.Bins(), cap / 2);
        }
        // Every bin and runs of them, against the laps themselves.
        std::vector<std::pair<int, int>> runs;
        for (int k = 0; k < bins.Bins(); ++k) runs.push_back({k, k + 1});
        for (int k = 0; k < 200; ++k) {
            const int a = (int)(random() % bins.Bins()), b = (int)(random() % bins.Bins());
            runs.push_back({std::min(a, b), std::max(a, b) + 1});
        }
        runs.push_back({0, bins.Bins()});
        for (const auto& [from, to] : runs) {
            const LapSpan s = bins.Span(from, to);
            const long long first = from * per, end = std::min(n, to * per);
            ASSERT_EQ(s.first, first + 1);
            ASSERT_EQ(s.laps, end - first);
            long lo = laps[first], hi = laps[first];
            long long sum = 0;
            for (long long k = first; k < end; ++k) {
                lo = std::min(lo, laps[k]);
                hi = std::max(hi, laps[k]);
                sum += laps[k];
            }
            ASSERT_EQ(s.lo, lo) << from << ".." << to;
            ASSERT_EQ(s.hi, hi) << from << ".." << to;
            ASSERT_EQ(s.sum, sum) << from << ".." << to;
        }
    }
}

// The title and the figures of the SVG and the PNG (drawn, and in their metadata from the
// same texts) say what `--export json` says of the same file.
TEST_F(ChartRun, FiguresAreThoseOfTheJsonExport) {
    if (!HaveTool("xmllint")) FAIL() << "xmllint (Debian's libxml2-utils) is needed";
    std::vector<long> many;
    for (int k = 0; k < 2000; ++k) many.push_back(5000 + (k * 7919) % 3000);
    many[1233] = 100;
    many[1777] = 99999;
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"foreign lines and a long one",
         "garbage\r\n" + LapFile({6000, 5500}) + std::string(39, 'x') + " 0:00:10.00  0:02:05.00\r\n" +
             " 0:01:05.50  0:03:10.50\r\n"},
        {"one lap", LapFile({6000})},
        {"equal laps", LapFile({4200, 4200, 4200})},
        {"laps of zero length", LapFile({0, 0, 0})},
        {"a 24-hour lap", LapFile({6000, 8639999, 12})},
        {"ties: the first", LapFile({5500, 6000, 5500, 6000})},
        {"more laps than columns", LapFile(many)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        WriteFile(d + "/laps.dat", f.bytes);
        const TikkoRun json = RunTikkoArgs(d, "--export json laps.dat");
        ASSERT_EQ(json.status, 0) << json.err;
        const std::string best = Match(json.out, R"("best": \{"lap": (\d+))"),
                          bestTime = Match(json.out, R"("best": \{"lap": \d+, "lap_time": "([^"]+))"),
                          worst = Match(json.out, R"("worst": \{"lap": (\d+))"),
                          worstTime = Match(json.out, R"("worst": \{"lap": \d+, "lap_time": "([^"]+))"),
                          mean = Match(json.out, R"("mean_lap_seconds": ([0-9.]+))");
        long long laps = 0;
        std::string total;
        const std::regex lapRe(R"("lap": (\d+), "lap_time": "[^"]+", "total_time": "([^"]+))");
        for (auto it = std::sregex_iterator(json.out.begin(), json.out.end(), lapRe);
             it != std::sregex_iterator(); ++it) {
            laps++;
            total = (*it)[2];
        }
        ASSERT_FALSE(best.empty() || mean.empty()) << json.out;
        const std::string title = "laps.dat: " + Grouped(laps) + (laps == 1 ? " lap" : " laps") +
                                  ", total " + total;
        const std::string figures =
            (best == worst ? "best and worst: lap " + Grouped(std::stoll(best)) + ", " + bestTime
                           : "best: lap " + Grouped(std::stoll(best)) + ", " + bestTime +
                                 "; worst: lap " + Grouped(std::stoll(worst)) + ", " + worstTime) +
            "; mean: " + SecondsAsTime(mean);

        const TikkoRun svg = RunTikkoArgs(d, "--export svg --output chart.svg laps.dat");
        ASSERT_EQ(svg.status, 0) << svg.err;
        bool valid;
        EXPECT_EQ(SvgElement(d + "/chart.svg", "title", &valid), title);
        EXPECT_TRUE(valid) << "not well-formed XML";
        EXPECT_EQ(SvgElement(d + "/chart.svg", "desc", &valid), figures);

        const TikkoRun png = RunTikkoArgs(d, "--export png laps.dat");
        ASSERT_EQ(png.status, 0) << png.err;
        const Image im = ReadPng(d + "/out.txt");
        ASSERT_GT(im.width, 0) << "the PNG does not decode";
        EXPECT_EQ(im.Text("Title"), title);
        EXPECT_EQ(im.Text("Description"), figures);
    }
}

// The axes: the lowest row that is axis colour across most of the picture, and the column
// that rises from it (the row holds the tick of the axis's foot too, left of that column).
struct Plot {
    int x0 = 0, x1 = 0, base = -1;
    int top = 0;      // the highest row of the vertical axis
    bool cut = false; // a gap in the vertical axis: it does not start at zero
};

Plot FindPlot(const Image& im) {
    Plot p;
    for (int y = im.height - 1; y > 0 && p.base < 0; --y) {
        int run = 0;
        for (int x = 0; x <= im.width; ++x) {
            if (x < im.width && im.at(x, y) == AxisInk) {
                run++;
                continue;
            }
            if (run > im.width / 2) {
                int axis = x - run;
                while (axis < x && im.at(axis, y - 1) != AxisInk) axis++;
                p = {axis + 1, x, y, y};
                // Up the axis, over a cut of a few rows.
                for (int up = y - 1; up >= 0 && up >= p.top - 24; --up) {
                    if (im.at(axis, up) != AxisInk) continue;
                    p.cut = p.cut || up < p.top - 1;
                    p.top = up;
                }
                break;
            }
            run = 0;
        }
    }
    return p;
}

// How high the `ink` at column x stands on the axis (the mean line may cross it).
int HeightAt(const Image& im, const Plot& p, int x, unsigned ink) {
    int top = p.base;
    for (int y = p.base - 1; y >= 0; --y) {
        const unsigned c = im.at(x, y);
        if (c == ink) top = y;
        else if (c != MeanInk) break;
    }
    return p.base - top;
}

// Runs of bar colours on the row just above the axis: [first, last] columns and ink.
struct BarRun {
    int first, last;
    unsigned ink;
};

std::vector<BarRun> Bars(const Image& im, const Plot& p) {
    std::vector<BarRun> runs;
    for (int x = p.x0; x < p.x1; ++x) {
        const unsigned c = im.at(x, p.base - 1);
        const bool bar = c == BarInk || c == BestInk || c == WorstInk;
        if (bar && !runs.empty() && runs.back().last == x - 1 && runs.back().ink == c) runs.back().last = x;
        else if (bar) runs.push_back({x, x, c});
    }
    return runs;
}

// The mean line: the lowest of the rows drawn in its colour across most of the plot.
int MeanRow(const Image& im, const Plot& p) {
    for (int y = p.base; y >= 0; --y) {
        int n = 0;
        for (int x = p.x0; x < p.x1; ++x) n += im.at(x, y) == MeanInk;
        if (n > (p.x1 - p.x0) / 2) return y;
    }
    return -1;
}

// A column of the envelope: how high its bar (up to its lowest lap) and its band (to its
// highest) stand, and its mean's mark (-1 without one).
struct Column {
    int lo = 0, hi = 0, mean = -1;
};

Column EnvelopeColumn(const Image& im, const Plot& p, int x) {
    Column c;
    int y = p.base - 1;
    while (y >= 0 && (im.at(x, y) == BarInk || im.at(x, y) == MeanInk)) y--;
    c.lo = p.base - 1 - y;
    while (y >= 0 && (im.at(x, y) == BandInk || im.at(x, y) == ColumnMeanInk)) {
        if (im.at(x, y) == ColumnMeanInk) c.mean = p.base - y;
        y--;
    }
    c.hi = p.base - 1 - y;
    return c;
}

// A bar's height, the highest of three columns across it: a leader line that crosses a
// bar cuts one column short.
int BarHeight(const Image& im, const Plot& p, const BarRun& bar) {
    int h = 0;
    for (const int x : {bar.first + 1, (bar.first + bar.last) / 2, bar.last - 1})
        h = std::max(h, HeightAt(im, p, std::clamp(x, bar.first, bar.last), bar.ink));
    return h;
}

TEST_F(ChartRun, BarsStandAsHighAsTheirLaps) {
    std::vector<long> three;
    for (int k = 1; k <= 300; ++k) three.push_back(4000 + (k * 7919) % 2000);
    three[122] = 1500;
    three[249] = 9999;
    const struct {
        const char* what;
        std::vector<long> laps;
        int best, worst;   // lap numbers
    } cases[] = {
        {"six laps", {6000, 5500, 6550, 1000, 5500, 9001}, 4, 6},
        {"300 laps", three, 123, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(d + "/laps.dat", LapFile(c.laps));
        const TikkoRun r = RunTikkoArgs(d, "--export png --output chart.png laps.dat");
        ASSERT_EQ(r.status, 0) << r.err;
        const Image im = ReadPng(d + "/chart.png");
        ASSERT_GT(im.width, 0);
        const Plot p = FindPlot(im);
        ASSERT_GE(p.base, 0) << "no axis";
        // One bar a lap, in order, the best and the worst in their colours.
        const std::vector<BarRun> bars = Bars(im, p);
        ASSERT_EQ(bars.size(), c.laps.size());
        for (size_t k = 0; k < bars.size(); ++k) {
            const unsigned want = (int)k + 1 == c.best ? BestInk : (int)k + 1 == c.worst ? WorstInk : BarInk;
            EXPECT_EQ(bars[k].ink, want) << "lap " << k + 1;
        }
        const double best = c.laps[c.best - 1], worst = c.laps[c.worst - 1];
        const BarRun& b = bars[c.best - 1];
        const BarRun& w = bars[c.worst - 1];
        const int hBest = HeightAt(im, p, (b.first + b.last) / 2, BestInk);
        const int hWorst = HeightAt(im, p, (w.first + w.last) / 2, WorstInk);
        // The worst fills most of the height, and every height is to the same scale.
        EXPECT_GT(hWorst, im.height / 2);
        EXPECT_NEAR(hBest, hWorst * best / worst, 1.0);
        for (size_t k = 0; k < bars.size(); k += 7) {
            // The marks stand over the neighbours of the best and the worst.
            const int lap = (int)k + 1;
            if (lap != c.best && lap != c.worst && (std::abs(lap - c.best) <= 3 || std::abs(lap - c.worst) <= 3))
                continue;
            const BarRun& bar = bars[k];
            EXPECT_NEAR(HeightAt(im, p, (bar.first + bar.last) / 2, bar.ink), hWorst * c.laps[k] / worst, 1.0)
                << "lap " << k + 1;
        }
        double mean = 0;
        for (const long h : c.laps) mean += h;
        mean /= c.laps.size();
        const int meanRow = MeanRow(im, p);
        ASSERT_GE(meanRow, 0) << "no mean line";
        EXPECT_NEAR(p.base - meanRow, hWorst * mean / worst, 1.0);
    }
}

// The lap-time axis read back from the PNG: where the laps differ by a tenth or more, the
// best and the worst stand at least a quarter of the plot apart; an axis that does not
// start at zero is cut, and every bar stands on the same scale from the axis's foot.
TEST_F(ChartRun, TheAxisShowsTheLapsApart) {
    std::vector<long> binned;
    for (int k = 0; k < 20000; ++k) binned.push_back(8461 + (k * 7919) % 1098);
    binned[4321] = 8460;
    binned[12345] = 9560;
    const struct {
        const char* what;
        std::vector<long> laps;
        bool cut;   // the axis starts above zero
    } cases[] = {
        {"12 laps of 84.6 to 95.6 s", {8460, 9120, 8850, 9560, 8700, 8930, 9010, 8790, 9240, 8880, 9050, 8990}, true},
        {"equal laps", std::vector<long>(8, 6000), false},
        {"one lap", {8460}, false},
        {"laps under a second", {20, 24, 31, 22, 27, 25, 23, 29}, true},
        {"laps of hours", {1081234, 1130000, 1050000, 1280000}, true},
        {"laps far apart", {1000, 9000, 5000}, false},
        {"20,000 laps, binned", binned, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(d + "/laps.dat", LapFile(c.laps));
        const TikkoRun r = RunTikkoArgs(d, "--export png --output chart.png laps.dat");
        ASSERT_EQ(r.status, 0) << r.err;
        const Image im = ReadPng(d + "/chart.png");
        ASSERT_GT(im.width, 0);
        const Plot p = FindPlot(im);
        ASSERT_GE(p.base, 0) << "no axis";
        EXPECT_EQ(p.cut, c.cut);
        const int plotH = p.base - p.top;
        const double best = *std::min_element(c.laps.begin(), c.laps.end()),
                     worst = *std::max_element(c.laps.begin(), c.laps.end());
        int hBest, hWorst;
        std::vector<int> heights;
        if (c.laps.size() > (size_t)(p.x1 - p.x0)) {
            // Columns: the lowest bar is the best lap's, the highest band the worst's (the
            // first few are crossed by the axis's cut).
            hBest = plotH;
            hWorst = 0;
            for (int x = p.x0 + 8; x < p.x1; ++x) {
                const Column col = EnvelopeColumn(im, p, x);
                hBest = std::min(hBest, col.lo);
                hWorst = std::max(hWorst, col.hi);
            }
        } else {
            const std::vector<BarRun> bars = Bars(im, p);
            ASSERT_EQ(bars.size(), c.laps.size());
            for (const BarRun& b : bars) heights.push_back(BarHeight(im, p, b));
            hBest = *std::min_element(heights.begin(), heights.end());
            hWorst = *std::max_element(heights.begin(), heights.end());
        }
        EXPECT_GT(hWorst, plotH / 2);
        if (worst >= 1.1 * best) {
            EXPECT_GE(hWorst - hBest, plotH / 4.0) << hBest << " and " << hWorst << " of " << plotH;
        }
        if (worst == best) {
            EXPECT_EQ(hBest, hWorst);
            continue;
        }
        // The lap time at the axis, from the best's and the worst's heights: zero, or above
        // zero and below the best lap by a margin that leaves the best a bar to see.
        const double perRow = (worst - best) / (hWorst - hBest), foot = best - hBest * perRow;
        if (c.cut) {
            EXPECT_GT(foot, 0);
            EXPECT_GE(hBest, plotH / 20);
        } else {
            EXPECT_NEAR(foot, 0, 1.5 * perRow);
        }
        // Within the rounding of three heights (and a row under the mean line).
        for (size_t k = 0; k < heights.size(); ++k)
            EXPECT_NEAR(heights[k], (c.laps[k] - foot) / perRow, 1.5) << "lap " << k + 1;
    }
}

// One column a pixel at ten million laps: in each, up to the lowest lap in the bar's
// colour, on to the highest in the band's, and a mark at the mean; one lap of five minutes
// among them stands out in its column.
TEST_F(ChartRun, EnvelopeOfTenMillionLaps) {
    const long long n = 10'000'000, spike = 7'654'321;
    const long first[] = {5500, 6000, 6500, 6000}, second[] = {2500, 3000, 3500, 3000};
    const long spikeTime = 30000;
    std::string lines[9];
    for (int k = 0; k < 4; ++k) {
        lines[k] = TimeText(first[k]) + "  0:00:00.00\r\n";
        lines[4 + k] = TimeText(second[k]) + "  0:00:00.00\r\n";
    }
    lines[8] = TimeText(spikeTime) + "  0:00:00.00\r\n";
    const std::string path = d + "/big.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::string buf;
    long long sum = 0;
    for (long long lap = 1; lap <= n; ++lap) {
        const int k = lap == spike ? 8 : (int)((lap - 1) % 4) + (lap <= n / 2 ? 0 : 4);
        sum += k == 8 ? spikeTime : k < 4 ? first[k] : second[k - 4];
        buf += lines[k];
        if (buf.size() >= (1 << 20)) {
            ASSERT_EQ(std::fwrite(buf.data(), 1, buf.size(), f), buf.size());
            buf.clear();
        }
    }
    ASSERT_EQ(std::fwrite(buf.data(), 1, buf.size(), f), buf.size());
    ASSERT_EQ(std::fclose(f), 0);

    const TikkoRun r = RunTikkoArgs(d, "--export png --output chart.png big.dat");
    std::filesystem::remove(path);
    ASSERT_EQ(r.status, 0) << r.err;
    const Image im = ReadPng(d + "/chart.png");
    ASSERT_GT(im.width, 0);
    const Plot p = FindPlot(im);
    ASSERT_GE(p.base, 0) << "no axis";
    const int plotW = p.x1 - p.x0;

    // The column that reaches highest holds the five-minute lap.
    int spikeX = -1, spikeTop = p.base;
    for (int x = p.x0; x < p.x1; ++x)
        for (int y = p.top; y < spikeTop; ++y)
            if (im.at(x, y) == BandInk) {
                spikeX = x;
                spikeTop = y;
                break;
            }
    ASSERT_GE(spikeX, 0);
    EXPECT_NEAR(spikeX, p.x0 + (double)(spike - 1) * plotW / n, 1.0);
    const double scale = (double)(p.base - spikeTop) / spikeTime;   // pixels a hundredth

    const struct {
        double from, to;   // share of the plot's width
        long lo, hi, mean;
    } halves[] = {{0.02, 0.48, 5500, 6500, 6000}, {0.52, 0.98, 2500, 3500, 3000}};
    for (const auto& h : halves) {
        for (int x = p.x0 + (int)(plotW * h.from); x < p.x0 + (int)(plotW * h.to); ++x) {
            if (std::abs(x - spikeX) <= 1) continue;
            const Column c = EnvelopeColumn(im, p, x);
            ASSERT_NEAR(c.lo, h.lo * scale, 1.0) << "column " << x;
            ASSERT_NEAR(c.hi, h.hi * scale, 1.0) << "column " << x;
            ASSERT_NEAR(c.mean, h.mean * scale, 1.0) << "column " << x;
        }
    }
    // The figures: of all ten million laps, not of the columns.
    EXPECT_EQ(im.Text("Title"), "big.dat: 10,000,000 laps, total 0:00:00.00");
    const long mean = (long)((2 * sum + n) / (2 * n));
    EXPECT_EQ(im.Text("Description"),
              "best: lap 5,000,001, 0:00:25.00; worst: lap 7,654,321, 0:05:00.00; mean: " + Time(mean));
}

TEST_F(ChartRun, EveryFileGivesAChartOrAMessage) {
    if (!HaveTool("xmllint")) FAIL() << "xmllint (Debian's libxml2-utils) is needed";
    const struct {
        const char* what;
        std::string name, bytes;
        const char* title;
        const char* figures;
    } cases[] = {
        {"not a lap file", "photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\xff", 18),
         "photo.png: no laps", "no laps"},
        {"empty", "empty.dat", "", "empty.dat: no laps", "no laps"},
        {"one lap", "one.dat", LapFile({6000}), "one.dat: 1 lap, total 0:01:00.00",
         "best and worst: lap 1, 0:01:00.00; mean: 0:01:00.00"},
        {"laps of zero length", "zero.dat", LapFile({0, 0, 0}), "zero.dat: 3 laps, total 0:00:00.00",
         "best and worst: lap 1, 0:00:00.00; mean: 0:00:00.00"},
        // The total wraps at midnight; the mean of the two is 12:00:29.995, rounded up.
        {"a 24-hour lap", "day.dat", LapFile({6000, 8639999}), "day.dat: 2 laps, total 0:00:59.99",
         "best: lap 1, 0:01:00.00; worst: lap 2, 23:59:59.99; mean: 12:00:30.00"},
        // Drawn and written as text in any case: XML's own characters, bytes that are not
        // UTF-8, control characters.
        {"a name that is no text", "a&b<c>\xff\x01.dat", LapFile({6000}),
         "a&b<c>\uFFFD\uFFFD.dat: 1 lap, total 0:01:00.00",
         "best and worst: lap 1, 0:01:00.00; mean: 0:01:00.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(d + "/" + c.name, c.bytes);
        const std::string quoted = "'" + c.name + "'";
        // Other bytes are a line that is no lap line, as every export says.
        const std::string err = c.name == "photo.png" ? "tikko: photo.png: 1 line is not a lap "
                                                        "line and was skipped (line 1)\n" : "";
        const TikkoRun svg = RunTikkoArgs(d, "--export svg --output chart.svg " + quoted);
        EXPECT_EQ(svg.status, 0) << svg.err;
        EXPECT_EQ(svg.err, err);
        bool valid;
        EXPECT_EQ(SvgElement(d + "/chart.svg", "title", &valid), c.title);
        EXPECT_TRUE(valid) << "not well-formed XML";
        EXPECT_EQ(SvgElement(d + "/chart.svg", "desc", &valid), c.figures);

        const TikkoRun png = RunTikkoArgs(d, "--export png " + quoted);
        EXPECT_EQ(png.status, 0) << png.err;
        EXPECT_EQ(png.err, err);
        const Image im = ReadPng(d + "/out.txt");
        EXPECT_EQ(im.width, 1200) << "the PNG does not decode";
        EXPECT_EQ(im.height, 600);
        EXPECT_EQ(im.Text("Title"), c.title);
        EXPECT_EQ(im.Text("Description"), c.figures);
        // An axis and, with laps, the mean line.
        const Plot p = FindPlot(im);
        EXPECT_GE(p.base, 0) << "no axis";
        if (std::string(c.figures) != "no laps") {
            EXPECT_GE(MeanRow(im, p), 0) << "no mean line";
        }
    }
}

TEST_F(ChartRun, AFileThatCannotBeReadIsReported) {
    ASSERT_EQ(mkdir((d + "/dir.dat").c_str(), 0755), 0);
    for (const char* format : {"svg", "png"}) {
        const struct {
            std::string args, err;
        } cases[] = {
            {"nope.dat", "tikko: cannot read nope.dat: No such file or directory\n"},
            {"dir.dat", "tikko: cannot read dir.dat: Is a directory\n"},
        };
        for (const auto& c : cases) {
            const TikkoRun r = RunTikkoArgs(d, std::string("--export ") + format + " " + c.args);
            EXPECT_EQ(r.status, 1) << format << " " << c.args;
            EXPECT_EQ(r.out, "") << format << " " << c.args;
            EXPECT_EQ(r.err, c.err) << format << " " << c.args;
            const TikkoRun o = RunTikkoArgs(d, std::string("--export ") + format + " --output c " + c.args);
            EXPECT_EQ(o.status, 1);
            EXPECT_FALSE(std::filesystem::exists(d + "/c")) << "an output for a file not read";
        }
    }
}

// A cairo that fails (tests/cairo_stub.cpp, in place of libcairo.so.2) gives status 1 and
// one line that says so; nothing on standard output, and an --output file neither made nor
// touched.
TEST_F(ChartRun, ACairoThatFailsIsReportedAndWritesNothing) {
    WriteFile(d + "/laps.dat", LapFile({6000, 5500, 6550}));
    WriteFile(d + "/old.svg", "the chart before");
    for (const char* mode : {"error", "hollow"})
        for (const char* format : {"svg", "png"})
            for (const char* output : {"", "--output new.chart", "--output old.svg"}) {
                SCOPED_TRACE(std::string(mode) + ", " + format + " " + output);
                const TikkoRun r = RunTikkoArgs(d, std::string("--export ") + format + " " + output + " laps.dat",
                                                std::string("LD_LIBRARY_PATH=") + CAIRO_STUB_DIR +
                                                    " TIKKO_CAIRO_STUB=" + mode);
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_EQ(r.out, "");
                EXPECT_TRUE(r.err.rfind("tikko: cairo could not draw the chart: ", 0) == 0) << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                std::vector<std::string> files;
                for (const auto& e : std::filesystem::directory_iterator(d.path)) files.push_back(e.path().filename());
                std::sort(files.begin(), files.end());
                EXPECT_EQ(files, (std::vector<std::string>{"err.txt", "laps.dat", "old.svg", "out.txt"}));
                EXPECT_EQ(ReadFile(d + "/old.svg"), "the chart before");
            }
}

// The chart of these lap times (hundredths), laid out as the export lays it out.
ChartSeries Series(const std::vector<long>& laps) {
    ChartSeries series;
    long total = 0;
    for (const long h : laps) {
        total = (total + h) % 8640000;
        series.Add({(int)series.figures.n + 1, h, total});
    }
    return series;
}

std::vector<long> RandomLaps(std::mt19937& random, size_t n, long lo, long hi) {
    std::vector<long> laps(n);
    for (long& h : laps) h = lo + (long)(random() % (unsigned long)(hi - lo + 1));
    return laps;
}

// What a shape covers; a text's box from its font's ascent to its descent.
struct Box {
    double left, top, right, bottom;
    bool Overlaps(const Box& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    bool Holds(const Box& o) const {
        return left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom;
    }
};

Box Covers(const Shape& s, const TextWidth& width) {
    if (s.kind == Shape::Text) {
        const double w = width(s.text, s.size, s.bold);
        const double left = s.align < 0 ? s.x : s.align == 0 ? s.x - w / 2 : s.x - w;
        return {left, s.y - 0.76 * s.size, left + w, s.y + 0.24 * s.size};
    }
    if (s.kind == Shape::Triangle) return {s.x - s.w / 2, s.y - s.h, s.x + s.w / 2, s.y};
    return {std::min(s.x, s.x + s.w), std::min(s.y, s.y + s.h), std::max(s.x, s.x + s.w), std::max(s.y, s.y + s.h)};
}

// Whatever the laps, no label (a framed one, a tick's, a lap number, the mean's, the
// title, the legend) covers another, a mark or the mean line, and nothing leaves the
// picture.
TEST(ChartLayout, LabelsStandApartInsideThePicture) {
    std::vector<long> close(1080, 6000), edges(2000, 6000), tall(10, 8639999);
    close[539] = 5999;
    close[540] = 6001;
    edges[0] = 100;
    edges[1999] = 9000;
    tall[4] = 0;
    std::vector<std::vector<long>> cases = {
        {6000, 6001}, {6001, 6000}, {6000}, close, edges, tall, {8639999, 8639998, 0},
        {100, 100, 100, 99999, 100}, {0, 0, 1},
        // The best just under the mean, and just over the axis's foot.
        {8460, 9120, 8850, 9560, 8700, 8930, 9010, 8790, 9240, 8880, 9050, 8990},
        {9000, 9000, 8990, 9000, 9500, 9000}, {5500, 5510, 5505, 5502},
        {20, 24, 31, 22, 27, 25, 23, 29}, {1081234, 1130000, 1050000, 1280000}};
    std::mt19937 random(11);
    for (const size_t n : {2, 3, 5, 12, 25, 60, 400, 1016, 1017, 5000}) {
        for (int k = 0; k < 12; ++k) {
            const long lo = (long)(random() % 500000), hi = lo + 1 + (long)(random() % (lo / 2 + 3));
            cases.push_back(RandomLaps(random, n, lo, hi));
        }
    }
    const TextWidth width = ChartTextWidth();
    for (const auto& laps : cases) {
        const Chart chart = LayOutChart(Series(laps), "C:\\A LONG DIRECTORY NAME\\OF LAPS\\RUN.DAT", width);
        SCOPED_TRACE(chart.figures);
        std::vector<Box> labels, frames, keepOff;
        for (const Shape& s : chart.shapes) {
            const Box b = Covers(s, width);
            EXPECT_GE(b.left, 0) << s.text;
            EXPECT_LE(b.right, chart.width) << s.text;
            EXPECT_GE(b.top, 0) << s.text;
            EXPECT_LE(b.bottom, chart.height) << s.text;
            if (s.kind == Shape::Box) frames.push_back(b);
            else if (s.kind == Shape::Triangle || (s.kind == Shape::Rect && s.ink == Ink::Mean)) keepOff.push_back(b);
        }
        // Texts inside a frame are its label's.
        labels = frames;
        for (const Shape& s : chart.shapes) {
            if (s.kind != Shape::Text) continue;
            const Box b = Covers(s, width);
            if (std::none_of(frames.begin(), frames.end(), [&](const Box& f) { return f.Holds(b); }))
                labels.push_back(b);
        }
        // One label for a lap that is both the best and the worst.
        const bool allEqual = std::adjacent_find(laps.begin(), laps.end(), std::not_equal_to<>()) == laps.end();
        EXPECT_EQ(frames.size(), allEqual ? 1u : 2u);
        for (size_t i = 0; i < labels.size(); ++i) {
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].Overlaps(labels[j])) << "labels " << i << " and " << j << " overlap";
            for (const Box& k : keepOff)
                EXPECT_FALSE(labels[i].Overlaps(k)) << "label " << i << " covers a mark or the mean line";
        }
    }
    ReleaseChartFonts();
}

// The ticks of the time axis, as the chart writes them left of the plot.
std::vector<std::string> Ticks(const Chart& chart) {
    std::vector<std::string> ticks;
    for (const Shape& s : chart.shapes)
        if (s.kind == Shape::Text && s.align == 1 && s.x < chart.x0 && s.y > chart.y0 - 5) ticks.push_back(s.text);
    return ticks;
}

TEST(ChartLayout, TicksAreRoundStepsInTheShortestForm) {
    std::vector<long> binned;
    for (int k = 0; k < 20000; ++k) binned.push_back(8461 + (k * 7919) % 1098);
    binned[4321] = 8460;
    binned[12345] = 9560;
    ChartSeries tenMillion;
    for (long long k = 0; k < 10'000'000; ++k) tenMillion.Add({(int)k + 1, 5500 + (long)(k * 7919 % 1000), 0});
    const struct {
        const char* what;
        ChartSeries series;
        std::vector<std::string> ticks;
    } cases[] = {
        {"12 laps of 84.6 to 95.6 s",
         Series({8460, 9120, 8850, 9560, 8700, 8930, 9010, 8790, 9240, 8880, 9050, 8990}),
         {"1:20", "1:25", "1:30", "1:35", "1:40"}},
        {"equal laps", Series(std::vector<long>(8, 6000)),
         {"0:00", "0:10", "0:20", "0:30", "0:40", "0:50", "1:00", "1:10"}},
        {"one lap", Series({8460}), {"0:00", "0:15", "0:30", "0:45", "1:00", "1:15", "1:30", "1:45"}},
        {"laps under a second", Series({20, 24, 31, 22, 27, 25, 23, 29}),
         {"0.15 s", "0.20 s", "0.25 s", "0.30 s", "0.35 s"}},
        {"hundredths", Series({1, 2, 1, 3}), {"0.00 s", "0.01 s", "0.02 s", "0.03 s", "0.04 s"}},
        {"laps of no length", Series({0, 0}), {"0.0 s", "0.2 s", "0.4 s", "0.6 s", "0.8 s", "1.0 s"}},
        {"tenths", Series({6000, 6001, 6000}), {"0:57.0", "0:57.5", "0:58.0", "0:58.5", "0:59.0", "0:59.5", "1:00.0", "1:00.5"}},
        {"laps of hours", Series({1081234, 1130000, 1050000, 1280000}),
         {"2:40:00", "2:50:00", "3:00:00", "3:10:00", "3:20:00", "3:30:00", "3:40:00"}},
        {"20,000 laps, binned", Series(binned), {"1:20", "1:25", "1:30", "1:35", "1:40"}},
        {"10,000,000 laps, binned", tenMillion, {"0:52", "0:54", "0:56", "0:58", "1:00", "1:02", "1:04", "1:06", "1:08"}},
    };
    const TextWidth width = ChartTextWidth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Chart chart = LayOutChart(c.series, "laps.dat", width);
        EXPECT_EQ(Ticks(chart), c.ticks);
    }
    ReleaseChartFonts();
}

// Laps a tenth apart or more stand a quarter of the plot apart at least, at any length,
// in bars and in columns.
TEST(ChartLayout, ATenthApartIsAQuarterOfThePlot) {
    const TextWidth width = ChartTextWidth();
    for (const long best : {1L, 10L, 20L, 85L, 500L, 8460L, 100000L, 720000L, 4000000L})
        for (const double ratio : {1.1, 1.13, 1.2, 1.3, 1.45, 1.7, 2.0, 3.0, 10.0})
            for (const size_t n : {2, 12, 3000}) {
                const long worst = std::min(8639999L, (long)std::ceil(best * ratio));
                std::vector<long> laps(n, (best + worst) / 2);
                laps[n / 3] = best;
                laps[n / 2] = worst;
                const Chart chart = LayOutChart(Series(laps), "laps.dat", width);
                const int apart = chart.Rows(worst) - chart.Rows(best), plot = chart.base - chart.y0;
                EXPECT_GE(4 * apart, plot) << best << " to " << worst << ", " << n << " laps: " << apart
                                           << " of " << plot << " rows";
            }
    ReleaseChartFonts();
}

}  // namespace
