// A directory of its own for a test's files, under $TMPDIR (else /tmp), removed with all
// it holds when the object goes.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

struct TempDir {
    std::string path;

    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tikko-test-XXXXXX";
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        // A child that a test forked leaves the directory to the test.
        if (path.empty() || getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (!ec) return;
        // A test may have closed a directory to writing: open it all, then again.
        std::system(("chmod -R u+rwx '" + path + "' 2>/dev/null").c_str());
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    operator const std::string&() const { return path; }
    const char* c_str() const { return path.c_str(); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }

private:
    pid_t owner = getpid();
};

inline std::string operator+(const TempDir& d, const std::string& s) { return d.path + s; }
inline std::string operator+(const TempDir& d, const char* s) { return d.path + s; }
inline std::string operator+(const std::string& s, const TempDir& d) { return s + d.path; }
inline std::string operator+(const char* s, const TempDir& d) { return s + d.path; }
