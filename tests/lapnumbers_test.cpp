// Lap numbers of five digits and more: the recent-lap list, the lap number field and the
// history window show them whole, as far as the fields allow, and nothing of them runs
// into the fields beside.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "higraph/showkeys.h"
#include "higraph/showtopt.h"
#include "kit/kit.h"
#include "machine/keynames.h"
#include "machine/screen.h"
#include "tests/winscreen.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

std::string Text(int n) { return std::to_string(n); }

// Where a list row's number stands and what it shows.
struct Shown {
    int x;
    std::string text;
};
Shown ListNumber(int n) {
    if (n > 9999999) {
        char s[16];
        std::snprintf(s, sizeof s, "%07i", n % 10000000);
        return {300, s};
    }
    const std::string t = Text(n);
    return {t.size() <= 4 ? 330 : 370 - 10 * (int)t.size(), t};
}
Shown LapField(int n) {
    const std::string t = Text(n);
    return {t.size() <= 6 ? 110 : 218 - 16 * (int)t.size(), t};
}

// The area must hold exactly the ink of `text` at (x, y) in `font`.
std::string AreaShows(int x1, int y1, int x2, int y2, int x, int y, int font, const std::string& text) {
    return FirstDiff(TakeScreen(), TextInk(x, y, font, text.c_str()), x1, y1, x2, y2);
}

class LapNumbers : public ::testing::Test {
protected:
    std::string path = ::testing::TempDir() + "lapnumbers_" + std::to_string(getpid()) + ".dat";
    void SetUp() override {
        std::remove(path.c_str());
        filnam = path;
        ScreenClear();
        FreshKitState();
        win = NO_WINDOW;
        pWin = nullptr;
    }
    void TearDown() override {
        running = 0;
        std::remove(path.c_str());
    }
};

// A split at lap N: the list's rows show N down to N - 5, the lap field N + 1.
TEST_F(LapNumbers, TheListAndTheLapFieldShowEveryNumberWhole) {
    for (int n : {9, 9999, 10000, 10004, 99999, 100000, 999999, 1000000, 9999999, 10000002,
                  123456789}) {
        SCOPED_TRACE(n);
        ScreenClear();
        ResetWatch();
        laps = n;
        for (int k = 1; k <= 6; ++k) {
            std::strcpy(lplist[k], " 0:00:01.00");
            std::strcpy(rlist[k], "23:59:59.99");
        }
        running = 1;
        SplitWatch();
        running = 0;
        for (int r = 0; r < 6 && n - r > 0; ++r) {
            const int y = 115 + 12 * r;
            const Shown s = ListNumber(n - r);
            EXPECT_EQ(AreaShows(300, y, 369, y + 10, s.x, y, FONT_10X11, s.text), "") << "row " << r;
            // The lap time beside it keeps every pixel.
            const std::string lapText = r == 0 ? lplist[1] : " 0:00:01.00";
            EXPECT_EQ(AreaShows(370, y, 479, y + 10, 370, y, FONT_10X11, lapText), "") << "row " << r;
        }
        const Shown f = LapField(n + 1);
        EXPECT_EQ(AreaShows(22, 29, 219, 54, f.x, 36, FONT_16X12, f.text), "");
        // A reset leaves "1" alone in the box, whatever stood there.
        ResetWatch();
        EXPECT_EQ(AreaShows(22, 29, 219, 54, 110, 36, FONT_16X12, "1"), "");
    }
}

TEST(LapNumberRows, HistoryRowsFitTheWindowUpToEightDigits) {
    const int room = 628 - 27 + 1;   // the client area from the rows' x
    for (int k : {1, 99, 100, 9999, 10000, 99999, 100000, 9999999, 10000000, 99999999}) {
        char t[HistoryRowLen];
        HistoryRowText(t, k, " 0:00:04.04", "23:00:10.10");
        std::string row = t;
        while (!row.empty() && row.back() == ' ') row.pop_back();
        EXPECT_LE((int)row.size() * 16, room) << row;
        EXPECT_EQ(row.rfind((k < 10 ? "# " : "#") + Text(k) + ":", 0), 0u) << row;
        EXPECT_NE(row.find("t= 0:00:04.04"), std::string::npos) << row;
        EXPECT_TRUE(row.ends_with("S=23:00:10.10")) << row;
        // Blanks at the end cover as much as the longest row of four digits.
        EXPECT_GE(std::strlen(t), 37u) << row;
    }
}

// 100,000 laps read back at start and paged in the history window: every number whole.
class HundredThousand : public LapNumbers {
protected:
    static constexpr int N = 100000;
    static std::string LapTime(int k) {
        char s[16];
        std::snprintf(s, sizeof s, "%2i:%02i:%02i.%02i", 0, 0, k % 60, k % 100);
        return s;
    }
    void WriteLaps() {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int k = 1; k <= N; ++k) std::fprintf(f, "%s %s\r\n", LapTime(k).c_str(), "12:00:00.00");
        std::fclose(f);
    }
};

TEST_F(HundredThousand, ReadBackAndPagedWhole) {
    WriteLaps();
    ResetWatch();
    ReadWatch();
    EXPECT_EQ(laps, N + 1);
    for (int r = 0; r < 6; ++r) {
        const int y = 115 + 12 * r;
        const Shown s = ListNumber(N - r);
        EXPECT_EQ(AreaShows(300, y, 369, y + 10, s.x, y, FONT_10X11, s.text), "") << "row " << r;
        EXPECT_EQ(AreaShows(370, y, 479, y + 10, 370, y, FONT_10X11, LapTime(N - r)), "") << "row " << r;
    }
    EXPECT_EQ(AreaShows(22, 29, 219, 54, 110, 36, FONT_16X12, "100001"), "");

    ShowHistory();
    ShowTopTime(Title, 1);
    SetColor(1);
    EXPECT_EQ(hlin, N);
    for (unsigned short key : std::vector<unsigned short>{0, KEY_DOWN, KEY_F9}) {
        if (key) {
            HistoryKey(key);
            ShowTopTime(Title, 1);
            SetColor(1);
        }
        for (int i = 0; i < 10; ++i) {
            const int k = hcur - i, y = 27 + 16 * i;
            char t[HistoryRowLen];
            HistoryRowText(t, k, LapTime(k).c_str(), "12:00:00.00");
            std::string row = t;
            while (row.back() == ' ') row.pop_back();
            EXPECT_EQ(AreaShows(12, y, 628, y + 11, 27, y, FONT_16X12, row), "") << "lap " << k;
        }
    }
    HistoryKey(KEY_ESC);
}

}  // namespace
