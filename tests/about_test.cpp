// The About window: where its five lines go, and the screen it gives back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/screen.h"
#include "kit/kit.h"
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

class About : public ::testing::Test {
protected:
    void SetUp() override {
        FreshKitState();
        FillNoise(23);
        win = NO_WINDOW;
        pWin = nullptr;
    }
};

TEST_F(About, DrawsTheFiveLinesCentredAtTheirRows) {
    const Screen before = TakeScreen();
    DisplayAbout();
    ASSERT_NE(pWin, nullptr);
    EXPECT_EQ(win, 1);
    EXPECT_EQ(pWin->Style, 0x52);
    EXPECT_EQ(pWin->x1, 50);
    EXPECT_EQ(pWin->y1, 100);
    EXPECT_EQ(pWin->x2, 590);
    EXPECT_EQ(pWin->y2, 184);
    EXPECT_EQ(pWin->PosX, 52);
    EXPECT_EQ(pWin->PosY, 112);

    const int dy[AboutLineCount] = {5, 15, 30, 40, 55};
    const int W[AboutLineCount] = {537, 537, 537, 517, 517};
    Screen want(sizeof ScreenMem, 0);
    for (int n = 0; n < AboutLineCount; n++) {
        const int width = 10 * (int)std::strlen(AboutText[n]);
        const Screen ink = TextInk(52 + (W[n] - width) / 2, 112 + dy[n], 0x0A0B, AboutText[n]);
        for (size_t k = 0; k < want.size(); k++) want[k] |= ink[k];
    }
    // Dark text on the cleared client area, nothing else in it.
    EXPECT_EQ(FirstDiff(TakeScreen(), want, 52, 112, 588, 182), "");
    // The main screen's fields above the window are untouched.
    EXPECT_EQ(FirstDiff(TakeScreen(), before, 0, 0, 639, 99), "");

    CloseWin(pWin);
    EXPECT_EQ(FirstDiff(TakeScreen(), before, 50, 100, 596, 188), "");
    EXPECT_EQ(FirstDiff(TakeScreen(), before), "");
}

}  // namespace
