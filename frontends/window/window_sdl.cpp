// The palmtop's screen in a desktop window, with its speaker, through SDL2.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "machine/clock.h"
#include "frontends/window/window.h"
#include "machine/keybuf.h"
#include "machine/lcd.h"
#include "machine/screen.h"
#include "frontends/window/sdlkeys.h"
#include "machine/stop.h"
#include "machine/version.h"

namespace {

constexpr const char* WindowTitle = "Tikko " TIKKO_VERSION;
constexpr int StartScale = 2;

// A darker bezel where the window is larger than the LCD.
constexpr Uint8 BezelR = 0x3A, BezelG = 0x3E, BezelB = 0x38;
constexpr uint32_t Argb(const unsigned char rgb[3]) {
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}
constexpr uint32_t InkArgb = Argb(LcdInk), BackArgb = Argb(LcdBack);

// The tone: a square wave, 16-bit mono. At 48 kHz a 3000 Hz wave is exactly 8 samples high
// and 8 low.
constexpr int AudioRate = 48000;
constexpr Sint16 ToneLevel = 6000;

// How often a named display is tried, and the pause between the tries.
constexpr int DisplayTries = 5;
constexpr int DisplayRetryMs = 200;

// A wait ends at least this often, also without a deadline from the loop.
constexpr long long LongestWaitUs = 1000000;

// 50 frames a second at most, as in the terminal: every other hundredth. A pass that comes
// a little early for its frame still draws it, so that frames fall on the passes and add no
// wake-ups of their own.
constexpr long long FrameUs = 20000;
constexpr long long FrameEarlyUs = 5000;

SDL_Window* Window;
SDL_Renderer* Renderer;   // null while drawing into the window's own surface
SDL_Texture* Lcd;
bool IsOpen;

// What the window shows: the screen version of the last frame, each row's version, and
// (drawing into the surface) each byte.
uint32_t LcdPixels[ScreenHeight * ScreenWidth];
unsigned char ShownMem[ScreenHeight * ScreenStride];
unsigned long ShownVersion;
unsigned long ShownRowVersion[ScreenHeight];
bool WindowStale;    // the whole window must be drawn again (just opened, exposed, resized)
bool FramePending;   // the screen changed, and the frame limit holds the frame back
bool InputCame;      // a key or click came since the last frame: its effect is not held back
long long LastFrameUs = -FrameUs;

// SDL's event wait knows nothing of the descriptor that signals poke, so a thread watches it
// and wakes the wait with an event of our own.
// Made with new and never destroyed while it runs: when the X server goes away, Xlib ends
// the program with exit() from inside an SDL call, and a joinable std::thread destroyed
// on the way out would turn that into an abort.
std::thread* SignalWatch;
int WatchQuit[2] = {-1, -1};
Uint32 SignalEvent = Uint32(-1);

SDL_AudioDeviceID Speaker;
std::atomic<unsigned> ToneHz;
unsigned TonePhase;   // touched only by the audio thread

void SDLCALL FillSpeaker(void*, Uint8* stream, int len) {
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    int n = len / int(sizeof(Sint16));
    unsigned hz = ToneHz.load(std::memory_order_relaxed);
    if (hz == 0 || hz >= AudioRate / 2) {
        TonePhase = 0;
        std::fill(out, out + n, Sint16(0));
        return;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = TonePhase < AudioRate / 2 ? ToneLevel : Sint16(-ToneLevel);
        TonePhase += hz;
        if (TonePhase >= AudioRate) TonePhase -= AudioRate;
    }
}

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a missing sound card on standard error by itself; here that is no error.
void SilenceAlsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "alsa") != 0) return;
    void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(QuietAlsa);
    dlclose(lib);
}

bool Named(const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
}

// SDL ends its own event wait by sending an event to its window over a second connection
// to the X server. On a busy machine one such wake-up now and then meets no window, and
// Xlib's default answer to that error, read when SDL closes the connection at the end,
// ends the program with status 1 after the last lap was written. That one error is let
// pass; every other goes to the handler there was. The handler goes in before SDL starts,
// so that SDL, which puts back the handler it found before it closes its connections,
// puts back this one. (Xlib's error record, as its header lays it out.)
struct XErrorRecord {
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code, request_code, minor_code;
};
using XErrorHandler = int (*)(void*, XErrorRecord*);
XErrorHandler EarlierXErrorHandler;

