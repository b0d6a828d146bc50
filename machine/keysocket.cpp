// The key socket: one epoll descriptor holds the listening socket, the connections that
// have not yet sent their line and a timer for the oldest of them, so that a front end
// waits on one descriptor and the main loop is never held up by a slow or silent peer.
#include "machine/keysocket.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include "machine/keybuf.h"
#include "machine/keynames.h"
#include "machine/lapname.h"

const char KeySocketAck[] = "ok\n";
const char KeySocketNo[] = "no\n";

namespace {

// A flood of connections costs each pass at most this many accepts, and holds at most
// this many descriptors; beyond, the oldest waiting connection gives way.
constexpr int AcceptsPerServe = 8;
constexpr size_t MostWaiting = 8;
constexpr int Backlog = 16;
// A command is one short write; a connection that has not sent its whole line by then
// is dropped.
constexpr long long LineDeadlineUs = 1000000;

struct Connection {
    int fd;
    long long deadlineUs;
    size_t len;
    char line[KeySocketMaxLine + 1];   // one byte more than a line may have: too long
};

int Listener = -1;
int Epoll = -1;
int Timer = -1;
std::vector<Connection> Waiting;
// The socket this process made, to be removed only while it is still that one, and its
// second name: that of the file the lock holds, which every name of that file leads to.
std::string SocketName;
dev_t SocketDev;
ino_t SocketIno;
std::string FileName;
bool FileKnown = false;
unsigned long long FileDev, FileIno;

std::thread* Watcher;   // made with new: never destroyed by an exit while it runs
int WatchQuit[2] = {-1, -1};
int WatchServed = -1;

// The connections' deadlines count the time suspended, as the clock does.
long long MonotonicUs() {
    struct timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

std::string Reason(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// The user's private directory for sockets; "" with *why when it is not private.
std::string PrivateDir(bool make, std::string* why) {
    // A runtime directory that is named but not there counts as none, on both sides alike.
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    std::string dir;
    if (xdg && xdg[0] == '/' && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) {
        dir = xdg;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        dir += dir == "/" ? "tikko" : "/tikko";
    } else {
        dir = "/tmp/tikko-" + std::to_string(geteuid());
    }
    if (make && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = Reason("cannot make " + dir, errno);
        return "";
    }
    // lstat: a symlink in its place is not the directory, wherever it points.
    if (lstat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT && !make) return dir;
        *why = Reason("cannot use " + dir, errno);
        return "";
    }
    if (!S_ISDIR(st.st_mode)) *why = dir + " is not a directory";
    else if (st.st_uid != geteuid()) *why = dir + " belongs to another user";
    else if (st.st_mode & 077) *why = dir + " is open to other users";
    else return dir;
    return "";
}

// FNV-1a: a name of fixed length for any place, within a socket name's 108 bytes.
std::string NameHash(const std::string& s) {
    uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
    return hex;
}

bool FillAddress(const std::string& path, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    if (path.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Bound with no access for anyone else from the first moment, before the chmod.
int BindPrivate(int fd, const sockaddr_un& a) {
    const mode_t old = umask(077);
    const int r = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    const int err = errno;
    umask(old);
    errno = err;
    return r;
}

enum Probed { LIVE, DEAD, NOT_A_SOCKET, UNKNOWN };

// Whether a Tikko listens on the socket at `path`: one that was killed leaves a socket that
// refuses connections.
Probed Probe(const sockaddr_un& a, const std::string& path, int* err) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return NOT_A_SOCKET;
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int r = probe < 0 ? -1 : connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    *err = errno;
    if (probe >= 0) close(probe);
    if (r == 0 || *err == EAGAIN || *err == EINPROGRESS) return LIVE;
    return *err == ECONNREFUSED ? DEAD : UNKNOWN;
}

// A socket left by a Tikko that was killed is removed and bound afresh. One that answers
// belongs to a live Tikko and stays.
bool BindOrReplace(int fd, const sockaddr_un& a, const std::string& path, std::string* why) {
    if (BindPrivate(fd, a) == 0) return true;
    if (errno != EADDRINUSE) {
        *why = Reason("cannot listen on " + path, errno);
        return false;
    }
    int err = 0;
    switch (Probe(a, path, &err)) {
    case NOT_A_SOCKET: *why = path + " is in the way"; return false;
    case LIVE: *why = "another Tikko listens on " + path; return false;
    case UNKNOWN: *why = Reason("cannot listen on " + path, err); return false;
    case DEAD: break;
    }
    unlink(path.c_str());
    if (BindPrivate(fd, a) == 0) return true;
    *why = Reason("cannot listen on " + path, errno);
    return false;
}

// The file's name in the socket's directory.
std::string FileSocketName(unsigned long long dev, unsigned long long ino) {
    char name[64];
    std::snprintf(name, sizeof name, "file-%llx-%llx.sock", dev, ino);
    return name;
}

// Removes a name of ours, only while it is still our socket.
void Unname(std::string* name) {
    struct stat st;
    if (!name->empty() && lstat(name->c_str(), &st) == 0 && st.st_dev == SocketDev &&
        st.st_ino == SocketIno)
        unlink(name->c_str());
    name->clear();
}

// The socket's second name, a hard link of it, for the file now locked; a name left by a
// killed Tikko gives way. Without it the socket's own name still serves every name that
// leads to the lap file's place.
void NameForFile() {
    if (SocketName.empty() || !FileKnown) return;
    const std::string name = SocketName.substr(0, SocketName.rfind('/') + 1) +
                             FileSocketName(FileDev, FileIno);
    if (name == FileName) return;
    Unname(&FileName);
    if (link(SocketName.c_str(), name.c_str()) != 0) {
        sockaddr_un a;
        int err = 0;
        if (errno != EEXIST || !FillAddress(name, &a) || Probe(a, name, &err) != DEAD ||
            unlink(name.c_str()) != 0 || link(SocketName.c_str(), name.c_str()) != 0)
            return;
    }
    FileName = name;
}

void RemoveSocket() {
    Unname(&FileName);
    Unname(&SocketName);
}

void CloseFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

void Drop(size_t k) {
    close(Waiting[k].fd);   // closing takes it out of the epoll set too
    Waiting.erase(Waiting.begin() + long(k));
}

bool Answer(int fd, const char* text) {
    const size_t n = std::strlen(text);
    return send(fd, text, n, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(n);
}

// Reads what a connection has sent; false when it is done with. The key goes in only once
// its "ok" has gone out: a sender that has given up by then gets no key, late.
bool ReadFrom(Connection& c, bool* pushed) {
    const ssize_t n = recv(c.fd, c.line + c.len, sizeof c.line - c.len, 0);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;
    c.len += size_t(n);
    if (!std::memchr(c.line, '\n', c.len)) {
        if (c.len < sizeof c.line) return true;
        Answer(c.fd, KeySocketNo);
        return false;
    }
    const unsigned short word = KeySocketParse(c.line, c.len);
    if (!word) {
        Answer(c.fd, KeySocketNo);
    } else if (Answer(c.fd, KeySocketAck)) {
        KeyPush(word);
        *pushed = true;
    }
    return false;
}

void ArmTimer() {
    struct itimerspec when = {};
    if (!Waiting.empty()) {
        long long first = Waiting.front().deadlineUs;
        for (const Connection& c : Waiting) first = std::min(first, c.deadlineUs);
        when.it_value.tv_sec = time_t(first / 1000000);
        when.it_value.tv_nsec = long(first % 1000000 * 1000);
    }
    timerfd_settime(Timer, TFD_TIMER_ABSTIME, &when, nullptr);
}

void Watch(int epoll, int quit, int served, void (*wake)()) {
    bool armed = true;
    for (;;) {
        pollfd fds[2] = {{quit, POLLIN, 0}, {armed ? epoll : served, POLLIN, 0}};
        const int n = poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        if (!(fds[1].revents & POLLIN)) continue;
        if (armed) {
            wake();
        } else {
            eventfd_t v;
            eventfd_read(served, &v);
        }
        armed = !armed;
    }
}

// Everything but the file locked, which a socket made afresh is named after again.
void StopListening() {
    KeySocketWatchStop();
    while (!Waiting.empty()) Drop(Waiting.size() - 1);
    CloseFd(&Listener);
    CloseFd(&Epoll);
    CloseFd(&Timer);
    RemoveSocket();
}

}  // namespace

std::string KeySocketPath(const LapName& lapFile, bool make, std::string* why) {
    const std::string dir = PrivateDir(make, why);
    if (dir.empty()) return "";
    return dir + "/" + NameHash(lapFile.at.place) + ".sock";
}

std::string KeySocketFilePath(unsigned long long dev, unsigned long long ino, std::string* why) {
    const std::string dir = PrivateDir(false, why);
    if (dir.empty()) return "";
    return dir + "/" + FileSocketName(dev, ino);
}

void KeySocketForFile(unsigned long long dev, unsigned long long ino) {
    FileKnown = true;
    FileDev = dev;
    FileIno = ino;
    NameForFile();
}

bool KeySocketListen(const LapName& lapFile, std::string* why) {
    StopListening();
    const std::string path = KeySocketPath(lapFile, true, why);
    if (path.empty()) return false;
    sockaddr_un a;
    if (!FillAddress(path, &a)) {
        *why = "the name " + path + " is too long for a socket";
        return false;
    }
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Listener < 0) {
        *why = Reason("cannot make a socket", errno);
        return false;
    }
    if (!BindOrReplace(Listener, a, path, why)) {
        CloseFd(&Listener);
        return false;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        SocketName = path;
        SocketDev = st.st_dev;
        SocketIno = st.st_ino;
    }
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        std::atexit(RemoveSocket);
    }
    Epoll = epoll_create1(EPOLL_CLOEXEC);
    Timer = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    struct epoll_event ev = {};
    ev.events = EPOLLIN;
    if (chmod(path.c_str(), 0600) != 0 || listen(Listener, Backlog) != 0 || Epoll < 0 ||
        Timer < 0 || epoll_ctl(Epoll, EPOLL_CTL_ADD, Listener, &ev) != 0 ||
        epoll_ctl(Epoll, EPOLL_CTL_ADD, Timer, &ev) != 0) {
        *why = Reason("cannot listen on " + path, errno);
        StopListening();
        return false;
    }
    NameForFile();
    return true;
}

int KeySocketFd() { return Epoll; }

bool KeySocketServe() {
    if (Listener < 0) return false;
    uint64_t ticks;
    ssize_t r = read(Timer, &ticks, sizeof ticks);
    (void)r;
    bool pushed = false;
    for (size_t k = 0; k < Waiting.size();) {
        if (ReadFrom(Waiting[k], &pushed)) ++k;
        else Drop(k);
    }
    for (int n = 0; n < AcceptsPerServe; ++n) {
        const int fd = accept4(Listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == ECONNABORTED || errno == EINTR) continue;
            break;
        }
        if (!KeySocketPeerIsUs(fd)) {
            close(fd);
            continue;
        }
        if (Waiting.size() == MostWaiting) Drop(0);
        Connection c;
        c.fd = fd;
        c.deadlineUs = MonotonicUs() + LineDeadlineUs;
        c.len = 0;
        struct epoll_event ev = {};
        ev.events = EPOLLIN;
        if (epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
            close(fd);
            continue;
        }
        Waiting.push_back(c);
        if (!ReadFrom(Waiting.back(), &pushed)) Drop(Waiting.size() - 1);
    }
    const long long now = MonotonicUs();
    for (size_t k = 0; k < Waiting.size();) {
        if (Waiting[k].deadlineUs <= now) Drop(k);
        else ++k;
    }
    ArmTimer();
    if (WatchServed >= 0) eventfd_write(WatchServed, 1);
    return pushed;
}

