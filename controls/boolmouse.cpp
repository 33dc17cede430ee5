// The Doit method of Boolean controls: the mechanical actions that a press,
// a release and the moves between them carry out, and the keys that toggle
// or set a Boolean. The value is written where the control's operate value
// lies and shown at once; the change reaches the VI through the reply.
#include "controls/boolmouse.h"

#include <cstring>

#include "controls/ctldraw.h"
#include "controls/displayval.h"
#include "controls/operate.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "windows/eventq.h"
#include "windows/keys.h"

namespace {

// The VI's modified mark for an edited Boolean text.
constexpr int32 kDocModBoolText = int32(0x80000800);

// What a key asks of a Boolean.
enum class KeyAsk { kNothing, kToggle, kSetTrue, kSetFalse, kPassFocus };

bool IsBoolPart(int32 partID) {
    return partID == kPartBoolImage || partID == kPartBoolText || partID == kPartBoolMark1 ||
           partID == kPartBoolMark2;
}

// The Boolean's operate value and what it holds; false when it has none.
struct BoolValue {
    void *at = nullptr;
    bool on = false;
};
bool ReadValue(ObjHeap heap, int32 boolean, BoolValue *v) {
    v->at = oDataPtr(heap, boolean, 0, 0, nullptr);
    if (!v->at) return false;
    v->on = CtlBoolTrue(heap, boolean, v->at);
    return true;
}

// Shows the Boolean's value again whatever it showed before (a pressed
// look that changed with the same value).
int32 Redisplay(ObjHeap heap, int32 boolean, const BoolValue &v) {
    return DisplayValWithoutBackup(heap, boolean, nullptr, v.at);
}

// Writes on into the operate value and shows the change from the old value.
// Returns: the display's reply with 0x8.
int32 Store(ObjHeap heap, int32 boolean, BoolValue *v, bool on) {
    uint8 old[2] = {0, 0};
    const size_t size = size_t(CtlBoolValueSize(heap, boolean));
    std::memcpy(old, v->at, size);
    CtlBoolStore(heap, boolean, v->at, on);
    v->on = on;
    return DisplayValWithoutBackup(heap, boolean, old, v->at) | kReplyValueChanged;
}

KeyAsk AskOfKey(ObjHeap heap, int32 boolean, const ActionRec &rec) {
    const int16 vkey = ActionVKey(rec);
    if (vkey == vkEnter) return (uint32(rec.event.modifiers) & kWModRight) ? KeyAsk::kNothing : KeyAsk::kToggle;
    if (vkey == vkAscii) {
        switch (rec.event.ch & 0xFF) {
            case ' ':
            case '\n':
            case '\r': return KeyAsk::kToggle;
            case '+':
            case '1':
            case 'T':
            case 't': return KeyAsk::kSetTrue;
            case '-':
            case '0':
            case 'F':
            case 'f': return KeyAsk::kSetFalse;
            default: return KeyAsk::kNothing;
        }
    }
    const uint32 flags = ObjAt(heap, boolean)->flags;
    if (vkey == kVKeyHotKeyFocus && !(flags & (kFPObjHidden | kFPObjDisabledAny))) return KeyAsk::kToggle;
    const bool focusKey =
        vkey == kVKeyTab || vkey == kVKeyShiftTab || vkey == kVKeyHotKeyFocus || vkey == kVKeyClickFocus;
    if (focusKey && IsDialogPanel(heap) && !PanelEditMode(heap) && !gStructMouseServices.fullKbdCtl())
        return KeyAsk::kPassFocus;
    return KeyAsk::kNothing;
}

int32 Key(ObjHeap heap, int32 boolean, const ActionRec &rec, int32 reply) {
    const KeyAsk ask = AskOfKey(heap, boolean, rec);
    if (ask == KeyAsk::kNothing) return reply;
    if (ask == KeyAsk::kPassFocus) return kReplyMoveFocus;
    BoolValue v;
    if (!ReadValue(heap, boolean, &v)) return kReplyMemFull;
    const bool want = ask == KeyAsk::kToggle ? !v.on : ask == KeyAsk::kSetTrue;
    if (want == v.on) return reply;
    return reply | Store(heap, boolean, &v, want);
}

// Whether the event's point lies in the Boolean's visible part partID.
bool InVisiblePart(ObjHeap heap, int32 boolean, int32 partID, Point pt) {
    const int32 part = FindPart(heap, boolean, partID, 0);
    if (!part || ObjHidden(heap, part)) return false;
    const Rect r = ObjBounds(heap, part);
    return DPtInRect(&pt, &r);
}

// One tracking step on the Boolean's buttons or marks by its mechanical
// action. Returns the reply, without 0x1 once tracking stops.
int32 Track(ObjHeap heap, int32 boolean, ActionRec *rec, int32 reply, int32 state) {
    BoolValue v;
    if (!ReadValue(heap, boolean, &v)) return kReplyMemFull;
    // A click on the mark that already matches the value changes nothing.
    if ((rec->partID == kPartBoolMark1 && v.on) || (rec->partID == kPartBoolMark2 && !v.on))
        return reply & ~kReplyHandled;
    const uint32 flags = ObjAt(heap, boolean)->flags;
    const intptr_t what = rec->event.what;
    if (flags & kBoolPressedLook) {
        GetSetCurrentTrack(heap, boolean, nullptr, nullptr, 1);
        if (what == weTrackEnd) {
            GetSetCurrentTrackState(0, nullptr, 1);
            reply |= Redisplay(heap, boolean, v);
            return reply & ~kReplyHandled;
        }
        if (what == weMouseUp) {
            const bool pressed = state != 0;
            GetSetCurrentTrackState(0, nullptr, 1);
            if (pressed) reply |= Store(heap, boolean, &v, !v.on);
            reply |= Redisplay(heap, boolean, v);
            return reply & ~kReplyHandled;
        }
        if (what == weMouseMove) {
            const Point pt = ActionEventPoint(*rec);
            const int32 inside = InVisiblePart(heap, boolean, kPartBoolImage, pt) ||
                                 InVisiblePart(heap, boolean, kPartBoolText, pt);
            if (inside != (state != 0)) {
                GetSetCurrentTrackState(inside, nullptr, 1);
                reply |= Redisplay(heap, boolean, v);
            }
            return reply;
        }
        if (what == weMouseDown) {
            GetSetCurrentTrackState(1, nullptr, 1);
            reply |= Redisplay(heap, boolean, v);
        }
        return reply;
    }
    if (flags & kBoolSwitchWhileHeld) {
        if (what == weMouseDown) {
            reply |= Store(heap, boolean, &v, !v.on);
        } else if (what == weMouseUp || what == weTrackEnd) {
            if (!(flags & kBoolKeepAfterPress)) {
                GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
                reply |= Store(heap, boolean, &v, !v.on);
            }
            reply &= ~kReplyHandled;
        }
        GetSetCurrentTrack(heap, boolean, nullptr, nullptr, 1);
        return reply;
    }
    if (what == weMouseDown) return (reply | Store(heap, boolean, &v, !v.on)) & ~kReplyHandled;
    return reply;
}

// After tracking stopped in a dialog operated from the keyboard, the
// Boolean takes the keyboard focus.
void TakeFocus(ObjHeap heap, int32 boolean, PathSeg *seg) {
    if (!IsDialogPanel(heap) || PanelEditMode(heap) || !gStructMouseServices.fullKbdCtl()) return;
    PutPathSeg(seg, boolean, kDPGroupDDO, kPathSelf, 0);
    InstallTextObj(heap, boolean, 1, nullptr);
    InvalHiliteForDDO(heap, boolean);
}

}  // namespace

