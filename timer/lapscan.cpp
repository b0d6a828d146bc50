// The passes over the lap file. A file of lap lines is read at the speed of memory: a line
// that has the lap line's fixed shape, as the file's own writer writes it, is taken in a
// few instructions without looking for its line end. Any other line (foreign, long, with CRs
// inside, cut by a block's end, with a NUL or a 0x1A) is read the slow way, which follows
// the readers' rules to the letter; the quick way takes only lines that the slow way
// would take alike.
#include <algorithm>
#include <climits>
#include <cstring>
#include "machine/dosfile.h"
#include "timer/lapline.h"
#include "timer/lapscan.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int Piece = LapReadLimit - 1;      // characters a restore's read takes
constexpr int PagePiece = PageReadLimit - 1; // a page's

// The quick shape, one range of bytes a position: the fields' digits in their ranges, the
// colon at index 2, and at the positions no check looks at any byte from 0x1B up (which
// is no NUL, line feed, CR or 0x1A; a line with a smaller byte there goes the slow way).
// The first hour digit may be a blank or 0 to 2; that it is not 0x21 to 0x2F, and that
// 20 to 23 end the hours, is looked at apart. Bytes 23 and 24: CR LF, or the line feed
// alone in the second table.
struct Shape {
    unsigned char lo[32], span[32];
};

constexpr Shape MakeShape(bool crlf) {
    Shape s{};
    const unsigned char any = 0x1B, hour = 0x20, digit = '0';
    const struct {
        unsigned char lo, hi;
    } field[11] = {{hour, '2'}, {digit, '9'}, {':', ':'}, {digit, '5'}, {digit, '9'}, {any, 0xFF},
                   {digit, '5'}, {digit, '9'}, {any, 0xFF}, {digit, '9'}, {digit, '9'}};
    for (int k = 0; k < 32; ++k) {
        unsigned char lo = 0, hi = 0xFF;   // past the line: anything
        if (k < 11) lo = field[k].lo, hi = field[k].hi;
        else if (k == 11) lo = any, hi = 0xFF;
        else if (k < 23) lo = field[k - 12].lo, hi = field[k - 12].hi;
        if (k == 14) lo = any, hi = 0xFF;   // the second field's colon is not looked at
        if (k == 23) lo = hi = crlf ? '\r' : '\n';
        if (k == 24 && crlf) lo = hi = '\n';
        s.lo[k] = lo;
        s.span[k] = (unsigned char)(hi - lo);
    }
    return s;
}

alignas(16) constexpr Shape CrLf = MakeShape(true);
alignas(16) constexpr Shape LfOnly = MakeShape(false);

// Results are ints, 0 or 1, so that they can be combined without branches.
inline int HourOk(unsigned char tens, unsigned char ones) {
    return tens == ' ' || (tens >= '0' && (tens < '2' || ones <= '3'));
}

#if defined(__SSE2__)
inline __m128i InRange(__m128i v, const unsigned char* lo, const unsigned char* span) {
    const __m128i d = _mm_sub_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo)));
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(span));
    return _mm_cmpeq_epi8(_mm_max_epu8(d, sp), sp);
}

// Bytes 0 to 15 and `second` to second + 15 against the shape.
inline int Fits(const unsigned char* p, const Shape& s, int second) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + second));
    const __m128i ok = _mm_and_si128(InRange(a, s.lo, s.span),
                                     InRange(b, s.lo + second, s.span + second));
    return _mm_movemask_epi8(ok) == 0xFFFF;
}
#else
inline int Fits(const unsigned char* p, const Shape& s, int second) {
    const int n = second + 16;
    for (int k = 0; k < n; ++k)
        if ((unsigned char)(p[k] - s.lo[k]) > s.span[k]) return false;
    return true;
}
#endif

// 1 when the 25 bytes at p are a lap line with CR LF in the quick shape; without a
// branch, so that several lines can be looked at side by side.
inline int QuickCrLf(const unsigned char* p) {
    return HourOk(p[0], p[1]) & HourOk(p[12], p[13]) & Fits(p, CrLf, 9);
}

// The length of the lap line at p (25 bytes or more there) when it has the quick shape:
// 25 with CR LF, 24 with a line feed alone; else 0.
inline int QuickLap(const unsigned char* p) {
    if (!HourOk(p[0], p[1]) || !HourOk(p[12], p[13])) return 0;
    if (Fits(p, CrLf, 9)) return 25;
    if (Fits(p, LfOnly, 8)) return 24;
    return 0;
}

long long Offset(const LapScan* s, const unsigned char* q) {
    return s->eAt - (s->e - q);
}

// The shape of lines between two marks, when `len` bytes follow those of shape `was`.
inline signed char Shaped(signed char was, int len) {
    return was == len || was == 0 ? (signed char)len : (signed char)-1;
}

// The shape of the lines from one mark to the one after the next, once the mark between
// them has gone.
inline signed char Joined(signed char a, signed char b) {
    return a == 0 ? b : b == 0 || a == b ? a : (signed char)-1;
}

