// Text-mode streams, whole-line writes and DOS-style names.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "machine/dosfile.h"
#include "machine/doslock.h"
#include "machine/dospath.h"
#include "tests/tempdir.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> ReadPieces(const std::string& path, int limit) {
    std::vector<std::string> out;
    DFILE* f = dfopen(path.c_str(), "r");
    if (!f) return out;
    std::vector<char> s(limit);
    while (dfgets(s.data(), limit, f)) out.push_back(s.data());
    dfclose(f);
    return out;
}

TEST(DosFile, TextWriteTurnsLineFeedIntoCrLf) {
    const TempDir dir;
    const std::string p = dir + "/a.dat";
    DFILE* f = dfopen(p.c_str(), "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dfputs(" 0:01:00.00  0:01:00.00\n", f), 0);
    EXPECT_EQ(dfclose(f), 0);
    f = dfopen(p.c_str(), "a");
    dfputs("x\n", f);
    dfclose(f);
    EXPECT_EQ(Slurp(p), " 0:01:00.00  0:01:00.00\r\nx\r\n");
}

TEST(DosFile, TextReadDropsEveryCrAndEndsAt1A) {
    const TempDir dir;
    const std::string p = dir + "/r.dat";
    Spit(p, std::string("ab\r\ncd\r\r\ne\rf\n") + "gh\x1A" + "ij\n");
    EXPECT_EQ(ReadPieces(p, 40), (std::vector<std::string>{"ab\n", "cd\n", "ef\n", "gh"}));
    // Untranslated reads keep every byte.
    DFILE* f = dfopen(p.c_str(), "rb");
    char buf[64];
    const size_t n = dfread(buf, 1, sizeof buf, f);
    dfclose(f);
    EXPECT_EQ(std::string(buf, n), std::string("ab\r\ncd\r\r\ne\rf\ngh\x1A" "ij\n"));
}

TEST(DosFile, LongLinesArriveInPiecesOfTheLimit) {
    const TempDir dir;
    const std::string p = dir + "/l.dat";
    Spit(p, std::string(45, 'x') + "\nshort\n");
    const auto pieces = ReadPieces(p, 40);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::string(39, 'x'));
    EXPECT_EQ(pieces[1], std::string(6, 'x') + "\n");
    EXPECT_EQ(pieces[2], "short\n");
}

TEST(DosFile, SeekAndReadForTheSetupFile) {
    const TempDir dir;
    const std::string p = dir + "/s.env";
    Spit(p, std::string("0123456789AB") + std::string("\x05\x00\x02", 3) + "rest");
    DFILE* f = dfopen(p.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(dfseek(f, 12), 0);
    unsigned char b[3] = {9, 9, 9};
    EXPECT_EQ(dfread(b, 3, 1, f), 1u);
    dfclose(f);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 2);
}

TEST(DosFile, DirectoriesAndFifosDoNotOpen) {
    const TempDir d;
    EXPECT_EQ(dfopen(d.c_str(), "r"), nullptr);
    EXPECT_EQ(dfopen(d.c_str(), "a"), nullptr);
    const std::string fifo = d + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(dfopen(fifo.c_str(), "r"), nullptr);   // and without hanging
    EXPECT_EQ(dfopen(fifo.c_str(), "a"), nullptr);
    EXPECT_EQ(dfopen((d + "/missing").c_str(), "r"), nullptr);
    // Devices read forever: not a file to read.
    EXPECT_EQ(dfopen("/dev/zero", "r"), nullptr);
    EXPECT_FALSE(disregular(d.c_str()));
    EXPECT_FALSE(disregular(fifo.c_str()));
}

[[noreturn]] void WriteUnderSizeLimit(const std::string& p, rlim_t limit) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    rl.rlim_cur = rl.rlim_max = limit;
    setrlimit(RLIMIT_FSIZE, &rl);
    DFILE* f = dfopen(p.c_str(), "a");
    dfputs(" 0:01:00.00  0:01:00.00\n", f);
    std::exit(dfclose(f) == 0 ? 10 : 20);
}

TEST(DosFile, AFailedWriteIsReportedAndLeavesNoPartialLine) {
    EXPECT_NE(dfclose([] {
                  DFILE* f = dfopen("/dev/full", "a");
                  dfputs("line\n", f);
                  return f;
              }()),
              0);

    // A file size limit makes the write short; the file must be cut back to its old size.
    const TempDir dir;
    const std::string p = dir + "/short.dat";
    Spit(p, "0123456789");
    EXPECT_EXIT(WriteUnderSizeLimit(p, 20), testing::ExitedWithCode(20), "");
    EXPECT_EQ(Slurp(p), "0123456789");
}