int PassWakeUpToAGoneWindow(void* display, XErrorRecord* e) {
    constexpr unsigned char BadWindow = 3, X_SendEvent = 25;
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return EarlierXErrorHandler ? EarlierXErrorHandler(display, e) : 0;
}

void FilterXErrors() {
    static bool done = false;
    if (done || !Named("DISPLAY")) return;
    // Kept loaded: SDL loads the same library for its X11 driver anyway.
    void* lib = dlopen("libX11.so.6", RTLD_LAZY);
    if (!lib) return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler"))) {
        EarlierXErrorHandler = set(PassWakeUpToAGoneWindow);
        done = true;
    }
}

// No audio device is no error: the speaker then stays silent.
void OpenSpeaker() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SilenceAlsa();
    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;   // about 11 ms, so that a tone starts and stops on time
    want.callback = FillSpeaker;
    SDL_AudioSpec have;
    Speaker = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (Speaker == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(Speaker, 0);
}

void CloseSpeaker() {
    if (Speaker != 0) SDL_CloseAudioDevice(Speaker);
    Speaker = 0;
    ToneHz.store(0);
}

// Where the LCD lies in the drawable (the window's pixels).
struct Placement : LcdPlacement {
    int w = 0, h = 0;        // the drawable
};

Placement PlaceLcd(int w, int h) {
    Placement p;
    static_cast<LcdPlacement&>(p) = LcdPlace(w, h);
    p.w = w;
    p.h = h;
    return p;
}

Placement Shown;   // where the last frame put the LCD

// ---- Drawing into the window's own surface ------------------------------------------------
// Only what changed is drawn and handed to the display: the running watch changes three
// small fields, a few thousand window pixels, not the whole window.

constexpr int TileBytes = 8;                     // 64 LCD pixels
constexpr int Tiles = ScreenStride / TileBytes;  // across the LCD
constexpr int MostRects = 64;                    // beyond that, the whole LCD in one

struct SurfaceColours {
    Uint32 ink, back, bezel;
};

void PutPixel(Uint8* p, int bpp, Uint32 v) {
    switch (bpp) {
    case 4: std::memcpy(p, &v, 4); break;
    case 2: { Uint16 h = Uint16(v); std::memcpy(p, &h, 2); break; }
    case 1: *p = Uint8(v); break;
    default:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        p[0] = Uint8(v); p[1] = Uint8(v >> 8); p[2] = Uint8(v >> 16);
#else
        p[0] = Uint8(v >> 16); p[1] = Uint8(v >> 8); p[2] = Uint8(v);
#endif
        break;
    }
}

// Draws the LCD bytes [xb0, xb1) of rows y0 to y1 (both included) at the placement's scale:
// one window row built pixel by pixel, the scale's other rows copied from it.
void BlitLcd(SDL_Surface* s, const SurfaceColours& c, int y0, int y1, int xb0, int xb1) {
    const Placement& p = Shown;
    const int bpp = s->format->BytesPerPixel;
    Uint8* const pixels = static_cast<Uint8*>(s->pixels);
    for (int y = y0; y <= y1; ++y) {
        const int top = std::max(0, p.y + y * p.scale);
        const int bottom = std::min(s->h, p.y + (y + 1) * p.scale);
        if (top >= bottom) continue;
        const int left = std::max(0, p.x + xb0 * 8 * p.scale);
        const int right = std::min(s->w, p.x + xb1 * 8 * p.scale);
        if (left >= right) continue;
        Uint8* row = pixels + size_t(top) * s->pitch;
        for (int wx = left; wx < right; ++wx) {
            const int x = (wx - p.x) / p.scale;
            PutPixel(row + wx * bpp, bpp, ScreenPixel(x, y) ? c.ink : c.back);
        }
        for (int wy = top + 1; wy < bottom; ++wy)
            std::memcpy(pixels + size_t(wy) * s->pitch + left * bpp, row + left * bpp,
                        size_t(right - left) * bpp);
    }
}

// The window rectangle of LCD bytes [xb0, xb1) of rows y0 to y1, cut to the surface.
bool LcdRect(const SDL_Surface* s, int y0, int y1, int xb0, int xb1, SDL_Rect* out) {
    const Placement& p = Shown;
    const SDL_Rect r{p.x + xb0 * 8 * p.scale, p.y + y0 * p.scale, (xb1 - xb0) * 8 * p.scale,
                     (y1 - y0 + 1) * p.scale};
    const SDL_Rect all{0, 0, s->w, s->h};
    return SDL_IntersectRect(&r, &all, out) == SDL_TRUE;
}

