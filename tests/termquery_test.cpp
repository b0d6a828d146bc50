// The round of queries at start, with the replies that real terminals gave to the program's
// own queries (recorded in xterm 379 in VT340 and VT420 mode, kitty 0.26.5 and tmux 3.3a,
// 80 x 24): which protocol they get, which cell size, and the keys typed meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termprofile.h"
#include "frontends/terminal/termquery.h"
#include "machine/keynames.h"

namespace {

using Keys = std::vector<unsigned short>;

const std::string kKitty =
    "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[4;432;720t\x1b[?2026;2$y\x1b[?62;c";
const std::string kXtermVt340 = "\x1b[?2026;0$y\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string kXtermVt420 = "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string kTmux = "\x1b[?1;2c";

// The input path as the front end runs it: replies out, the rest to the key decoder, in
// reads of `chunk` bytes, then quiet.
struct Input {
    TermReplyParser replies;
    TermKeyDecoder keys;
    Keys got;

    void Feed(const std::string& bytes) {
        std::string rest;
        TermReplyFeed(&replies, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), &rest);
        TermKeyFeed(&keys, reinterpret_cast<const unsigned char*>(rest.data()), rest.size(),
                    &got);
    }
    void Quiet() {
        std::string rest;
        TermReplyQuiet(&replies, &rest);
        TermKeyFeed(&keys, reinterpret_cast<const unsigned char*>(rest.data()), rest.size(),
                    &got);
        TermKeyQuiet(&keys, &got);
    }
    void FeedInReads(const std::string& bytes, size_t chunk) {
        for (size_t i = 0; i < bytes.size(); i += chunk) Feed(bytes.substr(i, chunk));
        Quiet();
    }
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
            const TermAnswers& a = in.replies.answers;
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
            EXPECT_EQ(in.replies.answers.kitty, c.kitty);
            EXPECT_TRUE(in.replies.answers.done);
        }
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
    EXPECT_EQ(in.replies.imageError, "EINVAL:unknown action");
    EXPECT_EQ(in.replies.imageErrorId, 5523787);
    EXPECT_TRUE(in.replies.answers.kitty);
    EXPECT_EQ(in.replies.answers.cellWidth, 9);
    EXPECT_EQ(in.replies.answers.areaWidth, 720);
}

// The answer to the question whether mouse reports come in pixels is the key decoder's,
// which reads the reports: the reply parser lets it through.
TEST(TermQuery, ThePixelMouseAnswerReachesTheKeyDecoder) {
    for (const auto& [answer, pixels] :
         {std::pair{"\x1b[?1016;1$y", 1}, {"\x1b[?1016;3$y", 1}, {"\x1b[?1016;2$y", 0}}) {
        Input in;
        in.Feed(kKitty);
        in.FeedInReads(answer, 3);
        EXPECT_EQ(in.keys.pixelMouse, pixels) << answer;
        EXPECT_TRUE(in.got.empty()) << answer;
        EXPECT_TRUE(in.replies.answers.sync) << answer;
    }
}

// What is no reply goes on to the key decoder unchanged, also when cut short: the key
// decoder decides what it is.
TEST(TermQuery, OtherSequencesPassUnchanged) {
    for (const std::string& s :
         {std::string("\x1b[1;2R"), std::string("\x1b[<0;10;5M"), std::string("\x1b[15~"),
          std::string("\x1bOP"), std::string("\x1bx"), std::string("\x1b\x1b[A"),
          std::string("\x1b["), std::string("\x1b[12"), std::string("plain text")}) {
        TermReplyParser p;
        std::string rest;
        for (char c : s) TermReplyFeed(&p, reinterpret_cast<const unsigned char*>(&c), 1, &rest);
        TermReplyQuiet(&p, &rest);
        EXPECT_EQ(rest, s);
        EXPECT_FALSE(p.answers.done);
    }
    // An application command cut off by quiet is dropped, and what follows is keys again.
    Input in;
    in.Feed("\x1b_Gi=31;O");
    in.Quiet();
    in.Feed("z");
    in.Quiet();
    EXPECT_EQ(in.got, Keys{KeyWordOfChar('z')});
    EXPECT_FALSE(in.replies.answers.kitty);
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
