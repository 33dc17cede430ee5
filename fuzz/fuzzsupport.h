// What the fuzz targets share: the platform's start-up, and arbitrary bytes
// opened as a resource file in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbstartup.h"

// Ends the run when a step of a target's start-up (named by what) failed:
// without it no input could be read.
inline void FuzzRequire(MgErr err, const char *what) {
    if (err) {
        fprintf(stderr, "%s failed with error %d\n", what, int(err));
        abort();
    }
}

// Starts the platform up to level through the program's start-up; a failure
// ends the run. The preference file is named empty, so that no preference
// file of the user's changes what a run does.
inline void FuzzStartUp(PlatformLevel level) {
    char program[] = "quarbit", pref[] = "-pref", none[] = "";
    char *argv[] = {program, pref, none, nullptr};
    FuzzRequire(PlatformStartUp(3, argv, level, nullptr, nullptr), "platform start-up");
}

// Opens a copy of the bytes as a read-only resource file held in memory.
// Returns the open file, which the caller closes; kNoRsrcFile when the copy
// cannot be made or does not open as a resource file (the copy is then freed).
inline RsrcFileRefnum FuzzOpenImage(const uint8_t *data, size_t size) {
    UHandle image = AZNewHandle(int32(size));
    if (!image) return kNoRsrcFile;
    if (size) memcpy(*image, data, size);
    RsrcFileRefnum ref = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return kNoRsrcFile;
    }
    return ref;
}
