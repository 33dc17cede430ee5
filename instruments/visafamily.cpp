// The VISA routine family (instruments/visafamily.h): attributes read into
// the VI's own types, status texts, find lists made into string arrays,
// events with the all-events forms and event refnums, register access with
// block moves into arrays, the mapped window with its direct access, locks,
// buffers and moves.
#include "instruments/visafamily.h"

#include <cstring>

#include "instruments/visa_internal.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "runtime/lstrstore.h"
#include "runtime/omid.h"
#include "types/datamgr.h"

namespace {

// CString and Text both depend on this size: CString leaves room for the NUL it adds, and Text by
// default stops one byte short of the end.
constexpr int32 kTextBytes = 256;  // a text buffer of the library: 255 characters and a NUL
// The elements of a 1-D array of 8-, 16- or 32-bit numbers follow its
// length word.
constexpr int32 kArrayHeader = int32(sizeof(int32));
// The three event types an "every enabled event" stands for, in their order.
constexpr ViEventType kEachEvent[3] = {VI_EVENT_TRIG, VI_EVENT_SERVICE_REQ, VI_EVENT_VXI_SIGP};

// Loads the library and looks the refnum up. Returns 0 with *s set, the
// load error or kVisaErrInvObject.
int32 Lookup(uint32 refnum, Sesn **s) {
    *s = nullptr;
    // Loading comes first, so without a library even a refnum that is not live reports the load
    // error.
    if (int32 err = VisaReady()) return err;
    *s = VisaSesn(refnum);
    return *s ? 0 : kVisaErrInvObject;
}

// Calls fn on the session with args, under the bus guard of a session on
// GPIB. Returns its status; mgErrRsrcNotFound without the entry point.
template <typename Fn, typename... Args>
int32 Call(const Sesn *s, Fn fn, Args... args) {
    // Tested before the guard is made, so a missing entry point never takes the bus. Callers that
    // look the refnum up first report a dead refnum ahead of a missing entry point.
    if (!fn) return mgErrRsrcNotFound;
    // Held until the return, so it covers exactly one library call. The polling in VisaWaitOnEvent
    // needs the bus to be free again after each call.
    VisaBusGuard bus(s->onBus);
    return fn(s->session, args...);
}

// The routine of the common form: the refnum's session handed to fn.
template <typename Fn, typename... Args>
int32 OnSession(uint32 refnum, Fn fn, Args... args) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    return Call(s, fn, args...);
}

// The text a library wrote into a buffer, cut at its NUL or at limit
// characters (255 for a buffer of kTextBytes; a string attribute may have
// 256).
StrPiece Text(const void *buffer, size_t limit = kTextBytes - 1) {
    const char *text = static_cast<const char *>(buffer);
    // The piece points into the buffer and copies nothing, so the buffer must outlive it. strnlen
    // stops at limit when the library wrote no NUL.
    return PieceOf(reinterpret_cast<const uint8 *>(text), int32(strnlen(text, limit)));
}

// A string of the VI as a C string of at most 255 characters (empty for a
// null handle).
void CString(LStrHandle s, char (&out)[kTextBytes]) {
    const StrPiece piece = LStrPiece(reinterpret_cast<UHandle>(s));
    // A string of 300 characters is cut to n = 255, and the NUL then goes into out[255], the last
    // byte.
    const int32 n = piece.n < kTextBytes - 1 ? piece.n : kTextBytes - 1;
    if (n > 0) memcpy(out, piece.p, size_t(n));
    out[n] = 0;
}

// Writes an output the VI may have left unwired: a null address is skipped. The number of bytes
// written is the size of T, so callers cast the value to the output's own type. memcpy makes no
// demand on the address's alignment.
template <typename T>
void Store(void *to, T value) {
    if (to) memcpy(to, &value, sizeof value);
}

