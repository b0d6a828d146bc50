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
// The same, giving the number of characters read (0 at the end): a NUL among them does not
// cut the count short.
int dfgetl(char* s, int n, DFILE* f);
// The file offset of the next byte a read would look at, for dfseek to come back to.
long long dftell(DFILE* f);
// What tells one state of an open file from another: which file, how long, when written.
struct DFILEID {
    unsigned long long dev = 0, ino = 0;
    long long size = -1, mtimeNs = 0;
    bool operator==(const DFILEID&) const = default;
};
DFILEID dfileid(DFILE* f);
size_t dfread(void* buf, size_t size, size_t count, DFILE* f);
int dfseek(DFILE* f, long offset);
int dfputs(const char* s, DFILE* f);
// Closes the stream. What was written goes to the file in one write: whole or not at all
// (a short write is cut back), and on disk before dfclose returns. Non-zero on failure.
int dfclose(DFILE* f);

int drename(const char* from, const char* to);
// True when the name is an existing regular file; its size goes to *size when given.
bool disregular(const char* name, long long* size = nullptr);

// An advisory lock on a file, held until dunlock or the end of the process however it ends
// (the system drops the locks of a process that dies).
struct DLOCK {
    int fd = -1;
    bool created = false;   // the file did not exist: dlock made it, empty
};
enum { DLOCK_NONE = -1, DLOCK_BUSY = 0, DLOCK_HELD = 1 };
// Takes an exclusive lock on the regular file `name`, making it (empty) when it is missing
// and `create` is set. DLOCK_HELD; DLOCK_BUSY when another process holds it; DLOCK_NONE when
// no lock can be had here (no such file, or one that cannot be made; not a regular file; a
// file system without locks), with errno set. A lock is always on the file that the name
// stands for at the moment it is granted.
int dlock(DLOCK* l, const char* name, bool create);
// Lets the lock go. With `dropMade`, a file that dlock made and that is still empty and
// still under that name is removed, so that nothing is left behind.
void dunlock(DLOCK* l, const char* name, bool dropMade);

// True when two host paths name the same file, whether or not it exists yet: the same file
// (hard links too), or the same place once symlinks and "." and ".." are resolved.
bool SameFilePath(const std::string& a, const std::string& b);

// The host path of a DOS-style name: "X:\a\b" maps to $TIKKO_DRIVE_X/a/b (drive C defaults
// to the home directory), each part matched to what is there in any case, as DOS does;
// other names are used as given.
std::string DosPath(const char* name);
