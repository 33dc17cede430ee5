// Mouse and Doit of numerics and strings: arrows, the radix menu, typed
// numbers and string text taken into the value; the dialog focus of a
// numeric, the radix menu's marks and the panel's hot keys. Registered by
// CtlInstallServices.
#include "controls/numeric.h"

#include <cstring>

#include "controls/ctldrawhooks.h"
#include "controls/ctlvalues.h"
#include "controls/displayval.h"
#include "controls/operate.h"
#include "controls/rangecheck.h"
#include "controls/structmouse.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/color.h"
#include "graphics/drawport.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/datarecipe.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/incdec.h"
#include "objects/objmenu.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "objects/unitlabel.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "runtime/units.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/menutrack.h"
#include "windows/textedit.h"
#include "windows/windupdate.h"

namespace numeric_defaults {

// The default step setup just records the address of the operate value in rec. It returns 0 when
// oDataPtr yields no address, and NumericKey and ArrowStep turn that 0 into kReplyMemFull.
int32 incDecArgs(ObjHeap heap, int32 numeric, ActionRec *rec, int32) {
    rec->inc.valuePtr = oDataPtr(heap, numeric, 0, 0, nullptr);
    return rec->inc.valuePtr ? 1 : 0;
}
void minMaxIncArgs(ObjHeap, int32, ActionRec *) {}
// Zero adds no bits when NumericKey and ArrowStep OR this result into their reply.
int32 incDecUpdateSNum(ObjHeap, int32, ActionRec *, const void *, int32) { return 0; }
// CtlInstallNumericServices fills in the other services but does not assign this one. The format
// is narrowed to 16 bits and stored in the control's big-endian format field; the result is
// mgNoErr whatever the code.
MgErr setNumCtrlK(ObjHeap heap, int32 numeric, int32 fmt) {
    ObjField<be16>(heap, numeric, kNumFmtCodeAt) = int16(fmt);
    return mgNoErr;
}
// Leaves the buffer untouched, so CommitNumText would store the parsed number without converting
// it.
int32 unitToBase(ObjHeap, int32, void *, int32) { return 0; }
void saveUnitText(ObjHeap, int32) {}
int32 unitChange(ObjHeap, int32, int32) { return 0; }
void disposeUnitText(void) {}
void preserveData(ObjHeap) {}

}  // namespace numeric_defaults

QB_HOOK_DEFINE(NumericServices, Numeric, QB_NUMERIC_SERVICES, numeric_defaults)

namespace {

constexpr const char *kDBSource = "numeric";

// The value a numeric's radix indicator shows for a format: 0 decimal, 1
// hexadecimal, 2 octal, 3 binary.
int16 RadixIndicatorValue(int32 fmt) { return int16(fmt - kNumFmtDecimal2 > 0 ? fmt - kNumFmtDecimal2 : 0); }

// This file's names for the root-record readers (exec/panelrecords.h,
// objects/bounds.h).
constexpr auto &Ext = PanelExt;
constexpr auto &EditMode = PanelEditMode;
constexpr auto &IsDialog = IsDialogPanel;
constexpr auto &InstalledObj = InstalledTextObj;
constexpr auto &PanelWind = PanelWindowOf;

// The control's representation: the low byte of its type code, the first
// element's for a cluster (a slide of several thumbs); 0 without a type.
int32 Representation(ObjHeap heap, int32 control) {
    ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, control)->typeID);
    if (!td) return 0;
    // The typedef wrapper has to come off before the type code is compared, or a cluster behind a
    // typedef would not be recognized as one.
    td = SkipTypeDefPtr(td);
    if (TDTypeCode(td) == tdCluster) {
        uint8 base = 0;
        // Moves td on to element 0, which can itself be a typedef and so is unwrapped again below.
        // If there is no such element the result is 0, which NumericRepr rejects.
        if (!IndexClustPtr(&td, &base, 0)) return 0;
        td = SkipTypeDefPtr(td);
    }
    return TDTypeCode(td);
}
// Whether the representation names a number (1..30 with a numeric low
// nibble).
bool NumericRepr(int32 b) { return b >= 1 && b <= 30 && (b & 0x0f) != 0 && (b & 0x0f) != 0x0f; }

// Ends the path at the control: the segment names the control itself.
void EndPathAt(PathSeg *seg, int32 control) { PutPathSeg(seg, control, kDPGroupDDO, kPathSelf, 0); }

// Relies on the part IDs of the increment and slide arrows forming one unbroken range; an
// unrelated part numbered inside it would be stepped like an arrow.
bool IsArrow(int32 partID) { return partID >= kPartIncFirst && partID <= kPartSlideArrowHi; }
bool IsKey(const ActionRec *rec) { return ActionIsKey(*rec); }
// Rewrites the key in the event itself, so whatever receives rec afterwards sees the new key.
void SetVKey(ActionRec *rec, int16 vkey) { rec->event.vkey = WEventVKeyWord(vkey); }

// The part at a parts-list index, 0 outside the list.
int32 PartAtIndex(ObjHeap heap, int32 object, int32 index) {
    // The index comes from a path segment, so it is checked against the list before use; callers
    // test the result for 0.
    const int32 list = ObjPartsList(heap, object);
    return index >= 0 && index < ListCount(heap, list) ? ListEntry(heap, list, index) : 0;
}

