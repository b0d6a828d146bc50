#include <gtest/gtest.h>

#ifdef TIKKO_HAVE_SDL
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "machine/version.h"
#include "machine/clock.h"
#include "frontends/window/window.h"
#include "machine/framepace.h"
#include "machine/frontend.h"
#include "machine/keybuf.h"
#include "machine/keynames.h"
#include "machine/screen.h"
#include "machine/stop.h"

// SDL's D-Bus connection keeps its memory until the process ends: SDL's, not the program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

struct Frame {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// The window on SDL's offscreen driver, which needs no display; the window draws into its
// own surface there, which keeps the frame it showed readable.
class WindowFrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ScreenClear();
        KeyClear();
        fe = MakeWindowFrontend();
        ASSERT_NE(fe, nullptr);
        ASSERT_TRUE(fe->Open());
        for (Uint32 id = 1; id < 1000 && !win; ++id) win = SDL_GetWindowFromID(id);
        ASSERT_NE(win, nullptr);
    }
    void TearDown() override { fe->Close(); }

    Frame Shot() {
        Frame f;
        SDL_Surface* s = SDL_GetWindowSurface(win);
        if (!s) {
            ADD_FAILURE() << "the window has no surface: " << SDL_GetError();
            return f;
        }
        f.w = s->w;
        f.h = s->h;
        f.px.resize(size_t(f.w) * f.h);
        SDL_ConvertPixels(f.w, f.h, s->format->format, s->pixels, s->pitch,
                          SDL_PIXELFORMAT_ARGB8888, f.px.data(), f.w * 4);
        return f;
    }

    // Paints the whole window surface behind the front end's back.
    void Paint(uint32_t argb) {
        SDL_Surface* s = SDL_GetWindowSurface(win);
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, argb >> 16 & 0xFF, argb >> 8 & 0xFF,
                                            argb & 0xFF));
    }

    // Lets the window take in what happened to it (a resize) without input to end the wait.
    void Settle() { fe->Wait(ClockElapsedUs() + 50000); }

    // Shows the screen, also when the frame limit holds it back for a moment.
    void Show() {
        fe->Present();
        fe->Wait(ClockElapsedUs() + 30000);
    }

    // Every pixel of the frame: the LCD at `scale` with its top left at (x0, y0), each
    // screen pixel a solid square of ink or background, and the bezel around it.
    void ExpectLcd(const Frame& f, int scale, int x0, int y0) {
        const uint32_t ink = f.at(x0, y0 + 5 * scale);        // a pixel of row 5 is set
        const uint32_t back = f.at(x0 + scale, y0 + 5 * scale);
        ASSERT_NE(ink, back);
        int wrong = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) {
                int sx = (x - x0) / scale, sy = (y - y0) / scale;
                bool inside = x >= x0 && y >= y0 && sx < ScreenWidth && sy < ScreenHeight;
                uint32_t want = !inside ? 0 : ScreenPixel(sx, sy) ? ink : back;
                bool ok = inside ? f.at(x, y) == want : f.at(x, y) != ink && f.at(x, y) != back;
                if (!ok && ++wrong <= 5)
                    ADD_FAILURE() << "window pixel " << x << "," << y << " (scale " << scale
                                  << ")";
            }
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<Frontend> fe;
    SDL_Window* win = nullptr;
};

void SetPixel(int x, int y) {
    ScreenStore(y, x >> 3, ScreenMem[y * ScreenStride + (x >> 3)] | (0x80 >> (x & 7)));
}

// An irregular picture, so that a shifted, mirrored or smoothed copy cannot pass.
void DrawTestPicture() {
    SetPixel(0, 5);
    for (int x = 0; x < ScreenWidth; x += 3) SetPixel(x, 0);
    for (int y = 0; y < ScreenHeight; y += 2) SetPixel(639, y);
    for (int i = 0; i < 200; ++i) SetPixel(i * 3, i);
    for (int x = 100; x < 160; ++x) SetPixel(x, 199);
}

TEST(WindowFrontendNoDisplay, OpenFailsWithoutADisplay) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const std::unique_ptr<Frontend> fe = MakeWindowFrontend();
    ASSERT_NE(fe, nullptr);
    EXPECT_FALSE(fe->Open());
    fe->Close();
    fe->Close();
}

// A DISPLAY that no server answers: SDL would open its window in memory, where no one sees
// it; that is no display.
TEST(WindowFrontendNoDisplay, OpenFailsOnADisplayThatIsGone) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":4711", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::unique_ptr<Frontend> fe = MakeWindowFrontend();
    ASSERT_NE(fe, nullptr);
    EXPECT_FALSE(fe->Open());
    fe->Close();
    unsetenv("DISPLAY");
}

