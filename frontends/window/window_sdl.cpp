// The palmtop's screen in a desktop window, with its speaker, through SDL2: one object,
// made by the factory, that owns the window and all it shows.
#include "frontends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frontends/window/audio.h"
#include "frontends/window/blitter.h"
#include "frontends/window/display.h"
#include "frontends/window/placement.h"
#include "frontends/window/renderer.h"
#include "frontends/window/sdlkeys.h"
#include "frontends/window/signal_watch.h"
#include "machine/clock.h"
#include "machine/keybuf.h"
#include "machine/keysocket.h"
#include "machine/screen.h"
#include "machine/stop.h"
#include "machine/version.h"

namespace {

constexpr const char* WindowTitle = "Tikko " TIKKO_VERSION;
constexpr int StartScale = 2;

// A wait ends at least this often, also without a deadline from the loop.
constexpr long long LongestWaitUs = 1000000;

// 50 frames a second at most, as in the terminal: every other hundredth. A pass that comes
// a little early for its frame still draws it, so that frames fall on the passes and add no
// wake-ups of their own.
constexpr long long FrameUs = 20000;
constexpr long long FrameEarlyUs = 5000;

// The window's own surface, drawn by the processor and handed to the display a rectangle
// at a time, costs least wherever there is one (X11, through shared memory): a GL, even a
// real one, redraws and presents the whole window for each frame, and one that rasterises
// on the processor (llvmpipe under Xvfb) costs many times more. A renderer is used only
// when the window has no surface of its own (a Wayland or console driver) or when
// SDL_RENDER_DRIVER names one; "software" is the surface anyway.
bool UseSurface(SDL_Window* window) {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (chosen && *chosen && std::strcmp(chosen, "software") != 0) return false;
    // No GL texture behind the surface: SDL would otherwise make one when it can.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(window) != nullptr;
}

// Keys from --send: SDL's wait takes no descriptor, so the key socket's own thread wakes it
// with this event (its thread can reach nothing else), and the socket is served here, on
// the thread of the key buffer.
Uint32 KeySocketEvent = Uint32(-1);
void WakeForKeySocket() {
    SDL_Event ev{};
    ev.type = KeySocketEvent;
    SDL_PushEvent(&ev);
}

class SdlWindow final : public Frontend {
public:
    ~SdlWindow() override { Close(); }

    bool Open() override;
    void Close() override;
    void Present() override;
    void Wait(long long until_us) override;
    void Sound(unsigned hz) override { audio.Sound(hz); }
    void NoSound() override { audio.Sound(0); }

private:
    bool FrameWanted() const { return stale || ScreenVersion != shownVersion; }
    void DrawFrame();
    bool PushClick(int wx, int wy);
    bool HandleEvent(const SDL_Event& ev);

    SDL_Window* window = nullptr;
    bool isOpen = false;
    SurfaceBlitter blitter;
    TextureRenderer renderer;   // created only when the window draws through one
    WindowAudio audio;
    SignalWatch signals;

    // What the window shows: where the LCD lies, and the screen version of the last frame.
    Placement shown;
    unsigned long shownVersion = 0;
    // The whole window must be drawn again: just opened, exposed, resized.
    bool stale = false;
    // The screen changed, and the frame limit holds the frame back.
    bool framePending = false;
    // A key or click came since the last frame: its effect is not held back.
    bool inputCame = false;
    long long lastFrameUs = -FrameUs;
};

bool SdlWindow::Open() {
    if (isOpen) return true;
    if (!StartVideo()) return false;
    isOpen = true;
    window = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              ScreenWidth * StartScale, ScreenHeight * StartScale,
                              SDL_WINDOW_RESIZABLE);
    if (!window || (!UseSurface(window) && !renderer.Create(window))) {
        Close();
        return false;
    }
    SDL_SetWindowMinimumSize(window, ScreenWidth, ScreenHeight);
    SDL_StartTextInput();
    audio.Open();
    signals.Start();
    KeySocketEvent = SDL_RegisterEvents(1);
    if (KeySocketEvent != Uint32(-1)) KeySocketWatchStart(WakeForKeySocket);
    shown = Placement{};
    stale = true;
    framePending = false;
    inputCame = false;
    lastFrameUs = -FrameUs;
    return true;
}

