// The history window on screen memory: which laps each page shows, how the keys page, what
// opening and closing leave, and that rows never reach past the client area.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "higraph/showkeys.h"
#include "higraph/showtopt.h"
#include "machine/dosfile.h"
#include "machine/keynames.h"
#include "machine/screen.h"
#include "kit/kit.h"
#include "tests/winscreen.h"
#include "timer/pending.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

// Client area of the window and the rows in it.
constexpr int ClientX1 = 12, ClientY1 = 24, ClientX2 = 628, ClientY2 = 182;
constexpr int RowX = 27, RowY0 = 27, RowPitch = 16;

std::string TimeText(long h) {
    char s[16];
    std::snprintf(s, sizeof s, "%2li:%02li:%02li.%02li", h / 360000 % 24, h / 6000 % 60,
                  h / 100 % 60, h % 100);
    return s;
}

// Lap k lasts k seconds and k hundredths (mod 100), so that every lap's texts differ.
long LapHundredths(int k) { return 100L * k + k % 100; }

std::string LapLine(int k, long* total) {
    *total += LapHundredths(k);
    return TimeText(LapHundredths(k)) + " " + TimeText(*total);
}

// The row for lap number k showing the texts of the line written for lap `line`.
std::string RowText(int k, int line = 0) {
    if (!line) line = k;
    long total = 0;
    for (int n = 1; n < line; n++) total += LapHundredths(n);
    const std::string text = LapLine(line, &total);
    char t[80];
    // Lap numbers of five digits and more give up blanks, so that the row fits.
    const char* format = k < 10000 ? "#%2i:  t=%s   S=%s  "
                         : k < 10000000 ? "#%i: t=%s S=%s" : "#%i:t=%s S=%s";
    std::snprintf(t, sizeof t, format, k, text.substr(0, 11).c_str(), text.substr(12, 11).c_str());
    return std::string(t).substr(0, 38);
}

class History : public ::testing::Test {
protected:
    // Test cases run side by side as separate processes: each its own file.
    std::string path = ::testing::TempDir() + "history_test_" + std::to_string(getpid()) + ".dat";

    void SetUp() override {
        std::remove(path.c_str());
        filnam = path;
        FreshKitState();
        FillNoise(11);
        ShowFKeys(KeyLabels);
        AfterKey();
        win = NO_WINDOW;
        pWin = nullptr;
    }
    void TearDown() override {
        if (win == 2) HistoryKey(KEY_ESC);
        std::remove(path.c_str());
    }

    // Writes the lines of laps `first` to n; `extra` maps a lap number to lines written
    // before it.
    void WriteLaps(int n, const std::vector<std::pair<int, std::string>>& extra = {},
                   const char* eol = "\r\n", int first = 1) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        long total = 0;
        for (int k = 1; k <= n + 1; k++) {
            for (const auto& [before, text] : extra)
                if (before == k) std::fputs(text.c_str(), f);
            const std::string line = LapLine(k, &total);
            if (k >= first && k <= n) std::fprintf(f, "%s%s", line.c_str(), eol);
        }
        std::fclose(f);
    }

    // What the main loop does after every key: the top line, then colour 1.
    static void AfterKey() {
        ShowTopTime(" Tikko 1.3", 1);
        SetColor(1);
    }
    // F7 on the main screen, as the main loop handles it.
    static void Open() {
        ShowHistory();
        AfterKey();
    }
    static void Key(unsigned short key) {
        HistoryKey(key);
        AfterKey();
    }

    // The client area must show exactly these rows (empty text: an empty row).
    static std::string ClientShows(const std::vector<std::string>& rows) {
        Screen want(sizeof ScreenMem, 0);
        for (size_t i = 0; i < rows.size(); i++) {
            if (rows[i].empty()) continue;
            const Screen ink = TextInk(RowX, RowY0 + RowPitch * (int)i, 0x100C, rows[i].c_str());
            for (size_t n = 0; n < want.size(); n++) want[n] |= ink[n];
        }
        return FirstDiff(TakeScreen(), want, ClientX1, ClientY1, ClientX2, ClientY2);
    }

    // The page with lap `top` in row 0, given how many laps the file holds.
    static std::string PageShows(int top, int laps) {
        std::vector<std::string> rows;
        for (int i = 0; i < 10; i++) {
            const int k = top - i;
            rows.push_back(k >= 1 && k <= laps ? RowText(k) : "");
        }
        return ClientShows(rows);
    }
};

