// The history window's index of the lap file: the count of its reads of 39 characters,
// and where the line of every 512th lap of a page's reads begins (of fewer in a file of
// millions, see LapMarksMost), so that a page reads from the nearest mark instead of from
// the start. The restore's pass at start-up takes
// it; it is brought up to date when the window opens and before each page: read on over
// the lines the watch appended itself, taken afresh from a file that anyone else changed.
#pragma once
#include "machine/dosfile.h"
#include "timer/lapscan.h"
#include "timer/lapwhole.h"

namespace tikko {

constexpr int LapMarkStride = 512;
// At most this many marks (64 KB): from 4 million page laps on, a mark every 1,024 laps,
// from 8 million every 2,048, and so on.
constexpr size_t LapMarksMost = 8192;

// A pass over the whole of f (open for reading) that takes the index on its way, and
// hands on the newest laps of the chosen reads.
void LapIndexWhole(DFILE* f, LapReads reads, LapWhole* w);
// Brings the index up to date with f, open for reading; the count of its reads of 39.
long long LapIndexUpdate(DFILE* f);
// Where a page pass begins that is to reach the page lap numbered `oldest`: the nearest
// mark at or before it.
LapTally LapIndexFrom(long long oldest);
// The watch appended to the lap file, which went from the state `before` to `after`.
void LapIndexAppended(const DFILEID& before, const DFILEID& after);

}  // namespace tikko
