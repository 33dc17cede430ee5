// The EditSelection methods (slot 29) of the panel classes: the walk over a
// container's parts and elements, the move or copy of a selected object,
// the paste of a value, re-sizing after a text or font change, password
// blanking and the VI-strings brackets; with the hot-key carry-over of a
// copy and the index-display restyling of arrays.
#include "objects/editsel.h"

#include <algorithm>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "objects/checkreply.h"
#include "objects/drag.h"
#include "objects/editsel_internal.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/panelheap.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/thumbs.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "objects/vishandlers.h"
#include "objects/vistrings.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdcompare.h"
#include "types/typeheap.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"
#include "windows/wstartup.h"

namespace {

// The source name that goes with __LINE__ into the DBAssert calls below, which report broken
// invariants and then let the method return a harmless reply instead of going on.
constexpr const char *kDBSource = "editsel";

// Objects and parts the methods name by their ids.
constexpr uint32 kGrouperNoMove = 0x10000;   // a grouper that neither moves nor copies
// Type differences that no conversion bridges.
constexpr int32 kTDNoFit = 0x7fc0;
// Reply bits that end a walk, and that end an aggregate's own steps.
constexpr int32 kAggStop = 0x10008010;
// The re-size reply bits that make an array redraw its cells.
constexpr int32 kCellsRedraw = 0x10140;
// VIDocMod masks the edit operations report.
constexpr int32 kDocModCopied = int32(0x80000001u);
constexpr int32 kDocModAdopted = int32(0x80000008u);
constexpr int32 kDocModMoved = int32(0x80001000u);
// Holds the same value as kDocModBounds, so VIDocMod cannot tell a restyled index display from a
// change of bounds.
constexpr int32 kDocModIndexFont = int32(0x80000040u);
constexpr int32 kDocModVIModified = int32(0x80000200u);
constexpr int32 kDocModText = int32(0x80000400u);
constexpr int32 kDocModBounds = int32(0x80000040u);

// The two string opcodes are the only ones for which the code below touches rec->edit.vis; each
// use sits behind this test.
bool IsVIS(int32 op) { return op == kEditWriteStrings || op == kEditReadStrings; }

// The context word of a walk: only opcode 32 carries one.
int32 Context(int32 op, const ActionRec *rec) { return op == kEditResizeSel ? rec->edit.context : 0; }

uint32 Flags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }

// An object's offset points just past its header, so the header is found by stepping back
// kObjHeaderSize bytes. The address comes from the heap handle at the moment of the call: fetch it
// again after a call that may resize the heap rather than keeping it.
ObjHeader *HeaderOf(ObjHeap heap, int32 object) {
    return reinterpret_cast<ObjHeader *>(reinterpret_cast<uint8 *>(*heap) + object - kObjHeaderSize);
}

// Leaves the identity of the object just handled in the record. The caller up the walk reads
// rec->partID after the call to learn which part the reply is about, so a method that reports a
// change must set it first.
void RecordPart(ObjHeap heap, int32 object, ActionRec *rec) {
    rec->partID = ObjAt(heap, object)->partID;
    rec->partOrd = ObjAt(heap, object)->partOrd;
}

// A heap that belongs to no VI has nothing to mark as modified and is passed over silently.
void DocMod(ObjHeap heap, int32 mask) {
    if (const UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, mask);
}

// A copy of a List's entries: the list may change while they are visited.
std::vector<int32> ListCopy(ObjHeap heap, int32 list) {
    std::vector<int32> out;
    const int32 n = ListCount(heap, list);
    // The clamp matters because a negative count converted to size_t would ask for an enormous
    // reservation.
    out.reserve(size_t(std::max(n, 0)));
    for (int32 i = 0; i < n; i++) out.push_back(ListEntry(heap, list, i));
    return out;
}

// One start or end tag of the VI strings around an object's members.
int32 VISTag(ObjHeap heap, int32 object, int32 token, bool start, int32 op, ActionRec *rec) {
    // Answers 0 for the other opcodes, so callers can OR the result into their reply without
    // testing the opcode themselves.
    return IsVIS(op) ? VISWriteParseTag(rec->edit.vis, op, heap, object, token, start) : 0;
}

// The start and end tags of the VI strings when the object's class is
// exactly cls (a descendant brackets itself).
int32 StartTags(ObjHeap heap, int32 object, DpID cls, int32 op, ActionRec *rec) {
    // The test is for equality, not descent: a method shared by several classes that passes a
    // fixed class gets tags for that class alone, while one that passes the object's own class
    // gets them for all its users.
    if (!IsVIS(op) || ObjDpID(heap, object) != cls) return 0;
    return VISWriteParsePartAndDDOStartTags(rec->edit.vis, op, heap, object);
}
int32 EndTags(ObjHeap heap, int32 object, DpID cls, int32 op, ActionRec *rec) {
    if (!IsVIS(op) || ObjDpID(heap, object) != cls) return 0;
    return VISWriteParsePartAndDDOEndTags(rec->edit.vis, op, heap, object);
}

// Whether an owner of the object is a graph: arrays and clusters there are
// the graph's own and carry no strings of their own.
bool InGraph(ObjHeap heap, int32 object) {
    // The search starts at the owner, so a graph is not considered to be inside itself. The depth
    // limit ends the loop even if the owner links should form a circle.
    for (int32 o = ObjAt(heap, object)->owner, depth = 0; o && depth <= kObjMaxOwnerDepth;
         o = ObjAt(heap, o)->owner, depth++)
        if (ObjDpID(heap, o) == kClassGraph) return true;
    return false;
}

// Runs body between the class's tags; a stop bit from any step ends the
// object at once.
template <typename Body>
int32 Tagged(ObjHeap heap, int32 object, DpID cls, int32 op, ActionRec *rec, Body body) {
    // For opcodes other than the string ones both tag calls give 0 and only body runs. When body
    // stops the walk, the end tags are left out as well, because a failed stream must not be
    // written or parsed further.
    int32 reply = StartTags(heap, object, cls, op, rec);
    if (reply & kReplyStopWalk) return reply;
    reply |= body();
    if (reply & kReplyStopWalk) return reply;
    return reply | EndTags(heap, object, cls, op, rec);
}

// The value's type of a control, null when it has none.
ConstTDPtr ControlTD(ObjHeap heap, int32 object) {
    return TDPtrFromID(heap, TypeID(oGetDataType(heap, object)));
}

// ---- Move and copy ----

// The owner a copy without a destination owner goes to: the object's, or a
// controller's owner in place of the controller.
int32 CopyOwner(ObjHeap heap, int32 object, bool grouper) {
    const int32 owner = ObjAt(heap, object)->owner;
    if (!grouper && owner && ObjDpID(heap, owner) == kClassFPDCO) return ObjAt<DCORec>(heap, owner)->owner;
    return owner;
}