// The all-events forms of disabling and discarding: each type in turn.
int32 EachEvent(uint32 refnum, ViStatus (*fn)(ViSession, ViEventType, ViUInt16), uint32 type) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    // A single type hands back the library's status as it is, warnings included; the loop below
    // reduces warnings to 0.
    if (type != kVisaAllEnabledEvents) return Call(s, fn, ViEventType(type), ViUInt16(VI_QUEUE));
    int32 result = 0;
    for (ViEventType each : kEachEvent) {
        const int32 status = Call(s, fn, each, ViUInt16(VI_QUEUE));
        // All three types are tried even after an error. If the first gives VI_ERROR_INV_EVENT,
        // the second a time-out and the third some other error, the result is the time-out.
        if (status < 0 && status != VI_ERROR_INV_EVENT && result == 0) result = status;
    }
    return result;
}

// Closes an event context the layer does not hand on.
void CloseContext(const Sesn *s, ViEvent context) {
    // Called directly and not through Call, because viClose takes the context itself and Call
    // would put the session in front of it.
    auto close = QB_VISA_FN(viClose);
    if (!context || !close) return;
    VisaBusGuard bus(s->onBus);
    close(context);
}

// Reads one register into a local first, so a negative status leaves the VI's value as it was,
// while a completion code above 0 still stores what was read.
template <typename T>
int32 In(uint32 refnum, ViStatus (*fn)(ViSession, ViUInt16, ViBusAddress, T *), uint16 space, uint32 offset,
         T *value) {
    T got = 0;
    const int32 status = OnSession(refnum, fn, ViUInt16(space), ViBusAddress(offset), &got);
    if (status >= 0) Store(value, got);
    return status;
}

// The numeric type codes of the unsigned elements of each width.
template <typename T>
constexpr int32 kUnsignedCode = sizeof(T) == 1 ? tdUInt8 : sizeof(T) == 2 ? tdUInt16 : tdUInt32;

template <typename T>
int32 MoveIn(uint32 refnum, ViStatus (*fn)(ViSession, ViUInt16, ViBusAddress, ViBusSize, T *), uint16 space,
             uint32 offset, int32 count, UHandle *array) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    if (!array) return mgErrArg;
    // A negative count becomes 0 here, before it reaches the resize and the length word.
    if (count < 0) count = 0;
    if (MgErr err = NumericArrayResize(kUnsignedCode<T>, 1, array, count)) return err;
    // Read again after the resize, which may have made the array's handle and put it in the slot.
    UHandle h = LoadHandleSlot(array);
    if (!h || !*h) return mgErrMemFull;
    StoreI32(*h, count);
    // The library writes straight into the array behind its length word, so nothing may resize the
    // array during the call. The count is in elements, not bytes: 10 for VisaMIn16 fills 20 bytes
    // starting at byte 4.
    const int32 status = Call(s, fn, ViUInt16(space), ViBusAddress(offset), ViBusSize(count),
                              reinterpret_cast<T *>(*h + kArrayHeader));
    // Any status but 0 empties the array, a warning too, so the VI does not see partly moved data.
    if (status != 0) {
        NumericArrayResize(kUnsignedCode<T>, 1, array, 0);
        // The length word is cleared here as well, whatever the shrinking resize returned, so the
        // array reads as empty even if its handle kept its size.
        if ((h = LoadHandleSlot(array)) && *h) StoreI32(*h, 0);
    }
    return status;
}

template <typename T>
int32 MoveOut(uint32 refnum, ViStatus (*fn)(ViSession, ViUInt16, ViBusAddress, ViBusSize, const T *),
              uint16 space, uint32 offset, UHandle *array) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    if (!array) return mgErrArg;
    UHandle h = LoadHandleSlot(array);
    if (!h || !*h) return mgErrMemFull;
    // As many elements as the length says and the handle holds.
    const int32 room = (DSGetHandleSize(h) - kArrayHeader) / int32(sizeof(T));
    // The length word alone is not relied on. A 20-byte handle of 32-bit elements has room for (20
    // - 4) / 4 = 4, so a length of 6 moves 4 and a negative length moves none.
    int32 count = LoadI32(*h);
    if (count > room) count = room;
    if (count < 0) count = 0;
    return Call(s, fn, ViUInt16(space), ViBusAddress(offset), ViBusSize(count),
                reinterpret_cast<const T *>(*h + kArrayHeader));
}