// Shows the object the mouse tracks (an arrow) pressed (1) or released (0).
void ShowTrackPressed(int16 pressed) {
    ObjHeap heap = nullptr;
    int32 object = 0;
    GetSetCurrentTrack(nullptr, 0, &heap, &object, 0);
    // Both outputs start out null, so when no tracked object is reported nothing is drawn.
    if (heap && object) DisplayValWithoutBackup(heap, object, nullptr, &pressed);
}

// The numeric whose range a step of numeric uses: the numeric itself or,
// for the digital display of a slide, its nearest numeric owner that is no
// digital display itself.
int32 RangeControl(ObjHeap heap, int32 numeric) {
    if (ObjAt(heap, numeric)->partID != kPartDigDisplay) return numeric;
    for (int32 o = ObjAt(heap, numeric)->owner; o; o = ObjAt(heap, o)->owner) {
        // The climb ends at the first owner outside the DDO group. A digital display with no
        // suitable numeric above it then falls through to the end and uses its own range.
        if (DPDescriptor(ObjDpID(heap, o))->group != kDPGroupDDO) break;
        if (InheritsFrom(heap, o, kClassNumeric) && ObjAt(heap, o)->partID != kPartDigDisplay) return o;
    }
    return numeric;
}

// Action 15 given to the numeric's text (part 10) through the Tab protocol,
// with its reply post-processed as the numeric's part's.
int32 ToNumText(ObjHeap heap, int32 numeric, ActionRec *rec, int32 reply) {
    const int32 text = FindPart(heap, numeric, kPartNumText, 0);
    // The tabbing call runs first, as an argument, and it is its reply that DDOCheckReply goes on
    // to process.
    return DDOCheckReply(heap, numeric, text, kPartNumText, DoLabelTabbing(heap, numeric, 0, kPartNumText, rec, reply));
}

// A key for the numeric itself: arrows step, other keys are filtered and go
// to the text. Returns the reply; *done when the method ends with it.
int32 NumericKey(ObjHeap heap, int32 numeric, ActionRec *rec, int32 reply, int32 b, int32 fmt, bool *done) {
    const int16 vkey = ActionVKey(*rec);
    if (vkey == vkUp || vkey == vkDown) {
        *done = true;
        // A numeric that cannot be tracked ignores the arrow keys: the reply goes back unchanged
        // and done is set, so the key does not reach the text either.
        if (!Trackable(heap, numeric)) return reply;
        // The state gives the direction, 1 for up and 2 for down, the same coding the mouse method
        // uses for the arrows.
        rec->inc.state = vkey == vkUp ? 1 : 2;
        // The range is put into rec before the step arguments are built. It may come from an
        // owning slide, while the value being stepped is still that of numeric.
        gNumericServices.minMaxIncArgs(heap, RangeControl(heap, numeric), rec);
        if (!gNumericServices.incDecArgs(heap, numeric, rec, 1)) return kReplyMemFull;
        return reply | gNumericServices.incDecUpdateSNum(heap, numeric, rec, nullptr, b) | kReplyHandled;
    }
    // Keys from kVKeyTab to kVKeyClickFocus skip the character filter and go straight on to the
    // text.
    if (vkey < kVKeyTab || vkey > kVKeyClickFocus) {
        int32 typeWord = b, filterFmt = fmt;
        // With this flag set, the filter judges the character as for an extended complex number
        // without a format. The hex, octal and binary formats keep the control's own
        // representation and format.
        if ((ObjAt(heap, numeric)->flags & kNumFilterAsComplex) && fmt != kNumFmtHex && fmt != kNumFmtOctal &&
            fmt != kNumFmtBinary) {
            typeWord = numComplexExt;
            filterFmt = kNumFmtNone;
        }
        // A rejected character is swallowed: the reply is kReplyHandled by itself, and since done
        // is set the text part does not see the key.
        if (!FilterNumEditText(rec, typeWord, filterFmt)) {
            *done = true;
            return kReplyHandled;
        }
    }
    return reply;
}

