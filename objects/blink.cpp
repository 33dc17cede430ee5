// Blinking: the timer record with its one slot, the per-panel blink lists,
// the application window timer whose ticks flip the phase, the redraw of
// the blinking objects of every running standard VI on each tick, the
// Blinking property's write and FindHowToDraw.
#include "objects/blink.h"

#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmethods.h"
#include "objects/textentry.h"
#include "platform/qbdebug.h"
#include "types/objlist.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
#include "windows/wtimers.h"

// Turns timer ticks into redraws of blinking objects by combining a per-panel object list with a
// shared slot that holds a count, a phase and a stop request. List changes move the count, and the
// property write uses it to start the timer at the first blinking object and request a stop after
// the last. A tick flips the phase, then has BlinkPanel send oBlink to the listed objects of
// running standard VIs. FindHowToDraw reads the same phase, so ordinary redraws between ticks
// agree with it. Panels that arrive with a filled list must be added to the count through
// UpdateBlinkTimeRec.
BlinkSlot gBlTimer[kBlinkSlots];

namespace {

constexpr const char *kDBSource = "blink";
constexpr int32 kBlinkSlotOne = 1;
// A new blink list's object: its count and room for three entries.
constexpr int32 kBlinkListSize = 16;

bool CheckSlot(int32 slot) {
    if (slot == kBlinkSlotOne) return true;
    DBAssert(kDBSource, __LINE__, "a blink slot other than 1");
    return false;
}

// Slots are numbered from 1, so slot 1 is gBlTimer[0]. The number must have passed CheckSlot or
// come from ReadBlinkTimerID as non-zero, since 0 would index before the array.
BlinkSlot &Slot(int32 slot) { return gBlTimer[slot - 1]; }

// Whether the heap is the front panel of a standard VI.
bool StandardPanel(ObjHeap heap) {
    if (!heap || !IsPanelHeap(heap)) return false;
    UHandle vi = HeapVI(heap);
    return vi && VIGetKind(vi) == kVIKindStandard;
}

int32 BlinkList(ObjHeap heap) { return PanelExt(heap)->blinkList; }

// Whether the VI runs: active, or running as a subVI.
bool VIRuns(UHandle vi) { return vi && (VIExecState(vi) & (kVIStateBitActive | kVIStateBitRunning)) != 0; }

// The application window the blink timer belongs to. The timer list keeps
// the window itself, so the kill names it as the start resolved it.
WindHandle AppWindow() { return gAppWind ? gAppWind : kWindApp; }

// Whether the object is shown inside an array.
bool InsideArray(ObjHeap heap, int32 object) {
    // The walk begins at the owner, so an array does not count as inside itself. The depth bound
    // ends it even if the owner links form a ring.
    for (int32 o = ObjAt(heap, object)->owner, depth = 0; o && depth < kObjMaxOwnerDepth; depth++) {
        if (ObjDpID(heap, o) == kClassArray) return true;
        o = ObjAt(heap, o)->owner;
    }
    return false;
}

}  // namespace

namespace blink_defaults {

int32 blinkSpeed(void) { return kBlinkSpeedDefault; }

}  // namespace blink_defaults

QB_HOOK_DEFINE(BlinkServices, Blink, QB_BLINK_SERVICES, blink_defaults)

extern "C" void InitBlinkTimeRec(void) {
    for (BlinkSlot &s : gBlTimer) s = BlinkSlot{0, 0, kBlinkPhaseNormal, 0};
}

// The answer is a slot number, not a list position: an object found at index 0 still gives 1, and
// 0 means it does not blink.
extern "C" int32 ReadBlinkTimerID(ObjHeap heap, int32 object) {
    if (!StandardPanel(heap) || !object) return 0;
    const int32 list = BlinkList(heap);
    return list && ObjListSearch(heap, list, object) >= 0 ? kBlinkSlotOne : 0;
}

extern "C" int32 ObjectBlinking(ObjHeap heap, int32 object) { return ReadBlinkTimerID(heap, object); }

extern "C" int32 IsVIBlinking(UHandle vi) {
    if (!vi || VIGetKind(vi) != kVIKindStandard) return 0;
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    if (!heap || !IsPanelHeap(heap)) return 0;
    return ListCount(heap, BlinkList(heap)) > 0 ? 1 : 0;
}

// Returns the slot the object had before the call, so 0 comes back both for a newly added object
// and for a failure. WriteBlinkAttribute therefore looks at the slot's count to learn whether
// anything was added.
extern "C" int32 AddObjToBlList(ObjHeap heap, int32 object, int32 slot) {
    if (!StandardPanel(heap) || !CheckSlot(slot)) {
        DBAssert(kDBSource, __LINE__, "AddObjToBlList: not a standard VI's front panel");
        return 0;
    }
    const int32 was = ReadBlinkTimerID(heap, object);
    // A repeated add leaves before the count is raised; otherwise one object would count twice and
    // removing it would not bring the count back to 0.
    if (was == slot) return was;
    int32 list = BlinkList(heap);
    // A panel read from a file may come without its list: it gets one.
    if (!list) list = NewObject(heap, kBlinkListSize, kClassList);
    if (!list || ObjListInsert(heap, &list, object, 0x7FFFFFFF) != mgNoErr) {
        DBAssert(kDBSource, __LINE__, "AddObjToBlList: the blink list cannot grow");
        return was;
    }
    PanelExt(heap)->blinkList = list;
    Slot(slot).count++;
    return was;
}

