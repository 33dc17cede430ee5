// Mouse and Doit of paths, tags, pictures, user items and type definitions
// (controls/pathmouse.h).
#include "controls/pathmouse.h"

#include <cstring>

#include "controls/aggmouse.h"
#include "controls/ctldrawhooks.h"
#include "controls/displayval.h"
#include "controls/numeric.h"
#include "controls/operate.h"
#include "controls/rangecheck.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/objlist.h"
#include "windows/keys.h"
#include "windows/menu.h"
#include "windows/textrec.h"
#include "windows/windupdate.h"

namespace path_drop_defaults {

// With these defaults in place StdPathOMouseMethod offers no path as a drop target, and a drop
// that reaches StdPathODoitMethod anyway ends with reply 0 and the value untouched.
int32 canBeSocket(const DragDesc *, ObjHeap, int32) { return 0; }
MgErr makePath(const DragDesc *, FPath *out) {
    *out = nullptr;
    return mgErrArg;
}

}  // namespace path_drop_defaults

QB_HOOK_DEFINE(PathDropServices, PathDrop, QB_PATH_DROP_SERVICES, path_drop_defaults)

namespace {

constexpr int32 kPartValidity = kPartBrowse;  // a path's validity glyph (part 43)
// Two bits tested together by a plain AND: either one set in the flags is enough for
// TypeDefODoitMethod to redraw the inner control after a value change.
constexpr uint32 kTypeDefVeiled = 0x10000 | 0x2;

// The path in a path control's value slot; null for no slot or a word that
// is no live handle (a data space laid out by another type).
FPath PathIn(const void *slot) {
    if (!slot) return nullptr;
    UHandle h = static_cast<const HandleSlot *>(slot)->get();
    // The handle may be a DS or an AZ one, so it is refused only when both checks fail. The checks
    // must come before *h, which may be read only for a handle that one of them has accepted.
    if (!h || (DSCheckHandle(h) != mgNoErr && AZCheckHandle(h) != mgNoErr) || !*h) return nullptr;
    return reinterpret_cast<FPath>(h);
}
// A missing slot, a dead handle and a live path that FIsAPath refuses all count as not valid here.
bool ValidPath(const void *slot) {
    const FPath p = PathIn(slot);
    return p && FIsAPath(p);
}

// The kPathSelf mode written here is what the Doit methods look for in seg->mode to see that an
// action is meant for the control itself and not for one of its parts.
void EndPathAt(PathSeg *seg, int32 object) { PutPathSeg(seg, object, kDPGroupDDO, kPathSelf, 0); }

// Turns the index of a kPathPart segment back into a part. An index below 0 or past the end of the
// parts list gives 0, which callers take as no part.
int32 PartAtIndex(ObjHeap heap, int32 object, int32 index) {
    const int32 list = ObjPartsList(heap, object);
    return index >= 0 && index < ListCount(heap, list) ? ListEntry(heap, list, index) : 0;
}

// Clears the panel's installed text object for the guard's lifetime.
class InstalledTextAside {
public:
    // The installed object is remembered before the field is cleared; the member order heap_,
    // saved_ keeps both set by the time the body runs. A panel without the extension record is
    // left alone.
    explicit InstalledTextAside(ObjHeap heap) : heap_(heap), saved_(InstalledTextObj(heap)) {
        if (ObjHeapHdrExtension *ext = PanelExt(heap_)) ext->installedTextObj = 0;
    }
    ~InstalledTextAside() {
        // The extension is looked up again instead of being kept from the constructor. The saved
        // value overwrites whatever was put in the field during the guard's lifetime, so no text
        // should be installed while a guard is alive.
        if (ObjHeapHdrExtension *ext = PanelExt(heap_)) ext->installedTextObj = saved_;
    }
    // A copy would write the saved object back a second time, possibly after another text had been
    // installed.
    InstalledTextAside(const InstalledTextAside &) = delete;
    InstalledTextAside &operator=(const InstalledTextAside &) = delete;

private:
    ObjHeap heap_;
    int32 saved_;
};

// Shows the path control's value again (its installed text edit aside).
int32 ShowPath(ObjHeap heap, int32 path) {
    InstalledTextAside aside(heap);
    return DisplayValWithoutBackup(heap, path, nullptr, oDataPtr(heap, path, 0, 2, nullptr));
}

// Replaces the path in the control's operate value by the result of make
// (given the path handle there, which it may reuse). Returns: mgNoErr, or
// the error (the value unchanged).
template <typename Make>
MgErr SetPathValue(ObjHeap heap, int32 path, Make make) {
    // A control without a value slot is reported as full memory, which the callers hand on or
    // treat as a failed change.
    void *slot = oDataPtr(heap, path, 0, 0, nullptr);
    if (!slot) return mgErrMemFull;
    // p is null when the slot holds no live handle, so each make function must cope with having
    // nothing to reuse. The slot is written only on success and with a path in hand; otherwise it
    // keeps its old handle.
    FPath p = PathIn(slot);
    const MgErr err = make(&p);
    if (err == mgNoErr && p) *static_cast<HandleSlot *>(slot) = reinterpret_cast<UHandle>(p);
    return err;
}

}  // namespace

