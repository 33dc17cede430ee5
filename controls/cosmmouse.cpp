// The Mouse and Doit methods of cosmetics, labels, multi-string labels and
// the connector pane, the drop of dragged text into a label, and the
// defaults of the drag-descriptor services that a text drop asks for.
// Registered by CtlInstallServices through CosmMouseMethods.
#include "controls/cosmmouse.h"

#include <cstring>

#include "controls/displayval.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/imagehit.h"
#include "objects/bounds.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "objects/uicontext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbsupport.h"
#include "windows/keys.h"
#include "windows/menu.h"
#include "windows/textedit.h"
#include "windows/windupdate.h"

namespace {

constexpr const char *kDBSource = "cosmmouse";

// What a ring's text adds to its reply when Shift-Enter opens a new item:
// handled, value changed, text changed, value display refreshed.
constexpr int32 kReplyNewRingItem = kReplyHandled | kReplyValueChanged | kReplyTextChanged | kReplyRedisplay;
// A cosmetic without an image is hit this far outside its bounds.
constexpr int32 kCosmHitSlop = 3;

// This file's name for the root record (exec/panelrecords.h).
constexpr auto &Ext = PanelExt;

bool HasFlag(ObjHeap heap, int32 object, uint32 flag) { return (ObjAt(heap, object)->flags & flag) != 0; }

Rect OnePixelAt(Point pt) { return Rect{pt.v, pt.h, int16(pt.v + 1), int16(pt.h + 1)}; }

// Whether the point hits the cosmetic: inside its image's outline, or
// without an image inside its bounds grown by kCosmHitSlop.
bool CosmHit(ObjHeap heap, int32 object, Point pt) {
    const Rect bounds = ObjBounds(heap, object);
    const ImageID image = ImageID(uint32(ObjAt(heap, object)->parts) & 0xFFFF);
    if (image) return IPtInImage(&pt, image, &bounds) != 0;
    Rect grown = bounds;
    DInsetRect(&grown, -kCosmHitSlop, -kCosmHitSlop);
    return DPtInRect(&pt, &grown);
}

// Whether seg names the object itself at the end of the path, in its
// group; a broken invariant otherwise (reported).
bool SegNamesSelf(PathSeg *seg, int32 object, const char *who) {
    if (seg && (seg->object == 0 || seg->object == object) && seg->kind == kDPGroupCosmetic &&
        seg->mode == kPathSelf && seg[1].kind == 0)
        return true;
    DBPrintf("%s: segment does not name %lx", who, long(object));
    DBAssert(kDBSource, __LINE__, who);
    return false;
}

// Whether the label's text may be edited: not locked, and, for the texts
// of numerics and strings, the VI lets those texts be edited; for other
// labels, no strict type definition is being routed through.
bool LabelEditable(ObjHeap heap, int32 label) {
    if (HasFlag(heap, label, kTextNotEditable)) return false;
    const int32 part = ObjAt(heap, label)->partID;
    if (part == kPartNumText || part == kPartText) return !(HeapExecFlags(heap) & kVIExecDisplayTextsLocked);
    return gInStrictTypeDef == 0;
}

// Commits the panel's installed text edit unless it is t's.
void CommitOtherText(ObjHeap heap, TH t) {
    const ObjHeapHdrExtension *ext = Ext(heap);
    if (ext && ext->installedTextObj && ext->installedText.get() != reinterpret_cast<UHandle>(t)) EnterText(heap);
}

// Where the point lies over the text: inside its active area (the
// selectable text or its scroll bars), and the cursor it shows there.
bool InTextArea(int32 idle) { return idle == kTIdleEditText || idle == kTIdleVScroll || idle == kTIdleHScroll; }
int32 TextCursor(int32 idle) {
    if (idle == kTIdleEditText) return kCursorText;
    if (idle == kTIdleOtherText) return kCursorTextArea;
    return kCursorTool;
}

// The label's text rectangle invalidated, so that the window's update
// draws it without the drop caret.
void InvalLabelText(ObjHeap heap, TH t) {
    Rect r;
    TGetRect(t, &r, nullptr);
    HeapInvalRect(heap, &r);
}

// The owner's value for a multi-string label: an unsigned 16-bit index.
bool OwnerStringIndex(ObjHeap heap, int32 label, uint16 *index) {
    const int32 owner = ObjAt(heap, label)->owner;
    if (!owner) return false;
    const void *p = oDataPtr(heap, owner, label, 0, nullptr);
    if (!p) return false;
    std::memcpy(index, p, sizeof *index);
    return true;
}

CPStrHandle MultiLabelList(ObjHeap heap, int32 label) {
    return reinterpret_cast<CPStrHandle>(ObjAt<beHandleSlot>(heap, label + kMultiLabelListAt)->get());
}

// The multi-string label's text taken into its string list at the owner's
// index (and, for a Boolean's text, into the string two places further
// when there is one); a ring's text opens a new empty item after it on
// Shift-Enter. An empty list takes the text as its only string.
// Returns: reply with the bits of the change; 0x10 when the owner has no
// value or memory runs out.
int32 MultiLabelTakeText(ObjHeap heap, int32 label, ActionRec *rec, int32 reply) {
    uint16 raw = 0;
    if (!OwnerStringIndex(heap, label, &raw)) return reply | kReplyMemFull;
    CPStrHandle list = MultiLabelList(heap, label);
    if (!list) return reply | kReplyMemFull;
    const int32 count = (*list)->cnt;
    const int32 index = count > 0 ? Pin(int32(raw), 0, count - 1) : 0;
    const int32 part = ObjAt(heap, label)->partID;
    if (reply & kReplyTextChanged) {
        uint8 text[256];
        LabelToPStr(heap, label, text);
        const MgErr err = count > 0 ? CPStrReplace(list, text, index) : CPStrInsert(list, text, 0);
        if (err != mgNoErr) return reply | kReplyMemFull;
        if (part == kPartBoolText && index + 2 < (*list)->cnt) {
            if (CPStrReplace(list, text, index + 2) != mgNoErr) return reply | kReplyMemFull;
            oSize(heap, label, nullptr, 0);
        }
    }
    if (part == kPartRingTexts && (rec->event.modifiers & kWModShift)) {
        const uint8 empty[1] = {0};
        if (CPStrInsert(list, empty, index + 1) != mgNoErr) return reply | kReplyMemFull;
        *ObjAt<be32>(heap, label + kMultiLabelCurrentAt) = index + 1;
        if (TH t = LabelText(heap, label)) {
            TReplaceText(t, "", 0);
            TDeactivate(t, 0);
        }
        reply |= kReplyNewRingItem;
    }
    return reply;
}

// The drop of text on a label (action 12): the dropped text is pasted at
// the drop caret and selected.
int32 LabelDropText(ObjHeap heap, int32 label, PathSeg *seg, ActionRec *rec) {
    TH t = LabelText(heap, label);
    DragDesc *drag = &rec->drop.drag;
    if (!drag->socket || !t) {
        TRemoveDragCaret();
        if (t) InvalLabelText(heap, t);
        return 0;
    }
    if (!gDragTextServices.canProvideText(drag, 0)) return CosmODoitMethod(heap, label, seg, kActDrop, rec);
    int32 at = TGetDragCaretOffset();
    if (at < 0) {
        int32 end;
        TGetSelection(t, &at, &end);
    }
    TSelectText(t, at, at);
    TRemoveDragCaret();
    gDragTextServices.activateNewTextObj(heap, label, t);
    LStrHandle text = nullptr;
    if (gDragTextServices.makeText(drag, 0, &text) != mgNoErr || !text) {
        if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
        return 0;
    }
    const int32 length = (*text)->cnt;
    const Rect bounds = ObjBounds(heap, label);
    FontId font = GetDefaultFont(nullptr, nullptr, nullptr, 1);
    const DColor colour = DColor(uint32(ObjAt<CosmeticRec>(heap, label)->fore));
    TH dropped = TNew(&bounds, kTextKindLineEnds, reinterpret_cast<const char *>((*text)->str), length, font,
                      colour, kDColorNone);
    if (!dropped) {
        AZDisposeHandle(reinterpret_cast<UHandle>(text));
        return kReplyMemFull;
    }
    ActionRec paste = *rec;
    paste.event = WEvent{};
    paste.event.what = weKey;
    paste.event.vkey = WEventVKeyWord(vkPaste);
    paste.partID = 0;
    paste.partOrd = 0;
    paste.textObj = label;
    paste.text = dropped;
    TGetSelection(t, &paste.selStart, &paste.selEnd);
    const int32 reply = LabelHandleTextEvent(heap, label, &paste, 0);
    if (TH now = LabelText(heap, label)) {
        TSelectText(now, at, at + length);
        if (WindHandle window = ListedPanelWindow(heap)) {
            WPortSave save;
            WSetup(window, &save);
            TActivate(now, 1);
            WRestore(&save);
        }
    }
    TDispose(dropped);
    AZDisposeHandle(reinterpret_cast<UHandle>(text));
    return reply;
}

}  // namespace

