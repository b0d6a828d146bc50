// One source of time for the whole program. A real run reads the wall clock once and then
// counts on a clock that runs on while the machine sleeps, so that a suspend during a run
// counts in full, and setting the system clock or a daylight-saving change changes no
// measured span.
#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include "machine/clock.h"
#include "machine/frontend.h"

static constexpr long long Day = 24LL * 3600 * 1000000;
// A wait no longer than this ends by its own timeout, at most this late after a wake:
// the alarm is not worth a system call for it.
static constexpr long long ShortWaitUs = 50000;
// An alarm set this much later than a wait's end still does for it.
static constexpr long long AlarmSlackUs = 2000;

static long long UsOf(const timespec& ts) {
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

static long long BootUs() {
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return UsOf(ts);
}

static long long RealUs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return UsOf(ts);
}

static int BootAlarmOpen() {
    return timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
}

static void BootAlarmSet(int fd, long long spanUs) {
    itimerspec when = {};
    // Zero would disarm it: a moment gone by is the first nanosecond.
    when.it_value.tv_sec = (time_t)(spanUs / 1000000);
    when.it_value.tv_nsec = (long)(spanUs % 1000000 * 1000);
    if (spanUs <= 0) when.it_value.tv_nsec = 1;
    timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr);
}

static const ClockSource MachineSource = {BootUs, RealUs, BootAlarmOpen, BootAlarmSet};

static const ClockSource* Source = &MachineSource;
static bool Virtual = false;
static long long StartEpochUs = 0;   // wall clock at start
static long long StartTodUs = 0;     // local time of day at start
static long long StartSpanUs = 0;
static long long VirtualUs = 0;      // elapsed virtual time
static bool Started = false;
static int Alarm = -1;                 // the source's alarm, made on first use
static const ClockSource* AlarmOf = nullptr;
static long long AlarmAt = -1;         // when it is set for, in elapsed time; -1 not set

static long long TodOf(time_t t) {
    struct tm tm;
    localtime_r(&t, &tm);
    return ((tm.tm_hour * 60LL + tm.tm_min) * 60 + tm.tm_sec) * 1000000LL;
}

void ClockSetSource(const ClockSource* source) {
    Source = source ? source : &MachineSource;
}

void ClockStartReal() {
    Virtual = false;
    StartSpanUs = Source->SpanUs();
    StartEpochUs = Source->WallUs();
    const time_t sec = (time_t)(StartEpochUs / 1000000);
    StartTodUs = TodOf(sec) + (StartEpochUs - sec * 1000000LL);
    AlarmAt = -1;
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
    return Virtual ? VirtualUs : Source->SpanUs() - StartSpanUs;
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

long long ClockWallUs() {
    return Source->WallUs();
}

void ClockLocaltime(time_t t, struct tm* out) {
    localtime_r(&t, out);
}

int ClockAlarmFd(long long untilUs) {
    const long long now = ClockElapsedUs();
    if (Virtual || untilUs - now <= ShortWaitUs) return -1;
    if (AlarmOf != Source) {
        if (Alarm >= 0) close(Alarm);
        Alarm = Source->AlarmOpen();
        AlarmOf = Source;
        AlarmAt = -1;
    }
    if (Alarm < 0) return -1;
    // Set once for a wait that goes round its poll several times. One set for a moment
    // passed may have gone off: it is set anew, which also makes it unreadable again.
    if (AlarmAt <= now || AlarmAt < untilUs || AlarmAt > untilUs + AlarmSlackUs) {
        Source->AlarmSet(Alarm, StartSpanUs + untilUs);
        AlarmAt = untilUs;
    }
    return Alarm;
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
