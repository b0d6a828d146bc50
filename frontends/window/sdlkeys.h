// SDL key events as BIOS key words, through the shared key table. SDL's own types stay out of
// this header so that it compiles without SDL; the functions exist only in a build with SDL.
#pragma once
#include <vector>

// Key word of a key press that types no text: function keys, Enter (both), Esc, arrows and
// the other editing keys. `sym` is the event's SDL_Keycode, `mod` its SDL_Keymod.
// 0 for a key whose character arrives as text input (letters, digits, Space, + and -, also
// from the keypad), so that one press never gives two words.
unsigned short SdlKeyWord(int sym, unsigned mod);

// Key words of the characters of a text input event, in order. Only printable ASCII has a
// key word; every other character (and its UTF-8 bytes) gives none.
std::vector<unsigned short> SdlTextWords(const char* utf8);
