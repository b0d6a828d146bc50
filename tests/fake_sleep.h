// A machine that a test can suspend: the clock's source with a span that runs on the
// monotonic clock (or stands still, for figures to the hundredth) plus the time "asleep",
// and an alarm that goes off after a suspend as a timer on CLOCK_BOOTTIME does.
#pragma once

#include <sched.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <time.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "machine/clock.h"
#include "machine/frontend.h"

namespace fake_sleep {

inline long long WallStartUs = 0;            // what the wall clock says at the start
inline std::atomic<long long> SleptUs{0};    // the time spent suspended
inline std::atomic<long long> FrozenUs{-1};  // the time awake when it stands still; -1 runs
inline std::mutex AlarmsLock;
inline std::map<int, long long> Alarms;      // each alarm's moment, on the span

inline long long MonoUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

inline long long AwakeUs() {
    const long long frozen = FrozenUs;
    return frozen >= 0 ? frozen : MonoUs();
}

inline long long SpanUs() { return AwakeUs() + SleptUs; }
inline long long WallUs() { return WallStartUs; }

// The alarm is a timer on the monotonic clock, set for the moment less the time asleep; on
// a clock that stands still only Run and Suspend bring it nearer.
inline void Arm(int fd, long long spanUs) {
    long long at = spanUs - SleptUs;
    if (FrozenUs >= 0) at = spanUs <= SpanUs() ? 0 : MonoUs() + 365LL * 86400 * 1000000;
    itimerspec when = {};
    when.it_value.tv_sec = at > 0 ? at / 1000000 : 0;
    when.it_value.tv_nsec = at > 0 ? at % 1000000 * 1000 : 1;
    timerfd_settime(fd, TFD_TIMER_ABSTIME, &when, nullptr);
}

// Sets every alarm again, after the clock moved under it.
inline void ArmAll() {
    for (const auto& [fd, at] : Alarms) Arm(fd, at);
}

inline int AlarmOpen() { return timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC); }

inline void AlarmSet(int fd, long long spanUs) {
    std::lock_guard<std::mutex> hold(AlarmsLock);
    Alarms[fd] = spanUs;
    Arm(fd, spanUs);
}

inline const ClockSource Source = {SpanUs, WallUs, AlarmOpen, AlarmSet};

// Starts the clock on this machine, at this wall clock; `frozen`: the time awake moves
// only by Run.
inline void Start(long long wallUs, bool frozen) {
    WallStartUs = wallUs;
    SleptUs = 0;
    FrozenUs = frozen ? 1000000 : -1;
    {
        std::lock_guard<std::mutex> hold(AlarmsLock);
        Alarms.clear();
    }
    ClockSetSource(&Source);
    ClockStartReal();
}

// Time awake goes by (a frozen clock only).
inline void Run(long long us) {
    std::lock_guard<std::mutex> hold(AlarmsLock);
    FrozenUs += us;
    ArmAll();
}

// The machine sleeps for `us` and wakes: the alarms whose moment passed go off, as the
// kernel's timers on CLOCK_BOOTTIME do at the wake.
inline void Suspend(long long us) {
    std::lock_guard<std::mutex> hold(AlarmsLock);
    SleptUs += us;
    ArmAll();
}

inline void End() {
    ClockSetSource(nullptr);
    ClockStartReal();
}

// True while thread `tid` of this process sleeps in poll or ppoll with a timeout of at
// least 10 s.
inline bool SleepsInPoll(pid_t tid) {
    constexpr long long us = 10000000;
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long long nr = -1;
    unsigned long long arg[3] = {};
    if (!(f >> nr >> std::hex >> arg[0] >> arg[1] >> arg[2])) return false;
#ifdef SYS_poll
    if (nr == SYS_poll) return (long long)(int)arg[2] * 1000 >= us;
#endif
    if (nr != SYS_ppoll || arg[2] == 0) return false;
    const timespec* ts = reinterpret_cast<const timespec*>(arg[2]);
    return ts->tv_sec * 1000000LL + ts->tv_nsec / 1000 >= us;
}

// True while thread `tid` sleeps in a nanosleep, as SDL's wait does between its looks on
// drivers that have no wait of their own.
inline bool SleepsInNanosleep(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long long nr = -1;
    if (!(f >> nr)) return false;
#ifdef SYS_nanosleep
    if (nr == SYS_nanosleep) return true;
#endif
    return nr == SYS_clock_nanosleep;
}

// The front end's wait, to end in 20 s, sleeps (`asleep` tells); the machine is suspended
// for 600 s and wakes: the wait ends soon, and not 20 s later as a timeout would. "" or
// what went wrong.
inline std::string WaitAcrossASuspend(Frontend* fe, bool (*asleep)(pid_t tid)) {
    const pid_t main = gettid();
    std::atomic<bool> done{false};
    std::atomic<long long> wokeAt{-1};   // on the monotonic clock
    std::thread machine([&] {
        while (!done && !asleep(main)) sched_yield();
        if (done) return;
        fake_sleep::Suspend(600000000LL);
        wokeAt = fake_sleep::MonoUs();
    });
    const long long until = ClockElapsedUs() + 20000000LL;
    fe->Wait(until);
    const long long back = fake_sleep::MonoUs();
    done = true;
    machine.join();
    if (wokeAt < 0) return "the wait ended before it slept";
    if (ClockElapsedUs() < until) return "the wait ended before its moment";
    const long long late = back - wokeAt;
    if (late > 5000000LL)
        return "the wait ended " + std::to_string(late / 1000) + " ms after the wake";
    return "";
}

}  // namespace fake_sleep
