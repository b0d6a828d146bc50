#include "app/record.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <unistd.h>

#include "machine/clock.h"
#include "kit/kit.h"
#include "machine/keynames.h"
#include "machine/outputs.h"
#include "script_driver.h"

namespace {

// Opened as the program opens it, made at start and emptied once the laps were read, at
// once.
void RecordOpen(const char* file) {
    RecordCreate(file);
    RecordBegin();
}

// Keys read at these clock readings (microseconds since the clock started). The record
// opens 4321 us after the start, inside the start's hundredth, one hundredth before
// midnight; hundredths count from that one.
const struct {
    long long elapsedUs;
    unsigned short key;
    long long hund;
} Session[] = {
    {4321, 0x1C0D, 0},                 // Enter, at once
    {10000, 0x3920, 1},                // Space, on the next boundary: past midnight
    {10003, 0x1F73, 1},                // s
    {19999, 0x4100, 1},                // F7, last moment of that hundredth
    {20000, 0x4800, 2},                // Up
    {20000 + 3 * 3600000000LL, 0x0423, 1080002},   // '#', three hours on
    {20001 + 3 * 3600000000LL, 0x4400, 1080002},   // F10
};

const char SessionRecord[] =
    "clock 2024-03-05 23:59:59.99\n"
    "key Enter\n"
    "wait 0.01\n"
    "key Space\n"
    "key s\n"
    "key F7\n"
    "wait 0.01\n"
    "key Up\n"
    "wait 10800.00\n"
    "key Hash\n"
    "key F10\n";

TEST(Record, WritesAScriptOfTheKeysAndTheTimeBetweenThem) {
    TempDir dir;
    ClockStartVirtual(LocalTime(2024, 3, 5, 23, 59, 59), 99);
    ClockAdvanceVirtual(4321);
    RecordOpen(dir.File("rec.txt").c_str());
    for (const auto& k : Session) {
        ClockAdvanceVirtual(k.elapsedUs - ClockElapsedUs());
        RecordKey(k.key);
        // Flushed with every key, so that a killed run keeps its record.
        std::string now = ReadFile(dir.File("rec.txt"));
        std::string last = "key " + KeyNameOfWord(k.key) + "\n";
        EXPECT_TRUE(now.ends_with(last)) << now;
    }
    EXPECT_EQ(ReadFile(dir.File("rec.txt")), SessionRecord);
}

// Played back, the record puts every key into the hundredth where it was read, and a
// record of the replay is the record itself.
TEST(Record, ReplayReadsEveryKeyInItsHundredth) {
    TempDir dir;
    const Script s = ScriptLoad(dir.Write("rec.txt", SessionRecord).c_str());
    EXPECT_EQ(s.start, LocalTime(2024, 3, 5, 23, 59, 59));
    EXPECT_EQ(s.start_hund, 99);

    // Opened the way the command line does: after the clock started.
    ClockStartVirtual(s.start, s.start_hund);
    RecordOpen(dir.File("again.txt").c_str());
    pKitKeyRead = RecordKey;
    ScriptRun run = DriveScript(s);
    pKitKeyRead = nullptr;

    std::vector<KeyRead> want;
    for (const auto& k : Session) want.push_back({k.hund, k.key});
    EXPECT_EQ(run.keys, want);
    EXPECT_EQ(ReadFile(dir.File("again.txt")), SessionRecord);
}

TEST(Record, StartsOnTheDayOfItsTimeOfDay) {
    TempDir dir;
    ClockStartVirtual(LocalTime(2024, 12, 31, 23, 59, 59), 99);
    ClockAdvanceVirtual(10000);
    RecordOpen(dir.File("rec.txt").c_str());
    EXPECT_EQ(ReadFile(dir.File("rec.txt")), "clock 2025-01-01 00:00:00.00\n");
}

TEST(RecordDeathTest, AFileThatCannotBeCreatedExitsWithTwo) {
    TempDir dir;
    std::string file = dir.File("no/such/rec.txt");
    EXPECT_EXIT(RecordOpen(file.c_str()), testing::ExitedWithCode(2),
                "^tikko: cannot create " + file + ": No such file or directory");
}

// Every write and the close are checked: a record that could not be written is reported
// at its close, with the reason, and only then.
TEST(Record, AFailedWriteIsReportedAtTheClose) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ClockStartVirtual(LocalTime(2024, 3, 5, 9, 5, 0), 0);
    testing::internal::CaptureStderr();
    RecordOpen("/dev/full");
    RecordKey(0x3920);
    RecordKey(0x4400);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing while the screen is up";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RecordClose());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tikko: cannot write /dev/full: No space left on device\n");
    EXPECT_TRUE(OutputFailed());
    // Reported once.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RecordClose());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Record, AWrittenRecordClosesQuietly) {
    TempDir dir;
    ClockStartVirtual(LocalTime(2024, 3, 5, 9, 5, 0), 0);
    RecordOpen(dir.File("rec.txt").c_str());
    RecordKey(0x3920);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RecordClose());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadFile(dir.File("rec.txt")), "clock 2024-03-05 09:05:00.00\nkey Space\n");
}

}  // namespace
