// The terminal front end: set-up through ncursesw, a round of queries for what the
// terminal can draw, the view that shows the LCD (pixels, braille, text), keys decoded from
// the raw bytes of standard input, frames paced and written in one go.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <string>
#include <vector>

#include <ncursesw/curses.h>

#include "frontends/terminal/braille.h"
#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/termprofile.h"
#include "frontends/terminal/termquery.h"
#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/keybuf.h"
#include "machine/screen.h"
#include "machine/stop.h"
#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/view.h"

namespace {

// 50 frames a second at most: every other hundredth, which still reads as running. The
// frames keep to slots of the time of day, so that they fall on the main loop's passes
// (every hundredth) and need no wake-ups of their own; a wake-up this much early still
// counts as in the next slot.
constexpr long long FrameUs = 20000;
constexpr long long SlotSlackUs = 1000;
// How long the round of queries at start may wait for the terminal's answers. A terminal
// answers within a few milliseconds, a kitty window that has only just opened in about
// 200, a remote one within its round trip; one that never answers (rare: every terminal
// answers the device attributes) costs the start this once. Answers that come later still
// count: the view changes when they do.
constexpr long long QueryDeadlineUs = 250000;
// How long input must stay silent before a lone Esc counts as the Esc key. Terminals
// write a sequence in one go, so this only has to outlast the gaps inside one write.
constexpr long long QuietUs = 30000;

bool IsOpen = false;
bool ExitHooked = false;
SCREEN* Term = nullptr;
int WinchPipe[2] = {-1, -1};
struct sigaction OldWinch;
// After a stop (kill -TSTP, then fg) the shell has had the screen: SIGCONT pokes the resize
// pipe, so that the next frame is drawn whole.
struct sigaction OldCont;

// The view that shows the LCD; null while the terminal is too small for every view.
TermView* View = nullptr;
TermSize Size;

// The user's choice of view, and what the terminal said in the round of queries.
TermGraphics Mode = TG_AUTO;
bool PixelsRuledOut = false;    // inside tmux or screen, or on the Linux console
TermReplyParser Replies;
bool RoundLate = false;         // the round ended on its deadline, not on the last answer
// The terminal refused kitty's pictures: once, the edits (whole pictures follow); twice,
// the whole pictures too, and the braille takes over.
int KittyRefusals = 0;

unsigned long VersionShown = 0;
bool NeedFull = true;
bool FramePending = false;
long long LastFrameSlot = -1;
// A key came since the last frame: what it changes goes out at once, the frame limit is
// for the running watch.
bool KeyCame = false;

TermKeyDecoder Decoder;
long long LastInputUs = 0;
std::string InputRest;   // input bytes that were no reply, for the key decoder

// The LCD's cells go to the terminal directly, in one write a frame: ncurses' update of
// each changed character cost more than the running watch that changed it. ncurses keeps
// the modes, the clearing and the size message.
std::string Out;   // the frame being built

void WriteOut() {
    size_t done = 0;
    while (done < Out.size()) {
        const ssize_t n = write(STDOUT_FILENO, Out.data() + done, Out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
    Out.clear();
}

// The mouse: presses and releases reported in the SGR encoding (in cells, or in pixels
// where a view draws pixels and the terminal says it can); no motion, so that the terminal
// keeps Shift with the mouse for its own selection. Off again on every way out.
constexpr const char MouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr const char MouseOff[] = "\x1b[?1016l\x1b[?1006l\x1b[?1000l";
constexpr const char PixelMouseOn[] = "\x1b[?1016h\x1b[?1016$p";   // with the query
bool PixelMouseAsked = false;

void MouseModesOn() {
    Out += MouseOn;
    PixelMouseAsked = false;
    WriteOut();
}

void MouseModesOff() {
    Out += MouseOff;
    WriteOut();
}

// Pixels only for a view that can tell which LCD pixel a pixel of the text area shows:
// the middle of the text area is on the LCD in every view that draws pixels.
void MouseFollowView() {
    int x, y;
    const bool pixels = View && Size.pxWidth > 0 &&
                        View->PixelToLcd(Size.pxWidth / 2, Size.pxHeight / 2, &x, &y);
    if (pixels && !PixelMouseAsked) {
        Out += PixelMouseOn;
        PixelMouseAsked = true;
    } else if (!pixels && PixelMouseAsked) {
        Out += "\x1b[?1016l";
        PixelMouseAsked = false;
        Decoder.pixelMouse = -1;
    }
    WriteOut();
}

// A press the decoder took from the input, as a click on the LCD pixel it lies on.
void PushMouse() {
    TermMouse m;
    if (!TermKeyTakeMouse(&Decoder, &m) || !View) return;
    int x, y;
    const bool on = PixelMouseAsked && Decoder.pixelMouse == 1
                        ? View->PixelToLcd(m.x - 1, m.y - 1, &x, &y)
                        : View->CellToLcd(m.x - 1, m.y - 1, &x, &y);
    if (on) KeyPushClick(x, y);
}

// For a crash: the terminal's modes from before, and what puts its screen back, ready so
// that the handler only has to write them.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction OldCrash[std::size(CrashSignals)];
struct termios SavedModes;
bool HaveSavedModes = false;
char RestoreText[256];
size_t RestoreLen = 0;

// Synchronized output, where the terminal reports it: it shows a frame once all of it came.
constexpr const char* SyncBegin = "\x1b[?2026h";
constexpr const char* SyncEnd = "\x1b[?2026l";

void OnCrash(int sig) {
    ssize_t r = write(STDOUT_FILENO, RestoreText, RestoreLen);
    (void)r;
    if (HaveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &SavedModes);
    signal(sig, SIG_DFL);
    raise(sig);
}

// What the crash handler writes: the view's own removal (images), the end of a frame
// half sent, then the terminal's modes. Set again whenever the view changes.
void SetRestoreText() {
    std::string restore = MouseOff;
    if (Replies.answers.sync) restore += SyncEnd;
    if (View) View->End(restore);
    for (const char* cap : {"sgr0", "cnorm", "rmcup"}) AppendCap(restore, tigetstr(cap));
    RestoreLen = 0;
    std::memcpy(RestoreText, restore.data(), std::min(restore.size(), sizeof RestoreText));
    RestoreLen = std::min(restore.size(), sizeof RestoreText);
}

void CatchCrashes() {
    SetRestoreText();
    struct sigaction sa = {};
    sa.sa_handler = OnCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (size_t k = 0; k < std::size(CrashSignals); k++)
        sigaction(CrashSignals[k], &sa, &OldCrash[k]);
}

void OnWinch(int) {
    int saved = errno;
    if (WinchPipe[1] >= 0) {
        char c = 1;
        ssize_t r = write(WinchPipe[1], &c, 1);
        (void)r;
    }
    errno = saved;
}

bool Utf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    return cs && (!std::strcmp(cs, "UTF-8") || !std::strcmp(cs, "utf8"));
}

// The locale the environment asks for is not installed (setlocale gave up and left C), or
// it is installed and not UTF-8.
void SayWhyNoUtf8() {
    const char* asked = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            asked = v;
            break;
        }
    }
    if (asked && !std::setlocale(LC_CTYPE, ""))
        std::fprintf(stderr, "tikko: the locale %s is not installed (locale -a lists those "
                     "that are); try LC_ALL=C.UTF-8 tikko\n", asked);
    else
        std::fputs("tikko: the terminal screen needs a UTF-8 locale (for example "
                   "LANG=C.UTF-8)\n", stderr);
}

