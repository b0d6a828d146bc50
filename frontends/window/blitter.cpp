#include "frontends/window/blitter.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>

namespace {

// Changed bytes of a band of rows closer than this become one rectangle with what lies
// between: a request fewer for the display costs more than the few pixels.
constexpr int JoinGapBytes = 3;

void PutPixel(Uint8* p, int bpp, Uint32 v) {
    switch (bpp) {
    case 4: std::memcpy(p, &v, 4); break;
    case 2: { Uint16 h = Uint16(v); std::memcpy(p, &h, 2); break; }
    case 1: *p = Uint8(v); break;
    default:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        p[0] = Uint8(v); p[1] = Uint8(v >> 8); p[2] = Uint8(v >> 16);
#else
        p[0] = Uint8(v >> 16); p[1] = Uint8(v >> 8); p[2] = Uint8(v);
#endif
        break;
    }
}

// One window row of LCD bytes [xb0, xb1) of row y, 32-bit pixels, the whole span inside:
// each bit of the screen byte as `scale` pixels.
void BlitRow32(Uint8* row, const WindowPixels& s, const Placement& p, int y, int xb0, int xb1) {
    Uint32* out = reinterpret_cast<Uint32*>(row) + p.x + xb0 * 8 * p.scale;
    const unsigned char* mem = ScreenMem + y * ScreenStride;
    for (int xb = xb0; xb < xb1; ++xb) {
        const unsigned byte = mem[xb];
        for (int bit = 7; bit >= 0; --bit) {
            const Uint32 v = byte >> bit & 1 ? s.ink : s.back;
            for (int k = 0; k < p.scale; ++k) *out++ = v;
        }
    }
}

// Draws the LCD bytes [xb0, xb1) of rows y0 to y1 (both included) at the placement's scale:
// one window row built pixel by pixel, the scale's other rows copied from it.
void BlitLcd(const WindowPixels& s, const Placement& p, int y0, int y1, int xb0, int xb1) {
    const int bpp = s.bpp;
    for (int y = y0; y <= y1; ++y) {
        const int top = std::max(0, p.y + y * p.scale);
        const int bottom = std::min(s.h, p.y + (y + 1) * p.scale);
        if (top >= bottom) continue;
        const int left = std::max(0, p.x + xb0 * 8 * p.scale);
        const int right = std::min(s.w, p.x + xb1 * 8 * p.scale);
        if (left >= right) continue;
        Uint8* row = s.pixels + size_t(top) * s.pitch;
        const bool whole = left == p.x + xb0 * 8 * p.scale && right == p.x + xb1 * 8 * p.scale;
        if (bpp == 4 && whole && s.pitch % 4 == 0) {
            BlitRow32(row, s, p, y, xb0, xb1);
        } else {
            for (int wx = left; wx < right; ++wx) {
                const int x = (wx - p.x) / p.scale;
                PutPixel(row + wx * bpp, bpp, ScreenPixel(x, y) ? s.ink : s.back);
            }
        }
        for (int wy = top + 1; wy < bottom; ++wy)
            std::memcpy(s.pixels + size_t(wy) * s.pitch + left * bpp, row + left * bpp,
                        size_t(right - left) * bpp);
    }
}

// The window rectangle of LCD bytes [xb0, xb1) of rows y0 to y1, cut to the pixels.
bool LcdRect(const WindowPixels& s, const Placement& p, int y0, int y1, int xb0, int xb1,
             SDL_Rect* out) {
    const int x0 = std::max(0, p.x + xb0 * 8 * p.scale);
    const int x1 = std::min(s.w, p.x + xb1 * 8 * p.scale);
    const int top = std::max(0, p.y + y0 * p.scale);
    const int bottom = std::min(s.h, p.y + (y1 + 1) * p.scale);
    if (x0 >= x1 || top >= bottom) return false;
    *out = SDL_Rect{x0, top, x1 - x0, bottom - top};
    return true;
}

void FillRect(const WindowPixels& s, int x0, int y0, int w, int h) {
    if (w <= 0 || h <= 0) return;
    for (int y = y0; y < y0 + h; ++y) {
        Uint8* row = s.pixels + size_t(y) * s.pitch + size_t(x0) * s.bpp;
        for (int x = 0; x < w; ++x) PutPixel(row + x * s.bpp, s.bpp, s.bezel);
    }
}

void FillBezel(const WindowPixels& s, const Placement& p) {
    const int top = std::max(0, p.y), left = std::max(0, p.x);
    const int bottom = std::min(s.h, p.y + ScreenHeight * p.scale);
    const int right = std::min(s.w, p.x + ScreenWidth * p.scale);
    FillRect(s, 0, 0, s.w, top);                          // above
    FillRect(s, 0, bottom, s.w, s.h - bottom);            // below
    FillRect(s, 0, top, left, bottom - top);              // left
    FillRect(s, right, top, s.w - right, bottom - top);   // right
}

// The end of the run of changed bytes from `x`, joining runs closer than JoinGapBytes.
int RunEnd(const std::bitset<ScreenStride>& cols, int x) {
    int end = x + 1;
    for (;;) {
        while (end < ScreenStride && cols[end]) ++end;
        int next = end;
        while (next < ScreenStride && !cols[next] && next - end < JoinGapBytes) ++next;
        if (next >= ScreenStride || !cols[next]) return end;
        end = next;
    }
}

}  // namespace

