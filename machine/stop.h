// Requests to end the program from outside the key table: signals, a closed window,
// the end of a script.
#pragma once

enum { STOP_NONE = 0, STOP_AS_F10 = 1, STOP_SWITCH_OFF = 2 };

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT, and of the other signals
// that would end the program (SIGUSR1, SIGALRM, the real-time signals, ...); they only
// set a flag. SIGPIPE leaves a write to fail with EPIPE instead, as FailBrokenPipes does;
// SIGXFSZ is ignored, as IgnoreFileSizeSignal does.
void StopInstallSignals();
// A write past the file-size limit (ulimit -f) fails with EFBIG, to be reported like any
// failed write, instead of ending the program.
void IgnoreFileSizeSignal();
// A write to a pipe or socket whose reader went away fails with EPIPE, to be reported like
// any failed write, instead of SIGPIPE ending the program.
void FailBrokenPipes();
void RequestStop(int how);
int StopRequest();
// A descriptor that becomes readable when a signal came, for front ends to poll.
int StopSignalFd();