// Copies one object in three steps: oCopy makes the copy in the destination heap, the scratch word
// of the source header tells where it landed, and oAdopt hangs it under its new owner. The copy
// then joins the destination's selection. Replies 0 when nothing was copied, kReplyMemFull when
// memory ran out, and otherwise the selection's reply with kReplyObjectsCopied.
int32 CopyObject(ObjHeap src, int32 object, ActionRec *rec, bool grouper) {
    ObjHeap dst = rec->drop.targetHeap;
    int32 owner = rec->drop.acceptor;
    int32 flags = 0;
    if (owner) {
        flags = dst != src ? 1 : 0;
    } else {
        // Without an acceptor the owner is derived from the source object, and that offset means
        // something only inside the source heap. A copy into another heap must therefore name its
        // owner.
        if (dst != src) {
            DBAssert(kDBSource, __LINE__, "a copy into another panel names no owner");
            return 0;
        }
        owner = CopyOwner(src, object, grouper);
    }
    if (!grouper && (rec->drop.copyFlags & kDropCopyFlag100)) flags |= 0x100;
    const int32 err = oCopy(src, object, dst, &rec->drop.delta, flags);
    // Error 43 counts as an object that is simply not copied, so the walk goes on to the next one;
    // any other error is reported as a memory failure.
    if (err) return err == 43 ? 0 : kReplyMemFull;
    // oCopy leaves the offset of the copy in the source object's scratch word. The same nonzero
    // word later makes MoveOrCopy skip this object, so it is not copied twice in one request. The
    // header is looked up only now, after oCopy may have moved the heap.
    const int32 copy = HeaderOf(src, object)->scratch;
    if (!copy) {
        DBAssert(kDBSource, __LINE__, "a copy left no trace in its source");
        return 0;
    }
    // Set only around oAdopt, and cleared before its result is looked at so that no return path
    // can leave a stale source heap behind.
    gDDOSrcHeap = src;
    const int32 adopted = oAdopt(dst, owner, copy, 0x7fffffff);
    gDDOSrcHeap = nullptr;
    if (adopted == 2) return kReplyMemFull;
    if (adopted == 0) {
        DBAssert(kDBSource, __LINE__, "the destination neither adopted nor refused a copy");
        return 0;
    }
    oInvalidate(dst, copy, 0);
    DocMod(dst, kDocModCopied);
    return AppendToSelection(dst, copy) | kReplyObjectsCopied;
}

// Moves an object within its heap, giving it to the acceptor first when that is a new owner.
// Replies kReplyBoundsChanged, which lets clusters and arrays further up fit themselves again, 0
// when the owner refuses, or kReplyMemFull.
int32 MoveObject(ObjHeap heap, int32 object, ActionRec *rec) {
    const int32 owner = rec->drop.acceptor;
    const int32 present = ObjAt(heap, object)->owner;
    // The old place must be invalidated before the object moves; the call after oMove covers the
    // new place.
    oInvalidate(heap, object, 0);
    // Three cases keep the present owner and only shift the object: the acceptor is null or
    // already the owner, the object has kFPObjClipOnly, or the object hangs under a controller and
    // is dropped on the front panel itself.
    if (owner && owner != present && !(Flags(heap, object) & kFPObjClipOnly) &&
        !(ObjDpID(heap, owner) == kClassFrontPanel && present && ObjDpID(heap, present) == kClassFPDCO)) {
        const int32 adopted = oAdopt(heap, owner, object, 0x7fffffff);
        if (adopted == 2) return kReplyMemFull;
        if (adopted != 1) {
            // A refusal ends the move before the delta is applied, so the object keeps both its
            // owner and its position, and its scratch word stays clear.
            WBeep();
            return 0;
        }
        DocMod(heap, kDocModAdopted);
    }
    const DpID cls = owner ? ObjDpID(heap, owner) : 0;
    // An object dropped into an array or a refnum is not shifted by the drag's delta, although it
    // still counts as moved below.
    if (cls != kClassArray && cls != kClassRefNum) {
        if (oMove(heap, object, &rec->drop.delta)) return kReplyMemFull;
        oInvalidate(heap, object, 0);
    }
    DocMod(heap, kDocModMoved);
    // The object's own offset serves as a nonzero mark meaning done, where a copy would have left
    // the offset of its duplicate.
    HeaderOf(heap, object)->scratch = object;
    return kReplyBoundsChanged;
}

// Decides between the two operations by the target heap: null means move within heap, anything
// else means copy into that heap. Objects that may not take part answer 0, so the walk continues
// past them.
int32 MoveOrCopy(ObjHeap heap, int32 object, ActionRec *rec, bool grouper) {
    if (HeaderOf(heap, object)->scratch) return 0;  // done earlier in this request
    if (grouper && (Flags(heap, object) & kGrouperNoMove)) return 0;
    if (!rec->drop.targetHeap) return MoveObject(heap, object, rec);
    // An object with kFPObjClipOnly can be moved, but it is copied only when the request carries
    // kDropCopyClipOnly.
    if ((Flags(heap, object) & kFPObjClipOnly) && !(rec->drop.copyFlags & kDropCopyClipOnly)) return 0;
    return CopyObject(heap, object, rec, grouper);
}

// ---- The container walk ----

enum class Walk { DDO, Grouper, Scale };

// Sends the opcode to one part of a data display object with the routing
// switch its role asks for.
int32 SendToPart(ObjHeap heap, int32 object, int32 part, int32 op, ActionRec *rec, Walk kind) {
    // Only data display objects need a routing switch; groupers and scales pass the opcode on
    // unchanged.
    if (kind != Walk::DDO) return oEditSelection(heap, part, op, rec);
    if (op == kEditBlankPasswd) return 0;  // only the value-holding elements blank
    if (ObjDpID(heap, object) == kClassTypeDef && ObjAt(heap, part)->partID == kPartTypeDefInner) {
        // The outermost strict type definition wins. If one is already recorded, the guard stores
        // the same value again; otherwise it stores this object, and the old value returns when
        // the guard leaves scope.
        const bool strict = ObjAt<TypeDefRec>(heap, object)->strict != 0;
        UISwitchGuard<int32> guard(gInStrictTypeDef, strict && !gInStrictTypeDef ? object : gInStrictTypeDef);
        return oEditSelection(heap, part, op, rec);
    }
    // Tells the methods below that they were reached as parts of a control rather than as objects
    // of a container. The guard restores the old value, so nested walks do not disturb each other.
    UISwitchGuard<int32> guard(gInPartsList, 1);
    return oEditSelection(heap, part, op, rec);
}

// Groupers share the check of the data display objects; only a scale has its own.
int32 CheckPart(ObjHeap heap, int32 object, int32 part, int32 partID, int32 reply, Walk kind) {
    return kind == Walk::Scale ? ScaleCheckReply(heap, object, part, partID, reply)
                               : DDOCheckReply(heap, object, part, partID, reply);
}

// The common walk behind most methods here. An unselected object, or a selected one under a
// context, sends the opcode to its parts from last to first. A selected object without a context
// is itself the target: it is moved, copied or pasted into as a whole, its parts are not visited,
// and its identity is recorded for the caller.
int32 WalkObject(ObjHeap heap, int32 object, int32 op, ActionRec *rec, Walk kind) {
    int32 reply = 0;
    if (kind == Walk::DDO && IsVIS(op)) {
        reply = VISWriteParseDDODescription(rec->edit.vis, op, heap, object);
        if (reply & kReplyStopWalk) return reply;
    }
    const int32 context = Context(op, rec);
    const bool selected = IsSelected(heap, object) != 0;
    if (!selected || context) {
        const int32 savedContext = rec->edit.context;
        // Reached with a selected object only when the context is nonzero, which Context allows
        // only for kEditResizeSel. The bit tells descendants that an owner is selected, so a
        // numeric can fit its text without being selected itself.
        if (selected) rec->edit.context |= kEditCtxInSelected;
        const int32 list = ObjPartsList(heap, object);
        if (list) {
            reply |= VISTag(heap, object, kVISTokParts, true, op, rec);
            const std::vector<int32> parts = ListCopy(heap, list);
            for (size_t i = parts.size(); i-- > 0 && !(reply & kReplyStopWalk);) {
                // Kept as a statement of its own because the call may change rec->partID, which
                // the check on the next line must read afterwards.
                const int32 r = SendToPart(heap, object, parts[i], op, rec, kind);
                reply |= CheckPart(heap, object, parts[i], rec->partID, r, kind);
            }
            if (!(reply & kReplyStopWalk)) reply |= VISTag(heap, object, kVISTokParts, false, op, rec);
        }
        // Restored even after a stop, so the in-selected bit does not leak to siblings of this
        // object.
        rec->edit.context = savedContext;
        return reply;
    }
    // A selected scale takes the grouper's rules as well: it obeys kGrouperNoMove and never passes
    // the 0x100 copy flag.
    if (op == kEditMoveCopy)
        reply = MoveOrCopy(heap, object, rec, kind != Walk::DDO);
    else if (op == kEditPasteData && kind == Walk::DDO)
        reply = DDOPasteData(heap, object, rec);
    RecordPart(heap, object, rec);
    return reply;
}

