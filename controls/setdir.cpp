// The SetDir methods: a control becomes an indicator or a control again,
// with the parts it shows only for a control (a numeric's arrows, a slide's
// arrows) shown or hidden, its inner displays turned with it and its layout
// redone; a control's default value; a slide fill's style; and the
// representation table.
#include "controls/setdir.h"

#include <algorithm>
#include <cstring>

#include "controls/ctldialog.h"
#include "controls/ddohelp.h"
#include "controls/operate.h"
#include "exec/exechooks.h"
#include "exec/runstate.h"
#include "exec/shellhooks.h"
#include "exec/viaccess.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/init.h"
#include "objects/overlap.h"
#include "objects/objmenu.h"
#include "objects/objsupport.h"
#include "objects/uicontext.h"
#include "objects/parts.h"
#include "objects/thumbs.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qberrors.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/typeheap.h"
#include "windows/textrec.h"

// Type code of each item in the representation menu, indexed by the item's number from 1.
// InsertRepPopUp compares only entries 4 to 15: item 4 stands for code 11, item 9 for 1 and item
// 15 for 12. A change in the menu's order has to be made here too.
extern "C" const int16 gTCTable[16] = {0, 0, 0, 0, 11, 10, 9, 3, 2, 1, 7, 6, 5, 14, 13, 12};

namespace {

// A slide whose arrows stay as they are whatever its direction.
constexpr uint32 kSlideKeepArrows = 0x800000;

// Sets or clears the indicator flag of an object with an FPObject or a
// DCORec head (both start with the flags word). Returns 1 when it changed.
int32 SetIndicatorFlag(ObjHeap heap, int32 object, int32 indicator) {
    FPObject *o = ObjAt(heap, object);
    const uint32 flags = o->flags;
    const uint32 want = indicator ? (flags | kFPObjIndicator) : (flags & ~kFPObjIndicator);
    // Asking for the direction an object already has writes nothing and returns 0, which lets
    // callers such as StdNumOSetDirMethod skip their new layout.
    if (want == flags) return 0;
    o->flags = want;
    return 1;
}

// oSetDir of every part of the id (every part when partID is -1).
int32 SetDirOfParts(ObjHeap heap, int32 object, int32 partID, int32 indicator) {
    int32 changed = 0;
    // The list and its count are fetched anew on each pass, so no pointer into the list is held
    // across a part's own SetDir method. The results are joined with or, so one changed part is
    // enough to report a change and the remaining parts are still visited.
    for (int32 i = 0; i < ListCount(heap, ObjPartsList(heap, object)); i++) {
        const int32 part = ListEntry(heap, ObjPartsList(heap, object), i);
        if (partID >= 0 && int32(ObjAt(heap, part)->partID) != partID) continue;
        changed |= SetDirIfMethod(heap, part, indicator);
    }
    return changed;
}

// Invalidating on both sides of oSize covers the area the object had before and the area it has
// afterwards. With only one of the two calls, a control that shrinks or grows could leave part of
// its picture stale.
void Relayout(ObjHeap heap, int32 object) {
    oInvalidate(heap, object, 0);
    oSize(heap, object, nullptr, 0);
    oInvalidate(heap, object, 0);
}

int32 DCOOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    return SetIndicatorFlag(heap, object, indicator);
}

// The flag is kept twice, in this object and in its display, so both are set. A change in either
// one is reported.
int32 FPDCOOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = SetIndicatorFlag(heap, object, indicator);
    changed |= SetDirIfMethod(heap, ObjAt<FPDCORec>(heap, object)->ddo, indicator);
    return changed;
}

// The grouper only passes the direction on to its parts and sets no flag of its own. It is sized
// again only when a part has changed.
int32 GrouperOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 changed = SetDirOfParts(heap, object, -1, indicator);
    if (changed) oSize(heap, object, nullptr, 0);
    return changed;
}

int32 DDOOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    return SetIndicatorFlag(heap, object, indicator);
}

