// The top line: a dark bar over the top ten rows, the title at its left, a time text at its
// right.
#include "higraph/showtop.h"

#include <cstring>

#include "kit/kit.h"

void ShowTopLine(const char* pTitle, const char* pTime) {
    KitStateBracket bracket;
    SetColor(KIT_INK);
    SetRule(RULE_REPLACE);
    Rectangle(0, 0, 639, 9, FILL_SOLID);

    // Colour 0 under rule 8: light glyphs in cells of the bar's own dark.
    SetColor(KIT_BACK);
    SetRule(RULE_TEXT);
    SelectFont(FONT_8X8);

    unsigned short x = 0;
    if (!pTime) x = static_cast<unsigned short>(640 - 8 * std::strlen(pTitle)) / 2;
    WriteText(x, 1, pTitle);
    // The last character ends at column 637; 638 and 639 stay dark.
    if (pTime) WriteText(static_cast<short>(638 - 8 * std::strlen(pTime)), 1, pTime);
}
