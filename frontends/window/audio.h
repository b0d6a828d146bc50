// The palmtop's speaker through SDL's audio: a square wave at the tone's frequency.
#pragma once
#include <SDL.h>

#include <atomic>

class WindowAudio {
public:
    // No audio device is no error: the speaker then stays silent.
    void Open();
    void Close();
    // The tone from now on, 0 for silence.
    void Sound(unsigned hz);

private:
    // SDL's audio thread asks for the samples here, with the object as `self`.
    static void SDLCALL Fill(void* self, Uint8* stream, int len);

    SDL_AudioDeviceID device = 0;
    std::atomic<unsigned> toneHz{0};
    unsigned phase = 0;   // touched only by the audio thread
};
