// The cascade of new windows' state, for the placing routines and their
// tests. User-interface thread only.
#pragma once

#include "platform/manager.h"
#include "platform/qbrect.h"

struct WindowCascade {
    Rect area;          // the desktop area new windows go into
    int32 positions;    // how many positions before they go round
    int32 stepH, stepV; // from one position to the next, in pixels
    int32 placed;       // windows placed since the cascade last restarted
};

// The state the program starts with. The default window rectangle is the
// application settings' (shell/appsettings.h).
constexpr WindowCascade kInitialWindowCascade = {{0, 0, 0, 0}, 10, 10, 30, 0};

extern WindowCascade gWindowCascade;
