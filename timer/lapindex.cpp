// The history window's index of the lap file.
#include <algorithm>
#include <vector>
#include "timer/lapindex.h"

namespace tikko {

namespace {

std::vector<long long> Marks;   // Marks[m]: the line of page lap m * Stride + 1
long long Stride = LapMarkStride;
LapTally Tally;                 // what the index holds, up to the line at Tally.at
long long OpenPieces = 0;       // reads into an unfinished last line, beyond Tally.at
DFILEID Indexed;                // the file as it was indexed
bool Trusted = false;           // the index can stand for that state of the file
DFILEID Grown;                  // the file after the watch's own appends since then

// Marks for a pass from the start: one for every 512 lap lines the file's size can hold
// is room enough, up to the most there are, so that the marks never grow through copies
// of themselves.
void Restart(const DFILEID& id) {
    Marks.clear();
    Stride = LapMarkStride;
    Marks.reserve(std::min((size_t)(id.size / 24 / LapMarkStride + 1), LapMarksMost));
}

// A state that someone changed too recently may yet change again without showing it:
// such an index serves the operation that took it, and the next look at the file takes it
// afresh. What the watch wrote itself is known.
void Keep(const LapTally& done, long long stride, long long openPieces, const DFILEID& id,
          bool own) {
    Tally = done;
    Stride = stride;
    OpenPieces = openPieces;
    Indexed = id;
    Trusted = own || dfsettled(id);
    Grown = DFILEID();
}

// The index taken afresh from the whole file.
void TakeWhole(DFILE* f, LapReads reads, LapWhole* w, const DFILEID& id) {
    Restart(id);
    LapWholePass(w, f, reads, &Marks, Stride, LapMarksMost);
    Keep(w->done, w->stride, w->openPieces, id, false);
}

}  // namespace

void LapIndexWhole(DFILE* f, LapReads reads, LapWhole* w) {
    TakeWhole(f, reads, w, dfileid(f));
}

long long LapIndexUpdate(DFILE* f) {
    const DFILEID now = dfileid(f);
    if (Trusted && now == Indexed) return Tally.pieces + OpenPieces;
    // Only what the watch wrote after the indexed state is new: read on from the line
    // where the index ends (the file may have ended in an unfinished line, or in a 0x1A
    // that the append cut).
    if (!(Trusted && now == Grown && now.size >= Tally.at)) {
        LapWhole w;
        TakeWhole(f, NO_READS, &w, now);
        return Tally.pieces + OpenPieces;
    }
    LapScan s;
    LapScanStart(&s, f, NO_READS, Tally, &Marks, Stride, LapMarksMost);
    dfreadahead(f);
    const char* none[LapRun];
    while (LapScanNext(&s, none) > 0) {
    }
    Keep(s.done, s.stride, s.openPieces, now, true);
    return Tally.pieces + OpenPieces;
}

LapTally LapIndexFrom(long long oldest) {
    LapTally from;
    if (Marks.empty()) return from;
    size_t m = oldest > 1 ? (size_t)((oldest - 1) / Stride) : 0;
    if (m >= Marks.size()) m = Marks.size() - 1;
    from.at = Marks[m];
    from.pageLaps = (long long)m * Stride;
    return from;
}

void LapIndexAppended(const DFILEID& before, const DFILEID& after) {
    Grown = Trusted && (before == Indexed || before == Grown) ? after : DFILEID();
}

}  // namespace tikko
