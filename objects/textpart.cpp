// The panel keyboard at the level of one part that owns a text record: the
// text-event handler of labels, captions and the text parts of strings and
// numerics, pasting into a text, and the Tab protocol of controls with a
// text part.
#include "exec/runstate.h"
#include "objects/move.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/textentry_internal.h"
#include "graphics/color.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "windows/keys.h"
#include "windows/textedit.h"
#include "windows/textkeys.h"
#include "windows/textruns.h"
#include "windows/wstartup.h"

namespace {

// Turns events into edits of one part's text record. LabelHandleTextEvent sends keys to HandleKey,
// lets a mouse down install the edit and lets mouse moves extend the selection; DoLabelTabbing
// wraps it for controls and adds the focus arriving and leaving. The reply bits travel through
// every step: kReplyHandled stays set while the entry goes on and is taken away when it ends.
// Between events the part itself remembers an edit in kTextPartChanged, until EndEntry or
// DoLabelTabbing turns that flag into kReplyTextChanged.
constexpr const char kDBSource[] = "textpart";

// Modifications recorded when a text's entry ends with a change: the text
// of a control (part ids 0, 25, 82) and a label (part id 16).
constexpr int32 kModControlText = int32(0x80000100u);
constexpr int32 kModLabelText = int32(0x80000004u);
constexpr int32 kPartCaption = 82;
constexpr int32 kPartText25 = 25;

// Focus-frame flags of oDrawSelection.
constexpr int32 kDrawFocusFrame = 16;

uint32 Flags(ObjHeap heap, int32 object) { return ObjAt(heap, object)->flags; }
void ClearFlag(ObjHeap heap, int32 object, uint32 flag) { ObjAt(heap, object)->flags = Flags(heap, object) & ~flag; }

// Takes the part's changed flag: true when it was set.
bool TakeChanged(ObjHeap heap, int32 part) {
    if (!(Flags(heap, part) & kTextPartChanged)) return false;
    ClearFlag(heap, part, kTextPartChanged);
    return true;
}

void InvalPart(ObjHeap heap, int32 part, const TextWindowPort &port) {
    if (!port.open()) return;
    const Rect bounds = ObjBounds(heap, part);
    WInvalRect(port.window(), &bounds);
}

bool IsPassword(TH t) { return (TGetMode(t) & kTextPassword) != 0; }

// The navigation keys, which move the caret without changing the text.
bool IsNavigationKey(int32 vkey) {
    // Both tests rely on the key codes of each group being consecutive; a code placed inside
    // either range would count as navigation and leave the text marked unchanged.
    return (vkey >= vkUp && vkey <= vkRight) || (vkey >= vkHome && vkey <= vkPageDown);
}

// Enter and Finish: the entry ends outside dialogs (and Finish always).
int32 EndEntry(ObjHeap heap, int32 part, TH t, int32 vkey, int32 r, const TextWindowPort &port) {
    const bool dialog = IsDialogPanel(heap);
    const bool edit = PanelEditMode(heap);
    // In a running dialog Enter commits the text but leaves it active, so the handled bit stays;
    // Finish, or Enter on another panel or in edit mode, ends the entry.
    if (vkey == kVKeyFinish || !dialog || edit) r &= ~kReplyHandled;
    // A text made active without the panel's window (a click's caret set-up)
    // is deactivated too, with nothing to redraw.
    if (vkey == kVKeyFinish || !dialog || edit) TDeactivate(t, port.open() ? 1 : 0);
    // Taking the flag clears it, so a second Enter without typing in between reports no change.
    if (TakeChanged(heap, part)) r |= kReplyTextChanged;
    if (r & kReplyTextChanged) {
        const int32 id = ObjAt(heap, part)->partID;
        if (id == kPartNone || id == kPartText25 || id == kPartCaption)
            VIDocMod(HeapVI(heap), 0, kModControlText);
        else if (id == kPartLabel)
            VIDocMod(HeapVI(heap), 0, kModLabelText);
        // ApplyKey drops the bounds bit while a panel label is being typed in, so it is reported
        // here once, at the end, with the present bounds as the old rectangle.
        if (Flags(heap, part) & kLabelWidthFollowsText) {
            gOldPartRect = ObjBounds(heap, part);
            r |= kReplyBoundsChanged;
        }
        InvalPart(heap, part, port);
    } else if (gTextEntryServices.inArray(heap, part)) {
        // An array's element display is redrawn even when its text did not change.
        InvalPart(heap, part, port);
    }
    return r;
}

// One key applied to the text: through labelUpdate for a part that re-fits
// to its text, else to the text record.
int32 ApplyKey(ObjHeap heap, int32 part, TH t, const ActionRec &rec, int32 vkey, int32 r, const TextWindowPort &port) {
    const int32 ch = int32(rec.event.ch);
    const uint32 modifiers = uint32(rec.event.modifiers);
    const bool selLabel = ObjDpID(heap, part) == kClassSelLabel;
    // Escape (character 27) is not entered into a selection label's text.
    if (selLabel && vkey == vkAscii && ch == 27) return r;
    if (selLabel && (vkey == vkUp || vkey == vkDown) && (gTextEntryServices.selLabelOwnerFlags(heap, part) & 0x2))
        return r;
    // The length of -1 tells labelUpdate to apply the key; its reply bits for memory and size are
    // merged into the reply.
    if (Flags(heap, part) & kLabelWidthFollowsText)
        r |= gTextEntryServices.labelUpdate(heap, part, nullptr, -1, vkey, ch, modifiers);
    else
        TKey(t, vkey, ch, modifiers, 0);
    const int32 owner = ObjAt(heap, part)->owner;
    // The text record has changed by now in either case; drawing is left out when the owner is
    // hidden, or the text would appear without its control.
    if (port.open() && !(owner && ObjHidden(heap, owner))) TDraw(t);
    const int32 id = ObjAt(heap, part)->partID;
    if (IsPanelHeap(heap) && (id == kPartLabel || id == kPartNone)) r &= ~kReplyBoundsChanged;
    return r;
}

int32 HandleKey(ObjHeap heap, int32 part, TH t, ActionRec *rec, int32 r, const TextWindowPort &port) {
    // A key stops mouse tracking, so later mouse moves no longer extend the selection.
    rec->textTrack &= ~kTextTrackGoesOn;
    int32 vkey = ActionVKey(*rec);
    if ((Flags(heap, part) & kTextPartReturnEnds) && vkey == vkAscii && rec->event.ch == '\n') vkey = vkEnter;
    const int32 id = ObjAt(heap, part)->partID;
    switch (vkey) {
        case vkEnter:
        case kVKeyFinish:
            return EndEntry(heap, part, t, vkey, r, port);
        case vkCut:
            // A password's clear text never leaves it.
            if (IsPassword(t)) {
                WBeep();
                return r;
            }
            TCut(t, rec->text, port.open());
            // TCut has already edited the record, so labelUpdate gets no text and length 0, which
            // recalculates and re-fits instead of applying a key. The paste below does the same.
            r |= gTextEntryServices.labelUpdate(heap, part, nullptr, 0, 0, 0, 0);
            SetObjFlag(heap, part, kTextPartChanged);
            return r;
        case vkCopy:
            if (IsPassword(t))
                WBeep();
            else if (rec->text)
                TCopy(t, rec->text);
            return r;
        case vkPaste:
            // Free labels and label parts keep the fonts of the clip, other parts impose their
            // own. A refused paste leaves before the changed flag is set.
            if (!PasteText(rec, t, port.open(), id != kPartNone && id != kPartLabel)) return r;
            r |= gTextEntryServices.labelUpdate(heap, part, nullptr, 0, 0, 0, 0);
            SetObjFlag(heap, part, kTextPartChanged);
            return r;
        // Swaps the stashed record back in. The stash is emptied and the label repointed before
        // the old record is disposed, so neither refers to a dead record; a stash equal to t is
        // left alone, because disposing t would destroy it too.
        case kVKeyRestore: {
            ObjHeapHdrExtension *ext = PanelExt(heap);
            TH stashed = reinterpret_cast<TH>(ext->stashedText.get());
            if (!stashed || stashed == t) return r;
            ext->stashedText = nullptr;
            ObjAt<LabelRec>(heap, part)->text = reinterpret_cast<UHandle>(stashed);
            TDispose(t);
            if (port.open()) TDraw(stashed);
            return r;
        }
        default:
            if (!IsNavigationKey(vkey)) SetObjFlag(heap, part, kTextPartChanged);
            return ApplyKey(heap, part, t, *rec, vkey, r, port);
    }
}

// The keys an indicator's text takes: moving, copying, ending.
bool IndicatorTakes(int32 vkey) {
    return vkey == vkEnter || IsNavigationKey(vkey) || vkey == vkCopy || vkey == kVKeyRestore ||
           vkey == kVKeyFinish;
}

}  // namespace

