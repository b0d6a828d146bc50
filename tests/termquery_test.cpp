// The round of queries at start, with the replies that real terminals gave to the program's
// own queries (recorded in xterm 379 in VT340 and VT420 mode, kitty 0.26.5 and tmux 3.3a,
// 80 x 24): which protocol they get, which cell size, and the keys typed meanwhile.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termprofile.h"
#include "frontends/terminal/termquery.h"
#include "frontends/terminal/termreader.h"
#include "machine/keynames.h"

namespace {

using Keys = std::vector<unsigned short>;

const std::string kKitty =
    "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[4;432;720t\x1b[?2026;2$y\x1b[?62;c";
const std::string kXtermVt340 = "\x1b[?2026;0$y\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string kXtermVt420 = "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string kTmux = "\x1b[?1;2c";

// The front end's input reader, fed in reads of `chunk` bytes, then quiet; the keys it
// gives (kPress for a press) and the answers it takes.
constexpr unsigned short kPress = 0xFFFF;
constexpr long long kT = 7000000;

struct Input {
    TermReader reader;
    Keys got;
    std::vector<TermReply> replies;
    long long now = kT;

    void Take(const std::vector<TermToken>& tokens) {
        for (const TermToken& t : tokens) {
            if (t.kind == TT_KEY) got.push_back(t.key);
            else if (t.kind == TT_PRESS) got.push_back(kPress);
            else if (t.kind == TT_REPLY) replies.push_back(t.reply);
        }
    }
    void Feed(const std::string& bytes) {
        std::vector<TermToken> tokens;
        TermRead(&reader, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                 now, &tokens);
        Take(tokens);
    }
    // Input stays quiet, for much longer than anything waits.
    void Quiet() {
        now += 60000000;
        std::vector<TermToken> tokens;
        TermReadIdle(&reader, now, &tokens);
        Take(tokens);
    }
    void FeedInReads(const std::string& bytes, size_t chunk) {
        for (size_t i = 0; i < bytes.size(); i += chunk) Feed(bytes.substr(i, chunk));
        Quiet();
    }
    const TermAnswers& answers() const { return reader.answers; }
};

struct Terminal {
    const char* name;
    std::string replies;
    int wsX, wsY;        // TIOCGWINSZ pixels at 80 x 24
    const char* term;    // TERM
    const char* tmux;    // TMUX
    TermPixels pixels;   // what auto chooses
    int cellW, cellH;    // 0: not credible
    bool sync;
};

const Terminal kTerminals[] = {
    {"kitty", kKitty, 720, 432, "xterm-kitty", nullptr, TP_KITTY, 9, 18, true},
    {"xterm VT340", kXtermVt340, 644, 412, "xterm", nullptr, TP_SIXEL, 8, 17, false},
    {"xterm VT420", kXtermVt420, 644, 412, "xterm", nullptr, TP_NONE, 8, 17, false},
    // Detached, tmux makes a pixel size up; inside tmux the braille stays anyway.
    {"tmux", kTmux, 1280, 768, "tmux-256color", "/tmp/tmux-0/default,1,0", TP_NONE, 16, 32,
     false},
    // No replies at all, and no pixels in the window size: nothing is known.
    {"silent", "", 0, 0, "xterm", nullptr, TP_NONE, 0, 0, false},
    // kitty's answers without the window size: the cell size comes from CSI 16 t.
    {"kitty, no winsize", kKitty, 0, 0, "xterm-kitty", nullptr, TP_KITTY, 9, 18, true},
};

TEST(TermQuery, RecordedRepliesGiveTheChoice) {
    for (const Terminal& t : kTerminals) {
        for (size_t chunk : {(size_t)1000, (size_t)1, (size_t)5}) {
            SCOPED_TRACE(testing::Message() << t.name << ", reads of " << chunk);
            Input in;
            in.FeedInReads(t.replies, chunk);
            EXPECT_EQ(in.got, Keys()) << "a reply was taken for keys";
            const TermAnswers& a = in.answers();
            EXPECT_EQ(a.done, !t.replies.empty());
            EXPECT_EQ(a.sync, t.sync);
            const bool ruledOut = TermPixelsRuledOut(t.tmux, nullptr, t.term);
            EXPECT_EQ(TermChooseDrawing(TG_AUTO, a, ruledOut).pixels, t.pixels);
            int w = 0, h = 0;
            const bool credible = TermCellPixels(80, 24, t.wsX, t.wsY, a, &w, &h);
            EXPECT_EQ(credible, t.cellW > 0);
            if (credible) {
                EXPECT_EQ(w, t.cellW);
                EXPECT_EQ(h, t.cellH);
            }
        }
    }
}

// Keys typed while the terminal answers arrive, in their order, split anywhere.
TEST(TermQuery, KeysAmongTheRepliesStillArrive) {
    const std::string f3 = "\x1bOR", f10 = "\x1b[21~", esc = "\x1b";
    struct Case {
        const char* what;
        std::string bytes;
        Keys keys;
        bool kitty;
    } cases[] = {
        {"before", "x" + f3 + kKitty, {KeyWordOfChar('x'), KEY_F3}, true},
        {"between", "\x1b_Gi=31;OK\x1b\\ \x1b[6;18;9t\r" + f10 + "\x1b[?62;c",
         {KEY_SPACE, KEY_ENTER, KEY_F10}, true},
        {"after", kXtermVt340 + "q" + f10, {KeyWordOfChar('q'), KEY_F10}, false},
        {"Esc last", kTmux + esc, {KEY_ESC}, false},
        {"Esc first", esc + kKitty, {KEY_ESC}, true},
        {"Ctrl-C", "\x03" + kKitty, {TERMKEY_CTRL_C}, true},
        {"cursor keys", "\x1b[A" + kXtermVt420 + "\x1b[B", {KEY_UP, KEY_DOWN}, false},
    };
    for (const Case& c : cases) {
        for (size_t chunk : {(size_t)1000, (size_t)1, (size_t)3, (size_t)7}) {
            SCOPED_TRACE(testing::Message() << c.what << ", reads of " << chunk);
            Input in;
            in.FeedInReads(c.bytes, chunk);
            EXPECT_EQ(in.got, c.keys);
            EXPECT_EQ(in.answers().kitty, c.kitty);
            EXPECT_TRUE(in.answers().done);
        }
    }
}

// The reader as the front end runs it when the answers come slowly: the queries go out
// at kT (the device attributes awaited), then one byte every `gap` microseconds, and
// between the bytes the reader is asked at every moment it named.
struct SlowInput : Input {
    SlowInput() { TermReadAwait(&reader, TR_DEVICE_ATTRIBUTES, kT); }

