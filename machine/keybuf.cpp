/*
 * Queues keys and clicks in one deque, pushed at the back and taken from the front, so their order
 * holds.
 */
#include <deque>
#include "machine/keybuf.h"

namespace {

struct Entry {
    unsigned short word;
    bool click;
    short x, y;   // a click's pixel
};

std::deque<Entry> Keys;

}  // namespace

void KeyPush(unsigned short word) { Keys.push_back({word, false, 0, 0}); }
void KeyPushClick(int x, int y) { Keys.push_back({0, true, short(x), short(y)}); }
bool KeyAvailable() { return !Keys.empty(); }

// Only looks: the click stays at the front until KeyPop or KeyClear removes it.
bool KeyClickFirst(int* x, int* y) {
    if (Keys.empty() || !Keys.front().click) return false;
    *x = Keys.front().x;
    *y = Keys.front().y;
    return true;
}

unsigned short KeyPop() {
    if (Keys.empty()) return 0;
    const unsigned short w = Keys.front().word;
    Keys.pop_front();
    return w;
}

void KeyClear() { Keys.clear(); }
