#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "timer/cmdline.h"
#include "machine/clock.h"
#include "machine/frontend.h"
#include "timer/record.h"
#include "kit/kit.h"
#include "machine/stop.h"
#include "machine/version.h"

Options HostOptions;

static const char Usage[] =
    "usage: tikko [--tty | --window | --script FILE] [--graphics MODE] [--record FILE]\n"
    "             [--export csv|json] [--help] [--version] [--] [LAPFILE]\n"
    "\n"
    "A stopwatch and lap timer on an emulated palmtop screen.\n"
    "\n"
    "  --tty          show the screen in this terminal (the default)\n"
    "  --window       show the screen in a desktop window\n"
    "  --script FILE  run headless: keys and clock come from FILE (- for standard input)\n"
    "  --graphics MODE\n"
    "                 how the terminal shows the screen: auto (the default: pixels where\n"
    "                 the terminal draws them, else braille), kitty, sixel, braille or\n"
    "                 text; the environment variable TIKKO_GRAPHICS=MODE does the same\n"
    "  --record FILE  write every key and its time to FILE as a script\n"
    "  --export FMT   write the laps of LAPFILE to standard output as csv or json\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "  LAPFILE        the lap file (default TIKKO.DAT in the current directory)\n"
    "\n"
    "Keys: Enter start/stop, Space split, S tone on/off, F1 info, F3 start, F4 split,\n"
    "F5 stop, F6 reset, F7 history, F10 exit.\n";

void PrintUsage(bool toStderr) {
    std::fputs(Usage, toStderr ? stderr : stdout);
}

[[noreturn]] static void UsageError(const char* what, const char* arg) {
    std::fprintf(stderr, "tikko: %s%s%s\n", what, arg ? " " : "", arg ? arg : "");
    PrintUsage(true);
    std::exit(2);
}

static bool IsGraphicsMode(const char* mode) {
    static const char* const modes[] = {"auto", "kitty", "sixel", "braille", "text"};
    for (const char* m : modes)
        if (!std::strcmp(mode, m)) return true;
    return false;
}

static void SetFrontendKind(FrontendKind kind, const char* opt) {
    if (HostOptions.frontend != FE_DEFAULT && HostOptions.frontend != kind)
        UsageError("only one of --tty, --window and --script may be given:", opt);
    HostOptions.frontend = kind;
}

void HostArgs(int* argc, char*** argv) {
    int n = *argc;
    char** v = *argv;
    int k = 1;
    for (; k < n; ++k) {
        const char* a = v[k];
        if (std::strcmp(a, "--") == 0) {
            ++k;
            break;
        }
        if (a[0] != '-' || a[1] == 0) break;
        auto needArg = [&](const char* opt) -> const char* {
            if (k + 1 >= n) UsageError("missing argument for", opt);
            return v[++k];
        };
        if (!std::strcmp(a, "--help")) {
            PrintUsage(false);
            std::exit(0);
        } else if (!std::strcmp(a, "--version")) {
            std::puts("tikko " TIKKO_VERSION);
            std::exit(0);
        } else if (!std::strcmp(a, "--tty")) {
            SetFrontendKind(FE_TTY, a);
        } else if (!std::strcmp(a, "--window")) {
            SetFrontendKind(FE_WINDOW, a);
        } else if (!std::strcmp(a, "--script")) {
            SetFrontendKind(FE_SCRIPT, a);
            HostOptions.script = needArg(a);
        } else if (!std::strcmp(a, "--graphics")) {
            const char* m = HostOptions.graphics = needArg(a);
            if (!IsGraphicsMode(m)) UsageError("unknown graphics mode", m);
        } else if (!std::strcmp(a, "--record")) {
            HostOptions.record = needArg(a);
        } else if (!std::strcmp(a, "--export")) {
            const char* f = HostOptions.exportFormat = needArg(a);
            if (std::strcmp(f, "csv") && std::strcmp(f, "json"))
                UsageError("unknown export format", f);
        } else {
            UsageError("unknown option", a);
        }
    }
    // What is left: the program name and the operands.
    v[k - 1] = v[0];
    *argv = v + k - 1;
    *argc = n - k + 1;
    // An export only reads the lap file: no screen, no clock, no record.
    if (HostOptions.exportFormat) {
        if (HostOptions.frontend != FE_DEFAULT)
            UsageError("--export cannot be used with --tty, --window or --script", nullptr);
        return;
    }

    Frontend* fe = nullptr;
    switch (HostOptions.frontend) {
    case FE_SCRIPT:
        fe = LoadScriptFrontend(HostOptions.script);
        break;
    case FE_WINDOW:
        ClockStartReal();
        fe = MakeWindowFrontend();
        if (!fe) {
            std::fputs("tikko: this build has no window support\n", stderr);
            std::exit(2);
        }
        break;
    default:
        // The option wins over the environment.
        if (!HostOptions.graphics) {
            const char* env = std::getenv("TIKKO_GRAPHICS");
            if (env && *env) {
                if (!IsGraphicsMode(env)) {
                    std::fprintf(stderr, "tikko: unknown graphics mode %s in TIKKO_GRAPHICS "
                                         "(auto, kitty, sixel, braille or text)\n", env);
                    std::exit(2);
                }
                HostOptions.graphics = env;
            }
        }
        ClockStartReal();
        fe = MakeTerminalFrontend(HostOptions.graphics);
        break;
    }
    SetFrontend(fe);
    StopInstallSignals();
    if (HostOptions.record) {
        RecordOpen(HostOptions.record);
        pKitKeyRead = RecordKey;
    }
}
