// Internals of the device manager shared with its tests: drivers that live in
// the process, found by name when a driver's resource file has been checked,
// in place of code prepared from the resource.
#pragma once

#include "platform/qbdevice.h"

// Registers main as the driver of that name (a Pascal string), whose code
// header holds kind; a null main removes the name. Any thread.
// Returns: mgNoErr; mgErrArg for a null or empty name; mgErrMemFull.
MgErr DevRegisterDriverForTest(ConstPStr name, uint32 kind, DevDriverMain main);
