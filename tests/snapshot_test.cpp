// A small drawing program under the script runner: what it draws comes out of `snap` as
// a PNG and a PBM that open and hold the screen pixel for pixel, ink black.
#include "frontends/script/headless.h"
#include "frontends/script/snapshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/screen.h"
#include "kit/kit.h"
#include "script_driver.h"

namespace {

// Pixels as 1 for black, 0 for white, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> black;
    bool At(int x, int y) const { return black[y * width + x]; }
};

bool ReadPng(const std::string& path, Picture* out) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    EXPECT_EQ(image.format, (png_uint_32)PNG_FORMAT_GRAY) << "a grey picture without alpha";
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return false;
    out->width = image.width;
    out->height = image.height;
    out->black.resize(grey.size());
    for (size_t i = 0; i < grey.size(); i++) {
        EXPECT_TRUE(grey[i] == 0 || grey[i] == 255) << "pure black and white";
        out->black[i] = grey[i] == 0;
    }
    return true;
}

bool ReadPbm(const std::string& path, Picture* out) {
    std::string data = ReadFile(path);
    int n = 0;
    if (std::sscanf(data.c_str(), "P4 %d %d%n", &out->width, &out->height, &n) != 2)
        return false;
    if (n >= (int)data.size() || !isspace((unsigned char)data[n])) return false;
    const int stride = (out->width + 7) / 8;
    const std::string bits = data.substr(n + 1);
    if (bits.size() != size_t(stride) * out->height) return false;
    out->black.resize(out->width * out->height);
    for (int y = 0; y < out->height; y++)
        for (int x = 0; x < out->width; x++)
            out->black[y * out->width + x] = (bits[y * stride + x / 8] >> (7 - x % 8)) & 1;
    return true;
}

void DrawSomething() {
    static const unsigned char stripes[8] = {0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x81, 0x18};
    SetColor(KIT_INK);
    SetRule(RULE_REPLACE);
    Rectangle(10, 12, 99, 59, FILL_OUTLINE);
    Rectangle(20, 20, 49, 49, FILL_SOLID);
    SetMask(stripes);
    Rectangle(60, 20, 89, 49, FILL_MASK);
    Line(0, 199, 639, 0);
    Line(600, 10, 630, 190);
    SelectFont(FONT_16X12);
    SetRule(RULE_TEXT);
    WriteText(200, 100, "Tikko 1.3");
    SelectFont(FONT_8X8);
    WriteText(200, 130, "0:00:00.00");
    SetRule(RULE_XOR);
    Rectangle(190, 95, 400, 140, FILL_SOLID);
}

TEST(Snapshot, DrawingProgramComesOutAsPngAndPbm) {
    TempDir dir;
    const std::string script =
        "snap " + dir.File("shot.png") + "\nsnap " + dir.File("shot.pbm") + "\n";
    const Script s = ScriptLoad(dir.Write("draw.txt", script).c_str());
    SetScriptFrontend(s);
    ASSERT_EQ(KitInit(1), 1);
    DrawSomething();
    // A few pixels whose colour the calls above settle, so that the comparison below
    // is made against a real drawing.
    ASSERT_TRUE(ScreenPixel(10, 12));     // outline corner
    ASSERT_FALSE(ScreenPixel(15, 15));    // inside the outline
    ASSERT_TRUE(ScreenPixel(35, 35));     // solid fill
    ASSERT_TRUE(ScreenPixel(0, 199));     // line end
    ASSERT_FALSE(ScreenPixel(639, 199));
    ASSERT_TRUE(ScreenPixel(399, 139));   // exclusive-or over background

    DriveScript(s);

    Picture png, pbm;
    ASSERT_TRUE(ReadPng(dir.File("shot.png"), &png));
    ASSERT_TRUE(ReadPbm(dir.File("shot.pbm"), &pbm));
    for (const Picture* p : {&png, &pbm}) {
        ASSERT_EQ(p->width, 640);
        ASSERT_EQ(p->height, 200);
        int wrong = 0, ink = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 640; x++) {
                ink += ScreenPixel(x, y);
                if (p->At(x, y) != ScreenPixel(x, y) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << (p == &png ? " png" : " pbm");
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(ink, 1000);
    }
    // One bit a pixel, grey: the IHDR's bit depth and colour type.
    std::string raw = ReadFile(dir.File("shot.png"));
    ASSERT_GT(raw.size(), 26u);
    EXPECT_EQ(raw[24], 1);
    EXPECT_EQ(raw[25], 0);
}

TEST(Snapshot, RefusesOtherNamesAndUnwritablePlaces) {
    TempDir dir;
    EXPECT_FALSE(SnapScreen(dir.File("shot.gif").c_str()));
    EXPECT_FALSE(SnapScreen(dir.File("png").c_str()));
    EXPECT_FALSE(SnapScreen(dir.File("missing/shot.png").c_str()));
    EXPECT_FALSE(SnapScreen(dir.File("missing/shot.pbm").c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    EXPECT_TRUE(SnapScreen(dir.File("UPPER.PNG").c_str()));
    Picture p;
    EXPECT_TRUE(ReadPng(dir.File("UPPER.PNG"), &p));
}

// Only regular files are written: anything else is refused at once, with the reason, and
// nothing there is changed.
TEST(Snapshot, OnlyRegularFilesAndNeverAWait) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("lonely.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.File("read.pbm").c_str(), 0600), 0);
    // A reader on the second FIFO, so that opening it for writing would succeed.
    const int reader = open(dir.File("read.pbm").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(mkdir(dir.File("dir.png").c_str(), 0755), 0);
    std::filesystem::create_symlink("/dev/null", dir.File("null.png"));
    std::filesystem::create_symlink("lonely.png", dir.File("link.png"));
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {
        {"lonely.png", "not a regular file"},      // a FIFO nobody reads
        {"read.pbm", "not a regular file"},        // a FIFO someone reads
        {"dir.png", "not a regular file"},
        {"null.png", "not a regular file"},        // a device
        {"link.png", "not a regular file"},        // a symlink to a FIFO
        {"missing/shot.png", "No such file or directory"},
        {"shot.gif", "the name must end in .png or .pbm"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(SnapScreen(dir.File(c.name).c_str(), &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
    char b;
    EXPECT_EQ(read(reader, &b, 1), 0) << "nothing went into the FIFO";
    close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("lonely.png")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("dir.png")));
    // A regular file, there or not, is written.
    dir.Write("old.pbm", "old");
    EXPECT_TRUE(SnapScreen(dir.File("old.pbm").c_str()));
    EXPECT_EQ(ReadFile(dir.File("old.pbm")).size(), 16011u);
}

// A full disk shows only when the buffers go out; that must still fail.
TEST(Snapshot, FullDiskFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    for (const char* name : {"full.png", "full.pbm"}) {
        std::filesystem::create_symlink("/dev/full", dir.File(name));
        EXPECT_FALSE(SnapScreen(dir.File(name).c_str())) << name;
    }
}

}  // namespace
