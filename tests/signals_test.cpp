// SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program as F10 does: a running watch records its lap.
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/scriptrun.h"

namespace {

// Starts the watch and waits a virtual day; the signal comes during that wait.
int RunAndSignal(const std::string& dir, int sig, bool start) {
    WriteFile(dir + "/script.txt", std::string(start ? "key F3\n" : "") + "wait 86000\n");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(TIKKO_BIN, TIKKO_BIN, "--script", "script.txt", (char*)nullptr);
        _exit(121);
    }
    usleep(300 * 1000);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST(Signals, EndTheProgramAsF10Does) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        const std::string d = MakeTempDir();
        EXPECT_EQ(RunAndSignal(d, sig, true), 0) << sig;
        const std::string file = ReadFile(d + "/TIKKO.DAT");
        ASSERT_EQ(file.size(), 25u) << sig;
        EXPECT_EQ(file.substr(23), "\r\n");
        EXPECT_NE(file.substr(0, 11), " 0:00:00.00");   // some virtual time had passed
    }
    // Stopped, nothing is recorded.
    const std::string d = MakeTempDir();
    EXPECT_EQ(RunAndSignal(d, SIGTERM, false), 0);
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), "");
}

}  // namespace
