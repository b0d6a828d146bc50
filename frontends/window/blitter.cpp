#include "frontends/window/blitter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int TileBytes = 8;                     // 64 LCD pixels
constexpr int Tiles = ScreenStride / TileBytes;  // across the LCD
constexpr int MostRects = 64;                    // beyond that, the whole LCD in one

struct SurfaceColours {
    Uint32 ink, back, bezel;
};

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

// Draws the LCD bytes [xb0, xb1) of rows y0 to y1 (both included) at the placement's scale:
// one window row built pixel by pixel, the scale's other rows copied from it.
void BlitLcd(SDL_Surface* s, const Placement& p, const SurfaceColours& c, int y0, int y1,
             int xb0, int xb1) {
    const int bpp = s->format->BytesPerPixel;
    Uint8* const pixels = static_cast<Uint8*>(s->pixels);
    for (int y = y0; y <= y1; ++y) {
        const int top = std::max(0, p.y + y * p.scale);
        const int bottom = std::min(s->h, p.y + (y + 1) * p.scale);
        if (top >= bottom) continue;
        const int left = std::max(0, p.x + xb0 * 8 * p.scale);
        const int right = std::min(s->w, p.x + xb1 * 8 * p.scale);
        if (left >= right) continue;
        Uint8* row = pixels + size_t(top) * s->pitch;
        for (int wx = left; wx < right; ++wx) {
            const int x = (wx - p.x) / p.scale;
            PutPixel(row + wx * bpp, bpp, ScreenPixel(x, y) ? c.ink : c.back);
        }
        for (int wy = top + 1; wy < bottom; ++wy)
            std::memcpy(pixels + size_t(wy) * s->pitch + left * bpp, row + left * bpp,
                        size_t(right - left) * bpp);
    }
}

// The window rectangle of LCD bytes [xb0, xb1) of rows y0 to y1, cut to the surface.
bool LcdRect(const SDL_Surface* s, const Placement& p, int y0, int y1, int xb0, int xb1,
             SDL_Rect* out) {
    const SDL_Rect r{p.x + xb0 * 8 * p.scale, p.y + y0 * p.scale, (xb1 - xb0) * 8 * p.scale,
                     (y1 - y0 + 1) * p.scale};
    const SDL_Rect all{0, 0, s->w, s->h};
    return SDL_IntersectRect(&r, &all, out) == SDL_TRUE;
}

void FillBezel(SDL_Surface* s, const Placement& p, Uint32 bezel) {
    const int lw = ScreenWidth * p.scale, lh = ScreenHeight * p.scale;
    const SDL_Rect around[4] = {
        {0, 0, s->w, p.y},                                 // above
        {0, p.y + lh, s->w, s->h - (p.y + lh)},            // below
        {0, p.y, p.x, lh},                                 // left
        {p.x + lw, p.y, s->w - (p.x + lw), lh},            // right
    };
    for (const SDL_Rect& r : around)
        if (r.w > 0 && r.h > 0) SDL_FillRect(s, &r, bezel);
}

}  // namespace

void SurfaceBlitter::Draw(SDL_Window* window, bool all, Placement* shown) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return;
    if (s->w != shown->w || s->h != shown->h) all = true;
    if (all) *shown = PlaceInDrawable(s->w, s->h);
    const Placement& p = *shown;
    const SurfaceColours c{SDL_MapRGB(s->format, LcdInk[0], LcdInk[1], LcdInk[2]),
                           SDL_MapRGB(s->format, LcdBack[0], LcdBack[1], LcdBack[2]),
                           SDL_MapRGB(s->format, BezelRgb[0], BezelRgb[1], BezelRgb[2])};
    if (all) FillBezel(s, p, c.bezel);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;

    if (all) {
        BlitLcd(s, p, c, 0, ScreenHeight - 1, 0, ScreenStride);
        std::memcpy(shownMem, ScreenMem, sizeof shownMem);
        std::copy(std::begin(ScreenRowVersion), std::end(ScreenRowVersion), shownRowVersion);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(window);
        return;
    }

    // Which tiles of which rows differ from what the window shows.
    Uint16 dirty[ScreenHeight] = {};
    for (int y = 0; y < ScreenHeight; ++y) {
        if (ScreenRowVersion[y] == shownRowVersion[y]) continue;
        shownRowVersion[y] = ScreenRowVersion[y];
        unsigned char* was = shownMem + y * ScreenStride;
        const unsigned char* now = ScreenMem + y * ScreenStride;
        for (int xb = 0; xb < ScreenStride; ++xb)
            if (was[xb] != now[xb]) dirty[y] |= Uint16(1u << (xb / TileBytes));
        std::memcpy(was, now, ScreenStride);
    }
    // Each tile's runs of changed rows, one rectangle each.
    SDL_Rect rects[MostRects];
    int n = 0;
    bool many = false;
    for (int t = 0; t < Tiles && !many; ++t) {
        for (int y = 0; y < ScreenHeight; ++y) {
            if (!(dirty[y] >> t & 1)) continue;
            int end = y;
            while (end + 1 < ScreenHeight && (dirty[end + 1] >> t & 1)) ++end;
            BlitLcd(s, p, c, y, end, t * TileBytes, (t + 1) * TileBytes);
            if (n == MostRects) many = true;
            else if (LcdRect(s, p, y, end, t * TileBytes, (t + 1) * TileBytes, &rects[n])) ++n;
            y = end;
        }
    }
    if (many) {
        for (int y = 0; y < ScreenHeight; ++y)
            if (dirty[y]) BlitLcd(s, p, c, y, y, 0, ScreenStride);
        n = LcdRect(s, p, 0, ScreenHeight - 1, 0, ScreenStride, &rects[0]) ? 1 : 0;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (n > 0) SDL_UpdateWindowSurfaceRects(window, rects, n);
}
