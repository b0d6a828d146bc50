// The lap file's one reader, as the watch uses it: the history window's count, the newest
// laps for the restore, a page of the history, and each lap in order for the export. Every
// one reads the file as the readers' rules read it (text mode: every CR dropped, a 0x1A
// the end; reads of 39 characters, or 29 for a page, each piece judged on its own by
// LapLineOk). How it is read fast (blocks, parts side by side on the cores, the history's
// marks) stays behind this face, in timer/lapscan.h, lapwhole.h and lapindex.h.
#pragma once
#include <cstring>
#include "machine/dosfile.h"

// A time text and its NUL, as the lap list holds it: "hh:mm:ss.hh", the hours' tens a
// blank or a digit.
constexpr int LapTextSize = 12;

// One lap line of the file: its lap time and the total time at the end of the lap.
class LapLine {
public:
    LapLine() = default;
    // From the line's first 23 characters, as a reader found them.
    explicit LapLine(const char* text) { std::memcpy(text_, text, sizeof text_); }
    // The times as the file has them, into LapTextSize bytes.
    void LapText(char* out) const { PutText(text_, out); }
    void TotalText(char* out) const { PutText(text_ + TotalAt, out); }
    // The times in hundredths.
    long LapHund() const { return Hund(text_); }
    long TotalHund() const { return Hund(text_ + TotalAt); }

private:
    static constexpr int TotalAt = LapTextSize;   // past the lap time and its blank
    static void PutText(const char* t, char* out) {
        std::memcpy(out, t, LapTextSize - 1);
        out[LapTextSize - 1] = '\0';
    }
    // The reader took only lines whose fields are digits (the hours' tens maybe a blank),
    // and the low four bits of a blank are 0.
    static long Hund(const char* t) {
        auto two = [t](int at) { return (t[at] & 15) * 10 + (t[at + 1] & 15); };
        return ((two(0) * 60L + two(3)) * 60L + two(6)) * 100L + two(9);
    }
    char text_[2 * LapTextSize - 1];
};

// The history window's count: every read of 39 characters, laps or not. It brings the
// history's index up to date with f (open for reading).
long long LapCount(DFILE* f);

// As many laps as the recent-lap list shows.
constexpr int LapNewest = 6;

// The newest laps of f as the restore reads it, and how many there are in all.
struct NewestLaps {
    long long count = 0;
    int n = 0;                   // of them in `line`, the newest first
    LapLine line[LapNewest];
};
// Takes the history's index from the whole file on the way.
void ReadNewestLaps(DFILE* f, NewestLaps* laps);

// The laps of a page's reads numbered first to last (the file's first lap is 1; at most
// LapPageMost of them), read from the history index's nearest mark: lines[j] gets lap
// first + j; the number found, fewer where the file ends sooner.
constexpr int LapPageMost = 10;
int ReadLapPage(DFILE* f, long long first, long long last, LapLine* lines);

// The watch appended to the lap file, which went from the state `before` to `after`: the
// history's index reads on over the new lines instead of taking the whole file again.
void LapFileAppended(const DFILEID& before, const DFILEID& after);

// Each lap of a lap file in order, read as the restore reads it, in the same memory for a
// file of any length:
//     LapLines r;
//     if (!OpenLapLines(&r, name)) ... errno tells why;
//     for (LapLine line; NextLapLine(&r, &line);) ...
//     CloseLapLines(&r);
struct LapLinesPass;
struct LapLines {
    DFILE* f = nullptr;
    LapLinesPass* pass = nullptr;       // the pass behind it
    const char* const* run = nullptr;   // the run of laps in hand, as the pass gave it
    int n = 0, next = 0;
};
// False, with errno set, when the file does not open.
bool OpenLapLines(LapLines* r, const char* name);
// The next run of laps into r; false after the last.
bool NextLapRun(LapLines* r);
// The next lap; false after the last.
inline bool NextLapLine(LapLines* r, LapLine* line) {
    if (r->next == r->n && !NextLapRun(r)) return false;
    *line = LapLine(r->run[r->next++]);
    return true;
}
void CloseLapLines(LapLines* r);

// The lines read so far that gave no lap (a last line without its line feed among them
// once the end is reached, when it holds anything), and the number of the first of them.
struct LapSkips {
    long long count = 0;
    long long first = 0;   // the file's first line is 1; 0 when none
};
LapSkips SkippedLines(const LapLines* r);
