// The text view's frames: the whole LCD as its first frame sends it, and the frame of a
// running watch (two passes of a hundredth each), with six laps in the list, so that the
// cells as shown are laid out again for each frame that changed.
//   build-*/bench/text_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <string>

#include "bench/benchscreen.h"
#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/view.h"
#include "timer/laplist.h"
#include "timer/layout.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

TermLook Look;

void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    TermDescLoad("xterm-256color", open("/dev/null", O_WRONLY | O_CLOEXEC));
    TermOutSetUp(&Look);
    RunningScreen(8);
    for (int r = 0; r < 6; r++) DrawRow(ListRowY(r), 8 - r, " 0:00:40.96", " 0:04:49.32");
}

const TermSize Size{80, 24, 0, 0, 0, 0};

void BM_TextFull(benchmark::State& state) {
    SetUp();
    const auto v = MakeTextView(Look);
    std::string out;
    for (auto _ : state) {
        v->Begin(Size);
        out.clear();
        v->Frame(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = (double)out.size();
}

void BM_TextRunningFrame(benchmark::State& state) {
    SetUp();
    const auto v = MakeTextView(Look);
    std::string out;
    v->Begin(Size);
    v->Frame(out);
    double bytes = 0;
    for (auto _ : state) {
        RunningPass();
        RunningPass();
        out.clear();
        v->Frame(out);
        bytes += (double)out.size();
    }
    state.counters["bytes"] = bytes / (double)state.iterations();
}

BENCHMARK(BM_TextFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRunningFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