// Takes the committed text of the numeric's text part into its operate
// value: parsed in the representation, an integer representation's text
// also as a float64; a text that does not parse leaves the value. Then the
// value is shown again (the old one, after a failed parse).
int32 CommitNumText(ObjHeap heap, int32 numeric, int32 reply, int32 b, int32 fmt) {
    // Checks that there is a value to write before any parsing is done. The address is not kept,
    // because later steps can move the value.
    if (!oDataPtr(heap, numeric, 0, 0, nullptr)) return kReplyMemFull;
    // Clears bit 0x10, so a type code of 0x19 is parsed, converted and sized as 0x09.
    const int32 repr = b & ~0x10;
    const int32 part = FindPart(heap, numeric, kPartNumText, 0);
    const TH t = part ? LabelText(heap, part) : nullptr;
    LStrHandle text = t ? TGetText(t) : nullptr;
    // Parsing goes into this scratch buffer rather than into the value, which is what lets a
    // failed parse leave the old number intact.
    alignas(16) uint8 parsed[32] = {};
    bool ok = false;
    if (text && *text && NumericRepr(repr)) {
        const uint8 *s = (*text)->str;
        const int32 n = (*text)->cnt;
        ok = TextToNum(s, n, repr, parsed, fmt, 0, nullptr);
        // The second attempt is made for integer classes and drops the display format. The float64
        // it yields is converted back to the integer representation, so the bytes in parsed always
        // match repr.
        if (!ok && NumClass(repr) < numClassFloat) {
            double d = 0;
            ok = TextToNum(s, n, numFloat64, &d, kNumFmtNone, 0, nullptr);
            if (ok) ConvertNum(numFloat64, &d, repr, parsed);
        }
    }
    if (ok) {
        // Converts the scratch copy in place before it is stored, so the operate value does not
        // briefly hold a number in the label's units.
        gNumericServices.unitToBase(heap, numeric, parsed, repr);
        // The unit conversion may grow the data space and move the value:
        // its address is taken only now.
        UPtr value = static_cast<UPtr>(oDataPtr(heap, numeric, 0, 0, nullptr));
        if (!value) return kReplyMemFull;
        // Copies just the bytes the representation occupies; the scratch buffer may be larger than
        // the value's slot.
        std::memcpy(value, parsed, size_t(NumSize(repr)));
    }
    // Runs after the store, so the range check works on the newly typed number, and before the
    // redraw, so the display shows what the check left.
    DigDispRngCheck(heap, numeric);
    // The value may have moved with the data space meanwhile.
    const UPtr value = static_cast<UPtr>(oDataPtr(heap, numeric, 0, 0, nullptr));
    const int32 shown = value ? UpdateSNum(heap, numeric, value, nullptr) : 0;
    // The text change is used up here; callers see a value change in its place.
    return ((reply | shown) & ~kReplyTextChanged) | kReplyValueChanged;
}

// The radix chosen from the menu (action 22, sub-code 5).
int32 ChangeRadix(ObjHeap heap, int32 numeric, ActionRec *rec, int32 reply, int32 fmt) {
    const int32 text = FindPart(heap, numeric, kPartNumText, 0);
    const int32 installed = InstalledObj(heap);
    // The focus may be recorded either as the numeric or as its text part, so both are compared.
    if (installed && (installed == numeric || installed == text)) {
        // This happens while the old format is still in the control. Once setNumCtrlK has run,
        // digits typed in the old radix would be read in the new one.
        EmptyText(heap);
        gNumericServices.preserveData(heap);
    }
    const int32 chosen = rec->valueMenu.value;
    // Picking the current radix again changes nothing further, but the text edit above has been
    // dealt with by then.
    if (chosen == fmt) return reply;
    if (gNumericServices.setNumCtrlK(heap, numeric, chosen) != mgNoErr) return kReplyMemFull;
    // The radix indicator is an optional part; without it the format still changes and the value
    // is still redrawn.
    if (const int32 radix = FindPart(heap, numeric, kPartRadix, 0)) {
        const int16 shown = RadixIndicatorValue(chosen);
        DisplayValWithoutBackup(heap, radix, nullptr, &shown);
    }
    const void *value = oDataPtr(heap, numeric, 0, 2, nullptr);
    // The same value can need a different width in another radix, 255 being FF in hexadecimal and
    // 11111111 in binary, so the reply reports changed bounds as well as a redraw.
    return reply | UpdateSNum(heap, numeric, value, nullptr) | kReplyRedrawObject | kReplyBoundsChanged;
}

// One step of the mouse on an arrow (action 14 with 0x1).
int32 ArrowStep(ObjHeap heap, int32 numeric, PathSeg *seg, ActionRec *rec, int32 reply, int32 b) {
    const intptr_t what = rec->event.what;
    // Clearing the handled bit on release lets the focus step at the end of this function run.
    if (what == weMouseUp) reply &= ~kReplyHandled;
    if (rec->inc.state && IsArrow(rec->partID)) {
        if (what == weMouseDown) {
            // The text selection was already copied into rec by the mouse method, so emptying the
            // text here does not lose it.
            EmptyText(heap);
            ShowTrackPressed(1);
            // The last argument is true when the mouse method found a selection in this numeric's
            // text; selEnd keeps its initial -1 otherwise.
            if (!gNumericServices.incDecArgs(heap, numeric, rec, rec->inc.selEnd != -1)) return kReplyMemFull;
            reply |= gNumericServices.incDecUpdateSNum(heap, numeric, rec, nullptr, b);
            // Moves state from 1 to 3, or from 2 to 4, to record that the first step is done. The
            // direction stays readable: odd is up and even is down.
            if (rec->inc.state == 1) rec->inc.state = 3;
            else if (rec->inc.state == 2) rec->inc.state = 4;
        } else if (what == weMouseUp) {
            ShowTrackPressed(0);
        } else {
            // Events between press and release are repeats. They pass the value's address, fetched
            // afresh for each one, where the first step passes null.
            reply |= gNumericServices.incDecUpdateSNum(heap, numeric, rec, oDataPtr(heap, numeric, 0, 0, nullptr), b);
        }
    }
    // In a running dialog the numeric takes the focus once the event is no longer marked handled,
    // which after the code above includes the release of the mouse.
    if (!(reply & kReplyHandled) && IsDialog(heap) && !EditMode(heap) && IsTextFocusClass(heap, numeric))
        SNumInstallTabObj(heap, numeric, seg);
    return reply;
}

