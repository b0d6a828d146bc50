// The terminal front end: one object that owns the terminal while it is open. ncursesw sets
// the terminal up and clears it; a round of queries finds what it can draw; a view shows
// the LCD (pixels, braille, text); the input reader turns the bytes of standard input into
// keys and clicks; frames are paced and written in one go. What signal handlers reach is
// apart from it (termsignals).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include <ncursesw/curses.h>

#include "frontends/terminal/graphics_mode.h"
#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/termchoose.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termlocale.h"
#include "frontends/terminal/termmodes.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/termquery.h"
#include "frontends/terminal/termreader.h"
#include "frontends/terminal/termround.h"
#include "frontends/terminal/termsignals.h"
#include "frontends/terminal/view.h"
#include "machine/clock.h"
#include "machine/framepace.h"
#include "machine/frontend.h"
#include "machine/keybuf.h"
#include "machine/keysocket.h"
#include "machine/screen.h"
#include "machine/stop.h"

namespace {

// Synchronized output, where the terminal reports it: it shows a frame once all of it came.
constexpr const char* SyncBegin = "\x1b[?2026h";
constexpr const char* SyncEnd = "\x1b[?2026l";

constexpr const char* NotATerminal[2] = {
    "tikko: standard output is not a terminal (use --window, --script FILE or --export "
    "FORMAT)",
    "tikko: standard input is not a terminal (use --window, --script FILE or --export "
    "FORMAT)",
};

class TerminalFrontend final : public Frontend {
public:
    explicit TerminalFrontend(TermGraphics mode) : mode_(mode) {}
    ~TerminalFrontend() override { Close(); }

    bool Open() override;
    void Close() override;
    void Present() override;
    void Wait(long long until_us) override;
    // The bell goes out directly, as the frames do, past ncurses.
    void Sound(unsigned) override;
    void NoSound() override {}

private:
    bool StartCurses();
    void WriteOut();
    void DrawFrame();
    void Resize();
    void SetRestoreText();
    bool PushKeys(const std::vector<TermToken>& tokens);
    void AfterReplies();
    bool ReadInput(std::vector<TermToken>* tokens);

    // The user's choice of view.
    const TermGraphics mode_;
    bool open_ = false;
    SCREEN* term_ = nullptr;
    TermSavedHandlers handlers_;

    // What the terminal said in the round of queries and since; the input's keys, presses
    // and answers.
    TermReader reader_;
    bool pixelsRuledOut_ = false;   // inside tmux or screen, or on the Linux console
    bool roundLate_ = false;        // the round ended on its deadline, not on the last answer
    // The terminal refused kitty's pictures: once, the edits (whole pictures follow);
    // twice, the whole pictures too, and the braille takes over.
    int kittyRefusals_ = 0;
    TermInputModes modes_;

