/*
 * Start registers an event type, opens a pipe and starts a thread that sleeps in poll on the
 * signal descriptor and the pipe. A signal makes it push one SDL event and end; Stop writes to the
 * pipe instead and joins it.
 */
#include "frontends/window/signal_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "machine/stop.h"

namespace {

// The thread: everything it touches comes in by value.
void Watch(int stopFd, int quitFd, Uint32 event) {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {quitFd, POLLIN, 0}};
    int n;
    do n = poll(fds, 2, -1);
    while (n < 0 && errno == EINTR);
    // One wake-up is enough: the program ends after a signal.
    if (n > 0 && (fds[0].revents & POLLIN)) {
        SDL_Event ev{};
        ev.type = event;
        SDL_PushEvent(&ev);
    }
}

}  // namespace

void SignalWatch::Start() {
    const int stopFd = StopSignalFd();
    if (stopFd < 0) return;
    event = SDL_RegisterEvents(1);
    if (event == Uint32(-1)) return;
    if (pipe2(quit, O_CLOEXEC) != 0) {
        quit[0] = quit[1] = -1;
        return;
    }
    thread = new std::thread(Watch, stopFd, quit[0], event);
}

void SignalWatch::Stop() {
    if (!thread) return;
    const char c = 1;
    while (write(quit[1], &c, 1) < 0 && errno == EINTR) {}
    thread->join();
    delete thread;
    thread = nullptr;
    // Closed only after the join, so that the thread never polls a descriptor number already given
    // to something else.
    close(quit[0]);
    close(quit[1]);
    quit[0] = quit[1] = -1;
}
