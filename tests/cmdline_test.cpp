// The command line, as users and other tools call it.
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <vector>
#include "app/cmdline.h"
#include "machine/version.h"
#include "tests/scriptrun.h"

namespace {

// What ParseCommandLine made of a command line, in one line, so that a table row shows it.
std::string Described(const CommandLine& cl) {
    switch (cl.outcome) {
    case CommandLine::HELP: return "help";
    case CommandLine::VERSION: return "version";
    case CommandLine::USAGE_ERROR: return "error: " + cl.error;
    case CommandLine::RUN: break;
    }
    const Options& o = cl.options;
    static const char* const kinds[] = {"default", "tty", "window", "script"};
    std::ostringstream out;
    auto field = [&](const char* name, const char* value) {
        if (value) out << " " << name << "=" << value;
    };
    out << "run " << kinds[o.frontend];
    field("script", o.script);
    field("record", o.record);
    field("export", o.exportFormat);
    field("output", o.output);
    field("graphics", o.graphics);
    field("lapfile", o.lapFile);
    return out.str();
}

// The options point into `args`, which outlive the result.
CommandLine Parse(std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>("tikko")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ParseCommandLine(int(argv.size()) - 1, argv.data());
}

// The parse alone: what each command line asks for, with nothing run and nothing printed.
TEST(ParseCommandLine, ATableOfCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* result;
    } cases[] = {
        // The lap file is resolved here, the default included.
        {{}, "run default lapfile=TIKKO.DAT"},
        {{"A.DAT"}, "run default lapfile=A.DAT"},
        {{"--tty", "A.DAT"}, "run tty lapfile=A.DAT"},
        {{"--tty", "--tty"}, "run tty lapfile=TIKKO.DAT"},
        {{"A.DAT", "--window"}, "run window lapfile=A.DAT"},
        {{"--script", "s.txt"}, "run script script=s.txt lapfile=TIKKO.DAT"},
        {{"--script=s.txt", "--record=r.txt"},
          "run script script=s.txt record=r.txt lapfile=TIKKO.DAT"},
        {{"--script", "-"}, "run script script=- lapfile=TIKKO.DAT"},
        // A value that begins with a dash is still the value; an empty one is a value.
        {{"--record", "--rec.txt"}, "run default record=--rec.txt lapfile=TIKKO.DAT"},
        {{"--record="}, "run default record= lapfile=TIKKO.DAT"},
        {{"--graphics", "braille"}, "run default graphics=braille lapfile=TIKKO.DAT"},
        {{"--graphics=text", "--tty"}, "run tty graphics=text lapfile=TIKKO.DAT"},
        {{"--export", "json", "laps.dat"}, "run default export=json lapfile=laps.dat"},
        {{"laps.dat", "--export=csv"}, "run default export=csv lapfile=laps.dat"},
        {{"--export=png", "--output", "c.png"},
          "run default export=png output=c.png lapfile=TIKKO.DAT"},
        {{"--output=c.svg", "--export", "svg"},
          "run default export=svg output=c.svg lapfile=TIKKO.DAT"},
        // "-" and all after "--" are names.
        {{"-"}, "run default lapfile=-"},
        {{"--", "--odd-name"}, "run default lapfile=--odd-name"},
        {{"--tty", "--", "-x"}, "run tty lapfile=-x"},
        // The first --help or --version ends the reading, whatever follows.
        {{"--help"}, "help"},
        {{"--help", "--bogus"}, "help"},
        {{"-h"}, "help"},
        {{"A.DAT", "-h", "--tty=yes"}, "help"},
        {{"--version"}, "version"},
        {{"-V"}, "version"},
        {{"-V", "-h"}, "version"},
        {{"--version", "--help"}, "version"},
        {{"--export=csv", "--version", "--tty"}, "version"},
        {{"--bogus", "--help"}, "error: unknown option --bogus"},
        {{"--bogus=1"}, "error: unknown option --bogus"},
        {{"-x"}, "error: unknown option -x"},
        // The short names are those of GNU programs, in that case only.
        {{"-v"}, "error: unknown option -v"},
        {{"-H"}, "error: unknown option -H"},
        {{"-help"}, "error: unknown option -help"},
        {{"-h=me"}, "error: -h takes no value"},
        {{"--scr", "s.txt"}, "error: unknown option --scr"},
        {{"--script"}, "error: missing argument for --script"},
        {{"--tty=yes"}, "error: --tty takes no value"},
        {{"--help=me"}, "error: --help takes no value"},
        {{"--window", "--tty"},
         "error: only one of --tty, --window and --script may be given: --tty"},
        {{"--graphics", "pixels"}, "error: unknown graphics mode pixels"},
        {{"--graphics=Kitty"}, "error: unknown graphics mode Kitty"},
        {{"--export=xml"}, "error: unknown export format xml"},
        {{"--output", "c.png"}, "error: --output needs --export"},
        {{"--export", "csv", "--tty"},
         "error: --export cannot be used with --tty, --window or --script"},
        {{"A.DAT", "B.DAT"},
         "error: unexpected argument B.DAT (only one lap file may be given)"},
        {{"--", "A.DAT", "--tty"},
         "error: unexpected argument --tty (only one lap file may be given)"},
    };
    for (Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        EXPECT_EQ(Described(Parse(c.args)), c.result) << "tikko" << line;
    }
}

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

