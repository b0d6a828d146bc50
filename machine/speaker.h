// The speaker, passed on to the front end.
#pragma once

void sound(unsigned hz);
void nosound();
