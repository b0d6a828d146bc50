/*
 * Hands tone calls to the current front end; without one, nothing happens.
 */
#include "host/speaker.h"
#include "host/frontend.h"

void sound(unsigned hz) {
    if (Frontend* fe = CurrentFrontend()) fe->Sound(hz);
}

void nosound() {
    if (Frontend* fe = CurrentFrontend()) fe->NoSound();
}
