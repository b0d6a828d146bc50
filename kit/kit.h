// The kit: drawing, set-up, keyboard and memory on the palmtop's 640 x 200 one-bit screen.
// Everything above the kit draws, reads keys and allocates only through these calls.
#pragma once
#include <cstddef>

// Colours.
enum { KIT_BACK = 0, KIT_INK = 1 };

// Drawing rules: replace, exclusive-or, text in opaque cells (lines and fills as replace).
enum { RULE_REPLACE = 0, RULE_XOR = 3, RULE_TEXT = 8 };

// Rectangle fill styles.
enum { FILL_OUTLINE = 0, FILL_SOLID = 1, FILL_MASK = 2 };

// Font ids: high byte cell width, low byte cell height.
enum { FONT_8X8 = 0x0808, FONT_10X11 = 0x0A0B, FONT_16X12 = 0x100C };

// Line types: a 16-bit pattern of set and clear pixels.
enum { LINE_SOLID = 0xFFFF };

struct SAVEDSTATE {
    short sh_xpos;
    short sh_ypos;
    short sh_font;
    short sh_rule;
    short sh_color;
    unsigned short sh_Ltype;
    unsigned char sh_mask[8];
};

// The state in force; every setter writes its field here, then applies it.
extern SAVEDSTATE KitState;
// Nesting count of the composite calls that bracket their drawing.
extern int KitStateSaved;

// One-bit image: this header, then Depth rows of (Width + 7) / 8 bytes, high bit leftmost.
struct IMGHDR {
    unsigned short Planes;
    unsigned short Bits;
    unsigned short Width;
    unsigned short Depth;
};

void SetColor(int Color);
void SetRule(int Rule);
void SetLineType(unsigned LineType);
void SetPos(int x, int y);
void SelectFont(int Size);
void SetMask(const unsigned char* Mask);

void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2, int FillStyle);
void WriteText(int x, int y, const char* Str);

typedef int (*TEXTOUTFN)(int x, int y, int Style, int FntId, const char* s);
typedef int (*TEXTEXTFN)(int FntId, const char* s);
extern TEXTOUTFN TextOut;
extern TEXTEXTFN TextExt;
int TextOut0(int x, int y, int Style, int FntId, const char* s);
int TextExt0(int FntId, const char* s);

// Buffer size GetImg needs for the rectangle (header included).
unsigned ImgSize(int x1, int y1, int x2, int y2);
void GetImg(int x1, int y1, int x2, int y2, void* Bitmap);
void PutImg(int x, int y, int Rule, const void* Bitmap);

void SaveState(SAVEDSTATE* pState);
void RestoreState(const SAVEDSTATE* pState);

// The drawing bracket of the composite calls (TextOut, OpenWin, ShowFKeys, ShowTopLine),
// for the length of a scope: the outermost one saves KitState on entry and applies it
// again on exit, nested ones only count. It does not give the caller's colour, rule or
// font back: whatever the bracketed drawing set last stays in force.
struct KitStateBracket {
    KitStateBracket() {
        if (KitStateSaved++ == 0) SaveState(&KitState);
    }
    ~KitStateBracket() {
        if (--KitStateSaved == 0) RestoreState(&KitState);
    }
    KitStateBracket(const KitStateBracket&) = delete;
    KitStateBracket& operator=(const KitStateBracket&) = delete;
};

// Set-up.
int KitInit(int Graphics);
void KitDeInit(int Text);
[[noreturn]] void FatalExit(const char* Msg, int ExitCode);

// Keyboard: BIOS key words, scan code high, character low. Clicks from the front end wait
// in the same buffer and are read as the keys they stand for.
unsigned short GetKey();
int KeyWaiting();
// Called with every key GetKey hands out, when set; the program's wiring sets it to record
// keys, so that the kit knows nothing of recording.
typedef void (*KITKEYFN)(unsigned short Key);
extern KITKEYFN pKitKeyRead;
// A click on the screen at pixel (x, y) becomes the key word this returns, 0 for none. The
// furniture sets it (the key bar, when drawn), so that the kit knows nothing of what lies
// where on the screen. A click that gives no key is dropped.
typedef unsigned short (*KITCLICKFN)(int x, int y);
extern KITCLICKFN pKitClickKey;
// Called with every click the kit takes, when set, before it becomes a key; the wiring sets
// it to record clicks. The key a click gives does not go to pKitKeyRead.
typedef void (*KITCLICKREADFN)(int x, int y);
extern KITCLICKREADFN pKitClickRead;

// Memory.
typedef int (*KITMEMFAIL)(size_t size);
extern KITMEMFAIL pKitMemFail;
void* KitMalloc(size_t size);
void KitFree(void* p);
KITMEMFAIL SetKitMemFail(KITMEMFAIL NewFun);
