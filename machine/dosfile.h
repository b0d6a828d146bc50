// DOS-style files: text-mode streams and drive-letter names.
// Text mode: a written line feed becomes CR LF; reading drops every CR and ends at 0x1A.
#pragma once
#include <cstddef>
#include <string>

struct DFILE;

// Modes: "r", "a", "w" (text), "rb" (untranslated). Only regular files and character
// devices open; a directory or a FIFO does not, and opening never blocks.
DFILE* dfopen(const char* name, const char* mode);
// Reads at most n - 1 characters, up to and including a line feed, like fgets.
char* dfgets(char* s, int n, DFILE* f);
size_t dfread(void* buf, size_t size, size_t count, DFILE* f);
int dfseek(DFILE* f, long offset);
int dfputs(const char* s, DFILE* f);
// Closes the stream. What was written goes to the file in one write: whole or not at all
// (a short write is cut back), and on disk before dfclose returns. Non-zero on failure.
int dfclose(DFILE* f);

int drename(const char* from, const char* to);
// True when the name is an existing regular file; its size goes to *size when given.
bool disregular(const char* name, long long* size = nullptr);

// The host path of a DOS-style name: "X:\a\b" maps to $TIKKO_DRIVE_X/a/b (drive C defaults
// to the home directory); other names are used as given.
std::string DosPath(const char* name);
