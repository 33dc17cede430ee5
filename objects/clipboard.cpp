// The clipboard VI: cut, copy, paste and clear of texts, panel objects and
// control data, the test of what may be pasted where, the clipboard window
// and the exchange with other X clients through PRIMARY. Everything that
// comes from another client or another VI is checked here before it is
// used: the selection's text arrives as a counted string whose length must
// fit its handle, and pasted data must fit the control's type.
#include "objects/clipboard.h"

#include <cstring>
#include <vector>

#include "exec/dataspace.h"
#include "exec/panelrecords.h"
#include "exec/panelhooks.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/copy.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/drag.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/overlap.h"
#include "objects/panelheap.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/textentry_internal.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/tdcompare.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "types/typeshooks.h"
#include "windows/keys.h"
#include "windows/selection.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

int16 gClipboardKind = kClipEmpty;
int32 gPasteAsText = 0;

namespace {

constexpr const char *kDBSource = "clipboard";

// Where a text cut or copied from an edit, and a text taken from another
// client, are placed on the clipboard panel.
constexpr Point kCutTextAt = {16, 16};
constexpr Point kExternalTextAt = {50, 50};
// The clipboard panel's window as DoShowClip opens it.
constexpr Rect kClipVisRect = {0, 0, 150, 200};
constexpr int16 kClipWindowPos[2] = {50, 350};
// The difference bits of CompareTD that mean the types do not fit.
constexpr int32 kTypesDoNotFit = 0x7fc0;
// The drag value of a selection copied into the clipboard.
constexpr int32 kClipDragValue = 4;
// Copy flags of a data copy; of a copy of a VI's connector pane.
constexpr uint16 kCopyDataFlags = 0x10;
constexpr uint16 kCopyConPaneFlag = 0x80;
// The walk context of the re-size after a data paste.
constexpr int32 kPasteResizeContext = 0x40;
// The numeric's text part and the built-in images each platform-specific
// test compares.
constexpr int32 kPartNumericText = 10;
constexpr int32 kPartListFrame = 9;
constexpr int32 kImageBoolFirst = 272, kImageBoolLast = 275;
constexpr int32 kImageList = 300, kImageNumeric = 301, kImageString = 302;

ObjHeap ClipHeap() {
    return gClipVI ? reinterpret_cast<ObjHeap>(VIGetPanelHeap(gClipVI)) : nullptr;
}

bool IsClipHeap(ObjHeap heap) { return heap && heap == ClipHeap(); }

// Sends an action along seg: directly when the panel's VI is already
// inside a transaction (the clipboard action itself is one), else as one.
int32 Send(ObjHeap heap, PathSeg *seg, int32 action, ActionRec *rec) {
    const UHandle vi = HeapVI(heap);
    return SendPanelAction(heap, seg, action, rec, vi && VIInTransaction(vi) ? 0 : 1);
}

// Sends the panel's installed text edit the key with clip as the text
// record; ends the edit in the root record when the reply says it ended.
int32 KeyToTextEdit(ObjHeap heap, int16 vkey, TH clip, int32 selStart, int32 selEnd) {
    PathScope path;
    if (!path.ok() || !CopyInstalledTextPath(heap, path.seg())) {
        DBAssert(kDBSource, __LINE__, "no path to the installed text object");
        return 0;
    }
    ActionRec rec{};
    rec.event.what = weKey;
    rec.event.vkey = WEventVKeyWord(vkey);
    rec.text = clip;
    rec.selStart = selStart;
    rec.selEnd = selEnd;
    const int32 reply = Send(heap, path.seg(), kActText, &rec);
    gTextEntryServices.dlgPostDoitFilter(heap, path.seg(), reply, &rec, kActText);
    if (!(reply & kReplyHandled)) ClearInstalledText(heap);
    return reply;
}

// The clipboard label's text record; null when the clipboard panel has no
// selected label with one.
TH ClipText() {
    ObjHeap clip = ClipHeap();
    const ObjHeapHdrExtension *ext = clip ? PanelExt(clip) : nullptr;
    if (!ext || !ListCount(clip, ext->selection)) return nullptr;
    const int32 label = ListEntry(clip, ext->selection, 0);
    if (!ClassInheritsFrom(ObjDpID(clip, label), kClassLabel)) return nullptr;
    return reinterpret_cast<TH>(ObjAt<LabelRec>(clip, label)->text.get());
}

// The data display object of the clipboard panel's first control; 0 when
// it has none.
int32 ClipControl() {
    ObjHeap clip = ClipHeap();
    const int32 root = clip ? PanelRoot(clip) : 0;
    if (!root) return 0;
    const int32 elements = ObjAt<FrontPanelObj>(clip, root)->elements;
    if (!ListCount(clip, elements)) return 0;
    const int32 dco = ListEntry(clip, elements, 0);
    if (ObjDpID(clip, dco) != kClassFPDCO) return 0;
    return ObjAt<FPDCORec>(clip, dco)->ddo;
}

// Whether the types of two controls fit each other for a paste.
bool TypesFit(ObjHeap srcHeap, int32 src, ObjHeap heap, int32 control) {
    ConstTDPtr from = TDPtrFromID(srcHeap, ObjAt<DDORec>(srcHeap, src)->typeID);
    ConstTDPtr to = TDPtrFromID(heap, ObjAt<DDORec>(heap, control)->typeID);
    return from && to && (CompareTD(from, to) & kTypesDoNotFit) == 0;
}

// Makes a free label on the clipboard panel at pt holding the text (an LStr
// handle, taken), and selects it. The label is made empty and given the
// text directly: a new label of the clipboard takes no text entry.
// Returns: the new-label reply; 0x10 when no label could be made.
int32 NewClipLabel(LStrHandle text, Point pt) {
    ObjHeap clip = ClipHeap();
    const int32 reply = PasteTextFromClipboard(clip, nullptr, pt);
    const int32 root = PanelRoot(clip);
    const int32 objects = ObjAt<FrontPanelObj>(clip, root)->objects;
    const int32 label = ListCount(clip, objects) ? ListEntry(clip, objects, 0) : 0;
    TH t = label && ClassInheritsFrom(ObjDpID(clip, label), kClassLabel)
               ? reinterpret_cast<TH>(ObjAt<LabelRec>(clip, label)->text.get())
               : nullptr;
    // The count comes from whoever filled the handle: never read past it.
    const int32 room = AZGetHandleSize(reinterpret_cast<UHandle>(text)) - int32(sizeof(int32));
    const int32 n = (*text)->cnt < 0 ? 0 : (*text)->cnt > room ? (room < 0 ? 0 : room) : (*text)->cnt;
    // The label takes the text and re-fits itself to it.
    const int32 set = t ? gTextEntryServices.labelUpdate(clip, label, reinterpret_cast<const char *>((*text)->str), n,
                                                          0, 0, 0)
                        : kReplyMemFull;
    AZDisposeHandle(reinterpret_cast<UHandle>(text));
    if (set & kReplyMemFull) return kReplyMemFull;
    if (AppendToSelection(clip, label)) return kReplyMemFull;
    return reply;
}

// Whether every object of the selection is a cosmetic or a label.
bool OnlyDecorations(ObjHeap heap, int32 selection) {
    for (int32 i = 0; i < ListCount(heap, selection); i++) {
        const DpID id = ObjDpID(heap, ListEntry(heap, selection, i));
        if (id != kClassCosmetic && id != kClassLabel) return false;
    }
    return true;
}

// The text path of CopySelection: the installed edit cuts, copies or
// clears into a temporary record, whose text becomes the clipboard's.
int32 CopyText(ObjHeap heap, int32 command) {
    const Rect view{16, 16, 32, 32};
    TH clip = TNew(&view, 3, nullptr, 0, gMGConfigSettings.appFont, 0x000000, 0xFFFFFF);
    if (!clip) return kReplyMemFull;
    const int16 vkey = command == kClipCut ? vkCut : command == kClipCopy ? vkCopy : vkDelete;
    const int32 reply = KeyToTextEdit(heap, vkey, clip, -1, -1);
    if (command == kClipClear || (reply & kReplyMemFull)) {
        TDispose(clip);
        return reply;
    }
    EmptyClipVI();
    gClipboardKind = kClipText;
    (void)TXClipToSystem(clip);
    LStrHandle text = TGetText(clip);
    if (text && AZHandToHand(reinterpret_cast<UHandle *>(&text)) != mgNoErr) text = nullptr;
    TDispose(clip);
    if (!text) return kReplyMemFull;
    if (NewClipLabel(text, kCutTextAt) & kReplyMemFull) return kReplyMemFull;
    return reply;
}

// The object path of CopySelection: the selection is dropped as a copy
// onto the clipboard panel, whose root has the source panel copy it.
int32 CopyObjects(ObjHeap heap, int32 command) {
    const int32 selection = PanelExt(heap)->selection;
    if (command == kClipClear || !ListCount(heap, selection)) return 0;
    EmptyClipVI();
    gClipboardKind = OnlyDecorations(heap, selection) ? kClipDecorations : kClipObjects;
    ObjHeap clip = ClipHeap();
    const bool data = command == kClipCutData || command == kClipCopyData;
    // The copies go to the clipboard panel's root: a copy into another heap
    // must name the owner that adopts it.
    ActionRec rec{};
    rec.drop.acceptor = PanelRoot(clip);
    rec.drop.dropFlags = kDropIntoTarget;
    rec.drop.copyFlags = data ? kCopyDataFlags : 0;
    rec.drop.targetHeap = clip;
    FDInitInternal(heap, selection, kClipDragValue, &rec.drop.drag);
    rec.drag = rec.drop.drag;
    const UHandle vi = HeapVI(heap);
    if (ObjDpID(heap, ListEntry(heap, selection, 0)) == kClassConPane && vi &&
        (VIGetKind(vi) == kVIKindStandard || VIGetKind(vi) == kVIKindGlobal)) {
        rec.drop.copyFlags |= kCopyConPaneFlag;
        gClipboardKind = kClipConPane;
    }
    PathScope path;
    if (!path.ok()) return kReplyMemFull;
    PutPathSeg(path.seg(), PanelRoot(clip), kDPGroupPanel, kPathSelf, 0);
    int32 reply = Send(clip, path.seg(), kActDrop, &rec);
    if (reply & kReplyMemFull) return kReplyMemFull;
    if (gTypesHooks.preserveData(gClipVI)) return kReplyMemFull;
    if (!data) return reply;
    if (command == kClipCutData) {
        ActionRec cut{};
        PutPathSeg(path.seg(), PanelRoot(heap), kDPGroupPanel, kPathSelf, 0);
        reply = Send(heap, path.seg(), kActEdit24, &cut);
    }
    ActionRec crop{};
    PutPathSeg(path.seg(), PanelRoot(clip), kDPGroupPanel, kPathSelf, 0);
    if (Send(clip, path.seg(), kActEdit25, &crop) & kReplyMemFull) return kReplyMemFull;
    if (!PanelEditMode(heap)) {
        ActionRec blank{};
        PutPathSeg(path.seg(), PanelRoot(clip), kDPGroupPanel, kPathSelf, 0);
        if (Send(clip, path.seg(), kActEdit60, &blank) & kReplyMemFull) return kReplyMemFull;
    }
    gClipboardKind = kClipData;
    return reply;
}

// Gives the object's type ID back to its VI's type list, as disposing of a
// control does: the clipboard VI lives as long as the program, and each
// copy into it would otherwise add its types to the list for good (and
// make every later type registration search a longer list).
void ReleaseTypeID(ObjHeap heap, int32 object) {
    const DpID id = ObjDpID(heap, object);
    TypeID type = 0;
    if (ClassInheritsFrom(id, kClassDDO))
        type = ObjAt<DDORec>(heap, object)->typeID;
    else if (id == kClassFPDCO || id == kClassDataController)
        type = ObjAt<DCORec>(heap, object)->typeID;
    const be32 *slot = type ? TypeIDSlot(heap, type, 0) : nullptr;
    if (slot && *slot) DisposeTypeID(heap, type);
}

// Collects every live object but the heap's root record.
std::vector<int32> *gCollected = nullptr;
void CollectObject(ObjHeap heap, int32 object, int32) {
    if (ObjDpID(heap, object) != kClassObjHeapHdrExt) gCollected->push_back(object);
}

}  // namespace

