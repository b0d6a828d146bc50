// The terminal front end: one object that owns the terminal while it is open. It sets the
// line's modes and reads the terminal's description (termdesc); a round of queries finds
// what it can draw; a view shows the LCD (pixels, braille, text); the input reader turns
// the bytes of standard input into keys and clicks; frames are paced and written without
// waiting for the terminal (termwriter). What signal handlers reach is apart from it
// (termsignals).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "frontends/terminal/graphics_mode.h"
#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/termchoose.h"
#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termlocale.h"
#include "frontends/terminal/termmodes.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/termquery.h"
#include "frontends/terminal/termreader.h"
#include "frontends/terminal/termround.h"
#include "frontends/terminal/termsignals.h"
#include "frontends/terminal/termwriter.h"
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

// How long a way out (the end, a stop) waits for a terminal that does not read: a frame
// half sent may finish within the first span, the text that puts the terminal back within
// the whole; what has not gone by then is dropped.
constexpr long long FrameTailUs = 100000;
constexpr long long PutBackUs = 250000;

constexpr const char* NotATerminal[2] = {
    "tikko: standard output is not a terminal (use --window, --script FILE or --export "
    "FORMAT)",
    "tikko: standard input is not a terminal (use --window, --script FILE or --export "
    "FORMAT)",
};

class TerminalFrontend final : public Frontend {
public:
    explicit TerminalFrontend(TermGraphics mode) : mode_(mode), views_(mode == TG_BRAILLE) {}
    ~TerminalFrontend() override { Close(); }

    bool Open() override;
    void Close() override;
    void Present() override;
    void Wait(long long until_us) override;
    // The bell goes out as the frames do.
    void Sound(unsigned) override;
    void NoSound() override {}

private:
    bool StartTerminal();
    void Send();
    // No frame while the round of queries is open (its answers choose the view), nor
    // while the terminal has not taken the last one.
    bool MayDraw() const { return roundEnd_ < 0 && TermWriterIdle(writer_); }
    void EndRound();
    void DrawFrame();
    void Resize();
    void AfterOutput();
    void SetRestoreText();
    std::string EnterText() const;
    void PutBack();
    void Stop();
    bool PushKeys(const std::vector<TermToken>& tokens);
    void AfterReplies();
    bool ReadInput(std::vector<TermToken>* tokens);

    // The user's choice of view.
    const TermGraphics mode_;
    bool open_ = false;
    TermSavedHandlers handlers_;
    // The terminal's modes as the program set them, for a continue after a stop.
    struct termios ourModes_ = {};
    bool haveOurModes_ = false;

    // What the terminal said in the round of queries and since; the input's keys, presses
    // and answers.
    TermReader reader_;
    long long roundEnd_ = -1;       // while the round of queries is open: its deadline
    bool pixelsRuledOut_ = false;   // inside tmux or screen, or on the Linux console
    bool roundLate_ = false;        // the round ended on its deadline, not on the last answer
    // The terminal refused kitty's pictures: once, the edits (whole pictures follow);
    // twice, the whole pictures too, and the braille takes over.
    int kittyRefusals_ = 0;
    TermInputModes modes_;

    // The view that shows the LCD, one of views_; null while the terminal is too small
    // for every view.
    TermViews views_;
    TermView* view_ = nullptr;
    TermSize size_;
    unsigned long versionShown_ = 0;
    bool needFull_ = true;
    // At most 50 frames a second; a key's frame goes out at once.
    FramePace pace_;
    // Everything goes to the terminal through the writer, a frame at a time, and a frame
    // is made only once the last one has gone: the views send what changed since the
    // last frame, so the next one shows the screen as it is then, however long the
    // terminal took.
    std::string out_;
    TermWriter writer_;
    std::string restore_;     // what puts the terminal back
    std::string why_;         // why the terminal could not be used
    bool bellWaits_ = false;  // the bell, behind a frame the terminal has not taken
    bool stopTyped_ = false;  // Ctrl-Z
};

void TerminalFrontend::Send() {
    TermWriterSend(&writer_, out_);
    out_.clear();
}