// ---- Password blanking ----

// Empties the string whose handle slot is at slot.
void BlankString(void *slot) {
    if (!slot) return;
    UHandle h = static_cast<HandleSlot *>(slot)->get();
    if (!h) return;
    // A string is a 4-byte length followed by its characters. A string of 12 characters shrinks
    // from 16 bytes to 4, and the length is then set to 0, so the old characters are no longer
    // part of the value.
    if (DSSetHandleSize(h, 4) == mgNoErr) *reinterpret_cast<int32 *>(*h) = 0;
}

// The address of element i of the array handle of type td; null when the
// handle has no such element.
void *ArrayElementAt(ConstTDPtr td, UHandle h, int32 i) {
    // The handle holds one 4-byte size per dimension, then padding up to the element's alignment,
    // then the elements. With one dimension and elements of 8 bytes aligned to 8, the data starts
    // at 8 and element 2 lies at 8 + 2 * 8 = 24.
    if (!h) return nullptr;
    const int32 dims = ArrayDims(td);
    const int32 n = NArrayElts(dims, reinterpret_cast<const int32 *>(*h));
    if (i < 0 || i >= n) return nullptr;
    ConstTDPtr elt = ArrayElement(td);
    return *h + AlignDatum(elt, 4 * dims) + i * DataSize(elt);
}

// A missing slot, a null handle and a negative count are all treated as an empty array.
int32 ArrayElementCount(ConstTDPtr td, void *slot) {
    if (!slot) return 0;
    UHandle h = static_cast<HandleSlot *>(slot)->get();
    return h ? std::max(NArrayElts(ArrayDims(td), reinterpret_cast<const int32 *>(*h)), 0) : 0;
}

// The pointers of the record, put back when the scope ends.
class ValuePointers {
public:
    explicit ValuePointers(ActionRec *rec) : rec_(rec), current_(rec->edit.current), def_(rec->edit.defValue) {}
    ~ValuePointers() {
        rec_->edit.current = current_;
        rec_->edit.defValue = def_;
    }
    ValuePointers(const ValuePointers &) = delete;
    ValuePointers &operator=(const ValuePointers &) = delete;
    // Gives the pointer as it was when the scope began, however often the record has since been
    // redirected to single elements.
    void *current() const { return current_; }
    void *def() const { return def_; }

private:
    ActionRec *rec_;
    void *current_, *def_;
};

// Sends the blanking opcode to the single element control once per array element, with the
// record's two pointers set to that element of the current and the default value. The string
// method at the bottom then clears whatever the pointers address.
int32 BlankArray(ObjHeap heap, int32 array, ActionRec *rec) {
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    if (!element) return 0;
    ConstTDPtr td = ControlTD(heap, array);
    if (!td) return 0;
    // The type may be wrapped in type definitions; the dimension and element queries need the
    // array type itself.
    td = SkipTypeDefPtr(td);
    ValuePointers saved(rec);
    const int32 nCur = ArrayElementCount(td, saved.current());
    const int32 nDef = ArrayElementCount(td, saved.def());
    UHandle cur = saved.current() ? static_cast<HandleSlot *>(saved.current())->get() : nullptr;
    UHandle def = saved.def() ? static_cast<HandleSlot *>(saved.def())->get() : nullptr;
    int32 reply = 0;
    // Both values are covered in one pass although their lengths may differ. With 3 current and 5
    // default elements the loop runs 5 times, and rounds 3 and 4 carry a null current pointer,
    // which BlankString ignores.
    for (int32 i = 0; i < std::max(nCur, nDef) && !(reply & kReplyStopWalk); i++) {
        rec->edit.current = i < nCur ? ArrayElementAt(td, cur, i) : nullptr;
        rec->edit.defValue = i < nDef ? ArrayElementAt(td, def, i) : nullptr;
        reply |= oEditSelection(heap, element, kEditBlankPasswd, rec);
    }
    if (reply & kReplyStopWalk) return reply;
    // The element default kept in the array's private data.
    rec->edit.current = nullptr;
    rec->edit.defValue = ArrayPrivateDefault(heap, array);
    if (rec->edit.defValue) reply |= oEditSelection(heap, element, kEditBlankPasswd, rec);
    return reply;
}

// Works out where each element lies in the cluster's flat data by walking the elements in list
// order, aligning and adding sizes as it goes. The list order must therefore match the order of
// the data.
int32 BlankCluster(ObjHeap heap, int32 cluster, ActionRec *rec) {
    ValuePointers saved(rec);
    auto *cur = static_cast<uint8 *>(saved.current());
    auto *def = static_cast<uint8 *>(saved.def());
    int32 at = 0;
    int32 reply = 0;
    for (int32 e : ListCopy(heap, ObjAt<ClusterRec>(heap, cluster)->elements)) {
        ConstTDPtr td = ControlTD(heap, e);
        // Without this element's type its size is unknown, and with it the position of each
        // element after it, so the loop has to end here.
        if (!td) break;
        // Suppose a 1-byte element is followed by one of 4 bytes aligned to 4: the first lies at 0
        // and leaves at at 1, which is rounded up to 4 for the second.
        at = AlignDatum(td, at);
        rec->edit.current = cur ? cur + at : nullptr;
        rec->edit.defValue = def ? def + at : nullptr;
        // Elements without a password text are skipped because the string method asserts on them.
        // Their size is still added below, since later elements lie behind them.
        if (HasPasswdString(heap, e)) reply |= oEditSelection(heap, e, kEditBlankPasswd, rec);
        if (reply & kReplyStopWalk) break;
        at += DataSize(td);
    }
    return reply;
}

// The end of the blanking walk. Callers are expected to have asked HasPasswdString first, so a
// string that is not in password mode is a broken invariant here, not a normal case.
int32 BlankStringValue(ObjHeap heap, int32 string, ActionRec *rec) {
    const int32 text = FindPart(heap, string, kPartText, 0);
    const TH t = text ? LabelText(heap, text) : nullptr;
    if (!t || !(TGetMode(t) & kTextPassword)) {
        DBAssert(kDBSource, __LINE__, "a string blanked without a password text");
        return 0;
    }
    // Confirms that the value really is a string before the record's pointers are treated as slots
    // holding string handles.
    ConstTDPtr td = ControlTD(heap, string);
    if (!td || !IsStringCode(TDTypeCode(SkipTypeDefPtr(td)))) {
        DBAssert(kDBSource, __LINE__, "a password text over a value that is no string");
        return 0;
    }
    BlankString(rec->edit.current);
    BlankString(rec->edit.defValue);
    return 0;
}

// ---- Re-sizing after a text change ----

// Whether a numeric re-sizes to its text for the opcode.
bool NumResizes(ObjHeap heap, int32 numeric, int32 op, const ActionRec *rec) {
    // kEditResize fits every numeric. kEditResizeSel fits one only under a nonzero context, and
    // then only if it is selected, lies in a selected owner, or owns the text now being edited.
    if (op == kEditResize) return true;
    if (op != kEditResizeSel) return false;
    const int32 context = rec->edit.context;
    if (!context) return false;
    return IsSelected(heap, numeric) || (context & kEditCtxInSelected) ||
           ((context & kEditCtxTextObj) && InstalledTextObj(heap) == numeric);
}