TEST_F(History, TwentyFiveLapsPageByTheKeyTable) {
    struct Case {
        std::vector<unsigned short> keys;
        int top;
    };
    const Case cases[] = {
        {{}, 25},
        {{KEY_DOWN}, 24},
        {{KEY_DOWN, KEY_UP}, 25},
        {{KEY_UP}, 25},
        {{KEY_F9}, 16},
        {{KEY_F9, KEY_F9}, 10},
        {{KEY_PLUS, KEY_PLUS, KEY_PLUS}, 10},
        {{KEY_RIGHT}, 10},
        {{KEY_RIGHT, KEY_DOWN}, 10},
        {{KEY_RIGHT, KEY_LEFT}, 25},
        {{KEY_RIGHT, KEY_F10}, 19},
        {{KEY_RIGHT, KEY_MINUS, KEY_F10}, 25},
        {{KEY_F10}, 25},
    };
    WriteLaps(25);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keys.size() << " keys to top " << c.top);
        Open();
        EXPECT_EQ(hlin, 25);
        for (unsigned short k : c.keys) Key(k);
        EXPECT_EQ(win, 2) << "F10 must page, not end";
        EXPECT_EQ(hcur, c.top);
        EXPECT_EQ(PageShows(c.top, 25), "");
        Key(KEY_F7);
    }
}

TEST_F(History, FourLapsShowOnePageThatNoKeyMoves) {
    WriteLaps(4);
    Open();
    EXPECT_EQ(hlin, 4);
    EXPECT_EQ(hcur, 4);
    // One-digit lap numbers keep a blank after "#".
    EXPECT_EQ(RowText(4), "# 4:  t= 0:00:04.04   S= 0:00:10.10  ");
    EXPECT_EQ(PageShows(4, 4), "");
    for (unsigned short k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_F9, KEY_F10, KEY_PLUS,
                             KEY_MINUS}) {
        Key(k);
        EXPECT_EQ(hcur, 4);
        EXPECT_EQ(PageShows(4, 4), "") << "after key " << std::hex << k;
    }
}

TEST_F(History, NoFileGivesAnEmptyWindowThatStaysEmpty) {
    hcur = 17;   // left from an earlier opening
    Open();
    EXPECT_EQ(hlin, 0);
    EXPECT_EQ(ClientShows({}), "");
    for (unsigned short k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_F9, KEY_F10}) {
        Key(k);
        EXPECT_EQ(hcur, 0);
        EXPECT_EQ(ClientShows({}), "");
    }
}

TEST_F(History, ForeignLinesCountButNeverShow) {
    // 11 laps; foreign lines: a word, a line of 50 characters (two reads of 39, two of 29),
    // a time text without its total, and lap lines ending in a bare line feed.
    const std::string longLine(49, 'x');
    WriteLaps(11, {{6, "hello\r\n"}, {9, longLine + "\r\n"}, {11, " 0:00:01.00\r\n"}});
    Open();
    EXPECT_EQ(hlin, 11 + 1 + 2 + 1);
    EXPECT_EQ(hcur, 15);
    // Laps 15 to 12 have no line: their rows stay empty at the top.
    EXPECT_EQ(PageShows(15, 11), "");
    Key(KEY_RIGHT);
    EXPECT_EQ(PageShows(10, 11), "");
}

TEST_F(History, APageReadsInPiecesOf29Characters) {
    // 29 foreign characters run straight into a lap line: the page's second read of that
    // line is a whole lap line and counts as a lap; the count's reads of 39 see two pieces.
    long total = 0;
    const std::string lap1 = LapLine(1, &total);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%s%s\r\n", std::string(29, '=').c_str(), lap1.c_str());
    std::fclose(f);
    Open();
    EXPECT_EQ(hlin, 2);
    EXPECT_EQ(PageShows(2, 1), "") << "lap 1 in row 1, row 0 empty";
}

TEST_F(History, LineFeedAloneReadsLikeCarriageReturnLineFeed) {
    WriteLaps(12, {}, "\n");
    Open();
    EXPECT_EQ(hlin, 12);
    EXPECT_EQ(PageShows(12, 12), "");
}

