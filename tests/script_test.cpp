/*
 * Checks scripts in two stages: text turned into a start time and a list of commands, and that
 * list played against the virtual clock. The parsing tests work on strings in memory, while the
 * loading tests use files and expect a bad one to end the process with status 2. The running tests
 * write a script to a temporary directory, load it and hand it to DriveScript, which restarts the
 * clock, so their hundredths count from zero. Clock and screen memory belong to the whole process,
 * so a test that depends on them has to set them first.
 */
#include "frontends/script/headless.h"
#include "frontends/script/script.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/screen.h"
#include "script_driver.h"

namespace {

// For text that must parse. The check does not stop the test, so after a failure the caller still
// gets a script, and the parser's message is in the output.
Script Parse(const std::string& text) {
    Script s;
    std::string error;
    EXPECT_TRUE(ScriptParse(text, &s, &error)) << error;
    return s;
}

TEST(ScriptParse, ReadsEveryCommand) {
    Script s = Parse(
        "# a whole-line comment\n"
        "clock 2023-12-31 23:59:58.75   # trailing comment\n"
        "\n"
        "\t wait\t0.5\n"
        "key F10\n"
        "   \n"
        "key s#no blank before the comment\n"
        "snap out/a.png\r\n"
        "wait 12.25\n"
        "snap B.PBM");   // no line end at the very end
    // The start keeps whole seconds; the .75 goes into start_hund.
    EXPECT_EQ(s.start, LocalTime(2023, 12, 31, 23, 59, 58));
    EXPECT_EQ(s.start_hund, 75);
    // The clock line sets the start and is not a command, which leaves two waits, two keys and two
    // snaps.
    ASSERT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[0].kind, ScriptCommand::WAIT);
    EXPECT_EQ(s.commands[0].hundredths, 50);
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_EQ(s.commands[1].kind, ScriptCommand::KEY);
    EXPECT_EQ(s.commands[1].key, 0x4400);
    // A # ends the word even with no blank before it, so this is the plain s key.
    EXPECT_EQ(s.commands[2].key, 0x1F73);
    EXPECT_EQ(s.commands[2].line, 7);
    EXPECT_EQ(s.commands[3].kind, ScriptCommand::SNAP);
    // The CR belongs to the line end; left in the word, it would spoil both the ending check and
    // the file name.
    EXPECT_EQ(s.commands[3].path, "out/a.png");
    EXPECT_EQ(s.commands[4].hundredths, 1225);
    EXPECT_EQ(s.commands[5].path, "B.PBM");
    EXPECT_EQ(s.commands[5].line, 10);
}

// Both far edges are inside the range, 639 and 199, and leading zeros do not change a number: 007
// is 7.
TEST(ScriptParse, ClickTakesAPixelOfTheScreen) {
    Script s = Parse("click 0 0\nclick\t639  199 # the far corner\nclick 007 12\n");
    ASSERT_EQ(s.commands.size(), 3u);
    const int want[3][2] = {{0, 0}, {639, 199}, {7, 12}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(s.commands[i].kind, ScriptCommand::CLICK);
        EXPECT_EQ(s.commands[i].x, want[i][0]);
        EXPECT_EQ(s.commands[i].y, want[i][1]);
        EXPECT_EQ(s.commands[i].line, i + 1);
    }
}

TEST(ScriptParse, ASnapNameWithANulIsRefused) {
    Script s;
    std::string error;
    // The length is given because a string made from a plain literal would stop at the NUL: 7
    // bytes for the first line, 10 up to the NUL, the NUL itself, then 4 and the line end make 23.
    EXPECT_FALSE(ScriptParse(std::string("wait 1\nsnap a.pbm\0.txt\n", 23), &s, &error));
    EXPECT_EQ(error, "2: a NUL byte in the line");
}

TEST(ScriptParse, DefaultClockAndEmptyScript) {
    // None of these has a clock line, so the start falls back to the default, whether or not a
    // command follows.
    for (const char* text : {"", "\n\n# nothing\n", "wait 1\n"}) {
        Script s = Parse(text);
        EXPECT_EQ(s.start, LocalTime(2024, 3, 5, 9, 5, 0)) << text;
        EXPECT_EQ(s.start_hund, 0) << text;
    }
    EXPECT_TRUE(Parse("").commands.empty());
}