int32 LabelHandleTextEvent(ObjHeap heap, int32 part, ActionRec *rec, int32 reply) {
    int32 r = reply | kReplyHandled;
    TH t = LabelText(heap, part);
    rec->partID = ObjAt(heap, part)->partID;
    rec->partOrd = ObjAt(heap, part)->partOrd;
    if (!t) {
        // Nothing to edit: the entry ends.
        rec->text = nullptr;
        return r & ~kReplyHandled;
    }
    TextWindowPort port(heap);
    const intptr_t what = rec->event.what;
    if (what == weKey || what == weKeyRepeat) {
        r = HandleKey(heap, part, t, rec, r, port);
        // The restore key may have disposed the record held in t and put another in its place, so
        // the label is asked again before t goes into rec.
        t = LabelText(heap, part);
    } else if (what == weMouseDown) {
        const int32 mode = IsPanelHeap(heap) ? 1 : (PanelEditMode(heap) ? 1 : 0);
        // InstallTextObj ends a different installed edit first, so selecting and activating wait
        // until it succeeds; on failure the part does not claim the event.
        if (InstallTextObj(heap, part, mode, t) == mgNoErr) {
            TSelectText(t, rec->selStart, rec->selEnd);
            if (port.open()) TActivate(t, 1);
        } else {
            r &= ~kReplyHandled;
        }
    } else if (rec->textTrack & kTextTrackGoesOn) {
        if (what == weMouseMove) {
            Point pt = ActionEventPoint(*rec);
            TTrackOneEvent(t, &pt, &rec->event);
        } else if (what != weMouseIdle) {
            rec->textTrack &= ~kTextTrackGoesOn;
        }
    }
    // For cut, copy and paste rec came in with the clip's record here; it leaves with the part's
    // own, so a caller that needs the clip must keep its own handle.
    rec->text = t;
    return r;
}

