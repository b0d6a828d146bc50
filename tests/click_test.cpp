// Clicks on the key bar: the box lookup, the kit's way from a click to a key, and whole
// runs under scripts, where a click must do what its key does and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "higraph/showkeys.h"
#include "kit/kit.h"
#include "machine/keybuf.h"
#include "machine/screen.h"
#include "machine/keynames.h"
#include "tests/scriptrun.h"

namespace {

// A click hits a box where the bar shows one: over a blank screen, the empty bar's dark
// pixels are exactly the points inside a box, and the n-th dark run from the left is Fn.
TEST(FKeyAt, TheBoxesAsDrawnAndNothingBetween) {
    KitStateSaved = 0;
    ScreenClear();
    const char* const none[10] = {};
    ShowFKeys(none);
    for (int y = 0; y < ScreenHeight; y++) {
        int box = -1;
        bool dark = false;
        for (int x = 0; x < ScreenWidth; x++) {
            if (ScreenPixel(x, y) && !dark) box++;
            dark = ScreenPixel(x, y);
            ASSERT_EQ(FKeyAt(x, y), dark ? box : -1) << x << "," << y;
        }
        ASSERT_EQ(box, y >= 190 ? 9 : -1) << "row " << y;
    }
    for (const auto& [x, y] : {std::pair{-1, 195}, {640, 195}, {60, 200}, {60, -1}})
        EXPECT_EQ(FKeyAt(x, y), -1) << x << "," << y;
}

// The kit with the key bar drawn: clicks and keys in one buffer.
class KitClicks : public testing::Test {
protected:
    void SetUp() override {
        KeyClear();
        KitStateSaved = 0;
        const char* labels[10] = {"Info", nullptr, "Start", "Split", "", "Reset",
                                  "Hist", nullptr, nullptr, "Exit"};
        ShowFKeys(labels);
        keysRead.clear();
        clicksRead.clear();
        pKitKeyRead = [](unsigned short k) { keysRead.push_back(k); };
        pKitClickRead = [](int x, int y) { clicksRead.push_back({x, y}); };
    }
    void TearDown() override {
        pKitKeyRead = nullptr;
        pKitClickRead = nullptr;
        KeyClear();
    }
    static std::vector<unsigned short> keysRead;
    static std::vector<std::pair<int, int>> clicksRead;
};
std::vector<unsigned short> KitClicks::keysRead;
std::vector<std::pair<int, int>> KitClicks::clicksRead;

TEST_F(KitClicks, ABoxWithALabelIsItsKeyAndOtherClicksVanish) {
    KeyPushClick(320, 100);   // the LCD's body
    KeyPushClick(120, 195);   // F2, no label
    KeyPushClick(300, 195);   // F5, an empty label
    KeyPushClick(270, 195);   // between F4 and F5
    EXPECT_EQ(KeyWaiting(), 0);
    EXPECT_FALSE(KeyAvailable());

    KeyPushClick(180, 195);   // Start
    KeyPush(KEY_SPACE);
    KeyPushClick(600, 199);   // Exit
    ASSERT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(GetKey(), KEY_F3);
    EXPECT_EQ(GetKey(), KEY_SPACE);
    EXPECT_EQ(GetKey(), KEY_F10);
    EXPECT_EQ(KeyWaiting(), 0);
    // Every click is read, the keys of the clicks are not read a second time as keys.
    const std::vector<std::pair<int, int>> clicks = {{320, 100}, {120, 195}, {300, 195},
                                                     {270, 195}, {180, 195}, {600, 199}};
    EXPECT_EQ(clicksRead, clicks);
    EXPECT_EQ(keysRead, std::vector<unsigned short>{KEY_SPACE});
}

TEST_F(KitClicks, AClickBehindAKeyMeetsTheBarThatKeyLeaves) {
    KeyPush(KEY_F7);
    KeyPushClick(540, 195);   // F9: no label now, "Page Dn" once the history bar is drawn
    ASSERT_EQ(GetKey(), KEY_F7);
    const char* history[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, "Hst Off", nullptr, "Page Dn", "Page Up"};
    ShowFKeys(history);
    ASSERT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(GetKey(), KEY_F9);
    KeyPushClick(180, 195);   // Start is no box of the history bar
    EXPECT_EQ(KeyWaiting(), 0);
}

std::string Line(const char* lapText, const char* total) {
    return std::string(lapText) + " " + total + "\r\n";
}

TEST(ClickScript, StartSplitExitByClicksGiveTwoLapsAndExitZero) {
    const TempDir d;
    const TikkoRun r = RunTikko(d,
                                "click 180 195\n"   // Start
                                "wait 1\n"
                                "click 240 195\n"   // Split
                                "click 600 195\n",  // Exit, splitting the running lap
                                "--record rec.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(d + "/TIKKO.DAT"),
              Line(" 0:00:01.00", " 0:00:01.00") + Line(" 0:00:00.00", " 0:00:01.00"));
    EXPECT_EQ(r.err, "");
    // The record holds the clicks, not their keys, and replays to the same laps.
    const std::string rec = ReadFile(d + "/rec.txt");
    EXPECT_NE(rec.find("\nclick 180 195\nwait 1.00\nclick 240 195\nclick 600 195\n"),
              std::string::npos)
        << rec;
    EXPECT_EQ(rec.find("key "), std::string::npos) << rec;
    const TempDir e;
    WriteFile(e + "/rec.txt", rec);
    const TikkoRun replay = RunTikkoArgs(e, "--script rec.txt");
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(ReadFile(e + "/TIKKO.DAT"), ReadFile(d + "/TIKKO.DAT"));
}

// Runs each script in a fresh directory with the same lap file; its snapshots and lap file.
struct Outcome {
    int status;
    std::string laps, snap;
};

Outcome RunScript(const std::string& script, const std::string& laps = "") {
    const TempDir d;
    if (!laps.empty()) WriteFile(d + "/TIKKO.DAT", laps);
    const TikkoRun r = RunTikko(d, script + "snap shot.pbm\n");
    return {r.status, ReadFile(d + "/TIKKO.DAT"), ReadFile(d + "/shot.pbm")};
}

TEST(ClickScript, ClicksOffTheLabelledBoxesDoNothing) {
    // Between boxes, past both ends, above the bar, the LCD's body, and the boxes
    // without a label; then the same with the watch running.
    const char* nothing =
        "click 89 195\nclick 270 195\nclick 515 195\nclick 30 199\nclick 637 190\n"
        "click 180 189\nclick 320 100\nclick 0 0\nclick 639 199\n"
        "click 120 195\nclick 480 195\nclick 540 195\n";
    const Outcome still = RunScript("wait 0.5\n");
    const Outcome clicked = RunScript(std::string(nothing) + "wait 0.5\n");
    EXPECT_EQ(clicked.status, 0);
    EXPECT_EQ(clicked.laps, "");
    EXPECT_FALSE(clicked.snap.empty());
    EXPECT_EQ(clicked.snap, still.snap);

    const Outcome running = RunScript("key F3\nwait 1\n");
    const Outcome runningClicked = RunScript(std::string("key F3\n") + nothing + "wait 1\n");
    EXPECT_EQ(runningClicked.snap, running.snap);
    EXPECT_EQ(runningClicked.laps, running.laps);
}

TEST(ClickScript, EveryLabelledBoxActsAsItsKey) {
    std::string laps;
    for (int k = 1; k <= 25; k++) laps += Line(" 0:00:01.00", " 0:00:01.00");
    const struct {
        const char* what;
        const char* clicks;
        const char* keys;
    } cases[] = {
        {"Info opens About", "click 60 195\n", "key F1\n"},
        {"a click closes About", "key F1\nclick 240 195\n", "key F1\nkey F4\n"},
        {"Start, Stop", "click 180 195\nwait 2\nclick 300 195\n", "key F3\nwait 2\nkey F5\n"},
        {"Reset", "key F3\nwait 2\nkey F5\nclick 360 195\n",
         "key F3\nwait 2\nkey F5\nkey F6\n"},
        {"Hist opens the history", "click 420 195\n", "key F7\n"},
        {"Page Dn pages", "key F7\nclick 540 195\n", "key F7\nkey F9\n"},
        {"Page Dn twice, Page Up", "key F7\nclick 520 190\nclick 576 199\nclick 600 195\n",
         "key F7\nkey F9\nkey F9\nkey F10\n"},
        {"Hst Off closes it", "key F7\nkey F9\nclick 420 195\n", "key F7\nkey F9\nkey F7\n"},
        {"Start does nothing in the history", "key F7\nclick 180 195\nwait 1\n",
         "key F7\nwait 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome byClick = RunScript(c.clicks, laps);
        const Outcome byKey = RunScript(c.keys, laps);
        EXPECT_EQ(byClick.status, 0);
        EXPECT_FALSE(byClick.snap.empty());
        EXPECT_EQ(byClick.snap, byKey.snap);
        EXPECT_EQ(byClick.laps, byKey.laps);
    }
    // The paging itself: the page after Page Dn is another page.
    EXPECT_NE(RunScript("key F7\nclick 540 195\n", laps).snap, RunScript("key F7\n", laps).snap);
}

}  // namespace
