// The range checks of controls, aggregates and the panel root, the range
// displays that follow a value change, and the range modes of aggregates.
// The range itself is known only to the VI's compiled code.
#include "controls/rangecheck.h"

#include "controls/displayval.h"
#include "exec/dataspace.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/checkreply.h"
#include "objects/fpobject.h"
#include "objects/parts.h"

namespace {

// The panel heap's header flag by which it asks to be kept while its VI runs.
constexpr uint32 kHeapFlagKeepWhileRunning = 0x1000000;

// The whole masked field is compared, not a single bit: a status of 0x104 masks to 4 and is out,
// while 0x108 masks to 8 and counts as in range.
bool OutOfRange(uint32 status) { return (status & kRangeStateMask) == kRangeStateOut; }

uint32 Status(ObjHeap heap, int32 object) { return ObjAt<DDORec>(heap, object)->status; }
// Replaces the whole word, control number and range options included, so a caller has to merge in
// the bits it wants to keep.
void SetStatus(ObjHeap heap, int32 object, uint32 status) { ObjAt<DDORec>(heap, object)->status = status; }

// Touches the state bits alone. Masking state here lets callers pass the raw answer of ChkRange
// without spoiling the control number or the mode.
void SetRangeState(ObjHeap heap, int32 object, uint32 state) {
    SetStatus(heap, object, (Status(heap, object) & ~kRangeStateMask) | (state & kRangeStateMask));
}

// The number is signed: a status of 0xFFFE0004 gives -2, not 65534. The narrowing to 16 bits
// before the sign change is what brings this about.
int32 ControlNumber(ObjHeap heap, int32 object) { return int16(uint16(Status(heap, object) >> kControlNumberShift)); }

// Shows the range flag in the object's range indicator; the display's
// reply, 0 without an indicator.
int32 ShowRangeFlag(ObjHeap heap, int32 object, bool out) {
    const int32 indicator = FindPart(heap, object, kPartRangeIndicator, 0);
    if (!indicator) return 0;
    const int16 flag = out ? 1 : 0;
    return oDisplayVal(heap, indicator, nullptr, &flag);
}

bool IsIndicator(ObjHeap heap, int32 dco) { return (uint32(ObjAt(heap, dco)->flags) & kFPObjIndicator) != 0; }

// Raises the root's range state and the error word of the controller's kind.
void RaiseRootError(FrontPanelObj *root, bool indicator) {
    // Only raises, and leaves the other kind's error word as it was; clearing is left to
    // SupCRngCheck. The pointer has to be fresh, since a range check can move the heap.
    root->status = (uint32(root->status) & ~kRangeStateMask) | kRangeStateOut;
    if (indicator) root->indRangeErr = 1;
    else root->ctrlRangeErr = 1;
}

// The run and run-continuously buttons show the panel's range errors: the
// state area of an open window is redrawn.
void RedrawStateButtons(ObjHeap heap) {
    UHandle panel = reinterpret_cast<UHandle>(heap);
    // Without a window nothing is drawn, but the errors stay stored in the root.
    if (IsPanelHeap(heap) && PanelWindow(panel)) gPanelServices.drawStateButtons(panel);
}

FrontPanelObj *Root(ObjHeap heap, int32 root) { return ObjAt<FrontPanelObj>(heap, root); }

void ClustRngCondChgOfPanel(UHandle panel) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    if (const int32 root = PanelRoot(heap)) ClustRngCondChg(heap, root, 1);
}

void SupCRngRecheckOfPanel(UHandle panel) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    if (const int32 root = PanelRoot(heap)) (void)SupCRngRecheck(heap, root);
}

void DigDispRngCheckHook(ObjHeap heap, int32 part) { (void)DigDispRngCheck(heap, part); }

// The data space a panel heap shows; null for another heap. Read straight
// from the root record and the panel root, which the heap's load checked:
// compiled code checks ranges often.
UHandle ShownDataSpace(ObjHeap heap) {
    const ObjHeapHdr *hdr = *heap;
    // The kind is tested first, because the root is read as a panel's root record only in a panel
    // heap.
    if (uint32(hdr->kind) != kPanelHeapKind || int32(hdr->root) <= 0) return nullptr;
    const int32 top = ObjAt<ObjHeapHdrExtension>(heap, hdr->root)->topObject;
    return top > 0 ? ObjAt<FrontPanelObj>(heap, top)->dataSpace.get() : nullptr;
}

}  // namespace