// One decimal means tenths and two mean hundredths, so 0.5 gives 50 but 0.05 gives 5.
TEST(ScriptParse, WaitTakesSecondsWithAtMostTwoPlaces) {
    const struct {
        const char* seconds;
        long long hundredths;
    } cases[] = {
        {"0", 0}, {"1", 100}, {"0.5", 50}, {"0.05", 5}, {"12.25", 1225}, {"007", 700},
        {"3600", 360000}, {"0.99", 99},
    };
    for (const auto& c : cases) {
        Script s = Parse(std::string("wait ") + c.seconds);
        ASSERT_EQ(s.commands.size(), 1u);
        EXPECT_EQ(s.commands[0].hundredths, c.hundredths) << c.seconds;
    }
}

// 2000 is a leap year although it is a century, because 400 divides it. The second line also takes
// each time field to its highest value.
TEST(ScriptParse, ClockAcceptsLeapDaysAndEveryField) {
    Script s = Parse("clock 2024-02-29 00:00:00.00");
    EXPECT_EQ(s.start, LocalTime(2024, 2, 29, 0, 0, 0));
    s = Parse("clock 2000-02-29 23:59:59.99");
    EXPECT_EQ(s.start, LocalTime(2000, 2, 29, 23, 59, 59));
    EXPECT_EQ(s.start_hund, 99);
}

