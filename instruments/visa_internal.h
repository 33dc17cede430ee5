// The VISA layer's records: the session record behind a refnum, the layer's
// state with the library's table of entry points, and the helpers the
// layer's routines share (loading on demand, looking a refnum up, calling
// the library under the GPIB lock for a session on the GPIB bus, a VI's
// storage by type code). Shared by instruments/visa*.cpp, instruments/ivi.cpp
// and their tests.
#pragma once

#include <atomic>

#include "exec/execsys.h"
#include "instruments/visa.h"
#include "instruments/visatypes.h"
#include "platform/cookie.h"
#include "platform/qbthread.h"

// The session record: a cleared AZ pointer block, the payload of its refnum
// in the session jar.
struct Sesn {
    PStr name;               // the resource name: a Pascal string in a block of its own
    uint8 *classId;          // a copy of the refnum's object-manager id (OMIdDup), or null
    uint32 refnum;           // the cookie that stands for the record
    uint32 session;          // the library's session
    uintptr_t window;        // the mapped window's address, 0 when none
    uint32 jobId;            // the pending asynchronous transfer's job, 0 when none
    uint32 flags;            // kSesn... bits; bits 24-31 the GPIB board
    UnitAccessRec *access;   // the lock of a session not on GPIB, made on first use
    void *iviGet;            // the IVI driver's typed get-attribute function
    void *iviSet;            // its typed set-attribute function
    void *iviGetString;      // its string get-attribute function
    // This port's own: the bytes mapped at window, so that a direct access
    // never leaves them.
    uint64 windowSize;
    // The packed driver names the IVI functions were looked up by (a block
    // of iviNamesBytes bytes, null until a driver is loaded): a call naming
    // other functions looks them up again.
    char *iviNames;
    int32 iviNamesBytes;
    // This port's own: the library reaches a session whose name begins
    // with "GPIB" through the system's board-level GPIB calls, whose
    // callers hold gGPIBMutex, so every library call on it is made under
    // that mutex (VisaBusGuard).
    int32 onBus;
    // The string a pending asynchronous transfer moves, pinned until the
    // transfer ends (null when none), with the read's count and direction.
    UHandle pinned;
    uint32 pinnedCount;
    int32 pinnedRead;
};

// Bits of Sesn::flags.
enum : uint32 {
    kSesnDeref = 0x1,       // the mapped window may be read and written directly
    kSesnGPIB = 0x2,        // the session is on a GPIB or GPIB-VXI interface
    kSesnBoardShift = 24,   // the board number of such a session
};

// The entry points' rows, in the table's order.
enum VisaEntry : int32 {
#define QB_VISA_ROW(name, ret, params) kVisa_##name,
    QB_VISA_ENTRY_POINTS(QB_VISA_ROW)
#undef QB_VISA_ROW
    kVisaEntryCount
};
static_assert(kVisaEntryCount == QB_VISA_ENTRY_COUNT, "the table has 47 rows");

// The entry points' types: viRead_fn and so on.
#define QB_VISA_TYPE(name, ret, params) typedef ret(*name##_fn) params;
QB_VISA_ENTRY_POINTS(QB_VISA_TYPE)
#undef QB_VISA_TYPE

// The names of the rows.
extern const char *const kVisaEntryNames[kVisaEntryCount];

// The layer's state (one per process).
struct VisaLayer {
    std::atomic<uint32> rmSession{0};  // the default resource manager; 0: the library is not loaded
    std::atomic<int32> sync{0};        // every read and write synchronous
    std::atomic<int32> cleanup{0};     // the preference "cleanupVisa"
    MagicCookieJar jar = nullptr;
    ThMutex mutex = nullptr;
    void *lib = nullptr;
    void *entries[kVisaEntryCount] = {};
};
extern VisaLayer gVisa;

// The entry point of row name, typed; null when the library lacks it.
#define QB_VISA_FN(name) (reinterpret_cast<name##_fn>(gVisa.entries[kVisa_##name]))

// Loads the library unless it is loaded. Returns 0 or LoadVisaLib's error.
inline int32 VisaReady() {
    if (gVisa.rmSession.load(std::memory_order_acquire)) return 0;
    return LoadVisaLib();
}

// The record of a live refnum; null otherwise.
Sesn *VisaSesn(uint32 refnum);

// Whether a resource of this name is reached over the GPIB bus.
bool VisaNameOnBus(const char *name, int32 length);

// Holds gGPIBMutex for its scope when on is true (and the engine's GPIB
// mutex exists): library calls on a session on the GPIB bus are made under
// it, as every caller of the board-level GPIB calls is.
class VisaBusGuard {
public:
    explicit VisaBusGuard(bool on) : fMutex(on ? gGPIBMutex : nullptr) {
        if (fMutex) ThMutexAcquire(fMutex);
    }
    ~VisaBusGuard() {
        if (fMutex) ThMutexRelease(fMutex);
    }
    VisaBusGuard(const VisaBusGuard &) = delete;
    VisaBusGuard &operator=(const VisaBusGuard &) = delete;

private:
    ThMutex fMutex;
};

// Where the library writes an attribute: cleared, aligned for a 64-bit value,
// and with room for a string attribute of 256 characters and its NUL, which
// is what a library writes when a VI names a string attribute with a
// numeric type.
struct VisaAttrBuffer {
    alignas(8) uint8 bytes[264] = {};
};

// The bytes a VI's value of type code type occupies (type descriptor codes:
// 1 byte for 8-bit integers, enumerations and booleans, 2 for 16-bit ones,
// 8 for 64-bit integers and doubles, 4 for every other code), and whether it
// is a signed integer.
struct VisaStorage {
    int32 bytes;
    bool isSigned;
};
VisaStorage VisaStorageOf(int32 type);
// Writes the low bytes of the little-endian value at from that a VI's value
// of type code type occupies to to (any alignment).
void VisaStoreNarrowed(void *to, const void *from, int32 type);
// The VI's value of type code type at from (any alignment), sign- or
// zero-extended to 64 bits.
int64 VisaLoadWidened(const void *from, int32 type);

// Loads the IVI driver that the packed driver names give (instruments/ivi.h)
// and looks up its set, get and string get-attribute functions into the
// session, with a copy of the names; the library stays loaded. The caller
// holds the VISA mutex.
// Returns: 0; mgErrArg for malformed names; the loader's error
// (mgErrFileNotFound, mgErrNotEnabled, mgErrRsrcFileNotFound) or
// mgErrRsrcNotFound for a missing function, the session's functions then
// as they were; mgErrMemFull.
int32 LoadIVIDriver(Sesn *s, const char *driverNames);

// Stops the session's pending asynchronous transfer, if any: viTerminate on
// its job, its completion taken off the session's queue, its string let go
// (freed when the VI disposed of it meanwhile). The caller holds the bus
// guard of the session.
void VisaStopPending(Sesn *s);
