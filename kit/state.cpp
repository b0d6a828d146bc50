// The drawing state: every setter records its value in KitState. The drawing calls read
// KitState directly, so recording is applying.
#include <cstring>
#include "kit/font.h"
#include "kit/kit.h"

SAVEDSTATE KitState = {0, 0, FONT_10X11, RULE_REPLACE, KIT_INK, LINE_SOLID, {0}};
int KitStateSaved = 0;

void SetColor(int Color) { KitState.sh_color = (short)Color; }
void SetRule(int Rule) { KitState.sh_rule = (short)Rule; }
void SetLineType(unsigned LineType) { KitState.sh_Ltype = (unsigned short)LineType; }

void SetPos(int x, int y) {
    KitState.sh_xpos = (short)x;
    KitState.sh_ypos = (short)y;
}

void SelectFont(int Size) {
    // An id the kit has no font for leaves the font in force.
    if (FindFont(Size)) KitState.sh_font = (short)Size;
}

void SetMask(const unsigned char* Mask) { std::memcpy(KitState.sh_mask, Mask, 8); }
