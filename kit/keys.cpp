#include "kit/kit.h"
#include "machine/idle.h"
#include "machine/keybuf.h"

KITKEYFN pKitKeyRead = nullptr;
KITCLICKFN pKitClickKey = nullptr;
KITCLICKREADFN pKitClickRead = nullptr;

namespace {

// The key of a click taken from the buffer and not yet read.
unsigned short Clicked = 0;

// Turns the clicks at the front of the buffer into their key, dropping those that give
// none, until a key waits or the buffer is empty. Only the front: a click behind a key is
// looked up after that key has acted, against what the screen shows then.
bool KeyReady() {
    if (Clicked) return true;
    int x, y;
    while (KeyClickFirst(&x, &y)) {
        KeyPop();
        if (pKitClickRead) pKitClickRead(x, y);
        Clicked = pKitClickKey ? pKitClickKey(x, y) : 0;
        if (Clicked) return true;
    }
    return KeyAvailable();
}

}  // namespace

int KeyWaiting() {
    return KeyReady() ? 1 : 0;
}

unsigned short GetKey() {
    while (!KeyReady()) {
        WaitForKey();
        if (!KeyAvailable()) break;   // a stop request, not a key
    }
    unsigned short w;
    if (Clicked) {
        w = Clicked;
        Clicked = 0;
    } else {
        w = KeyPop();
        if (w && pKitKeyRead) pKitKeyRead(w);
    }
    RestoreState(&KitState);
    return w;
}
