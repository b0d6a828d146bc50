/*
 * Keeps the current front end and its note as plain pointers, neither copied nor freed.
 */
#include "machine/frontend.h"

static Frontend* Current = nullptr;
static const char* Note = nullptr;

void SetFrontend(Frontend* fe) { Current = fe; }
Frontend* CurrentFrontend() { return Current; }

void SetFrontendNote(const char* note) { Note = note; }
const char* FrontendNote() { return Note; }
