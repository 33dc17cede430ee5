// Native calls by reference, the connector-pane helpers of calls and the
// run-time routines that refuse their operation (see server/callbyref.h).
#include "server/callbyref.h"

#include <cstring>
#include <string>
#include <vector>

#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "server/asyncref.h"
#include "server/proxycaller.h"
#include "server/viref_internal.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "objects/fpobject.h"
#include "server/methods.h"
#include "types/tdcheck.h"
#include "types/tdcompare.h"
#include "types/typeheap.h"
#include "windows/eventq.h"
#include "windows/mainloop.h"
#include "types/datamgr.h"
#include "types/typedesc.h"

// Carries out calls through a VI reference in two ways. For compiled code, CBRPrepareCall counts
// the call in on the reference, refuses recursion and fills the callee's parameter table from the
// caller's; VIRefFinishNativeCall counts it out afterwards. For C callers, CallInstrument opens
// and reserves a reference, then CallReservedVIRef converts the inputs, starts a non-native call
// and runs a nested event loop until CallWaitDone has converted the outputs. Both ways match
// parameters to terminals by the callee's connector pane.
static const char kDBSource[] = "callbyref";

namespace {

// The connector pane of a VI, checked to hold its count and flag words.
ConstTDPtr ConnPaneOf(UHandle vi) {
    // The result points into the VI's handle, so it holds only while that handle is neither
    // resized nor freed.
    UHandle cptm = VIRec(vi) ? VIRec(vi)->connTypeMap.get() : nullptr;
    if (!cptm || !*cptm || AZGetHandleSize(cptm) < 8) return nullptr;
    ConstTDPtr pane = *cptm;
    const int32 size = TDSize(pane);
    if (TDTypeCode(pane) != tdConnPane || size < 8 || size > AZGetHandleSize(cptm)) return nullptr;
    const int32 count = TDReadI16(pane, 4);
    // The count lies at byte 4 and one 2-byte flag word per terminal starts at byte 8, so 3
    // terminals need at least 14 bytes. Callers index the flag words without checking again.
    if (count < 0 || 8 + 2 * count > size) return nullptr;
    return pane;
}

// The data space whose current caller element called ds, or null at the
// top of a chain (no caller, or ds is its own caller).
DataSpace *CallerOf(DataSpace *ds) {
    QE *owner = __atomic_load_n(&ds->entry.owner, __ATOMIC_RELAXED);
    DataSpace *up = owner ? owner->ds : nullptr;
    return up == ds ? nullptr : up;
}

// Whether calling callee from callerDS would enter a data space of the
// callee's VI that is already inside a call on this chain.
bool RecursiveCall(DataSpace *callee, DataSpace *callerDS) {
    // VIs are compared, not data spaces, so another data space of the same VI further up also
    // counts. If A called B and B now calls A, the walk passes B, meets A and refuses.
    UHandle calleeVI = callee->viRecord;
    // A chain longer than any real call stack is a broken chain: refused.
    int32 steps = 100000;
    for (DataSpace *ds = callerDS; ds; ds = CallerOf(ds)) {
        if (--steps == 0) return true;
        if (ds->viRecord != calleeVI) continue;
        // A reentrant VI's data space may call another clone of that VI.
        if (ds == callerDS && ds != callee) continue;
        // Reached for the caller calling its own data space, or for the callee's VI anywhere above
        // the caller, even in a different clone.
        return true;
    }
    return false;
}

void SetStatusError(PTAB *table, MgErr err) {
    if (table && table->status) table->status->error = err;
}

}  // namespace

// ---- Native calls ----

