// The cell layer kept from what the kit draws. A cell takes a text's character where the
// middle of the text's row falls in it, with the text's top and height, by which the lines
// of a list are shown on rows of their own (machine/cellrows.h); a filled area where it
// covers at least six of the cell's eight pixel rows and columns (so a band 13 pixels high
// is one row of cells, and key boxes 2 pixels apart stay apart); a line in the cell that
// holds its pixels.
#include "kit/cells.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/font.h"
#include "kit/kit.h"
#include "machine/cells.h"
#include "machine/screen.h"

namespace {

constexpr int Covers = 6;   // pixels of 8 a fill must cover, in each direction
constexpr unsigned short Shade = 0x2592;

// The cell whose left or top edge is nearest to pixel p.
int NearestEdge(int p) { return (p + CellSize / 2) >> 3; }

bool Ink(int x, int y) {
    return x >= 0 && y >= 0 && x < ScreenWidth && y < ScreenHeight && ScreenPixel(x, y);
}

// Whether most of the pixels in [x0, x1) x [y0, y1) are ink.
bool MostlyInk(int x0, int x1, int y0, int y1) {
    int ink = 0, all = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, all++) ink += Ink(x, y);
    return 2 * ink > all;
}

int Colour() { return KitState.sh_color ? 1 : 0; }

// A cell that no longer shows a text's character.
void NotText(Cell& cell) {
    cell.textTop = NoText;
    cell.textHeight = 0;
}

// Drops the lines of cell (row, col) that the pixel area x0..x1, y0..y1 (inclusive) runs
// over for at least half the cell.
void DropLines(Cell& cell, int row, int col, int x0, int x1, int y0, int y1) {
    // Most cells a text writes have no lines to drop.
    if (!cell.hlines && !cell.vlines) {
        cell.arms &= (unsigned char)~(ARM_LEFT | ARM_RIGHT | ARM_UP | ARM_DOWN);
        return;
    }
    const int cx = col * CellSize, cy = row * CellSize;
    const int xa = std::max(x0, cx) - cx, xb = std::min(x1, cx + CellSize - 1) - cx;
    const int ya = std::max(y0, cy) - cy, yb = std::min(y1, cy + CellSize - 1) - cy;
    if (xa > xb || ya > yb) return;
    unsigned char cols = 0, rows = 0;
    for (int k = xa; k <= xb; k++) cols |= (unsigned char)(1 << k);
    for (int k = ya; k <= yb; k++) rows |= (unsigned char)(1 << k);
    if (xb - xa + 1 >= CellSize / 2) cell.hlines &= (unsigned char)~rows;
    if (yb - ya + 1 >= CellSize / 2) cell.vlines &= (unsigned char)~cols;
    if (!cell.hlines) cell.arms &= (unsigned char)~(ARM_LEFT | ARM_RIGHT);
    if (!cell.vlines) cell.arms &= (unsigned char)~(ARM_UP | ARM_DOWN);
}

unsigned short Printable(char c) {
    return c > ' ' && c <= '~' ? (unsigned short)c : (unsigned short)' ';
}

// Calls f(row, col, full) for each cell the area x0..x1, y0..y1 covers for at least half
// of it in each direction; `full` when it covers enough to count as filled.
template <class F>
void ForFilledCells(int x0, int y0, int x1, int y1, F f) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, ScreenWidth - 1);
    y1 = std::min(y1, ScreenHeight - 1);
    if (x0 > x1 || y0 > y1) return;
    for (int r = y0 >> 3; r <= y1 >> 3; r++) {
        const int ry = std::min(y1, r * 8 + 7) - std::max(y0, r * 8) + 1;
        if (ry < CellSize / 2) continue;
        for (int c = x0 >> 3; c <= x1 >> 3; c++) {
            const int cx = std::min(x1, c * 8 + 7) - std::max(x0, c * 8) + 1;
            if (cx >= CellSize / 2) f(r, c, ry >= Covers && cx >= Covers);
        }
    }
}

