/*
 * Checks the two ways SDL input becomes 16-bit key words: SdlKeyWord takes a key symbol with its
 * modifiers, and SdlTextWords takes the string of a text event. The first two tests try each way
 * by itself from a table, and the third feeds one press through both and expects exactly one word.
 * A key that types text must therefore give 0 from SdlKeyWord, or it would count twice. Without
 * TIKKO_HAVE_SDL, a single skipped test takes their place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "machine/keynames.h"

#ifdef TIKKO_HAVE_SDL
#include <SDL.h>

#include "frontends/window/sdlkeys.h"

namespace {

using Words = std::vector<unsigned short>;

// A word of 0 means the press gives nothing by this way, which is a result to be checked like the
// others.
struct KeyCase {
    const char* what;
    int sym;
    unsigned mod;
    unsigned short word;
};

// Num Lock matters only for keypad keys that have two meanings: keypad 8 is KEY_UP without it and
// 0 with it, while F5, Right and keypad Enter keep their words with it on.
const KeyCase kKeys[] = {
    {"F1", SDLK_F1, KMOD_NONE, KEY_F1},
    {"F3", SDLK_F3, KMOD_NONE, KEY_F3},
    {"F5", SDLK_F5, KMOD_NUM, KEY_F5},
    {"F10", SDLK_F10, KMOD_NONE, KEY_F10},
    {"Shift F1", SDLK_F1, KMOD_LSHIFT, 0x5400},
    {"Ctrl F10", SDLK_F10, KMOD_RCTRL, 0x6700},
    {"Alt F3", SDLK_F3, KMOD_LALT, 0x6A00},
    {"Enter", SDLK_RETURN, KMOD_NONE, KEY_ENTER},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, KEY_ENTER},
    {"Esc", SDLK_ESCAPE, KMOD_NONE, KEY_ESC},
    {"Up", SDLK_UP, KMOD_NONE, KEY_UP},
    {"Down", SDLK_DOWN, KMOD_NONE, KEY_DOWN},
    {"Left", SDLK_LEFT, KMOD_NONE, KEY_LEFT},
    {"Right", SDLK_RIGHT, KMOD_NUM, KEY_RIGHT},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
    {"Page Down", SDLK_PAGEDOWN, KMOD_NONE, 0x5100},
    {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, KEY_UP},
    {"keypad 4 without Num Lock", SDLK_KP_4, KMOD_NONE, KEY_LEFT},
    {"keypad 9 without Num Lock", SDLK_KP_9, KMOD_NONE, 0x4900},
    {"keypad 5 without Num Lock", SDLK_KP_5, KMOD_NONE, 0},
    // These type text; their words come from the text event alone.
    {"keypad 8 with Num Lock", SDLK_KP_8, KMOD_NUM, 0},
    {"letter", SDLK_s, KMOD_NONE, 0},
    {"shifted letter", SDLK_s, KMOD_LSHIFT, 0},
    {"Space", SDLK_SPACE, KMOD_NONE, 0},
    {"minus", SDLK_MINUS, KMOD_NONE, 0},
    {"equals (plus with Shift)", SDLK_EQUALS, KMOD_LSHIFT, 0},
    {"keypad plus", SDLK_KP_PLUS, KMOD_NONE, 0},
    {"keypad minus", SDLK_KP_MINUS, KMOD_NUM, 0},
    {"F11 has no word", SDLK_F11, KMOD_NONE, 0},
};

TEST(SdlKeys, KeyPressesGiveTheirBiosWords) {
    for (const KeyCase& c : kKeys)
        EXPECT_EQ(SdlKeyWord(c.sym, c.mod), c.word) << c.what;
}

struct TextCase {
    const char* text;
    Words words;
};

TEST(SdlKeys, TextGivesOneWordPerPrintableCharacter) {
    // The low byte is the ASCII code and the high byte the key's scan code, so "s" (0x1F73) and
    // "S" (0x1F53) differ only in the low byte.
    const TextCase cases[] = {
        {"s", {0x1F73}},
        {"S", {0x1F53}},
        {" ", {KEY_SPACE}},
        {"+", {KEY_PLUS}},
        {"-", {KEY_MINUS}},
        {"7", {0x0837}},
        {"~", {0x297E}},
        {"", {}},
        // Characters outside ASCII have no BIOS word, and none of their bytes may pass
        // for one.
        {"\xc3\xa9", {}},
        {"\xe2\x82\xac", {}},
        {"a\xc3\xa9+", {0x1E61, KEY_PLUS}},
        {"\x7f", {}},
    };
    for (const TextCase& c : cases) EXPECT_EQ(SdlTextWords(c.text), c.words) << c.text;
}

// Every key that the timer and its history window act on reaches them, either as a key
// press or as text, and never as both.
TEST(SdlKeys, EveryTimerKeyComesOneWayOnly) {
    struct Press {
        int sym;
        unsigned mod;
        const char* text;   // what the text event of the press holds, null for none
        unsigned short word;
    };
    // Plus and minus each come from two keys, and both keys must end in the same word.
    const Press presses[] = {
        {SDLK_RETURN, KMOD_NONE, nullptr, KEY_ENTER},
        {SDLK_SPACE, KMOD_NONE, " ", KEY_SPACE},
        {SDLK_s, KMOD_LSHIFT, "S", 0x1F53},
        {SDLK_s, KMOD_NONE, "s", 0x1F73},
        {SDLK_F7, KMOD_NONE, nullptr, KEY_F7},
        {SDLK_ESCAPE, KMOD_NONE, nullptr, KEY_ESC},
        {SDLK_EQUALS, KMOD_LSHIFT, "+", KEY_PLUS},
        {SDLK_KP_PLUS, KMOD_NUM, "+", KEY_PLUS},
        {SDLK_MINUS, KMOD_NONE, "-", KEY_MINUS},
        {SDLK_KP_MINUS, KMOD_NONE, "-", KEY_MINUS},
    };
    for (const Press& p : presses) {
        Words got;
        // A 0 is left out, so Space adds nothing here and gets its word from the text below. A key
        // answered by both ways would leave two words in the list, and one answered by neither
        // would leave it empty; both fail the comparison.
        if (unsigned short w = SdlKeyWord(p.sym, p.mod)) got.push_back(w);
        if (p.text)
            for (unsigned short w : SdlTextWords(p.text)) got.push_back(w);
        EXPECT_EQ(got, Words{p.word}) << KeyNameOfWord(p.word);
    }
}

}  // namespace

#else

TEST(SdlKeys, NeedsSdl) { GTEST_SKIP() << "built without SDL2"; }

#endif
