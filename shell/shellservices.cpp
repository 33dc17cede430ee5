// Stand-ins for the application shell's services that the platform managers
// use: the version text and the temporary folder.
#include "shellservices.h"

#include <cstdlib>
#include <cstring>

#include "qberrors.h"

uint8 gAppVersString[256] = {5, '5', '.', '0', '.', '1'};

extern "C" MgErr FTmpDirText(char *buf, int32 bufSize) {
    if (!buf || bufSize <= 0) return mgErrArg;
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    size_t len = strlen(dir);
    if (len >= size_t(bufSize)) {
        buf[0] = '\0';
        return mgErrArg;
    }
    memcpy(buf, dir, len + 1);
    return mgNoErr;
}