int32 NumericBody(ObjHeap heap, int32 numeric, int32 op, ActionRec *rec) {
    int32 reply = WalkObject(heap, numeric, op, rec, Walk::DDO);
    if (reply & kReplyStopWalk) return reply;
    // The fit comes after the walk because the parts must have taken their new sizes first. A
    // nonzero answer from the hook is treated as a memory failure.
    if (NumResizes(heap, numeric, op, rec) && gEditSelHooks.resizeNumToText(heap, numeric)) reply |= kReplyMemFull;
    return reply;
}

int32 SlideBody(ObjHeap heap, int32 slide, int32 op, ActionRec *rec) {
    int32 reply = NumericBody(heap, slide, op, rec);
    if (reply & kReplyStopWalk) return reply;
    // The part that changed is known only through rec->partID, left there by the walk. A new size
    // of the scale, thumb or housing shifts the places that values map to, so the thumbs are set
    // again from the current value.
    if ((reply & kReplyBoundsChanged) && op != kEditResize &&
        (rec->partID == kPartScale || rec->partID == kPartThumb || rec->partID == kPartHousing)) {
        const int32 owner = ObjAt(heap, slide)->owner;
        const void *value = owner ? oDataPtr(heap, owner, slide, 0, nullptr) : nullptr;
        SlideMoveThumbs(heap, slide, nullptr, value, kThumbsRedraw | kThumbsSetPort);
        RestoreHeapText(heap, 0);
    }
    if (op == kEditReadStrings && (reply & 0xc0)) {
        gEditSelHooks.redrawScale(heap, slide);
        if (oSize(heap, slide, nullptr, 0)) reply |= kReplyMemFull;
    }
    return reply;
}

}  // namespace

namespace editsel_defaults {

// These defaults do nothing and answer 0 or false, so the methods run without installed hooks: no
// value is out of range, no numeric is re-sized to its text, and a graph has no legend label,
// which skips its legend step.
int32 rngCheck(ObjHeap, int32, const void *) { return 0; }
int32 rngDisplay(ObjHeap, int32, const void *) { return 0; }
int32 resizeNumToText(ObjHeap, int32) { return 0; }
int32 listboxSizeToFont(ObjHeap, int32) { return 0; }
int32 listboxSizeLabelToList(ObjHeap, int32) { return 0; }
// A constant answer makes the fonts before and after a kEditResizeSel equal, so the graph method
// then does not call graphPostEditSelection.
FontId graphGetFont(ObjHeap, int32) { return 0; }
void graphPostEditSelection(ObjHeap, int32, int32) {}
int32 graphLegendLabel(ObjHeap, int32) { return 0; }
int32 calcLegendLen(ObjHeap, int32) { return 0; }
bool calcLegendRects(ObjHeap, int32, int32, Rect *) { return false; }
void redrawScale(ObjHeap, int32) {}
bool tableCellSize(ObjHeap, int32, int32, int32, int32 *, int32 *) { return false; }
void tableSetCellSize(ObjHeap, int32, int32, int32, int32, int32) {}
int32 setDDODefault(ObjHeap, int32, int32) { return 0; }
int32 visTablePriv(VISParseState *, int32, ObjHeap, int32) { return 0; }
int32 visTableDefault(VISParseState *, int32, ObjHeap, int32) { return 0; }
int32 visListboxPriv(VISParseState *, int32, ObjHeap, int32) { return 0; }
int32 visGraphPriv(VISParseState *, int32, ObjHeap, int32) { return 0; }

}  // namespace editsel_defaults

QB_HOOK_DEFINE(EditSelHooks, EditSel, QB_EDITSEL_HOOKS, editsel_defaults)

// ---- Shared with the array and table editing ----

void *ArrayPrivateDefault(ObjHeap heap, int32 array) {
    // Finds the default element an array keeps in the VI's data space: privateData is the offset
    // of an entry whose head takes kArrayEntryHeadBytes, and the element follows at its alignment.
    // Null without a type, an entry or a data space. The result points into the data space handle,
    // so use it before anything can resize that handle.
    ConstTDPtr td = ControlTD(heap, array);
    const int32 priv = ObjAt<ArrayRec>(heap, array)->privateData;
    const UHandle ds = td && priv ? HeapToDS(reinterpret_cast<UHandle>(heap)) : nullptr;
    if (!ds) return nullptr;
    ConstTDPtr elt = ArrayElement(SkipTypeDefPtr(td));
    const int32 at = AlignDatum(elt, priv + kArrayEntryHeadBytes);
    // An entry whose element would reach past the end of the data space is treated as absent.
    if (at + DataSize(elt) > DSGetHandleSize(ds)) return nullptr;
    return *ds + at;
}

// ---- The methods ----

int32 CosmOEditSelectionMethod(ObjHeap heap, int32 object, int32, ActionRec *rec) {
    // A plain object does no editing of its own; when selected it only reports which part it is.
    if (IsSelected(heap, object)) RecordPart(heap, object, rec);
    return 0;
}

// Reads or writes the label's strings, or fits the label to its text for kEditResize; the
// remaining opcodes fall through to the plain object's method.
int32 LabelOEditSelectionMethod(ObjHeap heap, int32 label, int32 op, ActionRec *rec) {
    if (IsVIS(op)) {
        // A descendant of the label does not write the label form here.
        // MultiLabelOEditSelectionMethod, for one, adds its own strings after this call returns.
        if (ObjDpID(heap, label) != kClassLabel) return CosmOEditSelectionMethod(heap, label, op, rec);
        return VISWriteParseLabelStrings(rec->edit.vis, op, heap, label);
    }
    if (op != kEditResize) return CosmOEditSelectionMethod(heap, label, op, rec);
    const Rect before = ObjBounds(heap, label);
    oInvalidate(heap, label, 0);
    if (oSize(heap, label, nullptr, 0)) return kReplyMemFull;
    const Rect after = ObjBounds(heap, label);
    if (before.top == after.top && before.left == after.left && before.bottom == after.bottom &&
        before.right == after.right)
        return 0;
    // The area before the fit was invalidated above; this covers the area after it. Labels whose
    // bounds did not change have already returned, so they do not mark the VI as modified.
    oInvalidate(heap, label, 0);
    RecordPart(heap, label, rec);
    DocMod(heap, kDocModText);
    return kReplyBoundsChanged;
}

int32 MultiLabelOEditSelectionMethod(ObjHeap heap, int32 label, int32 op, ActionRec *rec) {
    int32 reply = LabelOEditSelectionMethod(heap, label, op, rec);
    if (IsVIS(op) && !(reply & kReplyStopWalk))
        reply |= VISWriteParseMultiLabelStrings(rec->edit.vis, op, heap, label);
    return reply;
}

