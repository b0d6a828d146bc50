// The main screen right after set-up, the double line and the stopwatch picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "machine/version.h"
#include "higraph/showtopt.h"
#include "machine/clock.h"
#include "machine/frontend.h"
#include "kit/kit.h"
#include "screen_model.h"
#include "timer/tikko.h"
#include "timer/uhr.h"

using namespace tikko;

namespace {

struct FakeFrontend : Frontend {
    bool present = true;
    bool Open() override { return present; }
    void Close() override {}
    void Present() override {}
    void Wait(long long) override {}
    void Sound(unsigned) override {}
    void NoSound() override {}
};

bool UhrInk(int x, int y) {
    return Uhr[8 + y * 10 + x / 8] & (0x80 >> (x % 8));
}

// The main screen as the layout table gives it, at 9:05:07 on the 5th of March 2024 with no
// setup file.
ScreenModel MainScreen() {
    ScreenModel m;
    ModelKeyBoxes(m);
    const struct {
        int x;
        const char* s;
    } keys[] = {{43, "Info"}, {159, "Start"}, {219, "Split"}, {287, "Stop"},
                {343, "Reset"}, {407, "Hist"}, {591, "Exit"}};
    for (const auto& k : keys) m.XorText(k.x, 191, 0x0808, k.s);

    m.Fill(0, 0, 639, 9, true);
    m.OpaqueText(0, 1, 0x0808, 0, " Tikko " TIKKO_VERSION);
    m.OpaqueText(494, 1, 0x0808, 0, " 03/05/24  9:05 am");

    for (int y = 0; y < 70; y++)
        for (int x = 0; x < 74; x++) m.Set(40 + x, 102 + y, UhrInk(x, y));

    for (int x : {20, 220, 420, 620}) m.Fill(x, 16, x + 1, 94, true);
    m.Fill(20, 94, 620, 95, true);

    m.Fill(20, 16, 620, 28, true);
    m.Fill(20, 55, 620, 67, true);
    m.Fill(315, 100, 620, 112, true);

    const struct {
        int x, y;
        const char* s;
    } labels[] = {
        {100, 17, "Lap #"},           {235, 17, "TT after last lap"}, {470, 17, "Total Time"},
        {40, 56, "Current Lap Time"}, {255, 56, "Last Lap Time"},     {445, 56, "Count Down Time"},
        {330, 101, "#"},              {370, 101, " Lap"},             {500, 101, " Total"},
    };
    for (const auto& l : labels) m.XorText(l.x, l.y, 0x0A0B, l.s);
    return m;
}

class MainScreenTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        struct tm t = {};
        t.tm_year = 124;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 9;
        t.tm_min = 5;
        t.tm_sec = 7;
        ClockStartVirtual(timegm(&t), 0);
        // No setup file: the default formats, whatever lies in the home directory.
        pSetupFileName = "/nonexistent/SETUP.ENV";
        GotSetup = 0;
        TimeSetup = {3, 0, 1};
        KitStateSaved = 0;
        SetFrontend(&fe);
    }
    void TearDown() override { SetFrontend(nullptr); }
    FakeFrontend fe;
};

TEST_F(MainScreenTest, InitWatchDrawsTheLayoutToThePixel) {
    // Left-overs from an earlier screen must not survive the switch to graphics.
    ScreenModel junk;
    junk.Checker();
    junk.Load();
    InitWatch();
    EXPECT_TRUE(ScreenMatches(MainScreen()));
}

TEST_F(MainScreenTest, FrameCornersBoxesAndTheLongestLabel) {
    InitWatch();
    // The right column's second pixel and the bottom line's second row do not meet.
    EXPECT_TRUE(ScreenPixel(621, 94));
    EXPECT_TRUE(ScreenPixel(620, 95));
    EXPECT_FALSE(ScreenPixel(621, 95));

    // Six empty value boxes inside the frame.
    const int cols[3][2] = {{22, 219}, {222, 419}, {422, 619}};
    const int rows[2][2] = {{29, 54}, {68, 93}};
    for (const auto& c : cols)
        for (const auto& r : rows)
            for (int y = r[0]; y <= r[1]; y++)
                for (int x = c[0]; x <= c[1]; x++)
                    ASSERT_FALSE(ScreenPixel(x, y)) << x << ", " << y;

    // "TT after last lap" shows light only between x 235 and 404, inside its column.
    int first = -1, last = -1;
    for (int y = 17; y <= 27; y++)
        for (int x = 222; x <= 419; x++)
            if (!ScreenPixel(x, y)) {
                if (first < 0 || x < first) first = x;
                if (x > last) last = x;
            }
    EXPECT_GE(first, 235);
    EXPECT_LE(last, 404);
    EXPECT_GT(last, first);
}

