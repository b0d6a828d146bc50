// The window's icon, for the desktop's task bar and window switcher: the stopwatch picture
// of packaging/icons, its pixels in icon_pixels.cpp (written by tools/mkicons.py).
#pragma once
#include <SDL.h>

#include <cstdint>

constexpr int WindowIconSize = 64;
// Rows of ARGB words, the top row first.
extern const std::uint32_t WindowIconArgb[WindowIconSize * WindowIconSize];

void SetWindowIcon(SDL_Window* window);