TermSize ReadSize() {
    TermSize size;
    size.cols = COLS;
    size.rows = LINES;
    struct winsize ws = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) ws = {};
    if (TermCellPixels(size.cols, size.rows, ws.ws_xpixel, ws.ws_ypixel, Replies.answers,
                       &size.cellWidth, &size.cellHeight)) {
        size.pxWidth = size.cols * size.cellWidth;
        size.pxHeight = size.rows * size.cellHeight;
    }
    return size;
}

// Pixels where the terminal draws them and the LCD fits; else the braille, else the
// text; the text first when the user chose it.
TermView* ChooseView(const TermSize& size) {
    TermView* pixels = nullptr;
    const TermDrawing drawing = TermChooseDrawing(Mode, Replies.answers, PixelsRuledOut);
    PixelViewsUse(drawing);
    switch (drawing.pixels) {
    case TP_KITTY: pixels = KittyRefusals < 2 ? KittyView() : nullptr; break;
    case TP_SIXEL: pixels = SixelView(); break;
    case TP_NONE: break;
    }
    if (pixels && pixels->Fits(size)) return pixels;
    TermView* order[2] = {BrailleView(), TextView()};
    if (Mode == TG_TEXT) std::swap(order[0], order[1]);
    for (TermView* v : order)
        if (v && v->Fits(size)) return v;
    return nullptr;
}