// A numeric's flag and its increment arrows, without the re-layout.
int32 NumericDirection(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = SetIndicatorFlag(heap, object, indicator);
    // The two arrows have consecutive part ids and are shown for a control, hidden for an
    // indicator. The layout is left to the caller because a slide has more parts to turn and
    // should be laid out once, after the last of them.
    for (int32 id = kPartIncFirst; id <= kPartIncFirst + 1; id++)
        changed |= ShowHidePart(heap, object, id, indicator ? 0 : 1);
    return changed;
}

int32 StdNumOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 changed = NumericDirection(heap, object, indicator);
    if (changed) Relayout(heap, object);
    return changed;
}

int32 StdStringOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 changed = SetIndicatorFlag(heap, object, indicator);
    // No parts are shown or hidden here, so a redraw is enough and the size stays.
    if (changed) oInvalidate(heap, object, 0);
    return changed;
}

int32 StdClustOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = 0;
    for (int32 i = 0; i < ListCount(heap, ObjAt<ClusterRec>(heap, object)->elements); i++)
        changed |= SetDirIfMethod(heap, ListEntry(heap, ObjAt<ClusterRec>(heap, object)->elements, i), indicator);
    // The cluster is wrapped after its elements have turned, since they may have changed size.
    // This happens on every call, even when no element reports a change.
    ShrinkWrapCluster(heap, object, 0);
    changed |= SetIndicatorFlag(heap, object, indicator);
    return changed;
}

int32 IndArrOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 inner = SetDirIfMethod(heap, ObjAt<ArrayRec>(heap, object)->element, indicator);
    // A changed element may need a different array size. When SizeArrayToDDO returns 0, the
    // content part is invalidated here instead.
    if (inner && !SizeArrayToDDO(heap, object)) {
        if (const int32 content = FindPart(heap, object, kPartContent, 0)) oInvalidate(heap, content, 0);
    }
    return inner | SetIndicatorFlag(heap, object, indicator);
}

int32 StdRefNumOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 inner = SetDirIfMethod(heap, ObjAt<RefNumRec>(heap, object)->inner, indicator);
    // Unlike the array, the refnum is fitted to its inner display on every call, whether or not
    // that display reports a change.
    SizeRefNumToDDO(heap, object);
    return inner | SetIndicatorFlag(heap, object, indicator);
}

// Arrows, digital displays and the numeric part are all turned first, and their joined results
// lead to at most one new layout. Knobs use this method as well.
int32 StdSlideOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    int32 changed = 0;
    // With this flag set only the slide's own arrows are left alone; the increment arrows handled
    // by NumericDirection still follow the direction.
    if (!(uint32(ObjAt(heap, object)->flags) & kSlideKeepArrows)) {
        changed |= ShowHidePart(heap, object, kPartSlideArrowLo, indicator ? 0 : 1);
        changed |= ShowHidePart(heap, object, kPartSlideArrowHi, indicator ? 0 : 1);
    }
    changed |= SetDirOfParts(heap, object, kPartDigDisplay, indicator);
    changed |= NumericDirection(heap, object, indicator);
    if (changed) Relayout(heap, object);
    return changed;
}

int32 StdGraphOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    // Only the digital displays and the flag are turned; the graph itself is neither laid out nor
    // invalidated here.
    const int32 changed = SetDirOfParts(heap, object, kPartDigDisplay, indicator);
    return changed | SetIndicatorFlag(heap, object, indicator);
}

int32 TypeDefOSetDirMethod(ObjHeap heap, int32 object, int32 indicator) {
    const int32 inner = SetDirOfParts(heap, object, kPartTypeDefInner, indicator);
    // The type definition is sized around its inner control, so this is needed only when that
    // control has changed.
    if (inner) oSize(heap, object, nullptr, 0);
    return inner | SetIndicatorFlag(heap, object, indicator);
}

const DPMethodEntry kSetDirMethods[] = {
    DPEntry<kSlotSetDir>(kClassDataController, DCOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassFPDCO, FPDCOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassGrouper, GrouperOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassDDO, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassBoolean, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassTable, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassPicture, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassUserItem, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassListbox, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassOleVariant, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassContainer, DDOOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassNumeric, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassColorBox, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassRing, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassColorRamp, StdNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassString, StdStringOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassTag, StdStringOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassPath, StdStringOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassCluster, StdClustOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassArray, IndArrOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassRefNum, StdRefNumOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassSlide, StdSlideOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassKnob, StdSlideOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassGraph, StdGraphOSetDirMethod),
    DPEntry<kSlotSetDir>(kClassTypeDef, TypeDefOSetDirMethod),
};

}  // namespace

