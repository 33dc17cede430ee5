// IVI attributes (instruments/ivi.h): the driver named by the VI loaded and
// its functions looked up per session, values passed by type, and strings
// read in two steps, the size first.
#include "instruments/ivi.h"

#include <cstring>

#include "instruments/visa_internal.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbmemory.h"
#include "runtime/lstrstore.h"
#include "types/datamgr.h"

namespace {

// The functions, as the layer calls them: (session, channel, attribute,
// option flags, value).
typedef ViStatus (*IviGetFn)(ViSession, const ViChar *, ViAttr, ViInt32, void *);
typedef ViStatus (*IviGetStringFn)(ViSession, const ViChar *, ViAttr, ViInt32, ViInt32 size, ViChar *value);
typedef ViStatus (*IviSetRealFn)(ViSession, const ViChar *, ViAttr, ViInt32, double);
typedef ViStatus (*IviSetStringFn)(ViSession, const ViChar *, ViAttr, ViInt32, const ViChar *);
// An integer in a 64-bit register: a function of a narrower type takes its
// low part.
typedef ViStatus (*IviSetIntegerFn)(ViSession, const ViChar *, ViAttr, ViInt32, int64);

constexpr ViInt32 kOptionFlags = 1;
constexpr int32 kLStrHeader = int32(sizeof(int32));  // a string's length word
constexpr int32 kChannelBytes = 256;
// No driver name is this long; a longer run without a NUL is no names.
constexpr size_t kNameLimit = 4096;

// The packed names, split.
struct DriverNames {
    const char *library = nullptr;
    const char *get = nullptr;
    const char *set = nullptr;
    int32 bytes = 0;  // of all four, NULs included
};

bool Split(const char *packed, DriverNames *out) {
    if (!packed) return false;
    const char *parts[4];
    const char *at = packed;
    for (const char *&part : parts) {
        const size_t n = strnlen(at, kNameLimit);
        if (n == kNameLimit) return false;
        part = at;
        at += n + 1;
    }
    out->library = parts[1];
    out->get = parts[2];
    out->set = parts[3];
    out->bytes = int32(at - packed);
    return true;
}

// The session's functions for one call.
struct Driver {
    void *get = nullptr;
    void *set = nullptr;
    void *getString = nullptr;
};

// The session's functions for the names, loaded when the session has none
// for them. Returns 0 or LoadIVIDriver's error.
int32 DriverFor(Sesn *s, const char *packed, Driver *d) {
    DriverNames names;
    if (!Split(packed, &names)) return mgErrArg;
    ThMutexGuard hold(gVisa.mutex);
    const bool loaded = s->iviGet && s->iviSet && s->iviGetString && s->iviNames &&
                        s->iviNamesBytes == names.bytes && memcmp(s->iviNames, packed, size_t(names.bytes)) == 0;
    if (!loaded)
        if (int32 err = LoadIVIDriver(s, packed)) return err;
    d->get = s->iviGet;
    d->set = s->iviSet;
    d->getString = s->iviGetString;
    return 0;
}

// The channel name as a C string.
void Channel(LStrHandle channel, char (&out)[kChannelBytes]) {
    const StrPiece piece = LStrPiece(reinterpret_cast<UHandle>(channel));
    const int32 n = piece.n < kChannelBytes - 1 ? piece.n : kChannelBytes - 1;
    if (n > 0) memcpy(out, piece.p, size_t(n));
    out[n] = 0;
}

// Looks the session up and has its driver ready. Returns 0, mgErrArg or
// the load error.
int32 Prepare(uint32 refnum, const char *packed, const void *value, Sesn **s, Driver *d) {
    *s = VisaSesn(refnum);
    if (!*s || !value) return mgErrArg;
    return DriverFor(*s, packed, d);
}

// Reads a string value: its size, then the value, once more when it grew.
int32 GetString(const Sesn *s, IviGetStringFn get, const char *channel, ViAttr attribute, void *slot) {
    int32 needed;
    {
        VisaBusGuard bus(s->onBus);
        needed = get(s->session, channel, attribute, kOptionFlags, 0, nullptr);
    }
    if (needed <= 0) {
        // A failed query, or nothing to read: the string is emptied.
        const MgErr err = SetLStrSlot(slot, StrPiece{});
        return needed ? needed : err;
    }
    int32 size = needed;
    for (int32 fetch = 0;; fetch++) {
        if (size > kArrayByteLimit - kLStrHeader) return mgErrMemFull;
        if (LStrResize(slot, size) != mgNoErr) return mgErrMemFull;
        UHandle h = LoadHandleSlot(slot);
        char *bytes = reinterpret_cast<char *>(*h) + kLStrHeader;
        int32 status;
        {
            VisaBusGuard bus(s->onBus);
            status = get(s->session, channel, attribute, kOptionFlags, size, bytes);
        }
        // A positive answer above the size is the size the value now needs.
        const bool grew = status > size;
        if (grew && fetch == 0) {
            size = status;
            continue;
        }
        const int32 length = status < 0 ? 0 : int32(strnlen(bytes, size_t(size - 1)));
        SetLStrPieces(h, PieceOf(reinterpret_cast<const uint8 *>(bytes), length));
        return grew ? mgErrGeneric : status;
    }
}

}  // namespace

