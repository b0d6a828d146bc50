// One way of showing the LCD in the terminal: braille dots, pictures (kitty graphics and
// sixel, pixel_view.h) and a text rendition. The terminal front end picks one view for the terminal's
// size and abilities, and hands it the frames; a view only appends to an output buffer,
// which the front end writes to the terminal in one go.
#pragma once
#include <memory>
#include <string>

#include "frontends/terminal/termout.h"

// What the terminal offers, as found at start and after each resize.
struct TermSize {
    int cols = 0, rows = 0;       // character cells
    int pxWidth = 0, pxHeight = 0;   // the text area in pixels; 0 when not known
    int cellWidth = 0, cellHeight = 0;   // one cell in pixels; 0 when not known
};

struct TermView {
    virtual ~TermView() = default;
    // The name a user gives to choose this view.
    virtual const char* Name() const = 0;
    // Whether the whole LCD fits a terminal of this size.
    virtual bool Fits(const TermSize& size) const = 0;
    // Starts on a terminal whose screen was just cleared; the next Frame sends everything.
    virtual void Begin(const TermSize& size) = 0;
    // Appends what changed on the LCD since the last frame.
    virtual void Frame(std::string& out) = 0;
    // Appends what takes the view off the terminal again (images, modes of its own): the
    // same text whenever it is called, and the view left as it is, since it is also asked
    // ahead for the copy that the crash handler writes.
    virtual void End(std::string& out) = 0;
    // The LCD pixel that a cell (0-based column and row of the terminal) shows; false
    // when the cell lies outside the LCD. For mouse reports in cells.
    virtual bool CellToLcd(int col, int row, int* x, int* y) const = 0;
    // The same for a pixel of the text area, for views that draw pixels and mouse
    // reports in pixels; false where the view cannot tell.
    virtual bool PixelToLcd(int, int, int*, int*) const { return false; }
    // The last Frame held changes back (the view keeps to a rate of output): the front end
    // asks again at the next frame slot, though the LCD may not change meanwhile.
    virtual bool Behind() const { return false; }
    // The terminal refused the picture `imageId`: true where that is the one this view
    // sends now, which then changes its way from its next Begin on.
    virtual bool Refused(long /*imageId*/) { return false; }
};

// The views draw with `look`, which must outlive them.
std::unique_ptr<TermView> MakeBrailleView(const TermLook& look);
// The LCD as text, for terminals too small for the braille.
std::unique_ptr<TermView> MakeTextView(const TermLook& look);
