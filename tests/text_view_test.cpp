// The text view's size rule, its map from terminal cells to LCD pixels, the key bar's boxes
// kept apart, and its End.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/text_view_bar.h"
#include "frontends/terminal/view.h"
#include "machine/cells.h"

namespace {

const TermLook kLook;

TermSize Size(int cols, int rows) {
    TermSize s;
    s.cols = cols;
    s.rows = rows;
    return s;
}

TEST(TextView, FitsEightyByTwentyTwoAndMore) {
    const auto view = MakeTextView(kLook);
    TermView* v = view.get();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->Name(), "text");
    EXPECT_TRUE(v->Fits(Size(80, 22)));
    EXPECT_TRUE(v->Fits(Size(80, 23)));
    EXPECT_TRUE(v->Fits(Size(80, 24)));
    EXPECT_TRUE(v->Fits(Size(80, 25)));
    EXPECT_TRUE(v->Fits(Size(200, 60)));
    EXPECT_FALSE(v->Fits(Size(79, 25)));
    EXPECT_FALSE(v->Fits(Size(80, 21)));
}

// Each cell stands for the pixel in the middle of its 8 x 8. Below 25 rows the LCD's row 1
// is left out, below 24 also row 3, below 23 row 22: at 22 rows the terminal's row 1 shows
// the LCD's row 2, row 2 its row 4, row 19 its row 21 and row 20 its row 23.
TEST(TextView, CellToLcdAtEachSize) {
    const auto view = MakeTextView(kLook);
    TermView* v = view.get();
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
        {80, 23, 0, 1, true, 4, 20},    {80, 23, 0, 2, true, 4, 36},
        {80, 23, 0, 7, true, 4, 76},    {80, 23, 79, 22, true, 636, 196},
        {80, 22, 0, 1, true, 4, 20},    {80, 22, 0, 2, true, 4, 36},
        {80, 22, 0, 6, true, 4, 68},    {80, 22, 0, 7, true, 4, 76},
        {80, 22, 0, 19, true, 4, 172},  {80, 22, 0, 20, true, 4, 188},
        {80, 22, 79, 21, true, 636, 196}, {80, 22, 0, 22, false, 0, 0},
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

// A key bar of boxes with labels, as cells and the pixel row beneath the labels: where two
// boxes touch in the cells, a light cell parts them, taken where it carries nothing or by
// moving a label into its box's last cell; clicks stand for the box a cell shows, or the
// gap.
TEST(TextBar, BoxesStayApart) {
    struct Case {
        const char* what;
        // Boxes as pixel spans and the cells as the cell layer gives them: '#' reverse and
        // blank, '.' light and blank, letters reverse.
        std::vector<std::pair<int, int>> boxes;
        const char* cells;
        const char* want;
        std::vector<std::pair<int, int>> clicks;   // cell, pixel column
    } cases[] = {
        {"the main screen's bar, apart already",
         {{31, 88}, {91, 148}, {151, 208}, {211, 268}, {275, 332}, {335, 392}, {395, 452},
          {455, 512}, {519, 576}, {579, 636}},
         "....#INFO##.######.#START#.SPLIT#..#STOP#.#RESET#.#HIST#.#######.#######.#EXIT#.",
         "....#INFO##.######.#START#.SPLIT#..#STOP#.#RESET#.#HIST#.#######.#######.#EXIT#.",
         {{11, 92}, {50, 404}, {5, 44}}},
        {"the history's bar",
         {{31, 88}, {91, 148}, {151, 208}, {211, 268}, {275, 332}, {335, 392}, {395, 452},
          {455, 512}, {519, 576}, {579, 636}},
         "....#######.######.#######.######..######.#######HST#OFF.#######.PAGE#DNPAGE#UP.",
         "....#######.######.#######.######..######.######.HST#OFF.#######.PAGE#DN.PAGE#UP",
         {{48, 393}, {49, 396}, {72, 577}, {73, 588}, {79, 636}, {71, 572}}},
        {"a blank cell of the next box",
         {{3, 60}, {63, 124}}, ".ABCDEFG########.....", ".ABCDEFG.#######.....",
         {{8, 61}, {9, 76}}},
        {"a label moved back into its box's first cell, the next one full",
         {{3, 60}, {63, 124}}, "#ABCDEFGHIJKLMNO.....", "ABCDEFG.HIJKLMNO.....",
         {{7, 61}, {0, 4}, {15, 124}}},
        {"no room: left as it is", {{3, 60}, {63, 124}}, "ZABCDEFGHIJKLMNO.....",
         "ZABCDEFGHIJKLMNO.....", {{7, 60}, {8, 68}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char pixels[80] = {};
        for (auto [x0, x1] : c.boxes)
            for (int x = x0; x <= x1; x++) pixels[x / 8] |= (unsigned char)(0x80 >> (x % 8));
        CellShown cells[CellCols];
        const size_t n = std::strlen(c.cells);
        for (int k = 0; k < CellCols; k++) {
            const char ch = k < (int)n ? c.cells[k] : '.';
            cells[k] = {ch == '#' || ch == '.' ? U' ' : (char32_t)(ch == '_' ? ' ' : ch),
                        ch != '.'};
        }
        int clickX[CellCols];
        TextBarApart(cells, pixels, clickX);
        std::string got;
        for (int k = 0; k < (int)n; k++)
            got += cells[k].ch != U' ' ? (char)cells[k].ch : cells[k].reverse ? '#' : '.';
        EXPECT_EQ(got, c.want);
        for (auto [cell, x] : c.clicks) EXPECT_EQ(clickX[cell], x) << "cell " << cell;
    }
}

// The front end asks a view for its End ahead, for the text a crash writes: that must
// leave the view as it is, its first frame still whole.
TEST(TextView, EndAskedAheadLeavesTheViewAsItIs) {
    const auto text = MakeTextView(kLook), braille = MakeBrailleView(kLook);
    for (auto [v, size] : {std::pair{text.get(), Size(80, 24)}, {braille.get(), Size(330, 55)}}) {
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

// What a terminal shows of the view's frames: enough of xterm-256color's cursor moves,
// reverse video and UTF-8 for the text view's output.
struct Glass {
    std::u32string rows[CellRows];
    std::string reverse[CellRows];
    Glass() {
        for (int r = 0; r < CellRows; r++) {
            rows[r].assign(CellCols, U'?');
            reverse[r].assign(CellCols, '?');
        }
    }
    void Feed(const std::string& s) {
        int row = 0, col = 0;
        bool rev = false;
        for (size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '(') {
                i += 3;
            } else if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
                size_t j = i + 2;
                while (j < s.size() && (s[j] < 0x40 || s[j] > 0x7E)) j++;
                const std::string p = s.substr(i + 2, j - i - 2);
                if (s[j] == 'H') {
                    row = std::atoi(p.c_str()) - 1;
                    col = std::atoi(p.c_str() + p.find(';') + 1) - 1;
                } else if (s[j] == 'm') {
                    rev = p == "7" ? true : p.empty() || p == "0" ? false : rev;
                }
                i = j + 1;
            } else {
                const unsigned char b = s[i];
                const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
                for (int k = 1; k < n; k++) c = c << 6 | (s[i + k] & 0x3F);
                i += n;
                ASSERT_TRUE(row >= 0 && row < CellRows && col >= 0 && col < CellCols);
                rows[row][col] = c;
                reverse[row][col] = rev ? 'r' : '-';
                col++;
            }
        }
    }
};

// Frames that follow the changes show what a whole frame shows: where a line comes to meet
// one in the row above, the row above is sent again (its line now shows below, doubled),
// and a text's characters changing alone leave their neighbours be.
TEST(TextView, FramesThatFollowChangesShowWhatAWholeFrameShows) {
    const int fd = open("/dev/null", O_WRONLY);
    ASSERT_TRUE(TermDescLoad("xterm-256color", fd));
    TermLook look;
    TermOutSetUp(&look);
    look.lcdOn.clear();
    look.lcdOff.clear();
    CellsClear();
    const auto view = MakeTextView(look);
    view->Begin(Size(80, 25));
    Glass glass;
    auto frame = [&] {
        std::string out;
        view->Frame(out);
        glass.Feed(out);
    };
    auto whole = [&] {
        const auto fresh = MakeTextView(look);
        fresh->Begin(Size(80, 25));
        std::string out;
        fresh->Frame(out);
        Glass g;
        g.Feed(out);
        return g;
    };
    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        const Glass w = whole();
        for (int r = 0; r < CellRows; r++) {
            EXPECT_TRUE(glass.rows[r] == w.rows[r]) << "row " << r;
            EXPECT_EQ(glass.reverse[r], w.reverse[r]) << "row " << r;
        }
    };
    Cell text;
    text.ch = 'A';
    text.textTop = 7 * CellSize;
    text.textHeight = CellSize;
    CellStore(7, 40, text);
    frame();
    same("the first frame");
    // A line across columns 10 to 20 of `row`, on the pixel rows of `hlines`.
    auto line = [](int row, unsigned char hlines) {
        Cell k;
        k.hlines = hlines;
        k.arms = ARM_LEFT | ARM_RIGHT;
        for (int c = 10; c <= 20; c++) CellStore(row, c, k);
    };
    line(5, 0x80);
    frame();
    EXPECT_EQ(glass.rows[5][15], U'─');
    same("a line on the last pixel row of row 5");
    line(6, 0x01);
    frame();
    EXPECT_EQ(glass.rows[5][15], U' ');
    EXPECT_EQ(glass.rows[6][15], U'═');
    same("a line meeting it on the first pixel row of row 6");
    text.ch = 'B';
    CellStore(7, 40, text);
    frame();
    EXPECT_EQ(glass.rows[7][40], U'B');
    same("a character changed");
    CellsClear();
    close(fd);
}

}  // namespace
