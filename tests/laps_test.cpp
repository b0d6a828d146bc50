// Laps that could not be written wait for the next split that can write them.
#include <gtest/gtest.h>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include "kit/kit.h"
#include "machine/doslock.h"
#include "machine/screen.h"
#include "tests/scriptrun.h"
#include "timer/laplock.h"
#include "timer/lapreport.h"
#include "timer/pending.h"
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
    const TempDir d;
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
        const TempDir dir;
        c.before(dir);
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
    const TempDir d;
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
    const TempDir d;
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

// A lap file that is a symbolic link: a new series keeps the link, the file it leads to
// becomes the backup beside that file, and the new series is written where it was, under
// the watch's lock.
TEST(Laps, ANewSeriesOnASymlinkKeepsTheLinkAndBacksUpItsFile) {
    const struct {
        const char* what;
        const char* link;      // what L.DAT holds, from the test's directory
        const char* hop;       // a second link on the way, or null
        const char* file;      // where the laps are
    } cases[] = {
        {"relative link", "data/run.dat", nullptr, "data/run.dat"},
        {"absolute link", "@/data/run.dat", nullptr, "data/run.dat"},
        {"a link to a link", "hop.dat", "data/run.dat", "data/run.dat"},
        {"a link with .. in it", "data/inner/../run.dat", nullptr, "data/run.dat"},
    };
    const std::string old = " 0:00:05.00  0:00:05.00\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir d;
        ASSERT_EQ(mkdir((d + "/data").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((d + "/data/inner").c_str(), 0755), 0);
        const std::string file = d + "/" + c.file;
        WriteFile(file, old);
        std::string link = c.link;
        if (link[0] == '@') link = d + link.substr(1);
        ASSERT_EQ(symlink(link.c_str(), (d + "/L.DAT").c_str()), 0);
        if (c.hop) {
            ASSERT_EQ(symlink(c.hop, (d + "/hop.dat").c_str()), 0);
        }
        filnam = d + "/L.DAT";
        const int unsaved = UnsavedLaps();
        ASSERT_TRUE(LockLapFile());
        ResetWatch();
        StartWatch();   // lap 1: a new series
        SplitWatch();
        running = 0;

        char got[4096] = {};
        ASSERT_GT(readlink(filnam.c_str(), got, sizeof got - 1), 0) << "L.DAT is still a link";
        EXPECT_EQ(std::string(got), link);
        EXPECT_EQ(ReadFile(file + ".bak"), old) << "the old series beside its file";
        EXPECT_EQ(ReadFile(file).size(), 25u) << "the new series where it was";
        struct stat st;
        EXPECT_NE(lstat((filnam + ".bak").c_str(), &st), 0) << "no backup beside the link";
        DLOCK other;
        EXPECT_EQ(dlock(&other, file.c_str(), false), DLOCK_BUSY) << "the watch holds the file";
        EXPECT_EQ(UnsavedLaps(), unsaved);
        UnlockLapFile();
    }
}

// The lap file renamed or replaced under the running watch: the watch goes on in what
// now stands at the name only when that is empty and no other Tikko holds it; else the
// series is held for the report, and the file there is left as it is.
struct Moved {
    const char* what;
    bool otherLaps;     // what now stands at the name holds laps the watch did not write
    bool otherTikko;    // another Tikko holds it
    bool nothing;       // nothing stands there: the append makes the file
    const char* held;   // the report's reason, or null when the lap goes to the new file
};

void PrintTo(const Moved& m, std::ostream* os) {
    *os << m.what;
}

class LapFileMoved : public testing::TestWithParam<Moved> {};

TEST_P(LapFileMoved, NeverTwoTikkosOnOneFile) {
    const Moved& c = GetParam();
    const TempDir d;
    const std::string old = " 0:00:05.00  0:00:05.00\r\n";
    filnam = d + "/L.DAT";
    ASSERT_TRUE(LockLapFile());
    BeginSeries();   // the file is this watch's series: no series held from before
    WriteFile(filnam, old);
    ResetWatch();
    laps = 2;        // as if the line had been restored
    running = 1;
    const int unsavedBefore = UnsavedLaps();

    ASSERT_EQ(rename(filnam.c_str(), (d + "/old.dat").c_str()), 0);
    const std::string there = c.otherLaps ? old + old : "";
    if (!c.nothing) WriteFile(filnam, there);
    DLOCK other;
    if (c.otherTikko) {
        ASSERT_EQ(dlock(&other, filnam.c_str(), false), DLOCK_HELD);
    }
    SplitWatch();
    SplitWatch();
    running = 0;

    EXPECT_EQ(ReadFile(d + "/old.dat"), old) << "the renamed file is left alone";
    if (!c.held) {
        EXPECT_EQ(ReadFile(filnam).size(), 50u) << "both laps in the file at the name";
        EXPECT_EQ(UnsavedLaps(), unsavedBefore);
        DLOCK second;
        EXPECT_EQ(dlock(&second, filnam.c_str(), false), DLOCK_BUSY) << "and the watch holds it";
    } else {
        EXPECT_EQ(ReadFile(filnam), there) << "the file there is left as it is";
        EXPECT_EQ(UnsavedLaps(), unsavedBefore + 2);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReportUnsavedLaps(), 3);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("tikko: " + filnam + " was renamed or replaced while the watch ran, and " +
                           c.held + "\ntikko: could not save 2 laps to " + filnam + ":\n"),
                  std::string::npos)
            << err;
    }
    if (c.otherTikko) dunlock(&other, false);
    UnlockLapFile();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LapFileMoved,
    testing::Values(Moved{"renamed away", false, false, true, nullptr},
                    Moved{"replaced by an empty file", false, false, false, nullptr},
                    Moved{"replaced by other laps", true, false, false,
                          "the file there now holds laps the watch did not write"},
                    Moved{"taken by another Tikko", false, true, false,
                          "another Tikko holds the file there now"}),
    [](const testing::TestParamInfo<Moved>& i) {
        std::string n = i.param.what;
        for (char& ch : n) ch = std::isalnum((unsigned char)ch) ? ch : '_';
        return n;
    });

}  // namespace
