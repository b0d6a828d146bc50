// The key socket: where it lives, who gets in, what it takes, and that nothing a peer
// sends or fails to send reaches the key buffer but one whole command.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "machine/keybuf.h"
#include "machine/keynames.h"
#include "machine/keysocket.h"
#include "machine/lapname.h"

namespace {

std::string MakeDir() {
    char tmpl[] = "/tmp/tikko-keysock-XXXXXX";
    return mkdtemp(tmpl);
}

// Each test has a runtime directory of its own and works in a directory of its own.
class KeySocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = MakeDir();
        run = work + "/run";
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        ASSERT_EQ(getcwd(oldCwd, sizeof oldCwd), oldCwd);
        ASSERT_EQ(chdir(work.c_str()), 0);
        KeyClear();
    }
    void TearDown() override {
        KeySocketClose();
        KeyClear();
        unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(chdir(oldCwd), 0);
        EXPECT_EQ(std::system(("rm -rf '" + work + "'").c_str()), 0);
    }
    std::string Path(const char* lapFile) {
        std::string why;
        return KeySocketPath(LapNameOf(lapFile), true, &why);
    }
    std::string work, run;
    char oldCwd[4096];
};

int Connect(const std::string& path, bool block = true) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (block ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// Serves the socket as a front end does, waiting on its descriptor, until `done` holds;
// false when that did not come within ten seconds.
template <typename Done>
bool ServeUntil(Done done) {
    for (int rounds = 0; rounds < 500; ++rounds) {
        if (done()) return true;
        pollfd p = {KeySocketFd(), POLLIN, 0};
        if (poll(&p, 1, 20) == 1) KeySocketServe();
    }
    return done();
}

// What the server answered before it closed the connection; "open" while it is open.
std::string Answer(int fd, int waitMs = 10000) {
    std::string got;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return "open";
        char b[64];
        const ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
        if (n <= 0) return got;
        got.append(b, size_t(n));
    }
}