TEST(ScriptParse, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1", "1: unknown command \"jump\""},
        {"Wait 1", "1: unknown command \"Wait\""},
        {"\n\nwait", "3: wait needs a number of seconds"},
        {"wait 1 2", "1: unexpected \"2\" after wait"},
        {"wait 1.234", "1: bad wait \"1.234\", want seconds such as 1, 0.5 or 12.25"},
        {"wait .5", "1: bad wait \".5\", want seconds such as 1, 0.5 or 12.25"},
        {"wait 1.", "1: bad wait \"1.\", want seconds such as 1, 0.5 or 12.25"},
        {"wait -1", "1: bad wait \"-1\", want seconds such as 1, 0.5 or 12.25"},
        {"wait 1e2", "1: bad wait \"1e2\", want seconds such as 1, 0.5 or 12.25"},
        {"wait 1,5", "1: bad wait \"1,5\", want seconds such as 1, 0.5 or 12.25"},
        {"wait 99999999999", "1: wait 99999999999 is too long"},
        {"key", "1: key needs a key name (the # key is Hash)"},
        {"key #", "1: key needs a key name (the # key is Hash)"},
        {"key Foo", "1: unknown key \"Foo\""},
        {"key F11", "1: unknown key \"F11\""},
        {"key S S", "1: unexpected \"S\" after key"},
        {"snap", "1: snap needs a file name"},
        {"snap shot.gif", "1: snap file \"shot.gif\" must end in .png or .pbm"},
        {"snap png", "1: snap file \"png\" must end in .png or .pbm"},
        {"snap .png", "1: snap file \".png\" must end in .png or .pbm"},
        {"snap a.png b.png", "1: unexpected \"b.png\" after snap"},
        {"wait 1\nclock 2024-01-01 00:00:00.00",
         "2: clock must come before every other command"},
        {"clock 2024-01-01 00:00:00.00\nclock 2024-01-01 00:00:00.00", "2: a second clock line"},
        {"clock 2024-01-01", "1: clock needs a date and a time, YYYY-MM-DD HH:MM:SS.hh"},
        {"clock 2024-01-01 00:00:00.00 x", "1: unexpected \"x\" after clock"},
        {"clock 2024-1-01 00:00:00.00", "1: bad date \"2024-1-01\", want YYYY-MM-DD"},
        {"clock 2024/01/01 00:00:00.00", "1: bad date \"2024/01/01\", want YYYY-MM-DD"},
        {"clock 2024-01-01 0:00:00.00", "1: bad time \"0:00:00.00\", want HH:MM:SS.hh"},
        {"clock 2024-01-01 00:00:00.0", "1: bad time \"00:00:00.0\", want HH:MM:SS.hh"},
        {"clock 2024-01-01 00:00:00", "1: bad time \"00:00:00\", want HH:MM:SS.hh"},
        {"clock 2023-02-29 00:00:00.00", "1: no such date \"2023-02-29\""},
        {"clock 2024-04-31 00:00:00.00", "1: no such date \"2024-04-31\""},
        {"clock 2024-13-01 00:00:00.00", "1: no such date \"2024-13-01\""},
        {"clock 2024-00-10 00:00:00.00", "1: no such date \"2024-00-10\""},
        {"clock 1969-12-31 00:00:00.00", "1: no such date \"1969-12-31\""},
        {"clock 2024-01-01 24:00:00.00", "1: no such time \"24:00:00.00\""},
        {"clock 2024-01-01 00:60:00.00", "1: no such time \"00:60:00.00\""},
        {"clock 2024-01-01 00:00:60.00", "1: no such time \"00:00:60.00\""},
        {"key Enter\nwait 1\n# fine so far\n\nkey Enterprise", "5: unknown key \"Enterprise\""},
        {"click", "1: click needs X and Y, a pixel of the 640 x 200 screen"},
        {"click 10", "1: click needs X and Y, a pixel of the 640 x 200 screen"},
        {"click 1 2 3", "1: unexpected \"3\" after click"},
        {"click 640 0", "1: bad click 640 0, want X 0 to 639 and Y 0 to 199"},
        {"click 0 200", "1: bad click 0 200, want X 0 to 639 and Y 0 to 199"},
        {"click -1 5", "1: bad click -1 5, want X 0 to 639 and Y 0 to 199"},
        {"click +1 5", "1: bad click +1 5, want X 0 to 639 and Y 0 to 199"},
        {"click 1.5 5", "1: bad click 1.5 5, want X 0 to 639 and Y 0 to 199"},
        {"click x y", "1: bad click x y, want X 0 to 639 and Y 0 to 199"},
        {"click 99999 5", "1: bad click 99999 5, want X 0 to 639 and Y 0 to 199"},
    };
    for (const auto& c : cases) {
        Script s;
        // A marker that the parser must not overwrite. The case with two clock lines tests this
        // hardest, since its first line is valid and gives a start before the second one fails.
        s.start = 12345;
        std::string error;
        EXPECT_FALSE(ScriptParse(c.text, &s, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(s.start, 12345) << "a failed parse leaves the script alone: " << c.text;
    }
}

// A script is held whole before it runs: a line may have 4096 bytes, its end not counted.
TEST(ScriptParse, LinesHaveAtMost4096Bytes) {
    // The limit holds for comments and blank lines as well. The # and 4095 letters make exactly
    // 4096 bytes and pass before a bare LF; before CR LF the CR counts as one more, 4097, and the
    // line is refused. The snap line has 5 + 4091 + 4 = 4100.
    const struct {
        std::string text;
        const char* error;   // nullptr: accepted
    } cases[] = {
        {"key F3\n#" + std::string(4095, 'x') + "\nkey F10\n", nullptr},
        {"key F3\n#" + std::string(4095, 'x') + "\r\n", "2: line longer than 4096 bytes"},
        {"key F3\n#" + std::string(4096, 'x') + "\nkey F10\n", "2: line longer than 4096 bytes"},
        {std::string(5000, ' '), "1: line longer than 4096 bytes"},
        {"snap " + std::string(4091, 'a') + ".png", "1: line longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        Script s;
        std::string error;
        // A null error stands for success, so one comparison serves both kinds of case. The size
        // is printed instead of the text, which would fill the output.
        EXPECT_EQ(ScriptParse(c.text, &s, &error), c.error == nullptr) << c.text.size();
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.text.size();
        }
    }
}

// A word with a NUL byte would name another file than it reads: the system stops there.
// In a comment it does no harm.
TEST(ScriptParse, ANulByteInACommandIsAnError) {
    using namespace std::string_literals;
    Script s;
    std::string error;
    // The s suffix keeps the literal's full length; without it the text would end at the NUL and
    // the check would have nothing to find.
    EXPECT_FALSE(ScriptParse("key F3\nsnap A.PBM\0.txt\n"s, &s, &error));
    EXPECT_EQ(error, "2: a NUL byte in the line");
    // The literal is split because \03 would be read as a single octal escape, not as a NUL
    // followed by the digit 3.
    EXPECT_FALSE(ScriptParse("key F\0""3\n"s, &s, &error));
    EXPECT_EQ(error, "1: a NUL byte in the line");
    EXPECT_TRUE(ScriptParse("key F3 # \0\n"s, &s, &error)) << error;
}

// ... and the whole script at most 16 MiB; a longer one is not read further.
TEST(ScriptLoadDeathTest, AScriptOver16MiBExitsWithTwo) {
    TempDir dir;
    // Two bytes, 1021 dashes and the line end make 1024, so 16 * 1024 such lines come to exactly
    // 16777216 bytes.
    const std::string line = "# " + std::string(1021, '-') + "\n";   // 1 KiB
    std::string text;
    for (int k = 0; k < 16 * 1024; ++k) text += line;
    const std::string full = dir.Write("full.txt", text);
    // Exactly at the limit the script still loads; it holds only comments, hence no commands.
    EXPECT_TRUE(ScriptLoad(full.c_str()).commands.empty());
    const std::string over = dir.Write("over.txt", text + "\n");
    // The call runs in a child process, so its exit does not end the tests. The expected text is a
    // regular expression, which is why the parentheses are escaped.
    EXPECT_EXIT(ScriptLoad(over.c_str()), testing::ExitedWithCode(2),
                "^tikko: " + over + ": longer than 16777216 bytes \\(16 MiB\\)");
    // This device never reaches an end, so the loader has to stop at the limit while reading.
    EXPECT_EXIT(ScriptLoad("/dev/zero"), testing::ExitedWithCode(2),
                "^tikko: /dev/zero: longer than 16777216 bytes");
}

TEST(ScriptLoadDeathTest, UnreadableOrBadScriptExitsWithTwo) {
    TempDir dir;
    std::string bad = dir.Write("bad.txt", "key Enter\nwait soon\n");
    // The loader puts the file's name before the parser's line number and message.
    EXPECT_EXIT(ScriptLoad(bad.c_str()), testing::ExitedWithCode(2),
                "^tikko: " + bad + ":2: bad wait \"soon\"");
    std::string missing = dir.File("missing.txt");
    EXPECT_EXIT(ScriptLoad(missing.c_str()), testing::ExitedWithCode(2),
                "^tikko: cannot read " + missing + ": No such file or directory");
    // On Linux a directory can be opened for reading but the read itself fails, so this differs
    // from the missing file, where the open fails.
    EXPECT_EXIT(ScriptLoad(dir.path.c_str()), testing::ExitedWithCode(2),
                "^tikko: cannot read " + dir.path + ": Is a directory");
}

TEST(ScriptLoad, LoadsTheFile) {
    TempDir dir;
    const Script s =
        ScriptLoad(dir.Write("ok.txt", "clock 2024-06-01 12:00:00.50\nkey Space\n").c_str());
    EXPECT_EQ(s.start, LocalTime(2024, 6, 1, 12, 0, 0));
    EXPECT_EQ(s.start_hund, 50);
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].key, 0x3920);
}

