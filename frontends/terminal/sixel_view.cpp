// The LCD as sixel images (xterm in VT340 mode, foot, WezTerm, mlterm, ...). The first
// frame paints every pixel; after it each changed rectangle goes as a small image at the
// cell that holds its top left corner, painting only the pixels that changed, so that
// the padding up to the cell's corner and the unchanged pixels stay as they are.
#include <algorithm>

#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/sixel.h"
#include "frontends/terminal/termout.h"

#include <ncursesw/curses.h>

namespace {

// A colour in whole percent, the nearest to an 8-bit value.
int Percent(unsigned char v) {
    return (v * 100 + 127) / 255;
}

struct SixelTermView : PixelTermView {
    SixelColours colours;

    const char* Name() const override { return "sixel"; }

    void Begin(const TermSize& size) override {
        PixelTermView::Begin(size);
        unsigned char back[3], ink[3];
        PixelColours(back, ink);
        for (int k = 0; k < 3; k++) {
            colours.back[k] = Percent(back[k]);
            colours.ink[k] = Percent(ink[k]);
        }
    }

    void Image(std::string& out, const unsigned char* old, LcdRect r) {
        int dx, dy;
        MoveToPixel(out, place.originX + r.x * place.scale, place.originY + r.y * place.scale,
                    &dx, &dy);
        SixelImage(out, ScreenMem, old, r, place.scale, dx, dy, colours);
    }

    void DrawAll(std::string& out) override {
        Image(out, nullptr, {0, 0, ScreenWidth, ScreenHeight});
    }

    void DrawChanges(std::string& out, const std::vector<LcdRect>& changed) override {
        for (const LcdRect& r : changed) Image(out, shown, r);
    }

    // A picture's own text is a cursor move, its head and its two colours, about 60
    // bytes; inside one, unchanged pixels cost a run of blank sixels, a few bytes a band,
    // so rectangles join even across a few thousand unchanged pixels.
    long RectOverhead() const override { return 3000; }

    // Sixel pictures are pixels on the screen: clearing it takes them away.
    void End(std::string& out) override {
        AppendCap(out, tigetstr("clear"));
    }
};

}  // namespace

TermView* SixelView() {
    static SixelTermView view;
    return &view;
}