// ---- Copy and paste ----

extern "C" int32 CopySelection(ObjHeap heap, int32 command) {
    if (!gClipVI || !ClipHeap()) {
        WBeep();
        return 0;
    }
    if (!heap || !PanelExt(heap)) return 0;
    const bool textEdit = PanelExt(heap)->installedTextObj != 0;
    const bool textCommand = command == kClipCut || command == kClipCopy || command == kClipClear;
    const bool objects = !(textEdit && textCommand);
    const int32 reply = objects ? CopyObjects(heap, command) : CopyText(heap, command);
    // A cleared text leaves the clipboard alone.
    if ((reply & kReplyMemFull) || (!objects && command == kClipClear)) return reply;
    ObjHeap clip = ClipHeap();
    if (IsPanelHeap(heap) && PanelRoot(heap) && PanelRoot(clip))
        ObjAt<FrontPanelObj>(clip, PanelRoot(clip))->panelColor =
            uint32(ObjAt<FrontPanelObj>(heap, PanelRoot(heap))->panelColor);
    const bool picture = objects && command != kClipClear && gClipboardKind != kClipEmpty;
    RefreshClipVI(clip, PanelExt(heap)->window.get() ? reinterpret_cast<WindHandle>(PanelExt(heap)->window.get())
                                                     : nullptr,
                  picture ? 1 : 0);
    return reply;
}

