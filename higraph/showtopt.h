// The tables behind the top line's date and time: the system's format rows, by number.
#pragma once
#include <cstdint>

// Three letters a month, January first.
extern const char MonthNames[37];
// Five 3-bit element codes a row, the first in bits 14-12.
extern const std::uint16_t DateFmtTbl[11];
// Six 4-bit element codes a row, the first in bits 23-20.
extern const std::uint32_t TimeFmtTbl[10];

// The rows in force when the setup holds a number the tables do not have.
constexpr unsigned char DefaultDateFmt = 3;
constexpr unsigned char DefaultTimeFmt = 1;
