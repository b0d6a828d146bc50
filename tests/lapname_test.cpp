// The lap file's identity: the file and backup every name leads to, and one place for
// every name of one file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/lapname.h"
#include "tests/tempdir.h"

namespace {

class LapNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(getcwd(oldCwd, sizeof oldCwd), oldCwd);
        ASSERT_EQ(chdir(d.c_str()), 0);
        setenv("TIKKO_DRIVE_E", d.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TIKKO_DRIVE_E");
        EXPECT_EQ(chdir(oldCwd), 0);
    }
    void Shell(const char* commands) { ASSERT_EQ(std::system(commands), 0) << commands; }
    const TempDir dir;
    std::string d = dir.path;
    char oldCwd[4096];
};

// The backup is where a new series puts the old one: beside the file a link leads to, and
// for a DOS name the entry there in any case.
TEST_F(LapNameTest, TheFileAndItsBackup) {
    Shell("mkdir data LAPS && touch L.DAT data/run.dat LAPS/run.dat LAPS/old.dat LAPS/OLD.DAT.BAK"
          " && ln -s data/run.dat link && ln -s link hop && ln -s data/none.dat dangling"
          " && ln -s ../data/run.dat LAPS/LINK");
    const struct {
        const char* name;
        std::string file, backup;
    } cases[] = {
        {"L.DAT", "L.DAT", "L.DAT.bak"},
        {"./L.DAT", "./L.DAT", "./L.DAT.bak"},
        {"link", "data/run.dat", "data/run.dat.bak"},
        {"hop", "data/run.dat", "data/run.dat.bak"},
        {"dangling", "data/none.dat", "data/none.dat.bak"},
        {"E:\\LAPS\\RUN.DAT", d + "/LAPS/run.dat", d + "/LAPS/RUN.DAT.bak"},
        {"e:\\laps\\old.dat", d + "/LAPS/old.dat", d + "/LAPS/OLD.DAT.BAK"},
        {"E:\\LAPS\\LINK", d + "/LAPS/../data/run.dat", d + "/LAPS/../data/run.dat.bak"},
        // A link's relative target that reads like a DOS name stays a host name.
        {"odd", "./c:odd", "./c:odd.bak"},
    };
    Shell("ln -s c:odd odd");
    for (const auto& c : cases) {
        const LapName n = LapNameOf(c.name);
        EXPECT_EQ(n.file, c.file) << c.name;
        EXPECT_EQ(n.backup, c.backup) << c.name;
    }
    const LapName unmapped = LapNameOf("Q:\\laps\\run.dat");
    EXPECT_EQ(unmapped.file, "");
    EXPECT_EQ(unmapped.at.place, "unmapped Q:\\LAPS\\RUN.DAT");
    EXPECT_NE(unmapped.at.place, unmapped.backupAt.place);
}

// Every name of one file has one place, whether or not the file is there yet; another
// file has another. A hard link has a place of its own and the same file.
TEST_F(LapNameTest, OnePlaceForEveryName) {
    Shell("mkdir sub && ln -s sub linked && ln -s . here");
    const std::string place = FilePlaceOf("sub/N.DAT").place;
    for (const std::string& name : {std::string("./sub/N.DAT"), d + "/sub/N.DAT",
                                    std::string("linked/N.DAT"), std::string("here/sub//N.DAT"),
                                    std::string("sub/../sub/N.DAT")})
        EXPECT_EQ(FilePlaceOf(name).place, place) << name;
    EXPECT_EQ(LapNameOf("E:\\SUB\\N.DAT").at.place, place);
    Shell("touch sub/N.DAT && ln -s sub/N.DAT soft && ln sub/N.DAT hard");
    const FilePlace made = FilePlaceOf("sub/N.DAT");
    EXPECT_TRUE(made.exists);
    EXPECT_EQ(made.place, place) << "the file's coming changes nothing";
    EXPECT_EQ(FilePlaceOf("soft").place, place);
    const FilePlace hard = FilePlaceOf("hard");
    EXPECT_NE(hard.place, place);
    EXPECT_TRUE(SamePlace(hard, made));
    for (const char* other : {"sub/n.dat", "sub/N.DAT.bak", "N.DAT", "sub"})
        EXPECT_FALSE(SamePlace(FilePlaceOf(other), made)) << other;
    // In a directory not there yet, by the nearest one that is.
    EXPECT_EQ(FilePlaceOf("none/x/N.DAT").place, FilePlaceOf("linked/../none/x/N.DAT").place);
    EXPECT_NE(FilePlaceOf("none/x/N.DAT").place, FilePlaceOf("none/y/N.DAT").place);
}

}  // namespace
