// What the terminal's key sequences mean, as BIOS key words. Pure: the input reader cuts
// the bytes into sequences and asks these, so every family's sequences can be checked
// byte by byte.
#pragma once
#include <string>

// Ctrl-C's BIOS word; the front end turns it into a stop request rather than a key.
constexpr unsigned short TERMKEY_CTRL_C = 0x2E03;
// Ctrl-Z's; the front end stops the program as the terminal's own Ctrl-Z would.
constexpr unsigned short TERMKEY_CTRL_Z = 0x2C1A;

// A byte outside any sequence; 0 when it is no palmtop key. CR and LF are both Enter:
// the reader takes the LF of a CR LF for the same press.
unsigned short TermByteKey(unsigned char b);
// ESC [ params intermediates final, the parameter bytes with any marker. A modifier other
// than none turns a key into another BIOS key (Shift-F3 is not F3), which no table names:
// such keys are 0, dropped, not guessed.
unsigned short TermCsiKey(const std::string& params, const std::string& inter,
                          unsigned char final);
// ESC O params final: function keys, cursor keys and the keypad in application mode.
unsigned short TermSs3Key(const std::string& params, unsigned char final);
// Esc then a digit: '1' to '9' F1 to F9, '0' F10; 0 for any other byte.
unsigned short TermEscDigitKey(unsigned char digit);
// ESC [ [ letter: the Linux console's F1 to F5.
unsigned short TermConsoleKey(unsigned char letter);
