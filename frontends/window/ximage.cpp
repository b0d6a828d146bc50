#include "frontends/window/ximage.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "frontends/window/placement.h"
#include "frontends/window/xlib.h"
#include "frontends/window/xwait.h"

namespace {

// Pixels sent in the requests go in pieces of at most this many bytes, each when the
// connection has room for it: one that says it has room takes several times as much
// without a wait.
constexpr int PieceBytes = 32768;

// A server elsewhere cannot see this machine's memory.
bool LocalServer(Display* d) {
    const char* name = DisplayString(d);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

// Whether the server refused the segment: Xlib's handler gets no pointer of ours, and the
// attach is tried on the main thread only.
bool AttachRefused = false;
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
        px |= ((rgb[k] * top + 127) / 255) << shift & m;
    }
    return px;
}

}  // namespace

struct WindowImage::X {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    bool shared = false;       // in shared memory, else in the requests
    XImage* image = nullptr;   // as large as the screen, or the window when larger
    int w = 0, h = 0;          // the part of it that is the window's
    XShmSegmentInfo segment{};
    std::unique_ptr<char[]> memory;   // the pixels of an image that is not shared
    SDL_Rect owed{};                  // what a Put could not send yet

    // Without waiting for the server: it has the segment attached since Fit made it, and
    // what it reads from it is its own attachment's, which stays until it detaches.
    void DropImage() {
        if (image && shared) Xlib().ShmDetach(display, &segment);
        ForgetImage();
    }
    void ForgetImage() {
        if (!image) return;
        if (shared) shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
        segment = XShmSegmentInfo{};
        memory.reset();
        owed = SDL_Rect{};
    }
    bool MakeShared(int cw, int ch);
    bool MakeUnshared(int cw, int ch);
    bool PutPieces(const SDL_Rect& r, SDL_Rect* left);
};

WindowImage::WindowImage() = default;
WindowImage::~WindowImage() { Close(); }

bool WindowImage::IsOpen() const { return x != nullptr; }

bool WindowImage::Open(SDL_Window* window) {
    Close();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    if (!Xlib().HasImage()) return false;
    Display* d = info.info.x11.display;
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
    x->shared = Xlib().HasShm() && LocalServer(d) && Xlib().ShmQueryExtension(d);
    x->gc = Xlib().CreateGC(d, x->window, 0, nullptr);
    if (!x->gc || !Fit(wa.width, wa.height)) {
        Close();
        return false;
    }
    return true;
}

void WindowImage::Close() {
    if (!x) return;
    x->DropImage();
    if (x->gc) Xlib().FreeGC(x->display, x->gc);
    x.reset();
}

void WindowImage::Forget() {
    if (!x) return;
    x->ForgetImage();
    x.reset();
}

// A new shared image costs a wait for the server (whether it took the segment), which a
// resize, many a second while the window is dragged, must not cost: the image is as large
// as the screen, and a window within it only uses a part. Memory is only what the window's
// rows touch.
bool WindowImage::Fit(int w, int h) {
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
    // A server that cannot take this one's shared memory gets the pixels in the requests.
    if (!x->shared || !x->MakeShared(cw, ch)) {
        x->shared = false;
        if (!x->MakeUnshared(cw, ch)) return false;
    }
    x->w = w;
    x->h = h;
    return true;
}

bool WindowImage::X::MakeShared(int cw, int ch) {
    XImage* img = Xlib().ShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr,
                                        &segment, unsigned(cw), unsigned(ch));
    if (!img) return false;
    if (img->bits_per_pixel != 32) {
        XDestroyImage(img);
        return false;
    }
    segment.shmid =
        shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * img->height, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(img);
        return false;
    }
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    bool attached = segment.shmaddr != reinterpret_cast<char*>(-1);
    if (attached) {
        AttachRefused = false;
        const auto earlier = Xlib().SetErrorHandler(NoteAttachError);
        Xlib().ShmAttach(display, &segment);
        Xlib().Sync(display, False);
        Xlib().SetErrorHandler(earlier);
        attached = !AttachRefused;
        if (!attached) shmdt(segment.shmaddr);
    }
    // Gone as soon as both sides let go of it, however the program ends.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        XDestroyImage(img);
        segment = XShmSegmentInfo{};
        return false;
    }
    img->data = segment.shmaddr;
    image = img;
    return true;
}

bool WindowImage::X::MakeUnshared(int cw, int ch) {
    XImage* img = Xlib().CreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                     unsigned(cw), unsigned(ch), 32, 0);
    if (!img) return false;
    if (img->bits_per_pixel != 32) {
        XDestroyImage(img);
        return false;
    }
    // Untouched, as the shared memory: only the window's rows become memory.
    memory.reset(new (std::nothrow) char[size_t(img->bytes_per_line) * img->height]);
    if (!memory) {
        XDestroyImage(img);
        return false;
    }
    img->data = memory.get();
    image = img;
    return true;
}

WindowPixels WindowImage::Pixels() const {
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

// A rectangle in bands of rows of at most PieceBytes, each flushed when there was room
// for it; false with what is left of the rectangle in *left when there was none.
bool WindowImage::X::PutPieces(const SDL_Rect& r, SDL_Rect* left) {
    if (r.w <= 0 || r.h <= 0) return true;
    const int rows = std::max(1, PieceBytes / (r.w * 4));
    for (int y = r.y; y < r.y + r.h; y += rows) {
        if (!XHasRoom(ConnectionNumber(display))) {
            *left = SDL_Rect{r.x, y, r.w, r.y + r.h - y};
            return false;
        }
        const int h = std::min(rows, r.y + r.h - y);
        Xlib().PutImage(display, window, gc, image, r.x, y, r.x, y, unsigned(r.w), unsigned(h));
        Xlib().Flush(display);
    }
    return true;
}

bool WindowImage::Put(const SDL_Rect* rects, int n) {
    if (!x || !x->image) return true;
    if (x->shared) {
        for (int k = 0; k < n; ++k) {
            const SDL_Rect& r = rects[k];
            Xlib().ShmPutImage(x->display, x->window, x->gc, x->image, r.x, r.y, r.x, r.y,
                               unsigned(r.w), unsigned(r.h), False);
        }
        if (n > 0) Xlib().Flush(x->display);
        return true;
    }
    // What is owed is sent as it is now, which is what it should show by now.
    SDL_Rect left{};
    bool sent = x->owed.w <= 0 || x->PutPieces(x->owed, &left);
    for (int k = 0; k < n; ++k) {
        if (sent) sent = x->PutPieces(rects[k], &left);
        else left = Union(left, rects[k]);
    }
    x->owed = sent ? SDL_Rect{} : left;
    return sent;
}