TEST(DosFile, DriveLetterNamesMapToDirectories) {
    setenv("HOME", "/home/u", 1);
    unsetenv("TIKKO_DRIVE_C");
    unsetenv("TIKKO_DRIVE_D");
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"C:\\_DAT\\SETUP.ENV", "/home/u/_DAT/SETUP.ENV"},
        {"c:\\x", "/home/u/x"},
        {"C:FILE", "/home/u/FILE"},
        {"D:\\x", ""},
        {"TIKKO.DAT", "TIKKO.DAT"},
        {"dir\\name", "dir\\name"},
        {"/abs/path", "/abs/path"},
        {"1:\\x", "1:\\x"},
    };
    for (const Case& c : cases) EXPECT_EQ(DosPath(c.name), c.path) << c.name;
    setenv("TIKKO_DRIVE_C", "/data/c", 1);
    setenv("TIKKO_DRIVE_D", "/mnt/d/", 1);
    EXPECT_EQ(DosPath("C:\\_DAT\\SETUP.ENV"), "/data/c/_DAT/SETUP.ENV");
    EXPECT_EQ(DosPath("d:\\LAPS\\RUN.DAT"), "/mnt/d/LAPS/RUN.DAT");
    unsetenv("TIKKO_DRIVE_C");
    unsetenv("TIKKO_DRIVE_D");
}

// c:\laps\run.dat is the file that C:\LAPS\RUN.DAT names.
TEST(DosFile, DriveNamesMatchWhatIsThereInAnyCase) {
    const TempDir d;
    setenv("TIKKO_DRIVE_E", d.c_str(), 1);
    ASSERT_EQ(mkdir((d + "/LAPS").c_str(), 0755), 0);
    Spit(d + "/LAPS/RUN.DAT", "x");
    Spit(d + "/two", "");
    Spit(d + "/TWO", "");
    Spit(d + "/Two", "");
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"e:\\laps\\run.dat", d + "/LAPS/RUN.DAT"},
        {"E:\\Laps\\Run.Dat", d + "/LAPS/RUN.DAT"},
        {"E:\\LAPS\\RUN.DAT", d + "/LAPS/RUN.DAT"},
        // Nothing there: the name as written, in the directory that is.
        {"e:\\laps\\new.dat", d + "/LAPS/new.dat"},
        {"E:\\no\\Such", d + "/no/Such"},
        // The exact name first; else the first by name of those that match.
        {"E:\\two", d + "/two"},
        {"E:\\Two", d + "/Two"},
        {"E:\\tWO", d + "/TWO"},
        {"E:run.dat", d + "/run.dat"},
    };
    for (const Case& c : cases) EXPECT_EQ(DosPath(c.name), c.path) << c.name;
    EXPECT_TRUE(disregular("e:\\laps\\run.dat"));
    unsetenv("TIKKO_DRIVE_E");
}

TEST(DosFile, RenameUsesTheMappedNames) {
    const TempDir d;
    setenv("TIKKO_DRIVE_E", d.c_str(), 1);
    Spit(d + "/A.DAT", "x");
    EXPECT_TRUE(disregular("E:\\A.DAT"));
    EXPECT_EQ(drename("E:\\A.DAT", "E:\\A.DAT.bak"), 0);
    EXPECT_EQ(Slurp(d + "/A.DAT.bak"), "x");
    EXPECT_FALSE(disregular("E:\\A.DAT"));
    EXPECT_TRUE(disregular("E:\\A.DAT.bak"));
    unsetenv("TIKKO_DRIVE_E");
}

