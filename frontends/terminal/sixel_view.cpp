// The LCD as sixel images (xterm in VT340 mode, foot, mlterm, ...). The first frame paints
// every pixel; after it each changed rectangle goes as a small image at the cell that holds
// its top left corner. Where a picture's unpainted pixels keep what was there (xterm), it
// paints only the pixels that changed; elsewhere it covers whole cells and paints every
// pixel of the LCD in them, so that what it takes over is drawn again.
#include <algorithm>

#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/sixel.h"
#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"


namespace {

int FloorTo(int v, int step) {
    return v / step * step;
}

int CeilTo(int v, int step) {
    return (v + step - 1) / step * step;
}

// The terminal pixels a picture of the LCD rectangle `r` covers at `place`, counted from
// the LCD's corner; it starts at a cell's corner, where the cursor puts it.
SixelBox BoxOf(const PixelPlace& place, LcdRect r, SixelOver over) {
    const int s = place.scale;
    const int x0 = place.originX + r.x * s, y0 = place.originY + r.y * s;
    int x1 = x0 + r.w * s, y1 = y0 + r.h * s;
    if (over == SIXEL_OVER_CELLS) {
        x1 = CeilTo(x1, place.cellWidth);
        y1 = CeilTo(y1, place.cellHeight);
    }
    const int left = FloorTo(x0, place.cellWidth), top = FloorTo(y0, place.cellHeight);
    return {left - place.originX, top - place.originY, x1 - left, y1 - top};
}

struct SixelTermView : PixelTermView {
    SixelColours colours;

    using PixelTermView::PixelTermView;

    const char* Name() const override { return "sixel"; }

    // The largest scale whose whole picture the terminal takes.
    PixelPlace Place(const TermSize& size) const override {
        if (!PixelFits(size)) return PixelPlace();
        const TermDrawing& d = look.drawing;
        for (int s = PixelPlaceLcd(size).scale; s >= 1; s--) {
            const PixelPlace p = PixelPlaceAt(size, s);
            const SixelBox b = BoxOf(p, {0, 0, ScreenWidth, ScreenHeight}, d.sixelOver);
            if ((!d.maxWidth || b.w <= d.maxWidth) && (!d.maxHeight || b.h <= d.maxHeight))
                return p;
        }
        return PixelPlace();
    }

    void Begin(const TermSize& size) override {
        PixelTermView::Begin(size);
        PixelColours(colours.back, colours.ink);
        colours.bytes = look.drawing.sixelBytes;
    }

    void Image(std::string& out, const unsigned char* old, LcdRect r) {
        const SixelOver over = look.drawing.sixelOver;
        const SixelBox b = BoxOf(place, r, over);
        AppendMove(out, look, (place.originY + b.y) / place.cellHeight,
                   (place.originX + b.x) / place.cellWidth);
        SixelImage(out, ScreenMem, over == SIXEL_OVER_KEEPS ? old : nullptr, b, place.scale,
                   colours);
    }

    void DrawAll(std::string& out) override {
        Image(out, nullptr, {0, 0, ScreenWidth, ScreenHeight});
    }

    void DrawChanges(std::string& out, const std::vector<LcdRect>& changed) override {
        for (const LcdRect& r : changed) Image(out, shown, r);
    }

    // A picture's own text is a cursor move, its head and its two colours, about 60
    // bytes; inside one, unchanged pixels cost a run of blank sixels, a few bytes a band,
    // so rectangles join even across a few thousand unchanged pixels. Where the terminal
    // pays more for a picture than for its bytes, they join across what it pays (its
    // pixels are the LCD's at the scale, squared).
    long RectOverhead() const override {
        const long s = std::max(1, place.scale);
        return std::max(3000L, look.drawing.sixelPictureCost / (s * s));
    }

    // Sixel pictures are pixels on the screen: clearing it takes them away.
    void End(std::string& out) override {
        AppendCap(out, TermCap("clear"));
    }
};

}  // namespace

std::unique_ptr<TermView> MakeSixelView(const TermLook& look) {
    return std::make_unique<SixelTermView>(look);
}
