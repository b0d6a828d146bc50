#include "frontends/window/xshm.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "frontends/window/placement.h"
#include "frontends/window/xlib.h"

namespace {

// A server elsewhere cannot see this machine's memory.
bool LocalServer(Display* d) {
    // ":0" and "unix:0" pass; "localhost:10.0", as a forwarded connection has it, does not.
    const char* name = DisplayString(d);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// Whether the server refused the segment: Xlib's handler gets no pointer of ours, and the
// attach is tried on the main thread only.
bool AttachRefused = false;
// Returning lets the program go on, where Xlib's default handler would end it.
int NoteAttachError(Display*, XErrorEvent*) {
    AttachRefused = true;
    return 0;
}

// A colour as the visual's masks place it.
unsigned long PixelOf(const Visual* v, const unsigned char rgb[3]) {
    unsigned long px = 0;
    const unsigned long masks[3] = {v->red_mask, v->green_mask, v->blue_mask};
    for (int k = 0; k < 3; ++k) {
        const unsigned long m = masks[k];
        if (!m) continue;
        const int shift = std::countr_zero(m);
        const unsigned long top = m >> shift;
        // Scales 0..255 to the mask's range, rounded to nearest. With mask 0x3FF00000, shift is 20
        // and top 1023, so 58 becomes (58 * 1023 + 127) / 255 = 233, placed at bit 20. The shift
        // binds tighter than the &, which then keeps the result inside the mask.
        px |= ((rgb[k] * top + 127) / 255) << shift & m;
    }
    return px;
}

}  // namespace

struct SharedImage::X {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;   // as large as the screen, or the window when larger
    int w = 0, h = 0;          // the part of it that is the window's
    XShmSegmentInfo segment{};

    // Without waiting for the server: it has the segment attached since Fit made it, and
    // what it reads from it is its own attachment's, which stays until it detaches.
    void DropImage() {
        if (!image) return;
        Xlib().ShmDetach(display, &segment);
        ForgetImage();
    }
    void ForgetImage() {
        if (!image) return;
        shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = XShmSegmentInfo{};
    }
};

SharedImage::SharedImage() = default;
SharedImage::~SharedImage() { Close(); }

bool SharedImage::IsOpen() const { return x != nullptr; }

bool SharedImage::Open(SDL_Window* window) {
    Close();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    if (!Xlib().HasShm()) return false;
    Display* d = info.info.x11.display;
    if (!LocalServer(d) || !Xlib().ShmQueryExtension(d)) return false;
    // Pixels as the masks say, as SDL takes them too (Xvfb's default visual is
    // DirectColor, with the colour map as it starts).
    XWindowAttributes wa{};
    if (!Xlib().GetWindowAttributes(d, info.info.x11.window, &wa) || !wa.visual ||
        (wa.visual->c_class != TrueColor && wa.visual->c_class != DirectColor))
        return false;
    x = std::make_unique<X>();
    x->display = d;
    x->window = info.info.x11.window;
    x->visual = wa.visual;
    x->depth = wa.depth;
    x->gc = Xlib().CreateGC(d, x->window, 0, nullptr);
    if (!x->gc || !Fit(wa.width, wa.height)) {
        Close();
        return false;
    }
    return true;
}

void SharedImage::Close() {
    if (!x) return;
    x->DropImage();
    if (x->gc) Xlib().FreeGC(x->display, x->gc);
    x.reset();
}

void SharedImage::Forget() {
    if (!x) return;
    x->ForgetImage();
    x.reset();
}

// A new image costs a wait for the server (whether it took the segment), which a resize,
// many a second while the window is dragged, must not cost: the image is as large as the
// screen, and a window within it only uses a part. Memory is only what the window's rows
// touch.
bool SharedImage::Fit(int w, int h) {
    if (!x || w <= 0 || h <= 0) return false;
    if (x->image && w <= x->image->width && h <= x->image->height) {
        x->w = w;
        x->h = h;
        return true;
    }
    x->DropImage();
    Display* d = x->display;
    const int cw = std::max(w, DisplayWidth(d, DefaultScreen(d)));
    const int ch = std::max(h, DisplayHeight(d, DefaultScreen(d)));
    XImage* img = Xlib().ShmCreateImage(d, x->visual, unsigned(x->depth), ZPixmap, nullptr,
                                        &x->segment, unsigned(cw), unsigned(ch));
    if (!img) return false;
    if (img->bits_per_pixel != 32) {
        XDestroyImage(img);
        return false;
    }
    x->segment.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * img->height,
                              IPC_CREAT | 0600);
    if (x->segment.shmid < 0) {
        XDestroyImage(img);
        return false;
    }
    x->segment.shmaddr = static_cast<char*>(shmat(x->segment.shmid, nullptr, 0));
    x->segment.readOnly = False;
    bool attached = x->segment.shmaddr != reinterpret_cast<char*>(-1);
    if (attached) {
        AttachRefused = false;
        const auto earlier = Xlib().SetErrorHandler(NoteAttachError);
        Xlib().ShmAttach(x->display, &x->segment);
        Xlib().Sync(x->display, False);
        Xlib().SetErrorHandler(earlier);
        attached = !AttachRefused;
        if (!attached) shmdt(x->segment.shmaddr);
    }
    // Gone as soon as both sides let go of it, however the program ends.
    shmctl(x->segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        XDestroyImage(img);
        x->segment = XShmSegmentInfo{};
        return false;
    }
    img->data = x->segment.shmaddr;
    x->image = img;
    x->w = w;
    x->h = h;
    return true;
}

WindowPixels SharedImage::Pixels() const {
    WindowPixels p;
    if (!x || !x->image) return p;
    p.pixels = reinterpret_cast<Uint8*>(x->image->data);
    p.pitch = x->image->bytes_per_line;
    p.w = x->w;
    p.h = x->h;
    p.bpp = 4;
    p.ink = Uint32(PixelOf(x->visual, LcdInk));
    p.back = Uint32(PixelOf(x->visual, LcdBack));
    p.bezel = Uint32(PixelOf(x->visual, BezelRgb));
    return p;
}

void SharedImage::Put(const SDL_Rect* rects, int n) {
    if (!x || !x->image || n <= 0) return;
    for (int k = 0; k < n; ++k) {
        const SDL_Rect& r = rects[k];
        // Source and destination are the same point, as the image covers the whole window. False
        // asks for no completion event.
        Xlib().ShmPutImage(x->display, x->window, x->gc, x->image, r.x, r.y, r.x, r.y,
                           unsigned(r.w), unsigned(r.h), False);
    }
    // Without this the requests could stay in Xlib's buffer and the frame would not appear yet.
    Xlib().Flush(x->display);
}
