// The terminal's description (terminfo) and the modes of its line. The program writes
// every byte to the terminal itself, so it needs no curses screen, which would keep
// copies of all the terminal's cells: only the description's strings, flags and numbers,
// and the line set up so that keys arrive as they are typed.
#pragma once
#include <termios.h>

// Loads the description of `term` (null: $TERM) for the terminal on fd. False where there
// is none, or where it cannot place the cursor, which every view needs.
bool TermDescLoad(const char* term, int fd);
void TermDescFree();

// The loaded description's capabilities: a string (null where it has none), a flag, a
// number (-1 where it has none), and a string with its parameters filled in.
const char* TermCap(const char* name);
bool TermFlag(const char* name);
int TermNum(const char* name);
const char* TermCapWith(const char* cap, int a, int b = 0);

struct TermCells {
    int rows = 0, cols = 0;
    int xPixels = 0, yPixels = 0;   // the window's text area as it reports it; 0: unknown
};
// The size in cells: the window's as the terminal on fd reports it; else LINES and
// COLUMNS; else the description's; else 80 x 24. The environment comes after the window,
// so that a COLUMNS exported long ago does not outlive a resize.
TermCells TermDescSize(int fd);

// The modes that hand every key to the program as it is typed: no echo, no line editing,
// no signals from the keyboard (Ctrl-C and Ctrl-Z come as keys), no flow control, carriage
// return and line feed as they are, in and out; output is still processed otherwise.
void TermKeyModes(struct termios* t);
