// The lap file's reader against the readers' rules, written out here the plain way: text
// mode drops every CR and ends at 0x1A, reads take 39 characters (the restore's) or 29
// (a page's), and a piece is a lap when LapLineOk takes it. Each file is read with blocks
// of many sizes, so that every line meets a block's end at every place. The pass over the
// whole file in parts finds what one scan finds, wherever the parts are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "machine/dosfile.h"
#include "tests/scriptrun.h"
#include "timer/lapline.h"
#include "timer/lapscan.h"
#include "timer/lapwhole.h"

namespace {

struct Found {
    std::vector<std::string> restore, page;   // the laps' 23 characters
    long long pieces = 0;                     // reads of 39
    std::vector<long long> pageLineAt;        // where the line of each page lap begins
    long long skipped = 0, firstSkipped = 0;  // lines without a lap of the restore's reads
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Found& f) {
    return o << f.restore.size() << " restore laps, " << f.page.size() << " page laps, "
             << f.pieces << " pieces, " << f.skipped << " lines skipped from line "
             << f.firstSkipped;
}

// The rules, a byte at a time.
Found Model(const std::string& bytes) {
    Found m;
    std::string line;
    long long lineAt = 0, lineNumber = 0;
    auto judge = [&](bool ended) {
        if (line.empty()) return;
        lineNumber++;
        const size_t lapsBefore = m.restore.size();
        for (int limit : {LapReadLimit, PageReadLimit}) {
            const size_t size = limit - 1;
            for (size_t at = 0; at < line.size(); at += size) {
                const std::string piece = line.substr(at, size);
                if (limit == LapReadLimit) m.pieces++;
                if (ended || !LapLineOk(piece.c_str())) continue;
                if (limit == LapReadLimit) {
                    m.restore.push_back(piece.substr(0, 23));
                } else {
                    m.page.push_back(piece.substr(0, 23));
                    m.pageLineAt.push_back(lineAt);
                }
            }
        }
        if (m.restore.size() == lapsBefore && m.skipped++ == 0) m.firstSkipped = lineNumber;
        line.clear();
    };
    size_t k = 0;
    for (; k < bytes.size(); ++k) {
        const char c = bytes[k];
        if (c == '\r') continue;
        if (c == 0x1A) break;
        line += c;
        if (c == '\n') {
            judge(false);
            lineAt = (long long)k + 1;
        }
    }
    judge(true);   // a last line without its line feed is no lap, but its pieces count
    return m;
}

// The reader, through a real file, with reads of `block` bytes (0: the stream's own).
Found Read(const std::string& path, size_t block, int stride = 1) {
    Found r;
    for (LapReads reads : {RESTORE_READS, PAGE_READS}) {
        DFILE* f = dfopen(path.c_str(), "r");
        EXPECT_NE(f, nullptr);
        if (!f) return r;
        if (block) dfsetbuf(f, block);
        LapScan s;
        std::vector<long long> marks;
        LapScanStart(&s, f, reads, {}, &marks, stride);
        const char* texts[LapRun];
        while (const int n = LapScanNext(&s, texts))
            for (int j = 0; j < n; ++j)
                (reads == RESTORE_READS ? r.restore : r.page).emplace_back(texts[j], 23);
        // Both passes count both reads' laps, whichever they hand on.
        EXPECT_EQ(s.done.laps, (long long)r.restore.size());
        if (reads == PAGE_READS) {
            EXPECT_EQ(s.done.pageLaps, (long long)r.page.size());
            r.pieces = LapScanPieces(&s);
            r.pageLineAt = marks;   // stride 1: every page lap's line
        }
        // Both count the lines that gave no lap of the restore's reads.
        const LapSkips skips = LapScanSkipped(&s);
        r.skipped = skips.count;
        r.firstSkipped = skips.first;
        dfclose(f);
    }
    return r;
}

std::string Lap(int k, const char* eol = "\r\n") {
    char s[32];
    std::snprintf(s, sizeof s, "%2d:%02d:%02d.%02d %2d:%02d:%02d.%02d", k % 24, k % 60,
                  (k * 7) % 60, k % 100, (k * 3) % 24, (k * 11) % 60, (k * 13) % 60,
                  (k * 17) % 100);
    return s + std::string(eol);
}

std::string Laps(int from, int to, const char* eol = "\r\n") {
    std::string s;
    for (int k = from; k <= to; ++k) s += Lap(k, eol);
    return s;
}

// A lap line with byte `at` replaced.
std::string LapWith(int at, char c) {
    std::string s = Lap(5);
    s[at] = c;
    return s;
}

struct Case {
    const char* what;
    std::string bytes;
};

std::vector<Case> Cases() {
    const std::string lap = Lap(1), bare = Lap(2, "");
    return {
        {"empty", ""},
        {"laps with CR LF", Laps(1, 40)},
        {"laps with a line feed alone", Laps(1, 40, "\n")},
        {"CR LF and LF mixed, CRs doubled", Lap(1) + Lap(2, "\n") + Lap(3, "\r\r\n") + Lap(4)},
        {"a CR inside a field", " 0:00:\r01.00  0:00:01.00\r\n" + Laps(2, 5)},
        {"CR-only line ends", Lap(1, "\r") + Lap(2, "\r") + Laps(3, 6)},
        {"0x1A at the start", "\x1A" + Laps(1, 5)},
        {"0x1A after a line", Laps(1, 5) + "\x1A" + Laps(6, 9)},
        {"0x1A inside a lap line", Laps(1, 3) + bare.substr(0, 10) + "\x1A" + Laps(4, 6)},
        {"0x1A ending the file", Laps(1, 7) + "\x1A"},
        {"NUL where no check looks", LapWith(5, '\0') + LapWith(11, '\0') + Laps(1, 3)},
        {"NUL in a field and before the line feed", LapWith(3, '\0') + LapWith(22, '\0') + lap},
        {"bytes below 0x1B where no check looks",
         LapWith(5, '\x01') + LapWith(8, '\x0B') + LapWith(11, '\x19') + LapWith(14, '\x0C') +
             LapWith(17, '\x1B') + LapWith(20, '\t') + Laps(1, 3)},
        {"a line feed where no check looks", LapWith(11, '\n') + Laps(1, 3)},
        {"hours", LapWith(0, '2') + LapWith(12, '2') + " 9:00:00.00 23:59:59.99\r\n" +
                      "24:00:00.00  0:00:01.00\r\n 0:00:01.00 29:00:00.00\r\n" +
                      "!9:00:00.00  0:00:01.00\r\n 0:00:01.00 /9:00:00.00\r\n" +
                      "09:59:59.99 19:00:00.00\r\n"},
        {"fields out of range", LapWith(3, '6') + LapWith(6, '9') + LapWith(15, '6') +
                                    LapWith(18, '7') + LapWith(4, 'x') + LapWith(9, ' ') +
                                    LapWith(2, '.') + LapWith(14, '.') + Laps(1, 2)},
        {"a last line without its line end", Laps(1, 4) + bare},
        {"a last line of CRs", Laps(1, 4) + "\r\r"},
        {"foreign lines", "hello\r\n\r\n\n" + Laps(1, 3) + std::string(23, ' ') + "\r\n" + Lap(4)},
        {"long lines whose last piece is a lap for the restore, for a page, for both",
         std::string(39, '=') + lap + std::string(29, '-') + lap + std::string(39 * 29, '#') +
             lap + std::string(38, '=') + lap + Laps(2, 4)},
        {"a line of 10,000 characters, CRs inside",
         std::string(5000, 'x') + "\r" + std::string(4976, 'y') + "\r\r" + lap + Laps(2, 3)},
        {"a line longer than a block", std::string(200000, 'z') + lap + Laps(2, 3)},
    };
}

constexpr size_t Blocks[] = {0, 1, 2, 3, 7, 16, 23, 24, 25, 26, 31, 50, 99, 100, 101, 4096};

TEST(LapRead, FindsWhatTheRulesGiveAtEveryBlockSize) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    for (const Case& c : Cases()) {
        WriteFile(path, c.bytes);
        const Found want = Model(c.bytes);
        for (size_t block : Blocks)
            EXPECT_EQ(Read(path, block), want) << c.what << ", blocks of " << block;
    }
}