TEST_F(WindowFrontendTest, WindowIsTitledAndShowsTheLcdAtScaleTwo) {
    EXPECT_STREQ(SDL_GetWindowTitle(win), "Tikko " TIKKO_VERSION);
    EXPECT_TRUE(SDL_GetWindowFlags(win) & SDL_WINDOW_RESIZABLE);
    DrawTestPicture();
    fe->Present();
    Frame f = Shot();
    ASSERT_EQ(f.w, 1280);
    ASSERT_EQ(f.h, 400);
    ExpectLcd(f, 2, 0, 0);
    // Dark ink on a lighter, green-grey background.
    uint32_t ink = f.at(0, 10), back = f.at(2, 10);
    auto g = [](uint32_t c) { return (c >> 8) & 0xFF; };
    auto r = [](uint32_t c) { return (c >> 16) & 0xFF; };
    auto b = [](uint32_t c) { return c & 0xFF; };
    EXPECT_LT(r(ink) + g(ink) + b(ink), r(back) + g(back) + b(back));
    EXPECT_GT(g(back), r(back));
    EXPECT_GT(g(back), b(back));
}

TEST_F(WindowFrontendTest, LcdTakesTheLargestWholeScaleThatFitsCentred) {
    DrawTestPicture();
    fe->Present();
    struct Size {
        int w, h, scale;
    };
    for (Size s : {Size{1000, 330, 1}, Size{1925, 610, 3}, Size{1300, 1000, 2},
                   Size{640, 200, 1}}) {
        SDL_SetWindowSize(win, s.w, s.h);
        Settle();
        Frame f = Shot();
        ASSERT_EQ(f.w, s.w);
        ASSERT_EQ(f.h, s.h);
        ExpectLcd(f, s.scale, (s.w - ScreenWidth * s.scale) / 2,
                  (s.h - ScreenHeight * s.scale) / 2);
    }
}

TEST_F(WindowFrontendTest, PresentsOnlyWhenTheScreenChanged) {
    DrawTestPicture();
    fe->Present();
    Frame first = Shot();
    // Paint over the frame behind the front end's back: an unchanged screen leaves it.
    Paint(0xFFFF0000u);
    Show();
    Frame painted = Shot();
    EXPECT_EQ(painted.at(640, 200), 0xFFFF0000u);
    EXPECT_EQ(painted.at(0, 10), 0xFFFF0000u);

    // A new pixel: only the part of the window around it is drawn again.
    SetPixel(320, 100);
    Show();
    Frame f = Shot();
    EXPECT_EQ(f.at(640, 200), first.at(0, 10));   // the new pixel, in ink
    EXPECT_EQ(f.at(641, 201), first.at(0, 10));
    EXPECT_EQ(f.at(642, 200), first.at(2, 10));   // its neighbour, background
    EXPECT_EQ(f.at(0, 10), 0xFFFF0000u);          // far away: still the paint
    EXPECT_EQ(f.at(640, 250), 0xFFFF0000u);
}

TEST_F(WindowFrontendTest, AtMostFiftyFramesASecondButAKeyIsShownAtOnce) {
    DrawTestPicture();
    fe->Present();
    const long long shownSlot = FrameSlotOf(ClockTodUs());
    Frame first = Shot();
    const uint32_t ink = first.at(0, 10);
    // A change in the frame slot of the last frame waits for the next slot (a machine too
    // busy to come back within the slot cannot show that)...
    SetPixel(320, 100);
    fe->Present();
    if (FrameSlotOf(ClockTodUs()) == shownSlot) {
        EXPECT_NE(Shot().at(640, 200), ink);
    }
    // ... which the wait draws when it is due.
    fe->Wait(ClockElapsedUs() + 30000);
    EXPECT_EQ(Shot().at(640, 200), ink);

    // After a key, the next change is drawn at once.
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_F4;
    SDL_PushEvent(&ev);
    fe->Wait(ClockElapsedUs() + 5000000);
    ASSERT_EQ(KeyPop(), KEY_F4);
    SetPixel(100, 50);
    fe->Present();
    EXPECT_EQ(Shot().at(200, 100), ink);
}

TEST_F(WindowFrontendTest, OnlyChangedRowsAreCopied) {
    DrawTestPicture();
    fe->Present();
    Frame before = Shot();
    // Row 150 changes through the screen's own store; row 40 is altered without telling
    // anyone, so the window must not pick it up.
    ScreenMem[40 * ScreenStride + 60] = 0xFF;
    SetPixel(7, 150);
    Show();
    Frame after = Shot();
    EXPECT_EQ(after.at(14, 300), before.at(0, 10));   // new ink at (7, 150)
    EXPECT_EQ(after.at(60 * 16, 80), before.at(60 * 16, 80));
}

