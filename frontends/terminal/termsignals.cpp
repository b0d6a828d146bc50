/*
 * Keeps the terminal recoverable across crashes, exits and job-control stops. Handlers can only
 * reach the static Reach, so normal code fills it in advance, and a crash or exit writes out the
 * saved text and then the saved modes. Wake signals do almost nothing in the handler: they write a
 * byte to a pipe, and a stop also sets a flag, which normal code later collects and acts on.
 */
#include "frontends/terminal/termsignals.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Everything a handler touches.
struct HandlerReach {
    int wakePipe[2] = {-1, -1};
    struct termios modes = {};
    volatile sig_atomic_t haveModes = 0;
    char restore[1024] = {};
    volatile sig_atomic_t restoreLen = 0;
    volatile sig_atomic_t restoreFd = STDOUT_FILENO;
    volatile sig_atomic_t restoreShared = 1;
    volatile sig_atomic_t stopWanted = 0;
    bool stopIgnored = false;
    bool exitHooked = false;
};

HandlerReach Reach;

// A terminal that does not read gets nothing: the handler never waits for it.
void PutBack() {
    const sig_atomic_t n = Reach.restoreLen;
    if (n > 0) {
        const int fd = Reach.restoreFd;
        const int flags = Reach.restoreShared ? fcntl(fd, F_GETFL) : -1;
        // O_NONBLOCK belongs to the open file description, which other processes may share, so the
        // old flags go back right after the write.
        if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        ssize_t r = write(fd, Reach.restore, (size_t)n);
        (void)r;
        if (flags >= 0) fcntl(fd, F_SETFL, flags);
    }
    if (Reach.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &Reach.modes);
}

void OnCrash(int sig) {
    PutBack();
    // The signal stays blocked while its handler runs, so the raised one takes effect on return
    // and the process dies of the original signal.
    signal(sig, SIG_DFL);
    raise(sig);
}

void Poke() {
    if (Reach.wakePipe[1] >= 0) {
        char c = 1;
        ssize_t r = write(Reach.wakePipe[1], &c, 1);
        (void)r;
    }
}

void OnWake(int) {
    // The handler may interrupt code between a failed call and its look at errno.
    const int saved = errno;
    Poke();
    errno = saved;
}

void OnStop(int) {
    const int saved = errno;
    // Set before the poke, so that whoever the pipe wakes finds the flag.
    Reach.stopWanted = 1;
    Poke();
    errno = saved;
}

// An exit that did not close the terminal (one that no path of the program takes today)
// still leaves it as it was.
void AtExit() {
    PutBack();
    TermForgetRestore();
}

}  // namespace

void TermCatchWakeSignals(TermSavedHandlers* saved) {
    if (pipe2(Reach.wakePipe, O_NONBLOCK | O_CLOEXEC) < 0)
        Reach.wakePipe[0] = Reach.wakePipe[1] = -1;
    struct sigaction sa = {};
    sa.sa_handler = OnWake;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &saved->winch);
    sigaction(SIGCONT, &sa, &saved->cont);
    Reach.stopWanted = 0;
    sigaction(SIGTSTP, nullptr, &saved->tstp);
    Reach.stopIgnored = saved->tstp.sa_handler == SIG_IGN;
    if (!Reach.stopIgnored) {
        sa.sa_handler = OnStop;
        sigaction(SIGTSTP, &sa, nullptr);
    }
}

void TermReleaseWakeSignals(const TermSavedHandlers& saved) {
    // Handlers go first, so that none pokes a descriptor already closed.
    sigaction(SIGWINCH, &saved.winch, nullptr);
    sigaction(SIGCONT, &saved.cont, nullptr);
    sigaction(SIGTSTP, &saved.tstp, nullptr);
    for (int& fd : Reach.wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int TermWakeFd() {
    return Reach.wakePipe[0];
}

void TermDrainWake() {
    char buf[64];
    // The read end is non-blocking, so an empty pipe ends the loop instead of hanging it.
    while (Reach.wakePipe[0] >= 0 && read(Reach.wakePipe[0], buf, sizeof buf) > 0) {
    }
}

bool TermTakeStop() {
    const bool wanted = Reach.stopWanted;
    Reach.stopWanted = 0;
    return wanted;
}

bool TermStopPossible() {
    return !Reach.stopIgnored && getsid(0) != getpid();
}

void TermStopNow() {
    Reach.stopWanted = 0;
    struct sigaction dfl = {}, ours;
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // OnStop would only set the flag again, so the default action stands in while the signal is
    // raised, and ours returns after the continue.
    sigaction(SIGTSTP, &dfl, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    Reach.stopWanted = 0;
}

void TermSaveModes() {
    // Cleared first, so a crash during the call does not apply half-filled modes.
    Reach.haveModes = 0;
    Reach.haveModes = tcgetattr(STDIN_FILENO, &Reach.modes) == 0;
}

void TermPutModesBack() {
    if (Reach.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &Reach.modes);
}

void TermCatchCrashes(TermSavedHandlers* saved) {
    // atexit hooks cannot be removed, so repeated opens register just one.
    if (!Reach.exitHooked) {
        Reach.exitHooked = true;
        std::atexit(AtExit);
    }
    struct sigaction sa = {};
    sa.sa_handler = OnCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (size_t k = 0; k < std::size(TermCrashSignals); k++)
        sigaction(TermCrashSignals[k], &sa, &saved->crash[k]);
}

void TermReleaseCrashes(const TermSavedHandlers& saved) {
    for (size_t k = 0; k < std::size(TermCrashSignals); k++)
        sigaction(TermCrashSignals[k], &saved.crash[k], nullptr);
}

void TermSetRestoreText(const std::string& text, int fd, bool shared) {
    const size_t n = std::min(text.size(), sizeof Reach.restore);
    // Length 0 hides the text while it is replaced; the new length comes last. A text of 1500
    // bytes is kept as its first 1024.
    Reach.restoreLen = 0;
    std::memcpy(Reach.restore, text.data(), n);
    Reach.restoreFd = fd;
    Reach.restoreShared = shared;
    Reach.restoreLen = (sig_atomic_t)n;
}

void TermForgetRestore() {
    // With both at 0, PutBack does nothing, so the exit hook leaves a closed terminal alone.
    Reach.restoreLen = 0;
    Reach.haveModes = 0;
}
