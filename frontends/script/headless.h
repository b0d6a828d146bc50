// The headless front end: keys, clicks and clock from a script, pictures on `snap`.
#pragma once
#include "machine/frontend.h"

// Runs the script loaded by ScriptLoad, from its first command.
Frontend* MakeScriptFrontend();
// Loads the script FILE (exits with code 2 when it is wrong), starts the virtual clock at
// the script's start and returns the script front end.
Frontend* LoadScriptFrontend(const char* file);
