// Signal handlers only set a flag and poke a pipe; the main loop does the work.
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include "machine/stop.h"

static volatile sig_atomic_t SignalStop = 0;
static int Requested = STOP_NONE;
static int Pipe[2] = {-1, -1};

static void OnSignal(int) {
    SignalStop = 1;
    if (Pipe[1] >= 0) {
        const char c = 1;
        ssize_t r = write(Pipe[1], &c, 1);
        (void)r;
    }
}

void IgnoreFileSizeSignal() {
    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}

// A handler that does nothing rather than SIG_IGN: a program started from here (KITGRAPH)
// gets the default back.
static void OnPipe(int) {}

void FailBrokenPipes() {
    struct sigaction broken = {};
    broken.sa_handler = OnPipe;
    sigemptyset(&broken.sa_mask);
    sigaction(SIGPIPE, &broken, nullptr);
}

// Every other signal whose default ends the program ends it as SIGTERM does, so that the
// terminal is put back and the running lap recorded; one that was ignored when the
// program started stays ignored. The crash signals are the terminal's (termsignals).
static void EndAsSigterm(const struct sigaction& sa) {
    int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGXCPU,
#ifdef SIGSTKFLT
                     SIGSTKFLT,
#endif
    };
    auto take = [&sa](int sig) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &sa, nullptr);
    };
    for (int sig : signals) take(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) take(sig);
}

void StopInstallSignals() {
    IgnoreFileSizeSignal();
    if (Pipe[0] < 0 && pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) < 0) Pipe[0] = Pipe[1] = -1;
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    EndAsSigterm(sa);
    FailBrokenPipes();
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // Ctrl-\ or kill -QUIT would otherwise end the program with the terminal left raw.
    sigaction(SIGQUIT, &sa, nullptr);
}

void RequestStop(int how) {
    if (Requested == STOP_NONE) Requested = how;
}

int StopRequest() {
    if (SignalStop && Requested == STOP_NONE) Requested = STOP_AS_F10;
    return Requested;
}

int StopSignalFd() { return Pipe[0]; }
