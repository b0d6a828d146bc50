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
#include "machine/dospath.h"
#include "machine/keysocket.h"
#include "machine/frontend.h"
#include "machine/stop.h"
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

// The record is written over from the start: on the lap file, or on the backup of its last
// series, it would destroy laps.
void RefuseRecordOnLapFile(const char* record, const char* lapFile) {
    if (!record) return;
    const std::string lap = DosPath(lapFile);
    if (lap.empty()) return;
    if (SameFilePath(record, lap))
        UsageError(std::string("--record cannot write to the lap file: ") + record);
    if (SameFilePath(record, DosPath((std::string(lapFile) + ".bak").c_str())))
        UsageError(std::string("--record cannot write to the lap file's backup: ") + record);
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
    RefuseRecordOnLapFile(o.record, o.lapFile);
    // Before anything is drawn, and before the window is looked for: two Tikkos on one
    // file would interleave their laps.
    if (!LockLapFile()) {
        std::fprintf(stderr, "tikko: %s is in use by another Tikko\n", o.lapFile);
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
    if (o.frontend != FE_SCRIPT && !KeySocketListen(o.lapFile, &why))
        std::fprintf(stderr, "tikko: --send cannot reach this Tikko: %s\n", why.c_str());
    if (o.record) RecordCreate(o.record);
    return 0;
}

int StartExport(const Options& o) {
    const char* lapFile = o.lapFile;
    // The output is renamed over what was there: on the lap file or its backup it would
    // destroy laps.
    const std::string lap = DosPath(lapFile);
    if (o.output && !lap.empty() && (SameFilePath(o.output, lap) || SameFilePath(o.output, lap + ".bak")))
        UsageError(std::string("--output cannot write over the lap file or its backup: ") +
                   o.output);
    // A reader that goes away (a pipe into head) fails the write like a full disk does.
    FailBrokenPipes();
    return ExportFormatNamed(o.exportFormat)->write(lapFile, o.output);
}
