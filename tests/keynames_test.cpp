#include "machine/keynames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char* name;
    unsigned short word;
};

TEST(KeyNames, NamesGiveTheirWords) {
    const NameCase cases[] = {
        {"F1", 0x3B00}, {"F2", 0x3C00}, {"F5", 0x3F00}, {"F9", 0x4300}, {"F10", 0x4400},
        {"Enter", 0x1C0D}, {"Space", 0x3920}, {"Esc", 0x011B},
        {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00}, {"Right", 0x4D00},
        {"Plus", 0x0D2B}, {"Minus", 0x0C2D}, {"Hash", 0x0423}, {"hash", 0x0423},
        // Multi-letter names ignore case.
        {"f10", 0x4400}, {"ENTER", 0x1C0D}, {"esc", 0x011B}, {"pLuS", 0x0D2B},
        // Single characters are exact and carry the US scan code.
        {"S", 0x1F53}, {"s", 0x1F73}, {"a", 0x1E61}, {"A", 0x1E41}, {"1", 0x0231},
        {"!", 0x0221}, {"+", 0x0D2B}, {"-", 0x0C2D}, {"0", 0x0B30}, {"x", 0x2D78},
        {"/", 0x352F}, {"?", 0x353F}, {"~", 0x297E}, {"\\", 0x2B5C}, {"#", 0x0423},
        // Raw words, hex digits in either case.
        {"0x1E61", 0x1E61}, {"0X4400", 0x4400}, {"0xabcd", 0xABCD}, {"0x0001", 0x0001},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(KeyWordOfName(c.name), c.word) << c.name;
}

TEST(KeyNames, NonNamesGiveZero) {
    const char* bad[] = {"", "F0", "F11", "F01", "Ent", "Enterr", "Space ", "ab",
                         "0x", "0x123", "0x12345", "0xGGGG", "0x0000", "1x1234", "\x7f",
                         "\x1f", "\xe9"};
    for (const char* name : bad) EXPECT_EQ(KeyWordOfName(name), 0) << '"' << name << '"';
}

TEST(KeyNames, CharactersAndFunctionKeys) {
    EXPECT_EQ(KeyWordOfChar(' '), 0x3920);
    EXPECT_EQ(KeyWordOfChar('z'), 0x2C7A);
    EXPECT_EQ(KeyWordOfChar('Z'), 0x2C5A);
    for (int c : {-1, 0, 0x0D, 0x1F, 0x7F, 0x80, 0xFF}) EXPECT_EQ(KeyWordOfChar(c), 0) << c;
    for (int n = 1; n <= 10; n++)
        EXPECT_EQ(KeyWordOfFKey(n), 0x3B00 + ((n - 1) << 8)) << n;
    EXPECT_EQ(KeyWordOfFKey(0), 0);
    EXPECT_EQ(KeyWordOfFKey(11), 0);
}

// Shifted and unshifted characters share the key, hence the scan code.
TEST(KeyNames, ShiftedPairsShareTheirKey) {
    const char* pairs[] = {"1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)",
                           "-_", "=+", "[{", "]}", ";:", "'\"", "`~", "\\|", ",<", ".>",
                           "/?", "qQ", "mM"};
    for (const char* p : pairs)
        EXPECT_EQ(KeyWordOfChar(p[0]) >> 8, KeyWordOfChar(p[1]) >> 8) << p;
}

TEST(KeyNames, NameOfWordPrefersTableNames) {
    const NameCase cases[] = {
        {"Space", 0x3920}, {"Plus", 0x0D2B}, {"Minus", 0x0C2D}, {"Enter", 0x1C0D},
        {"F10", 0x4400}, {"Esc", 0x011B}, {"S", 0x1F53}, {"s", 0x1F73},
        // '#' would start a comment in a script.
        {"Hash", 0x0423},
        // A character with the scan code of another key is no plain character.
        {"0x1E62", 0x1E62}, {"0x0E08", 0x0E08}, {"0xE00D", 0xE00D}, {"0x0000", 0x0000},
    };
    for (const NameCase& c : cases) EXPECT_EQ(KeyNameOfWord(c.word), c.name) << c.name;
}

// Every name KeyNameOfWord gives reads back as the same word, so a record replays.
TEST(KeyNames, NameOfWordRoundTrips) {
    for (unsigned w = 1; w <= 0xFFFF; w++) {
        std::string name = KeyNameOfWord((unsigned short)w);
        ASSERT_EQ(KeyWordOfName(name), w) << name;
        ASSERT_EQ(name.find_first_of(" \t#"), std::string::npos) << name;
    }
}

}  // namespace
