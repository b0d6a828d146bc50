// The palmtop's screen in a desktop window, with its speaker, through SDL2: one object,
// made by the factory, that owns the window and all it shows.
#include "frontends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontends/window/audio.h"
#include "frontends/window/blitter.h"
#include "frontends/window/display.h"
#include "frontends/window/icon.h"
#include "frontends/window/placement.h"
#include "frontends/window/renderer.h"
#include "frontends/window/sdlkeys.h"
#include "frontends/window/signal_watch.h"
#include "frontends/window/xanswer.h"
#include "frontends/window/ximage.h"
#include "frontends/window/xwait.h"
#include "machine/clock.h"
#include "machine/framepace.h"
#include "machine/idle.h"
#include "machine/keybuf.h"
#include "machine/keysocket.h"
#include "machine/screen.h"
#include "machine/stop.h"
#include "machine/version.h"

namespace {

constexpr const char* WindowTitle = "Tikko " TIKKO_VERSION;
constexpr int StartScale = 2;

// The window's own pixels, drawn by the processor and handed to the display a rectangle
// at a time, cost least wherever there are some (X11, through shared memory): a GL, even a
// real one, redraws and presents the whole window for each frame, and one that rasterises
// on the processor (llvmpipe under Xvfb) costs many times more. A renderer is used only
// when the window has no pixels of its own (a Wayland or console driver) or when
// SDL_RENDER_DRIVER names one; "software" is the window's pixels anyway.
bool RendererAsked() {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    return chosen && *chosen && std::strcmp(chosen, "software") != 0;
}

bool UseSurface(SDL_Window* window) {
    // No GL texture behind the surface: SDL would otherwise make one when it can.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(window) != nullptr;
}

// SDL takes some of what came only on a later pump: the text that an input method sends
// over D-Bus for a key that came over the X connection, maybe after SDL's pump is done.
// On X11, where the window sleeps in a poll of its own, one more pump this long after the
// connection brought something takes it, without polling for it.
constexpr long long PumpAgainUs = 20000;
// SDL's own wait times itself on a clock that stands still while the machine is suspended:
// it is cut into pieces this long, so that the clock, which counts the time suspended,
// ends the wait soon after a wake.
constexpr int SdlWaitMaxMs = 1000;

// How long the X server has to answer before the window closes: SDL's and Xlib's closing
// calls wait for its reply, and one that reads nothing would hold the exit for ever.
constexpr int CloseAnswerMs = 200;

// Keys from --send, where the window waits in SDL: SDL's wait takes no descriptor, so the
// key socket's own thread wakes it with this event (its thread can reach nothing else),
// and the socket is served here, on the thread of the key buffer.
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
    void Sound(unsigned hz) override { audio.Sound(hz, ClockElapsedUs()); }
    void NoSound() override { audio.Sound(0, ClockElapsedUs()); }

private:
    bool FrameWanted() const { return stale || ScreenVersion != shownVersion; }
    bool RoomForX();
    void DrawFrame();
    bool DrawImage(bool all);
    void DrawSurface(bool all);
    bool PushClick(int wx, int wy);
    bool HandleEvent(const SDL_Event& ev);
    bool TakeEvents();
    bool SleepOnX(int ms);
    bool SleepInSdl(int ms);

    SDL_Window* window = nullptr;
    bool isOpen = false;
    LcdBlitter blitter;
    WindowImage image;          // the window's pixels on an X server
    TextureRenderer renderer;   // created only when the window draws through one
    WindowAudio audio;
    // On X11 one poll wakes the window for all it waits for; elsewhere SDL's wait, which two
    // threads wake for a signal and for the key socket.
    XWait xwait;
    SignalWatch signals;
    std::string note;   // why it could not open
    long long pumpAgainUs = -1;   // on X11: the pump due after the server's last news
    // On X11: the connection had no room at the last look, so that the server is sent
    // nothing, and SDL's pump, which flushes, waits too, until a sleep finds room again;
    // and a frame waits for that room.
    bool noRoom = false;
    bool frameHeld = false;