// ---- Drag-descriptor defaults ----

namespace drag_text_defaults {

int32 acceptDragText(ObjHeap, int32) { return 0; }
int32 canProvideText(const DragDesc *, int32) { return 0; }
MgErr makeText(const DragDesc *, int32, LStrHandle *out) {
    *out = nullptr;
    return 1;
}
void activateNewTextObj(ObjHeap heap, int32 part, TH text) {
    const ObjHeapHdrExtension *ext = PanelHdrExt(reinterpret_cast<UHandle>(heap));
    if (ext && ext->installedTextObj) EnterText(heap);
    if (text) InstallTextObj(heap, part, 1, text);
}

}  // namespace drag_text_defaults

QB_HOOK_DEFINE(DragTextServices, DragText, QB_DRAG_TEXT_SERVICES, drag_text_defaults)

// ---- Cosmetics ----

int32 CosmOMouseMethod(ObjHeap heap, int32 object, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    if (ObjHidden(heap, object) || !CosmHit(heap, object, event->where)) return kTrackMiss;
    if (!PutPathSeg(seg, object, kDPGroupCosmetic, kPathSelf, 0)) return kTrackMiss;
    const uint32 flags = ObjAt(heap, object)->flags;
    if (event->kind == kPanelPopUp && !(flags & kFPObjNoPopUp)) {
        rec->popUp.kind = kDPGroupCosmetic;
        oPopUp(heap, object, rec);
        return kTrackPopUp;
    }
    if (event->kind == kPanelClick && !(flags & kCosmNotTracked)) {
        rec->inc.state = 0;
        rec->trackObj = object;
        return kTrackMouse;
    }
    if (PanelIsCursorQuery(event->kind)) {
        rec->cursor.cursorID = kCursorTool;
        rec->cursor.rect = (flags & kFPObjOverlapped) ? OnePixelAt(event->where) : ObjBounds(heap, object);
        return kTrackCursor;
    }
    return kTrackHit;
}

