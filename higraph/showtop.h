// The top line: title at the left, the date and time in the system's format at the right.
#pragma once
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

void ShowTopLine(const char* pTitle, const char* pTime);
void ReadSetup();
char* FormatDate(char* DateStr, const struct tm* pTm);
char* FormatTime(char* TimeStr, const struct tm* pTm);
void ShowTopTime(const char* pTitle, int ForceUpdate);
