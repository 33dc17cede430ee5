// The Container's Draw, Mouse, Doit, Attribute and PopUp methods. On this
// platform no embedded object is ever loaded, so a container draws its
// parts and its stored picture and passes the keyboard focus on.
#include "controls/container.h"

#include <algorithm>

#include "controls/attr.h"
#include "controls/attr_internal.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "objects/container.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "platform/qberrors.h"
#include "windows/keys.h"
#include "windows/wind.h"
#include "windows/windupdate.h"

namespace {

// Draws a container, tracks the pointer over it, and handles its keys, size property and pop-up
// menu on top of the data display object's methods. Drawing paints the parts first and ends with
// the base method, while mouse, action and attribute handling run the base first and refine its
// answer. A click on the content of a container with an object names the container as text target,
// and text actions addressed to it then go through the Doit method to ContainerKey. The object's
// token, read from the heap, decides many of the branches.
bool HasObject(ObjHeap heap, int32 container) { return ContToken(heap, container) != nullptr; }

// A heap without a VI counts as not being in the clipboard.
bool InClipboardVI(ObjHeap heap) {
    const UHandle vi = HeapVI(heap);
    return vi && VIGetKind(vi) == kVIKindClipboard;
}

// The stored picture's image number, kept big-endian in the object's record; 0 means there is
// none.
int32 Picture(ObjHeap heap, int32 container) { return ObjField<be32>(heap, container, kContPictureAt); }

// Draws the object's picture (taken from the object itself when it has one)
// into the content area. Returns whether an image was drawn.
bool DrawPicture(ObjHeap heap, int32 container, int32 area) {
    ImageID image = 0;
    // With an object, only the object is asked: if it fails to give an image, the stored picture
    // is not used instead and the result is false.
    if (HasObject(heap, container)) {
        intptr_t made = 0;
        if (EMDrawObjectToImage(ContToken(heap, container), reinterpret_cast<intptr_t>(&made)) == mgNoErr)
            image = ImageID(made);
    } else {
        image = ImageID(Picture(heap, container));
    }
    if (!image) return false;
    const Rect r = ObjBounds(heap, area);
    const DColorBlock colours{0, 0xFFFFFF, 0, 0xFFFFFF};
    IDraw(image, nullptr, &r, &colours);
    return true;
}

// Reads or writes the size pair (selector kAttrPair, kAttrFirst,
// kAttrSecond) of the control's bounds.
int32 SizeProperty(ObjHeap heap, int32 container, AttrParams *p, int32 selector) {
    Rect b{};
    oGetRect(heap, container, &b, 0);
    const int64_t old[2] = {b.right - b.left, b.bottom - b.top};
    if (p->read) {
        AttrPutPair(p, selector, tdUInt32, old);
        return 0;
    }
    // Starts from the present size, so that writing only the width or only the height keeps the
    // other one.
    int64_t size[2] = {old[0], old[1]};
    bool has[2];
    if (!AttrGetPair(p, selector, tdInt32, size, has)) return 0;
    for (int64_t &s : size) s = std::clamp<int64_t>(s, 0, kContMaxSize);
    // A write that changes nothing after clamping leaves the control alone, with no redraw and no
    // reply bits.
    if (size[0] == old[0] && size[1] == old[1]) return 0;
    // Invalidates the old bounds before the resize; the second call below covers the new ones.
    // Both are needed, since a shrinking control uncovers what lay beneath it.
    AttrInval(heap, container);
    // The control grows or shrinks about its centre.
    const int32 dw = int32(size[0] - old[0]) >> 1, dh = int32(size[1] - old[1]) >> 1;
    Rect r = b;
    // A negative inset grows the rectangle: a width going from 100 to 160 gives dw = 30, so the
    // left and right edges each move out by 30.
    DInsetRect(&r, -dw, -dh);
    oSize(heap, container, &r, 0);
    int32 reply = 0x30080;
    if (HasObject(heap, container)) {
        // The content area is looked up after oSize, so the object receives the bounds that result
        // from the resize.
        if (const int32 area = FindPart(heap, container, kPartContent, 0)) {
            const Rect a = ObjBounds(heap, area);
            const MgErr err = EMSetObjectBounds(ContToken(heap, container), &a);
            // An object that does not support resizing is no failure; other errors are reported as
            // kReplyMemFull, though the control keeps its new size.
            if (err != mgNoErr && err != kEMErrNotSupported) reply |= kReplyMemFull;
        }
    }
    AttrInval(heap, container);
    return reply;
}

// Keys and focus addressed to the container itself.
int32 ContainerKey(ObjHeap heap, int32 container, ActionRec *rec, int32 reply) {
    EMToken token = ContToken(heap, container);
    if (reply & kReplyMoveFocus) EMFocusObject(token, 0);
    if (rec->event.what == weMouseDown) InstallTextObj(heap, container, 1, nullptr);
    // From here on only keys matter; other events return the reply as the base method left it.
    if (!ActionIsKey(*rec)) return reply;
    switch (ActionVKey(*rec)) {
        case vkEnter:
        case kVKeyFinish: EMFocusObject(token, 0); break;
        case kVKeyTab:
        case kVKeyShiftTab:
        case kVKeyHotKeyFocus:
        case kVKeyClickFocus:
            // An object that cannot take the focus (here: every one) hands
            // it on to the next control.
            if (!ContDrawsItself(heap, container) || EMFocusObject(token, 1) != mgNoErr)
                reply |= kReplyMoveFocus;
            else
                gTextEntryServices.setTextObjMode(heap, 1);
            break;
        default: gKeyWasForContainer = 1; break;
    }
    return reply;
}

}  // namespace

