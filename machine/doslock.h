// Advisory locks that keep a second program off a file.
#pragma once
#include <string>
#include "machine/dosfile.h"

// An advisory lock on a file, held until dunlock or the end of the process however it ends
// (the system drops the locks of a process that dies).
struct DLOCK {
    int fd = -1;
    bool created = false;   // the file did not exist: dlock made it, empty
    std::string path;       // the host path it was granted for
};
enum { DLOCK_NONE = -1, DLOCK_BUSY = 0, DLOCK_HELD = 1 };
// Takes an exclusive lock on the regular file `name`, making it (empty) when it is missing
// and `create` is set. DLOCK_HELD; DLOCK_BUSY when another process holds it; DLOCK_NONE when
// no lock can be had here (no such file, or one that cannot be made; not a regular file; a
// file system without locks), with errno set. A lock is always on the file that the name
// stands for at the moment it is granted.
int dlock(DLOCK* l, const char* name, bool create);
// Lets the lock go. With `dropMade`, a file that dlock made and that is still empty and
// still under its name is removed, so that nothing is left behind.
void dunlock(DLOCK* l, bool dropMade);
// True when the lock is on the file whose state `id` is (dfileid of a stream on it).
bool dlockon(const DLOCK* l, const DFILEID& id);
