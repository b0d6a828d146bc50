// --send: connects to the lap file's key socket, sends one command and waits for the "ok"
// that says the key is in that Tikko's key buffer.
#include "app/send.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "machine/ascii.h"
#include "machine/keynames.h"
#include "machine/keysocket.h"
#include "machine/lapname.h"
#include "machine/utf8.h"

namespace {

// How long a Tikko may take to answer: it serves its socket between two passes of its
// loop, within a hundredth, unless it is stopped or hung.
constexpr int AnswerSeconds = 5;

struct Action {
    const char* name;
    unsigned short word;
};
const Action Actions[] = {
    {"info", KEY_F1}, {"start", KEY_F3}, {"split", KEY_F4}, {"stop", KEY_F5},
    {"reset", KEY_F6}, {"hist", KEY_F7}, {"exit", KEY_F10},
};

bool SameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    return !*a && !*b;
}

enum Outcome { TAKEN, NO_TIKKO, NOT_DELIVERED };

Outcome Deliver(const std::string& path, unsigned short word, std::string* why) {
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        *why = "the name " + path + " is too long for a socket";
        return NOT_DELIVERED;
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = std::string("cannot make a socket: ") + std::strerror(errno);
        return NOT_DELIVERED;
    }
    // The same limit for a full backlog, the write and the answer.
    struct timeval tv = {AnswerSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Outcome out = NOT_DELIVERED;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int err = errno;
        // No socket, or one that a killed Tikko left: nobody listens.
        if (err == ENOENT || err == ECONNREFUSED) out = NO_TIKKO;
        else if (err == EAGAIN) *why = "the Tikko did not answer";
        else *why = "cannot connect to " + path + ": " + std::strerror(err);
        close(fd);
        return out;
    }
    // The socket is in a directory of this user's alone; this says it again for the
    // process that listens.
    if (!KeySocketPeerIsUs(fd)) {
        *why = path + " belongs to another user";
        close(fd);
        return NOT_DELIVERED;
    }
    const std::string line = KeySocketCommand(word);
    char answer[8];
    size_t got = 0;
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size())) {
        for (;;) {
            const ssize_t n = recv(fd, answer + got, sizeof answer - 1 - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
            if (std::memchr(answer, '\n', got) || got == sizeof answer - 1) break;
        }
    }
    close(fd);
    answer[got] = 0;
    if (!std::strcmp(answer, KeySocketAck)) return TAKEN;
    *why = !std::strcmp(answer, KeySocketNo) ? "the Tikko refused the key"
                                             : "the Tikko did not answer";
    return NOT_DELIVERED;
}

}  // namespace

unsigned short SendKeyWord(const char* name) {
    for (const Action& a : Actions)
        if (SameIgnoringCase(name, a.name)) return a.word;
    return KeyWordOfName(name);
}

int SendKey(const char* lapFile, unsigned short word) {
    // The directory is made as the Tikko makes it, so that a --send that cannot make it
    // either says why instead of finding nobody there.
    const LapName lap = LapNameOf(lapFile);
    std::string why;
    const std::string path = KeySocketPath(lap, true, &why);
    Outcome out = path.empty() ? NOT_DELIVERED : Deliver(path, word, &why);
    // By another name of the file (a hard link), a Tikko is reached through the file its
    // lock holds.
    if (out == NO_TIKKO && lap.at.exists) {
        const std::string file = KeySocketFilePath(lap.at.dev, lap.at.ino, &why);
        out = file.empty() ? NOT_DELIVERED : Deliver(file, word, &why);
    }
    const std::string shown = Utf8Shown(lapFile);
    switch (out) {
    case TAKEN: return 0;
    case NO_TIKKO:
        std::fprintf(stderr, "tikko: no Tikko is running on %s\n", shown.c_str());
        return SendNoTikko;
    default:
        std::fprintf(stderr, "tikko: cannot send the key to the Tikko of %s: %s\n", shown.c_str(),
                     Utf8Shown(why).c_str());
        return 1;
    }
}
