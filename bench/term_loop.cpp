// A peer for the terminal's figures, the twin of x11_loop: the least a program does that
// shows a running time in its terminal. 50 times a second, on slots of 20 ms, it writes 12
// bytes ("\rHH:MM:SS.hh") to standard output in one write, sleeping in poll() on standard
// input between them. Its CPU, and the terminal's beside it, are what any program pays on
// this machine for 50 frames a second; bench/termsystem.py runs it. Space pauses and
// resumes the frames, q ends it.
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

long long NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

}  // namespace

int main() {
    termios saved{};
    const bool tty = tcgetattr(0, &saved) == 0;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    bool running = true;
    long long next = NowUs();
    for (;;) {
        const long long now = NowUs();
        if (running && now >= next) {
            const time_t sec = time(nullptr);
            tm local;
            localtime_r(&sec, &local);
            char text[16];
            const int n = std::snprintf(text, sizeof text, "\r%02d:%02d:%02d.%02d", local.tm_hour,
                                        local.tm_min, local.tm_sec, int(now / 10000 % 100));
            if (write(1, text, (size_t)n) < 0) break;
            next = now + 20000 - now % 20000;
        }
        pollfd fd = {0, POLLIN, 0};
        const int ms = running ? int((next - NowUs() + 999) / 1000) : -1;
        if (poll(&fd, 1, running && ms < 0 ? 0 : ms) > 0) {
            char c;
            if (read(0, &c, 1) != 1 || c == 'q') break;
            if (c == ' ') running = !running;
        }
    }
    if (tty) tcsetattr(0, TCSANOW, &saved);
    return 0;
}