// A line across (horizontal) or down (vertical) through pixel `at`, from a to b.
void AddLine(bool horizontal, int at, int a, int b, int rule) {
    if (a > b) std::swap(a, b);
    const int fixed = at >> 3;
    if (at < 0 || fixed >= (horizontal ? CellRows : CellCols)) return;
    const unsigned char bit = (unsigned char)(1 << (at & 7));
    const bool middle = (at & 7) != 0 && (at & 7) != 7;
    const int limit = horizontal ? CellCols : CellRows;
    for (int m = std::max(a, 0) >> 3; m <= std::min(b >> 3, limit - 1); m++) {
        const int row = horizontal ? fixed : m, col = horizontal ? m : fixed;
        Cell cell = CellMem[row][col];
        unsigned char& lines = horizontal ? cell.hlines : cell.vlines;
        const bool dark = cell.attr & CELL_REVERSE;
        if (rule != RULE_XOR) {
            if (Colour() && dark) continue;   // ink on ink: nothing shows
            if (!Colour() && !dark) {         // ground on ground: the line is wiped
                lines &= (unsigned char)~bit;
                if (!lines)
                    cell.arms &= (unsigned char)~(horizontal ? ARM_LEFT | ARM_RIGHT : ARM_UP | ARM_DOWN);
                CellStore(row, col, cell);
                continue;
            }
        }
        lines |= bit;
        if (a < m * 8) cell.arms |= horizontal ? ARM_LEFT : ARM_UP;
        if (b > m * 8 + 7) cell.arms |= horizontal ? ARM_RIGHT : ARM_DOWN;
        // A line through the middle of a character strikes it out; one along its edge
        // leaves it.
        if (middle) {
            cell.ch = ' ';
            NotText(cell);
        }
        CellStore(row, col, cell);
    }
}

// What GetImg kept beside a buffer: the cells under its area, and a hash of the pixels,
// so that a buffer that was changed, or freed and used again, is not taken for it.
struct Saved {
    const void* bitmap;
    unsigned w, h;
    unsigned long hash;
    int x, y;   // the area's top left pixel, as given to GetImg
    int col0, row0, cols, rows;
    std::vector<Cell> cells;
};
std::vector<Saved> SavedAreas;
constexpr size_t MaxSaved = 32;   // the oldest goes when a program never frees its buffers

unsigned short Word(const unsigned char* p) { return (unsigned short)(p[0] | p[1] << 8); }

unsigned long ImageHash(const void* bitmap) {
    const unsigned char* p = static_cast<const unsigned char*>(bitmap);
    const size_t size = sizeof(IMGHDR) + (size_t)((Word(p + 4) + 7) / 8) * Word(p + 6);
    unsigned long h = 14695981039346656037UL;
    for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211UL;
    return h;
}

}  // namespace

void CellText(int x, int y, const KitFont* font, const char* s, int rule) {
    const int n = s ? (int)std::strlen(s) : 0;
    if (!font || n == 0) return;
    const int colour = Colour();
    if (rule == RULE_XOR && !colour) return;   // inverts nothing
    const int w = font->width, h = font->height;
    const int row = (2 * y + h) >> 4;   // the row holding the text's middle
    if (row < 0 || row >= CellRows) return;
    // One cell a character, centred in the cells the text spans, so that a wide font
    // keeps its place and its words stay whole.
    const int c0 = NearestEdge(x), c1 = std::max(NearestEdge(x + n * w), c0 + n);
    const int start = c0 + (c1 - c0 - n) / 2;
    for (int col = std::max(c0, 0); col < std::min(c1, CellCols); col++) {
        const int k = col - start;
        const bool isChar = k >= 0 && k < n;
        if (rule != RULE_TEXT && !isChar) continue;
        Cell cell = CellMem[row][col];
        DropLines(cell, row, col, x, x + n * w - 1, y, y + h - 1);
        const unsigned short ch = isChar ? Printable(s[k]) : (unsigned short)' ';
        bool shows = true;
        if (rule == RULE_TEXT) {
            // Opaque cells in the other colour: colour 0 is light on dark.
            cell.attr = colour ? 0 : CELL_REVERSE;
            cell.ch = ch;
        } else {
            // The ground is what lies under the character's own pixels.
            const bool dark = MostlyInk(x + k * w, x + (k + 1) * w, y, y + h);
            cell.attr = dark ? CELL_REVERSE : 0;
            // Exclusive-or always shows; plain ink only on the other colour.
            shows = rule == RULE_XOR || colour != (int)dark;
            cell.ch = shows ? ch : (unsigned short)' ';
        }
        if (shows) {
            cell.textTop = (short)y;
            cell.textHeight = (unsigned char)h;
        } else {
            NotText(cell);
        }
        CellStore(row, col, cell);
    }
}