// The text part of a string; 0 when a stored panel gave it none, which
// every caller answers by leaving the text alone.
int32 StringText(ObjHeap heap, int32 string) { return FindPart(heap, string, kPartText, 0); }

// A string's text that grew too low for its vertical scroll bar loses it.
void DropLowScrollBar(ObjHeap heap, int32 text) {
    const TH t = LabelText(heap, text);
    if (!t) return;
    const int32 mode = TGetMode(t);
    if (!(mode & kTextVScroll)) return;
    Rect view{}, dest{};
    TGetRect(t, &view, &dest);
    // With a bar width of 16, a text 31 pixels high loses its bar and one 32 high keeps it.
    if (view.bottom - view.top >= 2 * gMGSystemSizeSettings.vScrollWidth) return;
    TSetMode(t, mode & ~kTextVScroll, 1);
    // Invalidates the view rectangle read before the mode change, so the area the bar occupied is
    // redrawn too.
    if (WindHandle w = PanelWind(heap)) WInvalRect(w, &view);
}

// Clears the panel's installed text object for the guard's lifetime.
class InstalledTextAside {
public:
    // heap_ and saved_ are initialized before the body runs, so the old object is saved before the
    // field is cleared.
    explicit InstalledTextAside(ObjHeap heap) : heap_(heap), saved_(InstalledObj(heap)) {
        if (ObjHeapHdrExtension *ext = Ext(heap_)) ext->installedTextObj = 0;
    }
    ~InstalledTextAside() {
        // Looks the extension record up again instead of holding a pointer to it across the
        // redraw.
        if (ObjHeapHdrExtension *ext = Ext(heap_)) ext->installedTextObj = saved_;
    }
    // Copying is disabled because each copy would put the saved object back a second time.
    InstalledTextAside(const InstalledTextAside &) = delete;
    InstalledTextAside &operator=(const InstalledTextAside &) = delete;

private:
    ObjHeap heap_;
    int32 saved_;
};

}  // namespace

// ---- Numeric ----

int32 StdNumOMouseMethod(ObjHeap heap, int32 numeric, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    // The common method classifies the click and fills in rec->partID; the cases below refine its
    // answer, and codes they do not match pass through unchanged.
    const int32 code = DDOOMouseMethod(heap, numeric, event, seg, rec);
    if (code == kTrackMouse && IsArrow(rec->partID)) {
        // State 1 steps up and 2 steps down. kPartIncFirst and kPartSlideArrowLo are the up cases,
        // and the other parts in the arrow range count as down.
        rec->inc.state = rec->partID == kPartIncFirst || rec->partID == kPartSlideArrowLo ? 1 : 2;
        rec->inc.kind = 0;
        rec->inc.slideValue = nullptr;
        // -1 marks that no text selection was captured; ArrowStep tests for it when it sets up the
        // first step.
        rec->inc.selEnd = -1;
        const int32 text = FindPart(heap, numeric, kPartNumText, 0);
        const int32 installed = InstalledObj(heap);
        if (text && installed && (installed == numeric || installed == text)) {
            int32 start = 0, end = 0;
            // The selection has to be read now, because ArrowStep empties the text on mouse down
            // before it asks for the step arguments.
            if (const TH t = LabelText(heap, text)) {
                TGetSelection(t, &start, &end);
                rec->inc.selStart = int16(start);
                rec->inc.selEnd = int16(end);
            }
        }
        return kTrackMouse;
    }
    if (code == kTrackMouse && rec->partID == kPartRadix) {
        const int32 b = Representation(heap, numeric);
        if (!NumericRepr(b)) {
            DBAssert(kDBSource, __LINE__, "a radix for a type that is no number");
            return kTrackHit;
        }
        // Sets the enabled items and check marks for this numeric before the menu pops up.
        BuildRadixMenu(heap, numeric);
        MenuHandle menu = RadixMenu();
        int32 menuID = 0, item = 0;
        // A missing menu, a cancelled one or item 0 ends as a plain hit, so no value-menu action
        // follows and the format stays as it is.
        if (!menu || !MTrackPopUp(menu, event->where, &menuID, &item, 0, 0, 0) || item == 0) return kTrackHit;
        rec->valueMenu.subCode = kValueMenuRadix;
        switch (item) {
            case kRadixItemHex: rec->valueMenu.value = kNumFmtHex; break;
            case kRadixItemOctal: rec->valueMenu.value = kNumFmtOctal; break;
            case kRadixItemBinary: rec->valueMenu.value = kNumFmtBinary; break;
            case kRadixItemDecimal: {
                const int32 cls = NumClass(b & ~0x10);
                // Decimal has no single format code: floating and complex types take kNumFmtNone,
                // signed integers kNumFmtDecimal and unsigned ones kNumFmtDecimal2.
                rec->valueMenu.value =
                    cls >= numClassFloat ? kNumFmtNone : cls == numClassSigned ? kNumFmtDecimal : kNumFmtDecimal2;
                break;
            }
            default:
                DBPrintf("what the heck was selected");
                rec->valueMenu.value = kNumFmtHex;
                break;
        }
        // The Doit method accepts the radix choice only when the path names the numeric itself, so
        // the path must end here.
        EndPathAt(seg, numeric);
        return kTrackValueMenu;
    }
    if (code == kTrackText && rec->partID == kPartNumText) {
        // Makes the numeric, not its text part, the owner of the edit. Later key actions then
        // arrive with a path to the numeric and take its own key handling.
        rec->textObj = numeric;
        EndPathAt(seg, numeric);
        return kTrackText;
    }
    if (code == kTrackText && rec->partID == kPartUnitLabel) {
        const int32 unit = FindPart(heap, numeric, rec->partID, rec->partOrd);
        if (!unit) {
            DBAssert(kDBSource, __LINE__, "a unit label click without the unit label");
            return kTrackHit;
        }
        // Keeps a copy of the label's text from before the edit. The Doit method releases it after
        // unitChange has run.
        gNumericServices.saveUnitText(heap, unit);
        return kTrackText;
    }
    return code;
}

