// Keyboard buffer: BIOS key words and clicks on the LCD, in the order they came; filled by
// the front end, read by the kit.
#pragma once

void KeyPush(unsigned short word);
// A left click on LCD pixel (x, y).
void KeyPushClick(int x, int y);
// True when a key or a click waits.
bool KeyAvailable();
// True when the oldest entry is a click; its pixel goes to *x, *y.
bool KeyClickFirst(int* x, int* y);
// Removes the oldest entry and returns its key word: 0 for a click or an empty buffer.
unsigned short KeyPop();
void KeyClear();
