// Frame pacing: at most 50 frames a second, every other hundredth, which still reads as
// running. Frames keep to slots of the time of day, so that they fall on the main loop's
// passes (one a hundredth) and need no wake-ups of their own. A front end keeps one
// FramePace and asks these pure functions of the time; a key's frame goes out at once.
#pragma once

constexpr long long FramePeriodUs = 20000;
// A moment this much before a slot's start already counts as in it: a wake-up a little
// early still draws the frame.
constexpr long long FrameSlackUs = 1000;

struct FramePace {
    long long lastSlot = -1;   // the slot of the last frame shown
    bool pending = false;      // the screen changed and waits for the next slot
    bool input = false;        // a key or a click came since the last frame
};

// The slot that a time of day (microseconds) lies in.
long long FrameSlotOf(long long todUs);
// Microseconds from a time of day to the start of the next slot (the slack left out).
long long FrameUsToNextSlot(long long todUs);

// A changed screen may be shown now: a key came, or this slot has had no frame yet.
bool FrameMayGo(const FramePace& p, long long todUs);
// A frame held back is due: its slot has come.
bool FrameDue(const FramePace& p, long long todUs);
// A frame went out.
void FrameShown(FramePace* p, long long todUs);

// Where a wait of the main loop should end, at `nowUs` (the clock of `untilUs`) and time
// of day `todUs`: once this slot had its frame and nothing waits, what a pass draws
// before the next slot is drawn over before anyone sees it, so the wait goes on to the
// next slot and a running watch costs half the wake-ups. Keys still end it at once.
long long FrameWaitEnd(const FramePace& p, long long nowUs, long long todUs, long long untilUs);
