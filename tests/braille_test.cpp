#include <gtest/gtest.h>

#include <cstring>

#include "frontends/terminal/braille.h"
#include "machine/screen.h"

namespace {

struct Image {
    unsigned char mem[ScreenHeight * ScreenStride] = {};
    void Set(int x, int y) { mem[y * ScreenStride + x / 8] |= 0x80 >> (x % 8); }
};

TEST(Braille, FullSizeDotOfEachPixel) {
    // Pixel (dx, dy) of a 2 x 4 cell and the braille dot it lights.
    const struct { int dx, dy; unsigned char bit; } dots[] = {
        {0, 0, 0x01}, {0, 1, 0x02}, {0, 2, 0x04}, {0, 3, 0x40},
        {1, 0, 0x08}, {1, 1, 0x10}, {1, 2, 0x20}, {1, 3, 0x80},
    };
    // Cells at the corners and inside a byte, so the byte and bit order both show.
    const struct { int col, row; } cells[] = {{0, 0}, {319, 49}, {3, 7}, {4, 7}, {200, 20}};
    for (auto cell : cells) {
        for (auto d : dots) {
            SCOPED_TRACE(testing::Message() << cell.col << "," << cell.row << " dot " << d.dx
                                            << "," << d.dy);
            Image img;
            img.Set(cell.col * 2 + d.dx, cell.row * 4 + d.dy);
            EXPECT_EQ(BrailleCellFull(img.mem, cell.col, cell.row), d.bit);
            // The neighbours stay blank.
            const struct { int dc, dr; } around[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (auto a : around) {
                int c = cell.col + a.dc, r = cell.row + a.dr;
                if (c >= 0 && c < BrailleFullCols && r >= 0 && r < BrailleFullRows) {
                    EXPECT_EQ(BrailleCellFull(img.mem, c, r), 0);
                }
            }
        }
    }
}

TEST(Braille, FullSizeRowMatchesCells) {
    Image img;
    for (int x = 0; x < ScreenWidth; x += 3) img.Set(x, 9);       // row 2, dot line 1
    for (int x = 0; x < ScreenWidth; x += 7) img.Set(x, 11);      // row 2, dot line 3
    unsigned char row[BrailleFullCols];
    BrailleRowFull(img.mem, 2, row);
    for (int col = 0; col < BrailleFullCols; col++) {
        unsigned char want = 0;
        if ((col * 2) % 3 == 0) want |= 0x02;
        if ((col * 2 + 1) % 3 == 0) want |= 0x10;
        if ((col * 2) % 7 == 0) want |= 0x40;
        if ((col * 2 + 1) % 7 == 0) want |= 0x80;
        EXPECT_EQ(row[col], want) << "col " << col;
    }
}

TEST(Braille, HalfSizeLonePixelOnLightLightsItsDot) {
    // Dot (dx, dy) of a half-size cell covers pixels 2dx..2dx+1, 2dy..2dy+1 of a 4 x 8 block;
    // one ink pixel among blank ones is the scarce colour, so its dot is lit.
    const struct { int dx, dy; unsigned char bit; } dots[] = {
        {0, 0, 0x01}, {0, 1, 0x02}, {0, 2, 0x04}, {0, 3, 0x40},
        {1, 0, 0x08}, {1, 1, 0x10}, {1, 2, 0x20}, {1, 3, 0x80},
    };
    const struct { int col, row; } cells[] = {{0, 0}, {159, 24}, {1, 3}, {80, 12}};
    for (auto cell : cells) {
        for (auto d : dots) {
            for (int px = 0; px < 2; px++) {
                for (int py = 0; py < 2; py++) {
                    SCOPED_TRACE(testing::Message() << cell.col << "," << cell.row << " dot "
                                                    << d.dx << "," << d.dy << " pixel " << px
                                                    << "," << py);
                    Image img;
                    img.Set(cell.col * 4 + d.dx * 2 + px, cell.row * 8 + d.dy * 2 + py);
                    EXPECT_EQ(BrailleCellHalf(img.mem, cell.col, cell.row), d.bit);
                }
            }
        }
    }
}

// One-pixel lines, at every offset within a 2 x 2 block: on a light ground a dark line
// lights its dots, in a dark band a light line clears them, and the ground around stays.
TEST(Braille, HalfSizeThinLinesKeepTheirColour) {
    for (bool band : {false, true}) {
        for (int x = 40; x < 42; x++) {
            SCOPED_TRACE(testing::Message() << (band ? "light line in a dark band" : "dark line")
                                            << " at x " << x);
            Image img;
            for (int y = 8; y < 24; y++)
                for (int px = 0; px < ScreenWidth; px++)
                    if ((px == x) != band) img.Set(px, y);
            unsigned char row[BrailleHalfCols];
            BrailleRowHalf(img.mem, 1, row);
            // x 40 and 41 are dot column 0 of character 10.
            const unsigned char line = 0x01 | 0x02 | 0x04 | 0x40;
            const unsigned char right = 0x08 | 0x10 | 0x20 | 0x80;
            EXPECT_EQ(row[10], band ? right : line);
            EXPECT_EQ(row[9], band ? 0xFF : 0);
            EXPECT_EQ(row[11], band ? 0xFF : 0);
        }
    }
}

// A horizontal light line one pixel high through a dark band, as a letter's bar.
TEST(Braille, HalfSizeLightBarInADarkBand) {
    Image img;
    for (int y = 8; y < 24; y++)
        if (y != 13)
            for (int x = 0; x < ScreenWidth; x++) img.Set(x, y);
    unsigned char row[BrailleHalfCols];
    BrailleRowHalf(img.mem, 1, row);
    // Pixel rows 12 and 13 are dot line 2: dots 3 and 6 stay dark no more.
    for (int col = 0; col < BrailleHalfCols; col++) EXPECT_EQ(row[col], 0xFF & ~(0x04 | 0x20)) << col;
}

TEST(Braille, HalfSizeSolidAndBlankAndRow) {
    Image img;
    std::memset(img.mem + 8 * ScreenStride, 0xFF, 8 * ScreenStride);   // pixel rows 8-15
    unsigned char row[BrailleHalfCols];
    BrailleRowHalf(img.mem, 1, row);
    for (int col = 0; col < BrailleHalfCols; col++) EXPECT_EQ(row[col], 0xFF) << col;
    BrailleRowHalf(img.mem, 0, row);
    for (int col = 0; col < BrailleHalfCols; col++) EXPECT_EQ(row[col], 0) << col;
    BrailleRowHalf(img.mem, 2, row);
    for (int col = 0; col < BrailleHalfCols; col++) EXPECT_EQ(row[col], 0) << col;
}

TEST(Braille, PixelRowsOfACharacterRow) {
    int first, count;
    BraillePixelRows(false, 0, &first, &count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 4);
    BraillePixelRows(false, 49, &first, &count);
    EXPECT_EQ(first + count, ScreenHeight);
    BraillePixelRows(true, 24, &first, &count);
    EXPECT_EQ(first, 192);
    EXPECT_EQ(first + count, ScreenHeight);
}

TEST(Braille, CharacterIsInTheBrailleBlock) {
    EXPECT_EQ(BrailleChar(0), 0x2800);
    EXPECT_EQ(BrailleChar(0xFF), 0x28FF);
    EXPECT_EQ(BrailleChar(0x41), 0x2841);
}

}  // namespace
