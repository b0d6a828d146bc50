// The history window: the lap file ten laps a page, newest at the top.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "higraph/showkeys.h"
#include "kit/kit.h"
#include "machine/dosfile.h"
#include "machine/keynames.h"
#include "win/wintext.h"
#include "timer/lapread.h"
#include "timer/tikko.h"

namespace tikko {

int hlin, hcur;

const char* const KeyLabels2[10] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Hst Off", nullptr, "Page Dn", "Page Up",
};

namespace {

constexpr int Rows = 10;
static_assert(Rows <= LapPageMost);
constexpr short RowX = 15;      // within the client area
constexpr short RowY = 3;
constexpr short RowPitch = 16;
constexpr int RowFont = FONT_16X12;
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
    PutImg(right + 1, y, RULE_REPLACE, saved);
}

// The lap file while one operation reads it: F7 counts and draws its first page with one
// opening.
DFILE* dfile = nullptr;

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
    pWin = OpenWin(PopUpStyle, 10, 12, 630, 184, "History - Press F7 to exit, cursor keys to scroll");
    ShowFKeys(KeyLabels2);
    hlin = 0;
    win = HISTORY_WINDOW;

    dfile = dfopen(filnam.c_str(), "r");
    if (dfile) hlin = (int)LapCount(dfile);
    if (hlin > 0) {
        hcur = hlin;
        PrintHistory(0);
    }
    if (dfile) dfclose(dfile);
    dfile = nullptr;
}

void PrintHistory(short offset) {
    hcur += offset;
    if (hcur < Rows) hcur = Rows;
    if (hcur > hlin) hcur = hlin;
    if (!pWin || hcur <= 0) return;

    const bool own = dfile == nullptr;
    if (own) {
        dfile = dfopen(filnam.c_str(), "r");
        if (!dfile) return;
        // The marks as the file now stands; the count stays the one of the opening.
        LapCount(dfile);
    }
    // The oldest row's lap comes first, the top row's last.
    const int oldest = std::max(hcur - (Rows - 1), 1);
    LapLine lines[Rows];
    const int found = ReadLapPage(dfile, oldest, hcur, lines);
    if (own) {
        dfclose(dfile);
        dfile = nullptr;
    }

    for (int j = found - 1; j >= 0; --j) {   // from the top row down
        const int k = oldest + j;
        char t[RowLen], lapTime[LapTextSize], totalTime[LapTextSize];
        lines[j].LapText(lapTime);
        lines[j].TotalText(totalTime);
        HistoryRowText(t, k, lapTime, totalTime);
        SelectFont(RowFont);
        DrawRow(hcur - k, t);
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