// Runs the common method between two stages of its own: clicks and newlines are adjusted before
// it, and its reply is interpreted after it. Text actions on the numeric go through the key filter
// and the text part first. Then arrow tracking, a changed number text and a finished unit label
// each get their own handler, and a radix choice is taken up only when the reply is still 0.
int32 StdNumODoitMethod(ObjHeap heap, int32 numeric, PathSeg *seg, int32 action, ActionRec *rec) {
    // The representation and the format as they are before the common method
    // acts. A property read changes neither, so it skips reading them here
    // and the one branch it could reach reads them afterwards.
    const bool propertyRead = action == kActWriteProperty && rec->attr && rec->attr->read;
    const int32 b = propertyRead ? 0 : Representation(heap, numeric);
    const int32 fmt = propertyRead ? 0 : CtlFmtCode(heap, numeric);
    // A click on a text part that edits on click is redirected to the numeric and sent through
    // tabbing at once, without the common method.
    if (action == kActText && rec->event.what == weMouseDown && seg->mode == kPathPart) {
        const int32 part = PartAtIndex(heap, numeric, seg->index);
        if (part && ObjAt(heap, part)->partID == kPartNumText && (ObjAt(heap, part)->flags & kTextPartClickEdits)) {
            EndPathAt(seg, numeric);
            return DDOCheckReply(heap, numeric, part, kPartNumText,
                                 DoLabelTabbing(heap, numeric, 0, kPartNumText, rec, 0));
        }
    }
    const bool self = seg->mode == kPathSelf;
    // A typed newline becomes Enter before the common method runs, so it commits the number
    // instead of being treated as a character.
    if (action == kActText && self && IsKey(rec) && ActionVKey(*rec) == vkAscii && (rec->event.ch & 0xff) == '\n')
        SetVKey(rec, vkEnter);
    int32 reply = DDOODoitMethod(heap, numeric, seg, action, rec);
    // Running out of memory ends the action here, before any text is committed or any value
    // touched.
    if (reply & kReplyMemFull) return reply;

    if (action == kActText && self) {
        if (IsKey(rec)) {
            bool done = false;
            reply = NumericKey(heap, numeric, rec, reply, b, fmt, &done);
            if (done) return reply;
        }
        reply = ToNumText(heap, numeric, rec, reply);
        // This needs the handled bit from the first pass; an Enter that was not handled does not
        // reselect the text.
        if (IsKey(rec) && ActionVKey(*rec) == vkEnter && (reply & kReplyHandled)) {
            // Enter commits and selects the whole text again for more typing.
            SetVKey(rec, kVKeyTab);
            rec->selStart = 0;
            rec->selEnd = kSelAll;
            reply = ToNumText(heap, numeric, rec, reply);
            // Puts the real key back, so code that looks at rec afterwards sees Enter and not the
            // borrowed Tab.
            SetVKey(rec, vkEnter);
        }
    }

    // Arrow tracking returns at once and so does not fall into the text commit or unit label cases
    // below.
    if (reply && (reply & kReplyHandled) && action == kActTrack) return ArrowStep(heap, numeric, seg, rec, reply, b);
    if (reply) {
        if ((reply & kReplyTextChanged) && rec->partID == kPartNumText) {
            if (propertyRead)
                return CommitNumText(heap, numeric, reply, Representation(heap, numeric), CtlFmtCode(heap, numeric));
            return CommitNumText(heap, numeric, reply, b, fmt);
        }
        // A unit label edit counts as finished when its text changed, or when an action other than
        // a text action came back unhandled.
        if (rec->partID == kPartUnitLabel &&
            ((reply & kReplyTextChanged) || (action != kActText && !(reply & kReplyHandled)))) {
            const int32 unit = FindPart(heap, numeric, kPartUnitLabel, rec->partOrd);
            // The unit change has to come before disposeUnitText, which drops the copy of the old
            // label text made at the click.
            reply |= gNumericServices.unitChange(heap, numeric, unit);
            gNumericServices.disposeUnitText();
            const int32 checked = DDOCheckReply(heap, numeric, unit, kPartUnitLabel, reply);
            return checked | ((reply & 0x80000) ? 0x4 : 0);
        }
        return reply;
    }
    // Reached only with a zero reply, so a value-menu action the common method already answered is
    // not applied again.
    if (action == kActValueMenu && self && rec->valueMenu.subCode == kValueMenuRadix)
        return ChangeRadix(heap, numeric, rec, reply, fmt);
    return reply;
}

