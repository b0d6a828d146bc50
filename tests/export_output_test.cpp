// --output FILE for every export format: the same bytes as standard output, a file that
// appears whole or not at all, the old one kept on any failure, no temporary left behind.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/scriptrun.h"

namespace {

// Each looping test runs all of these, so a new format added here gets the same checks; the mode,
// link and signal tests use csv alone.
const char* const Formats[] = {"csv", "json", "svg", "png"};

// Builds n lap lines of 25 bytes each, CR LF included, so the 32-byte buffer has room for the
// terminating null. Lap 61 reads 0:00:01.61, since seconds wrap at 60 and hundredths at 100; the
// total stays at zero because these tests compare bytes, not sums.
std::string Laps(int n) {
    std::string out;
    for (int k = 1; k <= n; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, " 0:00:%02d.%02d  0:00:00.00\r\n", k % 60, k % 100);
        out += line;
    }
    return out;
}

// Sorted because readdir gives no fixed order. Names that begin with a dot are kept, so a leftover
// temporary shows up in the exact listings the tests compare. A directory that cannot be opened
// gives an empty list.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* dp = opendir(dir.c_str());
    if (!dp) return names;
    while (const dirent* e = readdir(dp))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dp);
    std::sort(names.begin(), names.end());
    return names;
}

int RunShell(const std::string& dir, const std::string& cmd) {
    // The redirections bind to the last command only. A "ulimit" or "umask" put before it with a
    // semicolon changes the shell itself, and the binary inherits that. Both text files land in
    // dir, which is why the listings name them.
    const int st = std::system(("cd '" + dir + "' && " + cmd + " </dev/null >out.txt 2>err.txt").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class ExportOutput : public ::testing::Test {
protected:
    const TempDir d;
    void SetUp() override { WriteFile(d + "/TIKKO.DAT", Laps(200)); }
};

TEST_F(ExportOutput, TheFileHoldsWhatStandardOutputWould) {
    for (const char* format : Formats) {
        SCOPED_TRACE(format);
        const TikkoRun out = RunTikkoArgs(d, std::string("--export ") + format);
        ASSERT_EQ(out.status, 0) << out.err;
        // Without this, two empty outputs would compare equal and the test would prove nothing.
        ASSERT_FALSE(out.out.empty());
        // Two spellings of the same request: separate arguments with the default lap file, then
        // the "=" form with the file named. The second run finds the chart of the first and has to
        // replace it.
        for (const std::string& args : {std::string("--output chart --export ") + format,
                                       std::string("--export=") + format + " --output=chart TIKKO.DAT"}) {
            const TikkoRun r = RunTikkoArgs(d, args);
            EXPECT_EQ(r.status, 0) << args;
            EXPECT_EQ(r.err, "") << args;
            EXPECT_EQ(r.out, "") << args;
            EXPECT_EQ(ReadFile(d + "/chart"), out.out) << args;
        }
        EXPECT_EQ(Entries(d), (std::vector<std::string>{"TIKKO.DAT", "chart", "err.txt", "out.txt"}));
        // The next format must start without a chart; otherwise one left from this round could
        // hide an export that wrote nothing.
        std::filesystem::remove(d + "/chart");
    }
}

TEST_F(ExportOutput, AFailureLeavesTheOldFileAndNoOther) {
    ASSERT_EQ(mkdir((d + "/dir").c_str(), 0755), 0);
    const struct {
        const char* what;
        std::string command;   // FORMAT stands for the format
        std::string err;
    } cases[] = {
        {"no lap file", "--output old FORMAT nope.dat",
         "tikko: cannot read nope.dat: No such file or directory\n"},
        {"no such directory", "--output none/old FORMAT",
         "tikko: cannot write none/old: No such file or directory\n"},
        {"a directory", "--output dir FORMAT", "tikko: cannot write dir: Is a directory\n"},
        // Past the size limit (1024 bytes) half-way: the temporary goes, the old file stays.
        {"too large", "--output old FORMAT", "tikko: cannot write old: File too large\n"},
    };
    for (const char* format : Formats) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format) + ": " + c.what);
            // Written anew for each case, so damage done by one case cannot make the next one
            // fail.
            WriteFile(d + "/old", "the old file");
            std::string args = c.command;
            // The 6 is the length of FORMAT: "--output old FORMAT nope.dat" becomes "--output old
            // --export csv nope.dat".
            args.replace(args.find("FORMAT"), 6, std::string("--export ") + format);
            // The name is wrapped in a std::string so that == compares the text and not two
            // pointers.
            const std::string limit = std::string(c.what) == "too large" ? "ulimit -f 1; " : "";
            // Writing past the limit raises SIGXFSZ, which by default kills the process. Status 1
            // with the message below needs the program to survive that signal and see the write
            // fail.
            EXPECT_EQ(RunShell(d, limit + "'" + TIKKO_BIN + "' " + args), 1);
            EXPECT_EQ(ReadFile(d + "/err.txt"), c.err);
            EXPECT_EQ(ReadFile(d + "/out.txt"), "");
            EXPECT_EQ(ReadFile(d + "/old"), "the old file");
            EXPECT_EQ(Entries(d), (std::vector<std::string>{"TIKKO.DAT", "dir", "err.txt", "old", "out.txt"}));
        }
    }
}

