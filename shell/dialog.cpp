// The dialog manager (shell/dialog.h): dialog records kept beside their
// panels, creation and loading from 'DLG2' and 'DHLP' resources, placement,
// the modal loop, the event filters, the key focus, hot keys and item
// numbers.
#include "shell/dialog.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "controls/ctldialog.h"
#include "controls/listbox.h"
#include "controls/operate.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "objects/dispatch.h"
#include "objects/ddopath.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/ringitems.h"
#include "objects/parts.h"
#include "objects/script.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/fpwind.h"
#include "shell/viwind.h"
#include "shell/viwind_internal.h"
#include "types/objlist.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"
#include "windows/wstartup.h"
#include "windows/wtrack.h"

namespace {

// Keeps a side record for each dialog, reached through the id in its panel heap's header
// extension, and drives the dialog from creation to disposal. Loading makes the VI, record and
// window first, then plays the panel script and applies the item descriptions; a failure on the
// way disposes of everything. Panel work such as key presses and clicks is turned into events sent
// to the window, and DlgFilterVIEvents passes events on to the item callback. DlgQuitEx only posts
// a quit event: serving it leaves the nested loop that DlgBoxLoop started. A dialog unloaded while
// such a loop runs is freed when the loop returns.
constexpr char kDBSource[] = "dialog.cpp";

// What the dialog manager keeps of a dialog beside its panel; the panel's
// root record names it by id.
struct DlgRecord {
    // May be null: Sends then holds back the doit, mouse and key events, while DlgFilterVIEvents
    // still serves the quit event.
    DlgItemProc proc = nullptr;
    intptr_t refcon = 0;
    int32 loops = 0;           // DlgBoxLoop calls running for it
    bool unloadPending = false;  // freed when the last of its loops returns
};

// A map keeps its entries in place when others are added, so a DlgRecord pointer stays valid until
// that dialog's own entry is erased.
std::map<uint32, DlgRecord> gDialogs;
// Starts at 1 because an id of 0 in the panel means that it has no record.
uint32 gNextDialogID = 1;
// DlgBoxLoop and DlgBoxStep save the former value in a local and put it back, so nested dialogs
// form a stack without a list.
Dlg gCurrentModal = nullptr;
// One code shared by all dialogs: DlgQuitEx sets it before the quit event is served, and
// DlgBoxLoop returns whatever it holds at the end.
int32 gQuitCode = 0;

// Part ids read on loading: the caption, the label.
constexpr int32 kPartCaption = 82, kPartLabel = 16;
// A colour word that means no colour.
constexpr uint32 kNoColour = 0x1000000;

// Gives null both for a panel without an id and for an id no longer in the map, so callers also
// use it to ask whether a dialog still has its record.
DlgRecord *Record(Dlg dlg) {
    const ObjHeapHdrExtension *ext = PanelExt(dlg);
    if (!ext || !ext->dialogID) return nullptr;
    auto at = gDialogs.find(uint32(ext->dialogID));
    return at == gDialogs.end() ? nullptr : &at->second;
}

// Reads the panel itself and needs no dialog record; DlgWindow adds that check for outside
// callers.
WindHandle Window(Dlg dlg) {
    const ObjHeapHdrExtension *ext = PanelExt(dlg);
    return ext ? reinterpret_cast<WindHandle>(ext->window.get()) : nullptr;
}

FrontPanelObj *Root(Dlg dlg) { return FPRootObj(reinterpret_cast<UHandle>(dlg)); }

int32 Elements(Dlg dlg) {
    const FrontPanelObj *root = Root(dlg);
    return root ? int32(root->elements) : 0;
}

// The item number (from 1) of an entry of the item list; 0 for none.
int32 ItemOf(Dlg dlg, int32 entry) {
    // Adding 1 turns the list position into an item number, so entry 0 is item 1, and a failed
    // search, -1, becomes 0.
    const int32 elements = Elements(dlg);
    return elements ? ObjListSearch(dlg, elements, entry) + 1 : 0;
}

// The flags of a Boolean's display object that make it latch: spring
// back once pressed, and only when released.
constexpr uint32 kBoolLatch = 0x20000, kBoolLatchOnRelease = 0x10000;

bool IsBooleanItem(Dlg dlg, int32 item) {
    const int32 dco = DItemToDCOId(dlg, item);
    const ConstTDPtr td = dco ? TDPtrFromID(dlg, int32(ObjAt<FPDCORec>(dlg, dco)->dco.typeID)) : nullptr;
    return td && TDTypeCode(td) == tdBoolean;
}

bool IsDialogVI(Dlg dlg) {
    const UHandle vi = HeapVI(dlg);
    return vi && VIGetKind(vi) == kVIKindDialog;
}

// Sends a dialog event built from the words after the window word.
// Returns: the window procedure's verdict; 0 without a window.
int32 Send(Dlg dlg, int32 code, std::initializer_list<intptr_t> words) {
    WindHandle window = Window(dlg);
    if (!window) return 0;
    WEvent event{};
    event.what = code;
    event.window = reinterpret_cast<intptr_t>(window);
    // Words 0 and 1 hold the code and the window, so the caller's words start at 2. A help event,
    // for example, puts the item in word 2 and the point in word 3; words not given stay zero.
    int32 i = 2;
    for (intptr_t w : words) WEventWord(event, i++) = w;
    return WSendEvent(&event);
}

// Whether the panel sends its callback events: a callback and a window.
bool Sends(Dlg dlg) {
    const DlgRecord *rec = Record(dlg);
    return rec && rec->proc && Window(dlg);
}

void Dispose(Dlg dlg) {
    // Fetched before the window is closed, so that the final DisposeInstrument needs nothing more
    // from the panel heap.
    const UHandle vi = HeapVI(dlg);
    if (ObjHeapHdrExtension *ext = PanelExt(dlg)) {
        // The record goes before the window does: events that arrive during closing find no
        // record, and DlgFilterVIEvents leaves them alone instead of calling the callback.
        gDialogs.erase(uint32(ext->dialogID));
        ext->dialogID = 0;
    }
    if (gCurrentModal == dlg) gCurrentModal = nullptr;
    CloseVIWindow(reinterpret_cast<UHandle>(dlg), 0);
    if (vi) DisposeInstrument(vi, 1);
}

// ---- Loading: the item descriptions ----

// The strings of a 'DHLP' list (int32 count, then each string's int32
// length and bytes, padded to a multiple of 4). Returns false when a count
// or a string runs past the resource.
bool ReadDescriptions(UHandle h, std::vector<std::vector<uint8>> *out) {
    int32 size = 0;
    if (RSize(h, &size) != mgNoErr) return false;
    // The smaller of the two sizes bounds every read below, in case the handle holds less than the
    // resource claims.
    size = std::min(size, AZGetHandleSize(h));
    const uint8 *p = reinterpret_cast<const uint8 *>(*h);
    auto word = [&](int64 at) -> int32 { return int32(*reinterpret_cast<const be32 *>(p + at)); };
    if (size < 4) return false;
    const int32 count = word(0);
    // Each string needs at least its own length word, which caps the count: a resource of 20 bytes
    // can hold at most (20 - 4) / 4 = 4 strings. The division also avoids multiplying an unchecked
    // count.
    if (count < 0 || count > (size - 4) / 4) return false;
    // Kept in 64 bits so that adding a huge length cannot wrap round and pass the bounds test.
    int64 at = 4;
    for (int32 i = 0; i < count; i++) {
        if (at + 4 > size) return false;
        const int32 length = word(at);
        if (length < 0 || at + 4 + length > size) return false;
        out->emplace_back(p + at + 4, p + at + 4 + length);
        // Steps over the length word and the padded bytes: a string of 5 bytes advances by 4 + 8 =
        // 12. Only the bytes themselves were checked against the size, so the last string may lack
        // its padding.
        at += 4 + ((int64(length) + 3) & ~int64(3));
    }
    return true;
}

// A Boolean whose label is hidden and whose button shows one text in all
// its states gets that text as its label, so that its description and help
// name it; the Boolean is laid out again when the label changed size.
void LabelFromButtonText(Dlg dlg, int32 ddo, int32 label) {
    if (ObjDpID(dlg, ddo) != kClassBoolean) return;
    const int32 texts = FindPart(dlg, ddo, kPartBoolText, 0);
    if (!texts || ObjHidden(dlg, texts)) return;
    CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(dlg, texts, kMultiLabelListAt).get());
    const int32 count = list ? RingTextCount(list) : 0;
    if (count <= 0) return;
    // Every later text is compared with the first, and one difference leaves the label as it was,
    // since no single text would then name the button.
    ConstPStr first = CPStrIndex(list, 0);
    for (int32 i = 1; i < count; i++)
        if (PStrCmp(CPStrIndex(list, i), first) != 0) return;
    // Copied out of the Pascal string, whose first byte is its length, so that LabelUpdate does
    // not depend on a pointer into the list.
    const std::string text(reinterpret_cast<const char *>(first + 1), first[0]);
    const int32 reply = LabelUpdate(dlg, label, text.data(), int32(text.size()), 0, 0, 0);
    if (reply & kReplyBoundsChanged) oSize(dlg, ddo, nullptr, int32(ObjAt(dlg, label)->partID));
}