void SdlWindow::Close() {
    if (!isOpen) return;
    isOpen = false;
    signals.Stop();
    KeySocketWatchStop();
    audio.Close();
    renderer.Destroy();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
}

void SdlWindow::DrawFrame() {
    const bool all = stale;
    shownVersion = ScreenVersion;
    stale = false;
    if (renderer.Created()) renderer.Draw(all, &shown);
    else blitter.Draw(window, all, &shown);
    framePending = false;
    inputCame = false;
    lastFrameUs = ClockElapsedUs();
}

// A left press on the LCD goes to the key buffer as a click on its pixel; the kit decides
// what it does. A press acts, as a key does, so that a split takes the moment of the press.
bool SdlWindow::PushClick(int wx, int wy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    if (ww <= 0 || wh <= 0 || shown.w <= 0) return false;
    // Window coordinates to the drawable's pixels, which differ on a high-density display.
    const int px = int((long long)wx * shown.w / ww), py = int((long long)wy * shown.h / wh);
    if (px < shown.x || py < shown.y) return false;
    const int x = (px - shown.x) / shown.scale, y = (py - shown.y) / shown.scale;
    if (x >= ScreenWidth || y >= ScreenHeight) return false;
    KeyPushClick(x, y);
    return true;
}

// One event; true when the loop must see it now: a key, the window closed, a signal.
bool SdlWindow::HandleEvent(const SDL_Event& ev) {
    if (signals.IsSignal(ev)) return true;
    if (ev.type == KeySocketEvent) return KeySocketServe();
    switch (ev.type) {
    case SDL_QUIT:
        RequestStop(STOP_AS_F10);
        return true;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
            RequestStop(STOP_AS_F10);
            return true;
        }
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
            ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            stale = true;
        return false;
    case SDL_KEYDOWN:
        if (unsigned short w = SdlKeyWord(ev.key.keysym.sym, ev.key.keysym.mod)) {
            KeyPush(w);
            return true;
        }
        return false;
    case SDL_MOUSEBUTTONDOWN:
        return ev.button.button == SDL_BUTTON_LEFT && PushClick(ev.button.x, ev.button.y);
    case SDL_TEXTINPUT: {
        bool any = false;
        for (unsigned short w : SdlTextWords(ev.text.text)) {
            KeyPush(w);
            any = true;
        }
        return any;
    }
    default:
        return false;
    }
}

void SdlWindow::Present() {
    if (!isOpen) return;
    if (!FrameWanted()) {
        framePending = false;
        return;
    }
    if (!stale && !inputCame && ClockElapsedUs() - lastFrameUs < FrameUs - FrameEarlyUs) {
        framePending = true;
        return;
    }
    DrawFrame();
}

void SdlWindow::Wait(long long until_us) {
    if (!isOpen) return;
    for (;;) {
        if (StopRequest() != STOP_NONE) return;
        const long long now = ClockElapsedUs();
        if (framePending && now - lastFrameUs >= FrameUs) DrawFrame();
        if (now >= until_us) return;
        long long wake = std::min(until_us, now + LongestWaitUs);
        if (framePending) wake = std::min(wake, lastFrameUs + FrameUs);
        // Rounded up, so that the wait never ends just short of the deadline and spins.
        SDL_Event ev;
        bool input = false;
        if (SDL_WaitEventTimeout(&ev, int((wake - now + 999) / 1000))) {
            input = HandleEvent(ev);
            while (SDL_PollEvent(&ev)) input = HandleEvent(ev) || input;
        }
        if (input) {
            inputCame = true;
            return;
        }
        // The screen did not change, but the window lost what it showed.
        if (stale) DrawFrame();
    }
}

}  // namespace

std::unique_ptr<Frontend> MakeWindowFrontend() { return std::make_unique<SdlWindow>(); }
