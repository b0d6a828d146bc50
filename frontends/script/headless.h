// The headless front end: keys, clicks and clock from a script, pictures on `snap`.
#pragma once
#include <memory>

#include "frontends/script/script.h"
#include "machine/frontend.h"

// Runs `script` from its first command.
std::unique_ptr<Frontend> MakeScriptFrontend(Script script);
// Loads the script FILE (exits with code 2 when it is wrong), starts the virtual clock at
// the script's start and returns the script front end.
std::unique_ptr<Frontend> LoadScriptFrontend(const char* file);