bool Readable(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

bool Closed(int fd) {
    char b;
    return recv(fd, &b, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

std::vector<unsigned short> KeysInBuffer() {
    std::vector<unsigned short> keys;
    while (KeyAvailable()) keys.push_back(KeyPop());
    return keys;
}

TEST(KeySocketProtocol, OneWholeCommandOrNothing) {
    struct Case {
        std::string line;
        unsigned short word;
    } cases[] = {
        {"key F4\n", KEY_F4},
        {"key f10\n", KEY_F10},
        {"key Space\n", KEY_SPACE},
        {"key s\n", KEY_S},
        {"key #\n", KEY_HASH},
        {"key 0x3E00\n", KEY_F4},
        {"key F4", 0},                  // no line end
        {"key F4\r\n", 0},
        {"key F4\nkey F4\n", 0},        // one command a connection
        {"key F4\n\n", 0},
        {"key  F4\n", 0},
        {"key \n", 0},
        {"key\n", 0},
        {"KEY F4\n", 0},
        {"press F4\n", 0},
        {"key split\n", 0},             // the sender's names are the sender's
        {"key F11\n", 0},
        {"key 0x0000\n", 0},
        {std::string("key F\0", 6) + "4\n", 0},
        {"key \xc3\xa9\n", 0},
        {"\n", 0},
        {"", 0},
        {"key " + std::string(27, 'x') + "\n", 0},   // the longest line: no key
        {"key " + std::string(40, 'x') + "\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeySocketParse(c.line.data(), c.line.size()), c.word) << c.line;
}

// Every key word there is fits in one line of the protocol and comes back as itself.
TEST(KeySocketProtocol, EveryKeyWordGoesThrough) {
    for (unsigned w = 1; w <= 0xFFFF; ++w) {
        const std::string line = KeySocketCommand((unsigned short)w);
        ASSERT_LE(line.size(), KeySocketMaxLine) << line;
        ASSERT_EQ(KeySocketParse(line.data(), line.size()), w) << line;
    }
}

TEST_F(KeySocketTest, OneNameForEveryNameOfTheLapFile) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(symlink(work.c_str(), "link"), 0);
    const std::string p = Path("L.DAT");
    ASSERT_EQ(p.rfind(run + "/tikko/", 0), 0u) << p;
    // The file need not be there, and its coming does not change the name.
    for (const std::string& name : {std::string("./L.DAT"), work + "/L.DAT",
                                    std::string("sub/../L.DAT"), std::string("link/L.DAT"),
                                    work + "//sub/..//L.DAT"})
        EXPECT_EQ(Path(name.c_str()), p) << name;
    close(open("L.DAT", O_CREAT | O_WRONLY, 0644));
    EXPECT_EQ(Path("L.DAT"), p);
    // From another directory, by a relative name.
    ASSERT_EQ(chdir("sub"), 0);
    EXPECT_EQ(Path("../L.DAT"), p);
    ASSERT_EQ(chdir(work.c_str()), 0);
    for (const char* other : {"M.DAT", "L.DAT.bak", "l.dat", "sub/L.DAT"})
        EXPECT_NE(Path(other), p) << other;
    // A drive letter name is the file it maps to.
    setenv("TIKKO_DRIVE_Q", work.c_str(), 1);
    EXPECT_EQ(Path("Q:\\L.DAT"), p);
    unsetenv("TIKKO_DRIVE_Q");
}

// Makes `name` in the current directory and goes down into it, and there 20 directories
// deep, so that the full name is longer than PATH_MAX.
void GoDeep(const char* name) {
    const std::string part(220, 'd');
    ASSERT_EQ(mkdir(name, 0700), 0);
    ASSERT_EQ(chdir(name), 0);
    for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(mkdir(part.c_str(), 0700), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
    }
    char cwd[PATH_MAX];
    ASSERT_EQ(getcwd(cwd, sizeof cwd), nullptr) << "not deep enough";
}

// The name never comes from the current directory's name, which may be too long to have.
TEST_F(KeySocketTest, TwoDeepDirectoriesTwoNames) {
    const std::string here = Path("L.DAT");
    GoDeep("one");
    const std::string one = Path("L.DAT");
    ASSERT_EQ(chdir(work.c_str()), 0);
    GoDeep("two");
    const std::string two = Path("L.DAT");
    EXPECT_NE(one, two);
    EXPECT_NE(one, here);
    ASSERT_EQ(chdir("../.."), 0);   // still deep, two up: the same place by another name
    EXPECT_NE(Path("L.DAT"), two);
    std::string down(220, 'd');
    EXPECT_EQ(Path((down + "/" + down + "/L.DAT").c_str()), two);
    ASSERT_EQ(chdir(work.c_str()), 0);
}

// The socket's second name is the locked file's: it is the socket itself, it moves when
// the lock does, a dead one left by a killed Tikko gives way, and closing takes it away.
TEST_F(KeySocketTest, TheSecondNameFollowsTheLockedFile) {
    std::string why;
    const std::string first = KeySocketFilePath(1, 0x2a, &why);
    const std::string second = KeySocketFilePath(1, 0x2b, &why);
    ASSERT_EQ(first, run + "/tikko/file-1-2a.sock");
    KeySocketForFile(1, 0x2a);   // the lock comes before the socket
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    struct stat sock, named;
    ASSERT_EQ(lstat(Path("L.DAT").c_str(), &sock), 0);
    ASSERT_EQ(lstat(first.c_str(), &named), 0);
    EXPECT_EQ(named.st_ino, sock.st_ino);
    int fd = Connect(first);
    ASSERT_GE(fd, 0);
    Send(fd, "key F4\n");
    ASSERT_TRUE(ServeUntil([&] { return Readable(fd); }));
    EXPECT_EQ(Answer(fd), KeySocketAck);
    close(fd);
    EXPECT_EQ(KeysInBuffer(), (std::vector<unsigned short>{KEY_F4}));

    // A new series: a new file under the lock.
    {
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, second.c_str(), sizeof a.sun_path - 1);
        const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        close(dead);
    }
    KeySocketForFile(1, 0x2b);
    EXPECT_NE(access(first.c_str(), F_OK), 0);
    ASSERT_EQ(lstat(second.c_str(), &named), 0);
    EXPECT_EQ(named.st_ino, sock.st_ino);
    // Something that is no socket is never touched.
    const std::string third = KeySocketFilePath(1, 0x2c, &why);
    close(open(third.c_str(), O_CREAT | O_WRONLY, 0600));
    KeySocketForFile(1, 0x2c);
    ASSERT_EQ(lstat(third.c_str(), &named), 0);
    EXPECT_TRUE(S_ISREG(named.st_mode));
    EXPECT_NE(access(second.c_str(), F_OK), 0);
    KeySocketForFile(1, 0x2b);
    KeySocketClose();
    EXPECT_NE(access(second.c_str(), F_OK), 0);
    EXPECT_NE(access(Path("L.DAT").c_str(), F_OK), 0);
    // Forgotten with the close: a socket made afresh has only its own name.
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    EXPECT_NE(access(second.c_str(), F_OK), 0);
}

// Without a runtime directory, or with one that is not there, the sockets live in a
// directory of the user's own under /tmp.
TEST_F(KeySocketTest, FallsBackToTmp) {
    const std::string mine = "/tmp/tikko-" + std::to_string(geteuid()) + "/";
    for (const char* xdg : {"", "relative/dir", "/no/such/dir"}) {
        setenv("XDG_RUNTIME_DIR", xdg, 1);
        std::string why;
        EXPECT_EQ(KeySocketPath(LapNameOf("L.DAT"), false, &why).rfind(mine, 0), 0u) << xdg << ": " << why;
    }
    unsetenv("XDG_RUNTIME_DIR");
    std::string why;
    EXPECT_EQ(KeySocketPath(LapNameOf("L.DAT"), false, &why).rfind(mine, 0), 0u) << why;
}

TEST_F(KeySocketTest, MakesItsDirectoryPrivate) {
    std::string why;
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    struct stat st;
    ASSERT_EQ(lstat((run + "/tikko").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(Path("L.DAT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
}

// A directory that someone else could reach or replace is refused on both sides.
TEST_F(KeySocketTest, RefusesADirectoryThatIsNotPrivate) {
    const std::string dir = run + "/tikko";
    const std::string elsewhere = work + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::string make;       // shell command that puts it in place
        const char* why;
    } cases[] = {
        {"group access", "mkdir -m 0750 '" + dir + "'", "is open to other users"},
        {"world access", "mkdir -m 0701 '" + dir + "'", "is open to other users"},
        {"a file", "touch '" + dir + "'", "is not a directory"},
        {"a symlink", "ln -s '" + elsewhere + "' '" + dir + "'", "is not a directory"},
        {"another owner", "mkdir -m 0700 '" + dir + "' && chown 65534 '" + dir + "'",
         "belongs to another user"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
        ASSERT_EQ(std::system(c.make.c_str()), 0) << c.what;
        if (std::string(c.what) == "another owner" && geteuid() != 0) continue;
        for (bool make : {false, true}) {
            std::string why;
            EXPECT_EQ(KeySocketPath(LapNameOf("L.DAT"), make, &why), "") << c.what;
            EXPECT_NE(why.find(dir + " " + c.why), std::string::npos) << c.what << ": " << why;
        }
        std::string why;
        EXPECT_FALSE(KeySocketListen(LapNameOf("L.DAT"), &why)) << c.what;
        EXPECT_EQ(KeySocketFd(), -1) << c.what;
    }
}

// In order with the keyboard's keys; a command written in pieces counts once it is whole.
TEST_F(KeySocketTest, AWholeCommandPutsItsKeyInTheBuffer) {
    std::string why;
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    const std::string path = Path("L.DAT");
    KeyPush(KEY_SPACE);
    int fd = Connect(path);
    ASSERT_GE(fd, 0);
    Send(fd, "key F4\n");
    ASSERT_TRUE(ServeUntil([&] { return Readable(fd); }));
    EXPECT_EQ(Answer(fd), KeySocketAck);
    close(fd);
    KeyPush(KEY_ENTER);
    EXPECT_EQ(KeysInBuffer(), (std::vector<unsigned short>{KEY_SPACE, KEY_F4, KEY_ENTER}));

    fd = Connect(path);
    ASSERT_GE(fd, 0);
    Send(fd, "key F");
    pollfd p = {KeySocketFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    EXPECT_FALSE(KeySocketServe());
    EXPECT_FALSE(KeyAvailable());
    EXPECT_FALSE(Readable(fd));
    Send(fd, "10\n");
    ASSERT_TRUE(ServeUntil([&] { return Readable(fd); }));
    EXPECT_EQ(Answer(fd), KeySocketAck);
    close(fd);
    EXPECT_EQ(KeysInBuffer(), (std::vector<unsigned short>{KEY_F10}));
}

// Garbage, long lines, commands cut short and peers that go away: each connection is
// closed, none leaves a key, and the next good command still goes in.
TEST_F(KeySocketTest, AnythingElseLeavesNoKey) {
    std::string why;
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    const std::string path = Path("L.DAT");
    struct Case {
        std::string bytes;
        bool thenClose;         // the peer closes its side after writing
        const char* answer;
    } cases[] = {
        {"hello\n", false, KeySocketNo},
        {"key nosuch\n", false, KeySocketNo},
        {"key F4\nkey F4\n", false, KeySocketNo},
        {std::string(33, 'k'), false, KeySocketNo},           // no line end in time
        {std::string(5000, 'k') + "\n", false, KeySocketNo},
        {std::string("\0\1\2\3\xff\n", 6), false, KeySocketNo},
        {"key F4", true, ""},                                  // cut short
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const int fd = Connect(path);
        ASSERT_GE(fd, 0);
        Send(fd, c.bytes);
        if (c.thenClose) shutdown(fd, SHUT_WR);
        ASSERT_TRUE(ServeUntil([&] { return Readable(fd); })) << c.bytes;
        EXPECT_EQ(Answer(fd), c.answer) << c.bytes;
        EXPECT_TRUE(Closed(fd)) << c.bytes;
        close(fd);
        EXPECT_FALSE(KeyAvailable()) << c.bytes;
    }
    // A peer that writes and goes away before it is served gets no key either: nobody
    // would hear its "ok", and the key would come late.
    int fd = Connect(path);
    Send(fd, "key F4\n");
    close(fd);
    fd = Connect(path);
    Send(fd, "key F5\n");
    ASSERT_TRUE(ServeUntil([&] { return Readable(fd); }));
    EXPECT_EQ(Answer(fd), KeySocketAck);
    close(fd);
    EXPECT_EQ(KeysInBuffer(), (std::vector<unsigned short>{KEY_F5}));
}

// A flood of connections that say nothing: a pass serves a bounded number, few stay open,
// and each is dropped once its second is up; a command that comes meanwhile goes in.
TEST_F(KeySocketTest, AFloodOfSilentConnections) {
    std::string why;
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    const std::string path = Path("L.DAT");
    std::vector<int> silent;
    for (int k = 0; k < 200; ++k) {
        const int fd = Connect(path, false);   // a full backlog refuses at once
        if (fd >= 0) silent.push_back(fd);
        if (k % 10 == 9)
            while (Readable(KeySocketFd())) KeySocketServe();
    }
    ASSERT_GE(silent.size(), 100u);
    while (Readable(KeySocketFd())) KeySocketServe();
    size_t open = 0;
    for (int fd : silent) open += !Closed(fd);
    EXPECT_LE(open, 8u);
    const int good = Connect(path);
    Send(good, "key F4\n");
    ASSERT_TRUE(ServeUntil([&] { return Readable(good); }));
    EXPECT_EQ(Answer(good), KeySocketAck);
    close(good);
    EXPECT_EQ(KeysInBuffer(), (std::vector<unsigned short>{KEY_F4}));
    // The deadline wakes the socket's descriptor by itself.
    ASSERT_TRUE(ServeUntil([&] {
        for (int fd : silent)
            if (!Closed(fd)) return false;
        return true;
    }));
    for (int fd : silent) close(fd);
    EXPECT_FALSE(KeyAvailable());
}

// A Tikko killed with -9 leaves its socket behind: the next one takes the name. A socket
// that answers is another Tikko's and stays.
TEST_F(KeySocketTest, ReplacesAStaleSocketButNotALiveOne) {
    const std::string path = Path("L.DAT");
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    const int old = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(old, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(old, 4), 0);
    std::string why;
    EXPECT_FALSE(KeySocketListen(LapNameOf("L.DAT"), &why));
    EXPECT_NE(why.find("another Tikko listens on " + path), std::string::npos) << why;
    close(old);   // now stale: still there, nobody listening

    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    const int fd = Connect(path);
    ASSERT_GE(fd, 0);
    Send(fd, "key F3\n");
    ASSERT_TRUE(ServeUntil([&] { return Readable(fd); }));
    EXPECT_EQ(Answer(fd), KeySocketAck);
    close(fd);
    EXPECT_EQ(KeysInBuffer(), (std::vector<unsigned short>{KEY_F3}));

    // Something else at the name is not touched.
    KeySocketClose();
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_FALSE(KeySocketListen(LapNameOf("L.DAT"), &why));
    EXPECT_NE(why.find(path + " is in the way"), std::string::npos) << why;
    EXPECT_EQ(rmdir(path.c_str()), 0);
}

// Closing removes the socket, but only while it is still this one's.
TEST_F(KeySocketTest, CloseRemovesOnlyItsOwnSocket) {
    std::string why;
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    const std::string path = Path("L.DAT");
    KeySocketClose();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(KeySocketFd(), -1);
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    ASSERT_EQ(unlink(path.c_str()), 0);
    close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
    KeySocketClose();
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
}

TEST_F(KeySocketTest, PeerCredentials) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(KeySocketPeerIsUs(pair[0]));
    close(pair[0]);
    close(pair[1]);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_FALSE(KeySocketPeerIsUs(p[0]));
    close(p[0]);
    close(p[1]);
}

// Another user who reaches the socket (here its directory is opened up after the start)
// gets no answer and puts no key in.
TEST_F(KeySocketTest, AnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    std::string why;
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    const std::string path = Path("L.DAT");
    for (const std::string& d : {work, run, run + "/tikko"}) chmod(d.c_str(), 0755);
    chmod(path.c_str(), 0666);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const int fd = Connect(path);
        if (fd < 0) _exit(4);
        // Closed at once, the connection may refuse the line itself.
        const char line[] = "key F4\n";
        if (send(fd, line, sizeof line - 1, MSG_NOSIGNAL) != ssize_t(sizeof line - 1)) _exit(0);
        const std::string got = Answer(fd);
        _exit(got == "" ? 0 : got == "open" ? 6 : 7);
    }
    int status = 0;
    ASSERT_TRUE(ServeUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3 no uid, 4 no connection, 6 left open, 7 answered";
    EXPECT_FALSE(KeyAvailable());
}

// The window's way: a thread wakes the front end when the socket wants serving.
std::atomic<int> Wakes;
int WakePipe[2];
void Wake() {
    Wakes++;
    const char c = 1;
    ssize_t r = write(WakePipe[1], &c, 1);
    (void)r;
}

TEST_F(KeySocketTest, AWatcherWakesTheFrontEnd) {
    std::string why;
    ASSERT_TRUE(KeySocketListen(LapNameOf("L.DAT"), &why)) << why;
    ASSERT_EQ(pipe(WakePipe), 0);
    Wakes = 0;
    KeySocketWatchStart(Wake);
    const std::string path = Path("L.DAT");
    for (unsigned short word : {KEY_F3, KEY_F4}) {
        const int fd = Connect(path);
        Send(fd, KeySocketCommand(word));
        pollfd p = {WakePipe[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1);
        char c;
        ASSERT_EQ(read(WakePipe[0], &c, 1), 1);
        while (!Readable(fd) && Readable(KeySocketFd())) KeySocketServe();
        EXPECT_EQ(Answer(fd), KeySocketAck);
        close(fd);
    }
    KeySocketWatchStop();
    EXPECT_GE(Wakes.load(), 2);
    EXPECT_EQ(KeysInBuffer(), (std::vector<unsigned short>{KEY_F3, KEY_F4}));
    close(WakePipe[0]);
    close(WakePipe[1]);
}

}  // namespace
