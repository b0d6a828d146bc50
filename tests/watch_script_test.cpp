// The stopwatch end to end: scripts through build/tikko, checked on the lap file, the
// speaker trace and the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "tests/scriptrun.h"

namespace {

std::string Line(const char* lapText, const char* total) {
    return std::string(lapText) + " " + total + "\r\n";
}

const char* Zero = " 0:00:00.00";

// Reset 10:00:00, start 10:00:05, split 10:01:05, stop 10:02:00, start 10:05:00, look at
// 10:05:10.
const char* WorkedExample =
    "clock 2024-03-05 10:00:00.00\n"
    "wait 5\nkey F3\n"
    "wait 60\nkey Space\n"
    "wait 55\nkey F5\n"
    "wait 180\nkey F3\n"
    "wait 10\nsnap shot.pbm\n";

TEST(Watch, WorkedExampleGivesItsFigures) {
    const TempDir d;
    const TikkoRun r = RunTikko(d, WorkedExample);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"),
              Line(" 0:01:00.00", " 0:01:00.00") + Line(" 0:00:55.00", " 0:01:55.00"));
    const Picture p = ReadPbm(d + "/shot.pbm");
    std::string why;
    EXPECT_TRUE(ShowsText(p, 430, 36, FONT_16X12, " 0:02:05.00", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 30, 75, FONT_16X12, " 0:00:10.00", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 430, 75, FONT_16X12, " 0:00:45.00", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 110, 36, FONT_16X12, "3", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 230, 75, FONT_16X12, " 0:00:55.00", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 230, 36, FONT_16X12, " 0:01:55.00", &why)) << why;
    // The list, newest first.
    EXPECT_TRUE(ShowsText(p, 330, 115, FONT_10X11, "2", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 370, 115, FONT_10X11, " 0:00:55.00", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 500, 115, FONT_10X11, " 0:01:55.00", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 330, 127, FONT_10X11, "1", &why)) << why;
    EXPECT_TRUE(ShowsText(p, 500, 127, FONT_10X11, " 0:01:00.00", &why)) << why;
    EXPECT_TRUE(Blank(p, 300, 139, 639, 189));
    EXPECT_EQ(r.out, "");   // the tone is off unless S is pressed
}