const char TryHelp[] = "; try 'tikko --help'\n";

TEST(CommandLine, HelpAndVersion) {
    const TempDir d;
    for (const char* ask : {"--help", "-h"}) {
        const TikkoRun help = RunTikkoArgs(d, ask);
        EXPECT_EQ(help.status, 0) << ask;
        EXPECT_EQ(help.err, "") << ask;
        EXPECT_EQ(FirstLine(help.out).rfind("usage: tikko [--tty] [--window] ", 0), 0u)
            << help.out;
        // Every option has its line, the short names first as GNU programs list them, and
        // the synopsis shows each.
        for (const char* opt : {"    --tty", "    --window", "    --script FILE",
                                "    --graphics MODE", "    --record FILE",
                                "    --export csv|json|svg|png", "    --output FILE",
                                "    --send KEY", "-h, --help",
                                "-V, --version", "    LAPFILE"}) {
            // Its help after two blanks, or on the next line under a long name.
            const size_t at = help.out.find(std::string("\n  ") + opt);
            ASSERT_NE(at, std::string::npos) << opt;
            const std::string after = help.out.substr(at + 3 + std::strlen(opt), 2);
            EXPECT_TRUE(after == "  " || after[0] == '\n') << opt;
            const std::string name = std::string(opt).substr(4);
            if (name != "LAPFILE") {
                EXPECT_NE(help.out.find("[" + name + "]"), std::string::npos) << opt;
            }
        }
        EXPECT_NE(help.out.find("KITGRAPH"), std::string::npos);
        // It fits a terminal of 80 columns, every line.
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line;
    }
    for (const char* ask : {"--version", "-V"}) {
        const TikkoRun version = RunTikkoArgs(d, ask);
        EXPECT_EQ(version.status, 0) << ask;
        EXPECT_EQ(version.out, "tikko " TIKKO_VERSION "\n") << ask;
        EXPECT_EQ(version.err, "") << ask;
    }
}

// A usage error is one line on standard error that points to --help, exit status 2; the
// help itself is not printed and nothing is run.
TEST(CommandLine, UsageErrorsAreOneLine) {
    const TempDir d;
    WriteFile(d + "/s.txt", "key F3\nwait 1\nkey F10\n");
    struct Case {
        const char* args;
        const char* err;        // without the pointer to --help
    } cases[] = {
        {"--bogus", "tikko: unknown option --bogus"},
        {"--bogus=1", "tikko: unknown option --bogus"},
        {"-x", "tikko: unknown option -x"},
        {"--scr s.txt", "tikko: unknown option --scr"},
        {"--script", "tikko: missing argument for --script"},
        {"--record", "tikko: missing argument for --record"},
        {"--script s.txt --export", "tikko: missing argument for --export"},
        {"--tty=yes", "tikko: --tty takes no value"},
        {"--help=me", "tikko: --help takes no value"},
        {"--tty --script x", "tikko: only one of --tty, --window and --script may be given: --script"},
        {"--window=x", "tikko: --window takes no value"},
        {"--export=xml", "tikko: unknown export format xml"},
        // One lap file at most, wherever the options stand.
        {"A.DAT B.DAT", "tikko: unexpected argument B.DAT (only one lap file may be given)"},
        {"--script s.txt A.DAT B.DAT",
         "tikko: unexpected argument B.DAT (only one lap file may be given)"},
        {"-- A.DAT --tty", "tikko: unexpected argument --tty (only one lap file may be given)"},
        {"--export=csv A.DAT B.DAT",
         "tikko: unexpected argument B.DAT (only one lap file may be given)"},
        {"--graphics", "tikko: missing argument for --graphics"},
        {"--graphics pixels", "tikko: unknown graphics mode pixels"},
        {"--graphics=Kitty", "tikko: unknown graphics mode Kitty"},
        {"--send", "tikko: missing argument for --send"},
        {"--send splits", "tikko: unknown key splits"},
        {"--send=0x0000 A.DAT", "tikko: unknown key 0x0000"},
        {"--send split --export csv",
         "tikko: --send cannot be used with --export, --tty, --window or --script"},
        {"--window --send split",
         "tikko: --send cannot be used with --export, --tty, --window or --script"},
        // What the arguments hold never breaks the line or reaches the terminal raw.
        {"--send 'a\nb'", "tikko: unknown key a\\nb"},
        {"'--bogus\x1b[2J'", "tikko: unknown option --bogus\\e[2J"},
        {"--graphics '\t\xc2\x9b\xff\xc3\xa9'",
         "tikko: unknown graphics mode \\t\\xc2\\x9b\\xff\xc3\xa9"},
        {"--script s.txt --record 'a\rb' 'a\rb'",
         "tikko: --record cannot write to the lap file: a\\rb"},
    };
    for (const Case& c : cases) {
        const TikkoRun r = RunTikkoArgs(d, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, std::string(c.err) + TryHelp) << c.args;
        EXPECT_EQ(ReadFile(d + "/A.DAT"), "") << c.args;
        EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), "") << c.args;
    }
}