extern "C" MgErr VIRefPrepNativeCall(VIRef ref, UHandle *callDS) {
    // Cleared before the checks, so a failed call leaves null rather than an old handle.
    if (callDS) *callDS = nullptr;
    // The checks and the increment below share one hold of the mutex, so the reference that was
    // found valid is the one that gets counted.
    ThMutexGuard guard(gVIRefMutex);
    VIRefObj *viro = ResolveVIRef(ref);
    // A released reference may still resolve while calls hold it, so the flag is tested as well.
    if (!viro || (viro->flags & kVIRefReleased)) return kVIErrRefInvalid;
    if (viro->reservation != kVIRefReservedForCalling) return kVIErrReservation;
    if (!viro->callDS || !(viro->flags & kVIRefNative)) return kVIErrRefInvalid;
    // Each success must be matched by one VIRefFinishNativeCall; the failure returns above have
    // counted nothing and need none.
    viro->nativeCalls++;
    if (callDS) *callDS = viro->callDS;
    return mgNoErr;
}

extern "C" void VIRefFinishNativeCall(VIRef ref) {
    // The call's count keeps the object alive until this decrement.
    if (!VIRefLeaveNativeCallOf(ref))
        DBAssert(kDBSource, __LINE__, "VIRefFinishNativeCall: the reference does not resolve");
}

// On success the call stays counted on the reference and the caller owes VIRefFinishNativeCall. On
// failure nothing is left counted and *calleeDS is null.
extern "C" MgErr CBRPrepareCall(VIRef ref, DataSpace **calleeDS, DataSpace *callerDS, PTAB *calleeTab,
                                PTAB *callerTab) {
    if (calleeDS) *calleeDS = nullptr;
    if (!callerTab || callerTab->magic != kPTABMagic || !calleeTab || !callerDS || !calleeDS) {
        DBAssert(kDBSource, __LINE__, "CBRPrepareCall: no parameter table");
        // The status is written only through a table whose magic word has been verified; a wrong
        // table's status pointer could be garbage.
        SetStatusError(callerTab && callerTab->magic == kPTABMagic ? callerTab : nullptr, mgErrArg);
        return mgErrArg;
    }
    UHandle callDSH = nullptr;
    MgErr err = VIRefPrepNativeCall(ref, &callDSH);
    if (err) {
        SetStatusError(callerTab, err);
        return err;
    }
    DataSpace *callee = reinterpret_cast<DataSpace *>(*callDSH);
    // Tested after the call has been counted, so that the reference keeps the data space while the
    // chain is walked; the refusal must therefore count the call out again.
    if (RecursiveCall(callee, callerDS)) {
        VIRefFinishNativeCall(ref);
        SetStatusError(callerTab, kVIErrRecursiveCall);
        return kVIErrRecursiveCall;
    }
    ConstTDPtr pane = ConnPaneOf(callee->viRecord);
    // Without a valid pane the count is 0: only PTABSize(0) bytes are copied and the sharing loop
    // does not run.
    const int32 count = pane ? TDReadI16(pane, 4) : 0;
    *calleeDS = callee;
    if (callerTab->status) callerTab->status->ref = ref;
    // Copied before the pending flag is cleared, so the callee's table keeps the flag as the
    // caller set it while the caller's own table loses it.
    memmove(calleeTab, callerTab, PTABSize(count));
    callerTab->flags &= ~kPTABCallPending;
    for (int32 i = 0; i < count; i++) {
        const uint16 flags = uint16(TDReadI16(pane, 8 + 2 * i));
        // The low byte names the terminal whose storage is shared. If terminal 0 carries the flag
        // with low byte 2, the callee's entry 0 gets the storage of the caller's entry 2. Reading
        // from the caller's table, which this loop does not change, makes the result independent
        // of terminal order.
        const int32 shared = flags & 0xFF;
        if ((flags & kTermSharesStorage) && shared < count)
            calleeTab->entries[i].storage = callerTab->entries[shared].storage;
    }
    // Overwrites an error left by an earlier call through the same status.
    SetStatusError(callerTab, mgNoErr);
    return mgNoErr;
}

// ---- Connector panes and strings ----

