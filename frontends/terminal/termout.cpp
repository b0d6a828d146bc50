// Cursor moves and the LCD's colours from terminfo, for the views' output.
#include "frontends/terminal/termout.h"

#include <cstdlib>

#include "frontends/terminal/termdesc.h"
#include "machine/lcd.h"

namespace {

int Rgb(const unsigned char (&c)[3]) {
    return c[0] << 16 | c[1] << 8 | c[2];
}

}  // namespace

void AppendCap(std::string& out, const char* cap) {
    if (!cap || cap == (char*)-1) return;
    for (const char* s = cap; *s; s++) {
        if (s[0] == '$' && s[1] == '<') {
            while (*s && *s != '>') s++;
            if (!*s) break;
            continue;
        }
        out += *s;
    }
}

void AppendMove(std::string& out, const TermLook& look, int row, int col) {
    AppendCap(out, TermCapWith(look.cup, row, col));
}

// Dark ink on a light ground whatever the terminal's theme; the 256-colour cube is the
// same in every theme, the first sixteen colours are not. A terminal of direct colour
// takes red, green and blue for a colour's number: there the LCD gets its own colours, as
// in the window. A terminal has colours when it says how many, has pairs of them, and can
// set the ink and the ground.
void TermOutSetUp(TermLook* look) {
    look->cup = TermCap("cup");
    look->lcdOn.clear();
    look->lcdOff.clear();
    const char* nc = std::getenv("NO_COLOR");
    if (nc && *nc) return;
    const int colors = TermNum("colors"), pairs = TermNum("pairs");
    const bool ansi = TermCap("setaf") && TermCap("setab");
    const bool old = TermCap("setf") && TermCap("setb");
    if (colors < 0 || pairs < 0 || !(ansi || old)) return;
    int ink = 0, ground = 7;   // black on white
    if (colors > 256) {
        ink = Rgb(LcdInk);
        ground = Rgb(LcdBack);
    } else if (colors >= 256) {
        ink = 235;
        ground = 187;
    } else if (colors >= 16) {
        ground = 15;
    }
    if (pairs < 2 || ink >= colors || ground >= colors) return;
    AppendCap(look->lcdOn, TermCapWith(TermCap(ansi ? "setaf" : "setf"), ink));
    AppendCap(look->lcdOn, TermCapWith(TermCap(ansi ? "setab" : "setb"), ground));
    AppendCap(look->lcdOff, TermCap("op"));
    AppendCap(look->lcdOff, TermCap("sgr0"));
}
