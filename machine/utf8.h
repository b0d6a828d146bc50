// UTF-8, the one encoding every text front end writes: the braille, the text rendition.
#pragma once
#include <string>

// Appends the character's UTF-8 bytes; one that no UTF-8 can hold (a surrogate, or
// above U+10FFFF) becomes U+FFFD, the replacement character.
void AppendUtf8(std::string& out, char32_t ch);
