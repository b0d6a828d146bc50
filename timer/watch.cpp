// The watch: Start, Stop, Reset and the running fields. It measures by reference moments:
// a pause is absorbed by moving the references later when the watch starts again.
#include "kit/kit.h"
#include "machine/clock.h"
#include "machine/idle.h"
#include "machine/speaker.h"
#include "timer/layout.h"
#include "timer/pending.h"
#include "timer/tikko.h"
#include "timer/timeval.h"

namespace tikko {

struct time t0, t1, t2, t3, lap, lap2, now;
int laps;
unsigned char running, neg_lap, beep;
WinState win;
KITWIN* pWin;

void StartWatch() {
    if (running == 1) return;
    running = 1;
    if (laps == 1) BeginSeries();
    gettime(&t2);
    UpdateTimer(&t0, &t1, &t2);
    UpdateTimer(&lap, &t1, &t2);
}

void StopWatch() {
    if (running == 0) return;
    SplitWatch();
    running = 0;
    gettime(&t1);
    TextOut(CurrentLapPos.x, CurrentLapPos.y, RULE_TEXT, FONT_16X12, " 0:00:00.00");
}

void ResetWatch() {
    gettime(&t0);
    CopyTime(&t0, &t1);
    CopyTime(&t0, &t2);
    CopyTime(&t0, &lap);
    laps = 1;
    PrintTime(TotalTimePos.x, TotalTimePos.y, &t0, &t0);
    PrintTime(CurrentLapPos.x, CurrentLapPos.y, &lap, &lap);
    SetColor(KIT_BACK);
    Rectangle(222, 29, 419, 54, FILL_SOLID);
    Rectangle(222, 68, 419, 93, FILL_SOLID);
    Rectangle(422, 68, 619, 93, FILL_SOLID);
    // The whole lap number box: a number of seven digits or more begins left of x 122.
    Rectangle(22, 29, 219, 54, FILL_SOLID);
    Rectangle(300, 113, 639, 189, FILL_SOLID);
    SetColor(KIT_INK);
    TextOut(LapNumberPos.x, LapNumberPos.y, RULE_TEXT, FONT_16X12, "1");
}

void PrintTime(int x, int y, const struct time* t_from, const struct time* t_to) {
    char s[12];
    SPrintTime(s, t_from, t_to);
    TextOut(x, y, RULE_TEXT, FONT_16X12, s);
}

// The tone at the countdown's zero must not wait for a frame of the screen: the idle is
// told when the countdown, `left` before its zero now, passes it (in the hundredth after).
static void AnnounceZero(const struct time* left) {
    const long long hund = ((left->ti_hour * 60LL + left->ti_min) * 60 + left->ti_sec) * 100 +
                           left->ti_hund;
    IdleWakeBy(ClockElapsedUs() + (hund + 1) * 10000 - ClockTodUs() % 10000);
}

void PrintDeltaTime(int x, int y, const struct time* delta, const struct time* t_from,
                    const struct time* t_to) {
    struct time elapsed, shown;
    int flag;
    DiffTime(&elapsed, t_from, t_to, &flag);
    if (neg_lap == 1) {
        DiffTime(&shown, delta, &elapsed, &flag);
    } else {
        DiffTime(&shown, &elapsed, delta, &flag);
        if (flag == 0 && beep == 1) AnnounceZero(&shown);
        if (flag == 1) {
            neg_lap = 1;
            if (beep == 1) {
                // The tone holds the loop for its length, as the palmtop's counting loop did.
                sound(3000);
                delay(100);
                nosound();
            }
            DiffTime(&shown, delta, &elapsed, &flag);
        }
    }
    char s[12];
    TimeText(s, &shown);
    if (neg_lap == 1) s[0] = '-';
    TextOut(x, y, RULE_TEXT, FONT_16X12, s);
}

}  // namespace tikko