long long FrameSlot() {
    return (ClockTodUs() + SlotSlackUs) / FrameUs;
}

// The start of the next frame slot, on the clock of ClockElapsedUs.
long long NextSlotUs(long long now) {
    return now + (FrameUs - ClockTodUs() % FrameUs);
}

// A running watch draws every hundredth, and only every other one can be shown: once this
// slot had its frame, what a pass draws before the next slot is drawn over before anyone
// sees it. So the wait goes on to the next slot, and the watch costs half the wake-ups.
// Keys still end the wait at once.
long long FrameWorthWaiting(long long until) {
    const long long now = ClockElapsedUs();
    const long long slot = NextSlotUs(now);
    if (until > now && until < slot && FrameSlot() == LastFrameSlot && !FramePending)
        return slot;
    return until;
}

void DrawSizeMessage() {
    char texts[3][160];
    std::snprintf(texts[0], sizeof texts[0],
                  "Terminal too small (%d x %d): Tikko needs 80 x 22 cells. Zoom the terminal "
                  "out.",
                  COLS, LINES);
    std::snprintf(texts[1], sizeof texts[1],
                  "Tikko needs 80 x 22 cells (now %d x %d): zoom out", COLS, LINES);
    std::snprintf(texts[2], sizeof texts[2], "Need 80 x 22: zoom out");
    const char* text = texts[2];
    for (const char* t : {texts[0], texts[1]}) {
        if ((int)std::strlen(t) <= COLS) {
            text = t;
            break;
        }
    }
    int len = std::min((int)std::strlen(text), COLS);
    attrset(A_NORMAL);
    mvaddnstr(LINES / 2, std::max(0, (COLS - len) / 2), text, len);
}

void DrawFrame() {
    bool synced = false;
    auto sync = [&synced] {
        if (Replies.answers.sync && !synced) Out.insert(0, SyncBegin);
        synced = true;
    };
    if (NeedFull) {
        if (View) View->End(Out);
        Size = ReadSize();
        View = ChooseView(Size);
        sync();
        WriteOut();
        clear();
        if (View) View->Begin(Size);
        else DrawSizeMessage();
        MouseFollowView();
        refresh();
        SetRestoreText();
    }
    if (View) {
        View->Frame(Out);
        if (!Out.empty()) {
            // The cursor goes back where ncurses' clearing left it, so that its own moves
            // (at the end, on a resize) still start from where it thinks they do.
            AppendMove(Out, 0, 0);
            sync();
        }
    }
    if (synced && Replies.answers.sync) Out += SyncEnd;
    WriteOut();
    VersionShown = ScreenVersion;
    NeedFull = false;
    FramePending = false;
    KeyCame = false;
    LastFrameSlot = FrameSlot();
}

void Resize() {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    NeedFull = true;
    DrawFrame();
}

void Drain(int fd) {
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}

// Hands decoded keys on; Ctrl-C ends the program as F10 does. True when any came.
bool PushKeys(const std::vector<unsigned short>& keys) {
    for (unsigned short k : keys) {
        if (k == TERMKEY_CTRL_C) RequestStop(STOP_AS_F10);
        else if (k == TERMKEY_MOUSE) PushMouse();
        else KeyPush(k);
    }
    if (!keys.empty()) KeyCame = true;
    return !keys.empty();
}