// Whether width bytes at offset lie inside the session's window.
bool InWindow(const Sesn *s, uint32 offset, uint64 width) { return uint64(offset) + width <= s->windowSize; }

// The window's address plus offset, as the library takes it.
ViAddr WindowAddress(const Sesn *s, uint32 offset) { return reinterpret_cast<ViAddr>(s->window + offset); }

// Reads through the mapped window, by a plain copy when the session allows it and through the
// library otherwise.
template <typename T>
int32 Peek(uint32 refnum, void (*fn)(ViSession, ViAddr, T *), uint32 offset, T *value) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    // Keeps VisaMapAddress and VisaUnmapAddress from changing the window between the test and the
    // access. The VISA mutex is taken before the bus guard here, in Poke and in both mapping
    // routines; taking them the other way round elsewhere could deadlock.
    ThMutexGuard hold(gVisa.mutex);
    T got = 0;
    // With a window of 0x1000 bytes, 2 bytes at 0xFFE end at 0x1000 and are copied directly, while
    // 4 bytes end at 0x1002 and go to the library. InWindow adds in 64 bits because 0xFFFFFFFF + 4
    // would wrap to 3 in 32 and seem to lie inside.
    if ((s->flags & kSesnDeref) && InWindow(s, offset, sizeof(T))) {
        memcpy(&got, WindowAddress(s, offset), sizeof(T));
    } else {
        // The entry point matters only on this path; a direct access works without it.
        if (!fn) return mgErrRsrcNotFound;
        VisaBusGuard bus(s->onBus);
        fn(s->session, WindowAddress(s, offset), &got);
    }
    // The library's peek returns no status, so the VI gets whatever is in got, which is 0 if the
    // library wrote nothing.
    Store(value, got);
    return 0;
}

// The writing counterpart of Peek, with the same lock order and the same choice between a direct
// copy and the library.
template <typename T>
int32 Poke(uint32 refnum, void (*fn)(ViSession, ViAddr, T), uint32 offset, T value) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    ThMutexGuard hold(gVisa.mutex);
    if ((s->flags & kSesnDeref) && InWindow(s, offset, sizeof(T))) {
        memcpy(WindowAddress(s, offset), &value, sizeof(T));
        return 0;
    }
    if (!fn) return mgErrRsrcNotFound;
    VisaBusGuard bus(s->onBus);
    fn(s->session, WindowAddress(s, offset), value);
    return 0;
}

// Forgets the session's window (VISA mutex held).
void ForgetWindow(Sesn *s) {
    // Clears this one bit and keeps the rest: the same word holds kSesnGPIB and the board number
    // that VisaGetAttribute reports.
    s->flags &= ~uint32(kSesnDeref);
    s->window = 0;
    // With a size of 0 InWindow fails for every width, so a later peek or poke goes to the library
    // with the bare offset as its address.
    s->windowSize = 0;
}

}  // namespace

// Gives the bytes a type code occupies and whether widening must extend its sign. tdFloat64 counts
// as unsigned because its 8 bytes are only moved as bits. Codes not listed, tdUInt32 among them,
// are taken as 4 unsigned bytes.
VisaStorage VisaStorageOf(int32 type) {
    switch (type) {
        case tdInt8: return {1, true};
        case tdUInt8:
        case tdEnumU8:
        case tdBoolean: return {1, false};
        case tdInt16: return {2, true};
        case tdUInt16:
        case tdEnumU16:
        case tdBooleanOld: return {2, false};
        case tdInt32: return {4, true};
        case tdInt64: return {8, true};
        case tdUInt64:
        case tdFloat64: return {8, false};
        default: return {4, false};
    }
}

