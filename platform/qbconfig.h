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
// ".<program>rc" in the home folder, merged over "<program>rc" beside the
// executable (keys of the first win). Runs first of all the managers, before
// the memory manager exists. A later call starts the store afresh.
// Returns the database (null when no file held anything).
// Side effects: keeps the user's preference file name for the writes; a
// file named after "-pref" that cannot be used (missing, unreadable, no
// regular file, no preference in it) is named with the reason in a line on
// standard error, and the store goes on without it.
CfgDatabase CfgInit(int32 argc, char **argv);

// Reads the preference named key (a Pascal string; parts separated by ".")
// as type t into *out.
// Returns: mgNoErr; mgErrCfgBadType for a type outside 0..9;
// mgErrCfgTokenNotFound when the key is missing or its value empty;
// mgErrCfgParse when the text does not parse as the type; mgErrCfgAlloc when
// memory for the value cannot be had; mgErrArg for a null key or out.
// Side effects: *out is unchanged on any error (a handle may have been
// resized).
MgErr CfgGetDefault(int32 t, ConstPStr key, void *out);

// Writes the value (*value, of the form of type t) as the key's line of the
// user's preference file, replacing every earlier line of the key (appended
// when there was none). The new file replaces the old one whole and takes
// its permissions; the first rewrite of the run first saves the old file as
// "<file>.bak". Reads in this run keep returning what was loaded at start-up.
// Returns: mgNoErr; mgErrCfgBadType for a bad type; mgErrCfgAlloc when
// memory fails; mgErrArg when there is no preference file name;
// mgErrNotSupported for a font while the window layer cannot describe fonts;
// else the file manager's error.
// Side effects: on any failure the preference file is as it was and nothing
// is left beside it.
MgErr CfgWrite(int32 t, ConstPStr key, const void *value);
// Rewrites the user's preference file without the key's lines; t is not
// used.
// Returns: as CfgWrite (mgNoErr also when the key had no line).
MgErr CfgRemove(int32 t, ConstPStr key);
}