// ---- String ----

int32 StdStringOMouseMethod(ObjHeap heap, int32 string, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    const int32 code = DDOOMouseMethod(heap, string, event, seg, rec);
    if (code == kTrackText && rec->partID == kPartText) {
        // As for a numeric, the string owns the edit and the path ends at it, so that the Doit
        // method recognizes key actions as its own.
        rec->textObj = string;
        EndPathAt(seg, string);
        return kTrackText;
    }
    // A press on the browse part is reported as a plain hit, so it does not start mouse tracking.
    if (code == kTrackMouse && rec->partID == kPartBrowse) return kTrackHit;
    return code;
}

// Follows the numeric's Doit method, with the common method in the middle, but keys are not
// filtered and the text is stored without parsing as a number. A changed text goes to
// StdStringSetData, and a changed size may cost the text its scroll bar.
int32 StdStringODoitMethod(ObjHeap heap, int32 string, PathSeg *seg, int32 action, ActionRec *rec) {
    if (action == kActText && rec->event.what == weMouseDown && seg->mode == kPathPart) {
        const int32 part = PartAtIndex(heap, string, seg->index);
        if (part && ObjAt(heap, part)->partID == kPartText && (ObjAt(heap, part)->flags & kTextPartClickEdits)) {
            EndPathAt(seg, string);
            return DDOCheckReply(heap, string, part, kPartText, DoLabelTabbing(heap, string, 0, kPartText, rec, 0));
        }
    }
    const bool self = seg->mode == kPathSelf;
    if (action == kActText && self && IsKey(rec) && ActionVKey(*rec) == vkAscii && (rec->event.ch & 0xff) == '\n') {
        const int32 text = FindPart(heap, string, kPartText, 0);
        // Unlike in a numeric, a newline becomes Enter only if the text part is flagged for it;
        // otherwise it stays a character of the string.
        if (text && (ObjAt(heap, text)->flags & kTextPartReturnEnds)) SetVKey(rec, vkEnter);
    }
    int32 reply = DDOODoitMethod(heap, string, seg, action, rec);
    if (reply & kReplyMemFull) return reply;
    if (action == kActText && self) {
        const int32 text = StringText(heap, string);
        if (IsKey(rec) && ActionVKey(*rec) == kVKeyClickFocus && text) {
            // Carries the selection the click made into rec before the tabbing call, which
            // receives that same record.
            if (const TH t = LabelText(heap, text)) TGetSelection(t, &rec->selStart, &rec->selEnd);
        }
        reply = DDOCheckReply(heap, string, text, kPartText, DoLabelTabbing(heap, string, 0, kPartText, rec, reply));
    }
    if (!reply) return 0;
    const int32 text = StringText(heap, string);
    if (!text) return reply;
    if ((reply & kReplyTextChanged) && rec->partID == kPartText)
        return StdStringSetData(heap, string, text, rec->text, reply);
    // The partID test keeps a record with no part from matching a text whose masterPart is 0.
    if ((reply & kReplyBoundsChanged) && rec->partID &&
        (rec->partID == kPartText || rec->partID == int32(ObjAt(heap, text)->masterPart)))
        DropLowScrollBar(heap, text);
    return reply;
}

// Stores the edited text in the string's operate value, either as typed or with backslash codes
// resolved. Without a text handle the reply comes back unchanged; a missing value slot or a failed
// resize adds kReplyMemFull and leaves the text-changed bit set.
int32 StdStringSetData(ObjHeap heap, int32 string, int32 textPart, TH text, int32 reply) {
    LStrHandle h = text ? TGetText(text) : nullptr;
    if (!h || !*h) return reply;
    void *slot = oDataPtr(heap, string, 0, 0, nullptr);
    if (!slot) return reply | kReplyMemFull;
    // A negative count is treated as an empty text, so the copies below cannot get a huge size.
    const int32 n = (*h)->cnt > 0 ? (*h)->cnt : 0;
    if (!(ObjAt(heap, textPart)->flags & kLabelShowsCodes)) {
        // The old string stays when it cannot take the new length.
        if (LStrResize(slot, n) != mgNoErr) return reply | kReplyMemFull;
        // The handle is taken from the slot after the resize, since resizing may have replaced or
        // moved it. The characters start behind the 32-bit count.
        UHandle s = static_cast<HandleSlot *>(slot)->get();
        std::memcpy(*s + sizeof(int32), (*h)->str, size_t(n));
        return (reply & ~kReplyTextChanged) | kReplyValueChanged;
    }
    // Backslash codes: the string holds the characters they stand for.
    int32 count = 0;
    {
        const char *p = reinterpret_cast<const char *>((*h)->str), *end = p + n;
        // A first pass only counts, so the string can be resized once to its final length. A
        // two-character code counts as one: four typed characters containing one such code give a
        // count of 3.
        while (p < end) {
            ScanForBackslash(&p, end);
            count++;
        }
    }
    // On failure the value keeps its old string, as nothing has been written yet.
    if (LStrResize(slot, count) != mgNoErr) return reply | kReplyMemFull;
    {
        UHandle s = static_cast<HandleSlot *>(slot)->get();
        const char *p = reinterpret_cast<const char *>((*h)->str), *end = p + n;
        // The second pass scans the same text in the same way, so it yields as many characters as
        // were counted and fills the string exactly.
        for (int32 i = 0; i < count && p < end; i++) (*s)[sizeof(int32) + i] = uint8(ScanForBackslash(&p, end));
    }
    {
        // The redraw below must find no installed text object. The guard restores it at the end of
        // this block, whichever branch runs.
        InstalledTextAside aside(heap);
        if (WindHandle w = PanelWind(heap)) {
            // Invalidating, updating and sizing run in this order, so the new text is drawn before
            // oSize deals with the text part.
            oInvalidate(heap, string, 1);
            WUpdate(w);
            oSize(heap, string, nullptr, kPartText);
        } else if (WindHandle closed = DisplayClosedWindow()) {
            // A closed panel's string follows its value in the never-shown
            // window, as every display of a closed panel does.
            WPortSave port{};
            // Drawing is set up for this window and the previous port is restored afterwards, so
            // the caller's drawing state survives.
            WSetup(closed, &port);
            DisplayValWithoutBackup(heap, string, nullptr, oDataPtr(heap, string, 0, 0, nullptr));
            WRestore(&port);
        }
    }
    return (reply & ~kReplyTextChanged) | kReplyValueChanged;
}

