// The stand-in for the shell's temporary resource file: made exclusively
// under an unpredictable name, closed and deleted at exit.
#include "shell/tmprsrcfilestandin.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "exec/cleanup.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbhooks.h"

namespace {

RsrcFileRefnum gTmpFile = kNoRsrcFile;
FPath gTmpPath = nullptr;

constexpr uint32 kTmpFileType = FourCC("TEMP");
constexpr int32 kCreateAttempts = 16;

// "<temporary folder>/qbtr<16 random hexadecimal digits>.rsc" in text
// (textSize bytes). False when the folder does not fit or the system's
// random source fails: a guessable name is never used.
bool NewTmpName(char *text, size_t textSize) {
    char dir[kFMaxPathText];
    if (gPlatformHooks.tmpDir(dir, int32(sizeof dir)) != mgNoErr) return false;
    uint64 r = 0;
    if (fsys::Getrandom(&r, sizeof r, 0) != ssize_t(sizeof r)) return false;
    int n = snprintf(text, textSize, "%s/qbtr%016llx.rsc", dir, static_cast<unsigned long long>(r));
    return n > 0 && size_t(n) < textSize;
}

// Creates the file exclusively (never through a link) and opens it.
MgErr CreateTmpFile(FPath *pathOut, RsrcFileRefnum *ref) {
    for (int32 attempt = 0; attempt < kCreateAttempts; attempt++) {
        char text[kFMaxPathText + 32];
        if (!NewTmpName(text, sizeof text)) return mgErrArg;
        FPath path = nullptr;
        if (MgErr err = FTextToPath(text, int32(strlen(text)), &path)) return err;
        MgErr err = RCreateFile(path, 0, kAppCreator, kTmpFileType, 0600);
        if (err == mgErrDupPath) {
            FDisposePath(path);
            continue;
        }
        if (!err) err = ROpenFile(path, kRsrcOpenReadWrite, ref, nullptr, nullptr);
        if (err) {
            FRemove(path);
            FDisposePath(path);
            return err;
        }
        *pathOut = path;
        return mgNoErr;
    }
    return mgErrDupPath;
}

void CloseAtExit(intptr_t) {
    if (gTmpFile == kNoRsrcFile) return;
    RCloseFile(gTmpFile);
    gTmpFile = kNoRsrcFile;
    FRemove(gTmpPath);
    FDisposePath(gTmpPath);
    gTmpPath = nullptr;
}

}  // namespace

RsrcFileRefnum TmpQBRsrcFile(void) {
    if (gTmpFile != kNoRsrcFile) return gTmpFile;
    FPath path = nullptr;
    RsrcFileRefnum ref = kNoRsrcFile;
    if (CreateTmpFile(&path, &ref) != mgNoErr) return kNoRsrcFile;
    gTmpFile = ref;
    gTmpPath = path;
    CoreRTSetCleanupProc(nullptr, nullptr, CloseAtExit, 0, kCleanupOnExit);
    return gTmpFile;
}

void CloseTmpQBRsrcFile(void) {
    if (gTmpFile == kNoRsrcFile) return;
    CoreRTSetCleanupProc(nullptr, nullptr, CloseAtExit, 0, kCleanupRemove);
    CloseAtExit(0);
}

MgErr TmpQBRsrcFilePath(FPath path) {
    if (gTmpFile == kNoRsrcFile) return mgErrRsrcFileNotFound;
    return FPathCpy(path, gTmpPath);
}
