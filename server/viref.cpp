// VI and application references: the jars, ThisApp and its operations
// table, opening and releasing references, the entry points with their
// remote-access guards (see server/viref.h).
#include "server/viref.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "exec/virecord.h"
#include "loader/loader.h"
#include "loader/vifind.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "server/access.h"
#include "server/asyncref.h"
#include "server/classtable.h"
#include "server/proxycaller.h"
#include "server/viref_internal.h"
#include "shell/appmain.h"
#include "shell/shellservices.h"
#include "shell/appsettings.h"
#include "exec/runstate.h"
#include "loader/reentrant.h"
#include "types/datamgr.h"
#include "types/lists.h"
#include "types/tdcompare.h"

namespace {

// Both jar pointers are atomic because the refnum tests may read them on any thread. Null means
// the server has not been started.
std::atomic<MagicCookieJar> gVIRefJar{nullptr};
std::atomic<MagicCookieJar> gAppRefJar{nullptr};
// The element size given to each generic-list call on a VI's reference list. The lists hold
// cookies, not object pointers, so an entry has to be resolved before use.
constexpr int32 kCookieSize = int32(sizeof(VIRef));

MgErr ThisAppGetRefByName(AppOpArgs &a);
MgErr ThisAppGetRefByPath(AppOpArgs &a);
MgErr ThisAppReleaseVIRef(AppOpArgs &a);
// Does nothing and succeeds, so that slot 3 of the table below still holds a procedure that can be
// called.
MgErr ThisAppReserved(AppOpArgs &) { return mgNoErr; }
MgErr ThisAppReleaseAppRef(AppOpArgs &) { return mgNoErr; }

// ThisApp's operations, by slot.
constexpr AppOpTable kThisAppOps = {
    ThisAppGetRefByName,  ThisAppGetRefByPath,     ThisAppReleaseVIRef, ThisAppReserved,      ThisAppVIAttrVector,
    ThisAppAppAttrVector, ThisAppVIDoMethod,       ThisAppKillAsyncRef, ThisAppReleaseAppRef, ThisAppAppDoMethod,
};
static_assert(sizeof kThisAppOps / sizeof kThisAppOps[0] == kAppOpSlots);

// A Pascal string: the leading byte 7 is the length of the seven characters after it.
const uint8 kThisAppName[] = "\x07ThisApp";

GenericList RefList(UHandle vi) { return reinterpret_cast<GenericList>(VIRec(vi)->viRefs.get()); }

// The live reference objects of the VI, in list order.
std::vector<VIRefObj *> RefsOf(UHandle vi) {
    // Cookies that no longer resolve are left out, so the result can be shorter than the list.
    // Neither this function nor ResolveVIRef takes gVIRefMutex, which lets callers run it with the
    // mutex held.
    std::vector<VIRefObj *> refs;
    GenericList list = vi ? RefList(vi) : nullptr;
    const int32 n = list ? GenericListNElts(list, kCookieSize) : 0;
    for (int32 i = 0; i < n; i++) {
        VIRef cookie = 0;
        GenericListRetrieveElt(list, &cookie, kCookieSize, i);
        if (VIRefObj *viro = ResolveVIRef(cookie)) refs.push_back(viro);
    }
    return refs;
}

// Copies the password's bytes nowhere and clears them once the open ends.
struct PasswordWipe {
    // May be null. Otherwise it is a Pascal string in the caller's own buffer, which must stay
    // writable until the guard goes out of scope.
    PStr password;
    ~PasswordWipe() {
        // The length byte is cleared along with the characters: a password of 5 characters has 6
        // bytes zeroed.
        if (password) memset(password, 0, size_t(password[0]) + 1);
    }
};

// An open counts as remote unless the caller declares itself local. Options 0x0100 (native alone)
// are remote, while 0x0300 (native and local) are not.
bool IsRemoteOpen(uint32 options) { return !(options & kVIRefLocal); }

// Steps 1 to 4 of every open of this application: the kind, the object,
// the type check and the reservation for calling.
MgErr CommonOpen(UHandle vi, AppOpArgs &a) {
    // Controls and global VIs may be opened too, but ChangeVIRefReservation accepts standard VIs
    // alone, so opening one of them with a connector pane still fails.
    const int32 kind = VIGetKind(vi);
    if (kind != kVIKindStandard && kind != kVIKindCustomControl && kind != kVIKindGlobal) return kVIErrWrongVIType;
    VIRefObj *viro = nullptr;
    if (MgErr err = NewVIRefObj(vi, kThisAppRef, &viro)) return err;
    {
        ThMutexGuard guard(gVIRefMutex);
        // The mask stops a caller from setting the internal state bits: options 0x10200 add only
        // 0x0200, so a new reference cannot start out as released.
        viro->flags |= a.options & kVIRefOptionMask;
    }
    MgErr err = mgNoErr;
    if (a.connTD) {
        UHandle cptm = VIRec(vi)->connTypeMap.get();
        // The handle must hold at least 4 bytes before TDSize may read the descriptor's header.
        // The size found there must then fit in the handle, or the comparison would run past its
        // end.
        const bool paneOK = cptm && AZGetHandleSize(cptm) >= 4 && TDSize(*cptm) >= 4 &&
                            TDSize(*cptm) <= AZGetHandleSize(cptm);
        if (!paneOK || CompareTDVIRefFunction(a.connTD, *cptm) != 0) {
            err = kVIErrTypeMismatch;
        } else {
            {
                ThMutexGuard guard(gVIRefMutex);
                viro->flags |= kVIRefTyped;
            }
            // Only an open that gives a connector pane reserves the VI. An untyped reference keeps
            // kVIRefNoReservation.
            err = ChangeVIRefReservation(viro, kVIRefReservedForCalling);
        }
    }
    if (err) {
        // From here the object has a cookie and a place in the VI's list, so a failed open is
        // undone by the ordinary release operation, which removes both and drops any reservation.
        AppOpArgs release;
        release.viro = viro;
        AppOp(&gThisApp, kAppOpReleaseVIRef, release);
        return err;
    }
    *a.outViro = viro;
    return mgNoErr;
}

MgErr ThisAppGetRefByName(AppOpArgs &a) {
    UHandle vi = FindVIByName(a.name);
    if (!vi) return kVIErrNotInMemory;
    // The access check uses the path of the VI found in memory, since the caller gave only a name.
    if (IsRemoteOpen(a.options) && !QBSViAccessAllowed(a.name, VIGetPath(vi))) return kVIErrAccessDenied;
    return CommonOpen(vi, a);
}

MgErr ThisAppGetRefByPath(AppOpArgs &a) {
    uint8 name[256];
    if (MgErr err = FNamePtr(a.path, name)) return err;
    // The path checked is the path loaded: one normalised copy serves both,
    // so that no "..", "." or repeated separator can make the exported-VI
    // check and the loader see two different files.
    FPath path = a.path;
    if (MgErr err = FPathToPath(&path)) return err;
    // Frees the path copy on each return below, early errors included.
    struct PathGuard {
        FPath p;
        ~PathGuard() { FDisposePath(p); }
    } guard{path};
    if (!FIsAbsPath(path)) return mgErrArg;
    if (MgErr err = FNormalizePath(path)) return err;
    if (!FIsAbsPath(path)) return mgErrArg;  // it climbed above its root
    const bool remote = IsRemoteOpen(a.options);
    if (remote && !QBSViAccessAllowed(name, path)) return kVIErrAccessDenied;

    UHandle vi = FindVIByName(name);
    bool loaded = false;
    if (vi) {
        // A VI of that name already in memory may come from elsewhere: a
        // remote caller reaches it only when its own path is exported too.
        if (remote && !QBSViAccessAllowed(name, VIGetPath(vi))) return kVIErrAccessDenied;
    } else {
        // The file is checked before the loader is called. A failure of either is reported as
        // mgErrFileNotFound.
        if (CheckVIPath(path, kVIAnyKind) != mgNoErr) return mgErrFileNotFound;
        if (!GetInstHandle(name, path, &vi, 0) || !vi) return mgErrFileNotFound;
        // Remembers that this call brought the VI into memory. A VI that was there before must not
        // be closed because this open failed.
        loaded = true;
    }
    MgErr err = CommonOpen(vi, a);
    // For example, a connector pane mismatch after a load would otherwise leave a VI in memory
    // that no reference names. The close is posted as an event and not done here.
    if (err && loaded) PostUserEvent(kRootWindow, kUEvtCloseVI, reinterpret_cast<intptr_t>(vi), 0, 0, 0, 0, 0, 0);
    return err;
}

MgErr ThisAppReleaseVIRef(AppOpArgs &a) {
    VIRefObj *viro = a.viro;
    if (!viro) return kVIErrRefInvalid;
    // The reservation is dropped first, while the object still holds the data space and flags that
    // this needs.
    ChangeVIRefReservation(viro, kVIRefNoReservation);
    // Abort the operations of this reference; each abort may take its
    // operation off the list, so the list is copied first.
    std::vector<uint32> ops;
    // Operations are matched by the reference's cookie and remembered by their own cookies, so the
    // second loop does not follow links of a list that is changing.
    for (AsyncRef *op = viro->app->asyncList; op; op = op->next)
        if (op->viRef == viro->cookie) ops.push_back(op->cookie);
    for (uint32 op : ops) KillQBObjAsyncRef(op);
    // ViroReleaseCore frees the object, so the VI handle is saved before that call for the test
    // after it.
    UHandle vi = viro->vi;
    ViroReleaseCore(viro);
    if (vi && OnTestSet(vi) && IsPurgeable(vi))
        PostUserEvent(kRootWindow, kUEvtCloseVI, reinterpret_cast<intptr_t>(vi), 0, 0, 0, 0, 0, 0);
    return mgNoErr;
}


// Runs slot 0 or 1 for an entry point; named tells whether the name or
// path to open is there (mgErrArg when not). The password is wiped when the
// open ends, whatever its outcome.
MgErr GetRef(QBAppRef appRef, AppOpSlot slot, bool named, AppOpArgs &a, VIRef *ref, PStr errText) {
    uint8 localText[256];
    // The operation gets a usable text buffer even when the caller wants no error text, and the
    // buffer starts as an empty string.
    a.errText = errText ? errText : localText;
    a.errText[0] = 0;
    // Made before the arguments are checked, so that an open refused for a bad argument or
    // application reference clears the password too.
    PasswordWipe wipe{a.password};
    if (ref) *ref = 0;
    if (!ref || !named) return mgErrArg;
    QBAppObj *app = ResolveQBAppRef(appRef);
    if (!app) return kVIErrAppRefInvalid;
    VIRefObj *viro = nullptr;
    a.appRef = appRef;
    a.outViro = &viro;
    MgErr err = AppOp(app, slot, a);
    // Callers get the cookie and not the object pointer. An open that is still pending or has
    // failed leaves *ref at 0.
    if (err == mgNoErr && viro) *ref = viro->cookie;
    return err;
}

// The argument record of the entries that open a reference, but for the
// name or path.
AppOpArgs OpenArgs(ConstTDPtr connTD, uint32 options, PStr password, AsyncCompletion completion, AsyncRef **op) {
    AppOpArgs a;
    a.connTD = connTD;
    a.options = options;
    a.password = password;
    a.completion = completion;
    a.outOp = op;
    return a;
}

// The argument record of the property-vector and method entries, but for
// the object and the selector.
AppOpArgs VectorArgs(int32 count, AttrVectorEntry *vector, uint32 flags, PStr errText, AsyncCompletion completion,
                     AsyncRef **op) {
    AppOpArgs a;
    a.count = count;
    a.vector = vector;
    a.flags = flags;
    a.errText = errText;
    a.completion = completion;
    a.outOp = op;
    return a;
}

// The frame of the property-vector entries: entryErr and position (either
// may be null) start at 0, run(entryErr, position) makes the request, and a
// request that failed, and is not going on, leaves the entries from the
// failing one on at their defaults.
template <class Run>
MgErr AttrVectorFrame(int32 cls, int32 count, AttrVectorEntry *vector, int32 *entryErr, int32 *position,
                      PStr errText, Run run) {
    ClearErrText(errText);
    int32 localErr = 0, localPos = 0;
    // Null outputs are pointed at locals, so run and the test after it can use both pointers
    // without checking them.
    if (!entryErr) entryErr = &localErr;
    if (!position) position = &localPos;
    *entryErr = *position = 0;
    const MgErr err = run(entryErr, position);
    // The position is 1-based: if entry 3 of 5 failed, the reset starts at index 2 and covers the
    // last three. Position 0 means that no entry was reached, so the reset starts at index 0. A
    // pending request is skipped because its storage may still be filled.
    if (err != mgErrNetInProgress && (err || *entryErr))
        ResetVectToDefault(vector, *position > 0 ? *position - 1 : 0, count, -1, cls);
    return err;
}

// The reference, unless it does not resolve or is being released.
VIRefObj *UsableVIRef(VIRef ref) {
    // The lookup and the test of the released flag share one hold of the mutex, so a release
    // cannot fall between them.
    ThMutexGuard guard(gVIRefMutex);
    VIRefObj *viro = ResolveVIRef(ref);
    return viro && !(viro->flags & kVIRefReleased) ? viro : nullptr;
}

const QBPropRow *PropRow(int32 cls, int32 id) { return QBPropPtr(cls, id); }

int32 PropFlags(int32 cls, int32 id) {
    const QBPropRow *row = PropRow(cls, id);
    // An unknown property has no flags, so it is not refused by the remote guard and is left for
    // the operation to answer. MethFlags does the same for methods.
    return row ? row->flags : 0;
}
int32 MethFlags(int32 cls, int32 selector) {
    const QBMethRow *row = QBMethPtr(cls, selector);
    return row ? row->flags : 0;
}

// One property through slot 4, with the guard of the single-attribute entry
// points.
MgErr OneVIAttribute(VIRef ref, int32 mode, int32 id, void *value, uint32 flags, PStr errText) {
    ClearErrText(errText);
    VIRefObj *viro = UsableVIRef(ref);
    if (!viro) return kVIErrRefInvalid;
    // A remote caller needs both the general setting and a property that is not marked as refused
    // to remote callers. Local callers skip both tests.
    if (IsRemoteCall(viro->app, flags) &&
        (!gQBConfigSettings.viPropertiesEnabled || (PropFlags(kQBClassVI, id) & kQBFlagRemoteRefused))) {
        DBPrintf(mode == 0 ? "A remote app tried to set a VI property (which is forbidden)!!"
                           : "A remote app tried to get a VI property (which is forbidden)!!");
        return kVIErrAccessDenied;
    }
    // The single property travels as a vector of one entry. No completion procedure or operation
    // pointer is passed, unlike in the vector entry points.
    AttrVectorEntry entry{mode, id, value};
    int32 entryErr = 0, position = 0;
    AppOpArgs a = VectorArgs(1, &entry, flags, errText, nullptr, nullptr);
    a.viro = viro;
    a.entryErr = &entryErr;
    a.position = &position;
    MgErr err = AppOp(viro->app, kAppOpVIAttrVector, a);
    // An error of the whole request comes before the error of the entry.
    return err ? err : entryErr;
}

}  // namespace

