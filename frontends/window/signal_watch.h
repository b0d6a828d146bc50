// Where the window waits in SDL (every driver but X11's), the wait knows nothing of the
// descriptor that signals poke (machine/stop.h), so a thread watches it and wakes the wait
// with an event of its own.
#pragma once
#include <SDL.h>

#include <thread>

class SignalWatch {
public:
    // After SDL's video has started. Without a descriptor to watch, or an event to send,
    // there is no thread, and the wait ends at its deadlines only.
    void Start();
    void Stop();
    // The event that the thread sends when a signal came.
    bool IsSignal(const SDL_Event& ev) const { return ev.type == event; }

private:
    // Made with new and never destroyed while it runs: when the X server goes away, Xlib
    // ends the program with exit() from inside an SDL call, and a joinable std::thread
    // destroyed on the way out would turn that into an abort.
    std::thread* thread = nullptr;
    int quit[2] = {-1, -1};   // written to end the thread
    Uint32 event = Uint32(-1);
};
