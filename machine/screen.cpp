/*
 * Clears through ScreenStore rather than in bulk, so that only rows that held ink get a new
 * version.
 */
#include <cstring>
#include "machine/screen.h"
#include "machine/cells.h"

unsigned char ScreenMem[ScreenHeight * ScreenStride];
unsigned long ScreenVersion = 0;
unsigned long ScreenRowVersion[ScreenHeight];

void ScreenClear() {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int xb = 0; xb < ScreenStride; ++xb) ScreenStore(y, xb, 0);
    CellsClear();
}