// Gives the items their descriptions (the non-empty strings of the list)
// and takes the colours off their caption or label.
// Returns: mgNoErr; mgErrMemFull when a description cannot be copied.
MgErr ApplyDescriptions(Dlg dlg, const std::vector<std::vector<uint8>> &strings) {
    // Strings pair with items by position, string 0 with item 1. An entry of another class still
    // uses up its string, and items beyond the end of the list only lose their label colours.
    const int32 elements = Elements(dlg);
    for (int32 i = 1; i <= ListCount(dlg, elements); i++) {
        const int32 dco = ListEntry(dlg, elements, i - 1);
        if (ObjDpID(dlg, dco) != kClassFPDCO) continue;
        const int32 ddo = ObjAt<FPDCORec>(dlg, dco)->ddo;
        if (!ddo) continue;
        if (i - 1 < int32(strings.size()) && !strings[size_t(i - 1)].empty()) {
            const std::vector<uint8> &s = strings[size_t(i - 1)];
            // The handle holds a 4-byte length followed by the bytes, so a text of 5 bytes takes
            // 9. On failure the earlier items keep their new texts, and DlgLoad then disposes of
            // the whole dialog.
            UHandle text = AZNewHandle(int32(4 + s.size()));
            if (!text) return mgErrMemFull;
            *reinterpret_cast<int32 *>(*text) = int32(s.size());
            std::memcpy(*text + 4, s.data(), s.size());
            DDORec *d = ObjAt<DDORec>(dlg, ddo);
            // The display object owns its description handle, so the old one is freed before the
            // slot is overwritten.
            if (UHandle old = d->description.get()) AZDisposeHandle(old);
            ObjAt<DDORec>(dlg, ddo)->description = text;
        }
        // The caption is preferred; the label is used only where there is no caption.
        int32 label = FindPart(dlg, ddo, kPartCaption, 0);
        if (!label) label = FindPart(dlg, ddo, kPartLabel, 0);
        if (label) {
            ObjAt<CosmeticRec>(dlg, label)->fore = kNoColour;
            ObjAt<CosmeticRec>(dlg, label)->back = kNoColour;
            if (ObjHidden(dlg, label)) LabelFromButtonText(dlg, ddo, label);
        }
    }
    return mgNoErr;
}

