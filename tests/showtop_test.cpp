// The top line: the setup file, both format tables, and the bar on the screen.
#include "higraph/showtop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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

namespace {

// Taken before any test changes it.
const char* const DefaultSetupName = pSetupFileName;

// Takes the calendar year and a month from 1 to 12, and stores them as struct tm counts them: 2024
// and 3 become 124 and 2. Weekday, day of the year and the daylight flag stay 0.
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

// timegm reads the fields as UTC whatever TZ says, which agrees with the UTC0 zone the fixture
// sets for local time.
time_t Utc(int year, int mon, int mday, int hour, int min, int sec) {
    struct tm t = MakeTm(year, mon, mday, hour, min, sec);
    return timegm(&t);
}

// Day and month differ, so rows that swap them can be told apart, and hour 23 separates the
// 12-hour rows from the 24-hour ones.
const struct tm March5 = MakeTm(2024, 3, 5, 23, 5, 7);

// Ten bytes hold the longest date, the nine characters of "05-Mar-24", and the final null.
// FormatDate must also return the buffer it was given.
std::string Date(const struct tm& t) {
    char s[10];
    EXPECT_EQ(FormatDate(s, &t), s);
    return s;
}

// Twelve bytes hold the longest time, the eleven characters of "11:05:07 pm", and the final null.
std::string Time(const struct tm& t) {
    char s[12];
    EXPECT_EQ(FormatTime(s, &t), s);
    return s;
}

// The setup name, the formats and the draw state are globals, so each test starts by putting them
// back to known values and works in a directory of its own.
class TopLineTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        // Date row 3 and time row 1 are the defaults, seen as "03/05/24" and "11:05 pm" when no
        // file is found.
        TimeSetup = {3, 0, 1};
        // With 0 here, the next date or time to be formatted looks for the setup file.
        GotSetup = 0;
        PrevTime = 0;
        KitStateSaved = 0;
        char tmpl[] = "/tmp/showtop_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setupPath = dir + "/SETUP.ENV";
        // This points into setupPath's own buffer, so setupPath must not change until TearDown has
        // put the default name back.
        pSetupFileName = setupPath.c_str();
    }
    void TearDown() override {
        pSetupFileName = DefaultSetupName;
        std::filesystem::remove_all(dir);
    }
    // Opening with "wb" empties an existing file, so a second call replaces the whole content. A
    // failed assertion leaves only this helper, not the test that called it.
    void WriteSetup(const std::string& path, const std::vector<unsigned char>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Fifteen bytes or more: the three format bytes at 12, 13, 14, the rest filler.
    static std::vector<unsigned char> Setup(int date, int filler, int time, size_t size = 32) {
        // The filler 0xEE equals none of the format bytes the tests write, so a read from a wrong
        // offset shows up as a wrong value.
        std::vector<unsigned char> b(size, 0xEE);
        b[12] = date;
        b[13] = filler;
        b[14] = time;
        return b;
    }
    // Setting GotSetup keeps the formatter from reading a file over the rows chosen here.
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
    // Hours 0 and 12 both show as 12 on the twelve-hour clock, and 13 becomes 1. In both rows an
    // hour of one digit is padded with a space, not a zero, so the text keeps its width.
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
    // Only the last two digits of the year appear, also past 1999: 2107 is stored as 207 and must
    // show as "07".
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
    // The date table ends at row 10 and the time table at row 9, so 11 and 10 are the first
    // numbers outside; 255 is the largest a byte can hold.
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
    // The time is 27 seconds into the minute, so a row without seconds waits 33 s less the
    // hundredths: with 42 of them, 33 - 0.42 = 32.58 s. A row with seconds waits 1 - 0.42 = 0.58
    // s.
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
        // Starting Before microseconds early and then advancing by as much always lands on
        // 09:05:27. The first pass starts at 09:03:47 and advances 100 s, well beyond the 33 s
        // that is the longest wait announced.
        ClockStartVirtual(Utc(2024, 3, 5, 9, 5, 27) - Before / 1000000, c.hund);
        ClockAdvanceVirtual(Before);
        // The draw is forced because each pass shows the same second, which an unforced call would
        // skip after the first.
        ShowTopTime("Tikko", 1);
        EXPECT_EQ(IdleWakeDue(), Before + c.nextUs)
            << "row " << c.timeRow << ", hundredth " << c.hund;
    }
}