// Copies the leading bytes, which are the low ones on a little-endian machine: a 64-bit
// 0x0000000100000002 stored as tdInt32 gives 2. The source must hold at least as many bytes as the
// type.
void VisaStoreNarrowed(void *to, const void *from, int32 type) {
    memcpy(to, from, size_t(VisaStorageOf(type).bytes));
}

// Widens a stored value to 64 bits, the reverse of VisaStoreNarrowed. A tdUInt64 above the int64
// range comes back negative, and a tdFloat64 comes back as its bit pattern, not as a rounded
// number.
int64 VisaLoadWidened(const void *from, int32 type) {
    const VisaStorage storage = VisaStorageOf(type);
    uint64 v = 0;
    memcpy(&v, from, size_t(storage.bytes));
    if (storage.isSigned && storage.bytes < 8) {
        // For a tdInt16 holding 0xFFFE the shift is 48: the value moves to the top of the word and
        // the signed shift back gives -2. As tdUInt16 the same bytes skip this step and give
        // 65534.
        const int32 shift = 64 - 8 * storage.bytes;
        return int64(v << shift) >> shift;
    }
    return int64(v);
}

extern "C" {

int32 VisaSetAttribute(uint32 refnum, uint32 attribute, uint32 value) {
    return OnSession(refnum, QB_VISA_FN(viSetAttribute), ViAttr(attribute), ViAttrState(value));
}

int32 VisaGetAttribute(uint32 refnum, uint32 attribute, void *value, int32 type) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    if (!value) return mgErrArg;
    // Answered from the flags, with the board number in the bits from kSesnBoardShift up. type is
    // not consulted, so value needs room for four bytes.
    if (attribute == kVisaAttrGPIBBoard) {
        Store(value, int32((s->flags & kSesnGPIB) ? int32(s->flags >> kSesnBoardShift) : -1));
        return 0;
    }
    // Whatever the library writes lands in the buffer; the VI's value gets
    // what its type holds.
    VisaAttrBuffer buffer;
    const int32 status = Call(s, QB_VISA_FN(viGetAttribute), ViAttr(attribute), static_cast<void *>(buffer.bytes));
    switch (type) {
        case tdString: {
            if (status) return status;
            // The limit is the full 256 here, so a text that fills all 256 characters without a
            // NUL keeps its last one.
            const StrPiece text = Text(buffer.bytes, kTextBytes);
            return text.n ? SetLStrSlot(value, text) : 0;
        }
        case tdBoolean: {
            // The library's boolean is two bytes wide and the VI's is one, so it is read at its
            // own width and then reduced to 0 or 1.
            uint16 flag = 0;
            memcpy(&flag, buffer.bytes, sizeof flag);
            Store(value, uint8(flag == 1 ? 1 : 0));
            return status;
        }
        default:
            if (status >= 0) VisaStoreNarrowed(value, buffer.bytes, type);
            return status;
    }
}

int32 VisaStatusDesc(uint32 refnum, const ErrorIOClust *error, LStrHandle text) {
    // Calls VisaReady itself and not Lookup, which would turn away a refnum that is not live.
    if (int32 err = VisaReady()) return err;
    if (!text) return mgErrArg;
    auto describe = QB_VISA_FN(viStatusDesc);
    if (!describe) return mgErrRsrcNotFound;
    // A refnum that is not live asks with no session.
    const Sesn *s = VisaSesn(refnum);
    const int32 code = error ? LoadI32(&error->code) : 0;
    char buffer[kTextBytes] = {};
    int32 status;
    {
        // The inner block lets the bus go before the text is stored in the VI's string.
        VisaBusGuard bus(s && s->onBus);
        status = describe(s ? s->session : 0, code, buffer);
    }
    if (status) return status;
    return SetLStrPieces(reinterpret_cast<UHandle>(text), Text(buffer));
}