// Lines are read a buffer at a time: the pieces must be those of a reader taking one byte
// at a time (CRs dropped, 0x1A the end, a line feed or the limit ends a piece), for any
// bytes, across the buffer's edges; and a piece's offset leads back to the same piece.
TEST(DosFile, BlockReadsGiveTheBytewisePiecesAndTheirOffsets) {
    const TempDir dir;
    const std::string p = dir + "/mixed.dat";
    unsigned v = 12345;
    std::string bytes;
    const char alphabet[] = {'a', '\r', '\n', '\0', ' ', ':', '0', 'x'};
    for (int k = 0; k < 300000; ++k) {
        v = v * 1103515245u + 12345u;
        bytes += alphabet[(v >> 16) % sizeof alphabet];
    }
    bytes += "tail\x1a after the end\n";
    Spit(p, bytes);
    for (int limit : {2, 30, 40, 1000}) {
        SCOPED_TRACE(limit);
        // The model: byte by byte.
        std::vector<std::pair<long long, std::string>> want;
        std::string cur;
        long long start = 0;
        for (size_t k = 0; k < bytes.size(); ++k) {
            const char c = bytes[k];
            if (cur.empty() && c != '\r') start = (long long)k;
            if (c == '\r') continue;
            if (c == 0x1A) break;
            cur += c;
            if (c == '\n' || (int)cur.size() == limit - 1) {
                want.push_back({start, cur});
                cur.clear();
            }
        }
        if (!cur.empty()) want.push_back({start, cur});

        DFILE* f = dfopen(p.c_str(), "r");
        ASSERT_NE(f, nullptr);
        std::vector<char> s(limit);
        size_t n = 0;
        bool same = true;
        for (;;) {
            const long long at = dftell(f);
            const int got = dfgetl(s.data(), limit, f);
            if (!got) break;
            const std::string piece(s.data(), got);
            // CRs before a piece belong to no piece: the offset may stand before them.
            if (n >= want.size() || piece != want[n].second || at > want[n].first) {
                same = false;
                break;
            }
            ++n;
        }
        EXPECT_TRUE(same) << "piece " << n;
        EXPECT_EQ(n, want.size());
        // Back to a piece by its offset.
        const auto& mid = want[want.size() / 2];
        ASSERT_EQ(dfseek(f, (long)mid.first), 0);
        EXPECT_EQ(std::string(s.data(), dfgetl(s.data(), limit, f)), mid.second);
        dfclose(f);
    }
}

// Reads at an offset give the bytes as they are on disk, CRs and 0x1A included, and leave
// the stream's own reading where it was.
TEST(DosFile, ReadsAtAnOffsetLeaveTheStreamAsItWas) {
    const TempDir dir;
    const std::string p = dir + "/parts.dat";
    const std::string bytes = "one\r\ntwo\x1a three\r\n";
    Spit(p, bytes);
    DFILE* f = dfopen(p.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char s[40];
    ASSERT_EQ(dfgetl(s, sizeof s, f), 4);
    char buf[64];
    for (size_t at : {(size_t)0, (size_t)4, (size_t)8, bytes.size() - 1}) {
        const size_t got = dfpread(f, buf, sizeof buf, (long long)at);
        EXPECT_EQ(std::string(buf, got), bytes.substr(at)) << "from " << at;
    }
    EXPECT_EQ(dfpread(f, buf, 3, 6), 3u);
    EXPECT_EQ(std::string(buf, 3), "wo\x1a");
    EXPECT_EQ(dfpread(f, buf, sizeof buf, (long long)bytes.size()), 0u);
    EXPECT_EQ(dfpread(f, buf, sizeof buf, -1), 0u);
    EXPECT_EQ(dftell(f), 5);
    ASSERT_EQ(dfgetl(s, sizeof s, f), 3);
    EXPECT_EQ(std::string(s, 3), "two");
    dfclose(f);
}

// A long file read with the hint to read ahead gives the same bytes, in blocks of the same
// sizes, as read plainly; a seek or a line read in the middle goes on from the right
// place, and a close half-way leaves nothing behind.
TEST(DosFile, ReadingAheadGivesTheBytesAsTheyAre) {
    const TempDir dir;
    const std::string p = dir + "/long.dat";
    std::string bytes(9 * 1024 * 1024 + 12345, '\0');
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = (char)(k * 2654435761u >> 13);
    Spit(p, bytes);
    struct Pass {
        std::string got;
        std::vector<size_t> blocks;
    };
    auto pass = [&](bool ahead, size_t upTo) {
        Pass r;
        DFILE* f = dfopen(p.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return r;
        if (ahead) dfreadahead(f);
        const unsigned char* b;
        while (r.got.size() < upTo) {
            const size_t n = dfblock(f, &b);
            if (!n) break;
            r.got.append(reinterpret_cast<const char*>(b), n);
            r.blocks.push_back(n);
            EXPECT_EQ(dftell(f), (long long)r.got.size());
        }
        if (upTo < bytes.size()) {
            // Half-way: back to an offset, then a line read from there.
            EXPECT_EQ(dfseek(f, 1000001), 0);
            char s[40];
            const int n = dfgetl(s, sizeof s, f);
            EXPECT_EQ(std::string(s, n), bytes.substr(1000001, n));
            const size_t rest = dfblock(f, &b);
            EXPECT_GT(rest, 0u);
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(b), rest) ==
                        bytes.substr(1000001 + n, rest));
        }
        dfclose(f);
        return r;
    };
    const Pass plain = pass(false, bytes.size()), ahead = pass(true, bytes.size());
    EXPECT_TRUE(plain.got == bytes);
    EXPECT_TRUE(ahead.got == bytes);
    EXPECT_EQ(ahead.blocks, plain.blocks);
    pass(true, 2 * 65536);   // a seek and a close half-way
}

