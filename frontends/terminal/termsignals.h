// What the terminal front end's handlers reach, apart from its object: a crash writes a
// text that puts the terminal back (ready before any crash can come, so that the handler
// only writes it) and restores the terminal's modes; SIGWINCH and SIGCONT poke a pipe,
// which the front end's wait watches; at exit, a terminal that was never closed is put
// back the same way. One small piece, safe to use from a signal handler.
#pragma once
#include <csignal>
#include <iterator>
#include <string>

constexpr int TermCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The handlers that were there before, put back on release.
struct TermSavedHandlers {
    struct sigaction winch = {}, cont = {};
    struct sigaction crash[std::size(TermCrashSignals)] = {};
};

// The pipe and the handlers of SIGWINCH and SIGCONT; before ncurses starts, so that it
// leaves resizing to us. After a stop (kill -TSTP, then fg) the shell has had the
// screen: SIGCONT pokes the pipe, so that the next frame is drawn whole.
void TermCatchResize(TermSavedHandlers* saved);
void TermReleaseResize(const TermSavedHandlers& saved);
// Readable after SIGWINCH or SIGCONT; -1 when there is no pipe.
int TermWakeFd();
// Empties the pipe.
void TermDrainWake();

// The terminal's modes from before, kept for every way out.
void TermSaveModes();
// Puts them back at once, without waiting for output to drain.
void TermPutModesBack();
// The handlers of the crash signals, and the exit hook.
void TermCatchCrashes(TermSavedHandlers* saved);
void TermReleaseCrashes(const TermSavedHandlers& saved);
// What a crash writes: set again whenever it changes (the view, the modes). The text is
// cut at 1 KB. It goes to `fd` without waiting; `shared`: that is standard output, made
// non-blocking for the write.
void TermSetRestoreText(const std::string& text, int fd, bool shared);
// The terminal was put back: nothing is left to restore.
void TermForgetRestore();
