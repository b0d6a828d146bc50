// The About window: the title in the caption, five centred lines of credits.
#include "timer/about.h"

#include "kit/kit.h"
#include "timer/tikko.h"
#include "win/wintext.h"

const char* const AboutText[AboutLineCount] = {
    "Tikko " TIKKO_VERSION " for Linux (c) " TIKKO_YEAR " the Tikko developers",
    "Questions and reports: see the README file",
    "Thanks to everyone who asked for this program",
    "Every split is kept in the lap file.",
    "Tikko kit for Linux (c) " TIKKO_YEAR " the Tikko developers",
};

namespace {

const short AboutDy[AboutLineCount] = {5, 15, 30, 40, 55};
// The second pair is centred 10 pixels left of the client area's middle.
const short AboutW[AboutLineCount] = {537, 537, 537, 517, 517};

}  // namespace

short AboutOffset(short W, const char* text) {
    return (short)((short)(W - TextExt(FONT_10X11, text)) / 2);
}

namespace tikko {

// Drawn with what OpenWin leaves: the caption's font, exclusive-or and ink, so the lines
// come out dark on the cleared client area.
void DisplayAbout() {
    pWin = OpenWin(PopUpStyle, 50, 100, 590, 184, Title);
    if (pWin)
        for (int n = 0; n < AboutLineCount; n++)
            WinText(pWin, AboutOffset(AboutW[n], AboutText[n]), AboutDy[n], AboutText[n]);
    win = ABOUT_WINDOW;
}

}  // namespace tikko
