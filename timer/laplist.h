// The recent-lap list's rows and the value fields that a split or a restore fills.
#pragma once

namespace tikko {

// One row of the list at y: the lap number, its lap time and its total time.
void DrawRow(int y, int number, const char* lapText, const char* totalText);
// The lap number, "Last Lap Time", "TT after last lap" and "Total Time" fields.
void DrawLastLap();

}  // namespace tikko