TEST_F(ExportOutput, ADeviceIsWrittenAsItIs) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    for (const char* format : Formats) {
        // /dev/full accepts an open and fails writes with "No space left on device", so this
        // message shows that the bytes went to the device itself.
        EXPECT_EQ(RunShell(d, "'" + std::string(TIKKO_BIN) + "' --export " + format + " --output /dev/full"), 1);
        EXPECT_EQ(ReadFile(d + "/err.txt"), "tikko: cannot write /dev/full: No space left on device\n") << format;
        const TikkoRun r = RunTikkoArgs(d, std::string("--export ") + format + " --output /dev/null");
        EXPECT_EQ(r.status, 0) << format << ": " << r.err;
    }
}

// As a redirection would leave them: a new file takes the umask, an old one keeps its mode,
// a symlink stays and the file it names gets the export.
TEST_F(ExportOutput, ModesAndLinksAsARedirectionLeavesThem) {
    EXPECT_EQ(RunShell(d, "umask 027; '" + std::string(TIKKO_BIN) + "' --export csv --output new.csv"), 0);
    struct stat st;
    ASSERT_EQ(stat((d + "/new.csv").c_str(), &st), 0);
    // A new file asks for 0666, and the umask takes bits away: 0666 without 027 is 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    WriteFile(d + "/own.csv", "old");
    // 0600 differs from the 0640 of the new file above, so an export that replaced the file
    // without carrying its mode over would be noticed.
    ASSERT_EQ(chmod((d + "/own.csv").c_str(), 0600), 0);
    EXPECT_EQ(RunTikkoArgs(d, "--export csv --output own.csv").status, 0);
    ASSERT_EQ(stat((d + "/own.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(d + "/own.csv"), ReadFile(d + "/new.csv"));

    ASSERT_EQ(mkdir((d + "/real").c_str(), 0755), 0);
    WriteFile(d + "/real/laps.csv", "old");
    // A relative link target is resolved from the directory of the link, so this one leads to
    // real/laps.csv under d.
    ASSERT_EQ(symlink("real/laps.csv", (d + "/link.csv").c_str()), 0);
    EXPECT_EQ(RunTikkoArgs(d, "--export csv --output link.csv").status, 0);
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(lstat((d + "/link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(d + "/real/laps.csv"), ReadFile(d + "/new.csv"));
    // A temporary made beside the link's target and forgotten there would appear in this listing,
    // not in that of d.
    EXPECT_EQ(Entries(d + "/real"), std::vector<std::string>{"laps.csv"});
}

TEST_F(ExportOutput, TheLapFileIsNeverAnOutput) {
    const std::string lapFile = ReadFile(d + "/TIKKO.DAT");
    // The backup name is guarded as well, and it needs contents of its own to show that it was
    // left alone.
    WriteFile(d + "/TIKKO.DAT.bak", "the last series");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"--export csv --output TIKKO.DAT",
         "tikko: --output cannot write over the lap file or its backup: TIKKO.DAT"},
        {"--export png --output ./TIKKO.DAT TIKKO.DAT",
         "tikko: --output cannot write over the lap file or its backup: ./TIKKO.DAT"},
        {"--export svg --output TIKKO.DAT.bak",
         "tikko: --output cannot write over the lap file or its backup: TIKKO.DAT.bak"},
        {"--output x.csv", "tikko: --output needs --export"},
        {"--export csv --output", "tikko: missing argument for --output"},
    };
    for (const auto& c : cases) {
        const TikkoRun r = RunTikkoArgs(d, c.args);
        // Status 2 marks a command line that is refused; failures while reading or writing give 1,
        // as in the tests above.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, std::string(c.err) + "; try 'tikko --help'\n") << c.args;
        EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"), lapFile) << c.args;
        EXPECT_EQ(ReadFile(d + "/TIKKO.DAT.bak"), "the last series") << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(d + "/x.csv"));
}

// The backup that a new series would make, under any name of it: beside the file that a
// symbolic link leads to, and a DOS name's in any case. What is no backup may be written.
TEST_F(ExportOutput, TheLapFilesBackupIsNeverAnOutput) {
    const std::string linked = "mkdir data && mv TIKKO.DAT data/run.dat && ln -s data/run.dat LAPS"
                               " && echo old > data/run.dat.bak";
    const std::string dos = "mkdir LAPS && mv TIKKO.DAT LAPS/RUN.DAT && echo old > LAPS/run.dat.bak";
    const struct {
        const char* what;
        std::string setup;     // shell commands in the case's directory
        const char* args;      // after --export csv
        const char* backup;    // the file that must stay as it was; null: may be written
    } cases[] = {
        {"a symlink's real backup", linked, "LAPS --output data/run.dat.bak", "data/run.dat.bak"},
        {"the same through a link of its directory", linked + " && ln -s data d2",
         "LAPS --output d2/run.dat.bak", "data/run.dat.bak"},
        {"a hard link of the backup", linked + " && ln data/run.dat.bak hard.bak",
         "LAPS --output hard.bak", "data/run.dat.bak"},
        {"a DOS name's backup in another case", dos,
         "'C:\\LAPS\\RUN.DAT' --output LAPS/run.dat.bak", "LAPS/run.dat.bak"},
        {"a DOS name spelt in small letters", dos,
         "'c:\\laps\\run.dat' --output LAPS/run.dat.bak", "LAPS/run.dat.bak"},
        {"beside the link is no backup", linked, "LAPS --output LAPS.bak", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir w;
        WriteFile(w + "/TIKKO.DAT", Laps(3));
        ASSERT_EQ(std::system(("cd '" + w + "' && " + c.setup).c_str()), 0);
        const TikkoRun r = RunTikkoArgs(w, std::string("--export csv ") + c.args,
                                        "TIKKO_DRIVE_C='" + w + "'");
        if (c.backup) {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(r.err.rfind("tikko: --output cannot write over the lap file or its backup: ",
                                  0),
                      0u)
                << r.err;
            EXPECT_EQ(ReadFile(w + "/" + c.backup), "old\n");
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
}

// A reader that went away (a pipe into head) fails the write as a full disk does, in
// every format: status 1 and why, not death by SIGPIPE. Here the pipe has no reader
// from the start, so that the first write fails.
TEST_F(ExportOutput, APipeWithoutReaderIsAWriteThatFailed) {
    for (const char* format : Formats) {
        SCOPED_TRACE(format);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int err = open((d + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || dup2(fds[1], 1) < 0 || dup2(err, 2) < 0 || chdir(d.c_str()) != 0)
                _exit(126);
            execl(TIKKO_BIN, "tikko", "--export", format, (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
        EXPECT_EQ(ReadFile(d + "/err.txt"), "tikko: cannot write standard output: Broken pipe\n");
    }
}

// An export ended by a signal half-way takes its temporary with it, whatever the signal
// that can be caught. The lap file is a terabyte of nothing (a sparse file), so the export
// is surely under way when the temporary appears.
TEST_F(ExportOutput, ASignalLeavesNoTemporary) {
    ASSERT_EQ(truncate((d + "/TIKKO.DAT").c_str(), 1LL << 40), 0);
    const struct {
        int sig;
        int endedBy;
    } cases[] = {
        {SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGHUP, SIGHUP}, {SIGQUIT, SIGQUIT},
        {SIGUSR1, SIGUSR1}, {SIGUSR2, SIGUSR2}, {SIGALRM, SIGALRM}, {SIGVTALRM, SIGVTALRM},
        {SIGXCPU, SIGXCPU}, {SIGABRT, SIGABRT}, {SIGSEGV, SIGSEGV}, {SIGRTMIN + 3, SIGRTMIN + 3},
        // A broken pipe fails a write instead of ending the export: it runs on to the
        // SIGTERM sent after it.
        {SIGPIPE, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The signals that dump core leave no core file among the entries; and in the
            // sanitizer build SIGSEGV stays the program's, not AddressSanitizer's.
            const struct rlimit none = {0, 0};
            setrlimit(RLIMIT_CORE, &none);
            setenv("ASAN_OPTIONS", "handle_segv=0", 1);
            if (chdir(d.c_str()) != 0) _exit(126);
            execl(TIKKO_BIN, "tikko", "--export", "csv", "--output", "out.csv", (char*)nullptr);
            _exit(127);
        }
        auto temporary = [&] {
            for (const std::string& e : Entries(d))
                if (e.rfind(".tikko-", 0) == 0) return true;
            return false;
        };
        // Waits for the event; the bound only keeps a broken program from hanging the test.
        int st = 0;
        bool ended = false;
        for (int k = 0; k < 30000 && !temporary() && !ended; ++k) {
            ended = waitpid(pid, &st, WNOHANG) == pid;
            usleep(1000);
        }
        ASSERT_FALSE(ended) << "the export ended by itself";
        EXPECT_TRUE(temporary()) << "no temporary while the export runs";
        kill(pid, c.sig);
        if (c.endedBy != c.sig) kill(pid, c.endedBy);
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.endedBy) << st;
        EXPECT_EQ(Entries(d), std::vector<std::string>{"TIKKO.DAT"});
        // A temporary left behind is this case's failure alone: the next waits for its own.
        for (const std::string& e : Entries(d))
            if (e != "TIKKO.DAT") std::filesystem::remove(d + "/" + e);
    }
}

}  // namespace
