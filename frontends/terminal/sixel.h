// LCD pixels as a two-colour sixel image. Pure: screen memory in, terminal text out.
#pragma once
#include <string>

#include "frontends/terminal/lcdrects.h"

// The two colours in percent of red, green and blue, as sixel gives them.
struct SixelColours {
    int back[3];
    int ink[3];
};

// Appends a sixel image (DCS ... ST) of the LCD pixels in `r` of `mem`, each drawn as
// `scale` x `scale` terminal pixels, `padX` and `padY` pixels right of and below the top
// left corner of the cursor's cell. Pixels the image does not paint keep what the terminal
// shows there: the padding, and with `shown` given every pixel that `mem` and `shown`
// agree on. The image ends without a graphics new line, which could scroll.
void SixelImage(std::string& out, const unsigned char* mem, const unsigned char* shown,
                LcdRect r, int scale, int padX, int padY, const SixelColours& colours);
