// Outputs that appear whole: a temporary beside the file, renamed over it at the end.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "machine/outfile.h"

namespace {

// The temporary being written, for the signal handler: a program ended by Ctrl-C leaves
// no stray file behind.
char TempPath[4096];
const int DropSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction Before[4], BeforeXfsz;

void DropTemp(int sig) {
    if (TempPath[0]) unlink(TempPath);
    signal(sig, SIG_DFL);
    raise(sig);
}

void Guard(const std::string& temp) {
    std::strncpy(TempPath, temp.c_str(), sizeof TempPath - 1);
    struct sigaction sa{};
    sa.sa_handler = DropTemp;
    sigemptyset(&sa.sa_mask);
    for (int k = 0; k < 4; ++k) sigaction(DropSignals[k], &sa, &Before[k]);
    // Past the file size limit a write fails with EFBIG, reported like any other failure,
    // instead of the signal ending the program with the temporary still there.
    sa.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &sa, &BeforeXfsz);
}

void Unguard() {
    for (int k = 0; k < 4; ++k) sigaction(DropSignals[k], &Before[k], nullptr);
    sigaction(SIGXFSZ, &BeforeXfsz, nullptr);
    TempPath[0] = 0;
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool outopen(OUTFILE* o, const char* path) {
    *o = OUTFILE{};
    if (!path) {
        o->f = stdout;
        o->name = "standard output";
        return true;
    }
    o->name = path;
    struct stat st;
    const bool exists = stat(path, &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        o->f = std::fopen(path, "w");
        return o->f != nullptr;
    }
    // As a redirection would: a write-protected file stays, a symlink stays and the file it
    // names is replaced.
    if (exists && access(path, W_OK) != 0) return false;
    o->target = path;
    if (exists) {
        if (char* real = realpath(path, nullptr)) {
            o->target = real;
            std::free(real);
        }
    }
    const size_t slash = o->target.rfind('/');
    o->temp = (slash == std::string::npos ? "" : o->target.substr(0, slash + 1)) + ".tikko-XXXXXX";
    const int fd = mkstemp(o->temp.data());
    if (fd < 0) return false;
    Guard(o->temp);
    if (fchmod(fd, exists ? st.st_mode & 07777 : NewFileMode()) != 0 ||
        !(o->f = fdopen(fd, "w"))) {
        const int e = errno;
        close(fd);
        unlink(o->temp.c_str());
        Unguard();
        errno = e;
        return false;
    }
    return true;
}

bool outclose(OUTFILE* o, bool keep) {
    if (!o->f) return false;
    bool ok = std::fflush(o->f) == 0 && !std::ferror(o->f);
    int e = errno;
    if (o->temp.empty()) {
        if (o->f != stdout && std::fclose(o->f) != 0 && ok) {
            ok = false;
            e = errno;
        }
        o->f = nullptr;
        errno = e;
        return keep && ok;
    }
    // On disk before it takes the old file's name, so that a crash cannot leave an empty
    // file where the old one was.
    if (keep && ok && fsync(fileno(o->f)) != 0) {
        ok = false;
        e = errno;
    }
    if (std::fclose(o->f) != 0 && ok) {
        ok = false;
        e = errno;
    }
    o->f = nullptr;
    if (keep && ok && std::rename(o->temp.c_str(), o->target.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!keep || !ok) unlink(o->temp.c_str());
    Unguard();
    errno = e;
    return keep && ok;
}