// ---- The services of the layers below ----

int32 PreKeyFilter(ObjHeap heap, PathSeg *path, ActionRec *rec) {
    return rec ? DlgPreKeyFilter(heap, path, &rec->event) : 0;
}
void PostDoitFilter(ObjHeap heap, PathSeg *path, int32 reply, ActionRec *rec, int32 action) {
    DlgPostDoitFilter(heap, path, reply, rec, action);
}
// The event travels on as the untyped data word, and the record and event change places in the
// argument list.
int32 PostMouseFilter(ObjHeap heap, PathSeg *path, int32 code, const WEvent *event, ActionRec *rec) {
    return DlgPostMouseFilter(heap, path, code, rec, reinterpret_cast<intptr_t>(event));
}

}  // namespace

int32 DlgHotKeyControl(Dlg dlg, int32 slot) {
    int32 ddo = 0;
    // DlgGetHotKey clears ddo before its checks, so a bad or empty slot gives 0. An object that
    // belongs to no item is still returned, although the item number is then 0.
    DlgGetHotKey(dlg, slot, &ddo);
    return ddo;
}

// ---- Creation ----

Dlg DlgCreateFromWind(const Rect *rect, intptr_t parent, int32 style, DlgItemProc proc, intptr_t refcon,
                      WindHandle window) {
    Dlg dlg = reinterpret_cast<Dlg>(NewQBDialog());
    if (!dlg) return nullptr;
    ObjHeapHdrExtension *ext = PanelExt(dlg);
    const uint32 id = gNextDialogID++;
    // Entered with an empty callback before the window exists, so events that come while WCreate
    // runs find a record but do not reach the owner's callback.
    gDialogs[id] = DlgRecord{};
    ext->dialogID = id;
    if (!window) {
        const uint8 title[1] = {0};
        window = WCreate(style, title, VIWinProc, rect, parent, 0, reinterpret_cast<intptr_t>(dlg));
        if (!window) {
            Dispose(dlg);
            return nullptr;
        }
    } else {
        // A window handed in gets the same procedure and refcon as a new one. The refcon must be
        // the panel heap, because DlgSetKbdFocus reads it back from a window that has this
        // procedure.
        WSetEventProc(window, VIWinProc);
        WSetRefCon(window, reinterpret_cast<intptr_t>(dlg));
    }
    // Looked up again, since the pointer taken before the window was made need not have survived
    // that call.
    ext = PanelExt(dlg);
    ext->window = reinterpret_cast<UHandle>(window);
    DlgRecord &rec = gDialogs[id];
    rec.proc = proc;
    DlgSetData(dlg, refcon);
    // Remembered so that DlgCalcCenter can ask for the frame of this style.
    ext->panelStyle = int16(style);
    // The step through uint16 keeps a set top bit from being sign-extended into the OR.
    ext->panelFlags = int16(uint16(int16(ext->panelFlags)) | kVIStyleDialog);
    if (VIRecord *vi = VIRec(HeapVI(dlg))) vi->helpPath = nullptr;
    return dlg;
}

