// Lap lines on their way to the lap file: written at once where they can be, else kept in
// memory, in order, until a later split can write them; and the new series.
#pragma once
#include <string>
#include <vector>

namespace tikko {

// Lines that could not be written yet, oldest first, each with the file it belongs to:
// the lap file, or its backup once a new series moved the old one there, so that a late
// line still joins its own series. They are written before any newer line, so the file
// keeps the order of the laps. A line of a held series is never written, because the
// file at the lap file's name is not that series' own: the old series could not be moved
// to the backup, or the file was renamed or replaced under the watch, or another Tikko
// holds it; the two series must not mix.
struct PendingLine {
    std::string file;
    std::string text;   // the whole line and its "\n", as the text-mode stream takes it
    int held;   // 0, or the number of the held series (1 for the first), see HeldWhy
    int error = 0;   // errno of the last write to the file that failed, for the report
};
extern std::vector<PendingLine> Pending;
// Why each held series was held, for the report at exit.
extern std::vector<std::string> HeldWhy;

// A split's line for the lap file: written after whatever waits before it, or kept.
void SaveLapLine(const std::string& text);
// Writes what is pending, in order; a file that fails keeps its remaining lines.
void FlushPending();
// True while some lap is not in its file: lines wait, or the series is held.
bool LapsUnsaved();
// The first start at lap 1: the old series goes to the lap file's backup (LapName's, beside
// the file a link leads to), the new one starts in a file of its own.
void BeginSeries();
// How many laps are not in their file yet: the lines waiting and those of a held series.
int UnsavedLaps();

}  // namespace tikko