extern "C" int32 FindConnByName(ConstTDPtr connPane, ConstPStr name, int32 *tdOffset) {
    // Returns the terminal's index, or -1 when the pane is malformed or no label matches. The
    // offset counts from the start of the pane, so it stays usable if the pane moves.
    if (tdOffset) *tdOffset = 0;
    if (!connPane || !name || TDTypeCode(connPane) != tdConnPane) return -1;
    const int32 size = TDSize(connPane);
    const int32 count = size >= 8 ? TDReadI16(connPane, 4) : 0;
    // Demands four bytes per terminal after the 8-byte head, so 3 terminals need 20 bytes.
    if (count <= 0 || 8 + 4 * count > size) return -1;
    for (int32 i = 0; i < count; i++) {
        ConstTDPtr td = NthTDPtr(connPane, i);
        // The four header bytes must lie inside the pane before TDSize may read the descriptor's
        // size, which is then checked in turn.
        if (!td || td < connPane || td + 4 > connPane + size || td + TDSize(td) > connPane + size) return -1;
        ConstPStr label = TDName(td);
        if (label && PStrCmp(label, name) == 0) {
            if (tdOffset) *tdOffset = int32(td - connPane);
            return i;
        }
    }
    return -1;
}

// Finds a control by label and yields its position in the panel's sequence of controls, not a
// connector terminal. It succeeds only if direction and type fit too; otherwise *index is left at
// -1.
extern "C" MgErr GetParamIndex(UHandle panelHeap, ConstPStr name, ConstTDPtr td, int32 indicator, int32 *index) {
    if (index) *index = -1;
    if (!panelHeap || !*panelHeap || !name || !td || !index) return mgErrArg;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panelHeap);
    std::string label;
    for (int32 dco = 0;; dco++) {
        const int32 controller = DCOObject(heap, dco);
        // A zero object marks the end of the controls, so the label was not found.
        if (!controller) return mgErrArg;
        if (!GetFPDCOName(heap, controller, &label) || label.size() != name[0] ||
            memcmp(label.data(), name + 1, name[0]) != 0)
            continue;
        // Only the first control with the label is considered.
        if (FPDCOIsIndicator(heap, controller) != (indicator != 0)) return mgErrArg;
        ConstTDPtr own = PanelTypeTD(heap, ObjAt<DCORec>(heap, controller)->typeID);
        if (!own) return mgErrArg;
        bool matches;
        // A C or Pascal string descriptor fits a string control of whatever string code, so
        // CompareTD, which would weigh the codes, is not asked.
        if (TDTypeCode(td) == tdCString || TDTypeCode(td) == tdPascalString)
            matches = IsStringCode(TDTypeCode(own)) || TDTypeCode(own) == tdStringView;
        else
            matches = (CompareTD(td, own) & ~(tdCmpRepresentation | tdCmpFamilyCode | tdCmpUnit)) == 0;
        // In the other case CompareTD yields difference bits, and those for representation, family
        // code and unit are forgiven: a result of tdCmpRepresentation alone passes, while one
        // further bit refuses.
        if (!matches) return mgErrArg;
        *index = dco;
        return mgNoErr;
    }
}

// Rebuilds an object refnum's type so that it carries the given connector pane, keeping its label.
// The old type is changed only by the last call, so each refusal before it leaves the heap as it
// was.
extern "C" MgErr CBRSetRefNumCPTM(UHandle vi, int32 typeID, ConstTDPtr connPane) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    if (!heap || !connPane || TDTypeCode(connPane) != tdConnPane || TDCheck(connPane, TDSize(connPane)) != mgNoErr)
        return mgErrArg;
    if (typeID <= 0 || GetTypeObject(heap, typeID, 0) == 0) return mgErrArg;
    ConstTDPtr old = TDPtrFromID(heap, typeID);
    if (!old || TDTypeCode(old) != tdRefnum || TDSize(old) < 6 || TDReadI16(old, 4) != refKindObject)
        return mgErrArg;
    // The new descriptor: refnum header, object kind with a connector pane,
    // the pane, then the old label; its size is kept even.
    std::vector<uint8> label;
    // Copied with its length byte, so "Ref" takes 4 bytes; an empty vector means there is no
    // label.
    if (ConstPStr name = TDHasLabel(old) ? TDName(old) : nullptr) label.assign(name, name + 1 + name[0]);
    const int32 paneSize = TDSize(connPane);
    // With a pane of 20 bytes and the label "Refs" (5 bytes) this gives 33, rounded up to 34; the
    // spare byte stays zero.
    int32 size = 8 + paneSize + int32(label.size());
    size += size & 1;
    // The header stores the size as a signed 16-bit number.
    if (size > 32767) return mgErrArg;
    std::vector<uint8> td(size_t(size), 0);
    TDHeader *h = reinterpret_cast<TDHeader *>(td.data());
    h->size = int16(size);
    h->flags = uint8(label.empty() ? 0 : tdLabelFlag >> 8);
    h->code = tdRefnum;
    // Both words are written high byte first, the order in which TDReadI16 read the kind from the
    // old descriptor above.
    td[4] = 0;
    td[5] = uint8(refKindObject);
    td[6] = 0;
    td[7] = 2;
    memcpy(td.data() + 8, connPane, size_t(paneSize));
    if (!label.empty()) memcpy(td.data() + 8 + paneSize, label.data(), label.size());
    return ChgToSrcFromPtr(heap, typeID, td.data());
}

