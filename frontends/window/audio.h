// The palmtop's speaker through SDL's audio: a square wave at the tone's frequency. The
// device is open only while a tone sounds, and a little after, so that the sound server
// has nothing to play and nothing to wake for the rest of the time.
#pragma once
#include <SDL.h>

#include <atomic>

class WindowAudio {
public:
    // With the window: tones may sound from now on. No audio device is no error: the
    // speaker then stays silent.
    void Open();
    void Close();
    // The tone from `nowUs` on (ClockElapsedUs), 0 for silence. A tone opens the device;
    // silence closes it once what was played has had time to leave.
    void Sound(unsigned hz, long long nowUs);
    // When the silent device is to be closed; -1 when there is none to close.
    long long CloseDueUs() const { return closeDueUs; }
    void CloseIfDue(long long nowUs);

private:
    // SDL's audio thread asks for the samples here, with the object as `self`.
    static void SDLCALL Fill(void* self, Uint8* stream, int len);
    void OpenDevice();
    void CloseDevice();

    bool ready = false;
    SDL_AudioDeviceID device = 0;
    std::atomic<unsigned> toneHz{0};
    unsigned phase = 0;   // touched only by the audio thread
    long long closeDueUs = -1;
};
