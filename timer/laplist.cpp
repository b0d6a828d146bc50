// The recent-lap list's rows and the value fields that a split or a restore fills.
#include <cstdio>
#include <cstring>
#include "kit/kit.h"
#include "timer/laplist.h"
#include "timer/layout.h"
#include "timer/tikko.h"

namespace tikko {

// A list row's number stands at x 330 while it has up to four digits. A longer one would
// run into the lap time at x 370: it ends where four digits end, reaching left into the
// list's area, which from x 300 holds seven. Beyond, the row shows the last seven digits.
static void DrawListNumber(int y, int number) {
    char s[16];
    if (number > 9999999) std::snprintf(s, sizeof s, "%07i", number % 10000000);
    else std::snprintf(s, sizeof s, "%i", number);
    const int len = (int)std::strlen(s);
    const short x = len <= 4 ? ListNumberX : (short)(ListLapX - 10 * len);
    TextOut(x, y, RULE_TEXT, FONT_10X11, s);
}

// The lap number field holds six digits from x 110; a longer number ends just inside the
// frame at x 220 instead, so that up to twelve fit.
static void DrawLapNumber() {
    char n[16];
    std::snprintf(n, sizeof n, "%i", laps);
    const int len = (int)std::strlen(n);
    const short x = len <= 6 ? LapNumberPos.x : (short)(218 - 16 * len);
    TextOut(x, LapNumberPos.y, RULE_TEXT, FONT_16X12, n);
}

void DrawRow(int y, int number, const char* lapText, const char* totalText) {
    DrawListNumber(y, number);
    TextOut(ListLapX, y, RULE_TEXT, FONT_10X11, lapText);
    TextOut(ListTotalX, y, RULE_TEXT, FONT_10X11, totalText);
}

void DrawLastLap() {
    DrawLapNumber();
    TextOut(LastLapPos.x, LastLapPos.y, RULE_TEXT, FONT_16X12, lplist[1]);
    TextOut(LastTotalPos.x, LastTotalPos.y, RULE_TEXT, FONT_16X12, rlist[1]);
}

}  // namespace tikko
