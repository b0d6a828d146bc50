// Lap export: the laps the restore finds, as CSV and JSON, and the command line around it.
#include <gtest/gtest.h>
#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include "tests/scriptrun.h"
#include "timer/export.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

// Foreign lines, a line feed without carriage return, a line longer than one read whose
// second piece is a lap line, and a last line without its line end.
const std::string Fixture =
    "garbage line\r\n"
    " 0:01:00.00  0:01:00.00\r\n"
    "# comment\r\n"
    " 0:00:55.00  0:01:55.00\n"
    " 0:01:05.50  0:03:00.50\r\n"
    "xx:00:00.00  0:00:00.00\r\n" +
    std::string(39, 'x') + " 0:00:10.00  0:03:10.50\r\n"
    " 0:00:55.00  0:04:05.50\r\n"
    "12:00:00.01 12:04:05.51\r\n"
    " 0:00:30.00 12:04:35.51";

const std::string FixtureCsv =
    "lap,lap_time,total_time,lap_seconds,total_seconds\r\n"
    "1,0:01:00.00,0:01:00.00,60.00,60.00\r\n"
    "2,0:00:55.00,0:01:55.00,55.00,115.00\r\n"
    "3,0:01:05.50,0:03:00.50,65.50,180.50\r\n"
    "4,0:00:10.00,0:03:10.50,10.00,190.50\r\n"
    "5,0:00:55.00,0:04:05.50,55.00,245.50\r\n"
    "6,12:00:00.01,12:04:05.51,43200.01,43445.51\r\n";

// The same six laps with their figures. The mean is (60.00 + 55.00 + 65.50 + 10.00 + 55.00 +
// 43200.01) / 6 = 7240.918..., which is written as 7240.92. Time texts are quoted while lap
// numbers and seconds are bare JSON numbers, and the last lap has no comma after it.
const std::string FixtureJson =
    "{\n"
    "  \"file\": \"TIKKO.DAT\",\n"
    "  \"laps\": [\n"
    "    {\"lap\": 1, \"lap_time\": \"0:01:00.00\", \"total_time\": \"0:01:00.00\", "
    "\"lap_seconds\": 60.00, \"total_seconds\": 60.00},\n"
    "    {\"lap\": 2, \"lap_time\": \"0:00:55.00\", \"total_time\": \"0:01:55.00\", "
    "\"lap_seconds\": 55.00, \"total_seconds\": 115.00},\n"
    "    {\"lap\": 3, \"lap_time\": \"0:01:05.50\", \"total_time\": \"0:03:00.50\", "
    "\"lap_seconds\": 65.50, \"total_seconds\": 180.50},\n"
    "    {\"lap\": 4, \"lap_time\": \"0:00:10.00\", \"total_time\": \"0:03:10.50\", "
    "\"lap_seconds\": 10.00, \"total_seconds\": 190.50},\n"
    "    {\"lap\": 5, \"lap_time\": \"0:00:55.00\", \"total_time\": \"0:04:05.50\", "
    "\"lap_seconds\": 55.00, \"total_seconds\": 245.50},\n"
    "    {\"lap\": 6, \"lap_time\": \"12:00:00.01\", \"total_time\": \"12:04:05.51\", "
    "\"lap_seconds\": 43200.01, \"total_seconds\": 43445.51}\n"
    "  ],\n"
    "  \"best\": {\"lap\": 4, \"lap_time\": \"0:00:10.00\"},\n"
    "  \"worst\": {\"lap\": 6, \"lap_time\": \"12:00:00.01\"},\n"
    "  \"mean_lap_seconds\": 7240.92\n"
    "}\n";

// Puts one blank between the two texts. Callers pass both as 11 characters, with a leading blank
// for an hour below ten, so a line comes to 23 characters and its line end.
std::string Lap(const char* lapText, const char* totalText, const char* eol = "\r\n") {
    return std::string(lapText) + " " + totalText + eol;
}

