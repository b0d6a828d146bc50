// Frame pacing as pure functions of the time: slots of the time of day, at most one
// frame a slot, a key's frame at once, and waits that go on to the next slot.
#include <gtest/gtest.h>

#include <set>

#include "machine/framepace.h"

namespace {

TEST(FramePace, SlotsOfTheTimeOfDay) {
    const struct {
        long long tod, slot, toNext;
    } cases[] = {
        {0, 0, 20000},         {18999, 0, 1001},
        {19000, 1, 1000},      // a wake-up 1 ms early is in the next slot
        {19999, 1, 1},         {20000, 1, 20000},
        {86399999999, 4320000, 1},   // the last microsecond of the day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameSlotOf(c.tod), c.slot) << c.tod;
        EXPECT_EQ(FrameUsToNextSlot(c.tod), c.toNext) << c.tod;
    }
}

// The main loop's passes come every hundredth and each changes the screen, as a running
// watch does; a key comes at 503 ms. Frames go at most one a slot, and the key's at once.
TEST(FramePace, ARunningWatchGetsFiftyFramesASecondAndAKeyItsFrameAtOnce) {
    for (long long start : {0LL, 3000LL, 19500LL, 43210987LL}) {
        SCOPED_TRACE(start);
        FramePace p;
        std::set<long long> slots;
        int frames = 0;
        bool keyShownAtOnce = false;
        for (long long t = 0; t < 1000000; t += 1000) {
            const long long tod = start + t;
            const bool key = t == 503000;
            if (key) p.input = true;
            const bool pass = t % 10000 == 0;
            if (pass || key) {
                if (FrameMayGo(p, tod)) {
                    slots.insert(FrameSlotOf(tod));
                    FrameShown(&p, tod);
                    frames++;
                    if (key) keyShownAtOnce = true;
                } else {
                    p.pending = true;
                }
            } else if (FrameDue(p, tod)) {
                slots.insert(FrameSlotOf(tod));
                FrameShown(&p, tod);
                frames++;
            }
        }
        EXPECT_TRUE(keyShownAtOnce);
        // One frame a slot, the key's the only second frame in its slot.
        EXPECT_GE(frames, 50);
        EXPECT_LE(frames, 52);
        EXPECT_GE((int)slots.size(), frames - 1);
    }
}

TEST(FramePace, AWaitGoesOnToTheNextSlotOnlyWhenNothingCouldBeShownBefore) {
    FramePace shown;
    FrameShown(&shown, 5000);   // this slot (0) had its frame
    FramePace pending = shown;
    pending.pending = true;
    FramePace fresh;            // no frame yet in this slot
    const long long now = 1000000, tod = 5000;   // the next slot starts in 15 ms
    const struct {
        const char* what;
        const FramePace* p;
        long long until, end;
    } cases[] = {
        {"the next hundredth, the slot shown", &shown, now + 10000, now + 15000},
        {"a frame pending", &pending, now + 10000, now + 10000},
        {"nothing shown in this slot", &fresh, now + 10000, now + 10000},
        {"a deadline past the slot", &shown, now + 30000, now + 30000},
        {"a deadline now", &shown, now, now},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameWaitEnd(*c.p, now, tod, c.until), c.end) << c.what;
}

}  // namespace
