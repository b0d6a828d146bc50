// The way to draw, from what real terminals answered to the program's round of queries
// (recorded at 80 x 24 on Debian 12: kitty 0.26.5, Konsole 22.12.3, mlterm 3.9.0, xterm 379
// in VT340 and VT420 mode, foot 1.13.1, GNOME Terminal 3.46 with VTE 0.70, urxvt 9.30),
// and for the modes a user can choose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontends/terminal/termprofile.h"
#include "frontends/terminal/termquery.h"
#include "frontends/terminal/termreader.h"

namespace {

// The answers the reader takes from the replies, which must all be replies: no key.
std::vector<TermToken> Read(TermReader* r, const std::string& bytes, long long nowUs) {
    std::vector<TermToken> tokens;
    TermRead(r, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nowUs,
             &tokens);
    return tokens;
}

bool AnyKey(const std::vector<TermToken>& tokens) {
    for (const TermToken& t : tokens)
        if (t.kind != TT_REPLY) return true;
    return false;
}

TermAnswers Answers(const std::string& replies) {
    TermReader r;
    TermReadAwait(&r, TR_DEVICE_ATTRIBUTES, 0);
    EXPECT_FALSE(AnyKey(Read(&r, replies, 0))) << "a reply was taken for keys";
    EXPECT_TRUE(r.answers.done);
    return r.answers;
}

struct Recorded {
    const char* name;
    std::string replies;
    TermPixels pixels;
    bool kittyEdits;
    SixelOver over;
    bool bytes;
    int maxW, maxH;
    const char* known;
};

const Recorded kRecorded[] = {
    {"kitty",
     "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[6;18;9t\x1b[4;432;720t"
     "\x1b[?2026;2$y\x1b[>1;4000;26c\x1b[?62;c",
     TP_KITTY, true, SIXEL_OVER_CELLS, false, 0, 0, "kitty"},
    // Both protocols: kitty's pictures whole each frame, its edits being ignored.
    {"Konsole",
     "\x1b_Gi=31;OK\x1b\\\x1bP>|Konsole 22.12.3\x1b\\\x1b[6;17;8t\x1b[4;408;640t"
     "\x1b[?2;0;16384;16384S\x1b[>1;115;0c\x1b[?62;1;4c",
     TP_KITTY, false, SIXEL_OVER_CELLS, false, 16384, 16384, "Konsole"},
    // No XTVERSION: known by its secondary attributes; its XTSMGRAPHICS answer is a failure.
    {"mlterm",
     "\x1b[6;19;10t\x1b[4;456;800t\x1b[?2026;0$y\x1b[?1;3;0S\x1b[>24;279;0c"
     "\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
     TP_SIXEL, true, SIXEL_OVER_CELLS, true, 0, 0, "mlterm"},
    {"xterm VT340",
     "\x1bP>|XTerm(379)\x1b\\\x1b[?2026;0$y\x1b[?2;0;1000;1000S\x1b[>19;379;0c"
     "\x1b[?63;1;2;4;6;9;15;16;22;28c",
     TP_SIXEL, true, SIXEL_OVER_KEEPS, false, 1000, 1000, "xterm"},
    // Known, but without sixel in this mode.
    {"xterm VT420",
     "\x1bP>|XTerm(379)\x1b\\\x1b[?2026;0$y\x1b[?2;3S\x1b[>41;379;0c"
     "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     TP_NONE, true, SIXEL_OVER_KEEPS, false, 0, 0, "xterm"},
    {"foot",
     "\x1bP>|foot(1.13.1)\x1b\\\x1b[6;17;8t\x1b[4;493;696t\x1b[?2026;2$y"
     "\x1b[?2;0;10000;10000S\x1b[>1;011301;0c\x1b[?62;4;22c",
     TP_SIXEL, true, SIXEL_OVER_CELLS, false, 10000, 10000, "foot"},
    {"GNOME Terminal",
     "\x1b[4;432;720t\x1b[?2026;4$y\x1b[?2;1S\x1b[>65;7006;1c\x1b[?65;1;9c", TP_NONE, true,
     SIXEL_OVER_CELLS, false, 0, 0, ""},
    {"urxvt", "\x1b[4;316;496t\x1b[?2026;0$y\x1b[>85;95;0c\x1b[?1;2c", TP_NONE, true,
     SIXEL_OVER_CELLS, false, 0, 0, ""},
    // Unknown terminals: sixel as whole cells, kitty edited (a refusal still turns it to
    // whole pictures).
    {"unknown with sixel", "\x1bP>|Someterm 2.0\x1b\\\x1b[?62;4c", TP_SIXEL, true,
     SIXEL_OVER_CELLS, false, 0, 0, ""},
    {"unknown with kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", TP_KITTY, true, SIXEL_OVER_CELLS,
     false, 0, 0, ""},
    {"unknown with both", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", TP_SIXEL, true, SIXEL_OVER_CELLS,
     false, 0, 0, ""},
};

TEST(TermProfile, RecordedAnswersGiveTheWayToDraw) {
    for (const Recorded& r : kRecorded) {
        SCOPED_TRACE(r.name);
        const TermDrawing d = TermChooseDrawing(TG_AUTO, Answers(r.replies), false);
        EXPECT_EQ(d.pixels, r.pixels);
        EXPECT_EQ(d.kittyEdits, r.kittyEdits);
        EXPECT_EQ(d.sixelOver, r.over);
        EXPECT_EQ(d.sixelBytes, r.bytes);
        EXPECT_EQ(d.maxWidth, r.maxW);
        EXPECT_EQ(d.maxHeight, r.maxH);
        EXPECT_STREQ(d.known, r.known);
        // Inside tmux or on the console: no pixels, whatever the answers.
        EXPECT_EQ(TermChooseDrawing(TG_AUTO, Answers(r.replies), true).pixels, TP_NONE);
    }
}

// A protocol chosen outright is drawn in the terminal's own way; braille and text draw none.
TEST(TermProfile, ChosenModes) {
    const TermAnswers konsole = Answers(kRecorded[1].replies);
    const TermAnswers xterm = Answers(kRecorded[4].replies);
    struct Case {
        TermGraphics mode;
        const TermAnswers* answers;
        bool ruledOut;
        TermPixels pixels;
        bool kittyEdits;
    } cases[] = {
        {TG_SIXEL, &konsole, false, TP_SIXEL, false},
        {TG_KITTY, &konsole, true, TP_KITTY, false},
        {TG_KITTY, &xterm, false, TP_KITTY, true},   // VT420: as told, though nothing shows
        {TG_BRAILLE, &konsole, false, TP_NONE, false},
        {TG_TEXT, &xterm, false, TP_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode);
        const TermDrawing d = TermChooseDrawing(c.mode, *c.answers, c.ruledOut);
        EXPECT_EQ(d.pixels, c.pixels);
        EXPECT_EQ(d.kittyEdits, c.kittyEdits);
    }
}

// The answers the table reads come whatever the reads cut them into, and a key that looks
// like their start (Alt-P is Esc P) stays a key.
TEST(TermProfile, AnswersInPiecesAndKeysLikeThem) {
    const std::string replies = kRecorded[3].replies;
    for (size_t chunk : {(size_t)1, (size_t)2, (size_t)7}) {
        TermReader r;
        TermReadAwait(&r, TR_DEVICE_ATTRIBUTES, 0);
        bool key = false;
        for (size_t i = 0; i < replies.size(); i += chunk)
            key = AnyKey(Read(&r, replies.substr(i, chunk), (long long)i)) || key;
        EXPECT_FALSE(key) << chunk;
        EXPECT_EQ(r.answers.version, "XTerm(379)") << chunk;
        EXPECT_EQ(r.answers.secondary, "19;379;0") << chunk;
        EXPECT_EQ(r.answers.graphicsWidth, 1000) << chunk;
    }
    // Esc P, as a control string begins (Alt-P types it too), cut off: no version.
    TermReader r;
    std::vector<TermToken> tokens = Read(&r, "\x1bP>|XTer", 0);
    TermReadIdle(&r, TermQuietUs + TermGapUs, &tokens);
    for (const TermToken& t : tokens) EXPECT_NE(t.kind, TT_REPLY);
    EXPECT_EQ(r.answers.version, "");
}

}  // namespace
