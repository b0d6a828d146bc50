#include "frontends/terminal/termprofile.h"

#include <cstring>

namespace {

struct Known {
    const char* name;
    const char* version;     // its XTVERSION answer begins so; null: not asked by that
    const char* secondary;   // or its secondary device attributes are these; null: not so
    TermPixels best;         // the protocol it draws right, where it offers both
    bool kittyEdits;
    SixelOver sixelOver;
    bool sixelBytes;
    long sixelPictureCost;
};

// Seen in each terminal, every screen against the headless snapshot.
const Known kKnown[] = {
    // kitty 0.26: edits in place exact; no sixel.
    {"kitty", "kitty(", nullptr, TP_KITTY, true, SIXEL_OVER_CELLS, false, 0},
    // xterm 379 in VT340 mode: a sixel picture's unpainted pixels stay as they were. For
    // each picture it clears a buffer of its largest one (2 MB) and one of its text area
    // (1.5 MB at 80 x 24) and flushes to the X server: as much as 40,000 pixels of a
    // picture's box cost it (1.3 ns each), most of them holes.
    {"xterm", "XTerm(", nullptr, TP_SIXEL, true, SIXEL_OVER_KEEPS, false, 30000},
    // foot 1.13: a sixel picture cuts the cells it touches out of earlier ones and keeps
    // them only under itself, so one that ends inside a cell leaves a hole.
    {"foot", "foot(", nullptr, TP_SIXEL, true, SIXEL_OVER_CELLS, false, 0},
    // Konsole 22.12: kitty pictures exact, but edits are ignored without an answer, so they
    // go whole. Its sixel paints unpainted pixels in colour 0 and drops a colour defined
    // just before a graphics new line.
    {"Konsole", "Konsole ", "1;115;0", TP_KITTY, false, SIXEL_OVER_CELLS, false, 0},
    // mlterm 3.9 (which has no XTVERSION yet): a sixel picture takes over the cells it
    // touches, showing the background where it paints nothing; colours in bytes exact.
    {"mlterm", "mlterm(", "24;279;0", TP_SIXEL, true, SIXEL_OVER_CELLS, true, 0},
};

const Known* Find(const TermAnswers& a) {
    for (const Known& k : kKnown) {
        if (k.version && !a.version.compare(0, std::strlen(k.version), k.version)) return &k;
        if (k.secondary && a.secondary == k.secondary) return &k;
    }
    return nullptr;
}

bool Offered(TermPixels p, const TermAnswers& a) {
    return p == TP_KITTY ? a.kitty : a.sixel;
}

}  // namespace

TermDrawing TermChooseDrawing(TermGraphics mode, const TermAnswers& a, bool ruledOut) {
    TermDrawing d;
    const Known* k = Find(a);
    if (k) {
        d.kittyEdits = k->kittyEdits;
        d.sixelOver = k->sixelOver;
        d.sixelBytes = k->sixelBytes;
        d.sixelPictureCost = k->sixelPictureCost;
        d.known = k->name;
    }
    d.maxWidth = a.graphicsWidth;
    d.maxHeight = a.graphicsHeight;
    switch (mode) {
    case TG_KITTY: d.pixels = TP_KITTY; return d;
    case TG_SIXEL: d.pixels = TP_SIXEL; return d;
    case TG_AUTO: break;
    default: return d;
    }
    if (ruledOut) return d;
    // A terminal not in the table that speaks both: sixel, which such terminals have
    // whole, where their kitty graphics are a part.
    const TermPixels best = k ? k->best : TP_SIXEL;
    const TermPixels other = best == TP_SIXEL ? TP_KITTY : TP_SIXEL;
    if (Offered(best, a)) d.pixels = best;
    else if (Offered(other, a)) d.pixels = other;
    return d;
}
