// Text in a window's client area.
#pragma once

struct KITWIN;

// WriteText at the client area's top left plus the offsets, with the font, colour and rule
// in force; it selects nothing and clips nothing.
void WinText(KITWIN* pWin, short OffsetX, short OffsetY, const char* Txt);