Dlg DlgCreate(const Rect *rect, intptr_t parent, int32 style, DlgItemProc proc, intptr_t refcon) {
    return DlgCreateFromWind(rect, parent, style, proc, refcon, nullptr);
}

Dlg DlgLoad(RsrcFileRefnum rsrcFile, int32 id, intptr_t parent, int32 style, DlgItemProc proc, intptr_t refcon) {
    // Only a starting size; the panel script brings the real placement.
    const Rect start{0, 0, 10, 10};
    Dlg dlg = DlgCreate(&start, parent, style, proc, refcon);
    if (!dlg) return nullptr;
    UHandle script = nullptr;
    if (RGet(rsrcFile, kPanelScriptType, id, &script) != mgNoErr || !script) {
        Dispose(dlg);
        return nullptr;
    }
    MgErr err = mgNoErr;
    {
        // The braces end the port scope before the error path below, which may dispose of the
        // window whose port it uses.
        DlgPortScope port(Window(dlg));
        err = PlayPanelScript(dlg, script);
    }
    RRelease(script);
    UHandle help = nullptr;
    // A dialog without a 'DHLP' loads normally, but one that is present and malformed fails the
    // whole load.
    if (!err && RGet(rsrcFile, kDlgHelpType, id, &help) == mgNoErr && help) {
        std::vector<std::vector<uint8>> strings;
        err = ReadDescriptions(help, &strings) ? ApplyDescriptions(dlg, strings) : mgErrArg;
        RRelease(help);
    }
    if (err) {
        Dispose(dlg);
        return nullptr;
    }
    return dlg;
}

void DlgUnload(Dlg dlg) {
    DlgRecord *rec = Record(dlg);
    // Only DlgBoxLoop counts in loops. An unload during DlgBoxStep alone therefore frees the
    // dialog at once, and the caller must not use it after that step.
    if (rec && rec->loops > 0) {
        rec->unloadPending = true;
        return;
    }
    Dispose(dlg);
}

Dlg DlgSetData(Dlg dlg, intptr_t refcon) {
    DlgRecord *rec = Record(dlg);
    if (!rec) {
        DBAssert(kDBSource, __LINE__, "DlgSetData: no dialog");
        return dlg;
    }
    rec->refcon = refcon;
    return dlg;
}

// ---- Placement ----

Dlg DlgSize(Dlg dlg, const Rect *r) {
    ObjHeapHdrExtension *ext = PanelExt(dlg);
    if (!ext) {
        DBAssert(kDBSource, __LINE__, "DlgSize: no dialog");
        return dlg;
    }
    Rect bounds{};
    if (r) {
        bounds = *r;
    } else {
        Rect doc{};
        HeapDocRect(dlg, &doc);
        const int16 top = ext->windowPos[0], left = ext->windowPos[1];
        // The remembered top-left is joined to the document's size: position (50, 60) with a
        // document 100 high and 200 wide gives top 50, left 60, bottom 150, right 260.
        bounds = Rect{top, left, int16(top + (doc.bottom - doc.top)), int16(left + (doc.right - doc.left))};
    }
    WindHandle window = Window(dlg);
    if (window) WSize(window, &bounds);
    ext = PanelExt(dlg);
    ext->windowPos[0] = bounds.top;
    ext->windowPos[1] = bounds.left;
    Rect panel{};
    CalcVIPanelBoundsFromWinRect(window, VILayoutOf(dlg).style, &bounds, &panel);
    const Rect vis = VIPanelRect(dlg);
    // Keeps the visible panel's origin, and with it any scrolling, and changes only its extent: an
    // origin of (10, 20) and a new size of 100 by 200 give 10, 20, 110, 220.
    VISetPanelRect(dlg, Rect{vis.top, vis.left, int16(vis.top + (panel.bottom - panel.top)),
                             int16(vis.left + (panel.right - panel.left))});
    InvalVIBounds(dlg);
    return dlg;
}

