// The command line: options (anywhere before "--") and at most one lap file.
#pragma once

enum FrontendKind { FE_DEFAULT, FE_TTY, FE_WINDOW, FE_SCRIPT };

struct Options {
    FrontendKind frontend = FE_DEFAULT;
    const char* script = nullptr;
    const char* record = nullptr;
    const char* exportFormat = nullptr;
    const char* output = nullptr;       // --output: the export's file; null for stdout
    const char* lapFile = nullptr;      // the operand; null when none was given
    // How the terminal shows the screen: auto, kitty, sixel, braille or text; null when
    // neither --graphics nor TIKKO_GRAPHICS says.
    const char* graphics = nullptr;
};

extern Options HostOptions;

// Takes the options out of argc/argv, leaving the program name and the lap file if one
// was given; prints help or version and exits, or reports a usage error in one line and
// exits with code 2. Chooses the front end, loads the script, opens the record.
void HostArgs(int* argc, char*** argv);
// A usage error (exit code 2) when --record names the lap file, or its backup, however
// named.
void RefuseRecordOnLapFile(const char* lapFile);
