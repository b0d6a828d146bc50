#include "kit/kit.h"
#include "machine/idle.h"
#include "machine/keybuf.h"

KITKEYFN pKitKeyRead = nullptr;

int KeyWaiting() {
    return KeyAvailable() ? 1 : 0;
}

unsigned short GetKey() {
    WaitForKey();
    const unsigned short w = KeyPop();
    if (w && pKitKeyRead) pKitKeyRead(w);
    RestoreState(&KitState);
    return w;
}
