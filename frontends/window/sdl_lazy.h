// SDL2, opened by the first SDL call (sdl_lazy.cpp) rather than at the program's start.
#pragma once

// Why SDL2 cannot be used, in the dynamic loader's words or as the call the library
// lacks; null when it is there whole. Opens it.
const char* SdlMissing();
