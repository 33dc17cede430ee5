// Mouse and Doit of rings and colour boxes (controls/ringmouse.h): ring item
// menus opened by the mouse or the keyboard, stepping that skips disabled
// items, and the colour pop-up of a colour box with the colour it returns.
#include "controls/ringmouse.h"

#include <cstring>

#include "controls/displayval.h"
#include "controls/numeric.h"
#include "controls/rangecheck.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "graphics/color.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/incdec.h"
#include "objects/objmenu.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/numeric.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "exec/transfer.h"
#include "windows/keys.h"
#include "windows/menu.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"

namespace {

constexpr int32 kPartRingExtra = 47;
constexpr uint32 kColorBoxFlags = 0xb00;
constexpr uint32 kColorBoxPanelFlag = 0x8000;
constexpr uint32 kColorPopUpFlags = 0x1080;
constexpr uint32 kColorPopUpPalette = 0x6000;
constexpr uint32 kColorDropFlag = 0x800;

// Bit 0x10 is cleared from the type code, so 0x1A and 0x0A both give 0x0A. A control whose type
// has no descriptor gives 0.
int32 ReprOf(ObjHeap heap, int32 control) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, control)->typeID);
    return td ? TDTypeCode(SkipTypeDefPtr(td)) & ~0x10 : 0;
}

// The two 64-bit integer representations are rounded by a typed call of their own; the others go
// through ConvertNum. The block at out must have room for a number of repr.
void StoreFrom(int32 repr, float64 d, void *out) {
    if (repr == numInt64) StoreNum<int64_t>(out, RoundToInt<int64_t>(d));
    else if (repr == numUInt64) StoreNum<uint64_t>(out, RoundToInt<uint64_t>(d));
    else ConvertNum(numFloat64, &d, repr, out);
}

bool RingMenuPart(int32 partID) {
    return partID == kPartRingTexts || partID == kPartContent || partID == kPartRingShownText ||
           partID == kPartRingExtra || partID == kPartRingPicts;
}

// Pops up the ring's menu and takes the choice into its value.
int32 RingMenu(ObjHeap heap, int32 ring, PathSeg *seg, ActionRec *rec, int32 reply, bool byKey) {
    const void *shown = oDataPtr(heap, ring, 0, 2, nullptr);
    if (!shown) return kReplyMemFull;
    const int32 repr = ReprOf(heap, ring);
    const int32 current = int32(NumToDouble(repr, shown));
    // In edit mode a global lets disabled items be chosen while the menu is up. Both ways out
    // after this point put the saved value back, and a new early return has to do the same.
    const int32 saved = gIgnoreDisabledStatus;
    if (PanelEditMode(heap)) gIgnoreDisabledStatus = 1;
    int32 item = 0;
    if (const int32 picts = FindPart(heap, ring, kPartRingPicts, 0)) {
        Point at = ActionEventPoint(*rec);
        // A menu opened by a key is placed at the picture's top left corner, not at the event's
        // point.
        if (byKey) {
            const Rect r = ObjBounds(heap, picts);
            at = Point{r.top, r.left};
        }
        item = DoPictMenu(heap, ring, at, current);
    } else if (const int32 texts = FindPart(heap, ring, kPartRingTexts, 0)) {
        const bool title = rec->partID == kPartRingShownText;
        int32 shownText = 0;
        // The title is inverted while the menu is up. Afterwards the shown text is invalidated so
        // that it is drawn in its normal state again.
        if (title) InvertRingMenuTitle(heap, ring, &shownText);
        item = DoTextMenu(heap, ring, texts, current, title ? 1 : 0);
        if (title && shownText) oInvalidate(heap, shownText, 0);
    } else {
        gIgnoreDisabledStatus = saved;
        DBPrintf("a ring with neither pictures nor texts");
        return reply;
    }
    gIgnoreDisabledStatus = saved;
    // Menu items count from 1 and ring values from 0, so item 3 stores 2. Item 0 means nothing was
    // chosen, and picking the item that is already current stores nothing.
    if (item >= 1 && item - 1 != current) {
        void *value = oDataPtr(heap, ring, 0, 0, nullptr);
        if (!value) return kReplyMemFull;
        // StoreFrom overwrites the value in place, so the old bytes are copied first for
        // DisplayValWithoutBackup. The buffer takes representations of up to 16 bytes.
        alignas(16) uint8 old[16] = {};
        const int32 n = NumSize(repr);
        if (n > 0 && n <= 16) std::memcpy(old, value, size_t(n));
        StoreFrom(repr, float64(item - 1), value);
        // The range check works on the value in the heap, so it has to come after the store and
        // before the display.
        DigDispRngCheck(heap, ring);
        reply |= DisplayValWithoutBackup(heap, ring, old, value) | kReplyValueChanged;
    }
    if (gStructMouseServices.fullKbdCtl()) SNumInstallTabObj(heap, ring, seg);
    return reply & ~kReplyHandled;
}

}  // namespace

