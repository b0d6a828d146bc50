#include "frontends/terminal/braille.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

// Half size: a block of 2 x 2 pixels that is all ink or all ground is that; a mixed one
// takes the colour that is scarce around it, in the 10 x 6 pixels with the block in the
// middle (wider than high, as the bands and the lines of text are). So a thin dark line
// on a light ground stays dark, and a thin light line in a dark band (the top line's and
// the key bar's letters) stays light, where "any ink wins" filled it in. A tie counts as a
// dark ground.
unsigned char BrailleCellHalf(const unsigned char* mem, int col, int row) {
    unsigned char dots = 0;
    for (int dy = 0; dy < 4; dy++) {
        const int y = row * 8 + dy * 2;
        for (int dx = 0; dx < 2; dx++) {
            const int x = col * 4 + dx * 2;
            const int block = Ink(mem, x, y) + Ink(mem, x + 1, y) + Ink(mem, x, y + 1) +
                              Ink(mem, x + 1, y + 1);
            if (block == 0) continue;
            bool on = block == 4;
            if (!on) {
                int ink = 0, all = 0;
                for (int ny = std::max(0, y - 2); ny <= std::min(ScreenHeight - 1, y + 3); ny++)
                    for (int nx = std::max(0, x - 4); nx <= std::min(ScreenWidth - 1, x + 5); nx++) {
                        ink += Ink(mem, nx, ny);
                        all++;
                    }
                on = 2 * ink < all;
            }
            if (on) dots |= DotBit[dx][dy];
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

// For each screen byte, the ink of its four pixel pairs, leftmost first.
struct PairCounts {
    unsigned char n[256][4];
    constexpr PairCounts() : n() {
        for (int b = 0; b < 256; b++)
            for (int q = 0; q < 4; q++)
                n[b][q] = (unsigned char)(((b >> (7 - 2 * q)) & 1) + ((b >> (6 - 2 * q)) & 1));
    }
};
constexpr PairCounts PairInk;

// The same a row at a time: the ink of each pair of pixel columns, summed down six
// rows and across five pairs, gives every block's surroundings without looking at a
// pixel twice per dot line.
void BrailleRowHalf(const unsigned char* mem, int row, unsigned char* out) {
    constexpr int Pairs = ScreenWidth / 2;
    const int top = row * 8 - 2;
    // Ink of pixel pair j on rows top .. top + 11; rows off the screen count as none.
    unsigned char pair[12][Pairs];
    bool onScreen[12];
    for (int k = 0; k < 12; k++) {
        const int y = top + k;
        onScreen[k] = y >= 0 && y < ScreenHeight;
        if (!onScreen[k]) {
            std::fill(std::begin(pair[k]), std::end(pair[k]), 0);
            continue;
        }
        const unsigned char* line = mem + y * ScreenStride;
        for (int xb = 0; xb < ScreenStride; xb++) std::memcpy(&pair[k][xb * 4], PairInk.n[line[xb]], 4);
    }
    std::fill(out, out + BrailleHalfCols, 0);
    for (int dy = 0; dy < 4; dy++) {
        const int k0 = 2 * dy;   // first of the six rows around this dot line
        int rows = 0;
        for (int k = k0; k < k0 + 6; k++) rows += onScreen[k];
        unsigned short down[Pairs];
        for (int j = 0; j < Pairs; j++) {
            unsigned s = 0;
            for (int k = k0; k < k0 + 6; k++) s += pair[k][j];
            down[j] = (unsigned short)s;
        }
        for (int j = 0; j < Pairs; j++) {
            const int block = pair[k0 + 2][j] + pair[k0 + 3][j];
            if (block == 0) continue;
            bool on = block == 4;
            if (!on) {
                const int j0 = j > 1 ? j - 2 : 0, j1 = j + 2 < Pairs ? j + 2 : Pairs - 1;
                int ink = 0;
                for (int i = j0; i <= j1; i++) ink += down[i];
                on = 2 * ink < rows * 2 * (j1 - j0 + 1);
            }
            if (on) out[j / 2] |= DotBit[j & 1][dy];
        }
    }
}

void BraillePixelRows(bool half, int row, int* first, int* count) {
    *count = half ? 8 : 4;
    *first = row * *count;
}
