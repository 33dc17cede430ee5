// The Blink methods (slot 48) of the control classes: a blink tick redraws
// the parts of a control that change colour (its alarm parts) in the blink
// or the normal colours, or invalidates them when they are overlapped or a
// blink colour is transparent. And the registration of the blink answers
// the drawing and value display ask for.
#include "controls/ctlblink.h"

#include "controls/ctldraw.h"
#include "controls/ctldrawhooks.h"
#include "controls/displayval.h"
#include "controls/listbox.h"
#include "controls/table.h"
#include "controls/paneldraw.h"
#include "objects/blink.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/qberrors.h"

namespace {

using AlarmDraw = int32 (*)(ObjHeap, int32, const void *, int32, int32);

bool Overlapped(ObjHeap heap, int32 object) { return (ObjAt(heap, object)->flags & kFPObjOverlapped) != 0; }

// Whether one of the object's alarm parts is overlapped.
bool AlarmPartOverlapped(ObjHeap heap, int32 object) {
    const int32 parts = ObjAt(heap, object)->parts;
    for (int32 i = 0; i < ListCount(heap, parts); i++) {
        const int32 part = ListEntry(heap, parts, i);
        if (Overlapped(heap, part) && IfPartInAlarmList(heap, object, int16(ObjAt(heap, part)->partID))) return true;
    }
    return false;
}

// The common rule of the control classes, with the class's alarm drawing.
template <typename Draw>
int32 BlinkControl(ObjHeap heap, int32 object, int32 mode, Draw draw) {
    if (ObjHidden(heap, object) || !ObjNeedsDraw(heap, object)) return 0;
    if (Overlapped(heap, object) && AlarmPartOverlapped(heap, object)) {
        oInvalidate(heap, object, 0);
        return 0;
    }
    uint32 fg = 0, bg = 0;
    DrawBlinkColors(&fg, &bg);
    if ((fg != kTransparentColor && bg != kTransparentColor) || mode == kBlinkModeNormal) {
        draw(mode == kBlinkModeBlink ? kDrawBlinkPhase : kDrawBlinkNormal);
        return 0;
    }
    // A transparent blink colour: the alarm parts vanish for the phase; the
    // update draws them through FindHowToDraw.
    const int32 parts = ObjAt(heap, object)->parts;
    for (int32 i = ListCount(heap, parts) - 1; i >= 0; i--) {
        const int32 part = ListEntry(heap, ObjAt(heap, object)->parts, i);
        if (!ObjHidden(heap, part) && IfPartInAlarmList(heap, object, int16(ObjAt(heap, part)->partID)))
            oInvalidate(heap, part, 0);
    }
    return 0;
}

template <AlarmDraw Alarm>
int32 AlarmBlinkMethod(ObjHeap heap, int32 object, const void *value, int32 mode) {
    return BlinkControl(heap, object, mode,
                        [&](int32 code) { Alarm(heap, object, value, code, kAlarmBlinkOnly); });
}

int32 StdSlideOBlinkMethod(ObjHeap heap, int32 slide, const void *value, int32 mode) {
    return BlinkControl(heap, slide, mode,
                        [&](int32 code) { SlideImmDraw(heap, slide, value, 0, code, kAlarmBlinkOnly); });
}

// The part of a shown object that a blink tick draws into: 0 when the
// object is hidden or has no such part, or when the part waits for an
// update (covered), which invalidates it instead.
int32 PartToBlink(ObjHeap heap, int32 object, int32 partID, bool covered) {
    if (ObjHidden(heap, object)) return 0;
    const int32 part = FindPart(heap, object, partID, 0);
    if (!part) return 0;
    if (covered) {
        oInvalidate(heap, part, 0);
        return 0;
    }
    return part;
}

// A listbox has no alarm parts: overlapped, its list is invalidated;
// otherwise the marks follow the value and the rows are drawn at once in
// the phase's colours.
int32 StdListboxOBlinkMethod(ObjHeap heap, int32 listbox, const void *value, int32 mode) {
    if (!PartToBlink(heap, listbox, kPartListboxList, Overlapped(heap, listbox))) return 0;
    ListboxUpdateItemsFromData(heap, listbox, value, 0);
    ListboxImmDraw(heap, listbox, mode == kBlinkModeBlink ? kDrawBlinkPhase : kDrawBlinkNormal, 0);
    return 0;
}
// A table's blinking cells: overlapped, its content is invalidated;
// otherwise its cells are drawn at once, the blinking ones in the phase's
// colours.
int32 StdTableOBlinkMethod(ObjHeap heap, int32 table, const void *value, int32 mode) {
    const int32 content = FindPart(heap, table, kPartContent, 0);
    if (!PartToBlink(heap, table, kPartContent, content && Overlapped(heap, content))) return 0;
    StdTableImmDraw(heap, table, nullptr, value, kTableDrawUpdate, mode == kBlinkModeBlink ? kTableBlinkPhase : 2);
    return 0;
}

constexpr auto StdNumOBlinkMethod = AlarmBlinkMethod<StdNumAlarmDraw>;
constexpr auto StdBoolOBlinkMethod = AlarmBlinkMethod<StdBoolAlarmDraw>;
constexpr auto StdStringOBlinkMethod = AlarmBlinkMethod<StdStringAlarmDraw>;
constexpr auto StdPathOBlinkMethod = AlarmBlinkMethod<StdPathAlarmDraw>;
constexpr auto StdRampOBlinkMethod = AlarmBlinkMethod<StdRampAlarmDraw>;
constexpr auto StdRingOBlinkMethod = AlarmBlinkMethod<StdRingAlarmDraw>;

const DPMethodEntry kBlinkMethods[] = {
    DPEntry<kSlotBlink>(kClassNumeric, StdNumOBlinkMethod),
    DPEntry<kSlotBlink>(kClassColorBox, StdNumOBlinkMethod),
    DPEntry<kSlotBlink>(kClassBoolean, StdBoolOBlinkMethod),
    DPEntry<kSlotBlink>(kClassString, StdStringOBlinkMethod),
    DPEntry<kSlotBlink>(kClassTag, StdStringOBlinkMethod),
    DPEntry<kSlotBlink>(kClassPath, StdPathOBlinkMethod),
    DPEntry<kSlotBlink>(kClassSlide, StdSlideOBlinkMethod),
    DPEntry<kSlotBlink>(kClassKnob, StdSlideOBlinkMethod),
    DPEntry<kSlotBlink>(kClassColorRamp, StdRampOBlinkMethod),
    DPEntry<kSlotBlink>(kClassRing, StdRingOBlinkMethod),
    DPEntry<kSlotBlink>(kClassListbox, StdListboxOBlinkMethod),
    DPEntry<kSlotBlink>(kClassTable, StdTableOBlinkMethod),
};

}  // namespace

CtlMethodTable BlinkMethods(void) {
    return CtlMethodTable{kBlinkMethods, int32(sizeof kBlinkMethods / sizeof kBlinkMethods[0])};
}

void CtlInstallBlinkServices(void) {
    CtlDrawHooks draw{};
    draw.findHowToDraw = FindHowToDraw;
    CtlDrawSetHooks(draw);
    DisplayServices display{};
    display.objectBlinking = ObjectBlinking;
    DisplaySetHooks(display);
}
