// LCD pixels for the kitty graphics protocol, base64 in application commands of at most
// 4096 characters each. Large pictures go as a one-bit palette PNG (f=100), small ones as
// RGB in the zlib format (f=24, o=z, kittyrgbz): a PNG's own chunks are some 80 bytes,
// three times what the few digits of a running watch's frame need. Pure: screen memory
// in, text out.
#pragma once
#include <string>

#include "frontends/terminal/kittyrgbz.h"
#include "frontends/terminal/lcdrects.h"

// Appends the PNG of the LCD pixels in `r` of `mem`, each as `scale` x `scale` pixels.
void KittyPng(std::string& out, const unsigned char* mem, LcdRect r, int scale,
              const KittyColours& colours);

// Whether a rectangle of this many pixels (scaled) goes smaller as RGB (KittyRgbZ) than
// as PNG.
bool KittyRgbZSmaller(long pixels);

// Appends one graphics command with `data` as its payload: `keys` (without q and m) go in
// the first part, `q` in every part, and a frame's later parts say a=f as the protocol
// asks.
void KittyCommand(std::string& out, const std::string& keys, int q, bool frame,
                  const std::string& data);
