// Pop-up windows that save the screen beneath them and give it back when they close.
#pragma once

struct KITWIN {
    void* Buffer;            // saved screen area (IMGHDR and rows); only with style bit 0x40
    unsigned short Style;
    unsigned short Font;     // caption font
    short x1, y1, x2, y2;    // outer rectangle; the shadow lies outside it
    short PosX, PosY;        // top left of the client area
    short Width, Depth;      // client area size
};

enum {
    WIN_BORDER = 0x0F,   // border width in pixels
    WIN_SHADOW = 0x10,
    WIN_SMALLCAPTION = 0x20,
    WIN_SAVEUNDER = 0x40,
};

extern const unsigned char ShadowMask[8];

KITWIN* OpenWin(unsigned short Style, short x1, short y1, short x2, short y2, const char* Caption);
void CloseWin(KITWIN* pWin);
