// Screen-memory helpers for the window tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "machine/screen.h"
#include "kit/kit.h"

using Screen = std::vector<unsigned char>;

inline Screen TakeScreen() { return Screen(ScreenMem, ScreenMem + sizeof ScreenMem); }

inline void PutScreen(const Screen& s) {
    for (int y = 0; y < ScreenHeight; y++)
        for (int xb = 0; xb < ScreenStride; xb++) ScreenStore(y, xb, s[y * ScreenStride + xb]);
}

inline bool PixelOf(const Screen& s, int x, int y) {
    return s[y * ScreenStride + (x >> 3)] & (0x80 >> (x & 7));
}

// A busy screen, so that a pixel left wrong or put back wrong shows.
inline void FillNoise(unsigned seed) {
    unsigned v = seed * 2654435761u + 1;
    for (int y = 0; y < ScreenHeight; y++)
        for (int xb = 0; xb < ScreenStride; xb++) {
            v = v * 1103515245u + 12345u;
            ScreenStore(y, xb, (unsigned char)(v >> 16));
        }
}

// Where the glyphs of `text` put ink when written at (x, y) in `font`, alone on the screen.
inline Screen TextInk(int x, int y, int font, const char* text) {
    const Screen keep = TakeScreen();
    const SAVEDSTATE state = KitState;
    ScreenClear();
    SelectFont(font);
    SetColor(1);
    SetRule(0);
    WriteText(x, y, text);
    const Screen ink = TakeScreen();
    PutScreen(keep);
    KitState = state;
    return ink;
}

// The drawing state of a fresh kit, without opening any front end.
inline void FreshKitState() {
    KitStateSaved = 0;
    SetColor(1);
    SetRule(0);
    SetLineType(0xFFFF);
    SelectFont(0x0A0B);
    SetPos(0, 0);
    const unsigned char zero[8] = {};
    SetMask(zero);
}

// First differing pixel in the rectangle, as "(x, y)", or "" when they agree.
inline std::string FirstDiff(const Screen& a, const Screen& b, int x1 = 0, int y1 = 0,
                             int x2 = ScreenWidth - 1, int y2 = ScreenHeight - 1) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (PixelOf(a, x, y) != PixelOf(b, x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}
