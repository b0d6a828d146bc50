// The LCD as braille characters: 2 x 4 pixels a character at full size (320 x 50 cells),
// 4 x 8 at half size (160 x 25), when that was chosen. Only characters that changed go out.
#include <algorithm>
#include <iterator>

#include "frontends/terminal/braille.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/view.h"
#include "machine/screen.h"
#include "machine/utf8.h"

namespace {

struct BrailleTermView : TermView {
    const TermLook& look;
    bool half = false;
    int cols = 0, rows = 0;
    int originX = 0, originY = 0;
    bool all = true;   // the next frame sends every character
    // What the terminal shows: the dot pattern of every cell, -1 where it is not known.
    short shown[BrailleFullRows][BrailleFullCols] = {};
    unsigned long rowShown[ScreenHeight] = {};

    explicit BrailleTermView(const TermLook& l) : look(l) {}

    const char* Name() const override { return "braille"; }

    bool Fits(const TermSize& s) const override {
        if (s.cols >= BrailleFullCols && s.rows >= BrailleFullRows) return true;
        return look.halfBraille && s.cols >= BrailleHalfCols && s.rows >= BrailleHalfRows;
    }

    void Begin(const TermSize& s) override {
        half = !(s.cols >= BrailleFullCols && s.rows >= BrailleFullRows);
        cols = half ? BrailleHalfCols : BrailleFullCols;
        rows = half ? BrailleHalfRows : BrailleFullRows;
        originX = (s.cols - cols) / 2;
        originY = (s.rows - rows) / 2;
        for (auto& r : shown) std::fill(std::begin(r), std::end(r), (short)-1);
        all = true;
    }

    // Adds the cells of one character row that differ from what the terminal shows, each
    // run of changed cells after one cursor move, in UTF-8.
    void DrawRow(std::string& out, int row) {
        unsigned char dots[BrailleFullCols];
        if (half) BrailleRowHalf(ScreenMem, row, dots);
        else BrailleRowFull(ScreenMem, row, dots);
        int col = 0;
        while (col < cols) {
            if (!all && shown[row][col] == dots[col]) {
                col++;
                continue;
            }
            AppendMove(out, look, originY + row, originX + col);
            while (col < cols && (all || shown[row][col] != dots[col])) {
                AppendUtf8(out, (char32_t)BrailleChar(dots[col]));
                shown[row][col] = dots[col];
                col++;
            }
        }
    }

    void Frame(std::string& out) override {
        const size_t start = out.size();
        out += look.lcdOn;
        const size_t body = out.size();
        for (int row = 0; row < rows; row++) {
            int first, count;
            BraillePixelRows(half, row, &first, &count);
            bool dirty = all;
            for (int y = first; y < first + count && !dirty; y++)
                dirty = rowShown[y] != ScreenRowVersion[y];
            if (dirty) DrawRow(out, row);
        }
        if (out.size() == body) out.resize(start);
        else out += look.lcdOff;
        std::copy(std::begin(ScreenRowVersion), std::end(ScreenRowVersion), rowShown);
        all = false;
    }

    void End(std::string&) override {}

    // The top left pixel of the dots the cell shows.
    bool CellToLcd(int col, int row, int* x, int* y) const override {
        col -= originX;
        row -= originY;
        if (cols == 0 || col < 0 || row < 0 || col >= cols || row >= rows) return false;
        *x = col * (half ? 4 : 2);
        *y = row * (half ? 8 : 4);
        return true;
    }
};

}  // namespace

std::unique_ptr<TermView> MakeBrailleView(const TermLook& look) {
    return std::make_unique<BrailleTermView>(look);
}
