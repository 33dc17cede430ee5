// The records behind VI and application references, the application
// operations table and the helpers shared by the reference manager, the
// property engine and the asynchronous operations. Inside the server only.
#pragma once

#include "platform/cookie.h"
#include "platform/qbthread.h"
#include "server/viref.h"

struct QBAppObj;
struct VIRefObj;

// The ten operations of an application object, in table order.
enum AppOpSlot : int32 {
    kAppOpGetRefByName = 0,
    kAppOpGetRefByPath = 1,
    kAppOpReleaseVIRef = 2,
    kAppOpReserved = 3,
    kAppOpVIAttrVector = 4,
    kAppOpAppAttrVector = 5,
    kAppOpVIDoMethod = 6,
    kAppOpKillAsyncRef = 7,
    kAppOpReleaseAppRef = 8,
    kAppOpAppDoMethod = 9,
    kAppOpSlots = 10,
};

// The arguments of an operation; each slot reads the fields it needs.
struct AppOpArgs {
    QBAppObj *app = nullptr;
    QBAppRef appRef = 0;
    VIRefObj *viro = nullptr;
    ConstPStr name = nullptr;           // slot 0
    FPath path = nullptr;               // slot 1
    ConstTDPtr connTD = nullptr;        // slots 0, 1
    uint32 options = 0;                 // slots 0, 1
    PStr password = nullptr;            // slots 0, 1
    VIRefObj **outViro = nullptr;       // slots 0, 1
    int32 selector = 0;                 // slots 6, 9
    int32 count = 0;                    // slots 4, 5, 6, 9
    AttrVectorEntry *vector = nullptr;  // slots 4, 5, 6, 9
    uint32 flags = 0;                   // slots 4, 5, 6, 9: kVIRefLocal for local callers
    int32 *entryErr = nullptr;          // slots 4, 5
    int32 *position = nullptr;          // slots 4, 5
    PStr errText = nullptr;
    AsyncCompletion completion = nullptr;
    AsyncRef **outOp = nullptr;
    AsyncRef *op = nullptr;             // slot 7
    intptr_t value = 0;                 // slot 3: given and returned
};

typedef MgErr (*AppOpProc)(AppOpArgs &args);
typedef AppOpProc AppOpTable[kAppOpSlots];

// An application object: this application's is ThisApp.
struct QBAppObj {
    const AppOpProc *ops;  // kAppOpSlots procedures
    ConstPStr name;
    AsyncRef *asyncList;   // its outstanding operations
    uint32 flags;          // remote objects only
    uint32 conn;           // a remote application's connection (its cookie); 0 for this one
};

// A VI-reference object, one per live VIRef.
struct VIRefObj {
    QBAppObj *app;
    QBAppRef appRef;     // the application reference it was opened through
    VIRef cookie;
    uint32 flags;        // kVIRef... bits
    int32 reservation;   // kVIRef...Reservation
    int32 nativeCalls;   // native calls of it in progress
    UHandle vi;
    UHandle callDS;      // call data space while reserved for calling (native)
    UHandle pxCaller;    // proxy caller VI (non-native)
    UHandle pxCallerDS;
};

// The VI record's reference-flags bits (its load-flags word) used here.
constexpr uint32 kVIRefFlagPanelHeld = 0x400;   // a reference holds its front panel
constexpr uint32 kVIRefFlagServerOp = 0x800;    // a VI-server operation runs on it

extern QBAppObj gThisApp;
extern ThMutex gVIRefMutex;

// Runs slot of the object's application.
inline MgErr AppOp(QBAppObj *app, AppOpSlot slot, AppOpArgs &args) {
    args.app = app;
    return app->ops[slot](args);
}

// Whether a caller's flags make an operation on the application remote.
inline bool IsRemoteCall(const QBAppObj *app, uint32 flags) {
    return app == &gThisApp && !(flags & kVIRefLocal);
}