int32 FPDCOOEditSelectionMethod(ObjHeap heap, int32 dco, int32 op, ActionRec *rec) {
    const int32 ddo = ObjAt<FPDCORec>(heap, dco)->ddo;
    // A controller that has lost its control asks its owner to dispose of it.
    if (!ddo) return kReplyDispose;
    int32 reply;
    if (op == kEditBlankPasswd) {
        // The test comes before the data pointers are fetched, and it is also what the string
        // method relies on to find a password text at the end of the walk.
        if (!HasPasswdString(heap, ddo)) return 0;
        ValuePointers saved(rec);
        // The controller is where blanking gets its data: the current value is fetched with 0 and
        // the default with 1. Arrays and clusters below narrow these two pointers to their
        // elements, and the guard restores the record at the end.
        rec->edit.current = oDataPtr(heap, dco, ddo, 0, nullptr);
        rec->edit.defValue = oDataPtr(heap, dco, ddo, 1, nullptr);
        reply = oEditSelection(heap, ddo, op, rec);
    } else {
        reply = oEditSelection(heap, ddo, op, rec);
    }
    if (reply & kReplyDispose) {
        // The link is cut before the control is disposed of, so the controller never refers to an
        // object that is gone. The reply keeps kReplyDispose for the level above.
        ObjAt<FPDCORec>(heap, dco)->ddo = 0;
        return DisposeVIObject(heap, ddo) ? kReplyMemFull : reply;
    }
    return FPDCOCheckReply(heap, dco, ddo, reply);
}

// The top of the walk: sends the opcode to each object of the panel from last to first, gathers
// the checked replies, and turns them into the memory message and the VI's modification marks.
int32 SupCOEditSelectionMethod(ObjHeap heap, int32 root, int32 op, ActionRec *rec) {
    // If the caller was already busy, the busy state is left on at the end, because ending it is
    // the caller's business.
    const bool wasBusy = gUIContext.busyState != kBusyIdle;
    StillBusy(1);
    int32 reply = VISTag(heap, root, kVISTokContent, true, op, rec);
    // Reading strings stops at the first object that fails or runs out of
    // memory; the other operations go on past a memory failure.
    const int32 stop = IsVIS(op) ? kReplyStopWalk : kReplyWalkError;
    // The children may be disposed of or given to other owners by the very calls made in the loop,
    // so the list is copied first.
    const std::vector<int32> objects = ListCopy(heap, ObjAt<ClusterRec>(heap, root)->objects);
    for (size_t i = objects.size(); i-- > 0 && !(reply & stop);) {
        StillBusy(1);
        const int32 child = objects[i];
        reply |= SupCCheckReply(heap, root, child, oEditSelection(heap, child, op, rec));
    }
    // Shown once after the loop, however many objects failed.
    if (reply & kReplyMemFull) MMShowMemFullInfo(0, 7);
    // Only this opcode relies on the gathered reply bits for its marks; a move or copy, for
    // instance, has already reported itself object by object.
    if (op == kEditResizeSel) {
        if (reply & kReplyVIModified) DocMod(heap, kDocModVIModified);
        if (reply & kReplyTextChanged) DocMod(heap, kDocModText);
        if (reply & kReplyBoundsChanged) DocMod(heap, kDocModBounds);
    }
    if (!(reply & stop)) reply |= VISTag(heap, root, kVISTokContent, false, op, rec);
    if (!wasBusy) StillBusy(0);
    return reply;
}

int32 DDOOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec) {
    return WalkObject(heap, object, op, rec, Walk::DDO);
}

int32 TaggedDDOOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec) {
    const DpID cls = ObjDpID(heap, object);
    // Passing the object's own class makes the exact-class test succeed, so each class that uses
    // this method is bracketed.
    return Tagged(heap, object, cls, op, rec, [&] {
        int32 reply = WalkObject(heap, object, op, rec, Walk::DDO);
        if (cls == kClassPath && IsVIS(op) && !(reply & kReplyStopWalk))
            reply |= VISWriteParsePathDefData(rec->edit.vis, op, heap, object);
        return reply;
    });
}

// For the string opcodes the four owned parts return before any tag, so they leave nothing in the
// stream; for other opcodes they are handled like any numeric.
int32 StdNumOEditSelectionMethod(ObjHeap heap, int32 numeric, int32 op, ActionRec *rec) {
    if (IsVIS(op)) {
        // A slide's digital display, an array's index display and a ramp's
        // end colours belong to their owner's strings.
        switch (int16(ObjAt(heap, numeric)->partID)) {
            case kPartDigDisplay:
            case kPartIndexDisplay:
            case kPartRampLow:
            case kPartRampHigh: return 0;
            default: break;
        }
    }
    return Tagged(heap, numeric, ObjDpID(heap, numeric), op, rec,
                  [&] { return NumericBody(heap, numeric, op, rec); });
}

int32 StdSlideOEditSelectionMethod(ObjHeap heap, int32 slide, int32 op, ActionRec *rec) {
    return Tagged(heap, slide, ObjDpID(heap, slide), op, rec, [&] { return SlideBody(heap, slide, op, rec); });
}

int32 StdStringOEditSelectionMethod(ObjHeap heap, int32 string, int32 op, ActionRec *rec) {
    if (op == kEditBlankPasswd) return BlankStringValue(heap, string, rec);
    return Tagged(heap, string, ObjDpID(heap, string), op, rec, [&] {
        int32 reply = WalkObject(heap, string, op, rec, Walk::DDO);
        // Descendants of the string class still get their tags, since the class passed is their
        // own, but the default data belongs to the exact class only.
        if (ObjDpID(heap, string) == kClassString && IsVIS(op) && !(reply & kReplyStopWalk))
            reply |= VISWriteParseStringDefData(rec->edit.vis, op, heap, string);
        return reply;
    });
}

int32 IndArrOEditSelectionMethod(ObjHeap heap, int32 array, int32 op, ActionRec *rec) {
    const int32 context = Context(op, rec);
    const bool selected = IsSelected(heap, array) != 0;
    if (selected && !context) {
        // With the array itself selected, cut, copy and paste concern its data as a whole and
        // bypass the walk over parts and element.
        if (op == kEditCutData || op == kEditCopyData || op == kEditPasteData) return ArrayDataEdit(heap, array, op, rec);
        return WalkObject(heap, array, op, rec, Walk::DDO);
    }
    if (op == kEditBlankPasswd) return BlankArray(heap, array, rec);
    if (IsVIS(op) && InGraph(heap, array)) return 0;
    return Tagged(heap, array, kClassArray, op, rec, [&] {
        int32 reply = WalkObject(heap, array, op, rec, Walk::DDO);
        if (reply & kAggStop) return reply;
        // A changed font in one index display has to be carried over to the others. The source is
        // the display that is selected or whose number text is being edited; if none is found,
        // display stays 0 and ChgIndexFontStyle only stacks the displays again.
        if ((reply & kReplyBoundsChanged) && context) {
            int32 display = 0;
            for (int32 part : ListCopy(heap, ObjPartsList(heap, array))) {
                if (ObjAt(heap, part)->partID != kPartIndexDisplay) continue;
                if (IsSelected(heap, part) ||
                    ((context & kEditCtxTextObj) && InstalledTextObj(heap) == FindPart(heap, part, kPartNumText, 0)))
                    display = part;
            }
            reply |= ChgIndexFontStyle(heap, array, display);
            DocMod(heap, kDocModIndexFont);
        }
        const int32 element = ObjAt<ArrayRec>(heap, array)->element;
        // A selected element is not moved on its own inside its array. A copy, which has a target
        // heap, still goes on to the element.
        if (!element || (IsSelected(heap, element) && op == kEditMoveCopy && !context && !rec->drop.targetHeap))
            return reply;
        if (IsVIS(op)) {
            reply |= VISWriteParseIndArrDefData(rec->edit.vis, op, heap, array);
            if (!(reply & kReplyStopWalk)) reply |= VISTag(heap, array, kVISTokContent, true, op, rec);
            if (reply & kReplyStopWalk) return reply;
        }
        const int32 r = oEditSelection(heap, element, op, rec);
        // An element that changed size makes the array fit its cells to it. A lesser change only
        // redraws the content part, or the whole array when it has no such part.
        if (r & kReplyBoundsChanged) {
            SizeArrayToDDO(heap, array);
        } else if (r & kCellsRedraw) {
            const int32 content = FindPart(heap, array, kPartContent, 0);
            oInvalidate(heap, content ? content : array, 1);
        }
        reply |= IndArrCheckReply(heap, array, 0, r);
        if (!(reply & kReplyStopWalk)) reply |= VISTag(heap, array, kVISTokContent, false, op, rec);
        return reply;
    });
}

