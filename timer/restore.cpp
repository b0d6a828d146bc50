// The restore at start-up: the laps of the lap file shown as if the watch had been stopped
// at the last split.
#include <cstring>
#include <string>
#include "kit/kit.h"
#include "machine/ascii.h"
#include "machine/dosfile.h"
#include "timer/laplist.h"
#include "timer/lapline.h"
#include "timer/layout.h"
#include "timer/restore.h"
#include "timer/tikko.h"
#include "timer/timeval.h"

namespace tikko {

// The name as the restore shows it: lower case with a capital first letter, cut at the
// first "."; only as much of its end as fits before the list at x 300.
std::string LapFileLabel(const std::string& name) {
    std::string s = name;
    for (char& c : s) c = AsciiLower(c);
    if (!s.empty()) s[0] = AsciiUpper(s[0]);
    const size_t dot = s.find('.');
    if (dot != std::string::npos) s.resize(dot);
    const size_t fit = (300 - FileLabelPos.x) / 16;
    if (s.size() > fit) s = s.substr(s.size() - fit);
    return s;
}

void ReadWatch() {
    TextOut(FileLabelPos.x, FileLabelPos.y, RULE_TEXT, FONT_16X12, LapFileLabel(filnam).c_str());
    DFILE* f = dfopen(filnam.c_str(), "r");
    if (!f) return;
    char s[LapReadLimit];
    while (dfgets(s, sizeof s, f)) {
        if (!LapLineOk(s)) continue;
        s[23] = 0;
        laps = laps + 1;
        for (int k = 5; k >= 1; --k) {
            std::memcpy(lplist[k + 1], lplist[k], 12);
            std::memcpy(rlist[k + 1], rlist[k], 12);
        }
        std::memcpy(lplist[1], s, 11);
        lplist[1][11] = 0;
        std::memcpy(rlist[1], s + 12, 11);
        rlist[1][11] = 0;
    }
    dfclose(f);
    if (laps == 1) return;
    for (int k = 6; k >= 1; --k)
        if (laps - k > 0) DrawRow(ListRowY(k - 1), laps - k, lplist[k], rlist[k]);
    ClearTime(&t0);
    SReadTime(&t1, rlist[1]);
    SReadTime(&lap, rlist[1]);
    SReadTime(&lap2, lplist[1]);
    DrawLastLap();
    TextOut(CurrentLapPos.x, CurrentLapPos.y, RULE_TEXT, FONT_16X12, " 0:00:00.00");
    TextOut(TotalTimePos.x, TotalTimePos.y, RULE_TEXT, FONT_16X12, rlist[1]);
}

}  // namespace tikko