// ---- Ring ----

int32 StdRingOMouseMethod(ObjHeap heap, int32 ring, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    // A picture sticking out of the ring's frame is hit only inside it.
    const int32 picts = FindPart(heap, ring, kPartRingPicts, 0);
    const int32 frame = FindPart(heap, ring, kPartContent, 0);
    Rect saved{};
    bool clipped = false;
    if (picts && frame) {
        Rect inner = ObjBounds(heap, frame);
        // The inset leaves out the frame's border. With sides given as top, left, bottom, right, a
        // picture at 0, 0, 40, 40 over a frame at 10, 10, 30, 30 is cut to 11, 11, 29, 29.
        DInsetRect(&inner, 1, 1);
        saved = ObjBounds(heap, picts);
        Rect cut{};
        if (!DRectInRect(&saved, &inner)) {
            // A picture wholly outside the frame gets an empty rectangle at its own corner, which
            // leaves no area to hit.
            if (!DSectRect(&saved, &inner, &cut)) cut = Rect{saved.top, saved.left, saved.top, saved.left};
            SetObjBounds(heap, picts, cut);
            clipped = true;
        }
    }
    int32 code = StdNumOMouseMethod(heap, ring, event, seg, rec);
    // The cut holds only for the numeric hit test above; without this line the picture would keep
    // its cropped bounds.
    if (clipped) SetObjBounds(heap, picts, saved);
    if (rec->partID == kPartRingShownText) {
        // A click on the shown text is tracked as a mouse press instead of starting a text edit,
        // and the cursor over it is the tool, not the text cursor.
        if (code == kTrackText && event->kind == kPanelClick) code = kTrackMouse;
        else if (code == kTrackCursor && event->kind == kPanelCursor) rec->cursor.cursorID = kCursorTool;
    }
    return code;
}

// The numeric method runs first, and its reply helps decide whether the menu opens: by key only
// while the ring is the installed text object, by mouse only on a handled press in one of the
// RingMenuPart parts.
int32 StdRingODoitMethod(ObjHeap heap, int32 ring, PathSeg *seg, int32 action, ActionRec *rec) {
    const bool self = seg->mode == kPathSelf;
    const bool key = ActionIsKey(*rec);
    const int16 vkey = key ? ActionVKey(*rec) : 0;
    // The kind travels in the record, so it must be set before StdNumODoitMethod gets that record.
    if ((action == kActTrack && (rec->inc.state == 1 || rec->inc.state == 2)) ||
        (action == kActText && self && key && (vkey == vkUp || vkey == vkDown)))
        rec->inc.kind = kIncRing;
    const int32 reply = StdNumODoitMethod(heap, ring, seg, action, rec);
    // Running out of memory is compared as a whole value, before the reply is tested as a set of
    // bits.
    if (reply == kReplyMemFull) return reply;
    if (action == kActText && self && key && !(reply & kReplyMoveFocus)) {
        if (vkey == kVKeyTab || vkey == kVKeyShiftTab || vkey == kVKeyHotKeyFocus || vkey == kVKeyClickFocus) {
            // In a dialog panel outside edit mode, a ring that gets the focus by one of these keys
            // passes it on, unless full keyboard control is on.
            if (IsDialogPanel(heap) && !PanelEditMode(heap) && !gStructMouseServices.fullKbdCtl())
                return reply | kReplyMoveFocus;
            return reply;
        }
        const bool space = vkey == vkAscii && (rec->event.ch & 0xff) == ' ';
        if ((space || vkey == kVKeyEnterAggregate) && InstalledTextObj(heap) == ring)
            return RingMenu(heap, ring, seg, rec, reply, true);
        return reply;
    }
    if (action == kActTrack && (reply & kReplyHandled) && rec->event.what == weMouseDown && RingMenuPart(rec->partID))
        return RingMenu(heap, ring, seg, rec, reply, false);
    return reply;
}

