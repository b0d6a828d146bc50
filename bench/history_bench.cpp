// The history window with a long lap file: a page must stay quick at 10 million laps.
//   build-*/bench/history_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/benchscreen.h"
#include "kit/kit.h"
#include "machine/dosfile.h"
#include "timer/lapindex.h"
#include "timer/lapread.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

// A lap file of `lines` laps, written once per size and removed at exit. A file changed a
// moment ago is indexed afresh at every look (its next change might not show), so the
// benchmark waits until the file has settled, as a lap file from an earlier run has.
const std::string& LapFile(long lines) {
    static std::map<long, std::string> files;
    auto it = files.find(lines);
    if (it != files.end()) return it->second;
    const std::string path = "/tmp/tikko_history_bench_" + std::to_string(getpid()) + "_" +
                             std::to_string(lines) + ".dat";
    WriteLapFile(path, lines);
    for (;;) {
        DFILE* f = dfopen(path.c_str(), "r");
        const bool settled = f && dfsettled(dfileid(f));
        if (f) dfclose(f);
        if (settled || !f) break;
        usleep(100000);
    }
    static struct Cleanup {
        ~Cleanup() {
            for (const auto& [n, p] : files) std::remove(p.c_str());
        }
    } cleanup;
    return files[lines] = path;
}

void Prepare(long lines) {
    filnam = LapFile(lines);
    KitStateSaved = 0;
    SetColor(1);
    SetRule(8);
    SelectFont(0x0808);
    win = NO_WINDOW;
}

// The newest page: read from the nearest mark the window took when it opened.
void BM_HistoryPage(benchmark::State& state) {
    Prepare(state.range(0));
    ShowHistory();
    for (auto _ : state) PrintHistory(0);
    if (hcur != state.range(0)) state.SkipWithError("the page is not the newest");
    CloseWin(pWin);
    win = NO_WINDOW;
}

// F7 with a long file, after the restore at start-up has taken the index: the first page,
// and closing.
void BM_HistoryOpen(benchmark::State& state) {
    Prepare(state.range(0));
    laps = 1;
    ReadWatch();
    for (auto _ : state) {
        ShowHistory();
        CloseWin(pWin);
        win = NO_WINDOW;
    }
    if (hlin != state.range(0)) state.SkipWithError("not every line was counted");
}

// The pass that takes the index when the file changed under the watch: the whole file.
void BM_HistoryIndexAfresh(benchmark::State& state) {
    Prepare(state.range(0));
    for (auto _ : state) {
        DFILE* f = dfopen(filnam.c_str(), "r");
        LapWhole w;
        LapIndexWhole(f, NO_READS, &w);
        dfclose(f);
        if (w.done.pieces + w.openPieces != state.range(0))
            state.SkipWithError("not every line was counted");
    }
}

BENCHMARK(BM_HistoryPage)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryOpen)->Arg(100)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryIndexAfresh)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
