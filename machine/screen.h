// Screen memory: the palmtop's 640 x 200 one-bit LCD, one bit a pixel, high bit leftmost.
// The kit writes it, front ends only read it.
#pragma once

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 200;
constexpr int ScreenStride = ScreenWidth / 8;

extern unsigned char ScreenMem[ScreenHeight * ScreenStride];

// Every change that sets or clears a pixel bumps the version of its row and of the screen;
// a write that changes no pixel changes nothing.
extern unsigned long ScreenVersion;
extern unsigned long ScreenRowVersion[ScreenHeight];

inline bool ScreenPixel(int x, int y) {
    return ScreenMem[y * ScreenStride + (x >> 3)] & (0x80 >> (x & 7));
}

// Stores a byte of row y; records the change only when the byte differs.
inline void ScreenStore(int y, int xbyte, unsigned char value) {
    unsigned char& b = ScreenMem[y * ScreenStride + xbyte];
    if (b != value) {
        b = value;
        ScreenRowVersion[y] = ++ScreenVersion;
    }
}

void ScreenClear();
