// The top line with the current date and time, in the formats of the system setup: the
// setup file, the format tables and the texts they give.
#pragma once
#include <cstdint>
#include <ctime>

struct TIMESETUP {
    unsigned char DateFmt;
    unsigned char Filler;
    unsigned char TimeFmt;
};

extern TIMESETUP TimeSetup;
extern const char* pSetupFileName;
extern unsigned char GotSetup;
extern long PrevTime;

// Three letters a month, January first.
extern const char MonthNames[37];
// Five 3-bit element codes a row, the first in bits 14-12.
extern const std::uint16_t DateFmtTbl[11];
// Six 4-bit element codes a row, the first in bits 23-20.
extern const std::uint32_t TimeFmtTbl[10];

// The rows in force when the setup holds a number the tables do not have.
constexpr unsigned char DefaultDateFmt = 3;
constexpr unsigned char DefaultTimeFmt = 1;

void ReadSetup();
char* FormatDate(char* DateStr, const struct tm* pTm);
char* FormatTime(char* TimeStr, const struct tm* pTm);
void ShowTopTime(const char* pTitle, int ForceUpdate);
