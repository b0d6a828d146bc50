// The main screen's fixed part: key bar, top line, clock picture, frame, bands and labels.
#include "higraph/showkeys.h"
#include "higraph/showtopt.h"
#include "kit/kit.h"
#include "timer/tikko.h"
#include "timer/uhr.h"

namespace tikko {

const char* const KeyLabels[10] = {
    "Info", nullptr, "Start", "Split", "Stop", "Reset", "Hist", nullptr, nullptr, "Exit",
};

void DLine(short x0, short y0, short x1, short y1) {
    Line(x0, y0, x1, y1);
    if (x0 == x1) Line(x0 + 1, y0, x1 + 1, y1);
    if (y0 == y1) Line(x0, y0 + 1, x1, y1 + 1);
}

void InitWatch() {
    if (!KitInit(1)) FatalExit("Program is for palmtop only.", 1);

    ShowFKeys(KeyLabels);
    ShowTopTime(Title, 1);

    SetColor(KIT_INK);
    running = 0;
    beep = 0;

    PutImg(40, 102, RULE_REPLACE, Uhr);

    // Frame and bands run under the top line's rule 8, which draws lines and fills as
    // rule 0 does.
    DLine(20, 16, 20, 94);
    DLine(220, 16, 220, 94);
    DLine(420, 16, 420, 94);
    DLine(620, 16, 620, 94);
    DLine(20, 94, 620, 94);

    Rectangle(20, 16, 620, 28, FILL_SOLID);
    Rectangle(20, 55, 620, 67, FILL_SOLID);
    Rectangle(315, 100, 620, 112, FILL_SOLID);

    // The bands come first: the labels invert what lies beneath them.
    TextOut(100, 17, RULE_XOR, FONT_10X11, "Lap #");
    TextOut(235, 17, RULE_XOR, FONT_10X11, "TT after last lap");
    TextOut(470, 17, RULE_XOR, FONT_10X11, "Total Time");
    TextOut(40, 56, RULE_XOR, FONT_10X11, "Current Lap Time");
    TextOut(255, 56, RULE_XOR, FONT_10X11, "Last Lap Time");
    TextOut(445, 56, RULE_XOR, FONT_10X11, "Count Down Time");
    TextOut(330, 101, RULE_XOR, FONT_10X11, "#");
    TextOut(370, 101, RULE_XOR, FONT_10X11, " Lap");
    TextOut(500, 101, RULE_XOR, FONT_10X11, " Total");
}

}  // namespace tikko
