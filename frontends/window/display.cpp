#include "frontends/window/display.h"

#include <SDL.h>
#include <X11/Xproto.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "frontends/window/sdl_lazy.h"
#include "frontends/window/xlib.h"

namespace {

// How often a named display is tried, and the pause between the tries.
constexpr int DisplayTries = 5;
constexpr int DisplayRetryMs = 200;

bool Named(const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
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

// SDL sends events to windows that may be gone by the time the server reads the request:
// the wake-up of its own event wait, where the window waits in SDL, and, whatever the
// wait, its answers to a drag over the window, which go to the drag's source. Xlib's
// default answer to the error ends the program with status 1: at once for an answer to a
// drag, and after the last lap for a wake-up, whose connection is read only when SDL
// closes it. That one error is let pass; every other goes to the handler there was. The
// handler goes in before SDL starts, so that SDL, which puts back the handler it found
// before it closes its connections, puts back this one.
//
// What Xlib's handler, which gets no pointer of ours, must reach: set once, for the
// process, by the first window.
struct XErrorFilter {
    bool installed = false;
    XErrorHandler earlier = nullptr;
};
XErrorFilter TheXErrorFilter;

int PassSendEventToAGoneWindow(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    const XErrorHandler earlier = TheXErrorFilter.earlier;
    return earlier ? earlier(display, e) : 0;
}

void FilterXErrors() {
    if (TheXErrorFilter.installed || !Named("DISPLAY") || !Xlib().SetErrorHandler) return;
    TheXErrorFilter.earlier = Xlib().SetErrorHandler(PassSendEventToAGoneWindow);
    TheXErrorFilter.installed = true;
}

// The variables that name the display SDL was asked to open, as NAME=VALUE.
std::string DisplayNamed() {
    std::string named;
    for (const char* var : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"}) {
        if (!Named(var)) continue;
        if (!named.empty()) named += ", ";
        named += std::string(var) + "=" + std::getenv(var);
        // A driver named outright is the one asked for, whatever the others say.
        if (std::strcmp(var, "SDL_VIDEODRIVER") == 0) break;
    }
    return named;
}

}  // namespace

bool StartVideo(std::string* why) {
    if (!HasDisplay()) {
        *why = "tikko: no display: DISPLAY and WAYLAND_DISPLAY are not set";
        return false;
    }
    if (const char* missing = SdlMissing()) {
        *why = std::string("tikko: the window needs SDL2 (libSDL2-2.0.so.0), which cannot be "
                           "loaded: ") + missing;
        return false;
    }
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
        std::string error;
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            if (OnRealDisplay()) return true;
            SDL_Quit();
        } else {
            error = SDL_GetError();
        }
        if (tries == DisplayTries) {
            *why = "tikko: the display does not answer (" + DisplayNamed() + ")";
            if (!error.empty()) *why += ": " + error;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(DisplayRetryMs));
    }
}