int32 CosmODoitMethod(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec) {
    if (!SegNamesSelf(seg, object, "CosmODoitMethod")) return 0;
    switch (action) {
        case kActPopUp: return HasFlag(heap, object, kFPObjNoPopUp) ? 0 : oPopUp(heap, object, rec);
        case kActColor:
            if (!rec->color.flags) return 0;
            return oColorChg(heap, object, 0, 0, rec->color.fore, rec->color.back, int32(rec->color.flags));
        case kActTrack: GetSetCurrentTrack(heap, object, nullptr, nullptr, 1); return kReplyHandled;
        default: return 0;
    }
}

// ---- Labels ----

void LabelAcceptDragText(ObjHeap heap, int32 label, PathSeg *seg, ActionRec *rec, int32 *code) {
    TH t = LabelText(heap, label);
    DragDesc *drag = &rec->drag;
    if (!t || !gDragTextServices.acceptDragText(heap, label) || drag->count != 1 ||
        !gDragTextServices.canProvideText(drag, 0))
        return;
    if (!PutPathSeg(seg, label, kDPGroupCosmetic, kPathSelf, 0)) return;
    *code = kTrackAcceptText;
    const Point pt = rec->where;
    TInstallDragCaret(t, &pt, ListedPanelWindow(heap));
    drag->socket = label;
}

int32 LabelOMouseMethod(ObjHeap heap, int32 label, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    int32 code = CosmOMouseMethod(heap, label, event, seg, rec);
    if (code == kTrackMiss) return kTrackMiss;
    const bool editable = LabelEditable(heap, label);
    TH t = LabelText(heap, label);
    const Point pt = event->where;
    const bool inText = event->kind == kPanelClick && t && InTextArea(TIdle(t, &pt));
    if (code == kTrackMouse || inText) {
        if (!editable && !inText) return kTrackHit;
        CommitOtherText(heap, t);
        rec->text = t;
        rec->textObj = label;
        return kTrackText;
    }
    if (event->kind == kPanelCursor && !HasFlag(heap, label, kCosmNotTracked)) {
        const int32 idle = t ? TIdle(t, &pt) : kTIdleOutside;
        if (idle == kTIdleOutside || (t && (TGetMode(t) & (kTextVScroll | kTextHScroll))))
            rec->cursor.rect = OnePixelAt(pt);
        rec->cursor.cursorID = TextCursor(idle);
        return kTrackCursor;
    }
    if (event->kind == kPanelDrag && editable && (HeapExecFlags(heap) & kVIExecEditMode)) {
        LabelAcceptDragText(heap, label, seg, rec, &code);
        return code;
    }
    if (code == kTrackPopUp && ObjAt(heap, label)->partID == kPartRingShownText) {
        rec->popUp.level = 0;
        for (MenuHandle m : {rec->popUp.editMenu, rec->popUp.operateMenu, rec->popUp.thirdMenu})
            if (m) MEmptyMenu(m);
        return kTrackHit;
    }
    return code;
}

