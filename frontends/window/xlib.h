// Xlib's calls for the parts of the window that talk to the X server themselves (the
// window's own image, the wait, the question before closing, the error filter), from the libraries that SDL's X11
// driver loads: found once, for the process, and never linked, so that a build with a
// window still starts where there is no X at all.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

struct XlibCalls {
    // libX11
    decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
    decltype(&::XCreateGC) CreateGC = nullptr;
    decltype(&::XFreeGC) FreeGC = nullptr;
    decltype(&::XFlush) Flush = nullptr;
    decltype(&::XSync) Sync = nullptr;
    decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&::XEventsQueued) EventsQueued = nullptr;
    decltype(&::XCopyArea) CopyArea = nullptr;
    decltype(&::XCheckTypedWindowEvent) CheckTypedWindowEvent = nullptr;
    decltype(&::XCreateImage) CreateImage = nullptr;
    decltype(&::XPutImage) PutImage = nullptr;
    // libXext: the shared-memory extension
    decltype(&::XShmQueryExtension) ShmQueryExtension = nullptr;
    decltype(&::XShmCreateImage) ShmCreateImage = nullptr;
    decltype(&::XShmAttach) ShmAttach = nullptr;
    decltype(&::XShmDetach) ShmDetach = nullptr;
    decltype(&::XShmPutImage) ShmPutImage = nullptr;

    // What asks whether the server answers.
    bool CanAsk() const {
        return CreateGC && FreeGC && Flush && CopyArea && CheckTypedWindowEvent;
    }
    // What the window's own image needs, and in shared memory.
    bool HasImage() const {
        return GetWindowAttributes && CreateGC && FreeGC && Flush && CreateImage && PutImage;
    }
    bool HasShm() const {
        return Sync && SetErrorHandler && ShmQueryExtension && ShmCreateImage && ShmAttach &&
               ShmDetach && ShmPutImage;
    }
};

// Loaded by the first call, and kept loaded to the end, as SDL keeps them.
const XlibCalls& Xlib();
