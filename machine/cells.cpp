#include "machine/cells.h"

#include <algorithm>

#include "machine/cellrows.h"

Cell CellMem[CellRows][CellCols];
unsigned long CellVersion = 0;
unsigned long CellRowVersion[CellRows];

void CellsClear() {
    for (int r = 0; r < CellRows; r++)
        for (int c = 0; c < CellCols; c++) CellStore(r, c, Cell{});
}

namespace {

// The cells as shown: laid out again when a read finds the cells changed since. The
// layout's cells and where each went are kept, so that the running watch's digits, which
// change every frame and decide nothing in it, go where they went without laying out all.
Cell Shown[CellRows][CellCols];
unsigned long ShownAt = 0, ShownVersion = 0;
unsigned long ShownRows[CellRows];
unsigned long ShownLines[CellRows];
bool laid = false;
Cell LaidFrom[CellRows][CellCols];
unsigned char LaidTo[CellRows][CellCols];

// Only characters of texts changed since the layout: they go to the rows they went to.
bool LayCharacters() {
    static short changed[CellRows * CellCols];
    int n = 0;
    for (int r = 0; r < CellRows; r++) {
        if (CellRowVersion[r] <= ShownAt) continue;
        for (int c = 0; c < CellCols; c++) {
            if (CellMem[r][c] == LaidFrom[r][c]) continue;
            if (!CellRowsSameLayout(LaidFrom[r][c], CellMem[r][c])) return false;
            changed[n++] = (short)(r * CellCols + c);
        }
    }
    for (int k = 0; k < n; k++) {
        const int r = changed[k] / CellCols, c = changed[k] % CellCols;
        LaidFrom[r][c].ch = CellMem[r][c].ch;
        const int to = LaidTo[r][c];
        Shown[to][c].ch = CellMem[r][c].ch;
        ShownRows[to] = ShownVersion + 1;
    }
    ++ShownVersion;
    return true;
}

void LayOut() {
    if (!laid || !LayCharacters()) {
        static Cell next[CellRows][CellCols];
        CellRowsEven(CellMem, next, LaidTo);
        std::copy(&CellMem[0][0], &CellMem[0][0] + CellRows * CellCols, &LaidFrom[0][0]);
        for (int r = 0; r < CellRows; r++)
            if (!laid || !std::equal(next[r], next[r] + CellCols, Shown[r])) {
                std::copy(next[r], next[r] + CellCols, Shown[r]);
                ShownRows[r] = ShownLines[r] = ++ShownVersion;
            }
    }
    ShownAt = CellVersion;
    laid = true;
}

// Asked for every cell a view reads: the check alone, inline, when nothing changed.
inline void Lay() {
    if (!laid || ShownAt != CellVersion) LayOut();
}

// By the arms a cell's lines leave it on: up, down or both, against left, right or both;
// for each, single lines, both double, double upright only, double across only.
constexpr char32_t Box[3][3][4] = {
    // up
    {{U'┘', U'╝', U'╜', U'╛'}, {U'└', U'╚', U'╙', U'╘'}, {U'┴', U'╩', U'╨', U'╧'}},
    // down
    {{U'┐', U'╗', U'╖', U'╕'}, {U'┌', U'╔', U'╓', U'╒'}, {U'┬', U'╦', U'╥', U'╤'}},
    // up and down
    {{U'┤', U'╣', U'╢', U'╡'}, {U'├', U'╠', U'╟', U'╞'}, {U'┼', U'╬', U'╫', U'╪'}},
};

// Two lines or more: a double line. Clearing the lowest bit leaves some (no bit count,
// which is a library call on the baseline x86-64).
constexpr bool TwoOrMore(unsigned char lines) {
    return (lines & (lines - 1)) != 0;
}

char32_t BoxChar(unsigned char arms, bool vdouble, bool hdouble, bool vert, bool horiz) {
    if (!horiz) return vdouble ? U'║' : U'│';
    if (!vert) return hdouble ? U'═' : U'─';
    // A line with no arm on its axis stays inside the cell: drawn as if it crossed it.
    unsigned v = arms & (ARM_UP | ARM_DOWN), h = arms & (ARM_LEFT | ARM_RIGHT);
    if (!v) v = ARM_UP | ARM_DOWN;
    if (!h) h = ARM_LEFT | ARM_RIGHT;
    const int vi = v == ARM_UP ? 0 : v == ARM_DOWN ? 1 : 2;
    const int hi = h == ARM_LEFT ? 0 : h == ARM_RIGHT ? 1 : 2;
    const int style = vdouble == hdouble ? (vdouble ? 1 : 0) : (vdouble ? 2 : 3);
    return Box[vi][hi][style];
}

}  // namespace

unsigned long CellShownRowVersion(int row) {
    Lay();
    return ShownRows[row];
}

unsigned long CellShownLinesVersion(int row) {
    Lay();
    return ShownLines[row];
}

CellShown CellShow(int row, int col) {
    Lay();
    const Cell& k = Shown[row][col];
    const bool reverse = k.attr & CELL_REVERSE;
    if (k.ch != ' ') return {k.ch, reverse};
    unsigned char h = k.hlines, v = k.vlines, arms = k.arms;
    bool hdouble = false, vdouble = false;

    // Lines that meet across an edge: the first cell gives its line to the second.
    if ((h & 0x80) && row + 1 < CellRows && (Shown[row + 1][col].hlines & 0x01)) h &= 0x7F;
    if ((v & 0x80) && col + 1 < CellCols && (Shown[row][col + 1].vlines & 0x01)) v &= 0x7F;
    if ((h & 0x01) && row > 0 && (Shown[row - 1][col].hlines & 0x80)) {
        const Cell& up = Shown[row - 1][col];
        hdouble = true;
        arms |= up.arms & (ARM_LEFT | ARM_RIGHT);
        if (TwoOrMore(up.vlines) && (arms & ARM_UP)) vdouble = true;
    }
    if ((v & 0x01) && col > 0 && (Shown[row][col - 1].vlines & 0x80)) {
        const Cell& left = Shown[row][col - 1];
        vdouble = true;
        arms |= left.arms & (ARM_UP | ARM_DOWN);
        if (TwoOrMore(left.hlines) && (arms & ARM_LEFT)) hdouble = true;
    }
    if (!h && !v) return {U' ', reverse};
    hdouble = hdouble || TwoOrMore(h);
    vdouble = vdouble || TwoOrMore(v);
    return {BoxChar(arms, vdouble, hdouble, v != 0, h != 0), reverse};
}
