// New objects and new labels on a panel: DoNewLabel, which sends the
// new-object action and starts text entry in the label, and NewObjPopup,
// the panel root's handling of that action.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/virecord.h"
#include "objects/actionrec.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/init.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbmemory.h"
#include "windows/keys.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

namespace {

// After a new label was added to the path's owner, moves the installed text
// object's stored path one index on where it names a later sibling of the
// label at the same level.
void ShiftInstalledPath(ObjHeap heap, const PathSeg *current) {
    ObjHeapHdrExtension *ext = PanelExt(heap);
    UHandle stored = ext ? ext->installedTextPath.get() : nullptr;
    if (!ext || !ext->installedTextObj || !stored || !current) return;
    // The stored path is a handle of whole segments, so its size gives the count that bounds the
    // walk below.
    const int32 n = AZGetHandleSize(stored) / int32(sizeof(PathSeg));
    PathSeg *path = reinterpret_cast<PathSeg *>(*stored);
    const int32 room = PathSegRoom(current);
    // Both paths are walked in step from the root. The bound on i + 1 keeps the look-ahead to the
    // next segment inside the current path.
    for (int32 i = 0; i < n && i + 1 < room && current[i].kind != 0; i++) {
        const PathSeg &c = current[i];
        PathSeg &s = path[i];
        const PathSeg &next = current[i + 1];
        // The label's own segment followed by the end mark means that c holds the index the label
        // took in its owner.
        const bool labelNext = next.kind == kDPGroupCosmetic && next.mode == kPathSelf && i + 2 < room &&
                               current[i + 2].kind == 0;
        if (labelNext) {
            // With c.index 2, a stored index of 2 becomes 3 and 5 becomes 6, while 1 stays.
            if (s.kind == c.kind && s.mode == c.mode && s.index >= c.index) s.index++;
            return;
        }
        // The paths part above the label's level, so the insertion leaves the stored path valid.
        if (s.kind != c.kind || s.mode != c.mode || s.index != c.index) return;
    }
}

}  // namespace

// ---- New objects ----

int32 DoNewLabel(ObjHeap heap, ActionRec *block, LStrHandle text, int32 throughXact, int32) {
    UHandle vi = HeapVI(heap);
    const bool clip = vi && vi == gClipVI;
    ActionNewObject &n = block->newObject;
    const char *name = DPClassName(kClassLabel);
    const size_t len = strlen(name);
    // The class name is stored as a length byte and then the characters, without a terminating
    // zero.
    n.className[0] = uint8(len);
    memcpy(n.className + 1, name, len);
    n.fromOtherHeap = 0;
    n.scriptID = int16(clip ? 133 : 128);
    n.kind = kDPGroupCosmetic;
    // With defer clear, NewObjPopup finishes the object at once instead of handing it back in the
    // defer fields.
    n.defer = 0;
    PathSeg *path = gLastPathSeg;
    int32 reply = SendPanelAction(heap, path, kActNewObject, block, throughXact);
    // This function owns text from the call on, so each way out has to dispose of it exactly once.
    if (!(reply & kReplyHandled)) {
        if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
        return 0;
    }
    ShiftInstalledPath(heap, path);
    if (PanelWindowOf(heap) && !clip) {
        block->textObj = 0;
        reply = SendPanelAction(heap, path, kActText, block, throughXact);
        if (reply & kReplyMemFull) {
            if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
            return reply;
        }
    }
    if (text) {
        // The caller's text goes in as a simulated paste key over the whole selection, so it
        // replaces what the label holds.
        block->event.what = weKey;
        block->selStart = 0;
        block->selEnd = kSelAll;
        block->event.vkey = WEventVKeyWord(vkPaste);
        block->textObj = 0;
        const Rect r{0, 0, 20, 30};
        // The length word is the user's: never read past the handle.
        const int32 room = AZGetHandleSize(reinterpret_cast<UHandle>(text)) - int32(offsetof(LStr, str));
        // With room for 10 characters, a count of 50 is cut to 10 and a negative count becomes 0.
        const int32 len = std::clamp<int32>((*text)->cnt, 0, std::max<int32>(room, 0));
        TH t = TNew(&r, 0, reinterpret_cast<const char *>((*text)->str), len, 0, 0, 0xffffff);
        AZDisposeHandle(reinterpret_cast<UHandle>(text));
        if (!t) return reply | kReplyMemFull;
        block->text = t;
        reply = SendPanelAction(heap, path, kActText, block, throughXact);
        // The block outlives the temporary text record, so its pointer is cleared before the
        // record is disposed of.
        block->text = nullptr;
        TDispose(t);
    }
    RedrawPanel(heap);
    gCheckReplyHooks.invalVIBounds(heap);
    return reply;
}

// Creates the object, has the owner adopt it, then either hands it back deferred or finishes it
// with text entry or a hidden label. Failed creation returns kReplyMemFull, but a refused adoption
// tells the user itself and returns 0.
int32 NewObjPopup(ObjHeap heap, int32 owner, PathSeg *textPath, ActionRec *block, int32 enterText) {
    ActionNewObject &n = block->newObject;
    n.deferEnterText = 0;
    const int32 object = gTransactServices.newFPBDObject(heap, block->where, n.kind, n.className,
                                                         n.fromOtherHeap, n.scriptID);
    if (!object) {
        n.deferObject = 0;
        return kReplyMemFull;
    }
    const int32 adopted = oAdopt(heap, owner, object, kPartOrdHighest);
    // Done before the result is tested, so that a refused adoption clears the source heap too.
    if (n.fromOtherHeap) gTransactServices.clearDDOSrcHeap();
    if (adopted != 1) {
        // The object goes with everything its Init made for it.
        DisposeNewObject(heap, object);
        if (adopted == 2)
            MMShowMemFullInfo(4, 7);
        else
            WBeep();
        return 0;
    }
    int32 reply = 0;
    // The object is already adopted here, but its label, redraw and document change mark are left
    // undone, and the defer fields carry what is needed to finish.
    if (n.defer) {
        n.deferEnterText = enterText;
        n.deferObject = object;
        n.deferOwner = owner;
        return 0;
    }
    if (enterText) {
        reply = NewTextObj(heap, owner, object, textPath, block);
    } else {
        ShowHidePart(heap, object, kPartLabel, 0);
        oSize(heap, object, nullptr, 0);
    }
    oInvalidate(heap, object, 0);
    const bool cosmetic = DPDescriptor(ObjDpID(heap, object))->group == kDPGroupCosmetic;
    VIDocMod(HeapVI(heap), 0, int32(cosmetic ? 0x80000020u : 0x80000001u));
    // The bounds bit is added whatever text entry answered, since the new object may extend the
    // panel.
    return reply | kReplyBoundsChanged;
}