int32 StdBoolODoitMethod(ObjHeap heap, int32 boolean, PathSeg *seg, int32 action, ActionRec *rec) {
    int32 reply = DDOODoitMethod(heap, boolean, seg, action, rec);
    if (reply & (kReplyMemFull | kReplyBoolDone)) return reply;
    int32 state = 0;
    GetSetCurrentTrackState(0, &state, 0);
    if (action == kActText && seg->mode == kPathSelf && ActionIsKey(*rec) && !(reply & kReplyMoveFocus) &&
        Trackable(heap, boolean))
        return Key(heap, boolean, *rec, reply);
    if (action == kActTrack && (reply & kReplyHandled) && IsBoolPart(rec->partID)) {
        reply = Track(heap, boolean, rec, reply, state);
        if (!(reply & (kReplyHandled | kReplyMemFull))) TakeFocus(heap, boolean, seg);
        return reply;
    }
    if (reply & kReplyTextChanged)
        if (const UHandle vi = HeapVI(heap)) VIDocMod(vi, 0, kDocModBoolText);
    return reply;
}

namespace {

const DPMethodEntry kBoolMouseEntries[] = {
    DPEntry<kSlotDoit>(kClassBoolean, StdBoolODoitMethod),
};

}  // namespace

CtlMethodTable BoolMouseMethods(void) {
    return CtlMethodTable{kBoolMouseEntries, int32(sizeof kBoolMouseEntries / sizeof kBoolMouseEntries[0])};
}
