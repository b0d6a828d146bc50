/*
 * Holds the LCD as ARGB words in memory, sends the rows whose version has moved on to a streaming
 * texture, and has the renderer scale that texture into the window. Create must succeed before the
 * first Draw, and Destroy leaves both pointers null, so a second call does nothing.
 */
#include "frontends/window/renderer.h"

namespace {

constexpr uint32_t Argb(const unsigned char rgb[3]) {
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}
constexpr uint32_t InkArgb = Argb(LcdInk), BackArgb = Argb(LcdBack);

}  // namespace

bool TextureRenderer::Create(SDL_Window* window) {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer)
        lcd = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                ScreenWidth, ScreenHeight);
    // Also taken when no renderer was made, since lcd is then still null.
    if (!lcd) return false;
    SDL_SetTextureScaleMode(lcd, SDL_ScaleModeNearest);
    return true;
}

void TextureRenderer::Destroy() {
    // The texture goes first: destroying the renderer would free it too.
    if (lcd) SDL_DestroyTexture(lcd);
    if (renderer) SDL_DestroyRenderer(renderer);
    lcd = nullptr;
    renderer = nullptr;
}

void TextureRenderer::UpdateTexture(bool all) {
    // One span covers all changed rows: if 3 and 7 changed, rows 3 to 7 (height 5) go up, and 4 to
    // 6 are resent from what pixels still holds.
    int first = -1, last = -1;
    for (int y = 0; y < ScreenHeight; ++y) {
        if (!all && ScreenRowVersion[y] == shownRowVersion[y]) continue;
        uint32_t* row = pixels + y * ScreenWidth;
        for (int x = 0; x < ScreenWidth; ++x) row[x] = ScreenPixel(x, y) ? InkArgb : BackArgb;
        shownRowVersion[y] = ScreenRowVersion[y];
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0) return;
    SDL_Rect rows{0, first, ScreenWidth, last - first + 1};
    SDL_UpdateTexture(lcd, &rows, pixels + first * ScreenWidth,
                      ScreenWidth * int(sizeof(uint32_t)));
}

void TextureRenderer::Draw(bool all, Placement* shown) {
    UpdateTexture(all);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    *shown = PlaceInDrawable(w, h);
    const SDL_Rect lcdRect{shown->x, shown->y, ScreenWidth * shown->scale,
                           ScreenHeight * shown->scale};
    SDL_SetRenderDrawColor(renderer, BezelRgb[0], BezelRgb[1], BezelRgb[2], 0xFF);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, lcd, nullptr, &lcdRect);
    SDL_RenderPresent(renderer);
}
