// One source of time for the whole program. A real run reads the wall clock once and then
// counts on a monotonic clock, so that setting the system clock or a daylight-saving change
// during a run changes no measured span.
#include <cerrno>
#include <ctime>
#include "machine/clock.h"
#include "machine/frontend.h"

static constexpr long long Day = 24LL * 3600 * 1000000;

static bool Virtual = false;
static long long StartEpochUs = 0;   // wall clock at start
static long long StartTodUs = 0;     // local time of day at start
static long long StartMonoUs = 0;
static long long VirtualUs = 0;      // elapsed virtual time
static bool Started = false;

static long long MonoUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

static long long TodOf(time_t t) {
    struct tm tm;
    localtime_r(&t, &tm);
    return ((tm.tm_hour * 60LL + tm.tm_min) * 60 + tm.tm_sec) * 1000000LL;
}

void ClockStartReal() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    Virtual = false;
    StartEpochUs = ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
    StartTodUs = TodOf(ts.tv_sec) + ts.tv_nsec / 1000;
    StartMonoUs = MonoUs();
    Started = true;
}

void ClockStartVirtual(time_t start, int hund) {
    Virtual = true;
    StartEpochUs = start * 1000000LL + hund * 10000LL;
    StartTodUs = TodOf(start) + hund * 10000LL;
    VirtualUs = 0;
    Started = true;
}

void ClockAdvanceVirtual(long long us) {
    if (us > 0) VirtualUs += us;
}

long long ClockElapsedUs() {
    if (!Started) ClockStartReal();
    return Virtual ? VirtualUs : MonoUs() - StartMonoUs;
}

long long ClockTodUs() {
    return (StartTodUs + ClockElapsedUs()) % Day;
}

void gettime(struct time* t) {
    const long long hund = ClockTodUs() / 10000;
    t->ti_hund = hund % 100;
    t->ti_sec = hund / 100 % 60;
    t->ti_min = hund / 6000 % 60;
    t->ti_hour = hund / 360000;
}

time_t ClockTime() {
    const long long elapsed = ClockElapsedUs();
    return (time_t)((StartEpochUs + elapsed) / 1000000);
}

long long ClockElapsedAt(time_t t) {
    if (!Started) ClockStartReal();
    return t * 1000000LL - StartEpochUs;
}

void ClockLocaltime(time_t t, struct tm* out) {
    localtime_r(&t, out);
}

void delay(unsigned ms) {
    if (!Started) ClockStartReal();
    if (Virtual) {
        VirtualUs += ms * 1000LL;
        return;
    }
    timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}
