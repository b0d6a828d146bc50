// The kit's drawing rules, state bracket, images and clipping, checked pixel by pixel.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "machine/screen.h"
#include "kit/font.h"
#include "kit/kit.h"
#include "kit/plot.h"

namespace {

// Screen and kit state are global, so each case starts here with an empty screen, colour 1, rule
// 0, a solid line, the 8 x 8 font, an all-blank mask and no bracket open. A case's own settings
// must come after this call, or they are lost.
void Fresh() {
    ScreenClear();
    KitStateSaved = 0;
    SetColor(1);
    SetRule(0);
    SetLineType(0xFFFF);
    SelectFont(FONT_8X8);
    const unsigned char none[8] = {0};
    SetMask(none);
}

// Both corners are inclusive. ScreenPixel counts as 1 for ink, so a count over 0,0 to 639,199 also
// finds ink outside the expected shape.
int Ink(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += ScreenPixel(x, y);
    return n;
}

// A solid 4 x 4 block at (8, 8); a row of glyph "#"'s ink is tested on text below.
struct RuleCase {
    int rule, colour;
    bool under;     // ink beneath before drawing
    bool expect;    // pixel after drawing a fill or line over it
};

TEST(KitRules, FillsAndLinesPerRuleColourAndBackground) {
    // For fills and lines, rules 0 and 8 both store the colour whatever lies beneath. Rule 3 is an
    // exclusive or: colour 1 inverts the pixel and colour 0 leaves it.
    const RuleCase cases[] = {
        {0, 1, false, true}, {0, 1, true, true}, {0, 0, false, false}, {0, 0, true, false},
        {3, 1, false, true}, {3, 1, true, false}, {3, 0, false, false}, {3, 0, true, true},
        {8, 1, false, true}, {8, 1, true, true}, {8, 0, false, false}, {8, 0, true, false},
    };
    for (const RuleCase& c : cases) {
        for (int shape = 0; shape < 2; ++shape) {
            Fresh();
            // The ink beneath goes down while colour 1 and rule 0 from Fresh are in force; setting
            // the case's colour and rule first would change the background itself.
            if (c.under) Rectangle(0, 0, 31, 31, FILL_SOLID);
            SetColor(c.colour);
            SetRule(c.rule);
            // The block and the line along its top row both cover (9, 8), so one expectation
            // serves for both. (20, 20) lies in the background but in neither shape.
            if (shape == 0) Rectangle(8, 8, 11, 11, FILL_SOLID);
            else Line(8, 8, 11, 8);
            SCOPED_TRACE(testing::Message() << "rule " << c.rule << " colour " << c.colour
                                            << " under " << c.under << " shape " << shape);
            EXPECT_EQ(ScreenPixel(9, 8), c.expect);
            // Outside the shape nothing moved.
            EXPECT_EQ(ScreenPixel(20, 20), c.under);
        }
    }
}

TEST(KitRules, TextPerRule) {
    const KitFont* f = FindFont(FONT_8X8);
    const unsigned char* g = FontGlyph(f, 'H');
    // Find one ink and one blank pixel of the glyph cell.
    int inkX = -1, inkY = -1, blankX = -1, blankY = -1;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // A glyph row of this font is one byte with the leftmost pixel in the high bit: x = 0
            // tests 0x80, x = 7 tests 0x01.
            const bool on = g[y] & (0x80 >> x);
            if (on && inkX < 0) inkX = x, inkY = y;
            if (!on && blankX < 0) blankX = x, blankY = y;
        }
    ASSERT_GE(inkX, 0);
    ASSERT_GE(blankX, 0);
    // Text tells rules 0 and 8 apart. Rules 0 and 3 touch only the glyph's ink pixels, while rule
    // 8 paints the whole cell: ink in the colour, blanks in its opposite. So colour 0 under rule 8
    // gives a dark glyph on an inked cell.
    struct TextCase {
        int rule, colour;
        bool under;
        bool ink, blank;   // the glyph's ink pixel and blank pixel afterwards
    } cases[] = {
        {0, 1, false, true, false}, {0, 1, true, true, true},
        {0, 0, true, false, true},  {0, 0, false, false, false},
        {3, 1, false, true, false}, {3, 1, true, false, true},
        {3, 0, true, true, true},   {3, 0, false, false, false},
        {8, 1, false, true, false}, {8, 1, true, true, false},
        {8, 0, false, false, true}, {8, 0, true, false, true},
    };
    for (const TextCase& c : cases) {
        Fresh();
        if (c.under) Rectangle(0, 0, 31, 31, FILL_SOLID);
        SetColor(c.colour);
        SetRule(c.rule);
        SelectFont(FONT_8X8);
        WriteText(8, 8, "H");
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " colour " << c.colour
                                        << " under " << c.under);
        EXPECT_EQ(ScreenPixel(8 + inkX, 8 + inkY), c.ink);
        EXPECT_EQ(ScreenPixel(8 + blankX, 8 + blankY), c.blank);
    }
}

