#include "machine/cellrows.h"

#include <algorithm>
#include <vector>

namespace {

// A run of cells in one row that one line of text wrote on one ground.
struct Piece {
    int row, c0, c1;   // columns c0..c1
    short top;
    unsigned char height, attr;
    int up = -1, down = -1;   // the line above and below it in its list
    int run = -1;             // its list, -1 where it is in none
    int to = -1;              // the row its list puts it on
};

using Grid = Cell[CellRows][CellCols];

bool Ground(const Cell& c, unsigned char attr) {
    return c.ch == ' ' && !c.hlines && !c.vlines && c.textTop == NoText && c.attr == attr;
}

std::vector<Piece> Pieces(const Grid& in) {
    std::vector<Piece> pieces;
    for (int r = 0; r < CellRows; r++)
        for (int c = 0; c < CellCols;) {
            const Cell& k = in[r][c];
            if (k.textTop == NoText) {
                c++;
                continue;
            }
            Piece p{r, c, c, k.textTop, k.textHeight, k.attr};
            while (p.c1 + 1 < CellCols) {
                const Cell& n = in[r][p.c1 + 1];
                if (n.textTop != k.textTop || n.textHeight != k.textHeight || n.attr != k.attr)
                    break;
                p.c1++;
            }
            pieces.push_back(p);
            c = p.c1 + 1;
        }
    return pieces;
}

// Whether b may follow a in a list: the same font and ground, below it by less than two
// of its heights, in columns a also takes, with only ground between them.
bool Follows(const Grid& in, const Piece& a, const Piece& b) {
    const int c0 = std::max(a.c0, b.c0), c1 = std::min(a.c1, b.c1);
    if (b.row <= a.row || b.height != a.height || b.attr != a.attr || c0 > c1) return false;
    if (b.top <= a.top || b.top - a.top >= 2 * a.height) return false;
    for (int r = a.row + 1; r < b.row; r++)
        for (int c = c0; c <= c1; c++)
            if (!Ground(in[r][c], a.attr)) return false;
    return true;
}

// Links each line to the nearest one below it, where each is the other's nearest.
void Link(const Grid& in, std::vector<Piece>& p) {
    const int n = (int)p.size();
    std::vector<int> below(n, -1), above(n, -1);
    // Pieces come row by row: those that may follow one lie in the few rows under it.
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n && p[j].row <= p[i].row + 2 * p[i].height / CellSize + 1; j++) {
            if (!Follows(in, p[i], p[j])) continue;
            if (below[i] < 0 || p[j].top < p[below[i]].top) below[i] = j;
            if (above[j] < 0 || p[i].top > p[above[j]].top) above[j] = i;
        }
    for (int i = 0; i < n; i++)
        if (below[i] >= 0 && above[below[i]] == i) {
            p[i].down = below[i];
            p[below[i]].up = i;
        }
}

// Cuts a chain of linked lines into lists of one pitch each, the longest first (the
// upper one of two as long): a heading a little above a list stays apart from it.
void Runs(std::vector<Piece>& p, const std::vector<int>& chain, int& runs) {
    std::vector<bool> taken(chain.size(), false);
    for (;;) {
        size_t best = 0, bestLen = 0;
        for (size_t i = 0; i < chain.size(); i++) {
            if (taken[i]) continue;
            size_t len = 1;
            while (i + len < chain.size() && !taken[i + len] &&
                   (len < 2 || p[chain[i + len]].top - p[chain[i + len - 1]].top ==
                                   p[chain[i + 1]].top - p[chain[i]].top))
                len++;
            if (len > bestLen) best = i, bestLen = len;
        }
        if (bestLen < 2) return;
        for (size_t k = 0; k < bestLen; k++) {
            Piece& q = p[chain[best + k]];
            taken[best + k] = true;
            q.to = p[chain[best]].row + (int)k;
            q.run = runs;
        }
        runs++;
    }
}

}  // namespace

bool CellRowsSameLayout(const Cell& before, const Cell& after) {
    Cell b = before;
    b.ch = after.ch;
    return before.textTop != NoText && b == after;
}

void CellRowsEven(const Cell (&in)[CellRows][CellCols], Cell (&out)[CellRows][CellCols],
                  unsigned char (*rowOf)[CellCols]) {
    std::copy(&in[0][0], &in[0][0] + CellRows * CellCols, &out[0][0]);
    if (rowOf)
        for (int r = 0; r < CellRows; r++) std::fill(rowOf[r], rowOf[r] + CellCols, r);
    std::vector<Piece> p = Pieces(in);
    Link(in, p);
    int runs = 0;
    for (int i = 0; i < (int)p.size(); i++) {
        if (p[i].up >= 0 || p[i].down < 0) continue;
        std::vector<int> chain;
        for (int k = i; k >= 0; k = p[k].down) chain.push_back(k);
        Runs(p, chain, runs);
    }
    if (runs == 0) return;

    // A list moves only into ground, or into cells that a moving line leaves, no two lines
    // into one cell, and the parts of a line (a list's columns) all or none; a list that
    // cannot stays, which can stop another one.
    std::vector<bool> stays(runs, false);
    auto moves = [&](const Piece& q) { return q.run >= 0 && !stays[q.run] && q.to != q.row; };
    std::vector<int> owner(CellRows * CellCols), claim(CellRows * CellCols);
    for (bool changed = true; changed;) {
        changed = false;
        auto stop = [&](int run) {
            if (run >= 0 && !stays[run]) stays[run] = changed = true;
        };
        std::fill(owner.begin(), owner.end(), -1);
        std::fill(claim.begin(), claim.end(), -1);
        for (int i = 0; i < (int)p.size(); i++)
            if (moves(p[i]))
                for (int c = p[i].c0; c <= p[i].c1; c++) owner[p[i].row * CellCols + c] = i;
        for (const Piece& q : p) {
            if (!moves(q)) continue;
            for (int c = q.c0; c <= q.c1; c++) {
                const int at = q.to * CellCols + c;
                if (!Ground(in[q.to][c], q.attr) && owner[at] < 0) stop(q.run);
                if (claim[at] >= 0 && claim[at] != q.run) {
                    stop(q.run);
                    stop(claim[at]);
                }
                claim[at] = q.run;
            }
        }
        // Pieces come row by row, left to right: those of one line are neighbours.
        for (size_t i = 0; i + 1 < p.size(); i++) {
            const Piece &a = p[i], &b = p[i + 1];
            if (a.row != b.row || a.top != b.top || a.height != b.height) continue;
            const int ra = moves(a) ? a.to : a.row, rb = moves(b) ? b.to : b.row;
            if (ra != rb) {
                stop(a.run);
                stop(b.run);
            }
        }
    }

    for (const Piece& q : p)
        if (moves(q))
            for (int c = q.c0; c <= q.c1; c++) {
                Cell& left = out[q.row][c];
                left.ch = ' ';
                left.textTop = NoText;
                left.textHeight = 0;
            }
    for (const Piece& q : p)
        if (moves(q))
            for (int c = q.c0; c <= q.c1; c++) {
                const Cell& from = in[q.row][c];
                Cell& to = out[q.to][c];
                to.ch = from.ch;
                to.attr = from.attr;
                to.textTop = from.textTop;
                to.textHeight = from.textHeight;
                if (rowOf) rowOf[q.row][c] = (unsigned char)q.to;
            }
}
