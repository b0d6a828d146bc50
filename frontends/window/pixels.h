// Window pixels that the LCD is drawn into: a surface of SDL's or an image of the X
// server's, rows of one to four bytes a pixel, and the colours as those bytes hold them.
#pragma once
#include <SDL.h>

struct WindowPixels {
    Uint8* pixels = nullptr;
    int pitch = 0, w = 0, h = 0, bpp = 0;
    Uint32 ink = 0, back = 0, bezel = 0;
};
