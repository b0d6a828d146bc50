// A machine that sleeps: the clock counts the time suspended, so that a lap across a
// suspend counts whole, the time of day is right at the wake, and a wait that was to end
// during the suspend ends at the wake.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontends/terminal/terminal.h"
#include "higraph/showtop.h"
#include "higraph/showtopt.h"
#include "kit/kit.h"
#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/screen.h"
#include "tests/fake_sleep.h"
#include "tests/scriptrun.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

constexpr long long Second = 1000000;
// 09:05:07.00 on the 5th of March 2024, in UTC.
constexpr long long WallAtStart = 1709629507LL * Second;

class Suspend : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        // No setup file: the default formats.
        setenv("TIKKO_DRIVE_C", "/nonexistent", 1);
    }
    void TearDown() override { fake_sleep::End(); }
};

bool Readable(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

std::string TimeText(const struct time& t) {
    char s[16];
    std::snprintf(s, sizeof s, "%02d:%02d:%02d.%02d", t.ti_hour, t.ti_min, t.ti_sec, t.ti_hund);
    return s;
}

TEST_F(Suspend, ALapAcrossASuspendCountsWhole) {
    const TempDir d;
    filnam = d + "/L.DAT";
    fake_sleep::Start(WallAtStart, true);
    ResetWatch();
    StartWatch();
    fake_sleep::Run(1500000);
    fake_sleep::Suspend(600 * Second);
    struct time t;
    gettime(&t);
    EXPECT_EQ(TimeText(t), "09:15:08.50");
    EXPECT_EQ(ClockElapsedUs(), 601500000);
    EXPECT_EQ(ClockTime(), WallAtStart / Second + 601);
    SplitWatch();
    EXPECT_STREQ(lplist[1], " 0:10:01.50");
    EXPECT_EQ(ReadFile(filnam), " 0:10:01.50  0:10:01.50\r\n");
    running = 0;
}

// The top line, drawn again after the wake, shows the time of day of the wake.
TEST_F(Suspend, TheTopLineShowsTheTimeOfTheWake) {
    fake_sleep::Start(WallAtStart, true);
    ShowTopTime(" Tikko", 1);
    fake_sleep::Run(500000);
    fake_sleep::Suspend(600 * Second);
    ShowTopTime(" Tikko", 0);
    std::vector<bool> shown;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < ScreenWidth; ++x) shown.push_back(ScreenPixel(x, y));
    ShowTopLine(" Tikko", " 03/05/24  9:15 am");
    int wrong = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < ScreenWidth; ++x) wrong += shown[y * ScreenWidth + x] != ScreenPixel(x, y);
    EXPECT_EQ(wrong, 0) << "the top line does not show 9:15";
}

// The alarm of a wait that was to end during the suspend goes off at the wake; a short wait
// needs none.
TEST_F(Suspend, TheAlarmOfAWaitGoesOffAtTheWake) {
    fake_sleep::Start(WallAtStart, true);
    EXPECT_EQ(ClockAlarmFd(ClockElapsedUs() + 10000), -1);
    const int fd = ClockAlarmFd(ClockElapsedUs() + 60 * Second);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Readable(fd));
    fake_sleep::Run(30 * Second);
    EXPECT_EQ(ClockAlarmFd(ClockElapsedUs() + 30 * Second), fd);
    EXPECT_FALSE(Readable(fd)) << "set again for the same moment";
    fake_sleep::Suspend(600 * Second);
    EXPECT_TRUE(Readable(fd));
    // The next wait's alarm is set anew: not readable until its own moment.
    EXPECT_EQ(ClockAlarmFd(ClockElapsedUs() + 60 * Second), fd);
    EXPECT_FALSE(Readable(fd));
}

// The machine's own clock is the one that counts the time suspended: in a time namespace
// whose boot clock is a day ahead of its monotonic clock, as after a day suspended, the
// clock and its alarm go by the boot clock.
TEST_F(Suspend, TheMachinesClockIsTheBootClock) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWTIME) != 0) _exit(77);
        {
            std::ofstream offsets("/proc/self/timens_offsets");
            offsets << "boottime 86400 0\n";
            if (!offsets.flush()) _exit(77);
        }
        // The namespace is the children's.
        const pid_t inner = fork();
        if (inner == 0) {
            timespec boot, mono;
            clock_gettime(CLOCK_BOOTTIME, &boot);
            clock_gettime(CLOCK_MONOTONIC, &mono);
            if (boot.tv_sec - mono.tv_sec < 86000) _exit(77);
            ClockSetSource(nullptr);
            ClockStartReal();
            const long long until = ClockElapsedUs() + 100000;
            const int fd = ClockAlarmFd(until);
            pollfd p = {fd, POLLIN, 0};
            // An alarm on the wrong clock would go off a day early or late.
            if (fd < 0 || Readable(fd)) _exit(1);
            if (poll(&p, 1, 30000) != 1) _exit(2);
            if (ClockElapsedUs() < until) _exit(3);
            _exit(0);
        }
        int st = 0;
        waitpid(inner, &st, 0);
        _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 4);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    if (WEXITSTATUS(st) == 77) GTEST_SKIP() << "no time namespace here (it needs CAP_SYS_ADMIN)";
    EXPECT_EQ(WEXITSTATUS(st), 0) << "1: the alarm went off at once, 2: it never did, "
                                     "3: it went off before its moment";
}

// The terminal front end, in a child on a terminal of its own, which the parent reads.
TEST_F(Suspend, TheTerminalsWaitEndsAtTheWake) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    int master = -1;
    struct winsize ws = {25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(report[0]);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        fake_sleep::Start(WallAtStart, false);
        const std::unique_ptr<Frontend> fe = MakeTerminalFrontend("text");
        std::string why = fe->Open() ? "" : "the terminal did not open";
        if (why.empty()) {
            fe->Present();
            why = fake_sleep::WaitAcrossASuspend(fe.get(), fake_sleep::SleepsInPoll);
            fe->Close();
        }
        if (write(report[1], why.data(), why.size()) < 0) _exit(2);
        _exit(why.empty() ? 0 : 1);
    }
    close(report[1]);
    // Read what the child draws until it closes the terminal.
    char buf[4096];
    while (read(master, buf, sizeof buf) > 0) {}
    std::string why;
    ssize_t n;
    while ((n = read(report[0], buf, sizeof buf)) > 0) why.append(buf, size_t(n));
    close(report[0]);
    close(master);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << why;
}

}  // namespace
