// Terminal input bytes to BIOS key words. Pure: no terminal, no clock, so every family's
// sequences decode the same way and can be checked byte by byte.
#pragma once
#include <cstddef>
#include <vector>

// Ctrl-C's BIOS word; the front end turns it into a stop request rather than a key.
constexpr unsigned short TERMKEY_CTRL_C = 0x2E03;
// Stands among the keys where a press of the left mouse button came; TermKeyTakeMouse
// hands out the press itself. No key has this word.
constexpr unsigned short TERMKEY_MOUSE = 0xFFFF;

// A press of the left button without Shift, Ctrl or Alt, where the terminal reported it:
// 1-based, in cells, or in pixels of the text area where the terminal reports pixels.
struct TermMouse {
    int x = 0, y = 0;
};

struct TermKeyDecoder {
    int state = 0;
    char params[16] = {};
    int plen = 0;
    bool garbled = false;    // the sequence cannot be a key, whatever its final byte
    bool afterCR = false;    // an LF right after CR is the same Enter
    unsigned char x10[3] = {};   // the three bytes of a mouse report in the old encoding
    int x10len = 0;
    TermMouse presses[8];    // reported, not yet taken, oldest first
    int npresses = 0;
    // What the terminal answered to a query of the mode that reports the mouse in pixels:
    // -1 no answer yet, 0 not set, 1 set.
    int pixelMouse = -1;
};

// Decodes `n` bytes; each key they complete is appended to `keys`. A sequence cut off at
// the end waits for the next call.
void TermKeyFeed(TermKeyDecoder* d, const unsigned char* bytes, size_t n,
                 std::vector<unsigned short>* keys);
// The oldest press that TermKeyFeed marked with TERMKEY_MOUSE; false when none waits.
bool TermKeyTakeMouse(TermKeyDecoder* d, TermMouse* m);
// Input went quiet: a lone Esc becomes the Esc key, an unfinished sequence is dropped.
void TermKeyQuiet(TermKeyDecoder* d, std::vector<unsigned short>* keys);
// True while bytes wait for more (an Esc or an unfinished sequence).
bool TermKeyPending(const TermKeyDecoder* d);
