/*
 * Measures the terminal, picks the view that draws the LCD in it, and composes a one-line message
 * for sizes where none fits. The views share one TermLook, whose drawing TermChooseView rewrites
 * before it asks a view whether it fits. A pixel view that is ruled out or does not fit gives way
 * to braille and text.
 */
#include "frontends/terminal/termchoose.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/termprofile.h"
#include "frontends/terminal/termquery.h"

TermSize TermReadSize(const TermAnswers& a) {
    TermSize size;
    const TermCells cells = TermDescSize(STDOUT_FILENO);
    size.cols = cells.cols;
    size.rows = cells.rows;
    if (TermCellPixels(size.cols, size.rows, cells.xPixels, cells.yPixels, a, &size.cellWidth,
                       &size.cellHeight)) {
        size.pxWidth = size.cols * size.cellWidth;
        size.pxHeight = size.rows * size.cellHeight;
    }
    return size;
}

// `look` is declared before the views, so it is already built when they bind to it.
TermViews::TermViews(bool halfBraille)
    : kitty(MakeKittyView(look)),
      sixel(MakeSixelView(look)),
      braille(MakeBrailleView(look)),
      text(MakeTextView(look)) {
    look.halfBraille = halfBraille;
}

TermView* TermChooseView(TermViews* views, TermGraphics mode, const TermAnswers& a,
                         bool pixelsRuledOut, int kittyRefusals, const TermSize& size) {
    TermView* pixels = nullptr;
    // Must come before Fits: the sixel view reads its size limits from look.drawing.
    views->look.drawing = TermChooseDrawing(mode, a, pixelsRuledOut);
    switch (views->look.drawing.pixels) {
    // One refusal keeps kitty in play; a second falls through to braille or text, not to sixel.
    case TP_KITTY: pixels = kittyRefusals < 2 ? views->kitty.get() : nullptr; break;
    case TP_SIXEL: pixels = views->sixel.get(); break;
    case TP_NONE: break;
    }
    if (pixels && pixels->Fits(size)) return pixels;
    TermView* order[2] = {views->braille.get(), views->text.get()};
    if (mode == TG_TEXT) std::swap(order[0], order[1]);
    for (TermView* v : order)
        if (v && v->Fits(size)) return v;
    return nullptr;
}

void TermDrawSizeMessage(std::string& out, const TermLook& look, const TermSize& size) {
    const int cols = size.cols, rows = size.rows;
    char texts[3][160];
    std::snprintf(texts[0], sizeof texts[0],
                  "Terminal too small (%d x %d): Tikko needs 80 x 22 cells. Zoom the terminal "
                  "out.",
                  cols, rows);
    std::snprintf(texts[1], sizeof texts[1],
                  "Tikko needs 80 x 22 cells (now %d x %d): zoom out", cols, rows);
    std::snprintf(texts[2], sizeof texts[2], "Need 80 x 22: zoom out");
    const char* text = texts[2];
    // Longest first: at 60 x 20 the first text takes 79 columns and the second 49, so the second
    // is sent, from column 5.
    for (const char* t : {texts[0], texts[1]}) {
        if ((int)std::strlen(t) <= cols) {
            text = t;
            break;
        }
    }
    int len = std::min((int)std::strlen(text), cols);
    AppendMove(out, look, rows / 2, std::max(0, (cols - len) / 2));
    out.append(text, (size_t)std::max(0, len));
}