    // What the window shows: where the LCD lies, and the screen version of the last frame.
    Placement shown;
    unsigned long shownVersion = 0;
    // The whole window must be drawn again: just opened, exposed, resized.
    bool stale = false;
    FramePace pace;
};

bool SdlWindow::Open() {
    if (isOpen) return true;
    SetFrontendNote(nullptr);
    if (!StartVideo(&note)) {
        SetFrontendNote(note.c_str());
        return false;
    }
    isOpen = true;
    window = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              ScreenWidth * StartScale, ScreenHeight * StartScale,
                              SDL_WINDOW_RESIZABLE);
    const bool drawn = window && (RendererAsked() ? renderer.Create(window)
                                                  : image.Open(window) || UseSurface(window) ||
                                                        renderer.Create(window));
    if (!drawn) {
        note = std::string("tikko: no window could be opened: ") + SDL_GetError();
        SetFrontendNote(note.c_str());
        Close();
        return false;
    }
    SetWindowIcon(window);
    SDL_SetWindowMinimumSize(window, ScreenWidth, ScreenHeight);
    SDL_StartTextInput();
    audio.Open();
    pumpAgainUs = -1;
    noRoom = frameHeld = false;
    if (!xwait.Open(window)) {
        signals.Start();
        KeySocketEvent = SDL_RegisterEvents(1);
        if (KeySocketEvent != Uint32(-1)) KeySocketWatchStart(WakeForKeySocket);
    }
    shown = Placement{};
    stale = true;
    pace = FramePace{};
    return true;
}

void SdlWindow::Close() {
    if (!isOpen) return;
    isOpen = false;
    const bool answers = !xwait.IsOpen() || XServerAnswers(window, CloseAnswerMs);
    xwait.Close();
    signals.Stop();
    KeySocketWatchStop();
    audio.Close();
    if (!answers) {
        // What the server holds of the window goes when the program's end closes the
        // connection.
        image.Forget();
        window = nullptr;
        return;
    }
    image.Close();
    renderer.Destroy();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
}

// False when the connection had no room for all of it: the rest waits for room.
bool SdlWindow::DrawImage(bool all) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (!image.Fit(w, h)) {
        // No image of the new size: SDL's surface from now on.
        image.Close();
        if (UseSurface(window)) DrawSurface(true);
        return true;
    }
    SDL_Rect rects[LcdBlitter::MostRects];
    const int n = blitter.Draw(image.Pixels(), all, &shown, rects);
    return image.Put(rects, n);
}

void SdlWindow::DrawSurface(bool all) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) return;
    WindowPixels px;
    px.pixels = static_cast<Uint8*>(s->pixels);
    px.pitch = s->pitch;
    px.w = s->w;
    px.h = s->h;
    px.bpp = s->format->BytesPerPixel;
    px.ink = SDL_MapRGB(s->format, LcdInk[0], LcdInk[1], LcdInk[2]);
    px.back = SDL_MapRGB(s->format, LcdBack[0], LcdBack[1], LcdBack[2]);
    px.bezel = SDL_MapRGB(s->format, BezelRgb[0], BezelRgb[1], BezelRgb[2]);
    SDL_Rect rects[LcdBlitter::MostRects];
    const int n = blitter.Draw(px, all, &shown, rects);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (n > 0) SDL_UpdateWindowSurfaceRects(window, rects, n);
}

// Nothing goes to the X server while its connection has no room: a frame would block the
// loop, keys and signals with it, until the server reads again.
bool SdlWindow::RoomForX() {
    if (!xwait.IsOpen()) return true;
    if (!noRoom) noRoom = !xwait.Writable();
    return !noRoom;
}

