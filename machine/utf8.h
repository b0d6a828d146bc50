// UTF-8, the one encoding every text front end writes (the braille, the text rendition),
// and what the exports check of the names they are given.
#pragma once
#include <cstddef>
#include <string>

// Appends the character's UTF-8 bytes; one that no UTF-8 can hold (a surrogate, or
// above U+10FFFF) becomes U+FFFD, the replacement character.
void AppendUtf8(std::string& out, char32_t ch);

// The length of the well-formed UTF-8 character at p (n > 0 bytes left); 0 when there is
// none, with *bad the length of the piece to replace as one character: the bytes that
// began a character that never completed, or the one stray byte.
size_t Utf8CharLength(const unsigned char* p, size_t n, size_t* bad);

// A text as a message shows it, always on one line: control characters (C0, DEL and the
// C1 range U+0080 to U+009F) and bytes that are no UTF-8 as escapes (\n, \t, \r, \e,
// \xNN for each byte), everything else as it is.
std::string Utf8Shown(const std::string& text);
