// The lock that keeps a second Tikko off the lap file for the whole run.
#pragma once
#include <string>

struct DFILE;

namespace tikko {

// Locks the lap file (the file its name leads to, machine/lapname.h) against a second
// Tikko, making an empty one when it is missing, for the whole run. False when another Tikko holds it. Where no lock can be had (no such
// directory, a file system without locks) the program goes on without one.
bool LockLapFile();
// The lock after the old series has gone to the backup: the lock went with it, so the
// new file (at `name`: the lap file, or the file its symbolic link leads to) is locked
// before the old lock is let go. False when another Tikko came first.
bool RelockLapFile(const std::string& name);
// True while a lock is held.
bool LapFileLocked();

// Before a line goes to the lap file through the stream f: is f on the file the lock
// holds? When the name has come to lead to another file (the locked one renamed or
// replaced under the running watch), that one is locked instead if it is empty (as an
// append makes a missing one) and no other Tikko holds it.
enum LapStreamState {
    LAP_STREAM_LOCKED,   // write: f is on the locked file, or no lock is to be had here
    LAP_STREAM_MOVED,    // not now: the name moved on again meanwhile
    LAP_STREAM_BUSY,     // never: another Tikko holds the file there now
    LAP_STREAM_FOREIGN,  // never: the file there holds what the watch did not write
};
LapStreamState CheckLapStream(DFILE* f);
// Lets the lock go, removing a file it made that is still empty.
void UnlockLapFile();

// Called with the device and inode of the file locked, each time a lock is taken or moves
// to another file; the wiring names the key socket after it. Null: nobody asks.
extern void (*pLapLockMoved)(unsigned long long dev, unsigned long long ino);

}  // namespace tikko