// What puts the terminal back, on every way out and before a stop: the view's own
// removal (images), the end of a frame half sent, the modes, the cursor at the bottom
// line, the screen of before. Set again whenever the view changes, and handed to the
// crash handler too.
void TerminalFrontend::SetRestoreText() {
    restore_.clear();
    TermModesOff(restore_);
    if (view_) view_->End(restore_);
    AppendCap(restore_, TermCap("sgr0"));
    AppendMove(restore_, views_.look, std::max(0, TermDescSize(STDOUT_FILENO).rows - 1), 0);
    for (const char* cap : {"cnorm", "rmcup"}) AppendCap(restore_, TermCap(cap));
    // A crash may cut a frame: its text first ends whatever sequence was open, and the
    // synchronized update, which it cannot tell begun or not.
    TermSetRestoreText(std::string("\x18\x1b\\") + (reader_.answers.sync ? SyncEnd : "") +
                           restore_,
                       TermWriterFd(writer_), TermWriterShared(writer_));
}

// What the program turns on besides the input modes: the alternate screen, no cursor.
std::string TerminalFrontend::EnterText() const {
    std::string text;
    AppendCap(text, TermCap("smcup"));
    AppendCap(text, TermCap("sgr0"));
    AppendCap(text, TermCap("civis"));
    return text;
}

// The restore through the writer: a frame half sent goes first if the terminal takes it
// soon, else it is dropped; what the terminal has not taken by the end is dropped too.
// A frame cut inside its synchronized update ends it, and only such a frame: an end
// without a begin is a fault to the terminal (kitty logs it).
void TerminalFrontend::PutBack() {
    const long long start = ClockElapsedUs();
    TermWriterDrain(&writer_, start + FrameTailUs);
    const bool syncOpen = TermWriterLeftOpen(writer_, SyncBegin, SyncEnd);
    TermWriterDrop(&writer_);
    TermWriterSend(&writer_, syncOpen ? SyncEnd + restore_ : restore_);
    TermWriterDrain(&writer_, start + PutBackUs);
    TermWriterDrop(&writer_);
    TermPutModesBack();
}

// Only while the writer is idle: what a frame sends is what changed since the last one.
void TerminalFrontend::DrawFrame() {
    if (needFull_) {
        if (view_) view_->End(out_);
        size_ = TermReadSize(reader_.answers);
        view_ = TermChooseView(&views_, mode_, reader_.answers, pixelsRuledOut_,
                               kittyRefusals_, size_);
        // The terminal's own colours for the clearing, as the shell had them.
        out_ += views_.look.lcdOff;
        if (views_.look.lcdOff.empty()) AppendCap(out_, TermCap("sgr0"));
        AppendCap(out_, TermCap("clear"));
        if (view_) view_->Begin(size_);
        else TermDrawSizeMessage(out_, views_.look, size_);
        if (TermModesFollowView(&modes_, view_, size_, &reader_.answers, out_))
            TermReadAwait(&reader_, TR_PIXEL_MOUSE, ClockElapsedUs());
        SetRestoreText();
    }
    if (view_) view_->Frame(out_);
    if (!out_.empty() && reader_.answers.sync) {
        out_.insert(0, SyncBegin);
        out_ += SyncEnd;
    }
    if (bellWaits_) out_ += '\a';
    bellWaits_ = false;
    Send();
    needFull_ = false;
    FrameShown(&pace_, ClockTodUs());
    // A view that held changes back is asked again at the next slot.
    const bool behind = view_ && view_->Behind();
    versionShown_ = behind ? ScreenVersion - 1 : ScreenVersion;
    if (behind) pace_.pending = true;
}

// The terminal took what waited: a frame held back meanwhile goes now, and so does the
// bell.
void TerminalFrontend::AfterOutput() {
    if (!TermWriterFlush(&writer_)) return;
    if (MayDraw() && (needFull_ || (pace_.pending && FrameMayGo(pace_, ClockTodUs())))) {
        DrawFrame();
    } else if (bellWaits_) {
        bellWaits_ = false;
        TermWriterSend(&writer_, "\a");
    }
}

