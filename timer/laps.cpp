// Laps: the split, the recent-lap list, the lap file and its restore.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "timer/tikko.h"
#include "timer/lapline.h"
#include "timer/timeval.h"
#include "kit/kit.h"
#include "machine/ascii.h"
#include "machine/clock.h"
#include "machine/dosfile.h"
#include "machine/speaker.h"
#include "timer/layout.h"

namespace tikko {

std::string filnam;
char lplist[7][12];
char rlist[7][12];

// Lines that could not be written yet, each with the file it belongs to, oldest first.
// They are written before any newer line, so the file keeps the order of the laps. A line
// of a held series (one whose old series could not be kept as the backup) is never
// written: the file still holds the old series, and the two must not mix.
struct PendingLine {
    std::string file;
    std::string text;
    int held;   // 0, or the number of the held series (1 for the first), see HeldWhy
    int error = 0;   // errno of the last write to the file that failed
};
static std::vector<PendingLine> Pending;
// Why each held series was held, for the report at exit.
static std::vector<std::string> HeldWhy;
// The held series the running laps belong to; 0 while they can be written.
static int HeldSeries = 0;

// The lock that keeps a second Tikko off the lap file, and whether the program wants one
// (the tests of this module run without).
static DLOCK LapLock;
static bool LockWanted = false;

static void UnlockLapFile() {
    dunlock(&LapLock, filnam.c_str(), true);
}

static bool Reported = false;
static void PrintUnsavedLaps();

// A fatal exit (no screen, memory run out) must not take unsaved laps with it.
static void AtExit() {
    if (!Reported && !Pending.empty()) PrintUnsavedLaps();
    UnlockLapFile();
}

bool LockLapFile() {
    LockWanted = true;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // Every way out, the fatal exits too, lets it go and removes a file it made for
        // nothing.
        std::atexit(AtExit);
    }
    return dlock(&LapLock, filnam.c_str(), true) != DLOCK_BUSY;
}

// The lock after the old series has gone to the backup: the lock went with it, so the
// new file is locked before the old lock is let go. False when another Tikko came first.
static bool RelockLapFile() {
    if (!LockWanted) return true;
    DLOCK fresh;
    const int r = dlock(&fresh, filnam.c_str(), true);
    if (r == DLOCK_BUSY) return false;
    if (r == DLOCK_HELD) {
        dunlock(&LapLock, filnam.c_str(), false);
        LapLock = fresh;
    }
    return true;
}

// A list row's number stands at x 330 while it has up to four digits. A longer one would
// run into the lap time at x 370: it ends where four digits end, reaching left into the
// list's area, which from x 300 holds seven. Beyond, the row shows the last seven digits.
static void DrawListNumber(int y, int number) {
    char s[16];
    if (number > 9999999) std::snprintf(s, sizeof s, "%07i", number % 10000000);
    else std::snprintf(s, sizeof s, "%i", number);
    const int len = (int)std::strlen(s);
    const short x = len <= 4 ? ListNumberX : (short)(ListLapX - 10 * len);
    TextOut(x, y, RULE_TEXT, FONT_10X11, s);
}

// The lap number field holds six digits from x 110; a longer number ends just inside the
// frame at x 220 instead, so that up to twelve fit.
static void DrawLapNumber() {
    char n[16];
    std::snprintf(n, sizeof n, "%i", laps);
    const int len = (int)std::strlen(n);
    const short x = len <= 6 ? LapNumberPos.x : (short)(218 - 16 * len);
    TextOut(x, LapNumberPos.y, RULE_TEXT, FONT_16X12, n);
}

static void DrawRow(int y, int number, const char* lapText, const char* totalText) {
    DrawListNumber(y, number);
    TextOut(ListLapX, y, RULE_TEXT, FONT_10X11, lapText);
    TextOut(ListTotalX, y, RULE_TEXT, FONT_10X11, totalText);
}

// The lap number, "Last Lap Time", "TT after last lap" and "Total Time" fields.
static void DrawLastLap() {
    DrawLapNumber();
    TextOut(LastLapPos.x, LastLapPos.y, RULE_TEXT, FONT_16X12, lplist[1]);
    TextOut(LastTotalPos.x, LastTotalPos.y, RULE_TEXT, FONT_16X12, rlist[1]);
}

// The sign that laps are not being saved, and the tone that goes with its coming: shown
// from the first lap that cannot be written (or from the start of a held series) until
// every lap is written. The tone does not hold the watch up: the main loop ends it.
static bool SignShown = false;
static long long ToneEndsUs = -1;
constexpr long long ToneUs = 100000;

