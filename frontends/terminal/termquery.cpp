#include "frontends/terminal/termquery.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum { GROUND, ESCAPE, CSI, APC, APC_ESC, DCS_INTRO, DCS, DCS_ESC };

// A sequence longer than any reply is no reply; an application command is cut off here.
constexpr size_t MaxHeld = 64;
constexpr size_t MaxBody = 256;

// The numbers of "a;b;c", empty fields as 0. Stops at the first byte that is neither.
std::vector<long> Numbers(const std::string& s, size_t from) {
    std::vector<long> v(1, 0);
    for (size_t i = from; i < s.size(); i++) {
        const char c = s[i];
        if (c == ';') {
            v.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (v.back() < 100000) v.back() = v.back() * 10 + (c - '0');
        } else {
            break;
        }
    }
    return v;
}

// A complete CSI sequence, `seq` being ESC [ and what came before the final byte. True
// when it is one of the replies the queries ask for (or could bring); keys are never
// these: keys have no private marker '?', and none ends in 't'.
bool CsiReply(TermAnswers* a, const std::string& seq, unsigned char final) {
    if (seq.size() > 2 && seq[2] == '>' && final == 'c') {
        a->secondary = seq.substr(3);
        return true;
    }
    const bool priv = seq.size() > 2 && seq[2] == '?';
    if (priv) {
        const std::vector<long> n = Numbers(seq, 3);
        if (final == 'S' && n.size() >= 4 && n[0] == 2 && n[1] == 0) {
            a->graphicsWidth = (int)n[2];
            a->graphicsHeight = (int)n[3];
        } else if (final == 'c') {
            for (long v : n)
                if (v == 4) a->sixel = true;
            a->done = true;
        } else if (final == 'y' && seq.back() == '$' && n.size() == 2 && n[0] == 2026) {
            // 1 set, 2 reset, 3 set for good; 0 unknown and 4 reset for good.
            a->sync = n[1] >= 1 && n[1] <= 3;
        } else if (final == 'y' && seq.back() == '$' && n.size() == 2 && n[0] == 1016) {
            // Whether mouse reports come in pixels: the key decoder's to know.
            return false;
        }
        return true;
    }
    if (final == 't') {
        const std::vector<long> n = Numbers(seq, 2);
        if (n.size() == 3 && n[1] > 0 && n[2] > 0 && n[1] < 100000 && n[2] < 100000) {
            if (n[0] == 6) {
                a->cellHeight = (int)n[1];
                a->cellWidth = (int)n[2];
            } else if (n[0] == 4) {
                a->areaHeight = (int)n[1];
                a->areaWidth = (int)n[2];
            }
        }
        return true;
    }
    return false;
}

// A complete application command: kitty's "Gi=ID;OK" or "Gi=ID;error text".
void ApcReply(TermReplyParser* p) {
    const std::string& b = p->body;
    if (b.empty() || b[0] != 'G') return;
    const size_t semi = b.find(';');
    if (semi == std::string::npos) return;
    long id = -1;
    for (size_t k = 1; k < semi;) {
        size_t end = b.find(',', k);
        if (end == std::string::npos || end > semi) end = semi;
        if (b.compare(k, 2, "i=") == 0) id = std::strtol(b.c_str() + k + 2, nullptr, 10);
        k = end + 1;
    }
    const std::string message = b.substr(semi + 1);
    if (id == TermQueryImageId) {
        p->answers.kitty = message == "OK";
    } else if (id > 0 && message != "OK" && p->imageError.empty()) {
        p->imageError = message.empty() ? "error" : message;
        p->imageErrorId = id;
    }
}

void Flush(TermReplyParser* p, std::string* rest) {
    *rest += p->held;
    p->held.clear();
    p->state = GROUND;
}

void Ground(TermReplyParser* p, unsigned char b, std::string* rest) {
    if (b == 0x1B) {
        p->held.assign(1, (char)b);
        p->state = ESCAPE;
    } else {
        *rest += (char)b;
    }
}

}  // namespace

const char* TermQueryText() {
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"   // kitty graphics
           "\x1b[>q"                                      // name and version
           "\x1b[16t"                                     // cell size in pixels
           "\x1b[14t"                                     // text area in pixels
           "\x1b[?2026$p"                                 // synchronized output
           "\x1b[?2;4;0S"                                 // the largest sixel picture
           "\x1b[>c"                                      // secondary device attributes
           "\x1b[c";                                      // device attributes
}

