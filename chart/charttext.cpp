/*
 * Makes strings fit for a picture's text and for XML; DrawableText replaces what cannot be shown,
 * while XmlText only escapes markup and leaves other bytes as they are.
 */
#include "chart/charttext.h"

#include "machine/utf8.h"

static const char Replacement[] = "\xEF\xBF\xBD";

// U+FFFE and U+FFFF, which XML does not allow.
static bool NonCharacter(const unsigned char* p, size_t len) {
    return len == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
}

std::string DrawableText(const std::string& s) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t k = 0, n = s.size(); k < n;) {
        size_t bad = 0;
        const size_t len = Utf8CharLength(p + k, n - k, &bad);
        if (len == 0 || p[k] < 0x20 || p[k] == 0x7F || NonCharacter(p + k, len)) {
            out += Replacement;
            // A malformed piece has length 0 and is skipped by `bad` bytes, a well-formed but
            // unwanted character by its own length.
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
