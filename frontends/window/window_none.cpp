// Built when no SDL2 was found: there is no window, and the command line says so.
#include "frontends/window/window.h"

std::unique_ptr<Frontend> MakeWindowFrontend() { return nullptr; }
