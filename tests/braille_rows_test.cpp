// The row conversions against the cell conversions they stand for, on whole screens: the
// rows take shortcuts through the screen bytes, the cells look at one pixel at a time.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frontends/terminal/braille.h"
#include "machine/screen.h"

namespace {

struct Image {
    unsigned char mem[ScreenHeight * ScreenStride] = {};
};

// Sparse, dense and half-filled screens, and single bytes of every value, so that each
// byte value meets each dot line.
std::vector<Image> Screens() {
    std::vector<Image> screens;
    std::mt19937 rng(7);
    for (double density : {0.02, 0.5, 0.98}) {
        Image img;
        std::bernoulli_distribution ink(density);
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++)
                if (ink(rng)) img.mem[y * ScreenStride + x / 8] |= (unsigned char)(0x80 >> (x % 8));
        screens.push_back(img);
    }
    Image bytes;
    for (int i = 0; i < ScreenHeight * ScreenStride; i++) bytes.mem[i] = (unsigned char)(i * 37);
    screens.push_back(bytes);
    return screens;
}

struct Size {
    const char* name;
    int rows, cols;
    void (*row)(const unsigned char* mem, int row, unsigned char* out);
    unsigned char (*cell)(const unsigned char* mem, int col, int row);
};

static_assert(BrailleFullCols >= BrailleHalfCols);

const Size Sizes[] = {
    {"full", BrailleFullRows, BrailleFullCols, BrailleRowFull, BrailleCellFull},
    {"half", BrailleHalfRows, BrailleHalfCols, BrailleRowHalf, BrailleCellHalf},
};

TEST(BrailleRows, RowsEqualTheirCellsAtBothSizes) {
    for (const Size& size : Sizes) {
        int k = 0;
        for (const Image& img : Screens()) {
            SCOPED_TRACE(testing::Message() << size.name << " size, screen " << k++);
            for (int row = 0; row < size.rows; row++) {
                unsigned char out[BrailleFullCols];   // the wider size
                size.row(img.mem, row, out);
                for (int col = 0; col < size.cols; col++)
                    ASSERT_EQ(out[col], size.cell(img.mem, col, row))
                        << "row " << row << " col " << col;
            }
        }
    }
}

}  // namespace