int LcdBlitter::Draw(const WindowPixels& s, bool all, Placement* shown,
                     SDL_Rect rects[MostRects]) {
    if (!s.pixels) return 0;
    if (s.w != shown->w || s.h != shown->h) all = true;
    if (all) *shown = PlaceInDrawable(s.w, s.h);
    const Placement& p = *shown;

    if (all) {
        FillBezel(s, p);
        BlitLcd(s, p, 0, ScreenHeight - 1, 0, ScreenStride);
        std::memcpy(shownMem, ScreenMem, sizeof shownMem);
        std::copy(std::begin(ScreenRowVersion), std::end(ScreenRowVersion), shownRowVersion);
        rects[0] = SDL_Rect{0, 0, s.w, s.h};
        return 1;
    }

    // Which bytes of which rows differ from what the window shows.
    std::bitset<ScreenStride> changed[ScreenHeight];
    bool any = false;
    for (int y = 0; y < ScreenHeight; ++y) {
        if (ScreenRowVersion[y] == shownRowVersion[y]) continue;
        shownRowVersion[y] = ScreenRowVersion[y];
        unsigned char* was = shownMem + y * ScreenStride;
        const unsigned char* now = ScreenMem + y * ScreenStride;
        for (int xb = 0; xb < ScreenStride; ++xb)
            if (was[xb] != now[xb]) changed[y][xb] = true;
        std::memcpy(was, now, ScreenStride);
        any = any || changed[y].any();
    }
    if (!any) return 0;
    // Each band of changed rows, and in it each run of the bytes that changed in any of its
    // rows: one rectangle each. The running watch's digits are three of them.
    int n = 0;
    bool many = false;
    for (int y = 0; y < ScreenHeight && !many;) {
        if (changed[y].none()) {
            ++y;
            continue;
        }
        int end = y;
        std::bitset<ScreenStride> cols = changed[y];
        while (end + 1 < ScreenHeight && changed[end + 1].any()) cols |= changed[++end];
        for (int x = 0; x < ScreenStride && !many;) {
            if (!cols[x]) {
                ++x;
                continue;
            }
            const int x1 = RunEnd(cols, x);
            BlitLcd(s, p, y, end, x, x1);
            if (n == MostRects) many = true;
            else if (LcdRect(s, p, y, end, x, x1, &rects[n])) ++n;
            x = x1;
        }
        y = end + 1;
    }
    if (many) {
        for (int y = 0; y < ScreenHeight; ++y)
            if (changed[y].any()) BlitLcd(s, p, y, y, 0, ScreenStride);
        return LcdRect(s, p, 0, ScreenHeight - 1, 0, ScreenStride, &rects[0]) ? 1 : 0;
    }
    return n;
}
