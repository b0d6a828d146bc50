// The round of queries at start: what the terminal can draw and how large its cells are in
// pixels. Pure: the replies come in as bytes, among the user's keys, and the parser takes
// the replies out and hands everything else on, so that every terminal's answers can be
// checked byte by byte.
#pragma once
#include <cstddef>
#include <string>

// The queries, in the order the terminal answers them, the device attributes last: every
// terminal answers those, so their reply ends the round.
const char* TermQueryText();

// The kitty graphics query's image id, which its reply names.
constexpr int TermQueryImageId = 31;

struct TermAnswers {
    bool done = false;       // the device attributes came: every other reply came before
    bool kitty = false;      // the kitty graphics query was answered OK
    bool sixel = false;      // the device attributes list sixel graphics (4)
    bool sync = false;       // synchronized output (mode 2026) is known to the terminal
    int cellWidth = 0, cellHeight = 0;   // one cell in pixels (CSI 16 t); 0 when not said
    int areaWidth = 0, areaHeight = 0;   // the text area in pixels (CSI 14 t)
    std::string version;     // the terminal's name and version (XTVERSION), "" when not said
    std::string secondary;   // the secondary device attributes' numbers, as "1;115;0"
    // The largest sixel picture the terminal takes (XTSMGRAPHICS); 0 when not said.
    int graphicsWidth = 0, graphicsHeight = 0;
};

struct TermReplyParser {
    int state = 0;
    std::string held;        // the bytes of a sequence not yet known to be a reply or a key
    std::string body;        // an application command's text (kitty's replies)
    TermAnswers answers;
    // Kitty's replies to the pictures it was sent after the round: the first error and
    // the image it names come here, "" and 0 while none came.
    std::string imageError;
    long imageErrorId = 0;
};

// Reads `n` input bytes. Replies update `answers`; the bytes of everything else (keys) are
// appended to `rest` in their order. A sequence cut off at the end waits for the next call.
void TermReplyFeed(TermReplyParser* p, const unsigned char* bytes, size_t n, std::string* rest);
// Input went quiet: a sequence that has not ended is no reply (a reply comes in one go), so
// its bytes go to `rest`; an unfinished application command is dropped.
void TermReplyQuiet(TermReplyParser* p, std::string* rest);
// True while bytes are held, waiting for more.
bool TermReplyPending(const TermReplyParser* p);

// What the user asked for: --graphics or TIKKO_GRAPHICS.
enum TermGraphics { TG_AUTO, TG_KITTY, TG_SIXEL, TG_BRAILLE, TG_TEXT };
// False for a name that is none of auto, kitty, sixel, braille, text.
bool TermGraphicsOfName(const char* name, TermGraphics* mode);

// The pixel protocol to draw with, or none (braille or text).
enum TermPixels { TP_NONE, TP_KITTY, TP_SIXEL };

// Whether the place the program runs in rules pixels out, from the environment: inside
// tmux or screen (their pixel sizes are made up, and they pass no pictures on) or on the
// Linux console (no pictures at all, and no sense of the queries).
bool TermPixelsRuledOut(const char* tmux, const char* sty, const char* term);

// Whether the round of queries is worth sending at all.
bool TermQueryWanted(TermGraphics mode, bool ruledOut);

// The terminal's cells in pixels, from the window size (TIOCGWINSZ: cells and pixels, the
// pixels 0 where not known) or else from the answers. False unless the result is credible.
bool TermCellPixels(int cols, int rows, int wsXPixel, int wsYPixel, const TermAnswers& a,
                    int* cellWidth, int* cellHeight);
