// The About window's credit lines and how they are placed.
#pragma once

constexpr int AboutLineCount = 5;
extern const char* const AboutText[AboutLineCount];

// The x offset that centres `text` in the client width `W` (font 0x0A0B); odd room rounds
// toward zero.
short AboutOffset(short W, const char* text);