TEST_F(History, OpeningShowsTheKeyBarAndClosingGivesTheScreenBack) {
    WriteLaps(25);
    const Screen before = TakeScreen();
    // The bar the window must show: KeyLabels2 drawn over the main screen's bar.
    ShowFKeys(KeyLabels2);
    const Screen bar2 = TakeScreen();
    PutScreen(before);
    AfterKey();

    for (unsigned short close : {KEY_F7, KEY_ESC}) {
        Open();
        EXPECT_EQ(win, 2);
        EXPECT_EQ(FirstDiff(TakeScreen(), bar2, 0, 190, 639, 199), "");
        Key(KEY_RIGHT);
        Key(close);
        EXPECT_EQ(win, 0);
        EXPECT_EQ(FirstDiff(TakeScreen(), before), "") << "closing with " << std::hex << close;
        // Opening again starts at the newest lap, whatever page was shown before.
        Open();
        EXPECT_EQ(hcur, 25);
        EXPECT_EQ(PageShows(25, 25), "");
        Key(close);
    }
}

TEST_F(History, OtherKeysDoNothing) {
    WriteLaps(25);
    Open();
    Key(KEY_DOWN);
    const Screen page = TakeScreen();
    for (unsigned short k : std::vector<unsigned short>{KEY_SPACE, KEY_ENTER, KEY_F1, KEY_F2,
                                                        KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F8,
                                                        0x1F73, 0x0000}) {
        Key(k);
        EXPECT_EQ(win, 2);
        EXPECT_EQ(hcur, 24);
        EXPECT_EQ(FirstDiff(TakeScreen(), page), "") << "key " << std::hex << k;
    }
}

TEST_F(History, PagesAreDrawnWithTheColourAndRuleInForce) {
    WriteLaps(25);
    ShowHistory();
    // The first page came under the key bar's exclusive-or: drawing it again so erases it.
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(KitState.sh_color, 1);
    PrintHistory(0);
    EXPECT_EQ(KitState.sh_font, 0x100C);
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(ClientShows({}), "");
    // After a key the top line leaves opaque cells: a page replaces what the rows showed.
    AfterKey();
    PrintHistory(0);
    EXPECT_EQ(KitState.sh_rule, 8);
    EXPECT_EQ(PageShows(25, 25), "");
    PrintHistory(0);
    EXPECT_EQ(PageShows(25, 25), "");
}

// The window marks where the laps begin when it opens. A file rewritten under the open
// window (here: its first lap line now a foreign line twice as long, which moves every
// line after it) is marked afresh, so that a page numbers the lines as they now stand,
// however long the file.
class Rewritten : public History, public ::testing::WithParamInterface<int> {};

TEST_P(Rewritten, APageNumbersTheFileAsItNowStands) {
    const int n = GetParam();
    WriteLaps(n);
    Open();
    WriteLaps(n, {{1, std::string(48, 'x') + "\r\n"}}, "\r\n", 2);
    Key(KEY_DOWN);
    EXPECT_EQ(hcur, n - 1);
    std::vector<std::string> rows;
    for (int i = 0; i < 10; i++) rows.push_back(RowText(n - 1 - i, n - i));
    EXPECT_EQ(ClientShows(rows), "");
    // And the oldest page: lap 1 is the line written for lap 2.
    Key(KEY_RIGHT);
    rows.clear();
    for (int i = 0; i < 10; i++) rows.push_back(RowText(10 - i, 11 - i));
    EXPECT_EQ(ClientShows(rows), "");
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, Rewritten, ::testing::Values(25, 2000));

// A long file: every page, reached from either end, as a read from the start finds it.
TEST_F(History, PagesOfALongFileFromTheirMarks) {
    // Foreign lines in between move every lap's line: the marks must follow the laps.
    WriteLaps(3000, {{1, "hello\r\n"}, {600, std::string(70, 'x') + "\r\n"}, {1500, "\r\n"},
                     {2999, " 0:00:01.00\r\n"}});
    Open();
    EXPECT_EQ(hlin, 3000 + 1 + 2 + 1 + 1);
    // The top rows of the newest page have no line (the count has the foreign ones).
    EXPECT_EQ(PageShows(3005, 3000), "");
    for (unsigned short k : {KEY_F9, KEY_DOWN, KEY_F9}) {
        Key(k);
        EXPECT_EQ(PageShows(hcur, 3000), "") << "top " << hcur;
    }
    Key(KEY_RIGHT);
    EXPECT_EQ(PageShows(10, 3000), "");
    for (int step = 0; step < 70; ++step) Key(KEY_F10);   // up through marks 1 to 4
    EXPECT_EQ(hcur, 10 + 70 * 9);
    EXPECT_EQ(PageShows(hcur, 3000), "");
}