// A time text as the list shows it, from the export's value.
std::string ListText(long hund) {
    // The export drops the leading blank that the list keeps: 0:01:00.00 has 10 characters and
    // gets it back, 12:00:00.01 already has 11 and stays.
    const std::string t = LapTimeText(hund);
    return t.size() < 11 ? " " + t : t;
}

// Reads the same bytes twice, once through ReadLapRows and once through the watch's own ReadWatch,
// and holds the rows against the list that ReadWatch leaves. A change to what counts as a lap line
// must reach both readers, or this fails.
TEST(Export, FindsTheLapsTheRestoreFinds) {
    std::string seven;
    for (int k = 1; k <= 7; ++k) {
        // Eleven characters and the terminating null. The formats fill this exactly for one-digit
        // k, and a longer text would be cut by snprintf.
        char lapText[12], totalText[12];
        std::snprintf(lapText, sizeof lapText, " 0:00:%02d.00", k);
        std::snprintf(totalText, sizeof totalText, " 0:%02d:00.00", k);
        seven += Lap(lapText, totalText);
    }
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"fixture", Fixture},
        {"seven laps, lap 1 off the list", seven},
        {"carriage returns anywhere", " 0:00:\r01.00  0:00:01.00\r\r\n\r 0:00:02.00  0:00:03.00\n"},
        {"0x1A ends the file", Lap(" 0:00:01.00", " 0:00:01.00") + "\x1A" +
                                   Lap(" 0:00:02.00", " 0:00:03.00")},
        {"only foreign lines", "hello\r\n 0:00:01.00  0:00:01.00"},
        {"empty", ""},
    };
    const TempDir d;
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        const std::string path = d + "/laps.dat";
        WriteFile(path, f.bytes);
        std::vector<LapRow> rows;
        ASSERT_TRUE(ReadLapRows(path.c_str(), &rows));

        // ReadWatch takes no argument: the file reaches it through the global filnam. The watch's
        // state is global too, so it is reset before each file, or laps of the case before could
        // be counted again.
        filnam = path;
        ResetWatch();
        ReadWatch();
        // After a restore, laps is the number of the lap now running, one more than those
        // finished. This is an ASSERT because the loop below computes its indexes into rows from
        // laps.
        ASSERT_EQ((int)rows.size(), laps - 1);
        // Laps are numbered by accepted lines, from 1 and without gaps, however many foreign lines
        // lie between them.
        for (size_t n = 0; n < rows.size(); ++n) EXPECT_EQ(rows[n].lap, (int)n + 1);
        // The list holds six laps, the newest at 1. With seven laps in the file laps is 8: k = 1
        // looks at rows[6], lap 7, and k = 6 at rows[1], lap 2, so lap 1 is compared with nothing.
        // With no laps the second condition ends the loop at once.
        for (int k = 1; k <= 6 && laps - k > 0; ++k) {
            const LapRow& r = rows[laps - k - 1];
            EXPECT_EQ(ListText(r.lapHund), lplist[k]) << "lap " << r.lap;
            EXPECT_EQ(ListText(r.totalHund), rlist[k]) << "lap " << r.lap;
        }
    }
}

// Follows a text from the file to both of its exported forms. A leading blank or a leading zero of
// the hour goes, so 01:00:00.00 becomes 1:00:00.00, and the seconds are the whole time:
// 23:59:59.99 is 82800 + 3540 + 59.99 = 86399.99.
TEST(Export, TimesAndSecondsFromTheLineTexts) {
    const struct {
        const char* text;     // a lap time as it stands in the file
        const char* time;     // lap_time
        const char* seconds;  // lap_seconds
    } cases[] = {
        {" 0:00:00.00", "0:00:00.00", "0.00"},
        {" 0:00:00.05", "0:00:00.05", "0.05"},
        {" 0:01:00.00", "0:01:00.00", "60.00"},
        {" 0:59:59.99", "0:59:59.99", "3599.99"},
        {"01:00:00.00", "1:00:00.00", "3600.00"},
        {"10:00:00.10", "10:00:00.10", "36000.10"},
        {"23:59:59.99", "23:59:59.99", "86399.99"},
    };
    const TempDir d;
    const std::string path = d + "/laps.dat";
    for (const auto& c : cases) {
        // The same text stands as lap time and as total, so one case checks both pairs of columns.
        WriteFile(path, Lap(c.text, c.text));
        std::vector<LapRow> rows;
        ASSERT_TRUE(ReadLapRows(path.c_str(), &rows));
        ASSERT_EQ(rows.size(), 1u) << c.text;
        EXPECT_EQ(FormatCsv(rows), "lap,lap_time,total_time,lap_seconds,total_seconds\r\n"
                                   "1," + std::string(c.time) + "," + c.time + "," + c.seconds +
                                       "," + c.seconds + "\r\n")
            << c.text;
    }
}

