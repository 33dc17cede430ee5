// The VI server's class table: for the application and the VI classes, the
// refnum type and the rows of their properties and methods, each with its
// number, name, type index (an entry of gTDTable) and flags. The property
// and method engines, the remote-access guards and (later) the wire
// encoding read it. Read-only; any thread.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// Classes.
enum : int32 {
    kQBClassApp = 0,
    kQBClassVI = 1,
};

// Flags of property and method rows.
enum : int32 {
    kQBFlagNoReservation = 0x1,  // may be set without an editing reservation
    kQBFlagNeedsPanel = 0x2,     // the VI's panel is loaded and held by the reference
    kQBFlagRemoteRefused = 0x8,  // refused to remote callers
    kQBFlagControlVI = 0x40,     // allowed on a control VI
    kQBFlagGlobalVI = 0x80,      // allowed on a global VI
};

// The method whose remote use is governed by the calls switch.
constexpr int32 kVIMethodRunVI = 1003;

// A property row; empty rows have data id and type index -1 and no name.
struct QBPropRow {
    int32 dataId;     // carried, not read
    int32 typeIndex;  // gTDTable entry
    int32 flags;
    int32 access;     // 1 read-write, 0 read-only, 4 the connector pane; carried, not read
    const char *name;
};

// A method parameter: its type index (0 for no return value) and direction.
struct QBParm {
    int32 typeIndex;
    int32 direction;  // 1 input, 2 output
};
enum : int32 { kQBParmIn = 1, kQBParmOut = 2 };

// A method row; parameter 0 is the return value.
struct QBMethRow {
    int32 dataId;  // carried, not read; -1 in empty rows
    int32 flags;
    int32 paramCount;
    int32 word4;   // carried, not read
    const QBParm *params;
    const char *name;
};

// A class: its refnum type index, then its properties and methods, each
// numbered from the first number on.
struct QBClassRow {
    int32 refnumTD;
    int32 propCount;
    int32 firstProp;
    const QBPropRow *props;
    int32 methCount;
    int32 firstMeth;
    const QBMethRow *meths;
};

constexpr int32 gNumQBObjs = 2;
extern const QBClassRow gQBObjs[gNumQBObjs];

// The row of property number of the class, for the engines' loops (the
// same answer as QBPropPtr).
inline const QBPropRow *QBPropRowOf(int32 cls, int32 number) {
    if (cls < 0 || cls >= gNumQBObjs) return nullptr;
    const QBClassRow &c = gQBObjs[cls];
    const int64 i = int64(number) - c.firstProp;
    return i >= 0 && i < c.propCount ? &c.props[i] : nullptr;
}

extern "C" {
// The row of property number of the class; null for a class or number
// outside the table.
const QBPropRow *QBPropPtr(int32 cls, int32 number);
// The row of method selector of the class; null likewise.
const QBMethRow *QBMethPtr(int32 cls, int32 selector);
// The property's type descriptor; null for no row or an empty one.
ConstTDPtr QBPropTdp(int32 cls, int32 number);
// The type descriptor of parameter i of the method; null for no row, i
// outside the parameters, or a return value of type none.
ConstTDPtr QBParmTdp(int32 cls, int32 selector, int32 i);
}
