// The lap file's identity: its file through DOS names and links, its backup, its place.
#include "machine/lapname.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/dospath.h"

namespace {

// Where a host path leads through symbolic links: the path of the file itself (which need
// not exist: the link may dangle), each link's relative target taken from the link's own
// directory; the path as it is when it is no link.
std::string LinkTarget(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0) return p;
        link[n] = 0;
        const size_t slash = p.find_last_of('/');
        p = link[0] == '/' || slash == std::string::npos ? std::string(link)
                                                        : p.substr(0, slash + 1) + link;
    }
    return p;   // a loop of links: as far as it was followed
}

std::string Id(const struct stat& st) {
    char id[48];
    std::snprintf(id, sizeof id, "%llx:%llx", (unsigned long long)st.st_dev,
                  (unsigned long long)st.st_ino);
    return id;
}

std::string PlaceOfName(std::string path);

// A directory is its device and inode; one that is missing, its name's place.
std::string PlaceOfDir(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Id(st);
    if (dir == "." || dir == "/") return dir;   // only where nothing can be seen at all
    return PlaceOfName(dir);
}

// A name in a directory: the directory's place and the last name. Each call goes one
// directory up, so it ends at "." or "/".
std::string PlaceOfName(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0                ? "/"
                                                        : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        // A directory's own name: itself, or while it is missing, the names beneath.
        struct stat st;
        if (stat(path.c_str(), &st) == 0) return Id(st);
        if (base.empty()) return path;
    }
    return PlaceOfDir(dir) + "/" + base;
}

// A host path that reads like a DOS name ("c:x", a relative name) would be mapped again by
// the DOS-style files: "./" keeps it what it is.
std::string Unmappable(const std::string& p) {
    if (p.size() >= 2 && std::isalpha((unsigned char)p[0]) && p[1] == ':') return "./" + p;
    return p;
}

bool IsDosName(const char* name) {
    return std::isalpha((unsigned char)name[0]) && name[1] == ':';
}

}  // namespace

FilePlace FilePlaceOf(const std::string& path) {
    const std::string file = LinkTarget(path);
    FilePlace f;
    f.place = PlaceOfName(file);
    struct stat st;
    if (stat(file.c_str(), &st) == 0) {
        f.exists = true;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
    }
    return f;
}

bool SamePlace(const FilePlace& a, const FilePlace& b) {
    if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
    return a.place == b.place;
}

LapName LapNameOf(const char* name) {
    LapName n;
    const std::string host = DosPath(name);
    if (host.empty()) {
        // No file can be there; the name alone tells one such lap file from another.
        std::string dos = name ? name : "";
        for (char& c : dos) c = c == '/' ? '\\' : (char)std::toupper((unsigned char)c);
        n.at.place = n.backupAt.place = "unmapped " + dos;
        n.backupAt.place += ".BAK";
        return n;
    }
    const std::string target = LinkTarget(host);
    n.file = Unmappable(target);
    // Not through a link, a DOS name's backup is a DOS name too, found in any case.
    n.backup = target == host && IsDosName(name) ? DosPath((std::string(name) + ".bak").c_str())
                                                 : target + ".bak";
    n.backup = Unmappable(n.backup);
    n.at = FilePlaceOf(n.file);
    n.backupAt = FilePlaceOf(n.backup);
    return n;
}