TEST(KitRules, MaskFillIsAlignedToTheScreen) {
    // Row y of the mask has its single bit at column y, so ink falls where x and y agree modulo 8.
    // The rectangle starts at (3, 5), where 3 and 5 differ: a mask counted from the rectangle's
    // corner would wrongly ink that pixel.
    const unsigned char mask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    Fresh();
    SetMask(mask);
    Rectangle(3, 5, 40, 30, FILL_MASK);
    for (int y = 5; y <= 30; ++y)
        for (int x = 3; x <= 40; ++x)
            ASSERT_EQ(ScreenPixel(x, y), (x & 7) == (y & 7)) << x << "," << y;
    EXPECT_EQ(Ink(0, 0, 2, 199), 0);
    EXPECT_EQ(Ink(41, 0, 639, 199), 0);
}

TEST(KitRules, OutlineUnderXorInvertsEveryEdgePixelOnce) {
    Fresh();
    SetRule(3);
    Rectangle(10, 10, 20, 15, FILL_OUTLINE);
    EXPECT_TRUE(ScreenPixel(10, 10));
    EXPECT_TRUE(ScreenPixel(20, 15));
    EXPECT_TRUE(ScreenPixel(10, 12));
    EXPECT_FALSE(ScreenPixel(15, 12));
    // The rectangle is 11 pixels wide and 6 high: two full rows of 11, plus two sides of 4 without
    // the corners, make 30. A corner drawn twice would cancel itself and lower the count.
    EXPECT_EQ(Ink(0, 0, 639, 199), 2 * 11 + 2 * 4);
    // Corners passed in any order draw the same rectangle.
    Rectangle(20, 15, 10, 10, FILL_OUTLINE);
    // A second pass with exclusive or erases the first only if it hits exactly the same pixels.
    EXPECT_EQ(Ink(0, 0, 639, 199), 0);
}

TEST(KitRules, LineTypeAndSlopes) {
    Fresh();
    Line(0, 0, 9, 9);
    for (int k = 0; k <= 9; ++k) EXPECT_TRUE(ScreenPixel(k, k));
    EXPECT_EQ(Ink(0, 0, 639, 199), 10);
    Fresh();
    SetLineType(0xAAAA);
    Line(0, 50, 15, 50);
    // 0xAAAA has its highest bit set and its lowest clear, so ink at x = 0 shows that the pattern
    // is used from the high bit down.
    for (int x = 0; x <= 15; ++x) EXPECT_EQ(ScreenPixel(x, 50), x % 2 == 0);
    // The position left behind is the line's start, not its end at x = 15.
    EXPECT_EQ(KitState.sh_xpos, 0);
    EXPECT_EQ(KitState.sh_ypos, 50);
}

TEST(KitClip, NothingOffScreenIsWrittenAndEdgesAreKept) {
    Fresh();
    // Guard values around the screen memory would be overwritten by a stray write; the
    // sanitizer build catches writes past the array itself.
    Rectangle(-30000, -30000, 30000, 30000, FILL_SOLID);
    EXPECT_EQ(Ink(0, 0, 639, 199), 640 * 200);
    Fresh();
    Line(-500, 100, 5000, 100);
    EXPECT_EQ(Ink(0, 100, 639, 100), 640);
    Line(320, -1000, 320, 1000);
    // The crossing at (320, 100) already had ink; rule 0 keeps it, so the column counts the full
    // 200.
    EXPECT_EQ(Ink(320, 0, 320, 199), 200);
    Fresh();
    SelectFont(FONT_16X12);
    WriteText(632, 195, "88");      // half the first cell, rows past 199 dropped
    // The first cell covers x -8 to 7 and the second 8 to 23, with rows -6 to 5, hence the area
    // counted below.
    WriteText(-8, -6, "88");
    WriteText(-32000, 100, "8");
    WriteText(32000, 100, "8");
    EXPECT_GT(Ink(632, 195, 639, 199), 0);
    EXPECT_GT(Ink(0, 0, 23, 5), 0);
    Fresh();
    SetRule(8);
    SelectFont(FONT_16X12);
    WriteText(636, 0, " ");
    // An opaque blank cell in colour 1 paints background, so nothing shows.
    EXPECT_EQ(Ink(0, 0, 639, 199), 0);
    SetColor(0);
    WriteText(636, 0, " ");         // opaque blank cell in colour 0 paints ink
    EXPECT_EQ(Ink(636, 0, 639, 11), 4 * 12);
}

