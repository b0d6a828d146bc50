#include "frontends/window/xanswer.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "frontends/window/xlib.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd until the deadline; false when it passed first.
bool AwaitFd(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        using std::chrono::milliseconds;
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        pollfd p = {fd, events, 0};
        const int n = poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

bool XServerAnswers(SDL_Window* window, int ms) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    const XlibCalls& x = Xlib();
    if (!x.CanAsk()) return false;
    Display* d = info.info.x11.display;
    const Window w = info.info.x11.window;
    const int fd = ConnectionNumber(d);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // The question must not wait for room either.
    if (!AwaitFd(fd, POLLOUT, deadline)) return false;
    // One pixel of the window copied onto itself changes nothing, and the server answers
    // the copy with an event (graphics exposures are on in a new GC), not with a reply,
    // which only Xlib's waiting calls read.
    GC gc = x.CreateGC(d, w, 0, nullptr);
    if (!gc) return false;
    x.CopyArea(d, w, w, gc, 0, 0, 1, 1, 0, 0);
    x.FreeGC(d, gc);
    x.Flush(d);
    XEvent ev;
    // Each look reads what came without waiting for more.
    while (!x.CheckTypedWindowEvent(d, w, NoExpose, &ev) &&
           !x.CheckTypedWindowEvent(d, w, GraphicsExpose, &ev))
        if (!AwaitFd(fd, POLLIN, deadline)) return false;
    return true;
}
