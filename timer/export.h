// The laps of a lap file as CSV or JSON on standard output.
#pragma once
#include <string>
#include <vector>
#include "timer/lapread.h"

// One accepted line of the lap file, numbered as the restore numbers it.
struct LapRow {
    int lap;
    long lapHund;     // lap time in hundredths
    long totalHund;   // total time at the end of the lap, in hundredths
};

// The laps of a lap file one at a time, read and numbered as the restore reads and
// numbers them, in the same memory for a file of any length:
//     LapRowReader r;
//     if (!OpenLapRows(&r, name)) ... errno tells why;
//     for (LapRow row; NextLapRow(&r, &row);) ...
//     CloseLapRows(&r);
struct LapRowReader {
    LapLines lines;
    int number = 0;
};
// False, with errno set, when the file does not open.
bool OpenLapRows(LapRowReader* r, const char* name);
// The next lap; false after the last.
inline bool NextLapRow(LapRowReader* r, LapRow* row) {
    LapLine line;
    if (!NextLapLine(&r->lines, &line)) return false;
    *row = {++r->number, line.LapHund(), line.TotalHund()};
    return true;
}
// Once every lap has been read, and before the close: how many lines of `name` gave no lap
// and where the first was, on standard error, when any did.
void SaySkippedLines(const char* name, const LapRowReader* r);
void CloseLapRows(LapRowReader* r);

// All the laps at once, for files known to be small. False, with errno set, when it does
// not open.
bool ReadLapRows(const char* name, std::vector<LapRow>* rows);

// "0:01:00.00": H:MM:SS.hh, no leading blank.
std::string LapTimeText(long hund);
// "60.00": seconds with two decimals.
std::string LapSecondsText(long hund);
// A JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& s);

// The pieces of the two formats, so that an export can go out a row at a time.
extern const char* const CsvHeader;
std::string CsvRow(const LapRow& r);
// The figures of the series so far: count, sum, and the first shortest and longest lap.
struct LapFigures {
    long long n = 0;
    long long sum = 0;
    LapRow best{}, worst{};
    void Add(const LapRow& r);
    // The mean lap in hundredths, to the nearest (halves up); 0 without laps.
    long Mean() const;
};
std::string JsonHead(const std::string& file);
std::string JsonRow(const LapRow& r, bool first);
std::string JsonTail(const LapFigures& figures);

// Whole exports of rows in memory.
std::string FormatCsv(const std::vector<LapRow>& rows);
std::string FormatJson(const std::string& file, const std::vector<LapRow>& rows);

// Write the laps of `name` to `output` (standard output when null); the exit code (1 when
// the file cannot be read or the output cannot be written, with a message on standard
// error, and the output left as it was).
int ExportCsv(const char* name, const char* output);
int ExportJson(const char* name, const char* output);