// The find itself delivers the first name and each viFindNext one more. The array is sized from
// the reported number before any name is stored, and the library's find list is closed on each way
// out once the find has run.
int32 VisaFindRsrc(LStrHandle expression, UHandle *list, uint32 *count) {
    if (count) *count = 0;
    if (int32 err = VisaReady()) return err;
    if (!list) return mgErrArg;
    auto find = QB_VISA_FN(viFindRsrc);
    auto next = QB_VISA_FN(viFindNext);
    auto close = QB_VISA_FN(viClose);
    if (!find) return mgErrRsrcNotFound;
    char pattern[kTextBytes];
    CString(expression, pattern);
    // The library finds GPIB resources through the board-level calls.
    ViFindList found = 0;
    ViUInt32 reported = 0;
    char name[kTextBytes] = {};
    int32 status;
    {
        // There is no session here whose onBus could decide, so the bus is always taken.
        VisaBusGuard bus(true);
        status = find(gVisa.rmSession.load(), pattern, &found, &reported, name);
    }
    auto closeList = [&] {
        if (!found || !close) return;
        VisaBusGuard bus(true);
        close(found);
    };
    // The array holds as many elements as the library reports.
    UHandle array = LoadHandleSlot(list);
    // A cleared handle of just the length word is a valid array of no elements, ready for
    // StrArrayResize.
    if (!array && (array = DSNewHClr(kArrayHeader)) != nullptr) StoreHandleSlot(list, array);
    MgErr sized = array ? mgNoErr : mgErrMemFull;
    // This also runs after a failed find. If the library left reported at 0, the array is emptied
    // and the names of an earlier search do not linger.
    if (!sized) sized = reported > uint32(INT32_MAX) ? mgErrMemFull : StrArrayResize(array, int32(reported));
    if (!sized && count) *count = reported;
    if (status < 0 || sized) {
        closeList();
        // The find's own error takes precedence over a failure to size the array.
        return status < 0 ? status : sized;
    }
    // Each pass stores the name in hand and then fetches the next. With 3 reported, the third pass
    // stores the last name and its fetch meets the list's end, which is turned into 0 below. A
    // list that ends sooner also gives 0 and leaves the remaining elements empty.
    for (int32 i = 0; i < int32(reported); i++) {
        if (MgErr err = StrArraySet(array, i, Text(name))) {
            status = err;
            break;
        }
        // Cleared so that no characters of the previous name can remain behind a shorter one.
        memset(name, 0, sizeof name);
        if (!next) {
            status = mgErrRsrcNotFound;
            break;
        }
        {
            VisaBusGuard bus(true);
            status = next(found, name);
        }
        if (status) break;
    }
    // The list's end is no error.
    if (status == kVisaErrRsrcNotFound) status = 0;
    closeList();
    return status;
}

// findList is the library's own find list and not a refnum, so no session is looked up and the bus
// is taken in every case.
int32 VisaFindNext(uint32 findList, LStrHandle name) {
    if (int32 err = VisaReady()) return err;
    if (!name) return mgErrArg;
    auto next = QB_VISA_FN(viFindNext);
    if (!next) return mgErrRsrcNotFound;
    char buffer[kTextBytes] = {};
    int32 status;
    {
        VisaBusGuard bus(true);
        status = next(findList, buffer);
    }
    if (status) return status;
    return SetLStrPieces(reinterpret_cast<UHandle>(name), Text(buffer));
}

// VisaWaitOnEvent takes events from the queue, so a type must be enabled here before a wait can
// deliver it. The type is passed on as it is; kVisaAllEnabledEvents is not split up as in
// EachEvent.
int32 VisaEnableEvent(uint32 refnum, uint32 type) {
    return OnSession(refnum, QB_VISA_FN(viEnableEvent), ViEventType(type), ViUInt16(VI_QUEUE), ViEventFilter(0));
}

int32 VisaDisableEvent(uint32 refnum, uint32 type) { return EachEvent(refnum, QB_VISA_FN(viDisableEvent), type); }

int32 VisaDiscardEvents(uint32 refnum, uint32 type) { return EachEvent(refnum, QB_VISA_FN(viDiscardEvents), type); }

