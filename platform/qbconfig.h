// Preferences: typed settings read by key. Callers keep their own defaults
// and keep them when a read fails.
#pragma once

#include "manager.h"

// The value types of preferences and the form each is read into.
enum CfgType : int32 {
    cfgTypeColor = 0,       // int32 0x00RRGGBB, 0x1000000 transparent
    cfgTypeRect = 1,        // Rect
    cfgTypeString = 2,      // Pascal string in an AZ handle
    cfgTypeBool = 3,        // int32 1 or 0
    cfgTypeInt = 4,         // int32
    cfgTypePath = 5,        // FPath handle
    cfgTypePathList = 6,    // list of path handles
    cfgTypeFont = 7,        // font number
    cfgTypeStringList = 8,  // CPStr in an AZ handle
    cfgTypeFloat = 9,       // float32
};

extern "C" {
// Reads the preference named key (a Pascal string) as type t into *out;
// leaves *out unchanged on any error.
MgErr CfgGetDefault(int32 t, ConstPStr key, void *out);
}
