// Keys and mouse presses as the input reader reads them from the terminal's bytes:
// every family's sequences, whole or cut into reads anywhere, with quiet between bursts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termreader.h"
#include "machine/keynames.h"

namespace {

using Keys = std::vector<unsigned short>;
using Presses = std::vector<std::pair<int, int>>;

// Stands among the keys where a press came.
constexpr unsigned short kPress = 0xFFFF;
// The time of the reads; quiet comes when no byte came for long enough.
constexpr long long kT = 5000000;
constexpr long long kLater = kT + 60000000;

// Keys in their order, kPress for each press, and the presses.
struct Read {
    TermReader r;
    Keys keys;
    Presses presses;

    void Take(const std::vector<TermToken>& tokens) {
        for (const TermToken& t : tokens) {
            if (t.kind == TT_KEY) {
                keys.push_back(t.key);
            } else if (t.kind == TT_PRESS) {
                keys.push_back(kPress);
                presses.push_back({t.x, t.y});
            }
        }
    }
    Keys Feed(const std::string& bytes, long long at = kT) {
        std::vector<TermToken> tokens;
        TermRead(&r, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), at,
                 &tokens);
        const size_t before = keys.size();
        Take(tokens);
        return Keys(keys.begin() + before, keys.end());
    }
    Keys Quiet(long long at = kLater) {
        std::vector<TermToken> tokens;
        TermReadIdle(&r, at, &tokens);
        const size_t before = keys.size();
        Take(tokens);
        return Keys(keys.begin() + before, keys.end());
    }
};

Keys FeedAll(Read* d, const std::string& bytes) {
    return d->Feed(bytes);
}

// One burst of input, then quiet.
Keys Decode(const std::string& bytes) {
    Read d;
    d.Feed(bytes);
    d.Quiet();
    return d.keys;
}

// The same burst, one byte per read.
Keys DecodeByteByByte(const std::string& bytes) {
    Read d;
    for (char c : bytes) d.Feed(std::string(1, c));
    d.Quiet();
    return d.keys;
}

struct Case {
    const char* family;
    std::string bytes;
    unsigned short key;
};

const Case kSequences[] = {
    // xterm and most emulators (tmux and screen pass these on as they are)
    {"xterm", "\x1bOP", KEY_F1},
    {"xterm", "\x1bOQ", KEY_F2},
    {"xterm", "\x1bOR", KEY_F3},
    {"xterm", "\x1bOS", KEY_F4},
    {"xterm", "\x1b[15~", KEY_F5},
    {"xterm", "\x1b[17~", KEY_F6},
    {"xterm", "\x1b[18~", KEY_F7},
    {"xterm", "\x1b[19~", KEY_F8},
    {"xterm", "\x1b[20~", KEY_F9},
    {"xterm", "\x1b[21~", KEY_F10},
    {"xterm", "\x1b[A", KEY_UP},
    {"xterm", "\x1b[B", KEY_DOWN},
    {"xterm", "\x1b[C", KEY_RIGHT},
    {"xterm", "\x1b[D", KEY_LEFT},
    {"xterm app cursor", "\x1bOA", KEY_UP},
    {"xterm app cursor", "\x1bOB", KEY_DOWN},
    {"xterm app cursor", "\x1bOC", KEY_RIGHT},
    {"xterm app cursor", "\x1bOD", KEY_LEFT},
    {"xterm app keypad", "\x1bOk", KEY_PLUS},
    {"xterm app keypad", "\x1bOm", KEY_MINUS},
    {"xterm app keypad", "\x1bOM", KEY_ENTER},
    {"xterm app keypad", "\x1bOq", 0x0231},  // keypad 1 as the digit
    // CSI forms of F1-F4
    {"csi", "\x1b[P", KEY_F1},
    {"csi", "\x1b[Q", KEY_F2},
    {"csi", "\x1b[R", KEY_F3},
    {"csi", "\x1b[S", KEY_F4},
    {"csi", "\x1b[1;1R", KEY_F3},
    // vt220, rxvt, screen and tmux with older terminfo
    {"vt220", "\x1b[11~", KEY_F1},
    {"vt220", "\x1b[12~", KEY_F2},
    {"vt220", "\x1b[13~", KEY_F3},
    {"vt220", "\x1b[14~", KEY_F4},
    // Linux console
    {"linux", "\x1b[[A", KEY_F1},
    {"linux", "\x1b[[B", KEY_F2},
    {"linux", "\x1b[[C", KEY_F3},
    {"linux", "\x1b[[D", KEY_F4},
    {"linux", "\x1b[[E", KEY_F5},
    {"linux", "\x1bOl", KEY_PLUS},
    // plain bytes
    {"byte", "\n", KEY_ENTER},
    {"byte", "\r", KEY_ENTER},
    {"byte", " ", KEY_SPACE},
    {"byte", "+", KEY_PLUS},
    {"byte", "-", KEY_MINUS},
    {"byte", "S", 0x1F53},
    {"byte", "s", 0x1F73},
    {"byte", "\x03", TERMKEY_CTRL_C},
    {"byte", "\x1a", TERMKEY_CTRL_Z},
};

