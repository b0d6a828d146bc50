// Key presses of an SDL window as BIOS key words.
#ifdef TIKKO_HAVE_SDL
#include "frontends/window/sdlkeys.h"

#include <SDL.h>

#include "machine/keynames.h"

namespace {

// Scan codes of F1 with Shift, Ctrl and Alt; F2 to F10 follow one by one.
enum : unsigned short { SHIFT_F1 = 0x5400, CTRL_F1 = 0x5E00, ALT_F1 = 0x6800 };

unsigned short FunctionKeyWord(int n, unsigned mod) {
    if (mod & KMOD_ALT) return ALT_F1 + (n - 1) * 0x100;
    if (mod & KMOD_CTRL) return CTRL_F1 + (n - 1) * 0x100;
    if (mod & KMOD_SHIFT) return SHIFT_F1 + (n - 1) * 0x100;
    return KeyWordOfFKey(n);
}

// The keypad's second meaning, which it has while Num Lock is off; with Num Lock on its
// digits come as text.
unsigned short KeypadMoveWord(int sym) {
    switch (sym) {
    case SDLK_KP_8: return KEY_UP;
    case SDLK_KP_2: return KEY_DOWN;
    case SDLK_KP_4: return KEY_LEFT;
    case SDLK_KP_6: return KEY_RIGHT;
    case SDLK_KP_7: return KEY_HOME;
    case SDLK_KP_1: return KEY_END;
    case SDLK_KP_9: return KEY_PGUP;
    case SDLK_KP_3: return KEY_PGDN;
    case SDLK_KP_0: return KEY_INS;
    case SDLK_KP_PERIOD: return KEY_DEL;
    default: return 0;
    }
}

}  // namespace

unsigned short SdlKeyWord(int sym, unsigned mod) {
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return FunctionKeyWord(sym - SDLK_F1 + 1, mod);
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_ENTER;
    case SDLK_ESCAPE: return KEY_ESC;
    case SDLK_UP: return KEY_UP;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_TAB: return KEY_TAB;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_END: return KEY_END;
    case SDLK_PAGEUP: return KEY_PGUP;
    case SDLK_PAGEDOWN: return KEY_PGDN;
    case SDLK_INSERT: return KEY_INS;
    case SDLK_DELETE: return KEY_DEL;
    default: break;
    }
    if (!(mod & KMOD_NUM)) return KeypadMoveWord(sym);
    return 0;
}

std::vector<unsigned short> SdlTextWords(const char* utf8) {
    std::vector<unsigned short> words;
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so looking at single
    // bytes never mistakes part of one for ASCII.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p; ++p) {
        if (*p >= 0x80) continue;
        if (unsigned short w = KeyWordOfChar(*p)) words.push_back(w);
    }
    return words;
}
#endif
