// Text in fixed-pitch cells.
#include <cstdint>
#include <cstring>
#include "kit/cells.h"
#include "kit/font.h"
#include "kit/kit.h"
#include "kit/plot.h"
#include "machine/screen.h"

TEXTOUTFN TextOut = TextOut0;
TEXTEXTFN TextExt = TextExt0;

void WriteText(int x, int y, const char* Str) {
    const KitFont* font = FindFont(KitState.sh_font);
    if (!font || !Str) return;
    const int rule = KitState.sh_rule;
    const int width = font->width;
    const int bpr = (width + 7) / 8;
    CellText(x, y, font, Str, rule);
    // No font of the kit is wider than a row's bits can take.
    if (width <= 0 || width > 24) return;
    // The characters on the screen, and their glyphs; those wholly left of it are passed.
    const unsigned char* glyph[ScreenWidth];
    int n = 0;
    for (const char* p = Str; *p && x + n * width < ScreenWidth; ++p) {
        if (x + width <= 0) {
            x += width;
            continue;
        }
        glyph[n++] = FontGlyph(font, (unsigned char)*p);
    }
    if (n == 0) return;
    // A text's row at a time: its characters meet inside bytes, so the row's ink is put
    // together first and each screen byte combined once. The mask is the whole span.
    const int xb = x >> 3;
    const int end = x + n * width;   // one past the last pixel
    const int bytes = ((end - 1) >> 3) - xb + 1;
    unsigned char mask[ScreenStride + 8], ink[ScreenStride + 8];
    std::memset(mask, 0xFF, bytes);
    mask[0] &= 0xFF >> (x & 7);
    mask[bytes - 1] &= 0xFF << (7 - ((end - 1) & 7));
    const uint64_t widthMask = ((uint64_t)1 << width) - 1;
    for (int row = 0; row < font->height; ++row) {
        if (y + row < 0 || y + row >= ScreenHeight) continue;
        // Bits go in at the right of `acc`; four bytes at a time leave at its left.
        uint64_t acc = 0;
        int pending = x & 7, out = 0;
        for (int i = 0; i < n; ++i) {
            uint64_t bits = 0;
            if (const unsigned char* g = glyph[i]) {
                for (int k = 0; k < bpr; ++k) bits = bits << 8 | g[row * bpr + k];
                bits = (bits >> (bpr * 8 - width)) & widthMask;
            }
            acc = acc << width | bits;
            pending += width;
            if (pending >= 32) {
                pending -= 32;
                const uint32_t word = (uint32_t)(acc >> pending);
                for (int j = 0; j < 4; ++j) ink[out++] = (unsigned char)(word >> (24 - 8 * j));
            }
        }
        for (; pending >= 8; pending -= 8) ink[out++] = (unsigned char)(acc >> (pending - 8));
        if (pending) ink[out++] = (unsigned char)(acc << (8 - pending));
        PlotRow(y + row, xb, mask, ink, bytes, rule);
    }
}

int TextExt0(int FntId, const char* s) {
    // Bits 8 to 15 of the id are the pitch: 0x0800 and five characters give 40.
    return (short)(std::strlen(s) * ((FntId >> 8) & 0xFF));
}

int TextOut0(int x, int y, int Style, int FntId, const char* s) {
    {
        KitStateBracket bracket;
        SetRule(Style);
        // An id without a font leaves the one in force to draw the text.
        SelectFont(FntId);
        WriteText(x, y, s);
    }
    return TextExt0(FntId, s);
}
