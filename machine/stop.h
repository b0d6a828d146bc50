// Requests to end the program from outside the key table: signals, a closed window,
// the end of a script.
#pragma once

enum { STOP_NONE = 0, STOP_AS_F10 = 1, STOP_SWITCH_OFF = 2 };

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT; they only set a flag.
void StopInstallSignals();
void RequestStop(int how);
int StopRequest();
// A descriptor that becomes readable when a signal came, for front ends to poll.
int StopSignalFd();
