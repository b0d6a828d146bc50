/*
 * One flag for the whole run: once set, nothing here clears it.
 */
#include "machine/outputs.h"

static bool Failed = false;

void NoteOutputFailed() { Failed = true; }
bool OutputFailed() { return Failed; }