TEST_F(MainScreenTest, InitWatchStopsTheWatchAndLeavesTheLabelState) {
    running = 1;
    beep = 1;
    InitWatch();
    EXPECT_EQ(running, 0);
    EXPECT_EQ(beep, 0);
    EXPECT_EQ(KitState.sh_color, 1);
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(KitState.sh_font, 0x0A0B);
    EXPECT_EQ(KitStateSaved, 0);
}

TEST_F(MainScreenTest, WithoutGraphicsTheProgramEnds) {
    fe.present = false;
    unsetenv("KITGRAPH");
    EXPECT_EXIT(InitWatch(), testing::ExitedWithCode(1),
                "^Fatal error: Program is for palmtop only\\.\n$");
}

TEST(KeyLabels, MainScreenKeys) {
    const char* const want[10] = {"Info", nullptr, "Start", "Split", "Stop",
                                  "Reset", "Hist", nullptr, nullptr, "Exit"};
    for (int k = 0; k < 10; k++) {
        if (want[k])
            EXPECT_STREQ(KeyLabels[k], want[k]) << "F" << k + 1;
        else
            EXPECT_EQ(KeyLabels[k], nullptr) << "F" << k + 1;
    }
}

TEST(DLine, TwoPixelsWideWhenStraightOneWhenSloping) {
    struct Pt {
        int x, y;
    };
    struct Case {
        const char* what;
        short x0, y0, x1, y1;
        std::vector<Pt> pixels;
    };
    const Case cases[] = {
        {"a point", 5, 5, 5, 5, {{5, 5}, {6, 5}, {5, 6}}},
        {"vertical", 10, 20, 10, 22, {{10, 20}, {10, 21}, {10, 22}, {11, 20}, {11, 21}, {11, 22}}},
        {"horizontal", 30, 40, 32, 40, {{30, 40}, {31, 40}, {32, 40}, {30, 41}, {31, 41}, {32, 41}}},
        {"sloping", 50, 50, 53, 53, {{50, 50}, {51, 51}, {52, 52}, {53, 53}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenClear();
        SetColor(1);
        SetRule(0);
        SetLineType(0xFFFF);
        DLine(c.x0, c.y0, c.x1, c.y1);
        ScreenModel m;
        for (const Pt& p : c.pixels) m.Set(p.x, p.y, true);
        EXPECT_TRUE(ScreenMatches(m));
    }

    // In the colour in force: colour 0 takes both columns away.
    ScreenModel ink;
    ink.Fill(0, 0, 639, 199, true);
    ink.Load();
    SetColor(0);
    DLine(100, 10, 100, 12);
    ink.Fill(100, 10, 101, 12, false);
    EXPECT_TRUE(ScreenMatches(ink));
}

TEST(Uhr, ImageHeaderAndBlankEdges) {
    const unsigned char header[8] = {1, 0, 1, 0, 74, 0, 70, 0};
    for (int k = 0; k < 8; k++) EXPECT_EQ(Uhr[k], header[k]) << k;

    int ink = 0, minX = 74, maxX = -1, minY = 70, maxY = -1;
    for (int y = 0; y < 70; y++)
        for (int x = 0; x < 80; x++)
            if (UhrInk(x, y)) {
                ink++;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // The last six bits of every row and the last three rows are blank.
    EXPECT_LE(maxX, 67);
    EXPECT_LE(maxY, 66);
    // An outline drawing that fills most of its frame, not a blot and not nothing.
    EXPECT_LE(minX, 12);
    EXPECT_LE(minY, 10);
    EXPECT_GE(maxX, 60);
    EXPECT_GE(maxY, 60);
    EXPECT_GT(ink, 300);
    EXPECT_LT(ink, 74 * 70 / 3);
}

}  // namespace
