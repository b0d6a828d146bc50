// Screen memory as braille characters (U+2800 block): one character shows 2 x 4 dots.
// Pure functions over a 640 x 200 one-bit image laid out as the screen memory is.
#pragma once

// Full size: one dot a pixel, 320 x 50 characters.
constexpr int BrailleFullCols = 320;
constexpr int BrailleFullRows = 50;
// Half size: one dot for each 2 x 2 pixels, 160 x 25 characters. A block of mixed pixels
// takes the colour that is scarce around it, so thin lines keep their colour either way.
constexpr int BrailleHalfCols = 160;
constexpr int BrailleHalfRows = 25;

// The dot bits of one character: bit 0 to 7 are braille dots 1 to 8.
unsigned char BrailleCellFull(const unsigned char* mem, int col, int row);
unsigned char BrailleCellHalf(const unsigned char* mem, int col, int row);

// One row of characters, BrailleFullCols or BrailleHalfCols dot patterns.
void BrailleRowFull(const unsigned char* mem, int row, unsigned char* out);
void BrailleRowHalf(const unsigned char* mem, int row, unsigned char* out);

// Pixel rows that character row `row` shows: [*first, *first + *count).
void BraillePixelRows(bool half, int row, int* first, int* count);

inline wchar_t BrailleChar(unsigned char dots) {
    return (wchar_t)(0x2800 + dots);
}