void CellRect(int x1, int y1, int x2, int y2, int fillStyle, int rule) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (fillStyle != FILL_SOLID && fillStyle != FILL_MASK) {
        if (x1 != x2 || y1 == y2) {
            AddLine(true, y1, x1, x2, rule);
            if (y2 != y1) AddLine(true, y2, x1, x2, rule);
        }
        if (y1 != y2) {
            AddLine(false, x1, y1, y2, rule);
            if (x2 != x1) AddLine(false, x2, y1, y2, rule);
        }
        return;
    }
    bool solid = true, empty = true;
    if (fillStyle == FILL_MASK)
        for (unsigned char m : KitState.sh_mask) {
            solid = solid && m == 0xFF;
            empty = empty && m == 0;
        }
    else
        empty = false;
    if (empty) return;
    const int colour = Colour();
    if (rule == RULE_XOR && !colour) return;
    ForFilledCells(x1, y1, x2, y2, [&](int r, int c, bool full) {
        Cell cell = CellMem[r][c];
        const bool dark = cell.attr & CELL_REVERSE;
        if (!full) {
            // Half a cell: not the fill's, but no text is left standing in it, so that
            // drawing the same again always gives the same cells.
            if (rule == RULE_XOR || !solid) return;
            cell.ch = ' ';
            cell.attr = 0;
            NotText(cell);
        } else if (rule == RULE_XOR) {
            if (solid) {
                cell.attr ^= CELL_REVERSE;
            } else {
                cell.ch = Shade;
                NotText(cell);
            }
        } else if (solid) {
            // Lines along the rows or columns it leaves free stay.
            DropLines(cell, r, c, x1, x2, y1, y2);
            cell.ch = ' ';
            cell.attr = colour ? CELL_REVERSE : 0;
            NotText(cell);
        } else if (colour != (int)dark) {
            // A pattern shows only on the other colour.
            DropLines(cell, r, c, x1, x2, y1, y2);
            cell.ch = Shade;
            NotText(cell);
        }
        CellStore(r, c, cell);
    });
}

void CellLine(int x1, int y1, int x2, int y2, int rule) {
    if (rule == RULE_XOR && !Colour()) return;
    if (x1 == x2 && y1 == y2) return;   // a point is too small for a cell
    if (y1 == y2 || (y1 >> 3) == (y2 >> 3)) {
        AddLine(true, y1 == y2 ? y1 : (y1 + y2) / 2, x1, x2, rule);
        return;
    }
    if (x1 == x2 || (x1 >> 3) == (x2 >> 3)) {
        AddLine(false, x1 == x2 ? x1 : (x1 + x2) / 2, y1, y2, rule);
        return;
    }
    // A sloping line: a slash in each cell it passes.
    const unsigned short ch = (x2 > x1) == (y2 > y1) ? '\\' : '/';
    const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    for (int k = 0; k <= steps; k++) {
        const int x = x1 + (x2 - x1) * k / steps, y = y1 + (y2 - y1) * k / steps;
        if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) continue;
        Cell cell = CellMem[y >> 3][x >> 3];
        cell.ch = ch;
        NotText(cell);
        CellStore(y >> 3, x >> 3, cell);
    }
}

