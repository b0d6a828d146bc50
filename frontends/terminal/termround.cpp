#include "frontends/terminal/termround.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "frontends/terminal/termquery.h"
#include "machine/clock.h"
#include "machine/stop.h"

namespace {

// How long the round may wait for the terminal's answers. A terminal answers within a few
// milliseconds, a kitty window that has only just opened in about 200, a remote one
// within its round trip; one that never answers (rare: every terminal answers the device
// attributes) costs the start this once.
constexpr long long QueryDeadlineUs = 250000;

}  // namespace

bool TermQueryRound(TermReader* reader, TermWriter* writer,
                    const std::function<void(const std::vector<TermToken>&)>& typed) {
    TermWriterSend(writer, TermQueryText());
    // The answers may come slowly, byte by byte: the reader waits for each whole.
    TermReadAwait(reader, TR_DEVICE_ATTRIBUTES, ClockElapsedUs());
    const long long deadline = ClockElapsedUs() + QueryDeadlineUs;
    std::vector<TermToken> tokens;
    while (!reader->answers.done && StopRequest() == STOP_NONE) {
        const long long now = ClockElapsedUs();
        if (now >= deadline) break;
        const long long us = deadline - now;
        struct timespec ts = {(time_t)(us / 1000000), (long)(us % 1000000 * 1000)};
        // A terminal that does not read yet gets the queries when it does.
        struct pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                                {StopSignalFd(), POLLIN, 0},
                                {TermWriterFd(*writer), POLLOUT, 0}};
        if (TermWriterIdle(*writer)) fds[2].fd = -1;
        const int r = ppoll(fds, 3, &ts, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (fds[2].revents) TermWriterFlush(writer);
        if (r <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ||
            (fds[1].revents & POLLIN))
            continue;
        unsigned char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            break;
        }
        tokens.clear();
        TermRead(reader, buf, (size_t)n, ClockElapsedUs(), &tokens);
        typed(tokens);
    }
    return reader->answers.done;
}
