// The owners' post-processing of their parts' replies, and the defaults of
// the range-display and window services they ask of the layers above.
#include "objects/checkreply.h"

#include "exec/transfer.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/qbdebug.h"

namespace {

// A Boolean's text that follows its image (master part 21) with this
// attachment, and the text's flag that makes its owner redraw with it.
constexpr int32 kBoolTextAttachment = 15;
constexpr uint32 kBoolTextFollowsFlag = 0x10;
// The array's flag of a redraw pending.
constexpr uint32 kArrayRedrawPending = 0x10000;
// Scale parts whose change redraws the scale.
constexpr int32 kScalePart40 = 40, kScalePart45 = 45;

// Valid only for objects laid out as a DDORec; a controller's status is read through DCOStatus
// instead.
uint32 Status(ObjHeap heap, int32 object) { return ObjAt<DDORec>(heap, object)->status; }



// Re-sizes owner around the part, invalidated before and after when it must
// be redrawn with it.
int32 ResizeAround(ObjHeap heap, int32 owner, int32 partID, bool redraw, const char *routine, int32 reply) {
    if (!PartIDValid(partID)) DBPrintf("bad partID in %s -- partID %ld", routine, partID);
    // This call covers the area held before oSize and the one after it covers the new area, so a
    // part that shrinks or moves leaves nothing stale behind.
    if (redraw) oInvalidate(heap, owner, 0);
    oSize(heap, owner, nullptr, partID);
    if (redraw) oInvalidate(heap, owner, 0);
    // The bounds bit stays in the reply, so the next owner up can adapt to this owner's new size
    // in turn.
    return reply;
}

}  // namespace

namespace checkreply_defaults {

// Callers assign the result back to their reply, so a default has to hand the reply through;
// returning 0 would lose its bits.
int32 supCRngDisplay(ObjHeap, int32, int32, int32 reply) { return reply; }
int32 aggieRngDisplay(ObjHeap, int32, const void *, int32 reply) { return reply; }
void invalVIBounds(ObjHeap) {}
void digDispRngCheck(ObjHeap, int32) {}

}  // namespace checkreply_defaults

QB_HOOK_DEFINE(CheckReplyHooks, CheckReply, QB_CHECK_REPLY_HOOKS, checkreply_defaults)

uint32 DCOStatus(ObjHeap heap, int32 dco) { return uint16(*reinterpret_cast<const be16 *>(ObjAt<uint8>(heap, dco))); }
// Writes only the first 16 bits of the flags word, which leaves the head's flags in the low half
// untouched; bits of s above 0xffff are dropped.
void SetDCOStatus(ObjHeap heap, int32 dco, uint32 s) { *reinterpret_cast<be16 *>(ObjAt<uint8>(heap, dco)) = int16(s); }

int32 SupCCheckReply(ObjHeap heap, int32 root, int32 child, int32 reply) {
    if (reply == 0) return 0;
    // child is tested first because it may be 0. Unlike FPDCOCheckReply, a value that was merely
    // set counts here too.
    if (child && ObjDpID(heap, child) == kClassFPDCO && (reply & (kReplyValueChanged | kReplyValueSet)) &&
        RangeCheckOn(DCOStatus(heap, child)))
        reply = gCheckReplyHooks.supCRngDisplay(heap, root, child, reply);
    // Tests the reply as the range display returned it, so bits added there count as well.
    if (reply & (kReplyBoundsChanged | kReplyObjectsCopied)) {
        ObjAt(heap, root)->flags = ObjAt(heap, root)->flags | kFPObjRedoOverlap;
        gCheckReplyHooks.invalVIBounds(heap);
    }
    return reply;
}

int32 FPDCOCheckReply(ObjHeap heap, int32 controller, int32, int32 reply) {
    if (reply == 0 || !(reply & kReplyValueChanged)) return reply;
    // Runs before the status is read, so the write below cannot put back a status older than this
    // call.
    FPDCOOpValueChange(heap, controller);
    const uint32 status = DCOStatus(heap, controller);
    // Both state bits are cleared before the new state goes in: status 0x10c becomes 0x104 when
    // the reply is out of range, otherwise 0x100.
    if (RangeCheckOn(status))
        SetDCOStatus(heap, controller,
                     (status & ~kRangeStateMask) | ((reply & kReplyOutOfRange) ? kRangeStateOut : 0));
    return reply;
}

int32 DDOCheckReply(ObjHeap heap, int32 owner, int32 part, int32 partID, int32 reply) {
    if (reply == 0 || !(reply & kReplyBoundsChanged)) return reply;
    bool redraw = IsSlavedTo(heap, owner, partID) || RangeCheckOn(Status(heap, owner));
    // part may be 0, so it is checked before its record is read.
    if (!redraw && partID == kPartBoolText && part) {
        const FPObject *p = ObjAt(heap, part);
        redraw = p->masterPart == kPartBoolImage && p->attachment == kBoolTextAttachment &&
                 (p->flags & kBoolTextFollowsFlag);
    }
    return ResizeAround(heap, owner, partID, redraw, "DDOCheckReply", reply);
}

int32 ScaleCheckReply(ObjHeap heap, int32 scale, int32, int32 partID, int32 reply) {
    if (reply == 0 || !(reply & kReplyBoundsChanged)) return reply;
    // Range checking plays no role here, unlike in DDOCheckReply.
    const bool redraw = partID == kPartScaleMarkers || partID == kScalePart40 || partID == kScalePart45 ||
                        IsSlavedTo(heap, scale, partID);
    return ResizeAround(heap, scale, partID, redraw, "ScaleCheckReply", reply);
}

int32 StdClustCheckReply(ObjHeap heap, int32 cluster, int32, int32 reply) {
    if (reply == 0) return 0;
    // Both mode bits are compared, so a status of 0x300 does not count as checking.
    if ((reply & kReplyValueChanged) && RangeCheckOn(Status(heap, cluster)))
        reply = gCheckReplyHooks.aggieRngDisplay(heap, cluster, nullptr, reply);
    return reply;
}

int32 IndArrCheckReply(ObjHeap heap, int32 array, int32, int32 reply) {
    // A zero reply must not return early here, since a pending redraw is still served below.
    if (reply != 0 && (reply & kReplyValueChanged) && RangeCheckOn(Status(heap, array)))
        reply = gCheckReplyHooks.aggieRngDisplay(heap, array, nullptr, reply);
    if (ObjAt(heap, array)->flags & kArrayRedrawPending) {
        oInvalidate(heap, array, 0);
        ObjAt(heap, array)->flags = ObjAt(heap, array)->flags & ~kArrayRedrawPending;
        // Added after the range display was decided, so a redraw alone does not trigger it for
        // this array.
        reply |= kReplyValueChanged;
    }
    return reply;
}

int32 RefNumCheckReply(ObjHeap heap, int32 refnum, int32, int32 reply) {
    if (reply == 0) return 0;
    if (reply & kReplyBoundsChanged) SizeRefNumToDDO(heap, refnum);
    return reply;
}
