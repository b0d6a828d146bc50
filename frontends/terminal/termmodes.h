// The terminal's input modes: mouse reports, presses and releases in the SGR encoding (in
// cells, or in pixels where a view draws pixels and the terminal says it can), no motion,
// so that the terminal keeps Shift with the mouse for its own selection; and bracketed
// paste, so that a paste is told from keys. On while the front end is open, off again on
// every way out; and where a reported press lies on the LCD.
#pragma once
#include <string>

#include "frontends/terminal/termreader.h"
#include "frontends/terminal/view.h"

struct TermInputModes {
    bool pixelMouse = false;   // reports in pixels asked for
};

void TermModesOn(TermInputModes* m, std::string& out);
// The same text every time, so that the crash handler's copy is right too.
void TermModesOff(std::string& out);
// Reports in pixels for a view that can tell which LCD pixel a pixel of the text area
// shows, in cells for the others. True when it asked the terminal whether it can, so
// that its answer (a TR_PIXEL_MOUSE reply) is awaited; a mode turned off forgets the
// answer to it.
bool TermModesFollowView(TermInputModes* m, const TermView* view, const TermSize& size,
                         TermAnswers* answers, std::string& out);
// The LCD pixel a press lies on; false where it lies outside the LCD.
bool TermPressOnLcd(const TermInputModes& m, const TermView* view, const TermToken& press,
                    int* x, int* y);
