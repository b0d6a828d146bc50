// What the lookup of a DOS name went through: the drive's directory, each directory on the
// way and the file it came to, as they were when looked at. While they stay so, the name
// leads to the same place, or to nothing again, so that a file that was not there need not
// be looked for (and each directory read for its names in any case) until one of them
// changes.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct DosStamp {
    int error = 0;   // of the stat; 0 when it went through
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    long long ctimeNs = 0, mtimeNs = 0;
    bool operator==(const DosStamp&) const = default;
};

struct DosLook {
    std::string name;   // the DOS name looked up
    std::string root;   // the directory its drive mapped to
    std::vector<std::pair<std::string, DosStamp>> places;
    // False when the stamps cannot tell a change: one was made too near the moment of the
    // look, or a symbolic link led where nothing is watched.
    bool sure = false;
};

// True while nothing that the look went through changed: the same name would be looked up
// in vain again. False after any change, and for a look that is not sure.
bool DosLookSame(const char* name, const DosLook& look);

// The lookup's notes (machine/dospath.cpp): a fresh look at `name`; a directory or the file,
// noted before it is read (`first`: the drive's directory); a name used as it is given.
void DosLookBegin(DosLook* look, const char* name);
void DosLookNote(DosLook* look, const std::string& path, bool first);
void DosLookPlain(DosLook* look, const char* path);