void DlgCalcCenter(Dlg dlg, const Rect *r, int32 *h, int32 *v) {
    // Without a dialog record the frame of the standard dialog style is used, so a position can be
    // worked out before a dialog exists.
    const ObjHeapHdrExtension *ext = Record(dlg) ? PanelExt(dlg) : nullptr;
    Rect desk{}, frame{};
    WGetDesktopRect(Point{-32768, -32768}, &desk);
    WGetShellRect(ext ? int32(ext->panelStyle) : kDlgWindowStyle, &frame);
    // Halves the width left beside content and frame, then adds the left frame because the result
    // places the content. On a desktop 1000 wide from 0, content of 400 with frames of 4 gives
    // (1000 - 400 - 8) / 2 + 4 = 300.
    if (*h == kDlgCentre)
        *h = ((desk.right - desk.left) - (r->right - r->left) - frame.left - frame.right) / 2 + desk.left + frame.left;
    // Takes a third of the free height: on a desktop 900 high from 0, content of 300 with frames
    // of 20 above and 4 below gives (900 - 300 - 24) / 3 + 20 = 212.
    if (*v == kDlgCentre)
        *v = ((desk.bottom - desk.top) - (r->bottom - r->top) - frame.top - frame.bottom) / 3 + desk.top + frame.top;
}

Dlg DlgMove(Dlg dlg, int32 h, int32 v) {
    if (!PanelExt(dlg)) {
        DBAssert(kDBSource, __LINE__, "DlgMove: no dialog");
        return dlg;
    }
    Rect r{};
    if (WindHandle window = Window(dlg)) {
        WGetRect(window, &r);
    } else {
        HeapDocRect(dlg, &r);
    }
    if (h == kDlgCentre || v == kDlgCentre) DlgCalcCenter(dlg, &r, &h, &v);
    // Only the size of r is used from here on; DlgSize then moves the window and remembers the new
    // corner.
    const Rect moved{int16(v), int16(h), int16(v + (r.bottom - r.top)), int16(h + (r.right - r.left))};
    return DlgSize(dlg, &moved);
}

void DlgShow(Dlg dlg, int32 draw) {
    WindHandle window = Window(dlg);
    if (!window) return;
    WShow(window);
    if (draw) WUpdate(window);
}

void DlgHide(Dlg dlg) {
    if (WindHandle window = Window(dlg)) WHide(window);
}

// ---- The loop ----

int32 DlgBoxLoop(Dlg dlg) {
    const Dlg outer = gCurrentModal;
    // Read before the inner dialog appears, because giving the inner dialog the focus empties the
    // outer panel's text entry.
    const int32 outerFocus = outer ? DlgGetKbdFocus(outer) : 0;
    gCurrentModal = dlg;
    if (DlgRecord *rec = Record(dlg)) rec->loops++;
    DlgShow(dlg, 0);
    // Returns once DlgFilterVIEvents has served the quit event and called WQuitNestedMainLoop.
    WMainLoop(1);
    DlgHide(dlg);
    bool unload = false;
    // Looked up again, not kept across the loop, because callbacks have run in between.
    if (DlgRecord *rec = Record(dlg)) {
        rec->loops--;
        // When the same dialog runs in two nested loops, the inner return leaves loops at 1 and
        // frees nothing; the outer one frees it.
        unload = rec->loops == 0 && rec->unloadPending;
    }
    gCurrentModal = outer;
    if (unload) Dispose(dlg);
    // The outer dialog may have been disposed of meanwhile, so its record is checked first. The
    // end position lies beyond any text, which selects all of it.
    if (outer && outerFocus > 0 && Record(outer)) DlgSetKbdFocus(outer, outerFocus, 0, 0x7fffffff);
    return gQuitCode;
}

int32 DlgBoxStep(Dlg dlg) {
    // Without a dialog the pass runs under whichever modal dialog is already current.
    if (!dlg) return WMainLoop(0);
    const Dlg outer = gCurrentModal;
    gCurrentModal = dlg;
    const int32 result = WMainLoop(0);
    gCurrentModal = outer;
    return result;
}

Dlg DlgQuitEx(Dlg dlg, int32 code, int32 unload) {
    WEndTrack();
    gQuitCode = code;
    WEvent event{};
    event.what = kDlgEvQuit;
    event.window = reinterpret_cast<intptr_t>(Window(dlg));
    // The where word carries the unload flag, which DlgFilterVIEvents reads when it serves the
    // event.
    event.where = unload;
    // Posted, not sent, so the caller's own work finishes before the dialog is hidden. Without a
    // window nothing is queued, though the code is already stored.
    if (event.window) WPostEvent(&event, 1, kWPostAnyLoop);
    return dlg;
}

Dlg DlgQuit(Dlg dlg, int32 code) { return DlgQuitEx(dlg, code, 0); }

