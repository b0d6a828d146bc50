// Start and end of graphics mode and the fatal exit. "Graphics services present" means the
// chosen front end could be opened.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include "kit/kit.h"
#include "machine/frontend.h"
#include "machine/screen.h"
#include "machine/stop.h"

extern char** environ;

static bool GraphicsOpen = false;
static bool RanKitGraph = false;

// The program is run itself, never through a shell, so its name is only a name. Its end is
// waited for, but a signal that ends Tikko ends the wait too: a program that never ends
// must not keep Tikko from ending. With SIGCHLD ignored the system reaps the child itself
// and the wait fails with ECHILD once it is gone, which ends the wait as well.
static void RunKitGraph(const char* prog) {
    char* argv[] = {const_cast<char*>(prog), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return;
    int pause = 1;
    for (;;) {
        int status;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return;
        if (StopRequest() != STOP_NONE) return;
        // The stop pipe wakes the wait at once; the pause only bounds how late the end
        // of the program is seen (1 ms at first, at most 100 ms).
        struct pollfd fd = {StopSignalFd(), POLLIN, 0};
        poll(&fd, 1, pause);
        pause = pause < 100 ? pause * 2 : 100;
    }
}

static bool OpenGraphics() {
    Frontend* fe = CurrentFrontend();
    return fe && fe->Open();
}

int KitInit(int Graphics) {
    bool present = false;
    if (Graphics) {
        present = OpenGraphics();
        const char* prog = std::getenv("KITGRAPH");
        if (!present && prog && *prog) {
            RunKitGraph(prog);
            RanKitGraph = true;
            present = OpenGraphics();
        }
    }
    if (Graphics) {
        ScreenClear();
        if (!present) return 0;
        GraphicsOpen = true;
    }
    SetColor(KIT_INK);
    SetRule(RULE_REPLACE);
    SetLineType(LINE_SOLID);
    SelectFont(FONT_10X11);
    SetPos(0, 0);
    return 1;
}

static void TextMode() {
    if (!GraphicsOpen) return;
    GraphicsOpen = false;
    if (Frontend* fe = CurrentFrontend()) fe->Close();
}

void KitDeInit(int Text) {
    if (Text) TextMode();
    const char* prog = std::getenv("KITGRAPH");
    if (RanKitGraph && prog && *prog) RunKitGraph(prog);
}

// The front end's reason comes first, so that a reader meets the cause before the
// palmtop's own words for it.
void FatalExit(const char* Msg, int ExitCode) {
    TextMode();
    if (const char* note = FrontendNote()) std::fprintf(stderr, "%s\n", note);
    std::fprintf(stderr, "Fatal error: %s\n", Msg);
    std::exit(ExitCode);
}
