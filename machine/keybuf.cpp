#include <deque>
#include "machine/keybuf.h"

static std::deque<unsigned short> Keys;

void KeyPush(unsigned short word) { Keys.push_back(word); }
bool KeyAvailable() { return !Keys.empty(); }

unsigned short KeyPop() {
    if (Keys.empty()) return 0;
    const unsigned short w = Keys.front();
    Keys.pop_front();
    return w;
}

void KeyClear() { Keys.clear(); }