// ---- Path ----

void BuildPathValidityMenu(ObjHeap heap, int32 path) {
    const void *slot = oDataPtr(heap, path, 0, 2, nullptr);
    MenuHandle menu = FixedMenu(kMenuPathValidity);
    if (!slot || !menu) return;
    const bool valid = ValidPath(slot);
    // Exactly one of the two items ends up checked. Both are set on each call because the menu is
    // a shared fixed one that may still carry the marks of another path control.
    MCheckItem(menu, kPathValidItem, valid ? 1 : 0);
    MCheckItem(menu, kPathNotAPathItem, valid ? 0 : 1);
}

int32 StdPathOMouseMethod(ObjHeap heap, int32 path, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    // The base method runs first: it finds the part that was hit and fills rec, and the cases
    // below only refine its answer. A case that does not apply lets the base's code through
    // unchanged.
    const int32 code = DDOOMouseMethod(heap, path, event, seg, rec);
    if (code == kTrackMiss) return code;
    // Only a drag of a single item over the text part can be dropped; with two items the count
    // test fails and the base's code is returned.
    if (event->kind == kPanelDrag && rec->partID == kPartText && rec->drag.count == 1) {
        if ((PanelEditMode(heap) || IsPanelHeap(heap)) && ValidPath(oDataPtr(heap, path, 0, 2, nullptr)) &&
            gPathDropServices.canBeSocket(&rec->drag, heap, path)) {
            rec->drag.socket = path;
            EndPathAt(seg, path);
            return kTrackCursor;
        }
    }
    if (code == kTrackText && rec->partID == kPartText) {
        // The text of a value that is not a path cannot be edited, so the click counts as a plain
        // hit and no text edit starts.
        if (!ValidPath(oDataPtr(heap, path, 0, 2, nullptr))) return kTrackHit;
        // The text object named is the path control, not its text part, and the path ends at the
        // control to match. StdPathODoitMethod therefore receives the typing with mode kPathSelf.
        rec->textObj = path;
        EndPathAt(seg, path);
        return kTrackText;
    }
    if (code == kTrackMouse && rec->partID == kPartValidity) {
        BuildPathValidityMenu(heap, path);
        MenuHandle menu = FixedMenu(kMenuPathValidity);
        int32 menuID = 0, item = 0;
        // An empty rectangle at the mouse position: a click at v 40, h 90 gives {40, 90, 40, 90},
        // so the menu is placed by the click and not by the glyph's bounds.
        const Rect at{event->where.v, event->where.h, event->where.v, event->where.h};
        if (!menu || !gObjMenuHooks.trackPopUp(menu, &at, &menuID, &item, 0) || item == 0) return kTrackHit;
        // The choice is only recorded here. StdPathODoitMethod reads subCode and value when the
        // kActValueMenu action arrives and changes the path then.
        rec->valueMenu.subCode = kValueMenuPathValid;
        if (item == kPathValidItem) {
            rec->valueMenu.value = 1;
        } else {
            // An unexpected item number is logged and then handled like Not a Path.
            if (item != kPathNotAPathItem) DBPrintf("what the heck was selected");
            rec->valueMenu.value = 0;
        }
        EndPathAt(seg, path);
        return kTrackValueMenu;
    }
    return code;
}

