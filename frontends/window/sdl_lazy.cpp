// SDL2 is loaded when the window opens, not when the program starts: linked directly, it
// brings some fifty libraries (X11, Wayland, PulseAudio, ALSA, codecs) into every run and
// doubles the memory of a run in the terminal. These are the SDL calls the window front end
// makes, under SDL's own names (SDL.h declares them); each finds its function in the
// library, which the first call opens. The program is linked with --as-needed, so that
// nothing else asks for the library at start.
#if TIKKO_HAVE_SDL
#include "frontends/window/sdl_lazy.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "machine/lazylib.h"

// One row a call: its result, name, parameters, the arguments passed on, and the result
// when the library is missing. The calls that can fail first say so then, and the window
// does not open; the others do nothing and return zero (null, false).
#define TIKKO_SDL_CALLS(X)                                                                  \
    X(int, SDL_Init, (Uint32 flags), (flags), -1)                                           \
    X(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)                                  \
    X(Uint32, SDL_RegisterEvents, (int numevents), (numevents), Uint32(-1))                 \
    X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE) \
    X(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)                          \
    X(const char*, SDL_GetError, (void), (), "")                                            \
    X(SDL_Window*, SDL_CreateWindow,                                                        \
      (const char* title, int x, int y, int w, int h, Uint32 flags),                        \
      (title, x, y, w, h, flags), nullptr)                                                  \
    X(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)         \
    X(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), 0)                     \
    X(int, SDL_UpdateWindowSurfaceRects,                                                    \
      (SDL_Window * window, const SDL_Rect* rects, int numrects), (window, rects, numrects), \
      0)                                                                                    \
    X(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b),       \
      (format, r, g, b), 0)                                                                 \
    X(int, SDL_FillRect, (SDL_Surface * dst, const SDL_Rect* rect, Uint32 color),           \
      (dst, rect, color), 0)                                                                \
    X(int, SDL_LockSurface, (SDL_Surface * surface), (surface), 0)                          \
    X(SDL_bool, SDL_IntersectRect, (const SDL_Rect* A, const SDL_Rect* B, SDL_Rect* result), \
      (A, B, result), SDL_FALSE)                                                            \
    X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),    \
      (window, index, flags), nullptr)                                                      \
    X(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),            \
      (renderer, w, h), 0)                                                                  \
    X(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b,     \
      Uint8 a), (renderer, r, g, b, a), 0)                                                  \
    X(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), 0)                       \
    X(int, SDL_RenderCopy, (SDL_Renderer * renderer, SDL_Texture* texture,                  \
      const SDL_Rect* srcrect, const SDL_Rect* dstrect), (renderer, texture, srcrect,       \
      dstrect), 0)                                                                          \
    X(SDL_Texture*, SDL_CreateTexture,                                                      \
      (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),                   \
      (renderer, format, access, w, h), nullptr)                                            \
    X(int, SDL_UpdateTexture,                                                               \
      (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),         \
      (texture, rect, pixels, pitch), 0)                                                    \
    X(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scaleMode),       \
      (texture, scaleMode), 0)                                                              \
    X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)     \
    X(int, SDL_PollEvent, (SDL_Event * event), (event), 0)                                  \
    X(SDL_bool, SDL_HasEvents, (Uint32 minType, Uint32 maxType), (minType, maxType),        \
      SDL_FALSE)                                                                            \
    X(int, SDL_PushEvent, (SDL_Event * event), (event), 0)                                  \
    X(int, SDL_PeepEvents, (SDL_Event * events, int numevents, SDL_eventaction action,      \
      Uint32 minType, Uint32 maxType), (events, numevents, action, minType, maxType), 0)    \
    X(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo * info),           \
      (window, info), SDL_FALSE)                                                            \
    X(SDL_Surface*, SDL_CreateRGBSurfaceFrom, (void* pixels, int width, int height,         \
      int depth, int pitch, Uint32 Rmask, Uint32 Gmask, Uint32 Bmask, Uint32 Amask),        \
      (pixels, width, height, depth, pitch, Rmask, Gmask, Bmask, Amask), nullptr)           \
    X(const char*, SDL_GetCurrentAudioDriver, (void), (), nullptr)                          \
    X(SDL_AudioDeviceID, SDL_OpenAudioDevice,                                               \
      (const char* device, int iscapture, const SDL_AudioSpec* desired,                     \
       SDL_AudioSpec* obtained, int allowed_changes),                                       \
      (device, iscapture, desired, obtained, allowed_changes), 0)

#define TIKKO_SDL_VOID_CALLS(X)                                                             \
    X(SDL_Quit, (void), ())                                                                 \
    X(SDL_QuitSubSystem, (Uint32 flags), (flags))                                           \
    X(SDL_DestroyWindow, (SDL_Window * window), (window))                                   \
    X(SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h),                \
      (window, min_w, min_h))                                                               \
    X(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))             \
    X(SDL_UnlockSurface, (SDL_Surface * surface), (surface))                                \
    X(SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))                           \
    X(SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))                             \
    X(SDL_DestroyTexture, (SDL_Texture * texture), (texture))                               \
    X(SDL_StartTextInput, (void), ())                                                       \
    X(SDL_PumpEvents, (void), ())                                                           \
    X(SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface * icon), (window, icon))         \
    X(SDL_FreeSurface, (SDL_Surface * surface), (surface))                                  \
    X(SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))                                 \
    X(SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))

namespace {

// The library's functions, null where it or a function is missing.
struct SdlCalls {
    TIKKO_SDL_CALLS(LAZY_SLOT)
    TIKKO_SDL_VOID_CALLS(LAZY_VOID_SLOT)
    std::string missing;   // why it cannot be used; empty when it can
};

// The first call the library lacks.
#define TIKKO_SDL_LACKS(Ret, Name, ...) \
    if (c.missing.empty() && !c.Name) c.missing = "it has no " #Name;
#define TIKKO_SDL_VOID_LACKS(Name, ...) TIKKO_SDL_LACKS(void, Name)

SdlCalls Load() {
    SdlCalls c;
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        c.missing = why ? why : "libSDL2-2.0.so.0 is not found";
        return c;
    }
    TIKKO_SDL_CALLS(LAZY_FIND)
    TIKKO_SDL_VOID_CALLS(LAZY_VOID_FIND)
    TIKKO_SDL_CALLS(TIKKO_SDL_LACKS)
    TIKKO_SDL_VOID_CALLS(TIKKO_SDL_VOID_LACKS)
    return c;
}

// Opened by the first call, whichever thread makes it, and kept to the end.
const SdlCalls& Sdl() {
    static const SdlCalls calls = Load();
    return calls;
}

}  // namespace

const char* SdlMissing() { return Sdl().missing.empty() ? nullptr : Sdl().missing.c_str(); }

#define TIKKO_SDL_FORWARD(...) LAZY_FORWARD(Sdl, SDLCALL, __VA_ARGS__)
#define TIKKO_SDL_VOID_FORWARD(...) LAZY_VOID_FORWARD(Sdl, SDLCALL, __VA_ARGS__)
TIKKO_SDL_CALLS(TIKKO_SDL_FORWARD)
TIKKO_SDL_VOID_CALLS(TIKKO_SDL_VOID_FORWARD)
#undef TIKKO_SDL_VOID_FORWARD
#undef TIKKO_SDL_FORWARD

#endif