void FillBezel(SDL_Surface* s, Uint32 bezel) {
    const Placement& p = Shown;
    const int lw = ScreenWidth * p.scale, lh = ScreenHeight * p.scale;
    const SDL_Rect around[4] = {
        {0, 0, s->w, p.y},                                 // above
        {0, p.y + lh, s->w, s->h - (p.y + lh)},            // below
        {0, p.y, p.x, lh},                                 // left
        {p.x + lw, p.y, s->w - (p.x + lw), lh},            // right
    };
    for (const SDL_Rect& r : around)
        if (r.w > 0 && r.h > 0) SDL_FillRect(s, &r, bezel);
}

void DrawSurface(bool all) {
    SDL_Surface* s = SDL_GetWindowSurface(Window);
    if (!s) return;
    if (s->w != Shown.w || s->h != Shown.h) all = true;
    if (all) Shown = PlaceLcd(s->w, s->h);
    const SurfaceColours c{SDL_MapRGB(s->format, LcdInk[0], LcdInk[1], LcdInk[2]),
                           SDL_MapRGB(s->format, LcdBack[0], LcdBack[1], LcdBack[2]),
                           SDL_MapRGB(s->format, BezelR, BezelG, BezelB)};
    if (all) FillBezel(s, c.bezel);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;

    if (all) {
        BlitLcd(s, c, 0, ScreenHeight - 1, 0, ScreenStride);
        std::memcpy(ShownMem, ScreenMem, sizeof ShownMem);
        std::copy(std::begin(ScreenRowVersion), std::end(ScreenRowVersion), ShownRowVersion);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(Window);
        return;
    }

    // Which tiles of which rows differ from what the window shows.
    Uint16 dirty[ScreenHeight] = {};
    for (int y = 0; y < ScreenHeight; ++y) {
        if (ScreenRowVersion[y] == ShownRowVersion[y]) continue;
        ShownRowVersion[y] = ScreenRowVersion[y];
        unsigned char* shown = ShownMem + y * ScreenStride;
        const unsigned char* now = ScreenMem + y * ScreenStride;
        for (int xb = 0; xb < ScreenStride; ++xb)
            if (shown[xb] != now[xb]) dirty[y] |= Uint16(1u << (xb / TileBytes));
        std::memcpy(shown, now, ScreenStride);
    }
    // Each tile's runs of changed rows, one rectangle each.
    SDL_Rect rects[MostRects];
    int n = 0;
    bool many = false;
    for (int t = 0; t < Tiles && !many; ++t) {
        for (int y = 0; y < ScreenHeight; ++y) {
            if (!(dirty[y] >> t & 1)) continue;
            int end = y;
            while (end + 1 < ScreenHeight && (dirty[end + 1] >> t & 1)) ++end;
            BlitLcd(s, c, y, end, t * TileBytes, (t + 1) * TileBytes);
            if (n == MostRects) many = true;
            else if (LcdRect(s, y, end, t * TileBytes, (t + 1) * TileBytes, &rects[n])) ++n;
            y = end;
        }
    }
    if (many) {
        for (int y = 0; y < ScreenHeight; ++y)
            if (dirty[y]) BlitLcd(s, c, y, y, 0, ScreenStride);
        n = LcdRect(s, 0, ScreenHeight - 1, 0, ScreenStride, &rects[0]) ? 1 : 0;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (n > 0) SDL_UpdateWindowSurfaceRects(Window, rects, n);
}

// ---- Drawing through a renderer -------------------------------------------------------------
// For a window without a surface of its own, or when SDL_RENDER_DRIVER names a renderer: the
// changed rows go into a texture, and every frame draws the whole window from it.

void UpdateTexture(bool all) {
    int first = -1, last = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
        if (!all && ScreenRowVersion[y] == ShownRowVersion[y]) continue;
        uint32_t* row = LcdPixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = ScreenPixel(x, y) ? InkArgb : BackArgb;
        ShownRowVersion[y] = ScreenRowVersion[y];
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return;
    SDL_Rect rows{0, first, ScreenWidth, last - first + 1};
    SDL_UpdateTexture(Lcd, &rows, LcdPixels + first * ScreenWidth,
                      ScreenWidth * int(sizeof(uint32_t)));
}

void DrawRenderer(bool all) {
    UpdateTexture(all);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(Renderer, &w, &h);
    Shown = PlaceLcd(w, h);
    SDL_Rect lcd{Shown.x, Shown.y, ScreenWidth * Shown.scale, ScreenHeight * Shown.scale};
    SDL_SetRenderDrawColor(Renderer, BezelR, BezelG, BezelB, 0xFF);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, Lcd, nullptr, &lcd);
    SDL_RenderPresent(Renderer);
}

