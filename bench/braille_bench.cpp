// Screen memory into braille cells, as the terminal front end turns it: a whole frame, and
// the character rows that one pass of a running watch leaves changed.
//   build-*/bench/braille_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "frontends/terminal/braille.h"
#include "bench/benchscreen.h"
#include "machine/screen.h"
#include "kit/kit.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

// The character rows (full size) that one running pass changes.
std::vector<int> PassRows() {
    unsigned long before[ScreenHeight];
    // The versions are copied before the pass because the pass draws into the same screen;
    // afterwards only a line whose version differs from its copy counts as changed.
    std::copy(std::begin(ScreenRowVersion), std::end(ScreenRowVersion), before);
    RunningPass();
    std::vector<int> rows;
    for (int row = 0; row < BrailleFullRows; row++) {
        int first, count;
        BraillePixelRows(false, row, &first, &count);
        bool dirty = false;
        // One changed pixel line is enough to mark its whole character row, and the row is listed
        // once however many of its lines changed.
        for (int y = first; y < first + count; y++) dirty = dirty || before[y] != ScreenRowVersion[y];
        if (dirty) rows.push_back(row);
    }
    return rows;
}

void BM_BrailleFrameFull(benchmark::State& state) {
    RunningScreen();
    unsigned char out[BrailleFullCols];
    for (auto _ : state) {
        for (int row = 0; row < BrailleFullRows; row++) {
            BrailleRowFull(ScreenMem, row, out);
            // Each row overwrites the last in the same buffer and nothing reads it, so without
            // this the compiler could drop the conversion being timed.
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * BrailleFullRows * BrailleFullCols);
}

void BM_BrailleFrameHalf(benchmark::State& state) {
    RunningScreen();
    unsigned char out[BrailleHalfCols];
    for (auto _ : state) {
        for (int row = 0; row < BrailleHalfRows; row++) {
            BrailleRowHalf(ScreenMem, row, out);
            benchmark::DoNotOptimize(out);
        }
    }
    // Items are cells, not frames, so the rate can be compared with the full-size one.
    state.SetItemsProcessed(state.iterations() * BrailleHalfRows * BrailleHalfCols);
}

void BM_BraillePassChange(benchmark::State& state) {
    RunningScreen();
    // The pass runs once per call, outside the timed loop, which then converts the same rows over
    // and over.
    const std::vector<int> rows = PassRows();
    if (rows.empty()) {
        state.SkipWithError("the pass changed no row");
        // SkipWithError does not leave the function, so the return is needed.
        return;
    }
    unsigned char out[BrailleFullCols];
    for (auto _ : state) {
        for (int row : rows) {
            BrailleRowFull(ScreenMem, row, out);
            benchmark::DoNotOptimize(out);
        }
    }
    // Dividing the time by this count gives the cost of one row.
    state.counters["rows"] = (double)rows.size();
}

BENCHMARK(BM_BrailleFrameFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrailleFrameHalf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BraillePassChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
