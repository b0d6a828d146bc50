// The lap file's reader against the file's bytes alone: one pass of the reader over a
// long lap file, in one part or in several side by side, beside reading the same file into
// a buffer without looking at it (in one thread or several, or mapped into memory).
//   build-*/bench/lapread_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/benchscreen.h"
#include "machine/dosfile.h"
#include "timer/lapindex.h"
#include "timer/lapscan.h"
#include "timer/lapwhole.h"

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

// The same with the file in as many parts as threads, each read with pread in blocks
// (the second argument, in KB).
void BM_ReadBytesThreads(benchmark::State& state) {
    const std::string& path = LapFile(state.range(0));
    const int n = (int)state.range(1);
    const size_t block = (size_t)state.range(2) << 10;
    const long long size = state.range(0) * 25;
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        std::vector<std::thread> threads;
        for (int k = 0; k < n; ++k)
            threads.emplace_back([=] {
                std::vector<char> buf(block);
                for (long long at = size * k / n, to = size * (k + 1) / n; at < to;) {
                    const ssize_t got = pread(fd, buf.data(), std::min<long long>(block, to - at), at);
                    if (got <= 0) break;
                    at += got;
                }
            });
        for (auto& t : threads) t.join();
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// The file mapped in windows of 2 MB, each filled at once (MAP_POPULATE), every page's first
// byte looked at, and unmapped again so that the mapped pages do not pile up in memory.
void BM_MapBytes(benchmark::State& state) {
    const std::string& path = LapFile(state.range(0));
    const long long size = state.range(0) * 25;
    const long long window = 2 << 20;
    long long sum = 0;
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        for (long long at = 0; at < size; at += window) {
            const size_t len = (size_t)std::min(window, size - at);
            void* m = mmap(nullptr, len, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, at);
            if (m == MAP_FAILED) {
                state.SkipWithError("mmap failed");
                break;
            }
            for (size_t k = 0; k < len; k += 4096) sum += static_cast<const char*>(m)[k];
            munmap(m, len);
        }
        close(fd);
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * size);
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

// The restore's pass over the whole file with the history window's marks, in the parts the
// pass chooses (0) or in 1, 2, 3 or 4 parts of equal length.
void BM_WholePass(benchmark::State& state) {
    const std::string& path = LapFile(state.range(0));
    const int n = (int)state.range(1);
    std::vector<long long> cuts;
    for (int k = 1; k < n; ++k) cuts.push_back(state.range(0) * 25 * k / n);
    std::vector<long long> marks;
    LapWhole w;
    for (auto _ : state) {
        DFILE* f = dfopen(path.c_str(), "r");
        LapWholePass(&w, f, RESTORE_READS, &marks, tikko::LapMarkStride, tikko::LapMarksMost,
                     n ? &cuts : nullptr);
        dfclose(f);
    }
    if (w.done.laps != state.range(0)) state.SkipWithError("not every lap was found");
    state.SetBytesProcessed(state.iterations() * state.range(0) * 25);
}

BENCHMARK(BM_ReadBytes)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytesThreads)->ArgsProduct({{10000000}, {2, 4}, {32, 64}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapBytes)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholePass)->ArgsProduct({{100000, 1000000, 10000000}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);
// Arguments: laps, the read size in KB (0: the stream's own), and 1 to read ahead.
BENCHMARK(BM_ScanLaps)->ArgsProduct({{1000000, 10000000}, {0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLaps)->ArgsProduct({{10000000}, {128, 256}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
