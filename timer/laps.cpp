// Laps: the split, the recent-lap list, the lap file and its restore.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "timer/tikko.h"
#include "timer/lapline.h"
#include "timer/timeval.h"
#include "kit/kit.h"
#include "machine/ascii.h"
#include "machine/dosfile.h"
#include "timer/layout.h"

namespace tikko {

std::string filnam;
char lplist[7][12];
char rlist[7][12];

// Lines that could not be written yet, each with the file it belongs to, oldest first.
// They are written before any newer line, so the file keeps the order of the laps.
struct PendingLine {
    std::string file;
    std::string text;
};
static std::vector<PendingLine> Pending;

static void DrawRow(int y, int number, const char* lapText, const char* totalText) {
    char s[12];
    std::snprintf(s, sizeof s, "%i", number);
    TextOut(ListNumberX, y, RULE_TEXT, FONT_10X11, s);
    TextOut(ListLapX, y, RULE_TEXT, FONT_10X11, lapText);
    TextOut(ListTotalX, y, RULE_TEXT, FONT_10X11, totalText);
}

// The lap number, "Last Lap Time", "TT after last lap" and "Total Time" fields.
static void DrawLastLap() {
    char n[12];
    std::snprintf(n, sizeof n, "%i", laps);
    TextOut(LapNumberPos.x, LapNumberPos.y, RULE_TEXT, FONT_16X12, n);
    TextOut(LastLapPos.x, LastLapPos.y, RULE_TEXT, FONT_16X12, lplist[1]);
    TextOut(LastTotalPos.x, LastTotalPos.y, RULE_TEXT, FONT_16X12, rlist[1]);
}

static bool AppendLine(const std::string& file, const std::string& text) {
    DFILE* f = dfopen(file.c_str(), "a");
    if (!f) return false;
    const bool put = dfputs(text.c_str(), f) == 0;
    const bool closed = dfclose(f) == 0;
    return put && closed;
}

// Writes what is pending, in order; a file that fails keeps its remaining lines.
static void FlushPending() {
    std::vector<PendingLine> kept;
    std::vector<std::string> failed;
    for (PendingLine& p : Pending) {
        bool blocked = false;
        for (const std::string& f : failed) blocked = blocked || f == p.file;
        if (!blocked && AppendLine(p.file, p.text)) continue;
        if (!blocked) failed.push_back(p.file);
        kept.push_back(std::move(p));
    }
    Pending.swap(kept);
}

void BeginSeries() {
    // The old series is kept beside the new one instead of being deleted, and laps of it
    // that were never written belong with it.
    const std::string bak = filnam + ".bak";
    if (disregular(filnam.c_str())) drename(filnam.c_str(), bak.c_str());
    for (PendingLine& p : Pending)
        if (p.file == filnam) p.file = bak;
}

void SplitWatch() {
    if (running == 0) return;
    gettime(&t3);
    for (int k = 5; k >= 1; --k) {
        if (laps - k > 0) {
            std::memcpy(lplist[k + 1], lplist[k], 12);
            std::memcpy(rlist[k + 1], rlist[k], 12);
            DrawRow(ListRowY(k), laps - k, lplist[k + 1], rlist[k + 1]);
        }
    }
    laps = laps + 1;
    SPrintTime(lplist[1], &lap, &t3);
    SPrintTime(rlist[1], &t0, &t3);
    DrawRow(ListRowY(0), laps - 1, lplist[1], rlist[1]);
    DrawLastLap();
    TextOut(TotalTimePos.x, TotalTimePos.y, RULE_TEXT, FONT_16X12, rlist[1]);

    Pending.push_back({filnam, std::string(lplist[1]) + " " + rlist[1] + "\n"});
    FlushPending();

    int flag;
    DiffTime(&lap2, &lap, &t3, &flag);
    CopyTime(&t3, &lap);
    neg_lap = 0;
}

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

int UnsavedLaps() {
    return (int)Pending.size();
}

int ReportUnsavedLaps() {
    FlushPending();
    if (Pending.empty()) return 0;
    std::vector<std::string> files;
    for (const PendingLine& p : Pending) {
        bool seen = false;
        for (const std::string& f : files) seen = seen || f == p.file;
        if (!seen) files.push_back(p.file);
    }
    for (const std::string& f : files) {
        int n = 0;
        for (const PendingLine& p : Pending) n += p.file == f;
        std::fprintf(stderr, "Could not save %d laps to %s:\n", n, f.c_str());
        for (const PendingLine& p : Pending)
            if (p.file == f) std::fputs(p.text.c_str(), stderr);
    }
    return 3;
}

}  // namespace tikko
