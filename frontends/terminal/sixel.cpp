// A sixel is one column of six pixels, a character from '?' (none) to '~' (all six).
// Each band of six pixel rows is sent once for each colour: the pixels of that colour set,
// the others left alone (the image is transparent, P2 = 1), "$" back to the band's start,
// "-" to the next band. Runs of one sixel go as "!count" and the sixel.
#include "frontends/terminal/sixel.h"

#include <algorithm>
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

// A run of the box's columns that show one LCD column (lcd >= 0) or lie past the LCD.
struct Span {
    int lcd;
    int count;
};

std::vector<Span> Spans(int from, int width, int scale) {
    std::vector<Span> spans;
    const int end = from + width, lcdEnd = ScreenWidth * scale;
    int x = from;
    if (x < 0) {
        spans.push_back({-1, std::min(end, 0) - x});
        x = 0;
    }
    for (; x < std::min(end, lcdEnd);) {
        const int next = std::min(end, (x / scale + 1) * scale);
        spans.push_back({x / scale, next - x});
        x = next;
    }
    if (x < end) spans.push_back({-1, end - x});
    return spans;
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
    // Each span's sixel in the band, for the background (0) and the ink (1).
    std::vector<unsigned char> sixels[2] = {std::vector<unsigned char>(spans.size()),
                                            std::vector<unsigned char>(spans.size())};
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
        bool any[2] = {false, false};
        for (size_t i = 0; i < spans.size(); i++) {
            unsigned ink = 0, paint = 0;
            const int x = spans[i].lcd;
            if (x >= 0) {
                const int byte = x >> 3;
                const unsigned char bit = (unsigned char)(0x80 >> (x & 7));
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
            for (size_t i = 0; i < spans.size(); i++)
                runs.Put((char)('?' + sixels[c][i]), spans[i].count);
            runs.Flush();
        }
    }
    out += "\x1b\\";
}
