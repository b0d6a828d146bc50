// Laps that could not be written wait for the next split that can write them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "tests/scriptrun.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

TEST(Laps, KeptLinesGoFirstOnceTheFileCanBeWritten) {
    const std::string d = MakeTempDir();
    const std::string dir = d + "/later";
    filnam = dir + "/TIKKO.DAT";   // its directory does not exist yet
    ResetWatch();
    running = 1;
    SplitWatch();
    SplitWatch();
    EXPECT_EQ(UnsavedLaps(), 2);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    SplitWatch();
    EXPECT_EQ(UnsavedLaps(), 0);
    const std::string file = ReadFile(filnam);
    ASSERT_EQ(file.size(), 3 * 25u);
    // In the order of the laps: each total is at least the one before.
    EXPECT_LE(file.substr(12, 11), file.substr(25 + 12, 11));
    EXPECT_LE(file.substr(25 + 12, 11), file.substr(50 + 12, 11));
    EXPECT_EQ(ReportUnsavedLaps(), 0);
    running = 0;
}

TEST(Laps, ANewSeriesSendsTheOldSeriesUnsavedLapsToTheBackup) {
    const std::string d = MakeTempDir();
    const std::string dir = d + "/late";
    filnam = dir + "/L.DAT";
    ResetWatch();
    running = 1;
    SplitWatch();
    running = 0;
    ResetWatch();
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    StartWatch();   // lap 1: a new series
    SplitWatch();
    running = 0;
    EXPECT_EQ(UnsavedLaps(), 0);
    EXPECT_EQ(ReadFile(filnam).size(), 25u);
    EXPECT_EQ(ReadFile(filnam + ".bak").size(), 25u);
}

}  // namespace
