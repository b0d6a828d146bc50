/*
 * Encodes by cutting the code point into six-bit groups, and measures by letting the lead byte set
 * the length and the second byte's range.
 */
#include "machine/utf8.h"

void AppendUtf8(std::string& out, char32_t ch) {
    unsigned c = (unsigned)ch;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += (char)(0xC0 | c >> 6);
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | c >> 12);
        out += (char)(0x80 | (c >> 6 & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | c >> 18);
        out += (char)(0x80 | (c >> 12 & 0x3F));
        out += (char)(0x80 | (c >> 6 & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

// Overlong forms, surrogates and anything above U+10FFFF are not well formed.
size_t Utf8CharLength(const unsigned char* p, size_t n, size_t* bad) {
    const unsigned char b = p[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (b < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, so they end as stray bytes, like a lone 0x80
    // to 0xBF.
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;   // no overlong forms
        if (b == 0xED) hi = 0x9F;   // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
        *bad = 1;
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        // Running out of bytes counts as a mismatch. E2 82 41 stops at k = 2, so *bad is 2 and the
        // 0x41 is left to be read as a character of its own.
        if (k < n && p[k] >= (k == 1 ? lo : 0x80) && p[k] <= (k == 1 ? hi : 0xBF)) continue;
        *bad = k;
        return 0;
    }
    return len;
}
