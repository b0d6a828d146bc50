// The main loop's idle: show the screen, then sleep until the next hundredth. When nothing
// was drawn since the last idle, nothing can change on screen until a key arrives, so it
// sleeps longer; a key still wakes it at once.
#include "machine/idle.h"
#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/keybuf.h"
#include "machine/screen.h"
#include "machine/stop.h"

static constexpr long long Hundredth = 10000;
static constexpr long long QuietWait = 500000;
static unsigned long LastVersion = ~0UL;
static long long LastChange = 0;   // the hundredth in which the screen last changed

void IdlePass() {
    Frontend* fe = CurrentFrontend();
    if (!fe) return;
    fe->Present();
    const long long now = ClockElapsedUs();
    const long long hund = now / Hundredth;
    if (ScreenVersion != LastVersion) {
        LastVersion = ScreenVersion;
        LastChange = hund;
    }
    // A running watch changes the screen in every hundredth; a whole hundredth without a
    // change means it stands still.
    long long until = now + (Hundredth - ClockTodUs() % Hundredth);
    if (hund > LastChange + 1) until = now + QuietWait;
    fe->Wait(until);
}

void WaitForKey() {
    Frontend* fe = CurrentFrontend();
    while (!KeyAvailable() && StopRequest() == STOP_NONE && fe) {
        fe->Present();
        fe->Wait(ClockElapsedUs() + QuietWait);
    }
}
