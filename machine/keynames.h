// The one table of key words that every front end and the script language share.
#pragma once
#include <string>

enum : unsigned short {
    KEY_F1 = 0x3B00, KEY_F2 = 0x3C00, KEY_F3 = 0x3D00, KEY_F4 = 0x3E00, KEY_F5 = 0x3F00,
    KEY_F6 = 0x4000, KEY_F7 = 0x4100, KEY_F8 = 0x4200, KEY_F9 = 0x4300, KEY_F10 = 0x4400,
    KEY_ENTER = 0x1C0D, KEY_SPACE = 0x3920, KEY_ESC = 0x011B,
    KEY_UP = 0x4800, KEY_DOWN = 0x5000, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00,
    KEY_PLUS = 0x0D2B, KEY_MINUS = 0x0C2D, KEY_HASH = 0x0423,
    KEY_S = 0x1F73, KEY_SHIFT_S = 0x1F53,
};

// Editing keys: no table of the program acts on them, but front ends still give them
// their BIOS words, so that a recording shows what was pressed.
enum : unsigned short {
    KEY_HOME = 0x4700, KEY_END = 0x4F00, KEY_PGUP = 0x4900, KEY_PGDN = 0x5100,
    KEY_INS = 0x5200, KEY_DEL = 0x5300, KEY_TAB = 0x0F09, KEY_BACKSPACE = 0x0E08,
};

// Key word of a printable ASCII character (0x20-0x7E) with its US keyboard scan code; 0 otherwise.
unsigned short KeyWordOfChar(int c);
// Key word of function key n (1-10); 0 otherwise.
unsigned short KeyWordOfFKey(int n);
// Key word of a script key name (F1, Enter, Space, Esc, Up, ..., Hash, a single character,
// 0xHHHH); 0 when the name is not a key.
unsigned short KeyWordOfName(const std::string& name);
// Script name of a key word: a table name, a single character, or 0xHHHH.
std::string KeyNameOfWord(unsigned short word);
