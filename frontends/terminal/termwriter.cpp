/*
 * Queues text for the terminal and writes as much of it as the descriptor takes. TermWriterSend
 * appends to `pending` and flushes; `done` counts the bytes already written. The buffer is emptied
 * only once all of it went, so the written part stays there for TermWriterLeftOpen and
 * TermWriterDrop to judge. TermWriterOpen must come first: while `fd` is -1, a send is ignored.
 */
#include "frontends/terminal/termwriter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/clock.h"

namespace {

// CAN ends any control sequence a cut left open; ST then ends a string (a picture's data),
// in which some terminals take CAN for data. Both are nothing on their own.
constexpr const char CutEnd[] = "\x18\x1b\\";

// The same terminal: a reopened name could lead elsewhere.
bool SameDevice(int a, int b) {
    struct stat sa, sb;
    // `st_rdev` names the terminal itself; `st_dev` would only name the file system that holds the
    // node.
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
           sa.st_rdev == sb.st_rdev;
}

ssize_t WriteSome(const TermWriter& w, const char* p, size_t n) {
    int flags = 0;
    if (!w.own) {
        flags = fcntl(w.fd, F_GETFL);
        if (flags >= 0) fcntl(w.fd, F_SETFL, flags | O_NONBLOCK);
    }
    ssize_t r;
    do r = write(w.fd, p, n);
    while (r < 0 && errno == EINTR);
    // Putting the flags back may change errno, by which TermWriterFlush tells a full terminal from
    // a lost one.
    const int saved = errno;
    if (!w.own && flags >= 0) fcntl(w.fd, F_SETFL, flags);
    errno = saved;
    return r;
}

}  // namespace

void TermWriterOpen(TermWriter* w) {
    TermWriterClose(w);
    const char* name = ttyname(STDOUT_FILENO);
    int fd = name ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0 && !SameDevice(fd, STDOUT_FILENO)) {
        close(fd);
        fd = -1;
    }
    w->own = fd >= 0;
    w->fd = w->own ? fd : STDOUT_FILENO;
}

void TermWriterClose(TermWriter* w) {
    // Standard output, when borrowed, stays open.
    if (w->own && w->fd >= 0) close(w->fd);
    *w = TermWriter{};
}

bool TermWriterFlush(TermWriter* w) {
    while (w->done < w->pending.size() && !w->gone && w->fd >= 0) {
        const ssize_t n = WriteSome(*w, w->pending.data() + w->done, w->pending.size() - w->done);
        if (n > 0) {
            w->done += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EAGAIN) break;
        // The terminal went away (EIO after a hang-up): the input side ends the program.
        w->gone = true;
    }
    // A lost terminal's text is discarded too, so that TermWriterDrain ends instead of polling on.
    if (w->gone || w->done >= w->pending.size()) {
        w->pending.clear();
        w->done = 0;
    }
    return w->pending.empty();
}

void TermWriterSend(TermWriter* w, const std::string& text) {
    if (w->gone || w->fd < 0) return;
    w->pending += text;
    TermWriterFlush(w);
}

bool TermWriterIdle(const TermWriter& w) {
    return w.pending.empty();
}

int TermWriterFd(const TermWriter& w) {
    return w.fd;
}

bool TermWriterDrain(TermWriter* w, long long untilUs) {
    while (!TermWriterFlush(w)) {
        const long long left = untilUs - ClockElapsedUs();
        if (left <= 0) return false;
        struct pollfd p = {w->fd, POLLOUT, 0};
        // Rounded up, so 1 to 1000 us left waits 1 ms; a wait of 0 would spin.
        const int ms = (int)std::max(1LL, (left + 999) / 1000);
        if (poll(&p, 1, ms) < 0 && errno != EINTR) return false;
    }
    return true;
}

bool TermWriterLeftOpen(const TermWriter& w, const char* open, const char* close) {
    const std::string_view sent(w.pending.data(), w.done);
    // The last of each counts: open, close, open gives true. Ask before TermWriterDrop, which
    // clears the text.
    const size_t o = sent.rfind(open), c = sent.rfind(close);
    return o != std::string_view::npos && (c == std::string_view::npos || c < o);
}

void TermWriterDrop(TermWriter* w) {
    // With 4 of 10 bytes written the text is cut; with none written, nothing was begun. CutEnd
    // then waits for the next flush, so the writer is not idle yet.
    const bool cut = w->done > 0 && w->done < w->pending.size();
    w->pending.clear();
    w->done = 0;
    if (cut) w->pending = CutEnd;
}

bool TermWriterShared(const TermWriter& w) {
    return !w.own;
}
