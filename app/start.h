// What the options of a command line that runs ask for, started before anything is drawn.
#pragma once
#include "app/cmdline.h"

// In this order: the script is loaded, or the terminal's view chosen (--graphics, else
// TIKKO_GRAPHICS); the clock starts and the signal handlers go in; the record is refused
// on the lap file (the options'); the lap file is locked; the terminal is made or the
// window looked for; the front end is set and the record created. Returns 0, or the exit status
// of the first step that fails, after its message: 2, or 4 when another Tikko holds the
// lap file.
int StartHost(const Options& o);

// --export: the laps of the lap file, or their chart, to standard output or --output.
// Returns the exit status: 2 when the output would write over the lap file or its
// backup, else the export's.
int StartExport(const Options& o);
