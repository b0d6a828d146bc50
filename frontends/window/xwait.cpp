#include "frontends/window/xwait.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <cstring>

#include "frontends/window/xlib.h"
#include "machine/clock.h"
#include "machine/keysocket.h"
#include "machine/stop.h"

bool XWait::Open(SDL_Window* window) {
    Close();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0 || !Xlib().EventsQueued) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    display = info.info.x11.display;
    return true;
}

// Xlib moves what it read into its own queue before a flush or a reply returns, so that
// queue alone tells; asking Xlib to read on (QueuedAfterReading) would cost a read of the
// empty connection each time.
bool XWait::Queued() const {
    return display && Xlib().EventsQueued(static_cast<Display*>(display), QueuedAlready) > 0;
}

bool XHasRoom(int fd) {
    pollfd p = {fd, POLLOUT, 0};
    return poll(&p, 1, 0) != 0;
}

bool XWait::Writable() const {
    return !display || XHasRoom(ConnectionNumber(static_cast<Display*>(display)));
}

XWait::Woken XWait::Sleep(int ms, bool forRoom) const {
    Woken w;
    if (!display) return w;
    const short x = forRoom ? POLLOUT : POLLIN;
    // The alarm ends the sleep on time after a suspend, which the timeout sleeps through.
    pollfd fds[4] = {{ConnectionNumber(static_cast<Display*>(display)), x, 0},
                     {StopSignalFd(), POLLIN, 0},
                     {KeySocketFd(), POLLIN, 0},
                     {ms < 0 ? -1 : ClockAlarmFd(ClockElapsedUs() + ms * 1000LL), POLLIN, 0}};
    if (poll(fds, 4, ms) <= 0) return w;
    // A connection that broke is the pump's to find: Xlib ends the program there.
    w.x = fds[0].revents != 0;
    w.keys = fds[2].revents != 0;
    return w;
}
