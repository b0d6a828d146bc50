// ASCII case, whatever the locale: key names, file name endings and DOS names are ASCII.
#pragma once
#include <cstring>

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

inline char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// True when `s` is longer than `ending` and ends in it, letters in either case.
inline bool EndsWithIgnoringCase(const char* s, const char* ending) {
    const size_t n = std::strlen(s), e = std::strlen(ending);
    if (n <= e) return false;
    for (size_t i = 0; i < e; i++)
        if (AsciiLower(s[n - e + i]) != AsciiLower(ending[i])) return false;
    return true;
}
