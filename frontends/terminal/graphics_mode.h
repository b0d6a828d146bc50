// How the terminal shows the LCD, as the user names it (--graphics, TIKKO_GRAPHICS): the
// one table of the names, for the front end, the command line and its messages.
#pragma once

enum TermGraphics { TG_AUTO, TG_KITTY, TG_SIXEL, TG_BRAILLE, TG_TEXT };

// False for a name that is none of the table's (names are lower case, as listed).
bool TermGraphicsOfName(const char* name, TermGraphics* mode);
// The mode's name; "auto" for a value out of the table.
const char* TermGraphicsName(TermGraphics mode);
// Every name for the help and the messages: "auto, kitty, sixel, braille or text".
const char* TermGraphicsNames();