// The one application object that kThisAppRef resolves to. It is static and has no cookie in the
// application jar.
QBAppObj gThisApp = {kThisAppOps, kThisAppName, nullptr, 0, 0};
ThMutex gVIRefMutex = nullptr;

// ---- Start and end ----

extern "C" MgErr InitAppServer(void) {
    // The VI-reference jar doubles as the sign that the server is started, so a second call
    // returns here.
    if (gVIRefJar.load()) return mgNoErr;
    MagicCookieJar refs = MCNewJar();
    MagicCookieJar apps = refs ? MCNewJar() : nullptr;
    ThMutex mutex = nullptr;
    // The mutex comes last in this chain, so a failure at any step leaves only the jars to dispose
    // of.
    if (!apps || InitAsyncRefJar() != mgNoErr || ThMutexCreate(&mutex, "gVIRefMutex") != mgNoErr) {
        MCDisposeJar(apps);
        MCDisposeJar(refs);
        return mgErrMemFull;
    }
    gVIRefMutex = mutex;
    gAppRefJar.store(apps);
    // Stored last: code that sees this jar can rely on the mutex and the application jar being in
    // place already.
    gVIRefJar.store(refs);
    return mgNoErr;
}

extern "C" void AppServerShutDown(void) {
    MagicCookieJar jar = gVIRefJar.load();
    if (!jar) return;
    UHandle cookies = nullptr;
    if (MCGetCookieList(jar, &cookies) != mgNoErr || !cookies) return;
    // The handle holds an int32 count followed directly by that many cookies.
    const int32 n = *reinterpret_cast<int32 *>(*cookies);
    std::vector<VIRef> refs(size_t(n > 0 ? n : 0));
    if (n > 0) memcpy(refs.data(), *cookies + sizeof(int32), refs.size() * sizeof(VIRef));
    AZDisposeHandle(cookies);
    // The loop runs over a copy because each release can remove a cookie from the jar. A reference
    // with a native call still running is only marked released here.
    for (VIRef ref : refs) VIRefRelease(ref);
}

