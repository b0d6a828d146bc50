// The history window: the lap file ten laps a page, newest at the top.
#include <cstdio>
#include <cstring>
#include <vector>

#include "higraph/showkeys.h"
#include "kit/kit.h"
#include "machine/dosfile.h"
#include "machine/keynames.h"
#include "timer/lapline.h"
#include "timer/tikko.h"

namespace tikko {

int hlin, hcur;

const char* const KeyLabels2[10] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Hst Off", nullptr, "Page Dn", "Page Up",
};

namespace {

constexpr int Rows = 10;
constexpr short RowX = 15;      // within the client area
constexpr short RowY = 3;
constexpr short RowPitch = 16;
constexpr int RowFont = 0x100C;
constexpr int RowLen = HistoryRowLen;

// Draws a row without touching anything right of the client area. A row too long for it
// is cut to the cells that at least partly show, losing trailing blanks first; the last
// cell is clipped at the pixel. A cut row still covers the whole width, so under opaque
// cells it leaves nothing of a longer row drawn there before.
void DrawRow(int row, char* t) {
    const int cw = RowFont >> 8, ch = RowFont & 0xFF;
    const short dy = RowY + RowPitch * row;
    const int x = pWin->PosX + RowX, y = pWin->PosY + dy;
    const int right = pWin->PosX + pWin->Width - 1;
    const int room = right - x + 1;

    int len = (int)std::strlen(t);
    if (len * cw > room) {
        const int shown = (room + cw - 1) / cw;
        while (len > shown && t[len - 1] == ' ') t[--len] = '\0';
        if (len > shown) t[len = shown] = '\0';
    }
    if (len * cw <= room) {
        WinText(pWin, RowX, dy, t);
        return;
    }

    // The strip of the last cell beyond the client area is put back afterwards.
    const int end = x + len * cw - 1;
    unsigned char saved[64];
    if (ImgSize(right + 1, y, end, y + ch - 1) > sizeof saved) return;
    GetImg(right + 1, y, end, y + ch - 1, saved);
    WinText(pWin, RowX, dy, t);
    PutImg(right + 1, y, 0, saved);
}

// Where the laps of the lap file begin: the offset of the line of every Stride-th lap,
// taken once when the window opens, so that a page reads from the nearest one on instead
// of from the start of the file. The file only grows at its end while the window is open,
// and what grew is read on from the last mark; a file rewritten meanwhile is indexed
// afresh. Reading from a line's start splits it into the same pieces as reading through.
constexpr int Stride = 512;
std::vector<long long> LapMarks;   // LapMarks[m]: the line of lap m * Stride + 1
DFILEID Indexed;

// One pass over the file: the marks, and the count of the 39-character pieces of its
// lines (the same 29-character reads split a line of L characters into L / 39 pieces,
// rounded up, at 39).
int IndexLaps(DFILE* f) {
    LapMarks.clear();
    Indexed = dfileid(f);
    char s[PageReadLimit];
    constexpr int Piece = LapReadLimit - 1;
    int count = 0, k = 0;
    long long lineLen = 0, lineStart = dftell(f);
    for (;;) {
        const long long at = dftell(f);
        const int n = dfgetl(s, PageReadLimit, f);
        if (n == 0) break;
        if (lineLen == 0) lineStart = at;
        lineLen += n;
        if (LapLineOk(s) && k++ % Stride == 0) LapMarks.push_back(lineStart);
        if (s[n - 1] == '\n') {
            count += (int)((lineLen + Piece - 1) / Piece);
            lineLen = 0;
        }
    }
    count += (int)((lineLen + Piece - 1) / Piece);
    return count;
}

}  // namespace

// From five digits on the row gives up blanks so as to fit the window (37 cells): one
// between the fields, and from eight digits none after the colon. Blanks at its end still
// cover as much as a row of four digits, so that under opaque cells nothing of a longer
// row drawn there before is left.
void HistoryRowText(char* t, int k, const char* lapTime, const char* totalTime) {
    if (k < 10000) {
        std::snprintf(t, HistoryRowLen, "#%2i:  t=%s   S=%s  ", k, lapTime, totalTime);
        return;
    }
    char squeezed[HistoryRowLen];
    std::snprintf(squeezed, sizeof squeezed, k < 10000000 ? "#%i: t=%s S=%s" : "#%i:t=%s S=%s", k,
                  lapTime, totalTime);
    std::snprintf(t, HistoryRowLen, "%-38s", squeezed);
}

void ShowHistory() {
    pWin = OpenWin(0x52, 10, 12, 630, 184, "History - Press F7 to exit, cursor keys to scroll");
    ShowFKeys(KeyLabels2);
    hlin = 0;
    win = HISTORY_WINDOW;

    LapMarks.clear();
    Indexed = DFILEID();
    if (DFILE* f = dfopen(filnam.c_str(), "r")) {
        hlin = IndexLaps(f);
        dfclose(f);
    }

    if (hlin > 0) {
        hcur = hlin;
        PrintHistory(0);
    }
}

void PrintHistory(short offset) {
    hcur += offset;
    if (hcur < Rows) hcur = Rows;
    if (hcur > hlin) hcur = hlin;
    if (!pWin || hcur <= 0) return;

    // One pass from the nearest mark gathers the page's rows; the oldest row's lap is the
    // first one met, the top row's the last.
    char t[Rows][RowLen];
    bool found[Rows] = {};
    DFILE* f = dfopen(filnam.c_str(), "r");
    if (!f) return;
    if (!(dfileid(f) == Indexed)) IndexLaps(f);
    const int oldest = hcur - (Rows - 1);
    size_t mark = oldest > 1 ? (size_t)(oldest - 1) / Stride : 0;
    if (mark >= LapMarks.size()) mark = LapMarks.empty() ? 0 : LapMarks.size() - 1;
    int k = (int)mark * Stride;
    dfseek(f, LapMarks.empty() ? 0 : (long)LapMarks[mark]);
    char s[PageReadLimit];
    while (k < hcur && dfgets(s, PageReadLimit, f)) {
        if (!LapLineOk(s)) continue;
        if (++k < oldest) continue;
        s[std::strcspn(s, "\n")] = '\0';
        char lapTime[12], totalTime[12];
        std::memcpy(lapTime, s, 11);
        lapTime[11] = '\0';
        std::memcpy(totalTime, s + 12, 11);
        totalTime[11] = '\0';
        const int row = hcur - k;
        HistoryRowText(t[row], k, lapTime, totalTime);
        found[row] = true;
    }
    dfclose(f);

    for (int row = 0; row < Rows; row++) {
        if (!found[row]) continue;
        SelectFont(RowFont);
        DrawRow(row, t[row]);
    }
}

void HistoryKey(unsigned short key) {
    switch (key) {
    case KEY_ESC:
    case KEY_F7:
        CloseWin(pWin);
        win = NO_WINDOW;
        ShowFKeys(KeyLabels);
        break;
    case KEY_UP: PrintHistory(1); break;
    case KEY_DOWN: PrintHistory(-1); break;
    case KEY_LEFT: PrintHistory(9999); break;
    case KEY_RIGHT: PrintHistory(-9999); break;
    case KEY_F9:
    case KEY_PLUS: PrintHistory(-9); break;
    case KEY_F10:
    case KEY_MINUS: PrintHistory(9); break;
    default: break;
    }
}

}  // namespace tikko