int32 DlgFilterVIEvents(WEvent *event, Dlg dlg) {
    const DlgRecord *rec = Record(dlg);
    if (!rec || !event) return 0;
    // The callback is held by value: the record is not read again after the
    // callback, which may have freed it.
    const DlgItemProc proc = rec->proc;
    const intptr_t refcon = rec->refcon;
    if (proc) {
        // The callback sees every event first, the quit event included. If it returns non-zero for
        // that one, the dialog is neither hidden nor unloaded and its loop goes on.
        if (proc(event, dlg, refcon)) return 1;
        if (!IsDialogVI(dlg)) return 0;
        const int32 what = int32(event->what);
        // A close request or Escape that the callback declined is offered once more as a cancel
        // event, rewritten in place. Cancelling does not end the dialog by itself: the callback
        // has to call DlgQuit.
        if (what == weCloseRequest || ((what == weKey || what == weKeyRepeat) && event->ch == 27)) {
            event->what = kDlgEvCancel;
            return proc(event, dlg, refcon) ? 1 : 0;
        }
    } else if (!IsDialogVI(dlg)) {
        return 0;
    }
    // The quit event is served whether or not the dialog has a callback:
    // a loop without one would otherwise never end.
    if (event->what != kDlgEvQuit) return 0;
    DlgHide(dlg);
    // Only the innermost dialog may end the running loop; a quit for another one hides it and
    // leaves that loop alone.
    if (dlg == gCurrentModal) WQuitNestedMainLoop();
    // Inside the dialog's own loop this only marks it, and DlgBoxLoop frees it after the loop has
    // unwound.
    if (event->where) DlgUnload(dlg);
    return 1;
}

int32 DlgDefaultProc(void) { return 0; }

// ---- Event filters ----

void DlgPostDoitFilter(Dlg dlg, PathSeg *path, int32 reply, ActionRec *params, int32 action) {
    if (!Sends(dlg)) return;
    // -1 says that there was no path at all, while 0 says that the path names no item.
    const int32 item = path ? DlgPathToDItem(dlg, path) : -1;
    if (item >= 1 && (reply & kDlgReplyValueChanged) && IsBooleanItem(dlg, item)) {
        // A latching button springs back once its press has been reported;
        // one that latches when released waits until the mouse lets go.
        const int32 dco = DItemToDCOId(dlg, item);
        const int32 ddo = ObjAt<FPDCORec>(dlg, dco)->ddo;
        const uint32 flags = ddo ? uint32(ObjAt(dlg, ddo)->flags) : 0;
        // Without the release flag the button resets on any reported change; with it, only when
        // the Boolean is no longer being tracked.
        if ((flags & kBoolLatch) && (!(flags & kBoolLatchOnRelease) || !IsBoolTracking(dlg, ddo))) {
            if (const void *deflt = oDataPtr(dlg, dco, 0, 1, nullptr)) {
                const uint8 value = *static_cast<const uint8 *>(deflt);
                // This comes before the event is sent, so a callback that reads the control finds
                // the default value again and learns of the press from the value-changed bit.
                DlgSetCtrlVal(dlg, item, kDlgValBoolean, &value);
            }
        }
    } else if (item >= 1 && (reply & kDlgReplyDoubleClick)) {
        const int32 ddo = ObjAt<FPDCORec>(dlg, DItemToDCOId(dlg, item))->ddo;
        if (ddo && ObjDpID(dlg, ddo) == kClassListbox) {
            const LBD *lbd = ListboxLBD(dlg, ddo);
            // A double click counts as a choice only when a row is active: reply 0x10000 then
            // becomes 0x10008. With no active row the callback gets the double-click bit alone.
            if (lbd && lbd->activeItem >= 0) reply |= kDlgReplyValueChanged;
        }
    }
    Send(dlg, kDlgEvDoit,
         {item, reply, reinterpret_cast<intptr_t>(params), action, reinterpret_cast<intptr_t>(path)});
}

int32 DlgPostMouseFilter(Dlg dlg, PathSeg *path, int32 code, ActionRec *rec, intptr_t data) {
    if (!Sends(dlg)) return 0;
    const int32 item = path ? DlgPathToDItem(dlg, path) : -1;
    const intptr_t first = rec ? WEventPointWord(rec->where.v, rec->where.h) : 0;
    return Send(dlg, kDlgEvMouse,
                {item, code, first, reinterpret_cast<intptr_t>(path), data, reinterpret_cast<intptr_t>(rec)});
}

int32 DlgPreKeyFilter(Dlg dlg, PathSeg *path, WEvent *key) {
    if (!Sends(dlg) || !key) return 0;
    // The callback sees a plain Return as Enter; the panel gets it back as
    // Return unless the callback made it another key.
    constexpr intptr_t kPlainMask = kWModOpt | kWModShift | kWModMiddle;
    // Only the three modifiers in the mask make a Return count as modified; any other modifier
    // still lets it pass as Enter.
    const bool plainReturn = !(key->modifiers & kPlainMask) && WEventVKey(*key) == vkAscii && key->ch == 10;
    if (plainReturn) {
        // Changed in the caller's own event, because the callback receives a pointer to it and may
        // replace the key there.
        key->vkey = WEventVKeyWord(vkEnter);
        key->ch = 0;
    }
    const int32 item = path ? DlgPathToDItem(dlg, path) : -1;
    const int32 verdict = Send(dlg, kDlgEvKey,
                               {item, key->what, reinterpret_cast<intptr_t>(path), reinterpret_cast<intptr_t>(key)});
    // Tested again after the callback: if it chose another key or added one of the masked
    // modifiers, its choice stands.
    if (plainReturn && !(key->modifiers & kPlainMask) && WEventVKey(*key) == vkEnter) {
        key->vkey = WEventVKeyWord(vkAscii);
        key->ch = 10;
    }
    return verdict;
}

