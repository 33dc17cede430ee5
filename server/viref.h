// VI and application references: the refnums by which diagrams, external
// code and (later) the TCP server name this application and its VIs. Each
// reference resolves to an object of this manager; every operation on it goes
// through the ten procedures of its application object (ThisApp for this
// application), after the remote-access guards. Started by the application's
// start-up (InitAppServer) and stopped by the quit (AppServerShutDown).
// User-interface thread, but for the refnum tests (any thread) and the
// native-call count (execution threads, under "gVIRefMutex").
#pragma once

#include "platform/manager.h"
#include "platform/qbpath.h"
#include "types/typedesc.h"

typedef uint32 VIRef;
typedef uint32 QBAppRef;

// The application reference of this application.
constexpr QBAppRef kThisAppRef = 0xFFFFFFFFu;

// One entry of an attribute or method vector: mode 0 sets, any other mode
// gets (properties); the property number (unused for method parameters);
// the value's storage, laid out as the entry's type says, or null to skip
// the entry.
struct AttrVectorEntry {
    int32 mode;
    int32 id;
    void *storage;
};

// Flags of a VI reference: the low 16 bits are the open options.
enum : uint32 {
    kVIRefOptNoServerMark = 0x0001,  // the VI's server-operation bit is left alone
    kVIRefOptSecond = 0x0002,
    kVIRefOptionMask = 0xFFFF,
    kVIRefNative = 0x0100,          // calls run in this process as subVI calls
    kVIRefLocal = 0x0200,           // this process's own diagrams or code: no remote guard
    kVIRefReleased = 0x10000,       // closing: no further use
    kVIRefTyped = 0x20000,          // opened with a connector pane that matched
    kVIRefHoldsPanel = 0x80000,     // holds the VI's front panel
};

// Reservations of a VI reference (the "VIRef Reservation" enumeration).
enum : int32 {
    kVIRefNoReservation = 0,
    kVIRefReservedForEditing = 1,
    kVIRefReservedForCalling = 2,
};

// Error codes of the VI server.
enum : MgErr {
    kVIErrNotIdle = 1000,                // the VI's state does not allow it
    kVIErrBroken = 1003,                 // the VI cannot run
    kVIErrNotInMemory = 1004,            // "VI is not in memory."
    kVIErrAppRefInvalid = 1025,          // "Application Reference is invalid."
    kVIErrRefInvalid = 1026,             // "VI Reference is invalid."
    kVIErrReservation = 1027,            // cannot be reserved as requested
    kVIErrBadSelector = 1028,            // "Attribute selector is invalid."
    kVIErrReadOnly = 1029,               // "Attribute is read-only."
    kVIErrReservedForEditing = 1030,     // "VI Reference is already reserved for editing."
    kVIErrTypeMismatch = 1031,           // "VI Reference type does not match VI connector pane."
    kVIErrAccessDenied = 1032,           // "Server access denied."
    kVIErrWrongVIType = 1035,            // the operation does not apply to this kind of VI
    kVIErrBadMethod = 1036,              // "Method selector is invalid."
    kVIErrMissingParam = 1038,           // "Required parameter missing."
    kVIErrAborted = 1039,                // "VI was aborted."
    kVIErrUnsupported = 1043,            // the property or method is not supported here
    kVIErrNeedsReservation = 1044,       // a set that needs a reservation
};

// Error text buffers are Pascal strings of 256 bytes; every entry point that
// takes one clears it first (null: none wanted).
struct AsyncRef;
typedef void (*AsyncCompletion)(AsyncRef *op);

