// Stand-in for the drawing manager's start-up and shut-down: no pens or
// graphics contexts exist yet, so they keep only whether drawing is up.
#include "graphics/drawstandin.h"

namespace {
bool gDrawUp;
}

void DInitDraw() {
    gDrawUp = true;
}

void DFinishDraw() {
    gDrawUp = false;
}

bool DDrawIsUp() {
    return gDrawUp;
}