// ---- Focus, radix menu, hot keys ----

void SNumInstallTabObj(ObjHeap heap, int32 control, PathSeg *seg) {
    // Focus of this kind belongs to running dialogs; on other panels and in edit mode neither the
    // path nor the focus changes.
    if (!IsDialog(heap) || EditMode(heap)) return;
    EndPathAt(seg, control);
    TH t = nullptr;
    const int32 text = FindPart(heap, control, kPartNumText, 0);
    // With a missing or hidden text part t stays null, and the control is installed without a text
    // to edit.
    if (text && !ObjHidden(heap, text)) {
        t = LabelText(heap, text);
        if (t) {
            // Selects the whole text so that typing replaces the number. The text is activated
            // only if the panel has a window.
            TSelectText(t, 0, kSelAll);
            TActivate(t, PanelWind(heap) != nullptr);
        }
    }
    if (InstallTextObj(heap, control, 1, t) != mgNoErr) return;
    // The pen is set before the focus mark is drawn. If the install failed, the function has
    // already returned and no mark appears.
    DSelectNormPen(0x000000, gBlackHint);
    const Point none{0, 0};
    oDrawSelection(heap, control, &none, 16);
}

// The result can be null; both the mouse method and BuildRadixMenu test for that.
MenuHandle RadixMenu(void) { return FixedMenu(kMenuRadix); }

// Marks the menu for this numeric and returns the checked item, or 0 when no item matches its
// format or its type is no number.
int32 BuildRadixMenu(ObjHeap heap, int32 numeric) {
    const int32 b = Representation(heap, numeric);
    if (!NumericRepr(b)) {
        DBAssert(kDBSource, __LINE__, "a radix menu for a type that is no number");
        return 0;
    }
    const int32 fmt = CtlFmtCode(heap, numeric);
    const int32 cls = NumClass(b & ~0x10);
    const bool integer = cls == numClassSigned || cls == numClassUnsigned;
    int32 checked = 0;
    // Both decimal codes tick the one decimal item. The later formats get their item by
    // subtraction, so the format codes and the menu items must stay in the same order.
    if (integer) {
        if (fmt == kNumFmtDecimal || fmt == kNumFmtDecimal2) checked = kRadixItemDecimal;
        else if (fmt > kNumFmtDecimal && fmt <= kNumFmtBinary) checked = fmt - kNumFmtDecimal;
    } else if (fmt == kNumFmtNone) {
        checked = kRadixItemDecimal;
    }
    MenuHandle menu = RadixMenu();
    // The item is returned even without a menu, so the answer does not depend on the menu being
    // available.
    if (!menu) return checked;
    // Hexadecimal, octal and binary are offered for integers only. The decimal item is not touched
    // here.
    for (int32 item = kRadixItemHex; item <= kRadixItemBinary; item++) {
        if (integer) MEnableItem(menu, item);
        else MDisableItem(menu, item);
    }
    // Sets or clears the mark on every radix item, because the menu is reused and may still show
    // the last numeric's choice.
    for (int32 item = kRadixItemDecimal; item <= kRadixItemBinary; item++) MCheckItem(menu, item, item == checked);
    return checked;
}

// Maps a key to its index in the panel's hot key list, or to -1 when it has none. boolEdit tells
// that a Boolean has the focus, in which case Return and Enter are left to it.
int32 HotKeySlot(const ActionRec *rec, bool boolEdit) {
    if (!ActionIsKey(*rec)) return -1;
    const int32 vkey = ActionVKey(*rec);
    const int32 c = int32(rec->event.ch & 0xff);
    const uint32 mods = uint32(rec->event.modifiers);
    if ((vkey == vkEnter && !(mods & kWModMadeEnter)) || (vkey == vkAscii && (c == '\n' || c == '\r')))
        return boolEdit ? -1 : kHotKeyReturn;
    // 27 is the ASCII escape character; other characters are ordinary typing and have no slot.
    if (vkey == vkAscii) return c == 27 ? kHotKeyEscape : -1;
    switch (vkey) {
        case vkHome: return kHotKeyHome;
        case vkEnd: return kHotKeyEnd;
        case vkPageUp: return kHotKeyPageUp;
        case vkPageDown: return kHotKeyPageDown;
        case vkClear: return kHotKeyClear;
        default: break;
    }
    if (vkey < vkF1 || vkey > vkF12) return -1;
    // The two offsets differ by 12, so the shifted F1 to F12 fill the twelve slots right after the
    // plain ones: Shift+F3 lies 12 above F3. The kWModMk offset is added on top of either.
    int32 slot = (mods & kWModShift) ? vkey + 4 : vkey - 8;
    if (mods & kWModMk) slot += kHotKeyMkOffset;
    return slot;
}