// ---- Frames ---------------------------------------------------------------------------------

bool FrameWanted() {
    return WindowStale || ScreenVersion != ShownVersion;
}

void DrawFrame() {
    const bool all = WindowStale;
    ShownVersion = ScreenVersion;
    WindowStale = false;
    if (Renderer) DrawRenderer(all);
    else DrawSurface(all);
    FramePending = false;
    InputCame = false;
    LastFrameUs = ClockElapsedUs();
}

void WatchSignals(int stopFd, int quitFd) {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {quitFd, POLLIN, 0}};
    int n;
    do n = poll(fds, 2, -1);
    while (n < 0 && errno == EINTR);
    // One wake-up is enough: the program ends after a signal.
    if (n > 0 && (fds[0].revents & POLLIN)) {
        SDL_Event ev{};
        ev.type = SignalEvent;
        SDL_PushEvent(&ev);
    }
}

void StartSignalWatch() {
    int stopFd = StopSignalFd();
    if (stopFd < 0) return;
    SignalEvent = SDL_RegisterEvents(1);
    if (SignalEvent == Uint32(-1)) return;
    if (pipe2(WatchQuit, O_CLOEXEC) != 0) {
        WatchQuit[0] = WatchQuit[1] = -1;
        return;
    }
    SignalWatch = new std::thread(WatchSignals, stopFd, WatchQuit[0]);
}

void StopSignalWatch() {
    if (!SignalWatch) return;
    const char c = 1;
    while (write(WatchQuit[1], &c, 1) < 0 && errno == EINTR) {}
    SignalWatch->join();
    delete SignalWatch;
    SignalWatch = nullptr;
    close(WatchQuit[0]);
    close(WatchQuit[1]);
    WatchQuit[0] = WatchQuit[1] = -1;
}

// The window's own surface, drawn by the processor and handed to the display a rectangle
// at a time, costs least wherever there is one (X11, through shared memory): a GL, even a
// real one, redraws and presents the whole window for each frame, and one that rasterises
// on the processor (llvmpipe under Xvfb) costs many times more. A renderer is used only
// when the window has no surface of its own (a Wayland or console driver) or when
// SDL_RENDER_DRIVER names one; "software" is the surface anyway.
bool UseSurface() {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    if (chosen && *chosen && std::strcmp(chosen, "software") != 0) return false;
    // No GL texture behind the surface: SDL would otherwise make one when it can.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_GetWindowSurface(Window) != nullptr;
}

bool CreateRenderer() {
    Renderer = SDL_CreateRenderer(Window, -1, 0);
    if (Renderer)
        Lcd = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                ScreenWidth, ScreenHeight);
    if (!Lcd) return false;
    SDL_SetTextureScaleMode(Lcd, SDL_ScaleModeNearest);
    return true;
}