// Pages whose oldest lap is the first lap after a mark (513, 1025, 1537), the last before
// it, and the one after; foreign lines stand just before the marked laps, so that a mark
// one line off loses or adds a row.
TEST_F(History, PagesWhoseOldestLapIsOnAMark) {
    WriteLaps(1600, {{1, "hello\r\n"}, {513, std::string(70, 'x') + "\r\n"}, {1025, "\r\n"},
                     {1537, " 0:00:01.00\r\n"}});
    Open();
    EXPECT_EQ(hlin, 1600 + 1 + 2 + 1 + 1);
    for (int oldest : {513, 512, 514, 1025, 1024, 1026, 1537, 1536, 1538, 1}) {
        PrintHistory((short)(oldest + 9 - hcur));
        AfterKey();
        ASSERT_EQ(hcur, oldest < 10 ? 10 : oldest + 9);
        EXPECT_EQ(PageShows(hcur, 1600), "") << "oldest lap " << oldest;
    }
}

// The window takes its index from the restore at start-up and keeps it: it reads on over
// the lines the watch appended itself, and takes the file afresh when another program
// rewrote it.
TEST_F(History, TheRestoresIndexFollowsTheWatchsOwnLines) {
    WriteLaps(2000);
    // A file changed just now might change again unseen, and is indexed afresh at every
    // look; the index of a file changed before that is kept.
    for (int i = 0; i < 200; ++i) {
        DFILE* f = dfopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        const bool settled = dfsettled(dfileid(f));
        dfclose(f);
        if (settled) break;
        usleep(50000);
    }
    laps = 1;
    ReadWatch();
    EXPECT_EQ(laps, 2001);
    long total = 0;
    for (int k = 1; k <= 2000; ++k) LapLine(k, &total);
    for (int k = 2001; k <= 2003; ++k) SaveLapLine(LapLine(k, &total) + "\n");
    EXPECT_EQ(UnsavedLaps(), 0);
    Open();
    EXPECT_EQ(hlin, 2003);
    EXPECT_EQ(PageShows(2003, 2003), "");
    Key(KEY_ESC);

    // Rewritten in place: a foreign line in front moves every line (and makes the file
    // longer than the watch left it, as if it had appended).
    WriteLaps(2003, {{1, std::string(28, 'x') + "\r\n"}});
    Open();
    EXPECT_EQ(hlin, 2004);
    EXPECT_EQ(PageShows(2004, 2003), "");
    Key(KEY_RIGHT);
    EXPECT_EQ(PageShows(10, 2003), "");
}

class LongRows : public History, public ::testing::WithParamInterface<int> {};

TEST_P(LongRows, StayInsideTheClientArea) {
    const int laps = GetParam();
    // The same window without rows: everything right of the client area must stay so.
    Open();
    const Screen empty = TakeScreen();
    HistoryKey(KEY_ESC);
    PutScreen(empty);
    FillNoise(11);
    ShowFKeys(KeyLabels);
    AfterKey();

    WriteLaps(laps);
    Open();
    for (unsigned short k : std::vector<unsigned short>{0, KEY_DOWN, KEY_LEFT}) {
        if (k) Key(k);
        const int top = k == KEY_DOWN ? laps - 1 : laps;
        SCOPED_TRACE(::testing::Message() << "top " << top);
        EXPECT_EQ(FirstDiff(TakeScreen(), empty, ClientX2 + 1, 12, 639, 188), "");
        // Up to the client's edge a row shows its text, the last character cut at the pixel.
        EXPECT_EQ(PageShows(top, laps), "");
    }
}

INSTANTIATE_TEST_SUITE_P(From100On, LongRows, ::testing::Values(150, 1005, 10005));

}  // namespace