TEST(KitText, TextOutSetsRuleAndFontAndLeavesThemInForce) {
    Fresh();
    SetColor(1);
    // Eleven characters of 16 pixels each give 176; the return value is the width of the text.
    EXPECT_EQ(TextOut(0, 0, 8, FONT_16X12, " 0:00:00.00"), 176);
    EXPECT_EQ(KitState.sh_rule, 8);
    EXPECT_EQ(KitState.sh_font, FONT_16X12);
    EXPECT_EQ(KitState.sh_color, 1);
    EXPECT_EQ(KitStateSaved, 0);
    EXPECT_EQ(TextExt(FONT_10X11, "TT after last lap"), 170);
    EXPECT_EQ(TextExt0(FONT_8X8, ""), 0);
    // Inside another bracket the count nests and comes back.
    KitStateSaved = 1;
    TextOut(0, 20, 3, FONT_8X8, "x");
    EXPECT_EQ(KitStateSaved, 1);
    KitStateSaved = 0;
}

TEST(KitText, CharacterOutsideTheFontIsABlankCell) {
    Fresh();
    SetRule(8);
    SelectFont(FONT_8X8);
    WriteText(0, 0, "\x01\x7F\xC4");
    EXPECT_EQ(Ink(0, 0, 23, 7), 0);
    // Under colour 1 a blank cell looks the same as no drawing at all. In colour 0 its 8 x 8
    // pixels turn to ink, which proves that the cell is drawn.
    SetColor(0);
    WriteText(0, 10, "\x01");
    EXPECT_EQ(Ink(0, 10, 7, 17), 64);
}

// A text drawn pixel by pixel from its glyphs, as the rules say, beside what WriteText drew
// over the same background: every font, rule and colour, at every offset within a byte, a
// text reaching past the right edge and one starting left of the screen.
TEST(KitText, ATextIsItsGlyphsPixelByPixelAtAnyOffset) {
    const char* text = "Tk 0:07:59.25 %#|";
    auto background = [](int x, int y) { return ((x * 7 + y * 3) % 5) < 2; };
    for (int fontId : {FONT_8X8, FONT_10X11, FONT_16X12})
        for (int rule : {0, 3, 8})
            for (int colour : {0, 1})
                for (int x : {0, 1, 2, 3, 4, 5, 6, 7, 9, 100, 365, 600, 633, -3, -20, -200}) {
                    Fresh();
                    for (int y = 0; y < 40; ++y)
                        for (int px = 0; px < ScreenWidth; ++px)
                            if (background(px, y)) PlotByte(y, px >> 3, 0x80 >> (px & 7), 0xFF, 0);
                    SetColor(colour);
                    SetRule(rule);
                    SelectFont(fontId);
                    WriteText(x, 10, text);
                    const KitFont* f = FindFont(fontId);
                    const int bpr = (f->width + 7) / 8;
                    int wrong = 0;
                    for (int y = 0; y < 40; ++y)
                        for (int px = 0; px < ScreenWidth; ++px) {
                            bool want = background(px, y);
                            const int i = px - x >= 0 ? (px - x) / f->width : -1;
                            if (y >= 10 && y < 10 + f->height && i >= 0 &&
                                i < (int)std::strlen(text)) {
                                const unsigned char* g = FontGlyph(f, (unsigned char)text[i]);
                                const int gx = (px - x) % f->width;
                                const bool ink = g[(y - 10) * bpr + gx / 8] & (0x80 >> (gx % 8));
                                if (rule == 3) want ^= ink && colour;
                                else if (rule == 8) want = ink ? colour : !colour;
                                else if (ink) want = colour;
                            }
                            wrong += ScreenPixel(px, y) != want;
                        }
                    EXPECT_EQ(wrong, 0) << "font " << std::hex << fontId << std::dec << " rule "
                                        << rule << " colour " << colour << " x " << x;
                }
}

TEST(KitState, SelectFontOfUnknownIdKeepsTheFont) {
    Fresh();
    SelectFont(FONT_10X11);
    SelectFont(0x0707);
    EXPECT_EQ(KitState.sh_font, FONT_10X11);
}

