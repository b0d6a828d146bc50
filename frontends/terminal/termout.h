// Terminal output that every view shares: cursor moves and the LCD's colours, from the
// terminal's own description (terminfo), set up when the terminal front end opens.
#pragma once
#include <string>

// Appends a terminfo string without its padding marks.
void AppendCap(std::string& out, const char* cap);
// Appends a move of the cursor to a cell, 0-based.
void AppendMove(std::string& out, int row, int col);
// Called once ncurses has set the terminal up.
void TermOutSetUp();
// Into the LCD's colours (dark ink on a light ground), and back to the terminal's own;
// both empty where the terminal has no colours or NO_COLOR is set.
const std::string& LcdColoursOn();
const std::string& LcdColoursOff();
