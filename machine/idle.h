// What the main loop does when no key is waiting: show the screen, then sleep until the
// next hundredth or the next key.
#pragma once

void IdlePass();
// Blocks until a key is in the buffer (or a stop was requested).
void WaitForKey();
