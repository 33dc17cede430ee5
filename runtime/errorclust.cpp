// The error cluster's fill routines and the call chain of a running VI, used
// by compiled code, the I/O primitives and external code.
#include "runtime/errorclust.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "exec/callchain.h"
#include "exec/execatomic.h"
#include "exec/exechooks.h"
#include "exec/execsys.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "runtime/errorclust_internal.h"
#include "runtime/lstrstore.h"
#include "runtime/strprims.h"
#include "types/datamgr.h"
#include "types/tdtable.h"

namespace {

// The built-in string descriptor: the element type of the chain's array.
constexpr int32 kStringTDIndex = 15;
// Deepest chain taken; a longer one can only be a broken caller cycle.
constexpr size_t kMaxChainDepth = 4096;
// As an array, its sizeof takes in the closing zero byte, so the reserve in CallChainText
// subtracts 1.
constexpr char kChainSeparator[] = "->";
constexpr char kChainIntro[] = " in ";

// The data space that the calling thread's context runs; null outside the
// engine.
DataSpace *RunningDS() {
    // Null comes back at three points: a thread outside the engine, a thread with no context, and
    // a context that runs nothing at the moment.
    if (!InExec()) return nullptr;
    EC *ec = GetCurrentEC();
    QE *current = ec ? LoadRelaxed(ec->current) : nullptr;
    return current ? current->ds : nullptr;
}

// Element k's string handle slot of a 1-D string array block.
uint8 *ElementSlot(UHandle array, int32 k) {
    // The slots begin behind the int32 count, at the offset that the string type's alignment asks
    // for; with the first slot at 4, element 2 lies at 12. The address points into the array's
    // block, so it is worked out anew for each element and must not be kept across a resize.
    return *array + AlignDatum(gTDTable[kStringTDIndex], int32(sizeof(int32))) + size_t(k) * sizeof(uint32);
}

// Item 1 of the application's 'STR#' strID into item; false when missing.
bool ListItem(int32 strID, uint8 item[256]) {
    RsrcFileRefnum ref = gEngineHooks.appResFile();
    return ref != kNoRsrcFile && RGetIndString(ref, item, strID, 1) == mgNoErr;
}

}  // namespace

MgErr FillErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, const uint8 *source, int32 sourceLength,
                       const std::string &chain) {
    // Status and code are stored before the text is tried, so they hold even when the source
    // handle cannot grow.
    clust->status = status ? 1 : 0;
    clust->code = code;
    const StrPiece text = PieceOf(source, sourceLength);
    // The tail stays a named local because the piece made from it below points into its bytes.
    const std::string tail = chain.empty() ? std::string() : kChainIntro + chain;
    const StrPiece more = PieceOf(reinterpret_cast<const uint8 *>(tail.data()), int32(tail.size()));
    MgErr err = SetLStrSlot(&clust->source, text, more);
    UHandle h = clust->source.get();
    if (err != mgErrMemFull || !h) return err;
    // Short of memory: the start of the new text that fits the handle as it
    // is, and that length, never new bytes over an old tail. The source may
    // be the handle's own bytes: memmove keeps them whole.
    const int32 room = DSGetHandleSize(h) - int32(sizeof(int32));
    // A handle too small for even the length word is left untouched.
    if (room < 0) return err;
    // The sum is 64-bit, as two int32 lengths can pass an int32 together. With a source of 12
    // bytes, a tail of 18 and room for 20, length becomes 20: all 12 source bytes, then the tail's
    // first 8.
    const int64 want = int64(text.n) + more.n;
    const int32 length = int32(want < room ? want : room);
    const int32 fromSource = text.n < length ? text.n : length;
    // The source goes first: tail bytes written before it could land on source bytes in this same
    // block that are still to be moved.
    if (fromSource) memmove(*h + sizeof(int32), text.p, size_t(fromSource));
    if (length > fromSource) memcpy(*h + sizeof(int32) + fromSource, more.p, size_t(length - fromSource));
    StoreI32(*h, length);
    return err;
}

std::string CallChainText(DataSpace *ds) {
    std::string text;
    if (!ds) return text;
    uint32 slot = 0;
    // Four cleared bytes make an array whose count is 0, which GetCallChain can then size.
    UHandle array = DSNewHClr(int32(sizeof(int32)));
    if (!array) return text;
    int32 count = 0, total = 0;
    if (GetCallChain(ds, array, &count, &total) == mgNoErr) {
        // For the names A, B and C this reserves 3 + 2 * 2 = 7 bytes, the length of "A->B->C".
        text.reserve(size_t(total) + size_t(count > 1 ? count - 1 : 0) * (sizeof kChainSeparator - 1));
        for (int32 k = 0; k < count; k++) {
            if (k) text += kChainSeparator;
            uint32 v;
            memcpy(&v, ElementSlot(array, k), sizeof v);
            auto name = reinterpret_cast<LStrHandle>(HandleSlot::SlotValueToHandle(v));
            if (name) text.append(reinterpret_cast<const char *>((*name)->str), size_t((*name)->cnt));
        }
    }
    // Reached after a failed GetCallChain too, which may have filled some elements. The array is
    // sized to 0 through its descriptor before its handle goes, since its block holds slot values
    // and not the strings themselves.
    slot = HandleSlot::HandleToSlotValue(array);
    SetArraySizeFromTDPtr(gTDTable[kStringTDIndex], 1, &slot, 0);
    DSDisposeHandle(array);
    return text;
}