// Appends to a counted string, a 4-byte length followed by the characters. Kind 52 takes text as a
// zero-terminated string, kind 53 as a length byte and characters. The text must not lie inside h,
// since growing the handle may move its block.
extern "C" MgErr DSAppendStr(int32 kind, UHandle h, const void *text) {
    if ((kind != 52 && kind != 53) || !h || !*h || !text) return mgErrArg;
    const uint8 *bytes = static_cast<const uint8 *>(text);
    int32 n = kind == 52 ? int32(strlen(reinterpret_cast<const char *>(bytes))) : bytes[0];
    if (kind == 53) bytes++;
    const int32 have = LoadI32(*h);
    // Added in 64 bits so that the sum cannot wrap before it is compared.
    if (have < 0 || n < 0 || int64_t(have) + n > 0x7FFFFFF0 - 4) return mgErrArg;
    // Growing comes first, so a failure leaves the old count and characters in force. Appending
    // "abc" to 5 characters asks for 12 bytes, writes at offset 9 and then sets the count to 8.
    if (MgErr err = DSSetHandleSize(h, 4 + have + n)) return err;
    memcpy(*h + 4 + have, bytes, size_t(n));
    StoreI32(*h, have + n);
    return mgNoErr;
}

// ---- Calls from C ----

namespace {

// What a call from C waits for: the outputs to convert when it is done, and
// its result.
struct CallWait {
    ConstTDPtr pane;
    const CallInstrumentParam *outputs;
    // Runs parallel to outputs: outIndex[k] is the terminal that outputs[k] is read from.
    std::vector<int32> outIndex;
    MgErr result = mgNoErr;
    // Tells a loop ended by the completion from one that ended for another reason.
    bool done = false;
};

void LeaveProxyLoop() {
    WEvent event{weLeaveProxyLoop, kWAppWindow, 0, 0, 0, 0, 0, {0, 0, 0}};
    WPostEvent(&event, 1, kWPostRootLoop);
}

// The completion of a call from C: outputs converted on success; an error
// stop aborts the call, whose end then comes as a reset.
void CallWaitDone(AsyncRef *op) {
    CallWait *w = reinterpret_cast<CallWait *>(op->owner);
    // An owner of 0 means that the waiting call has finished or given up, and its CallWait on the
    // stack may be gone.
    if (!w) return;
    if (op->callState == kVIRefDoneErrorStop) {
        // Done stays false here, so the loop keeps running until the completion comes again with
        // the reset state and records kVIErrCallAborted.
        KillQBObjAsyncRef(op->cookie);
        return;
    }
    if (op->callState == kVIRefDoneSuccessful) {
        PTAB *table = reinterpret_cast<PTAB *>(op->value2);
        for (size_t k = 0; k < w->outIndex.size(); k++) {
            const int32 i = w->outIndex[k];
            const CallInstrumentParam &p = w->outputs[k];
            MgErr err =
                table ? CopyDataConvert(NthTDPtr(w->pane, i), p.td, table->entries[i].storage, p.value) : mgErrArg;
            // The first failure is kept, but the remaining outputs are still converted.
            if (err && !w->result) w->result = err;
        }
    } else {
        w->result = kVIErrCallAborted;
    }
    w->done = true;
    // The CallWait belongs to CallReservedVIRef's stack frame, which may end as soon as the loop
    // is left, so the record must forget it now.
    op->owner = 0;
    LeaveProxyLoop();
}

}  // namespace