int32 DlgPostHelp(Dlg dlg, int32 ddo, Point where) {
    // Sends is not asked here, because help needs only a window; a dialog without a callback
    // simply leaves the event unhandled.
    if (!IsDialogVI(dlg) || !Window(dlg)) return 0;
    PathScope path;
    if (!path.ok() || !MakePathToDDO(dlg, ddo, path.seg(), nullptr, nullptr)) return 0;
    const int32 item = DlgPathToDItem(dlg, path.seg());
    return Send(dlg, kDlgEvHelp, {item, WEventPointWord(where.v, where.h)});
}

// ---- Key focus ----

int32 DlgGetKbdFocus(Dlg dlg) {
    if (!InstalledTextObj(dlg)) return 0;
    PathScope path;
    if (!path.ok() || !CopyInstalledTextPath(dlg, path.seg())) return 0;
    return DlgPathToDItem(dlg, path.seg());
}

int32 DlgSetKbdFocus(Dlg dlg, int32 item, int32 start, int32 end) {
    // Leaves at once when the item already has the focus, so its present selection stays and start
    // and end are ignored.
    if (DlgGetKbdFocus(dlg) == item) return 0;
    WindHandle window = Window(dlg);
    WindHandle focus = WGetFocus();
    // Only a window with this procedure holds a panel heap in its refcon; that of any other kind
    // must not be read as one.
    if (focus && focus != window && WGetEventProc(focus) == VIWinProc)
        EmptyText(reinterpret_cast<ObjHeap>(WGetRefCon(focus)));
    if (window) WSetFocus(window);
    DlgPortScope port(window);
    // Closes the text entry still open in this panel before the focus moves on.
    EmptyText(dlg);
    PathScope path;
    const int32 root = PanelRoot(dlg);
    if (!path.ok() || !root) return 0;
    PutPathSeg(path.seg(), root, kDPGroupPanel, kPathSelf, 0);
    ActionRec rec{};
    // The focus moves by a made-up Tab key handed to the panel root. The tab index counts from 0,
    // so item 3 is sent as 2.
    rec.event.what = weKey;
    rec.event.window = reinterpret_cast<intptr_t>(window);
    rec.event.vkey = WEventVKeyWord(kVKeyTab);
    rec.tabIndex = item - 1;
    rec.selStart = start;
    rec.selEnd = end;
    return oDoit(dlg, root, path.seg(), kActText, &rec);
}

// ---- Hot keys ----

int32 DlgGetHotKey(Dlg dlg, int32 slot, int32 *ddo) {
    if (ddo) *ddo = 0;
    const FrontPanelObj *root = Root(dlg);
    const int32 hot = root ? int32(root->hotKeys) : 0;
    if (slot < 0 || slot >= kDlgHotKeySlots) {
        DBAssert(kDBSource, __LINE__, "DlgGetHotKey: a slot outside 0..54");
        return 0;
    }
    // A slot within 0..54 that the table does not reach is an ordinary empty answer; only a slot
    // outside that range asserts.
    if (!hot || slot >= ListCount(dlg, hot)) return 0;
    const int32 object = ListEntry(dlg, hot, slot);
    // Stored before the owner is examined, so callers that want only the object get it even when
    // it belongs to no item.
    if (ddo) *ddo = object;
    if (!object) return 0;
    const int32 owner = ObjAt(dlg, object)->owner;
    if (!owner || ObjDpID(dlg, owner) != kClassFPDCO) return 0;
    return ItemOf(dlg, owner);
}

Dlg DlgSetHotKey(Dlg dlg, int32 item, int32 slot) {
    const FrontPanelObj *root = Root(dlg);
    const int32 hot = root ? int32(root->hotKeys) : 0;
    if (slot < 0 || slot >= kDlgHotKeySlots || !hot || slot >= ListCount(dlg, hot)) {
        DBAssert(kDBSource, __LINE__, "DlgSetHotKey: a slot outside the hot-key table");
        return dlg;
    }
    const int32 dco = DItemToDCOId(dlg, item);
    if (!dco) return dlg;
    const int32 ddo = ObjAt<FPDCORec>(dlg, dco)->ddo;
    const int32 old = ListEntry(dlg, hot, slot);
    if (old == ddo) return dlg;
    // The table changes before any redraw, because drawing asks for slot 0 to learn which button
    // is the default.
    ObjAt<ObjListRec>(dlg, hot)->entries[slot] = ddo;
    if (slot == 0) {
        if (old) DlgInvalHotCtl(dlg, old);
        DlgInvalHotCtl(dlg, ddo);
    }
    return dlg;
}

