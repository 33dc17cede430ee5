// The scale's pop-up menu: its marker items (spacing, adding, deleting,
// colouring a marker), the colour ramp and colour interpolation of colour
// scales, and the style and spacing menus that the graphs' pop-ups attach,
// carried out by the scale; registered into the scale class's table
// (graphs/scalemouse.h).
#include "graphs/scalemouse.h"

#include <cstring>

#include "controls/colormenu.h"
#include "controls/popup.h"
#include "controls/slidemouse.h"
#include "exec/runstate.h"
#include "exec/panelrecords.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/scalelimits.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "objects/uicontext.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "windows/menu.h"

namespace {

constexpr const char *kDBSource = "scalemouse";

// A colour scale whose ramp is invalidated rather than drawn at once.
constexpr uint32 kScaleRampInvalidates = 0x4;
// The colour of a marker on a scale that is not a colour scale's: none.
constexpr DColor kMarkerNoColour = 0;
// The second colour, mode and depth of the marker colour menu.
constexpr DColor kMarkerMenuBack = 0xEF4BF;
constexpr uint32 kMarkerMenuFlags = 0x8900;
constexpr int32 kMarkerMenuDepth = 8;
// The colour menu's flag of a final pick, and of a pick that is only shown.
constexpr uint32 kColourPicked = 0x10000;
constexpr uint32 kColourFinal = 0x20000;
// Document changes the pop-up reports.
constexpr int32 kModScaleStyle = int32(0x80000800);
constexpr int32 kModScaleParts = int32(0x80000100);

// The method table hands the record over as void *, so this cast is the one place that fixes its
// type.
ActionRec &RecOf(void *state) { return *static_cast<ActionRec *>(state); }
uint32 FlagsOf(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
void SetFlags(ObjHeap heap, int32 object, uint32 flags) { ObjAt(heap, object)->flags = flags; }

// A heap for which HeapVI gives no VI has no document to report to, so the change then goes
// unreported.
void Modified(ObjHeap heap, int32 mask) {
    if (const UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, mask);
}

// Invalidated on both sides of the measuring because ScaleCalcBBox may store new bounds: the first
// call covers the place the scale leaves, the second the place it takes.
void Remeasure(ObjHeap heap, int32 scale) {
    oInvalidate(heap, scale, 0);
    ScaleCalcBBox(heap, scale);
    oInvalidate(heap, scale, 0);
}

// Callers take a result of 0 as "no such item", so they test it before checking the item or
// hanging a submenu on it.
int32 Insert(int32 level, MenuHandle menu, int32 code) {
    uint8 text[256];
    GetPopUpString(code, text);
    return InsertObjMenuItem(level, menu, text, code, -1);
}

// Item 0 is passed over, which lets BuildItems hand on the result of Insert untested, or a
// markerColour that was never inserted.
void Enable(MenuHandle menu, int32 item, bool on) {
    if (!item) return;
    if (on) MEnableItem(menu, item);
    else MDisableItem(menu, item);
}

// The marker the colour menu colours.
ScaleMarkerColourRecord gMarkerColour{};

// A list entry is an 8-byte value followed by a 4-byte colour, hence offset 8; memcpy reads it
// without asking for alignment. False means that the label index names no entry, and colour is
// then left as it was.
bool MarkerColourOf(const ScaleMarkerColourRecord &r, DColor *colour) {
    const UPtr e = GetScaleMarkerData(r.heap, r.scale, r.labelIndex);
    if (!e) return false;
    std::memcpy(colour, e + 8, 4);
    return true;
}

// The value under the click: on the arc of a round scale, else along the
// scale's axis.
float64 ValueAtClick(ObjHeap heap, int32 scale, Point where) {
    const int32 ref = ScaleDataRef(heap, scale);
    float64 v = 0;
    if (FlagsOf(heap, scale) & kScaleRound) {
        // Two steps on a round scale: the point becomes an angle, then the angle a value through
        // the same scale record.
        float64 angle = 0;
        InvRMapPoint(heap, ref, &where, &angle);
        InvRMapAngle(heap, ref, numFloat64, angle, &v);
    } else {
        // Only the coordinate along the axis counts, so a click beside a vertical scale gives the
        // value at its height.
        const int16 pixel = (FlagsOf(heap, scale) & kScaleHorizontal) ? where.h : where.v;
        InvMap(heap, ref, numFloat64, &pixel, 1, 1, &v, 8);
    }
    return v;
}

// Inserts the scale's items and sets their check marks and enabling from the current flags. Items
// that cannot apply are greyed rather than left out, except the ramp and colour items, which only
// a colour scale gets. The result is 0 on every path.
int32 BuildItems(ObjHeap heap, int32 scale, int32 level, ActionRec &rec) {
    ActionPopUp &p = rec.popUp;
    MenuHandle menu = p.phase == kPopUpBuildOperate ? p.operateMenu : p.editMenu;
    // When the menu for this phase is absent the other one is used, the operate menu first; with
    // neither there is nothing to build.
    if (!menu) menu = p.operateMenu ? p.operateMenu : p.editMenu;
    if (!menu) return 0;
    const uint32 flags = FlagsOf(heap, scale);
    const bool colour = (flags & kScaleColourScale) != 0;
    const bool arbitrary = (flags & kScaleArbitraryMarkers) != 0;
    if (colour) {
        const int32 ramp = Insert(level, menu, kPopUpScaleRamp);
        // The mark stands for a visible ramp, so it is the inverse of IsHidden; choosing the item
        // flips that state in Perform.
        if (ramp) MCheckItem(menu, ramp, !IsHidden(heap, scale, kPartColourRampBand));
    }
    const int32 spacing = Insert(level, menu, kPopUpMarkerSpacing);
    // Ring texts fix the labels of such a scale, so its spacing item stays visible but greyed and
    // gets no submenu.
    if (GetScalePtr(heap, scale)) {
        Enable(menu, spacing, false);
    } else if (spacing) {
        if (MenuHandle sub = AddObjHMenu(level, FixedMenu(kMenuMarkerSpacing), menu, spacing)) {
            MCheckItem(sub, kMarkerSpacingUniform, !arbitrary);
            MCheckItem(sub, kMarkerSpacingArbitrary, arbitrary);
        }
    }
    const int32 add = Insert(level, menu, kPopUpAddMarker);
    const int32 remove = Insert(level, menu, kPopUpDeleteMarker);
    // Stays 0 on a scale without colours, which makes the later Enable a no-op and ends the
    // building before the colour menu.
    int32 markerColour = 0;
    if (colour) {
        markerColour = Insert(level, menu, kPopUpMarkerColor);
        const int32 interpolate = Insert(level, menu, kPopUpInterpolateColor);
        // The flag has the opposite sense of the item: kScaleStepColors set means no
        // interpolation, hence no mark.
        if (interpolate) MCheckItem(menu, interpolate, !(flags & kScaleStepColors));
    }
    // Markers can be added, deleted or coloured one by one only with arbitrary spacing; with
    // uniform spacing the positions come from the increment.
    if (!arbitrary) {
        Enable(menu, add, false);
        Enable(menu, remove, false);
        Enable(menu, markerColour, false);
        return 0;
    }
    const int32 label = rec.scaleLabel;
    // The limit labels, and a negative index for no label, cannot be deleted, which agrees with
    // DeleteScaleMarker refusing indexes below kFirstInnerLabel.
    if (label <= kLabelAtMin) Enable(menu, remove, false);
    if (!markerColour) return 0;
    DColor current = 0;
    // The colour menu keeps this record's address for its callback, which runs after this function
    // has returned, so the record has to be static. There is just one: building the menu again
    // redirects the callback to the newly clicked marker.
    gMarkerColour = ScaleMarkerColourRecord{heap, scale, label};
    if (label < 0 || !MarkerColourOf(gMarkerColour, &current)) {
        Enable(menu, markerColour, false);
        return 0;
    }
    PrepareColorMenu(current, kMarkerMenuBack, kMarkerMenuFlags, kMarkerMenuDepth, ScaleMarkerColorCallback,
                     &gMarkerColour);
    if (gColorMenu) AddObjHMenu(level, gColorMenu, menu, markerColour);
    return 0;
}

// Carries out the chosen item. Returns: the reply; -1 for an item that is
// not the scale's.
int32 Perform(ObjHeap heap, int32 scale, ActionRec &rec) {
    // The attached submenus are told apart by menuID first; only then is p.item read as one of the
    // scale's own item codes. The order matters because item numbers in a submenu are plain
    // positions.
    const ActionPopUp &p = rec.popUp;
    const uint32 flags = FlagsOf(heap, scale);
    const int32 ref = ScaleDataRef(heap, scale);
    switch (p.menuID) {
        case kColorMenuID:
            return FinishColorMenu(p.menuID, p.item);
        case kMenuMarkerSpacing: {
            const bool arbitrary = p.item == kMarkerSpacingArbitrary;
            // Picking the spacing that is already checked changes nothing. Past this test the flag
            // is known to differ, so the exclusive or below sets it to the choice.
            if (arbitrary == ((flags & kScaleArbitraryMarkers) != 0)) return 0;
            oInvalidate(heap, scale, 0);
            SetFlags(heap, scale, flags ^ kScaleArbitraryMarkers);
            if (arbitrary) {
                ScaleCalcBBox(heap, scale);
                oInvalidate(heap, scale, 0);
                // Going to arbitrary markers also applies style item 1, after the scale has been
                // measured with the new flag.
                const int32 item = 1;
                int32 ok = 0;
                ScaleStyleItem(heap, scale, nullptr, &item, &ok);
                if (!ok) return kReplyMemFull;
            }
            oInvalidate(heap, scale, 0);
            return kReplyRedrawObject | kReplyRedisplay | kReplyBoundsChanged;
        }
        case kMenuScaleStyle: {
            int32 current = 0, ok = 0;
            ScaleStyleItem(heap, scale, &current, nullptr, nullptr);
            // The current style chosen again is dropped here, before anything is invalidated or
            // the document is marked as changed.
            if (p.item == current) return 0;
            Remeasure(heap, scale);
            ScaleStyleItem(heap, scale, nullptr, &p.item, &ok);
            if (!ok) return kReplyMemFull;
            Modified(heap, kModScaleStyle);
            return kReplyBoundsChanged;
        }
        case kMenuScaleSpacing: {
            ScaleData s;
            // Menu items count from 1 and mapping from 0: item 1 gives mapping 0 (linear), item 2
            // gives mapping 1 (logarithmic).
            if (!GetScaleData(heap, ref, &s) || p.item - 1 == s.mapping) return 0;
            s.mapping = int16(p.item - 1);
            PutScaleData(heap, ref, s);
            // The old increment and start belong to the former mapping, so the spacing is
            // recomputed once the record is stored; LabelCalc works from the stored scale, not
            // from the local copy.
            LabelCalc(heap, scale, -2, 0, nullptr);
            Modified(heap, kModScaleParts);
            return kReplyRedisplay | kReplyBoundsChanged;
        }
        default:
            break;
    }
    switch (p.item) {
        case kPopUpScaleRamp: {
            // The band's present state decides for all three parts, so the ramp and its high and
            // low parts are shown or hidden together.
            const int32 show = IsHidden(heap, scale, kPartColourRampBand);
            for (int32 part : {kPartColourRampBand, int32(kPartRampHigh), int32(kPartRampLow)})
                ShowHidePart(heap, scale, part, show);
            rec.partID = 0;
            rec.partOrd = 0;
            Modified(heap, kModScaleParts);
            return kReplyBoundsChanged;
        }
        case kPopUpInterpolateColor:
            SetFlags(heap, scale, flags ^ kScaleStepColors);
            // The flag word was read before the change, but only kScaleStepColors was flipped, so
            // testing another bit of the old copy is still valid.
            if (flags & kScaleRampInvalidates) oInvalidate(heap, scale, 0);
            else DrawRamp(heap, scale, FindPart(heap, scale, kPartColourRampBand, 0));
            return kReplyRedrawObject | kReplyRedisplay;
        case kPopUpAddMarker:
            return AddScaleMarker(heap, scale, ValueAtClick(heap, scale, rec.where));
        case kPopUpDeleteMarker:
            return DeleteScaleMarker(heap, scale, rec.scaleLabel);
        default:
            // Negative marks an item of some other object; ScaleOPopUpMethod turns it into 0 and
            // leaves the scale alone.
            return -1;
    }
}

}  // namespace

extern "C" int32 AddScaleMarker(ObjHeap heap, int32 scale, float64 value) {
    // Taken from the ramp before the list grows, so the unfilled new entry has no part in the
    // colour.
    const DColor colour =
        (FlagsOf(heap, scale) & kScaleColourScale) ? GetColorForRamp(heap, scale, value) : kMarkerNoColour;
    UPtr rec = ScaleRecord(heap, scale);
    if (!rec) {
        DBAssert(kDBSource, __LINE__, "a scale without its record");
        return 0;
    }
    const int32 n = MarkerListCount(rec);
    if (ResizeMarkerList(rec, n + 1) != mgNoErr) return kReplyMemFull;
    // Resizing may move the list or replace its handle, so the record and the list are fetched
    // anew before the entry is written.
    rec = ScaleRecord(heap, scale);
    UHandle list = LoadHandleSlot(rec + kScaleMarkersAt);
    UPtr e = *list + kScaleMarkersFirstAt + n * kScaleMarkerSize;
    std::memcpy(e, &value, 8);
    std::memcpy(e + 8, &colour, 4);
    // The new entry sits at index n, and label indexes run two ahead of entry indexes: with 3
    // markers already there, entry 3 has label index 5, which is n + 1 + 1.
    AdjustMarkerListOrder(rec, n + 1 + 1);
    return kReplyRedisplay | kReplyBoundsChanged;
}

extern "C" int32 DeleteScaleMarker(ObjHeap heap, int32 scale, int32 labelIndex) {
    const UPtr rec = ScaleRecord(heap, scale);
    if (!rec) {
        DBAssert(kDBSource, __LINE__, "a scale without its record");
        return 0;
    }
    const int32 n = MarkerListCount(rec);
    // Label index 2 is entry 0. The test below turns away limit labels and indexes past the end
    // before memory is moved.
    const int32 gone = labelIndex - kFirstInnerLabel;
    if (gone < 0 || gone >= n) return 0;
    UHandle list = LoadHandleSlot(rec + kScaleMarkersAt);
    UPtr first = *list + kScaleMarkersFirstAt;
    // Closes the gap by moving the later entries down one place: with n = 5 and gone = 1, entries
    // 2 to 4 move to 1 to 3. For the last entry the length is 0.
    std::memmove(first + gone * kScaleMarkerSize, first + (gone + 1) * kScaleMarkerSize,
                 size_t(n - gone - 1) * kScaleMarkerSize);
    if (ResizeMarkerList(rec, n - 1) != mgNoErr) {
        DBPrintf("Scale marker array is now bigger than my array");
        // The entries have already moved, so when the block cannot shrink the count is lowered by
        // hand; the spare entry at the end is then no longer part of the list.
        StoreI32(*list, n - 1);
    }
    return kReplyRedisplay | kReplyBoundsChanged;
}

extern "C" int32 ScaleMarkerColorCallback(DColor colour, DColor, uint32 flags, void *refcon) {
    // Only the picked bit without the final bit stops here. A call with neither bit goes on and
    // stores the colour.
    if ((flags & kColourPicked) && !(flags & kColourFinal)) return 0;
    const ScaleMarkerColourRecord &r = *static_cast<const ScaleMarkerColourRecord *>(refcon);
    DColor current = 0;
    // The marker is looked up anew at each call, since the record holds only its label index; an
    // index that names no entry leaves everything unchanged.
    if (!MarkerColourOf(r, &current)) return 0;
    if (colour == current) return (flags & kColourPicked) ? kReplyRedisplay : 0;
    std::memcpy(GetScaleMarkerData(r.heap, r.scale, r.labelIndex) + 8, &colour, 4);
    oInvalidate(r.heap, r.scale, 0);
    return kReplyInvalidated | kReplyRedisplay;
}

// Serves both halves of a pop-up's life. While a menu is built, the incremented level tags the
// scale's items; when an item is carried out, the level counts upward and the object that brings
// it to 0 is the one addressed.
extern "C" int32 ScaleOPopUpMethod(ObjHeap heap, int32 scale, void *state) {
    ActionRec &rec = RecOf(state);
    ActionPopUp &p = rec.popUp;
    // Counted before the early returns, so the levels of the objects that follow stay in step even
    // when the scale adds or does nothing.
    const int32 level = ++p.level;
    if (gInStrictTypeDef) return 0;
    if (p.phase == kPopUpBuildEdit || p.phase == kPopUpBuildOperate) return BuildItems(heap, scale, level, rec);
    if (level != 0) return 0;
    const int32 reply = Perform(heap, scale, rec);
    // 0 means nothing changed and -1 that the item is not the scale's; neither needs a new
    // measurement.
    if (reply <= 0) return reply < 0 ? 0 : reply;
    if (reply & kReplyMemFull) return reply;
    // The change may reach beyond the clicked part, so the record is pointed at the scale itself
    // before the reply goes back.
    rec.partID = ObjAt(heap, scale)->partID;
    rec.partOrd = ObjAt(heap, scale)->partOrd;
    Remeasure(heap, scale);
    return reply;
}

void ScaleMouseInstallMethods(void) {
    const DPMethodEntry methods[] = {
        DPEntry<kSlotPopUp>(kClassScale, ScaleOPopUpMethod),
    };
    // Registration fails when a method's slot does not fit the class tree, a programming error and
    // so an assertion rather than a result.
    if (DPRegisterMethods(methods, int32(sizeof methods / sizeof methods[0])) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "a scale method names a slot the class tree does not give it");
}
