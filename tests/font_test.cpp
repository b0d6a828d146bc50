// The kit's fonts: the cells text stands in, look-up, and the shape rules that text
// drawing relies on.
#include "kit/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "machine/screen.h"

namespace {

// The kit's three fonts, by id.
const int FontIds[] = {FONT_8X8, FONT_10X11, FONT_16X12};

std::string FontName(const testing::TestParamInfo<int>& info) {
    char name[16];
    std::snprintf(name, sizeof name, "Font%04X", info.param);
    return name;
}

// Ink pixels in the rectangle.
int InkIn(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += ScreenPixel(x, y);
    return n;
}

// One glyph's pixels, row by row, for readable checks.
struct Cell {
    const KitFont* font;
    const unsigned char* rows;

    int Stride() const { return (font->width + 7) / 8; }
    bool Ink(int x, int y) const {
        return rows[y * Stride() + x / 8] & (0x80 >> (x % 8));
    }
    bool AnyInk() const {
        for (int y = 0; y < font->height; ++y)
            for (int x = 0; x < font->width; ++x)
                if (Ink(x, y)) return true;
        return false;
    }
    // Topmost and bottommost rows with ink; -1 when blank.
    int TopRow() const {
        for (int y = 0; y < font->height; ++y)
            for (int x = 0; x < font->width; ++x)
                if (Ink(x, y)) return y;
        return -1;
    }
    int BottomRow() const {
        for (int y = font->height - 1; y >= 0; --y)
            for (int x = 0; x < font->width; ++x)
                if (Ink(x, y)) return y;
        return -1;
    }
};

class FontTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        font = FindFont(GetParam());
        ASSERT_NE(font, nullptr);
    }
    Cell Glyph(unsigned char c) const {
        const unsigned char* rows = FontGlyph(font, c);
        EXPECT_NE(rows, nullptr) << "character 0x" << std::hex << int(c);
        return {font, rows};
    }
    const KitFont* font = nullptr;
};

// Text in a font stands in cells as wide as the id's high byte and as high as its low byte:
// opaque blank cells in colour 0 paint exactly their cells, and each character of a text
// starts one cell width after the one before.
TEST_P(FontTest, TextStandsInCellsOfTheSizeItsIdGives) {
    const int id = GetParam(), w = id >> 8, h = id & 0xFF;
    ScreenClear();
    SelectFont(id);
    SetRule(RULE_TEXT);
    SetColor(KIT_BACK);
    WriteText(40, 30, "  ");
    EXPECT_EQ(InkIn(40, 30, 40 + 2 * w - 1, 30 + h - 1), 2 * w * h);
    EXPECT_EQ(InkIn(0, 0, ScreenWidth - 1, ScreenHeight - 1), 2 * w * h);

    SetColor(KIT_INK);
    SetRule(RULE_REPLACE);
    ScreenClear();
    WriteText(40, 30, "B");
    WriteText(40 + w, 30, "d");
    const std::vector<unsigned char> apart(ScreenMem, ScreenMem + sizeof ScreenMem);
    ScreenClear();
    WriteText(40, 30, "Bd");
    EXPECT_EQ(std::vector<unsigned char>(ScreenMem, ScreenMem + sizeof ScreenMem), apart);
    EXPECT_GT(InkIn(40, 30, 40 + w - 1, 30 + h - 1), 0);
    EXPECT_GT(InkIn(40 + w, 30, 40 + 2 * w - 1, 30 + h - 1), 0);
    EXPECT_EQ(TextExt(id, "Bd"), 2 * w);
}

TEST_P(FontTest, InkStaysInsideTheCellAndOffItsLastColumn) {
    // Texts are drawn cell after cell with no gap, so the last column of every
    // cell stays blank; bits past the cell width would spill into the next cell.
    const int stride = (font->width + 7) / 8;
    for (int c = 0x20; c <= 0x7E; ++c) {
        Cell cell = Glyph(c);
        for (int y = 0; y < font->height; ++y) {
            EXPECT_FALSE(cell.Ink(font->width - 1, y)) << "'" << char(c) << "' row " << y;
            for (int x = font->width; x < stride * 8; ++x)
                EXPECT_FALSE(cell.rows[y * stride + x / 8] & (0x80 >> (x % 8)))
                    << "'" << char(c) << "' row " << y << " bit " << x;
        }
    }
}

TEST_P(FontTest, SpaceIsBlankAndEveryOtherCharacterHasInk) {
    EXPECT_FALSE(Glyph(' ').AnyInk());
    for (int c = 0x21; c <= 0x7E; ++c)
        EXPECT_TRUE(Glyph(c).AnyInk()) << "'" << char(c) << "'";
}

TEST_P(FontTest, EveryCharacterHasItsOwnGlyph) {
    // A wrong glyph stride or table offset would repeat or shift glyphs.
    const size_t bytes = font->height * ((font->width + 7) / 8);
    std::set<std::vector<unsigned char>> seen;
    for (int c = 0x20; c <= 0x7E; ++c) {
        const unsigned char* rows = FontGlyph(font, c);
        ASSERT_NE(rows, nullptr);
        EXPECT_TRUE(seen.insert({rows, rows + bytes}).second) << "'" << char(c) << "'";
    }
}

TEST_P(FontTest, GlyphsStandUprightOnACommonBaseline) {
    // Rows run top first: the period sits low, the apostrophe high, and
    // digits, ':', capitals and small letters share their bottom row, with 'g' reaching below it.
    Cell period = Glyph('.'), quote = Glyph('\'');
    EXPECT_GE(period.TopRow(), font->height / 2);
    EXPECT_LT(quote.BottomRow(), font->height / 2);
    const int baseline = Glyph('0').BottomRow();
    for (unsigned char c : std::string("0123456789:.HTLSa"))
        EXPECT_EQ(Glyph(c).BottomRow(), baseline) << "'" << c << "'";
    EXPECT_GT(Glyph('g').BottomRow(), baseline);
}

INSTANTIATE_TEST_SUITE_P(AllFonts, FontTest, testing::ValuesIn(FontIds), FontName);

TEST(FindFont, UnknownIdsHaveNoFont) {
    for (int id : {0, 1, -1, 0x0008, 0x0800, 0x0809, 0x0A0A, 0x0B0A, 0x0C10, 0x1010, 0x10100C})
        EXPECT_EQ(FindFont(id), nullptr) << std::hex << id;
}

TEST(FontGlyph, CharactersOutsidePrintableAsciiHaveNoGlyph) {
    const KitFont* font = FindFont(FONT_10X11);
    ASSERT_NE(font, nullptr);
    for (int c : {0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x80, 0xA0, 0xFF})
        EXPECT_EQ(FontGlyph(font, static_cast<unsigned char>(c)), nullptr) << std::hex << c;
    EXPECT_EQ(FontGlyph(nullptr, 'A'), nullptr);
}

}  // namespace
