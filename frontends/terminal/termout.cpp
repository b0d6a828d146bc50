// Cursor moves and the LCD's colours from terminfo, for the views' output.
#include "frontends/terminal/termout.h"

#include <cstdlib>

#include <ncursesw/curses.h>

namespace {

bool HasCap(const char* name) {
    const char* cap = tigetstr(name);
    return cap && cap != (char*)-1;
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
    AppendCap(out, tiparm(look.cup, row, col));
}

// Dark ink on a light ground whatever the terminal's theme; the 256-colour cube is the
// same in every theme, the first sixteen colours are not.
void TermOutSetUp(TermLook* look) {
    look->cup = tigetstr("cup");
    look->lcdOn.clear();
    look->lcdOff.clear();
    const char* nc = std::getenv("NO_COLOR");
    if ((nc && *nc) || !has_colors() || start_color() == ERR) return;
    use_default_colors();
    short ink = COLOR_BLACK, ground = COLOR_WHITE;
    if (COLORS >= 256) {
        ink = 235;
        ground = 187;
    } else if (COLORS >= 16) {
        ground = 15;
    }
    if (init_pair(1, ink, ground) == ERR) return;
    // The colours are sent with the cells, as ncurses would send them.
    const bool ansi = HasCap("setaf") && HasCap("setab");
    if (!ansi && !(HasCap("setf") && HasCap("setb"))) return;
    AppendCap(look->lcdOn, tiparm(tigetstr(ansi ? "setaf" : "setf"), ink));
    AppendCap(look->lcdOn, tiparm(tigetstr(ansi ? "setab" : "setb"), ground));
    AppendCap(look->lcdOff, tigetstr("op"));
    AppendCap(look->lcdOff, tigetstr("sgr0"));
}
