// The terminal's input, read: one tokenizer cuts the bytes of standard input into keys,
// mouse presses, pastes and replies to the program's queries, which the table of
// recognisers (termreplies.h) tells apart and takes into the answers. Pure: no terminal
// and no clock, the time of every read comes in as an argument, so that every
// terminal's bytes can be checked byte by byte and at any pace.
//
// Waiting for the rest of a sequence:
// - Esc then a digit is a function key, Esc 1 to Esc 9 F1 to F9 and Esc 0 F10, when the
//   digit comes within EscDigitUs, for terminals that keep F1 or F10 for themselves
//   (Alt with a digit types the same bytes, and gives the same key); a lone Esc is the
//   Esc key once that wait has passed, and at once when anything but a digit or a
//   sequence's next byte comes after it. A key's sequence cut off for QuietUs is
//   dropped (terminals write a sequence in one go);
// - while answers are awaited (TermReadAwait), a sequence that begins like a reply waits
//   for its end however slowly its bytes come, and so does a lone Esc, since it may be a
//   reply's first byte; a string sequence that begins like a reply (kitty's answers to
//   pictures) waits so at any time;
// - what waits so is dropped, never read as keys, when no byte of it came for GapUs; a
//   lone Esc is then the Esc key. Any sequence that grows past MaxSequenceBytes is
//   dropped, and the rest of it up to the next pause of QuietUs in the input with it;
// - a paste (bracketed paste, mode 2004) is taken whole and handed on as one token: no
//   byte of it is a key. It ends with its end mark, or when no byte came for GapUs.
#pragma once
#include <cstddef>
#include <vector>

#include "frontends/terminal/termreplies.h"

enum TermTokenKind { TT_KEY, TT_PRESS, TT_PASTE, TT_REPLY };

struct TermToken {
    TermTokenKind kind = TT_KEY;
    // TT_KEY: the BIOS key word, TERMKEY_CTRL_C for Ctrl-C.
    unsigned short key = 0;
    // TT_PRESS: a press of the left button without Shift, Ctrl or Alt, 1-based, in cells,
    // or in pixels of the text area where the terminal said it reports pixels.
    int x = 0, y = 0;
    bool pixels = false;
    // TT_PASTE: how many bytes were pasted.
    size_t size = 0;
    // TT_REPLY: which reply; the answer is in the reader's `answers` by then.
    TermReply reply = TR_OTHER;
};

constexpr long long TermQuietUs = 30000;
constexpr long long TermGapUs = 1000000;
// Long enough for a person to find the digit after the Esc, at the other end of the
// keyboard's top row, and no longer: a lone Esc acts once it has passed.
constexpr long long TermEscDigitUs = 1000000;
constexpr size_t TermMaxSequenceBytes = 4096;
// How long answers are awaited after the query, and after each reply or byte of one that
// came: long enough for a remote terminal's round trip.
constexpr long long TermAwaitUs = 5000000;

struct TermReader {
    TermAnswers answers;

    // The tokenizer's state: where in a sequence it is, the sequence so far.
    int state = 0;
    TermSeq seq;
    size_t seqBytes = 0;
    bool seqAwaited = false;   // answers were awaited when the sequence began
    long long lastUs = 0;      // when the last byte came
    bool afterCR = false;      // an LF right after CR is the same Enter
    unsigned char x10[3] = {};   // a mouse report in the old encoding, its three bytes
    int x10len = 0;
    size_t pasted = 0;         // bytes of the paste so far
    int pasteEndAt = 0;        // bytes of the paste's end mark seen
    // The replies awaited (TermReply bits) and until when.
    unsigned awaited = 0;
    long long awaitUntil = 0;
};

// Reads `n` bytes that came at `nowUs`; tokens are appended to `out` in input order.
// A sequence cut off at the end waits for the next call.
void TermRead(TermReader* r, const unsigned char* bytes, size_t n, long long nowUs,
              std::vector<TermToken>* out);
// No input came until `nowUs`: what waited for quiet is decided.
void TermReadIdle(TermReader* r, long long nowUs, std::vector<TermToken>* out);
// When TermReadIdle has something to decide, or -1 when nothing waits.
long long TermReadDue(const TermReader* r);
// True while bytes wait for more.
bool TermReadPending(const TermReader* r);
// Queries were sent at `nowUs`: the replies `replies` (TermReply bits) are awaited.
void TermReadAwait(TermReader* r, unsigned replies, long long nowUs);
// Whether any answer is awaited at `nowUs`.
bool TermReadAwaiting(const TermReader* r, long long nowUs);
