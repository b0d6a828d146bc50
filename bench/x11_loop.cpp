// A peer for the window's figures: the least an X client does that shows 50 frames a
// second. It opens a window of 1280 x 400, and 50 times a second fills three small
// rectangles in it (as many pixels as the running watch's digits) and flushes, sleeping in
// poll() on the X connection between frames. Its CPU, and the X server's beside it, are
// what any program pays on this machine for 50 frames a second; bench/whole.py runs it.
// Space pauses and resumes the frames (as Enter does the watch), q ends it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <time.h>

#include <cstdio>

namespace {

long long NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

}  // namespace

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x11_loop: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 1280, 400, 0,
                                   BlackPixel(d, screen), WhitePixel(d, screen));
    XStoreName(d, w, "x11_loop");
    XSelectInput(d, w, KeyPressMask | ExposureMask);
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    bool running = false;
    long long next = NowUs();
    unsigned frame = 0;
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type != KeyPress) continue;
            const KeySym k = XLookupKeysym(&ev.xkey, 0);
            if (k == XK_q) return 0;
            if (k == XK_space) running = !running;
        }
        const long long now = NowUs();
        if (running && now >= next) {
            ++frame;
            XSetForeground(d, gc, frame & 1 ? BlackPixel(d, screen) : WhitePixel(d, screen));
            for (int k = 0; k < 3; ++k) XFillRectangle(d, w, gc, 860 + k * 40, 72, 32, 24);
            XFlush(d);
            next = now + 20000 - now % 20000;
        }
        pollfd fd = {ConnectionNumber(d), POLLIN, 0};
        const int ms = running ? int((next - NowUs() + 999) / 1000) : -1;
        poll(&fd, 1, ms < 0 && running ? 0 : ms);
    }
}