extern "C" int32 PasteSelection(ObjHeap heap) {
    TH text = ClipText();
    if (!text || gClipboardKind != kClipText || !heap || !PanelExt(heap) || !PanelExt(heap)->installedTextObj)
        return 0;
    return KeyToTextEdit(heap, vkPaste, text, -1, -1);
}

extern "C" int32 IsPasteOK(ObjHeap heap) {
    if (!heap || !PanelExt(heap)) return 0;
    if (PanelEditMode(heap)) return !IsClipHeap(heap) && gClipboardKind != kClipEmpty ? 1 : 0;
    return gClipboardKind == kClipText && IsPanelHeap(heap) && PanelExt(heap)->installedTextObj ? 1 : 0;
}

extern "C" int32 IsDataPasteOK(ObjHeap heap, int32 control) {
    gPasteAsText = 0;
    if (!heap || !control || !gTextEntryServices.trackable(heap, control)) return 0;
    const DpID id = ObjDpID(heap, control);
    if (id == kClassContainer) return 0;
    if (gClipboardKind == kClipText) {
        TH t = ClipText();
        if (!t) return 0;
        if (id == kClassString) {
            gPasteAsText = 1;
            return 1;
        }
        if (id != kClassNumeric) return 0;
        if (!FindPart(heap, control, kPartNumericText, 0)) {
            DBAssert(kDBSource, __LINE__, "a numeric without its text");
            return 0;
        }
        ConstTDPtr td = TDPtrFromID(heap, ObjAt<DDORec>(heap, control)->typeID);
        const int32 code = td ? TDTypeCode(td) : 0;
        if (code < 1 || code > 30) return 0;
        LStrHandle s = TGetText(t);
        if (!s) return 0;
        // The text's count must lie inside its handle: a selection owner
        // may have given any length.
        const int32 n = (*s)->cnt;
        if (n < 0 || n > AZGetHandleSize(reinterpret_cast<UHandle>(s)) - int32(sizeof(int32))) return 0;
        uint8 value[32] = {};
        const int32 format = ObjField<be16>(heap, control, kNumFmtCodeAt);
        if (!TextToNum((*s)->str, n, code, value, format, 0, nullptr)) return 0;
        gPasteAsText = 1;
        return 1;
    }
    if (gClipboardKind == kClipData) {
        const int32 src = ClipControl();
        return src && TypesFit(ClipHeap(), src, heap, control) ? 1 : 0;
    }
    return 0;
}

