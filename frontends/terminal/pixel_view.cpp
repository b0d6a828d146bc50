#include "frontends/terminal/pixel_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frontends/terminal/termout.h"
#include "machine/lcd.h"

namespace {

int UsableHeight(const TermSize& s) {
    return (s.rows - 1) * s.cellHeight;
}

// The rows written since `version`, as [first, end): a running watch writes two dozen
// of the 200, and comparing and copying the whole screen each frame, with the caches
// cold after 20 ms, cost more than encoding the change.
void RowsWrittenSince(unsigned long version, int* first, int* end) {
    *first = ScreenHeight;
    *end = 0;
    for (int y = 0; y < ScreenHeight; y++)
        if (ScreenRowVersion[y] > version) {
            if (*first == ScreenHeight) *first = y;
            *end = y + 1;
        }
}

}  // namespace

bool PixelFits(const TermSize& s) {
    return s.cellWidth > 0 && s.cellHeight > 0 && s.cols * s.cellWidth >= ScreenWidth &&
           UsableHeight(s) >= ScreenHeight;
}

PixelPlace PixelPlaceLcd(const TermSize& s) {
    // No larger than a real screen shows (8K), however large the cells say the terminal
    // is: each frame's picture grows with the square of the scale.
    const int width = std::min(s.cols * s.cellWidth, MaxPictureWidth);
    const int height = std::min(UsableHeight(s), MaxPictureHeight);
    // Only the scale comes from the capped area; the origin is worked out from the full size, so a
    // capped picture is still centred in the whole terminal.
    return PixelPlaceAt(s, LcdPlace(width, height).scale);
}

PixelPlace PixelPlaceAt(const TermSize& s, int scale) {
    PixelPlace p;
    const int width = s.cols * s.cellWidth, height = UsableHeight(s);
    const LcdPlacement lcd = LcdPlaceAt(width, height, scale);
    p.scale = lcd.scale;
    p.originX = std::max(0, lcd.x);
    p.originY = std::max(0, lcd.y);
    p.cellWidth = s.cellWidth;
    p.cellHeight = s.cellHeight;
    return p;
}

void PixelColours(unsigned char back[3], unsigned char ink[3]) {
    const char* nc = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as not set.
    const bool plain = nc && *nc;
    for (int k = 0; k < 3; k++) {
        back[k] = plain ? 0xFF : LcdBack[k];
        ink[k] = plain ? 0x00 : LcdInk[k];
    }
}

PixelPlace PixelTermView::Place(const TermSize& size) const {
    if (!PixelFits(size)) return PixelPlace();
    return PixelPlaceLcd(size);
}

void PixelTermView::Begin(const TermSize& size) {
    place = Place(size);
    all = true;
    behind = false;
}

void PixelTermView::Frame(std::string& out) {
    credit = std::min(credit + PixelBytesPerFrame, PixelBytesCredit);
    behind = false;
    const size_t start = out.size();
    int first = 0, end = ScreenHeight;
    if (all) {
        DrawAll(out);
    } else {
        if (ScreenVersion == shownVersion) return;
        RowsWrittenSince(shownVersion, &first, &end);
        const size_t at = (size_t)first * ScreenStride, bytes = (size_t)(end - first) * ScreenStride;
        if (!std::memcmp(ScreenMem + at, shown + at, bytes)) {
            // Written back as it was.
            shownVersion = ScreenVersion;
            return;
        }
        if (credit <= 0) {
            behind = true;
            return;
        }
        LcdChangedRects(ScreenMem, shown, RectOverhead(), &rects, first, end);
        DrawChanges(out, rects);
    }
    credit -= (long)(out.size() - start);
    std::memcpy(shown + (size_t)first * ScreenStride, ScreenMem + (size_t)first * ScreenStride,
                (size_t)(end - first) * ScreenStride);
    shownVersion = ScreenVersion;
    all = false;
}

bool PixelTermView::PixelToLcd(int px, int py, int* x, int* y) const {
    // Checked before dividing, which rounds toward zero: at scale 3 and origin 20, pixel 19 would
    // give -1 / 3 = 0 and count as LCD column 0.
    if (place.scale <= 0 || px < place.originX || py < place.originY) return false;
    const int lx = (px - place.originX) / place.scale, ly = (py - place.originY) / place.scale;
    if (lx >= ScreenWidth || ly >= ScreenHeight) return false;
    *x = lx;
    *y = ly;
    return true;
}

// The pixel in the middle of the cell.
bool PixelTermView::CellToLcd(int col, int row, int* x, int* y) const {
    return PixelToLcd(col * place.cellWidth + place.cellWidth / 2,
                      row * place.cellHeight + place.cellHeight / 2, x, y);
}

// With cells 20 pixels high, py = 45 gives row 2 and *dy = 5. The cell size must not be 0, so the
// place has to come from a size that fits.
void PixelTermView::MoveToPixel(std::string& out, int px, int py, int* dx, int* dy) const {
    AppendMove(out, look, py / place.cellHeight, px / place.cellWidth);
    *dx = px % place.cellWidth;
    *dy = py % place.cellHeight;
}
