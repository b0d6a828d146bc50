// The About window: where its five lines go, and the screen it gives back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/kit.h"
#include "machine/screen.h"
#include "machine/version.h"
#include "tests/screen_model.h"
#include "tests/winscreen.h"
#include "timer/about.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

TEST(AboutOffset, CentresOnTheGivenWidthRoundingTowardZero) {
    const std::string t42(42, 'x'), t5(5, 'x'), t55(55, 'x');
    struct Case {
        short W;
        const std::string& text;
        short offset;
    } cases[] = {
        {517, t42, 48},    // line 5: starts at x 100
        {537, t42, 58},    // line 1: starts at x 110
        {537, t5, 243},    // odd room: the half is rounded down
        {517, t5, 233},
        {537, t55, -6},    // wider than the room: -13 / 2 truncates toward zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(AboutOffset(c.W, c.text.c_str()), c.offset) << c.text.size() << " on " << c.W;
}

TEST(AboutText, FiveLinesThatFitTheClientArea) {
    for (int n = 0; n < AboutLineCount; n++) {
        const size_t len = std::strlen(AboutText[n]);
        EXPECT_GT(len, 0u) << "line " << n + 1;
        EXPECT_LE(len, 53u) << "line " << n + 1 << " is wider than 537 pixels";
    }
}

// Screen memory as a model, to draw the expected picture over.
ScreenModel Taken() {
    ScreenModel m;
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++) m.Set(x, y, ScreenPixel(x, y));
    return m;
}

// The first pixel of the rectangle where screen memory differs from the model, or "".
std::string FirstWrong(const ScreenModel& m, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (ScreenPixel(x, y) != m.At(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

class About : public ::testing::Test {
protected:
    void SetUp() override {
        FreshKitState();
        FillNoise(23);
        win = NO_WINDOW;
        pWin = nullptr;
    }
};

// Over the lower part of the main screen, (50, 100) to (590, 184): the title light on a
// caption bar of rows 100 to 111, a border two pixels wide, and the five lines dark on the
// cleared client area, in pairs 10 pixels apart and 15 between pairs; lines 1 to 3 centred
// on the screen's middle, x 320, lines 4 and 5 ten pixels left of it.
TEST_F(About, ShowsTheTitleAndFiveCentredLinesOverTheLowerScreen) {
    const ScreenModel before = Taken();
    DisplayAbout();
    ASSERT_NE(pWin, nullptr);
    EXPECT_EQ(win, ABOUT_WINDOW);

    ScreenModel want = before;
    want.Fill(50, 100, 590, 184, true);
    want.Fill(52, 112, 588, 182, false);
    const std::string title = " Tikko " TIKKO_VERSION;
    want.XorText(50 + (540 - 10 * (int)title.size()) / 2, 101, FONT_10X11, title.c_str());
    const struct {
        int y, middle;
    } lines[AboutLineCount] = {{117, 320}, {127, 320}, {142, 320}, {152, 310}, {167, 310}};
    for (int n = 0; n < AboutLineCount; n++) {
        const int width = 10 * (int)std::strlen(AboutText[n]);
        want.XorText(lines[n].middle - width / 2, lines[n].y, FONT_10X11, AboutText[n]);
    }
    EXPECT_EQ(FirstWrong(want, 50, 100, 590, 184), "");
    // Around the window and its shadow nothing changed: the main screen's fields above it
    // stay in sight.
    EXPECT_EQ(FirstWrong(want, 0, 0, 639, 99), "");
    EXPECT_EQ(FirstWrong(want, 0, 100, 49, 199), "");
    EXPECT_EQ(FirstWrong(want, 597, 100, 639, 199), "");
    EXPECT_EQ(FirstWrong(want, 0, 189, 639, 199), "");

    CloseWin(pWin);
    EXPECT_EQ(FirstWrong(before, 0, 0, 639, 199), "");
}

}  // namespace