void KeySocketClose() {
    StopListening();
    FileKnown = false;
}

void KeySocketWatchStart(void (*wake)()) {
    if (Watcher || Epoll < 0 || !wake) return;
    WatchServed = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (WatchServed < 0) return;
    if (pipe2(WatchQuit, O_CLOEXEC) != 0) {
        WatchQuit[0] = WatchQuit[1] = -1;
        CloseFd(&WatchServed);
        return;
    }
    Watcher = new std::thread(Watch, Epoll, WatchQuit[0], WatchServed, wake);
}

void KeySocketWatchStop() {
    if (!Watcher) return;
    const char c = 1;
    while (write(WatchQuit[1], &c, 1) < 0 && errno == EINTR) {}
    Watcher->join();
    delete Watcher;
    Watcher = nullptr;
    CloseFd(&WatchQuit[0]);
    CloseFd(&WatchQuit[1]);
    CloseFd(&WatchServed);
}

std::string KeySocketCommand(unsigned short word) {
    return "key " + KeyNameOfWord(word) + "\n";
}

unsigned short KeySocketParse(const char* data, size_t len) {
    if (len < 6 || len > KeySocketMaxLine || std::memcmp(data, "key ", 4) != 0 ||
        data[len - 1] != '\n')
        return 0;
    const std::string name(data + 4, len - 5);
    for (char c : name)
        if (c < 0x21 || c > 0x7E) return 0;
    return KeyWordOfName(name);
}

bool KeySocketPeerIsUs(int fd) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == geteuid();
}
