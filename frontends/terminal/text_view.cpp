// The LCD as text: the cell layer's 80 x 25 characters as shown, dark areas in reverse
// video, for terminals without pixels, and for screen readers and copying. A terminal of
// fewer than 25 rows (tmux's status line, a tab bar) leaves out the rows that carry least:
// first the row under the top line (the top line's bar ends two pixels into it and the
// screen's boxes start below it, so it holds nothing but the top edge of a window whose
// caption bar follows at once), then the first of the two blank rows in the upper fields,
// then the row above the one over the key bar (the lap list, the history's laps and the
// About window's lines all end above it, on rows of their own, so it is blank but for the
// windows' sides). Every field, the lap list, the windows' lines and the key bar stay.
// Only cells that changed go out.
#include <algorithm>
#include <iterator>

#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/text_view_bar.h"
#include "frontends/terminal/view.h"
#include "machine/cells.h"
#include "machine/screen.h"
#include "machine/utf8.h"

namespace {

// The LCD rows left out, in the order they go as the terminal loses rows.
constexpr int Dropped[] = {1, 3, 22};
constexpr int MinRows = CellRows - (int)std::size(Dropped);
constexpr int BarRow = CellRows - 1;

struct TextTermView : TermView {
    const TermLook& look;
    int rows = CellRows;   // terminal rows the LCD takes: 22 to 25
    int lcdRow[CellRows] = {};     // the LCD row each of them shows
    int barClickX[CellCols] = {};  // the key bar's cells: the pixel column a click stands for
    int originX = 0, originY = 0;
    bool all = true;
    bool began = false;
    CellShown shown[CellRows][CellCols] = {};
    unsigned long rowShown[CellRows] = {};
    unsigned long linesShown[CellRows] = {};
    std::string rev, plain;   // into reverse video, and back to the LCD's colours
    int termCols = 0, termRows = 0;
    // A terminal that wraps at once after its last column would scroll when the
    // bottom right cell is written: that cell is left alone there.
    bool lastCellScrolls = false;

    explicit TextTermView(const TermLook& l) : look(l) {}

    const char* Name() const override { return "text"; }

    bool Fits(const TermSize& s) const override {
        return s.cols >= CellCols && s.rows >= MinRows;
    }

    void Begin(const TermSize& s) override {
        rows = std::clamp(s.rows, MinRows, CellRows);
        const int* dropEnd = Dropped + (CellRows - rows);
        for (int r = 0, line = 0; r < CellRows; r++)
            if (std::find(Dropped, dropEnd, r) == dropEnd) lcdRow[line++] = r;
        for (int c = 0; c < CellCols; c++) barClickX[c] = c * CellSize + CellSize / 2;
        originX = (s.cols - CellCols) / 2;
        originY = (s.rows - rows) / 2;
        all = true;
        began = true;
        rev.clear();
        AppendCap(rev, TermCap("rev"));
        plain.clear();
        AppendCap(plain, TermCap("sgr0"));
        plain += look.lcdOn;
        termCols = s.cols;
        termRows = s.rows;
        lastCellScrolls = TermFlag("am") && !TermFlag("xenl");
    }

    // What the cells of LCD row `r` show.
    void Show(int r, CellShown now[CellCols]) {
        for (int col = 0; col < CellCols; col++) now[col] = CellShow(r, col);
        if (r == BarRow)
            TextBarApart(now, ScreenMem + (ScreenHeight - 1) * ScreenStride, barClickX);
    }

    void Frame(std::string& out) override {
        if (!began) return;
        bool dirty[CellRows] = {};
        for (int r = 0; r < CellRows; r++) {
            if (!all && CellShownRowVersion(r) == rowShown[r]) continue;
            dirty[r] = true;
            // A row's lines can change how its neighbours show (lines that meet across);
            // its characters alone cannot.
            if (all || CellShownLinesVersion(r) != linesShown[r])
                for (int k = std::max(0, r - 1); k <= std::min(CellRows - 1, r + 1); k++)
                    dirty[k] = true;
        }
        const size_t start = out.size();
        out += look.lcdOn;
        const size_t body = out.size();
        bool inReverse = false;
        for (int line = 0; line < rows; line++) {
            const int r = lcdRow[line];
            if (!dirty[r]) continue;
            CellShown now[CellCols];
            Show(r, now);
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
                AppendMove(out, look, originY + line, originX + col);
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
            out += look.lcdOff;
        }
        for (int r = 0; r < CellRows; r++) {
            rowShown[r] = CellShownRowVersion(r);
            linesShown[r] = CellShownLinesVersion(r);
        }
        all = false;
    }

    void End(std::string&) override {}

    // The pixel in the middle of the cell; in the key bar, one of the box the cell shows.
    bool CellToLcd(int col, int row, int* x, int* y) const override {
        col -= originX;
        row -= originY;
        if (!began || col < 0 || row < 0 || col >= CellCols || row >= rows) return false;
        const int r = lcdRow[row];
        *x = r == BarRow ? barClickX[col] : col * CellSize + CellSize / 2;
        *y = r * CellSize + CellSize / 2;
        return true;
    }
};

}  // namespace

std::unique_ptr<TermView> MakeTextView(const TermLook& look) {
    return std::make_unique<TextTermView>(look);
}