// ---- Application-reference cookies of remote applications ----

QBAppRef NewAppRefCookie(QBAppObj *app) {
    MagicCookieJar jar = gAppRefJar.load();
    // The jar stores the object pointer itself, hence the address of app. A result of 0 means that
    // no cookie was made.
    return jar && app ? MCNewCookie(jar, &app) : 0;
}

bool DisposeAppRefCookie(QBAppRef appRef) {
    MagicCookieJar jar = gAppRefJar.load();
    // kThisAppRef is a constant and not a cookie, so it can never be disposed of here.
    return jar && appRef && appRef != kThisAppRef && MCDisposeCookie(jar, appRef, nullptr) == 0;
}

// Replaces the object behind an existing cookie, so the refnum callers hold stays the same.
// Storing null keeps the cookie in the jar but makes ResolveQBAppRef fail for it.
bool SetAppRefCookieObj(QBAppRef appRef, QBAppObj *app) {
    MagicCookieJar jar = gAppRefJar.load();
    UPtr info = nullptr;
    if (!jar || !appRef || MCGetCookieInfoPtr(jar, appRef, &info) != 0 || !info) return false;
    memcpy(info, &app, sizeof app);
    return true;
}

// ---- Resolution and tests ----

QBAppObj *ResolveQBAppRef(QBAppRef appRef) {
    if (appRef == 0) return nullptr;
    // The constant reference resolves only once InitAppServer has stored the VI-reference jar.
    if (appRef == kThisAppRef) return gVIRefJar.load() ? &gThisApp : nullptr;
    QBAppObj *app = nullptr;
    if (MCGetCookieInfo(gAppRefJar.load(), appRef, &app) != mgNoErr || !app) {
        DBPrintf("ResolveQBAppRef: couldn't find 0x%lx in cookie jar", long(appRef));
        return nullptr;
    }
    return app;
}

