// The lap file's line check, shared by every reader.
#pragma once

// Longest piece each reader takes in one read (fgets limits, terminator included).
constexpr int LapReadLimit = 40;     // restore and the history count
constexpr int PageReadLimit = 30;    // a history page

// A line (or piece) is a lap when it is 24 characters with its line feed, has ":" at
// index 2, and both fields are real time texts (digits, hours below 24, minutes and
// seconds below 60).
bool LapLineOk(const char* s);
