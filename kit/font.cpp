// The kit's three fonts and the look-up of a character's rows.
#include "kit/font.h"

#include "kit/kit.h"

namespace {

const KitFont Fonts[] = {
    {FONT_8X8, 8, 8, Font0808},
    {FONT_10X11, 10, 11, Font0A0B},
    {FONT_16X12, 16, 12, Font100C},
};

constexpr unsigned char FirstChar = 0x20;
constexpr unsigned char LastChar = 0x7E;

}  // namespace

const KitFont* FindFont(int id) {
    for (const KitFont& font : Fonts)
        if (font.id == id) return &font;
    return nullptr;
}

const unsigned char* FontGlyph(const KitFont* font, unsigned char c) {
    // The unsigned parameter puts bytes from 0x80 up above LastChar, so they give null too.
    if (!font || c < FirstChar || c > LastChar) return nullptr;
    // Rows take whole bytes: a 10 x 11 glyph has 11 * 2 = 22, so 'A' (0x41) starts at 33 * 22 =
    // 726.
    int glyph_bytes = font->height * ((font->width + 7) / 8);
    return font->glyphs + (c - FirstChar) * glyph_bytes;
}
