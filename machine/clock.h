// The clock: local time of day in hundredths, and calendar time, from one source.
// A real run reads the wall clock once at start and advances it by a monotonic clock;
// a script run advances a virtual clock.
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
// The moment, in ClockElapsedUs, at which ClockTime reaches `t`.
long long ClockElapsedAt(time_t t);

// Waits; under the virtual clock it advances the clock instead.
void delay(unsigned ms);
