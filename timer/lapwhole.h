// A pass over the whole lap file from its start, in parts that are read side by side on
// the cores there are: what the restore and the history window's index take from the file.
// It finds what one LapScan over the file would find, to the last mark.
#pragma once
#include <vector>
#include "timer/lapscan.h"

struct LapWhole {
    LapTally done;          // as a LapScan over the whole file ends
    long long openPieces;   // reads of 39 characters into an unfinished last line
    long long stride;       // of the marks, at the end
    int newest;             // laps of the chosen reads in `texts`, the newest first
                            // (as many as the recent-lap list shows)
    char texts[LapNewest][23];
};

// The pass over f. `marks`, when given, gets the line of every stride-th page lap as a
// LapScan from the start notes them, thinned at maxMarks. The parts begin at `cuts` when
// they are given (ascending; the first part begins at 0), else as many as pay, at most four;
// `block` is the size of each part's reads (0: the pass's own).
void LapWholePass(LapWhole* w, DFILE* f, LapReads reads, std::vector<long long>* marks = nullptr,
                  long long stride = 512, size_t maxMarks = 0,
                  const std::vector<long long>* cuts = nullptr, size_t block = 0);
