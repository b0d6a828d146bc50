// Scripts for the headless front end: keys, clicks and clock from a file.
#pragma once
#include <ctime>
#include <string>
#include <vector>

struct ScriptCommand {
    enum Kind { WAIT, KEY, SNAP, CLICK } kind;
    long long hundredths;      // WAIT: how long
    unsigned short key;        // KEY: the key word
    int x, y;                  // CLICK: the LCD pixel
    std::string path;          // SNAP: where
    int line;                  // line number in the file, for messages
};

struct Script {
    time_t start = 0;          // local date and time at which the program starts
    int start_hund = 0;
    std::vector<ScriptCommand> commands;
};

// The whole script is read and checked before anything runs, so it is held in memory:
// these bound it. A longer script or line is a script error.
constexpr size_t ScriptMaxBytes = 16 << 20;   // 16 MiB
constexpr size_t ScriptMaxLine = 4096;        // bytes, the line end not counted

// Parses script text. On error returns false and sets `error` to "LINE: what is wrong".
bool ScriptParse(const std::string& text, Script* out, std::string* error);

// Reads and parses FILE ("-" for standard input); on error prints
// "tikko: FILE:LINE: message" on standard error and exits with code 2.
Script ScriptLoad(const char* file);
