// The window front end: the LCD in a desktop window, with its speaker.
#pragma once
#include "machine/frontend.h"

// Null when the program was built without window support.
Frontend* MakeWindowFrontend();