// Params holds the inputs first and the outputs after them. The call blocks in an event loop, and
// its result is the first conversion error, or kVIErrCallAborted when the call did not end
// normally.
extern "C" MgErr CallReservedVIRef(VIRef ref, int32 inputs, int32 outputs, const CallInstrumentParam *params) {
    if (inputs < 0 || outputs < 0 || (inputs + outputs > 0 && !params)) return mgErrArg;
    VIRefObj *viro = ResolveVIRef(ref);
    ConstTDPtr pane = viro ? ConnPaneOf(viro->vi) : nullptr;
    if (!pane) return viro ? MgErr(mgErrArg) : kVIErrRefInvalid;
    PTAB *table = nullptr;
    if (MgErr err = VIRefGetVIParamTable(ref, &table)) return err;
    const int32 count = TDReadI16(pane, 4);
    // The table belongs to the reference and may have served an earlier call; a mark left over
    // would make an unnamed terminal look supplied.
    for (int32 i = 0; i < count; i++) table->entries[i].present = 0;
    for (int32 k = 0; k < inputs; k++) {
        const CallInstrumentParam &p = params[k];
        const int32 i = p.name ? FindConnByName(pane, p.name, nullptr) : -1;
        if (i < 0) {
            DBPrintf("Call Instrument: Param %p not found", p.name ? p.name : reinterpret_cast<ConstPStr>(""));
            return mgErrArg;
        }
        if (uint16(TDReadI16(pane, 8 + 2 * i)) & kTermOutput) {
            DBPrintf("Call Instrument: Param %p is an indicator", p.name);
            return mgErrArg;
        }
        if (!p.td || !p.value) return mgErrArg;
        if (MgErr err = CopyDataConvert(p.td, NthTDPtr(pane, i), p.value, table->entries[i].storage)) return err;
        table->entries[i].present = 1;
    }
    CallWait wait;
    wait.pane = pane;
    // With 2 inputs, output 0 is params[2].
    wait.outputs = params + inputs;
    for (int32 k = 0; k < outputs; k++) {
        const CallInstrumentParam &p = params[inputs + k];
        const int32 i = p.name ? FindConnByName(pane, p.name, nullptr) : -1;
        if (i < 0) {
            DBPrintf("Call Instrument: Param %p not found", p.name ? p.name : reinterpret_cast<ConstPStr>(""));
            return mgErrArg;
        }
        if (!p.td || !p.value) return mgErrArg;
        table->entries[i].present = 1;
        wait.outIndex.push_back(i);
    }
    AsyncRef *op = nullptr;
    if (MgErr err = VIRefStartNonNativeCall(ref, CallWaitDone, &op)) return err;
    // Links the record to this frame; CallWaitDone ignores a record whose owner is 0.
    op->owner = reinterpret_cast<intptr_t>(&wait);
    WProxyRootLoop();
    if (!wait.done) {
        // The loop ended for another reason (the program quits): nobody
        // waits for the call any more.
        op->owner = 0;
        // Both words are cleared before the abort because the run may end only after this function
        // has returned, when the CallWait no longer exists.
        op->completion = nullptr;
        KillQBObjAsyncRef(op->cookie);
        return kVIErrCallAborted;
    }
    DBPrintf("Call Instrument Finished");
    return wait.result;
}

