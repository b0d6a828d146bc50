// The terminal front end: the LCD in this terminal, as pictures, braille or text.
#pragma once
#include <memory>

#include "machine/frontend.h"

// `graphics` is the user's choice of how the terminal shows the screen: "auto" (or null),
// "kitty", "sixel", "braille" or "text".
std::unique_ptr<Frontend> MakeTerminalFrontend(const char* graphics = nullptr);
