// The lock that keeps a second Tikko off the lap file.
#include <cstdlib>
#include "machine/doslock.h"
#include "timer/laplock.h"
#include "timer/lapreport.h"
#include "timer/tikko.h"

namespace tikko {

// The lock, and whether the program wants one (the tests of the laps run without).
static DLOCK LapLock;
static bool LockWanted = false;

void UnlockLapFile() {
    dunlock(&LapLock, filnam.c_str(), true);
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
    return dlock(&LapLock, filnam.c_str(), true) != DLOCK_BUSY;
}

bool RelockLapFile() {
    if (!LockWanted) return true;
    DLOCK fresh;
    const int r = dlock(&fresh, filnam.c_str(), true);
    if (r == DLOCK_BUSY) return false;
    if (r == DLOCK_HELD) {
        dunlock(&LapLock, filnam.c_str(), false);
        LapLock = fresh;
    }
    return true;
}

bool LapFileLocked() {
    return LapLock.fd >= 0;
}

}  // namespace tikko
