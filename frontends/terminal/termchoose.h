// What the terminal offers, found again at start and after each resize, and the view that
// shows the LCD in it; where none fits, a line that says which sizes are needed.
#pragma once
#include <string>

#include "frontends/terminal/graphics_mode.h"
#include "frontends/terminal/termreplies.h"
#include "frontends/terminal/view.h"

// The size in cells (TermDescSize) and, where the window size or the answers
// tell it credibly, in pixels.
TermSize TermReadSize(const TermAnswers& a);

// The views the terminal front end chooses from, each made once, and what they draw with.
struct TermViews {
    TermLook look;
    std::unique_ptr<TermView> kitty, sixel, braille, text;

    explicit TermViews(bool halfBraille);
    TermViews(const TermViews&) = delete;   // the views refer to `look`
    TermViews& operator=(const TermViews&) = delete;
};

// Pixels where the terminal draws them and the LCD fits; else the braille, else the
// text; the text first when the user chose it. Null when none fits. `kittyRefusals`:
// twice refused, kitty's pictures are out.
TermView* TermChooseView(TermViews* views, TermGraphics mode, const TermAnswers& a,
                         bool pixelsRuledOut, int kittyRefusals, const TermSize& size);

// The size message, for a cleared screen of that size.
void TermDrawSizeMessage(std::string& out, const TermLook& look, const TermSize& size);
