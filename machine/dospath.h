// DOS-style names on the host's file system.
#pragma once
#include <string>

// The host path of a DOS-style name: "X:\a\b" maps to $TIKKO_DRIVE_X/a/b (drive C defaults
// to the home directory), each part matched to what is there in any case, as DOS does;
// other names are used as given.
// With `look`, what the lookup went through is noted there (machine/doslook.h).
struct DosLook;
std::string DosPath(const char* name, DosLook* look = nullptr);
// The directory that a DOS name's drive maps to, "" for an unmapped drive and for a name
// without a drive.
std::string DosRoot(const char* name);

// True when two host paths name the same file, whether or not it exists yet: the same file
// (hard links too), or the same place once symlinks and "." and ".." are resolved.
bool SameFilePath(const std::string& a, const std::string& b);

// Where a host path leads through symbolic links: the path of the file itself (which need
// not exist: the link may dangle), each link's relative target taken from the link's own
// directory; the path as it is when it is no link.
std::string LinkTarget(const std::string& path);