// Input goes through the reply parser first: what the terminal answers to the queries
// (also late, after the round) is taken out, the rest is keys.
void FeedInput(const unsigned char* bytes, size_t n, std::vector<unsigned short>* keys) {
    LastInputUs = ClockElapsedUs();
    InputRest.clear();
    TermReplyFeed(&Replies, bytes, n, &InputRest);
    TermKeyFeed(&Decoder, reinterpret_cast<const unsigned char*>(InputRest.data()),
                InputRest.size(), keys);
}

void QuietInput(std::vector<unsigned short>* keys) {
    InputRest.clear();
    TermReplyQuiet(&Replies, &InputRest);
    TermKeyFeed(&Decoder, reinterpret_cast<const unsigned char*>(InputRest.data()),
                InputRest.size(), keys);
    TermKeyQuiet(&Decoder, keys);
}

bool InputPending() {
    return TermReplyPending(&Replies) || TermKeyPending(&Decoder);
}

// Answers that came after the round, and a picture the terminal refused, change the view.
void AfterReplies() {
    bool redraw = false;
    if (RoundLate && Replies.answers.done) {
        RoundLate = false;
        redraw = true;
    }
    if (!Replies.imageError.empty()) {
        // Refusals of what the view sent before it changed its way are old news.
        if (View == KittyView() && Replies.imageErrorId == KittyViewImageId()) {
            if (++KittyRefusals == 1) KittyViewRefused();
            redraw = true;
        }
        Replies.imageError.clear();
        Replies.imageErrorId = 0;
    }
    if (redraw) {
        NeedFull = true;
        DrawFrame();
    }
}

// Sends the queries and reads the answers until the last one or the deadline. Keys typed
// meanwhile go into the key buffer as ever; a signal ends the round.
void QueryTerminal() {
    const char* q = TermQueryText();
    if (write(STDOUT_FILENO, q, std::strlen(q)) < 0) return;
    const long long deadline = ClockElapsedUs() + QueryDeadlineUs;
    std::vector<unsigned short> keys;
    while (!Replies.answers.done && StopRequest() == STOP_NONE) {
        const long long now = ClockElapsedUs();
        if (now >= deadline) break;
        const long long us = deadline - now;
        struct timespec ts = {(time_t)(us / 1000000), (long)(us % 1000000 * 1000)};
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
        const int r = ppoll(fds, 2, &ts, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0 || (fds[1].revents & POLLIN)) continue;
        unsigned char buf[256];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            break;
        }
        keys.clear();
        FeedInput(buf, (size_t)n, &keys);
        PushKeys(keys);
    }
    RoundLate = !Replies.answers.done;
}