// Each early exit answers 0, which callers store as in range. A status of 0x00050100 holds control
// number 5, and the code is then asked about control 5 with the address of the value.
extern "C" int32 ChkRange(ObjHeap heap, int32 object, const void *value, int32 mode) {
    if (!heap || !object) return 0;
    const int32 number = ControlNumber(heap, object);
    if (!number) return 0;
    UHandle dsh = ShownDataSpace(heap);
    if (!dsh) return 0;
    return CodeRngChkMsg(dsh, number, mode, reinterpret_cast<intptr_t>(value));
}

// Only a crossing of the out-of-range border counts: from 0 to 4 answers 1, from 4 to 8 answers 0,
// and from 8 to 0 answers 2, although the stored bits differ.
int32 RngStatusChange(uint32 oldStatus, uint32 newStatus) {
    const bool was = OutOfRange(oldStatus), is = OutOfRange(newStatus);
    if (was == is) return kRngUnchanged;
    return is ? kRngBecameOut : kRngCameBackIn;
}

int32 DDORngCheck(ObjHeap heap, int32 control, const void *value) {
    const uint32 state = value ? uint32(ChkRange(heap, control, value, 0)) & kRangeStateMask : 0;
    // SetRangeState looks the record up again after the check, so no pointer into the heap is held
    // across the call into compiled code.
    SetRangeState(heap, control, state);
    return state == kRangeStateOut ? 1 : 0;
}

int32 DDORngDisplay(ObjHeap heap, int32 control, const void *value) {
    // The check comes first, so that the new state is already stored when the indicator is drawn.
    const bool out = DDORngCheck(heap, control, value) != 0;
    return ShowRangeFlag(heap, control, out) | (out ? kReplyOutOfRange : 0);
}

int32 DigDispRngCheck(ObjHeap heap, int32 part) {
    if (!part || ObjAt(heap, part)->partID != kPartDigDisplay || !(Status(heap, part) & kRangeShowsOnPanel)) return 0;
    int32 owner = part;
    // A digital display may sit in another one; the control is the first
    // owner that is none.
    for (int32 depth = 0; owner && ObjAt(heap, owner)->partID == kPartDigDisplay; depth++) {
        // The depth limit ends the walk if the owner links form a loop; nothing is then checked.
        if (depth >= kObjMaxOwnerDepth) return 0;
        owner = ObjAt(heap, owner)->owner;
    }
    if (!owner) return 0;
    const void *value = oDataPtr(heap, owner, 0, 0, nullptr);
    // A control without data gets state 0. Only the state is stored: the range indicator is not
    // redrawn, and the answer 1 says that a check was made, not how it ended.
    SetRangeState(heap, owner, value ? uint32(ChkRange(heap, owner, value, 0)) : 0);
    return 1;
}

// Stores two states: DDORngCheck keeps the full one in the control, and the controller gets just
// out or 0. A controller without a control counts as in range.
int32 CheckDCORange(ObjHeap heap, int32 controller) {
    const int32 control = ObjAt<FPDCORec>(heap, controller)->ddo;
    const bool out = control && DDORngCheck(heap, control, DCOOperandPtr(heap, controller, nullptr)) != 0;
    SetDCOStatus(heap, controller, (DCOStatus(heap, controller) & ~kRangeStateMask) | (out ? kRangeStateOut : 0));
    return out ? 1 : 0;
}

int32 SupCRngCheck(ObjHeap heap, int32 root, int32 recheck) {
    FrontPanelObj *r = Root(heap, root);
    // Everything is cleared before the loop, as RaiseRootError can only set. With one indicator
    // out among three controllers, the root ends with state 4, indRangeErr 1 and ctrlRangeErr 0,
    // and the answer is 1.
    r->status = uint32(r->status) & ~kRangeStateMask;
    r->ctrlRangeErr = 0;
    r->indRangeErr = 0;
    const int32 elements = r->elements;
    for (int32 i = 0; i < ListCount(heap, elements); i++) {
        const int32 dco = ListEntry(heap, elements, i);
        // A controller with checking off is passed over, even if an old out-of-range state is
        // still in its status.
        if (!(DCOStatus(heap, dco) & kRangeModeOn)) continue;
        const bool out = recheck ? CheckDCORange(heap, dco) != 0 : OutOfRange(DCOStatus(heap, dco));
        // The check may have moved the heap.
        if (out) RaiseRootError(Root(heap, root), IsIndicator(heap, dco));
    }
    RedrawStateButtons(heap);
    // r dates from before the checks and may point to the heap's old place.
    r = Root(heap, root);
    return r->ctrlRangeErr || r->indRangeErr ? 1 : 0;
}

int32 SupCRngRecheck(ObjHeap heap, int32 root) {
    // With checking off, the root's earlier state and error words stay as they are.
    return (uint32(Root(heap, root)->status) & kRangeModeOn) ? SupCRngCheck(heap, root, 1) : 0;
}