// The application object of appRef; null for 0, for kThisAppRef before the
// server started, and for a value that is no live cookie.
QBAppObj *ResolveQBAppRef(QBAppRef appRef);
// A new cookie of the application-reference jar naming app (a remote
// application object). Returns: the cookie; 0 when the jar is not made or
// memory runs out.
QBAppRef NewAppRefCookie(QBAppObj *app);
// Disposes of a cookie of the application-reference jar. Returns: true when
// it was a live cookie (never for kThisAppRef).
bool DisposeAppRefCookie(QBAppRef appRef);
// Makes a live cookie of the application-reference jar name app instead.
// Returns: false for a cookie that is not live (nothing changes).
bool SetAppRefCookieObj(QBAppRef appRef, QBAppObj *app);
// The reference object of ref; null for 0 and dead values.
VIRefObj *ResolveVIRef(VIRef ref);

// A new reference object for the VI under appRef's application, its cookie
// appended to the VI's reference list.
// Returns: mgNoErr and *out; mgErrMemFull when anything fails (nothing left).
MgErr NewVIRefObj(UHandle vi, QBAppRef appRef, VIRefObj **out);
// Takes the reference off its VI's list, disposes of its cookie, gives up
// the VI's panel when it was the last to hold it, and frees the object.
void ViroReleaseCore(VIRefObj *viro);

// Changes the reservation of a reference of this application.
// Returns: mgNoErr; kVIErrReservation (editing asked, or a native call
// running); kVIErrWrongVIType; kVIErrReservedForEditing; kVIErrNotIdle;
// kVIErrBroken; mgErrArg for a VI that needs recompiling before a proxy caller
// can call it; mgErrMemFull.
// The reservation changes only when everything succeeded.
MgErr ChangeVIRefReservation(VIRefObj *viro, int32 reservation);

// The VI whose operation is running: the cookie in the record's word.
VIRef VICurrentRef(UHandle vi);
void VISetCurrentRef(UHandle vi, VIRef ref);

// The native-call count of a reference, changed only under "gVIRefMutex":
// a call that may start enters (false for a released reference); its end
// leaves, and the end of the last native call of a released reference posts
// user event 22 for its destruction.
bool VIRefEnterNativeCall(VIRefObj *viro);
void VIRefLeaveNativeCall(VIRefObj *viro);
// VIRefLeaveNativeCall of the object behind ref, looked up within the same
// hold of the mutex (one acquisition per call's end, on compiled code's
// path). Returns: false, changing nothing, when ref does not resolve.
bool VIRefLeaveNativeCallOf(VIRef ref);

// The property engine of ThisApp (server/viprops.cpp, server/appprops.cpp).
MgErr ThisAppVIAttrVector(AppOpArgs &args);
MgErr ThisAppAppAttrVector(AppOpArgs &args);
// The method engine of ThisApp, slots 6 and 9 (server/methods.cpp).
MgErr ThisAppVIDoMethod(AppOpArgs &args);
MgErr ThisAppAppDoMethod(AppOpArgs &args);
// Slot 7 of ThisApp: aborts one of its operations (server/asyncref.cpp).
MgErr ThisAppKillAsyncRef(AppOpArgs &args);
// Slot 7 for a waiting "Run VI" (value1 1003): when its reference resolves,
// the operation is taken off app's list, its two cleanup procedures are
// removed, the VI's run is aborted and the record freed; otherwise only its
// completion is cleared. Returns: mgNoErr; mgErrGeneric (a broken invariant
// reported) for a record that holds another selector.
MgErr ThisAppKillRunVIWait(QBAppObj *app, AsyncRef *op);

// Loads the VI's panel when it is not loaded and marks it held by the
// reference (the VI's panel-held bit and the reference's holds-panel flag).
// Returns: mgNoErr; the load's error; mgErrMemFull when the VI has no panel
// after the load.
MgErr VIRefHoldPanel(VIRefObj *viro);

// Clears a Pascal-string error text buffer (null: nothing).
inline void ClearErrText(PStr text) {
    if (text) text[0] = 0;
}
