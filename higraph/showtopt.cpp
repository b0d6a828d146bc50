// The top line with the current date and time, in the formats of the system setup.
#include "higraph/showtopt.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "higraph/showtop.h"
#include "machine/clock.h"
#include "machine/dosfile.h"
#include "machine/doslook.h"
#include "machine/dospath.h"
#include "machine/idle.h"

TIMESETUP TimeSetup = {DefaultDateFmt, 0, DefaultTimeFmt};
const char* pSetupFileName = "C:\\_DAT\\SETUP.ENV";
unsigned char GotSetup = 0;
long PrevTime = 0;
// What the last lookup of the setup file went through.
static DosLook SetupLook;

const char MonthNames[37] = "JanFebMarAprMayJunJulAugSepOctNovDec";

const std::uint16_t DateFmtTbl[11] = {
    0x1B2B,  // DD-Mon-YY
    0x1B00,  // DD-Mon
    0x4AC0,  // Mon-YY
    0x2C73,  // MM/DD/YY
    0x1CB3,  // DD/MM/YY
    0x1EBB,  // DD.MM.YY
    0x3AA9,  // YY-MM-DD
    0x2C40,  // MM/DD
    0x1C80,  // DD/MM
    0x1E80,  // DD.MM
    0x2A40,  // MM-DD
};

const std::uint32_t TimeFmtTbl[10] = {
    0x163645,  // h:MM:SS am/pm
    0x163500,  // h:MM am/pm
    0x263640,  // H:MM:SS
    0x273740,  // H.MM.SS
    0x283840,  // H,MM,SS
    0x293A4B,  // HhMMmSSs
    0x263000,  // H:MM
    0x273000,  // H.MM
    0x283000,  // H,MM
    0x293A00,  // HhMMm
};

namespace {

// Two digits of any int, so that a strange struct tm cannot widen the text.
unsigned TwoDigits(int v) {
    return static_cast<unsigned>(v % 100 + 100) % 100;
}

// The time format in force shows the seconds.
bool ShowsSeconds() {
    const unsigned Row = TimeSetup.TimeFmt <= 9 ? TimeSetup.TimeFmt : DefaultTimeFmt;
    for (int Cnt = 5; Cnt >= 0; Cnt--)
        if (((TimeFmtTbl[Row] >> (4 * Cnt)) & 15) == 4) return true;
    return false;
}

}  // namespace

void ReadSetup() {
    if (GotSetup) return;
    // A file that could not be opened is looked for again only once a place on its way
    // changed: the lookup reads whole directories for the names in any case.
    if (DosLookSame(pSetupFileName, SetupLook)) return;
    const std::string Path = DosPath(pSetupFileName, &SetupLook);
    DFILE* f = Path.empty() ? nullptr : dfopen(Path.c_str(), "rb");
    if (!f) return;
    // Byte by byte, so that a short file gives what it has and the rest keeps its value.
    unsigned char Bytes[sizeof TimeSetup];
    size_t Got = 0;
    if (dfseek(f, 12) == 0) Got = dfread(Bytes, 1, sizeof Bytes, f);
    std::memcpy(&TimeSetup, Bytes, Got);
    dfclose(f);
    GotSetup = 1;
    SetupLook = DosLook{};
}

char* FormatDate(char* DateStr, const struct tm* pTm) {
    ReadSetup();

    char Day[3], Month[3], Year[3], Name[4];
    std::snprintf(Day, sizeof Day, "%02u", TwoDigits(pTm->tm_mday));
    std::snprintf(Month, sizeof Month, "%02u", TwoDigits(pTm->tm_mon % 100 + 1));
    std::snprintf(Year, sizeof Year, "%02u", TwoDigits(pTm->tm_year));
    std::memcpy(Name, MonthNames + 3 * ((pTm->tm_mon % 12 + 12) % 12), 3);
    Name[3] = '\0';
    const char* ppTmp[8] = {"", Day, Month, Year, Name, "-", "/", "."};

    DateStr[0] = '\0';
    unsigned Row = TimeSetup.DateFmt <= 10 ? TimeSetup.DateFmt : DefaultDateFmt;
    unsigned Fmt = DateFmtTbl[Row];
    for (int Cnt = 4; Cnt >= 0; Cnt--) std::strcat(DateStr, ppTmp[(Fmt >> (3 * Cnt)) & 7]);
    return DateStr;
}

char* FormatTime(char* TimeStr, const struct tm* pTm) {
    ReadSetup();

    unsigned Hour24 = TwoDigits(pTm->tm_hour);
    unsigned Hour = Hour24 % 12;
    if (Hour == 0) Hour = 12;
    char Hour12Str[3], Hour24Str[3], Min[3], Sec[3];
    char AmPm[4] = " am";
    std::snprintf(Hour12Str, sizeof Hour12Str, "%2u", Hour);
    std::snprintf(Hour24Str, sizeof Hour24Str, "%2u", Hour24);
    std::snprintf(Min, sizeof Min, "%02u", TwoDigits(pTm->tm_min));
    std::snprintf(Sec, sizeof Sec, "%02u", TwoDigits(pTm->tm_sec));
    AmPm[1] = Hour24 >= 12 ? 'p' : 'a';
    // Codes 12 to 15 belong to no row; they add nothing.
    const char* ppTmp[16] = {"", Hour12Str, Hour24Str, Min, Sec, AmPm, ":", ".", ",", "h", "m", "s",
                             "", "", "", ""};

    TimeStr[0] = '\0';
    unsigned Row = TimeSetup.TimeFmt <= 9 ? TimeSetup.TimeFmt : DefaultTimeFmt;
    std::uint32_t Fmt = TimeFmtTbl[Row];
    for (int Cnt = 5; Cnt >= 0; Cnt--) std::strcat(TimeStr, ppTmp[(Fmt >> (4 * Cnt)) & 15]);
    return TimeStr;
}

void ShowTopTime(const char* pTitle, int ForceUpdate) {
    long CurrTime = static_cast<long>(ClockTime());
    if (CurrTime == PrevTime && !ForceUpdate) return;
    PrevTime = CurrTime;

    struct tm LocalTm;
    ClockLocaltime(CurrTime, &LocalTm);
    char DateStr[10], TimeStr[12], Str[24];
    std::snprintf(Str, sizeof Str, " %s %s", FormatDate(DateStr, &LocalTm),
                  FormatTime(TimeStr, &LocalTm));
    ShowTopLine(pTitle, Str);
    // A host that sleeps while nothing changes must be back when the text changes.
    IdleWakeBy(ClockElapsedAt(CurrTime + (ShowsSeconds() ? 1 : 60 - LocalTm.tm_sec % 60)));
}