int32 LabelODoitMethod(ObjHeap heap, int32 label, PathSeg *seg, int32 action, ActionRec *rec) {
    if (!SegNamesSelf(seg, label, "LabelODoitMethod")) return 0;
    TH t = LabelText(heap, label);
    if (action == kActDragOver) {
        const Rect bounds = ObjBounds(heap, label);
        const Point pt = rec->where;
        if (t && DPtInRect(&pt, &bounds)) {
            TRecalcDragCaret(t, &pt);
            return kReplyHandled;
        }
        TRemoveDragCaret();
        if (t) InvalLabelText(heap, t);
        return 0;
    }
    if (action == kActDrop) return LabelDropText(heap, label, seg, rec);
    const int32 reply = CosmODoitMethod(heap, label, seg, action, rec);
    if (action == kActText && !ObjHidden(heap, label) && !(reply & kReplyMemFull))
        return LabelHandleTextEvent(heap, label, rec, reply);
    return reply;
}

// ---- Multi-string labels ----

int32 MultiLabelOMouseMethod(ObjHeap heap, int32 label, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    const int32 code = CosmOMouseMethod(heap, label, event, seg, rec);
    if (code == kTrackMiss) return kTrackMiss;
    const bool editable = !HasFlag(heap, label, kTextNotEditable) && gInStrictTypeDef == 0;
    if (!editable || !HasFlag(heap, label, kCosmNotTracked)) return code;
    if (event->kind == kPanelClick) {
        rec->text = LabelText(heap, label);
        rec->textObj = label;
        return kTrackText;
    }
    if (event->kind == kPanelCursor) {
        rec->cursor.cursorID = kCursorTextArea;
        return kTrackCursor;
    }
    return code;
}

int32 MultiLabelODoitMethod(ObjHeap heap, int32 label, PathSeg *seg, int32 action, ActionRec *rec) {
    const int32 reply = LabelODoitMethod(heap, label, seg, action, rec);
    if (action != kActText || (reply & kReplyMemFull)) return reply;
    const bool enter = ActionIsKey(*rec) && ActionVKey(*rec) == vkEnter;
    if (!(reply & kReplyTextChanged) && !enter) return reply;
    return MultiLabelTakeText(heap, label, rec, reply);
}

// ---- Connector pane ----

int32 ConPaneOMouseMethod(ObjHeap, int32, PanelEvent *, PathSeg *, ActionRec *) { return kTrackMiss; }

int32 ConPaneODoitMethod(ObjHeap, int32 object, PathSeg *seg, int32, ActionRec *) {
    if (!seg || (seg->object != 0 && seg->object != object) || seg->kind != uint32(kClassConPane)) {
        DBPrintf("ConPaneODoitMethod: segment does not name %lx", long(object));
        DBAssert(kDBSource, __LINE__, "ConPaneODoitMethod");
    }
    return 0;
}

CtlMethodTable CosmMouseMethods(void) {
    static const DPMethodEntry kEntries[] = {
        DPEntry<kSlotMouse>(kClassCosmetic, CosmOMouseMethod),
        DPEntry<kSlotDoit>(kClassCosmetic, CosmODoitMethod),
        DPEntry<kSlotMouse>(kClassMultiCosmetic, CosmOMouseMethod),
        DPEntry<kSlotDoit>(kClassMultiCosmetic, CosmODoitMethod),
        DPEntry<kSlotMouse>(kClassBigMultiCosmetic, CosmOMouseMethod),
        DPEntry<kSlotDoit>(kClassBigMultiCosmetic, CosmODoitMethod),
        DPEntry<kSlotMouse>(kClassLabel, LabelOMouseMethod),
        DPEntry<kSlotDoit>(kClassLabel, LabelODoitMethod),
        DPEntry<kSlotMouse>(kClassSelLabel, LabelOMouseMethod),
        DPEntry<kSlotDoit>(kClassSelLabel, LabelODoitMethod),
        DPEntry<kSlotMouse>(kClassMultiLabel, MultiLabelOMouseMethod),
        DPEntry<kSlotDoit>(kClassMultiLabel, MultiLabelODoitMethod),
        DPEntry<kSlotMouse>(kClassBigMultiLabel, MultiLabelOMouseMethod),
        DPEntry<kSlotDoit>(kClassBigMultiLabel, MultiLabelODoitMethod),
        DPEntry<kSlotMouse>(kClassConPane, ConPaneOMouseMethod),
        DPEntry<kSlotDoit>(kClassConPane, ConPaneODoitMethod),
    };
    return CtlMethodTable{kEntries, int32(sizeof kEntries / sizeof kEntries[0])};
}
