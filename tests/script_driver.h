// A stand-in for the timer's main loop, to drive the script front end in-process: each
// pass reads the key that waits, if any, through the kit, else idles.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machine/clock.h"
#include "frontends/script/headless.h"
#include "machine/frontend.h"
#include "machine/idle.h"
#include "machine/keybuf.h"
#include "frontends/script/script.h"
#include "machine/stop.h"
#include "kit/kit.h"
#include "tests/tempdir.h"

// The epoch time of a local date and time, as a script's clock line names it.
inline time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
    struct tm tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

struct KeyRead {
    long long hund;   // hundredths since the start when the key was read
    unsigned short key;
    bool operator==(const KeyRead&) const = default;
};

struct ScriptRun {
    std::vector<KeyRead> keys;
    std::vector<long long> passes;   // the hundredths in which the loop made a pass, rising
    bool PassIn(long long hund) const {
        return std::binary_search(passes.begin(), passes.end(), hund);
    }
};

inline std::ostream& operator<<(std::ostream& os, const KeyRead& k) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%lld, 0x%04X}", k.hund, k.key);
    return os << buf;
}

// The script front end that a test set, kept until the next one replaces it, since the
// kit may still close it after the run.
inline void SetScriptFrontend(const Script& s) {
    static std::unique_ptr<Frontend> fe;
    std::unique_ptr<Frontend> next = MakeScriptFrontend(s);
    SetFrontend(next.get());
    fe = std::move(next);
}

// Starts the clock as the command line does, then loops until the script is over.
// `onKey` plays the program's part for each key it reads.
inline ScriptRun DriveScript(const Script& s,
                             const std::function<void(unsigned short)>& onKey = nullptr) {
    ClockStartVirtual(s.start, s.start_hund);
    KeyClear();
    SetScriptFrontend(s);
    ScriptRun run;
    for (long long guard = 0; guard < 100000000; guard++) {
        long long before = ClockElapsedUs();
        if (run.passes.empty() || run.passes.back() != before / 10000)
            run.passes.push_back(before / 10000);
        if (KeyWaiting()) {
            unsigned short key = GetKey();
            run.keys.push_back({ClockElapsedUs() / 10000, key});
            if (onKey) onKey(key);
            continue;
        }
        IdlePass();
        // Only the end of the script leaves the loop with no key and no time gone by.
        if (!KeyAvailable() && ClockElapsedUs() == before) {
            EXPECT_EQ(StopRequest(), STOP_SWITCH_OFF);
            return run;
        }
    }
    ADD_FAILURE() << "the script never ended";
    return run;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
