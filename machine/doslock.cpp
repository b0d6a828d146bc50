// Advisory locks on files, kept by the file the name stands for.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "machine/doslock.h"
#include "machine/dospath.h"

static bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int dlock(DLOCK* l, const char* name, bool create) {
    l->fd = -1;
    l->created = false;
    l->path.clear();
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
            l->path = path;
            return DLOCK_HELD;
        }
        close(fd);
    }
    errno = EAGAIN;
    return DLOCK_NONE;
}

void dunlock(DLOCK* l, bool dropMade) {
    if (l->fd < 0) return;
    if (dropMade && l->created) {
        struct stat st, now;
        if (fstat(l->fd, &st) == 0 && st.st_size == 0 && stat(l->path.c_str(), &now) == 0 &&
            SameFile(st, now))
            unlink(l->path.c_str());
    }
    close(l->fd);
    l->fd = -1;
    l->created = false;
    l->path.clear();
}

bool dlockon(const DLOCK* l, const DFILEID& id) {
    struct stat st;
    return l->fd >= 0 && fstat(l->fd, &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino;
}
