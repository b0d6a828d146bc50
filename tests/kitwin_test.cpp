// Pop-up windows on screen memory: the picture OpenWin draws, the record it fills in, the
// state it leaves, and the pixels CloseWin puts back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "machine/screen.h"
#include "kit/kit.h"
#include "tests/winscreen.h"
#include "win/kitwin.h"
#include "win/wintext.h"

#if defined(__SANITIZE_ADDRESS__)
#define NO_MALLOC_FAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NO_MALLOC_FAULTS 1
#endif
#endif

// Fault injection: after `MallocPasses` more allocations, the next `MallocFailures` fail,
// whatever asked for them. AddressSanitizer owns malloc, so under it the tests that need
// this are skipped.
static int MallocPasses = 0, MallocFailures = 0;
#ifndef NO_MALLOC_FAULTS
// glibc's own entry to the allocator. The replacement below forwards to it, because calling malloc
// there would recurse into itself.
extern "C" void* __libc_malloc(size_t);
// Replaces malloc for the whole test program. Passes are only used up while a failure is pending:
// with MallocPasses = 1 and MallocFailures = 1 the first call is forwarded, the second returns
// null and the third is forwarded again.
extern "C" void* malloc(size_t n) {
    if (MallocFailures > 0) {
        if (MallocPasses > 0) {
            --MallocPasses;
        } else {
            --MallocFailures;
            return nullptr;
        }
    }
    return __libc_malloc(n);
}
#endif

namespace {

// One window to open, followed by the results expected of it. The expected numbers are written out
// by hand, so they check OpenWin independently of ModelWindow.
struct WinCase {
    const char* name;
    unsigned short style;
    short x1, y1, x2, y2;
    const char* caption;
    short PosX, PosY, Width, Depth;
    int textX, textY;       // caption text's first cell
    // The saved area includes the shadow and is cut at the right and bottom screen edges, but not
    // at the left and top.
    int savedW, savedH;     // size of the saved image (0 when nothing is saved)
};

const char* const HistoryCaption = "History - Press F7 to exit, cursor keys to scroll";

// Worked through for "about": border 2 and an 11-row font give a 12-row caption bar, so PosX = 50
// + 2, PosY = 100 + 12, Width = 541 - 4 and Depth = 185 - 2 - 112 = 71. The ten characters take
// 100 pixels, centred at 50 + (541 - 100) / 2 = 270. The saved image is 541 + 6 by 85 + 4. For
// "rightbottom" the width stops at column 639: 639 - 500 + 1 = 140.
const WinCase Cases[] = {
    {"about", 0x52, 50, 100, 590, 184, " Tikko 1.3", 52, 112, 537, 71, 270, 101, 547, 89},
    {"history", 0x52, 10, 12, 630, 184, HistoryCaption, 12, 24, 617, 159, 75, 13, 627, 177},
    {"border0", 0x40, 100, 50, 300, 120, "Hi", 100, 62, 201, 59, 190, 51, 201, 71},
    {"border15", 0x4F, 100, 40, 300, 150, "Hi", 115, 55, 171, 81, 190, 43, 201, 111},
    {"smallfont", 0x72, 200, 60, 400, 140, "Small", 202, 69, 197, 70, 280, 61, 207, 85},
    {"nocaption", 0x53, 100, 50, 300, 120, nullptr, 103, 53, 195, 65, 0, 0, 207, 75},
    {"rightbottom", 0x52, 500, 150, 636, 197, "Edge", 502, 162, 133, 34, 548, 151, 140, 50},
    {"lefttop", 0x52, -20, -6, 100, 40, "Off", -18, 6, 117, 33, 25, -5, 127, 51},
    {"nosave", 0x12, 100, 50, 300, 120, "Hi", 102, 62, 197, 57, 190, 51, 0, 0},
    {"noshadow", 0x42, 100, 50, 300, 120, "Hi", 102, 62, 197, 57, 190, 51, 201, 71},
};

void PrintTo(const WinCase& c, std::ostream* os) { *os << c.name; }

// The pattern is aligned to screen coordinates, not to the window, so the same window moved by one
// pixel gets a different shadow phase.
bool MaskInk(int x, int y) { return ShadowMask[y & 7] & (0x80 >> (x & 7)); }

// The screen as the window's layout says it must look after OpenWin over `before`.
Screen ModelWindow(const Screen& before, const WinCase& c) {
    const int b = c.style & 0x0F;
    const int font = (c.style & 0x20) ? 0x0808 : 0x0A0B;
    // The bar is one row taller than the font, or as tall as the border if that is thicker: 12 for
    // border 2, 15 for border 15 with the 11-row font. Without a caption it is 0.
    const int bar = c.caption ? ((font & 0xFF) + 1 > b ? (font & 0xFF) + 1 : b) : 0;
    // Without a caption this is only a placeholder: the bar is then 0 rows high and no pixel is
    // taken from it.
    const Screen glyphs = c.caption ? TextInk(c.textX, c.textY, font, c.caption) : before;
    Screen out = before;
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++) {
            bool v = PixelOf(before, x, y);
            if (x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2) {
                // The bar is solid ink with the caption cut out of it, so a pixel is set exactly
                // where the glyphs have none.
                if (y < c.y1 + bar)
                    v = !PixelOf(glyphs, x, y);
                else
                    v = x < c.x1 + b || x > c.x2 - b || y < c.y1 + b || y > c.y2 - b;
            } else if (c.style & 0x10) {
                // The right band starts 4 rows below the window's top and runs down through the
                // corner it shares with the bottom band.
                const bool right = x > c.x2 && x <= c.x2 + 6 && y >= c.y1 + 4 && y <= c.y2 + 4;
                const bool bottom = y > c.y2 && y <= c.y2 + 4 && x >= c.x1 + 5 && x <= c.x2 + 6;
                // The first column of the bottom band is cleared instead of patterned, unless the
                // right band also covers it, as it could with a very narrow window.
                if (right || bottom) v = (x == c.x1 + 5 && !right) ? false : MaskInk(x, y);
            }
            unsigned char& byte = out[y * ScreenStride + (x >> 3)];
            byte = v ? (byte | (0x80 >> (x & 7))) : (byte & ~(0x80 >> (x & 7)));
        }
    return out;
}