// Drops and clicks that start an edit are finished early, without the base method. Everything else
// goes through DDOODoitMethod first, and its reply is then turned from a text change into a path
// value change where needed.
int32 StdPathODoitMethod(ObjHeap heap, int32 path, PathSeg *seg, int32 action, ActionRec *rec) {
    const bool self = seg->mode == kPathSelf;
    if (action == kActDrop && self) {
        FPath dropped = nullptr;
        if (gPathDropServices.makePath(&rec->drag, &dropped) != mgNoErr || !dropped) return 0;
        MgErr err;
        {
            // The inner block ends this guard before EmptySelection runs, so that call sees the
            // installed text object again. ShowPath sets it aside once more for itself.
            InstalledTextAside aside(heap);
            err = SetPathValue(heap, path, [&](FPath *p) {
                if (*p) return FPathCpy(*p, dropped);
                // FPathToPath works on a separate variable so that dropped still names the path
                // made for the drop, which is disposed below whether or not the value could be
                // set.
                FPath copy = dropped;
                const MgErr e = FPathToPath(&copy);
                if (e == mgNoErr) *p = copy;
                return e;
            });
        }
        FDisposePath(dropped);
        if (err != mgNoErr) return 0;
        EmptySelection(heap);
        ShowPath(heap, path);
        return kReplyValueChanged;
    }
    if (action == kActText && rec->event.what == weMouseDown && seg->mode == kPathPart) {
        const int32 part = PartAtIndex(heap, path, seg->index);
        // A press on a text part that allows editing by click is redirected: the path is rewritten
        // to end at the control, as for typing, and the label code handles the press in place of
        // the base method.
        if (part && ObjAt(heap, part)->partID == kPartText && (ObjAt(heap, part)->flags & kTextPartClickEdits)) {
            EndPathAt(seg, path);
            return DDOCheckReply(heap, path, part, kPartText, DoLabelTabbing(heap, path, 0, kPartText, rec, 0));
        }
    }
    // A typed line feed (character 10 in the low byte) becomes the Enter key. This has to happen
    // before the base method and DoLabelTabbing look at the event.
    if (action == kActText && self && ActionIsKey(*rec) && ActionVKey(*rec) == vkAscii &&
        (rec->event.ch & 0xff) == '\n')
        rec->event.vkey = WEventVKeyWord(vkEnter);
    int32 reply = DDOODoitMethod(heap, path, seg, action, rec);
    // Full memory is compared as a whole value and returned before the bit tests below can take it
    // for a set of flags.
    if (reply == kReplyMemFull) return reply;
    const int32 text = FindPart(heap, path, kPartText, 0);
    if (!text) {
        DBPrintf("a path control without its text");
        return reply;
    }
    if (action == kActText && self) {
        // A click that brings the focus also sets a selection in the text. It is copied into rec
        // before DoLabelTabbing receives rec.
        if (ActionIsKey(*rec) && ActionVKey(*rec) == kVKeyClickFocus)
            if (const TH t = LabelText(heap, text)) TGetSelection(t, &rec->selStart, &rec->selEnd);
        reply = DDOCheckReply(heap, path, text, kPartText, DoLabelTabbing(heap, path, 0, kPartText, rec, reply));
    }
    if (reply) {
        if ((reply & kReplyTextChanged) && rec->partID == kPartText) {
            const TH t = LabelText(heap, text);
            LStrHandle typed = t ? TGetText(t) : nullptr;
            // FStringToPath gets the present handle through p. Only full memory ends the method
            // here; after another error the slot keeps its old path and ShowPath displays that
            // one.
            const MgErr err = SetPathValue(heap, path, [&](FPath *p) { return FStringToPath(typed, p); });
            if (err == mgErrMemFull) return kReplyMemFull;
            ShowPath(heap, path);
            reply = (reply & ~kReplyTextChanged) | kReplyValueChanged;
        } else if (action == kActTrack && rec->event.what == weMouseUp) {
            reply &= ~kReplyHandled;
            if (rec->partID == kPartValidity) {
                DBPrintf("StdPathODoitMethod: invalidate glyph");
                ObjHeap trackHeap = nullptr;
                int32 tracked = 0;
                GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
                if (trackHeap && tracked) {
                    // Showing a zero puts the tracked object back to its released look. When
                    // nothing is being tracked both locals are still null and the step is skipped.
                    const int16 released = 0;
                    DisplayValWithoutBackup(trackHeap, tracked, nullptr, &released);
                }
            }
        }
    } else if (action == kActValueMenu && self && rec->valueMenu.subCode == kValueMenuPathValid) {
        const int32 installed = InstalledTextObj(heap);
        // The text edit may be installed under the control or under its text part, so both are
        // compared. It is ended before the value is read and changed.
        if (installed && (installed == path || installed == text)) EmptyText(heap);
        const void *shown = oDataPtr(heap, path, 0, 2, nullptr);
        if (!shown) return kReplyMemFull;
        const bool valid = rec->valueMenu.value != 0;
        // Choosing the state the path already has changes nothing: value 1 on a valid path leaves
        // the reply at 0 and redraws nothing.
        if (valid != ValidPath(shown)) {
            const MgErr err = SetPathValue(heap, path, [&](FPath *p) {
                // Choosing Valid Path gives an empty path, not an earlier one. Both calls are
                // given the present handle to reuse, and a null result is reported as full memory.
                FPath made = valid ? FEmptyPath(*p) : FNotAPath(*p);
                if (!made) return MgErr(mgErrMemFull);
                *p = made;
                return MgErr(mgNoErr);
            });
            if (err != mgNoErr) return kReplyMemFull;
            ShowPath(heap, path);
            reply = kReplyValueChanged;
        }
    }
    // The glyph depends on whether the value is a path, so it is redrawn after typed text as well
    // as after a menu choice.
    if (reply & kReplyValueChanged)
        if (const int32 glyph = FindPart(heap, path, kPartValidity, 0)) oInvalidate(heap, glyph, 1);
    return reply;
}

