#include "frontends/terminal/termreplies.h"

#include <cstdlib>
#include <iterator>

#include "frontends/terminal/termparams.h"
#include "frontends/terminal/termquery.h"

namespace {

bool IsPrivateMarker(char c) {
    return c == '?' || c == '>' || c == '=';
}

bool DigitsAndSemicolons(const std::string& s, size_t from) {
    for (size_t i = from; i < s.size(); i++)
        if (!(s[i] == ';' || (s[i] >= '0' && s[i] <= '9'))) return false;
    return true;
}

// Whether `have` can still grow into `want`.
bool PrefixOf(const std::string& have, const char* want) {
    return std::string(want).compare(0, have.size(), have) == 0;
}

// A report that begins CSI ? and numbers: as far as it came, could it end with
// intermediates `inter` and the final byte `final`?
TermMatch PrivateReport(const TermSeq& s, const char* inter, unsigned char final) {
    if (s.kind != TS_CSI || s.garbled) return TM_NOT_MINE;
    if (!s.params.empty() && (s.params[0] != '?' || !DigitsAndSemicolons(s.params, 1)))
        return TM_NOT_MINE;
    if (!s.complete) return PrefixOf(s.inter, inter) ? TM_PARTIAL : TM_NOT_MINE;
    return s.final == final && s.inter == inter && !s.params.empty() ? TM_COMPLETE
                                                                     : TM_NOT_MINE;
}

// CSI ? attributes c. Every terminal answers it, and the query text asks it last, so it
// ends the round; attribute 4 is sixel graphics.
TermMatch DeviceAttributes(const TermSeq& s, TermAnswers* a) {
    const TermMatch m = PrivateReport(s, "", 'c');
    if (m == TM_COMPLETE) {
        const TermParams p = ReadTermParams(s.params, 1);
        for (int f = 0; f < p.count && f < TermParams::MaxFields; f++)
            if (p.digits[f] > 0 && p.value[f] == 4) a->sixel = true;
        a->done = true;
    }
    return m;
}

// CSI ? mode ; value $ y, the answer to a query of a mode: 1 set, 2 reset, 3 set for
// good, 4 reset for good, 0 not known.
TermMatch ModeReport(const TermSeq& s, long mode, long* value) {
    const TermMatch m = PrivateReport(s, "$", 'y');
    if (m != TM_COMPLETE) return m;
    const TermParams p = ReadTermParams(s.params, 1);
    if (!p.Exactly(2, 5) || p.value[0] != mode) return TM_NOT_MINE;
    *value = p.value[1];
    return TM_COMPLETE;
}

TermMatch SyncMode(const TermSeq& s, TermAnswers* a) {
    long v = 0;
    const TermMatch m = ModeReport(s, 2026, &v);
    // Known to the terminal: set or reset, for now or for good, but not unknown (0).
    if (m == TM_COMPLETE) a->sync = v >= 1 && v <= 3;
    return m;
}

TermMatch PixelMouseMode(const TermSeq& s, TermAnswers* a) {
    long v = 0;
    const TermMatch m = ModeReport(s, 1016, &v);
    if (m == TM_COMPLETE) a->pixelMouse = v == 1 || v == 3 ? 1 : 0;
    return m;
}

// CSI ? item ; status ; value [; value] S: item 1 the colour registers, item 2 the sixel
// picture's width and height; status 0 is success.
TermMatch GraphicsAttributes(const TermSeq& s, TermAnswers* a) {
    const TermMatch m = PrivateReport(s, "", 'S');
    if (m != TM_COMPLETE) return m;
    const TermParams p = ReadTermParams(s.params, 1);
    if (!(p.Exactly(3, 6) || p.Exactly(4, 6))) return TM_NOT_MINE;
    if (p.value[1] != 0) return TM_COMPLETE;   // refused or not known: nothing to keep
    if (p.value[0] == 1 && p.count == 3) {
        a->colourRegisters = (int)p.value[2];
    } else if (p.value[0] == 2 && p.count == 4) {
        a->graphicsWidth = (int)p.value[2];
        a->graphicsHeight = (int)p.value[3];
    }
    return TM_COMPLETE;
}

// CSI code ; height ; width t: 6 one cell in pixels (to CSI 16 t), 4 the text area (to
// CSI 14 t). Keys never end in 't', so every such report is taken out, also those no query
// asked for; only the two asked for are waited for when they come slowly.
TermMatch WindowReport(const TermSeq& s, TermAnswers* a) {
    if (s.kind != TS_CSI || s.garbled || (!s.params.empty() && IsPrivateMarker(s.params[0])))
        return TM_NOT_MINE;
    if (!s.complete) {
        // Nothing yet, or 4 or 6 and up to two more numbers.
        const TermParams p = ReadTermParams(s.params);
        const bool asked = p.digits[0] == 1 && (p.value[0] == 4 || p.value[0] == 6);
        const bool could = s.params.empty() || (asked && p.count <= 3);
        return s.inter.empty() && p.ok && could ? TM_PARTIAL : TM_NOT_MINE;
    }
    if (s.final != 't' || (!s.params.empty() && s.params[0] == '<')) return TM_NOT_MINE;
    const TermParams p = ReadTermParams(s.params);
    if (s.inter.empty() && p.Exactly(3, 5) && p.value[1] > 0 && p.value[2] > 0) {
        if (p.value[0] == 6) {
            a->cellHeight = (int)p.value[1];
            a->cellWidth = (int)p.value[2];
        } else if (p.value[0] == 4) {
            a->areaHeight = (int)p.value[1];
            a->areaWidth = (int)p.value[2];
        }
    }
    return TM_COMPLETE;
}

// An application command of the kitty graphics protocol: "Gi=ID;OK" or "Gi=ID;error text".
// The query's image id says whether pictures can be drawn at all; any other is the reply
// to a picture sent, kept when it is a refusal.
TermMatch KittyGraphics(const TermSeq& s, TermAnswers* a) {
    if (s.kind != TS_APC) return TM_NOT_MINE;
    if (!s.complete) return s.body.empty() || s.body[0] == 'G' ? TM_PARTIAL : TM_NOT_MINE;
    const std::string& b = s.body;
    if (b.empty() || b[0] != 'G') return TM_NOT_MINE;
    const size_t semi = b.find(';');
    if (semi == std::string::npos) return TM_COMPLETE;
    long id = -1;
    for (size_t k = 1; k < semi;) {
        size_t end = b.find(',', k);
        if (end == std::string::npos || end > semi) end = semi;
        if (b.compare(k, 2, "i=") == 0) id = std::strtol(b.c_str() + k + 2, nullptr, 10);
        k = end + 1;
    }
    const std::string message = b.substr(semi + 1);
    if (id == TermQueryImageId) {
        a->kitty = message == "OK";
    } else if (id > 0 && message != "OK" && a->imageError.empty()) {
        a->imageError = message.empty() ? "error" : message;
        a->imageErrorId = id;
    }
    return TM_COMPLETE;
}

// DCS > | name and version ST.
TermMatch Version(const TermSeq& s, TermAnswers* a) {
    if (s.kind != TS_DCS || !PrefixOf(s.params, ">") || !s.inter.empty()) return TM_NOT_MINE;
    if (!s.complete) return s.final == 0 || s.final == '|' ? TM_PARTIAL : TM_NOT_MINE;
    if (s.params != ">" || s.final != '|') return TM_NOT_MINE;
    a->version.clear();
    for (char c : s.body)
        if ((unsigned char)c >= 0x20 && c != 0x7F) a->version += c;
    return TM_COMPLETE;
}

// Any other report with a private marker (the secondary attributes, modes no query asks
// for): no key has one.
TermMatch OtherPrivate(const TermSeq& s, TermAnswers*) {
    if (s.kind != TS_CSI) return TM_NOT_MINE;
    if (s.params.empty()) return s.complete ? TM_NOT_MINE : TM_PARTIAL;
    if (!IsPrivateMarker(s.params[0])) return TM_NOT_MINE;
    return s.complete ? TM_COMPLETE : TM_PARTIAL;
}

// Any other string (operating system commands, device control strings, ...): no key is
// one. Waited for when it begins as the terminals' reports do, with a number (a control
// string's settings or capabilities, a colour); an application command only where the
// kitty recogniser knows it.
TermMatch OtherString(const TermSeq& s, TermAnswers*) {
    if (s.kind == TS_CSI || s.kind == TS_SS3) return TM_NOT_MINE;
    if (s.complete) return TM_COMPLETE;
    auto number = [](const std::string& t) { return t.empty() || (t[0] >= '0' && t[0] <= '9'); };
    if (s.kind == TS_DCS && number(s.params)) return TM_PARTIAL;
    if (s.kind == TS_OSC && number(s.body)) return TM_PARTIAL;
    return TM_NOT_MINE;
}

}  // namespace

