// The desktop's display, and SDL's video started on it.
#pragma once

// Starts SDL's video on the display that the environment names (X11, Wayland, or a driver
// in SDL_VIDEODRIVER), with the window's hints in place; false when none is named or none
// answers. SDL_Quit ends it.
bool StartVideo();
