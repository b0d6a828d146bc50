// The round of queries at start: what the terminal can draw and how large its cells are in
// pixels, and what the program makes of the answers. Pure: the input reader takes the
// replies out of the input (termreader.h, termreplies.h), so that every terminal's
// answers can be checked byte by byte.
#pragma once

#include "frontends/terminal/graphics_mode.h"
#include "frontends/terminal/termreplies.h"

// The queries, in the order the terminal answers them, the device attributes last: every
// terminal answers those, so their reply ends the round.
const char* TermQueryText();

// The kitty graphics query's image id, which its reply names.
constexpr int TermQueryImageId = 31;

// The pixel protocol to draw with, or none (braille or text).
enum TermPixels { TP_NONE, TP_KITTY, TP_SIXEL };

// Whether the place the program runs in rules pixels out, from the environment: inside
// tmux or screen (their pixel sizes are made up, and they pass no pictures on) or on the
// Linux console (no pictures at all, and no sense of the queries).
bool TermPixelsRuledOut(const char* tmux, const char* sty, const char* term);

// Whether the round of queries is worth sending at all.
bool TermQueryWanted(TermGraphics mode, bool ruledOut);

// The protocol for a mode and the terminal's answers. Chosen outright (kitty, sixel), a
// protocol is used as told; automatic, sixel before kitty, and none where ruled out.
TermPixels TermChoosePixels(TermGraphics mode, const TermAnswers& a, bool ruledOut);

// The terminal's cells in pixels, from the window size (TIOCGWINSZ: cells and pixels, the
// pixels 0 where not known) or else from the answers. False unless the result is credible.
bool TermCellPixels(int cols, int rows, int wsXPixel, int wsYPixel, const TermAnswers& a,
                    int* cellWidth, int* cellHeight);
