// Runs build/tikko on a script in a fresh directory and reads back what it left.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "machine/screen.h"
#include "kit/font.h"
#include "kit/kit.h"
#include "tests/tempdir.h"

struct TikkoRun {
    int status = -1;   // exit code
    std::string out, err;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `ENV tikko ARGS` in `dir` with no input; standard output and error are kept.
inline TikkoRun RunTikkoArgs(const std::string& dir, const std::string& args,
                             const std::string& env = "") {
    const std::string cmd = "cd '" + dir + "' && " + env + " '" + TIKKO_BIN + "' " + args +
                            " </dev/null >out.txt 2>err.txt";
    TikkoRun r;
    const int st = std::system(cmd.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = ReadFile(dir + "/out.txt");
    r.err = ReadFile(dir + "/err.txt");
    return r;
}

// Runs `tikko --script script.txt ARGS` with `dir` as the working directory.
inline TikkoRun RunTikko(const std::string& dir, const std::string& script,
                         const std::string& args = "", const std::string& env = "") {
    WriteFile(dir + "/script.txt", script);
    return RunTikkoArgs(dir, "--script script.txt " + args, env);
}

// A P4 picture as written by `snap`, one bool a pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<bool> ink;
    bool at(int x, int y) const { return ink[y * width + x]; }
};

inline Picture ReadPbm(const std::string& path) {
    Picture p;
    const std::string b = ReadFile(path);
    int w, h, n = 0;
    if (std::sscanf(b.c_str(), "P4 %d %d%n", &w, &h, &n) != 2) return p;
    const size_t start = (size_t)n + 1;
    const int stride = (w + 7) / 8;
    if (b.size() < start + (size_t)stride * h) return p;
    p.width = w;
    p.height = h;
    p.ink.resize((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.ink[y * w + x] = (unsigned char)b[start + y * stride + x / 8] & (0x80 >> (x % 8));
    return p;
}

// True when the picture shows `text` at (x, y) in font `font` as rule 8 draws it in colour 1
// (or `color`): the cells are compared pixel for pixel with the kit's own drawing of it.
inline bool ShowsText(const Picture& p, int x, int y, int font, const std::string& text,
                      std::string* why = nullptr, int color = 1) {
    ScreenClear();
    KitStateSaved = 0;
    SetColor(color);
    TextOut(x, y, 8, font, text.c_str());
    const int w = (font >> 8) * (int)text.size(), h = font & 0xFF;
    if (p.width != ScreenWidth) {
        if (why) *why = "no picture";
        return false;
    }
    for (int yy = y; yy < y + h && yy < ScreenHeight; ++yy)
        for (int xx = x; xx < x + w && xx < ScreenWidth; ++xx)
            if (p.at(xx, yy) != ScreenPixel(xx, yy)) {
                if (why) *why = "differs at " + std::to_string(xx) + "," + std::to_string(yy);
                return false;
            }
    return true;
}

// True when no pixel of the area is ink.
inline bool Blank(const Picture& p, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (p.at(x, y)) return false;
    return true;
}
