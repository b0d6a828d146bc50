// Lap lines on their way to the lap file: written at once where they can be, else kept in
// memory, in order, until a later split can write them; and the new series.
#pragma once
#include <string>
#include <vector>

namespace tikko {

// Lines that could not be written yet, each with the file it belongs to, oldest first.
// They are written before any newer line, so the file keeps the order of the laps. A line
// of a held series (one whose old series could not be kept as the backup) is never
// written: the file still holds the old series, and the two must not mix.
struct PendingLine {
    std::string file;
    std::string text;
    int held;   // 0, or the number of the held series (1 for the first), see HeldWhy
    int error = 0;   // errno of the last write to the file that failed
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
// The first start at lap 1: the old lap file becomes FILE.bak, the new series starts fresh.
void BeginSeries();
// Laps that could not be written yet, oldest first (each a whole 25-byte line's text).
int UnsavedLaps();

}  // namespace tikko
