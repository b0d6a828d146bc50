// The window's sleep on SDL's X11 driver: one poll of the X connection, the signals'
// descriptor and the key socket, on the window's own thread. SDL's own wait reads the empty
// connection several times each time it sleeps, and it watches no descriptor of ours, so
// that it needs a thread for each to wake it.
#pragma once
#include <SDL.h>

// Whether the X connection fd has room for more of what the client sends; a broken
// connection counts as one with room, for the next call to find it broken.
bool XHasRoom(int fd);

class XWait {
public:
    // False unless the window is on SDL's X11 driver and Xlib's calls are there; the window
    // then waits in SDL.
    bool Open(SDL_Window* window);
    void Close() { display = nullptr; }
    bool IsOpen() const { return display != nullptr; }

    // Events that Xlib read from the connection already (while it sent or waited for a
    // reply), which a poll of the connection no longer sees.
    bool Queued() const;

    // Room in the connection for what the window sends next. A server that reads nothing
    // (stopped, hung, far away) fills it, and then every call that flushes it blocks: each
    // frame, and SDL's pump. They wait for this instead.
    bool Writable() const;

    struct Woken {
        bool x = false;        // the server sent something or went away; or, when the
                               // sleep waited for room, there is some
        bool keys = false;     // the key socket wants serving
    };
    // Sleeps for up to ms milliseconds (negative: no end). A signal only ends the sleep:
    // its request is the loop's to see. With `forRoom` the connection wakes it when it has
    // room again, not when the server sent something, which waits in it until then.
    Woken Sleep(int ms, bool forRoom = false) const;

private:
    void* display = nullptr;   // SDL's Display
};
