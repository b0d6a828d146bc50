// The LCD drawn into the window's own surface by the processor and handed to the display
// a rectangle at a time: the running watch changes three small fields, a few thousand
// window pixels, and only those are drawn.
#pragma once
#include <SDL.h>

#include "frontends/window/placement.h"
#include "machine/screen.h"

class SurfaceBlitter {
public:
    // Draws what changed in screen memory since the last call into the window's surface,
    // or all of it and the bezel (`all`, or a surface of another size); `shown` is where
    // the LCD lies, kept from call to call.
    void Draw(SDL_Window* window, bool all, Placement* shown);

private:
    // What the surface shows: each byte, and each row's version.
    unsigned char shownMem[ScreenHeight * ScreenStride] = {};
    unsigned long shownRowVersion[ScreenHeight] = {};
};
