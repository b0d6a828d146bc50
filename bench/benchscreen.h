// What the benchmarks share: a front end that shows nothing, the start-up screen, a running
// watch's passes, and long lap files.
#pragma once
#include <cstdio>
#include <string>

#include "kit/kit.h"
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

// The start-up screen with the watch running in its second lap at 9:12:00.00, after a
// 30-minute last lap (the countdown stays positive); set once per process, so that the
// passes of repeated runs go on changing the screen.
inline void RunningScreen(int laps = 2) {
    static bool done = false;
    if (done) return;
    done = true;
    StartScreen();
    SetColor(KIT_INK);
    tikko::t0 = tikko::lap = tikko::now = {12, 9, 0, 0};
    tikko::lap2 = {30, 0, 0, 0};
    tikko::laps = laps;
    tikko::neg_lap = 0;
    tikko::beep = 0;
}

inline void NextHundredth(struct time* t) {
    if (++t->ti_hund < 100) return;
    t->ti_hund = 0;
    if (++t->ti_sec < 60) return;
    t->ti_sec = 0;
    if (++t->ti_min < 60) return;
    t->ti_min = 0;
    t->ti_hour = (unsigned char)((t->ti_hour + 1) % 24);
}

// One pass of the main loop while the watch runs, a hundredth after the last: total, lap
// and countdown.
inline void RunningPass() {
    NextHundredth(&tikko::now);
    tikko::PrintTime(430, 36, &tikko::t0, &tikko::now);
    tikko::PrintTime(30, 75, &tikko::lap, &tikko::now);
    tikko::PrintDeltaTime(430, 75, &tikko::lap2, &tikko::lap, &tikko::now);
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