// ---- Tag ----

int32 StdTagOMouseMethod(ObjHeap heap, int32 tag, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    return StdStringOMouseMethod(heap, tag, event, seg, rec);
}

namespace {

// What the tag does with its selection label's reply: a revert shows the
// tag's value in the label again, selected whole; a commit (0x40) makes the
// label's text the tag's value. Returns the reply with those bits carried
// out.
int32 TagTakeSelLabelReply(ObjHeap heap, int32 tag, int32 text, int32 reply) {
    // The revert comes before the commit test on purpose: the reply of LabelUpdate is merged in,
    // so a text change it reports is carried into the tag's value by the next step.
    if (reply & kReplySelLabelValue) {
        reply &= ~kReplySelLabelValue;
        const HandleSlot *slot = static_cast<const HandleSlot *>(oDataPtr(heap, tag, 0, 0, nullptr));
        UHandle value = slot ? slot->get() : nullptr;
        // A missing slot or null handle is shown as an empty text of length 0.
        const LStr *s = value ? reinterpret_cast<const LStr *>(*value) : nullptr;
        reply |= LabelUpdate(heap, text, s ? reinterpret_cast<const char *>(s->str) : "", s ? s->cnt : 0, 0, 0, 0);
        if (const TH t = LabelText(heap, text)) TSelectText(t, 0, kSelAll);
        oInvalidate(heap, text, 1);
    }
    if (reply & kReplyTextChanged) reply = StdStringSetData(heap, tag, text, LabelText(heap, text), reply);
    return reply;
}

}  // namespace

int32 StdTagODoitMethod(ObjHeap heap, int32 tag, PathSeg *seg, int32 action, ActionRec *rec) {
    if (action == kActText) {
        // The second selection is set to the whole text before either the string method or the
        // selection label sees rec.
        rec->sel2Start = 0;
        rec->sel2End = kSelAll;
    }
    int32 reply = StdStringODoitMethod(heap, tag, seg, action, rec);
    if (reply == kReplyMemFull) return reply;
    const int32 text = FindPart(heap, tag, kPartText, 0);
    if (!text) {
        DBPrintf("a tag without its text");
        return reply;
    }
    // The text part, a selection label, completes the text the key changed
    // from the owner's items and pops the items up on the arrows.
    if (action == kActText && seg->mode == kPathSelf && ObjDpID(heap, text) == kClassSelLabel)
        reply |= TagTakeSelLabelReply(heap, tag, text, oDoit(heap, text, nullptr, action, rec));
    if (action == kActTrack && (reply & kReplyHandled) && rec->partID == kPartTagPopUp) {
        // The tag's menu button, pressed: the selection label pops up the
        // owner's items, tracked to their end; a tag whose owner offers none
        // only ends the tracking.
        reply &= ~kReplyHandled;
        if (ObjDpID(heap, text) == kClassSelLabel &&
            gCtlDrawHooks.sLabOwnerNumItems(heap, text) > 0)
            reply |= TagTakeSelLabelReply(heap, tag, text, oDoit(heap, text, nullptr, action, rec));
    }
    return reply;
}

