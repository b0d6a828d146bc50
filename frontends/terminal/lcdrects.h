// Where the LCD changed: the rectangles of pixels in which two screens (laid out as screen
// memory) differ, for views that send pictures and want to send little.
#pragma once
#include <vector>

#include "machine/screen.h"

struct LcdRect {
    int x = 0, y = 0, w = 0, h = 0;   // LCD pixels
};

// Rectangles that together hold every pixel where `now` and `shown` differ, none
// overlapping another. Two are joined when the pixels that joining adds are fewer than
// `overhead`, what one more rectangle costs the encoder in pixels' worth of output. Only
// rows `firstRow` up to `endRow` are looked at: the caller knows the others are alike.
void LcdChangedRects(const unsigned char* now, const unsigned char* shown, long overhead,
                     std::vector<LcdRect>* rects, int firstRow = 0,
                     int endRow = ScreenHeight);