// What dlock gives for each kind of name, and that it touches nothing it should not.
TEST(DosFile, LocksOnlyRegularFilesAndMakesOnlyMissingOnes) {
    const TempDir d;
    Spit(d + "/laps", "x");
    ASSERT_EQ(mkdir((d + "/dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("nowhere", (d + "/dangling").c_str()), 0);
    struct Case {
        const char* name;
        bool create;
        int result;
        bool made;
    } cases[] = {
        {"laps", true, DLOCK_HELD, false},
        {"missing", false, DLOCK_NONE, false},
        {"new", true, DLOCK_HELD, true},
        {"dir", true, DLOCK_NONE, false},
        {"fifo", true, DLOCK_NONE, false},           // never opened, so it cannot hang
        {"dangling", true, DLOCK_NONE, false},       // nothing made through a symlink
        {"no/such/dir/laps", true, DLOCK_NONE, false},
    };
    for (const Case& c : cases) {
        const std::string path = d + "/" + c.name;
        DLOCK l;
        EXPECT_EQ(dlock(&l, path.c_str(), c.create), c.result) << c.name;
        EXPECT_EQ(l.created, c.made) << c.name;
        EXPECT_EQ(l.fd >= 0, c.result == DLOCK_HELD) << c.name;
        dunlock(&l, false);
    }
    EXPECT_EQ(Slurp(d + "/laps"), "x");
    struct stat st;
    EXPECT_NE(stat((d + "/nowhere").c_str(), &st), 0);
}

TEST(DosFile, ASecondLockIsRefusedUntilTheFirstGoes) {
    const TempDir dir;
    const std::string p = dir + "/laps";
    DLOCK a, b;
    ASSERT_EQ(dlock(&a, p.c_str(), true), DLOCK_HELD);
    EXPECT_TRUE(a.created);
    // Another open of the file is another holder, as another process would be.
    EXPECT_EQ(dlock(&b, p.c_str(), true), DLOCK_BUSY);
    EXPECT_EQ(b.fd, -1);
    dunlock(&a, false);
    EXPECT_EQ(dlock(&b, p.c_str(), true), DLOCK_HELD);
    EXPECT_FALSE(b.created);
    dunlock(&b, false);
}

// A lock is on the file the name stands for: after the holder has renamed it away, the
// name's new file can be locked; and what a lock made and left empty goes at the end.
TEST(DosFile, ALockFollowsTheNameNotTheRenamedFile) {
    const TempDir d;
    const std::string p = d + "/laps";
    Spit(p, "old");
    DLOCK a, b, c;
    ASSERT_EQ(dlock(&a, p.c_str(), true), DLOCK_HELD);
    ASSERT_EQ(rename(p.c_str(), (p + ".bak").c_str()), 0);
    ASSERT_EQ(dlock(&b, p.c_str(), true), DLOCK_HELD);
    EXPECT_TRUE(b.created);
    EXPECT_EQ(dlock(&c, p.c_str(), true), DLOCK_BUSY);
    dunlock(&a, true);   // not made by that lock: stays
    EXPECT_EQ(Slurp(p + ".bak"), "old");
    dunlock(&b, true);   // made and still empty: removed
    struct stat st;
    EXPECT_NE(stat(p.c_str(), &st), 0);

    ASSERT_EQ(dlock(&b, p.c_str(), true), DLOCK_HELD);
    Spit(p, "lap");
    dunlock(&b, true);   // made but written to: stays
    EXPECT_EQ(Slurp(p), "lap");
}

}  // namespace