TEST(TermKeys, EverySequenceOfEveryFamily) {
    for (const Case& c : kSequences) {
        SCOPED_TRACE(std::string(c.family) + " " + KeyNameOfWord(c.key));
        EXPECT_EQ(Decode(c.bytes), Keys{c.key});
        EXPECT_EQ(DecodeByteByByte(c.bytes), Keys{c.key});
    }
}

TEST(TermKeys, SequencesBackToBackInOneRead) {
    std::string all;
    Keys expected;
    for (const Case& c : kSequences) {
        all += c.bytes;
        expected.push_back(c.key);
    }
    Read d;
    Keys keys = FeedAll(&d, all);
    EXPECT_FALSE(TermReadPending(&d.r));
    EXPECT_EQ(keys, expected);
}

TEST(TermKeys, EscAloneWaitsForADigit) {
    Read d;
    EXPECT_TRUE(FeedAll(&d, "\x1b").empty());
    EXPECT_TRUE(TermReadPending(&d.r));
    EXPECT_EQ(TermReadDue(&d.r), kT + TermEscDigitUs);
    // Not yet waited long enough.
    EXPECT_TRUE(d.Quiet(kT + TermEscDigitUs - 1).empty());
    EXPECT_EQ(d.Quiet(kT + TermEscDigitUs), Keys{KEY_ESC});
    EXPECT_FALSE(TermReadPending(&d.r));
    EXPECT_EQ(TermReadDue(&d.r), -1);
    // Quiet again with nothing pending gives nothing.
    EXPECT_TRUE(d.Quiet().empty());
}

