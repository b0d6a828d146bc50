// Text-mode streams as DOS had them, on POSIX descriptors. A stream opened for writing
// collects what is written and hands it to the file in one write at close, so that a line
// is on disk whole or not at all.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include "machine/dosfile.h"
#include "machine/dospath.h"

constexpr size_t MaxBuffer = 1 << 20;

struct DFILE {
    int fd = -1;
    bool text = true;
    bool writing = false;
    bool eof = false;
    bool appendText = false;     // opened with "a": see PrepareTextAppend
    bool lineEndFirst = false;   // what is appended must begin a line of its own
    std::string path;
    std::string out;
    size_t pos = 0, len = 0;
    long long end = 0;   // the file offset just past what buf holds
    size_t size = 65536;   // of buf, which a stream gets at its first read
    std::unique_ptr<unsigned char[]> buf;
};

// Text appended to a text file must read back as lines of their own: a 0x1A that ends the
// file (editors of the time put one there) would hide it, and a last line without its line
// end would run into it. The first is cut off, the second gets its line end first.
// Done just before the write, so that a stream that writes nothing leaves the file as it
// was.
static void PrepareTextAppend(DFILE* f) {
    struct stat st;
    if (fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    // The stream itself is write-only; a file the user may not read is left as it is.
    const int rfd = open(f->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    f->appendText = mode[0] == 'a' && f->text;
    if (f->appendText) f->path = path;
    return f;
}

// Refills the buffer once it is used up; false at the end of the file.
static bool Fill(DFILE* f) {
    if (f->eof) return false;
    if (f->pos < f->len) return true;
    if (!f->buf) f->buf.reset(new unsigned char[f->size]);
    ssize_t n;
    do n = pread(f->fd, f->buf.get(), f->size, f->end);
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
        const unsigned char* p = f->buf.get() + f->pos;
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

// The kernel reads ahead of a sequential pass by itself, and further when told. A thread
// of the stream's own reading the next blocks saved nothing: the export is slower than the
// copy from the page cache, and a scan as quick as the copy waited for the thread to wake.
void dfreadahead(DFILE* f) {
    if (f && !f->writing) posix_fadvise(f->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

size_t dfblock(DFILE* f, const unsigned char** p) {
    if (!f || f->writing || !Fill(f)) return 0;
    *p = f->buf.get() + f->pos;
    const size_t n = f->len - f->pos;
    f->pos = f->len;
    return n;
}

size_t dfpread(DFILE* f, void* buf, size_t n, long long at) {
    if (!f || f->writing || at < 0) return 0;
    ssize_t got;
    do got = pread(f->fd, buf, n, (off_t)at);
    while (got < 0 && errno == EINTR);
    return got > 0 ? (size_t)got : 0;
}

void dfsetbuf(DFILE* f, size_t size) {
    if (!f || f->buf) return;
    f->size = std::clamp(size, (size_t)1, MaxBuffer);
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
        id.ctimeNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    }
    return id;
}

bool dfsettled(const DFILEID& id) {
    // File systems stamp changes with a coarse clock (a few milliseconds, or seconds on
    // some); two seconds cover them.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
    return nowNs - std::max(id.mtimeNs, id.ctimeNs) >= 2000000000LL;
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

// One write; what a short or failed write left behind is cut off again. A short write (a
// full disk, a file-size limit) is followed by one for the rest, which tells why.
static int WriteWhole(DFILE* f) {
    if (f->out.empty()) return 0;
    if (f->appendText) PrepareTextAppend(f);
    if (f->lineEndFirst) f->out.insert(0, "\r\n");
    struct stat st;
    const bool regular = fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode);
    size_t done = 0;
    bool ok = true;
    while (ok && done < f->out.size()) {
        const ssize_t n = write(f->fd, f->out.data() + done, f->out.size() - done);
        if (n > 0) done += (size_t)n;
        else if (n == 0) errno = ENOSPC, ok = false;
        else if (errno != EINTR) ok = false;
    }
    if (ok && fsync(f->fd) < 0 && errno != EINVAL && errno != EROFS) ok = false;
    if (!ok && regular && done > 0) {
        const int e = errno;
        if (ftruncate(f->fd, st.st_size) < 0) {
        }
        errno = e;
    }
    return ok ? 0 : -1;
}

int dfclose(DFILE* f, DFILEID* written) {
    if (!f) return -1;
    int r = 0;
    if (f->writing) {
        errno = 0;
        r = WriteWhole(f);
        if (r == 0 && written) *written = dfileid(f);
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