// Returns the slot the object left, or 0 if it was not blinking. The timer is left alone: the
// caller checks the count and asks for the stop.
extern "C" int32 DeleteObjInBlList(ObjHeap heap, int32 object) {
    if (!heap || !IsPanelHeap(heap)) {
        DBAssert(kDBSource, __LINE__, "DeleteObjInBlList: not a front panel");
        return 0;
    }
    const int32 slot = ReadBlinkTimerID(heap, object);
    if (!slot) return 0;
    ObjListSearchDelete(heap, BlinkList(heap), object);
    if (Slot(slot).count <= 0)
        DBAssert(kDBSource, __LINE__, "DeleteObjInBlList: the slot counts no blinking object");
    else
        Slot(slot).count--;
    return slot;
}

extern "C" void StartBlinkTimer(int32 slot) {
    if (!CheckSlot(slot)) return;
    if (Slot(slot).count < 1) {
        DBAssert(kDBSource, __LINE__, "StartBlinkTimer: no blinking object");
        return;
    }
    // Withdraws a stop that no tick has read yet, so removing the last object and adding another
    // between two ticks keeps the blinking going.
    Slot(slot).stopRequest = 0;
    WStartTimer(AppWindow(), gBlinkServices.blinkSpeed(), kBlinkTimerBase + slot);
}

extern "C" void StopBlinkTimer(int32 slot) {
    if (!CheckSlot(slot)) return;
    if (Slot(slot).count != 0) DBAssert(kDBSource, __LINE__, "StopBlinkTimer: objects still blink");
    // Only a request. The next tick acts on it, because objects may be showing their blink look at
    // this moment and still need a normal redraw.
    Slot(slot).stopRequest = 1;
}

extern "C" void UpdateBlinkTimeRec(ObjHeap heap) {
    if (!heap || !IsPanelHeap(heap)) {
        DBAssert(kDBSource, __LINE__, "UpdateBlinkTimeRec: not a front panel");
        return;
    }
    // Adds to the total instead of setting it: a panel with 3 listed objects takes a count of 2 to
    // 5. A second call for the same panel would count its objects twice.
    Slot(kBlinkSlotOne).count += ListCount(heap, BlinkList(heap));
}

extern "C" void PanelStartBlink(UHandle panel) {
    (void)panel;
    for (int32 slot = 1; slot <= kBlinkSlots; slot++)
        if (Slot(slot).count > 0) StartBlinkTimer(slot);
}

extern "C" void WriteBlinkAttribute(ObjHeap heap, int32 object, const uint8 *value) {
    // Only the panels of standard VIs keep blink lists; an object shown in
    // an array blinks with its array or not at all.
    if (!StandardPanel(heap) || !value || InsideArray(heap, object)) return;
    int32 before = 0;
    if (*value) {
        // Read before the add, so only the step from 0 to 1 starts the timer. If the add fails the
        // count stays 0 and the test below starts nothing.
        const bool first = Slot(kBlinkSlotOne).count == 0;
        before = AddObjToBlList(heap, object, kBlinkSlotOne);
        if (first && Slot(kBlinkSlotOne).count > 0) StartBlinkTimer(kBlinkSlotOne);
    } else {
        before = DeleteObjInBlList(heap, object);
        // Once off the list the object gets no more oBlink calls, so it is invalidated here to
        // lose a blink look it may be showing.
        if (before) oInvalidate(heap, object, 0);
    }
    if (before && Slot(before).count == 0) StopBlinkTimer(before);
}

// Returns 1 when at least one object was sent oBlink, which tells the callers that text and window
// need refreshing. The slot number is only checked; it does not select among the listed objects.
extern "C" int32 BlinkPanel(ObjHeap heap, int32 slot, int32 mode) {
    if (!heap || !IsPanelHeap(heap) || !CheckSlot(slot)) return 0;
    const int32 list = BlinkList(heap);
    const int32 n = ListCount(heap, list);
    WindHandle window = ListedPanelWindow(heap);
    if (!n || !window) return 0;
    WPortSave port{};
    WSetup(window, &port);
    WClipSave clip{};
    const StoredRect &v = PanelExt(heap)->visRect;
    const Rect vis{v.top, v.left, v.bottom, v.right};
    WSetClipRect(&vis, &clip);
    int32 asked = 0;
    // The list and its count are read again at each step, so a change made by a method called in
    // the loop is noticed.
    for (int32 i = 0; i < ListCount(heap, BlinkList(heap)); i++) {
        const int32 object = ListEntry(heap, BlinkList(heap), i);
        const void *value = oDataPtr(heap, object, 0, 0, nullptr);
        if (!value) continue;
        oBlink(heap, object, value, mode);
        asked = 1;
    }
    WRestoreClip(&clip);
    WRestore(&port);
    return asked;
}

