// Pop-up windows: a cleared box with border, caption bar and shadow, over a saved screen area.
#include "win/kitwin.h"

#include <cstring>

#include "machine/screen.h"
#include "kit/kit.h"

const unsigned char ShadowMask[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

static void ShrinkClientArea(KITWIN* pWin, short Amount) {
    pWin->PosX += Amount;
    pWin->PosY += Amount;
    pWin->Width -= 2 * Amount;
    pWin->Depth -= 2 * Amount;
}

// Saves the window's area, shadow included, as far as it lies on the screen. The block keeps
// the size of the whole area; a rectangle given backwards wraps that size, so the block is
// never smaller than what GetImg is about to write.
static void SaveUnder(KITWIN* pWin) {
    unsigned short horlen = pWin->x2 - pWin->x1 + 1;
    unsigned short verlen = pWin->y2 - pWin->y1 + 1;
    if (pWin->Style & WIN_SHADOW) {
        horlen += 6;
        verlen += 4;
    }
    const unsigned short rowlen = (unsigned short)(horlen + 7) / 8;
    const unsigned short buflen = rowlen * verlen + 8;

    int right = pWin->x1 + horlen - 1;
    int bottom = pWin->y1 + verlen - 1;
    if (right >= ScreenWidth - 1) right = ScreenWidth - 1;
    if (bottom >= ScreenHeight - 1) bottom = ScreenHeight - 1;
    const bool onScreen = right >= pWin->x1 && bottom >= pWin->y1;
    const unsigned need = onScreen ? ImgSize(pWin->x1, pWin->y1, right, bottom) : sizeof(IMGHDR);

    pWin->Buffer = KitMalloc(need > buflen ? need : buflen);
    if (!pWin->Buffer) FatalExit("Out of memory", 1);
    if (onScreen) {
        GetImg(pWin->x1, pWin->y1, right, bottom, pWin->Buffer);
    } else {
        // Nothing of it is on the screen: an empty image, so that closing puts back nothing.
        const unsigned char empty[sizeof(IMGHDR)] = {1, 0, 1, 0, 0, 0, 0, 0};
        std::memcpy(pWin->Buffer, empty, sizeof empty);
    }
}

KITWIN* OpenWin(unsigned short Style, short x1, short y1, short x2, short y2, const char* Caption) {
    KitStateBracket bracket;

    KITWIN* pWin = static_cast<KITWIN*>(KitMalloc(sizeof(KITWIN)));
    if (!pWin) return nullptr;

    pWin->Buffer = nullptr;
    pWin->Style = Style;
    pWin->Font = (Style & WIN_SMALLCAPTION) ? FONT_8X8 : FONT_10X11;
    pWin->x1 = x1;
    pWin->y1 = y1;
    pWin->x2 = x2;
    pWin->y2 = y2;
    pWin->PosX = x1;
    pWin->PosY = y1;
    pWin->Width = x2 - x1 + 1;
    pWin->Depth = y2 - y1 + 1;

    if (Style & WIN_SAVEUNDER) SaveUnder(pWin);

    SetMask(ShadowMask);
    SetRule(RULE_REPLACE);

    if (Style & WIN_SHADOW) {
        // Cleared first, so the checkerboard shows whatever lay beneath as background; the
        // bottom band's first column stays clear.
        SetColor(KIT_BACK);
        Rectangle(x2 + 1, y1 + 4, x2 + 6, y2 + 4, FILL_SOLID);
        Rectangle(x1 + 5, y2 + 1, x2 + 6, y2 + 4, FILL_SOLID);
        SetColor(KIT_INK);
        Rectangle(x2 + 1, y1 + 4, x2 + 6, y2 + 4, FILL_MASK);
        Rectangle(x1 + 6, y2 + 1, x2 + 6, y2 + 4, FILL_MASK);
    }

    SetColor(KIT_BACK);
    Rectangle(x1, y1, x2, y2, FILL_SOLID);

    const short b = Style & WIN_BORDER;
    SetColor(KIT_INK);
    for (short n = b - 1; n >= 0; n--) Rectangle(x1 + n, y1 + n, x2 - n, y2 - n, FILL_OUTLINE);

    ShrinkClientArea(pWin, b);

    if (Caption) {
        const short FntWidth = pWin->Font >> 8;
        const short FntDepth = pWin->Font & 0xFF;
        short TotDepth = FntDepth + 1;
        if (b > TotDepth) TotDepth = b;
        SelectFont(pWin->Font);
        Rectangle(x1, y1, x2, y1 + TotDepth - 1, FILL_SOLID);
        pWin->PosY = y1 + TotDepth;
        pWin->Depth -= TotDepth - b;
        SetRule(RULE_XOR);
        const unsigned short room =
            (unsigned short)((x2 - x1) - (short)std::strlen(Caption) * FntWidth);
        WriteText((short)(x1 + (room >> 1)), y1 + (TotDepth - FntDepth) / 2 + 1, Caption);
    }

    return pWin;
}

void CloseWin(KITWIN* pWin) {
    if (!pWin) return;
    if (pWin->Style & WIN_SAVEUNDER) {
        PutImg(pWin->x1, pWin->y1, RULE_REPLACE, pWin->Buffer);
        KitFree(pWin->Buffer);
    }
    KitFree(pWin);
}
