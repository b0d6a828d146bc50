/*
 * Turns one already cut key sequence, or a lone byte, into a BIOS key word by fixed tables, with 0
 * for whatever has no key. Nothing is kept between calls. The CSI and SS3 lookups share one
 * parameter check and one table of final letters.
 */
#include "frontends/terminal/termkeys.h"

#include "frontends/terminal/termparams.h"
#include "machine/keynames.h"

namespace {

// At most two numbers, missing ones as 1 (the terminals' default), the key and its
// modifier. False for anything else: private markers, a third field, digits out of range.
bool KeyParams(const std::string& params, int* first, int* mod) {
    const TermParams p = ReadTermParams(params);
    if (!p.ok || p.count > 2) return false;
    // At most four digits keep a number at 9999 or below, so the casts to int cannot overflow.
    for (int f = 0; f < p.count; f++)
        if (p.digits[f] > 4) return false;
    *first = (int)p.Or(0, 1);
    *mod = (int)p.Or(1, 1);
    return true;
}

unsigned short Cursor(unsigned char final) {
    switch (final) {
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'P': return KEY_F1;
    case 'Q': return KEY_F2;
    case 'R': return KEY_F3;
    case 'S': return KEY_F4;
    }
    return 0;
}

}  // namespace

unsigned short TermByteKey(unsigned char b) {
    switch (b) {
    case '\r': case '\n': return KEY_ENTER;
    case 0x03: return TERMKEY_CTRL_C;
    case 0x1A: return TERMKEY_CTRL_Z;
    case '\t': return KEY_TAB;
    case 0x08: case 0x7F: return KEY_BACKSPACE;
    }
    // Other control bytes and the bytes of non-ASCII characters are no palmtop key.
    return KeyWordOfChar(b);
}

unsigned short TermCsiKey(const std::string& params, const std::string& inter,
                          unsigned char final) {
    int n, mod;
    // The order matters: n and mod are set only once KeyParams has succeeded. ESC [ 1 ; 2 C has
    // modifier 2 and gives 0.
    if (!inter.empty() || !KeyParams(params, &n, &mod) || mod != 1) return 0;
    if (final == '~') {
        switch (n) {
        case 1: case 7: return KEY_HOME;
        case 2: return KEY_INS;
        case 3: return KEY_DEL;
        case 4: case 8: return KEY_END;
        case 5: return KEY_PGUP;
        case 6: return KEY_PGDN;
        case 11: case 12: case 13: case 14: case 15: return KeyWordOfFKey(n - 10);
        // The numbering skips 16, so the offset grows by one: 15 gives F5, 17 gives F6, 21 gives
        // F10.
        case 17: case 18: case 19: case 20: case 21: return KeyWordOfFKey(n - 11);
        }
        return 0;
    }
    // A missing number reads as 1, so ESC [ C and ESC [ 1 C are both Right, while ESC [ 5 C is
    // dropped.
    if (n != 1) return 0;
    return Cursor(final);
}

unsigned short TermSs3Key(const std::string& params, unsigned char final) {
    int n, mod;
    if (!KeyParams(params, &n, &mod) || mod != 1 || n != 1) return 0;
    // A 0 here only means no cursor or function key; the keypad's letters, none of which Cursor
    // uses, are tried next.
    if (unsigned short k = Cursor(final)) return k;
    switch (final) {
    case 'M': return KEY_ENTER;
    case 'k': case 'l': return KEY_PLUS;   // 'l' is the console's keypad plus
    case 'm': return KEY_MINUS;
    case 'j': return KeyWordOfChar('*');
    case 'o': return KeyWordOfChar('/');
    case 'n': return KeyWordOfChar('.');
    }
    // The keypad digits run in order: 'p' is 0, 'u' is 5, 'y' is 9.
    if (final >= 'p' && final <= 'y') return KeyWordOfChar('0' + (final - 'p'));
    return 0;
}

unsigned short TermEscDigitKey(unsigned char digit) {
    if (digit < '0' || digit > '9') return 0;
    return KeyWordOfFKey(digit == '0' ? 10 : digit - '0');
}

unsigned short TermConsoleKey(unsigned char letter) {
    return letter >= 'A' && letter <= 'E' ? KeyWordOfFKey(letter - 'A' + 1) : 0;
}
