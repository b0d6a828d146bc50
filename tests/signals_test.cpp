// Every signal whose default would end the program ends it as F10 does: a running watch
// records its lap. SIGPIPE ends nothing: a write it belongs to fails instead.
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "tests/scriptrun.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Starts the watch (or not) and waits a virtual day; the signals come during that wait,
// once the picture taken before it shows that the program is there. The exit status, or
// 200 plus the signal that killed the program.
int RunAndSignal(const std::string& dir, std::initializer_list<int> sigs, bool start) {
    WriteFile(dir + "/script.txt",
              std::string(start ? "key F3\n" : "") + "snap ready.pbm\nwait 86000\n");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(TIKKO_BIN, TIKKO_BIN, "--script", "script.txt", (char*)nullptr);
        _exit(121);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Exists(dir + "/ready.pbm") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int sig : sigs) kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST(Signals, EndTheProgramAsF10Does) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                    SIGPROF, SIGIO, SIGPWR, SIGXCPU, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(sig));
        const TempDir d;
        EXPECT_EQ(RunAndSignal(d, {sig}, true), 0);
        const std::string file = ReadFile(d + "/TIKKO.DAT");
        ASSERT_EQ(file.size(), 25u);
        EXPECT_EQ(file.substr(23), "\r\n");
        EXPECT_NE(file.substr(0, 11), " 0:00:00.00");   // some virtual time had passed
    }
    // Stopped, nothing is recorded.
    const TempDir d;
    EXPECT_EQ(RunAndSignal(d, {SIGTERM}, false), 0);
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), "");
}

// SIGPIPE alone would have killed the program; it goes on, and SIGTERM ends it.
TEST(Signals, SigpipeEndsNothing) {
    const TempDir d;
    EXPECT_EQ(RunAndSignal(d, {SIGPIPE, SIGTERM}, true), 0);
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT").size(), 25u);
}

}  // namespace
