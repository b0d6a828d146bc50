// Text in fixed-pitch cells.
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
    const int bpr = (font->width + 7) / 8;
    CellText(x, y, font, Str, rule);
    for (const char* p = Str; *p; ++p, x += font->width) {
        // Only the right edge ends the loop: characters left of the screen are clipped by
        // PlotBits, and later ones may still show.
        if (x >= ScreenWidth) break;
        const unsigned char* g = FontGlyph(font, (unsigned char)*p);
        for (int row = 0; row < font->height; ++row) {
            // A character without a glyph keeps bits at 0, which changes nothing except under
            // RULE_TEXT, where its cell is still painted in the other colour.
            unsigned long bits = 0;
            if (g)
                for (int k = 0; k < bpr; ++k) bits |= (unsigned long)g[row * bpr + k] << (16 - 8 * k);
            PlotBits(y + row, x, bits, font->width, rule);
        }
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
