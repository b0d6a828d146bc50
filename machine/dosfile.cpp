// Text-mode streams as DOS had them, on POSIX descriptors. A stream opened for writing
// collects what is written and hands it to the file in one write at close, so that a line
// is on disk whole or not at all.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "machine/ascii.h"
#include "machine/dosfile.h"

struct DFILE {
    int fd = -1;
    bool text = true;
    bool writing = false;
    bool eof = false;
    bool lineEndFirst = false;   // what is appended must begin a line of its own
    std::string out;
    size_t pos = 0, len = 0;
    long long end = 0;   // the file offset just past what buf holds
    unsigned char buf[65536];
};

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

std::string DosPath(const char* name) {
    if (!name) return "";
    if (std::isalpha((unsigned char)name[0]) && name[1] == ':') {
        const char drive = (char)std::toupper((unsigned char)name[0]);
        const std::string var = std::string("TIKKO_DRIVE_") + drive;
        const char* dir = std::getenv(var.c_str());
        if ((!dir || !*dir) && drive == 'C') dir = std::getenv("HOME");
        if (!dir || !*dir) return "";   // an unmapped drive holds no files
        std::string path = dir;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const char* p = name + 2;
        while (*p) {
            const char* end = p;
            while (*end && *end != '\\' && *end != '/') end++;
            if (end > p) {
                const std::string entry = EntryIgnoringCase(path, std::string(p, end));
                path = (path.back() == '/' ? path : path + "/") + entry;
            }
            p = *end ? end + 1 : end;
        }
        return path;
    }
    return name;
}

// Text appended to a text file must read back as lines of their own: a 0x1A that ends the
// file (editors of the time put one there) would hide it, and a last line without its line
// end would run into it. The first is cut off, the second gets its line end first.
static void PrepareTextAppend(DFILE* f, const std::string& path, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return;
    // The stream itself is write-only; a file the user may not read is left as it is.
    const int rfd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (rfd < 0) return;
    struct stat rst;
    if (fstat(rfd, &rst) == 0 && rst.st_dev == st.st_dev && rst.st_ino == st.st_ino) {
        off_t size = st.st_size;
        unsigned char last = 0;
        while (size > 0 && pread(rfd, &last, 1, size - 1) == 1 && last == 0x1A) --size;
        if (size == st.st_size || ftruncate(f->fd, size) == 0)
            f->lineEndFirst = size > 0 && last != '\n';
    }
    close(rfd);
}

DFILE* dfopen(const char* name, const char* mode) {
    const std::string path = DosPath(name);
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    int flags = O_CLOEXEC | O_NONBLOCK;
    bool writing = false;
    switch (mode[0]) {
    case 'r': flags |= O_RDONLY; break;
    case 'a': flags |= O_WRONLY | O_CREAT | O_APPEND; writing = true; break;
    case 'w': flags |= O_WRONLY | O_CREAT | O_TRUNC; writing = true; break;
    default: errno = EINVAL; return nullptr;
    }
    // Non-blocking so that a FIFO cannot hang the open; it is refused right after.
    const int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    const bool statted = fstat(fd, &st) == 0;
    // A device can be written to, but read it never ends (/dev/zero, /dev/full).
    if (!statted || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
        (!writing && !S_ISREG(st.st_mode))) {
        const int e = statted && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = e;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    DFILE* f = new DFILE;
    f->fd = fd;
    f->writing = writing;
    f->text = std::strchr(mode, 'b') == nullptr;
    if (mode[0] == 'a' && f->text) PrepareTextAppend(f, path, st);
    return f;
}

// Refills the buffer once it is used up; false at the end of the file.
static bool Fill(DFILE* f) {
    if (f->eof) return false;
    if (f->pos < f->len) return true;
    ssize_t n;
    do n = read(f->fd, f->buf, sizeof f->buf);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        f->eof = true;
        return false;
    }
    f->pos = 0;
    f->len = (size_t)n;
    f->end += n;
    return true;
}

// Next byte of the stream as the mode delivers it, or -1 at the end.
static int NextByte(DFILE* f) {
    for (;;) {
        if (!Fill(f)) return -1;
        const unsigned char c = f->buf[f->pos++];
        if (!f->text) return c;
        if (c == '\r') continue;
        if (c == 0x1A) {
            f->eof = true;
            return -1;
        }
        return c;
    }
}

// Whole runs of plain bytes are copied from the buffer at once; only a line feed, a CR and
// 0x1A (in text mode) stop the scan.
int dfgetl(char* s, int n, DFILE* f) {
    if (!f || f->writing || n <= 0) return 0;
    int k = 0;
    while (k < n - 1 && Fill(f)) {
        const unsigned char* p = f->buf + f->pos;
        const size_t room = std::min(f->len - f->pos, (size_t)(n - 1 - k));
        size_t run = 0;
        if (f->text)
            while (run < room && p[run] != '\n' && p[run] != '\r' && p[run] != 0x1A) run++;
        else
            while (run < room && p[run] != '\n') run++;
        std::memcpy(s + k, p, run);
        k += (int)run;
        f->pos += run;
        if (run == room) continue;
        const unsigned char c = p[run];
        f->pos++;
        if (c == '\r') continue;
        if (c == 0x1A) {
            f->eof = true;
            break;
        }
        s[k++] = '\n';
        break;
    }
    s[k] = 0;
    return k;
}