void CellSave(const void* bitmap, int x1, int y1, int x2, int y2) {
    CellForget(bitmap);
    Saved s;
    s.bitmap = bitmap;
    const unsigned char* p = static_cast<const unsigned char*>(bitmap);
    s.w = Word(p + 4);
    s.h = Word(p + 6);
    s.hash = ImageHash(bitmap);
    s.x = x1;
    s.y = y1;
    const int c0 = std::max(x1, 0) >> 3, c1 = std::min(x2, ScreenWidth - 1) >> 3;
    const int r0 = std::max(y1, 0) >> 3, r1 = std::min(y2, ScreenHeight - 1) >> 3;
    s.col0 = c0;
    s.row0 = r0;
    s.cols = std::max(0, c1 - c0 + 1);
    s.rows = std::max(0, r1 - r0 + 1);
    for (int r = r0; r < r0 + s.rows; r++)
        for (int c = c0; c < c0 + s.cols; c++) s.cells.push_back(CellMem[r][c]);
    if (SavedAreas.size() >= MaxSaved) SavedAreas.erase(SavedAreas.begin());
    SavedAreas.push_back(std::move(s));
}

void CellPut(int x, int y, int rule, const void* bitmap) {
    const unsigned char* p = static_cast<const unsigned char*>(bitmap);
    const int w = Word(p + 4), h = Word(p + 6), bpr = (w + 7) / 8;
    if (rule != RULE_XOR) {
        for (const Saved& s : SavedAreas) {
            if (s.bitmap != bitmap || s.w != (unsigned)w || s.h != (unsigned)h ||
                s.hash != ImageHash(bitmap))
                continue;
            // Put back where the pixels go.
            const int dc = (x >> 3) - (s.x >> 3), dr = (y >> 3) - (s.y >> 3);
            for (int i = 0; i < s.rows; i++)
                for (int j = 0; j < s.cols; j++) {
                    const int r = s.row0 + i + dr, c = s.col0 + j + dc;
                    if (r < 0 || r >= CellRows || c < 0 || c >= CellCols) continue;
                    Cell cell = s.cells[i * s.cols + j];
                    if (cell.textTop != NoText) cell.textTop = (short)(cell.textTop + y - s.y);
                    CellStore(r, c, cell);
                }
            return;
        }
    }
    // A picture has no text: a cell it covers shows only whether it is mostly dark.
    auto inkAt = [&](int px, int py) {
        return (p[8 + py * bpr + (px >> 3)] >> (7 - (px & 7))) & 1;
    };
    ForFilledCells(x, y, x + w - 1, y + h - 1, [&](int r, int c, bool full) {
        if (!full) return;
        const int xa = std::max(x, c * 8), xb = std::min(x + w - 1, c * 8 + 7);
        const int ya = std::max(y, r * 8), yb = std::min(y + h - 1, r * 8 + 7);
        int ink = 0;
        for (int py = ya; py <= yb; py++)
            for (int px = xa; px <= xb; px++) ink += inkAt(px - x, py - y);
        const bool dark = 2 * ink > (xb - xa + 1) * (yb - ya + 1);
        Cell cell = CellMem[r][c];
        if (rule == RULE_XOR) {
            if (dark) cell.attr ^= CELL_REVERSE;
        } else {
            DropLines(cell, r, c, x, x + w - 1, y, y + h - 1);
            cell.ch = ' ';
            cell.attr = dark ? CELL_REVERSE : 0;
            NotText(cell);
        }
        CellStore(r, c, cell);
    });
}

void CellForget(const void* bitmap) {
    std::erase_if(SavedAreas, [&](const Saved& s) { return s.bitmap == bitmap; });
}