int32 LoadIVIDriver(Sesn *s, const char *driverNames) {
    DriverNames names;
    if (!Split(driverNames, &names)) return mgErrArg;
    void *lib = nullptr;
    if (MgErr err = LoadExternalLib(names.library, &lib, nullptr)) return err;
    Driver d;
    MgErr err = LoadExternalFunc(names.set, &lib, &d.set);
    if (!err) err = LoadExternalFunc(names.get, &lib, &d.get);
    if (!err) err = LoadExternalFunc(kIviGetStringName, &lib, &d.getString);
    char *copy = nullptr;
    if (!err && !(copy = reinterpret_cast<char *>(AZNewPtr(names.bytes)))) err = mgErrMemFull;
    if (err) {
        UnloadExternalLib(lib);
        return err;
    }
    // The library's handle is not kept: the driver stays loaded for the
    // rest of the process.
    memcpy(copy, driverNames, size_t(names.bytes));
    if (s->iviNames) AZDisposePtr(reinterpret_cast<UPtr>(s->iviNames));
    s->iviNames = copy;
    s->iviNamesBytes = names.bytes;
    s->iviGet = d.get;
    s->iviSet = d.set;
    s->iviGetString = d.getString;
    return 0;
}

extern "C" {

int32 IVISetAttribute(uint32 refnum, LStrHandle channel, const char *driverNames, uint32 attribute,
                      const void *value, int32 type) {
    Sesn *s = nullptr;
    Driver d;
    if (int32 err = Prepare(refnum, driverNames, value, &s, &d)) return err;
    char chan[kChannelBytes];
    Channel(channel, chan);
    switch (type) {
        case tdFloat64: {
            double real;
            memcpy(&real, value, sizeof real);
            VisaBusGuard bus(s->onBus);
            return reinterpret_cast<IviSetRealFn>(d.set)(s->session, chan, attribute, kOptionFlags, real);
        }
        case tdString: {
            const StrPiece text = LStrPiece(LoadHandleSlot(value));
            char *copy = reinterpret_cast<char *>(AZNewPtr(text.n + 1));
            if (!copy) return mgErrMemFull;
            if (text.n) memcpy(copy, text.p, size_t(text.n));
            copy[text.n] = 0;
            int32 status;
            {
                VisaBusGuard bus(s->onBus);
                status = reinterpret_cast<IviSetStringFn>(d.set)(s->session, chan, attribute, kOptionFlags, copy);
            }
            AZDisposePtr(reinterpret_cast<UPtr>(copy));
            return status;
        }
        default: {
            const int64 integer = VisaLoadWidened(value, type);
            VisaBusGuard bus(s->onBus);
            return reinterpret_cast<IviSetIntegerFn>(d.set)(s->session, chan, attribute, kOptionFlags, integer);
        }
    }
}

int32 IVIGetAttribute(uint32 refnum, LStrHandle channel, const char *driverNames, uint32 attribute, void *value,
                      int32 type) {
    Sesn *s = nullptr;
    Driver d;
    if (int32 err = Prepare(refnum, driverNames, value, &s, &d)) return err;
    char chan[kChannelBytes];
    Channel(channel, chan);
    if (type == tdString)
        return GetString(s, reinterpret_cast<IviGetStringFn>(d.getString), chan, attribute, value);
    // Whatever the function writes lands in the buffer; the VI's value gets
    // what its type holds.
    VisaAttrBuffer buffer;
    int32 status;
    {
        VisaBusGuard bus(s->onBus);
        status = reinterpret_cast<IviGetFn>(d.get)(s->session, chan, attribute, kOptionFlags, buffer.bytes);
    }
    if (type == tdBoolean) {
        uint16 flag = 0;
        memcpy(&flag, buffer.bytes, sizeof flag);
        const uint8 byte = flag ? 1 : 0;
        memcpy(value, &byte, 1);
    } else if (status >= 0) {
        VisaStoreNarrowed(value, buffer.bytes, type);
    }
    return status;
}

}  // extern "C"
