// The sign that laps are not being saved, and the tone that goes with its coming: shown
// from the first lap that cannot be written (or from the start of a held series) until
// every lap is written. The tone does not hold the watch up: the main loop ends it.
#include <cstring>
#include <string>
#include "kit/kit.h"
#include "machine/clock.h"
#include "machine/speaker.h"
#include "timer/layout.h"
#include "timer/pending.h"
#include "timer/savesign.h"

namespace tikko {

static bool SignShown = false;
static long long ToneEndsUs = -1;
constexpr long long ToneUs = 100000;

void ShowSaveState() {
    const bool unsaved = LapsUnsaved();
    if (unsaved == SignShown) return;
    SignShown = unsaved;
    if (unsaved) {
        // Colour 0 under opaque cells: light letters on dark cells, like the top line.
        SetColor(KIT_BACK);
        TextOut(UnsavedSignPos.x, UnsavedSignPos.y, RULE_TEXT, FONT_10X11, UnsavedSign);
        SetColor(KIT_INK);
        sound(3000);
        ToneEndsUs = ClockElapsedUs() + ToneUs;
    } else {
        const std::string blank(std::strlen(UnsavedSign), ' ');
        TextOut(UnsavedSignPos.x, UnsavedSignPos.y, RULE_TEXT, FONT_10X11, blank.c_str());
    }
}

void UnsavedTonePass(bool end) {
    if (ToneEndsUs < 0 || (!end && ClockElapsedUs() < ToneEndsUs)) return;
    ToneEndsUs = -1;
    nosound();
}

}  // namespace tikko
