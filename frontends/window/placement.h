// Where the LCD lies in the window's drawable: its pixels, of which a high-density display
// has more than the window has points.
#pragma once
#include "machine/lcd.h"

struct Placement : LcdPlacement {
    int w = 0, h = 0;   // the drawable
};

inline Placement PlaceInDrawable(int w, int h) {
    Placement p;
    static_cast<LcdPlacement&>(p) = LcdPlace(w, h);
    p.w = w;
    p.h = h;
    return p;
}

// The window's bezel, a darker grey where the drawable is larger than the LCD.
constexpr unsigned char BezelRgb[3] = {0x3A, 0x3E, 0x38};
