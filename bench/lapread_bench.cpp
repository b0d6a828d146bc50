// The lap file's reader against the file's bytes alone: one pass of the reader over a
// long lap file, beside reading the same file into a buffer without looking at it.
//   build-*/bench/lapread_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/benchscreen.h"
#include "machine/dosfile.h"
#include "timer/lapread.h"

namespace {

const std::string& LapFile(long lines) {
    static std::map<long, std::string> files;
    auto it = files.find(lines);
    if (it != files.end()) return it->second;
    const std::string path = "/tmp/tikko_lapread_bench_" + std::to_string(getpid()) + "_" +
                             std::to_string(lines) + ".dat";
    WriteLapFile(path, lines);
    static struct Cleanup {
        ~Cleanup() {
            for (const auto& [n, p] : files) std::remove(p.c_str());
        }
    } cleanup;
    return files[lines] = path;
}

// The bytes of the file through read(2) in blocks of 64 KB, as the reader gets them.
void BM_ReadBytes(benchmark::State& state) {
    const std::string& path = LapFile(state.range(0));
    static char buf[1 << 16];
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        while (read(fd, buf, sizeof buf) > 0) {
        }
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 25);
}

// A pass that hands on every lap of the restore's reads and takes the marks.
void BM_ScanLaps(benchmark::State& state) {
    const std::string& path = LapFile(state.range(0));
    std::vector<long long> marks;
    long long laps = 0;
    for (auto _ : state) {
        DFILE* f = dfopen(path.c_str(), "r");
        if (state.range(1)) dfsetbuf(f, state.range(1) << 10);
        LapScan s;
        marks.clear();
        LapScanStart(&s, f, RESTORE_READS, {}, &marks);
        if (state.range(2)) dfreadahead(f);
        const char* texts[LapRun];
        while (LapScanNext(&s, texts) > 0) {
        }
        laps = s.done.laps;
        dfclose(f);
    }
    if (laps != state.range(0)) state.SkipWithError("not every lap was found");
    state.SetBytesProcessed(state.iterations() * state.range(0) * 25);
}

BENCHMARK(BM_ReadBytes)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
// Arguments: laps, the read size in KB (0: the stream's own), and 1 to read ahead.
BENCHMARK(BM_ScanLaps)->ArgsProduct({{1000000, 10000000}, {0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLaps)->ArgsProduct({{10000000}, {128, 256}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
