// What a DOS name's lookup went through, and whether it is still so: the same while nothing
// on the way changed, so that a file that was not there is not looked for again.
#include "machine/doslook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/clock.h"
#include "machine/dospath.h"
#include "tests/fake_sleep.h"

namespace {

class DosLookTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/doslook_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("TIKKO_DRIVE_C", dir.c_str(), 1);
        for (int i = 0; i < 300; ++i) Touch(dir + "/file" + std::to_string(i));
        ASSERT_EQ(mkdir((dir + "/_dat").c_str(), 0755), 0);
    }
    void TearDown() override {
        ClockSetSource(nullptr);
        unsetenv("TIKKO_DRIVE_C");
        std::filesystem::remove_all(dir);
    }
    static void Touch(const std::string& p) {
        FILE* f = std::fopen(p.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // The wall clock a while after the places were last changed.
    static void Later() {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        fake_sleep::WallStartUs = now.tv_sec * 1000000LL + now.tv_nsec / 1000 + 10000000;
        ClockSetSource(&fake_sleep::Source);
    }
    std::string dir;
    DosLook look;
};

// The name in another case than the directory on its way: the lookup read the drive's
// directory for it; looked at again, nothing changed.
TEST_F(DosLookTest, NothingChangedIsTheSame) {
    const char* names[] = {"C:\\_DAT\\SETUP.ENV", "C:\\NOWHERE\\SETUP.ENV"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Later();
        DosPath(name, &look);
        EXPECT_TRUE(look.sure);
        EXPECT_TRUE(DosLookSame(name, look));
        EXPECT_TRUE(DosLookSame(name, look)) << "and again";
        EXPECT_FALSE(DosLookSame("C:\\_DAT\\OTHER.ENV", look)) << "another name";
    }
    const std::string plain = dir + "/_dat/SETUP.ENV";
    DosPath(plain.c_str(), &look);
    EXPECT_TRUE(DosLookSame(plain.c_str(), look)) << "a name without a drive";
    Touch(plain);
    EXPECT_FALSE(DosLookSame(plain.c_str(), look)) << "and its file made";
}

TEST_F(DosLookTest, AChangeOnTheWayIsNotTheSame) {
    const char* name = "C:\\_DAT\\SETUP.ENV";
    struct Case {
        const char* what;
        void (*change)(const std::string& dir);
    } cases[] = {
        {"a file made beside the way", [](const std::string& d) { Touch(d + "/new"); }},
        {"the file made", [](const std::string& d) { Touch(d + "/_dat/setup.env"); }},
        {"the directory's mode", [](const std::string& d) { chmod((d + "/_dat").c_str(), 0700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Later();
        DosPath(name, &look);
        ASSERT_TRUE(DosLookSame(name, look));
        c.change(dir);
        EXPECT_FALSE(DosLookSame(name, look));
    }
    Later();
    DosPath(name, &look);
    setenv("TIKKO_DRIVE_C", "/", 1);
    EXPECT_FALSE(DosLookSame(name, look)) << "the drive mapped elsewhere";
}

// A change a moment before the look may share its file-system clock tick with one just
// after it: such a look is not sure, nor one through a link to nothing.
TEST_F(DosLookTest, ALookTheTimesCannotVouchForIsNotSure) {
    ClockSetSource(nullptr);
    DosPath("C:\\_DAT\\SETUP.ENV", &look);
    EXPECT_FALSE(look.sure);
    EXPECT_FALSE(DosLookSame("C:\\_DAT\\SETUP.ENV", look));

    ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), (dir + "/LINKED").c_str()), 0);
    Later();
    DosPath("C:\\LINKED\\SETUP.ENV", &look);
    EXPECT_FALSE(look.sure);
    DosPath("C:\\_DAT\\SETUP.ENV", &look);
    EXPECT_TRUE(look.sure);
}

}  // namespace
