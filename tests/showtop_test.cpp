// The top line: the setup file, both format tables, and the bar on the screen.
#include "higraph/showtop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "higraph/showtopt.h"
#include "machine/clock.h"
#include "machine/idle.h"
#include "kit/kit.h"
#include "screen_model.h"
#include "tests/fake_sleep.h"

namespace {

// Taken before any test changes it.
const char* const DefaultSetupName = pSetupFileName;

// Takes the full year and the month from 1 to 12; struct tm counts years from 1900 and months from
// 0, so 2024 and 3 are stored as 124 and 2. The weekday and the day of the year stay 0.
struct tm MakeTm(int year, int mon, int mday, int hour, int min, int sec) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    return t;
}

// timegm reads the fields as UTC whatever TZ says. It may also rewrite the struct it is given, so
// it works on a local copy.
time_t Utc(int year, int mon, int mday, int hour, int min, int sec) {
    struct tm t = MakeTm(year, mon, mday, hour, min, sec);
    return timegm(&t);
}

// Day 5 and month 3 differ, so a row that swaps them shows up, and hour 23 reads differently on a
// 12-hour and a 24-hour clock.
const struct tm March5 = MakeTm(2024, 3, 5, 23, 5, 7);

// Ten bytes hold the longest date, the nine characters of "05-Mar-24", and its terminator. The
// check compares pointers: the formatter must return the buffer it was handed. While GotSetup is 0
// the call also tries to read the setup file.
std::string Date(const struct tm& t) {
    char s[10];
    EXPECT_EQ(FormatDate(s, &t), s);
    return s;
}

// Twelve bytes hold "11:05:07 pm", eleven characters, and the terminator. Like Date, it depends on
// the rows in TimeSetup and may read the setup file first.
std::string Time(const struct tm& t) {
    char s[12];
    EXPECT_EQ(FormatTime(s, &t), s);
    return s;
}

class TopLineTest : public testing::Test {
protected:
    // Puts the globals back to the default rows, date 3 and time 1, with no file read yet. The
    // setup file's name points into a new directory where no such file exists, so the defaults
    // hold until a test writes one. UTC as the local zone makes the times built by Utc come out
    // unshifted.
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        TimeSetup = {3, 0, 1};
        GotSetup = 0;
        PrevTime = 0;
        KitStateSaved = 0;
        char tmpl[] = "/tmp/showtop_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setupPath = dir + "/SETUP.ENV";
        // The global keeps a pointer into setupPath's own buffer, so setupPath must not be changed
        // while a test runs.
        pSetupFileName = setupPath.c_str();
    }
    // The pointer goes back to the default before the fixture, and with it the string it points
    // into, is destroyed.
    void TearDown() override {
        pSetupFileName = DefaultSetupName;
        std::filesystem::remove_all(dir);
    }
    void WriteSetup(const std::string& path, const std::vector<unsigned char>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Fifteen bytes or more: the three format bytes at 12, 13, 14, the rest filler.
    static std::vector<unsigned char> Setup(int date, int filler, int time, size_t size = 32) {
        // The filler 0xEE is 238, beyond both format tables, so a byte taken from the wrong offset
        // cannot pass for a valid row. The size must be at least 15, since index 14 is written
        // without a check.
        std::vector<unsigned char> b(size, 0xEE);
        b[12] = date;
        b[13] = filler;
        b[14] = time;
        return b;
    }
    // Setting GotSetup keeps the formatters from looking for a file, so the rows chosen here stay
    // in force.
    void UseRows(int date, int time) {
        GotSetup = 1;
        TimeSetup.DateFmt = date;
        TimeSetup.TimeFmt = time;
    }
    std::string dir, setupPath;
};

// The 5th of March 2024 in every date row.
TEST_F(TopLineTest, DateRows) {
    const char* const want[11] = {"05-Mar-24", "05-Mar", "Mar-24", "03/05/24", "05/03/24",
                                  "05.03.24",  "24-03-05", "03/05", "05/03", "05.03", "03-05"};
    for (int row = 0; row < 11; row++) {
        SCOPED_TRACE(row);
        UseRows(row, 1);
        EXPECT_EQ(Date(March5), want[row]);
    }
}