    void IdleUntil(long long t) {
        for (long long due; (due = TermReadDue(&reader)) >= 0 && due <= t;) {
            std::vector<TermToken> tokens;
            TermReadIdle(&reader, due, &tokens);
            Take(tokens);
        }
    }
    void FeedSlowly(const std::string& bytes, long long gap) {
        for (char b : bytes) {
            now += gap;
            IdleUntil(now);
            Feed(std::string(1, b));
        }
    }
};

TEST(TermQuery, AnswersThatComeSlowlyAreNoKeys) {
    for (const Terminal& t : kTerminals) {
        for (long long gap : {40000LL, 200000LL, 900000LL}) {
            SCOPED_TRACE(testing::Message() << t.name << ", a byte every " << gap << " us");
            SlowInput in;
            in.FeedSlowly(t.replies, gap);
            in.IdleUntil(in.now + 60000000);
            EXPECT_EQ(in.got, Keys()) << "a reply was taken for keys";
            const TermAnswers& a = in.answers();
            EXPECT_EQ(a.done, !t.replies.empty());
            EXPECT_EQ(a.sync, t.sync);
            EXPECT_EQ(TermChooseDrawing(TG_AUTO, a, TermPixelsRuledOut(t.tmux, nullptr, t.term)).pixels,
                      t.pixels);
            int w = 0, h = 0;
            EXPECT_EQ(TermCellPixels(80, 24, t.wsX, t.wsY, a, &w, &h), t.cellW > 0);
        }
    }
}

// Esc pressed alone is the Esc key once the wait for a digit passed, whether an answer
// is awaited or not (the wait covers a reply's too); what comes after a waiting Esc so
// late that it is no reply's second byte, nor a digit, shows the Esc was a key.
TEST(TermQuery, EscAloneIsStillTheEscKey) {
    const long long digit = TermEscDigitUs;
    const struct {
        const char* what;
        bool await;
        std::string before;   // read at kT, before the Esc
        long long escAt;      // after kT
        std::string after;    // read this long after the Esc, if at all
        long long afterAt;
        long long keyAt;      // when the Esc is the Esc key, after the Esc
    } cases[] = {
        {"nothing awaited", false, "", 0, "", 0, digit},
        {"an answer awaited", true, "", 0, "", 0, digit},
        {"awaited, then a key", true, "", 0, "x", 100000, 100000},
        {"awaited, the answer came", true, "\x1b[?62;c", 10000, "", 0, digit},
        {"awaited too long", true, "", TermAwaitUs, "", 0, digit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        if (c.await) TermReadAwait(&in.reader, TR_DEVICE_ATTRIBUTES, kT);
        in.Feed(c.before);
        in.now = kT + c.escAt;
        in.Feed("\x1b");
        const long long esc = in.now;
        if (!c.after.empty()) {
            in.now = esc + c.afterAt;
            in.Feed(c.after);
        } else {
            std::vector<TermToken> tokens;
            TermReadIdle(&in.reader, esc + c.keyAt - 1, &tokens);
            in.Take(tokens);
            EXPECT_EQ(in.got, Keys()) << "too early";
            EXPECT_EQ(TermReadDue(&in.reader), esc + c.keyAt);
            tokens.clear();
            TermReadIdle(&in.reader, esc + c.keyAt, &tokens);
            in.Take(tokens);
        }
        const Keys want = c.after.empty() ? Keys{KEY_ESC} : Keys{KEY_ESC, KeyWordOfChar('x')};
        EXPECT_EQ(in.got, want);
    }
}

// What begins like a reply and never ends is dropped at the limits, no byte of it a key,
// and the keys after it are read again.
TEST(TermQuery, AReplyThatNeverEndsIsDropped) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"attributes cut off", "\x1b[?62;"},
        {"a kitty answer cut off", "\x1b_Gi=31;O"},
        {"a version cut off", "\x1bP>|XTerm("},
        {"a string past the limit", "\x1b_G" + std::string(TermMaxSequenceBytes + 100, ' ')},
        {"a report past the limit", "\x1b[?" + std::string(TermMaxSequenceBytes + 100, '1')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SlowInput in;
        in.Feed(c.bytes);
        EXPECT_EQ(in.got, Keys());
        EXPECT_LE(TermReadDue(&in.reader), in.now + TermGapUs);
        in.IdleUntil(in.now + TermGapUs);
        EXPECT_FALSE(TermReadPending(&in.reader));
        in.Feed(" ");
        EXPECT_EQ(in.got, Keys{KEY_SPACE});
    }
}

