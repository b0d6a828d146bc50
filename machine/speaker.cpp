/*
 * Keeps the tone's state here, so that SpeakerSounding answers even without a front end; sound(0)
 * counts as silence.
 */
#include "machine/speaker.h"
#include "machine/frontend.h"

static bool Sounding = false;

void sound(unsigned hz) {
    Sounding = hz != 0;
    if (Frontend* fe = CurrentFrontend()) fe->Sound(hz);
}

void nosound() {
    Sounding = false;
    if (Frontend* fe = CurrentFrontend()) fe->NoSound();
}

bool SpeakerSounding() {
    return Sounding;
}
