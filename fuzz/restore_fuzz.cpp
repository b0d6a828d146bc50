// The restore at start-up on any lap file. Besides faults, it checks what the restore
// must leave: one lap per accepted piece, the newest laps in the list, every restored
// text a real time text and every restored time in range.
#include <cstring>
#include "fuzz/memfile.h"
#include "kit/kit.h"
#include "timer/lapline.h"
#include "timer/tikko.h"

using namespace tikko;

static bool InRange(const struct time& t) {
    return t.ti_hour <= 23 && t.ti_min <= 59 && t.ti_sec <= 59 && t.ti_hund <= 99;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file;
    file.Put(data, size);
    filnam = file.path;

    // The fresh state that ResetWatch leaves, without a clock.
    struct time fresh = {1, 2, 3, 4};
    t0 = t1 = lap = lap2 = fresh;
    laps = 1;
    std::memset(lplist, 0, sizeof lplist);
    std::memset(rlist, 0, sizeof rlist);
    KitStateSaved = 0;
    SetColor(1);

    ReadWatch();

    std::vector<std::string> accepted;
    for (const std::string& p : TextPieces(data, size, LapReadLimit))
        if (LapLineOk(p.c_str())) accepted.push_back(p.c_str());

    FUZZ_CHECK(laps == 1 + (int)accepted.size());
    if (accepted.empty()) {
        FUZZ_CHECK(std::memcmp(&t1, &fresh, sizeof fresh) == 0);
        FUZZ_CHECK(lplist[1][0] == 0);
        return 0;
    }
    for (int k = 1; k <= 6 && k <= (int)accepted.size(); ++k) {
        const std::string& line = accepted[accepted.size() - k];
        FUZZ_CHECK(std::strlen(lplist[k]) == 11 && std::strlen(rlist[k]) == 11);
        FUZZ_CHECK(line.compare(0, 11, lplist[k]) == 0);
        FUZZ_CHECK(line.compare(12, 11, rlist[k]) == 0);
    }
    FUZZ_CHECK(t0.ti_hour == 0 && t0.ti_min == 0 && t0.ti_sec == 0 && t0.ti_hund == 0);
    FUZZ_CHECK(InRange(t1) && InRange(lap) && InRange(lap2));
    FUZZ_CHECK(std::memcmp(&t1, &lap, sizeof lap) == 0);
    return 0;
}
