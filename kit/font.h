// Bitmap fonts of the kit: fixed pitch, printable ASCII 0x20-0x7E.
#pragma once

struct KitFont {
    int id;       // font id: width << 8 | height
    int width;    // cell width in pixels
    int height;   // cell height in pixels
    // 95 glyphs, 0x20 first; each glyph is `height` rows of (width + 7) / 8 bytes,
    // high bit leftmost, a set bit for ink.
    const unsigned char* glyphs;
};

// The font with this id, or null.
const KitFont* FindFont(int id);
// The rows of character c, or null when the font has no glyph for it.
const unsigned char* FontGlyph(const KitFont* font, unsigned char c);

extern const unsigned char Font0808[];
extern const unsigned char Font0A0B[];
extern const unsigned char Font100C[];
