// The window's wait ends at the wake of a machine that was suspended while it slept: on
// X11 (its own poll, under a virtual X server that the test starts) and on a driver where
// it waits in SDL (offscreen).
#include <gtest/gtest.h>

#ifdef TIKKO_HAVE_SDL
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "frontends/window/window.h"
#include "machine/frontend.h"
#include "machine/screen.h"
#include "tests/fake_sleep.h"

// SDL's D-Bus connection keeps its memory until the process ends: SDL's, not the program's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

// A virtual X server of the test's own, on the display it chose.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    bool Start() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 3);
            // It tries the displays in use aloud before it finds a free one.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                   "800x600x24", (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[32];
        ssize_t n = pid > 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
        close(fds[0]);
        if (n <= 1) return false;
        buf[n] = 0;
        display = ":" + std::string(buf, size_t(n - 1));
        return true;
    }
    ~Xvfb() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

std::string WaitOfWindow(bool (*asleep)(pid_t)) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fake_sleep::Start(1709629507LL * 1000000, false);
    ScreenClear();
    std::unique_ptr<Frontend> fe = MakeWindowFrontend();
    if (!fe->Open()) return "the window did not open";
    fe->Present();
    // The window's first events (mapped, shown) are taken before the long sleep.
    fe->Wait(ClockElapsedUs() + 200000);
    const std::string why = fake_sleep::WaitAcrossASuspend(fe.get(), asleep);
    fe->Close();
    fake_sleep::End();
    return why;
}

TEST(WindowSuspend, OnX11TheWaitEndsAtTheWake) {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    Xvfb x;
    ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    setenv("DISPLAY", x.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_EQ(WaitOfWindow(fake_sleep::SleepsInPoll), "");
}

TEST(WindowSuspend, InSdlsWaitTheWaitEndsSoonAfterTheWake) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    EXPECT_EQ(WaitOfWindow(fake_sleep::SleepsInNanosleep), "");
}

}  // namespace

#else

TEST(WindowSuspend, NeedsSdl) { GTEST_SKIP() << "built without SDL2"; }

#endif
