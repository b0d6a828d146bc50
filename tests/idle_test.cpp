// The idle wait: to the next hundredth while the screen changes or a tone sounds, until the
// next announced change once it stood still for a whole hundredth, and at once back when a
// key or a stop arrives.
#include <gtest/gtest.h>
#include <vector>
#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/idle.h"
#include "machine/keybuf.h"
#include "machine/screen.h"
#include "machine/speaker.h"

namespace {

// Records each deadline and lets the virtual clock run to it.
struct DeadlineFrontend : Frontend {
    std::vector<long long> waits;   // how long each Wait was asked to sleep, in us
    int presents = 0;
    bool Open() override { return true; }
    void Close() override {}
    void Present() override { ++presents; }
    void Wait(long long until) override {
        waits.push_back(until - ClockElapsedUs());
        ClockAdvanceVirtual(until - ClockElapsedUs());
    }
    void Sound(unsigned) override {}
    void NoSound() override {}
};

void Touch() {
    static unsigned char v = 0;
    ScreenStore(0, 0, ++v);
}

TEST(Idle, SleepsToTheNextHundredthWhileTheScreenChanges) {
    DeadlineFrontend fe;
    SetFrontend(&fe);
    ClockStartVirtual(1700000000, 0);
    ClockAdvanceVirtual(2500);   // a quarter into a hundredth
    for (int k = 0; k < 5; ++k) {
        Touch();
        IdlePass();
    }
    ASSERT_EQ(fe.waits.size(), 5u);
    EXPECT_EQ(fe.waits[0], 7500);   // to the boundary, not a whole hundredth
    for (size_t k = 1; k < fe.waits.size(); ++k) EXPECT_EQ(fe.waits[k], 10000) << k;
    EXPECT_EQ(fe.presents, 5);
    SetFrontend(nullptr);
}

TEST(Idle, AScreenThatStandsStillSleepsUntilTheNextAnnouncedChange) {
    DeadlineFrontend fe;
    SetFrontend(&fe);
    ClockStartVirtual(1700000000, 0);
    Touch();
    IdlePass();
    IdlePass();   // the hundredth after the last change: still short
    IdleWakeBy(ClockElapsedUs() + 3000000);
    IdleWakeBy(ClockElapsedUs() + 7000000);   // later: the earlier one counts
    IdlePass();   // a whole hundredth without a change: until the announced change
    IdlePass();   // nothing more announced: the longest sleep
    ASSERT_EQ(fe.waits.size(), 4u);
    EXPECT_EQ(fe.waits[0], 10000);
    EXPECT_EQ(fe.waits[1], 10000);
    EXPECT_EQ(fe.waits[2], 3000000);
    EXPECT_EQ(fe.waits[3], 60000000);
    // The first change brings it back to hundredths.
    Touch();
    IdlePass();
    EXPECT_LE(fe.waits[4], 10000);
    SetFrontend(nullptr);
}

TEST(Idle, AToneKeepsToTheHundredthsSoThatItEndsOnTime) {
    DeadlineFrontend fe;
    SetFrontend(&fe);
    ClockStartVirtual(1700000000, 0);
    Touch();
    IdlePass();
    IdlePass();
    sound(3000);
    IdlePass();
    IdlePass();
    nosound();
    IdlePass();
    ASSERT_EQ(fe.waits.size(), 5u);
    EXPECT_EQ(fe.waits[2], 10000);
    EXPECT_EQ(fe.waits[3], 10000);
    EXPECT_EQ(fe.waits[4], 60000000);
    SetFrontend(nullptr);
}

TEST(Idle, WaitForKeyReturnsOnceAKeyIsThere) {
    struct KeyLater : DeadlineFrontend {
        int calls = 0;
        void Wait(long long until) override {
            DeadlineFrontend::Wait(until);
            if (++calls == 3) KeyPush(0x3920);
        }
    } fe;
    SetFrontend(&fe);
    ClockStartVirtual(1700000000, 0);
    KeyClear();
    WaitForKey();
    EXPECT_EQ(fe.calls, 3);
    EXPECT_EQ(KeyPop(), 0x3920);
    // A key already waiting: no sleep at all.
    KeyPush(0x4400);
    WaitForKey();
    EXPECT_EQ(fe.calls, 3);
    EXPECT_EQ(KeyPop(), 0x4400);
    SetFrontend(nullptr);
}

}  // namespace
