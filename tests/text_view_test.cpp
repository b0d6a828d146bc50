// The text view's size rule and its map from terminal cells to LCD pixels.
#include <gtest/gtest.h>

#include "frontends/terminal/view.h"

namespace {

TermSize Size(int cols, int rows) {
    TermSize s;
    s.cols = cols;
    s.rows = rows;
    return s;
}

TEST(TextView, FitsEightyByTwentyFourAndMore) {
    TermView* v = TextView();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->Name(), "text");
    EXPECT_TRUE(v->Fits(Size(80, 24)));
    EXPECT_TRUE(v->Fits(Size(80, 25)));
    EXPECT_TRUE(v->Fits(Size(200, 60)));
    EXPECT_FALSE(v->Fits(Size(79, 25)));
    EXPECT_FALSE(v->Fits(Size(80, 23)));
}

// Each cell stands for the pixel in the middle of its 8 x 8; at 24 rows the LCD's row 1
// is left out, so the terminal's row 1 shows the LCD's row 2.
TEST(TextView, CellToLcdAtEachSize) {
    TermView* v = TextView();
    struct Case {
        int cols, rows, col, row;
        bool inside;
        int x, y;
    } cases[] = {
        {80, 24, 0, 0, true, 4, 4},     {80, 24, 0, 1, true, 4, 20},
        {80, 24, 79, 23, true, 636, 196}, {80, 24, 0, 24, false, 0, 0},
        {80, 25, 0, 1, true, 4, 12},    {80, 25, 79, 24, true, 636, 196},
        {100, 31, 10, 3, true, 4, 4},   {100, 31, 9, 3, false, 0, 0},
        {100, 31, 90, 3, false, 0, 0},  {100, 31, 89, 27, true, 636, 196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << ", cell " << c.col
                                        << ", " << c.row);
        v->Begin(Size(c.cols, c.rows));
        int x = -1, y = -1;
        EXPECT_EQ(v->CellToLcd(c.col, c.row, &x, &y), c.inside);
        if (c.inside) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

}  // namespace
