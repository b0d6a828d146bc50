// Start-up, the main loop and the exit.
#include <cstdio>
#include <new>

#include "app/cmdline.h"
#include "app/record.h"
#include "app/send.h"
#include "app/start.h"
#include "higraph/showkeys.h"
#include "higraph/showtopt.h"
#include "kit/kit.h"
#include "machine/idle.h"
#include "machine/keynames.h"
#include "machine/outputs.h"
#include "machine/stop.h"
#include "timer/layout.h"
#include "timer/lapreport.h"
#include "timer/savesign.h"
#include "timer/tikko.h"
#include "win/kitwin.h"

using namespace tikko;

// Memory that runs out anywhere ends the program with a message, as the kit's own
// allocations do, never with an abort; laps not yet saved are still printed on the way
// out. The reserve, let go first, leaves that way out the little memory it needs.
static char* Reserve;

[[noreturn]] static void OutOfMemory() {
    delete[] Reserve;
    Reserve = nullptr;
    std::set_new_handler(nullptr);
    FatalExit("Out of memory", 99);
}

int main(int argc, char** argv) {
    Reserve = new char[1 << 20];
    std::set_new_handler(OutOfMemory);
    const CommandLine cl = ParseCommandLine(argc, argv);
    if (cl.outcome != CommandLine::RUN) return AnswerCommandLine(cl);
    const Options& o = cl.options;
    // --send only hands a key to another Tikko, and an export only reads the lap file: no
    // screen, no clock, no record.
    if (o.sendKey) return SendKey(o.lapFile, o.sendKey);
    if (o.exportFormat) return StartExport(o);
    win = NO_WINDOW;
    filnam = o.lapFile;
    if (const int status = StartHost(o)) return status;
    InitWatch();
    ResetWatch();
    ReadWatch();
    if (o.record) {
        RecordBegin();
        pKitKeyRead = RecordKey;
        pKitClickRead = RecordClick;
    }

    for (;;) {
        // A signal or a closed window ends the program as F10 does; the end of a script
        // switches it off.
        if (const int stop = StopRequest()) {
            if (stop == STOP_AS_F10) SplitWatch();
            break;
        }
        UnsavedTonePass();
        // The clock on the top line keeps going between keys: unforced, it draws only
        // when the second has changed. It leaves what a key's redraw leaves, once colour
        // 1 is back: rule 8 and the small font, on which the history window's pages rely.
        ShowTopTime(Title, 0);
        SetColor(KIT_INK);
        if (running == 1) {
            gettime(&now);
            if (win != HISTORY_WINDOW) {
                PrintTime(TotalTimePos.x, TotalTimePos.y, &t0, &now);
                PrintTime(CurrentLapPos.x, CurrentLapPos.y, &lap, &now);
                if (laps > 1) PrintDeltaTime(CountDownPos.x, CountDownPos.y, &lap2, &lap, &now);
            }
        }
        if (!KeyWaiting()) {
            IdlePass();
            continue;
        }
        unsigned short key = GetKey();
        if (win == ABOUT_WINDOW) {
            CloseWin(pWin);
            win = NO_WINDOW;
            key = 0;
        } else if (win == HISTORY_WINDOW) {
            HistoryKey(key);
            key = 0;
        }
        switch (key) {
        case KEY_ENTER:
            if (running == 1) StopWatch();
            else StartWatch();
            break;
        case KEY_SPACE:
        case KEY_F4:
            SplitWatch();
            break;
        case KEY_SHIFT_S:
        case KEY_S:
            beep = beep ? 0 : 1;
            break;
        case KEY_F1: DisplayAbout(); break;
        case KEY_F3: StartWatch(); break;
        case KEY_F5: StopWatch(); break;
        case KEY_F6:
            if (running == 0) ResetWatch();
            break;
        case KEY_F7: ShowHistory(); break;
        case KEY_F10: SplitWatch(); break;
        default: break;
        }
        ShowTopTime(Title, 1);
        SetColor(KIT_INK);
        if (key == KEY_F10) break;
    }
    UnsavedTonePass(true);
    KitDeInit(1);
    RecordClose();
    const int unsaved = ReportUnsavedLaps();
    if (unsaved) return unsaved;
    return OutputFailed() ? 5 : 0;
}