// Every kind of line at every offset from a block's end: a run of laps pushed along one
// byte at a time in front of the case's bytes, read in blocks of 64 KB.
TEST(LapRead, LinesAcrossTheStreamsOwnBlockEnd) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    const std::string all = [] {
        std::string s;
        for (const Case& c : Cases())
            if (c.bytes.find('\x1A') == std::string::npos) s += c.bytes + "\n";
        return s;
    }();
    const std::string lead = Laps(1, 65536 / 25 - 2);
    for (size_t shift = 0; shift < 60; ++shift) {
        const std::string bytes = lead + std::string(shift, 'x') + "\n" + all;
        WriteFile(path, bytes);
        EXPECT_EQ(Read(path, 0), Model(bytes)) << "shift " << shift;
    }
}

// A pass goes on from where an earlier one ended, as one pass over the whole: after a
// file that ended in a whole line, in an unfinished one, or in CRs.
TEST(LapRead, APassGoesOnWhereTheLastEnded) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    const struct {
        std::string first, added;
    } cases[] = {
        {Laps(1, 20), Laps(21, 30)},
        {Laps(1, 20) + Lap(21, "").substr(0, 9), Lap(21).substr(9) + Laps(22, 25)},
        {Laps(1, 20) + "\r", "\n" + Laps(21, 25)},
        {"", Laps(1, 3)},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.first);
        DFILE* f = dfopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        LapScan s;
        std::vector<long long> marks;
        LapScanStart(&s, f, RESTORE_READS, {}, &marks, 4);
        const char* texts[LapRun];
        std::vector<std::string> laps;
        while (const int n = LapScanNext(&s, texts))
            for (int j = 0; j < n; ++j) laps.emplace_back(texts[j], 23);
        dfclose(f);
        const LapTally ended = s.done;

        WriteFile(path, c.first + c.added);
        f = dfopen(path.c_str(), "r");
        LapScanStart(&s, f, RESTORE_READS, ended, &marks, 4);
        while (const int n = LapScanNext(&s, texts))
            for (int j = 0; j < n; ++j) laps.emplace_back(texts[j], 23);
        dfclose(f);

        const Found whole = Model(c.first + c.added);
        EXPECT_EQ(laps, whole.restore);
        EXPECT_EQ(LapScanPieces(&s), whole.pieces);
        std::vector<long long> every4;
        for (size_t k = 0; k < whole.pageLineAt.size(); k += 4) every4.push_back(whole.pageLineAt[k]);
        EXPECT_EQ(marks, every4);
    }
}

