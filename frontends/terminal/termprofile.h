// How to draw in the terminal at hand: its answers to the round of queries in, the way to
// draw out. One table holds what each terminal was seen to do with pictures; a terminal
// it does not know gets what is right in every terminal that speaks the protocol. Pure.
#pragma once

#include "frontends/terminal/termquery.h"

// How a sixel picture sent over an earlier one shows.
enum SixelOver {
    // Its unpainted pixels keep what was there: only the pixels that changed are sent.
    SIXEL_OVER_KEEPS,
    // It takes over every cell it touches, or paints its unpainted pixels in a colour of
    // its own: it covers whole cells, every pixel of the LCD in them painted.
    SIXEL_OVER_CELLS,
};

struct TermDrawing {
    TermPixels pixels = TP_NONE;
    // kitty: the picture is edited in place (a=f); else it goes whole every frame.
    bool kittyEdits = true;
    SixelOver sixelOver = SIXEL_OVER_CELLS;
    // Sixel colours as bytes (0-255, the form 3 of a colour definition), which the terminal
    // takes exactly, instead of whole percent.
    bool sixelBytes = false;
    // What one more sixel picture costs the terminal beyond its bytes, in pixels of a
    // picture's box: changes closer than this go as one picture. 0 where it is not known.
    long sixelPictureCost = 0;
    // The largest sixel picture the terminal takes, in pixels; 0 where it did not say.
    int maxWidth = 0, maxHeight = 0;
    // The table's name for the terminal, "" for one it does not know.
    const char* known = "";
};

// The way to draw for the mode the user chose and the terminal's answers. Chosen outright
// (kitty, sixel), a protocol is used as told, in the terminal's own way; automatic, the
// protocol the terminal draws best of those it offers, none where pixels are ruled out.
TermDrawing TermChooseDrawing(TermGraphics mode, const TermAnswers& a, bool ruledOut);