// ---- Picture ----

int32 StdPictOMouseMethod(ObjHeap heap, int32 picture, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    const int32 code = DDOOMouseMethod(heap, picture, event, seg, rec);
    // Only a hit or a cursor query over the picture is recorded; any other answer leaves the
    // previous mouse record as it was.
    if (code == kTrackHit || code == kTrackCursor) {
        gLastPictMouse.where = event->where;
        gLastPictMouse.modifiers = event->modifiers;
        gLastPictMouse.heap = heap;
        gLastPictMouse.object = picture;
        gLastPictMouse.valid = 1;
        if (code == kTrackCursor)
            rec->cursor.rect = Rect{event->where.v, event->where.h, int16(event->where.v + 1),
                                    int16(event->where.h + 1)};
    }
    return code;
}

// ---- User item ----

int32 UserItemNumber(ObjHeap heap, int32 item) {
    // Climbs the owners from the item to the nearest kClassFPDCO object and looks that up in the
    // root's elements. The first element gives 0 + 1 = 1, so 0 is free to mean no number.
    const int32 root = PanelRoot(heap);
    int32 dco = item;
    while (dco && ObjDpID(heap, dco) != kClassFPDCO) dco = ObjAt(heap, dco)->owner;
    if (!root || !dco) return 0;
    const int32 index = ObjListSearch(heap, ObjAt<FrontPanelObj>(heap, root)->elements, dco);
    return index < 0 ? 0 : index + 1;
}

int32 UserItemOMouseMethod(ObjHeap heap, int32 item, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    const int32 code = DDOOMouseMethod(heap, item, event, seg, rec);
    if (code == kTrackMiss || !IsDialogPanel(heap)) return code;
    // The dialog decides: its answer replaces the method's.
    WEvent e{};
    // The dialog filter knows window events only: a cursor query is passed as idle, and every
    // other kind of panel event as a mouse press.
    e.what = PanelIsCursorQuery(event->kind) ? weMouseIdle : weMouseDown;
    e.where = WEventPointWord(event->where.v, event->where.h);
    e.modifiers = event->modifiers;
    const int32 answer = gTransactServices.dlgPostMouseFilter(heap, seg, code, &e, rec);
    // An answer of 0 means the filter has no opinion, and the base method's code stands.
    return answer ? answer : code;
}

int32 UserItemODoitMethod(ObjHeap heap, int32 item, PathSeg *seg, int32 action, ActionRec *rec) {
    const int32 reply = DDOODoitMethod(heap, item, seg, action, rec);
    if (reply == kReplyMemFull) return reply;
    // The dialog is told after the base method has acted. It receives the reply by value, so the
    // reply returned here stays that of the base method.
    if (IsDialogPanel(heap)) gTextEntryServices.dlgPostDoitFilter(heap, seg, reply, rec, action);
    return reply;
}

// ---- Type definition ----

int32 DDOInstallText(ObjHeap heap, int32 control, PathSeg *seg, ActionRec *rec) {
    const int32 part = FindPart(heap, control, rec->partID, rec->partOrd);
    if (!part) return 0;
    const int32 index = ObjListSearch(heap, ObjPartsList(heap, control), part);
    // The path gets two segments, the control with the part's index and then the part itself. It
    // has already been rewritten when InstallTextObj runs and stays so if the install fails.
    PathSeg *next = PutPathSeg(seg, control, kDPGroupDDO, kPathPart, index);
    if (!next || !PutPathSeg(next, part, kDPGroupCosmetic, kPathSelf, 0)) return mgErrMemFull;
    const MgErr err = InstallTextObj(heap, part, 1, LabelText(heap, part));
    if (err == mgNoErr) rec->partID = 0;
    return err;
}

int32 TypeDefOMouseMethod(ObjHeap heap, int32 typeDef, PanelEvent *event, PathSeg *seg, ActionRec *rec) {
    // The answer of oPopUp is not used: it is called for what it does with rec, and the tracking
    // code goes back unchanged.
    const int32 code = DDOOMouseMethod(heap, typeDef, event, seg, rec);
    if (code == kTrackPopUp && rec->partID == kPartTypeDefInner && rec->popUp.kind == kDPGroupDDO)
        oPopUp(heap, typeDef, rec);
    return code;
}

