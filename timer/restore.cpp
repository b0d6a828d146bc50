// The restore at start-up: the laps of the lap file shown as if the watch had been stopped
// at the last split.
#include <cstring>
#include <string>
#include "kit/kit.h"
#include "machine/ascii.h"
#include "machine/dosfile.h"
#include "timer/laplist.h"
#include "timer/lapread.h"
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
    // Every accepted line moves the list down by one and comes in at entry 1: the six
    // newest laps end up there, and of what the entries held before as many as fit below.
    // The same pass takes the history window's marks.
    NewestLaps newest;
    ReadNewestLaps(f, &newest);
    dfclose(f);
    const int moved = newest.n;
    for (int k = 6; k > moved; --k) {
        std::memcpy(lplist[k], lplist[k - moved], sizeof lplist[k]);
        std::memcpy(rlist[k], rlist[k - moved], sizeof rlist[k]);
    }
    static_assert(sizeof lplist[0] == LapTextSize && sizeof rlist[0] == LapTextSize);
    for (int k = 1; k <= moved; ++k) {
        newest.line[k - 1].LapText(lplist[k]);
        newest.line[k - 1].TotalText(rlist[k]);
    }
    laps = laps + (int)newest.count;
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
