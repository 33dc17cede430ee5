// The mutexes of the data-space transfer records: made and destroyed by
// compiled code through InitDisposeDCOOpDataFlags, named in the record by an
// id of one cookie jar, taken by SetDCOOpDataFlags and by DCOTransferGuard.
#include "exec/dcotransfer.h"

#include "exec/execsys.h"
#include "platform/cookie.h"
#include "platform/qberrors.h"

namespace {

// The jar of the records' mutexes (payload: the ThMutex). Made on first use;
// a function-local static, so two threads that make records at once agree on
// one jar.
MagicCookieJar MutexJar() {
    static MagicCookieJar jar = MCNewBigJar(int32(sizeof(ThMutex)));
    return jar;
}

}  // namespace

extern "C" ThMutex DCOTransferMutex(uint32 opRights) {
    if (!opRights) return nullptr;
    ThMutex m = nullptr;
    if (MCGetCookieInfo(MutexJar(), opRights, &m) != mgNoErr) return nullptr;
    return m;
}

extern "C" MgErr InitDisposeDCOOpDataFlags(DCOTransferRec *rec, int32 create) {
    if (!rec) return mgNoErr;
    MagicCookieJar jar = MutexJar();
    if (!create) {
        ThMutex m = nullptr;
        if (rec->opRights && MCDisposeCookie(jar, rec->opRights, &m) == mgNoErr) ThMutexDestroy(m);
        rec->opRights = 0;
        return mgNoErr;
    }
    if (!gThreadedApp) {
        rec->opRights = 0;
        return mgNoErr;
    }
    if (rec->opRights && MCIsACookie(jar, rec->opRights)) return mgNoErr;
    rec->opRights = 0;
    ThMutex m = nullptr;
    if (ThMutexCreate(&m, nullptr) != mgNoErr) return mgErrMemFull;
    const MagicCookie id = MCNewCookie(jar, &m);
    if (id == kNotACookie) {
        ThMutexDestroy(m);
        return mgErrMemFull;
    }
    rec->opRights = id;
    return mgNoErr;
}

extern "C" void SetDCOOpDataFlags(DCOTransferRec *rec, uint32 bits, int32 set) {
    if (!rec) return;
    DCOTransferGuard lock(rec);
    rec->flags = set ? (rec->flags | bits) : (rec->flags & ~bits);
}
