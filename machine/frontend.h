// The one seam between the machine and whatever shows it: terminal, window or script.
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
// prints it after its own message. A front end sets it when Open fails.
void SetFrontendNote(const char* note);
const char* FrontendNote();

// The front ends the program's wiring can choose from. Each is defined in its own folder
// under frontends/; only the wiring beside main() calls these.
// `graphics` is the user's choice of how the terminal shows the screen: "auto" (or null),
// "kitty", "sixel", "braille" or "text".
Frontend* MakeTerminalFrontend(const char* graphics = nullptr);
Frontend* MakeWindowFrontend();   // null when built without window support
Frontend* MakeScriptFrontend();   // runs the script loaded by ScriptLoad
// Loads the script FILE (exits with code 2 when it is wrong), starts the virtual clock at
// the script's start and returns the script front end.
Frontend* LoadScriptFrontend(const char* file);
