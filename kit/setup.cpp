// Start and end of graphics mode and the fatal exit. "Graphics services present" means the
// chosen front end could be opened.
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include "kit/kit.h"
#include "machine/frontend.h"
#include "machine/screen.h"

extern char** environ;

static bool GraphicsOpen = false;
static bool RanKitGraph = false;

// The program is run itself, never through a shell, so its name is only a name.
static void RunKitGraph(const char* prog) {
    char* argv[] = {const_cast<char*>(prog), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return;
    int status;
    while (waitpid(pid, &status, 0) < 0) {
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
    SetLineType(0xFFFF);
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

void FatalExit(const char* Msg, int ExitCode) {
    TextMode();
    std::fprintf(stderr, "Fatal error: %s\n", Msg);
    if (const char* note = FrontendNote()) std::fprintf(stderr, "%s\n", note);
    std::exit(ExitCode);
}