TEST(Watch, CountdownSignAndToneOncePerLap) {
    const TempDir d;
    // Lap 1 lasts 1:02.50. Then lap 2 is looked at 40 s and 65 s in; lap 3 runs exactly
    // as long as lap 2 and then one hundredth longer.
    const TikkoRun r = RunTikko(d,
                                "clock 2024-03-05 12:00:00.00\n"
                                "key s\n"
                                "key F3\nwait 62.5\nkey Space\n"
                                "wait 40\nsnap a.pbm\n"
                                "wait 25\nsnap b.pbm\n"
                                "wait 10\nsnap c.pbm\n"
                                "key Space\n"
                                "wait 75\nsnap d.pbm\n"
                                "wait 0.01\nsnap e.pbm\n"
                                "wait 1\nkey F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string why;
    EXPECT_TRUE(ShowsText(ReadPbm(d + "/a.pbm"), 430, 75, FONT_16X12, " 0:00:22.50", &why)) << why;
    EXPECT_TRUE(ShowsText(ReadPbm(d + "/b.pbm"), 430, 75, FONT_16X12, "-0:00:02.50", &why)) << why;
    EXPECT_TRUE(ShowsText(ReadPbm(d + "/c.pbm"), 430, 75, FONT_16X12, "-0:00:12.50", &why)) << why;
    EXPECT_TRUE(ShowsText(ReadPbm(d + "/d.pbm"), 430, 75, FONT_16X12, Zero, &why)) << why;
    EXPECT_TRUE(ShowsText(ReadPbm(d + "/e.pbm"), 430, 75, FONT_16X12, "-0:00:00.01", &why)) << why;
    // Lap 2 (62.50 s to beat) passes zero at 12:02:05.01; it ends at 12:02:17.50 after
    // 75.00 s, and lap 3 passes that at 12:03:32.51.
    EXPECT_EQ(r.out,
              "12:02:05.01 sound 3000\n12:02:05.11 nosound\n"
              "12:03:32.51 sound 3000\n12:03:32.61 nosound\n");
}

TEST(Watch, LapOneHasNoCountdownAndToneCanBeToggledOff) {
    const TempDir d;
    const TikkoRun r = RunTikko(d,
                                "key S\nkey F3\nwait 2\nsnap a.pbm\nkey Space\nkey S\n"
                                "wait 3\nkey F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Blank(ReadPbm(d + "/a.pbm"), 422, 68, 619, 93));
    EXPECT_EQ(r.out, "");   // toggled off again before lap 2 passed lap 1
}

TEST(Watch, ResetAndStartBeginANewSeries) {
    const TempDir d;
    // Ignored keys on the way: Space and F5 while fresh, F3 while running, F5 after reset.
    const TikkoRun r = RunTikko(d,
                                "key Space\nkey F5\nwait 1\n"
                                "key F3\nwait 1\nkey F3\nkey Enter\nwait 1\nkey F6\nwait 1\n"
                                "key F5\nwait 2\nkey F5\nwait 3\nkey Enter\nwait 1\nkey F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), Line(" 0:00:01.00", " 0:00:01.00"));
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT.bak"), Line(" 0:00:01.00", " 0:00:01.00"));
}

TEST(Watch, StateTable) {
    struct Case {
        const char* name;
        const char* script;
        std::string file;
    } cases[] = {
        {"split and stop while fresh", "key Space\nkey F5\nwait 1\nkey F10\n", ""},
        {"start ignored while running", "key F3\nwait 1\nkey F3\nwait 1\nkey F5\n",
         Line(" 0:00:02.00", " 0:00:02.00")},
        {"reset ignored while running", "key F3\nwait 1\nkey F6\nwait 1\nkey F5\n",
         Line(" 0:00:02.00", " 0:00:02.00")},
        {"two stops: the second start absorbs the whole pause",
         "key F3\nwait 1\nkey F5\nwait 2\nkey F5\nwait 3\nkey F3\nwait 1\nkey F5\n",
         Line(" 0:00:01.00", " 0:00:01.00") + Line(" 0:00:01.00", " 0:00:02.00")},
        {"enter alternates stop and start, each stop a lap",
         "key Enter\nwait 1\nkey Enter\nwait 5\nkey Enter\nwait 2\nkey Enter\n",
         Line(" 0:00:01.00", " 0:00:01.00") + Line(" 0:00:02.00", " 0:00:03.00")},
        {"F10 while running records a final lap", "key F3\nwait 1.25\nkey F10\n",
         Line(" 0:00:01.25", " 0:00:01.25")},
        {"F10 while stopped records nothing",
         "key F3\nwait 1\nkey F5\nwait 1\nkey F10\n", Line(" 0:00:01.00", " 0:00:01.00")},
        {"end of script: switched off, no final split", "key F3\nwait 1\n", ""},
    };
    for (const Case& c : cases) {
        const TempDir d;
        const TikkoRun r = RunTikko(d, c.script);
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), c.file) << c.name;
    }
}

std::string Laps(int n) {
    // Laps of 1, 2, 3, ... seconds; totals their sums.
    std::string s;
    int total = 0;
    for (int k = 1; k <= n; ++k) {
        total += k;
        char buf[64];
        std::snprintf(buf, sizeof buf, " 0:%02d:%02d.00  0:%02d:%02d.00\r\n", k / 60, k % 60,
                      total / 60, total % 60);
        s += buf;
    }
    return s;
}

TEST(Watch, SeventhSplitDropsLapOneFromTheList) {
    const TempDir d;
    std::string script = "key F3\n";
    for (int k = 1; k <= 7; ++k) script += "wait " + std::to_string(k) + "\nkey Space\n";
    script += "snap a.pbm\nkey F5\n";
    const TikkoRun r = RunTikko(d, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), Laps(7) + Line(Zero, " 0:00:28.00"));
    const Picture p = ReadPbm(d + "/a.pbm");
    std::string why;
    for (int row = 0; row < 6; ++row) {
        const int lapNo = 7 - row;
        EXPECT_TRUE(ShowsText(p, 330, 115 + 12 * row, FONT_10X11, std::to_string(lapNo), &why))
            << row << why;
        char lapText[24];
        std::snprintf(lapText, sizeof lapText, " 0:00:%02d.00", lapNo);
        EXPECT_TRUE(ShowsText(p, 370, 115 + 12 * row, FONT_10X11, lapText, &why)) << row << why;
    }
    EXPECT_TRUE(ShowsText(p, 110, 36, FONT_16X12, "8", &why)) << why;
}