int32 VisaWaitOnEvent(uint32 refnum, uint32 type, uint32 timeout, ConstTDPtr td, uint32 *outType,
                      uint32 *eventRefnum) {
    // Set before the first return, so the VI never keeps an old refnum after an error.
    if (eventRefnum) *eventRefnum = 0;
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    auto wait = QB_VISA_FN(viWaitOnEvent);
    if (!wait) return mgErrRsrcNotFound;
    ViEventType got = 0;
    ViEvent context = 0;
    int32 status = 0;
    if (type == kVisaAllEnabledEvents) {
        // Zero-time waits on each type, pass after pass, the bus let go
        // between two of them.
        const uint32 start = MilliSecs();
        for (bool done = false; !done;) {
            for (ViEventType each : kEachEvent) {
                // Reset for each type, so nothing left by one wait can be taken for the result of
                // the next.
                got = 0;
                context = 0;
                status = Call(s, wait, each, ViUInt32(0), &got, &context);
                if (status >= 0 && context) {
                    done = true;
                    break;
                }
                // A time-out or an unsupported type only moves the poll on to the next type; any
                // other error ends the wait.
                if (status < 0 && status != VI_ERROR_TMO && status != VI_ERROR_INV_EVENT) {
                    done = true;
                    break;
                }
            }
            // The unsigned difference survives a wrap of the millisecond counter: from 0xFFFFFFF0
            // to 0x10 is 0x20, or 32 ms. The test comes after a full pass, so a time-out of 0
            // still asks each type once.
            if (!done && uint32(MilliSecs() - start) >= timeout) {
                // status is that of the last type polled. When the session does not support that
                // type, the VI is still told of a time-out.
                if (status == VI_ERROR_INV_EVENT) status = VI_ERROR_TMO;
                done = true;
            }
        }
    } else {
        // Here the guard inside Call lasts for the whole wait, so a session on GPIB keeps the bus
        // for up to timeout ms.
        status = Call(s, wait, ViEventType(type), ViUInt32(timeout), &got, &context);
    }
    Store(outType, uint32(got));
    if (status == 0 && context) {
        // On success the new refnum owns the context, and VisaClose closes it. On failure nobody
        // else holds it, so it is closed here.
        const int32 err = VNewSesn(s->name, td ? OMGetOMIdFromTDPtr(td) : nullptr, context, eventRefnum);
        if (err) CloseContext(s, context);
        return err;
    }
    // An event that is not handed on is not left with the library.
    CloseContext(s, context);
    return status;
}

int32 VisaInstallHandler(uint32) { return 0; }

int32 VisaUninstallHandler(uint32) { return 0; }

int32 VisaAssertTrigger(uint32 refnum, uint16 protocol) {
    return OnSession(refnum, QB_VISA_FN(viAssertTrigger), ViUInt16(protocol));
}

int32 VisaReadSTB(uint32 refnum, uint16 *status) {
    ViUInt16 got = 0;
    const int32 result = OnSession(refnum, QB_VISA_FN(viReadSTB), &got);
    // Stored whatever the status, unlike in In: a refnum that is not live gives 0.
    Store(status, uint16(got));
    return result;
}

int32 VisaClear(uint32 refnum) { return OnSession(refnum, QB_VISA_FN(viClear)); }

int32 VisaLock(uint32 refnum, uint32 timeout, uint32 lockType, LStrHandle requestedKey, LStrHandle *accessKey) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    auto lock = QB_VISA_FN(viLock);
    if (lockType != VI_SHARED_LOCK)
        return Call(s, lock, ViAccessMode(lockType), ViUInt32(timeout), static_cast<const ViChar *>(nullptr),
                    static_cast<ViChar *>(nullptr));
    char requested[kTextBytes];
    CString(requestedKey, requested);
    char granted[kTextBytes] = {};
    const int32 status = Call(s, lock, ViAccessMode(lockType), ViUInt32(timeout),
                              static_cast<const ViChar *>(requested), static_cast<ViChar *>(granted));
    // A completion code above 0, such as the one for a nested lock, is returned without storing a
    // key.
    if (status || !accessKey) return status;
    return SetLStrSlot(accessKey, Text(granted));
}