// Returns the object a key is assigned to, or 0 to let the key go on as usual. Hot keys work on
// panel heaps with a VI that is not a clipboard, and not in edit mode.
int32 FilterHotKeys(ObjHeap heap, ActionRec *rec) {
    if (uint32((*heap)->kind) != kPanelHeapKind || !ActionIsKey(*rec)) return 0;
    const ObjHeapHdrExtension *ext = Ext(heap);
    const UHandle vi = ext ? ext->vi.get() : nullptr;
    if (!vi || EditMode(heap) || VIGetKind(vi) == kVIKindClipboard) return 0;
    const int32 installed = InstalledObj(heap);
    const int32 slot = HotKeySlot(rec, installed && InheritsFrom(heap, installed, kClassBoolean));
    const FrontPanelObj *root = FPRootObj(reinterpret_cast<UHandle>(heap));
    if (slot < 0 || !root) return 0;
    const int32 list = root->hotKeys;
    // The stored list may be shorter than the range of slots; a slot beyond its end has no object.
    return slot < ListCount(heap, list) ? ListEntry(heap, list, slot) : 0;
}

CtlMethodTable NumericMethods(void) {
    // The array is static because the returned table points to it after this function has
    // returned.
    static const DPMethodEntry entries[] = {
        DPEntry<kSlotMouse>(kClassNumeric, StdNumOMouseMethod),
        DPEntry<kSlotDoit>(kClassNumeric, StdNumODoitMethod),
        DPEntry<kSlotMouse>(kClassString, StdStringOMouseMethod),
        DPEntry<kSlotDoit>(kClassString, StdStringODoitMethod),
    };
    return CtlMethodTable{entries, int32(sizeof entries / sizeof entries[0])};
}

namespace {

// The stepping and unit-label routines of the panel objects, in the forms
// the numeric services take.
int32 StepArgs(ObjHeap heap, int32 numeric, ActionRec *rec, int32 useText) {
    return IncDecArgs(heap, numeric, rec, useText) ? 1 : 0;
}
void RangeArgs(ObjHeap heap, int32 control, ActionRec *rec) {
    // The extra argument is read from the control that supplies the range, which for a slide's
    // digital display can be the slide and not the numeric being stepped.
    MinMaxIncArgs(heap, control, rec, ObjField<be32>(heap, control, kNumValueAt));
}
int32 ValueToBase(ObjHeap heap, int32 numeric, void *value, int32) {
    // The same buffer is source and destination, so the value is converted in place. The
    // representation argument is not used.
    return UnitConversion(heap, numeric, value, 1, value);
}
int32 ApplyUnitEdit(ObjHeap heap, int32 numeric, int32) { return StdNumUnitChange(heap, numeric); }
// A value of the control's type shown in the units of its label.
int32 ToLabelUnits(ObjHeap heap, int32 control, const void *value, double *out) {
    float64 offset = 0, factor = 1;
    int32 code = 0;
    // Returning 0 leaves out unwritten, so callers must check the result before using it.
    if (!value || !UnitRecord(heap, control, &offset, &factor, &code, nullptr)) return 0;
    const int32 base = code & ~0x10;
    // The value passes through a single double below, which cannot hold the two parts of a complex
    // number.
    if (NumClass(base) >= numClassComplex) return 0;
    double d = 0;
    ConvertNum(base, value, numFloat64, &d);
    UnitConv2(&d, 0, out, numFloat64, offset, factor);
    return 1;
}

}  // namespace

// Connects the numeric code to the stepping, unit and data routines, then installs the unit
// conversion for drawing and the hot key filter for text entry. Each set is built from a zeroed
// record, so members not assigned here are passed to the hook setters empty.
void CtlInstallNumericServices(void) {
    NumericServices numeric{};
    numeric.incDecArgs = StepArgs;
    numeric.minMaxIncArgs = RangeArgs;
    numeric.incDecUpdateSNum = IncDecUpdateSNum;
    numeric.unitToBase = ValueToBase;
    numeric.saveUnitText = CopyUnitTextToGlobalHandle;
    numeric.unitChange = ApplyUnitEdit;
    numeric.disposeUnitText = DisposeOldUnitTextHandle;
    numeric.preserveData = [](ObjHeap heap) { (void)PreserveData(HeapVI(heap)); };
    NumericSetHooks(numeric);
    CtlDrawHooks draw{};
    draw.unitConversion = ToLabelUnits;
    CtlDrawSetHooks(draw);
    TextEntryServices te{};
    te.filterHotKeys = FilterHotKeys;
    TextEntrySetHooks(te);
}
