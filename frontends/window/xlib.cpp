/*
 * Looks up Xlib's functions by name at run time and keeps their addresses in one table, where a
 * library or symbol that isn't found leaves a null slot for CanAsk, HasImage and HasShm to detect.
 */
#include "frontends/window/xlib.h"

#include <dlfcn.h>

namespace {

template <typename Call>
void Find(void* lib, Call* slot, const char* name) {
    // The compiler can't check that the name fits the slot's type: a mismatched pair would call
    // through the wrong signature.
    if (lib) *slot = reinterpret_cast<Call>(dlsym(lib, name));
}

XlibCalls Load() {
    XlibCalls c;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
    Find(x11, &c.GetWindowAttributes, "XGetWindowAttributes");
    Find(x11, &c.CreateGC, "XCreateGC");
    Find(x11, &c.FreeGC, "XFreeGC");
    Find(x11, &c.Flush, "XFlush");
    Find(x11, &c.Sync, "XSync");
    Find(x11, &c.SetErrorHandler, "XSetErrorHandler");
    Find(x11, &c.EventsQueued, "XEventsQueued");
    Find(x11, &c.CopyArea, "XCopyArea");
    Find(x11, &c.CheckTypedWindowEvent, "XCheckTypedWindowEvent");
    Find(x11, &c.CreateImage, "XCreateImage");
    Find(x11, &c.PutImage, "XPutImage");
    // Without libXext only the Shm slots stay null, so HasShm fails while HasImage can still hold.
    void* xext = dlopen("libXext.so.6", RTLD_LAZY);
    Find(xext, &c.ShmQueryExtension, "XShmQueryExtension");
    Find(xext, &c.ShmCreateImage, "XShmCreateImage");
    Find(xext, &c.ShmAttach, "XShmAttach");
    Find(xext, &c.ShmDetach, "XShmDetach");
    Find(xext, &c.ShmPutImage, "XShmPutImage");
    return c;
}

}  // namespace

const XlibCalls& Xlib() {
    static const XlibCalls calls = Load();
    return calls;
}
