// The lock that keeps a second Tikko off the lap file for the whole run.
#pragma once

namespace tikko {

// Locks the lap file against a second Tikko (making an empty one when it is missing), for
// the whole run. False when another Tikko holds it. Where no lock can be had (no such
// directory, a file system without locks) the program goes on without one.
bool LockLapFile();
// The lock after the old series has gone to the backup: the lock went with it, so the
// new file is locked before the old lock is let go. False when another Tikko came first.
bool RelockLapFile();
// True while a lock is held.
bool LapFileLocked();
// Lets the lock go, removing a file it made that is still empty.
void UnlockLapFile();

}  // namespace tikko
