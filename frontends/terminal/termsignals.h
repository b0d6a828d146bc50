// What the terminal front end's handlers reach, apart from its object: a crash writes a
// text that puts the terminal back (ready before any crash can come, so that the handler
// only writes it) and restores the terminal's modes; SIGWINCH, SIGCONT and SIGTSTP poke a
// pipe, which the front end's wait watches; at exit, a terminal that was never closed is
// put back the same way. One small piece, safe to use from a signal handler.
#pragma once
#include <csignal>
#include <iterator>
#include <string>

constexpr int TermCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The handlers that were there before, put back on release.
struct TermSavedHandlers {
    struct sigaction winch = {}, cont = {}, tstp = {};
    struct sigaction crash[std::size(TermCrashSignals)] = {};
};

// The pipe and the handlers of SIGWINCH, SIGCONT and SIGTSTP, set before the terminal is
// set up. After a stop (Ctrl-Z or kill -TSTP, then fg) the shell has had the screen:
// SIGCONT pokes the pipe, so that the next frame is drawn whole. A SIGTSTP that was ignored when the program started stays ignored.
void TermCatchWakeSignals(TermSavedHandlers* saved);
void TermReleaseWakeSignals(const TermSavedHandlers& saved);
// Readable after SIGWINCH, SIGCONT or SIGTSTP; -1 when there is no pipe.
int TermWakeFd();
// Empties the pipe.
void TermDrainWake();

// SIGTSTP came (forgotten once asked): the front end puts the terminal back and then
// stops (TermStopNow).
bool TermTakeStop();
// Whether a stop can be undone: SIGTSTP is not ignored, and the program is not the
// leader of its own session (no shell there runs jobs, and the system would not stop it).
bool TermStopPossible();
// Stops the program as SIGTSTP does by default; returns once it is continued.
void TermStopNow();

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