extern "C" {
// Makes both jars and "gVIRefMutex"; from then on kThisAppRef resolves.
// Returns: mgNoErr; mgErrMemFull when a jar or the mutex cannot be made
// (nothing is left made). A second start does nothing.
MgErr InitAppServer(void);
// Releases every live VI reference, then frees the jars and the mutex. The
// quit runs it before the VIs are closed.
void AppServerShutDown(void);

// True for a live cookie of the application-reference jar or of the
// VI-reference jar (0 never is one). Any thread.
bool QBAppRefIsARefNum(uint32 value);
bool VIRefIsARefNum(uint32 value);
// True when the reference resolves (even while it is being released).
bool VIRefIsAuthenticated(VIRef ref);

// True when the VI has open references; *count (when not null) gets their
// number.
bool VIHasReferences(UHandle vi, int32 *count);
// True when a reference of the VI other than the one whose operation runs
// on it holds that reservation.
bool VIHasRefsInXReservation(UHandle vi, int32 reservation);
// Releases every reference of the VI (the last opened first) and frees its
// list. The disposal of a VI calls it.
void DisposeVIRefList(UHandle vi);

// Opens a reference to the VI of that name (in memory) or path (loaded when
// needed) through the application appRef. connTD, when given, is the
// connector pane the reference must match (the reference is then typed and
// reserved for calling). options: the open options with kVIRefNative and
// kVIRefLocal. The password is not checked (no VI here has one); its bytes
// are cleared when the open ends.
// Returns: mgNoErr and *ref; mgErrArg for an empty name or no path;
// kVIErrAppRefInvalid; kVIErrNotInMemory; mgErrFileNotFound; kVIErrAccessDenied;
// kVIErrWrongVIType; kVIErrTypeMismatch; the reservation's errors;
// mgErrMemFull; mgErrNetInProgress with *op when the application finishes
// later. *ref is 0 on every error; nothing of a failed open is left.
MgErr VIRefGetByName(QBAppRef appRef, ConstPStr name, ConstTDPtr connTD, uint32 options, PStr password,
                     VIRef *ref, PStr errText, AsyncCompletion completion, AsyncRef **op);
MgErr VIRefGetByPath(QBAppRef appRef, FPath path, ConstTDPtr connTD, uint32 options, PStr password,
                     VIRef *ref, PStr errText, AsyncCompletion completion, AsyncRef **op);
// Closes a reference: marked released under "gVIRefMutex" and destroyed at
// once, or when its last native call ends (user event 22) while one runs.
// Returns: mgNoErr; kVIErrRefInvalid for a reference that does not resolve
// or is already released; the release's error.
MgErr VIRefRelease(VIRef ref);
// User event 22: destroys a released reference once no native call of it
// runs.
void VIRefDestroyMessage(intptr_t ref);
// Closes an application reference. Returns: its application's answer;
// mgErrArg when it does not resolve.
MgErr QBAppRefRelease(QBAppRef appRef);

// Sets or gets one property of a VI. flags: kVIRefLocal for the program's
// own callers. Returns: the attribute vector's error, else the entry's.
MgErr VIRefSetAttribute(VIRef ref, int32 id, void *value, uint32 flags, PStr errText);
MgErr VIRefGetAttribute(VIRef ref, int32 id, void *value, uint32 flags, PStr errText);
// Runs a vector of property entries on a VI or on an application, in order,
// stopping at the first that fails. *position gets the 1-based index of the
// entry that stopped (count + 1 for a VI vector that ran through, 0 for an
// application vector that did), *entryErr its error.
// Returns: mgNoErr (see the entry error); kVIErrRefInvalid;
// kVIErrAppRefInvalid; kVIErrAccessDenied; kVIErrNeedsReservation and
// kVIErrNotIdle for sets that need a reservation the reference lacks;
// mgErrNetInProgress with *op. Side effects: unless the operation is
// pending, after any error the get entries from the failing one on are
// reset to their types' defaults.
MgErr VIRefAttrVector(VIRef ref, int32 count, AttrVectorEntry *vector, uint32 flags, int32 *entryErr,
                      int32 *position, PStr errText, AsyncCompletion completion, AsyncRef **op);
MgErr QBAppRefAttrVector(QBAppRef appRef, int32 count, AttrVectorEntry *vector, uint32 flags,
                         int32 *entryErr, int32 *position, PStr errText, AsyncCompletion completion,
                         AsyncRef **op);
// Invokes a method on a VI or an application. Returns: the method's error;
// kVIErrRefInvalid; kVIErrAppRefInvalid; kVIErrAccessDenied.
MgErr VIRefDoMethod(VIRef ref, int32 selector, int32 count, AttrVectorEntry *vector, uint32 flags,
                    PStr errText, AsyncCompletion completion, AsyncRef **op);
MgErr QBAppRefDoMethod(QBAppRef appRef, int32 selector, int32 count, AttrVectorEntry *vector, uint32 flags,
                       PStr errText, AsyncCompletion completion, AsyncRef **op);
// Resets the storage of the entries from first on that get a value and have
// storage to their types' defaults: the property's type (selector -1) or
// the method parameter's (selector, class 0 application or 1 VI).
void ResetVectToDefault(AttrVectorEntry *vector, int32 first, int32 count, int32 selector, int32 cls);
}
