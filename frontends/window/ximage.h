// The window's pixels in an image of its own that the window draws into itself and hands
// to the X server a rectangle at a time, without waiting for the server: SDL's own window
// surface is the same kind of image, but SDL waits for the server's answer after every
// frame, which costs a second wake-up a frame and a reply from the server, and holds the
// window for as long as a server that reads nothing takes. On a local server the image is
// in memory shared with it; elsewhere its pixels go in the requests.
#pragma once
#include <SDL.h>

#include <memory>

#include "frontends/window/pixels.h"

class WindowImage {
public:
    WindowImage();
    ~WindowImage();
    // False when the window is not on an X server or its pixels are not 32 bits: the
    // window then draws through SDL.
    bool Open(SDL_Window* window);
    void Close();
    // Lets go of the image without a word to the server, which may read nothing any more:
    // it lets go of its side when the program's end closes the connection.
    void Forget();
    bool IsOpen() const;
    // The pixels for a window of w x h (their content undefined when the size changed);
    // false when no image could be made.
    bool Fit(int w, int h);
    WindowPixels Pixels() const;
    // Sends the rectangles to the server, after what an earlier call could not send. The
    // server reads shared memory when it comes to the request; a frame drawn meanwhile
    // may show in it early, and its own request, which covers whatever it drew, follows.
    // Pixels sent in the requests go while the connection has room for them; false when
    // it had none for all: the rest is owed, and the next call sends it.
    bool Put(const SDL_Rect* rects, int n);

private:
    struct X;
    std::unique_ptr<X> x;
};
