#include "machine/frontend.h"

static Frontend* Current = nullptr;

void SetFrontend(Frontend* fe) { Current = fe; }
Frontend* CurrentFrontend() { return Current; }
