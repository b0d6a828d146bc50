// A directory of its own for a test's files, under $TMPDIR (else /tmp), removed with all
// it holds when the object goes.
#pragma once
#include <cstdlib>
#include <system_error>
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
        Open(path);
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

    static void Open(const std::filesystem::path& dir) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec)) Open(e.path());
    }
};

inline std::string operator+(const TempDir& d, const std::string& s) { return d.path + s; }
inline std::string operator+(const TempDir& d, const char* s) { return d.path + s; }
inline std::string operator+(const std::string& s, const TempDir& d) { return s + d.path; }
inline std::string operator+(const char* s, const TempDir& d) { return s + d.path; }
