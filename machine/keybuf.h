// Keyboard buffer: BIOS key words, filled by the front end, read by the kit.
#pragma once

void KeyPush(unsigned short word);
bool KeyAvailable();
// The oldest key; 0 when the buffer is empty.
unsigned short KeyPop();
void KeyClear();