static void ShowSaveState() {
    const bool unsaved = !Pending.empty() || HeldSeries != 0;
    if (unsaved == SignShown) return;
    SignShown = unsaved;
    if (unsaved) {
        // Colour 0 under opaque cells: light letters on dark cells, like the top line.
        SetColor(KIT_BACK);
        TextOut(UnsavedSignPos.x, UnsavedSignPos.y, RULE_TEXT, FONT_10X11, UnsavedSign);
        SetColor(KIT_INK);
        sound(3000);
        ToneEndsUs = ClockElapsedUs() + ToneUs;
    } else {
        const std::string blank(std::strlen(UnsavedSign), ' ');
        TextOut(UnsavedSignPos.x, UnsavedSignPos.y, RULE_TEXT, FONT_10X11, blank.c_str());
    }
}

void UnsavedTonePass(bool end) {
    if (ToneEndsUs < 0 || (!end && ClockElapsedUs() < ToneEndsUs)) return;
    ToneEndsUs = -1;
    nosound();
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
    struct Failed {
        std::string file;
        int error;
    };
    std::vector<Failed> failed;
    for (PendingLine& p : Pending) {
        if (p.held) {
            kept.push_back(std::move(p));
            continue;
        }
        const Failed* blocked = nullptr;
        for (const Failed& f : failed)
            if (f.file == p.file) blocked = &f;
        if (!blocked && AppendLine(p.file, p.text)) continue;
        if (blocked) {
            p.error = blocked->error;
        } else {
            p.error = errno;
            failed.push_back({p.file, p.error});
        }
        kept.push_back(std::move(p));
    }
    Pending.swap(kept);
}

void BeginSeries() {
    // The old series is kept beside the new one instead of being deleted, and laps of it
    // that were never written belong with it. An empty file holds nothing to keep, and
    // renaming it would only replace an older backup by nothing.
    HeldSeries = 0;
    const std::string bak = filnam + ".bak";
    long long size = 0;
    const bool keep = disregular(filnam.c_str(), &size) && size > 0;
    if (keep && drename(filnam.c_str(), bak.c_str()) != 0) {
        // Without the backup the new laps would run on behind the old ones as one series.
        // The file stays as it is, and the new laps wait for the report at exit.
        HeldWhy.push_back("cannot keep the old laps as " + bak + ": " + std::strerror(errno) +
                          "; " + filnam + " is left as it was");
        HeldSeries = (int)HeldWhy.size();
        ShowSaveState();
        return;
    }
    // The lock went with the old file; and one that could not be had at start may be had
    // now.
    if ((keep || LapLock.fd < 0) && !RelockLapFile()) {
        HeldWhy.push_back("another Tikko took " + filnam + " when the new series began");
        HeldSeries = (int)HeldWhy.size();
    }
    for (PendingLine& p : Pending)
        if (p.file == filnam && !p.held) p.file = bak;
    ShowSaveState();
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

    Pending.push_back({filnam, std::string(lplist[1]) + " " + rlist[1] + "\n", HeldSeries});
    FlushPending();
    ShowSaveState();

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

// Written without allocating, so that it can serve when memory has run out: each group
// of lines (one file, one held series or none) once, in the order of its first line.
static void PrintUnsavedLaps() {
    for (size_t k = 0; k < Pending.size(); ++k) {
        const PendingLine& first = Pending[k];
        bool seen = false;
        for (size_t j = 0; j < k && !seen; ++j)
            seen = Pending[j].file == first.file && Pending[j].held == first.held;
        if (seen) continue;
        int n = 0;
        for (size_t j = k; j < Pending.size(); ++j)
            n += Pending[j].file == first.file && Pending[j].held == first.held;
        // A held series was never written: the line before says why.
        if (first.held) std::fprintf(stderr, "tikko: %s\n", HeldWhy[first.held - 1].c_str());
        std::fprintf(stderr, "tikko: could not save %d %s to %s%s%s\n", n,
                     n == 1 ? "lap" : "laps", first.file.c_str(),
                     first.held || !first.error ? "" : ": ",
                     first.held || !first.error ? ":" : std::strerror(first.error));
        for (size_t j = k; j < Pending.size(); ++j)
            if (Pending[j].file == first.file && Pending[j].held == first.held)
                std::fputs(Pending[j].text.c_str(), stderr);
    }
}

int ReportUnsavedLaps() {
    Reported = true;
    FlushPending();
    if (Pending.empty()) return 0;
    PrintUnsavedLaps();
    return 3;
}

}  // namespace tikko
