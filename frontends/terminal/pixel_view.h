// What the views that draw the LCD in pixels (kitty, sixel) share: where the LCD lies
// among the terminal's pixels and at which scale, what the terminal shows, and which
// rectangles changed since.
#pragma once
#include <string>
#include <vector>

#include "frontends/terminal/lcdrects.h"
#include "frontends/terminal/termprofile.h"
#include "frontends/terminal/view.h"
#include "machine/screen.h"

// The LCD in the text area: `scale` terminal pixels a side for each LCD pixel, its top
// left corner at (originX, originY) pixels from the text area's.
struct PixelPlace {
    int scale = 0;
    int originX = 0, originY = 0;
    int cellWidth = 0, cellHeight = 0;
};

// Whether the LCD fits at scale 1 with the bottom line free (a picture that reaches the
// last line can scroll the screen).
bool PixelFits(const TermSize& size);
// The largest whole scale that fits, centred, and at most one that keeps the picture
// within 7680 x 4320 pixels (12: 7680 x 2400).
constexpr int MaxPictureWidth = 7680, MaxPictureHeight = 4320;
PixelPlace PixelPlaceLcd(const TermSize& size);
// The LCD centred at a scale (which may not fit).
PixelPlace PixelPlaceAt(const TermSize& size, int scale);

// The LCD's colours, red, green and blue: the window's dark ink on grey-green, or with
// NO_COLOR set black on white, since a picture must have colours of its own.
void PixelColours(unsigned char back[3], unsigned char ink[3]);

// The most a pixel view sends while it runs: 2,000 bytes a frame, 100 KB a second at 50
// frames, on average. A window's picture may go at once from a credit of ten frames'
// worth, which running frames of a few hundred bytes keep full.
constexpr long PixelBytesPerFrame = 2000, PixelBytesCredit = 10 * PixelBytesPerFrame;

struct PixelTermView : TermView {
    // Its drawing is how they draw in the terminal at hand, set before they are asked to fit.
    const TermLook& look;
    PixelPlace place;
    bool all = true;   // the next frame sends the whole picture
    // Bytes the view may still send; a frame goes while some are left, and each Frame
    // adds a frame's worth. Where a running frame costs more (sixel at absurd cells and
    // scales), frames are left out until it is paid.
    long credit = PixelBytesCredit;
    bool behind = false;
    // What the terminal shows, as screen memory, and the screen's version it was taken at.
    unsigned char shown[ScreenHeight * ScreenStride] = {};
    unsigned long shownVersion = 0;
    std::vector<LcdRect> rects;

    explicit PixelTermView(const TermLook& l) : look(l) {}
    bool Fits(const TermSize& size) const override { return Place(size).scale > 0; }
    void Begin(const TermSize& size) override;
    void Frame(std::string& out) override;
    bool CellToLcd(int col, int row, int* x, int* y) const override;
    bool PixelToLcd(int px, int py, int* x, int* y) const override;
    bool Behind() const override { return behind; }

protected:
    // Where the LCD goes in a terminal of this size; scale 0 where it cannot.
    virtual PixelPlace Place(const TermSize& size) const;
    // The whole LCD, the first frame after Begin.
    virtual void DrawAll(std::string& out) = 0;
    // The changed rectangles; `shown` still holds what the terminal showed before.
    virtual void DrawChanges(std::string& out, const std::vector<LcdRect>& changed) = 0;
    // What one more rectangle costs, in pixels' worth: rectangles closer than this are
    // sent as one.
    virtual long RectOverhead() const = 0;

    // Moves the cursor to the cell that holds the text area's pixel (px, py) and gives
    // the pixel's offset in that cell.
    void MoveToPixel(std::string& out, int px, int py, int* dx, int* dy) const;
};

// A refusal of the kitty view's edits makes it send the whole picture each frame from its
// next Begin on, under another image id, so that refusals of the edits still on their way
// are told apart from refusals of the whole pictures.
std::unique_ptr<TermView> MakeKittyView(const TermLook& look);
std::unique_ptr<TermView> MakeSixelView(const TermLook& look);
