#include "frontends/terminal/termkeys.h"

#include "machine/keynames.h"

namespace {

enum { GROUND, ESCAPE, CSI, SS3, CONSOLE_F, CSI_DOLLAR, MOUSE_X10 };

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

// Mouse reports: a button code (0 left, 1 middle, 2 right, 3 release in the old encoding;
// 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64 and up the wheel and more buttons) and where.
// Only a plain press of the left button counts; everything else is dropped, also with
// Shift, which terminals keep for their own selection.
void Press(TermKeyDecoder* d, int button, int x, int y, std::vector<unsigned short>* keys) {
    if (button != 0 || x < 1 || y < 1) return;
    if (d->npresses == (int)(sizeof d->presses / sizeof d->presses[0])) return;
    d->presses[d->npresses++] = TermMouse{x, y};
    keys->push_back(TERMKEY_MOUSE);
}

// Up to `n` numbers of at most five digits separated by ';' from `p`; false for anything
// else, an empty field included.
bool Numbers(const char* p, int len, int* v, int n) {
    int field = 0, digits = 0;
    v[0] = 0;
    for (int i = 0; i < len; i++) {
        if (p[i] == ';') {
            if (digits == 0 || ++field == n) return false;
            v[field] = 0;
            digits = 0;
        } else if (p[i] >= '0' && p[i] <= '9' && digits < 5) {
            v[field] = v[field] * 10 + (p[i] - '0');
            digits++;
        } else {
            return false;
        }
    }
    return digits > 0 && field == n - 1;
}

// ESC [ < b ; x ; y M (a press) or m (a release): the SGR encoding.
void SgrMouse(TermKeyDecoder* d, unsigned char final, std::vector<unsigned short>* keys) {
    int v[3];
    if (d->garbled || final != 'M' || !Numbers(d->params + 1, d->plen - 1, v, 3)) return;
    Press(d, v[0], v[1], v[2], keys);
}

// ESC [ ? mode ; value $ y: the answer to a query of a mode. Only the one that reports
// the mouse in pixels is asked for.
void ModeReport(TermKeyDecoder* d) {
    int v[2];
    if (d->garbled || d->plen < 1 || d->params[0] != '?' ||
        !Numbers(d->params + 1, d->plen - 1, v, 2) || v[0] != 1016)
        return;
    d->pixelMouse = v[1] == 1 || v[1] == 3 ? 1 : 0;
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
            } else if (d->state == CSI && b == 'M' && d->plen == 0 && !d->garbled) {
                d->state = MOUSE_X10;
                d->x10len = 0;
            } else if (d->state == CSI && b >= 0x40 && b <= 0x7E && d->plen > 0 &&
                       d->params[0] == '<') {
                SgrMouse(d, b, keys);
                d->state = GROUND;
            } else if (b >= 0x40 && b <= 0x7E) {
                Emit(keys, d->state == CSI ? CsiKey(d, b) : Ss3Key(d, b));
                d->state = GROUND;
            } else if (b == '$' && d->state == CSI && d->plen > 0 && d->params[0] == '?') {
                d->state = CSI_DOLLAR;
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
        case CSI_DOLLAR:
            if (b == 'y') {
                ModeReport(d);
                d->state = GROUND;
            } else {
                d->state = GROUND;
                Ground(d, b, keys);
            }
            break;
        case MOUSE_X10:
            // Three bytes, each 32 above its value: the button, then the 1-based column
            // and row. Any byte may come, so none ends the report early.
            d->x10[d->x10len++] = b;
            if (d->x10len == 3) {
                d->state = GROUND;
                Press(d, d->x10[0] - 32, d->x10[1] - 32, d->x10[2] - 32, keys);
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

bool TermKeyTakeMouse(TermKeyDecoder* d, TermMouse* m) {
    if (d->npresses == 0) return false;
    *m = d->presses[0];
    for (int i = 1; i < d->npresses; i++) d->presses[i - 1] = d->presses[i];
    d->npresses--;
    return true;
}

void TermKeyQuiet(TermKeyDecoder* d, std::vector<unsigned short>* keys) {
    if (d->state == ESCAPE) keys->push_back(KEY_ESC);
    d->state = GROUND;
    d->afterCR = false;
}

bool TermKeyPending(const TermKeyDecoder* d) {
    return d->state != GROUND;
}
