// DOS-style files: text-mode streams on the host's files, named as machine/dospath.h maps
// DOS names. Text mode: a written line feed becomes CR LF; reading drops every CR and ends
// at 0x1A.
#pragma once
#include <cstddef>
#include <string>

struct DFILE;

// Modes: "r", "a", "w" (text), "rb" (untranslated). Only regular files and character
// devices open; a directory or a FIFO does not, and opening never blocks.
DFILE* dfopen(const char* name, const char* mode);
// Reads at most n - 1 characters, up to and including a line feed, like fgets.
char* dfgets(char* s, int n, DFILE* f);
// The same, giving the number of characters read (0 at the end): a NUL among them does not
// cut the count short.
int dfgetl(char* s, int n, DFILE* f);
// The next bytes of the file as they are on disk, without the text mode's translation:
// *p points at up to one buffer of them, valid until the next read; 0 at the end of the
// file. Afterwards dftell gives the offset just past them.
size_t dfblock(DFILE* f, const unsigned char** p);
// Up to n bytes of the file as they are on disk from offset `at`, past the stream's buffer
// and position, so that threads can read parts of one file side by side; 0 at the end of
// the file or on an error.
size_t dfpread(DFILE* f, void* buf, size_t n, long long at);
// For a pass through the whole of a long file with dfblock: the system is told to read
// far ahead of it.
void dfreadahead(DFILE* f);
// Reads take at most `size` bytes at a time (64 KB unless set; at most 1 MB). Only before
// the first read.
void dfsetbuf(DFILE* f, size_t size);
// The file offset of the next byte a read would look at, for dfseek to come back to.
long long dftell(DFILE* f);
// What tells one state of an open file from another: which file, how long, when written
// and when changed.
struct DFILEID {
    unsigned long long dev = 0, ino = 0;
    long long size = -1, mtimeNs = 0, ctimeNs = 0;
    bool operator==(const DFILEID&) const = default;
};
DFILEID dfileid(DFILE* f);
// True when the state's last change lies so far back that any later change shows in the
// id: a change within the same tick of the file system's clock, keeping the size, would
// not.
bool dfsettled(const DFILEID& id);
size_t dfread(void* buf, size_t size, size_t count, DFILE* f);
int dfseek(DFILE* f, long offset);
int dfputs(const char* s, DFILE* f);
// Closes the stream. What was written goes to the file in one write: whole or not at all
// (a short write is cut back), and on disk before dfclose returns. Non-zero on failure.
// With `written`, a stream that wrote gives the file's state just after its write.
int dfclose(DFILE* f, DFILEID* written = nullptr);

int drename(const char* from, const char* to);
// True when the name is an existing regular file; its size goes to *size when given.
bool disregular(const char* name, long long* size = nullptr);
