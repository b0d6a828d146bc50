// Saving and restoring the drawing state. Restoring goes through the setters, in the order
// the kit has always applied them.
#include "kit/kit.h"

void SaveState(SAVEDSTATE* pState) {
    if (pState != &KitState) *pState = KitState;
}

void RestoreState(const SAVEDSTATE* pState) {
    // Copy first: pState may be KitState itself, which the setters overwrite.
    const SAVEDSTATE s = *pState;
    SetPos(s.sh_xpos, s.sh_ypos);
    SelectFont(s.sh_font);
    SetLineType(s.sh_Ltype);
    SetColor(s.sh_color);
    SetMask(s.sh_mask);
    SetRule(s.sh_rule);
}
