// The VI properties of this application: the attribute vector of ThisApp
// (slot 4 of its operations), which reads and writes the properties of the
// VI class of the class table on the VI of a reference. User-interface
// thread only.
#pragma once

#include "platform/manager.h"

// Properties whose values are checked geometry.
enum : int32 {
    kVIPropWindowBounds = 536,
    kVIPropOrigin = 552,
    kVIPropPanelBounds = 556,
};