TEST_F(TopLineTest, MissingFileIsTriedAgainUntilItAppears) {
    EXPECT_EQ(Date(March5), "03/05/24");
    EXPECT_EQ(Time(March5), "11:05 pm");
    // A missing file leaves the flag at 0, and that is what makes the next call try again.
    EXPECT_EQ(GotSetup, 0);

    WriteSetup(setupPath, Setup(5, 0, 2));
    // Formatting the time is enough to load the file, and the same read supplies the date row used
    // below.
    EXPECT_EQ(Time(MakeTm(2024, 3, 5, 9, 5, 7)), " 9:05:07");
    EXPECT_EQ(GotSetup, 1);
    EXPECT_EQ(Date(March5), "05.03.24");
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
    // Row 0 of the new file would have given "05-Mar-24".
    EXPECT_EQ(Date(March5), "05.03.24");
    std::filesystem::remove(setupPath);
    EXPECT_EQ(Time(March5), "23:05:07");
}

TEST_F(TopLineTest, ShortFileGivesWhatItHasAndCountsAsRead) {
    struct Case {
        size_t size;
        TIMESETUP want;
    };
    // The format bytes lie at offsets 12 to 14, so 14 bytes lack only the time row, which keeps
    // its default 1, and 12 bytes or fewer change nothing. Even an empty file sets GotSetup,
    // unlike a missing one.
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
        std::vector<unsigned char> bytes = Setup(4, 9, 6);
        // Setup writes up to offset 14 and so needs at least 15 bytes; the cut has to come
        // afterwards.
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
    // Both bytes lie before offset 12: a dropped return would shift the format bytes, and a stop
    // at 0x1A would leave the defaults in place.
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
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // old only tells whether the variable was set at all, so that an unset one is removed again
    // and not left empty.
    std::string saved = old ? old : "";
    setenv("TIKKO_DRIVE_C", dir.c_str(), 1);
    pSetupFileName = DefaultSetupName;
    // The variable and the name must both be in place by now, since this call does the reading.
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
    // Loads the checkerboard to the screen before the bar is filled into the model, so the bar's
    // rows 0 to 9 match only once the code under test has drawn them.
    void Fresh() {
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
    // Each x is 638 less 8 pixels a character: 18 characters take 144 and start at 494, 22 take
    // 176 and start at 462.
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
    // Ten characters take 80 of the 640 columns, which leaves 280 on each side.
    expect.OpaqueText(280, 1, 0x0808, 0, " Tikko 1.3");
    EXPECT_TRUE(ScreenMatches(expect));
}

TEST_F(TopLinePixels, LeavesColourZeroRuleEightAndTheSmallFont) {
    // Values unlike the ones expected afterwards, so that settings left untouched would fail.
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
    // The first draw found no file and left GotSetup at 0, so this file is picked up without a
    // reset.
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
    // 0.99 s after the start is still the same second; the 10000 microseconds added further down
    // complete it.
    ClockAdvanceVirtual(990000);
    ShowTopTime(" Tikko 1.3", 0);
    EXPECT_EQ(PrevTime, start);
    // A default ScreenModel is blank, as ScreenClear left the screen.
    EXPECT_TRUE(ScreenMatches(ScreenModel()));
    EXPECT_EQ(KitState.sh_color, 1);
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(KitState.sh_font, 0x0A0B);

    // Same second, forced: drawn.
    ShowTopTime(" Tikko 1.3", 1);
    // The corner pixel belongs to the bar and was cleared above, so ink there shows that a draw
    // took place.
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