// ---- Defaults ----

namespace {

// The error of a control without current or default data.
constexpr MgErr kErrNoDefaultData = 1010;
// Modifications recorded: a new default, a fill style.
constexpr int32 kModDefault = 0x24000000;
constexpr int32 kModFillStyle = int32(0x80000800u);
// The flags of a colour re-applied to a part.
constexpr int32 kReapplyColours = 0x50300;

}  // namespace

// A flag other than 0 makes the current value the default and records a modification; 0 puts the
// default back into the current value and redraws, recording nothing. The result is 0, the copy's
// error, or 1 after the error dialog for missing data.
int32 SetDDODefault(ObjHeap heap, int32 control, int32 flag) {
    const TypeID type = oGetDataType(heap, control);
    const ConstTDPtr td = type ? TDPtrFromID(heap, type) : nullptr;
    // The control's whole value, as its owner keeps it: an array's own data
    // pointer answers the element its element display shows.
    const int32 owner = ObjAt(heap, control)->owner;
    // A control without an owner gets two null pointers and so ends in the error dialog below.
    void *current = owner ? oDataPtr(heap, owner, control, 0, nullptr) : nullptr;
    void *deflt = owner ? oDataPtr(heap, owner, control, 1, nullptr) : nullptr;
    if (!td || !current || !deflt) {
        gEngineHooks.errDialog(kErrNoDefaultData, nullptr);
        return 1;
    }
    if (flag) {
        // A failed copy returns before the modification is recorded.
        if (const MgErr err = CopyData(td, current, deflt)) return err;
        VIDocMod(HeapVI(heap), 0, kModDefault);
        return 0;
    }
    const MgErr err = CopyData(td, deflt, current);
    // The redraw comes before the error is returned, so the control shows whatever the copy left
    // in its value.
    oInvalidate(heap, control, 1);
    return err;
}

// ---- Fill styles ----

namespace {

// The flag bits of a fill part for each style 1..5.
uint32 FillFlags(int32 style) {
    // A style without a case of its own gives 0, a visible fill with no style bits. The style for
    // no fill hides the part instead of setting style bits.
    switch (style) {
        case 2: return kFillStyle2;
        case 3: return kFillStyle3;
        case 4: return kFillStyle4;
        case kFillStyleNone: return kFPObjHidden;
        default: return 0;
    }
}

// oColorChg of the slide's part with the part's own colours.
void ReapplyColours(ObjHeap heap, int32 slide, int32 partID, int32 index) {
    const int32 part = FindPart(heap, slide, partID, index);
    // Only parts of the cosmetic group can be read as a CosmeticRec, so the group is tested before
    // the cast.
    if (!part || DPDescriptor(ObjDpID(heap, part))->group != kDPGroupCosmetic) return;
    // The record is copied out, so the colours passed to oColorChg don't depend on a pointer into
    // the heap.
    const CosmeticRec c = *ObjAt<CosmeticRec>(heap, part);
    oColorChg(heap, slide, partID, index, uint32(c.fore), uint32(c.back), kReapplyColours);
}

}  // namespace

