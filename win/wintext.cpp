// Text in a window's client area.
#include "win/wintext.h"

#include "kit/kit.h"
#include "win/kitwin.h"

// Callers choose font, colour and rule, and keep their text inside the client area.
void WinText(KITWIN* pWin, short OffsetX, short OffsetY, const char* Txt) {
    WriteText((short)(pWin->PosX + OffsetX), (short)(pWin->PosY + OffsetY), Txt);
}