// Without a terminal the program ends as on a machine that is no palmtop, and says why
// first.
TEST(CommandLine, NoTerminalSaysWhatToUseInstead) {
    const TempDir d;
    for (const char* args : {"", "--tty", "LAPS.DAT", "--graphics sixel"}) {
        const TikkoRun r = RunTikkoArgs(d, args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err,
                  "tikko: standard output is not a terminal (use --window, --script FILE or "
                  "--export FORMAT)\n"
                  "Fatal error: Program is for palmtop only.\n")
            << args;
    }
}

// The environment's choice is checked as the option is; the option wins over it.
TEST(CommandLine, GraphicsFromTheEnvironment) {
    const TempDir d;
    TikkoRun r = RunTikkoArgs(d, "--tty", "TIKKO_GRAPHICS=pixels");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(FirstLine(r.err), "tikko: unknown graphics mode pixels in TIKKO_GRAPHICS "
                                "(auto, kitty, sixel, braille or text)");
    r = RunTikkoArgs(d, "--tty --graphics braille", "TIKKO_GRAPHICS=pixels");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("\nFatal error: Program is for palmtop only.\n"), std::string::npos)
        << r.err;
    // A script run has no terminal to show: the variable is not its business.
    WriteFile(d + "/s.txt", "key F10\n");
    r = RunTikkoArgs(d, "--script s.txt", "TIKKO_GRAPHICS=pixels");
    EXPECT_EQ(r.status, 0) << r.err;
}

// --opt=value and --opt value alike; options after the lap file too; "--" and "-".
TEST(CommandLine, ValuesWithEqualsOrApartAndOptionsAnywhere) {
    const TempDir d;
    WriteFile(d + "/s.txt", "key F3\nwait 1\nkey F10\n");
    struct Case {
        const char* args;
        const char* lapFile;    // where the one lap went
    } cases[] = {
        {"--script=s.txt a1.dat", "a1.dat"},
        {"--script s.txt a2.dat", "a2.dat"},
        {"a3.dat --script s.txt", "a3.dat"},
        {"a4.dat --script=s.txt", "a4.dat"},
        {"--script s.txt -- --odd-name", "--odd-name"},
        {"--script s.txt -", "-"},
        {"--script=s.txt", "TIKKO.DAT"},
    };
    for (const Case& c : cases) {
        const TikkoRun r = RunTikkoArgs(d, c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_EQ(ReadFile(d + "/" + c.lapFile).size(), 25u) << c.args;
    }
    // A value that begins with a dash is still the value.
    const TikkoRun rec = RunTikkoArgs(d, "--record --rec.txt --script=s.txt r.dat");
    EXPECT_EQ(rec.status, 0) << rec.err;
    EXPECT_NE(ReadFile(d + "/--rec.txt").find("key F10\n"), std::string::npos);
    const TikkoRun rec2 = RunTikkoArgs(d, "--record=rec2.txt --script s.txt r2.dat");
    EXPECT_EQ(rec2.status, 0) << rec2.err;
    EXPECT_EQ(ReadFile(d + "/rec2.txt"), ReadFile(d + "/--rec.txt"));

    WriteFile(d + "/laps.dat", " 0:01:00.00  0:01:00.00\r\n");
    const char csv[] = "lap,lap_time,total_time,lap_seconds,total_seconds\r\n"
                       "1,0:01:00.00,0:01:00.00,60.00,60.00\r\n";
    for (const char* args : {"--export=csv laps.dat", "--export csv laps.dat",
                             "laps.dat --export=csv", "--export=csv -- laps.dat"}) {
        const TikkoRun r = RunTikkoArgs(d, args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(r.out, csv) << args;
    }
}

}  // namespace