// Notes the mark of the page lap about to be counted.
void MarkPageLap(LapScan* s, long long lineAt) {
    std::vector<long long>& marks = *s->marks;
    std::vector<signed char>* shapes = s->shapes;
    if (s->maxMarks && marks.size() >= s->maxMarks) {
        // Every other mark goes: those left are those of twice the stride.
        if (shapes) {
            std::vector<signed char>& sh = *shapes;
            sh.push_back(s->shape);
            size_t joined = 0;
            for (size_t m = 0; m < sh.size(); m += 2)
                sh[joined++] = m + 1 < sh.size() ? Joined(sh[m], sh[m + 1]) : sh[m];
            sh.resize(joined);
        }
        size_t kept = 0;
        for (size_t m = 0; m < marks.size(); m += 2) marks[kept++] = marks[m];
        marks.resize(kept);
        s->stride *= 2;
        if ((long long)kept * s->stride != s->done.pageLaps) {
            s->nextMark = (long long)kept * s->stride;
            if (shapes) {
                s->shape = shapes->back();
                shapes->pop_back();
            }
            return;
        }
    } else if (shapes && !marks.empty()) {
        shapes->push_back(s->shape);
    }
    s->shape = 0;
    marks.push_back(lineAt);
    s->nextMark += s->stride;
}

// Quick lines from s->p on, while they come and begin before s->to; their texts go to
// `texts` from n on.
int QuickRun(LapScan* s, const char** texts, int n) {
    const unsigned char* p = s->p;
    const unsigned char* const e = s->e;
    const long long room = s->to - Offset(s, p);
    const unsigned char* const starts = room < e - p ? p + room : e;   // lines begin before
    const bool handOn = s->reads != NO_READS;
    const long long before = s->done.pageLaps;
    signed char shape = s->shape;
    for (;;) {
        // Four lines of the file's own CR LF form at a time, looked at side by side, while
        // no mark falls among them.
        while (e - p >= 100 && starts - p > 75 && n <= LapRun - 4 &&
               s->nextMark - s->done.pageLaps >= 4) {
            if (!(QuickCrLf(p) & QuickCrLf(p + 25) & QuickCrLf(p + 50) & QuickCrLf(p + 75)))
                break;
            if (handOn) {
                texts[n] = reinterpret_cast<const char*>(p);
                texts[n + 1] = reinterpret_cast<const char*>(p + 25);
                texts[n + 2] = reinterpret_cast<const char*>(p + 50);
                texts[n + 3] = reinterpret_cast<const char*>(p + 75);
                n += 4;
            }
            shape = Shaped(shape, 25);
            s->done.pageLaps += 4;
            p += 100;
        }
        if (e - p < 25 || p >= starts || n == LapRun) break;
        const int len = QuickLap(p);
        if (!len) break;
        if (s->done.pageLaps == s->nextMark) {
            s->shape = shape;
            MarkPageLap(s, Offset(s, p));
            shape = s->shape;
        }
        shape = Shaped(shape, len);
        s->done.pageLaps++;
        if (handOn) texts[n++] = reinterpret_cast<const char*>(p);
        p += len;
    }
    s->shape = shape;
    const long long got = s->done.pageLaps - before;
    s->done.laps += got;
    s->done.pieces += got;
    s->lines += got;
    if (got) s->done.at = Offset(s, p);
    s->p = p;
    return n;
}

// The bytes [p, end) of the line being read the slow way, none a line feed or a 0x1A:
// its length without CRs, and its last 23 characters.
void Absorb(LapScan* s, const unsigned char* p, const unsigned char* end) {
    s->lineLen += (end - p) - std::count(p, end, '\r');
    char last[23];
    int k = 0;
    for (const unsigned char* q = end; q > p && k < 23;)
        if (*--q != '\r') last[22 - k++] = (char)*q;
    const int keep = std::min(s->tailLen, 23 - k);
    std::memmove(s->tail, s->tail + s->tailLen - keep, keep);
    std::memcpy(s->tail + keep, last + 23 - k, k);
    s->tailLen = keep + k;
}

// The line read the slow way has met its line feed. Its last piece is a lap of the
// restore's reads when it is 24 characters long and passes the check, and so for a
// page's reads.
int EndLine(LapScan* s, const char** texts, int n) {
    const long long len = s->lineLen + 1;
    s->done.pieces += (len + Piece - 1) / Piece;
    bool ok = false;
    if (s->tailLen == 23) {
        char line[25];
        std::memcpy(line, s->tail, 23);
        line[23] = '\n';
        line[24] = '\0';
        ok = LapLineOk(line);
    }
    const bool restoreLap = ok && len % Piece == 24;
    const bool pageLap = ok && len % PagePiece == 24;
    if (pageLap) {
        if (s->done.pageLaps == s->nextMark) MarkPageLap(s, s->lineAt);
        s->done.pageLaps++;
    }
    // A lap line that a block's end cut, or with its CR elsewhere, is of the same shape as
    // a quick one of its length.
    const long long bytes = Offset(s, s->p) - s->lineAt;
    s->shape = pageLap && (bytes == 24 || bytes == 25) ? Shaped(s->shape, (int)bytes) : -1;
    s->lines++;
    if (restoreLap) {
        s->done.laps++;
    } else if (s->skipped++ == 0) {
        s->firstSkipped = s->lines;
    }
    if (s->reads == RESTORE_READS ? restoreLap : s->reads == PAGE_READS && pageLap) {
        std::memcpy(s->copies[n], s->tail, 23);
        texts[n] = s->copies[n];
        n++;
    }
    s->inLine = false;
    return n;
}

