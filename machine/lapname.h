// The lap file's identity, worked out in one place from the name it was given: the file
// that name leads to, its backup, and where that file is whatever name leads there. The
// checks of --output and --record, the new series' backup, the lock and the key socket's
// names all come from here, so that they agree on every name a file can have.
#pragma once
#include <string>

// Where a file is: the same for every name that leads to it (symbolic links, "." and "..",
// another spelling of a DOS name) and whether or not it exists yet.
struct FilePlace {
    // The device and inode of its directory and its own name there; while the directory
    // is missing, the nearest one that is there and the rest of the path. Never from the
    // current directory's name, which may be too long to be had.
    std::string place;
    bool exists = false;
    unsigned long long dev = 0, ino = 0;   // the file's own, when it exists: a hard link's too
};

struct LapName {
    // The host path of the file the name leads to, through its DOS name (matched in any
    // case) and symbolic links; it need not exist. "" on a drive that is not mapped.
    std::string file;
    // Where a new series keeps the old one: the file's path and ".bak", beside the file a
    // symbolic link leads to, in any case for a DOS name.
    std::string backup;
    FilePlace at;         // of `file`; for an unmapped drive, the DOS name in capitals
    FilePlace backupAt;   // of `backup`
};

// The identity of the lap file `name` (a DOS name or a host path) as things are now.
LapName LapNameOf(const char* name);

// Where the host path leads, through symbolic links.
FilePlace FilePlaceOf(const std::string& path);
// True when two places are one file: the same file when both exist (hard links too), else
// the same place.
bool SamePlace(const FilePlace& a, const FilePlace& b);
