#include "kit/kit.h"
#include "host/idle.h"
#include "host/keybuf.h"
#include "host/record.h"

int KeyWaiting() {
    return KeyAvailable() ? 1 : 0;
}

unsigned short GetKey() {
    WaitForKey();
    const unsigned short w = KeyPop();
    if (w) RecordKey(w);
    RestoreState(&KitState);
    return w;
}
