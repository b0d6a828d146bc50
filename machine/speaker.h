// The speaker, passed on to the front end.
#pragma once

void sound(unsigned hz);
void nosound();
// A tone sounds: the idle wait keeps to the hundredths, so that it ends on time.
bool SpeakerSounding();
