// The window front end: the LCD in a desktop window, with its speaker. window_sdl.cpp
// makes it; in a build without SDL2, window_none.cpp has none.
#pragma once
#include <memory>

#include "machine/frontend.h"

// A window not yet open; deleting it closes it. Null when the program was built without
// window support.
std::unique_ptr<Frontend> MakeWindowFrontend();