int32 PasteText(ActionRec *rec, TH t, int32 draw, int32 keepFont) {
    TH clip = rec ? rec->text : nullptr;
    if (!t || !clip) {
        DBAssert(kDBSource, __LINE__, "a paste without a text or a clip");
        return 0;
    }
    // A -1 at either end means that t's present selection is replaced.
    if (rec->selStart != -1 && rec->selEnd != -1) TSelectText(t, rec->selStart, rec->selEnd);
    // A paste that cannot fit is refused with a beep (a hexadecimal display
    // has rung the bell for characters it cannot take); t stays as it was.
    if (!keepFont) {
        const MgErr err = TPaste(clip, t, draw);
        if (err == mgErrMemFull) WBeep();
        return err == mgNoErr;
    }
    // The font must be read before the paste brings in the clip's fonts, and it is disposed on
    // both ways out.
    const FontId font = TGetFont(t);
    if (const MgErr err = TPaste(clip, t, 0); err != mgNoErr) {
        if (err == mgErrMemFull) WBeep();
        TDisposeFont(font);
        return 0;
    }
    int32 start = 0, end = 0;
    TGetSelection(t, &start, &end);
    LStrHandle pasted = TGetText(clip);
    const int32 n = pasted ? (*pasted)->cnt : 0;
    // The pasted characters are the last n before the caret: a clip of 3 pasted at 5 leaves end at
    // 8, so 5..8 gets the font and the caret returns to 8. The paste above did not draw, so the
    // text appears once, in its final font.
    TSelectText(t, end - n, end);
    TSetFont(t, font, kFontModAll, 0);
    TSelectText(t, end, end);
    if (draw) TDraw(t);
    TDisposeFont(font);
    return 1;
}