// The quick writers of the figures give what printf gives, at every change of length and
// where 32 bits end.
TEST(Export, FiguresAsPrintfWritesThem) {
    // 359999 is 0:59:59.99 and 360000 is 1:00:00.00; 3599999 and 3600000 are the two sides of ten
    // hours. The negative values pin down what C's division gives, with the sign on each part that
    // is not zero: -360001 is -1:00:00.-1 as a time and -3600.-1 as seconds.
    for (long hund : {0L, 5L, 99L, 100L, 999L, 5999L, 6000L, 359999L, 360000L, 3599999L,
                      3600000L, 8639999L, 99999999L, 4294967295L, 4294967296L, 123456789012L,
                      -1L, -100L, -360001L}) {
        char time[64], seconds[64];
        // The expected text comes from plain division: 360000 hundredths to the hour, 6000 to the
        // minute, 100 to the second. Hours have no upper limit here, so nothing wraps at a day.
        std::snprintf(time, sizeof time, "%ld:%02ld:%02ld.%02ld", hund / 360000,
                      hund / 6000 % 60, hund / 100 % 60, hund % 100);
        std::snprintf(seconds, sizeof seconds, "%ld.%02ld", hund / 100, hund % 100);
        EXPECT_EQ(LapTimeText(hund), time) << hund;
        EXPECT_EQ(LapSecondsText(hund), seconds) << hund;
    }
    // Only the lap number varies, up to the largest 32-bit int; the times stay at 6000 hundredths,
    // which is 0:01:00.00 and 60.00.
    for (int lap : {1, 9, 10, 99, 100, 9999, 10000, 99999999, 100000000, 2147483647}) {
        const std::string row = CsvRow({lap, 6000, 6000});
        EXPECT_EQ(row, std::to_string(lap) + ",0:01:00.00,0:01:00.00,60.00,60.00\r\n");
    }
}