int32 StdContODrawMethod(ObjHeap heap, int32 container, const void *value, int32 word, int32 mode) {
    if (ObjHidden(heap, container)) return 0;
    const bool object = HasObject(heap, container);
    // An object that takes over the whole drawing bypasses the parts and the base method.
    if (!ContDrawsItself(heap, container)) {
        ContDrawObject(heap, container);
        return 0;
    }
    const Rect bounds = ObjBounds(heap, container);
    if (!WNeedsDraw(&bounds)) return 0;
    ForVisiblePartsBackToFront(heap, container, [&](int32 part) {
        const bool area = ObjAt(heap, part)->partID == kPartContent;
        // The content part is drawn by itself only without an object; a stored picture then goes
        // on top of it.
        if (!(area && object)) oDraw(heap, part, nullptr, 0, kDrawNormal);
        if (!area) return;
        bool drawn = false;
        if (InClipboardVI(heap) || gDrawingPICT || (!object && Picture(heap, container)))
            drawn = DrawPicture(heap, container, part);
        // Also the fallback when a picture was wanted but the object could not supply one.
        if (object && !drawn) ContDrawObject(heap, container);
    });
    return DDOODrawMethod(heap, container, value, word, mode);
}

int32 StdContOMouseMethod(ObjHeap heap, int32 container, PanelEvent *ev, PathSeg *seg, ActionRec *rec) {
    const int32 answer = DDOOMouseMethod(heap, container, ev, seg, rec);
    if (!answer) return 0;
    const bool edit = PanelEditMode(heap);
    // In operate mode a disabled container swallows the click, but still reports a hit so that the
    // event counts as handled here.
    if (!edit && (ObjAt(heap, container)->flags & kFPObjDisabledAny)) {
        WEatEventForChild(0);
        return kTrackHit;
    }
    if (rec->partID != kPartContent) return answer;
    // Dragging in edit mode: one dragged item gives kTrackCursor, two or more only kTrackHit.
    if (edit && answer == kTrackHit && ev->kind == kPanelDrag) {
        WEatEventForChild(rec->drag.count);
        return rec->drag.count == 1 ? kTrackCursor : kTrackHit;
    }
    if (!HasObject(heap, container)) return answer;
    if (PanelIsCursorQuery(ev->kind)) {
        // The rectangle covers just the pointer's pixel: v = 10, h = 20 gives {10, 20, 11, 21}.
        rec->cursor.rect = Rect{ev->where.v, ev->where.h, int16(ev->where.v + 1), int16(ev->where.h + 1)};
        return kTrackCursor;
    }
    if (ev->kind == kPanelClick) {
        rec->textObj = container;
        // The container is the text target without a text record of its own.
        rec->text = nullptr;
        if (EmptyText(heap)) AutoDisposePathFixup(heap);
        return kTrackText;
    }
    WEatEventForChild(0);
    return answer;
}

int32 StdContODoitMethod(ObjHeap heap, int32 container, PathSeg *seg, int32 action, ActionRec *rec) {
    int32 reply = DDOODoitMethod(heap, container, seg, action, rec);
    // The null test on seg must come before its fields are read.
    if (action == kActText && HasObject(heap, container) && seg && seg->object == container &&
        seg->mode == kPathSelf)
        reply = ContainerKey(heap, container, rec, reply);
    // Runs after every action, including those that skip ContainerKey, and may change the reply.
    return ContSyncObject(heap, container, reply, rec->partID, rec->partOrd);
}

int32 StdContOAttributeMethod(ObjHeap heap, int32 container, AttrParams *p, int32 mode) {
    // The common properties first, as the data display object's method reads them.
    const int32 reply = DPDescriptor(kClassDDO)->slots.attribute(heap, container, p, mode);
    // A negative index means the common properties have already dealt with the request.
    if (mode != 1 || p->index < 0) return reply;
    if (p->index >= kContAttrCount) {
        // Makes the index relative to whatever follows this cluster: 5 becomes 2.
        p->index -= kContAttrCount;
        return reply;
    }
    const int32 selector = p->index == 0 ? kAttrPair : p->index == 1 ? kAttrFirst : kAttrSecond;
    // Marks the property as found; the selector has to be worked out first, because it depends on
    // the index.
    p->index = -1;
    return reply | SizeProperty(heap, container, p, selector);
}

int32 StdContOPopUpMethod(ObjHeap heap, int32 container, void *state) {
    int32 reply = 0;
    // The object's own menu would answer in operate mode; only the editor
    // offers the control's items.
    if (PanelEditMode(heap)) {
        reply = DPDescriptor(kClassDDO)->slots.popUp(heap, container, state);
        // The level rises only when the base method returned 0.
        if (!reply) static_cast<ActionRec *>(state)->popUp.level++;
    }
    WEatEventForChild(0);
    return reply;
}

CtlMethodTable ContainerMethods(void) {
    // Static, because the returned table points into this array.
    static const DPMethodEntry kMethods[] = {
        DPEntry<kSlotDraw>(kClassContainer, StdContODrawMethod),
        DPEntry<kSlotMouse>(kClassContainer, StdContOMouseMethod),
        DPEntry<kSlotDoit>(kClassContainer, StdContODoitMethod),
        DPEntry<kSlotAttribute>(kClassContainer, StdContOAttributeMethod),
        DPEntry<kSlotPopUp>(kClassContainer, StdContOPopUpMethod),
    };
    return {kMethods, int32(sizeof kMethods / sizeof kMethods[0])};
}