// ---- Colour box ----

int32 StdColorNumOMouseMethod(ObjHeap heap, int32 box, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    const int32 code = StdNumOMouseMethod(heap, box, event, seg, rec);
    if ((code != kTrackColor && code != kTrackMouse) || rec->partID != kPartColour) return code;
    if (!gTextEntryServices.trackable(heap, box)) return 0;
    uint32 flags = kColorBoxFlags;
    if (IsPanelHeap(heap) && !(ObjAt(heap, box)->flags & kColorBoxTransparentOK)) flags |= kColorBoxPanelFlag;
    const uint32 depth = uint32(ObjField<be32>(heap, box, kColorBoxDepthAt));
    rec->color.depth = int32(depth);
    // A plain mouse hit on the colour part is turned into a request for the pop-up: the record
    // gets the part's present colours and a point just under its lower left corner.
    if (code == kTrackMouse) {
        const int32 area = FindPart(heap, box, kPartColour, 0);
        rec->color.fore = DColor(uint32(ObjAt<CosmeticRec>(heap, area)->fore));
        rec->color.back = DColor(uint32(ObjAt<CosmeticRec>(heap, area)->back));
        rec->color.openPopUp = 1;
        const Rect r = ObjBounds(heap, area);
        rec->where = Point{r.bottom, int16(r.left - 1)};
        // Without the panel flag, 0xb00 loses 0x800 and gains 0x1080, giving 0x1380; a depth other
        // than 0 adds 0x6000, giving 0x7380.
        flags = (flags & ~kColorDropFlag) | kColorPopUpFlags;
        if (depth) flags |= kColorPopUpPalette;
    }
    rec->color.flags = flags;
    return kTrackColor;
}

int32 StdColorNumODoitMethod(ObjHeap heap, int32 box, PathSeg *seg, int32 action, ActionRec *rec) {
    const bool fore = (rec->color.flags & kColorForeground) != 0;
    // The refusal comes before the numeric method runs, so a refused transparent colour leaves the
    // value as it was.
    if (action == kActColor && IsPanelHeap(heap) && (rec->color.flags & 0x10000) && rec->partID == kPartColour &&
        !(ObjAt(heap, box)->flags & kColorBoxTransparentOK) &&
        ((fore && uint32(rec->color.fore) == kTransparentColor) ||
         ((rec->color.flags & kColorBackground) && uint32(rec->color.back) == kTransparentColor))) {
        WBeep();
        return 0;
    }
    const int32 reply = StdNumODoitMethod(heap, box, seg, action, rec);
    if (reply == kReplyMemFull) return reply;
    if (((reply & kReplyVIModified) || action == kActColor) && rec->partID == kPartColour) {
        void *value = oDataPtr(heap, box, 0, 0, nullptr);
        if (!value) return kReplyMemFull;
        const uint32 colour = uint32(fore ? rec->color.fore : rec->color.back);
        // A 32-bit colour fits exactly in a float64, so the detour through StoreFrom loses no bits
        // before the conversion to the box's representation.
        const float64 d = float64(colour);
        StoreFrom(ReprOf(heap, box), d, value);
        DigDispRngCheck(heap, box);
        // This replaces the numeric method's reply, so its other bits don't reach the caller.
        return kReplyValueChanged;
    }
    return reply;
}

CtlMethodTable RingMouseMethods(void) {
    static const DPMethodEntry entries[] = {
        DPEntry<kSlotMouse>(kClassRing, StdRingOMouseMethod),
        DPEntry<kSlotDoit>(kClassRing, StdRingODoitMethod),
        DPEntry<kSlotMouse>(kClassColorBox, StdColorNumOMouseMethod),
        DPEntry<kSlotDoit>(kClassColorBox, StdColorNumODoitMethod),
    };
    return CtlMethodTable{entries, int32(sizeof entries / sizeof entries[0])};
}