// Returns 0 when the thumb has no fill or already has the style, and 0x10000 when the style was
// changed.
int32 DoFillPopUp(ObjHeap heap, int32 slide, int32 thumb, int32 style, int32 noMark) {
    const int32 fill = FindPart(heap, slide, kPartFill, thumb);
    if (!fill) return 0;
    const int32 old = WhichFillItem(uint32(ObjAt(heap, fill)->flags));
    if (old == style) return 0;
    // The hidden bit and all style bits are cleared before the new ones go in. Otherwise going
    // from style 2 to style 3 would leave both styles' bits set, and a hidden fill would stay
    // hidden.
    const uint32 flags = uint32(ObjAt(heap, fill)->flags) & ~(kFPObjHidden | kFillStyleMask);
    ObjAt(heap, fill)->flags = flags | FillFlags(style);
    ReapplyColours(heap, slide, kPartHousing, 0);
    ReapplyColours(heap, slide, kPartFill, thumb);
    // A fill that was hidden has just become visible, so its own area must be redrawn even if the
    // fills below don't move.
    if (old == kFillStyleNone) oInvalidate(heap, fill, 0);
    Rect left{}, reached{};
    const int32 scale = FindPart(heap, slide, kPartScale, 0);
    // When fills have moved, the two rectangles filled in by the call are redrawn. Otherwise only
    // a fill that has just been hidden needs its area invalidated.
    if (SlideMoveFills(heap, slide, scale, &left, &reached, oDataPtr(heap, slide, 0, 2, nullptr))) {
        HeapInvalRect(heap, &left);
        HeapInvalRect(heap, &reached);
    } else if (style == kFillStyleNone) {
        oInvalidate(heap, fill, 0);
    }
    if (!noMark) VIDocMod(HeapVI(heap), 0, kModFillStyle);
    return 0x10000;
}

CtlMethodTable SetDirMethods(void) {
    return CtlMethodTable{kSetDirMethods, int32(sizeof kSetDirMethods / sizeof kSetDirMethods[0])};
}

namespace {

// The pop-up item, its command and the representation menu.
constexpr int32 kPopUpStrings = 300;
constexpr int32 kPopUpRepresentation = 16;
constexpr int32 kMenuRepresentation = 40;
// Flags of InsertRepPopUp.
constexpr int32 kRepItem1Checked = 0x10000;
constexpr int32 kRepComplexAllowed = 0x20000;
constexpr int32 kRepItem1Enabled = 0x40000;
constexpr int32 kRepDisabled = 0x80000;
// The type word's unit bit.
constexpr int32 kTypeUnitBit = 0x10;

// Enables or disables the sub-menu's items first..last that it has.
void EnableItems(MenuHandle menu, int32 first, int32 last, bool enable) {
    const int32 count = MCountItems(menu);
    // The range is cut to the menu's length: in a menu of 12 items, a call for 13 to 15 touches
    // nothing.
    for (int32 i = first; i <= last && i <= count; i++) {
        if (enable)
            MEnableItem(menu, i);
        else
            MDisableItem(menu, i);
    }
}

}  // namespace

extern "C" void InsertRepPopUp(int32 context, MenuHandle menu, int32 flags, int32 typeWord) {
    if (gInPartsList || !menu) return;
    uint8 text[256];
    AppIndString(kPopUpStrings, kPopUpRepresentation, "Representation", text);
    const int32 item = InsertObjMenuItem(context, menu, text, kPopUpRepresentation, -1);
    if (!item) return;
    // When the representation can't be changed, the item is still inserted, but dimmed and without
    // a sub-menu.
    if (flags & kRepDisabled) {
        MDisableItem(menu, item);
        return;
    }
    MenuHandle sub = GetMenuByID(kMenuRepresentation);
    if (!sub) return;
    // The handle returned by AddObjHMenu replaces the one passed in, and the calls below must use
    // it.
    sub = AddObjHMenu(context, sub, menu, item);
    if (!sub) return;
    const int32 count = MCountItems(sub);
    if (count >= 1) {
        // Whether item 1 can be chosen and whether it is checked are separate flags, so it can be
        // both checked and dimmed.
        EnableItems(sub, 1, 1, (flags & kRepItem1Enabled) != 0);
        MCheckItem(sub, 1, (flags & kRepItem1Checked) ? 1 : 0);
    }
    const int32 code = typeWord & 0xFF;
    // All twelve items are enabled first, so the three tests further down only have to take items
    // away and can apply together.
    EnableItems(sub, 4, 15, true);
    // The unit bit is masked out for the check mark: code 26 becomes 10, which is entry 5 of
    // gTCTable, so item 5 is checked. The range tests below use the unmasked code.
    for (int32 i = 4; i <= 15 && i <= count; i++) MCheckItem(sub, i, gTCTable[i] == (code & ~kTypeUnitBit) ? 1 : 0);
    if (!(flags & kRepComplexAllowed)) EnableItems(sub, 13, 15, false);
    // Codes 25 to 30 are 9 to 14 with the unit bit. Items 7 to 12 stand for codes 1 to 3 and 5 to
    // 7, outside that range, so they are dimmed.
    if (code >= 25 && code <= 30) EnableItems(sub, 7, 12, false);
    // Codes 21 to 23 are 5 to 7 with the unit bit. Items 10 to 12 stay open for these same codes,
    // and 13 to 15 stay open if the flags allow them.
    if (code >= 21 && code <= 23) EnableItems(sub, 4, 9, false);
}