// The next frame reads the new size.
void TerminalFrontend::Resize() {
    needFull_ = true;
    if (MayDraw()) DrawFrame();
}

// Ctrl-Z or SIGTSTP: everything the program turned on goes off, the terminal gets its
// modes back, and the program stops; continued, it turns all on again and draws the
// whole screen. The watch runs on meanwhile: it keeps time by the clock.
void TerminalFrontend::Stop() {
    stopTyped_ = false;
    if (!TermStopPossible()) return;
    PutBack();
    TermStopNow();
    // The shell may have changed the modes meanwhile: those are the ones to leave.
    TermSaveModes();
    if (haveOurModes_) tcsetattr(STDIN_FILENO, TCSANOW, &ourModes_);
    TermDrainWake();
    out_ = EnterText();
    if (roundEnd_ < 0) TermModesOn(&modes_, out_);
    Send();
    Resize();
}

// Hands the keys and presses on, in their order; Ctrl-C ends the program as F10 does,
// and Ctrl-Z stops it at the wait's next turn. Replies are in the reader's answers by
// now, and a paste is nothing. True when a key or a press came.
bool TerminalFrontend::PushKeys(const std::vector<TermToken>& tokens) {
    bool any = false;
    for (const TermToken& t : tokens) {
        int x, y;
        if (t.kind == TT_KEY && t.key == TERMKEY_CTRL_Z) {
            stopTyped_ = true;
            continue;
        }
        if (t.kind == TT_KEY && t.key == TERMKEY_CTRL_C) RequestStop(STOP_AS_F10);
        else if (t.kind == TT_KEY) KeyPush(t.key);
        else if (t.kind != TT_PRESS) continue;
        else if (TermPressOnLcd(modes_, view_, t, &x, &y)) KeyPushClick(x, y);
        any = true;
    }
    if (any) pace_.input = true;
    return any;
}

// The round of queries is over: the input modes go on, and the first frame goes out at
// once, in the view the answers chose.
void TerminalFrontend::EndRound() {
    roundLate_ = !reader_.answers.done;
    roundEnd_ = -1;
    TermModesOn(&modes_, out_);
    Send();
    needFull_ = true;
    if (MayDraw()) DrawFrame();
}

// The last answer of the round, answers that came after it, and a picture the terminal
// refused, change the view.
void TerminalFrontend::AfterReplies() {
    if (roundEnd_ >= 0) {
        if (TermRoundOver(reader_, roundEnd_, ClockElapsedUs())) EndRound();
        return;
    }
    bool redraw = false;
    TermAnswers& a = reader_.answers;
    if (roundLate_ && a.done) {
        roundLate_ = false;
        redraw = true;
    }
    if (!a.imageError.empty()) {
        // Refusals of what the view sent before it changed its way are old news.
        if (view_ && view_->Refused(a.imageErrorId)) {
            kittyRefusals_++;
            redraw = true;
        }
        a.imageError.clear();
        a.imageErrorId = 0;
    }
    if (redraw) {
        needFull_ = true;
        if (MayDraw()) DrawFrame();
    }
}