VIRefObj *ResolveVIRef(VIRef ref) {
    // Zero is the ordinary "no reference" value and fails without a debug message, unlike an
    // unknown cookie.
    if (ref == 0) return nullptr;
    VIRefObj *viro = nullptr;
    if (MCGetCookieInfo(gVIRefJar.load(), ref, &viro) != mgNoErr || !viro) {
        DBPrintf("ResolveVIRef: couldn't find 0x%lx in cookie jar", long(ref));
        return nullptr;
    }
    return viro;
}

extern "C" bool QBAppRefIsARefNum(uint32 value) { return value && MCIsACookie(gAppRefJar.load(), value); }
extern "C" bool VIRefIsARefNum(uint32 value) { return value && MCIsACookie(gVIRefJar.load(), value); }
// The jar test comes first, so asking about an arbitrary number does not make ResolveVIRef print a
// debug message.
extern "C" bool VIRefIsAuthenticated(VIRef ref) { return VIRefIsARefNum(ref) && ResolveVIRef(ref); }

extern "C" bool VIHasReferences(UHandle vi, int32 *count) {
    GenericList list = vi ? RefList(vi) : nullptr;
    // This counts list entries, so a released reference still waiting for its last native call is
    // included.
    const int32 n = list ? GenericListNElts(list, kCookieSize) : 0;
    if (count) *count = n;
    return n > 0;
}

