// The pixel views' frames: the whole LCD as the first frame sends it, and the frame of a
// running watch (two passes of two hundredths each: the changed rectangles found and
// encoded), with the bytes each sends; sixel also as xterm takes it (changed pixels only).
//   build-*/bench/pixel_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "bench/benchscreen.h"
#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/termprofile.h"
#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"
#include "machine/screen.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

TermLook Look, XtermLook;

// The main screen with a running watch in its second lap, and the terminal's cursor moves.
void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    TermDescLoad("xterm-256color", open("/dev/null", O_WRONLY | O_CLOEXEC));
    TermOutSetUp(&Look);
    XtermLook = Look;
    TermAnswers xterm;
    xterm.version = "XTerm(379)";
    xterm.sixel = true;
    XtermLook.drawing = TermChooseDrawing(TG_SIXEL, xterm, false);
    RunningScreen();
}

// kitty's 80 x 24 at 9 x 18 pixels; xterm's with DejaVu Sans Mono 10.
TermSize Size(const TermView* v) {
    return std::string(v->Name()) == "kitty" ? TermSize{80, 24, 720, 432, 9, 18}
                                             : TermSize{80, 24, 640, 408, 8, 17};
}

void Full(benchmark::State& state, TermView* v) {
    SetUp();
    std::string out;
    for (auto _ : state) {
        v->Begin(Size(v));
        out.clear();
        v->Frame(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = (double)out.size();
}

void RunningFrame(benchmark::State& state, TermView* v) {
    SetUp();
    std::string out;
    v->Begin(Size(v));
    v->Frame(out);
    double bytes = 0, pictures = 0;
    for (auto _ : state) {
        RunningPass();
        RunningPass();
        out.clear();
        v->Frame(out);
        bytes += (double)out.size();
        // A sixel picture starts with DCS, a kitty command with APC.
        for (size_t at = 0; (at = out.find_first_of("P_", at)) != std::string::npos; at++)
            pictures += at > 0 && out[at - 1] == '\x1b';
    }
    state.counters["bytes"] = bytes / (double)state.iterations();
    state.counters["pictures"] = pictures / (double)state.iterations();
}

// The same after the caches were filled with other work, as after a frame's 20 ms of sleep
// on a busy machine.
void ColdRunningFrame(benchmark::State& state, TermView* v) {
    SetUp();
    std::string out;
    std::vector<unsigned char> other((size_t)32 << 20);
    v->Begin(Size(v));
    v->Frame(out);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < other.size(); i += 64) other[i]++;
        state.ResumeTiming();
        RunningPass();
        RunningPass();
        out.clear();
        v->Frame(out);
    }
    benchmark::DoNotOptimize(other.data());
}

void BM_KittyFull(benchmark::State& s) { Full(s, MakeKittyView(Look).get()); }
void BM_SixelFull(benchmark::State& s) { Full(s, MakeSixelView(Look).get()); }
void BM_KittyRunningFrame(benchmark::State& s) { RunningFrame(s, MakeKittyView(Look).get()); }
void BM_SixelRunningFrame(benchmark::State& s) { RunningFrame(s, MakeSixelView(Look).get()); }
void BM_KittyColdRunningFrame(benchmark::State& s) {
    ColdRunningFrame(s, MakeKittyView(Look).get());
}
void BM_SixelColdRunningFrame(benchmark::State& s) {
    ColdRunningFrame(s, MakeSixelView(Look).get());
}
void BM_SixelRunningFrameXterm(benchmark::State& s) {
    SetUp();
    RunningFrame(s, MakeSixelView(XtermLook).get());
}

BENCHMARK(BM_KittyFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixelFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KittyRunningFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixelRunningFrame)->Unit(benchmark::kMicrosecond);
// A fixed count for callgrind, whose instructions are the same from run to run:
//   valgrind --tool=callgrind build/bench/pixel_bench
//       --benchmark_filter='BM_KittyRunningFrame/iterations'
BENCHMARK(BM_KittyRunningFrame)->Iterations(1000);
BENCHMARK(BM_SixelRunningFrame)->Iterations(1000);
BENCHMARK(BM_KittyColdRunningFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixelColdRunningFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixelRunningFrameXterm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
