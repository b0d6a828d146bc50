// Screen images: a 16-bit little-endian header, then rows of whole bytes, high bit leftmost.
#include "kit/cells.h"
#include "kit/kit.h"
#include "kit/plot.h"
#include "machine/screen.h"

// Built byte by byte, so neither the buffer's alignment nor the host's byte order matters.
static unsigned short Word(const unsigned char* p) { return (unsigned short)(p[0] | p[1] << 8); }

static void PutWord(unsigned char* p, unsigned v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}

// Corners are inclusive and must be in order. Adding 8 to x2 - x1 rounds the width up to whole
// bytes: 10 pixels by 2 rows need 2 * 2 + 8 = 12 bytes.
unsigned ImgSize(int x1, int y1, int x2, int y2) {
    return (unsigned)(((x2 - x1 + 8) / 8) * (y2 - y1 + 1) + 8);
}

void GetImg(int x1, int y1, int x2, int y2, void* Bitmap) {
    unsigned char* out = static_cast<unsigned char*>(Bitmap);
    const int w = x2 - x1 + 1, h = y2 - y1 + 1, bpr = (w + 7) / 8;
    PutWord(out + 0, 1);
    PutWord(out + 2, 1);
    PutWord(out + 4, w);
    PutWord(out + 6, h);
    unsigned char* row = out + 8;
    for (int y = 0; y < h; ++y, row += bpr) {
        // Ink is only ORed in below, so the row is cleared first; pixels off the screen stay 0 and
        // the image keeps its full size.
        for (int k = 0; k < bpr; ++k) row[k] = 0;
        const int sy = y1 + y;
        if (sy < 0 || sy >= ScreenHeight) continue;
        for (int x = 0; x < w; ++x) {
            const int sx = x1 + x;
            if (sx >= 0 && sx < ScreenWidth && ScreenPixel(sx, sy)) row[x >> 3] |= 0x80 >> (x & 7);
        }
    }
    // Must come after the rows are filled: CellSave reads the size from the header and hashes the
    // pixels.
    CellSave(Bitmap, x1, y1, x2, y2);
}

void PutImg(int x, int y, int Rule, const void* Bitmap) {
    const unsigned char* in = static_cast<const unsigned char*>(Bitmap);
    const int w = Word(in + 4), h = Word(in + 6), bpr = (w + 7) / 8;
    const unsigned char* row = in + 8;
    CellPut(x, y, Rule, Bitmap);
    // An image carries both colours: under replace every pixel of it is copied.
    const short colour = KitState.sh_color;
    KitState.sh_color = KIT_INK;
    const int rule = Rule == RULE_XOR ? RULE_XOR : RULE_TEXT;
    for (int r = 0; r < h; ++r, row += bpr) {
        // Two bytes go out at a time, in bits 23-8. An image 20 wide has 3 bytes a row: 16 pixels,
        // then 4 from the last byte, where the test on k + 1 keeps the read inside the row.
        for (int k = 0; k < bpr; k += 2) {
            const int width = (w - 8 * k) < 16 ? (w - 8 * k) : 16;
            unsigned long bits = (unsigned long)row[k] << 16;
            if (k + 1 < bpr) bits |= (unsigned long)row[k + 1] << 8;
            PlotBits(y + r, x + 8 * k, bits, width, rule);
        }
    }
    KitState.sh_color = colour;
}
