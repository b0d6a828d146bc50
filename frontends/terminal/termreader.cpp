#include "frontends/terminal/termreader.h"

#include <algorithm>

#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termparams.h"
#include "machine/keynames.h"

namespace {

enum { GROUND, ESCAPE, CSI, SS3, CONSOLE_F, X10, DCS_HEAD, STRING, STRING_ESC, DISCARD, PASTE };

// Bracketed paste: the terminal puts the pasted text between these.
constexpr char PasteEnd[] = "\x1b[201~";
constexpr int PasteEndLen = sizeof PasteEnd - 1;

// Intermediate bytes of a key or a reply: one or two; more are no sequence we read.
constexpr size_t MaxInter = 8;

void Key(std::vector<TermToken>* out, unsigned short k) {
    if (!k) return;
    TermToken t;
    t.kind = TT_KEY;
    t.key = k;
    out->push_back(t);
}

// Mouse reports: a button code (0 left, 1 middle, 2 right, 3 release in the old
// encoding; 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64 and up the wheel and more buttons) and
// where. Only a plain press of the left button counts; everything else is dropped, also
// with Shift, which terminals keep for their own selection.
void Press(std::vector<TermToken>* out, long button, long x, long y, bool pixels) {
    if (button != 0 || x < 1 || y < 1) return;
    TermToken t;
    t.kind = TT_PRESS;
    t.x = (int)x;
    t.y = (int)y;
    t.pixels = pixels;
    out->push_back(t);
}

// An Esc: a new sequence, which may be a reply if one is awaited now.
void Escape(TermReader* r) {
    r->state = ESCAPE;
    r->seqBytes = 1;
    r->seqAwaited = TermReadAwaiting(r, r->lastUs);
}

void Begin(TermReader* r, int state, TermSeqKind kind) {
    r->state = state;
    r->seq = TermSeq{};
    r->seq.kind = kind;
}

void Ground(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    const bool cr = r->afterCR;
    r->afterCR = false;
    if (b == 0x1B) {
        Escape(r);
    } else if (b == '\n') {
        if (!cr) Key(out, KEY_ENTER);
    } else {
        Key(out, TermByteKey(b));
        r->afterCR = b == '\r';
    }
}

// A reply came: it is awaited no more, and while others are, they may take as long
// again as the first could.
void Reply(TermReader* r, const TermRecogniser* rec, std::vector<TermToken>* out) {
    if (TermReadAwaiting(r, r->lastUs)) r->awaitUntil = r->lastUs + TermAwaitUs;
    r->awaited &= ~(unsigned)rec->reply;
    TermToken t;
    t.kind = TT_REPLY;
    t.reply = rec->reply;
    out->push_back(t);
}

// A finished CSI sequence: a mouse report, a reply, a key, or nothing.
void Csi(TermReader* r, std::vector<TermToken>* out) {
    const TermSeq& s = r->seq;
    if (!s.params.empty() && s.params[0] == '<') {
        // ESC [ < button ; x ; y M (a press) or m (a release): the SGR encoding.
        const TermParams p = ReadTermParams(s.params, 1);
        if (!s.garbled && s.inter.empty() && s.final == 'M' && p.Exactly(3, 5))
            Press(out, p.value[0], p.value[1], p.value[2], r->answers.pixelMouse == 1);
        return;
    }
    if (const TermRecogniser* rec = TermRecogniseReply(s, &r->answers)) {
        Reply(r, rec, out);
        return;
    }
    if (!s.garbled && s.final == '~' && s.params == "200" && s.inter.empty()) {
        r->state = PASTE;
        r->pasted = 0;
        r->pasteEndAt = 0;
        return;
    }
    if (!s.garbled) Key(out, TermCsiKey(s.params, s.inter, s.final));
}

void String(TermReader* r, std::vector<TermToken>* out) {
    r->seq.complete = true;
    r->state = GROUND;
    if (const TermRecogniser* rec = TermRecogniseReply(r->seq, &r->answers)) Reply(r, rec, out);
}

void EndPaste(TermReader* r, std::vector<TermToken>* out) {
    TermToken t;
    t.kind = TT_PASTE;
    t.size = r->pasted;
    out->push_back(t);
    r->state = GROUND;
}

// A byte of a paste: none is a key, whatever it is, until the end mark.
void Pasted(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    if (b == (unsigned char)PasteEnd[r->pasteEndAt]) {
        if (++r->pasteEndAt == PasteEndLen) EndPaste(r, out);
        return;
    }
    r->pasted += r->pasteEndAt + 1;
    r->pasteEndAt = b == 0x1B ? 1 : 0;
    if (b == 0x1B) r->pasted--;
}

void Byte(TermReader* r, unsigned char b, std::vector<TermToken>* out);

// The byte after an Esc: which sequence it begins, or a key.
void AfterEscape(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    if (b == '[') {
        Begin(r, CSI, TS_CSI);
    } else if (b == 'O') {
        Begin(r, SS3, TS_SS3);
    } else if (b == '_') {
        Begin(r, STRING, TS_APC);
    } else if (b == ']') {
        Begin(r, STRING, TS_OSC);
    } else if (b == 'P') {
        Begin(r, DCS_HEAD, TS_DCS);
    } else if (b == 0x1B) {
        Key(out, KEY_ESC);   // Esc pressed twice; the second may start a sequence
        Escape(r);
    } else if (b < 0x20) {
        Key(out, KEY_ESC);
        r->state = GROUND;
        Ground(r, b, out);
    } else if (unsigned short k = TermEscDigitKey(b)) {
        Key(out, k);
        r->state = GROUND;
    } else {
        // Alt with a character: not a key of the palmtop's tables.
        r->state = GROUND;
    }
}

// A parameter or intermediate byte of a CSI or DCS sequence; parameters after the
// intermediates are no sequence we read.
void Parameter(TermSeq* s, unsigned char b) {
    if (b >= 0x30 && b <= 0x3F) {
        if (s->params.size() < TermSeq::MaxParams && s->inter.empty()) s->params += (char)b;
        else s->garbled = true;
    } else if (s->inter.size() < MaxInter) {
        s->inter += (char)b;
    } else {
        s->garbled = true;
    }
}

void CsiByte(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    TermSeq& s = r->seq;
    const bool bare = s.params.empty() && s.inter.empty();
    if (b >= 0x30 && b <= 0x3F) {
        Parameter(&s, b);
    } else if (b == '[' && bare) {
        r->state = CONSOLE_F;
    } else if (b == 'M' && bare) {
        r->state = X10;
        r->x10len = 0;
    } else if (b >= 0x40 && b <= 0x7E) {
        s.final = b;
        s.complete = true;
        r->state = GROUND;
        Csi(r, out);
    } else if (b == '$' && (s.params.empty() || s.params[0] != '?')) {
        // rxvt ends Shift-modified keys with '$'.
        r->state = GROUND;
    } else if (b >= 0x20 && b <= 0x2F) {
        Parameter(&s, b);
    } else {
        // Not part of any sequence: the sequence is dropped, the byte stands alone.
        r->state = GROUND;
        Ground(r, b, out);
    }
}

void Ss3Byte(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    TermSeq& s = r->seq;
    if (b >= 0x30 && b <= 0x3F) {
        Parameter(&s, b);
    } else if (b >= 0x40 && b <= 0x7E) {
        r->state = GROUND;
        if (!s.garbled) Key(out, TermSs3Key(s.params, b));
    } else {
        r->state = GROUND;
        Ground(r, b, out);
    }
}

void DcsHeadByte(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    if (b >= 0x20 && b <= 0x3F) {
        Parameter(&r->seq, b);
    } else if (b >= 0x40 && b <= 0x7E) {
        r->seq.final = b;
        r->state = STRING;
    } else {
        r->state = GROUND;
        Ground(r, b, out);
    }
}

// A byte of a string's text, which ends with ST (Esc \), an operating system command's
// also with BEL.
void StringByte(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    TermSeq& s = r->seq;
    if (r->state == STRING_ESC) {
        if (b == '\\') {
            String(r, out);
        } else {
            // Cut off by a new sequence: what came so far was no reply.
            Escape(r);
            Byte(r, b, out);
        }
    } else if (b == 0x1B) {
        r->state = STRING_ESC;
    } else if (b == 0x07 && s.kind == TS_OSC) {
        String(r, out);
    } else if (s.body.size() < TermSeq::MaxBody) {
        s.body += (char)b;
    } else {
        s.garbled = true;
    }
}

void Byte(TermReader* r, unsigned char b, std::vector<TermToken>* out) {
    if (r->state == DISCARD) return;
    if (r->state == PASTE) {
        Pasted(r, b, out);
        return;
    }
    if (r->state != GROUND && ++r->seqBytes > TermMaxSequenceBytes) {
        // Longer than any sequence of a terminal: dropped, and the rest of it with it,
        // up to the next pause in the input.
        r->state = DISCARD;
        return;
    }
    switch (r->state) {
    case GROUND: Ground(r, b, out); break;
    case ESCAPE: AfterEscape(r, b, out); break;
    case CSI: CsiByte(r, b, out); break;
    case SS3: Ss3Byte(r, b, out); break;
    case CONSOLE_F:
        r->state = GROUND;
        if (b >= 'A' && b <= 'E') Key(out, TermConsoleKey(b));
        else if (b < 0x20 || b >= 0x7F) Ground(r, b, out);
        break;
    case X10:
        // Three bytes, each 32 above its value: the button, then the 1-based column and
        // row. Any byte may come, so none ends the report early.
        r->x10[r->x10len++] = b;
        if (r->x10len == 3) {
            r->state = GROUND;
            Press(out, r->x10[0] - 32, r->x10[1] - 32, r->x10[2] - 32, false);
        }
        break;
    case DCS_HEAD: DcsHeadByte(r, b, out); break;
    case STRING: case STRING_ESC: StringByte(r, b, out); break;
    }
}

// Whether the sequence read so far waits for its end past the quiet time: it could
// still become a reply, and a reply was awaited when it began, or it is a string (never
// a key).
bool Held(const TermReader* r) {
    switch (r->state) {
    case CSI: case DCS_HEAD: case STRING: case STRING_ESC: break;
    default: return false;
    }
    const bool string = r->seq.kind != TS_CSI;
    return (r->seqAwaited || string) && TermCouldBeReply(r->seq);
}

// The bytes that can follow the Esc of a reply.
bool ReplyIntroducer(unsigned char b) {
    return b == '[' || b == '_' || b == 'P' || b == ']';
}

}  // namespace

