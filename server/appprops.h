// The application properties of this application: the attribute vector of
// ThisApp (slot 5 of its operations), which reads and writes the properties
// of the application class of the class table, among them the VI server's
// access lists. User-interface thread only.
#pragma once

#include "platform/manager.h"

// Properties that replace an access list.
enum : int32 {
    kAppPropVIAccessList = 26,
    kAppPropTcpAccessList = 27,
};
