// A sixel is one column of six pixels, a character from '?' (none) to '~' (all six).
// Each band of six pixel rows is sent once for each colour: the pixels of that colour set,
// the others left alone (the image is transparent, P2 = 1), "$" back to the band's start,
// "-" to the next band. Runs of one sixel go as "!count" and the sixel.
#include "frontends/terminal/sixel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "machine/screen.h"

namespace {

void AppendNumber(std::string& out, int v) {
    char buf[12];
    int n = 0;
    do {
        buf[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) out += buf[--n];
}

// Collects sixels and writes them as runs; empty sixels at the end of a line are dropped.
struct Runs {
    std::string& out;
    char ch = '?';
    int n = 0;
    int blanks = 0;   // empty sixels not written yet

    void Put(char c, int count) {
        if (c == '?') {
            Flush();
            blanks += count;
            return;
        }
        if (blanks) {
            Write('?', blanks);
            blanks = 0;
        }
        if (c != ch) Flush();
        ch = c;
        n += count;
    }
    void Flush() {
        if (n) Write(ch, n);
        n = 0;
    }
    void Write(char c, int count) {
        if (count > 3) {
            out += '!';
            AppendNumber(out, count);
            out += c;
        } else {
            out.append((size_t)count, c);
        }
    }
};

void ColourDefinition(std::string& out, int reg, const unsigned char* rgb, bool bytes) {
    out += '#';
    AppendNumber(out, reg);
    out += bytes ? ";3" : ";2";
    for (int k = 0; k < 3; k++) {
        out += ';';
        // A colour in whole percent, the nearest to the byte.
        AppendNumber(out, bytes ? rgb[k] : (rgb[k] * 100 + 127) / 255);
    }
}

// A run of the box's columns that show one LCD column (lcd >= 0) or lie past the LCD, `at`
// pixels from the box's left edge.
struct Span {
    int lcd;
    int count;
    int at;
};

std::vector<Span> Spans(int from, int width, int scale) {
    std::vector<Span> spans;
    spans.reserve((size_t)(width / scale + 3));
    const int end = from + width, lcdEnd = ScreenWidth * scale;
    int x = from;
    if (x < 0) {
        spans.push_back({-1, std::min(end, 0) - x, 0});
        x = 0;
    }
    // One division for the first LCD column; the others follow one by one.
    for (int lcd = x / scale; x < std::min(end, lcdEnd); lcd++) {
        const int next = std::min(end, (lcd + 1) * scale);
        spans.push_back({lcd, next - x, x - from});
        x = next;
    }
    if (x < end) spans.push_back({-1, end - x, x - from});
    return spans;
}

// The spans that show LCD columns: [first, first + count), the first showing column `lcd`.
struct LcdSpans {
    size_t first = 0, count = 0;
    int lcd = 0;
};

// Past the LCD there is at most one span at each end.
LcdSpans LcdSpansOf(const std::vector<Span>& spans) {
    LcdSpans l;
    size_t end = spans.size();
    while (l.first < end && spans[l.first].lcd < 0) l.first++;
    while (end > l.first && spans[end - 1].lcd < 0) end--;
    l.count = end - l.first;
    if (l.count) l.lcd = spans[l.first].lcd;
    return l;
}

// Sets `changed` to the bits that differ between `mem` and `shown` in any of the LCD rows
// (-1: none), and [from, to) to the spans of the columns from the first byte that differs
// to the last; false where that is none.
bool ChangedSpans(const unsigned char* mem, const unsigned char* shown, const int lcdRow[6],
                  const LcdSpans& lcd, unsigned char changed[ScreenStride], size_t* from,
                  size_t* to) {
    std::memset(changed, 0, ScreenStride);
    for (int k = 0; k < 6; k++) {
        // At larger scales a row shows in several pixel rows, one after the other.
        if (lcdRow[k] < 0 || (k && lcdRow[k] == lcdRow[k - 1])) continue;
        const unsigned char* a = mem + lcdRow[k] * ScreenStride;
        const unsigned char* b = shown + lcdRow[k] * ScreenStride;
        if (std::memcmp(a, b, ScreenStride))
            for (int i = 0; i < ScreenStride; i++) changed[i] |= (unsigned char)(a[i] ^ b[i]);
    }
    int lo = 0, hi = ScreenStride - 1;
    while (lo <= hi && !changed[lo]) lo++;
    while (hi >= lo && !changed[hi]) hi--;
    if (lo > hi) return false;
    const int x0 = std::max(lo * 8, lcd.lcd);
    const int x1 = std::min(hi * 8 + 7, lcd.lcd + (int)lcd.count - 1);
    if (x0 > x1) return false;
    *from = lcd.first + (size_t)(x0 - lcd.lcd);
    *to = lcd.first + (size_t)(x1 - lcd.lcd) + 1;
    return true;
}

}  // namespace

void SixelImage(std::string& out, const unsigned char* mem, const unsigned char* shown,
                SixelBox box, int scale, const SixelColours& colours) {
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(out, box.w);
    out += ';';
    AppendNumber(out, box.h);
    ColourDefinition(out, 0, colours.back, colours.bytes);
    ColourDefinition(out, 1, colours.ink, colours.bytes);

    const std::vector<Span> spans = Spans(box.x, box.w, scale);
    const LcdSpans lcdSpans = LcdSpansOf(spans);
    // Each span's sixel in the band, for the background (0) and the ink (1).
    std::vector<unsigned char> sixels[2] = {std::vector<unsigned char>(spans.size()),
                                            std::vector<unsigned char>(spans.size())};
    unsigned char changed[ScreenStride];
    const int bands = (box.h + 5) / 6, lcdHeight = ScreenHeight * scale;
    int newLines = 0;   // graphics new lines owed before the next band that paints
    bool painted = false;
    for (int band = 0; band < bands; band++) {
        // The LCD row that each of the band's six pixel rows shows, -1 for none.
        int lcdRow[6];
        for (int k = 0; k < 6; k++) {
            const int y = box.y + band * 6 + k;
            lcdRow[k] = band * 6 + k < box.h && y >= 0 && y < lcdHeight ? y / scale : -1;
        }
        // The spans that may paint: all, or with only the changes to paint, those between
        // the first and the last byte that changed in any of the band's rows. A box around
        // changes far apart is mostly bands in which none did, and blank spans.
        size_t from = 0, to = spans.size();
        if (shown && !ChangedSpans(mem, shown, lcdRow, lcdSpans, changed, &from, &to)) {
            newLines++;
            continue;
        }
        bool any[2] = {false, false};
        for (size_t i = from; i < to; i++) {
            unsigned ink = 0, paint = 0;
            const int x = spans[i].lcd;
            const int byte = x >> 3;
            const unsigned char bit = (unsigned char)(0x80 >> (x & 7));
            if (x >= 0 && (!shown || changed[byte] & bit)) {
                for (int k = 0; k < 6; k++) {
                    if (lcdRow[k] < 0) continue;
                    const int at = lcdRow[k] * ScreenStride + byte;
                    if (shown && !((mem[at] ^ shown[at]) & bit)) continue;
                    paint |= 1u << k;
                    if (mem[at] & bit) ink |= 1u << k;
                }
            }
            sixels[1][i] = (unsigned char)ink;
            sixels[0][i] = (unsigned char)(paint & ~ink);
            any[1] |= ink != 0;
            any[0] |= (paint & ~ink) != 0;
        }
        if (!any[0] && !any[1]) {
            newLines++;
            continue;
        }
        // Konsole takes a colour definition only once a later character ends it, and a
        // graphics new line does not: a choice of colour goes first.
        if (!painted && newLines) out += "#0";
        painted = true;
        out.append((size_t)newLines, '-');
        newLines = 1;
        bool first = true;
        for (int c = 0; c < 2; c++) {
            if (!any[c]) continue;
            if (!first) out += '$';
            first = false;
            out += c ? "#1" : "#0";
            Runs runs{out};
            if (from) runs.Put('?', spans[from].at);
            const std::vector<unsigned char>& row = sixels[c];
            // Spans of one sixel go to the runs together.
            for (size_t i = from; i < to;) {
                int count = spans[i].count;
                size_t j = i + 1;
                for (; j < to && row[j] == row[i]; j++) count += spans[j].count;
                runs.Put((char)('?' + row[i]), count);
                i = j;
            }
            runs.Flush();
        }
    }
    out += "\x1b\\";
}