// Calls the VI at a path synchronously; a non-zero dialog sets bit 0 of the panel style for the
// length of the call.
extern "C" MgErr CallInstrument(FPath path, int32 dialog, int32 inputs, int32 outputs,
                                const CallInstrumentParam *params) {
    if (!FIsAPath(path)) return mgErrArg;
    uint8 name[256];
    VIRef ref = 0;
    // The path's last name is tried first, and the path itself only when that fails or the name is
    // missing or empty.
    MgErr err = FNamePtr(path, name) == mgNoErr && name[0] ? VIRefGetByName(kThisAppRef, name, nullptr, kVIRefLocal,
                                                                            nullptr, &ref, nullptr, nullptr, nullptr)
                                                           : MgErr(mgErrArg);
    if (err) err = VIRefGetByPath(kThisAppRef, path, nullptr, kVIRefLocal, nullptr, &ref, nullptr, nullptr, nullptr);
    if (err) return err;

    // Everything changed for the call goes back whatever its outcome.
    struct Restore {
        VIRef ref;
        VIRefObj *viro = nullptr;
        UHandle panel = nullptr;
        int16 style = 0;
        bool styleSet = false;
        int32 reservation = kVIRefNoReservation;
        bool reserved = false;
        // Runs on each return below. The reference is released last because the panel and the
        // reservation are reached through it.
        ~Restore() {
            if (styleSet && panel) PanelHdrExt(panel)->panelStyle = style;
            if (reserved && viro) ChangeVIRefReservation(viro, reservation);
            VIRefRelease(ref);
        }
    } restore{ref};
    VIRefObj *viro = ResolveVIRef(ref);
    if (!viro || !viro->vi) return mgErrArg;
    restore.viro = viro;
    // The panel is held before its heap is fetched and its style changed.
    if ((err = VIRefHoldPanel(viro))) return err;
    if (dialog) {
        restore.panel = VIGetPanelHeap(viro->vi);
        if (restore.panel) {
            // The whole old word is saved, not just the bit: a style of 0x10 becomes 0x11 and goes
            // back to 0x10.
            restore.style = PanelHdrExt(restore.panel)->panelStyle;
            PanelHdrExt(restore.panel)->panelStyle = int16(restore.style | 0x1);
            restore.styleSet = true;
        }
    }
    restore.reservation = viro->reservation;
    // A reference already reserved for calling is used as it is, and reserved stays false so that
    // the destructor leaves that reservation alone.
    if (restore.reservation != kVIRefReservedForCalling) {
        if ((err = ChangeVIRefReservation(viro, kVIRefReservedForCalling))) return err;
        restore.reserved = true;
    }
    // The result is computed before the destructor runs, so the style and reservation stay in
    // force throughout the call.
    return CallReservedVIRef(ref, inputs, outputs, params);
}

// ---- Refused operations ----

extern "C" MgErr Old30CINOpenInstrument(void) { return mgErrNotSupported; }
extern "C" MgErr CINRunInstrument(void) { return mgErrNotSupported; }
extern "C" MgErr CINCloseInstrument(void) { return mgErrNotSupported; }
extern "C" MgErr Old30CINGetVIState(void) { return mgErrNotSupported; }
extern "C" MgErr CINOpenInstrument(void) { return mgErrNotSupported; }
extern "C" MgErr CINGetVIState(void) { return mgErrNotSupported; }

// Answers mgErrNotSupported whatever the block holds. The explanation is appended to text already
// in the error string, and a failure to append it does not change the answer.
extern "C" MgErr LocalVIServer(void *block) {
    if (!block) return mgErrNotSupported;
    auto *b = static_cast<LocalVIServerBlock *>(block);
    b->result = 0;
    UHandle text = LoadHandleSlot(&b->errString);
    // Only a live handle that holds a consistent counted string is grown.
    if (text && DSCheckHandle(text) == mgNoErr && DSGetHandleSize(text) >= 4) {
        // The stored count must fit behind its own 4 bytes: a 10-byte handle may claim at most 6
        // characters.
        const int32 have = LoadI32(*text);
        if (have >= 0 && have <= DSGetHandleSize(text) - 4)
            DSAppendStr(52, text, "VI Server: Unsupported operation.");
    }
    return mgErrNotSupported;
}
