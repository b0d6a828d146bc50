// Start and end of graphics, the fatal exit, keys and memory.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include "machine/frontend.h"
#include "machine/keybuf.h"
#include "machine/screen.h"
#include "kit/kit.h"
#include "tests/screen_model.h"
#include "tests/tempdir.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

#ifdef UNDER_ASAN
// A huge malloc must fail as it does without the sanitizer; its allocator then writes a
// warning line of its own before the program's message.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#define MESSAGE_START ""
#else
#define MESSAGE_START "^"
#endif

namespace {

struct FakeFrontend : Frontend {
    bool canOpen = true;
    int opens = 0, closes = 0;
    bool Open() override { ++opens; return canOpen; }
    void Close() override { ++closes; }
    void Present() override {}
    void Wait(long long) override {}
    void Sound(unsigned) override {}
    void NoSound() override {}
};

// After KitInit whatever was set before, drawing is in ink, under replace, with solid lines
// and in the 10 x 11 font: a line has every pixel, text over a dark block leaves it dark
// (exclusive-or would cut the glyphs out, opaque cells their ground), and a text on the
// blank screen is that font's glyphs.
TEST(KitInit, OpensTheFrontEndAndDrawsInTheStartState) {
    FakeFrontend fe;
    SetFrontend(&fe);
    SetColor(KIT_BACK);
    SetRule(RULE_XOR);
    SetLineType(0x00FF);
    SelectFont(FONT_16X12);
    ScreenMem[100] = 0xFF;
    EXPECT_EQ(KitInit(1), 1);
    EXPECT_EQ(fe.opens, 1);
    EXPECT_EQ(ScreenMem[100], 0);

    Line(0, 0, 99, 0);
    Rectangle(100, 50, 139, 69, FILL_SOLID);
    WriteText(105, 55, "Tik");
    WriteText(200, 100, "Tikko");
    ScreenModel want;
    want.Fill(0, 0, 99, 0, true);
    want.Fill(100, 50, 139, 69, true);
    want.XorText(200, 100, FONT_10X11, "Tikko");
    EXPECT_TRUE(ScreenMatches(want));

    KitDeInit(1);
    EXPECT_EQ(fe.closes, 1);
    SetFrontend(nullptr);
}

TEST(KitInit, NoGraphicsGivesZero) {
    FakeFrontend fe;
    fe.canOpen = false;
    SetFrontend(&fe);
    unsetenv("KITGRAPH");
    EXPECT_EQ(KitInit(1), 0);
    SetFrontend(nullptr);
    EXPECT_EQ(KitInit(1), 0);
}

TEST(KitInit, KitGraphIsRunItselfNeverThroughAShell) {
    const TempDir dir;
    const std::string prog = dir + "/helper";
    const std::string mark = dir + "/ran";
    std::ofstream(prog) << "#!/bin/sh\necho x >> " << mark << "\n";
    chmod(prog.c_str(), 0755);
    FakeFrontend fe;
    fe.canOpen = false;
    SetFrontend(&fe);

    // A name with shell characters names a program that does not exist: nothing runs.
    const std::string evil = "true; echo y >> " + mark;
    setenv("KITGRAPH", evil.c_str(), 1);
    EXPECT_EQ(KitInit(1), 0);
    EXPECT_FALSE(std::ifstream(mark).good());

    setenv("KITGRAPH", "/nonexistent/program", 1);
    EXPECT_EQ(KitInit(1), 0);

    setenv("KITGRAPH", prog.c_str(), 1);
    EXPECT_EQ(KitInit(1), 0);
    EXPECT_EQ(fe.opens, 6);   // tried before and after each run
    std::ifstream in(mark);
    std::string line;
    int runs = 0;
    while (std::getline(in, line)) runs += line == "x";
    EXPECT_EQ(runs, 1);
    unsetenv("KITGRAPH");
    SetFrontend(nullptr);
}

TEST(KitFatal, MessagesAndExitCodes) {
    EXPECT_EXIT(FatalExit("Program is for palmtop only.", 1), testing::ExitedWithCode(1),
                "^Fatal error: Program is for palmtop only.\n$");
    EXPECT_EXIT(FatalExit("Out of memory", 1), testing::ExitedWithCode(1),
                "^Fatal error: Out of memory\n$");
    // The default handler ends the program when memory runs out.
    EXPECT_EXIT(KitMalloc(SIZE_MAX / 2), testing::ExitedWithCode(99),
                MESSAGE_START "Fatal error: KitMemFail: Out of memory !\n$");
}

int Calls = 0;
int GiveUp(size_t) { ++Calls; return 0; }
int RetryOnce(size_t) { return ++Calls == 1; }

TEST(KitMemory, HandlersDecideBetweenRetryAndNull) {
    KITMEMFAIL old = SetKitMemFail(GiveUp);
    Calls = 0;
    EXPECT_EQ(KitMalloc(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(SetKitMemFail(RetryOnce), GiveUp);
    Calls = 0;
    EXPECT_EQ(KitMalloc(SIZE_MAX / 2), nullptr);   // retried once, then gave up
    EXPECT_EQ(Calls, 2);
    SetKitMemFail(old);
    void* p = KitMalloc(16);
    EXPECT_NE(p, nullptr);
    KitFree(p);
    KitFree(nullptr);
}

TEST(KitKeys, WaitingKeysAreReadInOrderAndRestoreTheState) {
    FakeFrontend fe;
    SetFrontend(&fe);
    KeyClear();
    EXPECT_EQ(KeyWaiting(), 0);
    KeyPush(0x4400);
    KeyPush(0x1F73);
    EXPECT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(KeyWaiting(), 1);   // looking leaves the key there
    EXPECT_EQ(GetKey(), 0x4400);
    EXPECT_EQ(GetKey(), 0x1F73);
    EXPECT_EQ(KeyWaiting(), 0);
    SetFrontend(nullptr);
}

}  // namespace
