// The LCD as a text screen: 80 x 25 cells of 8 x 8 pixels, kept by the kit beside screen
// memory from what it draws: the characters of its texts, its dark areas as reverse
// video, its lines. The kit writes it, front ends only read it, as shown (CellShow).
#pragma once

constexpr int CellCols = 80;
constexpr int CellRows = 25;
constexpr int CellSize = 8;   // pixels a side

enum : unsigned char { CELL_REVERSE = 1 };
// Where a cell's lines leave it.
enum : unsigned char { ARM_UP = 1, ARM_DOWN = 2, ARM_LEFT = 4, ARM_RIGHT = 8 };
constexpr short NoText = -1;

struct Cell {
    unsigned short ch = ' ';    // a text's character or a shade; ' ' for none
    unsigned char attr = 0;     // CELL_REVERSE: a dark ground
    unsigned char vlines = 0;   // bit k: a vertical line runs down pixel column k
    unsigned char hlines = 0;   // bit k: a horizontal line runs along pixel row k
    unsigned char arms = 0;
    // A cell that a text wrote: the pixel row of the text's top and its font's height, so
    // that the lines of a list can be shown on rows of their own (machine/cellrows.h).
    short textTop = NoText;
    unsigned char textHeight = 0;
    bool operator==(const Cell&) const = default;
};

extern Cell CellMem[CellRows][CellCols];

// As for screen memory: a store that changes a cell bumps its row's version and the
// screen's; one that changes nothing changes nothing.
extern unsigned long CellVersion;
extern unsigned long CellRowVersion[CellRows];

inline void CellStore(int row, int col, const Cell& c) {
    Cell& k = CellMem[row][col];
    if (!(k == c)) {
        k = c;
        CellRowVersion[row] = ++CellVersion;
    }
}

void CellsClear();

// What a cell shows: its character, or the box-drawing character of its lines, on a
// light or dark ground, with the lines of a list on consecutive rows (CellRowsEven). Two
// lines that meet across the edge of two cells (the last pixel row of one, the first of
// the next) show once, as a double line in the lower or right cell, so a view must redraw
// a row's neighbours when a row changes.
struct CellShown {
    char32_t ch;
    bool reverse;
    bool operator==(const CellShown&) const = default;
};
CellShown CellShow(int row, int col);
// Bumped, as CellRowVersion, when what a row shows changes: a text moved to another row
// changes what that row shows, not its own row's cells alone.
unsigned long CellShownRowVersion(int row);
// Bumped when what a row shows changed in more than its texts' characters: its lines may
// have changed, and with them how its neighbours show.
unsigned long CellShownLinesVersion(int row);
