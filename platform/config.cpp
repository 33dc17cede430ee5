// The preference store. Until the preference files are read, no key is set:
// every read answers "Configuration token not found." and callers keep their
// own defaults.
#include "qbconfig.h"

#include "qberrors.h"

extern "C" MgErr CfgGetDefault(int32 t, ConstPStr key, void *out) {
    if (t < cfgTypeColor || t > cfgTypeFloat) return mgErrCfgBadType;
    if (!key || !out) return mgErrArg;
    return mgErrCfgTokenNotFound;
}