// Redraws in normal mode without touching the slot's phase, so the next tick carries on from where
// the phase stood.
extern "C" void ResetBlinkFp(ObjHeap heap) {
    if (!heap || !IsPanelHeap(heap)) return;
    if (BlinkPanel(heap, kBlinkSlotOne, kBlinkModeNormal)) {
        RestoreHeapText(heap, 0);
        if (WindHandle window = ListedPanelWindow(heap)) WUpdate(window);
    }
}

extern "C" int32 HandleBlinkEvent(int32 id) {
    const int32 index = id - (kBlinkTimerBase + 1);
    if (index < 0 || index >= kBlinkSlots) {
        DBAssert(kDBSource, __LINE__, "HandleBlinkEvent: not a blink timer");
        return id;
    }
    BlinkSlot &s = gBlTimer[index];
    if (s.stopRequest) {
        s.stopRequest = 0;
        WKillTimer(AppWindow(), id);
        // In the normal phase nothing needs restoring and the tick ends. In the blink phase it
        // continues, so the flip below gives the objects a normal redraw.
        if (s.phase == kBlinkPhaseNormal) return id;
    }
    int32 mode;
    // The phase changes before any panel is redrawn, because FindHowToDraw consults it while
    // objects draw.
    if (s.phase == kBlinkPhaseNormal) {
        s.phase = kBlinkPhaseBlink;
        mode = kBlinkModeBlink;
    } else {
        s.phase = kBlinkPhaseNormal;
        mode = kBlinkModeNormal;
    }
    bool found = false;
    for (UHandle vi = gTestSet; vi; vi = VIRec(vi)->testSetLink.get()) {
        if (VIGetKind(vi) != kVIKindStandard || !VIRuns(vi)) continue;
        ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        if (!heap || !IsPanelHeap(heap)) continue;
        // Set before the window tests, so a running VI whose panel is closed or hidden still keeps
        // the ticks coming.
        found = true;
        WindHandle window = ListedPanelWindow(heap);
        if (!window || !WIsVisible(window)) continue;
        if (BlinkPanel(heap, index + 1, mode)) {
            RestoreHeapText(heap, 0);
            WUpdate(window);
        }
    }
    // A timer still pending (started by a property write meanwhile) keeps
    // its time.
    if (found) WStartTimer(AppWindow(), gBlinkServices.blinkSpeed(), id);
    return mode;
}

// Modes 1 and 2 are already decided and pass through. Mode 4 is resolved only for a blinking
// object of a running standard VI: 1 in the blink phase, 2 in the normal phase. Otherwise it stays
// 4.
extern "C" int32 FindHowToDraw(ObjHeap heap, int32 object, int32 mode) {
    if (mode == 1 || mode == 2) return mode;
    if (mode != 4) {
        DBAssert(kDBSource, __LINE__, "FindHowToDraw: an unknown mode");
        return mode;
    }
    if (!StandardPanel(heap) || !VIRuns(HeapVI(heap))) return 4;
    const int32 slot = ReadBlinkTimerID(heap, object);
    if (!slot) return 4;
    return Slot(slot).phase == kBlinkPhaseBlink ? 1 : 2;
}

// Normal mode draws at once, while blink mode only invalidates and leaves the painting to the
// WUpdate that HandleBlinkEvent makes after BlinkPanel.
int32 DDOOBlinkMethod(ObjHeap heap, int32 object, const void *value, int32 mode) {
    if (ObjHidden(heap, object)) return 0;
    if (mode == kBlinkModeNormal) return oDraw(heap, object, value, 0, 4), 0;
    if (mode == kBlinkModeBlink) return oInvalidate(heap, object, 0), 0;
    DBAssert(kDBSource, __LINE__, "DDOOBlinkMethod: an unknown blink mode");
    return 0;
}

int32 BlinkNoOpMethod(ObjHeap, int32, const void *, int32) { return 0; }

void ObjInstallBlinkServices(void) {
    ObjectServices objects{};
    objects.updateBlinkTimeRec = UpdateBlinkTimeRec;
    ObjSetHooks(objects);
    PanelServices panels{};
    panels.panelStartBlink = PanelStartBlink;
    // The hook passes the panel as a UHandle, which is the heap itself under another type, so a
    // cast is enough.
    panels.resetBlinkFp = [](UHandle panel) { ResetBlinkFp(reinterpret_cast<ObjHeap>(panel)); };
    panels.isVIBlinking = IsVIBlinking;
    PanelSetHooks(panels);
}
