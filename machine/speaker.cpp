#include "machine/speaker.h"
#include "machine/frontend.h"

void sound(unsigned hz) {
    if (Frontend* fe = CurrentFrontend()) fe->Sound(hz);
}

void nosound() {
    if (Frontend* fe = CurrentFrontend()) fe->NoSound();
}
