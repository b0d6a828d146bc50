// RestoreState applies the saved state through the setters in a fixed order. The test
// program is linked with the setters wrapped (see tests/CMakeLists.txt), so every call is
// seen on its way.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "kit/kit.h"

namespace {
std::vector<std::string> Calls;
}

extern "C" {
void __real__Z6SetPosii(int, int);
void __real__Z10SelectFonti(int);
void __real__Z11SetLineTypej(unsigned);
void __real__Z8SetColori(int);
void __real__Z7SetMaskPKh(const unsigned char*);
void __real__Z7SetRulei(int);

void __wrap__Z6SetPosii(int x, int y) { Calls.push_back("SetPos"); __real__Z6SetPosii(x, y); }
void __wrap__Z10SelectFonti(int f) { Calls.push_back("SelectFont"); __real__Z10SelectFonti(f); }
void __wrap__Z11SetLineTypej(unsigned t) { Calls.push_back("SetLineType"); __real__Z11SetLineTypej(t); }
void __wrap__Z8SetColori(int c) { Calls.push_back("SetColor"); __real__Z8SetColori(c); }
void __wrap__Z7SetMaskPKh(const unsigned char* m) { Calls.push_back("SetMask"); __real__Z7SetMaskPKh(m); }
void __wrap__Z7SetRulei(int r) { Calls.push_back("SetRule"); __real__Z7SetRulei(r); }
}

namespace {

TEST(KitStateOrder, RestoreAppliesPosFontLineTypeColourMaskRule) {
    SAVEDSTATE s;
    SaveState(&s);
    s.sh_rule = 3;
    s.sh_color = 0;
    Calls.clear();
    RestoreState(&s);
    EXPECT_EQ(Calls, (std::vector<std::string>{"SetPos", "SelectFont", "SetLineType", "SetColor",
                                               "SetMask", "SetRule"}));
    EXPECT_EQ(KitState.sh_rule, 3);
    EXPECT_EQ(KitState.sh_color, 0);
}

TEST(KitStateOrder, TheBracketOfTextOutRestoresTheLiveRecord) {
    KitStateSaved = 0;
    Calls.clear();
    TextOut(0, 0, 8, FONT_16X12, "1");
    // Its own two setters, then the restore of the live record on the way out.
    EXPECT_EQ(Calls, (std::vector<std::string>{"SetRule", "SelectFont", "SetPos", "SelectFont",
                                               "SetLineType", "SetColor", "SetMask", "SetRule"}));
    EXPECT_EQ(KitState.sh_rule, 8);
    EXPECT_EQ(KitState.sh_font, FONT_16X12);
    // Nested inside another bracket it restores nothing.
    KitStateSaved = 1;
    Calls.clear();
    TextOut(0, 0, 3, FONT_8X8, "1");
    EXPECT_EQ(Calls, (std::vector<std::string>{"SetRule", "SelectFont"}));
    KitStateSaved = 0;
}

}  // namespace
