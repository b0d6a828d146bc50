// Terminal input bytes to BIOS key words. Pure: no terminal, no clock, so every family's
// sequences decode the same way and can be checked byte by byte.
#pragma once
#include <cstddef>
#include <vector>

// Ctrl-C's BIOS word; the front end turns it into a stop request rather than a key.
constexpr unsigned short TERMKEY_CTRL_C = 0x2E03;

struct TermKeyDecoder {
    int state = 0;
    char params[16] = {};
    int plen = 0;
    bool garbled = false;    // the sequence cannot be a key, whatever its final byte
    bool afterCR = false;    // an LF right after CR is the same Enter
};

// Decodes `n` bytes; each key they complete is appended to `keys`. A sequence cut off at
// the end waits for the next call.
void TermKeyFeed(TermKeyDecoder* d, const unsigned char* bytes, size_t n,
                 std::vector<unsigned short>* keys);
// Input went quiet: a lone Esc becomes the Esc key, an unfinished sequence is dropped.
void TermKeyQuiet(TermKeyDecoder* d, std::vector<unsigned short>* keys);
// True while bytes wait for more (an Esc or an unfinished sequence).
bool TermKeyPending(const TermKeyDecoder* d);
