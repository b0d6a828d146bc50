// What the benchmarks share: a front end that shows nothing, the start-up screen, and long
// lap files.
#pragma once
#include <cstdio>
#include <string>

#include "machine/frontend.h"
#include "timer/tikko.h"

struct QuietFrontend : Frontend {
    bool Open() override { return true; }
    void Close() override {}
    void Present() override {}
    void Wait(long long) override {}
    void Sound(unsigned) override {}
    void NoSound() override {}
};

// The main screen as the program starts with no lap file; drawn once per process.
inline void StartScreen() {
    static QuietFrontend quiet;
    static bool done = false;
    if (done) return;
    done = true;
    SetFrontend(&quiet);
    tikko::win = tikko::NO_WINDOW;
    tikko::filnam = "/nonexistent/TIKKO.DAT";
    tikko::InitWatch();
    tikko::ResetWatch();
    tikko::ReadWatch();
}

// Writes a lap file of `lines` laps of 1.00 to 50.99 seconds, totals their sums.
inline void WriteLapFile(const std::string& path, long lines) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    long total = 0;
    for (long k = 1; k <= lines; k++) {
        const long lap = 100 + k % 5000;
        total = (total + lap) % 8640000;
        std::fprintf(f, "%2ld:%02ld:%02ld.%02ld %2ld:%02ld:%02ld.%02ld\r\n", lap / 360000,
                     lap / 6000 % 60, lap / 100 % 60, lap % 100, total / 360000,
                     total / 6000 % 60, total / 100 % 60, total % 100);
    }
    std::fclose(f);
}