void TermReplyFeed(TermReplyParser* p, const unsigned char* bytes, size_t n, std::string* rest) {
    for (size_t i = 0; i < n; i++) {
        const unsigned char b = bytes[i];
        switch (p->state) {
        case GROUND:
            Ground(p, b, rest);
            break;
        case ESCAPE:
            if (b == '[') {
                p->held += (char)b;
                p->state = CSI;
            } else if (b == '_') {
                p->held.clear();
                p->body.clear();
                p->state = APC;
            } else if (b == 'P') {
                // A device control string that answers is "> | version"; Alt-P is a key.
                p->held += (char)b;
                p->state = DCS_INTRO;
            } else {
                Flush(p, rest);
                Ground(p, b, rest);
            }
            break;
        case CSI:
            if (b >= 0x20 && b <= 0x3F && p->held.size() < MaxHeld) {
                p->held += (char)b;
            } else if (b >= 0x40 && b <= 0x7E) {
                if (CsiReply(&p->answers, p->held, b)) {
                    p->held.clear();
                    p->state = GROUND;
                } else {
                    p->held += (char)b;
                    Flush(p, rest);
                }
            } else {
                // Not a sequence any terminal answers with: the key decoder judges it.
                Flush(p, rest);
                Ground(p, b, rest);
            }
            break;
        case APC:
            if (b == 0x1B) p->state = APC_ESC;
            else if (p->body.size() < MaxBody) p->body += (char)b;
            break;
        case DCS_INTRO:
            if (b == '>') {
                p->held.clear();
                p->body.clear();
                p->state = DCS;
            } else {
                Flush(p, rest);
                Ground(p, b, rest);
            }
            break;
        case DCS:
            if (b == 0x1B) p->state = DCS_ESC;
            else if (p->body.size() < MaxBody) p->body += (char)b;
            break;
        case DCS_ESC:
            if (b == '\\') {
                if (p->body.size() > 1 && p->body[0] == '|')
                    p->answers.version = p->body.substr(1);
                p->body.clear();
                p->state = GROUND;
            } else {
                p->body.clear();
                p->held.assign(1, '\x1b');
                p->state = ESCAPE;
                i--;
            }
            break;
        case APC_ESC:
            if (b == '\\') {
                ApcReply(p);
                p->body.clear();
                p->state = GROUND;
            } else {
                // Cut off by a new sequence: what came so far was no reply.
                p->body.clear();
                p->held.assign(1, '\x1b');
                p->state = ESCAPE;
                i--;   // the byte again, after the Esc
            }
            break;
        }
    }
}

void TermReplyQuiet(TermReplyParser* p, std::string* rest) {
    if (p->state == ESCAPE || p->state == CSI || p->state == DCS_INTRO) *rest += p->held;
    p->held.clear();
    p->body.clear();
    p->state = GROUND;
}

bool TermReplyPending(const TermReplyParser* p) {
    return p->state != GROUND;
}

bool TermGraphicsOfName(const char* name, TermGraphics* mode) {
    static const struct {
        const char* name;
        TermGraphics mode;
    } names[] = {{"auto", TG_AUTO}, {"kitty", TG_KITTY}, {"sixel", TG_SIXEL},
                 {"braille", TG_BRAILLE}, {"text", TG_TEXT}};
    for (const auto& n : names) {
        if (name && !std::strcmp(name, n.name)) {
            *mode = n.mode;
            return true;
        }
    }
    return false;
}

bool TermPixelsRuledOut(const char* tmux, const char* sty, const char* term) {
    if ((tmux && *tmux) || (sty && *sty)) return true;
    return term && (!std::strncmp(term, "screen", 6) || !std::strncmp(term, "tmux", 4) ||
                    !std::strcmp(term, "linux"));
}

bool TermQueryWanted(TermGraphics mode, bool ruledOut) {
    if (mode == TG_BRAILLE || mode == TG_TEXT) return false;
    return mode != TG_AUTO || !ruledOut;
}

bool TermCellPixels(int cols, int rows, int wsXPixel, int wsYPixel, const TermAnswers& a,
                    int* cellWidth, int* cellHeight) {
    if (cols <= 0 || rows <= 0) return false;
    int w = 0, h = 0;
    // The window size is read again after every resize, so it follows a change of font;
    // the answers are from the start. xterm's pixels include its border (2 pixels each
    // side), which the division leaves out.
    if (wsXPixel > 0 && wsYPixel > 0) {
        w = wsXPixel / cols;
        h = wsYPixel / rows;
    } else if (a.cellWidth > 0 && a.cellHeight > 0) {
        w = a.cellWidth;
        h = a.cellHeight;
    } else if (a.areaWidth > 0 && a.areaHeight > 0) {
        w = a.areaWidth / cols;
        h = a.areaHeight / rows;
    }
    // Cells of real fonts: at least 3 x 6 pixels, no larger than 200 x 400, and about as
    // tall as wide to four times as tall.
    if (w < 3 || h < 6 || w > 200 || h > 400 || 4 * h < 3 * w || h > 4 * w) return false;
    *cellWidth = w;
    *cellHeight = h;
    return true;
}
