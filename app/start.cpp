#include "app/start.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/export_formats.h"
#include "app/record.h"
#include "frontends/script/headless.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/graphics_mode.h"
#include "frontends/window/window.h"
#include "machine/clock.h"
#include "machine/frontend.h"
#include "machine/keysocket.h"
#include "machine/lapname.h"
#include "machine/stop.h"
#include "machine/utf8.h"
#include "timer/laplock.h"

using namespace tikko;

namespace {

// The terminal's view: the option wins over the environment. False, after the message,
// for a mode in the environment that is none.
bool TerminalGraphics(const Options& o, const char** graphics) {
    *graphics = o.graphics;
    if (*graphics) return true;
    const char* env = std::getenv("TIKKO_GRAPHICS");
    if (!env || !*env) return true;
    TermGraphics known;
    if (!TermGraphicsOfName(env, &known)) {
        std::fprintf(stderr, "tikko: unknown graphics mode %s in TIKKO_GRAPHICS (%s)\n", env,
                     TermGraphicsNames());
        return false;
    }
    *graphics = env;
    return true;
}

// What of the lap file a file that is to be written would destroy, under any name: the
// lap file, or the backup of its last series (null for neither).
const char* LapFileUnder(const LapName& lap, const char* path) {
    const FilePlace p = FilePlaceOf(path);
    if (SamePlace(p, lap.at)) return "the lap file";
    if (SamePlace(p, lap.backupAt)) return "the lap file's backup";
    return nullptr;
}

// The record is written over from the start.
void RefuseRecordOnLapFile(const char* record, const LapName& lap) {
    if (!record) return;
    if (const char* what = LapFileUnder(lap, record))
        UsageError(std::string("--record cannot write to ") + what + ": " + record);
}

}  // namespace

int StartHost(const Options& o) {
    // Owned here until it is set: a Tikko refused on the way leaves nothing behind.
    std::unique_ptr<Frontend> fe;
    const char* graphics = nullptr;
    switch (o.frontend) {
    case FE_SCRIPT:
        fe = LoadScriptFrontend(o.script);
        break;
    case FE_WINDOW:
        ClockStartReal();
        break;
    default:
        if (!TerminalGraphics(o, &graphics)) return 2;
        ClockStartReal();
        break;
    }
    StopInstallSignals();
    const LapName lap = LapNameOf(o.lapFile);
    RefuseRecordOnLapFile(o.record, lap);
    // The key socket's second name follows the lock from the start.
    if (o.frontend != FE_SCRIPT) pLapLockMoved = KeySocketForFile;
    // Before anything is drawn, and before the window is looked for: two Tikkos on one
    // file would interleave their laps.
    if (!LockLapFile()) {
        std::fprintf(stderr, "tikko: %s is in use by another Tikko\n",
                     Utf8Shown(o.lapFile).c_str());
        return 4;
    }
    if (o.frontend == FE_TTY || o.frontend == FE_DEFAULT) fe = MakeTerminalFrontend(graphics);
    if (o.frontend == FE_WINDOW) {
        fe = MakeWindowFrontend();
        if (!fe) {
            std::fputs("tikko: this build has no window support\n", stderr);
            return 2;
        }
    }
    // Never deleted: when the X server goes away, Xlib ends the program with exit() from
    // inside an SDL call, and no destructor may then close the window; the program keeps
    // its front end to the end.
    SetFrontend(fe.release());
    // Keys from --send reach a Tikko in a terminal or a window; a script has its own.
    std::string why;
    if (o.frontend != FE_SCRIPT && !KeySocketListen(lap, &why))
        std::fprintf(stderr, "tikko: --send cannot reach this Tikko: %s\n", why.c_str());
    if (o.record) RecordCreate(o.record);
    return 0;
}

int StartExport(const Options& o) {
    // The output is renamed over what was there.
    if (o.output && LapFileUnder(LapNameOf(o.lapFile), o.output))
        UsageError(std::string("--output cannot write over the lap file or its backup: ") +
                   o.output);
    // A reader that goes away (a pipe into head) fails the write like a full disk does.
    FailBrokenPipes();
    return ExportFormatNamed(o.exportFormat)->write(o.lapFile, o.output);
}
