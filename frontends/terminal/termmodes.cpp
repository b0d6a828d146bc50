/*
 * Builds the text that switches mouse reports and bracketed paste on and off, and finds the LCD
 * pixel under a press. TermModesOn starts with pixelMouse cleared; TermModesFollowView then sends
 * a change only when the view's need for pixels differs from that flag, which TermPressOnLcd reads
 * too.
 */
#include "frontends/terminal/termmodes.h"

namespace {

constexpr const char ModesOn[] = "\x1b[?1000h\x1b[?1006h\x1b[?2004h";
constexpr const char ModesOff[] = "\x1b[?2004l\x1b[?1016l\x1b[?1006l\x1b[?1000l";
constexpr const char PixelMouseOn[] = "\x1b[?1016h\x1b[?1016$p";   // with the query
constexpr const char PixelMouseOff[] = "\x1b[?1016l";

}  // namespace

void TermModesOn(TermInputModes* m, std::string& out) {
    out += ModesOn;
    m->pixelMouse = false;
}

void TermModesOff(std::string& out) {
    out += ModesOff;
}

// The middle of the text area is on the LCD in every view that draws pixels.
bool TermModesFollowView(TermInputModes* m, const TermView* view, const TermSize& size,
                         TermAnswers* answers, std::string& out) {
    int x, y;
    const bool pixels = view && size.pxWidth > 0 &&
                        view->PixelToLcd(size.pxWidth / 2, size.pxHeight / 2, &x, &y);
    if (pixels && !m->pixelMouse) {
        out += PixelMouseOn;
        m->pixelMouse = true;
        return true;
    }
    if (!pixels && m->pixelMouse) {
        out += PixelMouseOff;
        m->pixelMouse = false;
        // A stale 1 would make the reader go on marking presses as pixels once reports are back in
        // cells.
        answers->pixelMouse = -1;
    }
    return false;
}

bool TermPressOnLcd(const TermInputModes& m, const TermView* view, const TermToken& press,
                    int* x, int* y) {
    if (!view) return false;
    // Until the terminal has confirmed pixel reports, a press is read as cells. Reports count from
    // 1 and the view from 0, so 1;1 becomes 0, 0.
    return m.pixelMouse && press.pixels ? view->PixelToLcd(press.x - 1, press.y - 1, x, y)
                                        : view->CellToLcd(press.x - 1, press.y - 1, x, y);
}