// Replies that come late, in the middle of the run, are swallowed too, and a refusal of
// an image is kept for the kitty view.
TEST(TermQuery, LateRepliesAreNoKeys) {
    Input in;
    in.Feed("a");
    in.Feed(kKitty);
    in.Feed("\x1b[?2026;2$y\x1b[?1;0;1024S\x1b[8;24;80t");
    in.Feed("\x1b_Gi=5523787;EINVAL:unknown action\x1b\\b");
    in.Quiet();
    EXPECT_EQ(in.got, (Keys{KeyWordOfChar('a'), KeyWordOfChar('b')}));
    EXPECT_EQ(in.answers().imageError, "EINVAL:unknown action");
    EXPECT_EQ(in.answers().imageErrorId, 5523787);
    EXPECT_TRUE(in.answers().kitty);
    EXPECT_EQ(in.answers().cellWidth, 9);
    EXPECT_EQ(in.answers().areaWidth, 720);
}

// The answer to the question whether mouse reports come in pixels is taken out with the
// other replies, and kept for the presses that follow.
TEST(TermQuery, ThePixelMouseAnswerIsTakenOut) {
    for (const auto& [answer, pixels] :
         {std::pair{"\x1b[?1016;1$y", 1}, {"\x1b[?1016;3$y", 1}, {"\x1b[?1016;2$y", 0}}) {
        Input in;
        in.Feed(kKitty);
        in.FeedInReads(answer, 3);
        EXPECT_EQ(in.answers().pixelMouse, pixels) << answer;
        EXPECT_TRUE(in.got.empty()) << answer;
        EXPECT_TRUE(in.answers().sync) << answer;
    }
}

