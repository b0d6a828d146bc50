// The LCD drawn into window pixels by the processor, handed to the display a rectangle at
// a time: the running watch changes three small fields, a few thousand window pixels, and
// only those are drawn.
#pragma once
#include <SDL.h>

#include "frontends/window/pixels.h"
#include "frontends/window/placement.h"
#include "machine/screen.h"

class LcdBlitter {
public:
    // Beyond so many rectangles a frame, the changed rows go as one.
    static constexpr int MostRects = 64;

    // Draws what changed in screen memory since the last call into `px`, or all of it and
    // the bezel (`all`, or pixels of another size); `shown` is where the LCD lies, kept
    // from call to call. Returns how many rectangles of `rects` hold what was drawn.
    int Draw(const WindowPixels& px, bool all, Placement* shown, SDL_Rect rects[MostRects]);

private:
    // What the pixels show: each byte, and each row's version.
    unsigned char shownMem[ScreenHeight * ScreenStride] = {};
    unsigned long shownRowVersion[ScreenHeight] = {};
};