// With a most number of marks, a full set drops every other mark and the stride doubles:
// the marks left are still those of every stride-th page lap, however the file was taken
// (in one pass or in two).
TEST(LapRead, MarksThinOutWhenFull) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    for (int n : {7, 8, 9, 16, 17, 40, 100}) {
        const std::string bytes = "hello\n" + Laps(1, n / 2) + std::string(70, 'x') + "\n" +
                                  Laps(n / 2 + 1, n);
        const Found want = Model(bytes);
        for (size_t split : {bytes.size(), bytes.size() / 3}) {
            SCOPED_TRACE(::testing::Message() << n << " laps, first pass " << split << " bytes");
            std::vector<long long> marks;
            LapScan s;
            WriteFile(path, bytes.substr(0, split));
            DFILE* f = dfopen(path.c_str(), "r");
            LapScanStart(&s, f, NO_READS, {}, &marks, 2, 4);
            const char* texts[LapRun];
            while (LapScanNext(&s, texts) > 0) {
            }
            dfclose(f);
            WriteFile(path, bytes);
            f = dfopen(path.c_str(), "r");
            LapScanStart(&s, f, NO_READS, s.done, &marks, s.stride, 4);
            while (LapScanNext(&s, texts) > 0) {
            }
            dfclose(f);
            EXPECT_LE(marks.size(), 4u);
            std::vector<long long> every;
            for (size_t k = 0; k < want.pageLineAt.size(); k += (size_t)s.stride)
                every.push_back(want.pageLineAt[k]);
            EXPECT_EQ(marks, every) << "stride " << s.stride;
        }
    }
}

// What a pass over the whole file leaves: its tally, the marks and the newest laps.
struct Whole {
    LapTally done;
    long long openPieces = 0, stride = 0;
    std::vector<long long> marks;
    std::vector<std::string> newest;   // the newest first
    bool operator==(const Whole& o) const {
        return done.at == o.done.at && done.laps == o.done.laps &&
               done.pageLaps == o.done.pageLaps && done.pieces == o.done.pieces &&
               openPieces == o.openPieces && stride == o.stride && marks == o.marks &&
               newest == o.newest;
    }
};

std::ostream& operator<<(std::ostream& o, const Whole& w) {
    o << "at " << w.done.at << ", " << w.done.laps << " laps, " << w.done.pageLaps
      << " page laps, " << w.done.pieces << " + " << w.openPieces << " pieces, marks";
    for (size_t k = 0; k < w.marks.size() && k < 12; ++k) o << " " << w.marks[k];
    if (w.marks.size() > 12) o << " ... (" << w.marks.size() << ")";
    o << " at stride " << w.stride << ", newest";
    for (const std::string& t : w.newest) o << " [" << t << "]";
    return o;
}