extern "C" bool VIHasRefsInXReservation(UHandle vi, int32 reservation) {
    const VIRef current = vi ? VICurrentRef(vi) : 0;
    ThMutexGuard guard(gVIRefMutex);
    // The reference whose operation is running on the VI is skipped. Otherwise its own reservation
    // would look like a conflict with another reference.
    for (VIRefObj *viro : RefsOf(vi))
        if (viro->cookie != current && viro->reservation == reservation) return true;
    return false;
}

extern "C" void DisposeVIRefList(UHandle vi) {
    VIRecord *rec = VIRec(vi);
    if (!rec) return;
    GenericList list = RefList(vi);
    if (list && GenericListNElts(list, kCookieSize) > 0)
        DBPrintf("DisposeVIRefList: %p still has %ld references", VIGetName(vi),
                 long(GenericListNElts(list, kCookieSize)));
    // Last opened first; each release takes its cookie off the list. A
    // cookie that does not resolve is dropped so that the loop ends.
    while (list && GenericListNElts(list, kCookieSize) > 0) {
        const int32 last = GenericListNElts(list, kCookieSize) - 1;
        VIRef cookie = 0;
        GenericListRetrieveElt(list, &cookie, kCookieSize, last);
        VIRefObj *viro = ResolveVIRef(cookie);
        if (!viro) {
            GenericListDelete(list, nullptr, kCookieSize, last);
            continue;
        }
        {
            ThMutexGuard guard(gVIRefMutex);
            // Marking the reference first makes UsableVIRef and VIRefEnterNativeCall refuse it
            // while it is being torn down.
            viro->flags |= kVIRefReleased;
        }
        AppOpArgs a;
        a.viro = viro;
        AppOp(viro->app, kAppOpReleaseVIRef, a);
        // The list is read again from the VI record because the release has just changed it.
        list = RefList(vi);
    }
    if (list) GenericListDispose(list);
    // Clearing the field keeps later calls from using the disposed list, since RefList then
    // returns null.
    VIRec(vi)->viRefs = nullptr;
}

// ---- Objects ----

VIRef VICurrentRef(UHandle vi) { return VIRec(vi) ? uint32(VIRec(vi)->curViRef) : 0; }
void VISetCurrentRef(UHandle vi, VIRef ref) {
    if (VIRec(vi)) VIRec(vi)->curViRef = ref;
}

MgErr NewVIRefObj(UHandle vi, QBAppRef appRef, VIRefObj **out) {
    *out = nullptr;
    QBAppObj *app = ResolveQBAppRef(appRef);
    if (!app || !vi) return mgErrMemFull;
    // The memory comes zeroed, which already means no flags, no reservation, no native calls and
    // no data space.
    VIRefObj *viro = reinterpret_cast<VIRefObj *>(AZNewPClr(int32(sizeof(VIRefObj))));
    if (!viro) return mgErrMemFull;
    viro->app = app;
    viro->appRef = appRef;
    viro->vi = vi;
    viro->cookie = MCNewCookie(gVIRefJar.load(), &viro);
    GenericList list = RefList(vi);
    bool made = false;
    if (viro->cookie && !list) {
        list = GenericListNew(4, kCookieSize);
        // Records that this call created the list, so a later failure removes it again but never
        // disposes of a list holding other references.
        made = list != nullptr;
        if (made) {
            VIRec(vi)->viRefs = reinterpret_cast<UHandle>(list);
            VISetCurrentRef(vi, 0);  // the word is meaningless until the first reference
        }
    }
    // The cookie is inserted at the end, which keeps the list in opening order. DisposeVIRefList
    // depends on that to release the last opened first.
    if (!viro->cookie || !list ||
        GenericListInsert(list, &viro->cookie, kCookieSize, 4, GenericListNElts(list, kCookieSize)) != mgNoErr) {
        if (made) {
            GenericListDispose(list);
            VIRec(vi)->viRefs = nullptr;
        }
        // The cookie goes before the object is freed, so it can never resolve to freed memory.
        if (viro->cookie) MCDisposeCookie(gVIRefJar.load(), viro->cookie, nullptr);
        AZDisposePtr(reinterpret_cast<UPtr>(viro));
        return mgErrMemFull;
    }
    *out = viro;
    return mgNoErr;
}

