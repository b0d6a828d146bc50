// The lap file's reader as the watch uses it, on the passes of timer/lapscan.h, the pass in
// parts and the history's index.
#include <algorithm>
#include <cerrno>
#include "timer/lapindex.h"
#include "timer/lapread.h"
#include "timer/lapscan.h"
#include "timer/lapwhole.h"

long long LapCount(DFILE* f) { return tikko::LapIndexUpdate(f); }

void ReadNewestLaps(DFILE* f, NewestLaps* laps) {
    LapWhole whole;
    tikko::LapIndexWhole(f, RESTORE_READS, &whole);
    laps->count = whole.done.laps;
    laps->n = whole.newest;
    // Each LapLine copies its text, so the result outlives `whole`.
    for (int k = 0; k < whole.newest; ++k) laps->line[k] = LapLine(whole.texts[k]);
}

// The marks must match f as it stands, so PrintHistory runs LapCount on the file before this.
int ReadLapPage(DFILE* f, long long first, long long last, LapLine* lines) {
    first = std::max(first, 1LL);
    // Keeps `found` within the caller's array: first 41 and last 90 read only to lap 50.
    last = std::min(last, first + LapPageMost - 1);
    LapScan scan;
    LapScanStart(&scan, f, PAGE_READS, tikko::LapIndexFrom(first));
    // With a mark every 512 laps, first = 1030 starts at k = 1024; laps 1025 to 1029 are counted
    // but not stored.
    long long k = scan.done.pageLaps;   // the laps before the mark
    int found = 0;
    const char* texts[LapRun];
    while (k < last) {
        const int n = LapScanNext(&scan, texts);
        if (n == 0) break;
        for (int j = 0; j < n && k < last; ++j)
            if (++k >= first) lines[found++] = LapLine(texts[j]);
    }
    return found;
}

void LapFileAppended(const DFILEID& before, const DFILEID& after) {
    tikko::LapIndexAppended(before, after);
}

struct LapLinesPass {
    LapScan scan;
    const char* texts[LapRun];   // the run in hand
};

bool OpenLapLines(LapLines* r, const char* name) {
    *r = LapLines();
    r->f = dfopen(name, "r");
    if (!r->f) return false;
    r->pass = new LapLinesPass;
    LapScanStart(&r->pass->scan, r->f, RESTORE_READS);
    dfreadahead(r->f);
    return true;
}

bool NextLapRun(LapLines* r) {
    if (!r->pass) return false;
    r->n = LapScanNext(&r->pass->scan, r->pass->texts);
    r->run = r->pass->texts;
    // At the end n is 0 too, so next == n still holds and NextLapLine never indexes an empty run.
    r->next = 0;
    return r->n > 0;
}

// Harmless after a failed open, which leaves both pointers null.
void CloseLapLines(LapLines* r) {
    if (r->f) dfclose(r->f);
    delete r->pass;
    *r = LapLines();
}

// The tally lives in the pass: after the close this gives zeros.
LapSkips SkippedLines(const LapLines* r) {
    return r->pass ? LapScanSkipped(&r->pass->scan) : LapSkips();
}
