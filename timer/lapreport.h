// The report at exit of the laps that could not be saved.
#pragma once

namespace tikko {

// Writes "Could not save N laps to FILE:" and the lines to standard error; the exit code.
int ReportUnsavedLaps();
// For atexit: a fatal exit (no screen, memory run out) must not take unsaved laps with
// it; then the lap file's lock goes.
void ReportLapsAtExit();

}  // namespace tikko