// 23:05:07 in every time row.
TEST_F(TopLineTest, TimeRows) {
    const char* const want[10] = {"11:05:07 pm", "11:05 pm", "23:05:07", "23.05.07", "23,05,07",
                                  "23h05m07s",   "23:05",    "23.05",    "23,05",    "23h05m"};
    for (int row = 0; row < 10; row++) {
        SCOPED_TRACE(row);
        UseRows(3, row);
        EXPECT_EQ(Time(March5), want[row]);
    }
}

TEST_F(TopLineTest, TwelveAndTwentyFourHourClocks) {
    struct Case {
        int hour;
        const char* twelve;        // row 1
        const char* twentyFour;    // row 2
    };
    // Hours 0 and 12 both show as 12 on the 12-hour clock, told apart by am and pm, and 13 becomes
    // 1. An hour of one digit is padded with a blank, not a zero, so the text keeps its width.
    const Case cases[] = {
        {0, "12:05 am", " 0:05:07"},  {9, " 9:05 am", " 9:05:07"},  {11, "11:05 am", "11:05:07"},
        {12, "12:05 pm", "12:05:07"}, {13, " 1:05 pm", "13:05:07"}, {23, "11:05 pm", "23:05:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        struct tm t = MakeTm(2024, 3, 5, c.hour, 5, 7);
        UseRows(3, 1);
        EXPECT_EQ(Time(t), c.twelve);
        UseRows(3, 2);
        EXPECT_EQ(Time(t), c.twentyFour);
    }
}

TEST_F(TopLineTest, YearsAndMonthNames) {
    UseRows(3, 1);
    // Only the last two digits of the year are shown. tm_year is 100 for 2000 and 207 for 2107,
    // which must come out as 00 and 07 and not as three digits.
    EXPECT_EQ(Date(MakeTm(2000, 3, 5, 0, 0, 0)), "03/05/00");
    EXPECT_EQ(Date(MakeTm(1999, 12, 31, 0, 0, 0)), "12/31/99");
    EXPECT_EQ(Date(MakeTm(2107, 1, 9, 0, 0, 0)), "01/09/07");

    const char* const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    UseRows(2, 1);
    for (int m = 0; m < 12; m++)
        EXPECT_EQ(Date(MakeTm(2024, m + 1, 1, 0, 0, 0)), std::string(names[m]) + "-24");
}

TEST_F(TopLineTest, NumbersBeyondTheTablesShowTheDefaultRows) {
    // 11 is the first number past the eleven date rows, as 10 is past the ten time rows below; 255
    // is the most one byte of the file can hold.
    for (int date : {11, 12, 100, 255}) {
        UseRows(date, 1);
        EXPECT_EQ(Date(March5), "03/05/24") << date;
    }
    for (int time : {10, 11, 100, 255}) {
        UseRows(3, time);
        EXPECT_EQ(Time(March5), "11:05 pm") << time;
    }
}

// A host that sleeps while nothing changes is told when the time on the line changes next:
// at the next second where it shows the seconds, else at the next minute.
TEST_F(TopLineTest, TellsTheIdleWhenItsTimeChangesNext) {
    // The waits follow from 09:05:27 plus the hundredths. Row 1 at hundredth 42 has 33 s less 0.42
    // s to go until 09:06:00, which is 32580000 microseconds; row 2 at the same moment has 0.58 s
    // to the next second.
    struct Case {
        int timeRow;
        int hund;          // of 09:05:27 on the virtual clock
        long long nextUs;  // from the start, when the text changes
    } cases[] = {
        {1, 0, 33000000},       // h:MM am/pm: 09:06:00
        {1, 42, 32580000},
        {6, 99, 32010000},      // H:MM
        {0, 0, 1000000},        // h:MM:SS am/pm: 09:05:28
        {2, 42, 580000},        // H:MM:SS
        {5, 0, 1000000},        // HhMMmSSs
    };
    long long Before = 0;
    for (const Case& c : cases) {
        UseRows(3, c.timeRow);
        // Started earlier each time, so that what was announced before has been reached.
        Before += 100000000;
        // The clock starts Before microseconds early and is then advanced by as much, so each case
        // draws at 09:05:27 while the time since the start grows. The third case starts at
        // 09:00:27, advances 300 s and expects the wake at 332010000.
        ClockStartVirtual(Utc(2024, 3, 5, 9, 5, 27) - Before / 1000000, c.hund);
        ClockAdvanceVirtual(Before);
        ShowTopTime("Tikko", 1);
        EXPECT_EQ(IdleWakeDue(), Before + c.nextUs)
            << "row " << c.timeRow << ", hundredth " << c.hund;
    }
}

// A failed read leaves GotSetup at 0, so the next formatting call tries again. Here the call for
// the time finds the new file, and the date after it uses the row that was read along with it.
TEST_F(TopLineTest, MissingFileIsTriedAgainUntilItAppears) {
    EXPECT_EQ(Date(March5), "03/05/24");
    EXPECT_EQ(Time(March5), "11:05 pm");
    EXPECT_EQ(GotSetup, 0);

    WriteSetup(setupPath, Setup(5, 0, 2));
    EXPECT_EQ(Time(MakeTm(2024, 3, 5, 9, 5, 7)), " 9:05:07");
    EXPECT_EQ(GotSetup, 1);
    EXPECT_EQ(Date(March5), "05.03.24");
}

// The watch runs on while the setup file comes into being; the places on its way are looked
// at without reading a directory, and the file is looked for again once one of them
// changed. The wall clock runs ahead, so that every look is past the moment at which a
// change could hide in the file system's clock tick; each row looks twice before the change.
struct Appearing {
    const char* what;
    void (*before)(const std::string& c);   // drive C's directory, not there yet
    void (*change)(const std::string& c);
    bool asUser;   // run as an ordinary user: the root may open any file
};

// A failed ASSERT returns from this helper alone, not from its caller. AppearWhileRunning
// therefore asks HasFatalFailure after each step.
void Dir(const std::string& p, mode_t mode = 0755) {
    ASSERT_EQ(mkdir(p.c_str(), mode), 0) << p;
}

// Writes date row 5 and time row 2, the values AppearWhileRunning checks for at its end; both
// differ from the defaults 3 and 1. Change the two places together.
void Put(const std::string& p) {
    std::vector<unsigned char> b(32, 0xEE);
    b[12] = 5;
    b[13] = 0;
    b[14] = 2;
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// The target need not exist: symlink stores the text as it is, and some rows make the target only
// later.
void Link(const std::string& target, const std::string& p) {
    ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0) << p;
}

const Appearing AppearingCases[] = {
    {"_DAT and the file made", [](const std::string& c) { Dir(c); },
     [](const std::string& c) { Dir(c + "/_DAT"), Put(c + "/_DAT/SETUP.ENV"); }, false},
    {"made in lower case", [](const std::string& c) { Dir(c); },
     [](const std::string& c) { Dir(c + "/_dat"), Put(c + "/_dat/setup.env"); }, false},
    {"the file made in _DAT", [](const std::string& c) { Dir(c), Dir(c + "/_DAT"); },
     [](const std::string& c) { Put(c + "/_DAT/SETUP.ENV"); }, false},
    {"renamed into place",
     [](const std::string& c) { Dir(c), Dir(c + "/_DAT"), Put(c + "/_DAT/SETUP.NEW"); },
     [](const std::string& c) {
         // A rename changes the directory but leaves the file's contents and modification time as
         // they were.
         ASSERT_EQ(rename((c + "/_DAT/SETUP.NEW").c_str(), (c + "/_DAT/SETUP.ENV").c_str()), 0);
     }, false},
    {"a directory in its place replaced",
     [](const std::string& c) { Dir(c), Dir(c + "/_DAT"), Dir(c + "/_DAT/SETUP.ENV"); },
     [](const std::string& c) {
         ASSERT_EQ(rmdir((c + "/_DAT/SETUP.ENV").c_str()), 0);
         Put(c + "/_DAT/SETUP.ENV");
     }, false},
    {"made in the directory that _DAT links to",
     [](const std::string& c) { Dir(c), Dir(c + ".d"), Link(c + ".d", c + "/_DAT"); },
     [](const std::string& c) { Put(c + ".d/SETUP.ENV"); }, false},
    {"the directory that _DAT links to made",
     [](const std::string& c) { Dir(c), Link(c + ".d", c + "/_DAT"); },
     [](const std::string& c) { Dir(c + ".d"), Put(c + ".d/SETUP.ENV"); }, false},
    {"made where SETUP.ENV links to",
     [](const std::string& c) {
         Dir(c), Dir(c + "/_DAT"), Dir(c + ".d");
         // A relative link is resolved from the directory that holds it, here _DAT, so two steps
         // up lead to the parent of drive C's directory. For a drive directory c7 the target is
         // ../../c7.d/s.env.
         Link("../../" + std::filesystem::path(c).filename().string() + ".d/s.env",
              c + "/_DAT/SETUP.ENV");
     },
     [](const std::string& c) { Put(c + ".d/s.env"); }, false},
    {"drive C's directory made", [](const std::string&) {},
     [](const std::string& c) { Dir(c), Dir(c + "/_DAT"), Put(c + "/_DAT/SETUP.ENV"); }, false},
    {"made readable in place",
     [](const std::string& c) {
         Dir(c), Dir(c + "/_DAT"), Put(c + "/_DAT/SETUP.ENV");
         // chmod changes neither the file's modification time nor its directory's, only the file's
         // status change time, so this row and the next cover a change that modification times do
         // not show.
         ASSERT_EQ(chmod((c + "/_DAT/SETUP.ENV").c_str(), 0), 0);
     },
     [](const std::string& c) { ASSERT_EQ(chmod((c + "/_DAT/SETUP.ENV").c_str(), 0644), 0); },
     true},
    {"_DAT made searchable in place",
     [](const std::string& c) {
         Dir(c), Dir(c + "/_DAT"), Put(c + "/_DAT/SETUP.ENV");
         ASSERT_EQ(chmod((c + "/_DAT").c_str(), 0), 0);
     },
     [](const std::string& c) { ASSERT_EQ(chmod((c + "/_DAT").c_str(), 0755), 0); }, true},
};

// One row: "" or what went wrong.
std::string AppearWhileRunning(const Appearing& a, const std::string& c) {
    setenv("TIKKO_DRIVE_C", c.c_str(), 1);
    pSetupFileName = DefaultSetupName;
    TimeSetup = {3, 0, 1};
    GotSetup = 0;
    // The pretended wall clock starts at the real time, because the file system stamps the files
    // made here from the real clock. Each look then moves it on by 10 s.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    fake_sleep::WallStartUs = now.tv_sec * 1000000LL + now.tv_nsec / 1000;
    ClockSetSource(&fake_sleep::Source);
    auto look = [] {
        fake_sleep::WallStartUs += 10000000;
        ReadSetup();
    };
    a.before(c);
    if (testing::Test::HasFatalFailure()) return "the setting up failed";
    for (int k = 0; k < 2; ++k) {
        look();
        if (GotSetup) return "found before it was there";
    }
    a.change(c);
    if (testing::Test::HasFatalFailure()) return "the change failed";
    look();
    if (!GotSetup) return "not found after it came";
    if (TimeSetup.DateFmt != 5 || TimeSetup.TimeFmt != 2) return "other formats";
    return "";
}

TEST_F(TopLineTest, ASetupFileThatComesWhileTheWatchRunsIsFound) {
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // old serves only to tell an unset variable from an empty one.
    const char* old = std::getenv("TIKKO_DRIVE_C");
    const std::string saved = old ? old : "";
    int n = 0;
    for (const Appearing& a : AppearingCases) {
        SCOPED_TRACE(a.what);
        const std::string c = dir + "/c" + std::to_string(n++);
        // Permission bits do not hold root back, so under root these rows run in a child that has
        // given up its rights. Any other user can run them directly.
        if (!a.asUser || geteuid() != 0) {
            EXPECT_EQ(AppearWhileRunning(a, c), "");
            continue;
        }
        // As nobody, in a directory of nobody's.
        const std::string home = dir + "/u" + std::to_string(n);
        ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
        ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
        // mkdtemp makes the directory with mode 0700; without search permission for others the
        // child could not reach its home below it.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        // Giving up root cannot be undone, so only the child does it. Its changes to the globals
        // and the environment stay in its own copy, and the result comes back as text through the
        // pipe.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(report[0]);
            // The group must go first: once the user is no longer root, setgid would be refused.
            std::string why = setgid(65534) == 0 && setuid(65534) == 0
                                  ? AppearWhileRunning(a, home + "/c")
                                  : "cannot become nobody";
            if (write(report[1], why.data(), why.size()) < 0) _exit(2);
            // _exit skips destructors and exit handlers, so the child neither runs the fixture's
            // clean-up nor reports test results of its own.
            _exit(0);
        }
        // The parent must close its copy of the writing end, or the read loop would never see the
        // end of the pipe and would wait for ever.
        close(report[1]);
        std::string why;
        char buf[256];
        ssize_t got;
        while ((got = read(report[0], buf, sizeof buf)) > 0) why.append(buf, size_t(got));
        close(report[0]);
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_EQ(why, "");
        chmod((home + "/c/_DAT").c_str(), 0755);
    }
    ClockSetSource(nullptr);
    if (old)
        setenv("TIKKO_DRIVE_C", saved.c_str(), 1);
    else
        unsetenv("TIKKO_DRIVE_C");
}