// ---- Descriptions ----

namespace {

// The Description dialog and its items.
constexpr int32 kDescriptionDialog = 1300;
enum : int32 { kDescItemOK = 1, kDescItemCancel = 2, kDescItemText = 3, kDescItemTitle = 4 };
// Its heading, a format of the title.
constexpr int32 kDescriptionStrings = 11230;
// The VI's execution flag that lets its descriptions be edited.
constexpr uint32 kVIExecDescriptionsEditable = 0x80000;
// Modification recorded for a new description; the type definition's flag
// that says its inner control's description changed.
constexpr int32 kModDescription = int32(0x80002000u);
constexpr uint32 kTypeDefInnerDescription = 0x80000;

// Returns 1 for the events that end the dialog and 0 for the rest. OK quits with 1, Cancel and the
// cancel event with 0; DoDescription takes a new text only when the run gives a code other than 0.
int32 DescriptionItemProc(WEvent *event, ObjHeap dlg, intptr_t) {
    if (event->what == kDlgEventCancel) {
        gCtlDialogServices.quit(dlg, 0);
        return 1;
    }
    if (event->what != kDlgEventDoit || !(event->global & kDlgValueChanged)) return 0;
    switch (event->where) {
        case kDescItemOK: gCtlDialogServices.quit(dlg, 1); return 1;
        case kDescItemCancel: gCtlDialogServices.quit(dlg, 0); return 1;
        case kDescItemText: DBPrintf(" string value changed "); return 0;
        default: return 0;
    }
}

// A new handle holding the text shown by the string control of item; null
// when memory runs out or the item shows none.
LStrHandle ReadStringItem(ObjHeap dlg, int32 item) {
    const int32 ddo = gCtlDialogServices.itemDisplay(dlg, item);
    const int32 textPart = ddo ? FindPart(dlg, ddo, kPartText, 0) : 0;
    const TH t = textPart ? LabelText(dlg, textPart) : nullptr;
    const LStrHandle text = t ? TGetText(t) : nullptr;
    // A missing display, text part or text counts as length 0, as does a negative count. The
    // result is then an empty string in a new handle; null comes only from a failed allocation.
    const int32 n = text && *text && (*text)->cnt > 0 ? (*text)->cnt : 0;
    // The block holds a 4-byte count and the characters, so a text of 5 takes 9 bytes. The caller
    // owns it.
    LStrHandle out = reinterpret_cast<LStrHandle>(AZNewHandle(int32(sizeof(int32)) + n));
    if (!out) return nullptr;
    (*out)->cnt = n;
    if (n) std::memcpy((*out)->str, (*text)->str, size_t(n));
    return out;
}

int32 LStrLength(UHandle h) { return h && *h ? (*reinterpret_cast<LStrHandle>(h))->cnt : 0; }

}  // namespace

