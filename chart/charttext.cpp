#include "chart/charttext.h"

static const char Replacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 character at p (n bytes left); 0 when there is none,
// with *bad the length of the piece to replace: the bytes that began a character that
// never completed, or the one stray byte.
static size_t CharLength(const unsigned char* p, size_t n, size_t* bad) {
    const unsigned char b = p[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (b < 0x80) return 1;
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
        if (k < n && p[k] >= (k == 1 ? lo : 0x80) && p[k] <= (k == 1 ? hi : 0xBF)) continue;
        *bad = k;
        return 0;
    }
    return len;
}

// U+FFFE and U+FFFF, which XML does not allow.
static bool NonCharacter(const unsigned char* p, size_t len) {
    return len == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
}

std::string DrawableText(const std::string& s) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t k = 0, n = s.size(); k < n;) {
        size_t bad = 0;
        const size_t len = CharLength(p + k, n - k, &bad);
        if (len == 0 || p[k] < 0x20 || p[k] == 0x7F || NonCharacter(p + k, len)) {
            out += Replacement;
            k += len ? len : bad;
        } else {
            out.append(s, k, len);
            k += len;
        }
    }
    return out;
}

std::string XmlText(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}
