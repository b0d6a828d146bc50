// Start-up, the main loop and the exit.
#include "timer/tikko.h"
#include "kit/kit.h"
#include "higraph/showkeys.h"
#include "higraph/showtop.h"
#include "timer/cmdline.h"
#include "machine/idle.h"
#include "machine/stop.h"
#include "timer/export.h"
#include "win/kitwin.h"

// Runs the stopwatch: exports and returns at once when asked, otherwise restores the laps from the
// lap file and loops until F10 or a stop request. Each pass looks for a stop first, repaints the
// running times, then handles at most one key, idling when none waits. An open window takes the
// key before the switch can see it.
int main(int argc, char** argv) {
    HostArgs(&argc, &argv);
    if (HostOptions.exportFormat)
        return ExportLaps(HostOptions.exportFormat, argc > 1 ? argv[1] : "TIKKO.DAT");
    win = 0;
    filnam = "TIKKO.DAT";
    if (argc > 1) filnam = argv[1];
    InitWatch();
    ResetWatch();
    ReadWatch();

    for (;;) {
        // A signal or a closed window ends the program as F10 does; the end of a script
        // switches it off.
        if (const int stop = StopRequest()) {
            if (stop == STOP_AS_F10) SplitWatch();
            break;
        }
        if (running == 1) {
            gettime(&now);
            if (win != 2) {
                PrintTime(430, 36, &t0, &now);
                PrintTime(30, 75, &lap, &now);
                // `lap2` holds a finished lap, set by a split or the restore, so there is nothing
                // to compare with before that.
                if (laps > 1) PrintDeltaTime(430, 75, &lap2, &lap, &now);
            }
        }
        if (!KeyWaiting()) {
            IdlePass();
            continue;
        }
        unsigned short key = GetKey();
        if (win == 1) {
            CloseWin(pWin);
            win = 0;
            // The closing key does nothing else: F10 becomes 0 here, so the test at the loop's end
            // does not exit.
            key = 0;
        } else if (win == 2) {
            HistoryKey(key);
            key = 0;
        }
        switch (key) {
        case 0x1C0D:   // Enter
            if (running == 1) StopWatch();
            else StartWatch();
            break;
        case 0x3920:   // Space
        case 0x3E00:   // F4
            SplitWatch();
            break;
        case 0x1F53:   // S
        case 0x1F73:   // s
            beep = beep ? 0 : 1;
            break;
        case 0x3B00: DisplayAbout(); break;   // F1
        case 0x3D00: StartWatch(); break;     // F3
        case 0x3F00: StopWatch(); break;      // F5
        case 0x4000:                          // F6
            if (running == 0) ResetWatch();
            break;
        case 0x4100: ShowHistory(); break;    // F7
        case 0x4400: SplitWatch(); break;     // F10
        default: break;
        }
        ShowTopTime(" Tikko 1.3", 1);
        SetColor(1);
        if (key == 0x4400) break;
    }
    KitDeInit(1);
    // Tries the pending lines once more; the exit code is 0 when none remain, else 3.
    return ReportUnsavedLaps();
}
