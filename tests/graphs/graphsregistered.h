// For the graphs layer's tests: the controls layer's and the graphs layer's
// services registered as start-up registers them, for one scope; the class
// methods they registered are forgotten when it ends.
#pragma once

#include "controls/ctlservices.h"
#include "graphs/graphservices.h"
#include "objects/dispatch.h"

struct GraphsRegistered {
    GraphsRegistered() {
        CtlInstallServices();
        GraphInstallServices();
    }
    ~GraphsRegistered() { DPForgetRegisteredMethods(); }
    GraphsRegistered(const GraphsRegistered &) = delete;
    GraphsRegistered &operator=(const GraphsRegistered &) = delete;
};
