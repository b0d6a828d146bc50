/*
 * Turns code points into UTF-8 bytes and, the other way, measures one well-formed character at a
 * time so that a text can be shown with its bad bytes escaped. Utf8Shown steps through the text
 * with Utf8CharLength, which gives either a length to copy or the size of a bad piece; one of the
 * two is at least 1, so the walk moves on. No state is kept between calls.
 */
#include "machine/utf8.h"

void AppendUtf8(std::string& out, char32_t ch) {
    unsigned c = (unsigned)ch;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | c >> 6);
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits are 2, the middle 6 are 0x02, the low 6 are
        // 0x2C.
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
    // C0 and C1 could only begin overlong forms of U+0000 to U+007F, so they count as stray bytes.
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
    // Testing k < n first keeps a cut-off character from being read past its end. The byte that
    // breaks the sequence is not counted: E2 82 41 gives *bad = 2, and 41 is then read afresh.
    for (size_t k = 1; k < len; ++k) {
        if (k < n && p[k] >= (k == 1 ? lo : 0x80) && p[k] <= (k == 1 ? hi : 0xBF)) continue;
        *bad = k;
        return 0;
    }
    return len;
}

std::string Utf8Shown(const std::string& text) {
    static const char Hex[] = "0123456789abcdef";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::string out;
    // Works byte by byte, so the control character U+0085 comes out as \xc2\x85.
    auto escape = [&](size_t from, size_t len) {
        for (size_t k = from; k < from + len; ++k) {
            const unsigned char b = p[k];
            if (b == '\n') out += "\\n";
            else if (b == '\t') out += "\\t";
            else if (b == '\r') out += "\\r";
            else if (b == 0x1B) out += "\\e";
            else out += {'\\', 'x', Hex[b >> 4], Hex[b & 15]};
        }
    };
    for (size_t k = 0; k < n;) {
        size_t bad = 0;
        const size_t len = Utf8CharLength(p + k, n - k, &bad);
        // U+0080 to U+009F are C2 80 to C2 9F.
        const bool control = len == 1 ? p[k] < 0x20 || p[k] == 0x7F
                                      : len == 2 && p[k] == 0xC2 && p[k + 1] < 0xA0;
        if (!len) {
            escape(k, bad);
            k += bad;
        } else if (control) {
            escape(k, len);
            k += len;
        } else {
            out.append(text, k, len);
            k += len;
        }
    }
    return out;
}
