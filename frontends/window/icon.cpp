#include "frontends/window/icon.h"

void SetWindowIcon(SDL_Window* window) {
    // SDL copies the pixels; the surface only lends them for the call.
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(
        const_cast<std::uint32_t*>(WindowIconArgb), WindowIconSize, WindowIconSize, 32,
        WindowIconSize * 4, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