// The front end under a stand-in main loop.
struct ScriptRunner : testing::Test {
    // The fixture is built anew for each test, so scripts and pictures of one test are not seen by
    // another, and its end removes them.
    TempDir dir;
    // Loading through a file takes the same path as a real script, so a script that does not parse
    // ends the whole test process here. DriveScript calls onKey after it has noted the key and its
    // time.
    ScriptRun Run(const std::string& text,
                  const std::function<void(unsigned short)>& onKey = nullptr) {
        return DriveScript(ScriptLoad(dir.Write("script.txt", text).c_str()), onKey);
    }
};

TEST_F(ScriptRunner, KeysArriveAfterTheirWaitsAndEveryHundredthGetsAPass) {
    ScriptRun run = Run("wait 0.05\nkey Space\nkey s\nwait 1\nkey Enter\nwait 0.02\n");
    // Waits add up from the start: 5 for the first key, still 5 for the second, which has no wait
    // of its own, then 5 + 100 = 105.
    std::vector<KeyRead> want = {{5, 0x3920}, {5, 0x1F73}, {105, 0x1C0D}};
    EXPECT_EQ(run.keys, want);
    // The last wait ends at 105 + 2 = 107. A pass in every hundredth up to there means that idling
    // never jumps over one, even in the long wait.
    for (long long h = 0; h <= 107; h++) EXPECT_TRUE(run.PassIn(h)) << h;
    // The run ends as soon as the last wait is over.
    EXPECT_EQ(ClockElapsedUs(), 1070000);
}