TEST_F(TopLineTest, ValidFileIsReadOnce) {
    WriteSetup(setupPath, Setup(5, 7, 2));
    ReadSetup();
    EXPECT_EQ(GotSetup, 1);
    EXPECT_EQ(TimeSetup.DateFmt, 5);
    EXPECT_EQ(TimeSetup.Filler, 7);
    EXPECT_EQ(TimeSetup.TimeFmt, 2);

    // Neither a changed file nor a vanished one is seen again in this run.
    WriteSetup(setupPath, Setup(0, 0, 0));
    EXPECT_EQ(Date(March5), "05.03.24");
    std::filesystem::remove(setupPath);
    EXPECT_EQ(Time(March5), "23:05:07");
}

TEST_F(TopLineTest, ShortFileGivesWhatItHasAndCountsAsRead) {
    struct Case {
        size_t size;
        TIMESETUP want;
    };
    const Case cases[] = {
        {14, {4, 9, 1}},
        {13, {4, 0, 1}},
        {12, {3, 0, 1}},
        {0, {3, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TimeSetup = {3, 0, 1};
        GotSetup = 0;
        // Built at full length and cut afterwards, because Setup writes up to index 14. With 14
        // bytes left the date 4 and the filler 9 arrive and the time row keeps its default 1; with
        // 12 or fewer nothing changes.
        std::vector<unsigned char> bytes = Setup(4, 9, 6);
        bytes.resize(c.size);
        WriteSetup(setupPath, bytes);
        ReadSetup();
        EXPECT_EQ(GotSetup, 1);
        EXPECT_EQ(TimeSetup.DateFmt, c.want.DateFmt);
        EXPECT_EQ(TimeSetup.Filler, c.want.Filler);
        EXPECT_EQ(TimeSetup.TimeFmt, c.want.TimeFmt);
    }
}

TEST_F(TopLineTest, FileIsReadUntranslated) {
    // Text mode would drop the carriage returns and stop at the 0x1A.
    std::vector<unsigned char> bytes = Setup(0x0A, 0x0D, 9);
    // Both bytes lie just before the format bytes: a dropped carriage return would shift all three
    // by one place, and a stop at 0x1A would come before the first of them.
    bytes[10] = 0x0D;
    bytes[11] = 0x1A;
    WriteSetup(setupPath, bytes);
    ReadSetup();
    EXPECT_EQ(TimeSetup.DateFmt, 0x0A);
    EXPECT_EQ(TimeSetup.Filler, 0x0D);
    EXPECT_EQ(TimeSetup.TimeFmt, 9);
}

// The name in force at start finds the system's setup file on drive C.
TEST_F(TopLineTest, DefaultNameLiesOnDriveC) {
    std::filesystem::create_directory(dir + "/_DAT");
    WriteSetup(dir + "/_DAT/SETUP.ENV", Setup(6, 0, 3));
    const char* old = std::getenv("TIKKO_DRIVE_C");
    std::string saved = old ? old : "";
    setenv("TIKKO_DRIVE_C", dir.c_str(), 1);
    pSetupFileName = DefaultSetupName;
    EXPECT_EQ(Date(March5), "24-03-05");
    EXPECT_EQ(Time(March5), "23.05.07");
    if (old)
        setenv("TIKKO_DRIVE_C", saved.c_str(), 1);
    else
        unsetenv("TIKKO_DRIVE_C");
}

// The bar as the layout gives it, over a screen whose other rows must stay as they were.
class TopLinePixels : public TopLineTest {
protected:
    void SetUp() override {
        TopLineTest::SetUp();
        Fresh();
    }
    void Fresh() {
        // The order matters: the pattern is loaded onto the screen first, and only then is the
        // bar, rows 0 to 9 over the full width, filled in the model. The screen thus gets its bar
        // only from the code under test.
        expect.Checker();
        expect.Load();
        expect.Fill(0, 0, 639, 9, true);
    }
    ScreenModel expect;
};

TEST_F(TopLinePixels, TitleAtTheLeftTimeEndingAtColumn637) {
    struct Case {
        const char* time;
        int x;
    };
    // The text ends just before column 638, with 8 columns a character: 18 characters take 144
    // columns and start at 494, 22 take 176 and start at 462.
    const Case cases[] = {
        {" 03/05/24  9:05 am", 494},       // the default formats at 9:05
        {" 05-Mar-24 11:05:07 pm", 462},   // the longest
        {"X", 630},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Fresh();
        ShowTopLine(" Tikko 1.3", c.time);
        expect.OpaqueText(0, 1, 0x0808, 0, " Tikko 1.3");
        expect.OpaqueText(c.x, 1, 0x0808, 0, c.time);
        EXPECT_TRUE(ScreenMatches(expect));
    }
}

TEST_F(TopLinePixels, TitleAloneIsCentred) {
    ShowTopLine(" Tikko 1.3", nullptr);
    // Ten characters of 8 columns are 80 wide, and (640 - 80) / 2 is 280.
    expect.OpaqueText(280, 1, 0x0808, 0, " Tikko 1.3");
    EXPECT_TRUE(ScreenMatches(expect));
}

TEST_F(TopLinePixels, LeavesColourZeroRuleEightAndTheSmallFont) {
    // Colour, rule and font are first set to values other than those expected, so the checks see
    // that the call itself set them.
    SetColor(1);
    SetRule(3);
    SelectFont(0x100C);
    ShowTopLine(" Tikko 1.3", " 03/05/24  9:05 am");
    EXPECT_EQ(KitState.sh_color, 0);
    EXPECT_EQ(KitState.sh_rule, 8);
    EXPECT_EQ(KitState.sh_font, 0x0808);
    EXPECT_EQ(KitStateSaved, 0);
}

TEST_F(TopLinePixels, ShowTopTimeDrawsTheClockInTheSystemFormat) {
    const time_t start = Utc(2024, 3, 5, 9, 5, 7);
    ClockStartVirtual(start, 0);
    ShowTopTime(" Tikko 1.3", 1);
    EXPECT_EQ(PrevTime, start);
    expect.OpaqueText(0, 1, 0x0808, 0, " Tikko 1.3");
    expect.OpaqueText(494, 1, 0x0808, 0, " 03/05/24  9:05 am");
    EXPECT_TRUE(ScreenMatches(expect));

    // The setup file's example: date row 5, time row 2.
    Fresh();
    // The first drawing found no file and left GotSetup at 0, so this one is picked up by the next
    // call. The new text also has 18 characters and starts at 494 again.
    WriteSetup(setupPath, Setup(5, 0, 2));
    ClockStartVirtual(start, 0);
    ShowTopTime(" Tikko 1.3", 1);
    expect.OpaqueText(0, 1, 0x0808, 0, " Tikko 1.3");
    expect.OpaqueText(494, 1, 0x0808, 0, " 05.03.24  9:05:07");
    EXPECT_TRUE(ScreenMatches(expect));
}

TEST_F(TopLinePixels, ShowTopTimeDrawsOncePerSecondUnlessForced) {
    const time_t start = Utc(2024, 3, 5, 9, 5, 7);
    ClockStartVirtual(start, 0);
    ShowTopTime(" Tikko 1.3", 1);

    // Same second, not forced: nothing drawn, nothing set.
    ScreenClear();
    SetColor(1);
    SetRule(3);
    SelectFont(0x0A0B);
    // 0.99 s after the start the clock still stands in second 9:05:07; the further 10000
    // microseconds below land exactly on 9:05:08, the first moment at which an unforced call
    // draws.
    ClockAdvanceVirtual(990000);
    ShowTopTime(" Tikko 1.3", 0);
    EXPECT_EQ(PrevTime, start);
    EXPECT_TRUE(ScreenMatches(ScreenModel()));
    EXPECT_EQ(KitState.sh_color, 1);
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(KitState.sh_font, 0x0A0B);

    // Same second, forced: drawn.
    ShowTopTime(" Tikko 1.3", 1);
    // Pixel (0, 0) lies in the bar above the text, which starts at row 1, so it is ink only if the
    // bar was drawn.
    EXPECT_TRUE(ScreenPixel(0, 0));
    EXPECT_EQ(PrevTime, start);

    // The next second, not forced: drawn, and remembered.
    ScreenClear();
    ClockAdvanceVirtual(10000);
    ShowTopTime(" Tikko 1.3", 0);
    EXPECT_EQ(PrevTime, start + 1);
    EXPECT_TRUE(ScreenPixel(0, 0));
    EXPECT_EQ(KitState.sh_rule, 8);
}

}  // namespace