struct Reads {
    LapReads reads;
    long long stride;
    size_t maxMarks;
};

// One scan from the start, the reader held against the rules above.
Whole OneScan(const std::string& path, const Reads& r) {
    Whole w;
    DFILE* f = dfopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (!f) return w;
    LapScan s;
    LapScanStart(&s, f, r.reads, {}, &w.marks, r.stride, r.maxMarks);
    const char* texts[LapRun];
    std::vector<std::string> all;
    while (const int n = LapScanNext(&s, texts))
        for (int j = 0; j < n; ++j) all.emplace_back(texts[j], 23);
    dfclose(f);
    w.done = s.done;
    w.openPieces = s.openPieces;
    w.stride = s.stride;
    for (size_t k = 0; k < all.size() && k < (size_t)LapNewest; ++k)
        w.newest.push_back(all[all.size() - 1 - k]);
    return w;
}

Whole InParts(const std::string& path, const Reads& r, const std::vector<long long>* cuts,
              size_t block = 0) {
    Whole w;
    DFILE* f = dfopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (!f) return w;
    LapWhole got;
    LapWholePass(&got, f, r.reads, &w.marks, r.stride, r.maxMarks, cuts, block);
    dfclose(f);
    w.done = got.done;
    w.openPieces = got.openPieces;
    w.stride = got.stride;
    for (int k = 0; k < got.newest; ++k) w.newest.emplace_back(got.texts[k], 23);
    return w;
}

std::string Cuts(const std::vector<long long>& cuts) {
    std::string s = "parts from";
    for (long long c : cuts) s += " " + std::to_string(c);
    return s;
}

// Every case cut at every byte (inside a CR LF, inside a long line, just after a 0x1A, at a
// line's start and past the file's end), into two parts and into three, with reads of many
// block sizes (smaller than a line, than the file, than the part).
TEST(LapWholeParts, FindWhatOneScanFindsWhereverTheFileIsCut) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    const Reads kinds[] = {{RESTORE_READS, 1, 0}, {PAGE_READS, 2, 4}, {NO_READS, 1, 3}};
    // Reads of a few bytes only in short files: a read a byte costs a system call.
    const size_t blocks[2][7] = {{0, 1, 7, 25, 26, 64, 4096}, {0, 23, 25, 26, 64, 99, 4096}};
    for (const Case& c : Cases()) {
        WriteFile(path, c.bytes);
        const Whole want[] = {OneScan(path, kinds[0]), OneScan(path, kinds[1]),
                              OneScan(path, kinds[2])};
        const Found rules = Model(c.bytes);
        ASSERT_EQ(want[0].done.laps, (long long)rules.restore.size()) << c.what;
        ASSERT_EQ(want[0].done.pieces + want[0].openPieces, rules.pieces) << c.what;
        const long long size = (long long)c.bytes.size();
        std::vector<long long> at;
        for (long long k = 0; k <= size + 1; ++k)
            if (size < 5000 || k < 40 || k % 997 == 0 || c.bytes.find('\n', k > 40 ? k - 40 : 0) < (size_t)k + 40)
                at.push_back(k);
        for (long long k : at) {
            const size_t block = blocks[size < 400 ? 0 : 1][k % 7];
            const int kind = (int)(k % 3);
            for (const std::vector<long long>& cuts :
                 {std::vector<long long>{k}, std::vector<long long>{k, k + 1 + k * 7 % 50}})
                EXPECT_EQ(InParts(path, kinds[kind], &cuts, block), want[kind])
                    << c.what << ", " << Cuts(cuts) << ", blocks of " << block;
        }
    }
}

