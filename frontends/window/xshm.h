// The window's pixels in an X shared-memory image that the window draws into itself and
// hands to the X server a rectangle at a time, without waiting for the server: SDL's own
// window surface is the same kind of image, but SDL waits for the server's answer after
// every frame, which costs a second wake-up a frame and a reply from the server.
#pragma once
#include <SDL.h>

#include <memory>

#include "frontends/window/pixels.h"

class SharedImage {
public:
    SharedImage();
    ~SharedImage();
    // False when the window is not on a local X server with the shared-memory extension,
    // or its pixels are not 32 bits: the window then draws through SDL.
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
    // Sends the rectangles to the server. The server reads them from the shared memory
    // when it comes to the request; a frame drawn meanwhile may show in it early, and its
    // own request, which covers whatever it drew, follows.
    void Put(const SDL_Rect* rects, int n);

private:
    struct X;
    std::unique_ptr<X> x;
};