// Takes the reference out of the list and the jar, then frees it. The pointer is dead afterwards,
// and any reservation must have been dropped before.
void ViroReleaseCore(VIRefObj *viro) {
    UHandle vi = viro->vi;
    if (GenericList list = vi ? RefList(vi) : nullptr; !list || !GenericListSearchDelete(list, &viro->cookie, kCookieSize))
        DBPrintf("ViroReleaseCore: 0x%lx is not in its VI's reference list", long(viro->cookie));
    MCDisposeCookie(gVIRefJar.load(), viro->cookie, nullptr);
    if (vi && (VIGetLoadFlags(vi) & kVIRefFlagPanelHeld)) {
        ThMutexGuard guard(gVIRefMutex);
        bool another = false;
        // This reference has already left the list, so RefsOf yields only the others. The VI's
        // panel-held flag is cleared only when this reference held the panel and none of them
        // does.
        for (VIRefObj *other : RefsOf(vi)) another = another || (other->flags & kVIRefHoldsPanel);
        if ((viro->flags & kVIRefHoldsPanel) && !another)
            VISetLoadFlags(vi, VIGetLoadFlags(vi) & ~kVIRefFlagPanelHeld);
    }
    AZDisposePtr(reinterpret_cast<UPtr>(viro));
}

// ---- Reservations ----

MgErr ChangeVIRefReservation(VIRefObj *viro, int32 to) {
    UHandle vi = viro->vi;
    int32 from;
    {
        ThMutexGuard guard(gVIRefMutex);
        from = viro->reservation;
    }
    if (to == from) return mgNoErr;
    // An unsupported target is refused before anything is dropped, so the current reservation
    // survives. Editing can be left through this function but not entered.
    if (to != kVIRefNoReservation && to != kVIRefReservedForCalling) return kVIErrReservation;

    // Drop the reservation held now.
    if (from == kVIRefReservedForEditing) {
        ThMutexGuard guard(gVIRefMutex);
        viro->reservation = kVIRefNoReservation;
    } else if (from == kVIRefReservedForCalling) {
        UHandle callDS;
        bool native;
        {
            ThMutexGuard guard(gVIRefMutex);
            // A running native call uses the data space held here, so the reservation cannot be
            // dropped until the count is back at 0.
            if (viro->nativeCalls > 0) return kVIErrReservation;
            viro->reservation = kVIRefNoReservation;
            // The data space is detached under the mutex and handled through locals afterwards, so
            // the slower clean-up runs without holding the mutex.
            callDS = viro->callDS;
            viro->callDS = nullptr;
            native = (viro->flags & kVIRefNative) != 0;
        }
        // Only a reentrant VI got a data space of its own for this reference. Otherwise callDS is
        // the VI's own one and must not be disposed of.
        const bool clone = callDS && (VIGetFlags(vi) & kVIFlagReentrant);
        if (native) {
            if (clone) DisposeParallelDS(callDS, 0);
        } else {
            // A call still out keeps the clone it runs in until it ends.
            PxCallerUnreserve(viro, clone);
        }
        // Balances the Reserve call made when the reservation was taken.
        Unreserve(vi);
    }
    if (to == kVIRefNoReservation) return mgNoErr;

    // Reserve for calling.
    if (VIGetKind(vi) != kVIKindStandard) return kVIErrWrongVIType;
    // This reference's own editing reservation was dropped above, so only another reference can
    // cause this error.
    if (VIHasRefsInXReservation(vi, kVIRefReservedForEditing)) return kVIErrReservedForEditing;
    if (VIGetExecFlags(vi) & (kVIExecRunContinuously | kVIExecRetrieveMode | kVIExecNotReservableMode))
        return kVIErrNotIdle;
    const bool reentrant = (VIGetFlags(vi) & kVIFlagReentrant) != 0;
    if ((VIGetFlags(vi) & kVIFlagErrorMask) || VIExecState(vi) == kVIStateBad) return kVIErrBroken;
    // A running VI can be reserved only if it is reentrant, because the new reference then gets a
    // separate data space.
    if (VIExecState(vi) == kVIStateActive && !reentrant) return kVIErrNotIdle;
    bool native;
    {
        ThMutexGuard guard(gVIRefMutex);
        native = (viro->flags & kVIRefNative) != 0;
    }
    ClearVIEdit(vi, 0, 0);
    UHandle callDS = reentrant ? NewParallelDS(vi, 0) : VIGetOwnDS(vi);
    if (!callDS) return mgErrMemFull;
    // Other references call through a proxy caller of their own.
    if (!native) {
        if (MgErr err = PxCallerReserve(viro, callDS)) {
            // Only the clone made above is undone. Reserve has not been called yet, so there is
            // nothing to balance.
            if (reentrant) DisposeParallelDS(callDS, 0);
            return err;
        }
    }
    Reserve(vi);
    ThMutexGuard guard(gVIRefMutex);
    // The object shows the reservation only after each step that can fail has succeeded, so no
    // failed attempt leaves a half-filled reservation.
    viro->callDS = callDS;
    viro->reservation = kVIRefReservedForCalling;
    return mgNoErr;
}

// ---- Native calls ----

bool VIRefEnterNativeCall(VIRefObj *viro) {
    // The released test and the increment happen under one hold of the mutex. Either the release
    // sees this call in the count and waits for it, or the call is refused. Each true result must
    // be matched by one leave call.
    ThMutexGuard guard(gVIRefMutex);
    if (viro->flags & kVIRefReleased) return false;
    viro->nativeCalls++;
    return true;
}