// Best, worst and mean are taken from the lap times, not from the totals. The mean is rounded to
// hundredths: 7000 + 100 + 8000 + 100 + 8000 is 23200, and a fifth of it is 4640, or 46.40.
TEST(Export, FiguresOfTheSeries) {
    const struct {
        std::vector<long> laps;   // lap times in hundredths
        const char* best;
        const char* worst;
        const char* mean;
    } cases[] = {
        {{6000}, "{\"lap\": 1, \"lap_time\": \"0:01:00.00\"}",
         "{\"lap\": 1, \"lap_time\": \"0:01:00.00\"}", "60.00"},
        // Ties: the first one.
        {{5500, 6000, 5500, 6000}, "{\"lap\": 1, \"lap_time\": \"0:00:55.00\"}",
         "{\"lap\": 2, \"lap_time\": \"0:01:00.00\"}", "57.50"},
        {{7000, 100, 8000, 100, 8000}, "{\"lap\": 2, \"lap_time\": \"0:00:01.00\"}",
         "{\"lap\": 3, \"lap_time\": \"0:01:20.00\"}", "46.40"},
        // To the nearest hundredth: 1.5 hundredths up, 1.33 down, 1.67 up.
        {{1, 2}, "{\"lap\": 1, \"lap_time\": \"0:00:00.01\"}",
         "{\"lap\": 2, \"lap_time\": \"0:00:00.02\"}", "0.02"},
        {{1, 1, 2}, "{\"lap\": 1, \"lap_time\": \"0:00:00.01\"}",
         "{\"lap\": 3, \"lap_time\": \"0:00:00.02\"}", "0.01"},
        {{1, 2, 2}, "{\"lap\": 1, \"lap_time\": \"0:00:00.01\"}",
         "{\"lap\": 2, \"lap_time\": \"0:00:00.02\"}", "0.02"},
        // Long laps: sums beyond what the hundredths of one day hold.
        {std::vector<long>(1000, 8639999), "{\"lap\": 1, \"lap_time\": \"23:59:59.99\"}",
         "{\"lap\": 1, \"lap_time\": \"23:59:59.99\"}", "86399.99"},
    };
    for (const auto& c : cases) {
        std::vector<LapRow> rows;
        long total = 0;
        for (long h : c.laps) {
            // Totals start again after 24 hours, which are 8640000 hundredths. In the series of
            // 1000 long laps the second total is already 8639998, less than the first, so a mean
            // worked out from the last total would be wrong. The sum of the laps, 8639999000,
            // needs more than 32 bits.
            total = (total + h) % 8640000;
            rows.push_back({(int)rows.size() + 1, h, total});
        }
        const std::string json = FormatJson("f", rows);
        // Only the end of the JSON is compared, from the close of the laps array on; the lap rows
        // themselves are checked against the fixture.
        const std::string tail = "  ],\n  \"best\": " + std::string(c.best) + ",\n  \"worst\": " +
                                 c.worst + ",\n  \"mean_lap_seconds\": " + c.mean + "\n}\n";
        // Must stop the test: with a JSON shorter than the tail, the unsigned subtraction below
        // would wrap and substr would throw.
        ASSERT_GE(json.size(), tail.size());
        EXPECT_EQ(json.substr(json.size() - tail.size()), tail) << c.mean;
    }
}