char* dfgets(char* s, int n, DFILE* f) {
    return dfgetl(s, n, f) ? s : nullptr;
}

long long dftell(DFILE* f) {
    return f ? f->end - (long long)(f->len - f->pos) : -1;
}

size_t dfread(void* buf, size_t size, size_t count, DFILE* f) {
    if (!f || f->writing || size == 0) return 0;
    unsigned char* p = static_cast<unsigned char*>(buf);
    size_t got = 0;
    for (; got < size * count; ++got) {
        const int c = NextByte(f);
        if (c < 0) break;
        p[got] = (unsigned char)c;
    }
    return got / size;
}

DFILEID dfileid(DFILE* f) {
    DFILEID id;
    struct stat st;
    if (f && fstat(f->fd, &st) == 0) {
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        id.size = st.st_size;
        id.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return id;
}

int dfseek(DFILE* f, long offset) {
    if (!f || lseek(f->fd, offset, SEEK_SET) < 0) return -1;
    f->pos = f->len = 0;
    f->end = offset;
    f->eof = false;
    return 0;
}

int dfputs(const char* s, DFILE* f) {
    if (!f || !f->writing) return -1;
    for (; *s; ++s) {
        if (*s == '\n' && f->text) f->out += '\r';
        f->out += *s;
    }
    return 0;
}

// One write; what a short or failed write left behind is cut off again.
static int WriteWhole(DFILE* f) {
    if (f->out.empty()) return 0;
    if (f->lineEndFirst) f->out.insert(0, "\r\n");
    struct stat st;
    const bool regular = fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t n;
    do n = write(f->fd, f->out.data(), f->out.size());
    while (n < 0 && errno == EINTR);
    bool ok = n == (ssize_t)f->out.size();
    if (ok && fsync(f->fd) < 0 && errno != EINVAL && errno != EROFS) ok = false;
    if (!ok && regular && n > 0) {
        const int e = errno;
        if (ftruncate(f->fd, st.st_size) < 0) {
        }
        errno = e;
    }
    if (!ok && n >= 0 && errno == 0) errno = ENOSPC;
    return ok ? 0 : -1;
}

int dfclose(DFILE* f) {
    if (!f) return -1;
    int r = 0;
    if (f->writing) {
        errno = 0;
        r = WriteWhole(f);
    }
    const int e = errno;
    close(f->fd);
    delete f;
    errno = e;
    return r;
}

int drename(const char* from, const char* to) {
    const std::string a = DosPath(from), b = DosPath(to);
    return rename(a.c_str(), b.c_str());
}

bool disregular(const char* name, long long* size) {
    const std::string path = DosPath(name);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = st.st_size;
    return true;
}

static bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int dlock(DLOCK* l, const char* name, bool create) {
    l->fd = -1;
    l->created = false;
    const std::string path = DosPath(name);
    if (path.empty()) {
        errno = ENOENT;
        return DLOCK_NONE;
    }
    // A few rounds: the name may change hands between the open and the lock.
    for (int round = 0; round < 8; ++round) {
        struct stat st;
        bool made = false;
        int fd = -1;
        if (stat(path.c_str(), &st) == 0) {
            // Nothing but a regular file is opened: a FIFO or a device is never touched.
            if (!S_ISREG(st.st_mode)) {
                errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
                return DLOCK_NONE;
            }
            // For writing where it can be: NFS grants an exclusive lock only so.
            fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY))
                fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        } else if (errno == ENOENT && create) {
            // O_EXCL: never through a symlink, and never a file that someone else made.
            fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd < 0 && errno == EEXIST) {
                struct stat lst;
                if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) return DLOCK_NONE;
                continue;
            }
            made = fd >= 0;
        }
        if (fd < 0) return DLOCK_NONE;
        struct stat got;
        if (fstat(fd, &got) != 0 || !S_ISREG(got.st_mode)) {
            close(fd);
            errno = EINVAL;
            return DLOCK_NONE;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            close(fd);
            errno = e;
            return e == EWOULDBLOCK ? DLOCK_BUSY : DLOCK_NONE;
        }
        // Granted: but the name may meanwhile stand for another file (renamed away by the
        // Tikko that held it), and a lock on that one keeps nobody out.
        struct stat now;
        if (stat(path.c_str(), &now) == 0 && SameFile(now, got)) {
            l->fd = fd;
            l->created = made;
            return DLOCK_HELD;
        }
        close(fd);
    }
    errno = EAGAIN;
    return DLOCK_NONE;
}

void dunlock(DLOCK* l, const char* name, bool dropMade) {
    if (l->fd < 0) return;
    if (dropMade && l->created) {
        const std::string path = DosPath(name);
        struct stat st, now;
        if (fstat(l->fd, &st) == 0 && st.st_size == 0 && stat(path.c_str(), &now) == 0 &&
            SameFile(st, now))
            unlink(path.c_str());
    }
    close(l->fd);
    l->fd = -1;
    l->created = false;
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