// What is no reply is read as keys, also when cut short, one byte a read: no reply
// recogniser takes it.
TEST(TermQuery, OtherSequencesAreNoReplies) {
    Keys text;
    for (char c : std::string("plain text")) text.push_back(KeyWordOfChar(c));
    const struct {
        std::string bytes;
        Keys keys;
    } cases[] = {
        {"\x1b[1;2R", {}},   // Shift-F3, also a cursor position report
        {"\x1b[<0;10;5M", {kPress}},
        {"\x1b[15~", {KEY_F5}},
        {"\x1bOP", {KEY_F1}},
        {"\x1bx", {}},
        {"\x1b\x1b[A", {KEY_ESC, KEY_UP}},
        {"\x1b[", {}},
        {"\x1b[12", {}},
        {"plain text", text},
    };
    for (const auto& c : cases) {
        Input in;
        for (char b : c.bytes) in.Feed(std::string(1, b));
        in.Quiet();
        EXPECT_EQ(in.got, c.keys) << testing::PrintToString(c.bytes);
        EXPECT_TRUE(in.replies.empty()) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(in.answers().done);
    }
    // An application command cut off by quiet is dropped, and what follows is keys again.
    Input in;
    in.Feed("\x1b_Gi=31;O");
    in.Quiet();
    in.Feed("z");
    in.Quiet();
    EXPECT_EQ(in.got, Keys{KeyWordOfChar('z')});
    EXPECT_FALSE(in.answers().kitty);
}

