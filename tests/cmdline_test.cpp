// The command line, as users and other tools call it.
#include <gtest/gtest.h>
#include "machine/version.h"
#include "tests/scriptrun.h"

namespace {

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(CommandLine, HelpVersionAndUsageErrors) {
    const std::string d = MakeTempDir();
    struct Case {
        const char* args;
        int status;
        const char* out;        // start of standard output
        const char* errLine;    // first line of standard error
    } cases[] = {
        {"--help", 0, "usage: tikko [--tty | --window | --script FILE]", ""},
        {"--version", 0, "tikko " TIKKO_VERSION "\n", ""},
        {"--bogus", 2, "", "tikko: unknown option --bogus"},
        {"--script", 2, "", "tikko: missing argument for --script"},
        {"--record", 2, "", "tikko: missing argument for --record"},
        {"--tty --script x", 2, "", "tikko: only one of --tty, --window and --script may be given: --script"},
        {"--graphics", 2, "", "tikko: missing argument for --graphics"},
        {"--graphics pixels", 2, "", "tikko: unknown graphics mode pixels"},
        // A known mode, and still no terminal.
        {"--graphics sixel", 1, "", "Fatal error: Program is for palmtop only."},
        // No terminal and no other front end: the kit finds no graphics.
        {"", 1, "", "Fatal error: Program is for palmtop only."},
        {"--tty", 1, "", "Fatal error: Program is for palmtop only."},
    };
    for (const Case& c : cases) {
        const TikkoRun r = RunTikkoArgs(d, c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out) << c.args;
        EXPECT_EQ(FirstLine(r.err), c.errLine) << c.args;
        if (c.status == 2) {
            EXPECT_NE(r.err.find("usage: tikko"), std::string::npos) << c.args;
        }
    }
}

// The environment's choice is checked as the option is; the option wins over it.
TEST(CommandLine, GraphicsFromTheEnvironment) {
    const std::string d = MakeTempDir();
    TikkoRun r = RunTikkoArgs(d, "--tty", "TIKKO_GRAPHICS=pixels");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(FirstLine(r.err), "tikko: unknown graphics mode pixels in TIKKO_GRAPHICS "
                                "(auto, kitty, sixel, braille or text)");
    r = RunTikkoArgs(d, "--tty --graphics braille", "TIKKO_GRAPHICS=pixels");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(FirstLine(r.err), "Fatal error: Program is for palmtop only.");
    // A script run has no terminal to show: the variable is not its business.
    WriteFile(d + "/s.txt", "key F10\n");
    r = RunTikkoArgs(d, "--script s.txt", "TIKKO_GRAPHICS=pixels");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    const std::string d = MakeTempDir();
    WriteFile(d + "/s.txt", "key F3\nwait 1\nkey F10\n");
    const TikkoRun r = RunTikkoArgs(d, "--script s.txt -- --odd-name");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/--odd-name").size(), 25u);
    // Only the first operand names the lap file.
    const TikkoRun r2 = RunTikkoArgs(d, "--script s.txt first second");
    EXPECT_EQ(r2.status, 0) << r2.err;
    EXPECT_EQ(ReadFile(d + "/first").size(), 25u);
    EXPECT_EQ(ReadFile(d + "/second"), "");
}

}  // namespace