namespace {

// Under "gVIRefMutex": ends one native call of viro. Returns the cookie of a
// released reference whose last call this was (its destruction is to be
// posted once the mutex is free), else 0.
VIRef DropNativeCall(VIRefObj *viro) {
    if (viro->nativeCalls > 0) viro->nativeCalls--;
    // With two calls running on a released reference, the first to end leaves the count at 1 and
    // returns 0. The second brings it to 0 and returns the cookie.
    return (viro->flags & kVIRefReleased) && viro->nativeCalls == 0 ? viro->cookie : 0;
}

void PostRefDestroy(VIRef post) {
    // The event carries the cookie and not the pointer, so a reference that is gone when the event
    // arrives simply fails to resolve.
    if (post) PostUserEvent(kRootWindow, kUEvtVIRefDestroy, intptr_t(post), 0, 0, 0, 0, 0, 0);
}

}  // namespace

void VIRefLeaveNativeCall(VIRefObj *viro) {
    VIRef post = 0;
    {
        ThMutexGuard guard(gVIRefMutex);
        post = DropNativeCall(viro);
    }
    PostRefDestroy(post);
}

// The variant for a caller that kept only the cookie. It returns false, with no count changed,
// when the reference no longer resolves.
bool VIRefLeaveNativeCallOf(VIRef ref) {
    VIRef post = 0;
    {
        ThMutexGuard guard(gVIRefMutex);
        VIRefObj *viro = ResolveVIRef(ref);
        if (!viro) return false;
        post = DropNativeCall(viro);
    }
    PostRefDestroy(post);
    return true;
}

// ---- Opening and closing ----

extern "C" MgErr VIRefGetByName(QBAppRef appRef, ConstPStr name, ConstTDPtr connTD, uint32 options, PStr password,
                                VIRef *ref, PStr errText, AsyncCompletion completion, AsyncRef **op) {
    AppOpArgs a = OpenArgs(connTD, options, password, completion, op);
    a.name = name;
    // Byte 0 of a Pascal string is its length, so this refuses an empty name as well as a null
    // one.
    return GetRef(appRef, kAppOpGetRefByName, name && name[0] != 0, a, ref, errText);
}

extern "C" MgErr VIRefGetByPath(QBAppRef appRef, FPath path, ConstTDPtr connTD, uint32 options, PStr password,
                                VIRef *ref, PStr errText, AsyncCompletion completion, AsyncRef **op) {
    AppOpArgs a = OpenArgs(connTD, options, password, completion, op);
    a.path = path;
    return GetRef(appRef, kAppOpGetRefByPath, FIsAPath(path), a, ref, errText);
}

extern "C" MgErr VIRefRelease(VIRef ref) {
    VIRefObj *viro;
    {
        // The released flag and the count are read and changed together, so
        // that a native call ending now cannot miss the release.
        ThMutexGuard guard(gVIRefMutex);
        viro = ResolveVIRef(ref);
        if (!viro || (viro->flags & kVIRefReleased)) return kVIErrRefInvalid;
        viro->flags |= kVIRefReleased;
        // The reference is closed for the caller, but its object stays until the last native call
        // ends and VIRefDestroyMessage runs.
        if (viro->nativeCalls > 0) return mgNoErr;
    }
    AppOpArgs a;
    // The mutex is free by now, which matters because the release operation takes it again itself.
    a.viro = viro;
    return AppOp(viro->app, kAppOpReleaseVIRef, a);
}

extern "C" void VIRefDestroyMessage(intptr_t ref) {
    VIRefObj *viro;
    {
        ThMutexGuard guard(gVIRefMutex);
        viro = ResolveVIRef(VIRef(ref));
        // The state is tested again because it may have changed since the event was posted. A
        // second event for the same reference finds no object and ends here.
        if (!viro || !(viro->flags & kVIRefReleased) || viro->nativeCalls > 0) return;
    }
    AppOpArgs a;
    a.viro = viro;
    AppOp(viro->app, kAppOpReleaseVIRef, a);
}

extern "C" MgErr QBAppRefRelease(QBAppRef appRef) {
    QBAppObj *app = ResolveQBAppRef(appRef);
    if (!app) return mgErrArg;
    AppOpArgs a;
    a.appRef = appRef;
    // For kThisAppRef this reaches an operation that only returns mgNoErr, so this application's
    // reference stays usable.
    return AppOp(app, kAppOpReleaseAppRef, a);
}

// ---- Properties and methods ----

extern "C" MgErr VIRefSetAttribute(VIRef ref, int32 id, void *value, uint32 flags, PStr errText) {
    return OneVIAttribute(ref, 0, id, value, flags, errText);
}

extern "C" MgErr VIRefGetAttribute(VIRef ref, int32 id, void *value, uint32 flags, PStr errText) {
    return OneVIAttribute(ref, 1, id, value, flags, errText);
}