void TermRead(TermReader* r, const unsigned char* bytes, size_t n, long long nowUs,
              std::vector<TermToken>* out) {
    if (n == 0) return;
    TermReadIdle(r, nowUs, out);
    if (r->state == ESCAPE && nowUs - r->lastUs >= TermQuietUs && !ReplyIntroducer(bytes[0]) &&
        !TermEscDigitKey(bytes[0])) {
        // What came after the Esc so late is neither a reply nor a digit: it was the Esc
        // key.
        Key(out, KEY_ESC);
        r->state = GROUND;
    }
    r->lastUs = nowUs;
    for (size_t i = 0; i < n; i++) Byte(r, bytes[i], out);
    // Answers still coming are still awaited, however slowly they come.
    if (r->awaited && r->seqAwaited && Held(r) && r->awaitUntil < nowUs + TermAwaitUs)
        r->awaitUntil = nowUs + TermAwaitUs;
}

void TermReadIdle(TermReader* r, long long nowUs, std::vector<TermToken>* out) {
    if (nowUs - r->lastUs >= TermQuietUs) r->afterCR = false;
    const long long due = TermReadDue(r);
    if (due < 0 || nowUs < due) return;
    if (r->state == ESCAPE) Key(out, KEY_ESC);
    if (r->state == PASTE) {
        // Its end mark never came: what was pasted is all there is.
        r->pasted += r->pasteEndAt;
        EndPaste(r, out);
    }
    r->state = GROUND;
}

long long TermReadDue(const TermReader* r) {
    if (r->state == GROUND) return -1;
    // The wait for a digit covers the wait for a reply that an Esc may begin.
    static_assert(TermEscDigitUs >= TermGapUs);
    if (r->state == ESCAPE) return r->lastUs + TermEscDigitUs;
    if (r->state == PASTE) return r->lastUs + TermGapUs;
    return r->lastUs + (Held(r) ? TermGapUs : TermQuietUs);
}

bool TermReadPending(const TermReader* r) {
    return r->state != GROUND;
}

void TermReadAwait(TermReader* r, unsigned replies, long long nowUs) {
    r->awaited |= replies;
    r->awaitUntil = std::max(r->awaitUntil, nowUs + TermAwaitUs);
}

bool TermReadAwaiting(const TermReader* r, long long nowUs) {
    return r->awaited != 0 && nowUs < r->awaitUntil;
}