// Reads the n-th 16-bit word of a saved image, low byte first. Words 2 and 3 hold the width and
// height in pixels.
unsigned short HeaderWord(const void* img, int n) {
    const unsigned char* p = static_cast<const unsigned char*>(img) + 2 * n;
    return (unsigned short)(p[0] | p[1] << 8);
}

// Each case starts over noise rather than a blank screen, so that pixels wrongly drawn or not put
// back are likely to show.
class KitWin : public ::testing::TestWithParam<WinCase> {
protected:
    void SetUp() override {
        FreshKitState();
        FillNoise(7);
    }
};

TEST_P(KitWin, DrawsTheLayoutAndPutsBackEveryPixel) {
    const WinCase& c = GetParam();
    SelectFont(0x100C);   // a caption selects its own font; without one this stays
    const Screen before = TakeScreen();
    const Screen expected = ModelWindow(before, c);

    KITWIN* w = OpenWin(c.style, c.x1, c.y1, c.x2, c.y2, c.caption);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FirstDiff(TakeScreen(), expected), "") << "first wrong pixel";

    EXPECT_EQ(w->Style, c.style);
    EXPECT_EQ(w->Font, (c.style & 0x20) ? 0x0808 : 0x0A0B);
    EXPECT_EQ(w->x1, c.x1);
    EXPECT_EQ(w->y1, c.y1);
    EXPECT_EQ(w->x2, c.x2);
    EXPECT_EQ(w->y2, c.y2);
    EXPECT_EQ(w->PosX, c.PosX);
    EXPECT_EQ(w->PosY, c.PosY);
    EXPECT_EQ(w->Width, c.Width);
    EXPECT_EQ(w->Depth, c.Depth);
    // The client area ends just above the bottom border, whatever the caption.
    EXPECT_EQ(w->PosY + w->Depth, c.y2 + 1 - (c.style & 0x0F));

    EXPECT_EQ(KitState.sh_color, 1);
    // The shadow mask stays set even for the styles that draw no shadow.
    EXPECT_EQ(std::memcmp(KitState.sh_mask, ShadowMask, 8), 0);
    // Rule 3 is left over from writing the caption; a window without one ends under rule 0.
    EXPECT_EQ(KitState.sh_rule, c.caption ? 3 : 0);
    EXPECT_EQ(KitState.sh_font, c.caption ? w->Font : 0x100C);
    EXPECT_EQ(KitStateSaved, 0);

    if (c.style & 0x40) {
        ASSERT_NE(w->Buffer, nullptr);
        EXPECT_EQ(HeaderWord(w->Buffer, 2), c.savedW);
        EXPECT_EQ(HeaderWord(w->Buffer, 3), c.savedH);
        CloseWin(w);
        EXPECT_EQ(FirstDiff(TakeScreen(), before), "") << "not put back";
    } else {
        EXPECT_EQ(w->Buffer, nullptr);
        CloseWin(w);
        // With nothing saved there is nothing to put back, so the window's picture has to stay on
        // the screen.
        EXPECT_EQ(FirstDiff(TakeScreen(), expected), "") << "closing without save-under drew";
    }
    EXPECT_EQ(KitState.sh_rule, c.caption ? 3 : 0) << "CloseWin changed the state";
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Styles, KitWin, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KitWinShadow, KeepsTheCornersAndClearsTheFirstBottomColumn) {
    FreshKitState();
    ScreenClear();
    SetColor(1);
    SetRule(0);
    Rectangle(0, 0, 639, 199, 1);   // all ink: every cleared pixel shows
    KITWIN* w = OpenWin(0x52, 50, 100, 590, 184, " Tikko 1.3");
    for (int y = 100; y <= 103; y++)
        for (int x = 591; x <= 596; x++) EXPECT_TRUE(ScreenPixel(x, y)) << x << "," << y;
    for (int y = 185; y <= 188; y++) {
        for (int x = 50; x <= 54; x++) EXPECT_TRUE(ScreenPixel(x, y)) << x << "," << y;
        EXPECT_FALSE(ScreenPixel(55, y)) << y;
        // The checkerboard: neighbours differ along the band.
        for (int x = 56; x < 596; x++) EXPECT_NE(ScreenPixel(x, y), ScreenPixel(x + 1, y));
    }
    CloseWin(w);
}

