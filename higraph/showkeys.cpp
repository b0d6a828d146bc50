// The function-key label bar: ten dark boxes along the bottom ten rows, labels light inside.
#include "higraph/showkeys.h"

#include <cstring>

#include "kit/kit.h"
#include "machine/keynames.h"

// 58 pixels wide, the next 60 further on, 64 after every fourth box.
const FKEYBOX FKeyBoxes[10] = {
    {31, 88},   {91, 148},  {151, 208}, {211, 268}, {275, 332},
    {335, 392}, {395, 452}, {455, 512}, {519, 576}, {579, 636},
};

namespace {

constexpr short BarTop = 190, BarBottom = 199;

// A box holds seven 8-pixel characters; longer labels are cut here so that none reaches
// into the gaps, the neighbours or past the screen's right edge.
constexpr int MaxLabel = 7;

// Which boxes of the bar on the screen show a label: only those act when clicked.
bool Labelled[10];

unsigned short ClickFKey(int x, int y) {
    const int i = FKeyAt(x, y);
    return i >= 0 && Labelled[i] ? KeyWordOfFKey(i + 1) : 0;
}

}  // namespace

int FKeyAt(int x, int y) {
    if (y < BarTop || y > BarBottom) return -1;
    for (int i = 0; i < 10; i++)
        if (x >= FKeyBoxes[i].x1 && x <= FKeyBoxes[i].x2) return i;
    return -1;
}

void ShowFKeys(const char* const* pKeys) {
    KitStateBracket bracket;
    SetColor(KIT_INK);
    for (int i = 0; i < 10; i++) {
        const short PosX = FKeyBoxes[i].x1;
        SetRule(RULE_REPLACE);
        Rectangle(PosX, BarTop, FKeyBoxes[i].x2, BarBottom, FILL_SOLID);
        SetRule(RULE_XOR);
        SelectFont(FONT_8X8);
        // An empty label draws nothing, so its box is as blank as one without.
        Labelled[i] = pKeys[i] && pKeys[i][0];
        if (pKeys[i]) {
            char Label[MaxLabel + 1];
            std::strncpy(Label, pKeys[i], MaxLabel);
            Label[MaxLabel] = '\0';
            short Len = static_cast<short>(8 * std::strlen(Label));
            WriteText(PosX + static_cast<short>(57 - Len) / 2, 191, Label);
        }
    }
    pKitClickKey = ClickFKey;
}
