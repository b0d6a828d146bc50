// Writes the screen memory as a picture: ink black on white, 640 x 200.
#include "frontends/script/snapshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/ascii.h"
#include "machine/screen.h"

namespace {

// P4 stores 1 for black, as the screen stores 1 for ink: the rows go out as they are.
bool WritePbm(FILE* f) {
    std::fprintf(f, "P4\n%d %d\n", ScreenWidth, ScreenHeight);
    return std::fwrite(ScreenMem, 1, sizeof ScreenMem, f) == sizeof ScreenMem;
}

// One-bit grey PNG, where 0 is black: every byte is inverted on the way out.
bool WritePng(FILE* f) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[ScreenStride];
    for (int y = 0; y < ScreenHeight; y++) {
        for (int x = 0; x < ScreenStride; x++)
            row[x] = png_byte(~ScreenMem[y * ScreenStride + x]);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool SnapFormatKnown(const char* path) {
    return EndsWithIgnoringCase(path, ".png") || EndsWithIgnoringCase(path, ".pbm");
}

bool SnapScreen(const char* path, std::string* why) {
    std::string reason;
    if (!why) why = &reason;
    if (!SnapFormatKnown(path)) {
        *why = "the name must end in .png or .pbm";
        return false;
    }
    // Only a regular file: a FIFO would block until someone read it, and a device is no
    // picture. What is there is looked at before it is opened, and again after.
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return false;
    }
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *why = "not a regular file";
        return false;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        *why = std::strerror(errno);
        close(fd);
        return false;
    }
    const bool png = EndsWithIgnoringCase(path, ".png");
    errno = 0;
    bool ok = png ? WritePng(f) : WritePbm(f);
    // A full disk shows only when the buffers go out.
    if (std::fflush(f) != 0) ok = false;
    const int e = errno;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        *why = std::strerror(e ? e : errno ? errno : EIO);
        std::remove(path);
    }
    return ok;
}
