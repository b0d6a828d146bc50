// The LCD as every front end that shows it in colour shows it, and where it lies in an
// area of pixels (a window, a terminal's text area).
#pragma once
#include <algorithm>

#include "machine/screen.h"

// A grey-green LCD with dark ink, as red, green and blue.
constexpr unsigned char LcdInk[3] = {0x1C, 0x24, 0x1C};
constexpr unsigned char LcdBack[3] = {0x9E, 0xAD, 0x8E};

// The LCD at `scale` area pixels a side for each LCD pixel, its top left at x, y.
struct LcdPlacement {
    int scale = 1;
    int x = 0, y = 0;
};

// In an area of w x h pixels, centred: at a given scale, or at the largest whole scale that
// fits. An area smaller
// than the LCD still shows it at scale 1, cut at the edges (x or y below 0).
constexpr LcdPlacement LcdPlaceAt(int w, int h, int scale) {
    LcdPlacement p;
    p.scale = scale;
    p.x = (w - ScreenWidth * p.scale) / 2;
    p.y = (h - ScreenHeight * p.scale) / 2;
    return p;
}
constexpr LcdPlacement LcdPlace(int w, int h) {
    return LcdPlaceAt(w, h, std::max(1, std::min(w / ScreenWidth, h / ScreenHeight)));
}