int32 StdClustOEditSelectionMethod(ObjHeap heap, int32 cluster, int32 op, ActionRec *rec) {
    if (op == kEditBlankPasswd) return BlankCluster(heap, cluster, rec);
    if (IsVIS(op) && InGraph(heap, cluster)) return 0;
    return Tagged(heap, cluster, kClassCluster, op, rec, [&] {
        int32 reply = WalkObject(heap, cluster, op, rec, Walk::DDO);
        if (reply & kAggStop) return reply;
        const int32 context = Context(op, rec);
        // A selected cluster has been dealt with as a whole by WalkObject, so its objects must not
        // be edited a second time.
        if (IsSelected(heap, cluster) && !context) return reply;
        const int32 savedContext = rec->edit.context;
        if (IsSelected(heap, cluster)) rec->edit.context |= kEditCtxInSelected;
        reply |= VISTag(heap, cluster, kVISTokContent, true, op, rec);
        const std::vector<int32> objects = ListCopy(heap, ObjAt<ClusterRec>(heap, cluster)->objects);
        bool moved = false;
        for (size_t i = objects.size(); i-- > 0 && !(reply & kReplyStopWalk);) {
            int32 r = oEditSelection(heap, objects[i], op, rec);
            if (r & kReplyBoundsChanged) {
                moved = true;
                // A child's change of bounds is not passed up as it stands. It becomes a redraw
                // here, and the cluster reports new bounds of its own only if fitting it once,
                // after all the children, really changes it.
                r = (r & ~kReplyBoundsChanged) | kReplyRedrawObject;
            }
            reply |= StdClustCheckReply(heap, cluster, 0, r);
        }
        rec->edit.context = savedContext;
        if (reply & kReplyStopWalk) return reply;
        reply |= VISTag(heap, cluster, kVISTokContent, false, op, rec);
        // The tests are ordered so that ShrinkWrapCluster runs only when some child moved or
        // changed size.
        if (moved && ShrinkWrapCluster(heap, cluster, 0)) {
            RecordPart(heap, cluster, rec);
            reply |= kReplyBoundsChanged;
        }
        return reply;
    });
}

int32 StdRefNumOEditSelectionMethod(ObjHeap heap, int32 refnum, int32 op, ActionRec *rec) {
    return Tagged(heap, refnum, kClassRefNum, op, rec, [&] {
        int32 reply = WalkObject(heap, refnum, op, rec, Walk::DDO);
        if (reply & kAggStop) return reply;
        const int32 context = Context(op, rec);
        if (IsSelected(heap, refnum) && !context) return reply;
        const int32 inner = ObjAt<RefNumRec>(heap, refnum)->inner;
        // A selected inner control is neither moved nor copied through this method, which differs
        // from the array, where a copy goes through.
        if (!inner || (op == kEditMoveCopy && IsSelected(heap, inner) && !context)) return reply;
        reply |= VISTag(heap, refnum, kVISTokContent, true, op, rec);
        if (reply & kReplyStopWalk) return reply;
        // Tells the methods below that they work inside a refnum; the old value returns when the
        // body ends, whichever way it leaves.
        UISwitchGuard<int32> guard(gInRefNum, 1);
        reply |= RefNumCheckReply(heap, refnum, inner, oEditSelection(heap, inner, op, rec));
        if (!(reply & kReplyStopWalk)) reply |= VISTag(heap, refnum, kVISTokContent, false, op, rec);
        return reply;
    });
}

int32 StdTableOEditSelectionMethod(ObjHeap heap, int32 table, int32 op, ActionRec *rec) {
    const bool selected = IsSelected(heap, table) != 0;
    if (selected && !Context(op, rec) && (op == kEditCutData || op == kEditCopyData || op == kEditPasteData))
        return TableDataEdit(heap, table, op, rec);
    if (!selected && op == kEditMoveCopy) {
        const int32 divider = TableDivider(heap, table);
        // Moving a divider of an unselected table is a drag of that divider, so it goes to its own
        // routine before the general walk can treat it as a part to move.
        if (divider && IsSelected(heap, divider)) return TableDividerDrag(heap, table, divider, rec);
    }
    return Tagged(heap, table, kClassTable, op, rec, [&] {
        int32 reply = WalkObject(heap, table, op, rec, Walk::DDO);
        if (IsVIS(op) && !(reply & kReplyStopWalk)) reply |= gEditSelHooks.visTablePriv(rec->edit.vis, op, heap, table);
        if (IsVIS(op) && !(reply & kReplyStopWalk))
            reply |= gEditSelHooks.visTableDefault(rec->edit.vis, op, heap, table);
        return reply;
    });
}

int32 StdGraphOEditSelectionMethod(ObjHeap heap, int32 graph, int32 op, ActionRec *rec) {
    // Taken before the walk, since the walk is what may change the font; the comparison at the end
    // needs both.
    const FontId fontBefore = op == kEditResizeSel ? gEditSelHooks.graphGetFont(heap, graph) : 0;
    int32 reply = Tagged(heap, graph, kClassGraph, op, rec, [&] {
        int32 r = WalkObject(heap, graph, op, rec, Walk::DDO);
        if (r & kAggStop) return r;
        const int32 context = Context(op, rec);
        const int32 legend = FindPart(heap, graph, kPartLegend, 0);
        const int32 label = legend ? gEditSelHooks.graphLegendLabel(heap, graph) : 0;
        if ((op == kEditResize || op == kEditResizeSel) && label) {
            // The legend label is reached outside the parts walk, so the selection rules of
            // WalkObject are repeated here, with a selected legend counting like a selected graph.
            const bool sel = IsSelected(heap, graph) || IsSelected(heap, legend);
            if (!sel || context) {
                const int32 savedContext = rec->edit.context;
                if (sel) rec->edit.context |= kEditCtxInSelected;
                // The number of rows and the label's old rectangle must be taken before the label
                // is re-sized, because UpdateLegendFromLabel rebuilds the legend from them.
                const int32 len = gEditSelHooks.calcLegendLen(heap, graph);
                const Rect old = ObjBounds(heap, label);
                const int32 lr = oEditSelection(heap, label, op, rec);
                if (lr & kReplyBoundsChanged) UpdateLegendFromLabel(heap, graph, len, rec, &old);
                rec->edit.context = savedContext;
                r |= DDOCheckReply(heap, graph, legend, rec->partID, lr);
            }
        }
        if (IsVIS(op) && !(r & kReplyStopWalk)) r |= gEditSelHooks.visGraphPriv(rec->edit.vis, op, heap, graph);
        return r;
    });
    if (op == kEditResizeSel) {
        const FontId fontAfter = gEditSelHooks.graphGetFont(heap, graph);
        const bool changed = fontBefore != fontAfter;
        // Both carry a reference, the application font's (number 0) too.
        for (const FontId f : {fontBefore, fontAfter})
            if (TFontValid(f)) TDisposeFont(f);
        // After kEditResizeSel the follow-up runs only for a changed font; after other opcodes it
        // runs each time.
        if (changed) gEditSelHooks.graphPostEditSelection(heap, graph, op);
    } else {
        gEditSelHooks.graphPostEditSelection(heap, graph, op);
    }
    return reply;
}

