// The one seam between the machine and whatever shows it: terminal, window or script.
// Each front end declares its factory in a header of its own folder under frontends/,
// where the program's wiring (app/) finds it.
#pragma once

struct Frontend {
    virtual ~Frontend() = default;
    // Takes over the display; false when this front end cannot run here.
    virtual bool Open() = 0;
    // Gives the display back; safe to call when not open, and more than once.
    virtual void Close() = 0;
    // Shows the screen memory if it changed since it was last shown.
    virtual void Present() = 0;
    // Sleeps until the clock reaches `until_us` (ClockElapsedUs) or input arrives;
    // input becomes key words in the keyboard buffer. A front end that shows frames at a
    // limited rate may sleep on until it can show the next one: what the caller would
    // draw before then could not be seen.
    virtual void Wait(long long until_us) = 0;
    virtual void Sound(unsigned hz) = 0;
    virtual void NoSound() = 0;
};

void SetFrontend(Frontend* fe);
Frontend* CurrentFrontend();

// Why the front end could not open, in one line for the user, or null: the fatal exit
// prints it before its own message. A front end sets it when Open fails.
void SetFrontendNote(const char* note);
const char* FrontendNote();
