// The LCD as text: the cell layer's 80 x 25 characters, dark areas in reverse video, for
// terminals without pixels and too small for the braille, and for screen readers and
// copying. At 24 rows the cell row under the top line is left out: the top line's bar
// ends two pixels into it and the screen's boxes start below it, so it holds nothing but
// the top edge of a window whose caption bar follows at once. Only cells that changed
// go out.
#include <algorithm>
#include <iterator>

#include <ncursesw/curses.h>

#include "frontends/terminal/termout.h"
#include "frontends/terminal/view.h"
#include "machine/cells.h"
#include "machine/utf8.h"

namespace {

constexpr int DroppedRow = 1;   // the LCD row left out at 24 terminal rows

struct TextTermView : TermView {
    int rows = CellRows;   // terminal rows the LCD takes: 24 or 25
    int originX = 0, originY = 0;
    bool all = true;
    bool began = false;
    CellShown shown[CellRows][CellCols];
    unsigned long rowShown[CellRows];
    std::string rev, plain;   // into reverse video, and back to the LCD's colours
    int termCols = 0, termRows = 0;
    // A terminal that wraps at once after its last column would scroll when the
    // bottom right cell is written: that cell is left alone there.
    bool lastCellScrolls = false;

    const char* Name() const override { return "text"; }

    bool Fits(const TermSize& s) const override {
        return s.cols >= CellCols && s.rows >= CellRows - 1;
    }

    void Begin(const TermSize& s) override {
        rows = s.rows >= CellRows ? CellRows : CellRows - 1;
        originX = (s.cols - CellCols) / 2;
        originY = (s.rows - rows) / 2;
        all = true;
        began = true;
        rev.clear();
        AppendCap(rev, tigetstr("rev"));
        plain.clear();
        AppendCap(plain, tigetstr("sgr0"));
        plain += LcdColoursOn();
        termCols = s.cols;
        termRows = s.rows;
        lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    }

    // The LCD row shown on terminal row `line` of the view.
    int LcdRow(int line) const {
        return rows < CellRows && line >= DroppedRow ? line + 1 : line;
    }

    void Frame(std::string& out) override {
        if (!began) return;
        bool dirty[CellRows] = {};
        for (int r = 0; r < CellRows; r++) {
            if (!all && CellRowVersion[r] == rowShown[r]) continue;
            // A row's lines can change how its neighbours show (lines that meet across).
            for (int k = std::max(0, r - 1); k <= std::min(CellRows - 1, r + 1); k++)
                dirty[k] = true;
        }
        const size_t start = out.size();
        out += LcdColoursOn();
        const size_t body = out.size();
        bool inReverse = false;
        for (int line = 0; line < rows; line++) {
            const int r = LcdRow(line);
            if (!dirty[r]) continue;
            CellShown now[CellCols];
            for (int col = 0; col < CellCols; col++) now[col] = CellShow(r, col);
            auto changed = [&](int col) { return all || !(now[col] == shown[r][col]); };
            int col = 0;
            while (col < CellCols) {
                if (!changed(col)) {
                    col++;
                    continue;
                }
                // A run of changed cells; a few unchanged ones inside it cost less sent
                // again than a cursor move.
                int last = col;
                for (int k = col + 1; k < CellCols && k - last <= 3; k++)
                    if (changed(k)) last = k;
                AppendMove(out, originY + line, originX + col);
                for (; col <= last; col++) {
                    if (lastCellScrolls && originY + line == termRows - 1 &&
                        originX + col == termCols - 1) {
                        shown[r][col] = now[col];
                        continue;
                    }
                    if (now[col].reverse != inReverse) {
                        out += now[col].reverse ? rev : plain;
                        inReverse = now[col].reverse;
                    }
                    AppendUtf8(out, now[col].ch);
                    shown[r][col] = now[col];
                }
            }
        }
        if (out.size() == body) {
            out.resize(start);
        } else {
            if (inReverse) out += plain;
            out += LcdColoursOff();
        }
        std::copy(std::begin(CellRowVersion), std::end(CellRowVersion), rowShown);
        all = false;
    }

    void End(std::string&) override {}

    // The pixel in the middle of the cell.
    bool CellToLcd(int col, int row, int* x, int* y) const override {
        col -= originX;
        row -= originY;
        if (!began || col < 0 || row < 0 || col >= CellCols || row >= rows) return false;
        *x = col * CellSize + CellSize / 2;
        *y = LcdRow(row) * CellSize + CellSize / 2;
        return true;
    }
};

}  // namespace

TermView* TextView() {
    static TextTermView view;
    return &view;
}
