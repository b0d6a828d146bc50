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