extern "C" int32 PasteData(ObjHeap heap, int32 control) {
    if (gClipboardKind == kClipText && gPasteAsText) {
        TH text = ClipText();
        if (!text) return 0;
        PathScope path;
        if (!path.ok()) return kReplyMemFull;
        PanelExt(heap)->installedTextObj = control;
        int32 reply = 0;
        if (gTextEntryServices.makePathToDDO(heap, control)) {
            ActionRec rec{};
            rec.event.what = weKey;
            rec.event.vkey = WEventVKeyWord(vkPaste);
            rec.text = text;
            rec.selStart = 0;
            rec.selEnd = kSelAll;
            reply = Send(heap, path.seg(), kActText, &rec);
            ActionRec enter{};
            enter.event.what = weKey;
            enter.event.vkey = WEventVKeyWord(vkEnter);
            reply |= Send(heap, path.seg(), kActText, &enter);
        }
        ClearInstalledText(heap);
        return reply | kReplyHandled;
    }
    if (gClipboardKind == kClipData) {
        const int32 src = ClipControl();
        // The clipboard may have changed since the menu was built.
        if (!src || !TypesFit(ClipHeap(), src, heap, control)) return 0;
        return PasteDataFromDDO(heap, control, ClipHeap(), src, 2);
    }
    DBAssert(kDBSource, __LINE__, "Paste Data of a clipboard that holds no data");
    return 0;
}

