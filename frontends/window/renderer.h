// The LCD drawn through an SDL renderer, for a window without a surface of its own or when
// SDL_RENDER_DRIVER names a renderer: the changed rows go into a texture, and every frame
// draws the whole window from it.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "frontends/window/placement.h"
#include "machine/screen.h"

class TextureRenderer {
public:
    // False when the window gets no renderer or no texture; Destroy lets go of what was
    // made.
    bool Create(SDL_Window* window);
    void Destroy();
    bool Created() const { return renderer != nullptr; }
    // Draws a frame: the rows that changed since the last (`all`: every row) into the
    // texture, the texture at the largest whole scale, the bezel around it.
    void Draw(bool all, Placement* shown);

private:
    void UpdateTexture(bool all);

    SDL_Renderer* renderer = nullptr;
    SDL_Texture* lcd = nullptr;
    uint32_t pixels[ScreenHeight * ScreenWidth] = {};
    unsigned long shownRowVersion[ScreenHeight] = {};
};