// The terminal's description and the modes the program needs; false (said why) where
// the terminal type cannot be used.
bool TerminalFrontend::StartTerminal() {
    if (!TermDescLoad(nullptr, STDOUT_FILENO)) {
        const char* t = std::getenv("TERM");
        why_ = std::string("tikko: cannot use the terminal type \"") + (t ? t : "") + "\"";
        SetFrontendNote(why_.c_str());
        return false;
    }
    haveOurModes_ = tcgetattr(STDIN_FILENO, &ourModes_) == 0;
    if (haveOurModes_) {
        TermKeyModes(&ourModes_);
        tcsetattr(STDIN_FILENO, TCSANOW, &ourModes_);
    }
    TermOutSetUp(&views_.look);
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
    TermCatchWakeSignals(&handlers_);
    TermSaveModes();
    if (!StartTerminal()) {
        TermReleaseWakeSignals(handlers_);
        return false;
    }
    open_ = true;
    TermWriterOpen(&writer_);
    out_ = EnterText();
    Send();

    reader_ = TermReader{};
    roundEnd_ = -1;
    roundLate_ = false;
    kittyRefusals_ = 0;
    view_ = nullptr;
    SetRestoreText();
    TermCatchCrashes(&handlers_);
    pixelsRuledOut_ =
        TermPixelsRuledOut(std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM"));
    // Nothing is drawn yet: the first frame shows the screen the program draws next,
    // whole, as soon as it is asked for (or as soon as the round ends).
    needFull_ = true;
    if (TermQueryWanted(mode_, pixelsRuledOut_)) {
        roundEnd_ = TermRoundBegin(&reader_, &writer_, ClockElapsedUs());
    } else {
        TermModesOn(&modes_, out_);
        Send();
    }
    return true;
}

// The writer puts the terminal back, without waiting for it longer than the way out
// allows, and the modes go back at once.
void TerminalFrontend::Close() {
    if (!open_) return;
    open_ = false;
    PutBack();
    view_ = nullptr;
    TermDescFree();
    TermForgetRestore();
    TermReleaseCrashes(handlers_);
    TermReleaseWakeSignals(handlers_);
    TermWriterClose(&writer_);
}

void TerminalFrontend::Present() {
    if (!open_) return;
    if (!needFull_ && ScreenVersion == versionShown_) {
        pace_.pending = false;
        return;
    }
    if (!MayDraw() || (!needFull_ && !FrameMayGo(pace_, ClockTodUs()))) {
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
        if (stopTyped_) Stop();
        const long long now = ClockElapsedUs();
        if (roundEnd_ >= 0 && TermRoundOver(reader_, roundEnd_, now)) EndRound();
        const long long due = TermReadDue(&reader_);
        if (due >= 0 && now >= due) {
            tokens.clear();
            TermReadIdle(&reader_, now, &tokens);
            if (PushKeys(tokens)) return;
        }
        // The caller's pass comes first: the Present after it shows what is pending, and
        // the pass's news with it.
        if (now >= until_us) return;
        if (MayDraw() && FrameDue(pace_, ClockTodUs())) DrawFrame();

        // While the terminal has not taken the last frame, the next waits for it to, not
        // for its slot.
        long long wake = until_us;
        if (pace_.pending && MayDraw())
            wake = std::min(wake, now + FrameUsToNextSlot(ClockTodUs()));
        if (TermReadDue(&reader_) >= 0) wake = std::min(wake, TermReadDue(&reader_));
        if (roundEnd_ >= 0) wake = std::min(wake, roundEnd_);
        const long long us = std::max(0LL, wake - now);
        struct timespec ts = {(time_t)(us / 1000000), (long)(us % 1000000 * 1000)};

        // The alarm ends the sleep on time after a suspend, which the timeout sleeps through.
        struct pollfd fds[6] = {{STDIN_FILENO, POLLIN, 0},
                                {TermWakeFd(), POLLIN, 0},
                                {StopSignalFd(), POLLIN, 0},
                                {KeySocketFd(), POLLIN, 0},
                                {TermWriterIdle(writer_) ? -1 : TermWriterFd(writer_),
                                 POLLOUT, 0},
                                {ClockAlarmFd(wake), POLLIN, 0}};
        int r = ppoll(fds, 6, &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[4].revents) AfterOutput();
        if (fds[1].revents & POLLIN) {
            TermDrainWake();
            // SIGTSTP, or a resize or a continue.
            if (TermTakeStop()) Stop();
            else Resize();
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

// A bell behind a frame the terminal has not taken goes out after it; one is enough.
void TerminalFrontend::Sound(unsigned) {
    if (!open_) return;
    if (TermWriterIdle(writer_)) TermWriterSend(&writer_, "\a");
    else bellWaits_ = true;
}

}  // namespace

std::unique_ptr<Frontend> MakeTerminalFrontend(const char* graphics) {
    TermGraphics mode = TG_AUTO;
    if (!graphics || !TermGraphicsOfName(graphics, &mode)) mode = TG_AUTO;
    return std::make_unique<TerminalFrontend>(mode);
}
