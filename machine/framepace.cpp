/*
 * Turns times of day into 20 ms slot numbers and compares them with the slot that FrameShown last
 * stored.
 */
#include "machine/framepace.h"

long long FrameSlotOf(long long todUs) {
    // With the slack, 19000 already gives slot 1, while 18999 still gives 0.
    return (todUs + FrameSlackUs) / FramePeriodUs;
}

long long FrameUsToNextSlot(long long todUs) {
    // Exactly on a boundary this gives a whole period, not 0.
    return FramePeriodUs - todUs % FramePeriodUs;
}

bool FrameMayGo(const FramePace& p, long long todUs) {
    return p.input || FrameSlotOf(todUs) != p.lastSlot;
}

bool FrameDue(const FramePace& p, long long todUs) {
    return p.pending && FrameSlotOf(todUs) != p.lastSlot;
}

void FrameShown(FramePace* p, long long todUs) {
    p->lastSlot = FrameSlotOf(todUs);
    p->pending = false;
    p->input = false;
}

long long FrameWaitEnd(const FramePace& p, long long nowUs, long long todUs, long long untilUs) {
    const long long slot = nowUs + FrameUsToNextSlot(todUs);
    if (untilUs > nowUs && untilUs < slot && FrameSlotOf(todUs) == p.lastSlot && !p.pending)
        return slot;
    return untilUs;
}