// Files of thousands of laps cut into two to four parts anywhere: the parts number their own
// marks, and the pass finds the marks of the whole from them, by the lines' lengths where
// all the lines between two marks are lap lines of one length, else by reading them again.
TEST(LapWholeParts, MarksAsOneScanNotesThem) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    std::string mixed;
    for (int k = 1; k <= 3000; ++k) {
        mixed += Lap(k, k % 7 == 0 ? "\n" : k % 11 == 0 ? "\r\r\n" : "\r\n");
        if (k % 50 == 0) mixed += "not a lap\r\n";
        if (k % 333 == 0) mixed += std::string(100, '~') + Lap(k);
    }
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {
        {"CR LF", Laps(1, 3000)},
        {"a line feed alone", Laps(1, 3000, "\n")},
        {"mixed", mixed},
        {"the laps, then one long foreign line", Laps(1, 3000) + std::string(60000, 'x') + "\n"},
        {"foreign lines, then the laps", std::string(30000, '\n') + Laps(1, 3000)},
    };
    const Reads kinds[] = {{PAGE_READS, 1, 0}, {NO_READS, 4, 0}, {RESTORE_READS, 4, 16},
                           {NO_READS, 2, 5}, {PAGE_READS, 512, 8192}};
    unsigned seed = 1;
    auto next = [&seed](long long below) {
        seed = seed * 1103515245 + 12345;
        return (long long)((seed >> 8) % (unsigned long long)below);
    };
    for (const auto& file : files) {
        WriteFile(path, file.bytes);
        const long long size = (long long)file.bytes.size();
        for (const Reads& kind : kinds) {
            const Whole want = OneScan(path, kind);
            for (int round = 0; round < 40; ++round) {
                std::vector<long long> cuts;
                const int parts = 2 + round % 3;
                for (int k = 1; k < parts; ++k) cuts.push_back(next(size + 1));
                if (round % 4 == 1)   // at lines' starts
                    for (long long& c : cuts) c -= c % 25;
                std::sort(cuts.begin(), cuts.end());
                EXPECT_EQ(InParts(path, kind, &cuts, round % 2 ? 4096 : 0), want)
                    << file.what << ", stride " << kind.stride << " up to " << kind.maxMarks
                    << " marks, " << Cuts(cuts);
            }
        }
    }
}

// After the pass, the watch's own lines are read on from where it ended, as one scan over
// the grown file would read them: after whole lines, an unfinished one, or a 0x1A that the
// append cut off.
TEST(LapWholeParts, TheWatchsOwnLinesReadOnFromThePass) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    const struct {
        std::string first, grown;
    } cases[] = {
        {Laps(1, 2000), Laps(1, 2100)},
        {Laps(1, 2000) + Lap(2001).substr(0, 9), Laps(1, 2100)},
        {Laps(1, 2000) + "\x1A", Laps(1, 2100)},
    };
    const Reads kind{RESTORE_READS, 4, 16};
    for (const auto& c : cases) {
        WriteFile(path, c.grown);
        const Whole want = OneScan(path, kind);
        WriteFile(path, c.first);
        const long long size = (long long)c.first.size();
        const std::vector<long long> cuts{size / 3, size / 2 + 11, size - 30};
        Whole w = InParts(path, kind, &cuts, 512);
        WriteFile(path, c.grown);
        DFILE* f = dfopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        LapScan s;
        LapScanStart(&s, f, kind.reads, w.done, &w.marks, w.stride, kind.maxMarks);
        const char* texts[LapRun];
        while (LapScanNext(&s, texts) > 0) {
        }
        dfclose(f);
        EXPECT_EQ(s.done.laps, want.done.laps);
        EXPECT_EQ(s.done.pieces + s.openPieces, want.done.pieces + want.openPieces);
        EXPECT_EQ(s.stride, want.stride);
        EXPECT_EQ(w.marks, want.marks);
    }
}

// Someone else appends laps while the pass reads the file in the parts it chooses: what it
// found is what one scan finds in the file up to the line where the pass ended.
TEST(LapWholeParts, AFileThatGrowsWhileItIsRead) {
    const TempDir dir;
    const std::string path = dir + "/laps.dat";
    WriteFile(path, Laps(1, 400000));   // 10 MB: as many parts as there are cores, up to 4
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::thread writer([fd] {
        for (int k = 400001; k <= 402000; ++k) {
            const std::string line = Lap(k);
            if (write(fd, line.data(), line.size()) != (ssize_t)line.size()) return;
        }
    });
    const Reads kind{PAGE_READS, 8, 0};
    const Whole w = InParts(path, kind, nullptr);
    writer.join();
    close(fd);
    const std::string prefix = dir + "/prefix.dat";
    WriteFile(prefix, ReadFile(path).substr(0, (size_t)w.done.at));
    const Whole want = OneScan(prefix, kind);
    EXPECT_GE(w.done.laps, 400000);
    EXPECT_EQ(w.done.laps, want.done.laps);
    EXPECT_EQ(w.done.pageLaps, want.done.pageLaps);
    EXPECT_EQ(w.done.pieces, want.done.pieces);
    EXPECT_EQ(w.marks, want.marks);
    EXPECT_EQ(w.newest, want.newest);
}

}  // namespace
