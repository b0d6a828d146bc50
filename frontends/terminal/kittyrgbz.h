// A rectangle of LCD pixels as RGB bytes in the zlib format (kitty's f=24, o=z), deflated
// by a few lines of our own: the pixels have two colours, so copies are found in their
// bits, 64 pixels at a compare, and written with deflate's fixed codes. zlib packed a
// running frame's few digits as tightly but spent most of the frame building code trees.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal/lcdrects.h"

// The palette: background first, then ink, red, green and blue of each.
struct KittyColours {
    unsigned char back[3];
    unsigned char ink[3];
};

// The encoder's buffers, kept for a view's whole run.
struct KittyDeflate {
    std::vector<uint64_t> bits;   // the rectangle, one bit a pixel, row after row
    std::vector<int> chain;       // the pixel before each with the same bits ahead
};

// Appends the RGB bytes of the LCD pixels in `r` of `mem`, each as `scale` x `scale`
// pixels, as a zlib stream.
void KittyRgbZ(std::string& out, KittyDeflate* d, const unsigned char* mem, LcdRect r,
               int scale, const KittyColours& colours);