bool HasDisplay() {
    // A driver named outright (offscreen, kmsdrm, ...) needs no desktop session.
    if (Named("SDL_VIDEODRIVER")) return true;
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

// With DISPLAY naming a display that is gone, SDL falls back to a window in memory that no
// one can see; that is no display, unless it was asked for.
bool OnRealDisplay() {
    if (Named("SDL_VIDEODRIVER")) return true;
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
}

void CloseWindow() {
    if (!IsOpen) return;
    IsOpen = false;
    StopSignalWatch();
    CloseSpeaker();
    if (Lcd) SDL_DestroyTexture(Lcd);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    if (Window) SDL_DestroyWindow(Window);
    Lcd = nullptr;
    Renderer = nullptr;
    Window = nullptr;
    SDL_Quit();
}

bool OpenWindow() {
    if (IsOpen) return true;
    if (!HasDisplay()) return false;
    // The program's own signal handlers stay in charge of SIGINT, SIGTERM and SIGHUP.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A stopwatch left open all day must not keep the screen from blanking, as SDL's games
    // do by default.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    FilterXErrors();
    // Only the drivers of the display that is named: SDL would otherwise go on to others
    // when it does not answer, down to a window in memory.
    if (!Named("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, !Named("DISPLAY")         ? "wayland"
                                          : Named("WAYLAND_DISPLAY") ? "x11,wayland"
                                                                     : "x11");
    // On a busy machine SDL's first connection to a display that is there fails now and
    // then; a display that is named gets a few tries before it counts as gone.
    for (int tries = 1;; ++tries) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            if (OnRealDisplay()) break;
            SDL_Quit();
        }
        if (tries == DisplayTries) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(DisplayRetryMs));
    }
    IsOpen = true;
    Window = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              ScreenWidth * StartScale, ScreenHeight * StartScale,
                              SDL_WINDOW_RESIZABLE);
    if (!Window || (!UseSurface() && !CreateRenderer())) {
        CloseWindow();
        return false;
    }
    SDL_SetWindowMinimumSize(Window, ScreenWidth, ScreenHeight);
    SDL_StartTextInput();
    OpenSpeaker();
    StartSignalWatch();
    Shown = Placement{};
    WindowStale = true;
    FramePending = false;
    InputCame = false;
    LastFrameUs = -FrameUs;
    return true;
}

// A left press on the LCD goes to the key buffer as a click on its pixel; the kit decides
// what it does. A press acts, as a key does, so that a split takes the moment of the press.
bool PushClick(int wx, int wy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(Window, &ww, &wh);
    if (ww <= 0 || wh <= 0 || Shown.w <= 0) return false;
    // Window coordinates to the drawable's pixels, which differ on a high-density display.
    const int px = int((long long)wx * Shown.w / ww), py = int((long long)wy * Shown.h / wh);
    if (px < Shown.x || py < Shown.y) return false;
    const int x = (px - Shown.x) / Shown.scale, y = (py - Shown.y) / Shown.scale;
    if (x >= ScreenWidth || y >= ScreenHeight) return false;
    KeyPushClick(x, y);
    return true;
}

// One event; true when the loop must see it now: a key, the window closed, a signal.
bool HandleEvent(const SDL_Event& ev) {
    if (ev.type == SignalEvent) return true;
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
            WindowStale = true;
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

void PresentWindow() {
    if (!IsOpen) return;
    if (!FrameWanted()) {
        FramePending = false;
        return;
    }
    if (!WindowStale && !InputCame &&
        ClockElapsedUs() - LastFrameUs < FrameUs - FrameEarlyUs) {
        FramePending = true;
        return;
    }
    DrawFrame();
}

void WaitWindow(long long until_us) {
    if (!IsOpen) return;
    for (;;) {
        if (StopRequest() != STOP_NONE) return;
        const long long now = ClockElapsedUs();
        if (FramePending && now - LastFrameUs >= FrameUs) DrawFrame();
        if (now >= until_us) return;
        long long wake = std::min(until_us, now + LongestWaitUs);
        if (FramePending) wake = std::min(wake, LastFrameUs + FrameUs);
        // Rounded up, so that the wait never ends just short of the deadline and spins.
        SDL_Event ev;
        bool input = false;
        if (SDL_WaitEventTimeout(&ev, int((wake - now + 999) / 1000))) {
            input = HandleEvent(ev);
            while (SDL_PollEvent(&ev)) input = HandleEvent(ev) || input;
        }
        if (input) {
            InputCame = true;
            return;
        }
        // The screen did not change, but the window lost what it showed.
        if (WindowStale) DrawFrame();
    }
}

void SoundWindow(unsigned hz) {
    if (Speaker == 0) return;
    SDL_LockAudioDevice(Speaker);
    ToneHz.store(hz);
    SDL_UnlockAudioDevice(Speaker);
}

struct WindowFrontend : Frontend {
    bool Open() override { return OpenWindow(); }
    void Close() override { CloseWindow(); }
    void Present() override { PresentWindow(); }
    void Wait(long long until_us) override { WaitWindow(until_us); }
    void Sound(unsigned hz) override { SoundWindow(hz); }
    void NoSound() override { SoundWindow(0); }
};

WindowFrontend TheWindow;

}  // namespace

Frontend* MakeWindowFrontend() { return &TheWindow; }
