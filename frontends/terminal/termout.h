// Terminal output that every view shares: cursor moves and the LCD's colours, from the
// terminal's own description (terminfo), set up when the terminal front end opens.
#pragma once
#include <string>

#include "frontends/terminal/termprofile.h"

// What every view draws with. The terminal front end owns it; the views keep a reference.
struct TermLook {
    const char* cup = nullptr;   // terminfo's cursor move
    // Into the LCD's colours (dark ink on a light ground), and back to the terminal's own;
    // both empty where the terminal has no colours or NO_COLOR is set.
    std::string lcdOn, lcdOff;
    // How this terminal takes pictures: chosen again with the view.
    TermDrawing drawing;
    // The braille may show at half size (from 160 x 25 cells; full size needs 320 x 50).
    // Only where the user chose the braille: a character of 4 x 8 pixels blurs the labels
    // and the lap list's digits, which the text rendition shows as they are.
    bool halfBraille = false;
};

// Appends a terminfo string without its padding marks.
void AppendCap(std::string& out, const char* cap);
// Appends a move of the cursor to a cell, 0-based.
void AppendMove(std::string& out, const TermLook& look, int row, int col);
// The cursor move and the colours, from the description TermDescLoad loaded.
void TermOutSetUp(TermLook* look);