TEST(KitState, SaveAndRestore) {
    Fresh();
    const unsigned char m[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SetPos(7, 9);
    SelectFont(FONT_16X12);
    SetLineType(0x00FF);
    SetColor(0);
    SetMask(m);
    SetRule(3);
    SAVEDSTATE s;
    SaveState(&s);
    // Overwrites font, line type, colour, rule and mask with other values, so that those matching
    // below can only come from the saved record.
    Fresh();
    RestoreState(&s);
    EXPECT_EQ(KitState.sh_xpos, 7);
    EXPECT_EQ(KitState.sh_ypos, 9);
    EXPECT_EQ(KitState.sh_font, FONT_16X12);
    EXPECT_EQ(KitState.sh_Ltype, 0x00FF);
    EXPECT_EQ(KitState.sh_color, 0);
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(std::memcmp(KitState.sh_mask, m, 8), 0);
    // Restoring the live record onto itself changes nothing.
    RestoreState(&KitState);
    EXPECT_EQ(KitState.sh_font, FONT_16X12);
    EXPECT_EQ(std::memcmp(KitState.sh_mask, m, 8), 0);
}

TEST(KitImage, GetAndPutRoundTripInTheSizeAsked) {
    Fresh();
    SetRule(0);
    Line(3, 3, 40, 20);
    SelectFont(FONT_10X11);
    WriteText(5, 5, "Tik");
    const int x1 = 2, y1 = 1, x2 = 44, y2 = 22;
    // Rows are packed eight pixels to a byte and rounded up: 43 pixels take 6 bytes, so 22 rows
    // and the 8-byte header make 140.
    const unsigned size = ImgSize(x1, y1, x2, y2);
    // GetImg fills exactly the size asked for: every byte of it, whatever the buffer held,
    // and nothing past it.
    std::vector<unsigned char> other(size + 16, 0x11);
    GetImg(x1, y1, x2, y2, other.data());
    std::vector<unsigned char> buf(size + 16, 0xEE);
    GetImg(x1, y1, x2, y2, buf.data());
    // A byte that GetImg skipped would still be 0x11 in one buffer and 0xEE in the other.
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + size, other.begin()));
    EXPECT_EQ(buf[size], 0xEE);
    EXPECT_EQ(other[size], 0x11);
    // The history window's area with its shadow: 79 bytes a row for 177 rows and the header.
    EXPECT_EQ(ImgSize(10, 12, 636, 188), 79u * 177 + 8);
    // The header is four 16-bit words, low byte first; the last two hold width and height in
    // pixels, here 43 and 22.
    EXPECT_EQ(buf[0] | buf[1] << 8, 1);
    EXPECT_EQ(buf[2] | buf[3] << 8, 1);
    EXPECT_EQ(buf[4] | buf[5] << 8, x2 - x1 + 1);
    EXPECT_EQ(buf[6] | buf[7] << 8, y2 - y1 + 1);
    std::vector<bool> before;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) before.push_back(ScreenPixel(x, y));
    // Garbage over the area, and ink right beside it that the image must not touch.
    Rectangle(x1, y1, x2 + 3, y2, FILL_SOLID);
    // PutImg is given 0 and must replace the garbage even with rule 3 in force, then leave that
    // rule as it was.
    SetRule(3);
    PutImg(x1, y1, 0, buf.data());
    EXPECT_EQ(KitState.sh_rule, 3);
    size_t k = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) ASSERT_EQ(ScreenPixel(x, y), before[k++]) << x << "," << y;
    // The five unused bits at the end of each 6-byte row would fall on x2 + 1 onwards if they were
    // drawn.
    EXPECT_TRUE(ScreenPixel(x2 + 1, y1));
    EXPECT_TRUE(ScreenPixel(x2 + 3, y2));
}

TEST(KitImage, OffScreenPartsReadAsBackgroundAndAreNotWritten) {
    Fresh();
    Rectangle(630, 190, 639, 199, FILL_SOLID);
    std::vector<unsigned char> buf(ImgSize(630, 190, 649, 209));
    GetImg(630, 190, 649, 209, buf.data());
    ScreenClear();
    PutImg(630, 190, 0, buf.data());
    // Of the 20 x 20 image only the 10 x 10 corner that was on screen holds ink.
    EXPECT_EQ(Ink(0, 0, 639, 199), 100);
    PutImg(-10, -10, 0, buf.data());
    // Now only the image's lower right quarter lands on screen. It was read from off screen, so it
    // is blank; had it been read as ink, the count would be 200.
    EXPECT_EQ(Ink(0, 0, 639, 199), 100);
}

TEST(KitScreen, AWriteThatChangesNoPixelChangesNothing) {
    Fresh();
    Rectangle(0, 0, 7, 0, FILL_SOLID);
    const unsigned long v = ScreenVersion;
    Rectangle(0, 0, 7, 0, FILL_SOLID);
    EXPECT_EQ(ScreenVersion, v);
    Rectangle(0, 3, 0, 3, FILL_SOLID);
    EXPECT_GT(ScreenVersion, v);
    // A row takes the screen's version when it changes, so row 3 is current while row 0 keeps its
    // older number.
    EXPECT_EQ(ScreenRowVersion[3], ScreenVersion);
    EXPECT_LT(ScreenRowVersion[0], ScreenVersion);
}

}  // namespace
