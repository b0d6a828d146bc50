// The command line: options (anywhere before "--") and at most one lap file, read without
// doing anything; app/start.h starts what they ask for.
#pragma once
#include <string>

enum FrontendKind { FE_DEFAULT, FE_TTY, FE_WINDOW, FE_SCRIPT };

struct Options {
    FrontendKind frontend = FE_DEFAULT;
    const char* script = nullptr;
    const char* record = nullptr;
    const char* exportFormat = nullptr;
    const char* output = nullptr;       // --output: the export's file; null for stdout
    // The lap file: the operand, else the default in the current directory. The timer's
    // `filnam` is set from it, and everything else takes it from here.
    const char* lapFile = "TIKKO.DAT";
    // How the terminal shows the screen: auto, kitty, sixel, braille or text; null when
    // --graphics was not given.
    const char* graphics = nullptr;
    unsigned short sendKey = 0;         // --send: the key word; 0 when not given
};

// What a command line asks for. The options point into the arguments, the default lap
// file aside.
struct CommandLine {
    enum Outcome { RUN, HELP, VERSION, USAGE_ERROR } outcome = RUN;
    Options options;
    // USAGE_ERROR: what is wrong, as in "unknown option --bogus".
    std::string error;
};

// Reads argv[1] to argv[argc - 1] and nothing else: no output, no exit, no environment.
// The first --help, --version or error ends the reading.
CommandLine ParseCommandLine(int argc, char* const* argv);

// Prints what a command line that does not run asks for (the help, the version, or the
// usage error in one line that points to --help) and returns the exit status, 0 or 2.
int AnswerCommandLine(const CommandLine& cl);

// The usage error's line on standard error, and the exit with status 2.
[[noreturn]] void UsageError(const std::string& what);
