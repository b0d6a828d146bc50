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

// The temporary being written, for the signal handler: a program ended by any signal that
// can be caught (Ctrl-C, SIGTERM, SIGUSR1, SIGALRM, a crash, ...) leaves no stray file.
char TempPath[4096];
struct sigaction Before[NSIG], BeforeXfsz;
bool Taken[NSIG];

// All but those that by default leave the program running or stop it; SIGKILL cannot be
// caught, and SIGXFSZ is ignored while the temporary is there.
bool EndsByDefault(int sig) {
    switch (sig) {
    case SIGKILL: case SIGSTOP: case SIGTSTP: case SIGTTIN: case SIGTTOU:
    case SIGCHLD: case SIGCONT: case SIGURG: case SIGWINCH: case SIGXFSZ:
        return false;
    default:
        return true;
    }
}

void DropTemp(int sig) {
    if (TempPath[0]) unlink(TempPath);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Only signals that would end the program at once are taken: one that is ignored stays
// ignored, and one the program handles (a broken pipe that fails the write) is left to it.
void Guard(const std::string& temp) {
    std::strncpy(TempPath, temp.c_str(), sizeof TempPath - 1);
    struct sigaction sa{};
    sa.sa_handler = DropTemp;
    sigemptyset(&sa.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        Taken[sig] = false;
        if (!EndsByDefault(sig) || sigaction(sig, nullptr, &Before[sig]) != 0 ||
            (Before[sig].sa_flags & SA_SIGINFO) || Before[sig].sa_handler != SIG_DFL)
            continue;
        Taken[sig] = sigaction(sig, &sa, nullptr) == 0;
    }
    // Past the file size limit a write fails with EFBIG, reported like any other failure,
    // instead of the signal ending the program with the temporary still there.
    sa.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &sa, &BeforeXfsz);
}

void Unguard() {
    for (int sig = 1; sig < NSIG; ++sig)
        if (Taken[sig]) sigaction(sig, &Before[sig], nullptr);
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
    // The signals wait while the temporary is made and the handler learns its name: one
    // that came in between would leave the temporary behind.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    const int fd = mkstemp(o->temp.data());
    if (fd >= 0) Guard(o->temp);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return false;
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
