#include "frontends/terminal/termquery.h"

#include <cstring>

const char* TermQueryText() {
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"   // kitty graphics
           "\x1b[16t"                                     // cell size in pixels
           "\x1b[14t"                                     // text area in pixels
           "\x1b[?2026$p"                                 // synchronized output
           "\x1b[c";                                      // device attributes
}

bool TermPixelsRuledOut(const char* tmux, const char* sty, const char* term) {
    if ((tmux && *tmux) || (sty && *sty)) return true;
    return term && (!std::strncmp(term, "screen", 6) || !std::strncmp(term, "tmux", 4) ||
                    !std::strcmp(term, "linux"));
}

bool TermQueryWanted(TermGraphics mode, bool ruledOut) {
    if (mode == TG_BRAILLE || mode == TG_TEXT) return false;
    return mode != TG_AUTO || !ruledOut;
}

TermPixels TermChoosePixels(TermGraphics mode, const TermAnswers& a, bool ruledOut) {
    switch (mode) {
    case TG_KITTY: return TP_KITTY;
    case TG_SIXEL: return TP_SIXEL;
    case TG_AUTO: break;
    default: return TP_NONE;
    }
    if (ruledOut) return TP_NONE;
    // Terminals that speak both (WezTerm, Konsole, iTerm2) have all of sixel but only
    // part of kitty's protocol; kitty itself has no sixel.
    if (a.sixel) return TP_SIXEL;
    if (a.kitty) return TP_KITTY;
    return TP_NONE;
}

bool TermCellPixels(int cols, int rows, int wsXPixel, int wsYPixel, const TermAnswers& a,
                    int* cellWidth, int* cellHeight) {
    if (cols <= 0 || rows <= 0) return false;
    int w = 0, h = 0;
    // The window size is read again after every resize, so it follows a change of font;
    // the answers are from the start. xterm's pixels include its border (2 pixels each
    // side), which the division leaves out.
    if (wsXPixel > 0 && wsYPixel > 0) {
        w = wsXPixel / cols;
        h = wsYPixel / rows;
    } else if (a.cellWidth > 0 && a.cellHeight > 0) {
        w = a.cellWidth;
        h = a.cellHeight;
    } else if (a.areaWidth > 0 && a.areaHeight > 0) {
        w = a.areaWidth / cols;
        h = a.areaHeight / rows;
    }
    // Cells of real fonts: at least 3 x 6 pixels, no larger than 200 x 400, and about as
    // tall as wide to four times as tall.
    if (w < 3 || h < 6 || w > 200 || h > 400 || 4 * h < 3 * w || h > 4 * w) return false;
    *cellWidth = w;
    *cellHeight = h;
    return true;
}