int32 SupCRngDisplay(ObjHeap heap, int32 root, int32 controller, int32 reply) {
    FrontPanelObj *r = Root(heap, root);
    r->status = uint32(r->status) & ~kRangeStateMask;
    // This reads stored states only, so the controller's own state has to be up to date before the
    // call, or it would be counted as out again.
    if (!(reply & kReplyOutOfRange)) return SupCRngCheck(heap, root, 0) ? reply | kReplyOutOfRange : reply;
    RaiseRootError(r, IsIndicator(heap, controller));
    RedrawStateButtons(heap);
    return reply;
}

int32 AggieRngDisplay(ObjHeap heap, int32 aggregate, const void *value, int32 reply) {
    // A member that is out settles the matter: the aggregate's own value is then neither fetched
    // nor checked.
    SetRangeState(heap, aggregate, 0);
    bool out;
    if (reply & kReplyOutOfRange) {
        SetRangeState(heap, aggregate, kRangeStateOut);
        out = true;
    } else {
        if (!value) value = oDataPtr(heap, aggregate, 0, 0, nullptr);
        out = DDORngCheck(heap, aggregate, value) != 0;
        if (out) reply |= kReplyOutOfRange;
    }
    return reply | ShowRangeFlag(heap, aggregate, out);
}

int32 TypeDefRngDisplay(ObjHeap heap, int32 typeDef, int32 inner) {
    if (!inner) return 0;
    // No check is made here, so the inner control has to be checked before its state is copied.
    const uint32 state = Status(heap, inner) & kRangeStateMask;
    SetRangeState(heap, typeDef, state);
    return ShowRangeFlag(heap, typeDef, state == kRangeStateOut);
}

void ClustRngCondChg(ObjHeap heap, int32 object, int32 members) {
    // Start from no mode and all options, which is also the result when no member is checked. For
    // the panel root the word is written through DDORec but read by SupCRngRecheck through
    // FrontPanelObj, so both records must hold it at the same offset.
    SetStatus(heap, object, (Status(heap, object) & ~kRangeModeMask) | kRangeOptionBits);
    uint32 options = kRangeOptionBits, shown = kRangeShowsOnPanel;
    bool checked = false;
    // Unchecked members have no say. Checked members with 0x1E0 and 0x340 leave options 0x40 and
    // shown 0, so the aggregate gets 0x100 without 0x200.
    auto take = [&](uint32 status) {
        if (!(status & kRangeModeOn)) return;
        options &= status;
        shown &= status;
        checked = true;
    };
    if (members) {
        const int32 elements = Root(heap, object)->elements;
        for (int32 i = 0; i < ListCount(heap, elements); i++) take(DCOStatus(heap, ListEntry(heap, elements, i)));
    } else if (ObjDpID(heap, object) == kClassArray) {
        if (const int32 element = ObjAt<ArrayRec>(heap, object)->element) take(Status(heap, element));
    } else {
        const int32 elements = ObjAt<ClusterRec>(heap, object)->elements;
        for (int32 i = 0; i < ListCount(heap, elements); i++) take(Status(heap, ListEntry(heap, elements, i)));
    }
    uint32 status = (Status(heap, object) & ~kRangeOptionBits) | (options & kRangeOptionBits);
    if (checked) status |= kRangeModeOn | shown;
    SetStatus(heap, object, status);
    if (!members) return;
    UHandle vi = HeapVI(heap);
    if (!vi) return;
    // checked && !shown means that at least one checked controller lacks 0x200.
    const bool needed = (VIGetExecFlags(vi) & kVIExecLogAtCompletion) || (checked && !shown) ||
                        (uint32((*heap)->flags) & kHeapFlagKeepWhileRunning);
    const uint32 flags = VIGetFlags(vi);
    // Written both ways, so the flag goes away when the last reason for it does.
    VISetFlags(vi, needed ? flags | kVIFlagPanelWithoutHeap : flags & ~kVIFlagPanelWithoutHeap);
}

void CtlInstallRangeServices(void) {
    CheckReplyHooks hooks{};
    hooks.supCRngDisplay = SupCRngDisplay;
    hooks.aggieRngDisplay = AggieRngDisplay;
    // The hook returns nothing, so a wrapper drops the answer of DigDispRngCheck; the other two
    // functions fit as they are.
    hooks.digDispRngCheck = DigDispRngCheckHook;
    CheckReplySetHooks(hooks);
    PanelServices panel{};
    panel.clustRngCondChg = ClustRngCondChgOfPanel;
    // The service leads to the recheck, so a panel with checking off is not scanned.
    panel.supCRngCheck = SupCRngRecheckOfPanel;
    PanelSetHooks(panel);
}