int32 DoLabelTabbing(ObjHeap heap, int32 control, int32 part, int32 partID, ActionRec *rec, int32 reply) {
    const int32 p = part ? part : FindPart(heap, control, partID, 0);
    if (!p || ObjHidden(heap, p)) return reply;
    const int32 vkey = ActionVKey(*rec);
    const bool focusGiven = vkey == kVKeyHotKeyFocus || vkey == kVKeyClickFocus;
    // A hot key or click focus counts here only after an earlier step has handled it or asked for
    // the focus to move.
    if (!(reply & (kReplyHandled | kReplyMoveFocus)) && focusGiven) return reply;
    TH t = LabelText(heap, p);
    TextWindowPort port(heap);
    if (reply & kReplyMoveFocus) {
        // The focus leaves this control.
        if (!(reply & kReplyLeaveAggregate)) {
            rec->text = t;
            if (t) TDeactivate(t, port.open() ? 1 : 0);
            if (TakeChanged(heap, p)) reply |= kReplyTextChanged;
            rec->partID = ObjAt(heap, p)->partID;
        }
        return reply;
    }
    const intptr_t what = rec->event.what;
    if (what == weKey || what == weKeyRepeat) {
        if (PanelExt(heap)->installedTextObj != control)
            DBAssert(kDBSource, __LINE__, "a key for a control that does not hold the text edit");
        if (vkey == kVKeyTab || vkey == kVKeyShiftTab || focusGiven) {
            // The focus arrives.
            if (t) TSelectText(t, rec->selStart, rec->selEnd);
            gTextEntryServices.setTextObjMode(heap, 1);
            reply |= kReplyHandled;
            if (t && port.open()) TActivate(t, 1);
            // The focus is taken even by a part without a text record; the installed text is then
            // null.
            PanelExt(heap)->installedText = reinterpret_cast<UHandle>(t);
            rec->text = t;
            rec->partID = ObjAt(heap, p)->partID;
        } else if (gTextEntryServices.trackable(heap, control) || IndicatorTakes(vkey)) {
            reply = LabelHandleTextEvent(heap, p, rec, reply);
        }
    } else if (what == weMouseDown) {
        // The control, not its text part, becomes the installed object, and an indicator is
        // installed with the text-editing flag off.
        if (InstallTextObj(heap, control, gTextEntryServices.trackable(heap, control), t) == mgNoErr) {
            if (t) TSelectText(t, rec->selStart, rec->selEnd);
            if (t && port.open()) TActivate(t, 1);
            reply |= kReplyHandled;
        } else {
            reply &= ~kReplyHandled;
        }
        if (IsDialogPanel(heap) && !PanelEditMode(heap) && port.open()) {
            DSelectNormPen(gBlackHint, gBlackHint);
            const Point origin{0, 0};
            (void)oDrawSelection(heap, control, &origin, kDrawFocusFrame);
        }
    } else {
        reply = LabelHandleTextEvent(heap, p, rec, reply);
    }
    // Such a part gives up its changed flag after each event, so every edit is reported at once
    // instead of at the end of the entry.
    if ((Flags(heap, p) & kTextPartReportsEach) && TakeChanged(heap, p)) reply |= kReplyTextChanged;
    return reply;
}