extern "C" MgErr VIRefAttrVector(VIRef ref, int32 count, AttrVectorEntry *vector, uint32 flags, int32 *entryErr,
                                 int32 *position, PStr errText, AsyncCompletion completion, AsyncRef **op) {
    // The checks sit inside the lambda so that their errors also pass through AttrVectorFrame. An
    // invalid reference leaves the position at 0, and each get entry with storage is then reset to
    // its default.
    auto run = [&](int32 *err, int32 *pos) -> MgErr {
        VIRefObj *viro = UsableVIRef(ref);
        if (!viro) return kVIErrRefInvalid;
        if (IsRemoteCall(viro->app, flags) && !gQBConfigSettings.viPropertiesEnabled) {
            DBPrintf("A remote app tried to do a forbidden VI attrVector!!");
            return kVIErrAccessDenied;
        }
        AppOpArgs a = VectorArgs(count, vector, flags, errText, completion, op);
        a.viro = viro;
        a.entryErr = err;
        a.position = pos;
        return AppOp(viro->app, kAppOpVIAttrVector, a);
    };
    return AttrVectorFrame(kQBClassVI, count, vector, entryErr, position, errText, run);
}

extern "C" MgErr QBAppRefAttrVector(QBAppRef appRef, int32 count, AttrVectorEntry *vector, uint32 flags,
                                    int32 *entryErr, int32 *position, PStr errText, AsyncCompletion completion,
                                    AsyncRef **op) {
    // Arranged like the VI vector above, but with the application's own setting, so remote access
    // to the two kinds of property is switched separately.
    auto run = [&](int32 *err, int32 *pos) -> MgErr {
        QBAppObj *app = ResolveQBAppRef(appRef);
        if (!app) return kVIErrAppRefInvalid;
        if (IsRemoteCall(app, flags) && !gQBConfigSettings.appPropertiesEnabled) {
            DBPrintf("A remote app tried to do a forbidden app attrVector!!");
            return kVIErrAccessDenied;
        }
        AppOpArgs a = VectorArgs(count, vector, flags, errText, completion, op);
        a.appRef = appRef;
        a.entryErr = err;
        a.position = pos;
        return AppOp(app, kAppOpAppAttrVector, a);
    };
    return AttrVectorFrame(kQBClassApp, count, vector, entryErr, position, errText, run);
}

extern "C" MgErr VIRefDoMethod(VIRef ref, int32 selector, int32 count, AttrVectorEntry *vector, uint32 flags,
                               PStr errText, AsyncCompletion completion, AsyncRef **op) {
    ClearErrText(errText);
    VIRefObj *viro = UsableVIRef(ref);
    if (!viro) return kVIErrRefInvalid;
    if (IsRemoteCall(viro->app, flags)) {
        // Running a VI has its own setting. The other methods share the setting for VI properties,
        // so a site can allow property access and still refuse remote runs.
        const int32 enabled = selector == kVIMethodRunVI ? gQBConfigSettings.viCallsEnabled
                                                         : gQBConfigSettings.viPropertiesEnabled;
        if (!enabled || (MethFlags(kQBClassVI, selector) & kQBFlagRemoteRefused)) {
            DBPrintf("A remote app tried to do a forbidden call!!");
            return kVIErrAccessDenied;
        }
    }
    AppOpArgs a = VectorArgs(count, vector, flags, errText, completion, op);
    a.viro = viro;
    a.selector = selector;
    return AppOp(viro->app, kAppOpVIDoMethod, a);
}

extern "C" MgErr QBAppRefDoMethod(QBAppRef appRef, int32 selector, int32 count, AttrVectorEntry *vector,
                                  uint32 flags, PStr errText, AsyncCompletion completion, AsyncRef **op) {
    ClearErrText(errText);
    QBAppObj *app = ResolveQBAppRef(appRef);
    if (!app) return kVIErrAppRefInvalid;
    // The application's methods share one setting with its properties, and a method marked as
    // refused stays closed to remote callers even when that setting is on.
    if (IsRemoteCall(app, flags) &&
        (!gQBConfigSettings.appPropertiesEnabled || (MethFlags(kQBClassApp, selector) & kQBFlagRemoteRefused))) {
        DBPrintf("A remote app tried to do an app method (which is forbidden!!)");
        return kVIErrAccessDenied;
    }
    AppOpArgs a = VectorArgs(count, vector, flags, errText, completion, op);
    a.appRef = appRef;
    a.selector = selector;
    return AppOp(app, kAppOpAppDoMethod, a);
}

extern "C" void ResetVectToDefault(AttrVectorEntry *vector, int32 first, int32 count, int32 selector, int32 cls) {
    if (!vector) return;
    // A negative first starts at 0, and a first at or beyond count resets nothing.
    for (int32 i = first < 0 ? 0 : first; i < count; i++) {
        AttrVectorEntry &e = vector[i];
        // A set entry's storage is the caller's input and must not be overwritten. Entries without
        // storage have nothing to reset.
        if (e.mode == 0 || !e.storage) continue;
        // A property's type is found by the entry's id, a method parameter's by its index in the
        // vector. Method vectors must therefore keep their entries in parameter order.
        ConstTDPtr td = selector == -1 ? QBPropTdp(cls, e.id) : QBParmTdp(cls, selector, i);
        if (td) ResetToDefaultData(td, e.storage);
    }
}
