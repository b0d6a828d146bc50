// The text rendition of the LCD is not built yet: no view, so a small terminal shows the
// size message.
#include "frontends/terminal/view.h"

TermView* TextView() {
    return nullptr;
}