TEST(Watch, RestartRestoresTheSeriesAndContinuesIt) {
    const TempDir d;
    // Foreign lines, an LF-only line and a last line without its end are all in the file.
    WriteFile(d + "/TIKKO.DAT", " 0:00:01.00  0:00:01.00\r\nnot a lap\r\n"
                                " 0:00:02.00  0:00:03.00\n"
                                " 0:00:03.00  0:00:06.00\r\n"
                                "99:99:99.99 99:99:99.99\r\n"
                                " 0:00:04.00  0:00:10.00\r\n"
                                " 0:00:05.00  0:00:15.00\r\n"
                                " 0:00:06.00  0:00:21.00\r\n"
                                " 0:00:07.00  0:00:28.00\r\n"
                                " 0:00:09.00  0:00:37.00");
    const TikkoRun r = RunTikko(d, "snap a.pbm\nwait 2\nkey F3\nwait 3\nsnap b.pbm\nkey F5\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture a = ReadPbm(d + "/a.pbm");
    std::string why;
    EXPECT_TRUE(ShowsText(a, 110, 36, FONT_16X12, "8", &why)) << why;
    EXPECT_TRUE(ShowsText(a, 30, 75, FONT_16X12, Zero, &why)) << why;
    EXPECT_TRUE(ShowsText(a, 430, 36, FONT_16X12, " 0:00:28.00", &why)) << why;
    EXPECT_TRUE(ShowsText(a, 230, 36, FONT_16X12, " 0:00:28.00", &why)) << why;
    EXPECT_TRUE(ShowsText(a, 230, 75, FONT_16X12, " 0:00:07.00", &why)) << why;
    EXPECT_TRUE(ShowsText(a, 130, 140, FONT_16X12, "Tikko", &why)) << why;
    for (int row = 0; row < 6; ++row)
        EXPECT_TRUE(ShowsText(a, 330, 115 + 12 * row, FONT_10X11, std::to_string(7 - row), &why))
            << row << why;
    // Started again, the total goes on from 28 s, the lap from zero, and the countdown
    // runs against the last lap at once.
    const Picture b = ReadPbm(d + "/b.pbm");
    EXPECT_TRUE(ShowsText(b, 430, 36, FONT_16X12, " 0:00:31.00", &why)) << why;
    EXPECT_TRUE(ShowsText(b, 30, 75, FONT_16X12, " 0:00:03.00", &why)) << why;
    EXPECT_TRUE(ShowsText(b, 430, 75, FONT_16X12, " 0:00:04.00", &why)) << why;
    // The series goes on in the same file.
    const std::string file = ReadFile(d + "/TIKKO.DAT");
    EXPECT_EQ(file.substr(file.size() - 25), Line(" 0:00:03.00", " 0:00:31.00"));
    struct stat st;
    EXPECT_NE(stat((d + "/TIKKO.DAT.bak").c_str(), &st), 0);
}

TEST(Watch, RestartWithThreeLapsLeavesTheOtherRowsEmpty) {
    const TempDir d;
    WriteFile(d + "/laps.txt", Laps(3));
    const TikkoRun r = RunTikko(d, "snap a.pbm\n", "laps.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture a = ReadPbm(d + "/a.pbm");
    std::string why;
    EXPECT_TRUE(ShowsText(a, 330, 115, FONT_10X11, "3", &why)) << why;
    EXPECT_TRUE(ShowsText(a, 330, 139, FONT_10X11, "1", &why)) << why;
    EXPECT_TRUE(Blank(a, 300, 151, 639, 189));
    EXPECT_TRUE(ShowsText(a, 130, 140, FONT_16X12, "Laps", &why)) << why;
}

TEST(Watch, NewSeriesKeepsTheOldFileAsBackup) {
    const TempDir d;
    WriteFile(d + "/TIKKO.DAT", Laps(2));
    WriteFile(d + "/TIKKO.DAT.bak", "older backup\r\n");
    // Reset then F10 without a start keeps the file; a reset and a start begin anew.
    TikkoRun r = RunTikko(d, "key F6\nkey F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), Laps(2));
    r = RunTikko(d, "key F6\nkey F3\nwait 1\nkey F5\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), Line(" 0:00:01.00", " 0:00:01.00"));
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT.bak"), Laps(2));
    // A file that is no lap file at all is kept too: a wrong name deletes nothing.
    WriteFile(d + "/notes.txt", "my notes\n");
    r = RunTikko(d, "key F3\nwait 1\nkey F5\n", "notes.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/notes.txt.bak"), "my notes\n");
}

TEST(Watch, LapsThatCannotBeWrittenAreReportedWithExitThree) {
    const TempDir d;
    const TikkoRun r = RunTikko(d, "key F3\nwait 1\nkey Space\nwait 2\nkey F10\n",
                                "/dev/full");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "tikko: could not save 2 laps to /dev/full: No space left on device\n"
                     " 0:00:01.00  0:00:01.00\n"
                     " 0:00:02.00  0:00:03.00\n");
    const TikkoRun m = RunTikko(d, "key F3\nwait 1\nkey F10\n", "no/such/dir/L.DAT");
    EXPECT_EQ(m.status, 3);
    EXPECT_EQ(m.err, "tikko: could not save 1 lap to no/such/dir/L.DAT: No such file or directory\n"
                     " 0:00:01.00  0:00:01.00\n");
}

// From the first lap that cannot be written the screen says so, under the file's label,
// and the tone sounds once.
TEST(Watch, UnsavedLapsShowASignAndSoundOnce) {
    const TempDir d;
    const TikkoRun r = RunTikko(d,
                                "key F3\nwait 1\nsnap before.pbm\n"
                                "key Space\nwait 1\nsnap first.pbm\n"
                                "key Space\nwait 1\nsnap second.pbm\n"
                                "key F5\nkey F3\nwait 1\nkey F10\n",
                                "no/such/L.DAT");
    EXPECT_EQ(r.status, 3);
    std::string why;
    EXPECT_TRUE(Blank(ReadPbm(d + "/before.pbm"), 130, 158, 299, 168));
    for (const char* shot : {"first.pbm", "second.pbm"}) {
        const Picture p = ReadPbm(d + "/" + shot);
        EXPECT_TRUE(ShowsText(p, 130, 158, FONT_10X11, " Laps not saved ", &why, 0))
            << shot << ": " << why;
        // The label and the running fields stay in view.
        EXPECT_TRUE(ShowsText(p, 130, 140, FONT_16X12, "No/such/l", &why)) << shot << ": " << why;
        EXPECT_TRUE(ShowsText(p, 30, 75, FONT_16X12, " 0:00:01.00", &why)) << shot << ": " << why;
    }
    // The one tone: at the first unsaved lap, a tenth of a second long.
    EXPECT_EQ(r.out, "09:05:01.00 sound 3000\n09:05:01.10 nosound\n");
}

// The part of two pictures that differs in the rectangle, as "x,y", or "".
std::string AreaDiff(const Picture& a, const Picture& b, int x1, int y1, int x2, int y2) {
    if (a.width != 640 || b.width != 640) return "no picture";
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (a.at(x, y) != b.at(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return "";
}

// The clock on the top line goes on between keys, stopped or running, under the history
// and the About window; the windows stay as they were, and a history page drawn after the
// clock moved on is the page drawn without it.
TEST(Watch, TheTopLineClockGoesOnBetweenKeysInEveryWindow) {
    const std::string laps = "key F3\n" + [] {
        std::string s;
        for (int k = 0; k < 14; ++k) s += "wait 0.5\nkey Space\n";
        return s;
    }() + "key F5\n";
    const TempDir d;
    const TikkoRun r = RunTikko(d,
                                "clock 2024-03-05 09:04:50.00\n" + laps +
                                "snap stopped1.pbm\nwait 3\nsnap stopped2.pbm\n"
                                "key F3\nwait 60\nsnap running.pbm\n"
                                "key F7\nsnap history1.pbm\nwait 60\nsnap history2.pbm\n"
                                "key Down\nsnap history3.pbm\nkey Esc\n"
                                "key F1\nsnap about1.pbm\nwait 60\nsnap about2.pbm\nkey F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The same keys with no time between them: no clock change, nothing for the refresh to do.
    const TempDir e;
    const TikkoRun q = RunTikko(e, "clock 2024-03-05 09:04:50.00\n" + laps +
                                       "key F3\nkey F7\nkey Down\nsnap history3.pbm\nkey Esc\n");
    ASSERT_EQ(q.status, 0) << q.err;

    std::string why;
    const struct {
        const char* shot;
        const char* clock;
    } tops[] = {
        {"stopped1.pbm", " 03/05/24  9:04 am"}, {"stopped2.pbm", " 03/05/24  9:05 am"},
        {"running.pbm", " 03/05/24  9:06 am"},  {"history1.pbm", " 03/05/24  9:06 am"},
        {"history2.pbm", " 03/05/24  9:07 am"}, {"about1.pbm", " 03/05/24  9:07 am"},
        {"about2.pbm", " 03/05/24  9:08 am"},
    };
    for (const auto& t : tops) {
        const Picture p = ReadPbm(d + "/" + t.shot);
        EXPECT_TRUE(ShowsText(p, 494, 1, FONT_8X8, t.clock, &why, 0)) << t.shot << ": " << why;
    }
    // Below the top line the open windows stand still while the clock moves on (over the
    // About window, which leaves the running fields in view, they keep counting).
    EXPECT_EQ(AreaDiff(ReadPbm(d + "/history1.pbm"), ReadPbm(d + "/history2.pbm"), 0, 10, 639, 199), "");
    EXPECT_EQ(AreaDiff(ReadPbm(d + "/about1.pbm"), ReadPbm(d + "/about2.pbm"), 0, 96, 639, 199), "");
    // The page after a key: as without the refresh (the times in it are the lap file's).
    EXPECT_EQ(AreaDiff(ReadPbm(d + "/history3.pbm"), ReadPbm(e + "/history3.pbm"), 12, 24, 628, 182), "");
}

// Times are taken modulo a day, as the README and the manual say: a series that passes 24
// hours shows and writes its total without the whole day.
TEST(Watch, ASeriesLongerThanADayWraps) {
    const TempDir d;
    WriteFile(d + "/TIKKO.DAT", Line("23:59:59.00", "23:59:59.00"));
    const TikkoRun r = RunTikko(d, "key F3\nwait 2\nsnap a.pbm\nkey F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"),
              Line("23:59:59.00", "23:59:59.00") + Line(" 0:00:02.00", " 0:00:01.00"));
    std::string why;
    EXPECT_TRUE(ShowsText(ReadPbm(d + "/a.pbm"), 430, 36, FONT_16X12, " 0:00:01.00", &why)) << why;
}

TEST(Watch, InvalidTimeTextsAreSkippedLikeForeignLines) {
    const TempDir d;
    WriteFile(d + "/TIKKO.DAT", " 0:00:01.00  0:00:01.00\r\n"
                                " 0:61:00.00  0:00:01.00\r\n"   // minutes out of range
                                "24:00:00.00  0:00:01.00\r\n"   // hours out of range
                                " 0:00:0x.00  0:00:01.00\r\n"   // not a digit
                                " 0: 0:00.00  0:00:01.00\r\n"   // a blank where a digit stands
                                "23:59:59.99 23:59:59.99\r\n");
    const TikkoRun r = RunTikko(d, "snap a.pbm\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture a = ReadPbm(d + "/a.pbm");
    std::string why;
    EXPECT_TRUE(ShowsText(a, 110, 36, FONT_16X12, "3", &why)) << why;
    EXPECT_TRUE(ShowsText(a, 230, 75, FONT_16X12, "23:59:59.99", &why)) << why;
}

TEST(Watch, LongNamesKeepTheirEndInTheLabel) {
    struct Case {
        std::string name, label;
    } cases[] = {
        // "C:\laps\run" would reach x 306: the start gives way.
        {"C:\\LAPS\\RUN.DAT", ":\\laps\\run"},
        {"C:\\LAPS\\R.DAT", "C:\\laps\\r"},
        {"NODOT", "Nodot"},
        {".hidden", ""},
        {"a-very-long-lap-file-name.dat", "-file-name"},
    };
    for (const Case& c : cases) {
        const TempDir d;
        const TikkoRun r = RunTikko(d, "snap a.pbm\n", "'" + c.name + "'", "TIKKO_DRIVE_C=" + d);
        ASSERT_EQ(r.status, 0) << r.err;
        const Picture a = ReadPbm(d + "/a.pbm");
        std::string why;
        if (!c.label.empty()) {
            EXPECT_TRUE(ShowsText(a, 130, 140, FONT_16X12, c.label, &why)) << c.name << why;
        }
        EXPECT_TRUE(Blank(a, 130 + 16 * (int)c.label.size(), 140, 299, 151)) << c.name;
    }
}

}  // namespace
