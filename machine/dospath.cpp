// DOS names on the host: drive letters mapped to directories, names matched in any case.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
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
