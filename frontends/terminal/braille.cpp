#include "frontends/terminal/braille.h"

#include "machine/screen.h"

namespace {

// Dot bit for column dx (0, 1) and line dy (0 to 3) of a braille character: dots 1-3 run
// down the left, 4-6 down the right, 7 and 8 form the bottom line.
constexpr unsigned char DotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

bool Ink(const unsigned char* mem, int x, int y) {
    return mem[y * ScreenStride + (x >> 3)] & (0x80 >> (x & 7));
}

}  // namespace

unsigned char BrailleCellFull(const unsigned char* mem, int col, int row) {
    unsigned char dots = 0;
    for (int dy = 0; dy < 4; dy++)
        for (int dx = 0; dx < 2; dx++)
            if (Ink(mem, col * 2 + dx, row * 4 + dy)) dots |= DotBit[dx][dy];
    return dots;
}

unsigned char BrailleCellHalf(const unsigned char* mem, int col, int row) {
    unsigned char dots = 0;
    for (int dy = 0; dy < 4; dy++) {
        int y = row * 8 + dy * 2;
        for (int dx = 0; dx < 2; dx++) {
            int x = col * 4 + dx * 2;
            if (Ink(mem, x, y) || Ink(mem, x + 1, y) || Ink(mem, x, y + 1) ||
                Ink(mem, x + 1, y + 1))
                dots |= DotBit[dx][dy];
        }
    }
    return dots;
}

namespace {

// For each dot line and screen byte, the dots that byte lights in its four characters,
// the leftmost character in the low byte: a row then costs four lookups a byte.
struct ByteDots {
    unsigned w[4][256];
    constexpr ByteDots() : w() {
        for (int dy = 0; dy < 4; dy++)
            for (int b = 0; b < 256; b++)
                for (int k = 0; k < 4; k++) {
                    unsigned dots = 0;
                    if (b & (0x80 >> (2 * k))) dots |= DotBit[0][dy];
                    if (b & (0x40 >> (2 * k))) dots |= DotBit[1][dy];
                    w[dy][b] |= dots << (8 * k);
                }
    }
};
constexpr ByteDots Dots;

}  // namespace

void BrailleRowFull(const unsigned char* mem, int row, unsigned char* out) {
    const unsigned char* line = mem + row * 4 * ScreenStride;
    for (int xb = 0; xb < ScreenStride; xb++) {
        const unsigned w = Dots.w[0][line[xb]] | Dots.w[1][line[ScreenStride + xb]] |
                           Dots.w[2][line[2 * ScreenStride + xb]] |
                           Dots.w[3][line[3 * ScreenStride + xb]];
        for (int k = 0; k < 4; k++) out[xb * 4 + k] = (unsigned char)(w >> (8 * k));
    }
}

void BrailleRowHalf(const unsigned char* mem, int row, unsigned char* out) {
    for (int col = 0; col < BrailleHalfCols; col++) out[col] = BrailleCellHalf(mem, col, row);
}

void BraillePixelRows(bool half, int row, int* first, int* count) {
    *count = half ? 8 : 4;
    *first = row * *count;
}
