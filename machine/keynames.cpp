// The key table shared by the script language, --record and every front end.
#include "machine/keynames.h"

#include "machine/ascii.h"

#include <cstdio>

namespace {

struct KeyName {
    const char* name;
    unsigned short word;
};

// Named keys. KeyNameOfWord prefers these over single characters, so that Space and
// Plus come out as words a script can hold, and Hash, since # starts a comment there.
const KeyName NamedKeys[] = {
    {"F1", KEY_F1}, {"F2", KEY_F2}, {"F3", KEY_F3}, {"F4", KEY_F4}, {"F5", KEY_F5},
    {"F6", KEY_F6}, {"F7", KEY_F7}, {"F8", KEY_F8}, {"F9", KEY_F9}, {"F10", KEY_F10},
    {"Enter", KEY_ENTER}, {"Space", KEY_SPACE}, {"Esc", KEY_ESC},
    {"Up", KEY_UP}, {"Down", KEY_DOWN}, {"Left", KEY_LEFT}, {"Right", KEY_RIGHT},
    {"Plus", KEY_PLUS}, {"Minus", KEY_MINUS}, {"Hash", KEY_HASH},
};

// Scan code of the US keyboard key that types each character from 0x20 to 0x7E.
const unsigned char CharScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return i == a.size() && !b[i];
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

unsigned short KeyWordOfChar(int c) {
    if (c < 0x20 || c > 0x7E) return 0;
    return (unsigned short)(CharScan[c - 0x20] << 8 | c);
}

unsigned short KeyWordOfFKey(int n) {
    if (n < 1 || n > 10) return 0;
    return (unsigned short)(KEY_F1 + ((n - 1) << 8));
}

unsigned short KeyWordOfName(const std::string& name) {
    if (name.size() == 1) return KeyWordOfChar((unsigned char)name[0]);
    for (const KeyName& k : NamedKeys)
        if (SameIgnoringCase(name, k.name)) return k.word;
    // A raw word: 0x and exactly four hex digits. Word 0 is no key.
    if (name.size() == 6 && name[0] == '0' && AsciiLower(name[1]) == 'x') {
        unsigned word = 0;
        for (size_t i = 2; i < 6; i++) {
            int d = HexDigit(name[i]);
            if (d < 0) return 0;
            word = word << 4 | unsigned(d);
        }
        return (unsigned short)word;
    }
    return 0;
}

std::string KeyNameOfWord(unsigned short word) {
    for (const KeyName& k : NamedKeys)
        if (k.word == word) return k.name;
    int c = word & 0xFF;
    if (word && KeyWordOfChar(c) == word) return std::string(1, char(c));
    char raw[8];
    std::snprintf(raw, sizeof raw, "0x%04X", word);
    return raw;
}
