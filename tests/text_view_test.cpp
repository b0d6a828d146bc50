// The text view's size rule, its map from terminal cells to LCD pixels, and its End.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// The front end asks a view for its End ahead, for the text a crash writes: that must
// leave the view as it is, its first frame still whole.
TEST(TextView, EndAskedAheadLeavesTheViewAsItIs) {
    for (auto [v, size] : {std::pair{TextView(), Size(80, 24)}, {BrailleView(), Size(330, 55)}}) {
        SCOPED_TRACE(v->Name());
        v->Begin(size);
        std::string first, second, frame;
        v->End(first);
        v->End(second);
        EXPECT_EQ(first, second);
        v->Frame(frame);
        EXPECT_GT(frame.size(), 1000u);
        int x = -1, y = -1;
        EXPECT_TRUE(v->CellToLcd(size.cols / 2, size.rows / 2, &x, &y));
    }
}

}  // namespace
