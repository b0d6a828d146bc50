// The command line: one table of options, at most one lap file, and the choice of the
// front end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "timer/cmdline.h"
#include "machine/clock.h"
#include "machine/dospath.h"
#include "machine/frontend.h"
#include "timer/record.h"
#include "kit/kit.h"
#include "machine/stop.h"
#include "machine/version.h"

// Turns argv into HostOptions and then into an installed front end. HostArgs walks the arguments
// once, finds each option in OptionTable and calls its row's take function, which stores the value
// in HostOptions or, for help and version, ends the process. CheckOptions then judges the
// combination, argv is cut down to the program name and lap file, and a front end is made unless
// an export was asked for. The stored strings are not copied: they point into argv or the
// environment. RefuseRecordOnLapFile reads HostOptions.record, so it has to run after HostArgs.
Options HostOptions;

namespace {

// Never returns, and callers rely on it: HostArgs uses the row pointer straight after reporting a
// null one.
[[noreturn]] void UsageError(const std::string& what) {
    std::fprintf(stderr, "tikko: %s; try 'tikko --help'\n", what.c_str());
    std::exit(2);
}

// Shared by --graphics and TIKKO_GRAPHICS, so both accept the same names. The match is exact:
// "Kitty" is refused.
bool IsGraphicsMode(const char* mode) {
    static const char* const modes[] = {"auto", "kitty", "sixel", "braille", "text"};
    for (const char* m : modes)
        if (!std::strcmp(mode, m)) return true;
    return false;
}

// FE_DEFAULT stands for "nothing chosen yet". Repeating the same option passes, while --tty
// --window stops at the second, when FE_TTY is found in place.
void SetFrontendKind(FrontendKind kind, const char* opt) {
    if (HostOptions.frontend != FE_DEFAULT && HostOptions.frontend != kind)
        UsageError(std::string("only one of --tty, --window and --script may be given: ") + opt);
    HostOptions.frontend = kind;
}

// Declared ahead because OptionTable names it and its body in turn walks OptionTable.
void TakeHelp(const char*);
void TakeVersion(const char*) {
    std::puts("tikko " TIKKO_VERSION);
    std::exit(0);
}
void TakeTty(const char*) { SetFrontendKind(FE_TTY, "--tty"); }
void TakeWindow(const char*) { SetFrontendKind(FE_WINDOW, "--window"); }
// A second --script passes the kind check, and its file replaces the first.
void TakeScript(const char* file) {
    SetFrontendKind(FE_SCRIPT, "--script");
    HostOptions.script = file;
}
void TakeRecord(const char* file) { HostOptions.record = file; }
void TakeGraphics(const char* mode) {
    if (!IsGraphicsMode(mode)) UsageError(std::string("unknown graphics mode ") + mode);
    HostOptions.graphics = mode;
}
// strcmp gives 0 on a match, so the condition holds only when the format is neither of the two.
void TakeExport(const char* format) {
    if (std::strcmp(format, "csv") && std::strcmp(format, "json"))
        UsageError(std::string("unknown export format ") + format);
    HostOptions.exportFormat = format;
}

// One row an option, in the order of the help. An option with a value takes it as
// --name=VALUE or as the next argument.
struct OptionRow {
    const char* name;
    const char* value;              // what it takes, as the help shows it; null for none
    const char* help;
    void (*take)(const char* value);
};

// Parsing, the synopsis and the option list all come from these rows, so a new option needs only a
// row and its take function.
const OptionRow OptionTable[] = {
    {"--tty", nullptr, "show the screen in this terminal (the default)", TakeTty},
    {"--window", nullptr, "show the screen in a desktop window", TakeWindow},
    {"--script", "FILE", "run headless: keys and clock from FILE, - for stdin", TakeScript},
    {"--graphics", "MODE",
     "terminal view: auto, kitty, sixel, braille or text",
     TakeGraphics},
    {"--record", "FILE", "write every key and click and its time to FILE as a script",
     TakeRecord},
    {"--export", "csv|json", "write the laps of LAPFILE to standard output and end",
     TakeExport},
    {"--help", nullptr, "show this help and end", TakeHelp},
    {"--version", nullptr, "show the version and end", TakeVersion},
};

std::string Spelled(const OptionRow& o) {
    return o.value ? std::string(o.name) + " " + o.value : o.name;
}

void TakeHelp(const char*) {
    // The synopsis, wrapped under its first word.
    std::string help = "usage: tikko", line = help;
    // Twelve columns, the length of "usage: tikko". With the blank that add puts before each word,
    // wrapped lines start under the first option.
    const size_t indent = line.size();
    auto add = [&](const std::string& word) {
        // Keeps a synopsis line within 79 columns. `line` mirrors only the current line, since
        // `help` holds all the text so far.
        if (line.size() + 1 + word.size() > 79) {
            help += "\n" + std::string(indent, ' ');
            line = std::string(indent, ' ');
        }
        help += " " + word;
        line += " " + word;
    };
    for (const OptionRow& o : OptionTable) add("[" + Spelled(o) + "]");
    add("[--]");
    add("[LAPFILE]");
    help += "\n\nA stopwatch and lap timer on an emulated palmtop screen.\n\n";
    size_t width = 0;
    // The longest spelling sets the column: "--export csv|json" has 17 characters, so each help
    // text starts after 2 + 17 + 2 = 21.
    for (const OptionRow& o : OptionTable) width = std::max(width, Spelled(o).size());
    for (const OptionRow& o : OptionTable) {
        const std::string s = Spelled(o);
        help += "  " + s + std::string(width + 2 - s.size(), ' ') + o.help + "\n";
    }
    // LAPFILE has 7 letters, so width - 5 blanks bring it to the same width + 2 as the rows above.
    help +=
        "  LAPFILE" + std::string(width - 5, ' ') +
        "the lap file (default TIKKO.DAT in the current directory)\n"
        "\n"
        "An option's value may also follow an equals sign: --export=csv.\n"
        "\n"
        "--graphics auto (the default) draws pixels where the terminal can (kitty graphics\n"
        "or sixel), else braille, or text in a terminal too small for the braille; the\n"
        "environment variable TIKKO_GRAPHICS=MODE chooses the same way.\n"
        "\n"
        "Keys: Enter start, or split and stop; Space or F4 split; F3 start; F5 split and\n"
        "stop; F6 reset; F7 history; F1 info; S tone on/off; F10 exit (a running lap is\n"
        "split first). A click on a box of the key bar is its key.\n"
        "\n"
        "Script commands, one a line: clock YYYY-MM-DD HH:MM:SS.hh, wait SECONDS, key NAME,\n"
        "click X Y (a pixel of the 640 x 200 screen), snap FILE.png|FILE.pbm.\n"
        "\n"
        "Exit status: 0 done; 1 no screen could be opened, or an export failed; 2 a usage\n"
        "or script error; 3 laps that could not be saved (printed on standard error);\n"
        "4 the lap file is in use by another Tikko; 5 a snap or the record could not be\n"
        "written; 99 out of memory.\n"
        "The manual page, man tikko, tells more.\n";
    std::fputs(help.c_str(), stdout);
    std::exit(0);
}

// `arg` may run on into "=VALUE", hence the explicit length. Comparing lengths first also rules
// out abbreviations: "--exp" finds nothing.
const OptionRow* FindOption(const char* arg, size_t len) {
    for (const OptionRow& o : OptionTable)
        if (std::strlen(o.name) == len && !std::strncmp(o.name, arg, len)) return &o;
    return nullptr;
}

// Checks on the command line as a whole, after every option was taken: one small function
// each, called from CheckOptions.
void CheckExport() {
    // An explicit --tty is refused too, although it opens the same front end as FE_DEFAULT; that
    // is why the two are separate values.
    if (HostOptions.exportFormat && HostOptions.frontend != FE_DEFAULT)
        UsageError("--export cannot be used with --tty, --window or --script");
}

void CheckOptions() {
    CheckExport();
}

}  // namespace

