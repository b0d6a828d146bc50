// The palmtop's screen in a desktop window, with its speaker, through SDL2.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/keybuf.h"
#include "machine/screen.h"
#include "frontends/window/sdlkeys.h"
#include "machine/stop.h"
#include "machine/version.h"

namespace {

constexpr const char* WindowTitle = "Tikko " TIKKO_VERSION;
constexpr int StartScale = 2;

// A grey-green LCD with dark ink, and a darker bezel where the window is larger than the LCD.
constexpr uint32_t LcdInk = 0xFF1C241Cu;
constexpr uint32_t LcdBack = 0xFF9EAD8Eu;
constexpr Uint8 BezelR = 0x3A, BezelG = 0x3E, BezelB = 0x38;

// The tone: a square wave, 16-bit mono. At 48 kHz a 3000 Hz wave is exactly 8 samples high
// and 8 low.
constexpr int AudioRate = 48000;
constexpr Sint16 ToneLevel = 6000;

// A wait ends at least this often, also without a deadline from the loop.
constexpr long long LongestWaitUs = 1000000;

SDL_Window* Window;
SDL_Renderer* Renderer;
SDL_Texture* Lcd;
bool IsOpen;

// What the texture holds: the screen version it was built from, and each row's version.
uint32_t LcdPixels[ScreenHeight * ScreenWidth];
unsigned long ShownVersion;
unsigned long ShownRowVersion[ScreenHeight];
bool LcdStale;      // the whole texture must be rebuilt (just opened)
bool WindowStale;   // the window lost its picture (exposed, resized) and must be drawn again

// SDL's event wait knows nothing of the descriptor that signals poke, so a thread watches it
// and wakes the wait with an event of our own.
std::thread SignalWatch;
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

// Copies the rows that changed since they were last shown into the texture.
void UpdateLcd() {
    int first = -1, last = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
        if (!LcdStale && ScreenRowVersion[y] == ShownRowVersion[y]) continue;
        uint32_t* row = LcdPixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = ScreenPixel(x, y) ? LcdInk : LcdBack;
        ShownRowVersion[y] = ScreenRowVersion[y];
        if (first < 0) first = y;
        last = y;
    }
    LcdStale = false;
    ShownVersion = ScreenVersion;
    if (first < 0) return;
    SDL_Rect rows{0, first, ScreenWidth, last - first + 1};
    SDL_UpdateTexture(Lcd, &rows, LcdPixels + first * ScreenWidth,
                      ScreenWidth * int(sizeof(uint32_t)));
}

// The LCD at the largest whole scale that fits, centred; a window smaller than the LCD
// still shows it at scale 1, cut at the edges.
void DrawWindow() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(Renderer, &w, &h);
    int scale = std::max(1, std::min(w / ScreenWidth, h / ScreenHeight));
    SDL_Rect lcd{(w - ScreenWidth * scale) / 2, (h - ScreenHeight * scale) / 2,
                 ScreenWidth * scale, ScreenHeight * scale};
    SDL_SetRenderDrawColor(Renderer, BezelR, BezelG, BezelB, 0xFF);
    SDL_RenderClear(Renderer);
    SDL_RenderCopy(Renderer, Lcd, nullptr, &lcd);
    SDL_RenderPresent(Renderer);
    WindowStale = false;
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
    SignalWatch = std::thread(WatchSignals, stopFd, WatchQuit[0]);
}

void StopSignalWatch() {
    if (!SignalWatch.joinable()) return;
    const char c = 1;
    while (write(WatchQuit[1], &c, 1) < 0 && errno == EINTR) {}
    SignalWatch.join();
    close(WatchQuit[0]);
    close(WatchQuit[1]);
    WatchQuit[0] = WatchQuit[1] = -1;
}

// A GL that rasterises on the CPU (as under Xvfb or without a GPU driver) costs many times
// what SDL's own blitter needs for one scaled one-bit picture.
bool IsSoftwareGl(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned GL_RENDERER_NAME = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get ? reinterpret_cast<const char*>(get(GL_RENDERER_NAME)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                    std::strstr(name, "Software Rasterizer"));
}

SDL_Renderer* CreateRenderer(SDL_Window* w) {
    const char* chosen = std::getenv("SDL_RENDER_DRIVER");
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    if (r && !(chosen && *chosen) && IsSoftwareGl(r)) {
        SDL_DestroyRenderer(r);
        r = nullptr;
    }
    if (!r) {
        // Straight into the window's own framebuffer, not through GL again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    return r;
}

bool HasDisplay() {
    // A driver named outright (offscreen, kmsdrm, ...) needs no desktop session.
    if (const char* d = std::getenv("SDL_VIDEODRIVER"); d && *d) return true;
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    IsOpen = true;
    Window = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              ScreenWidth * StartScale, ScreenHeight * StartScale,
                              SDL_WINDOW_RESIZABLE);
    if (Window) Renderer = CreateRenderer(Window);
    if (Renderer)
        Lcd = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                ScreenWidth, ScreenHeight);
    if (!Lcd) {
        CloseWindow();
        return false;
    }
    SDL_SetTextureScaleMode(Lcd, SDL_ScaleModeNearest);
    SDL_SetWindowMinimumSize(Window, ScreenWidth, ScreenHeight);
    SDL_StartTextInput();
    OpenSpeaker();
    StartSignalWatch();
    LcdStale = true;
    WindowStale = true;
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
    bool changed = LcdStale || ScreenVersion != ShownVersion;
    if (changed) UpdateLcd();
    if (changed || WindowStale) DrawWindow();
}

void WaitWindow(long long until_us) {
    if (!IsOpen) return;
    for (;;) {
        if (StopRequest() != STOP_NONE) return;
        long long left = until_us - ClockElapsedUs();
        if (left <= 0) return;
        left = std::min(left, LongestWaitUs);
        // Rounded up, so that the wait never ends just short of the deadline and spins.
        SDL_Event ev;
        bool input = false;
        if (SDL_WaitEventTimeout(&ev, int((left + 999) / 1000))) {
            input = HandleEvent(ev);
            while (SDL_PollEvent(&ev)) input = HandleEvent(ev) || input;
        }
        // The screen did not change, but the window lost what it showed.
        if (WindowStale) DrawWindow();
        if (input) return;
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
