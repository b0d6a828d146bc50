// The desktop's display, and SDL's video started on it.
#pragma once
#include <string>

// Starts SDL's video on the display that the environment names (X11, Wayland, or a driver
// in SDL_VIDEODRIVER), with the window's hints in place; false with *why, one line for the
// user, when none is named, SDL2 cannot be loaded, or the display does not answer.
// SDL_Quit ends it.
bool StartVideo(std::string* why);
