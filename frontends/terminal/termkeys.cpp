#include "frontends/terminal/termkeys.h"

#include "machine/keynames.h"

namespace {

enum { GROUND, ESCAPE, CSI, SS3, CONSOLE_F };

// Splits "a;b" into at most two numbers, missing ones as 1 (the terminals' default).
// False for anything else: private markers, a third field, digits out of range.
bool SplitParams(const TermKeyDecoder* d, int* first, int* mod) {
    int v[2] = {-1, -1};
    int field = 0;
    for (int i = 0; i < d->plen; i++) {
        char c = d->params[i];
        if (c == ';') {
            if (++field > 1) return false;
        } else if (c >= '0' && c <= '9') {
            int cur = v[field] < 0 ? 0 : v[field];
            if (cur > 999) return false;
            v[field] = cur * 10 + (c - '0');
        } else {
            return false;
        }
    }
    *first = v[0] < 0 ? 1 : v[0];
    *mod = v[1] < 0 ? 1 : v[1];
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

// ESC [ params final. A modifier other than none turns a key into another BIOS key
// (Shift-F3 is not F3), which no table names: such keys are dropped, not guessed.
unsigned short CsiKey(const TermKeyDecoder* d, unsigned char final) {
    int n, mod;
    if (d->garbled || !SplitParams(d, &n, &mod) || mod != 1) return 0;
    if (final == '~') {
        switch (n) {
        case 1: case 7: return KEY_HOME;
        case 2: return KEY_INS;
        case 3: return KEY_DEL;
        case 4: case 8: return KEY_END;
        case 5: return KEY_PGUP;
        case 6: return KEY_PGDN;
        case 11: case 12: case 13: case 14: case 15: return KeyWordOfFKey(n - 10);
        case 17: case 18: case 19: case 20: case 21: return KeyWordOfFKey(n - 11);
        }
        return 0;
    }
    if (n != 1) return 0;
    return Cursor(final);
}

// ESC O final: function keys, cursor keys in application mode, the keypad in
// application mode.
unsigned short Ss3Key(const TermKeyDecoder* d, unsigned char final) {
    int n, mod;
    if (d->garbled || !SplitParams(d, &n, &mod) || mod != 1 || n != 1) return 0;
    if (unsigned short k = Cursor(final)) return k;
    switch (final) {
    case 'M': return KEY_ENTER;
    case 'k': case 'l': return KEY_PLUS;   // 'l' is the console's keypad plus
    case 'm': return KEY_MINUS;
    case 'j': return KeyWordOfChar('*');
    case 'o': return KeyWordOfChar('/');
    case 'n': return KeyWordOfChar('.');
    }
    if (final >= 'p' && final <= 'y') return KeyWordOfChar('0' + (final - 'p'));
    return 0;
}

void Emit(std::vector<unsigned short>* keys, unsigned short k) {
    if (k) keys->push_back(k);
}

void StartSequence(TermKeyDecoder* d, int state) {
    d->state = state;
    d->plen = 0;
    d->garbled = false;
}

void Ground(TermKeyDecoder* d, unsigned char b, std::vector<unsigned short>* keys) {
    bool cr = d->afterCR;
    d->afterCR = false;
    if (b == 0x1B) {
        d->state = ESCAPE;
    } else if (b == '\r') {
        keys->push_back(KEY_ENTER);
        d->afterCR = true;
    } else if (b == '\n') {
        if (!cr) keys->push_back(KEY_ENTER);
    } else if (b == 0x03) {
        keys->push_back(TERMKEY_CTRL_C);
    } else if (b == '\t') {
        keys->push_back(KEY_TAB);
    } else if (b == 0x08 || b == 0x7F) {
        keys->push_back(KEY_BACKSPACE);
    } else {
        // Other control bytes and the bytes of non-ASCII characters are no palmtop key.
        Emit(keys, KeyWordOfChar(b));
    }
}

}  // namespace

void TermKeyFeed(TermKeyDecoder* d, const unsigned char* bytes, size_t n,
                 std::vector<unsigned short>* keys) {
    for (size_t i = 0; i < n; i++) {
        unsigned char b = bytes[i];
        switch (d->state) {
        case GROUND:
            Ground(d, b, keys);
            break;
        case ESCAPE:
            if (b == '[') {
                StartSequence(d, CSI);
            } else if (b == 'O') {
                StartSequence(d, SS3);
            } else if (b == 0x1B) {
                keys->push_back(KEY_ESC);   // Esc pressed twice; the second may start a sequence
            } else if (b < 0x20) {
                keys->push_back(KEY_ESC);
                d->state = GROUND;
                Ground(d, b, keys);
            } else {
                // Alt with a character: not a key of the palmtop's tables.
                d->state = GROUND;
            }
            break;
        case CSI:
        case SS3:
            if (b >= 0x30 && b <= 0x3F) {
                if (d->plen < (int)sizeof d->params) d->params[d->plen++] = (char)b;
                else d->garbled = true;
            } else if (d->state == CSI && b == '[' && d->plen == 0 && !d->garbled) {
                d->state = CONSOLE_F;
            } else if (b >= 0x40 && b <= 0x7E) {
                Emit(keys, d->state == CSI ? CsiKey(d, b) : Ss3Key(d, b));
                d->state = GROUND;
            } else if (b == '$' && d->state == CSI) {
                // rxvt ends Shift-modified keys with '$'.
                d->state = GROUND;
            } else if (b >= 0x20 && b <= 0x2F && d->state == CSI) {
                d->garbled = true;
            } else {
                // Not part of any sequence: the sequence is dropped, the byte stands alone.
                d->state = GROUND;
                Ground(d, b, keys);
            }
            break;
        case CONSOLE_F:
            d->state = GROUND;
            if (b >= 'A' && b <= 'E') {
                keys->push_back(KeyWordOfFKey(b - 'A' + 1));
            } else if (b < 0x20 || b >= 0x7F) {
                Ground(d, b, keys);
            }
            break;
        }
    }
}

void TermKeyQuiet(TermKeyDecoder* d, std::vector<unsigned short>* keys) {
    if (d->state == ESCAPE) keys->push_back(KEY_ESC);
    d->state = GROUND;
    d->afterCR = false;
}

bool TermKeyPending(const TermKeyDecoder* d) {
    return d->state != GROUND;
}
