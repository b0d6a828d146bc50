// Laps that could not be written wait for the next split that can write them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "kit/kit.h"
#include "machine/screen.h"
#include "tests/scriptrun.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

// The sign's box under the lap file's label: dark where the sign shows.
int SignInk() {
    int ink = 0;
    for (int y = 158; y <= 168; ++y)
        for (int x = 130; x <= 289; ++x) ink += ScreenPixel(x, y);
    return ink;
}

TEST(Laps, KeptLinesGoFirstOnceTheFileCanBeWritten) {
    const std::string d = MakeTempDir();
    const std::string dir = d + "/later";
    filnam = dir + "/TIKKO.DAT";   // its directory does not exist yet
    ResetWatch();
    running = 1;
    EXPECT_EQ(SignInk(), 0);
    SplitWatch();
    SplitWatch();
    EXPECT_EQ(UnsavedLaps(), 2);
    EXPECT_GT(SignInk(), 160 * 11 / 2) << "the sign: light letters on dark";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    SplitWatch();
    EXPECT_EQ(UnsavedLaps(), 0);
    EXPECT_EQ(SignInk(), 0) << "every lap written: the sign goes";
    const std::string file = ReadFile(filnam);
    ASSERT_EQ(file.size(), 3 * 25u);
    // In the order of the laps: each total is at least the one before.
    EXPECT_LE(file.substr(12, 11), file.substr(25 + 12, 11));
    EXPECT_LE(file.substr(25 + 12, 11), file.substr(50 + 12, 11));
    EXPECT_EQ(ReportUnsavedLaps(), 0);
    running = 0;
}

constexpr const char* OldLine = " 0:00:05.00  0:00:05.00\r\n";

// A new series makes the old one the backup: the old series' laps that waited unsaved go
// there too, while an empty lap file holds nothing to keep and leaves an earlier backup.
TEST(Laps, ANewSeriesKeepsTheOldOneAsTheBackup) {
    const struct {
        const char* what;
        void (*before)(const std::string& dir);   // sets filnam and the old series up
        const char* bak;                           // null: the one lap of the old series
    } cases[] = {
        {"the old series' unsaved lap",
         [](const std::string& dir) {
             filnam = dir + "/late/L.DAT";   // its directory does not exist yet
             ResetWatch();
             running = 1;
             SplitWatch();
             running = 0;
             ResetWatch();
             ASSERT_EQ(mkdir((dir + "/late").c_str(), 0755), 0);
         },
         nullptr},
        {"an empty file",
         [](const std::string& dir) {
             filnam = dir + "/L.DAT";
             WriteFile(filnam, "");
             WriteFile(filnam + ".bak", OldLine);
             ResetWatch();
         },
         OldLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before(MakeTempDir());
        StartWatch();   // lap 1: a new series
        SplitWatch();
        running = 0;
        EXPECT_EQ(UnsavedLaps(), 0);
        EXPECT_EQ(ReadFile(filnam).size(), 25u);
        if (c.bak) EXPECT_EQ(ReadFile(filnam + ".bak"), c.bak);
        else EXPECT_EQ(ReadFile(filnam + ".bak").size(), 25u);
    }
}

// Where the old series cannot become the backup, the new one must not run on behind it in
// the same file: its laps are held for the report, and stay held when the file could be
// written again.
TEST(Laps, ANewSeriesWithoutABackupIsHeldApartFromTheOldOne) {
    const std::string d = MakeTempDir();
    filnam = d + "/L.DAT";
    WriteFile(filnam, " 0:00:05.00  0:00:05.00\r\n");
    ASSERT_EQ(mkdir((filnam + ".bak").c_str(), 0755), 0);   // the backup's place is taken
    ResetWatch();
    StartWatch();
    EXPECT_GT(SignInk(), 0) << "the sign from the start of a held series";
    SplitWatch();
    SplitWatch();
    running = 0;
    EXPECT_EQ(ReadFile(filnam), " 0:00:05.00  0:00:05.00\r\n");
    EXPECT_EQ(UnsavedLaps(), 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReportUnsavedLaps(), 3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.starts_with("tikko: cannot keep the old laps as " + filnam +
                                ".bak: Is a directory; " + filnam + " is left as it was\n"
                                "tikko: could not save 2 laps to " + filnam + ":\n"))
        << err;
    EXPECT_EQ(ReadFile(filnam), " 0:00:05.00  0:00:05.00\r\n");

    // Once the backup can be made, the next new series goes ahead; the held laps stay
    // out of both files.
    ASSERT_EQ(rmdir((filnam + ".bak").c_str()), 0);
    ResetWatch();
    StartWatch();
    SplitWatch();
    running = 0;
    EXPECT_EQ(ReadFile(filnam + ".bak"), " 0:00:05.00  0:00:05.00\r\n");
    EXPECT_EQ(ReadFile(filnam).size(), 25u);
    EXPECT_EQ(UnsavedLaps(), 2);
}

// A fatal exit while laps wait unsaved still prints them.
TEST(LapsDeathTest, AFatalExitPrintsTheUnsavedLaps) {
    const std::string d = MakeTempDir();
    EXPECT_EXIT(
        {
            filnam = d + "/no/such/L.DAT";
            LockLapFile();
            ResetWatch();
            running = 1;
            SplitWatch();
            FatalExit("Out of memory", 99);
        },
        testing::ExitedWithCode(99),
        "Fatal error: Out of memory\ntikko: could not save 1 lap to " + d +
            "/no/such/L.DAT: No such file or directory\n");
}

}  // namespace