extern "C" int32 PasteDataFromDDO(ObjHeap heap, int32 control, ObjHeap srcHeap, int32 srcObject, int32 which) {
    if (which != 1 && which != 2) {
        DBAssert(kDBSource, __LINE__, "a paste of an unknown value");
        return 0;
    }
    ObjHeapHdrExtension *ext = PanelExt(heap);
    if (!ext || !srcHeap || !srcObject) return kReplyMemFull;
    const int32 saved = ext->selection ? ObjToObj(heap, PanelExt(heap)->selection, heap) : 0;
    if (PanelExt(heap)->selection && !saved) return kReplyMemFull;
    EmptySelection(heap);
    int32 reply = AppendToSelection(heap, control);
    PathScope path;
    if (!reply && !path.ok()) reply = kReplyMemFull;
    if (!reply) {
        ActionRec rec{};
        rec.edit.srcHeap = srcHeap;
        rec.edit.srcObject = srcObject;
        rec.edit.typeHeap = srcHeap;
        rec.edit.typeID = ObjAt<DDORec>(srcHeap, srcObject)->typeID;
        const int32 owner = ObjAt(srcHeap, srcObject)->owner;
        rec.edit.value = owner ? oDataPtr(srcHeap, owner, srcObject, which, nullptr) : nullptr;
        if (!rec.edit.value) {
            reply = kReplyMemFull;
        } else {
            PutPathSeg(path.seg(), PanelRoot(heap), kDPGroupPanel, kPathSelf, 0);
            reply = Send(heap, path.seg(), kActEdit26, &rec);
            reply |= gClipboardServices.showValue(heap, control);
            ActionRec resize{};
            resize.edit.context = kPasteResizeContext;
            PutPathSeg(path.seg(), PanelRoot(heap), kDPGroupPanel, kPathSelf, 0);
            reply |= Send(heap, path.seg(), kActEdit32, &resize) & (kReplyMemFull | kReplyOutOfRange);
        }
    }
    // The selection as it was before the paste.
    EmptySelection(heap);
    if (saved) {
        int32 list = PanelExt(heap)->selection;
        const int32 size = GetObjSize(heap, saved);
        if (SetObjSize(heap, &list, size) == mgNoErr) {
            PanelExt(heap)->selection = list;
            std::memcpy(ObjAt<uint8>(heap, list), ObjAt<uint8>(heap, saved), size_t(size));
        } else {
            reply |= kReplyMemFull;
        }
        DisposeObject(heap, saved);
    }
    return reply;
}

// ---- The clipboard VI ----

extern "C" void EmptyClipVI(void) {
    // A clipboard VI as start-up makes it has no data space yet: it is
    // rebuilt like a used one, so that the first controls copied into it
    // have a data space to take their values.
    if (gClipVI && (gClipboardKind != kClipEmpty || !VIGetOwnDS(gClipVI))) {
        EmptyClipboardTypeVI(gClipVI);
    } else if (ObjHeap clip = ClipHeap()) {
        // A clipboard VI that was never filled: its root shows its data
        // space from now on, as a rebuilt one does, so that what is put in
        // it can be drawn and hold values.
        const int32 root = PanelRoot(clip);
        if (root && !ObjAt<FrontPanelObj>(clip, root)->dataSpace.get() && VIGetOwnDS(gClipVI)) oLoad(clip, root);
    }
    gClipboardKind = kClipEmpty;
}

