#include "frontends/window/audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace {

// A square wave, 16-bit mono. At 48 kHz a 3000 Hz wave is exactly 8 samples high and 8 low.
constexpr int AudioRate = 48000;
constexpr Sint16 ToneLevel = 6000;
// From silence to closing the device: two of its buffers, for what was already played.
constexpr long long DrainUs = 30000;

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a missing sound card on standard error by itself; here that is no error.
void SilenceAlsa() {
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "alsa") != 0) return;
    void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
        set(QuietAlsa);
    dlclose(lib);
}

}  // namespace

void SDLCALL WindowAudio::Fill(void* self, Uint8* stream, int len) {
    WindowAudio& a = *static_cast<WindowAudio*>(self);
    Sint16* out = reinterpret_cast<Sint16*>(stream);
    int n = len / int(sizeof(Sint16));
    unsigned hz = a.toneHz.load(std::memory_order_relaxed);
    if (hz == 0 || hz >= AudioRate / 2) {
        a.phase = 0;
        std::fill(out, out + n, Sint16(0));
        return;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = a.phase < AudioRate / 2 ? ToneLevel : Sint16(-ToneLevel);
        a.phase += hz;
        if (a.phase >= AudioRate) a.phase -= AudioRate;
    }
}

void WindowAudio::Open() {
    ready = true;
}

// SDL's audio is started with the device and ended with it: started, some of its drivers
// keep a thread that looks for new devices ten times a second.
void WindowAudio::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SilenceAlsa();
    SDL_AudioSpec want{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;   // about 11 ms, so that a tone starts and stops on time
    want.callback = Fill;
    want.userdata = this;
    SDL_AudioSpec have;
    phase = 0;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device != 0) SDL_PauseAudioDevice(device, 0);
    else SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void WindowAudio::CloseDevice() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    device = 0;
    closeDueUs = -1;
}

void WindowAudio::Close() {
    CloseDevice();
    toneHz.store(0);
    ready = false;
}

void WindowAudio::Sound(unsigned hz, long long nowUs) {
    if (!ready) return;
    // The audio thread reads the tone once a buffer.
    toneHz.store(hz);
    if (hz != 0) {
        closeDueUs = -1;
        if (device == 0) OpenDevice();
    } else if (device != 0) {
        // The last samples of the tone are still on their way to the speaker.
        closeDueUs = nowUs + DrainUs;
    }
}

void WindowAudio::CloseIfDue(long long nowUs) {
    if (closeDueUs >= 0 && nowUs >= closeDueUs) CloseDevice();
}
