// The lock that keeps a second Tikko off the lap file, and the check before each append
// that the name still leads to the locked file.
#include <cstdlib>
#include <sys/stat.h>
#include "machine/dosfile.h"
#include "machine/doslock.h"
#include "machine/lapname.h"
#include "timer/laplock.h"
#include "timer/lapreport.h"
#include "timer/tikko.h"

namespace tikko {

// The lock, and whether the program wants one (the tests of the laps run without).
static DLOCK LapLock;
static bool LockWanted = false;
// Where no lock can be had: the file the watch writes to all the same, once it has.
static DFILEID Unlocked;

void (*pLapLockMoved)(unsigned long long dev, unsigned long long ino);

// The lock is on the file that the lap file's name leads to now.
static int LockAt(DLOCK* l, bool create) {
    return dlock(l, LapNameOf(filnam.c_str()).file.c_str(), create);
}

static void TellLockMoved() {
    struct stat st;
    if (pLapLockMoved && LapLock.fd >= 0 && fstat(LapLock.fd, &st) == 0)
        pLapLockMoved(st.st_dev, st.st_ino);
}

void UnlockLapFile() {
    dunlock(&LapLock, true);
}

bool LockLapFile() {
    LockWanted = true;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // Every way out, the fatal exits too, reports the laps not saved, lets the lock go
        // and removes a file it made for nothing.
        std::atexit(ReportLapsAtExit);
    }
    const int r = LockAt(&LapLock, true);
    TellLockMoved();
    return r != DLOCK_BUSY;
}

bool RelockLapFile(const std::string& name) {
    if (!LockWanted) return true;
    DLOCK fresh;
    const int r = dlock(&fresh, name.c_str(), true);
    if (r == DLOCK_BUSY) return false;
    if (r == DLOCK_HELD) {
        dunlock(&LapLock, false);
        LapLock = fresh;
        TellLockMoved();
    }
    Unlocked = DFILEID();
    return true;
}

bool LapFileLocked() {
    return LapLock.fd >= 0;
}

static bool SameFile(const DFILEID& a, const DFILEID& b) {
    return a.dev == b.dev && a.ino == b.ino;
}

LapStreamState CheckLapStream(DFILE* f) {
    if (!LockWanted) return LAP_STREAM_LOCKED;
    const DFILEID id = dfileid(f);
    if (LapLock.fd >= 0 ? dlockon(&LapLock, id) : Unlocked.size < 0 || SameFile(id, Unlocked)) {
        if (LapLock.fd < 0) Unlocked = id;
        return LAP_STREAM_LOCKED;
    }
    DLOCK fresh;
    const int r = LockAt(&fresh, false);
    if (r == DLOCK_BUSY) return LAP_STREAM_BUSY;
    // Laps that someone else put there would run on into this watch's series.
    if (id.size > 0) {
        dunlock(&fresh, false);
        return LAP_STREAM_FOREIGN;
    }
    if (r == DLOCK_NONE) {
        Unlocked = id;
        return LAP_STREAM_LOCKED;
    }
    dunlock(&LapLock, false);
    LapLock = fresh;
    TellLockMoved();
    Unlocked = DFILEID();
    return dlockon(&LapLock, id) ? LAP_STREAM_LOCKED : LAP_STREAM_MOVED;
}

}  // namespace tikko
