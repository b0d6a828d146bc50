// The cell layer that the kit keeps beside screen memory: kit calls and the text screen
// they leave, character by character, with the cells in reverse video marked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "machine/cellrows.h"
#include "machine/cells.h"
#include "machine/screen.h"
#include "machine/utf8.h"
#include "win/kitwin.h"
#include "win/wintext.h"
#include "winscreen.h"

namespace {

// What rows r0.. show from column c0 on, `n` lines of `width` cells.
std::vector<std::string> Shown(int r0, int c0, int n, int width) {
    // Cells are joined as UTF-8, so a row holding box drawing has more bytes than `width`; its
    // size() is no count of cells.
    std::vector<std::string> rows;
    for (int r = r0; r < r0 + n; r++) {
        std::string s;
        for (int c = c0; c < c0 + width; c++) AppendUtf8(s, CellShow(r, c).ch);
        rows.push_back(s);
    }
    return rows;
}

// The same cells as '#' for reverse video, '.' for a light ground.
std::vector<std::string> Reverse(int r0, int c0, int n, int width) {
    // One ASCII byte a cell here, so a row's size() is its number of cells. KitCallsGiveTheCells
    // takes its width from that.
    std::vector<std::string> rows;
    for (int r = r0; r < r0 + n; r++) {
        std::string s;
        for (int c = c0; c < c0 + width; c++) s += CellShow(r, c).reverse ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

// Cases set the colour, rule and font and leave them set. Without the kit state reset as well as
// the screen, a SetColor(0) would carry over into the next case.
void Fresh() {
    ScreenClear();
    FreshKitState();
}

// Positions are in cells of 8 x 8 pixels: pixel (16, 8) is column 2, row 1. Checked areas mostly
// start a cell outside the drawing, so that a spill to the left or above is caught too.
struct GridCase {
    const char* what;
    std::function<void()> draw;
    int row, col;                     // top left of the cells checked
    std::vector<std::string> text;    // what they show
    std::vector<std::string> rev;     // empty: all on a light ground
};

// Each case draws on a blank screen through the kit; the cells it shows must be these.
const std::vector<GridCase>& Cases() {
    // Built once, on the first call. The lambdas draw nothing until the test calls them, after its
    // Fresh().
    static const std::vector<GridCase> cases = {
        {"8 x 8 text, opaque cells in colour 1: dark on light, at its own cells",
         [] { TextOut(16, 8, RULE_TEXT, FONT_8X8, "Abc 1"); }, 1, 1, {" Abc 1 "}, {}},
        {"8 x 8 text, opaque cells in colour 0: light on dark, as the top line",
         [] {
             SetColor(0);
             TextOut(0, 1, RULE_TEXT, FONT_8X8, " Tikko");
         },
         0, 0, {" Tikko "}, {"######."}},
        {"10 x 11 text by exclusive-or on a dark band: reverse video, band and all",
         [] {
             // The band covers row 2 whole and five of the eight pixel lines of row 3, so both are
             // dark. Column 2 has ink only from pixel 20 on, half its width, and stays light.
             Rectangle(20, 16, 620, 28, FILL_SOLID);
             TextOut(100, 17, RULE_XOR, FONT_10X11, "Lap #");
         },
         2, 1, {"            Lap # ", "                  "},
         {"..################", ".................."}},
        {"10 x 11 text by exclusive-or on a light ground: dark on light",
         [] { TextOut(75, 117, RULE_XOR, FONT_10X11, "Tikko"); }, 15, 8, {"  Tikko  "}, {}},
        {"16 x 12 text: one cell a character, centred on where the text stands",
         [] { TextOut(430, 36, RULE_TEXT, FONT_16X12, " 0:00:00.00"); }, 5, 52,
         {"        0:00:00.00      "}, {}},
        {"16 x 12 text drawn again longer: it takes the cells of its whole span",
         [] {
             // The centre of the single digit, pixel 118, is in cell 14. The longer text shows in
             // cells 15 and 16, so the 9 would be left standing if only the cells of the new
             // characters were written.
             TextOut(110, 36, RULE_TEXT, FONT_16X12, "9");
             TextOut(110, 36, RULE_TEXT, FONT_16X12, "10");
         },
         5, 12, {"   10 "}, {}},
        {"plain ink on a dark band does not show; colour 0 does, light on dark",
         [] {
             Rectangle(0, 16, 639, 23, FILL_SOLID);
             TextOut(16, 16, RULE_REPLACE, FONT_8X8, "ab");
             SetColor(0);
             TextOut(48, 16, RULE_REPLACE, FONT_8X8, "cd");
         },
         2, 1, {"     cd    "}, {"###########"}},
        {"exclusive-or in colour 0 changes nothing",
         [] {
             SetColor(0);
             TextOut(16, 16, RULE_XOR, FONT_8X8, "ab");
         },
         2, 1, {"    "}, {}},
        {"a frame of two-pixel lines: double box drawing, joined at the corners",
         [] {
             for (int x : {20, 21, 220, 221, 420, 421}) Line(x, 16, x, 94);
             Line(20, 94, 420, 94);
             Line(20, 95, 420, 95);
         },
         9, 1,
         {" ║                        ║                        ║ ",
          " ║                        ║                        ║ ",
          " ╚════════════════════════╩════════════════════════╝ "},
         {}},
        {"an outline one pixel wide: single box drawing",
         [] { Rectangle(16, 16, 79, 47, FILL_OUTLINE); }, 1, 1,
         {"          ", " ┌──────┐ ", " │      │ ", " │      │ ", " └──────┘ ", "          "},
         {}},
        {"two outlines one inside the other across a cell edge: one double line",
         [] {
             // The bottom edges, 183 and 184, fall in rows 22 and 23. They must still give one
             // double line, in row 23, and no single line in each row.
             Rectangle(51, 101, 589, 183, FILL_OUTLINE);
             Rectangle(50, 100, 590, 184, FILL_OUTLINE);
         },
         21, 5,
         {" ║           ", " ║           ", " ╚═══════════", "             "}, {}},
        {"key boxes two pixels apart stay apart; a half-covered cell is no box's",
         [] {
             // The boxes end at 88, 148 and 208. Column 11, pixels 88 to 95, holds one pixel of
             // the first box and five of the second, so it stays light and parts the two.
             for (int x : {31, 91, 151}) Rectangle(x, 190, x + 57, 199, FILL_SOLID);
             SetRule(RULE_XOR);
             SelectFont(FONT_8X8);
             WriteText(43, 191, "Info");
             WriteText(159, 191, "Start");
         },
         24, 2, {"   Info           Start       "}, {"..#######.######.#######......"}},
        {"a filled box in colour 0 clears what stood there, lines too",
         [] {
             // The text is in row 10 and the line in row 11; the fill, 78 to 95, covers both rows
             // whole.
             TextOut(80, 80, RULE_TEXT, FONT_8X8, "gone");
             Line(80, 92, 160, 92);
             SetColor(0);
             Rectangle(72, 78, 170, 95, FILL_SOLID);
         },
         10, 8, {"              ", "              "}, {}},
        {"a fill that leaves a cell's last rows free keeps a line there",
         [] {
             Line(16, 94, 100, 94);
             Line(16, 95, 100, 95);
             SetColor(0);
             Rectangle(16, 68, 100, 93, FILL_SOLID);
         },
         11, 2, {"══════════"}, {}},
        {"a picture shows only where it is mostly dark",
         [] {
             // 32 x 16: the left half ink, the right half a thin outline.
             static unsigned char img[8 + 4 * 16];
             // Eight bytes of header, with the width at 4 and the height at 6, then four bytes for
             // a row of 32 pixels.
             img[0] = img[2] = 1;
             img[4] = 32;
             img[6] = 16;
             for (int r = 0; r < 16; r++) {
                 img[8 + 4 * r] = img[9 + 4 * r] = 0xFF;
                 img[10 + 4 * r] = (r == 0 || r == 15) ? 0xFF : 0x80;
                 img[11 + 4 * r] = (r == 0 || r == 15) ? 0xFF : 0x01;
             }
             // The text takes columns 8 to 12 and the picture columns 8 to 11, so just the "r" is
             // left. The thin outline in columns 10 and 11 wipes its letters but shows nothing
             // itself.
             TextOut(64, 64, RULE_TEXT, FONT_8X8, "under");
             PutImg(64, 64, RULE_REPLACE, img);
         },
         8, 7, {"     r ", "       "}, {".##....", ".##...."}},
    };
    return cases;
}

TEST(Cells, KitCallsGiveTheCells) {
    for (const GridCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        Fresh();
        c.draw();
        std::vector<std::string> rev = c.rev;
        if (rev.empty())
            for (const std::string& t : c.text) {
                // Light ground: one '.' a cell; count cells, not bytes.
                int n = 0;
                // UTF-8 continuation bytes are 10xxxxxx and are skipped: "║" is three bytes and
                // counts once.
                for (unsigned char ch : t) n += (ch & 0xC0) != 0x80;
                rev.push_back(std::string(n, '.'));
            }
        // The width comes from `rev`, never from `text`, whose size is in bytes. The rows of a
        // case must therefore all be equally wide.
        const int cells = (int)rev[0].size();
        EXPECT_EQ(Shown(c.row, c.col, (int)c.text.size(), cells), c.text);
        EXPECT_EQ(Reverse(c.row, c.col, (int)rev.size(), cells), rev);
    }
}

// The main screen's cells as text, every row.
std::vector<std::string> AllCells() {
    // Characters first, then the reverse marks, so that one comparison of two snapshots covers
    // both.
    std::vector<std::string> rows = Shown(0, 0, CellRows, CellCols);
    const std::vector<std::string> rev = Reverse(0, 0, CellRows, CellCols);
    rows.insert(rows.end(), rev.begin(), rev.end());
    return rows;
}

// Text and bands on the screen, then a window with its shadow over it, written into and
// closed: every cell it covered is as before, as every pixel is.
TEST(Cells, ClosedWindowGivesBackItsCells) {
    Fresh();
    // The band runs on to 620, past the window's right edge at 590, and the line at 94 passes just
    // above its top. Cells at the border are thus tested as well as those well inside.
    Rectangle(315, 100, 620, 112, FILL_SOLID);
    TextOut(370, 101, RULE_XOR, FONT_10X11, " Lap");
    for (int r = 0; r < 6; r++) TextOut(370, 115 + 12 * r, RULE_TEXT, FONT_10X11, " 0:01:00.00");
    Line(20, 94, 620, 94);
    TextOut(130, 140, RULE_TEXT, FONT_16X12, "TIKKO.DAT");
    // Both snapshots must come before OpenWin: they are what CloseWin has to bring back.
    const std::vector<std::string> before = AllCells();
    const Screen pixels = TakeScreen();

    KITWIN* w = OpenWin(0x52, 50, 100, 590, 184, " Tikko 1.3");
    ASSERT_NE(w, nullptr);
    WinText(w, 20, 5, "Some text in the window");
    // Without this, a window that never reached the cells would pass the comparison after
    // CloseWin.
    EXPECT_NE(AllCells(), before);
    EXPECT_EQ(Shown(13, 34, 1, 12)[0], "  Tikko 1.3 ");
    EXPECT_EQ(Reverse(13, 6, 1, 68)[0], std::string(68, '#'));
    CloseWin(w);
    EXPECT_EQ(AllCells(), before);
    EXPECT_EQ(FirstDiff(TakeScreen(), pixels), "");
}

// Nested windows, closed in turn, and an image put back that was changed after it was
// taken: that one is a picture, not the cells that were under it.
TEST(Cells, SavedCellsBelongToTheirBuffer) {
    Fresh();
    TextOut(0, 96, RULE_TEXT, FONT_8X8, "0123456789012345678901234567890123456789");
    const std::vector<std::string> before = AllCells();
    KITWIN* outer = OpenWin(0x42, 0, 88, 200, 150, nullptr);
    const std::vector<std::string> withOuter = AllCells();
    // The inner window starts at 80, above the outer one's top at 88, so it covers part of that
    // window and part of the bare screen. It has to be closed first, as what it saved includes the
    // outer window.
    KITWIN* inner = OpenWin(0x42, 40, 80, 120, 120, "in");
    CloseWin(inner);
    EXPECT_EQ(AllCells(), withOuter);
    CloseWin(outer);
    EXPECT_EQ(AllCells(), before);

    // Header, then 16 rows of three bytes: pixels 0 to 23, the cells of "012".
    static unsigned char buf[8 + 3 * 16];
    GetImg(0, 96, 23, 111, buf);
    TextOut(0, 96, RULE_TEXT, FONT_8X8, "abc");
    buf[8] ^= 0x01;   // the image is not what was taken any more
    PutImg(0, 96, RULE_REPLACE, buf);
    // Neither the saved "012" nor "abc" may show; the 3 lies outside the image and stays.
    EXPECT_EQ(Shown(12, 0, 1, 4)[0], "   3");
}

TEST(Cells, DrawingTheSameAgainChangesNoVersion) {
    Fresh();
    TextOut(430, 36, RULE_TEXT, FONT_16X12, " 0:00:01.23");
    Rectangle(20, 16, 620, 28, FILL_SOLID);
    // Taken after the first drawing, which may change versions freely; what counts is that the
    // repeat adds nothing.
    const unsigned long v = CellVersion;
    unsigned long rows[CellRows];
    std::copy(std::begin(CellRowVersion), std::end(CellRowVersion), rows);
    TextOut(430, 36, RULE_TEXT, FONT_16X12, " 0:00:01.23");
    Rectangle(20, 16, 620, 28, FILL_SOLID);
    EXPECT_EQ(CellVersion, v);
    TextOut(430, 36, RULE_TEXT, FONT_16X12, " 0:00:01.24");
    EXPECT_NE(CellVersion, v);
    for (int r = 0; r < CellRows; r++)
        EXPECT_EQ(CellRowVersion[r] != rows[r], r == 5) << "row " << r;
}

// The shown rows that hold `s`, top down.
std::vector<int> RowsOf(const std::string& s) {
    std::vector<int> rows;
    for (int r = 0; r < CellRows; r++)
        if (Shown(r, 0, 1, CellCols)[0].find(s) != std::string::npos) rows.push_back(r);
    return rows;
}

std::vector<int> RowsOf(const std::vector<std::string>& lines) {
    std::vector<int> rows;
    for (const std::string& s : lines) {
        const std::vector<int> at = RowsOf(s);
        rows.push_back(at.size() == 1 ? at[0] : -1);
    }
    return rows;
}

// A recent-lap list as the stopwatch draws it: number, lap and total of six rows 12 pixels
// apart in the 10 x 11 font, under a heading on a dark band.
std::string ListText(int r) {
    const std::string n = std::to_string(61 + r);
    return n + "    0:01:00." + n + "       2:00:00." + n;
}
const std::vector<std::string> ListLines = {ListText(0), ListText(1), ListText(2),
                                            ListText(3), ListText(4), ListText(5)};
void ListLine(int r) {
    const int y = 115 + 12 * r;
    const std::string n = std::to_string(61 + r);
    TextOut(330, y, RULE_TEXT, FONT_10X11, n.c_str());
    TextOut(370, y, RULE_TEXT, FONT_10X11, ("0:01:00." + n).c_str());
    TextOut(500, y, RULE_TEXT, FONT_10X11, ("2:00:00." + n).c_str());
}
void ListHeading() {
    Rectangle(315, 100, 620, 112, FILL_SOLID);
    TextOut(330, 101, RULE_XOR, FONT_10X11, "#");
}

// Lines of one font at one pitch, with only ground between, show on consecutive rows from
// the first one's; whatever is not such a list, or has no room, stays where it falls.
TEST(Cells, ListLinesOnConsecutiveRows) {
    struct Case {
        const char* what;
        std::function<void()> draw;
        std::vector<std::string> lines;
        std::vector<int> rows;
    } cases[] = {
        {"six rows 12 pixels apart, under a heading 14 pixels above",
         [] {
             ListHeading();
             for (int r = 0; r < 6; r++) ListLine(r);
         },
         ListLines, {15, 16, 17, 18, 19, 20}},
        {"the same drawn from the bottom up, as a split does",
         [] {
             ListHeading();
             for (int r = 5; r >= 0; r--) ListLine(r);
         },
         ListLines, {15, 16, 17, 18, 19, 20}},
        {"ten rows 16 pixels apart in the 16 x 12 font",
         [] {
             for (int r = 0; r < 10; r++)
                 TextOut(40, 29 + 16 * r, RULE_TEXT, FONT_16X12, ("#" + std::to_string(r)).c_str());
         },
         {"#0", "#1", "#2", "#3", "#4", "#5", "#6", "#7", "#8", "#9"},
         {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"pairs of lines 10 pixels apart, 15 between the pairs: they keep their gaps",
         [] {
             int y = 118;
             for (const char* s : {"one", "two", "three", "four", "five"}) {
                 TextOut(200, y, RULE_XOR, FONT_10X11, s);
                 y += y == 118 || y == 143 ? 10 : 15;
             }
         },
         {"one", "two", "three", "four", "five"}, {15, 16, 18, 19, 21}},
        {"lines two heights apart are no list",
         [] {
             for (int r = 0; r < 3; r++)
                 TextOut(200, 100 + 22 * r, RULE_TEXT, FONT_10X11, std::to_string(r).c_str());
         },
         {"0", "1", "2"}, {13, 15, 18}},
        {"a line across between two rows parts the list",
         [] {
             for (int r = 0; r < 6; r++) ListLine(r);
             Line(300, 139, 620, 139);
         },
         ListLines, {15, 16, 18, 19, 20, 21}},
        {"another font between two rows of one column: the whole lines stay as drawn",
         [] {
             for (int r = 0; r < 6; r++) ListLine(r);
             TextOut(400, 136, RULE_TEXT, FONT_8X8, "x");
         },
         ListLines, {15, 16, 18, 19, 21, 22}},
        {"no room where a wider line would go: it stays as drawn",
         [] {
             TextOut(200, 115, RULE_TEXT, FONT_10X11, "a");
             TextOut(200, 127, RULE_TEXT, FONT_10X11, "b");
             TextOut(200, 139, RULE_TEXT, FONT_10X11, "c--------");
             TextOut(260, 136, RULE_TEXT, FONT_8X8, "x");
         },
         {"a", "b", "c--------"}, {15, 16, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        c.draw();
        EXPECT_EQ(RowsOf(c.lines), c.rows);
    }
}

// A list's line shows on another row than its cells: that row's version changes with it,
// and a window over the list gives it back as it showed.
TEST(Cells, AMovedLineChangesTheRowItShowsOn) {
    Fresh();
    for (int r = 0; r < 6; r++) ListLine(r);
    unsigned long shown[CellRows];
    for (int r = 0; r < CellRows; r++) shown[r] = CellShownRowVersion(r);
    TextOut(370, 115 + 12 * 4, RULE_TEXT, FONT_10X11, "0:02:00.00");   // cells of row 21
    EXPECT_EQ(RowsOf("0:02:00.00"), std::vector<int>{19});
    for (int r = 0; r < CellRows; r++)
        EXPECT_EQ(CellShownRowVersion(r) != shown[r], r == 19) << "row " << r;
}

// The layout is kept while only the texts' characters change, as the running watch's
// do; whatever else changes lays it out again. Either way the cells show what a layout
// made afresh shows.
TEST(Cells, AKeptLayoutShowsWhatAFreshOneShows) {
    Fresh();
    ListHeading();
    for (int r = 0; r < 6; r++) ListLine(r);
    TextOut(430, 36, RULE_TEXT, FONT_16X12, " 0:00:00.00");
    const std::vector<std::function<void()>> changes = {
        [] { TextOut(430, 36, RULE_TEXT, FONT_16X12, " 0:00:01.37"); },
        [] { TextOut(370, 115 + 12 * 3, RULE_TEXT, FONT_10X11, "0:09:09.99"); },
        [] { TextOut(500, 115 + 12 * 5, RULE_TEXT, FONT_10X11, "7:77:77.77"); },
        [] { Rectangle(300, 113 + 12 * 2, 639, 126 + 12 * 2, FILL_SOLID); },   // a line cut out
        [] { TextOut(370, 115 + 12 * 4, RULE_TEXT, FONT_10X11, "0:01:02.03"); },
        [] { SetColor(0); Rectangle(300, 113, 639, 189, FILL_SOLID); SetColor(1); },
        [] { for (int r = 0; r < 6; r++) ListLine(r); },
        [] { TextOut(330, 115, RULE_TEXT, FONT_10X11, "99"); },
        [] { TextOut(430, 36, RULE_TEXT, FONT_16X12, " 0:00:02.00"); },
    };
    static Cell fresh[CellRows][CellCols];
    for (size_t k = 0; k < changes.size(); k++) {
        SCOPED_TRACE("change " + std::to_string(k));
        changes[k]();
        CellRowsEven(CellMem, fresh);
        for (int r = 0; r < CellRows; r++)
            for (int c = 0; c < CellCols; c++) {
                const CellShown shown = CellShow(r, c);
                ASSERT_EQ(shown.ch, (char32_t)fresh[r][c].ch) << "row " << r << ", column " << c;
            }
    }
}

TEST(Cells, ScreenClearClearsTheCells) {
    Fresh();
    TextOut(0, 0, RULE_TEXT, FONT_8X8, "x");
    Rectangle(0, 8, 639, 15, FILL_SOLID);
    ScreenClear();
    // Compares whole cells with a default one, so anything a cell holds besides character and
    // reverse mark must be reset too.
    for (int r = 0; r < CellRows; r++)
        for (int c = 0; c < CellCols; c++) ASSERT_EQ(CellMem[r][c], Cell{});
}

}  // namespace