TEST(Export, FileNamesAreValidJsonStrings) {
    const struct {
        // A std::string and not a char pointer, since one name holds a null byte and needs its
        // length of 5 given. In the name ending in A the literal is split because a hex escape
        // takes every hex digit after it, and A is one.
        std::string name;
        const char* json;
    } cases[] = {
        {"TIKKO.DAT", "\"TIKKO.DAT\""},
        {"", "\"\""},
        {"a \"b\" c", "\"a \\\"b\\\" c\""},
        {"C:\\LAPS\\RUN.DAT", "\"C:\\\\LAPS\\\\RUN.DAT\""},
        {"a\nb\tc\x01\x1f\x7f", "\"a\\u000ab\\u0009c\\u0001\\u001f\\u007f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"/ stays", "\"/ stays\""},
        // Well-formed UTF-8 stands as it is.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // Anything else: one U+FFFD for each byte or each start of a character cut short.
        {"\xff", "\"\\ufffd\""},
        {"\x80x", "\"\\ufffdx\""},
        {"a\xc3", "\"a\\ufffd\""},
        {"\xe2\x82" "A", "\"\\ufffdA\""},
        {"\xf0\x9f\x98", "\"\\ufffd\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},               // overlong
        {"\xe0\x80\x80", "\"\\ufffd\\ufffd\\ufffd\""},     // overlong
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},     // surrogate
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},   // above U+10FFFF
        {"\xf5\x80", "\"\\ufffd\\ufffd\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.name), c.json) << c.json;
}

// Runs the binary with its own redirections (no terminal, no input).
int RunShell(const std::string& dir, const std::string& cmd) {
    // The shell enters dir first, so relative names in cmd, also those of its redirections, lie in
    // the test's directory; if cd fails, cmd does not run.
    const int st = std::system(("cd '" + dir + "' && " + cmd + " </dev/null").c_str());
    // -1 stands for a command that did not exit normally, and equals no exit status a test could
    // expect.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::vector<std::string> Entries(const std::string& dir) {
    // A directory that cannot be opened gives an empty list, which fails any comparison with
    // expected names.
    std::vector<std::string> names;
    DIR* dp = opendir(dir.c_str());
    if (!dp) return names;
    while (const dirent* e = readdir(dp))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(dp);
    // readdir promises no order, so the names are sorted to be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest builds a new fixture object for each test, so each has its own directory with a fresh
// TIKKO.DAT and may change or delete it freely.
class ExportRun : public ::testing::Test {
protected:
    const TempDir d;
    void SetUp() override { WriteFile(d + "/TIKKO.DAT", Fixture); }
};

// Ties three things together: the binary's output, the expected texts above, and what the
// formatting functions give in this process. The first run names no file and so also checks the
// default name.
TEST_F(ExportRun, BothFormatsExportTheFixtureExactly) {
    struct stat before, after;
    ASSERT_EQ(stat((d + "/TIKKO.DAT").c_str(), &before), 0);
    // No terminal and no screen: the environment names none.
    const TikkoRun csv = RunTikkoArgs(d, "--export csv", "env -u TERM -u DISPLAY");
    const std::string skipped =
        "tikko: TIKKO.DAT: 4 lines are not lap lines and were skipped (the first is line 1)\n";
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.err, skipped);
    EXPECT_EQ(csv.out, FixtureCsv);
    const TikkoRun json = RunTikkoArgs(d, "--export json TIKKO.DAT", "env -u TERM -u DISPLAY");
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, skipped);
    EXPECT_EQ(json.out, FixtureJson);

    // The rows are read by full path, but FormatJson gets the bare name, since the JSON must carry
    // the name as it stood on the command line.
    std::vector<LapRow> rows;
    ASSERT_TRUE(ReadLapRows((d + "/TIKKO.DAT").c_str(), &rows));
    EXPECT_EQ(FormatCsv(rows), csv.out);
    EXPECT_EQ(FormatJson("TIKKO.DAT", rows), json.out);

    // The lap file is as it was, and nothing was made beside it.
    ASSERT_EQ(stat((d + "/TIKKO.DAT").c_str(), &after), 0);
    // Content and modification time are both checked: rewriting the same bytes would leave the
    // content equal and move the time.
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), Fixture);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // err.txt and out.txt hold the captured output of the runs; anything else would have been made
    // by the export.
    EXPECT_EQ(Entries(d), (std::vector<std::string>{"TIKKO.DAT", "err.txt", "out.txt"}));
}

// Takes the CSV apart with a small parser of its own, independent of the code that wrote it, and
// compares each field with the rows read from the file.
TEST_F(ExportRun, CsvParsesBackToTheLaps) {
    const TikkoRun r = RunTikkoArgs(d, "--export csv");
    ASSERT_EQ(r.status, 0);
    std::vector<LapRow> rows;
    ASSERT_TRUE(ReadLapRows((d + "/TIKKO.DAT").c_str(), &rows));
    // Records end in CR LF; fields need no quotes, so a comma always separates.
    std::vector<std::vector<std::string>> records;
    size_t at = 0;
    while (at < r.out.size()) {
        const size_t end = r.out.find("\r\n", at);
        // Also catches a last record without its line end; going on with npos would spoil the
        // position for the next turn.
        ASSERT_NE(end, std::string::npos) << "record without CR LF at " << at;
        const std::string line = r.out.substr(at, end - at);
        // The plain split at commas below holds only while no field is quoted and no lone CR or LF
        // stands in a record.
        ASSERT_EQ(line.find_first_of("\"\r\n"), std::string::npos) << line;
        std::vector<std::string> fields;
        size_t f = 0;
        // Each turn takes the field before the next comma. The rest after the last comma is added
        // below, so four commas give five fields, even if the last is empty.
        for (size_t c; (c = line.find(',', f)) != std::string::npos; f = c + 1)
            fields.push_back(line.substr(f, c - f));
        fields.push_back(line.substr(f));
        records.push_back(fields);
        at = end + 2;
    }
    // One more than the laps, for the header, hence records[n + 1] for rows[n] below.
    ASSERT_EQ(records.size(), rows.size() + 1);
    EXPECT_EQ(records[0], (std::vector<std::string>{"lap", "lap_time", "total_time",
                                                     "lap_seconds", "total_seconds"}));
    for (size_t n = 0; n < rows.size(); ++n) {
        const std::vector<std::string>& f = records[n + 1];
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(std::stoi(f[0]), rows[n].lap);
        EXPECT_EQ(f[1], LapTimeText(rows[n].lapHund));
        EXPECT_EQ(f[2], LapTimeText(rows[n].totalHund));
        // Seconds and the time text tell the same hundredths.
        for (int col : {1, 2}) {
            // Columns 1 and 2 hold the time texts, and the seconds for each stand two columns
            // further on.
            int h, m, s, hh;
            ASSERT_EQ(std::sscanf(f[col].c_str(), "%d:%2d:%2d.%2d", &h, &m, &s, &hh), 4);
            const std::string secs = f[col + 2];
            const size_t dot = secs.find('.');
            // Exactly two digits must follow the point, as the sum below reads them as hundredths.
            ASSERT_EQ(dot, secs.size() - 3) << secs;
            // Whole numbers throughout, so no floating-point rounding can hide or cause a
            // difference: 0:01:05.50 gives (1 * 60 + 5) * 100 + 50 = 6550, and 65.50 gives 65 *
            // 100 + 50 = 6550.
            EXPECT_EQ(std::stol(secs.substr(0, dot)) * 100 + std::stol(secs.substr(dot + 1)),
                      ((h * 60L + m) * 60 + s) * 100 + hh)
                << f[col];
        }
    }
}

