// DOS names on the host: drive letters mapped to directories, names matched in any case,
// and whether two paths lead to one file.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "machine/ascii.h"
#include "machine/doslook.h"
#include "machine/dospath.h"

// A DOS name is the same in any case. The entry of `dir` that `part` names: itself when it
// is there as written, else the one that matches it ignoring case (the first by name, when
// several do), else `part` as written, for a file about to be made.
static std::string EntryIgnoringCase(const std::string& dir, const std::string& part) {
    struct stat st;
    if (part == "." || part == ".." || lstat((dir + "/" + part).c_str(), &st) == 0)
        return part;
    DIR* d = opendir(dir.c_str());
    if (!d) return part;
    std::string found;
    while (const dirent* e = readdir(d)) {
        const size_t n = std::strlen(e->d_name);
        if (n != part.size() || (!found.empty() && found < e->d_name)) continue;
        size_t i = 0;
        while (i < n && AsciiLower(e->d_name[i]) == AsciiLower(part[i])) i++;
        if (i == n) found = e->d_name;
    }
    closedir(d);
    return found.empty() ? part : found;
}

std::string DosRoot(const char* name) {
    if (!name || !std::isalpha((unsigned char)name[0]) || name[1] != ':') return "";
    const char drive = (char)std::toupper((unsigned char)name[0]);
    const std::string var = std::string("TIKKO_DRIVE_") + drive;
    const char* dir = std::getenv(var.c_str());
    if ((!dir || !*dir) && drive == 'C') dir = std::getenv("HOME");
    if (!dir || !*dir) return "";   // an unmapped drive holds no files
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string DosPath(const char* name, DosLook* look) {
    if (!name) return "";
    if (look) DosLookBegin(look, name);
    if (!std::isalpha((unsigned char)name[0]) || name[1] != ':') {
        if (look) DosLookPlain(look, name);
        return name;
    }
    std::string path = DosRoot(name);
    if (path.empty()) return "";
    // Each directory is noted before it is read.
    if (look) DosLookNote(look, path, true);
    const char* p = name + 2;
    while (*p) {
        const char* end = p;
        while (*end && *end != '\\' && *end != '/') end++;
        if (end > p) {
            const std::string entry = EntryIgnoringCase(path, std::string(p, end));
            path = (path.back() == '/' ? path : path + "/") + entry;
            if (look) DosLookNote(look, path, false);
        }
        p = *end ? end + 1 : end;
    }
    return path;
}

static bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a path leads: its real path when it exists, else the real path of its directory
// and its last name, a dangling symlink followed to where its file would be made.
static std::string PlaceOf(std::string p) {
    for (int hops = 0; hops < 40; ++hops) {
        char real[PATH_MAX];
        if (realpath(p.c_str(), real)) return real;
        const size_t slash = p.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
        const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
        char link[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n > 0) {
            link[n] = 0;
            p = link[0] == '/' ? std::string(link) : dir + "/" + link;
            continue;
        }
        if (!realpath(dir.c_str(), real)) return p;
        return std::string(real) + (std::strcmp(real, "/") ? "/" : "") + base;
    }
    return p;
}

bool SameFilePath(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return SameFile(sa, sb);
    return PlaceOf(a) == PlaceOf(b);
}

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
