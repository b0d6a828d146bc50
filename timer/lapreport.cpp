// The report at exit of the laps that could not be saved.
#include <cstdio>
#include <cstring>
#include "timer/laplock.h"
#include "timer/lapreport.h"
#include "timer/pending.h"

namespace tikko {

static bool Reported = false;

// Written without allocating, so that it can serve when memory has run out: each group
// of lines (one file, one held series or none) once, in the order of its first line.
static void PrintUnsavedLaps() {
    for (size_t k = 0; k < Pending.size(); ++k) {
        const PendingLine& first = Pending[k];
        bool seen = false;
        for (size_t j = 0; j < k && !seen; ++j)
            seen = Pending[j].file == first.file && Pending[j].held == first.held;
        if (seen) continue;
        int n = 0;
        for (size_t j = k; j < Pending.size(); ++j)
            n += Pending[j].file == first.file && Pending[j].held == first.held;
        // A held series was never written: the line before says why.
        if (first.held) std::fprintf(stderr, "tikko: %s\n", HeldWhy[first.held - 1].c_str());
        std::fprintf(stderr, "tikko: could not save %d %s to %s%s%s\n", n,
                     n == 1 ? "lap" : "laps", first.file.c_str(),
                     first.held || !first.error ? "" : ": ",
                     first.held || !first.error ? ":" : std::strerror(first.error));
        for (size_t j = k; j < Pending.size(); ++j)
            if (Pending[j].file == first.file && Pending[j].held == first.held)
                std::fputs(Pending[j].text.c_str(), stderr);
    }
}

void ReportLapsAtExit() {
    if (!Reported && !Pending.empty()) PrintUnsavedLaps();
    UnlockLapFile();
}

int ReportUnsavedLaps() {
    Reported = true;
    FlushPending();
    if (Pending.empty()) return 0;
    PrintUnsavedLaps();
    return 3;
}

}  // namespace tikko
