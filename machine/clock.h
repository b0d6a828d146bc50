// The clock: local time of day in hundredths, and calendar time, from one source.
// A real run reads the wall clock once at start and advances it by a clock that runs on
// while the machine sleeps; a script run advances a virtual clock.
#pragma once
#include <ctime>

// The run-time library's time value.
struct time {
    unsigned char ti_min;
    unsigned char ti_hour;
    unsigned char ti_hund;
    unsigned char ti_sec;
};

void gettime(struct time* t);

// Where a real run takes its time from. The machine's own: CLOCK_BOOTTIME, which counts
// the time suspended and which setting the time of day does not move, the wall clock, and
// a timer on the first. A test puts in its own to make the machine sleep.
struct ClockSource {
    long long (*SpanUs)();   // microseconds, going on through a suspend, never back
    long long (*WallUs)();   // the time of day now, microseconds since the epoch
    int (*AlarmOpen)();      // a descriptor for the alarm, or -1
    // Makes the alarm readable once SpanUs reaches `spanUs`, the time suspended counted;
    // setting it again makes it unreadable until then.
    void (*AlarmSet)(int fd, long long spanUs);
};
// Null gives back the machine's own; it takes effect at the next ClockStartReal.
void ClockSetSource(const ClockSource* source);

void ClockStartReal();
// Starts the virtual clock at this local date and time (epoch seconds, hundredths).
void ClockStartVirtual(time_t start, int hund);
void ClockAdvanceVirtual(long long us);

// Microseconds since the clock started.
long long ClockElapsedUs();
// Local time of day in microseconds, 0 to one day.
long long ClockTodUs();
// Calendar time in seconds, and its local broken-down form, for the top line.
time_t ClockTime();
void ClockLocaltime(time_t t, struct tm* out);
// The wall clock as it is now, in microseconds since the epoch, as file times are: not the
// time the watch shows, which counts on from the start.
long long ClockWallUs();
// The moment, in ClockElapsedUs, at which ClockTime reaches `t`.
long long ClockElapsedAt(time_t t);

// For the one poll of a wait that ends at `untilUs` (ClockElapsedUs): a descriptor that
// becomes readable by then, also when the machine slept meanwhile, while a poll's own
// timeout stands still in a suspend and would sleep on after the wake. -1 for a wait short
// enough that its timeout will do, and under the virtual clock.
int ClockAlarmFd(long long untilUs);

// Waits; under the virtual clock it advances the clock instead.
void delay(unsigned ms);
