// Keys from outside: a running Tikko listens on a Unix socket of its lap file, and a
// command there ("key F4\n") puts that key into the keyboard buffer, in order with the
// keyboard's own. Only the same user gets in: a private directory, a socket of mode 0600
// and the peer's uid checked on every connection.
#pragma once
#include <cstddef>
#include <string>

struct LapName;

// Where the socket of a lap file lives: $XDG_RUNTIME_DIR/tikko/, else /tmp/tikko-UID/, one
// name for each place a lap file can be (LapName's `at`), so that every name that leads
// there finds it. With `make` the directory is made when it is missing. "" with *why when
// the directory is not this user's alone (another owner, group or world access, not a
// directory) or cannot be made; without `make` a missing directory is no error.
std::string KeySocketPath(const LapName& lapFile, bool make, std::string* why);
// The socket's second name, that of the file it locks (device and inode), which a hard
// link of the lap file leads to; "" with *why as above.
std::string KeySocketFilePath(unsigned long long dev, unsigned long long ino, std::string* why);

// Listens for the lap file: a stale socket of a Tikko that was killed is replaced, a live
// one is left to its Tikko. False with *why when there is no socket; the program runs on
// without. The socket is removed again by KeySocketClose and on every exit.
bool KeySocketListen(const LapName& lapFile, std::string* why);
// The file the lap file's lock holds now (at the start, and again when a new series puts
// a new file in its place): the socket's second name follows it, and the old one goes.
void KeySocketForFile(unsigned long long dev, unsigned long long ino);
// Readable when a connection wants serving, for the front ends' one wait; -1 when not
// listening.
int KeySocketFd();
// Serves what is waiting and never blocks: accepts a bounded number of connections,
// refuses other users, reads what has come. A connection that has sent one good command
// gets "ok" and its key goes into the key buffer; anything else, or a line that is not
// whole within a second, is dropped without effect. True when a key went in.
bool KeySocketServe();
// Stops listening and removes the socket's names; the file locked is forgotten.
void KeySocketClose();

// For a front end whose wait takes no descriptor: a thread calls `wake` (from that
// thread) when the socket wants serving, once until the next KeySocketServe.
void KeySocketWatchStart(void (*wake)());
void KeySocketWatchStop();

// The protocol, shared with the sending side: one line a connection, the script's key
// command, answered by KeySocketAck when the key went in, else by KeySocketNo or nothing.
constexpr size_t KeySocketMaxLine = 32;
extern const char KeySocketAck[];
extern const char KeySocketNo[];
std::string KeySocketCommand(unsigned short word);
// The key word of exactly one command line, line end included; 0 for anything else.
unsigned short KeySocketParse(const char* data, size_t len);
// True when the process at the other end of the connected Unix socket `fd` runs as this
// user.
bool KeySocketPeerIsUs(int fd);