const TermRecogniser TermRecognisers[] = {
    {"device attributes", TR_DEVICE_ATTRIBUTES, DeviceAttributes},
    {"synchronized output mode", TR_SYNC_MODE, SyncMode},
    {"pixel mouse mode", TR_PIXEL_MOUSE, PixelMouseMode},
    {"graphics attributes", TR_GRAPHICS_ATTRIBUTES, GraphicsAttributes},
    {"window report", TR_WINDOW_REPORT, WindowReport},
    {"kitty graphics", TR_KITTY_GRAPHICS, KittyGraphics},
    {"terminal version", TR_VERSION, Version},
    {"other private report", TR_OTHER, OtherPrivate},
    {"other string", TR_OTHER, OtherString},
};
const size_t TermRecogniserCount = std::size(TermRecognisers);

const TermRecogniser* TermRecogniseReply(const TermSeq& seq, TermAnswers* a) {
    for (const TermRecogniser& r : TermRecognisers)
        if (r.match(seq, a) == TM_COMPLETE) return &r;
    return nullptr;
}

bool TermCouldBeReply(const TermSeq& seq) {
    TermAnswers scratch;
    for (const TermRecogniser& r : TermRecognisers)
        if (r.match(seq, &scratch) == TM_PARTIAL) return true;
    return false;
}