// A frame held back for want of room is drawn when there is room again, and shows all that
// changed meanwhile.
void SdlWindow::DrawFrame() {
    frameHeld = !RoomForX();
    if (frameHeld) return;
    const bool all = stale;
    shownVersion = ScreenVersion;
    stale = false;
    if (renderer.Created()) renderer.Draw(all, &shown);
    else if (image.IsOpen()) noRoom = frameHeld = !DrawImage(all);
    else DrawSurface(all);
    FrameShown(&pace, ClockTodUs());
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
        pace.pending = false;
        return;
    }
    if (!stale && !FrameMayGo(pace, ClockTodUs())) {
        pace.pending = true;
        return;
    }
    DrawFrame();
}

// What SDL holds, without asking the display; true when the loop must see it now.
bool SdlWindow::TakeEvents() {
    SDL_Event ev;
    bool input = false;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        input = HandleEvent(ev) || input;
    return input;
}

// The display is asked only when it sent something, here or into Xlib's queue, or when the
// pump after the last events is due: SDL's pump reads the connection several times even
// when it is empty.
// While the connection has no room, the sleep waits for room and the server's news waits
// in the connection.
bool SdlWindow::SleepOnX(int ms) {
    bool news = xwait.Queued();
    const bool again = pumpAgainUs >= 0 && ClockElapsedUs() >= pumpAgainUs;
    bool input = false;
    // Events that SDL queued by itself since the last pump are taken before any sleep.
    if (noRoom || (!news && !again && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))) {
        const XWait::Woken woken = xwait.Sleep(ms, noRoom);
        // Keys from --send, in order with the keyboard's.
        input = woken.keys && KeySocketServe();
        if (!noRoom) {
            news = woken.x;
        } else if (woken.x) {
            // Room again: what the server sent meanwhile is taken now.
            noRoom = false;
            news = true;
        }
    }
    if ((news || again) && RoomForX()) {
        SDL_PumpEvents();
        pumpAgainUs = news ? ClockElapsedUs() + PumpAgainUs : -1;
    }
    return TakeEvents() || input;
}

bool SdlWindow::SleepInSdl(int ms) {
    SDL_Event ev;
    if (!SDL_WaitEventTimeout(&ev, std::min(ms, SdlWaitMaxMs))) return false;
    const bool input = HandleEvent(ev);
    // The rest of what came, without asking the display again.
    return TakeEvents() || input;
}

void SdlWindow::Wait(long long until_us) {
    if (!isOpen) return;
    until_us = FrameWaitEnd(pace, ClockElapsedUs(), ClockTodUs(), until_us);
    // What the loop announced (the countdown's zero, with its tone) is not put off for a
    // frame, as the drawing is.
    const long long announced = IdleWakeDue();
    if (announced > ClockElapsedUs()) until_us = std::min(until_us, announced);
    for (;;) {
        if (StopRequest() != STOP_NONE) return;
        long long now = ClockElapsedUs();
        audio.CloseIfDue(now);
        // The caller's pass comes first: the Present after it shows what is pending.
        if (now >= until_us) return;
        if (FrameDue(pace, ClockTodUs()) || (frameHeld && !noRoom)) {
            DrawFrame();
            now = ClockElapsedUs();
        }
        long long wake = until_us;
        // Without room, the frame and the pump wait for it, not for their time.
        if (pace.pending && !noRoom)
            wake = std::min(wake, now + FrameUsToNextSlot(ClockTodUs()));
        if (audio.CloseDueUs() >= 0) wake = std::min(wake, audio.CloseDueUs());
        if (pumpAgainUs >= 0 && !noRoom) wake = std::min(wake, pumpAgainUs);
        // Rounded up, so that the wait never ends just short of the deadline and spins.
        const int ms = int(std::min(std::max(0LL, (wake - now + 999) / 1000), 3600000LL));
        if (xwait.IsOpen() ? SleepOnX(ms) : SleepInSdl(ms)) {
            pace.input = true;
            return;
        }
        // The screen did not change, but the window lost what it showed.
        if (stale) DrawFrame();
    }
}

}  // namespace

std::unique_ptr<Frontend> MakeWindowFrontend() { return std::make_unique<SdlWindow>(); }
