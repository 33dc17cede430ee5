// Shared by the preference store's source files (qbconfig.cpp reads,
// qbconfig_write.cpp writes) and their tests: the store's state, the names of
// the program and its preference files, and the seams the tests use.
#pragma once

#include <mutex>

#include "platform/qbconfig.h"
#include "platform/qbfile.h"

// CfgInit with the executable's file given as text: the file beside it is
// read in place of the one beside the real executable (null: FAppCStr finds
// the executable). Tests point the store at a folder of their own this way.
CfgDatabase CfgInitWithAppFile(int32 argc, char **argv, const char *appFile);

namespace cfgimpl {

// The built-in colour parser, the platform's default colour hook: "#rgb" ..
// "#rrrrggggbbbb", "rgb:r/g/b" and the colour names of its table (case and
// blanks ignored). Returns true and the 16-bit channels in rgb.
bool ParseColorText(const char *t, int32 len, uint32 rgb[3]);

// Every part of a key is shorter than this.
constexpr int32 kMaxKeyPart = 32;

// The user's preference file, to which writes go ("" when there is none),
// and whether this process has saved its ".bak" copy yet.
extern char gPrefFile[kFMaxPathText];
extern bool gBackupMade;

// Taken around every use of the database, the value buffers and the file.
// Recursive: the font services that a read calls may read preferences.
extern std::recursive_mutex gStoreLock;

// The program's base name: the last component of gAppFileName as it was
// invoked. Points into gAppFileName.
const char *ProgramBaseName(int32 *len);

// The preference file's base name: the lower-case program name and "rc",
// NUL-terminated into out (size bytes). False when it does not fit.
bool PrefFileBaseName(char *out, int32 size);

}  // namespace cfgimpl