// A file without laps is still a success: the CSV is its header alone, and the JSON has an empty
// array and leaves out best, worst and mean, which would have no value. In the second case the
// last line looks like a lap but has no line end, so both lines count as skipped.
TEST_F(ExportRun, NoAcceptedLineGivesNoLapsAndNoFigures) {
    const struct {
        const char* bytes;
        const char* err;
    } cases[] = {
        {"", ""},
        {"not a lap\r\n 0:00:01.00  0:00:01.00",
         "tikko: E.DAT: 2 lines are not lap lines and were skipped (the first is line 1)\n"},
    };
    for (const auto& [bytes, err] : cases) {
        WriteFile(d + "/E.DAT", bytes);
        const TikkoRun csv = RunTikkoArgs(d, "--export csv E.DAT");
        EXPECT_EQ(csv.status, 0);
        EXPECT_EQ(csv.out, "lap,lap_time,total_time,lap_seconds,total_seconds\r\n");
        const TikkoRun json = RunTikkoArgs(d, "--export json E.DAT");
        EXPECT_EQ(json.status, 0);
        EXPECT_EQ(json.out, "{\n  \"file\": \"E.DAT\",\n  \"laps\": []\n}\n");
        EXPECT_EQ(csv.err, err);
        EXPECT_EQ(json.err, err);
    }
}

