// The one UTF-8 encoder: every length, and what no UTF-8 can hold.
#include <gtest/gtest.h>

#include <string>

#include "machine/utf8.h"

namespace {

TEST(Utf8, EveryLengthAndTheCharactersItCannotHold) {
    const struct {
        char32_t ch;
        const char* bytes;
    } cases[] = {
        {U' ', " "},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0x2550, "\xe2\x95\x90"},   // a double line of the text rendition
        {0x28FF, "\xe2\xa3\xbf"},   // the braille cell with all eight dots
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
        {0xD800, "\xef\xbf\xbd"},     // surrogates and what lies beyond U+10FFFF: U+FFFD
        {0xDFFF, "\xef\xbf\xbd"},
        {0x110000, "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        std::string out = "<";
        AppendUtf8(out, c.ch);
        EXPECT_EQ(out, std::string("<") + c.bytes) << std::hex << (unsigned)c.ch;
    }
}

// A character's length, or the piece that stands for one bad character: what began a
// character and stopped, or one stray byte.
TEST(Utf8, CharLengthAndBadPieces) {
    const struct {
        const char* bytes;
        size_t len, bad;
    } cases[] = {
        {"a", 1, 0},
        {"\xc3\xa9x", 2, 0},
        {"\xe2\x95\x90", 3, 0},
        {"\xf0\x9f\x98\x80", 4, 0},
        {"\xf4\x8f\xbf\xbf", 4, 0},     // U+10FFFF
        {"\x80", 0, 1},                 // a continuation byte alone
        {"\xc0\xaf", 0, 1},             // overlong
        {"\xe0\x80\x80", 0, 1},         // overlong
        {"\xed\xa0\x80", 0, 1},         // a surrogate
        {"\xf4\x90\x80\x80", 0, 1},     // above U+10FFFF
        {"\xf5\x80", 0, 1},
        {"\xe2\x95", 0, 2},             // cut short by the end
        {"\xe2\x95x", 0, 2},            // cut short by another character
        {"\xf0\x9f\x98", 0, 3},
    };
    for (const auto& c : cases) {
        const std::string s = c.bytes;
        size_t bad = 0;
        EXPECT_EQ(Utf8CharLength(reinterpret_cast<const unsigned char*>(s.data()), s.size(), &bad),
                  c.len)
            << testing::PrintToString(s);
        if (c.len == 0) {
            EXPECT_EQ(bad, c.bad) << testing::PrintToString(s);
        }
    }
}

// A text in a message: one line, no control character, no byte that is no UTF-8; the rest,
// a DOS name's backslashes too, as it is.
TEST(Utf8, ShownAsAMessageShowsIt) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"TIKKO.DAT", "TIKKO.DAT"},
        {"C:\\LAPS\\RUN.DAT", "C:\\LAPS\\RUN.DAT"},
        {"a\nb", "a\\nb"},
        {"\t\r\x1b[2J", "\\t\\r\\e[2J"},
        {std::string("\x01\0\x7f", 3), "\\x01\\x00\\x7f"},
        {"\xc2\x9b" "1m", "\\xc2\\x9b" "1m"},       // U+009B, a C1 control
        {"\xc2\xa0\xc3\xa9\xe2\x95\x90", "\xc2\xa0\xc3\xa9\xe2\x95\x90"},   // U+00A0, é, ═
        {"\xff\xe2\x95", "\\xff\\xe2\\x95"},       // a stray byte, a character cut short
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8Shown(c.text), c.shown) << c.text;
}

}  // namespace