// The second window and its shadow cover the first completely, so its saved image contains the
// first window. Closing them in the other order would paint the first one back.
TEST(KitWinNesting, CountIsLeftAsFoundAndLastInFirstOutRestores) {
    FreshKitState();
    FillNoise(3);
    const Screen before = TakeScreen();
    KitStateSaved = 1;   // opened from inside another bracketed call
    KITWIN* a = OpenWin(0x52, 50, 100, 590, 184, " Tikko 1.3");
    EXPECT_EQ(KitStateSaved, 1);
    KitStateSaved = 0;
    KITWIN* b = OpenWin(0x52, 10, 12, 630, 184, HistoryCaption);
    EXPECT_EQ(KitStateSaved, 0);
    CloseWin(b);
    CloseWin(a);
    EXPECT_EQ(FirstDiff(TakeScreen(), before), "");
}

TEST(WinText, WritesAtTheClientOffsetWithTheStateInForceAndNoClip) {
    FreshKitState();
    ScreenClear();
    KITWIN* w = OpenWin(0x52, 50, 100, 590, 184, " Tikko 1.3");
    SelectFont(0x0808);
    SetRule(0);
    const SAVEDSTATE state = KitState;
    const Screen open = TakeScreen();
    WinText(w, 0, 0, "A");
    // Row 112 + 80 = 192 lies below the shadow's last row, 188, and the 8-row glyph just fits
    // above the screen's bottom edge.
    WinText(w, 0, 80, "B");   // below the client area and the window: drawn all the same
    EXPECT_EQ(std::memcmp(&KitState, &state, sizeof state), 0) << "WinText changed the state";

    Screen want = open;
    const Screen a = TextInk(52, 112, 0x0808, "A"), b = TextInk(52, 192, 0x0808, "B");
    // Rule 0 in colour 1 only adds ink, so the expected screen is the open window with the glyph
    // ink or-ed in.
    for (size_t n = 0; n < want.size(); n++) want[n] |= a[n] | b[n];
    EXPECT_EQ(FirstDiff(TakeScreen(), want), "");
    CloseWin(w);
}

#ifdef NO_MALLOC_FAULTS
// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test itself.
#define NEED_MALLOC_FAULTS() GTEST_SKIP() << "no malloc fault injection under AddressSanitizer"
#else
#define NEED_MALLOC_FAULTS() (void)0
#endif

size_t FailedSize;
// Returning 0 tells KitMalloc not to retry but to return null. The size is kept so a test can tell
// which request failed.
int GiveUp(size_t size) {
    FailedSize = size;
    return 0;
}

TEST(KitWinMemory, NoRecordMeansNullNothingDrawnAndTheCountUnchanged) {
    NEED_MALLOC_FAULTS();
    FreshKitState();
    FillNoise(5);
    const Screen before = TakeScreen();
    const KITMEMFAIL old = SetKitMemFail(GiveUp);
    // Covers an outermost call and one nested inside other brackets; the count must come back the
    // same in both.
    for (int saved : {0, 2}) {
        KitStateSaved = saved;
        const SAVEDSTATE state = KitState;
        FailedSize = 0;
        MallocFailures = 1;
        KITWIN* w = OpenWin(0x52, 50, 100, 590, 184, " Tikko 1.3");
        // Cleared at once, so that a failure OpenWin did not use up cannot hit a later allocation
        // of the test itself.
        MallocFailures = 0;
        EXPECT_EQ(w, nullptr);
        // Shows that the injected failure hit the request for the window record and not some other
        // allocation.
        EXPECT_EQ(FailedSize, sizeof(KITWIN));
        EXPECT_EQ(KitStateSaved, saved);
        EXPECT_EQ(std::memcmp(&KitState, &state, sizeof state), 0);
        EXPECT_EQ(FirstDiff(TakeScreen(), before), "");
    }
    KitStateSaved = 0;
    SetKitMemFail(old);
}

// The statement runs in a child process, so its handler and counters don't reach the other tests.
// If OpenWin returned, the exit with code 0 would fail the test.
TEST(KitWinMemoryDeathTest, NoSaveUnderBufferEndsTheProgram) {
    NEED_MALLOC_FAULTS();
    FreshKitState();
    EXPECT_EXIT(
        {
            SetKitMemFail(GiveUp);
            MallocPasses = 1;   // the record comes through, the save-under buffer does not
            MallocFailures = 1;
            OpenWin(0x52, 50, 100, 590, 184, " Tikko 1.3");
            MallocFailures = 0;
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Fatal error: Out of memory");
}

}  // namespace