// Returns 1 when the text was changed and *description replaced, otherwise 0. The old handle is
// not freed here, so a caller that gets 1 must dispose of it.
extern "C" int32 DoDescription(UHandle *description, ConstPStr title, int32 readOnly, int32 noFocus) {
    const ObjHeap dlg = gCtlDialogServices.load(kDescriptionDialog, DescriptionItemProc, 0);
    if (!dlg) return 0;
    if (readOnly) {
        // A read-only dialog can only be dismissed, so Cancel is hidden and the text is turned
        // into an indicator. A result of OK is ignored further down.
        if (const int32 cancel = gCtlDialogServices.itemDisplay(dlg, kDescItemCancel))
            ObjAt(dlg, cancel)->flags = ObjAt(dlg, cancel)->flags | kFPObjHidden;
        if (const int32 text = gCtlDialogServices.itemController(dlg, kDescItemText)) oSetDir(dlg, text, 1);
    }
    uint8 format[256], heading[256];
    AppIndString(kDescriptionStrings, 1, "%p Description", format);
    // The heading is a Pascal string with its length in the first byte. A null title is replaced
    // by one whose length byte is 0.
    PPrintfp(heading, format, title ? title : reinterpret_cast<ConstPStr>("\0"));
    CtlSetStringItem(dlg, kDescItemTitle, heading + 1, heading[0]);
    const UHandle old = *description;
    const int32 oldLength = LStrLength(old);
    // The text starts after the 4-byte count at the head of the handle's block.
    CtlSetStringItem(dlg, kDescItemText, old && oldLength > 0 ? *old + sizeof(int32) : nullptr, oldLength);
    gCtlDialogServices.centre(dlg);
    if (!noFocus) gCtlDialogServices.setKbdFocus(dlg, kDescItemText, 0, oldLength);
    const int32 code = gCtlDialogServices.run(dlg);
    int32 changed = 0;
    if (code && !readOnly) {
        // The text must be read while the dialog is still loaded, before the unload at the end.
        if (LStrHandle now = ReadStringItem(dlg, kDescItemText)) {
            // With no old description, only a text that isn't empty counts as a change, so
            // confirming an empty dialog changes nothing.
            const bool differs = old ? LStrCmp(*reinterpret_cast<LStrHandle>(old), *now) != 0 : (*now)->cnt > 0;
            if (differs) {
                // An emptied description is none at all.
                if ((*now)->cnt == 0) {
                    AZDisposeHandle(reinterpret_cast<UHandle>(now));
                    now = nullptr;
                    DBPrintf(" empty string no label saved ");
                }
                *description = reinterpret_cast<UHandle>(now);
                changed = 1;
            } else {
                // An unchanged text is not handed to the caller, so the copy is freed here.
                AZDisposeHandle(reinterpret_cast<UHandle>(now));
            }
        }
    }
    gCtlDialogServices.unload(dlg);
    return changed;
}

extern "C" ObjHeap DoDDODescription(ObjHeap heap, int32 control, int32 noFocus) {
    uint8 title[256] = {0};
    if (const int32 label = FindPart(heap, control, kPartLabel, 0)) {
        if (const TH t = LabelText(heap, label)) {
            const LStrHandle text = TGetText(t);
            // The length is held to 0 to 255 because it has to fit the title's length byte; a
            // label of 300 characters is cut to its first 255.
            const int32 n = text && *text ? std::min<int32>(std::max<int32>((*text)->cnt, 0), 255) : 0;
            title[0] = uint8(n);
            if (n) std::memcpy(title + 1, (*text)->str, size_t(n));
        }
    }
    // For a type definition the description is kept on its inner control, if there is one. The
    // label above still comes from the outer control.
    const int32 inner = ObjDpID(heap, control) == kClassTypeDef ? FindPart(heap, control, kPartTypeDefInner, 0) : 0;
    const int32 holder = inner ? inner : control;
    const UHandle vi = HeapVI(heap);
    // Editing needs a VI whose execution flags allow it and which isn't locked; otherwise the
    // dialog opens read-only.
    const bool editable = vi && (VIGetExecFlags(vi) & kVIExecDescriptionsEditable) && !gShellServices.isLocked(vi);
    const UHandle old = ObjAt<DDORec>(heap, holder)->description.get();
    UHandle now = old;
    if (!DoDescription(&now, title, editable ? 0 : 1, noFocus) || now == old) return heap;
    VIDocMod(vi, 0, kModDescription);
    // DoDescription has put a new handle, or null for an emptied text, in now and left the old one
    // alone. The old one is freed here and the field is set right after, so it doesn't keep a
    // disposed handle.
    if (old) AZDisposeHandle(old);
    ObjAt<DDORec>(heap, holder)->description = now;
    if (inner) ObjAt(heap, control)->flags = ObjAt(heap, control)->flags | kTypeDefInnerDescription;
    // The Help window may be showing the old text.
    gObjHelpServices.invalIdleDDOHelp(heap, control);
    return heap;
}
