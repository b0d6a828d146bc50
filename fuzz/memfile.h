// A file in memory with a path that the program's own open() can use, so that each fuzz
// input reaches the readers as a real file without touching the disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

struct MemFile {
    int fd = -1;
    std::string path;

    MemFile() {
        fd = memfd_create("tikko-fuzz", MFD_CLOEXEC);
        if (fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void Put(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd, data + done, size - done, (off_t)done);
            if (n <= 0) std::abort();
            done += (size_t)n;
        }
    }
};

// What a text-mode reader taking at most `limit - 1` characters a read gets from `bytes`:
// carriage returns dropped, 0x1A the end, each line cut into pieces.
inline std::vector<std::string> TextPieces(const uint8_t* bytes, size_t size, int limit) {
    std::vector<std::string> pieces;
    std::string cur;
    for (size_t k = 0; k < size; ++k) {
        const uint8_t c = bytes[k];
        if (c == '\r') continue;
        if (c == 0x1A) break;
        cur += (char)c;
        if (c == '\n' || (int)cur.size() == limit - 1) {
            pieces.push_back(cur);
            cur.clear();
        }
    }
    if (!cur.empty()) pieces.push_back(cur);
    return pieces;
}

[[noreturn]] inline void FuzzFail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}
#define FUZZ_CHECK(cond) ((cond) ? (void)0 : FuzzFail(#cond))