// Every export, the charts among them, says on standard error how many lines gave no lap
// and which was the first, and still succeeds; a line that gave a lap, however long, is
// not counted, nor anything after a 0x1A.
TEST_F(ExportRun, LinesThatAreNotLapLinesAreCounted) {
    // One lap line is 25 bytes with its CR LF, so lap.substr(0, 23) in a case below is the same
    // line without its end.
    const std::string lap = Lap(" 0:01:00.00", " 0:01:00.00"), two = lap + lap;
    // Lines are counted by line feeds, so a long line read in pieces is one line, and two laps
    // ended by CR alone are one foreign line. A 0x1A in the middle of a line leaves that line
    // begun and counted; at a line's start it leaves nothing to count.
    const struct {
        const char* what;
        std::string bytes;
        const char* err;   // after "tikko: S.DAT: "
    } files[] = {
        {"laps only", two + two, ""},
        {"a line of one blank", two + " \r\n" + two, "1 line is not a lap line and was skipped (line 3)"},
        {"a blank gone from a lap line", lap + " 0:01:00.00 0:02:00.00\r\n" + two,
         "1 line is not a lap line and was skipped (line 2)"},
        {"an empty line and a note", lap + "\r\n" + two + "# note\n" + lap,
         "2 lines are not lap lines and were skipped (the first is line 2)"},
        {"a long line whose last piece is a lap", std::string(39, '=') + two, ""},
        {"a last line without its line end", two + lap.substr(0, 23),
         "1 line is not a lap line and was skipped (line 3)"},
        {"a 0x1A inside a line, foreign lines after it",
         two + " 0:01\x1A:00.00  0:03:00.00\r\nxx\r\nyy\r\n",
         "1 line is not a lap line and was skipped (line 3)"},
        {"a 0x1A at a line's start", two + "\x1Axx\r\n", ""},
        {"CR-only line ends: one line", " 0:01:00.00  0:01:00.00\r 0:01:00.00  0:02:00.00\r",
         "1 line is not a lap line and was skipped (line 1)"},
    };
    for (const auto& f : files) {
        WriteFile(d + "/S.DAT", f.bytes);
        // An empty text means that standard error must be quite empty, without even the prefix.
        const std::string err = *f.err ? std::string("tikko: S.DAT: ") + f.err + "\n" : "";
        for (const char* format : {"csv", "json", "svg", "png"}) {
            const TikkoRun r = RunTikkoArgs(d, std::string("--export ") + format + " S.DAT");
            EXPECT_EQ(r.status, 0) << f.what << ", " << format;
            EXPECT_FALSE(r.out.empty()) << f.what << ", " << format;
            EXPECT_EQ(r.err, err) << f.what << ", " << format;
        }
    }
}

TEST_F(ExportRun, NamesAsTheProgramTakesThem) {
    // A drive-letter name maps as for the watch; the JSON names the file as given.
    ASSERT_EQ(mkdir((d + "/c").c_str(), 0755), 0);
    // The directory LAPS must be made after its parent, as mkdir makes one level only.
    ASSERT_EQ(mkdir((d + "/c/LAPS").c_str(), 0755), 0);
    WriteFile(d + "/c/LAPS/RUN.DAT", Lap(" 0:00:01.00", " 0:00:01.00"));
    const TikkoRun drive =
        RunTikkoArgs(d, "--export json 'C:\\LAPS\\RUN.DAT'", "TIKKO_DRIVE_C='" + d + "/c'");
    EXPECT_EQ(drive.status, 0) << drive.err;
    // The drive-letter name as typed, not the path it was mapped to, with each backslash doubled
    // by the JSON escaping.
    const std::string head = "{\n  \"file\": \"C:\\\\LAPS\\\\RUN.DAT\",\n  \"laps\": [\n";
    EXPECT_EQ(drive.out.substr(0, head.size()), head);
    EXPECT_NE(drive.out.find("\"lap_seconds\": 1.00"), std::string::npos) << drive.out;

    // After "--" a name may begin with a dash; options come before it.
    WriteFile(d + "/-odd", Lap(" 0:00:02.00", " 0:00:02.00"));
    const TikkoRun odd = RunTikkoArgs(d, "--export csv -- -odd");
    EXPECT_EQ(odd.status, 0) << odd.err;
    EXPECT_EQ(odd.out, "lap,lap_time,total_time,lap_seconds,total_seconds\r\n"
                       "1,0:00:02.00,0:00:02.00,2.00,2.00\r\n");
}

