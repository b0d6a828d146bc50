// The one place where the drawing rules meet screen memory. Every primitive goes through it.
#pragma once

// Combines part of one screen byte with the colour in force: `mask` says which pixels are
// touched, `ink` which of those carry the drawing (a glyph's or pattern's set bits).
// Rule 3 inverts ink pixels when the colour is 1; rule 8 paints ink pixels in the colour and
// the rest of the mask in the other colour; every other rule paints ink pixels only.
void PlotByte(int y, int xbyte, unsigned char mask, unsigned char ink, int rule);

// Pixels x0..x1 of row y whose bit is set in `pattern` (screen-aligned: bit x mod 8, high bit
// leftmost), clipped to the screen.
void PlotSpan(int y, int x0, int x1, unsigned char pattern, int rule);

// `width` pixels (at most 24) from x on row y: `bits` holds them left-aligned in its top
// `width` bits of 24. Clipped to the screen.
void PlotBits(int y, int x, unsigned long bits, int width, int rule);

// Bytes xbyte.. of row y, n of them, each combined as PlotByte combines one; the row's
// version moves once when any changed. Clipped to the screen.
void PlotRow(int y, int xbyte, const unsigned char* mask, const unsigned char* ink, int n,
             int rule);

// The rule lines and fills use: text-in-cells draws them as replace.
int ShapeRule();