TEST_F(WindowFrontendTest, OneWordPerKeyPressAndWaitEndsOnInput) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = SDLK_F3;
    SDL_PushEvent(&ev);
    // Shift-s comes as a key press and as text; only the text counts.
    ev.key.keysym.sym = SDLK_s;
    ev.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&ev);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "S");
    SDL_PushEvent(&text);
    ev.key.keysym.sym = SDLK_KP_ENTER;
    ev.key.keysym.mod = KMOD_NUM;
    SDL_PushEvent(&ev);
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_F3;
    SDL_PushEvent(&up);

    const long long until = ClockElapsedUs() + 5000000;
    fe->Wait(until);
    EXPECT_LT(ClockElapsedUs(), until);
    EXPECT_EQ(KeyPop(), KEY_F3);
    EXPECT_EQ(KeyPop(), 0x1F53);
    EXPECT_EQ(KeyPop(), KEY_ENTER);
    EXPECT_FALSE(KeyAvailable());
}

// A left press on the LCD becomes a click on the LCD pixel under it, wherever the LCD lies
// in the window and at whatever scale; other buttons, releases and the bezel give nothing.
TEST_F(WindowFrontendTest, LeftPressOnTheLcdIsAClickOnItsPixel) {
    struct Case {
        int w, h;             // window size
        int wx, wy;           // where the press is
        bool click;
        int x, y;             // the LCD pixel
    };
    const Case cases[] = {
        {1280, 400, 0, 0, true, 0, 0},
        {1280, 400, 1279, 399, true, 639, 199},
        {1280, 400, 481, 391, true, 240, 195},         // "Split" at scale 2
        {2000, 700, 40 + 720, 50 + 585, true, 240, 195},   // scale 3, LCD at 40,50
        {2000, 700, 40 + 722, 50 + 587, true, 240, 195},
        {2000, 700, 39, 300, false, 0, 0},            // the bezel left of it
        {2000, 700, 1000, 49, false, 0, 0},           // and above it
        {2000, 700, 40 + 1920, 300, false, 0, 0},     // right of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.wx << "," << c.wy);
        SDL_SetWindowSize(win, c.w, c.h);
        Settle();
        KeyClear();
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.windowID = SDL_GetWindowID(win);
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = c.wx;
        ev.button.y = c.wy;
        SDL_PushEvent(&ev);
        SDL_Event right = ev;
        right.button.button = SDL_BUTTON_RIGHT;
        SDL_PushEvent(&right);
        SDL_Event up = ev;
        up.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&up);
        fe->Wait(ClockElapsedUs() + (c.click ? 5000000 : 30000));
        int x = -1, y = -1;
        EXPECT_EQ(KeyClickFirst(&x, &y), c.click);
        if (c.click) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            KeyPop();
        }
        EXPECT_FALSE(KeyAvailable());
    }
}

TEST_F(WindowFrontendTest, WaitWithoutInputLastsUntilTheDeadline) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;   // an event, but no input for the program
    SDL_PushEvent(&ev);
    const long long until = ClockElapsedUs() + 30000;
    fe->Wait(until);
    EXPECT_GE(ClockElapsedUs(), until);
    EXPECT_FALSE(KeyAvailable());
    EXPECT_EQ(StopRequest(), STOP_NONE);
}

TEST_F(WindowFrontendTest, SoundWithoutAudioDeviceIsSilentAndHarmless) {
    setenv("SDL_AUDIODRIVER", "none-such", 1);
    fe->Close();
    ASSERT_TRUE(fe->Open());
    fe->Sound(3000);
    fe->NoSound();
    fe->Sound(3000);
}

// Last: a stop request stays for the rest of the process.
TEST_F(WindowFrontendTest, ClosingTheWindowEndsTheProgramAsF10) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.event = SDL_WINDOWEVENT_CLOSE;
    ev.window.windowID = SDL_GetWindowID(win);
    SDL_PushEvent(&ev);
    const long long until = ClockElapsedUs() + 5000000;
    fe->Wait(until);
    EXPECT_LT(ClockElapsedUs(), until);
    EXPECT_EQ(StopRequest(), STOP_AS_F10);
    EXPECT_FALSE(KeyAvailable());
    fe->Close();
    fe->Close();
}

}  // namespace

#else

TEST(WindowFrontendTest, NeedsSdl) { GTEST_SKIP() << "built without SDL2"; }

#endif
