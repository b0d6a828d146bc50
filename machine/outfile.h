// Where an export goes: standard output, or a file that appears only once it is whole.
// A regular file (or a new one) is written beside itself under a temporary name and
// renamed over the old one when complete, so that a failure at any point leaves the old
// file as it was and no half-written one; other files (a FIFO, a device) are written
// directly.
#pragma once
#include <cstdio>
#include <string>

struct OUTFILE {
    FILE* f = nullptr;
    std::string name;     // for messages: the path as given, or "standard output"
    std::string target;   // the file renamed over; empty when written directly
    std::string temp;     // the temporary name while it is being written
};

// Opens `path` for writing, or standard output when `path` is null. False, with errno set,
// when it cannot be opened.
bool outopen(OUTFILE* o, const char* path);
// Ends the output. With `keep`, flushes it and puts it in place, false (errno set) when
// that fails; without, throws the temporary away and leaves the old file alone. Either
// way the file is closed.
bool outclose(OUTFILE* o, bool keep);
