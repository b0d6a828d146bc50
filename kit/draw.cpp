// Lines and rectangles.
#include <cstdlib>
#include "kit/cells.h"
#include "kit/kit.h"
#include "kit/plot.h"

static void Pixel(int x, int y, int rule) {
    PlotSpan(y, x, x, 0xFF, rule);
}

// Draws both end points. The cells are told first, with the ends as given, since the loop below
// moves x1 and y1.
void Line(int x1, int y1, int x2, int y2) {
    SetPos(x1, y1);
    const int rule = ShapeRule();
    const unsigned short type = KitState.sh_Ltype;
    CellLine(x1, y1, x2, y2, rule);
    if (y1 == y2 && type == LINE_SOLID) {
        PlotSpan(y1, x1, x2, 0xFF, rule);
        return;
    }
    // Bresenham with dy kept negative, so one error term serves every slope. From (0,0) to (4,2),
    // err starts at 2 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int n = 0;; ++n) {
        // The pattern starts at its high bit and repeats every 16 steps; a clear bit leaves its
        // pixel untouched.
        if (type & (0x8000 >> (n & 15))) Pixel(x1, y1, rule);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

void Rectangle(int x1, int y1, int x2, int y2, int FillStyle) {
    SetPos(x1, y1);
    const int rule = ShapeRule();
    // The row loops count upwards, so the corners are sorted; SetPos has already taken the first
    // corner as given.
    if (x1 > x2) { int t = x1; x1 = x2; x2 = t; }
    if (y1 > y2) { int t = y1; y1 = y2; y2 = t; }
    CellRect(x1, y1, x2, y2, FillStyle, rule);
    if (FillStyle == FILL_SOLID || FillStyle == FILL_MASK) {
        for (int y = y1; y <= y2; ++y) {
            // The mask row follows the screen row, not the rectangle's top, so patterns of
            // neighbouring fills line up.
            const unsigned char pattern =
                FillStyle == FILL_SOLID ? 0xFF : KitState.sh_mask[y & 7];
            PlotSpan(y, x1, x2, pattern, rule);
        }
        return;
    }
    // Each outline pixel once, so that exclusive-or leaves no hole at the corners.
    PlotSpan(y1, x1, x2, 0xFF, rule);
    if (y2 != y1) PlotSpan(y2, x1, x2, 0xFF, rule);
    for (int y = y1 + 1; y < y2; ++y) {
        Pixel(x1, y, rule);
        if (x2 != x1) Pixel(x2, y, rule);
    }
}
