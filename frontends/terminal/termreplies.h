// What the terminal answers to the program's queries, and the table of recognisers that
// tell its replies in the input: each looks at one sequence, finished or not yet, and
// says whether it is a reply of its kind (complete), could still become one (partial),
// or is not one (not mine). Pure: the input reader hands them the sequences.
#pragma once
#include <cstddef>
#include <string>

struct TermAnswers {
    bool done = false;       // the device attributes came: every other reply came before
    bool kitty = false;      // the kitty graphics query was answered OK
    bool sixel = false;      // the device attributes list sixel graphics (4)
    bool sync = false;       // synchronized output (mode 2026) is known to the terminal
    int cellWidth = 0, cellHeight = 0;   // one cell in pixels (CSI 16 t); 0 when not said
    int areaWidth = 0, areaHeight = 0;   // the text area in pixels (CSI 14 t)
    // Whether mouse reports come in pixels (mode 1016): -1 no answer yet, 0 not set, 1 set.
    int pixelMouse = -1;
    // The terminal's name and version (XTVERSION), "" while it did not say.
    std::string version;
    // The largest sixel picture the terminal takes, and its colour registers
    // (XTSMGRAPHICS); 0 while not said.
    int graphicsWidth = 0, graphicsHeight = 0;
    int colourRegisters = 0;
    // Kitty's replies to the pictures it was sent after the round: the first error and
    // the image it names come here, "" and 0 while none came.
    std::string imageError;
    long imageErrorId = 0;
};

// One escape sequence as the reader cut it from the input.
enum TermSeqKind { TS_CSI, TS_SS3, TS_APC, TS_DCS, TS_OSC };

struct TermSeq {
    TermSeqKind kind = TS_CSI;
    bool complete = false;
    // CSI, SS3 and DCS: the parameter bytes (a private marker first), the intermediate
    // bytes and the final byte (0 while not come).
    std::string params, inter;
    unsigned char final = 0;
    // A string's text (a DCS's after its final byte), cut at MaxBody.
    std::string body;
    // In the shape of no key and no reply: parameters past MaxParams or after the
    // intermediates, or a text past MaxBody.
    bool garbled = false;

    static constexpr size_t MaxParams = 64;
    static constexpr size_t MaxBody = 256;
};

enum TermMatch { TM_NOT_MINE, TM_PARTIAL, TM_COMPLETE };

// The kinds of reply, one bit each, so that a set of them can be awaited.
enum TermReply : unsigned {
    TR_DEVICE_ATTRIBUTES = 1u << 0,
    TR_SYNC_MODE = 1u << 1,
    TR_PIXEL_MOUSE = 1u << 2,
    TR_GRAPHICS_ATTRIBUTES = 1u << 3,
    TR_WINDOW_REPORT = 1u << 4,
    TR_KITTY_GRAPHICS = 1u << 5,
    TR_VERSION = 1u << 6,
    TR_OTHER = 1u << 7,   // a report no query asks for; taken out all the same
};

struct TermRecogniser {
    const char* name;
    TermReply reply;
    // Judges `seq`. For a complete sequence that is its reply it takes the answer into
    // `a`; for one not complete it only says whether it could still become its reply.
    TermMatch (*match)(const TermSeq& seq, TermAnswers* a);
};

// The table, asked in order; the first that says complete has the sequence.
extern const TermRecogniser TermRecognisers[];
extern const size_t TermRecogniserCount;

// The recogniser whose reply a complete sequence is, its answer taken into `a`; null
// when none: then the sequence is a key or nothing.
const TermRecogniser* TermRecogniseReply(const TermSeq& seq, TermAnswers* a);
// Whether a sequence not yet complete could still become a reply.
bool TermCouldBeReply(const TermSeq& seq);