// Esc then a digit, typed one after the other or as Alt with the digit, is F1 to F10;
// anything else after the Esc shows it was the Esc key, at once.
TEST(TermKeys, EscThenADigitIsAFunctionKey) {
    const long long wait = TermEscDigitUs;
    const unsigned short f[11] = {0,      KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5,
                                  KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10};
    const struct {
        const char* what;
        std::string after;   // read this long after the Esc
        long long at;
        Keys keys;           // all of it, the Esc's read included
    } cases[] = {
        {"Esc 1, in one read (Alt-1)", "1", 0, {f[1]}},
        {"Esc 5 a person typed", "5", 300000, {f[5]}},
        {"Esc 9 just within the wait", "9", wait - 1, {f[9]}},
        {"Esc 0 is F10", "0", 200000, {f[10]}},
        {"Esc, then 7 too late", "7", wait, {KEY_ESC, KeyWordOfChar('7')}},
        {"Esc, then a letter", "x", 200000, {KEY_ESC, KeyWordOfChar('x')}},
        {"Esc, then F3's sequence", "\x1bOR", 200000, {KEY_ESC, KEY_F3}},
        {"Esc, then F10's sequence", "\x1b[21~", 200000, {KEY_ESC, KEY_F10}},
        {"Esc 2 then more keys", "2 \x1b[21~", 100000, {f[2], KEY_SPACE, KEY_F10}},
        {"Esc Esc 3", "\x1b" "3", 100000, {KEY_ESC, f[3]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read d;
        if (c.at == 0) {
            d.Feed("\x1b" + c.after, kT);
        } else {
            d.Feed("\x1b", kT);
            // The front end's wait asks the reader at the deadline it named, if it came.
            if (TermReadDue(&d.r) <= kT + c.at) d.Quiet(kT + c.at);
            d.Feed(c.after, kT + c.at);
        }
        d.Quiet();
        EXPECT_EQ(d.keys, c.keys);
    }
    // The digit after a late Esc that the wait did not see pass first: still the Esc key.
    Read late;
    late.Feed("\x1b");
    EXPECT_EQ(late.Feed("4", kT + wait), (Keys{KEY_ESC, KeyWordOfChar('4')}));
    EXPECT_EQ(Decode("\x1b" "0"), Keys{KEY_F10});
    EXPECT_EQ(DecodeByteByByte("\x1b" "1\x1b" "0"), (Keys{KEY_F1, KEY_F10}));
}

TEST(TermKeys, EscFollowedBySequenceOrControl) {
    EXPECT_EQ(Decode("\x1b\x1bOR"), (Keys{KEY_ESC, KEY_F3}));
    EXPECT_EQ(Decode("\x1b\x1b[B"), (Keys{KEY_ESC, KEY_DOWN}));
    EXPECT_EQ(Decode("\x1b\x1b"), (Keys{KEY_ESC, KEY_ESC}));
    EXPECT_EQ(Decode("\x1b\r"), (Keys{KEY_ESC, KEY_ENTER}));
    EXPECT_EQ(Decode("\x1b\x03"), (Keys{KEY_ESC, TERMKEY_CTRL_C}));
}

TEST(TermKeys, SplitAcrossReadsAtEveryPoint) {
    const std::string bytes = "a\x1b[18~\x1bOQ\x1b[[E-";
    const Keys expected = {0x1E61, KEY_F7, KEY_F2, KEY_F5, KEY_MINUS};
    for (size_t cut = 0; cut <= bytes.size(); cut++) {
        SCOPED_TRACE(cut);
        Read d;
        Keys keys = FeedAll(&d, bytes.substr(0, cut));
        Keys rest = FeedAll(&d, bytes.substr(cut));
        keys.insert(keys.end(), rest.begin(), rest.end());
        EXPECT_EQ(keys, expected);
    }
}

TEST(TermKeys, UnknownSequencesIgnoredWithoutEatingTheNextKey) {
    const std::string unknown[] = {
        "\x1b[1;2R",     // Shift-F3
        "\x1b[15;5~",    // Ctrl-F5
        "\x1b[1;3A",     // Alt-Up
        "\x1bO2P",       // Shift-F1, old form
        "\x1b[23~",      // F11
        "\x1b[24~",      // F12
        "\x1b[99~",
        "\x1b[Z",        // Shift-Tab
        "\x1b[I",        // focus in
        "\x1b[?1;2c",    // a device attribute report
        "\x1b[201~",     // the end of a paste that never began
        "\x1b[13^",      // rxvt Ctrl-F3
        "\x1b[13$",      // rxvt Shift-F3
        "\x1b[[Z",
        "\x1b[1;2;3P",
        "\x1b[12345678901234567890~",
        "\x1b[ q",       // an intermediate byte
        "\x1bOX",
        "\x1bx",         // Alt-x
        "\x1bO",         // Alt-Shift-O, cut off by quiet below
    };
    for (const std::string& u : unknown) {
        SCOPED_TRACE(testing::PrintToString(u));
        EXPECT_EQ(Decode(u + " "), Keys{KEY_SPACE});
        EXPECT_EQ(Decode(u + "\x1bOR"), Keys{KEY_F3});
        EXPECT_TRUE(Decode(u).empty());
    }
}

// A paste (bracketed paste) is one token, and no byte of it a key: not its spaces, its
// line ends, its Esc or its function key sequences, wherever it is cut into reads.
TEST(TermKeys, APasteIsNoKeys) {
    const std::string start = "\x1b[200~", end = "\x1b[201~";
    const struct {
        const char* what;
        std::string pasted;
    } cases[] = {
        {"words and line ends", "hello world\r\n S s\tx\r"},
        {"sequences", "\x1b[21~\x1bOR\x1b[<0;5;5M\x1b[?62;c\x1b"},
        {"a part of the end mark", "\x1b[20\x1b[201\x1b\x1b[2~"},
        {"longer than any sequence", std::string(3 * TermMaxSequenceBytes, ' ')},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = "a" + start + c.pasted + end + "b";
        for (size_t cut = 0; cut <= bytes.size(); cut += bytes.size() > 100 ? 997 : 1) {
            Read d;
            std::vector<TermToken> tokens;
            for (const std::string& part : {bytes.substr(0, cut), bytes.substr(cut)})
                TermRead(&d.r, reinterpret_cast<const unsigned char*>(part.data()),
                         part.size(), kT, &tokens);
            d.Take(tokens);
            EXPECT_EQ(d.keys, (Keys{0x1E61, 0x3062})) << "cut at " << cut;
            size_t pastes = 0;
            for (const TermToken& t : tokens) {
                if (t.kind != TT_PASTE) continue;
                pastes++;
                EXPECT_EQ(t.size, c.pasted.size());
            }
            EXPECT_EQ(pastes, 1u);
            EXPECT_FALSE(TermReadPending(&d.r));
        }
    }
}

// A paste whose end never comes ends when no byte of it came for the limit; one that
// comes slowly is still one paste.
TEST(TermKeys, APasteEndsWithItsEndOrAPause) {
    Read d;
    d.Feed("\x1b[200~one two");
    EXPECT_EQ(TermReadDue(&d.r), kT + TermGapUs);
    EXPECT_TRUE(d.Quiet(kT + TermGapUs - 1).empty());
    EXPECT_TRUE(d.Quiet(kT + TermGapUs).empty());
    EXPECT_FALSE(TermReadPending(&d.r));
    EXPECT_EQ(d.Feed(" ", kT + TermGapUs), Keys{KEY_SPACE});

    // The marks come whole, as a terminal writes them; the text between half a second
    // a byte.
    Read slow;
    long long t = kT;
    for (const std::string& part : {std::string("\x1b[200~"), std::string("a"),
                                    std::string(" "), std::string("\r"),
                                    std::string("\x1b[201~"), std::string(" ")}) {
        slow.Quiet(t);
        slow.Feed(part, t);
        t += TermGapUs / 2;
    }
    EXPECT_EQ(slow.keys, Keys{KEY_SPACE});
}

TEST(TermKeys, SequenceBrokenByAControlByteKeepsThatByte) {
    EXPECT_EQ(Decode("\x1b[1\r"), Keys{KEY_ENTER});
    EXPECT_EQ(Decode("\x1b[\x1b[A"), Keys{KEY_UP});
    EXPECT_EQ(Decode("\x1bO\x03"), Keys{TERMKEY_CTRL_C});
    EXPECT_EQ(Decode("\x1b[[\r"), Keys{KEY_ENTER});
}

TEST(TermKeys, QuietDropsUnfinishedSequence) {
    Read d;
    EXPECT_TRUE(FeedAll(&d, "\x1b[1").empty());
    EXPECT_TRUE(d.Quiet(kT + TermQuietUs).empty());
    EXPECT_FALSE(TermReadPending(&d.r));
    // The digit that followed the cut-off sequence is not swallowed later.
    EXPECT_EQ(d.Feed("5~", kT + TermQuietUs), (Keys{0x0635, 0x297E}));
}

TEST(TermKeys, EnterAsCrLfOrCrLf) {
    EXPECT_EQ(Decode("\r\r"), (Keys{KEY_ENTER, KEY_ENTER}));
    EXPECT_EQ(Decode("\n\n"), (Keys{KEY_ENTER, KEY_ENTER}));
    EXPECT_EQ(Decode("\r\n"), Keys{KEY_ENTER});
    EXPECT_EQ(Decode("\n\r"), (Keys{KEY_ENTER, KEY_ENTER}));
    EXPECT_EQ(Decode("\r \n"), (Keys{KEY_ENTER, KEY_SPACE, KEY_ENTER}));
    // A CR of one burst and an LF of a later one are two presses, whether the quiet
    // between them was seen or not.
    Read d;
    d.Feed("\r");
    d.Quiet(kT + TermQuietUs);
    EXPECT_EQ(d.Feed("\n", kT + TermQuietUs), Keys{KEY_ENTER});
    Read unseen;
    unseen.Feed("\r");
    EXPECT_EQ(unseen.Feed("\n", kT + TermQuietUs), Keys{KEY_ENTER});
}

TEST(TermKeys, EveryPrintableCharacterWithItsScanCode) {
    for (int c = 0x20; c <= 0x7E; c++) {
        SCOPED_TRACE(c);
        unsigned short word = KeyWordOfChar(c);
        ASSERT_NE(word, 0);
        EXPECT_EQ(word & 0xFF, c);
        EXPECT_EQ(Decode(std::string(1, (char)c)), Keys{word});
    }
    EXPECT_EQ(Decode("a"), Keys{0x1E61});
    EXPECT_EQ(Decode("Z"), Keys{0x2C5A});
    EXPECT_EQ(Decode("1"), Keys{0x0231});
}

TEST(TermKeys, NonAsciiAndOtherControlBytesAreNoKeys) {
    EXPECT_TRUE(Decode("\xc3\xa9").empty());           // é in UTF-8
    EXPECT_TRUE(Decode("\xe2\x82\xac").empty());       // €
    EXPECT_TRUE(Decode(std::string("\x00\x01\x02", 3)).empty());
    EXPECT_EQ(Decode("\xc3\xa9s"), Keys{0x1F73});
}

// Random streams built from pieces of real sequences, so that they often come close to a
// key: however the stream is cut into reads, the keys are the same, and after quiet the
// next key is read as itself.
TEST(TermKeys, AnyCutOfAnyStreamGivesTheSameKeys) {
    const std::string pieces[] = {"\x1b", "[", "O", "[[", "1", "5", ";", "2", "~", "A", "P",
                                  "R", "k", "$", "^", " ", "\r", "\n", "\x03", "\xc3", "x"};
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; round++) {
        std::string stream;
        int n = 1 + (int)(rng() % 12);
        for (int k = 0; k < n; k++) stream += pieces[rng() % std::size(pieces)];
        SCOPED_TRACE(testing::PrintToString(stream));

        Read whole;
        Keys expected = FeedAll(&whole, stream);
        Read cut;
        Keys got;
        for (size_t at = 0; at < stream.size();) {
            size_t len = 1 + rng() % 4;
            Keys part = FeedAll(&cut, stream.substr(at, len));
            got.insert(got.end(), part.begin(), part.end());
            at += len;
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(TermReadPending(&cut.r), TermReadPending(&whole.r));

        cut.Quiet();
        EXPECT_FALSE(TermReadPending(&cut.r));
        EXPECT_EQ(cut.Feed("\x1b[19~", kLater), Keys{KEY_F8});
    }
}

// Mouse reports: only a plain press of the left button is a press, wherever it is cut
// into reads, and no byte of any report turns into a key.
TEST(TermKeys, LeftPressesAmongTheKeysAndNothingElseOfTheMouse) {
    const struct {
        const char* what;
        std::string bytes;
        Keys keys;
        Presses presses;
    } cases[] = {
        {"SGR press and release", "\x1b[<0;96;51M\x1b[<0;96;51m", {kPress}, {{96, 51}}},
        {"SGR in pixels", "\x1b[<0;12345;678M", {kPress}, {{12345, 678}}},
        {"keys around it", "a\x1b[<0;1;2M\x1b[21~", {0x1E61, kPress, KEY_F10}, {{1, 2}}},
        {"middle, right, wheel", "\x1b[<1;5;5M\x1b[<2;5;5M\x1b[<64;5;5M\x1b[<65;5;5M", {}, {}},
        {"Shift, Alt, Ctrl", "\x1b[<4;5;5M\x1b[<8;5;5M\x1b[<16;5;5M", {}, {}},
        {"motion with the button", "\x1b[<32;5;5M", {}, {}},
        {"a field missing or too many", "\x1b[<0;5M\x1b[<0;;5M\x1b[<0;5;5;5M\x1b[<;5;5M", {}, {}},
        {"too long", "\x1b[<0;1234567;5M", {}, {}},
        {"old encoding press", "\x1b[M !\"", {kPress}, {{1, 2}}},
        // The release's bytes are a space, 'A' and '~': no Space, no A.
        {"old encoding release", "\x1b[M#A~", {}, {}},
        {"old encoding with Esc and CR in it", std::string("\x1b[M \x1b\r", 6) + "x",
         {0x2D78}, {}},
        {"the answer about pixels", "\x1b[?1016;1$y", {}, {}},
        {"rxvt's Shift key still ends at $", "\x1b[2$x", {0x2D78}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool byByte : {false, true}) {
            Read d;
            if (byByte) {
                for (char ch : c.bytes) d.Feed(std::string(1, ch));
            } else {
                d.Feed(c.bytes);
            }
            d.Quiet();
            EXPECT_EQ(d.keys, c.keys);
            EXPECT_EQ(d.presses, c.presses);
        }
    }
}

// Presses are kept as keys are, in order with them, however many come in one read.
TEST(TermKeys, ManyPressesInOneReadAreAllKept) {
    std::string bytes = "a";
    Keys keys = {0x1E61};
    Presses presses;
    for (int k = 1; k <= 40; k++) {
        bytes += "\x1b[<0;" + std::to_string(k) + ";" + std::to_string(100 - k) + "M";
        bytes += "\x1b[<0;" + std::to_string(k) + ";" + std::to_string(100 - k) + "m";
        keys.push_back(kPress);
        presses.push_back({k, 100 - k});
        if (k % 10 == 0) {
            bytes += " ";
            keys.push_back(KEY_SPACE);
        }
    }
    bytes += "\x1b[21~";
    keys.push_back(KEY_F10);
    Read d;
    d.Feed(bytes);
    EXPECT_EQ(d.keys, keys);
    EXPECT_EQ(d.presses, presses);
}

TEST(TermKeys, TheTerminalSaysWhetherItReportsPixels) {
    const struct {
        const char* bytes;
        int pixels;
    } cases[] = {
        {"", -1}, {"\x1b[?1016;1$y", 1}, {"\x1b[?1016;3$y", 1}, {"\x1b[?1016;2$y", 0},
        {"\x1b[?1016;0$y", 0}, {"\x1b[?1006;1$y", -1}, {"\x1b[?1016;1$z", -1},
    };
    for (const auto& c : cases) {
        Read d;
        d.Feed(c.bytes);
        EXPECT_EQ(d.r.answers.pixelMouse, c.pixels) << c.bytes;
        EXPECT_TRUE(d.keys.empty()) << c.bytes;
    }
    // Presses before the answer are in cells, those after it in pixels.
    TermReader r;
    const std::string bytes = "\x1b[<0;3;4M\x1b[?1016;1$y\x1b[<0;300;400M";
    std::vector<TermToken> tokens;
    TermRead(&r, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kT,
             &tokens);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, TT_PRESS);
    EXPECT_FALSE(tokens[0].pixels);
    EXPECT_EQ(tokens[1].kind, TT_REPLY);
    EXPECT_EQ(tokens[1].reply, TR_PIXEL_MOUSE);
    EXPECT_EQ(tokens[2].kind, TT_PRESS);
    EXPECT_TRUE(tokens[2].pixels);
}

}  // namespace
