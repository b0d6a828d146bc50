// The terminal's description and line without a curses screen: which terminal types can
// be used, the LCD's colours each one gets, the modes that hand keys over as typed (on a
// real pseudo-terminal), and where the size in cells comes from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"

namespace {

// Sets (or, with null, clears) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// A pseudo-terminal of a given size; 0 x 0 where it reports none.
struct Pty {
    int master = -1, slave = -1;
    Pty(int rows, int cols, int xPixels = 0, int yPixels = 0) {
        struct winsize ws = {};
        ws.ws_row = (unsigned short)rows;
        ws.ws_col = (unsigned short)cols;
        ws.ws_xpixel = (unsigned short)xPixels;
        ws.ws_ypixel = (unsigned short)yPixels;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) master = slave = -1;
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
};

// What fd gives until it has given `want` bytes, or nothing more came for `quiet_ms`.
std::string ReadUpTo(int fd, size_t want, int quiet_ms) {
    std::string got;
    while (got.size() < want) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, quiet_ms) <= 0) break;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, (size_t)n);
    }
    return got;
}

TEST(TermDesc, TerminalTypes) {
    struct Case {
        const char* term;
        bool usable;
    } cases[] = {
        {"xterm-256color", true}, {"xterm", true}, {"vt100", true}, {"linux", true},
        {"dumb", false},             // it cannot place the cursor
        {"no-such-terminal", false},
    };
    Pty pty(24, 80);
    ASSERT_GE(pty.slave, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(TermDescLoad(c.term, pty.slave), c.usable);
        EXPECT_EQ(TermCap("cup") != nullptr, c.usable);
        EXPECT_EQ(TermCap("no-such-capability"), nullptr);
        TermDescFree();
        EXPECT_EQ(TermCap("cup"), nullptr);
    }
    EnvVar term("TERM", nullptr);
    EXPECT_FALSE(TermDescLoad(nullptr, pty.slave));
}

// Dark ink on a light ground, by how many colours the terminal has; none where it has
// none or the user asked for none.
TEST(TermDesc, LcdColoursByType) {
    struct Case {
        const char* term;
        const char* noColor;
        const char* on;
        const char* off;
    } cases[] = {
        {"xterm-256color", nullptr, "\x1b[38;5;235m\x1b[48;5;187m",
         "\x1b[39;49m\x1b(B\x1b[m"},
        {"xterm-16color", nullptr, "\x1b[30m\x1b[107m", "\x1b[39;49m\x1b(B\x1b[m"},
        {"xterm", nullptr, "\x1b[30m\x1b[47m", "\x1b[39;49m\x1b(B\x1b[m"},
        // Direct colour: the LCD's own, not a palette's numbers read as red, green, blue.
        {"xterm-direct", nullptr, "\x1b[38:2::28:36:28m\x1b[48:2::158:173:142m",
         "\x1b[39;49m\x1b(B\x1b[m"},
        {"vt100", nullptr, "", ""},
        {"xterm-256color", "1", "", ""},
        {"xterm-256color", "", "\x1b[38;5;235m\x1b[48;5;187m", "\x1b[39;49m\x1b(B\x1b[m"},
    };
    Pty pty(24, 80);
    ASSERT_GE(pty.slave, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.noColor ? " NO_COLOR" : ""));
        EnvVar nc("NO_COLOR", c.noColor);
        ASSERT_TRUE(TermDescLoad(c.term, pty.slave));
        TermLook look;
        TermOutSetUp(&look);
        EXPECT_EQ(look.lcdOn, c.on);
        EXPECT_EQ(look.lcdOff, c.off);
        std::string move;
        AppendMove(move, look, 4, 9);
        EXPECT_EQ(move, "\x1b[5;10H");   // vt100's padding left out
        TermDescFree();
    }
}

// On a real line: Ctrl-C, Ctrl-Z, Ctrl-Q, Ctrl-S and Return reach the program as they are
// typed, nothing is echoed, and a line feed goes out as it is.
TEST(TermDesc, KeyModesHandOverEveryByte) {
    Pty pty(24, 80);
    ASSERT_GE(pty.slave, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    TermKeyModes(&t);
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);

    const std::string typed = "\x03\x1a\x11\x13\r\x7fq";
    ASSERT_EQ(write(pty.master, typed.data(), typed.size()), (ssize_t)typed.size());
    EXPECT_EQ(ReadUpTo(pty.slave, typed.size(), 2000), typed);
    // The line echoes as it takes the input in, before the program reads it.
    EXPECT_EQ(ReadUpTo(pty.master, 1, 100), "");

    // Output stopped by a Ctrl-S taken as flow control would hold this write forever.
    fcntl(pty.slave, F_SETFL, fcntl(pty.slave, F_GETFL) | O_NONBLOCK);
    ASSERT_EQ(write(pty.slave, "a\nb", 3), 3);
    EXPECT_EQ(ReadUpTo(pty.master, 3, 2000), "a\nb");
}

TEST(TermDesc, SizeInCells) {
    struct Case {
        const char* what;
        int winRows, winCols;   // what the terminal reports; 0: nothing
        const char* lines;
        const char* columns;
        const char* term;       // the description loaded; null: none
        int rows, cols;
    } cases[] = {
        {"the window's", 30, 100, nullptr, nullptr, "xterm", 30, 100},
        {"the window's over a stale COLUMNS", 30, 100, "50", "200", "xterm", 30, 100},
        {"the environment's", 0, 0, "40", "120", "xterm", 40, 120},
        {"the description's", 0, 0, nullptr, nullptr, "vt100-w", 24, 132},
        {"the description's, the environment's not a number", 0, 0, "x", "12x", "vt100-w",
         24, 132},
        {"the last resort", 0, 0, nullptr, nullptr, nullptr, 24, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pty pty(c.winRows, c.winCols);
        ASSERT_GE(pty.slave, 0);
        EnvVar lines("LINES", c.lines), columns("COLUMNS", c.columns);
        if (c.term) {
            ASSERT_TRUE(TermDescLoad(c.term, pty.slave));
        }
        const TermCells cells = TermDescSize(pty.slave);
        EXPECT_EQ(cells.rows, c.rows);
        EXPECT_EQ(cells.cols, c.cols);
        EXPECT_EQ(cells.xPixels, 0);
        TermDescFree();
    }
    // The text area in pixels comes with the window's size, where the terminal tells it.
    Pty pty(30, 100, 800, 510);
    ASSERT_GE(pty.slave, 0);
    const TermCells cells = TermDescSize(pty.slave);
    EXPECT_EQ(cells.xPixels, 800);
    EXPECT_EQ(cells.yPixels, 510);
}

}  // namespace