extern "C" MgErr EmptyClipboardTypeVI(UHandle vi) {
    ObjHeap heap = vi ? reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi)) : nullptr;
    if (!vi || VIGetKind(vi) != kVIKindClipboard || !heap || !PanelExt(heap) || !PanelExt(heap)->selection) {
        DBAssert(kDBSource, __LINE__, "EmptyClipboardTypeVI: no internal VI with a panel");
        return mgErrArg;
    }
    EmptySelection(heap);
    EmptyText(heap);
    // Every object gives its pieces back (a label its text, a cosmetic its
    // image), as when a panel heap is disposed of, before it goes.
    BroadcastMsg(heap, oUnload);
    std::vector<int32> objects;
    gCollected = &objects;
    BroadcastCall(heap, CollectObject);
    gCollected = nullptr;
    for (int32 object : objects) {
        if (ObjDpID(heap, object) == kClassTypeDef) UnlinkTypeDefCopy(heap, object);
        ReleaseTypeID(heap, object);
    }
    for (int32 object : objects) DisposeVIObject(heap, object);
    PanelExt(heap)->topObject = 0;
    PanelExt(heap)->selection = 0;
    int32 root = NewVIObjectC(heap, "Front Panel", kObjTypeQBCT);
    if (root) root = oInit(heap, root, nullptr, 0);
    const int32 selection = NewObject(heap, 4, kClassList);
    if (!root || !selection) {
        DBAssert(kDBSource, __LINE__, "EmptyClipboardTypeVI: no new panel root or selection");
        return mgErrMemFull;
    }
    PanelExt(heap)->topObject = root;
    PanelExt(heap)->selection = selection;
    // Disposed as the VI's own data space, which the VI then forgets: taken
    // from the VI first, it would go as a clone and leave its update queue.
    if (UHandle ds = VIGetOwnDS(vi)) DisposeDataSpace(ds, 0);
    if (UHandle tm = VIGetDSTypeMap(vi)) {
        VIRec(vi)->dsTypeMap = nullptr;
        DSDisposeHandle(tm);
    }
    if (MgErr err = NewDefaultDSandTM(vi)) return err;
    UHandle ds = InitDataSpace(VIGetOwnDS(vi));
    CodeInitCodePtrsMsg(ds);
    if (MgErr err = CodeInitMsg(ds)) return err;
    // The new root shows the new data space, as a loaded panel's does.
    return MgErr(oLoad(heap, root));
}

extern "C" void RefreshClipVI(ObjHeap clip, WindHandle window, int32 makePicture) {
    const int32 root = clip ? PanelRoot(clip) : 0;
    if (!root) return;
    Rect bounds{};
    oGetRect(clip, root, &bounds, 0);
    Point delta{int16(-bounds.top), int16(-bounds.left)};
    MoveWithoutBackup(clip, root, &delta);
    DOffsetRect(&bounds, delta.h, delta.v);
    if (makePicture && !DEmptyRect(&bounds) && window) gClipboardServices.clipPicture(clip, window, &bounds);
    gCheckReplyHooks.invalVIBounds(clip);
    Rect doc{};
    gClipboardServices.docRect(clip, &doc);
    Point back{int16(-doc.top), int16(-doc.left)};
    if (back.v || back.h) MoveWithoutBackup(clip, root, &back);
    if (PanelExt(clip)->window.get()) gClipboardServices.resetClipWindow(clip);
    gCheckReplyHooks.invalVIBounds(clip);
}

extern "C" void DoShowClip(void) {
    ObjHeap clip = ClipHeap();
    if (!clip) {
        DBAssert(kDBSource, __LINE__, "DoShowClip: no clipboard VI");
        return;
    }
    if (PanelExt(clip)->window.get()) {
        gClipboardServices.showClipWindow(gClipVI, 0);
        return;
    }
    PanelExt(clip)->visRect = ToStoredRect(kClipVisRect);
    PanelExt(clip)->windowPos[0] = kClipWindowPos[0];
    PanelExt(clip)->windowPos[1] = kClipWindowPos[1];
    gClipboardServices.showClipWindow(gClipVI, 1);
}

extern "C" int32 SetClipVIFromExt(int32 what) {
    if (what != 1) return what;
    ImageID image = 0;
    UHandle text = nullptr;
    if (WGetExternalClipboard(&image, &text) == 1 && text) SetClipText(text);
    return what;
}