int32 TypeDefODoitMethod(ObjHeap heap, int32 typeDef, PathSeg *seg, int32 action, ActionRec *rec) {
    // When AggShouldDoit refuses the action the base method is skipped with reply 0, but the
    // pop-up and focus handling below still run.
    int32 reply = AggShouldDoit(heap, typeDef, action) ? DDOODoitMethod(heap, typeDef, seg, action, rec) : 0;
    if (reply == kReplyMemFull) return reply;
    if (reply == 0 && action == kActPopUp) {
        int32 answer = oPopUp(heap, typeDef, rec);
        // A pop-up counts as handled only if the text edit it leads to could be installed. A
        // missing part gives 0 from DDOInstallText and so keeps the handled bit.
        if ((answer & kReplyHandled) && DDOInstallText(heap, typeDef, seg, rec) != mgNoErr) answer &= ~kReplyHandled;
        reply = DDOCheckReply(heap, typeDef, 0, rec->partID, answer);
    }
    const int32 inner = FindPart(heap, typeDef, kPartTypeDefInner, 0);
    if ((reply & kReplyValueChanged) && inner) {
        // The range display adds its own bits to the reply, so it must run before the reply is
        // tested for a focus move below.
        if (RangeCheckOn(uint32(ObjAt<DDORec>(heap, typeDef)->status))) reply |= TypeDefRngDisplay(heap, typeDef, inner);
        if (ObjAt(heap, typeDef)->flags & kTypeDefVeiled) oInvalidate(heap, inner, 1);
    }
    if (action == kActText && seg->mode == kPathSelf && ActionIsKey(*rec) && !(reply & kReplyMoveFocus)) {
        // The four focus keys are meant for the inner control. They are passed on only if the
        // reply so far does not already ask to move the focus.
        const int16 key = ActionVKey(*rec);
        if (key == kVKeyTab || key == kVKeyShiftTab || key == kVKeyHotKeyFocus || key == kVKeyClickFocus) {
            if (!inner) return reply;
            if (AggShouldDoit(heap, typeDef, kActText)) {
                const int32 index = ObjListSearch(heap, ObjPartsList(heap, typeDef), inner);
                // The path is extended through the type definition to the inner control, which
                // then gets the same action and rec. Its reply replaces the one gathered so far;
                // if a segment cannot be added, the earlier reply is returned.
                PathSeg *next = PutPathSeg(seg, typeDef, kDPGroupDDO, kPathPart, index);
                if (!next || !PutPathSeg(next, inner, kDPGroupDDO, kPathSelf, 0)) return reply;
                return oDoit(heap, inner, next, kActText, rec);
            }
            // With text actions refused, Tab and Shift-Tab pass over the control to the next one,
            // while the hot key and click focus fall through to the reply gathered above.
            if (key == kVKeyTab || key == kVKeyShiftTab) return kReplyMoveFocus;
        }
    }
    return reply;
}

CtlMethodTable PathMouseMethods(void) {
    // The table is static because the returned CtlMethodTable only points at it. Pictures have a
    // Mouse entry here but no Doit entry.
    static const DPMethodEntry entries[] = {
        DPEntry<kSlotMouse>(kClassPath, StdPathOMouseMethod),
        DPEntry<kSlotDoit>(kClassPath, StdPathODoitMethod),
        DPEntry<kSlotMouse>(kClassTag, StdTagOMouseMethod),
        DPEntry<kSlotDoit>(kClassTag, StdTagODoitMethod),
        DPEntry<kSlotMouse>(kClassPicture, StdPictOMouseMethod),
        DPEntry<kSlotMouse>(kClassUserItem, UserItemOMouseMethod),
        DPEntry<kSlotDoit>(kClassUserItem, UserItemODoitMethod),
        DPEntry<kSlotMouse>(kClassTypeDef, TypeDefOMouseMethod),
        DPEntry<kSlotDoit>(kClassTypeDef, TypeDefODoitMethod),
    };
    return CtlMethodTable{entries, int32(sizeof entries / sizeof entries[0])};
}