void HostArgs(int* argc, char*** argv) {
    const int n = *argc;
    char** v = *argv;
    char* lapFile = nullptr;
    bool options = true;
    // Options act in the order given, so --help ends the run before later arguments are looked at,
    // but an error ahead of it is reported first.
    for (int k = 1; k < n; ++k) {
        char* a = v[k];
        if (options && !std::strcmp(a, "--")) {
            options = false;
            continue;
        }
        // "-" alone is a name, as is everything after "--".
        if (!options || a[0] != '-' || a[1] == 0) {
            if (lapFile)
                UsageError(std::string("unexpected argument ") + a +
                           " (only one lap file may be given)");
            lapFile = a;
            continue;
        }
        // Only the first equals sign splits: "--export=csv" gives a name of 8 characters and the
        // value "csv", and "--record=a=b" the file "a=b".
        const char* eq = std::strchr(a, '=');
        const size_t len = eq ? (size_t)(eq - a) : std::strlen(a);
        const OptionRow* o = FindOption(a, len);
        if (!o) UsageError("unknown option " + std::string(a, len));
        const char* value = nullptr;
        if (o->value) {
            if (eq) value = eq + 1;
            else if (k + 1 < n) value = v[++k];
            else UsageError(std::string("missing argument for ") + o->name);
        } else if (eq) {
            UsageError(std::string(o->name) + " takes no value");
        }
        o->take(value);
    }
    HostOptions.lapFile = lapFile;
    CheckOptions();
    // What is left: the program name and the lap file.
    *argc = 1;
    // The slots are reused in place. For "tikko --tty A.DAT" argc becomes 2, v[1] is A.DAT and
    // v[2] the closing null.
    if (lapFile) v[(*argc)++] = lapFile;
    v[*argc] = nullptr;

    // An export only reads the lap file: no screen, no clock, no record.
    if (HostOptions.exportFormat) return;

    Frontend* fe = nullptr;
    switch (HostOptions.frontend) {
    // No ClockStartReal here, unlike the other two cases: the script brings its own clock.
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
            // An empty variable counts as unset. A bad one is fatal only here, so it does not
            // disturb --window, --script or a run with --graphics.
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
}

// The record is written over from the start: on the lap file, or on the backup of its last
// series, it would destroy laps.
void RefuseRecordOnLapFile(const char* lapFile) {
    // Null means that no --record was given.
    if (!HostOptions.record) return;
    const std::string lap = DosPath(lapFile);
    if (lap.empty()) return;
    if (SameFilePath(HostOptions.record, lap))
        UsageError(std::string("--record cannot write to the lap file: ") + HostOptions.record);
    // The suffix is added before DosPath translates the name, so the backup is looked for as
    // "TIKKO.DAT.bak" put through the same mapping as the lap file.
    if (SameFilePath(HostOptions.record, DosPath((std::string(lapFile) + ".bak").c_str())))
        UsageError(std::string("--record cannot write to the lap file's backup: ") + HostOptions.record);
}
