#include <cstring>
#include <initializer_list>
#include "timer/lapline.h"

static bool Digit(char c) { return c >= '0' && c <= '9'; }

// A real time text: hour tens blank or a digit, digits elsewhere, in range.
static bool TimeText(const char* s) {
    if (!(s[0] == ' ' || Digit(s[0])) || !Digit(s[1])) return false;
    for (int k : {3, 4, 6, 7, 9, 10})
        if (!Digit(s[k])) return false;
    const int hour = (s[0] == ' ' ? 0 : s[0] - '0') * 10 + (s[1] - '0');
    return hour <= 23 && s[3] <= '5' && s[6] <= '5';
}

bool LapLineOk(const char* s) {
    return std::strlen(s) == 24 && s[23] == '\n' && s[2] == ':' && TimeText(s) && TimeText(s + 12);
}
