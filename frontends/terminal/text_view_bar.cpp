#include "frontends/terminal/text_view_bar.h"

#include <algorithm>
#include <vector>

#include "machine/screen.h"

namespace {

// A box of the bar: a run of dark pixels, both ends included. Thinner runs are lines.
struct Box {
    int x0, x1;
};
constexpr int MinBoxWidth = CellSize;

std::vector<Box> Boxes(const unsigned char* pixels) {
    std::vector<Box> boxes;
    int start = -1;
    for (int x = 0; x <= ScreenWidth; x++) {
        const bool ink = x < ScreenWidth && (pixels[x / 8] & (0x80 >> (x % 8)));
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            if (x - start >= MinBoxWidth) boxes.push_back({start, x - 1});
            start = -1;
        }
    }
    return boxes;
}

bool Blank(const CellShown& c) {
    return c.ch == U' ';
}

// Moves the cells [from, to] one cell by `step` (+1 right, -1 left); the cell they leave
// is shown light.
void Move(CellShown cells[], int from, int to, int step) {
    if (step > 0) {
        for (int c = to; c >= from; c--) cells[c + 1] = cells[c];
        cells[from] = {U' ', false};
    } else {
        for (int c = from; c <= to; c++) cells[c - 1] = cells[c];
        cells[to] = {U' ', false};
    }
}

// Makes a light cell between boxes a and b, which the cells show as one reverse run; the
// cell made light, or -1 where none can be.
int Part(CellShown cells[], const Box& a, const Box& b) {
    const int gap = (a.x1 + 1) / CellSize;   // the cell where the gap begins
    for (int c : {gap, gap - 1, gap + 1}) {
        if (c >= 0 && c < CellCols && c * CellSize <= b.x1 && c * CellSize + CellSize > a.x0 &&
            Blank(cells[c])) {
            cells[c] = {U' ', false};
            return c;
        }
    }
    // b's label one cell on, into b's last, partly covered cell; or a's one cell back.
    const int bLast = std::min(CellCols - 1, b.x1 / CellSize), aFirst = a.x0 / CellSize;
    int end = bLast;
    while (end > gap && Blank(cells[end])) end--;
    if (end < bLast && !Blank(cells[gap])) {
        Move(cells, gap, end, +1);
        return gap;
    }
    int begin = aFirst;
    while (begin < gap && Blank(cells[begin])) begin++;
    if (begin > aFirst && !Blank(cells[gap])) {
        Move(cells, begin, gap, -1);
        return gap;
    }
    return -1;
}

}  // namespace

void TextBarApart(CellShown cells[CellCols], const unsigned char* pixels, int clickX[CellCols]) {
    for (int c = 0; c < CellCols; c++) clickX[c] = c * CellSize + CellSize / 2;
    const std::vector<Box> boxes = Boxes(pixels);
    for (size_t k = 0; k + 1 < boxes.size(); k++) {
        const Box& a = boxes[k];
        const Box& b = boxes[k + 1];
        bool apart = false;
        for (int c = a.x1 / CellSize; c <= b.x0 / CellSize; c++) apart |= !cells[c].reverse;
        if (apart) continue;
        const int light = Part(cells, a, b);
        if (light >= 0) clickX[light] = a.x1 + 1;
    }
    // A cell that shows a box stands for a pixel of that box: the nearest one.
    for (int c = 0; c < CellCols; c++) {
        if (!cells[c].reverse || boxes.empty()) continue;
        const int mid = c * CellSize + CellSize / 2;
        const Box* near = &boxes[0];
        for (const Box& b : boxes) {
            const int d = mid < b.x0 ? b.x0 - mid : mid > b.x1 ? mid - b.x1 : 0;
            const int dn = mid < near->x0 ? near->x0 - mid : mid > near->x1 ? mid - near->x1 : 0;
            if (d < dn) near = &b;
        }
        clickX[c] = std::clamp(mid, near->x0, near->x1);
    }
}
