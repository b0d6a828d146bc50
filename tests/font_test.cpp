// The kit's fonts: look-up, and the shape rules that text drawing relies on.
#include "kit/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct FontCase {
    int id;
    int width;
    int height;
    const unsigned char* glyphs;
};

const FontCase Cases[] = {
    {0x0808, 8, 8, Font0808},
    {0x0A0B, 10, 11, Font0A0B},
    {0x100C, 16, 12, Font100C},
};

void PrintTo(const FontCase& c, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "font 0x%04X", c.id);
    *os << text;
}

std::string FontName(const testing::TestParamInfo<FontCase>& info) {
    char name[16];
    std::snprintf(name, sizeof name, "Font%04X", info.param.id);
    return name;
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

class FontTest : public testing::TestWithParam<FontCase> {
protected:
    void SetUp() override {
        font = FindFont(GetParam().id);
        ASSERT_NE(font, nullptr);
    }
    Cell Glyph(unsigned char c) const {
        const unsigned char* rows = FontGlyph(font, c);
        EXPECT_NE(rows, nullptr) << "character 0x" << std::hex << int(c);
        return {font, rows};
    }
    const KitFont* font = nullptr;
};

TEST_P(FontTest, FoundWithItsCellAndData) {
    const FontCase& c = GetParam();
    EXPECT_EQ(font->id, c.id);
    EXPECT_EQ(font->width, c.width);
    EXPECT_EQ(font->height, c.height);
    // The id itself carries the cell: width in the high byte, height in the low.
    EXPECT_EQ(font->width, c.id >> 8);
    EXPECT_EQ(font->height, c.id & 0xFF);
    EXPECT_EQ(font->glyphs, c.glyphs);
    EXPECT_EQ(FontGlyph(font, ' '), c.glyphs);
    EXPECT_EQ(FontGlyph(font, '~'), c.glyphs + 94 * c.height * ((c.width + 7) / 8));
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

INSTANTIATE_TEST_SUITE_P(AllFonts, FontTest, testing::ValuesIn(Cases), FontName);

TEST(FindFont, UnknownIdsHaveNoFont) {
    for (int id : {0, 1, -1, 0x0008, 0x0800, 0x0809, 0x0A0A, 0x0B0A, 0x0C10, 0x1010, 0x10100C})
        EXPECT_EQ(FindFont(id), nullptr) << std::hex << id;
}

TEST(FontGlyph, CharactersOutsidePrintableAsciiHaveNoGlyph) {
    const KitFont* font = FindFont(0x0A0B);
    ASSERT_NE(font, nullptr);
    for (int c : {0x00, 0x09, 0x0A, 0x1F, 0x7F, 0x80, 0xA0, 0xFF})
        EXPECT_EQ(FontGlyph(font, static_cast<unsigned char>(c)), nullptr) << std::hex << c;
    EXPECT_EQ(FontGlyph(nullptr, 'A'), nullptr);
}

}  // namespace