void Begin(LapScan* s, DFILE* f, LapReads reads, const LapTally& from,
           std::vector<long long>* marks, long long stride, size_t maxMarks, long long next) {
    s->f = f;
    s->reads = reads;
    s->done = from;
    s->openPieces = 0;
    s->lines = s->skipped = s->firstSkipped = 0;
    s->marks = marks;
    s->stride = stride;
    s->maxMarks = maxMarks;
    s->nextMark = marks ? next : LLONG_MAX;
    s->ended = false;
    s->p = s->e = nullptr;
    s->eAt = from.at;
    s->buf = nullptr;
    s->bufSize = 0;
    s->to = LLONG_MAX;
    s->shapes = nullptr;
    s->shape = 0;
    s->inLine = false;
    s->lineAt = s->lineLen = 0;
    s->tailLen = 0;
}

}  // namespace

void LapScanStart(LapScan* s, DFILE* f, LapReads reads, const LapTally& from,
                  std::vector<long long>* marks, long long stride, size_t maxMarks) {
    // The first page lap from here that gets a mark.
    Begin(s, f, reads, from, marks, stride, maxMarks, (from.pageLaps + stride - 1) / stride * stride);
    s->ended = dfseek(f, (long)from.at) != 0;
}

void LapScanPart(LapScan* s, DFILE* f, LapReads reads, long long from, long long to,
                 unsigned char* buf, size_t size, std::vector<long long>* marks,
                 long long stride, size_t maxMarks, long long firstMark,
                 std::vector<signed char>* shapes) {
    LapTally start;
    start.at = from;
    Begin(s, f, reads, start, marks, stride, maxMarks, firstMark);
    s->buf = buf;
    s->bufSize = size;
    s->to = to;
    if (marks) s->shapes = shapes;
}

long long LapLineStart(DFILE* f, unsigned char* buf, size_t size, long long from, long long to) {
    if (from <= 0) return to > 0 ? 0 : -1;
    // A line begins after a line feed at from - 1 or later, and before `to`.
    for (long long at = from - 1; at < to - 1;) {
        const size_t got = dfpread(f, buf, (size_t)std::min<long long>((long long)size, to - 1 - at), at);
        if (got == 0) return -1;
        if (const void* lf = std::memchr(buf, '\n', got))
            return at + (static_cast<const unsigned char*>(lf) - buf) + 1;
        at += (long long)got;
    }
    return -1;
}

int LapScanNext(LapScan* s, const char** texts) {
    int n = 0;
    while (n < LapRun) {
        if (!s->inLine && Offset(s, s->p) >= s->to) {
            // The next line begins in the part after this one.
            s->ended = true;
            s->p = s->e;
            break;
        }
        if (s->p == s->e) {
            // The texts handed on so far live in this block: they go out before the next.
            if (s->ended || n > 0) break;
            const unsigned char* b = s->buf;
            const size_t got = b ? dfpread(s->f, s->buf, s->bufSize, s->eAt) : dfblock(s->f, &b);
            if (got == 0) {
                s->ended = true;
                if (s->inLine) s->openPieces = (s->lineLen + Piece - 1) / Piece;
                break;
            }
            s->p = b;
            s->e = b + got;
            s->eAt = s->buf ? s->eAt + (long long)got : dftell(s->f);
            continue;
        }
        if (!s->inLine) {
            n = QuickRun(s, texts, n);
            if (n == LapRun || s->p == s->e || Offset(s, s->p) >= s->to) continue;
            s->inLine = true;
            s->lineAt = Offset(s, s->p);
            s->lineLen = 0;
            s->tailLen = 0;
        }
        const unsigned char* p = s->p;
        const auto* lf = static_cast<const unsigned char*>(std::memchr(p, '\n', s->e - p));
        const unsigned char* stop = lf ? lf : s->e;
        if (const auto* z = static_cast<const unsigned char*>(std::memchr(p, 0x1A, stop - p))) {
            // The end of the file, in the middle of this line.
            Absorb(s, p, z);
            s->ended = true;
            s->p = s->e;
            s->openPieces = (s->lineLen + Piece - 1) / Piece;
            break;
        }
        Absorb(s, p, stop);
        if (!lf) {
            s->p = s->e;
            continue;
        }
        s->p = lf + 1;
        n = EndLine(s, texts, n);
        s->done.at = Offset(s, s->p);
    }
    return n;
}

LapSkips LapScanSkipped(const LapScan* s) {
    LapSkips k;
    k.count = s->skipped;
    k.first = s->firstSkipped;
    // A last line that the file's end (or a 0x1A) cut before its line feed is no lap.
    if (s->ended && s->inLine && s->lineLen > 0) {
        if (k.count++ == 0) k.first = s->lines + 1;
    }
    return k;
}
