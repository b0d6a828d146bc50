// Built when no SDL2 was found: there is no window, and the command line says so.
#include "frontends/window/window.h"

Frontend* MakeWindowFrontend() { return nullptr; }
