// --record: writes the keys and clicks as they are read, with the time between them, as a
// script.
#include "app/record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/clock.h"
#include "machine/keynames.h"
#include "machine/outputs.h"

namespace {

constexpr long long HundUs = 10000;
constexpr long long DayUs = 86400LL * 1000000;

FILE* RecordFile;
// The record's name, and why it could not be written (empty while it can).
std::string RecordName;
std::string RecordWhy;
// Local time of day and clock reading when the record began, and the hundredth (counted
// from that start) of the last key written.
long long StartTodUs;
long long StartElapsedUs;
long long LastHund;

// The hundredth of the local time of day we are in, counted from the record's start. A
// replay starts at the start's hundredth, so each key lands in the hundredth it was read.
long long HundSinceStart() {
    long long tod = StartTodUs + (ClockElapsedUs() - StartElapsedUs);
    return tod / HundUs - StartTodUs / HundUs;
}

// The date that goes with the time of day `todUs`: the calendar clock and the time of
// day are read one after the other, and around midnight they may fall on two days.
void StartDate(long long todUs, struct tm* out) {
    time_t t = ClockTime();
    ClockLocaltime(t, out);
    long long sod = out->tm_hour * 3600LL + out->tm_min * 60 + out->tm_sec;
    long long todSec = todUs / 1000000;
    int shift = 0;
    if (todSec - sod > 43200) shift = -1;       // calendar already on the next day
    else if (sod - todSec > 43200) shift = 1;   // time of day already past midnight
    if (shift) {
        struct tm noon = *out;
        noon.tm_mday += shift;
        noon.tm_hour = 12;
        noon.tm_min = noon.tm_sec = 0;
        noon.tm_isdst = -1;
        mktime(&noon);
        *out = noon;
    }
}

// A write that failed, now or in an earlier call (the stream's error stays set), ends the
// record; the reason waits for RecordClose. Flushed with every key, so that a killed run
// keeps what it recorded so far.
void CheckRecord() {
    if (!RecordFile) return;
    errno = 0;
    if (std::fflush(RecordFile) == 0 && !std::ferror(RecordFile)) return;
    RecordWhy = std::strerror(errno ? errno : EIO);
    std::fclose(RecordFile);
    RecordFile = nullptr;
}

// The time since the last key or click, so that the next lands in the hundredth it came.
void WriteWait() {
    long long h = HundSinceStart();
    if (h > LastHund) {
        long long d = h - LastHund;
        std::fprintf(RecordFile, "wait %lld.%02lld\n", d / 100, d % 100);
        LastHund = h;
    }
}

}  // namespace

void RecordCreate(const char* file) {
    if (RecordFile) std::fclose(RecordFile);
    RecordFile = nullptr;
    // Made, not yet emptied: that waits for RecordBegin. Non-blocking, so that a FIFO
    // without a reader is refused instead of hanging the start.
    const int fd = open(file, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        RecordFile = fdopen(fd, "w");
    }
    if (!RecordFile) {
        std::fprintf(stderr, "tikko: cannot create %s: %s\n", file, std::strerror(errno));
        std::exit(2);
    }
    RecordName = file;
    RecordWhy.clear();
}

void RecordBegin() {
    if (!RecordFile) return;
    struct stat st;
    if (fstat(fileno(RecordFile), &st) == 0 && S_ISREG(st.st_mode) &&
        ftruncate(fileno(RecordFile), 0) != 0) {
    }
    StartElapsedUs = ClockElapsedUs();
    StartTodUs = ClockTodUs() % DayUs;
    LastHund = 0;
    struct tm tm;
    StartDate(StartTodUs, &tm);
    long long sec = StartTodUs / 1000000;
    std::fprintf(RecordFile, "clock %04d-%02d-%02d %02lld:%02lld:%02lld.%02lld\n",
                 tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, sec / 3600, sec / 60 % 60,
                 sec % 60, StartTodUs / HundUs % 100);
    CheckRecord();
}

void RecordKey(unsigned short word) {
    if (!RecordFile) return;
    WriteWait();
    std::fprintf(RecordFile, "key %s\n", KeyNameOfWord(word).c_str());
    CheckRecord();
}

bool RecordClose() {
    if (RecordFile) {
        CheckRecord();
        if (RecordFile) {
            errno = 0;
            if (std::fclose(RecordFile) != 0) RecordWhy = std::strerror(errno ? errno : EIO);
            RecordFile = nullptr;
        }
    }
    if (RecordWhy.empty()) return true;
    std::fprintf(stderr, "tikko: cannot write %s: %s\n", RecordName.c_str(), RecordWhy.c_str());
    NoteOutputFailed();
    RecordWhy.clear();
    return false;
}

void RecordClick(int x, int y) {
    if (!RecordFile) return;
    WriteWait();
    std::fprintf(RecordFile, "click %d %d\n", x, y);
    CheckRecord();
}