int32 VisaUnlock(uint32 refnum) { return OnSession(refnum, QB_VISA_FN(viUnlock)); }

int32 VisaSetBuf(uint32 refnum, uint16 mask, uint32 size) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    // Tested after the lookup, so a refnum that is not live is reported ahead of a bad mask.
    if (mask != 16 && mask != 32 && mask != 48) return kVisaErrInvMask;
    return Call(s, QB_VISA_FN(viSetBuf), ViUInt16(mask), ViUInt32(size));
}

int32 VisaFlush(uint32 refnum, uint16 mask) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    // Masks are compared as whole values and not bit by bit: 96 passes, but 64 alone does not.
    if (mask != 16 && mask != 32 && mask != 48 && mask != 96 && mask != 144) return kVisaErrInvMask;
    return Call(s, QB_VISA_FN(viFlush), ViUInt16(mask));
}

int32 VisaIn8(uint32 refnum, uint16 space, uint32 offset, uint8 *value) {
    return In<ViUInt8>(refnum, QB_VISA_FN(viIn8), space, offset, value);
}
int32 VisaIn16(uint32 refnum, uint16 space, uint32 offset, uint16 *value) {
    return In<ViUInt16>(refnum, QB_VISA_FN(viIn16), space, offset, value);
}
int32 VisaIn32(uint32 refnum, uint16 space, uint32 offset, uint32 *value) {
    return In<ViUInt32>(refnum, QB_VISA_FN(viIn32), space, offset, value);
}
int32 VisaOut8(uint32 refnum, uint16 space, uint32 offset, uint8 value) {
    return OnSession(refnum, QB_VISA_FN(viOut8), ViUInt16(space), ViBusAddress(offset), ViUInt8(value));
}
int32 VisaOut16(uint32 refnum, uint16 space, uint32 offset, uint16 value) {
    return OnSession(refnum, QB_VISA_FN(viOut16), ViUInt16(space), ViBusAddress(offset), ViUInt16(value));
}
int32 VisaOut32(uint32 refnum, uint16 space, uint32 offset, uint32 value) {
    return OnSession(refnum, QB_VISA_FN(viOut32), ViUInt16(space), ViBusAddress(offset), ViUInt32(value));
}

int32 VisaMIn8(uint32 refnum, uint16 space, uint32 offset, int32 count, UHandle *array) {
    return MoveIn<ViUInt8>(refnum, QB_VISA_FN(viMoveIn8), space, offset, count, array);
}
int32 VisaMIn16(uint32 refnum, uint16 space, uint32 offset, int32 count, UHandle *array) {
    return MoveIn<ViUInt16>(refnum, QB_VISA_FN(viMoveIn16), space, offset, count, array);
}
int32 VisaMIn32(uint32 refnum, uint16 space, uint32 offset, int32 count, UHandle *array) {
    return MoveIn<ViUInt32>(refnum, QB_VISA_FN(viMoveIn32), space, offset, count, array);
}
int32 VisaMOut8(uint32 refnum, uint16 space, uint32 offset, UHandle *array) {
    return MoveOut<ViUInt8>(refnum, QB_VISA_FN(viMoveOut8), space, offset, array);
}
int32 VisaMOut16(uint32 refnum, uint16 space, uint32 offset, UHandle *array) {
    return MoveOut<ViUInt16>(refnum, QB_VISA_FN(viMoveOut16), space, offset, array);
}
int32 VisaMOut32(uint32 refnum, uint16 space, uint32 offset, UHandle *array) {
    return MoveOut<ViUInt32>(refnum, QB_VISA_FN(viMoveOut32), space, offset, array);
}

