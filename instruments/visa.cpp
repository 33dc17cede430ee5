// The VISA layer (instruments/visa.h): its start and end, the search for the
// library and its table of entry points, the session records and their
// refnums, opening and closing sessions, and the exclusive use of a session.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exec/cleanup.h"
#include "exec/execatomic.h"
#include "exec/execrecords.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/visa_internal.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbmemory.h"
#include "runtime/omid.h"
#include "runtime/rtservices.h"
#include "shell/appmanagers.h"

#ifndef QB_VXIPNP_PLATFORM
#define QB_VXIPNP_PLATFORM "sun"
#endif

VisaLayer gVisa;

const char *const kVisaEntryNames[kVisaEntryCount] = {
#define QB_VISA_NAME(name, ret, params) #name,
    QB_VISA_ENTRY_POINTS(QB_VISA_NAME)
#undef QB_VISA_NAME
};

namespace {

constexpr char kLibName[] = "libvisa.so";
// The folder of the library below a VXIplug&play root: the platform's
// folder and its "bin".
constexpr char kLibFolder[] = QB_VXIPNP_PLATFORM "/bin";
constexpr char kDefaultRoot[] = "/opt/vxipnp";
// The class a resource manager's refnum gets in place of a refnum
// descriptor's id: kind 6 with this name.
constexpr char kRMClass[] = "Resource Manager";

// Clears the table and forgets the library (VISA mutex held).
void ForgetLibrary() {
    for (void *&entry : gVisa.entries) entry = nullptr;
    UnloadExternalLib(gVisa.lib);
    gVisa.lib = nullptr;
}

// The loader's "file not found" is the library's own status for it.
int32 LoadStatus(int32 err) { return err == mgErrFileNotFound ? kVisaErrLibraryNotFound : err; }

// Tries to load the library from each place in turn. Returns mgNoErr with
// gVisa.lib set, or the last place's error. The places that fail before
// one loads are the search's expected course and say nothing; when none
// loads, one debug line names the places tried and the loader's last
// message.
MgErr FindLibrary() {
    MgErr err = mgErrFileNotFound;
    std::string tried;
    uint8 message[256] = {0};
    auto attempt = [&](const std::string &path) {
        err = TryExternalLib(path.c_str(), &gVisa.lib, message);
        tried += (tried.empty() ? "" : ", ") + path;
        return err == mgNoErr;
    };
    if (attempt(kLibName)) return mgNoErr;
    if (const char *root = getenv("VXIPNPPATH"); root && *root)
        if (attempt(std::string(root) + "/" + kLibFolder + "/" + kLibName)) return mgNoErr;
    if (const char *dirs = getenv("LD_LIBRARY_PATH")) {
        // Each folder of the list in order; an empty entry names none.
        for (const char *at = dirs; *at;) {
            const char *end = strchr(at, ':');
            const size_t n = end ? size_t(end - at) : strlen(at);
            if (n > 0 && attempt(std::string(at, n) + "/" + kLibName)) return mgNoErr;
            if (!end) break;
            at = end + 1;
        }
    }
    if (attempt(std::string(kDefaultRoot) + "/" + kLibFolder + "/" + kLibName)) return mgNoErr;
    if (message[0])
        DBPrintf("No VISA library: tried %s; the last: %p", tried.c_str(), message);
    else
        DBPrintf("No VISA library: tried %s", tried.c_str());
    return err;
}

int32 Word(const void *p) {
    int32 v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Frees what a record owns and the record.
void FreeRecord(Sesn *s) {
    if (!s) return;
    if (s->name) AZDisposePtr(s->name);
    if (s->classId) AZDisposePtr(s->classId);
    if (s->iviNames) AZDisposePtr(reinterpret_cast<UPtr>(s->iviNames));
    DisposeUnitAccessRec(s->access);
    AZDisposePtr(reinterpret_cast<UPtr>(s));
}

// Makes a record and its refnum; classId is the record's from then on,
// whatever the outcome. Returns 0, or mgErrMemFull (nothing left made).
int32 NewRecord(ConstPStr name, uint8 *classId, uint32 session, uint32 *refnum) {
    Sesn *s = reinterpret_cast<Sesn *>(AZNewPClr(int32(sizeof(Sesn))));
    const int32 length = PStrLen(name);
    PStr copy = s ? AZNewPtr(length + 1) : nullptr;
    if (!s || !copy) {
        if (copy) AZDisposePtr(copy);
        if (s) AZDisposePtr(reinterpret_cast<UPtr>(s));
        if (classId) AZDisposePtr(classId);
        return mgErrMemFull;
    }
    copy[0] = uint8(length);
    if (length) memcpy(copy + 1, PStrBuf(name), size_t(length));
    s->name = copy;
    s->classId = classId;
    s->session = session;
    s->onBus = VisaNameOnBus(reinterpret_cast<const char *>(copy + 1), length);
    const MagicCookie cookie = MCNewCookie(gVisa.jar, &s);
    if (cookie == kNotACookie) {
        FreeRecord(s);
        return mgErrMemFull;
    }
    s->refnum = cookie;
    *refnum = cookie;
    return 0;
}

// Disposes of the refnum and its record (the library session stays).
void DisposeRecord(Sesn *s) {
    MCDisposeCookie(gVisa.jar, s->refnum, nullptr);
    FreeRecord(s);
}

// The clean-up procedure of a GPIB session opened by a VI.
void CloseAtStop(intptr_t refnum) { VisaClose(uint32(refnum)); }

// Whether the calling thread runs a clump, to whose top-level VI a clean-up
// procedure can be tied.
bool InClump() {
    EC *ec = GetCurrentEC();
    return ec && LoadRelaxed(ec->current) != nullptr;
}

// Reads a 16-bit attribute of the session. Returns its status (15 without
// viGetAttribute).
int32 Attribute16(uint32 session, ViAttr attribute, uint16 *value) {
    auto get = QB_VISA_FN(viGetAttribute);
    return get ? get(session, attribute, value) : mgErrRsrcNotFound;
}

}  // namespace

Sesn *VisaSesn(uint32 refnum) {
    if (!refnum || !gVisa.jar) return nullptr;
    Sesn *s = nullptr;
    if (MCGetCookieInfo(gVisa.jar, refnum, &s) != mgNoErr) return nullptr;
    return s;
}

bool VisaNameOnBus(const char *name, int32 length) {
    static const char kBus[] = "GPIB";
    if (length < 4) return false;
    for (int32 i = 0; i < 4; i++)
        if (toupper(static_cast<unsigned char>(name[i])) != kBus[i]) return false;
    return true;
}

extern "C" {

MgErr VisaInit(void) {
    int32 on = 0;
    if (CfgGetDefault(cfgTypeBool, "syncVisa"_ps, &on) != mgNoErr) on = 0;
    gVisa.sync.store(on ? 1 : 0);
    on = 0;
    if (CfgGetDefault(cfgTypeBool, "cleanupVisa"_ps, &on) != mgNoErr) on = 0;
    gVisa.cleanup.store(on ? 1 : 0);
    if (!gVisa.mutex && ThMutexCreate(&gVisa.mutex, nullptr) != mgNoErr) {
        gVisa.mutex = nullptr;
        return mgErrMemFull;
    }
    if (!gVisa.jar) gVisa.jar = MCNewJar();
    if (!gVisa.jar) {
        ThMutexDestroy(gVisa.mutex);
        gVisa.mutex = nullptr;
        return mgErrMemFull;
    }
    return mgNoErr;
}

int32 LoadVisaLib(void) {
    if (!gVisa.mutex) return kVisaErrSystem;
    ThMutexGuard hold(gVisa.mutex);
    if (gVisa.rmSession.load(std::memory_order_acquire)) return 0;
    if (MgErr err = FindLibrary()) return LoadStatus(err);
    for (int32 row = 0; row < kVisaEntryCount; row++)
        LoadExternalFunc(kVisaEntryNames[row], &gVisa.lib, &gVisa.entries[row]);
    if (!QB_VISA_FN(viReadAsync) || !QB_VISA_FN(viWriteAsync)) gVisa.sync.store(1);
    if (gVisa.sync.load()) DBPrintf("VISA Read/Write operations will be synchronous.");
    auto open = QB_VISA_FN(viOpenDefaultRM);
    ViSession rm = 0;
    const int32 status = open ? open(&rm) : mgErrRsrcNotFound;
    if (status < 0 || !open || !rm) {
        // Nothing stays loaded: the next VISA call loads again.
        ForgetLibrary();
        return LoadStatus(status ? status : kVisaErrSystem);
    }
    // A warning of the resource manager's still opens it: the library is
    // loaded and the call that loaded it goes on.
    gVisa.rmSession.store(rm, std::memory_order_release);
    return 0;
}

MgErr VUnInitVisa(void) {
    MgErr result = mgNoErr;
    ThMutex mutex = gVisa.mutex;
    if (mutex) ThMutexAcquire(mutex);
    const uint32 rm = gVisa.rmSession.load();
    auto close = QB_VISA_FN(viClose);
    UHandle list = nullptr;
    if (gVisa.jar) result = MCGetCookieList(gVisa.jar, &list);
    if (list) {
        const int32 count = Word(*list);
        for (int32 i = 0; i < count; i++) {
            uint32 refnum = 0;
            memcpy(&refnum, *list + sizeof(int32) * size_t(1 + i), sizeof refnum);
            Sesn *s = VisaSesn(refnum);
            if (!s) continue;
            if (rm) {
                VisaBusGuard bus(s->onBus);
                VisaStopPending(s);
                if (close) close(s->session);
            }
            DisposeRecord(s);
        }
        AZDisposeHandle(list);
    }
    if (rm) {
        if (close) close(rm);
        gVisa.rmSession.store(0);
    }
    ForgetLibrary();
    MCDisposeJar(gVisa.jar);
    gVisa.jar = nullptr;
    gVisa.mutex = nullptr;
    if (mutex) {
        ThMutexRelease(mutex);
        ThMutexDestroy(mutex);
    }
    return result;
}

int32 VNewSesn(ConstPStr name, const uint8 *omid, uint32 session, uint32 *refnum) {
    if (!refnum || !session) return mgErrArg;
    *refnum = 0;
    uint8 *classId = nullptr;
    if (omid) {
        classId = OMIdDup(omid);
        if (!classId) return mgErrMemFull;
    }
    return NewRecord(name, classId, session, refnum);
}

int32 VDisposeSesn(uint32 refnum) {
    Sesn *s = VisaSesn(refnum);
    if (!s) return mgErrArg;
    {
        VisaBusGuard bus(s->onBus);
        VisaStopPending(s);
    }
    DisposeRecord(s);
    return 0;
}

int32 VCookieToSesn(uint32 refnum, uint32 *session) {
    if (!refnum || !session) return mgErrArg;
    *session = 0;
    Sesn *s = VisaSesn(refnum);
    if (!s) return mgErrArg;
    *session = s->session;
    return 0;
}

int32 VNewRMSesn(uint32 *refnum) {
    if (!refnum) return mgErrArg;
    *refnum = 0;
    if (int32 err = VisaReady()) return err;
    auto open = QB_VISA_FN(viOpenDefaultRM);
    if (!open) return mgErrRsrcNotFound;
    ViSession rm = 0;
    const int32 status = open(&rm);
    if (status < 0) return status;
    // The class: an id of kind 6 named "Resource Manager".
    const int32 length = int32(sizeof kRMClass - 1);
    uint8 *classId = AZNewPClr(2 + 1 + length);
    if (classId) {
        classId[1] = 6;
        classId[2] = uint8(length);
        memcpy(classId + 3, kRMClass, size_t(length));
    }
    int32 err = classId ? NewRecord("RM"_ps, classId, rm, refnum) : int32(mgErrMemFull);
    if (err) {
        if (auto close = QB_VISA_FN(viClose)) close(rm);
    }
    return err;
}

int32 VGetAllOpenSessions(UHandle array) {
    if (!array) return mgErrArg;
    UHandle list = nullptr;
    if (MgErr err = MCGetCookieList(gVisa.jar, &list)) return err;
    const int32 count = Word(*list);
    int32 result = DSSetHandleSize(array, int32(sizeof(int32)) * (1 + count));
    if (!result) {
        memcpy(*array, &count, sizeof count);
        for (int32 i = 0; i < count; i++) {
            uint32 cookie = 0;
            memcpy(&cookie, *list + sizeof(int32) * size_t(1 + i), sizeof cookie);
            Sesn *s = VisaSesn(cookie);
            if (!s) {
                result = mgErrArg;
                break;
            }
            memcpy(*array + sizeof(int32) * size_t(1 + i), &s->refnum, sizeof(uint32));
        }
    }
    AZDisposeHandle(list);
    return result;
}

int32 VIsAVisaRefnum(uint32 value) { return value && MCIsACookie(gVisa.jar, value) ? 1 : 0; }

int32 VisaOpen(LStrHandle name, uint32 mode, uint32 timeout, ConstTDPtr td, uint32 *refnum) {
    if (refnum) *refnum = 0;
    if (int32 err = VisaReady()) return err;
    auto open = QB_VISA_FN(viOpen);
    if (!open) return mgErrRsrcNotFound;
    uint8 pname[256];
    int32 length = 0;
    if (name && *name) {
        length = (*name)->cnt;
        if (length < 0) length = 0;
        if (length > 255) length = 255;
        const int32 room = DSGetHandleSize(reinterpret_cast<UHandle>(name)) - int32(sizeof(int32));
        if (length > room) length = room > 0 ? room : 0;
        if (length) memcpy(pname + 1, (*name)->str, size_t(length));
    }
    pname[0] = uint8(length);
    char cname[256];
    memcpy(cname, pname + 1, size_t(length));
    cname[length] = 0;
    VisaBusGuard bus(VisaNameOnBus(cname, length));
    ViSession session = 0;
    const int32 status = open(gVisa.rmSession.load(), cname, mode, timeout, &session);
    if (status < 0) return status;
    uint32 made = 0;
    if (int32 err = VNewSesn(pname, td ? OMGetOMIdFromTDPtr(td) : nullptr, session, refnum ? &made : nullptr)) {
        // A session nobody could reach: closed again.
        if (auto close = QB_VISA_FN(viClose)) close(session);
        return err;
    }
    if (refnum) *refnum = made;
    if (status > 0) return status;
    Sesn *s = VisaSesn(made);
    uint16 type = 0, number = 0;
    if (int32 st = Attribute16(session, VI_ATTR_INTF_TYPE, &type)) return st;
    if (type != VI_INTF_GPIB && type != VI_INTF_GPIB_VXI) return 0;
    const ViAttr which = type == VI_INTF_GPIB ? VI_ATTR_INTF_NUM : VI_ATTR_INTF_PARENT_NUM;
    if (int32 st = Attribute16(session, which, &number)) return st;
    if (s) s->flags = (s->flags & ~(0xFFu << kSesnBoardShift)) | kSesnGPIB | (uint32(number & 0xFF) << kSesnBoardShift);
    // A VI's GPIB session is closed when its top-level VI stops; a session
    // opened outside a clump has no VI to go with.
    if (gVisa.cleanup.load() && InClump()) RTSetCleanupProc(CloseAtStop, intptr_t(made), kCleanupOnStop);
    return 0;
}

int32 VisaClose(uint32 refnum) {
    if (int32 err = VisaReady()) return err;
    Sesn *s = VisaSesn(refnum);
    if (!s) return kVisaErrInvObject;
    int32 status;
    {
        VisaBusGuard bus(s->onBus);
        VisaStopPending(s);
        auto close = QB_VISA_FN(viClose);
        status = close ? close(s->session) : mgErrRsrcNotFound;
    }
    VDisposeSesn(refnum);
    return status;
}

int32 VisaIsGPIB(uint32 refnum, int32 *board) {
    if (board) *board = -1;
    if (int32 err = VisaReady()) return err;
    Sesn *s = VisaSesn(refnum);
    if (!s) return kVisaErrInvObject;
    if (board && (s->flags & kSesnGPIB)) *board = int32(s->flags >> kSesnBoardShift);
    return 0;
}

int32 VisaAccess(uint32 refnum, int32 *access, QE *qe, int32 op) {
    int32 result = kUnitGoOn;
    auto answer = [&](int32 err) {
        if (access) *access = result;
        return err;
    };
    if (int32 err = VisaReady()) return answer(err);
    Sesn *s = VisaSesn(refnum);
    if (!s) return answer(kVisaErrInvObject);
    int32 board = -1;
    VisaIsGPIB(refnum, &board);
    if (board >= 0) {
        if (op == kUnitRelease && s->jobId) {
            // The board's owner lets go with the session's transfer still
            // running: it is stopped, so that its string is free again.
            ThMutexGuard hold(gGPIBMutex);
            GPIBUnit *u = GPIBUnitAt(board);
            QE *owner = nullptr;
            if (u) {
                ThMutexGuard rights(u->access.unitRights);
                owner = u->access.owner;
            }
            if (u && owner == qe) VisaStopPending(s);
        }
        return GPIBUnitAccess(board, access, qe, op);
    }
    UnitAccessRec *rec = nullptr;
    {
        ThMutexGuard hold(gVisa.mutex);
        if (!s->access) s->access = AllocUnitAccessRec(kUnitAccessRecBaseSize, 5, -1, 1);
        rec = s->access;
    }
    if (!rec) return answer(mgErrMemFull);
    if (op == kUnitRelease && s->jobId) {
        QE *owner = nullptr;
        {
            ThMutexGuard rights(rec->unitRights);
            owner = rec->owner;
        }
        if (owner == qe) {
            VisaBusGuard bus(s->onBus);
            VisaStopPending(s);
        }
    }
    result = UnitAccess(rec, qe, op);
    return answer(0);
}

}  // extern "C"

void InstrInstallVisa() {
    AppManagers managers{};
    managers.visaInit = VisaInit;
    managers.unInitVisa = [] { VUnInitVisa(); };
    AppManagersSetHooks(managers);
    RTUpperServices upper{};
    upper.visaIsARefnum = [](uint32 value) { return VIsAVisaRefnum(value) != 0; };
    RTUpperSetHooks(upper);
}
