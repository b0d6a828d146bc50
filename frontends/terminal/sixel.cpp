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

void ColourDefinition(std::string& out, int reg, const int* pct) {
    out += '#';
    AppendNumber(out, reg);
    out += ";2";
    for (int k = 0; k < 3; k++) {
        out += ';';
        AppendNumber(out, std::clamp(pct[k], 0, 100));
    }
}

}  // namespace

void SixelImage(std::string& out, const unsigned char* mem, const unsigned char* shown,
                LcdRect r, int scale, int padX, int padY, const SixelColours& colours) {
    const int width = padX + r.w * scale, height = padY + r.h * scale;
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(out, width);
    out += ';';
    AppendNumber(out, height);
    ColourDefinition(out, 0, colours.back);
    ColourDefinition(out, 1, colours.ink);

    // Each LCD column's sixel in the band, for the background (0) and the ink (1).
    std::vector<unsigned char> sixels[2] = {std::vector<unsigned char>((size_t)r.w),
                                            std::vector<unsigned char>((size_t)r.w)};
    const int bands = (height + 5) / 6;
    int newLines = 0;   // graphics new lines owed before the next band that paints
    for (int band = 0; band < bands; band++) {
        // The LCD row that each of the band's six pixel rows shows, -1 for none.
        int lcdRow[6];
        for (int k = 0; k < 6; k++) {
            const int y = band * 6 + k;
            lcdRow[k] = y >= padY && y < height ? r.y + (y - padY) / scale : -1;
        }
        bool any[2] = {false, false};
        for (int col = 0; col < r.w; col++) {
            const int x = r.x + col;
            const int byte = x >> 3;
            const unsigned char bit = (unsigned char)(0x80 >> (x & 7));
            unsigned ink = 0, paint = 0;
            for (int k = 0; k < 6; k++) {
                if (lcdRow[k] < 0) continue;
                const int at = lcdRow[k] * ScreenStride + byte;
                if (shown && !((mem[at] ^ shown[at]) & bit)) continue;
                paint |= 1u << k;
                if (mem[at] & bit) ink |= 1u << k;
            }
            sixels[1][(size_t)col] = (unsigned char)ink;
            sixels[0][(size_t)col] = (unsigned char)(paint & ~ink);
            any[1] |= ink != 0;
            any[0] |= (paint & ~ink) != 0;
        }
        if (!any[0] && !any[1]) {
            newLines++;
            continue;
        }
        out.append((size_t)newLines, '-');
        newLines = 1;
        bool first = true;
        for (int c = 0; c < 2; c++) {
            if (!any[c]) continue;
            if (!first) out += '$';
            first = false;
            out += c ? "#1" : "#0";
            Runs runs{out};
            runs.Put('?', padX);
            for (int col = 0; col < r.w; col++)
                runs.Put((char)('?' + sixels[c][(size_t)col]), scale);
            runs.Flush();
        }
    }
    out += "\x1b\\";
}