int32 VisaMove(uint32 refnum, uint16 sourceSpace, uint32 sourceOffset, uint16 sourceWidth, uint16 destSpace,
               uint32 destOffset, uint16 destWidth, uint32 length) {
    return OnSession(refnum, QB_VISA_FN(viMove), ViUInt16(sourceSpace), ViBusAddress(sourceOffset),
                     ViUInt16(sourceWidth), ViUInt16(destSpace), ViBusAddress(destOffset), ViUInt16(destWidth),
                     ViBusSize(length));
}

int32 VisaMemAlloc(uint32 refnum, uint32 size, uint32 *offset) {
    ViBusAddress got = 0;
    const int32 status = OnSession(refnum, QB_VISA_FN(viMemAlloc), ViBusSize(size), &got);
    // Stored even after a failure, as 0 if the library gave no offset. This is the value
    // VisaMemFree takes back.
    Store(offset, uint32(got));
    return status;
}

int32 VisaMemFree(uint32 refnum, uint32 offset) {
    return OnSession(refnum, QB_VISA_FN(viMemFree), ViBusAddress(offset));
}

int32 VisaMapAddress(uint32 refnum, uint16 space, uint32 offset, uint32 size, uint16 access, uint32 suggested) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    // Held across the mapping and the access query, so a concurrent peek or poke sees either no
    // window or a complete one.
    ThMutexGuard hold(gVisa.mutex);
    ForgetWindow(s);
    ViAddr window = nullptr;
    const int32 status = Call(s, QB_VISA_FN(viMapAddress), ViUInt16(space), ViBusAddress(offset), ViBusSize(size),
                              ViBoolean(access), reinterpret_cast<ViAddr>(uintptr_t(suggested)), &window);
    if (status < 0 || !window) return status;
    s->window = reinterpret_cast<uintptr_t>(window);
    s->windowSize = size;
    // Only a plain success leads to direct access. After a warning, or when the query fails, the
    // window is kept but peeks and pokes go through the library.
    if (status == 0) {
        VisaAttrBuffer mode;
        uint16 how = 0;
        if (Call(s, QB_VISA_FN(viGetAttribute), ViAttr(VI_ATTR_WIN_ACCESS), static_cast<void *>(mode.bytes)) == 0) {
            memcpy(&how, mode.bytes, sizeof how);
            if (how == VI_DEREF_ADDR) s->flags |= kSesnDeref;
        }
    }
    return status;
}

int32 VisaUnmapAddress(uint32 refnum) {
    Sesn *s = nullptr;
    if (int32 err = Lookup(refnum, &s)) return err;
    // Waits for a peek or poke in progress. The window is forgotten before the mutex is released,
    // so no later direct copy can touch an address that is no longer mapped.
    ThMutexGuard hold(gVisa.mutex);
    const int32 status = Call(s, QB_VISA_FN(viUnmapAddress));
    ForgetWindow(s);
    return status;
}

// offset counts bytes for every width, so the second 32-bit register of the window is at offset 4.
int32 VisaPeek8(uint32 refnum, uint32 offset, uint8 *value) {
    return Peek<ViUInt8>(refnum, QB_VISA_FN(viPeek8), offset, value);
}
int32 VisaPeek16(uint32 refnum, uint32 offset, uint16 *value) {
    return Peek<ViUInt16>(refnum, QB_VISA_FN(viPeek16), offset, value);
}
int32 VisaPeek32(uint32 refnum, uint32 offset, uint32 *value) {
    return Peek<ViUInt32>(refnum, QB_VISA_FN(viPeek32), offset, value);
}
int32 VisaPoke8(uint32 refnum, uint32 offset, uint8 value) {
    return Poke<ViUInt8>(refnum, QB_VISA_FN(viPoke8), offset, value);
}
int32 VisaPoke16(uint32 refnum, uint32 offset, uint16 value) {
    return Poke<ViUInt16>(refnum, QB_VISA_FN(viPoke16), offset, value);
}
int32 VisaPoke32(uint32 refnum, uint32 offset, uint32 value) {
    return Poke<ViUInt32>(refnum, QB_VISA_FN(viPoke32), offset, value);
}

}  // extern "C"
