// The split: the running lap closed, shown in the list and the fields, and its line sent
// to the lap file. The lap file's name and the list's texts live here.
#include <cstring>
#include <string>
#include "kit/kit.h"
#include "machine/clock.h"
#include "timer/laplist.h"
#include "timer/layout.h"
#include "timer/pending.h"
#include "timer/tikko.h"
#include "timer/timeval.h"

namespace tikko {

std::string filnam;
char lplist[7][12];
char rlist[7][12];

void SplitWatch() {
    if (running == 0) return;
    gettime(&t3);
    for (int k = 5; k >= 1; --k) {
        if (laps - k > 0) {
            std::memcpy(lplist[k + 1], lplist[k], 12);
            std::memcpy(rlist[k + 1], rlist[k], 12);
            DrawRow(ListRowY(k), laps - k, lplist[k + 1], rlist[k + 1]);
        }
    }
    laps = laps + 1;
    SPrintTime(lplist[1], &lap, &t3);
    SPrintTime(rlist[1], &t0, &t3);
    DrawRow(ListRowY(0), laps - 1, lplist[1], rlist[1]);
    DrawLastLap();
    TextOut(TotalTimePos.x, TotalTimePos.y, RULE_TEXT, FONT_16X12, rlist[1]);

    SaveLapLine(std::string(lplist[1]) + " " + rlist[1] + "\n");

    int flag;
    DiffTime(&lap2, &lap, &t3, &flag);
    CopyTime(&t3, &lap);
    neg_lap = 0;
}

}  // namespace tikko
