// What the main loop does when no key is waiting: show the screen, then sleep until the
// next hundredth or the next key.
#pragma once

void IdlePass();
// Blocks until a key is in the buffer (or a stop was requested).
void WaitForKey();
// Something on the screen changes by itself at `elapsedUs` (ClockElapsedUs), such as the
// clock's next minute: a screen that stands still is passed over again by then. The
// earliest moment asked for and not yet reached counts.
void IdleWakeBy(long long elapsedUs);
// That moment, or -1 when none is announced: a front end that sleeps on to its next frame
// still wakes for it.
long long IdleWakeDue();
