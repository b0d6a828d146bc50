#include "frontends/terminal/lcdrects.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "machine/screen.h"

namespace {

// Changes in one row closer than this many bytes belong to one piece.
constexpr int GapBytes = 2;
// More pieces than this (a screen changed all over) become one rectangle.
constexpr size_t MaxRects = 48;

struct Piece {
    int x0, x1;   // pixels, both included
};

// The first and last changed pixel of the bytes [b0, b1] of a row.
Piece PixelSpan(const unsigned char* a, const unsigned char* b, int b0, int b1) {
    const unsigned first = a[b0] ^ b[b0], last = a[b1] ^ b[b1];
    return {b0 * 8 + __builtin_clz(first) - 24, b1 * 8 + 7 - __builtin_ctz(last)};
}

// The first byte from `xb` on where the rows differ, eight at a compare; ScreenStride
// where none does.
int NextChange(const unsigned char* a, const unsigned char* b, int xb) {
    for (; xb + 8 <= ScreenStride; xb += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + xb, 8);
        std::memcpy(&y, b + xb, 8);
        if (x == y) continue;
        const uint64_t d = x ^ y;
        return xb + (std::endian::native == std::endian::little ? __builtin_ctzll(d)
                                                                 : __builtin_clzll(d)) / 8;
    }
    while (xb < ScreenStride && a[xb] == b[xb]) xb++;
    return xb;
}

void RowPieces(const unsigned char* a, const unsigned char* b, std::vector<Piece>* pieces) {
    pieces->clear();
    // Most rows did not change: one comparison of the whole row says so.
    if (!std::memcmp(a, b, ScreenStride)) return;
    for (int start = NextChange(a, b, 0); start < ScreenStride;) {
        int end = start, next;
        while ((next = NextChange(a, b, end + 1)) < ScreenStride && next - end <= GapBytes)
            end = next;
        pieces->push_back(PixelSpan(a, b, start, end));
        start = next;
    }
}

long Area(const LcdRect& r) { return (long)r.w * r.h; }

LcdRect Union(const LcdRect& a, const LcdRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const LcdRect& a, const LcdRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Joins pairs while a join pays (or the two overlap), cheapest join first.
void Join(std::vector<LcdRect>* rects, long overhead) {
    for (;;) {
        size_t bi = 0, bj = 0;
        long best = 0;
        bool found = false;
        for (size_t i = 0; i < rects->size(); i++) {
            for (size_t j = i + 1; j < rects->size(); j++) {
                const LcdRect& a = (*rects)[i];
                const LcdRect& b = (*rects)[j];
                const long added = Area(Union(a, b)) - Area(a) - Area(b);
                if ((added < overhead || Overlap(a, b)) && (!found || added < best)) {
                    found = true;
                    best = added;
                    bi = i;
                    bj = j;
                }
            }
        }
        if (!found) return;
        (*rects)[bi] = Union((*rects)[bi], (*rects)[bj]);
        rects->erase(rects->begin() + (long)bj);
    }
}

LcdRect BoundingBox(const unsigned char* now, const unsigned char* shown, int firstRow,
                    int endRow) {
    LcdRect box;
    for (int y = firstRow; y < endRow; y++) {
        const unsigned char* a = now + y * ScreenStride;
        const unsigned char* b = shown + y * ScreenStride;
        if (!std::memcmp(a, b, ScreenStride)) continue;
        int b0 = 0, b1 = ScreenStride - 1;
        while (a[b0] == b[b0]) b0++;
        while (a[b1] == b[b1]) b1--;
        const Piece p = PixelSpan(a, b, b0, b1);
        const LcdRect row = {p.x0, y, p.x1 - p.x0 + 1, 1};
        box = box.w ? Union(box, row) : row;
    }
    return box;
}

}  // namespace

void LcdChangedRects(const unsigned char* now, const unsigned char* shown, long overhead,
                     std::vector<LcdRect>* rects, int firstRow, int endRow) {
    rects->clear();
    // Rectangles still growing: those that took a piece in the row above. Kept from call
    // to call rather than allocated for every frame.
    thread_local std::vector<size_t> open, next;
    thread_local std::vector<Piece> pieces;
    open.clear();
    bool tooMany = false;
    for (int y = firstRow; y < endRow && !tooMany; y++) {
        const unsigned char* a = now + y * ScreenStride;
        const unsigned char* b = shown + y * ScreenStride;
        RowPieces(a, b, &pieces);
        next.clear();
        for (const Piece& p : pieces) {
            // The piece joins every growing rectangle it touches.
            size_t into = rects->size();
            for (size_t k : open) {
                LcdRect& r = (*rects)[k];
                if (r.w == 0 || p.x1 < r.x || p.x0 >= r.x + r.w) continue;
                if (into == rects->size()) {
                    into = k;
                    r = Union(r, {p.x0, y, p.x1 - p.x0 + 1, 1});
                } else {
                    (*rects)[into] = Union((*rects)[into], r);
                    r.w = 0;   // emptied; dropped below
                }
            }
            if (into == rects->size()) rects->push_back({p.x0, y, p.x1 - p.x0 + 1, 1});
            if (std::find(next.begin(), next.end(), into) == next.end()) next.push_back(into);
        }
        open.swap(next);
        tooMany = rects->size() > 4 * MaxRects;
    }
    rects->erase(std::remove_if(rects->begin(), rects->end(),
                                [](const LcdRect& r) { return r.w == 0; }),
                 rects->end());
    if (tooMany || rects->size() > MaxRects) {
        // Changes all over: one rectangle around the lot.
        rects->assign(1, BoundingBox(now, shown, firstRow, endRow));
        return;
    }
    Join(rects, overhead);
}
