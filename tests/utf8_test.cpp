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

}  // namespace