// Puts back the resize handler and closes its pipe.
void ReleaseWinch() {
    sigaction(SIGWINCH, &OldWinch, nullptr);
    sigaction(SIGCONT, &OldCont, nullptr);
    for (int& fd : WinchPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void CloseTerminal() {
    if (!IsOpen) return;
    IsOpen = false;
    if (View) View->End(Out);
    View = nullptr;
    WriteOut();
    MouseModesOff();
    attrset(A_NORMAL);
    endwin();
    delscreen(Term);
    Term = nullptr;
    for (size_t k = 0; k < std::size(CrashSignals); k++)
        sigaction(CrashSignals[k], &OldCrash[k], nullptr);
    ReleaseWinch();
}

struct TerminalFrontend : Frontend {
    bool Open() override {
        if (IsOpen) return true;
        SetFrontendNote(nullptr);
        if (!isatty(STDOUT_FILENO) || !isatty(STDIN_FILENO)) {
            SetFrontendNote(!isatty(STDOUT_FILENO)
                ? "tikko: standard output is not a terminal (use --window, --script FILE "
                  "or --export csv|json)"
                : "tikko: standard input is not a terminal (use --window, --script FILE "
                  "or --export csv|json)");
            return false;
        }
        if (!Utf8Locale()) {
            SayWhyNoUtf8();
            std::exit(1);
        }
        if (pipe2(WinchPipe, O_NONBLOCK | O_CLOEXEC) < 0) WinchPipe[0] = WinchPipe[1] = -1;
        // Ours before ncurses starts, so that it leaves resizing to us.
        struct sigaction sa = {};
        sa.sa_handler = OnWinch;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &sa, &OldWinch);
        sigaction(SIGCONT, &sa, &OldCont);

        HaveSavedModes = tcgetattr(STDIN_FILENO, &SavedModes) == 0;
        Term = newterm(nullptr, stdout, stdin);
        // A terminal that cannot place the cursor cannot show a picture.
        if (Term) {
            char* cup = tigetstr("cup");
            if (!cup || cup == (char*)-1) {
                endwin();
                delscreen(Term);
                Term = nullptr;
            }
        }
        if (!Term) {
            const char* t = std::getenv("TERM");
            std::fprintf(stderr, "tikko: cannot use the terminal type \"%s\"\n", t ? t : "");
            ReleaseWinch();
            return false;
        }
        IsOpen = true;
        if (!ExitHooked) {
            ExitHooked = true;
            std::atexit(CloseTerminal);
        }
        raw();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        // Input is ours: ncurses must not peek at standard input while it draws.
        typeahead(-1);
        curs_set(0);
        leaveok(stdscr, TRUE);
        TermOutSetUp();

        Decoder = TermKeyDecoder{};
        Replies = TermReplyParser{};
        RoundLate = false;
        KittyRefusals = 0;
        CatchCrashes();
        PixelsRuledOut =
            TermPixelsRuledOut(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
        if (TermQueryWanted(Mode, PixelsRuledOut)) QueryTerminal();
        MouseModesOn();

        NeedFull = true;
        DrawFrame();
        return true;
    }

    void Close() override { CloseTerminal(); }

    void Present() override {
        if (!IsOpen) return;
        if (!NeedFull && ScreenVersion == VersionShown) {
            FramePending = false;
            return;
        }
        if (!NeedFull && !KeyCame && FrameSlot() == LastFrameSlot) {
            FramePending = true;
            return;
        }
        DrawFrame();
    }

    void Wait(long long until_us) override {
        if (!IsOpen) return;
        until_us = FrameWorthWaiting(until_us);
        std::vector<unsigned short> keys;
        for (;;) {
            if (StopRequest() != STOP_NONE) return;
            long long now = ClockElapsedUs();
            if (InputPending() && now - LastInputUs >= QuietUs) {
                keys.clear();
                QuietInput(&keys);
                if (PushKeys(keys)) return;
            }
            // The caller's pass comes first: the Present after it shows what is pending,
            // and the pass's news with it.
            if (now >= until_us) return;
            if (FramePending && FrameSlot() != LastFrameSlot) DrawFrame();

            long long wake = until_us;
            if (FramePending) wake = std::min(wake, NextSlotUs(now));
            if (InputPending()) wake = std::min(wake, LastInputUs + QuietUs);
            long long us = std::max(0LL, wake - now);
            struct timespec ts = {(time_t)(us / 1000000), (long)(us % 1000000 * 1000)};

            struct pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                                    {WinchPipe[0], POLLIN, 0},
                                    {StopSignalFd(), POLLIN, 0}};
            int r = ppoll(fds, 3, &ts, nullptr);
            if (r < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents & POLLIN) {
                Drain(WinchPipe[0]);
                Resize();
            }
            if (fds[2].revents & POLLIN) return;   // a signal: the main loop sees the request
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                unsigned char buf[256];
                ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
                if (n <= 0) {
                    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                    // The terminal went away: end as a hang-up would.
                    RequestStop(STOP_AS_F10);
                    return;
                }
                keys.clear();
                FeedInput(buf, (size_t)n, &keys);
                AfterReplies();
                if (PushKeys(keys)) return;
            }
        }
    }

    // The bell goes out directly, as the frames do, past ncurses.
    void Sound(unsigned) override {
        if (!IsOpen) return;
        ssize_t r = write(STDOUT_FILENO, "\a", 1);
        (void)r;
    }

    void NoSound() override {}
};

}  // namespace

Frontend* MakeTerminalFrontend(const char* graphics) {
    static TerminalFrontend fe;
    if (!graphics || !TermGraphicsOfName(graphics, &Mode)) Mode = TG_AUTO;
    BrailleViewHalf(Mode == TG_BRAILLE);
    return &fe;
}