extern "C" void SetClipText(UHandle text) {
    if (!text) return;
    ObjHeap clip = ClipHeap();
    // Another client's text: its count must lie inside the handle.
    const int32 size = AZGetHandleSize(text);
    int32 n = -1;
    if (size >= int32(sizeof(int32))) std::memcpy(&n, *text, sizeof n);
    if (!clip || n < 0 || n > size - int32(sizeof(int32))) {
        AZDisposeHandle(text);
        return;
    }
    gClipboardKind = kClipText;  // EmptyClipVI then rebuilds the panel whatever it held
    EmptyClipVI();
    clip = ClipHeap();
    const Rect vis = FromStoredRect(PanelExt(clip)->visRect);
    HeapInvalRect(clip, &vis);
    if (NewClipLabel(reinterpret_cast<LStrHandle>(text), kExternalTextAt) & kReplyMemFull) return;
    gClipboardKind = kClipText;
}

// ---- Platform-specific images ----

namespace {

bool IsBuiltIn(int32 word, int32 n) { return word && ImageRefHigh(word) == -n; }

int32 PartShows(ObjHeap heap, int32 object, int32 partID, int32 n) {
    const int32 part = heap && object ? FindPart(heap, object, partID, 0) : 0;
    return part && IsBuiltIn(ObjAt(heap, part)->parts, n) ? 1 : 0;
}

}  // namespace

extern "C" int32 PlatformSpecificBool(ObjHeap heap, int32 boolean) {
    const int32 part = heap && boolean ? FindPart(heap, boolean, kPartBoolImage, 0) : 0;
    if (!part) return 0;
    // A button drawn by one image (a dialog's, or a stored panel's) has no
    // frames to compare.
    const DpID id = ObjDpID(heap, part);
    if (id != kClassMultiCosmetic && id != kClassBigMultiCosmetic) return 0;
    const int32 entry = id == kClassMultiCosmetic ? kMultiFrameSize : kBigFrameSize;
    const int32 imageAt = id == kClassMultiCosmetic ? 0 : kBigFrameImageAt;
    const int32 n = ObjRecordCount(heap, part, kMultiCosmCountAt, kMultiCosmFramesAt, entry);
    if (n == 0) return 0;
    for (int32 i = 0; i < n; i++) {
        const int32 word = ObjField<be32>(heap, part, kMultiCosmFramesAt + i * entry + imageAt);
        bool builtIn = false;
        for (int32 k = kImageBoolFirst; k <= kImageBoolLast && !builtIn; k++) builtIn = IsBuiltIn(word, k);
        if (!builtIn) return 0;
    }
    return 1;
}

extern "C" int32 PlatformSpecificNumeric(ObjHeap heap, int32 numeric) {
    return PartShows(heap, numeric, kPartNumericText, kImageNumeric);
}

extern "C" int32 PlatformSpecificString(ObjHeap heap, int32 string) {
    return PartShows(heap, string, kPartText, kImageString);
}

extern "C" int32 PlatformSpecificList(ObjHeap heap, int32 list) {
    return PartShows(heap, list, kPartListFrame, kImageList);
}

// ---- Kept for external code ----

extern "C" void ShowHideFloaters(ObjHeap) {}

extern "C" int32 GetRsrcIDFromName(void) { return 0; }

extern "C" int32 EPMGetItemData(int32, int32, void *item) {
    // int16 0, two bytes 0, int32 0, then two empty 256-byte Pascal strings.
    if (item) std::memset(item, 0, 2 + 2 + 4 + 256 + 256);
    return 0;
}

// ---- Services ----

namespace clipboard_defaults {

MgErr clipPicture(ObjHeap, WindHandle, const Rect *) { return mgNoErr; }
void docRect(ObjHeap heap, Rect *out) { *out = FromStoredRect(PanelExt(heap)->docRect); }
void showClipWindow(UHandle, int32) {}
void resetClipWindow(ObjHeap) {}
int32 showValue(ObjHeap heap, int32 control) {
    oInvalidate(heap, control, 1);
    return 0;
}

}  // namespace clipboard_defaults

QB_HOOK_DEFINE(ClipboardServices, Clipboard, QB_CLIPBOARD_SERVICES, clipboard_defaults)

namespace {

void EmptyClipVIService(void) { EmptyClipVI(); }
void SetClipVIFromExtService(int32 what) { (void)SetClipVIFromExt(what); }

}  // namespace

extern "C" void ClipboardInstallServices(void) {
    PanelServices panel{};
    panel.emptyClipVI = EmptyClipVIService;
    panel.setClipVIFromExt = SetClipVIFromExtService;
    PanelSetHooks(panel);
    OverlapHooks overlap{};
    overlap.platformSpecificBool = PlatformSpecificBool;
    OverlapSetHooks(overlap);
}