extern "C" MgErr SetErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, int32 sourceKind,
                                 const void *source, DataSpace *ds) {
    if (!clust) return mgErrArg;
    const uint8 *bytes = nullptr;
    int32 length = 0;
    if (source) {
        switch (sourceKind) {
        case kErrSrcLStrHandle: {
            auto s = static_cast<LStrHandle>(const_cast<void *>(source));
            if (*s && (*s)->cnt > 0) {
                bytes = (*s)->str;
                length = (*s)->cnt;
            }
            break;
        }
        case kErrSrcCStr:
            bytes = static_cast<const uint8 *>(source);
            // The limit keeps the length plus a 4-byte count word within an int32.
            length = int32(strnlen(static_cast<const char *>(source), INT32_MAX - 4));
            break;
        case kErrSrcPStr:
            bytes = static_cast<const uint8 *>(source) + 1;
            length = *static_cast<const uint8 *>(source);
            break;
        default:
            break;
        }
    }
    return FillErrorIOClust(clust, status, code, bytes, length, CallChainText(ds));
}

extern "C" MgErr SetErrorIOClustFromRsrc(ErrorIOClust *clust, int32 status, int32 code, int32 strID,
                                         DataSpace *ds) {
    uint8 item[256];
    bool found = ListItem(strID, item);
    // A missing item passes a null source: the text is then just the chain, while status and code
    // are still set.
    return SetErrorIOClust(clust, status, code, kErrSrcPStr, found ? item : nullptr, ds);
}

extern "C" MgErr SetErrorIOClustWithArg(ErrorIOClust *clust, int32 status, int32 code, int32 strID, int32 arg,
                                        DataSpace *ds) {
    uint8 item[256];
    bool found = ListItem(strID, item);
    if (found && arg > 0) {
        char more[32];
        int32 n = snprintf(more, sizeof more, " (arg %d)", int(arg));
        // The length byte allows 255 characters. An item of 250 leaves room for 5, so " (arg 12)"
        // is cut to " (arg" and ends on the buffer's last byte.
        int32 room = 255 - item[0];
        if (n > room) n = room;
        memcpy(item + 1 + item[0], more, size_t(n));
        item[0] = uint8(item[0] + n);
    }
    return SetErrorIOClust(clust, status, code, kErrSrcPStr, found ? item : nullptr, ds);
}

extern "C" MgErr SetOLEVariantErrorIOClust(ErrorIOClust *clust, int32 status, int32 code, intptr_t,
                                           DataSpace *ds) {
    return SetErrorIOClust(clust, status, code, kErrSrcCStr, "", ds);
}

extern "C" MgErr GetCallChain(DataSpace *ds, UHandle array, int32 *count, int32 *total) {
    // Both outputs start at 0 and get their values only after the last name is stored, so every
    // error leaves them 0.
    if (count) *count = 0;
    if (total) *total = 0;
    if (!ds || !array || !*array || RunningDS() != ds) return mgErrArg;
    std::vector<UHandle> vis;
    // The walk starts at ds, which puts the running VI first and the top-level VI last. At
    // kMaxChainDepth it stops without an error, and the chain is simply cut there.
    for (DataSpace *d = ds; d && vis.size() < kMaxChainDepth; d = SafeGetCallerDS(d)) vis.push_back(d->viRecord);
    int32 n = int32(vis.size());
    uint32 slot = HandleSlot::HandleToSlotValue(array);
    MgErr err = SetArraySizeFromTDPtr(gTDTable[kStringTDIndex], 1, &slot, n);
    if (err != mgNoErr) return err;
    *reinterpret_cast<int32 *>(*array) = n;
    int32 sum = 0;
    for (int32 k = 0; k < n; k++) {
        // A data space without a VI record, or a VI without a name, still takes an element, stored
        // with length 0, so the count matches the depth of the chain.
        ConstPStr name = vis[size_t(k)] ? VIGetName(vis[size_t(k)]) : nullptr;
        err = StoreStrBytes(ElementSlot(array, k), name ? name + 1 : nullptr, name ? name[0] : 0);
        if (err != mgNoErr) return err;
        // Names have at most 255 bytes, so 4096 of them add up to 1,044,480 at the most, well
        // within an int32.
        sum += name ? name[0] : 0;
    }
    if (count) *count = n;
    if (total) *total = sum;
    return mgNoErr;
}

extern "C" MgErr CallChain(UHandle array) {
    DataSpace *ds = RunningDS();
    return ds ? GetCallChain(ds, array, nullptr, nullptr) : mgErrArg;
}
