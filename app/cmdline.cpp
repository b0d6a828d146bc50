// The command line: one table of options and at most one lap file, read without side
// effects.
#include "app/cmdline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/export_formats.h"
#include "app/send.h"
#include "frontends/terminal/graphics_mode.h"
#include "machine/utf8.h"
#include "machine/version.h"

namespace {

// What the options taken so far make of the command line.
struct Reading {
    CommandLine cl;
    bool lapFileGiven = false;
    bool Failed(const std::string& what) {
        cl.outcome = CommandLine::USAGE_ERROR;
        cl.error = what;
        return false;
    }
};

// Each returns false when the command line is wrong, or ends with this option.
bool SetFrontendKind(Reading& r, FrontendKind kind, const char* opt) {
    Options& o = r.cl.options;
    if (o.frontend != FE_DEFAULT && o.frontend != kind)
        return r.Failed(std::string("only one of --tty, --window and --script may be given: ") +
                        opt);
    o.frontend = kind;
    return true;
}

bool TakeHelp(Reading& r, const char*) {
    r.cl.outcome = CommandLine::HELP;
    return false;
}
bool TakeVersion(Reading& r, const char*) {
    r.cl.outcome = CommandLine::VERSION;
    return false;
}
bool TakeTty(Reading& r, const char*) { return SetFrontendKind(r, FE_TTY, "--tty"); }
bool TakeWindow(Reading& r, const char*) { return SetFrontendKind(r, FE_WINDOW, "--window"); }
bool TakeScript(Reading& r, const char* file) {
    if (!SetFrontendKind(r, FE_SCRIPT, "--script")) return false;
    r.cl.options.script = file;
    return true;
}
bool TakeRecord(Reading& r, const char* file) {
    r.cl.options.record = file;
    return true;
}
bool TakeGraphics(Reading& r, const char* mode) {
    TermGraphics known;
    if (!TermGraphicsOfName(mode, &known))
        return r.Failed(std::string("unknown graphics mode ") + mode);
    r.cl.options.graphics = mode;
    return true;
}
bool TakeExport(Reading& r, const char* format) {
    if (!ExportFormatNamed(format))
        return r.Failed(std::string("unknown export format ") + format);
    r.cl.options.exportFormat = format;
    return true;
}
bool TakeOutput(Reading& r, const char* file) {
    r.cl.options.output = file;
    return true;
}
bool TakeSend(Reading& r, const char* key) {
    r.cl.options.sendKey = SendKeyWord(key);
    if (!r.cl.options.sendKey) return r.Failed(std::string("unknown key ") + key);
    return true;
}

// One row an option, in the order of the help. An option with a value takes it as
// --name=VALUE or as the next argument.
struct OptionRow {
    const char* name;
    const char* shortName;          // as GNU programs take it, as in -h; null for none
    const char* value;              // what it takes, as the help shows it; null for none
    const char* help;
    bool (*take)(Reading& r, const char* value);
};

// The help fits a terminal of 80 columns; the options' help stands in a column after
// their names.
constexpr size_t HelpWidth = 79;
constexpr size_t ListWidth = 22;

// "csv|json|svg|png": the export formats, as the help shows them.
const std::string ExportValue = ExportFormatNames("|");

// "terminal view: auto, kitty, sixel, braille or text"
const std::string GraphicsHelp = std::string("terminal view: ") + TermGraphicsNames();

const OptionRow OptionTable[] = {
    {"--tty", nullptr, nullptr, "show the screen in this terminal (the default)", TakeTty},
    {"--window", nullptr, nullptr, "show the screen in a desktop window", TakeWindow},
    {"--script", nullptr, "FILE", "run headless: keys and clock from FILE, - for stdin",
     TakeScript},
    {"--graphics", nullptr, "MODE", GraphicsHelp.c_str(), TakeGraphics},
    {"--record", nullptr, "FILE", "record the keys and clicks as a timed script in FILE",
     TakeRecord},
    {"--export", nullptr, ExportValue.c_str(), "write LAPFILE's laps or their chart, then end",
     TakeExport},
    {"--output", nullptr, "FILE", "with --export: to FILE (whole or not at all)", TakeOutput},
    {"--send", nullptr, "KEY", "press KEY in the Tikko running on LAPFILE and end", TakeSend},
    {"--help", "-h", nullptr, "show this help and end", TakeHelp},
    {"--version", "-V", nullptr, "show the version and end", TakeVersion},
};

std::string Spelled(const OptionRow& o) {
    return o.value ? std::string(o.name) + " " + o.value : o.name;
}

// An option's name in the list of the help: "-h, --help", and the long ones lined up
// after where a short name stands.
std::string Listed(const OptionRow& o) {
    return (o.shortName ? std::string(o.shortName) + ", " : std::string(4, ' ')) + Spelled(o);
}

std::string HelpText() {
    // The synopsis, wrapped under its first word.
    std::string help = "usage: tikko", line = help;
    const size_t indent = line.size();
    auto add = [&](const std::string& word) {
        if (line.size() + 1 + word.size() > HelpWidth) {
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
    // Each option's help from the same column; a longer name has it on the next line.
    auto list = [&](const std::string& name, const char* text) {
        help += "  " + name;
        if (name.size() + 2 > ListWidth) help += "\n" + std::string(ListWidth + 2, ' ');
        else help += std::string(ListWidth - name.size(), ' ');
        help += std::string(text) + "\n";
    };
    for (const OptionRow& o : OptionTable) list(Listed(o), o.help);
    list("    LAPFILE", (std::string("the lap file (default: ") + Options().lapFile +
                           " in this directory)").c_str());
    help +=
        "\n"
        "An option's value may also follow an equals sign: --export=csv. A PNG is\n"
        "never written to a terminal: give --output FILE or redirect the output.\n"
        "\n"
        "--graphics auto (the default) draws pixels where the terminal can (kitty\n"
        "graphics or sixel), else braille, or text in a terminal too small for the\n"
        "braille; the environment variable TIKKO_GRAPHICS=MODE chooses the same way.\n"
        "Where no screen can be opened, KITGRAPH names a program that is run before\n"
        "one more try (and again at the end).\n"
        "\n"
        "Keys: Enter start, or split and stop; Space or F4 split; F3 start; F5 split and\n"
        "stop; F6 reset; F7 history; F1 info; S tone on/off; F10 exit (a running lap is\n"
        "split first). A click on a box of the key bar is its key. In the terminal, Esc\n"
        "then a digit within a second is an F-key: Esc 1 is F1, ..., Esc 0 is F10.\n"
        "\n"
        "--send KEY: split, start, stop, reset, exit, info, hist, or a key name of the\n"
        "scripts; the key is timed when that Tikko (in a terminal or a window) takes it.\n"
        "\n"
        "Script commands, one a line: clock YYYY-MM-DD HH:MM:SS.hh, wait SECONDS,\n"
        "key NAME, click X Y (a pixel of the 640 x 200 screen), snap FILE.png|FILE.pbm.\n"
        "\n"
        "Exit status: 0 done; 1 no screen could be opened, an export failed, or --send\n"
        "could not deliver the key; 2 a usage or script error; 3 laps that could not be\n"
        "saved (printed on standard error); 4 the lap file is in use by another Tikko;\n"
        "5 a snap or the record could not be written; 6 --send found no Tikko running\n"
        "on the lap file; 99 out of memory.\n"
        "The manual page, man tikko, tells more.\n";
    return help;
}

// A name as given, up to an equals sign: a long one or a short one.
const OptionRow* FindOption(const char* arg, size_t len) {
    for (const OptionRow& o : OptionTable)
        for (const char* name : {o.name, o.shortName})
            if (name && std::strlen(name) == len && !std::strncmp(name, arg, len)) return &o;
    return nullptr;
}

// Checks on the command line as a whole, after every option was taken: one small function
// each, called from CheckOptions.
bool CheckExport(Reading& r) {
    const Options& o = r.cl.options;
    if (o.exportFormat && o.frontend != FE_DEFAULT)
        return r.Failed("--export cannot be used with --tty, --window or --script");
    if (o.output && !o.exportFormat) return r.Failed("--output needs --export");
    return true;
}

bool CheckSend(Reading& r) {
    const Options& o = r.cl.options;
    if (o.sendKey && (o.exportFormat || o.frontend != FE_DEFAULT))
        return r.Failed("--send cannot be used with --export, --tty, --window or --script");
    return true;
}

bool CheckOptions(Reading& r) {
    return CheckExport(r) && CheckSend(r);
}

// Reads the arguments into `r`; false when they are wrong or end early.
bool ReadArguments(Reading& r, int n, char* const* v) {
    bool options = true;
    for (int k = 1; k < n; ++k) {
        const char* a = v[k];
        if (options && !std::strcmp(a, "--")) {
            options = false;
            continue;
        }
        // "-" alone is a name, as is everything after "--".
        if (!options || a[0] != '-' || a[1] == 0) {
            if (r.lapFileGiven)
                return r.Failed(std::string("unexpected argument ") + a +
                                " (only one lap file may be given)");
            r.cl.options.lapFile = a;
            r.lapFileGiven = true;
            continue;
        }
        const char* eq = std::strchr(a, '=');
        const size_t len = eq ? (size_t)(eq - a) : std::strlen(a);
        const OptionRow* o = FindOption(a, len);
        if (!o) return r.Failed("unknown option " + std::string(a, len));
        const char* value = nullptr;
        if (o->value) {
            if (eq) value = eq + 1;
            else if (k + 1 < n) value = v[++k];
            else return r.Failed(std::string("missing argument for ") + o->name);
        } else if (eq) {
            return r.Failed(std::string(a, len) + " takes no value");
        }
        if (!o->take(r, value)) return false;
    }
    return CheckOptions(r);
}

// One line, whatever the arguments it quotes hold.
void SayUsageError(const std::string& what) {
    std::fprintf(stderr, "tikko: %s; try 'tikko --help'\n", Utf8Shown(what).c_str());
}

}  // namespace

CommandLine ParseCommandLine(int argc, char* const* argv) {
    Reading r;
    ReadArguments(r, argc, argv);
    return r.cl;
}

int AnswerCommandLine(const CommandLine& cl) {
    switch (cl.outcome) {
    case CommandLine::HELP:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case CommandLine::VERSION:
        std::puts("tikko " TIKKO_VERSION);
        return 0;
    case CommandLine::USAGE_ERROR:
        SayUsageError(cl.error);
        return 2;
    case CommandLine::RUN:
        break;
    }
    return 0;
}

void UsageError(const std::string& what) {
    SayUsageError(what);
    std::exit(2);
}
