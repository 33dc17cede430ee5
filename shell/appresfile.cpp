// The program's own resource file (see shell/appresfile.h).
#include "shell/appresfile.h"

#include "platform/qberrors.h"
#include "platform/qbpath.h"

extern "C" MgErr AppOpenProgramResFile(RsrcFileRefnum *app) {
    *app = kNoRsrcFile;
    FPath path = FEmptyPath(nullptr);
    MgErr err = path ? FAppName(path) : mgErrMemFull;
    if (!err) err = ROpenAppResFile(path, kRsrcOpenReadOnly, app);
    if (path) FDisposePath(path);
    // Reset again after a failure, so a caller that compares *app with kNoRsrcFile never closes a
    // file that did not open.
    if (err) *app = kNoRsrcFile;
    return err;
}
