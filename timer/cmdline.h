// The command line: options first, then the lap file.
#pragma once

enum FrontendKind { FE_DEFAULT, FE_TTY, FE_WINDOW, FE_SCRIPT };

struct Options {
    FrontendKind frontend = FE_DEFAULT;
    const char* script = nullptr;
    const char* record = nullptr;
    const char* exportFormat = nullptr;
};

extern Options HostOptions;

// Takes the options out of argc/argv, leaving the program name and the operands; prints
// help or version and exits, or reports a usage error and exits with code 2. Chooses the
// front end and loads the script.
void HostArgs(int* argc, char*** argv);
// A usage error (exit code 2) when --record names the lap file, or its backup, however
// named.
void RefuseRecordOnLapFile(const char* lapFile);
void PrintUsage(bool toStderr);