int32 TypeDefOEditSelectionMethod(ObjHeap heap, int32 typeDef, int32 op, ActionRec *rec) {
    // A value pasted on a selected type definition belongs to the control inside it.
    const bool pasteInner = op == kEditPasteData && IsSelected(heap, typeDef) && !Context(op, rec);
    if (pasteInner || op == kEditBlankPasswd) {
        const int32 inner = FindPart(heap, typeDef, kPartTypeDefInner, 0);
        if (!inner) {
            DBAssert(kDBSource, __LINE__, "a type definition without its inner control");
            return 0;
        }
        if (op == kEditBlankPasswd) return oEditSelection(heap, inner, op, rec);
        // Called directly rather than through oEditSelection: the inner control is not itself the
        // selection, so its own method would walk its parts instead of pasting.
        const int32 reply = DDOPasteData(heap, inner, rec);
        // The record names the type definition, the object the user selected, and not its inner
        // control.
        RecordPart(heap, typeDef, rec);
        return reply;
    }
    return Tagged(heap, typeDef, kClassTypeDef, op, rec, [&] { return WalkObject(heap, typeDef, op, rec, Walk::DDO); });
}

int32 StdListboxOEditSelectionMethod(ObjHeap heap, int32 listbox, int32 op, ActionRec *rec) {
    return Tagged(heap, listbox, kClassListbox, op, rec, [&] {
        int32 reply = WalkObject(heap, listbox, op, rec, Walk::DDO);
        if (reply & kAggStop) return reply;
        const int32 context = Context(op, rec);
        const bool selected = IsSelected(heap, listbox) != 0;
        // A selected listbox without a context keeps its list text to itself,
        // but still fits its rows after a font change (21).
        if (!selected || context) {
            const int32 savedContext = rec->edit.context;
            if (selected) rec->edit.context |= kEditCtxInSelected;
            const int32 text = ObjField<be32>(heap, listbox, kListboxTextPartAt);
            if (text) {
                reply |= VISTag(heap, listbox, kVISTokLBLabel, true, op, rec);
                if (!(reply & kReplyStopWalk)) reply |= oEditSelection(heap, text, op, rec);
                if (!(reply & kReplyStopWalk)) reply |= VISTag(heap, listbox, kVISTokLBLabel, false, op, rec);
            }
            rec->edit.context = savedContext;
            if (reply & kReplyStopWalk) return reply;
        }
        if (op == kEditResize || (op == kEditResizeSel && context)) {
            // A nonzero reply means the list changed and goes through the usual check as a change
            // of the list part; with 0 only the label is fitted to the list.
            const int32 r = gEditSelHooks.listboxSizeToFont(heap, listbox);
            if (r)
                reply |= DDOCheckReply(heap, listbox, FindPart(heap, listbox, kPartListboxList, 0), kPartListboxList,
                                       r);
            else
                gEditSelHooks.listboxSizeLabelToList(heap, listbox);
            RecordPart(heap, listbox, rec);
        }
        if (IsVIS(op) && !(reply & kReplyStopWalk))
            reply |= gEditSelHooks.visListboxPriv(rec->edit.vis, op, heap, listbox);
        return reply;
    });
}

int32 OleVariantOEditSelectionMethod(ObjHeap heap, int32 object, int32 op, ActionRec *rec) {
    // The reader brackets a variant only for files of a later version.
    if (op == kEditReadStrings && rec->edit.stringsVersion <= 2) return WalkObject(heap, object, op, rec, Walk::DDO);
    return Tagged(heap, object, kClassOleVariant, op, rec, [&] { return WalkObject(heap, object, op, rec, Walk::DDO); });
}

int32 GrouperOEditSelectionMethod(ObjHeap heap, int32 grouper, int32 op, ActionRec *rec) {
    // The grouper is bracketed by a token of its own rather than by class tags, and the tag is
    // written whatever the exact class is.
    int32 reply = VISTag(heap, grouper, kVISTokGrouper, true, op, rec);
    if (reply & kReplyStopWalk) return reply;
    reply |= WalkObject(heap, grouper, op, rec, Walk::Grouper);
    if (!(reply & kReplyStopWalk)) reply |= VISTag(heap, grouper, kVISTokGrouper, false, op, rec);
    return reply;
}

int32 ScaleOEditSelectionMethod(ObjHeap heap, int32 scale, int32 op, ActionRec *rec) {
    if (!IsVIS(op)) return WalkObject(heap, scale, op, rec, Walk::Scale);
    // The scales of slides, knobs, ramps and graphs are written with their
    // control; only a free scale brackets its own parts in the VI strings.
    switch (int16(ObjAt(heap, scale)->partID)) {
        case kPartScale:
        case kPartXScale:
        case kPartYScale:
        case kPartColourScale: return 0;
        default: break;
    }
    return Tagged(heap, scale, kClassScale, op, rec, [&] { return WalkObject(heap, scale, op, rec, Walk::Scale); });
}

int32 ContEditWalk(ObjHeap heap, int32 object, int32 op, ActionRec *rec) {
    // String files up to version 2 have no brackets here, so reading them must not expect any;
    // writing brackets the object regardless.
    if (op == kEditReadStrings && rec->edit.stringsVersion <= 2) return WalkObject(heap, object, op, rec, Walk::DDO);
    return Tagged(heap, object, kClassContainer, op, rec, [&] { return WalkObject(heap, object, op, rec, Walk::DDO); });
}

// For objects that take no part in editing: the walk ends here and the opcode does not reach their
// parts.
int32 NoEditOEditSelectionMethod(ObjHeap, int32, int32, ActionRec *) { return 0; }

// ---- Routines ----

extern "C" int32 DDOPasteData(ObjHeap heap, int32 object, ActionRec *rec) {
    ConstTDPtr dst = ControlTD(heap, object);
    ConstTDPtr src = rec->edit.typeHeap ? TDPtrFromID(rec->edit.typeHeap, TypeID(rec->edit.typeID)) : nullptr;
    // A missing type or value, or a difference in kTDNoFit, is refused with a beep and reply 0,
    // which leaves the control's value untouched and lets the walk go on.
    if (!dst || !src || !rec->edit.value || (CompareTD(dst, src) & kTDNoFit)) {
        WBeep();
        return 0;
    }
    const int32 owner = ObjAt(heap, object)->owner;
    void *value = owner ? oDataPtr(heap, owner, object, 0, nullptr) : nullptr;
    if (!value) return kReplyMemFull;
    const MgErr err = CopyDataConvert(src, dst, rec->edit.value, value);
    if (err == mgErrMemFull) return kReplyMemFull;
    if (err) {
        // A value of the right family that still does not fit (a fixed
        // capacity, a variant) is refused like one of another type.
        WBeep();
        return 0;
    }
    // The check runs after the value has been stored. An out-of-range value therefore stays in
    // place, and the reply carries both bits so that the caller can react.
    if (RangeCheckOn(ObjAt<DDORec>(heap, object)->status) && gEditSelHooks.rngCheck(heap, object, value) == 1)
        return kReplyOutOfRange | kReplyValueChanged;
    return kReplyValueChanged;
}

