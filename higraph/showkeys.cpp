// The function-key label bar: ten dark boxes along the bottom ten rows, labels light inside.
#include "higraph/showkeys.h"

#include <cstring>

#include "kit/kit.h"

namespace {

// A box holds seven 8-pixel characters; longer labels are cut here so that none reaches
// into the gaps, the neighbours or past the screen's right edge.
constexpr int MaxLabel = 7;

}  // namespace

void ShowFKeys(const char* const* pKeys) {
    KitStateBracket bracket;
    SetColor(1);
    short PosX = 31;
    for (int i = 0; i < 10; i++) {
        SetRule(0);
        Rectangle(PosX, 190, PosX + 57, 199, 1);
        SetRule(3);
        SelectFont(0x0808);
        if (pKeys[i]) {
            char Label[MaxLabel + 1];
            std::strncpy(Label, pKeys[i], MaxLabel);
            Label[MaxLabel] = '\0';
            short Len = static_cast<short>(8 * std::strlen(Label));
            WriteText(PosX + static_cast<short>(57 - Len) / 2, 191, Label);
        }
        PosX += (i % 4 == 3) ? 64 : 60;
    }
}
