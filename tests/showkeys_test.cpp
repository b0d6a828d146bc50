// The function-key bar, pixel by pixel over the whole screen.
#include "higraph/showkeys.h"

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "screen_model.h"

namespace {

const char* const NoLabels[10] = {};

class ShowFKeysTest : public testing::Test {
protected:
    void SetUp() override {
        KitStateSaved = 0;
        // Settings unlike those the bar leaves, so that the state test sees a change.
        SetColor(0);
        SetRule(8);
        SelectFont(0x100C);
        expect.Checker();
        expect.Load();
        ModelKeyBoxes(expect);
    }
    ScreenModel expect;
};

struct LabelCase {
    int key;            // table entry, 0 for F1
    const char* label;
    int x;              // where its first cell starts
};

// One label of every length from 1 to 7, and the columns the bar is known for.
const LabelCase LabelCases[] = {
    {0, "Info", 43},   {2, "Start", 159},   {9, "Exit", 591},   {6, "Hst Off", 395},
    {9, "Page Up", 579}, {1, "X", 115},     {3, "OK", 231},     {4, "Esc", 291},
    {5, "Delete", 339},
};

TEST_F(ShowFKeysTest, LabelStartsWhereItsLengthPutsIt) {
    for (const LabelCase& c : LabelCases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const char* keys[10] = {};
        keys[c.key] = c.label;
        ShowFKeys(keys);
        expect.XorText(c.x, 191, 0x0808, c.label);
        EXPECT_TRUE(ScreenMatches(expect));
    }
}

TEST_F(ShowFKeysTest, NullAndEmptyLabelsGiveEmptyDarkBoxes) {
    const char* const empty[10] = {"", "", "", "", "", "", "", "", "", ""};
    for (const char* const* table : {NoLabels, empty}) {
        SetUp();
        ShowFKeys(table);
        // Boxes dark, gaps and the columns 0-30 and 637-639 as they were.
        EXPECT_TRUE(ScreenMatches(expect));
    }
}

TEST_F(ShowFKeysTest, NewTableReplacesEveryBox) {
    const char* const first[10] = {"Info", nullptr, "Start", "Split", "Stop",
                                   "Reset", "Hist", nullptr, nullptr, "Exit"};
    const char* const second[10] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, "Hst Off", nullptr, "Page Dn", "Page Up"};
    ShowFKeys(first);
    ShowFKeys(second);
    expect.XorText(395, 191, 0x0808, "Hst Off");
    expect.XorText(519, 191, 0x0808, "Page Dn");
    expect.XorText(579, 191, 0x0808, "Page Up");
    EXPECT_TRUE(ScreenMatches(expect));
}

TEST_F(ShowFKeysTest, OverlongLabelIsCutToItsBox) {
    const char* keys[10] = {};
    keys[0] = "Overlong label";
    keys[9] = "ABCDEFGHIJK";
    ShowFKeys(keys);
    // Seven characters, flush with the box's left edge; nothing in the gaps or past x 636.
    expect.XorText(31, 191, 0x0808, "Overlon");
    expect.XorText(579, 191, 0x0808, "ABCDEFG");
    EXPECT_TRUE(ScreenMatches(expect));
}

TEST_F(ShowFKeysTest, LeavesColourOneRuleThreeAndTheSmallFont) {
    ShowFKeys(NoLabels);
    EXPECT_EQ(KitState.sh_color, 1);
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(KitState.sh_font, 0x0808);
    EXPECT_EQ(KitStateSaved, 0);

    // Inside another bracketed call the count comes back to where it was.
    SetColor(0);
    KitStateSaved = 1;
    ShowFKeys(NoLabels);
    EXPECT_EQ(KitStateSaved, 1);
    EXPECT_EQ(KitState.sh_color, 1);
    EXPECT_EQ(KitState.sh_rule, 3);
    KitStateSaved = 0;
}

}  // namespace
