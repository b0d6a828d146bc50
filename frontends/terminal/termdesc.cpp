/*
 * Reads the terminfo description and the terminal's size, and prepares its key modes. TermDescLoad
 * leaves the description in curses' global cur_term, which the lookups use; without one they
 * return null, false or -1. The size can be had without a description: it falls back from the
 * kernel to the environment, then terminfo, then 80 x 24.
 */
#include "frontends/terminal/termdesc.h"

#include <sys/ioctl.h>

#include <cstdlib>

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

// tigetstr gives -1 cast to a pointer for a name that is no string capability, null for an absent
// one.
bool Usable(const char* cap) {
    return cap && cap != (const char*)-1;
}

// A size from the environment, where it holds a sensible number.
int EnvCells(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return 0;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return *end == '\0' && n > 0 && n < 100000 ? (int)n : 0;
}

}  // namespace

bool TermDescLoad(const char* term, int fd) {
    TermDescFree();
    // The description's own lines and columns, not the window's: the size is read apart.
    use_env(FALSE);
    // Given a place for the error, setupterm returns on failure instead of printing a message and
    // exiting.
    int err = 0;
    if (setupterm(term, fd, &err) != OK) return false;
    if (!Usable(tigetstr("cup"))) {
        TermDescFree();
        return false;
    }
    return true;
}

void TermDescFree() {
    if (cur_term) del_curterm(cur_term);
    // Nulled so that a second call does nothing and the lookups see that no description is loaded.
    cur_term = nullptr;
}

const char* TermCap(const char* name) {
    if (!cur_term) return nullptr;
    const char* cap = tigetstr(name);
    return Usable(cap) ? cap : nullptr;
}

bool TermFlag(const char* name) {
    return cur_term && tigetflag(name) > 0;
}

int TermNum(const char* name) {
    if (!cur_term) return -1;
    const int n = tigetnum(name);
    return n >= 0 ? n : -1;
}

const char* TermCapWith(const char* cap, int a, int b) {
    return cap && cur_term ? tiparm(cap, a, b) : nullptr;
}

TermCells TermDescSize(int fd) {
    TermCells c;
    struct winsize ws = {};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) ws = {};
    c.xPixels = ws.ws_xpixel;
    c.yPixels = ws.ws_ypixel;
    if (ws.ws_row > 0 && ws.ws_col > 0) {
        c.rows = ws.ws_row;
        c.cols = ws.ws_col;
        return c;
    }
    c.rows = EnvCells("LINES");
    c.cols = EnvCells("COLUMNS");
    if (c.rows <= 0) c.rows = TermNum("lines");
    if (c.cols <= 0) c.cols = TermNum("cols");
    if (c.rows <= 0) c.rows = 24;
    if (c.cols <= 0) c.cols = 80;
    return c;
}

void TermKeyModes(struct termios* t) {
    t->c_iflag &= ~(tcflag_t)(BRKINT | PARMRK | ICRNL | INLCR | IGNCR | IXON);
    t->c_oflag &= ~(tcflag_t)(ONLCR | TABDLY);
    // With ISIG off, Ctrl-C arrives as a byte instead of raising a signal.
    t->c_lflag &= ~(tcflag_t)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Typed input is never flushed, should the keyboard's signals be turned back on.
    t->c_lflag |= NOFLSH;
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
}
