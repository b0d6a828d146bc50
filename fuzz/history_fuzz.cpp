// The history window on any lap file and any run of paging keys: the count at opening,
// the bounds of the top row, and rows that never draw outside the client area.
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz/memfile.h"
#include "higraph/showkeys.h"
#include "machine/keynames.h"
#include "machine/screen.h"
#include "kit/kit.h"
#include "timer/lapline.h"
#include "timer/tikko.h"

using namespace tikko;

namespace {

constexpr int ClientX1 = 12, ClientY1 = 24, ClientX2 = 628, ClientY2 = 182;

const unsigned short Keys[] = {KEY_UP,  KEY_DOWN, KEY_LEFT,  KEY_RIGHT, KEY_F9,
                               KEY_F10, KEY_PLUS, KEY_MINUS, KEY_SPACE, KEY_F3};

// Not traced: the harness's own pixel loop would cost more than the code under test.
__attribute__((no_sanitize("coverage"))) bool OutsideClientUnchanged(
    const unsigned char* before) {
    static unsigned char outside[ScreenStride];
    static bool masked = false;
    if (!masked) {
        for (int x = 0; x < ScreenWidth; ++x)
            if (x < ClientX1 || x > ClientX2) outside[x / 8] |= (unsigned char)(0x80 >> (x % 8));
        masked = true;
    }
    for (int y = 0; y < ScreenHeight; ++y) {
        const unsigned char* a = before + y * ScreenStride;
        const unsigned char* b = ScreenMem + y * ScreenStride;
        const bool rowOutside = y < ClientY1 || y > ClientY2;
        for (int xb = 0; xb < ScreenStride; ++xb)
            if ((a[xb] ^ b[xb]) & (rowOutside ? 0xFF : outside[xb])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file;
    FuzzedDataProvider in(data, size);
    std::vector<unsigned short> keys;
    const int steps = in.ConsumeIntegralInRange(0, 12);
    for (int k = 0; k < steps; ++k) keys.push_back(Keys[in.ConsumeIntegralInRange(0, 9)]);
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    file.Put(bytes.data(), bytes.size());
    filnam = file.path;

    KitStateSaved = 0;
    SetColor(1);
    SetRule(0);
    SelectFont(FONT_10X11);
    win = NO_WINDOW;
    pWin = nullptr;
    hcur = -7;   // left from an earlier opening

    ShowHistory();
    FUZZ_CHECK(win == 2 && pWin != nullptr);
    const int count = (int)TextPieces(bytes.data(), bytes.size(), LapReadLimit).size();
    FUZZ_CHECK(hlin == count);

    static unsigned char before[sizeof ScreenMem];
    for (unsigned short key : keys) {
        std::memcpy(before, ScreenMem, sizeof ScreenMem);
        HistoryKey(key);
        SetColor(1);
        FUZZ_CHECK(win == 2);
        if (hlin > 0 && hlin < 10) FUZZ_CHECK(hcur == hlin);
        if (hlin >= 10) FUZZ_CHECK(hcur >= 10 && hcur <= hlin);
        FUZZ_CHECK(OutsideClientUnchanged(before));
    }
    HistoryKey(KEY_ESC);
    FUZZ_CHECK(win == 0);
    return 0;
}
