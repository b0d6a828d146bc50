// The main loop's idle: show the screen, then sleep until the next hundredth. When nothing
// was drawn for a whole hundredth, nothing changes on screen but what was announced (the
// clock's next minute) until a key arrives, so it sleeps until then; a key still wakes it
// at once.
#include "machine/idle.h"
#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/keybuf.h"
#include "machine/screen.h"
#include "machine/speaker.h"
#include "machine/stop.h"

static constexpr long long Hundredth = 10000;
// The longest sleep of a screen that stands still with nothing announced.
static constexpr long long QuietWait = 60000000;
static unsigned long LastVersion = ~0UL;
static long long LastChange = 0;   // the hundredth in which the screen last changed
static long long WakeBy = -1;      // the earliest announced change; -1 none

void IdleWakeBy(long long elapsedUs) {
    if (WakeBy < 0 || WakeBy <= ClockElapsedUs() || elapsedUs < WakeBy) WakeBy = elapsedUs;
}

long long IdleWakeDue() {
    return WakeBy > ClockElapsedUs() ? WakeBy : -1;
}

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
    if (hund > LastChange + 1 && !SpeakerSounding()) {
        const long long due = IdleWakeDue();
        until = due >= 0 ? due : now + QuietWait;
    }
    fe->Wait(until);
}

void WaitForKey() {
    Frontend* fe = CurrentFrontend();
    while (!KeyAvailable() && StopRequest() == STOP_NONE && fe) {
        fe->Present();
        fe->Wait(ClockElapsedUs() + QuietWait);
    }
}
