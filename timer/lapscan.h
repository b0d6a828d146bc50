// The passes behind the lap file's reader (timer/lapread.h, which is all that the rest of
// the watch sees). A pass takes the laps as the readers' rules give them: text mode (every
// CR dropped, a 0x1A the end of the file), reads of at most 39 characters (the restore,
// the window's count, the export) or 29 (a history page), a long line arriving in pieces
// that are each judged on their own by LapLineOk. A pass reads a stream from a line on,
// or one part of the file for a pass over the whole in parts (timer/lapwhole.h).
#pragma once
#include <vector>
#include "timer/lapread.h"

// Whose laps a pass hands on: the restore's reads of 39 characters (the export's too), a
// page's reads of 29, or none (a pass that only counts). The two reads find the same laps
// except in lines longer than 29 characters.
enum LapReads { RESTORE_READS, PAGE_READS, NO_READS };

// What a pass has found in the whole lines it has passed.
struct LapTally {
    long long at = 0;         // file offset where the next line begins: a pass goes on here
    long long laps = 0;       // laps of the restore's reads
    long long pageLaps = 0;   // laps of a page's reads
    long long pieces = 0;     // reads of 39 characters, laps or not: the history window's count
};

// At most this many laps come out of one LapScanNext.
constexpr int LapRun = 512;

// A pass over the lap file. Plain data: LapScanStart sets it up, LapScanNext moves it on.
struct LapScan {
    DFILE* f;
    LapReads reads;
    LapTally done;
    // Reads of 39 characters in a last line that has no line feed (not in `done`, which a
    // later pass goes on from: that line may yet be finished).
    long long openPieces;
    // Whole lines from where the pass began, those of them that gave no lap of the
    // restore's reads, and the number of the first of these (counted from 1 at the pass's
    // first line; 0: none yet).
    long long lines, skipped, firstSkipped;
    // When set, the pass notes the line offset of every page lap numbered stride·m + 1.
    // With maxMarks, a full set of marks drops every other one and the stride doubles,
    // so that the marks take the same room for a file of any length.
    std::vector<long long>* marks;
    long long stride, nextMark;
    size_t maxMarks;
    bool ended;
    // The block of the file in hand, and the file offset just past it.
    const unsigned char *p, *e;
    long long eAt;
    // A pass over a part of the file (LapScanPart) reads its blocks with dfpread into
    // `buf` and stops before the first line that begins at `to` or later; a pass over a
    // stream has no `buf`, and its `to` lies past any file.
    unsigned char* buf;
    size_t bufSize;
    long long to;
    // When set, what the lines between two marks were: shapes[m] for those from mark m up to
    // mark m + 1, `shape` for those after the last mark. 24 or 25: each of them a lap line of
    // the quick shape of that length, so that the line of the k-th page lap after a mark
    // begins k times that many bytes after it; -1: not so; 0: no line yet.
    std::vector<signed char>* shapes;
    signed char shape;
    // A line being read the slow way: where it began, its length without CRs so far, and
    // its last 23 characters.
    bool inLine;
    long long lineAt, lineLen;
    int tailLen;
    char tail[23];
    char copies[LapRun][23];   // the texts of laps read the slow way
};

// Starts a pass at `from.at`, the start of a line, with what was found before it.
// `marks`, when given, holds the marks up to `from` (at `stride`) and gets the rest;
// s->stride tells the stride they end with.
void LapScanStart(LapScan* s, DFILE* f, LapReads reads, const LapTally& from = {},
                  std::vector<long long>* marks = nullptr, long long stride = 512,
                  size_t maxMarks = 0);
// A pass over the lines that begin in [from, to) of f, `from` the start of a line; the last
// of them is read to its end, wherever that is. Blocks of `size` bytes are read into `buf`.
// The marks, when given, are those of the part's own page laps numbered firstMark +
// stride * m + 1 (counted from the part's first), thinned at maxMarks when firstMark is 0,
// with their shapes when `shapes` is given.
void LapScanPart(LapScan* s, DFILE* f, LapReads reads, long long from, long long to,
                 unsigned char* buf, size_t size, std::vector<long long>* marks = nullptr,
                 long long stride = 512, size_t maxMarks = 0, long long firstMark = 0,
                 std::vector<signed char>* shapes = nullptr);
// Where the first line that begins in [from, to) of f begins (a line begins at 0 and after
// every line feed), or -1 when none does; `buf` holds `size` bytes for the reads.
long long LapLineStart(DFILE* f, unsigned char* buf, size_t size, long long from, long long to);
// The next laps of the chosen reads, in the order of the file: the number of texts put in
// `texts`, 0 at the end. A text is the 23 characters of a lap line (lap time, a blank,
// total time), not terminated, valid until the next call.
int LapScanNext(LapScan* s, const char** texts);
// Every read of 39 characters the pass has met.
inline long long LapScanPieces(const LapScan* s) { return s->done.pieces + s->openPieces; }
// The lines from where the pass began that gave no lap of the restore's reads (a last line
// without its line feed among them, when it holds anything), and the number of the first.
LapSkips LapScanSkipped(const LapScan* s);
