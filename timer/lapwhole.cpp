// The whole lap file in parts. A line belongs to the part its first byte lies in: each part
// begins at its first line and reads its last line to the end, wherever that is, so that
// every line is read once and cut into the pieces a read from the file's start would give.
// The parts are then put together in order: the counts added up, the newest laps taken from
// the last parts, everything after a 0x1A dropped, and the marks found from the parts' own.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include "machine/dosfile.h"
#include "machine/workers.h"
#include "timer/lapwhole.h"

namespace {

constexpr int MostParts = 4;
// A part must be worth a thread's start.
constexpr long long PartFrom = 4 << 20;
// The parts' blocks together take as much as one stream reading ahead.
constexpr size_t Blocks = 128 << 10;
constexpr size_t MostBlock = 64 << 10;

struct Part {
    Part() {}   // no zeroing: most of a scan's room is never touched
    long long from, to;
    long long firstAt;   // where its first line begins, -1 when no line begins in it
    unsigned char* buf;
    LapScan scan;
    // Its own marks, numbered from its first page lap, and their shapes.
    std::vector<long long> marks;
    std::vector<signed char> shapes;
    long long got;   // laps of the chosen reads; the newest in ring[(got - 1) % LapNewest]
    char ring[LapNewest][23];
    // Its share of the pass's marks: those of page laps base + j, mark numbers
    // [markFrom, markTo); `dirty` when some of them must be read again to be found.
    long long base;
    size_t markFrom, markTo;
    bool dirty;
    std::vector<long long> found;
};

struct Pass {
    DFILE* f;
    LapReads reads;
    size_t block;
    Part* parts;
    std::vector<long long>* marks;   // the pass's, or null
    long long stride;                // the parts' first stride; the pass's at the end
    size_t maxLocal;
};

void ScanPart(void* arg, int k) {
    Pass& pass = *static_cast<Pass*>(arg);
    Part& p = pass.parts[k];
    p.got = 0;
    p.firstAt = LapLineStart(pass.f, p.buf, pass.block, p.from, p.to);
    if (p.firstAt < 0) return;
    const bool marked = pass.marks != nullptr;
    LapScanPart(&p.scan, pass.f, pass.reads, p.firstAt, p.to, p.buf, pass.block,
                marked ? &p.marks : nullptr, pass.stride, pass.maxLocal, 0,
                marked ? &p.shapes : nullptr);
    const char* texts[LapRun];
    while (const int n = LapScanNext(&p.scan, texts)) {
        for (int j = n > LapNewest ? n - LapNewest : 0; j < n; ++j)
            std::memcpy(p.ring[(p.got + j) % LapNewest], texts[j], 23);
        p.got += n;
    }
}

// The shape of the lines from the part's mark q on.
signed char ShapeAfter(const Part& p, size_t q) {
    return q < p.shapes.size() ? p.shapes[q] : p.scan.shape;
}

// Where the part's share of the pass's marks lies, as far as the part's own marks and their
// shapes tell it; `dirty` when some lie in lines of other shapes.
void PlaceMarks(Part& p, const Pass& pass) {
    std::vector<long long>& marks = *pass.marks;
    const long long own = p.scan.stride;
    p.dirty = false;
    for (size_t m = p.markFrom; m < p.markTo; ++m) {
        const long long j = (long long)m * pass.stride - p.base;
        const size_t q = (size_t)(j / own);
        const long long after = j % own;
        const signed char shape = ShapeAfter(p, q);
        if (after == 0) {
            marks[m] = p.marks[q];
        } else if (shape > 0) {
            marks[m] = p.marks[q] + after * shape;
        } else {
            // Until it is read again: the nearest line before it that is known.
            marks[m] = p.marks[q];
            p.dirty = true;
        }
    }
}

// The part's marks that lie in lines of other shapes, read again from the part's own
// marks before them.
void ReadMarksAgain(void* arg, int k) {
    Pass& pass = *static_cast<Pass*>(arg);
    Part& p = pass.parts[k];
    if (!p.dirty) return;
    std::vector<long long>& marks = *pass.marks;
    const long long own = p.scan.stride;
    for (size_t m = p.markFrom; m < p.markTo;) {
        const long long j = (long long)m * pass.stride - p.base;
        const size_t q = (size_t)(j / own);
        if (j % own == 0 || ShapeAfter(p, q) > 0) {
            ++m;
            continue;
        }
        // One pass over the lines from the part's mark q to its next notes every mark of the
        // pass among them.
        const long long to = q + 1 < p.marks.size() ? p.marks[q + 1] : p.scan.done.at;
        LapScan s;
        p.found.clear();
        LapScanPart(&s, pass.f, NO_READS, p.marks[q], to, p.buf, pass.block, &p.found,
                    pass.stride, 0, j % own);
        const char* none[LapRun];
        while (LapScanNext(&s, none) > 0) {
        }
        size_t t = 0;
        for (; m < p.markTo && (size_t)(((long long)m * pass.stride - p.base) / own) == q; ++m)
            if (t < p.found.size()) marks[m] = p.found[t++];
    }
}

// How many marks a LapScan from the start ends with over `laps` page laps, and their stride:
// the thinning of MarkPageLap, step by step.
size_t MarksOver(long long laps, long long* stride, size_t maxMarks) {
    size_t size = 0;
    long long next = 0;
    while (next < laps) {
        if (maxMarks && size >= maxMarks) {
            size = (size + 1) / 2;
            *stride *= 2;
            if ((long long)size * *stride != next) {
                next = (long long)size * *stride;
                continue;
            }
        }
        size++;
        next += *stride;
    }
    return size;
}

int PartsFor(long long size) {
    const long long worth = size / PartFrom;
    return (int)std::clamp<long long>(std::min<long long>(worth, WorkerCores()), 1, MostParts);
}


// Where each part begins and ends, and its buffer; room for all its marks, so that no
// thread allocates.
void SetUpParts(Pass* pass, int n, long long size, const std::vector<long long>* cuts,
                unsigned char* bufs) {
    for (int k = 0; k < n; ++k) {
        Part& p = pass->parts[k];
        p.from = k == 0 ? 0 : cuts ? (*cuts)[k - 1] : size * k / n;
        // The last part reads on to the end, however far the file has grown meanwhile.
        p.to = k == n - 1 ? LLONG_MAX : cuts ? (*cuts)[k] : size * (k + 1) / n;
        p.buf = bufs + pass->block * k;
        if (pass->marks) {
            const long long bytes = std::max<long long>(std::min(p.to, size) - p.from, 0);
            size_t most = (size_t)(bytes / 24 / pass->stride + 2);
            if (pass->maxLocal) most = std::min(most, pass->maxLocal);
            p.marks.reserve(most);
            p.shapes.reserve(most);
        }
    }
}

// A part that stopped before its end met a 0x1A, which ends the file, or the file's end:
// the parts after it do not count (after the file's end they could only have read
// another state of a file that changed meanwhile).
int LastPart(const Pass& pass, int n) {
    for (int k = 0; k < n; ++k) {
        const Part& p = pass.parts[k];
        if (p.firstAt >= 0 && p.scan.done.at < p.to) return k;
    }
    return n - 1;
}

// The parts' counts added in order, and the newest laps from the last parts.
void AddUp(LapWhole* w, const Pass& pass, int last) {
    w->done = LapTally();
    w->openPieces = 0;
    for (int k = 0; k <= last; ++k) {
        Part& p = pass.parts[k];
        p.base = w->done.pageLaps;
        if (p.firstAt < 0) continue;
        w->done.laps += p.scan.done.laps;
        w->done.pageLaps += p.scan.done.pageLaps;
        w->done.pieces += p.scan.done.pieces;
        w->done.at = p.scan.done.at;
        w->openPieces = p.scan.openPieces;
    }
    w->newest = 0;
    for (int k = last; k >= 0 && w->newest < LapNewest; --k) {
        const Part& p = pass.parts[k];
        if (p.firstAt < 0) continue;
        for (long long j = p.got - 1; j >= 0 && j >= p.got - LapNewest && w->newest < LapNewest; --j)
            std::memcpy(w->texts[w->newest++], p.ring[j % LapNewest], 23);
    }
}

// The marks of the whole from the parts' own, the stretches whose shape does not tell
// read again.
void JoinMarks(LapWhole* w, Pass* pass, int last, size_t maxMarks) {
    std::vector<long long>* marks = pass->marks;
    marks->assign(MarksOver(w->done.pageLaps, &pass->stride, maxMarks), 0);
    w->stride = pass->stride;
    bool dirty = false;
    for (int k = 0; k <= last; ++k) {
        Part& p = pass->parts[k];
        const long long laps = p.firstAt < 0 ? 0 : p.scan.done.pageLaps;
        p.markFrom = (size_t)((p.base + pass->stride - 1) / pass->stride);
        p.markTo = std::min(marks->size(), (size_t)((p.base + laps + pass->stride - 1) / pass->stride));
        p.dirty = false;
        if (p.markFrom >= p.markTo) continue;
        PlaceMarks(p, *pass);
        if (p.dirty) p.found.reserve(p.markTo - p.markFrom);
        dirty = dirty || p.dirty;
    }
    if (dirty) RunWorkers(last + 1, ReadMarksAgain, pass);
}

}  // namespace

void LapWholePass(LapWhole* w, DFILE* f, LapReads reads, std::vector<long long>* marks,
                  long long stride, size_t maxMarks, const std::vector<long long>* cuts,
                  size_t block) {
    const long long size = std::max<long long>(dfileid(f).size, 0);
    const int n = cuts ? (int)cuts->size() + 1 : PartsFor(size);
    Pass pass;
    pass.f = f;
    pass.reads = reads;
    pass.block = block ? block : std::min(MostBlock, Blocks / n);
    pass.marks = marks;
    pass.stride = stride;
    pass.maxLocal = maxMarks ? std::max<size_t>(maxMarks / n, 1) : 0;
    std::unique_ptr<Part[]> parts(new Part[n]);
    std::unique_ptr<unsigned char[]> bufs(new unsigned char[pass.block * n]);
    pass.parts = parts.get();
    SetUpParts(&pass, n, size, cuts, bufs.get());
    RunWorkers(n, ScanPart, &pass);
    const int last = LastPart(pass, n);
    AddUp(w, pass, last);
    w->stride = stride;
    if (marks) JoinMarks(w, &pass, last, maxMarks);
}
