// Preferences: typed settings read by key from the preference files (X
// resource syntax) and written back to the user's preference file. Callers
// keep their own defaults and keep them when a read fails.
#pragma once

#include "platform/manager.h"

// The value types of preferences and the form each is read into. Reads and
// writes take a pointer to a variable of that form.
enum CfgType : int32 {
    cfgTypeColor = 0,       // int32 0x00RRGGBB, 0x1000000 transparent
    cfgTypeRect = 1,        // Rect
    cfgTypeString = 2,      // AZ handle holding a Pascal string
    cfgTypeBool = 3,        // int32 1 or 0
    cfgTypeInt = 4,         // int32
    cfgTypePath = 5,        // FPath handle
    cfgTypePathList = 6,    // HObjList of FPath handles
    cfgTypeFont = 7,        // int32 font number
    cfgTypeStringList = 8,  // CPStrHandle (AZ)
    cfgTypeFloat = 9,       // float32
};

// The colour value that means transparent.
constexpr int32 kCfgTransparent = 0x1000000;

// The store's X resource database (an XrmDatabase); null when no preference
// file held anything.
typedef void *CfgDatabase;

extern "C" {
// Opens the store: the file named after "-pref" in argv, else the file
// ".<program>rc" in the home folder merged over "<program>rc" beside the
// executable. Runs first of all the managers, before the memory manager
// exists. A later call starts the store afresh.
CfgDatabase CfgInit(int32 argc, char **argv);

// Reads the preference named key (a Pascal string; parts separated by ".")
// as type t into *out. Returns 0; 19 for a type outside 0..9; 20 when the key
// is missing or its value empty; 21 when the text does not parse as the
// type; 22 when memory for the value cannot be had; 1 for a null key or out.
// *out is unchanged on any error (a handle may have been resized).
MgErr CfgGetDefault(int32 t, ConstPStr key, void *out);

// Writes the value (*value, of the form of type t) as the key's line of the
// user's preference file, replacing every earlier line of the key. Reads in
// this run keep returning what was loaded at start-up. Returns 0; 19 for a
// bad type; 22 when memory fails; 1 when there is no preference file name;
// 53 for a font while the window layer cannot describe fonts; else the file
// manager's error, the file then being left as it was.
MgErr CfgWrite(int32 t, ConstPStr key, const void *value);
// Rewrites the user's preference file without the key's lines; t is not used.
MgErr CfgRemove(int32 t, ConstPStr key);
}
