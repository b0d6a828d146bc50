// --record never touches the lap file: given it under any name, or its backup, the program
// refuses at once, and otherwise the record is emptied only after the laps have been read.
#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include "tests/scriptrun.h"

namespace {

// Runs the timer as a child process in throwaway directories and checks how --record and the lap
// file get on together. Each test lays out files, plays a short script through RunTikkoArgs, then
// judges the exit status, standard error and what is left on disk. Refused starts must end with
// status 2 before the script's first step, which a missing snapshot proves; the accepted one must
// extend the laps and replace the old record.
const char* Laps = " 0:00:05.00  0:00:05.00\r\n 0:00:01.00  0:00:06.00\r\n";

TEST(RecordLapFile, TheLapFileOrItsBackupUnderAnyNameIsAUsageError) {
    struct Case {
        const char* what;
        const char* setup;   // shell commands in the case's directory
        const char* args;    // after --script s.txt
        // Null where the message would contain the temporary directory's path, which differs from
        // run to run; the status and the line count are still checked.
        const char* err;     // first line of standard error
    } cases[] = {
        {"the same name", ":", "--record L.DAT L.DAT",
         "tikko: --record cannot write to the lap file: L.DAT"},
        {"another spelling", "mkdir sub", "--record ./sub/../L.DAT L.DAT",
         "tikko: --record cannot write to the lap file: ./sub/../L.DAT"},
        {"an absolute path", ":", "--record \"$PWD/L.DAT\" L.DAT", nullptr},
        {"a hard link", "ln L.DAT hard", "--record hard L.DAT",
         "tikko: --record cannot write to the lap file: hard"},
        {"a symlink", "ln -s L.DAT soft", "--record soft L.DAT",
         "tikko: --record cannot write to the lap file: soft"},
        {"a drive letter", ":", "--record L.DAT 'E:\\L.DAT'",
         "tikko: --record cannot write to the lap file: L.DAT"},
        {"the backup", "cp L.DAT L.DAT.bak", "--record L.DAT.bak L.DAT",
         "tikko: --record cannot write to the lap file's backup: L.DAT.bak"},
        {"a lap file not there yet", "rm L.DAT", "--record N.DAT N.DAT",
         "tikko: --record cannot write to the lap file: N.DAT"},
        {"a dangling symlink to it", "rm L.DAT; ln -s N.DAT soft", "--record soft N.DAT",
         "tikko: --record cannot write to the lap file: soft"},
        // The backup a new series makes: beside the file a symlink leads to, and a DOS
        // name's in any case.
        {"a symlink's real backup", "mkdir data && mv L.DAT data/run.dat && ln -s data/run.dat L.DAT"
         " && cp data/run.dat data/run.dat.bak", "--record data/run.dat.bak L.DAT",
         "tikko: --record cannot write to the lap file's backup: data/run.dat.bak"},
        {"a DOS name's backup in another case", "mkdir LAPS && mv L.DAT LAPS/RUN.DAT"
         " && cp LAPS/RUN.DAT LAPS/run.dat.bak", "--record LAPS/run.dat.bak 'E:\\LAPS\\RUN.DAT'",
         "tikko: --record cannot write to the lap file's backup: LAPS/run.dat.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so that links, moves and removals made by one setup can't
        // reach the next.
        const TempDir d;
        // Written before the setup runs, since the setups link, copy, move or remove it.
        WriteFile(d + "/L.DAT", Laps);
        WriteFile(d + "/s.txt", "snap shot.pbm\nkey F3\nwait 1\nkey F10\n");
        ASSERT_EQ(std::system(("cd '" + d + "' && " + c.setup).c_str()), 0);
        // The variable maps drive E: to the case's directory, so E:\L.DAT and the plain L.DAT are
        // one file.
        const TikkoRun r = RunTikkoArgs(d, std::string("--script s.txt ") + c.args,
                                        "TIKKO_DRIVE_E='" + d + "'");
        EXPECT_EQ(r.status, 2) << r.err;
        // One line, pointing to the help.
        if (c.err) {
            EXPECT_EQ(r.err, std::string(c.err) + "; try 'tikko --help'\n");
        }
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        struct stat st;
        EXPECT_NE(stat((d + "/shot.pbm").c_str(), &st), 0) << "nothing may run";
        // Some setups remove or move L.DAT away. Where it is now a symlink, access and ReadFile
        // both follow it, so the real lap file is compared.
        if (access((d + "/L.DAT").c_str(), F_OK) == 0) {
            EXPECT_EQ(ReadFile(d + "/L.DAT"), Laps);
        }
        // Opening the dangling link "soft" for writing would create N.DAT, so its absence shows
        // that the refusal came before any open that creates.
        EXPECT_NE(stat((d + "/N.DAT").c_str(), &st), 0);
    }
}

TEST(RecordLapFile, ARecordBesideTheLapFileIsWrittenAfterTheRestore) {
    const TempDir d;
    WriteFile(d + "/L.DAT", Laps);
    WriteFile(d + "/rec.txt", "an old record\n");
    WriteFile(d + "/s.txt", "key F3\nwait 1\nkey F10\n");
    const TikkoRun r = RunTikkoArgs(d, "--script s.txt --record rec.txt L.DAT");
    EXPECT_EQ(r.status, 0) << r.err;
    // The new lap goes on from the total in the file: 6.00 plus the one second waited gives 7.00.
    EXPECT_EQ(ReadFile(d + "/L.DAT"),
              std::string(Laps) + " 0:00:01.00  0:00:07.00\r\n");
    EXPECT_EQ(ReadFile(d + "/rec.txt"),
              "clock 2024-03-05 09:05:00.00\nkey F3\nwait 1.00\nkey F10\n");
}

TEST(RecordLapFile, ARecordThatCannotBeMadeEndsTheStartWithTwo) {
    const TempDir d;
    WriteFile(d + "/s.txt", "snap shot.pbm\nkey F10\n");
    // A FIFO exists but has no reader here, so a plain blocking open for writing would hang
    // instead of failing.
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
    for (const char* rec : {"no/such/rec.txt", "fifo"}) {
        const TikkoRun r = RunTikkoArgs(d, std::string("--script s.txt --record ") + rec);
        EXPECT_EQ(r.status, 2) << rec;
        // rfind from position 0 tests for a prefix only; the reason after the colon differs
        // between the two paths.
        EXPECT_EQ(r.err.rfind(std::string("tikko: cannot create ") + rec + ": ", 0), 0u) << r.err;
        struct stat st;
        EXPECT_NE(stat((d + "/shot.pbm").c_str(), &st), 0) << rec;
    }
}

}  // namespace
