// The countdown's zero with the tone on: the pass that draws the countdown tells the idle
// when it passes zero, so that a front end that sleeps on to its next frame still wakes
// for the tone.
#include <gtest/gtest.h>

#include "machine/clock.h"
#include "machine/idle.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

struct time At(int min, int sec, int hund) {
    struct time t{};
    t.ti_hour = 9;
    t.ti_min = (unsigned char)min;
    t.ti_sec = (unsigned char)sec;
    t.ti_hund = (unsigned char)hund;
    return t;
}

TEST(CountdownZero, AnnouncedWithTheToneOnly) {
    struct Case {
        unsigned char tone;
        int lapSec, lapHund;   // the last lap's length
        long long quarterUs;   // how far into the hundredth the pass is
        long long dueUs;       // from the pass, the start of the hundredth that passes zero
    } cases[] = {
        {1, 5, 0, 0, 3010000},        // 2 s into a lap of 5: zero at 3 s, past it at 3.01
        {1, 2, 50, 2500, 507500},     // a lap of 2.5 s, a quarter into the hundredth
        {1, 2, 0, 0, 10000},          // at the zero itself: the next hundredth is past it
        {0, 5, 0, 0, -1},             // without the tone nothing is announced
    };
    long long base = 0;
    for (const Case& c : cases) {
        // Each case later than what the one before announced.
        base += 100000000;
        ClockStartVirtual(1700000000, 0);
        ClockAdvanceVirtual(base + c.quarterUs);
        struct time now;
        gettime(&now);
        // The lap began 2 s ago.
        struct time begun = now;
        begun.ti_sec = (unsigned char)(now.ti_sec >= 2 ? now.ti_sec - 2 : now.ti_sec + 58);
        if (now.ti_sec < 2) begun.ti_min = (unsigned char)(now.ti_min - 1);
        struct time length = At(0, c.lapSec, c.lapHund);
        length.ti_hour = 0;
        beep = c.tone;
        neg_lap = 0;
        PrintDeltaTime(430, 75, &length, &begun, &now);
        const long long due = IdleWakeDue();
        EXPECT_EQ(due < 0 ? -1 : due - ClockElapsedUs(), c.dueUs)
            << "tone " << int(c.tone) << ", lap " << c.lapSec << "." << c.lapHund;
        EXPECT_EQ(neg_lap, 0);
    }
    beep = 0;
}

}  // namespace
