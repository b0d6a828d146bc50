// SDL2 is loaded when the window opens, not when the program starts: linked directly, it
// brings some fifty libraries (X11, Wayland, PulseAudio, ALSA, codecs) into every run and
// doubles the memory of a run in the terminal. These are the SDL calls the window front end
// makes; each finds its function in the library on first use. The program is linked with
// --as-needed, so that nothing else asks for the library at start.
#if TIKKO_HAVE_SDL
#include <SDL.h>
#include <dlfcn.h>

namespace {

void* Find(const char* name) {
    static void* const lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    return lib ? dlsym(lib, name) : nullptr;
}

}  // namespace

// Without the library a call does nothing and returns zero (null, false); the calls that
// can fail first say so, and the window does not open.
#define SDL_FORWARD(Ret, Name, Params, Args)                                          \
    Ret SDLCALL Name Params {                                                         \
        static const auto fn = reinterpret_cast<decltype(&Name)>(Find(#Name));        \
        return fn ? fn Args : decltype(fn Args)();                                    \
    }

int SDLCALL SDL_Init(Uint32 flags) {
    static const auto fn = reinterpret_cast<decltype(&SDL_Init)>(Find("SDL_Init"));
    return fn ? fn(flags) : -1;
}

int SDLCALL SDL_InitSubSystem(Uint32 flags) {
    static const auto fn =
        reinterpret_cast<decltype(&SDL_InitSubSystem)>(Find("SDL_InitSubSystem"));
    return fn ? fn(flags) : -1;
}

Uint32 SDLCALL SDL_RegisterEvents(int numevents) {
    static const auto fn =
        reinterpret_cast<decltype(&SDL_RegisterEvents)>(Find("SDL_RegisterEvents"));
    return fn ? fn(numevents) : (Uint32)-1;
}

SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
SDL_FORWARD(void, SDL_Quit, (void), ())
SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags))

SDL_FORWARD(SDL_Window*, SDL_CreateWindow,
            (const char* title, int x, int y, int w, int h, Uint32 flags),
            (title, x, y, w, h, flags))
SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window))
SDL_FORWARD(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h),
            (window, min_w, min_h))
SDL_FORWARD(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), ())

SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window))
SDL_FORWARD(int, SDL_UpdateWindowSurfaceRects,
            (SDL_Window * window, const SDL_Rect* rects, int numrects),
            (window, rects, numrects))
SDL_FORWARD(Uint32, SDL_MapRGB, (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b),
            (format, r, g, b))
SDL_FORWARD(int, SDL_FillRect, (SDL_Surface * dst, const SDL_Rect* rect, Uint32 color),
            (dst, rect, color))
SDL_FORWARD(int, SDL_LockSurface, (SDL_Surface * surface), (surface))
SDL_FORWARD(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
SDL_FORWARD(SDL_bool, SDL_IntersectRect, (const SDL_Rect* A, const SDL_Rect* B, SDL_Rect* result),
            (A, B, result))

SDL_FORWARD(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
            (window, index, flags))
SDL_FORWARD(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
            (renderer, w, h))
SDL_FORWARD(int, SDL_SetRenderDrawColor,
            (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
            (renderer, r, g, b, a))
SDL_FORWARD(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
SDL_FORWARD(int, SDL_RenderCopy,
            (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
             const SDL_Rect* dstrect),
            (renderer, texture, srcrect, dstrect))
SDL_FORWARD(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))

SDL_FORWARD(SDL_Texture*, SDL_CreateTexture,
            (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
            (renderer, format, access, w, h))
SDL_FORWARD(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
SDL_FORWARD(int, SDL_UpdateTexture,
            (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
            (texture, rect, pixels, pitch))
SDL_FORWARD(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode scaleMode),
            (texture, scaleMode))

SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event))
SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event))
SDL_FORWARD(void, SDL_StartTextInput, (void), ())

SDL_FORWARD(const char*, SDL_GetCurrentAudioDriver, (void), ())
SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice,
            (const char* device, int iscapture, const SDL_AudioSpec* desired,
             SDL_AudioSpec* obtained, int allowed_changes),
            (device, iscapture, desired, obtained, allowed_changes))
SDL_FORWARD(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
SDL_FORWARD(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))
SDL_FORWARD(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))
SDL_FORWARD(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))

#endif
