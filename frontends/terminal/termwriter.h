// The terminal's output, written without ever waiting for the terminal: a terminal that
// reads slowly (a slow link), has stopped its output (XOFF, Scroll Lock) or never reads
// must not hold up the keys. What it does not take at once waits here and goes out when
// it is ready (POLLOUT on the descriptor); the front end adds no more to it meanwhile, so
// that what waits is never more than one frame and the next frame, made once this is
// gone, shows the screen as it is then.
#pragma once
#include <string>

struct TermWriter {
    // The terminal opened again for writing, with its own non-blocking file description
    // (standard output's is shared with the shell). Where it cannot be opened, standard
    // output itself, made non-blocking only for each write.
    int fd = -1;
    bool own = false;
    bool gone = false;      // the terminal went away: nothing more is written
    std::string pending;    // what the terminal has not taken yet
    size_t done = 0;        // of `pending`, written
};

// Opens the descriptor for the terminal on standard output.
void TermWriterOpen(TermWriter* w);
void TermWriterClose(TermWriter* w);
// Adds `text` and writes what the terminal takes now.
void TermWriterSend(TermWriter* w, const std::string& text);
// Writes what the terminal takes now of what waits; true when nothing waits.
bool TermWriterFlush(TermWriter* w);
bool TermWriterIdle(const TermWriter& w);
// The descriptor to poll for POLLOUT while something waits.
int TermWriterFd(const TermWriter& w);
// Waits until the clock (ClockElapsedUs) reaches `untilUs` at most for the terminal to
// take what waits; true when it did.
bool TermWriterDrain(TermWriter* w, long long untilUs);
// Whether what went of the text that waits left `open` without its `close` after it: a
// frame cut inside a bracket the terminal keeps open.
bool TermWriterLeftOpen(const TermWriter& w, const char* open, const char* close);
// Drops what waits. Where part of it went, a sequence may have been cut: what goes next
// begins by ending it (CAN, then ST for the strings of pictures).
void TermWriterDrop(TermWriter* w);
// Whether the crash handler must make standard output non-blocking for its own write.
bool TermWriterShared(const TermWriter& w);
