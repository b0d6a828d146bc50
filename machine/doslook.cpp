// A change to a directory's names changes its ctime (and mtime), and so does a change of
// its mode; a file made, removed or renamed changes its directory. The stamps are those
// times with the identity and mode of each place, taken by stat through links.
#include "machine/doslook.h"

#include <sys/stat.h>

#include <cerrno>

#include "machine/clock.h"
#include "machine/dospath.h"

namespace {

// A change within the same tick of the file system's clock as the stamp leaves the times
// as they were: a stamp this near the moment it was taken tells nothing yet. FAT's times
// go in steps of two seconds.
constexpr long long RacyNs = 3000000000LL;

DosStamp StampOf(const std::string& path) {
    DosStamp s;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        s.error = errno;
        return s;
    }
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.mode = st.st_mode;
    s.ctimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    s.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

}  // namespace

void DosLookBegin(DosLook* look, const char* name) {
    *look = DosLook{};
    look->name = name;
    look->root = DosRoot(name);
    look->sure = true;
}

void DosLookNote(DosLook* look, const std::string& path, bool first) {
    const DosStamp s = StampOf(path);
    if (s.error == 0) {
        look->places.emplace_back(path, s);
        const long long now = ClockWallUs() * 1000;
        if (s.ctimeNs > now - RacyNs) look->sure = false;
        return;
    }
    // What is not there beyond the drive's directory is told by the directory above it,
    // which is noted already; a link to nothing is not.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) look->sure = false;
    else if (first) look->places.emplace_back(path, s);
}

void DosLookPlain(DosLook* look, const char* path) {
    const std::string p = path;
    const size_t slash = p.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    DosLookNote(look, dir, true);
    DosLookNote(look, p, false);
}

bool DosLookSame(const char* name, const DosLook& look) {
    if (!look.sure || look.places.empty() || !name || look.name != name ||
        DosRoot(name) != look.root)
        return false;
    for (const auto& [path, stamp] : look.places)
        if (!(StampOf(path) == stamp)) return false;
    return true;
}