// A wait of 0 takes no time, so both keys are read and the run ends with the clock still at its
// start.
TEST_F(ScriptRunner, KeysWithoutWaitsComeInTheFirstHundredth) {
    ScriptRun run = Run("key F1\nwait 0\nkey F10\n");
    std::vector<KeyRead> want = {{0, 0x3B00}, {0, 0x4400}};
    EXPECT_EQ(run.keys, want);
    EXPECT_EQ(ClockElapsedUs(), 0);
}

// A tone that the program sleeps through moves the clock off the hundredth; the next
// wait counts from the hundredth the program is in.
TEST_F(ScriptRunner, WaitsCountOnFromTimeTheProgramSlept) {
    // The key is read at 10000 us and the 37 ms delay moves the clock to 47000 us, in hundredth 4.
    // The next wait gives 4 + 10 = 14; counted from the key it would have been 11.
    ScriptRun run = Run("wait 0.01\nkey S\nwait 0.10\nkey F10\n", [](unsigned short key) {
        if (key == 0x1F53) delay(37);
    });
    std::vector<KeyRead> want = {{1, 0x1F53}, {14, 0x4400}};
    EXPECT_EQ(run.keys, want);
}

TEST_F(ScriptRunner, SnapShowsWhatTheKeysBeforeItDid) {
    // Screen memory may still hold what an earlier test drew, and the first picture must be blank.
    ScreenClear();
    // The second snap must wait until the key before it has been read and its callback has stored
    // the byte, or both pictures would be the same.
    Run("snap " + dir.File("before.pbm") + "\nkey x\nsnap " + dir.File("after.pbm") + "\n",
        [](unsigned short key) {
        if (key == 0x2D78) ScreenStore(0, 0, 0xA5);
    });
    const size_t header = std::string("P4\n640 200\n").size();
    std::string before = ReadFile(dir.File("before.pbm"));
    std::string after = ReadFile(dir.File("after.pbm"));
    // One bit per pixel makes 640 * 200 / 8 = 16000 bytes after the header.
    ASSERT_EQ(before.size(), header + 16000);
    ASSERT_EQ(after.size(), header + 16000);
    // The byte after the header holds the first eight pixels of the top row, the ones the callback
    // stores. The cast matters where char is signed, since 0xA5 would then compare as a negative
    // number.
    EXPECT_EQ((unsigned char)before[header], 0x00);
    EXPECT_EQ((unsigned char)after[header], 0xA5);
}

TEST_F(ScriptRunner, AFailedSnapIsReportedAndTheRunGoesOn) {
    testing::internal::CaptureStderr();
    ScriptRun run = Run("snap " + dir.File("no/such/dir/a.png") + "\nkey Esc\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "tikko: cannot write " + dir.File("no/such/dir/a.png") +
                       ": No such file or directory\n");
    // Esc still arrives, and in hundredth 0, so the failed snap neither ended the script nor took
    // any time.
    std::vector<KeyRead> want = {{0, 0x011B}};
    EXPECT_EQ(run.keys, want);
}

TEST(ScriptFrontend, SpeakerLinesCarryTheVirtualTimeOfDay) {
    ClockStartVirtual(LocalTime(2024, 3, 5, 23, 59, 59), 98);
    // An empty script is enough, because the sound calls are made directly and no loop runs.
    const std::unique_ptr<Frontend> fe = MakeScriptFrontend(Script{});
    EXPECT_TRUE(fe->Open());
    testing::internal::CaptureStdout();
    fe->Sound(3000);
    // 30000 us are three hundredths, which carry 23:59:59.98 past midnight to 00:00:00.01.
    ClockAdvanceVirtual(30000);
    fe->NoSound();
    // The LL keeps the product out of int, since ten hours are 36000000000 us. Added to
    // 00:00:00.01 the sum is 10:05:01.244567, and the line shows .24, cut to the hundredth.
    ClockAdvanceVirtual(10LL * 3600 * 1000000 + 5 * 60 * 1000000 + 1234567);
    fe->Sound(440);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "23:59:59.98 sound 3000\n"
              "00:00:00.01 nosound\n"
              "10:05:01.24 sound 440\n");
}

}  // namespace