    // The view that shows the LCD; null while the terminal is too small for every view.
    TermView* view_ = nullptr;
    TermSize size_;
    unsigned long versionShown_ = 0;
    bool needFull_ = true;
    // At most 50 frames a second; a key's frame goes out at once.
    FramePace pace_;
    // The LCD's cells go to the terminal directly, in one write a frame: ncurses' update
    // of each changed character cost more than the running watch that changed it. ncurses
    // keeps the modes, the clearing and the size message.
    std::string out_;
};

void TerminalFrontend::WriteOut() {
    size_t done = 0;
    while (done < out_.size()) {
        const ssize_t n = write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += (size_t)n;
    }
    out_.clear();
}

// What the crash handler writes: the view's own removal (images), the end of a frame
// half sent, then the terminal's modes. Set again whenever the view changes.
void TerminalFrontend::SetRestoreText() {
    std::string restore;
    TermModesOff(restore);
    if (reader_.answers.sync) restore += SyncEnd;
    if (view_) view_->End(restore);
    for (const char* cap : {"sgr0", "cnorm", "rmcup"}) AppendCap(restore, tigetstr(cap));
    TermSetRestoreText(restore);
}

void TerminalFrontend::DrawFrame() {
    bool synced = false;
    auto sync = [this, &synced] {
        if (reader_.answers.sync && !synced) out_.insert(0, SyncBegin);
        synced = true;
    };
    if (needFull_) {
        if (view_) view_->End(out_);
        size_ = TermReadSize(reader_.answers);
        view_ = TermChooseView(mode_, reader_.answers, pixelsRuledOut_, kittyRefusals_, size_);
        sync();
        WriteOut();
        clear();
        if (view_) view_->Begin(size_);
        else TermDrawSizeMessage();
        if (TermModesFollowView(&modes_, view_, size_, &reader_.answers, out_))
            TermReadAwait(&reader_, TR_PIXEL_MOUSE, ClockElapsedUs());
        WriteOut();
        refresh();
        SetRestoreText();
    }
    if (view_) {
        view_->Frame(out_);
        if (!out_.empty()) {
            // The cursor goes back where ncurses' clearing left it, so that its own moves
            // (at the end, on a resize) still start from where it thinks they do.
            AppendMove(out_, 0, 0);
            sync();
        }
    }
    if (synced && reader_.answers.sync) out_ += SyncEnd;
    WriteOut();
    versionShown_ = ScreenVersion;
    needFull_ = false;
    FrameShown(&pace_, ClockTodUs());
}

void TerminalFrontend::Resize() {
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resize_term(ws.ws_row, ws.ws_col);
    needFull_ = true;
    DrawFrame();
}

// Hands the keys and presses on, in their order; Ctrl-C ends the program as F10 does.
// Replies are in the reader's answers by now, and a paste is nothing. True when a key or
// a press came.
bool TerminalFrontend::PushKeys(const std::vector<TermToken>& tokens) {
    bool any = false;
    for (const TermToken& t : tokens) {
        int x, y;
        if (t.kind == TT_KEY && t.key == TERMKEY_CTRL_C) RequestStop(STOP_AS_F10);
        else if (t.kind == TT_KEY) KeyPush(t.key);
        else if (t.kind != TT_PRESS) continue;
        else if (TermPressOnLcd(modes_, view_, t, &x, &y)) KeyPushClick(x, y);
        any = true;
    }
    if (any) pace_.input = true;
    return any;
}

// Answers that came after the round, and a picture the terminal refused, change the view.
void TerminalFrontend::AfterReplies() {
    bool redraw = false;
    TermAnswers& a = reader_.answers;
    if (roundLate_ && a.done) {
        roundLate_ = false;
        redraw = true;
    }
    if (!a.imageError.empty()) {
        // Refusals of what the view sent before it changed its way are old news.
        if (view_ == KittyView() && a.imageErrorId == KittyViewImageId()) {
            if (++kittyRefusals_ == 1) KittyViewRefused();
            redraw = true;
        }
        a.imageError.clear();
        a.imageErrorId = 0;
    }
    if (redraw) {
        needFull_ = true;
        DrawFrame();
    }
}

// ncurses on the terminal, with the modes the program needs; false (said why) where the
// terminal type cannot be used.
bool TerminalFrontend::StartCurses() {
    term_ = newterm(nullptr, stdout, stdin);
    // A terminal that cannot place the cursor cannot show a picture.
    if (term_) {
        char* cup = tigetstr("cup");
        if (!cup || cup == (char*)-1) {
            endwin();
            delscreen(term_);
            term_ = nullptr;
        }
    }
    if (!term_) {
        static std::string why;
        const char* t = std::getenv("TERM");
        why = std::string("tikko: cannot use the terminal type \"") + (t ? t : "") + "\"";
        SetFrontendNote(why.c_str());
        return false;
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
    return true;
}

bool TerminalFrontend::Open() {
    if (open_) return true;
    SetFrontendNote(nullptr);
    if (!isatty(STDOUT_FILENO) || !isatty(STDIN_FILENO)) {
        SetFrontendNote(NotATerminal[isatty(STDOUT_FILENO) ? 1 : 0]);
        return false;
    }
    if (!TermUtf8Locale()) {
        TermSayWhyNoUtf8();
        std::exit(1);
    }
    TermCatchResize(&handlers_);
    TermSaveModes();
    if (!StartCurses()) {
        TermReleaseResize(handlers_);
        return false;
    }
    open_ = true;

    reader_ = TermReader{};
    roundLate_ = false;
    kittyRefusals_ = 0;
    view_ = nullptr;
    SetRestoreText();
    TermCatchCrashes(&handlers_);
    pixelsRuledOut_ =
        TermPixelsRuledOut(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
    if (TermQueryWanted(mode_, pixelsRuledOut_))
        roundLate_ = !TermQueryRound(&reader_, [this](const std::vector<TermToken>& t) {
            PushKeys(t);
        });
    TermModesOn(&modes_, out_);
    WriteOut();

    needFull_ = true;
    DrawFrame();
    return true;
}

void TerminalFrontend::Close() {
    if (!open_) return;
    open_ = false;
    if (view_) view_->End(out_);
    view_ = nullptr;
    WriteOut();
    TermModesOff(out_);
    WriteOut();
    attrset(A_NORMAL);
    endwin();
    delscreen(term_);
    term_ = nullptr;
    TermForgetRestore();
    TermReleaseCrashes(handlers_);
    TermReleaseResize(handlers_);
}

void TerminalFrontend::Present() {
    if (!open_) return;
    if (!needFull_ && ScreenVersion == versionShown_) {
        pace_.pending = false;
        return;
    }
    if (!needFull_ && !FrameMayGo(pace_, ClockTodUs())) {
        pace_.pending = true;
        return;
    }
    DrawFrame();
}

void TerminalFrontend::Wait(long long until_us) {
    if (!open_) return;
    until_us = FrameWaitEnd(pace_, ClockElapsedUs(), ClockTodUs(), until_us);
    std::vector<TermToken> tokens;
    for (;;) {
        if (StopRequest() != STOP_NONE) return;
        const long long now = ClockElapsedUs();
        const long long due = TermReadDue(&reader_);
        if (due >= 0 && now >= due) {
            tokens.clear();
            TermReadIdle(&reader_, now, &tokens);
            if (PushKeys(tokens)) return;
        }
        // The caller's pass comes first: the Present after it shows what is pending, and
        // the pass's news with it.
        if (now >= until_us) return;
        if (FrameDue(pace_, ClockTodUs())) DrawFrame();

        long long wake = until_us;
        if (pace_.pending) wake = std::min(wake, now + FrameUsToNextSlot(ClockTodUs()));
        if (TermReadDue(&reader_) >= 0) wake = std::min(wake, TermReadDue(&reader_));
        const long long us = std::max(0LL, wake - now);
        struct timespec ts = {(time_t)(us / 1000000), (long)(us % 1000000 * 1000)};

        struct pollfd fds[4] = {{STDIN_FILENO, POLLIN, 0},
                                {TermWakeFd(), POLLIN, 0},
                                {StopSignalFd(), POLLIN, 0},
                                {KeySocketFd(), POLLIN, 0}};
        int r = ppoll(fds, 4, &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            TermDrainWake();
            Resize();
        }
        if (fds[2].revents & POLLIN) return;   // a signal: the main loop sees the request
        // Keys from --send, in order with the keyboard's.
        if ((fds[3].revents & POLLIN) && KeySocketServe()) {
            pace_.input = true;
            return;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && ReadInput(&tokens)) return;
    }
}

// What came on standard input. True when the wait is over: a key or a press came, or the
// terminal went away.
bool TerminalFrontend::ReadInput(std::vector<TermToken>* tokens) {
    unsigned char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
        // The terminal went away: end as a hang-up would.
        RequestStop(STOP_AS_F10);
        return true;
    }
    tokens->clear();
    TermRead(&reader_, buf, (size_t)n, ClockElapsedUs(), tokens);
    AfterReplies();
    return PushKeys(*tokens);
}

void TerminalFrontend::Sound(unsigned) {
    if (!open_) return;
    ssize_t r = write(STDOUT_FILENO, "\a", 1);
    (void)r;
}

}  // namespace

Frontend* MakeTerminalFrontend(const char* graphics) {
    TermGraphics mode = TG_AUTO;
    if (!graphics || !TermGraphicsOfName(graphics, &mode)) mode = TG_AUTO;
    return new TerminalFrontend(mode);
}
