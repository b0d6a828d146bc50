// The stopwatch's own work: a time text drawn, a running pass, a split with its lap-file
// line, and the restore of a long lap file at start-up.
//   build-*/bench/watch_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "bench/benchscreen.h"
#include "kit/kit.h"
#include "timer/pending.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

std::string TempName(const char* dir, const char* what) {
    return std::string(dir) + "/tikko_" + what + "_bench_" + std::to_string(getpid()) + ".dat";
}

// "Total Time" over itself, in opaque cells: what each running field costs.
void BM_TextOutTime(benchmark::State& state) {
    StartScreen();
    SetColor(KIT_INK);
    const char* texts[2] = {" 1:23:45.67", " 1:23:45.68"};
    unsigned k = 0;
    for (auto _ : state) TextOut(430, 36, RULE_TEXT, FONT_16X12, texts[k++ & 1]);
}

// One pass of the main loop while the watch runs: total, lap and countdown, one hundredth
// later each time, as at 100 passes a second.
void BM_RunningPass(benchmark::State& state) {
    RunningScreen();
    for (auto _ : state) RunningPass();
}

// Space while running: the list moves down, the fields change, and one line goes to the
// lap file, which is on the disk before the split returns. Argument 0 puts the lap file in
// /tmp, 1 in /dev/shm (memory), which shows what the disk's sync costs.
void BM_SplitWatch(benchmark::State& state) {
    StartScreen();
    const char* dir = state.range(0) ? "/dev/shm" : "/tmp";
    if (access(dir, W_OK) != 0) {
        state.SkipWithError("no writable directory for the lap file");
        return;
    }
    filnam = TempName(dir, "split");
    std::remove(filnam.c_str());
    SetColor(KIT_INK);
    ResetWatch();
    running = 1;
    for (auto _ : state) SplitWatch();
    running = 0;
    const bool unsaved = UnsavedLaps() != 0;
    std::remove(filnam.c_str());
    filnam = "/nonexistent/TIKKO.DAT";
    ResetWatch();
    if (unsaved) state.SkipWithError("laps were not written");
    state.SetLabel(dir);
}

// A lap file of `lines` laps.
std::string LapFile(long lines) {
    const std::string path = TempName("/tmp", ("read_" + std::to_string(lines)).c_str());
    WriteLapFile(path, lines);
    return path;
}

// Start-up's restore: every line read and checked, the last six laps shown.
void BM_ReadWatch(benchmark::State& state) {
    StartScreen();
    const long lines = state.range(0);
    filnam = LapFile(lines);
    for (auto _ : state) {
        laps = 1;
        ReadWatch();
    }
    const bool all = laps == lines + 1;
    std::remove(filnam.c_str());
    filnam = "/nonexistent/TIKKO.DAT";
    ResetWatch();
    if (!all) state.SkipWithError("not every lap was restored");
    state.SetItemsProcessed(state.iterations() * lines);
}

BENCHMARK(BM_TextOutTime);
BENCHMARK(BM_RunningPass);
BENCHMARK(BM_SplitWatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWatch)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
