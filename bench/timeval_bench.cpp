// The time operations: each runs several times in every pass of a running watch.
//   build-*/bench/timeval_bench
#include <benchmark/benchmark.h>

#include "machine/clock.h"
#include "timer/timeval.h"

namespace {

// Moments spread over the day, so that the borrows and carries all take turns.
struct time Moment(unsigned k) {
    // Each multiplier shares no factor with its modulus, so a field runs through its whole range
    // before it repeats. Moment 1 is 7:13:17.31 and moment 4 is 4:52:08.24 (28 % 24, 52, 68 % 60,
    // 124 % 100).
    struct time t;
    t.ti_hour = (unsigned char)(k * 7 % 24);
    t.ti_min = (unsigned char)(k * 13 % 60);
    t.ti_sec = (unsigned char)(k * 17 % 60);
    t.ti_hund = (unsigned char)(k * 31 % 100);
    return t;
}

// A power of two divides the range of unsigned, so k % Moments stays in sequence even when k wraps
// to 0.
constexpr unsigned Moments = 64;

// The constructor fills the table before main runs, which keeps the cost of Moment out of the
// timed loops.
struct Table {
    struct time t[Moments];
    Table() {
        for (unsigned k = 0; k < Moments; k++) t[k] = Moment(k);
    }
};
const Table moments;

void BM_DiffTime(benchmark::State& state) {
    unsigned k = 0;
    for (auto _ : state) {
        struct time d;
        int flag;
        // Neighbours are paired, the last with the first. From moment 3, 21:39:51.93, to moment 4,
        // the hundredths, seconds and hours fall while the minutes rise.
        DiffTime(&d, &moments.t[k % Moments], &moments.t[(k + 1) % Moments], &flag);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(flag);
        k++;
    }
}

void BM_UpdateTimer(benchmark::State& state) {
    unsigned k = 0;
    for (auto _ : state) {
        // UpdateTimer gets a fresh copy each time because the table is const; the copy is part of
        // the measured time.
        struct time t = moments.t[k % Moments];
        UpdateTimer(&t, &moments.t[(k + 1) % Moments], &moments.t[(k + 2) % Moments]);
        benchmark::DoNotOptimize(t);
        k++;
    }
}

void BM_SPrintTime(benchmark::State& state) {
    unsigned k = 0;
    // Room for eleven characters, as in " 1:23:45.67", and the closing zero.
    char buf[12];
    for (auto _ : state) {
        SPrintTime(buf, &moments.t[k % Moments], &moments.t[(k + 1) % Moments]);
        benchmark::DoNotOptimize(buf);
        k++;
    }
}

void BM_SReadTime(benchmark::State& state) {
    char texts[Moments][12];
    // The texts are written ahead of the timed loop, so only the reading is measured.
    for (unsigned k = 0; k < Moments; k++) SPrintTime(texts[k], &moments.t[0], &moments.t[k]);
    unsigned k = 0;
    for (auto _ : state) {
        struct time t;
        SReadTime(&t, texts[k % Moments]);
        benchmark::DoNotOptimize(t);
        k++;
    }
}

void BM_CopyTime(benchmark::State& state) {
    unsigned k = 0;
    for (auto _ : state) {
        struct time t;
        CopyTime(&moments.t[k % Moments], &t);
        benchmark::DoNotOptimize(t);
        k++;
    }
}

// The clock read of every running pass.
void BM_GetTime(benchmark::State& state) {
    ClockStartReal();
    for (auto _ : state) {
        struct time t;
        gettime(&t);
        benchmark::DoNotOptimize(t);
    }
}

BENCHMARK(BM_DiffTime);
BENCHMARK(BM_UpdateTimer);
BENCHMARK(BM_SPrintTime);
BENCHMARK(BM_SReadTime);
BENCHMARK(BM_CopyTime);
BENCHMARK(BM_GetTime);

}  // namespace

BENCHMARK_MAIN();