Dlg DlgInvalHotCtl(Dlg dlg, int32 ddo) {
    WindHandle window = Window(dlg);
    if (!ddo || !window) return dlg;
    DlgPortScope port(window);
    gTextEntryServices.invalHiliteForDDO(dlg, ddo);
    return dlg;
}

// ---- Item numbers ----

int32 DItemToDCOId(Dlg dlg, int32 item) {
    const int32 elements = Elements(dlg);
    if (item < 1 || item > ListCount(dlg, elements)) {
        DBAssert(kDBSource, __LINE__, "DItemToDCOId: an item out of range");
        return 0;
    }
    return ListEntry(dlg, elements, item - 1);
}

// For callers that hold a controller which must be an item. ZPlaneIndexToDItem uses ItemOf
// directly instead, since an object on the panel may rightly be no item.
int32 DCOIdToDItem(Dlg dlg, int32 dco) {
    if (const int32 item = ItemOf(dlg, dco)) return item;
    DBAssert(kDBSource, __LINE__, "DCOIdToDItem: a controller that is no item");
    return 0;
}

int32 ZPlaneIndexToDItem(Dlg dlg, int32 z) {
    const FrontPanelObj *root = Root(dlg);
    const int32 objects = root ? int32(root->objects) : 0;
    if (z < 0 || z >= ListCount(dlg, objects)) return 0;
    // Stacking order and item order are separate lists, so the object is taken from one and
    // searched for in the other.
    return ItemOf(dlg, ListEntry(dlg, objects, z));
}

int32 DlgPathToDItem(Dlg dlg, const PathSeg *seg) {
    if (!seg) return 0;
    switch (seg->mode) {
        // An object-list segment counts in stacking order and must be translated, whereas an
        // element segment already counts items from 0: index 4 is item 5.
        case kPathObjList: return ZPlaneIndexToDItem(dlg, seg->index);
        case kPathElement: return seg->index + 1;
        default: return 0;
    }
}

Dlg DlgCurrentModal(void) { return gCurrentModal; }

DlgItemProc DlgGetItemProc(Dlg dlg) {
    const DlgRecord *rec = Record(dlg);
    return rec ? rec->proc : nullptr;
}

WindHandle DlgWindow(Dlg dlg) { return Record(dlg) ? Window(dlg) : nullptr; }

// ---- Registration ----

void ShellInstallDialogs() {
    TextEntryServices text{};
    text.dlgPreKeyFilter = PreKeyFilter;
    text.dlgPostDoitFilter = PostDoitFilter;
    text.dlgGetHotKey = DlgHotKeyControl;
    TextEntrySetHooks(text);
    TransactServices transact{};
    transact.dlgPostMouseFilter = PostMouseFilter;
    TransactSetHooks(transact);
    // A panel's default button, whose ring Booleans draw and invalidate, is
    // the object of hot-key slot 0.
    OverlapHooks overlap{};
    overlap.defaultButton = [](ObjHeap heap) { return DlgHotKeyControl(heap, 0); };
    OverlapSetHooks(overlap);
    // The controls' own dialogs come from the application resource file.
    CtlDialogServices ctl{};
    ctl.load = [](int32 id, CtlDlgItemProc proc, intptr_t refcon) -> ObjHeap {
        // The resource file is asked for at each load, not once at registration.
        return DlgLoad(RsrcFileRefnum(gEngineHooks.appResFile()), id, 0, kDlgWindowStyle, proc, refcon);
    };
    ctl.centre = [](ObjHeap dlg) { DlgMove(dlg, kDlgCentre, kDlgCentre); };
    ctl.run = DlgBoxLoop;
    // Quits without unloading, so the code that ran the dialog can still read its items and must
    // call unload itself.
    ctl.quit = [](ObjHeap dlg, int32 code) { DlgQuit(dlg, code); };
    ctl.unload = DlgUnload;
    ctl.itemDisplay = [](ObjHeap dlg, int32 item) -> int32 {
        const int32 dco = DItemToDCOId(dlg, item);
        return dco ? int32(ObjAt<FPDCORec>(dlg, dco)->ddo) : 0;
    };
    ctl.itemController = DItemToDCOId;
    ctl.setKbdFocus = [](ObjHeap dlg, int32 item, int32 start, int32 end) { DlgSetKbdFocus(dlg, item, start, end); };
    CtlDialogSetHooks(ctl);
}