// The terminal's name and version, and its sixel picture's limits: each reply whole or
// one byte a read, between two keys, gives its answer and no key of its own.
TEST(TermQuery, VersionAndGraphicsAttributes) {
    const struct {
        const char* what;
        std::string reply;
        TermReply kind;
        std::string version;
        int width, height, registers;
    } cases[] = {
        {"xterm's version", "\x1bP>|XTerm(379)\x1b\\", TR_VERSION, "XTerm(379)", 0, 0, 0},
        {"foot's version", "\x1bP>|foot(1.13.1)\x1b\\", TR_VERSION, "foot(1.13.1)", 0, 0, 0},
        {"the largest picture", "\x1b[?2;0;1000;1000S", TR_GRAPHICS_ATTRIBUTES, "", 1000, 1000,
         0},
        {"the colour registers", "\x1b[?1;0;1024S", TR_GRAPHICS_ATTRIBUTES, "", 0, 0, 1024},
        {"a refusal", "\x1b[?2;3;0S", TR_GRAPHICS_ATTRIBUTES, "", 0, 0, 0},
        {"another control string", "\x1bP1$r0m\x1b\\", TR_OTHER, "", 0, 0, 0},
        {"a colour", "\x1b]11;rgb:ffff/ffff/dddd\x1b\\", TR_OTHER, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Reads of 100 bytes, of 1, and of 1 every 40 ms with the answers awaited.
        for (size_t chunk : {(size_t)100, (size_t)1, (size_t)0}) {
            SCOPED_TRACE(testing::Message() << c.what << ", reads of " << chunk);
            SlowInput slow;
            Input plain;
            Input& in = chunk ? plain : slow;
            in.Feed("a");
            if (chunk) {
                in.FeedInReads(c.reply + "b", chunk);
            } else {
                slow.FeedSlowly(c.reply, 40000);
                slow.now += 40000;
                slow.IdleUntil(slow.now);
                slow.Feed("b");
                slow.Quiet();
            }
            EXPECT_EQ(in.got, (Keys{KeyWordOfChar('a'), KeyWordOfChar('b')}));
            EXPECT_EQ(in.replies, std::vector<TermReply>{c.kind});
            EXPECT_EQ(in.answers().version, c.version);
            EXPECT_EQ(in.answers().graphicsWidth, c.width);
            EXPECT_EQ(in.answers().graphicsHeight, c.height);
            EXPECT_EQ(in.answers().colourRegisters, c.registers);
        }
    }
}

TEST(TermQuery, ModesAndWhereThePixelsAreRuledOut) {
    TermAnswers both;
    both.kitty = both.sixel = true;
    TermAnswers none;
    struct Case {
        const char* mode;
        const TermAnswers* answers;
        bool ruledOut;
        TermPixels want;
        bool query;
    } cases[] = {
        {"auto", &both, false, TP_SIXEL, true},   // WezTerm, Konsole: their sixel is whole
        {"auto", &both, true, TP_NONE, false},
        {"auto", &none, false, TP_NONE, true},
        {"kitty", &none, true, TP_KITTY, true},   // told: as told, sizes still asked for
        {"sixel", &none, false, TP_SIXEL, true},
        {"braille", &both, false, TP_NONE, false},
        {"text", &both, false, TP_NONE, false},
    };
    for (const Case& c : cases) {
        TermGraphics mode;
        ASSERT_TRUE(TermGraphicsOfName(c.mode, &mode));
        EXPECT_EQ(TermChooseDrawing(mode, *c.answers, c.ruledOut).pixels, c.want) << c.mode;
        EXPECT_EQ(TermQueryWanted(mode, c.ruledOut), c.query) << c.mode;
    }
    TermGraphics mode;
    EXPECT_FALSE(TermGraphicsOfName("Kitty", &mode));
    EXPECT_FALSE(TermGraphicsOfName("", &mode));
    EXPECT_FALSE(TermGraphicsOfName(nullptr, &mode));

    EXPECT_TRUE(TermPixelsRuledOut("/tmp/tmux-1000/default,4,0", nullptr, "xterm"));
    EXPECT_TRUE(TermPixelsRuledOut(nullptr, "1234.pts-0.host", "xterm"));
    EXPECT_TRUE(TermPixelsRuledOut(nullptr, nullptr, "screen-256color"));
    EXPECT_TRUE(TermPixelsRuledOut(nullptr, nullptr, "tmux-256color"));
    EXPECT_TRUE(TermPixelsRuledOut(nullptr, nullptr, "linux"));
    EXPECT_FALSE(TermPixelsRuledOut("", "", "xterm-kitty"));
    EXPECT_FALSE(TermPixelsRuledOut(nullptr, nullptr, nullptr));
}

// The list in the help and the messages is the table itself: each of its names reads
// back as its own mode, and every mode is in it.
TEST(TermQuery, TheListOfModeNamesIsTheTable) {
    std::string list = TermGraphicsNames();
    for (const char* sep : {", ", " or "})
        for (size_t at; (at = list.find(sep)) != std::string::npos;)
            list.replace(at, std::strlen(sep), " ");
    std::istringstream words(list);
    std::set<int> modes;
    for (std::string name; words >> name;) {
        TermGraphics mode;
        ASSERT_TRUE(TermGraphicsOfName(name.c_str(), &mode)) << name;
        EXPECT_EQ(TermGraphicsName(mode), name);
        EXPECT_TRUE(modes.insert(mode).second) << name << " twice";
    }
    EXPECT_EQ(modes, (std::set<int>{TG_AUTO, TG_KITTY, TG_SIXEL, TG_BRAILLE, TG_TEXT}));
}

TEST(TermQuery, CellSizesMustBeCredible) {
    TermAnswers none;
    struct Case {
        int cols, rows, wsX, wsY;
        bool credible;
    } cases[] = {
        {80, 24, 644, 412, true},    // xterm with its border
        {80, 24, 80, 24, false},     // one pixel a cell
        {80, 24, 24000, 9600, false}, // 300 x 400 cells
        {80, 24, 1280, 240, false},  // wide and flat
        {80, 24, 320, 960, false},   // ten times as tall as wide
        {0, 0, 640, 480, false},
    };
    for (const Case& c : cases) {
        int w, h;
        EXPECT_EQ(TermCellPixels(c.cols, c.rows, c.wsX, c.wsY, none, &w, &h), c.credible)
            << c.wsX << " x " << c.wsY;
    }
}

}  // namespace
