// The window's tone, from the countdown's zero to its first samples. Two parts, each timed
// on the monotonic clock:
//   BM_ToneStart     from Sound(3000) until SDL's audio thread hands the first samples of
//                    the tone to its driver: the time Sound takes (it opens the device),
//                    and a buffer's time (512 samples at 48 kHz, 10.7 ms) for each buffer
//                    of silence played before the tone. The disk driver writes into a FIFO
//                    that a thread of this program reads; it writes through stdio, four
//                    buffers at a time, so the buffers are counted, not timed.
//   BM_AnnouncedWake from the hundredth of the zero, which the loop announced (IdleWakeBy),
//                    until the window's wait returns for the pass that sounds the tone, the
//                    hundredth in the middle of a frame slot whose frame was shown.
// The window runs on SDL's offscreen video driver: no display needed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontends/window/window.h"
#include "machine/clock.h"
#include "machine/framepace.h"
#include "machine/idle.h"
#include "machine/screen.h"

namespace {

long long MonoNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads the FIFO that the disk driver writes, keeping the bytes since the last reset.
struct ToneReader {
    std::string path;
    int fd = -1;
    std::mutex lock;
    std::vector<unsigned char> bytes;
    std::atomic<bool> stop{false};
    std::thread thread;

    bool Start() {
        char dir[] = "/tmp/tikko_tone_XXXXXX";
        if (!mkdtemp(dir)) return false;
        path = std::string(dir) + "/speaker.fifo";
        if (mkfifo(path.c_str(), 0600) != 0) return false;
        // Read and write, so that a device that closes is no end of the file.
        fd = open(path.c_str(), O_RDWR);
        if (fd < 0) return false;
        thread = std::thread([this] {
            unsigned char buf[4096];
            while (!stop.load()) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n <= 0) continue;
                std::lock_guard<std::mutex> g(lock);
                bytes.insert(bytes.end(), buf, buf + n);
            }
        });
        return true;
    }
    void Reset() {
        std::lock_guard<std::mutex> g(lock);
        bytes.clear();
    }
    // Buffers of silence before the first sample of sound; -1 while none came.
    int SilentBuffers() {
        std::lock_guard<std::mutex> g(lock);
        for (size_t k = 0; k < bytes.size(); ++k)
            if (bytes[k]) return int(k / BufferBytes);
        return -1;
    }
    void Stop() {
        stop.store(true);
        const char nothing[2] = {0, 0};
        if (write(fd, nothing, sizeof nothing) < 0) {}
        thread.join();
        close(fd);
        unlink(path.c_str());
    }
    static constexpr size_t BufferBytes = 512 * 2;
};

struct OffscreenWindow {
    std::unique_ptr<Frontend> fe;
    bool Open(const char* fifo) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        if (fifo) setenv("SDL_DISKAUDIOFILE", fifo, 1);
        ClockStartReal();
        fe = MakeWindowFrontend();
        return fe && fe->Open();
    }
    // Lets the window run, as the main loop's passes would, until `untilUs`.
    void RunUntil(long long untilUs) {
        while (ClockElapsedUs() < untilUs) {
            fe->Present();
            fe->Wait(untilUs);
        }
    }
};

void BM_ToneStart(benchmark::State& state) {
    ToneReader reader;
    OffscreenWindow w;
    if (!reader.Start() || !w.Open(reader.path.c_str())) {
        state.SkipWithError("no window or no FIFO for the disk audio driver");
        return;
    }
    double opens = 0, silent = 0;
    for (auto _ : state) {
        reader.Reset();
        const long long t0 = MonoNs();
        w.fe->Sound(3000);
        const double open = double(MonoNs() - t0) / 1e9;
        int before;
        while ((before = reader.SilentBuffers()) < 0 && MonoNs() - t0 < 2000000000LL)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (before < 0) {
            state.SkipWithError("the tone never came");
            break;
        }
        opens += open;
        silent += before;
        state.SetIterationTime(open + before * 512.0 / 48000);
        // The tone's length, then silence until the device has closed again.
        w.RunUntil(ClockElapsedUs() + 100000);
        w.fe->NoSound();
        w.RunUntil(ClockElapsedUs() + 100000);
    }
    state.counters["open_ms"] = benchmark::Counter(1000 * opens / double(state.iterations()));
    state.counters["silent_buffers"] =
        benchmark::Counter(silent / double(state.iterations()));
    w.fe->Close();
    reader.Stop();
}
BENCHMARK(BM_ToneStart)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_AnnouncedWake(benchmark::State& state) {
    OffscreenWindow w;
    if (!w.Open(nullptr)) {
        state.SkipWithError("no window");
        return;
    }
    unsigned char v = 0;
    for (auto _ : state) {
        // Just into a slot, its frame shown.
        w.RunUntil(ClockElapsedUs() + FrameUsToNextSlot(ClockTodUs()) + 1000);
        ScreenStore(0, 0, ++v);
        w.fe->Present();
        // The countdown's zero at the next hundredth, the middle of the slot: the pass
        // asks to sleep until that hundredth, which the frame limit alone would stretch to
        // the end of the slot.
        const long long moment = ClockElapsedUs() + (10000 - ClockTodUs() % 10000);
        IdleWakeBy(moment);
        while (ClockElapsedUs() < moment) w.fe->Wait(moment);
        state.SetIterationTime(double(ClockElapsedUs() - moment) / 1e6);
    }
    w.fe->Close();
}
BENCHMARK(BM_AnnouncedWake)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