// Gives the copy of a control the same hot key in its new panel. Returns the position of the key
// times 4, so slot 3 gives 12, or -1 when the object has no hot key. The position is returned even
// when the destination has no such slot or keeps its present holder.
extern "C" int32 CopyHotKey(ObjHeap src, int32 object, ObjHeap dst, int32 copy, int32 force) {
    if (!IsPanelHeap(src)) {
        DBAssert(kDBSource, __LINE__, "a hot key copied from a heap that is no panel");
        return -1;
    }
    const int32 srcList = ObjAt<FrontPanelObj>(src, PanelRoot(src))->hotKeys;
    int32 slot = -1;
    for (int32 i = 0; i < std::min(ListCount(src, srcList), kHotKeySlots); i++)
        if (ListEntry(src, srcList, i) == object) {
            slot = i;
            break;
        }
    if (slot < 0) return -1;
    const int32 dstRoot = PanelRoot(dst);
    const int32 dstList = dstRoot ? int32(ObjAt<FrontPanelObj>(dst, dstRoot)->hotKeys) : 0;
    if (slot >= ListCount(dst, dstList)) return slot * 4;
    // A slot already taken in the destination is left to its holder unless force is set.
    if (!ListEntry(dst, dstList, slot) || force) {
        // The copy is first removed from any other slot, so that one control does not hold two
        // keys.
        for (int32 i = 0; i < ListCount(dst, dstList); i++)
            if (ListEntry(dst, dstList, i) == copy) ObjAt<ObjListRec>(dst, dstList)->entries[i] = 0;
        ObjAt<ObjListRec>(dst, dstList)->entries[slot] = copy;
    }
    return slot * 4;
}

// Descends through controllers, type definitions, arrays, clusters and groupers until it meets a
// string or tag whose text is in password mode. A missing inner object arrives as 0 and answers 0,
// so the callers of the recursion need no test of their own.
extern "C" int32 HasPasswdString(ObjHeap heap, int32 object) {
    if (!object) return 0;
    switch (ObjDpID(heap, object)) {
        case kClassFPDCO: return HasPasswdString(heap, ObjAt<FPDCORec>(heap, object)->ddo);
        case kClassTypeDef: return HasPasswdString(heap, FindPart(heap, object, kPartTypeDefInner, 0));
        case kClassArray: return HasPasswdString(heap, ObjAt<ArrayRec>(heap, object)->element);
        case kClassCluster:
            for (int32 e : ListCopy(heap, ObjAt<ClusterRec>(heap, object)->elements))
                if (HasPasswdString(heap, e)) return 1;
            return 0;
        case kClassGrouper:
            for (int32 e : ListCopy(heap, ObjPartsList(heap, object)))
                if (HasPasswdString(heap, e)) return 1;
            return 0;
        case kClassString:
        case kClassTag: {
            // A tag shows its name in password mode as a string does, so
            // its clear text must not reach the clipboard either.
            const int32 text = FindPart(heap, object, kPartText, 0);
            const TH t = text ? LabelText(heap, text) : nullptr;
            return t && (TGetMode(t) & kTextPassword) ? 1 : 0;
        }
        default: return 0;
    }
}

extern "C" void UpdateLegendFromLabel(ObjHeap heap, int32 graph, int32 legendLen, ActionRec *rec,
                                      const Rect *oldLabel) {
    const int32 legend = FindPart(heap, graph, kPartLegend, 0);
    if (!legend || legendLen <= 0) return;
    const int32 label = gEditSelHooks.graphLegendLabel(heap, graph);
    if (!label) return;
    const Rect lr = ObjBounds(heap, legend);
    int32 row = -1;
    // The row matters only while the label is being edited, since it then stands over one row of
    // the legend. Otherwise row stays -1 and the label is left where it is.
    if (oldLabel && InstalledTextObj(heap) == label) {
        // Each row is as high as the label plus 6. With an old label from 100 to 112 and a legend
        // starting at 60, h is 18 and the middle is 106, so (106 - 60) / 18 gives row 2.
        const int32 h = oldLabel->bottom - oldLabel->top + 6;
        row = ((oldLabel->top + oldLabel->bottom) / 2 - lr.top) / h;
    }
    const Rect labelR = ObjBounds(heap, label);
    Rect nr = lr;
    // The legend grows or shrinks downwards from its fixed top: a label 14 high and 3 rows give
    // (14 + 6) * 3 = 60.
    nr.bottom = int16(lr.top + (labelR.bottom - labelR.top + 6) * legendLen);
    oInvalidate(heap, legend, 0);
    if (oSize(heap, legend, &nr, 0)) DBAssert(kDBSource, __LINE__, "a legend that cannot be re-sized");
    Rect rowR{};
    // The rectangle is asked for only after the legend has its new size, so that the label lands
    // on the same row as before in the new layout.
    if (row >= 0 && gEditSelHooks.calcLegendRects(heap, graph, row, &rowR)) oSize(heap, label, &rowR, 0);
    oInvalidate(heap, legend, 0);
    // The graph method reads rec->partID right after this call and checks the reply under it, so
    // the change is reported as the legend's and not the label's.
    if (rec) {
        rec->partID = kPartLegend;
        rec->partOrd = 0;
    }
}

extern "C" int32 ChgIndexFontStyle(ObjHeap heap, int32 array, int32 display) {
    // Carries the text style of one index display to the others, then stacks the displays and fits
    // the frame around them. Without a display, or when it has no text, only the stacking and the
    // frame are done.
    std::vector<int32> parts = ListCopy(heap, ObjPartsList(heap, array));
    const int32 source = display ? FindPart(heap, display, kPartNumText, 0) : 0;
    const TH style = source ? LabelText(heap, source) : nullptr;
    if (style) {
        for (int32 part : parts) {
            if (part == display || ObjAt(heap, part)->partID != kPartIndexDisplay) continue;
            const int32 text = FindPart(heap, part, kPartNumText, 0);
            const TH old = text ? LabelText(heap, text) : nullptr;
            if (!old) continue;
            const TH dup = TDuplicate(style, nullptr);
            if (!dup) return kReplyMemFull;
            // The duplicate keeps the old record's place.
            Rect outer{};
            TGetRect(old, &outer, nullptr);
            TSetRect(dup, &outer);
            TDispose(old);
            // The old record is already disposed of, so the new one must be in place before oSize
            // reads the label's text.
            ObjAt<LabelRec>(heap, text)->text = reinterpret_cast<UHandle>(dup);
            if (oSize(heap, text, nullptr, 0) || oSize(heap, part, nullptr, kPartNumText)) return kReplyMemFull;
        }
    }
    int32 bottom = 0;
    for (size_t i = parts.size(); i-- > 0;) {
        const int32 part = parts[i];
        if (ObjAt(heap, part)->partID != kPartIndexDisplay) continue;
        // Display 0 keeps its place and anchors the column; each later one is moved to begin where
        // the one before it ends. If display 0 ends at 30 and the next begins at 26, that one
        // moves down by 4. This relies on display 0 coming last in the parts list, so that the
        // backward loop meets it first.
        if (ObjAt(heap, part)->partOrd != 0) {
            const Point delta{int16(bottom - ObjBounds(heap, part).top), 0};
            if (delta.v && oMove(heap, part, &delta)) return kReplyMemFull;
        }
        // Read after the move, so the next display is placed against the new position.
        bottom = ObjBounds(heap, part).bottom;
    }
    const int32 frame = FindPart(heap, array, kPartIndexFrame, 0);
    if (!frame) return 0;
    Rect fr = ObjBounds(heap, frame);
    // The frame ends 2 below the last display: a bottom of 48 asks for a frame bottom of 50. Only
    // when that differs are the frame and then the array re-sized.
    if (fr.bottom != bottom + 2) {
        oInvalidate(heap, frame, 0);
        fr.bottom = int16(bottom + 2);
        if (oSize(heap, frame, &fr, 0) || oSize(heap, array, nullptr, kPartIndexFrame)) return kReplyMemFull;
    }
    // Done even when the frame keeps its size, because the displays inside may have moved or
    // changed their font.
    oInvalidate(heap, frame, 0);
    return 0;
}
