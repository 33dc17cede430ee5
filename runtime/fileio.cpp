// Reading and writing files of file refnums: the check of the bytes left in
// a file that comes before a long string or array is read from it.
#include "runtime/fileio.h"

#include "platform/qberrors.h"

extern "C" MgErr CheckEnoughBytesLeft(File file, int32 n) {
    int32 pos = 0, size = 0;
    if (MgErr err = FMTell(file, &pos)) return err;
    if (MgErr err = FGetEOF(file, &size)) return err;
    if (int64(size) - pos >= n) return mgNoErr;
    FMSeek(file, 0, fEnd);
    return mgErrEOF;
}
