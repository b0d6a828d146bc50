// LCD pixels as a two-colour sixel image. Pure: screen memory in, terminal text out.
#pragma once
#include <string>

// The two colours, red, green and blue in bytes; a definition gives them in whole percent
// (the nearest), or as bytes where the terminal takes that form.
struct SixelColours {
    unsigned char back[3];
    unsigned char ink[3];
    bool bytes = false;
};

// A box of terminal pixels, its corner (x, y) counted from the LCD's top left corner in
// the terminal: it may reach past the LCD, where the image paints nothing.
struct SixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};

// Appends a sixel image (DCS ... ST) of the terminal pixels in `box`, the LCD drawn with
// `scale` x `scale` terminal pixels for each of its pixels; the image starts where the
// cursor is. Pixels it does not paint keep what the terminal shows there: those past the
// LCD, and with `shown` given every pixel that `mem` and `shown` agree on. The image ends
// without a graphics new line, which could scroll.
void SixelImage(std::string& out, const unsigned char* mem, const unsigned char* shown,
                SixelBox box, int scale, const SixelColours& colours);
