// Lap lines on their way to the lap file, and the new series that moves the old one aside.
#include <cerrno>
#include <cstring>
#include "machine/dosfile.h"
#include "machine/lapname.h"
#include "timer/lapread.h"
#include "timer/laplock.h"
#include "timer/pending.h"
#include "timer/savesign.h"
#include "timer/tikko.h"

namespace tikko {

std::vector<PendingLine> Pending;
std::vector<std::string> HeldWhy;
// The held series the running laps belong to; 0 while they can be written.
static int HeldSeries = 0;

enum Appended { WRITTEN, NOT_WRITTEN, BUSY, FOREIGN };

// Why a write failed is kept in *error (errno), for the report at exit.
static Appended AppendLine(const std::string& file, const std::string& text, int* error) {
    DFILE* f = dfopen(file.c_str(), "a");
    if (!f) {
        *error = errno;
        return NOT_WRITTEN;
    }
    // The lap file renamed or replaced under the watch: never two Tikkos on one file.
    if (file == filnam) {
        const LapStreamState state = CheckLapStream(f);
        if (state != LAP_STREAM_LOCKED) {
            dfclose(f);   // nothing written: the file stays as it is
            return state == LAP_STREAM_BUSY      ? BUSY
                   : state == LAP_STREAM_FOREIGN ? FOREIGN
                                                 : NOT_WRITTEN;
        }
    }
    const DFILEID before = dfileid(f);
    const bool put = dfputs(text.c_str(), f) == 0;
    if (!put) *error = errno;
    DFILEID after;
    const bool closed = dfclose(f, &after) == 0;
    if (put && !closed) *error = errno;
    // The history window reads on over the watch's own lines instead of taking the whole
    // file again.
    if (put && closed && file == filnam) LapFileAppended(before, after);
    return put && closed ? WRITTEN : NOT_WRITTEN;
}

// The file at the lap file's name is no longer the series' own: its laps, those waiting
// and those to come, are kept for the report at exit, until a new series begins.
static void HoldSeries(const std::string& why) {
    HeldWhy.push_back(why);
    HeldSeries = (int)HeldWhy.size();
    for (PendingLine& p : Pending)
        if (p.file == filnam && !p.held) p.held = HeldSeries;
}

void FlushPending() {
    std::vector<PendingLine> kept;
    struct Failed {
        std::string file;
        int error;
    };
    std::vector<Failed> failed;
    Appended taken = WRITTEN;
    for (PendingLine& p : Pending) {
        if (p.held) {
            kept.push_back(std::move(p));
            continue;
        }
        const Failed* blocked = nullptr;
        for (const Failed& f : failed)
            if (f.file == p.file) blocked = &f;
        if (blocked) {
            p.error = blocked->error;
        } else {
            int error = 0;
            const Appended a = AppendLine(p.file, p.text, &error);
            if (a == WRITTEN) continue;
            if (a == BUSY || a == FOREIGN) taken = a;
            p.error = error;
            failed.push_back({p.file, error});
        }
        kept.push_back(std::move(p));
    }
    Pending.swap(kept);
    if (taken != WRITTEN)
        HoldSeries(filnam + " was renamed or replaced while the watch ran, and " +
                   (taken == BUSY ? "another Tikko holds the file there now"
                                  : "the file there now holds laps the watch did not write"));
}

void SaveLapLine(const std::string& text) {
    Pending.push_back({filnam, text, HeldSeries});
    FlushPending();
    ShowSaveState();
}

bool LapsUnsaved() {
    return !Pending.empty() || HeldSeries != 0;
}

void BeginSeries() {
    // The old series is kept beside the new one instead of being deleted, and laps of it
    // that were never written belong with it. An empty file holds nothing to keep, and
    // renaming it would only replace an older backup by nothing. A lap file that is a
    // symbolic link stays one: the file it leads to is kept beside itself, and the new
    // series is begun where that file was.
    HeldSeries = 0;
    const LapName name = LapNameOf(filnam.c_str());
    const std::string& file = name.file;
    const std::string& bak = name.backup;
    long long size = 0;
    const bool keep = disregular(file.c_str(), &size) && size > 0;
    if (keep && drename(file.c_str(), bak.c_str()) != 0) {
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
    if ((keep || !LapFileLocked()) && !RelockLapFile(file)) {
        HeldWhy.push_back("another Tikko took " + filnam + " when the new series began");
        HeldSeries = (int)HeldWhy.size();
    }
    for (PendingLine& p : Pending)
        if (p.file == filnam && !p.held) p.file = bak;
    ShowSaveState();
}

int UnsavedLaps() {
    return (int)Pending.size();
}

}  // namespace tikko