// A failed read gives status 1, the system's reason, and nothing at all on standard output, so no
// header or opening brace may be written before the file proves readable.
TEST_F(ExportRun, AFileThatCannotBeReadIsReported) {
    ASSERT_EQ(mkdir((d + "/dir.dat").c_str(), 0755), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here; a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo((d + "/fifo.dat").c_str(), 0644), 0);
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"--export csv nope.dat", "tikko: cannot read nope.dat: No such file or directory\n"},
        {"--export json nope.dat", "tikko: cannot read nope.dat: No such file or directory\n"},
        {"--export csv dir.dat", "tikko: cannot read dir.dat: Is a directory\n"},
        // A FIFO is refused without waiting for a writer.
        {"--export json fifo.dat", "tikko: cannot read fifo.dat: Invalid argument\n"},
        {"--export csv 'Q:\\NONE.DAT'",
         "tikko: cannot read Q:\\NONE.DAT: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        // TIKKO_DRIVE_Q is taken out of the environment, so that a mapping set by whoever runs the
        // tests cannot change what the Q: name leads to.
        const TikkoRun r = RunTikkoArgs(d, c.args, "env -u TIKKO_DRIVE_Q");
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
    // The default name: no TIKKO.DAT here.
    ASSERT_EQ(unlink((d + "/TIKKO.DAT").c_str()), 0);
    const TikkoRun r = RunTikkoArgs(d, "--export csv");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tikko: cannot read TIKKO.DAT: No such file or directory\n");
    EXPECT_EQ(Entries(d), (std::vector<std::string>{"dir.dat", "err.txt", "fifo.dat", "out.txt"}))
        << "the export made a lap file";
}

TEST_F(ExportRun, AFileWithoutReadPermissionIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    // Mode 0 denies even the owner, which holds only for a user other than root.
    ASSERT_EQ(chmod((d + "/TIKKO.DAT").c_str(), 0), 0);
    const TikkoRun r = RunTikkoArgs(d, "--export json");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tikko: cannot read TIKKO.DAT: Permission denied\n");
}

TEST_F(ExportRun, AnOutputThatCannotBeWrittenIsReported) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // /dev/full accepts the open and fails writes with ENOSPC, so the error appears only once
    // output is written. The command sets its own redirections, since standard output itself is
    // under test.
    const std::string cmd = "'" + std::string(TIKKO_BIN) + "' --export csv >/dev/full 2>err.txt";
    EXPECT_EQ(RunShell(d, cmd), 1);
    // The file was read to its end before the write failed.
    EXPECT_EQ(ReadFile(d + "/err.txt"),
              "tikko: TIKKO.DAT: 4 lines are not lap lines and were skipped (the first is line 1)\n"
              "tikko: cannot write standard output: No space left on device\n");
}

// Mistakes on the command line give status 2, apart from the 1 of a failed read or write. Format
// names are matched by case, and the options clash in either order.
TEST_F(ExportRun, UsageErrors) {
    // The script exists and is readable, so the refusal can come only from the combination of
    // options.
    WriteFile(d + "/s.txt", "key F10\n");
    const struct {
        const char* args;
        const char* errLine;
    } cases[] = {
        {"--export xml", "tikko: unknown export format xml"},
        {"--export CSV", "tikko: unknown export format CSV"},
        {"--export ''", "tikko: unknown export format "},
        {"--export", "tikko: missing argument for --export"},
        {"--export csv --tty", "tikko: --export cannot be used with --tty, --window or --script"},
        {"--window --export json", "tikko: --export cannot be used with --tty, --window or --script"},
        {"--script s.txt --export csv",
         "tikko: --export cannot be used with --tty, --window or --script"},
        {"--export json --script s.txt TIKKO.DAT",
         "tikko: --export cannot be used with --tty, --window or --script"},
    };
    for (const auto& c : cases) {
        const TikkoRun r = RunTikkoArgs(d, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, std::string(c.errLine) + "; try 'tikko --help'\n") << c.args;
        EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), Fixture) << c.args;
    }
}

// Checks the usage line and the option's own entry separately. The patterns contain line breaks,
// so wrapping the help text anew breaks this test even when the words stay.
TEST(ExportHelp, TheHelpNamesTheOption) {
    const TempDir d;
    const TikkoRun r = RunTikkoArgs(d, "--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("[--export csv|json|svg|png]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n      --export csv|json|svg|png\n"), std::string::npos) << r.out;
    // The refusal of a PNG on a terminal is said before anyone meets it.
    EXPECT_NE(r.out.find("A PNG is\nnever written to a terminal"), std::string::npos) << r.out;
}

}  // namespace
