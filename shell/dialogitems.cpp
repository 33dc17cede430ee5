// Dialog items (shell/dialogitems.h): values, button texts, listbox rows,
// ring entries and item state, each found through the item's data
// controller and display object.
#include "shell/dialogitems.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "controls/drawglobals.h"
#include "controls/listbox.h"
#include "controls/operate.h"
#include "controls/paneldraw.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "objects/dispatch.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "shell/dialog_internal.h"
#include "shell/viwind.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "types/typeheap.h"
#include "windows/windupdate.h"

namespace {

// Reads and changes dialog items named by a dialog and an item number. The number is resolved to a
// data controller and its display object: value calls go through FindItem, which adds the
// descriptor and operate data, row calls go through FindList, and the other calls need only
// DlgItemDDO. Nothing is kept here between calls; values, flags and rows live in the dialog's
// objects. Row texts sit in DS handles that belong to their rows, while texts copied out for a
// caller go into AZ handles. Value, state and move calls also work on a dialog without a window,
// and then skip the drawing.
constexpr char kDBSource[] = "dialogitems.cpp";

// oInvalidate's mode that redraws an item's data area.
constexpr int32 kRedrawItem = 1;
// Part flags of a string's text part that make it size itself to its text.
constexpr uint32 kTextSizesToText = 0x20000 | 0x40000;
// The text part's flag and the display object's flag that keep its text
// from being selected.
constexpr uint32 kTextNotSelectable = 0x1, kDDONotSelectable = 0x2000;
// The built-in descriptors of the value types.
constexpr int32 kTDString = 15, kTDBoolean = 16, kTDString37 = 98;
// A listbox's display-object flag of the multiple-selection mode.
constexpr uint32 kListboxMultiSelect = 0x2000;
// Bits 24-31 of a row's flags hold its indent.
constexpr int32 kIndentShift = 24;
// With the shift of 24, an indent of 2 is stored as 0x02000000, which leaves the lower 24 bits for
// the row's other flags.
constexpr uint32 kIndentMask = 0xFF000000u;

// Descriptors of the caller's C and Pascal strings: only their code is read.
constexpr uint8 kCStrTD[4] = {0, 4, 0, kDlgValCStr};
constexpr uint8 kPStrTD[4] = {0, 4, 0, kDlgValPStr};

WindHandle Window(Dlg dlg) { return DlgWindow(dlg); }
// False both for a dialog without a window and for one whose window is not shown, so callers need
// no separate null test.
bool Visible(Dlg dlg) {
    WindHandle w = Window(dlg);
    return w && WIsVisible(w);
}

// The descriptor of a caller's value of type; null (reported) for a type
// that names none.
ConstTDPtr CallerTD(int32 type) {
    switch (type) {
        case kDlgValBoolean: return gTDTable[kTDBoolean];
        case kDlgValLStr: return gTDTable[kTDString];
        case kDlgValCStr: return kCStrTD;
        case kDlgValPStr: return kPStrTD;
        case kDlgValStr37: return gTDTable[kTDString37];
        default: break;
    }
    // Clearing 0x10 folds 17 to 30 onto entries 1 to 14, so 21 reads the same table entry as 5.
    // The named types are matched first, so a number the switch handles never gets here.
    if (type >= 1 && type <= 30) return gTDTable[type & ~0x10];
    DBAssert(kDBSource, __LINE__, "a dialog value type that names no descriptor");
    return nullptr;
}

// The item's controller, descriptor and operate data.
struct ItemData {
    // A zero id or a null pointer means that part was not found. FindItem may leave some of them
    // filled when it fails, so the fields are to be used only after it returned true.
    int32 dco = 0, ddo = 0;
    ConstTDPtr td = nullptr;
    void *data = nullptr;
};

// Resolves in steps: the item number gives the controller, and the controller gives the display
// object, the type id for the descriptor, and the data pointer. True promises that all four are
// set, so callers do not test them again.
bool FindItem(Dlg dlg, int32 item, ItemData *out) {
    out->dco = DItemToDCOId(dlg, item);
    if (!out->dco) return false;
    out->ddo = ObjAt<FPDCORec>(dlg, out->dco)->ddo;
    out->td = TDPtrFromID(dlg, int32(ObjAt<FPDCORec>(dlg, out->dco)->dco.typeID));
    out->data = oDataPtr(dlg, out->dco, 0, 0, nullptr);
    if (!out->data || !out->td || !out->ddo) {
        DBAssert(kDBSource, __LINE__, "a dialog item without operate data");
        return false;
    }
    return true;
}

// A matching type code is not enough: the descriptor must also report a size that is not negative.
// The text paths rely on this test before they treat the data slot as a string handle.
bool IsStringItem(ConstTDPtr td) {
    const uint8 code = TDTypeCode(td);
    return (code == tdString || code == tdStringView || code == tdStringKind37) && TDSize(td) >= 0;
}

// Both conditions are needed: the focus may be on the item while no text object is installed, and
// then there is no text entry to end.
bool HoldsFocus(Dlg dlg, int32 item) { return InstalledTextObj(dlg) && DlgGetKbdFocus(dlg) == item; }

// Sets and clears a flag word of an object.
void SetFlags(Dlg dlg, int32 object, uint32 on, uint32 off) {
    // The bits of on are set before those of off are cleared, so a bit named in both ends up
    // clear.
    ObjAt(dlg, object)->flags = (uint32(ObjAt(dlg, object)->flags) | on) & ~off;
}

// ---- Strings ----

// The string handle in the item's data slot: its bytes and length.
const uint8 *ItemText(const ItemData &d, int32 *len) {
    // The returned bytes lie inside the item's own handle and are not a copy. They must be used
    // before the handle is resized or disposed.
    UHandle h = static_cast<HandleSlot *>(d.data)->get();
    *len = 0;
    if (!h || !*h) return nullptr;
    const int32 size = DSGetHandleSize(h);
    int32 n = reinterpret_cast<LStr *>(*h)->cnt;
    // The stored count is held to what the block can contain: a 10-byte handle claiming 50 bytes
    // yields 6. The inner max keeps the upper limit from falling below 0, since clamp needs its
    // limits in order.
    n = std::clamp<int32>(n, 0, std::max<int32>(0, size - 4));
    *len = n;
    return reinterpret_cast<LStr *>(*h)->str;
}

// Makes the AZ handle *h (made when null) a long string of the bytes.
MgErr CopyToAZLStr(UHandle *h, const uint8 *bytes, int32 len) {
    // A handle made here is passed back through *h and belongs to the caller. When an existing one
    // cannot be resized, the function returns before its count or bytes are touched.
    if (!*h) {
        *h = AZNewHandle(4 + len);
        if (!*h) return mgErrMemFull;
    } else if (MgErr err = AZSetHandleSize(*h, 4 + len)) {
        return err;
    }
    reinterpret_cast<LStr *>(**h)->cnt = len;
    // An empty text may come with a null pointer, so the copy is skipped for length 0.
    if (len) std::memcpy(reinterpret_cast<LStr *>(**h)->str, bytes, size_t(len));
    return mgNoErr;
}

// Stores the text in a string item and shows it. Returns the reply bits.
int32 SetText(Dlg dlg, const ItemData &d, const uint8 *bytes, int32 len) {
    // The resize comes first and the handle is read from the slot afterwards, so that a handle
    // made or replaced by the resize is the one written to. Only the bytes are stored below; the
    // count is left to LStrResize.
    if (LStrResize(d.data, len) != mgNoErr) return kDlgSetFailed;
    UHandle h = static_cast<HandleSlot *>(d.data)->get();
    if (len) std::memcpy(reinterpret_cast<LStr *>(*h)->str, bytes, size_t(len));
    int32 reply = Window(dlg) ? DisplayValWithoutBackup(dlg, d.ddo, nullptr, d.data) : 0;
    const int32 text = FindPart(dlg, d.ddo, kPartText, 0);
    if (text && (uint32(ObjAt(dlg, text)->flags) & kTextSizesToText)) {
        // Invalidated once before and once after the sizing, so that both the old area and the new
        // one are redrawn, whichever is larger. The text part is sized before the display object
        // that contains it.
        if (Window(dlg)) oInvalidate(dlg, d.ddo, kRedrawItem);
        oSize(dlg, text, nullptr, 0);
        oSize(dlg, d.ddo, nullptr, kPartText);
        if (Window(dlg)) oInvalidate(dlg, d.ddo, kRedrawItem);
        // Tells DlgSetCtrlVal that areas are waiting to be redrawn, which makes it update a
        // visible window before returning.
        reply |= kReplyInvalidated;
    }
    return reply;
}

// ---- Listboxes ----

struct ListItem {
    // The pointer and the count are as found by FindList and are not refreshed when rows are added
    // or removed. Code that changes the number of rows works from the old count and gets its rows
    // through Row.
    int32 listbox = 0;
    LBD *lbd = nullptr;
    int32 count = 0;
};

// The listbox of item; false (reported) for an item that is no listbox.
bool FindList(Dlg dlg, int32 item, ListItem *out) {
    out->listbox = DlgItemDDO(dlg, item);
    // The class test must come before the list data is read, because only a listbox object has
    // such data.
    if (!out->listbox || ObjDpID(dlg, out->listbox) != kClassListbox) {
        DBAssert(kDBSource, __LINE__, "a list operation on an item that is no listbox");
        return false;
    }
    out->lbd = ListboxLBD(dlg, out->listbox);
    out->count = ListboxItemCount(out->lbd);
    return out->lbd != nullptr;
}

// Looks up the list data anew instead of using l.lbd, so it is also right after a call that may
// have moved the rows. The row number is not checked; each caller bounds it first.
LBItem *Row(Dlg dlg, const ListItem &l, int32 row) {
    LBD *lbd = ListboxLBD(dlg, l.listbox);
    return ListboxItems(lbd) + row;
}

// A new cleared DS handle holding the text as int32 length and bytes; null
// when memory is short.
UHandle NewRowText(ConstPStr text) {
    // The first byte of a Pascal string is its length, so n is at most 255, and "abc" takes a
    // block of 4 + 3 bytes. A null text gives a handle with count 0, not a null handle.
    const int32 n = text ? text[0] : 0;
    UHandle h = DSNewHClr(4 + n);
    if (!h) return nullptr;
    reinterpret_cast<LStr *>(*h)->cnt = n;
    if (n) std::memcpy(reinterpret_cast<LStr *>(*h)->str, text + 1, size_t(n));
    return h;
}

// Sets a row's text handle to the text, reusing the handle it has; a row
// whose handle cannot be made or resized is left without text.
void SetRowText(LBItem *row, ConstPStr text) {
    const int32 n = text ? text[0] : 0;
    UHandle h = row->text.get();
    // When the resize fails, control falls through to the code that disposes the old handle and
    // tries a new one, so the row does not keep its former text.
    if (h && DSSetHandleSize(h, 4 + n) == mgNoErr) {
        std::memset(*h, 0, size_t(4 + n));
        reinterpret_cast<LStr *>(*h)->cnt = n;
        if (n) std::memcpy(reinterpret_cast<LStr *>(*h)->str, text + 1, size_t(n));
        return;
    }
    // The row owns its handle, so the old one is disposed before the slot is overwritten;
    // otherwise nothing would refer to it any more.
    if (h) DSDisposeHandle(h);
    row->text = NewRowText(text);
}

// Works the rows' selection marks out again from the listbox's value. An insertion needs this
// because the rows behind it change their numbers while the value stays as it was.
void UpdateMarks(Dlg dlg, const ListItem &l) {
    const void *value = oDataPtr(dlg, l.listbox, 0, 0, nullptr);
    ListboxUpdateItemsFromData(dlg, l.listbox, value, 0);
}

// Copies a row's text into the AZ handle.
void CopyRowText(const LBItem &row, UHandle text) {
    if (!text) return;
    UHandle h = row.text.get();
    // A row without a handle counts as an empty text, so the caller's handle is emptied and does
    // not keep what an earlier row left in it.
    const int32 n = h && *h ? std::clamp<int32>(reinterpret_cast<LStr *>(*h)->cnt, 0, DSGetHandleSize(h) - 4) : 0;
    // The handle is not null here, so the copy resizes it in place and never makes another; the
    // caller's own variable therefore stays right although only this local is passed.
    UHandle out = text;
    CopyToAZLStr(&out, n ? reinterpret_cast<LStr *>(*h)->str : nullptr, n);
}

// The ring text list of an item's display object; null when it has none.
CPStrHandle RingList(Dlg dlg, int32 ddo, int32 *part) {
    *part = FindPart(dlg, ddo, kPartRingTexts, 0);
    return *part ? reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(dlg, *part, kMultiLabelListAt).get()) : nullptr;
}

// Formats the format bytes with one argument into out (measures with null).
int32 FormatWith(char *out, int32 outSize, const uint8 *fmt, int32 fmtLen, ...) {
    // The argument list is started and ended within one call, so measuring and writing each take a
    // call of their own with the same arguments.
    va_list args;
    va_start(args, fmtLen);
    const int32 n = SPrintfv(out, outSize, reinterpret_cast<const char *>(fmt), fmtLen, args);
    va_end(args);
    return n;
}

}  // namespace

// ---- Values and texts ----

int32 DlgSetCtrlVal(Dlg dlg, int32 item, int32 type, const void *value) {
    SetFromDLGGuard fromDialog(1);
    ItemData d;
    if (!FindItem(dlg, item, &d)) return kDlgSetFailed;
    WindHandle window = Window(dlg);
    DlgPortScope port(window);
    // Done before the new value is stored, so that the caller's value is the one that remains in
    // the item.
    if (HoldsFocus(dlg, item)) EnterText(dlg);
    int32 reply = 0;
    // Only C and Pascal texts are copied as raw bytes. A long string goes the other way with the
    // numbers, through CopyDataConvert and its descriptor.
    if (type == kDlgValCStr || type == kDlgValPStr) {
        if (!IsStringItem(d.td)) {
            DBAssert(kDBSource, __LINE__, "DlgSetCtrlVal: a text for an item that is no string");
            return kDlgSetFailed;
        }
        const uint8 *bytes = static_cast<const uint8 *>(value);
        int32 len = 0;
        if (type == kDlgValPStr) {
            // A null pointer is taken as the empty text for both forms, so it clears the item and
            // is no error.
            len = bytes ? bytes[0] : 0;
            bytes = bytes ? bytes + 1 : nullptr;
        } else {
            len = bytes ? int32(std::strlen(reinterpret_cast<const char *>(bytes))) : 0;
        }
        reply = SetText(dlg, d, bytes, len);
    } else {
        ConstTDPtr td = CallerTD(type);
        // Converts from the caller's descriptor to the item's. A type without a descriptor or a
        // failed conversion returns before anything is displayed.
        if (!td || CopyDataConvert(td, d.td, value, d.data) != mgNoErr) return kDlgSetFailed;
        if (window) reply = DisplayValWithoutBackup(dlg, d.ddo, nullptr, d.data);
    }
    // An invisible window is left alone, and a reply without the invalidated bit means there is
    // nothing to wait for.
    if (window && (reply & kReplyInvalidated) && WIsVisible(window)) WUpdate(window);
    return reply;
}

MgErr DlgGetCtrlVal(Dlg dlg, int32 item, int32 type, void *dst) {
    ItemData d;
    if (!FindItem(dlg, item, &d) || !dst) return mgErrArg;
    if (type == kDlgValLStr || type == kDlgValCStr || type == kDlgValPStr) {
        if (!IsStringItem(d.td)) {
            DBAssert(kDBSource, __LINE__, "DlgGetCtrlVal: a text from an item that is no string");
            return mgErrArg;
        }
        int32 len = 0;
        const uint8 *bytes = ItemText(d, &len);
        // dst is the address of a handle variable here, not a text buffer. It must hold null or a
        // valid AZ handle: null gets a new handle that the caller then owns, and an existing one
        // is resized.
        if (type == kDlgValLStr) return CopyToAZLStr(static_cast<UHandle *>(dst), bytes, len);
        // The caller's buffer is a Pascal string's 256 bytes: longer texts are
        // cut, and read whole with kDlgValLStr.
        const int32 n = std::min<int32>(len, 255);
        uint8 *out = static_cast<uint8 *>(dst);
        if (type == kDlgValPStr) {
            out[0] = uint8(n);
            if (n) std::memcpy(out + 1, bytes, size_t(n));
        } else {
            if (n) std::memcpy(out, bytes, size_t(n));
            // With n at most 255 the closing zero still falls within the 256 bytes: a text of 300
            // bytes gives 255 of them and the zero at index 255.
            out[n] = 0;
        }
        return mgNoErr;
    }
    ConstTDPtr td = CallerTD(type);
    // The mirror of DlgSetCtrlVal: the item's descriptor is now the source and the caller's the
    // target, so dst must have room for the type asked for.
    return td ? CopyDataConvert(d.td, td, d.data, dst) : mgErrArg;
}

void DlgSetBoolText(Dlg dlg, int32 item, ConstPStr text) {
    const int32 ddo = DlgItemDDO(dlg, item);
    const int32 part = ddo ? FindPart(dlg, ddo, kPartBoolText, 0) : 0;
    if (!part || !text) return;
    CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(dlg, part, kMultiLabelListAt).get());
    if (!list) return;
    const int32 count = RingTextCount(list);
    // Only the first entry is compared. If it already matches, the whole call ends here without
    // touching the others or redrawing.
    if (count > 0 && PStrCmp(CPStrIndex(list, 0), text) == 0) return;
    DlgPortScope port(Window(dlg));
    // An index the list has is replaced, and one it lacks is added at the end. With two entries, 0
    // is replaced, 2 becomes the third entry, 1 is replaced and 3 becomes the fourth, so all four
    // hold the text.
    for (int32 i : {0, 2, 1, 3}) {
        const MgErr err = i < RingTextCount(list) ? CPStrReplace(list, text, i)
                                                  : CPStrInsert(list, text, RingTextCount(list));
        if (err) return;
    }
    SetObjFlag(dlg, part, kFPObjRedoOverlap);
    const int32 reply = LabelUpdate(dlg, part, reinterpret_cast<const char *>(text + 1), text[0], 0, 0, 0);
    // The display object is resized only when the label's bounds changed; the redraw below happens
    // in either case if there is a window.
    if (reply & kReplyBoundsChanged) oSize(dlg, ddo, nullptr, kPartBoolText);
    if (Window(dlg)) oInvalidate(dlg, part, kRedrawItem);
}

// Joins the ring's texts and puts them through the item's description, which serves as the format
// and is then overwritten with the result. An item without a ring list is no error and is left as
// it is.
MgErr DlgSetRingDescription(Dlg dlg, int32 item, const char *sep) {
    const int32 ddo = DlgItemDDO(dlg, item);
    int32 part = 0;
    CPStrHandle list = ddo ? RingList(dlg, ddo, &part) : nullptr;
    if (!list) return mgNoErr;
    const int32 sepLen = sep ? int32(std::strlen(sep)) : 0;
    const int32 count = RingTextCount(list);
    std::string joined;
    for (int32 i = 0; i < count; i++) {
        // The separator goes in front of every text but the first, so "Red" and "Blue" with ", "
        // give "Red, Blue". A null separator has length 0 and joins the texts directly.
        if (i) joined.append(sep, size_t(sepLen));
        ConstPStr s = CPStrIndex(list, i);
        joined.append(reinterpret_cast<const char *>(s + 1), s[0]);
    }
    UHandle desc = ObjAt<DDORec>(dlg, ddo)->description.get();
    std::string fmt;
    if (desc && *desc) {
        const int32 n = std::clamp<int32>(reinterpret_cast<LStr *>(*desc)->cnt, 0, AZGetHandleSize(desc) - 4);
        fmt.assign(reinterpret_cast<const char *>(reinterpret_cast<LStr *>(*desc)->str), size_t(n));
    }
    // The joined text as the counted string the directive takes.
    std::string arg(4, '\0');
    const int32 joinedLen = int32(joined.size());
    std::memcpy(arg.data(), &joinedLen, 4);
    arg += joined;
    const uint8 *f = reinterpret_cast<const uint8 *>(fmt.data());
    // The first pass has no buffer and only measures. The second formats the same argument into a
    // string of that length, so no limit on the result has to be guessed.
    const int32 len = FormatWith(nullptr, 0, f, int32(fmt.size()), arg.data());
    std::string out(size_t(std::max(len, 0)), '\0');
    FormatWith(out.data(), len, f, int32(fmt.size()), arg.data());
    if (!desc) {
        desc = AZNewHandle(4 + len);
        if (!desc) return mgErrMemFull;
        // A handle made here is stored in the display object, which holds it from then on; an
        // existing one is resized and kept.
        ObjAt<DDORec>(dlg, ddo)->description = desc;
    } else if (MgErr err = AZSetHandleSize(desc, 4 + len)) {
        return err;
    }
    reinterpret_cast<LStr *>(*desc)->cnt = len;
    if (len) std::memcpy(reinterpret_cast<LStr *>(*desc)->str, out.data(), size_t(len));
    return mgNoErr;
}

// ---- Item state and geometry ----

void DlgHideControl(Dlg dlg, int32 item) {
    const int32 ddo = DlgItemDDO(dlg, item);
    if (!ddo) return;
    if (HoldsFocus(dlg, item)) {
        EmptyText(dlg);
        if (DlgGetItemProc(dlg)) {
            // Hidden while the focus moves, so that it skips this item.
            SetFlags(dlg, ddo, kFPObjHidden, 0);
            DlgSetKbdFocus(dlg, 1, 0, 32767);
            // The flag is taken back so that the test below still finds the item showing and
            // invalidates its area. The lasting change is made further down.
            SetFlags(dlg, ddo, 0, kFPObjHidden);
        }
    }
    if (Visible(dlg) && !ObjHidden(dlg, ddo)) {
        DlgPortScope port(Window(dlg));
        // Invalidated while the item still counts as shown; DlgShowControl does it the other way
        // round and clears the flag first.
        oInvalidate(dlg, ddo, 0);
    }
    SetFlags(dlg, ddo, kFPObjHidden, 0);
    // Depends on the hidden flag just set, so it has to follow it.
    AdjustDSDisplayFlags(dlg, DItemToDCOId(dlg, item));
    InvalVIBounds(dlg);
}

void DlgShowControl(Dlg dlg, int32 item) {
    const int32 ddo = DlgItemDDO(dlg, item);
    if (!ddo) return;
    SetFlags(dlg, ddo, 0, kFPObjHidden);
    AdjustDSDisplayFlags(dlg, DItemToDCOId(dlg, item));
    if (Visible(dlg)) {
        DlgPortScope port(Window(dlg));
        oInvalidate(dlg, ddo, 0);
    }
    InvalVIBounds(dlg);
}

namespace {
int32 EnableState(uint32 flags) {
    // Greyed is tested first because a greyed item may carry the disabled bit too, and it must
    // then be reported as greyed.
    if (flags & kFPObjGreyed) return kDlgGreyed;
    return (flags & kFPObjDisabled) ? kDlgDisabled : kDlgEnabled;
}
}  // namespace

void DlgGrayControl(Dlg dlg, int32 item, int32 state) {
    if (state < kDlgEnabled || state > kDlgGreyed) return;
    const int32 ddo = DlgItemDDO(dlg, item);
    if (!ddo) return;
    const int32 old = EnableState(uint32(ObjAt(dlg, ddo)->flags));
    if (old == state) return;
    if (state == kDlgEnabled) SetFlags(dlg, ddo, 0, kFPObjDisabledAny);
    // The greyed bit is cleared as well, or an item going from greyed to disabled would still read
    // as greyed in EnableState.
    if (state == kDlgDisabled) SetFlags(dlg, ddo, kFPObjDisabled, kFPObjGreyed);
    if (state == kDlgGreyed) SetFlags(dlg, ddo, kFPObjDisabledAny, 0);
    if (HoldsFocus(dlg, item)) {
        EmptyText(dlg);
        // Runs after the flags have changed, so that the search for the next item sees this one in
        // its new state.
        if (DlgGetItemProc(dlg)) DlgSetKbdFocus(dlg, 1, 0, 0x7FFFFFFF);
    }
    // Disabled and enabled look the same.
    if ((old == kDlgGreyed || state == kDlgGreyed) && Window(dlg)) {
        DlgPortScope port(Window(dlg));
        oInvalidate(dlg, ddo, kRedrawItem);
    }
}

void DlgDisableTextSelection(Dlg dlg, int32 item, int32 on) {
    ItemData d;
    if (!FindItem(dlg, item, &d)) return;
    if (!IsStringItem(d.td)) {
        DBAssert(kDBSource, __LINE__, "DlgDisableTextSelection: an item that is no string");
        return;
    }
    // The text part may be absent. The display object's flag is changed in any case, so the
    // setting is recorded there too.
    const int32 text = FindPart(dlg, d.ddo, kPartText, 0);
    if (on) {
        if (text) SetFlags(dlg, text, kTextNotSelectable, 0);
        SetFlags(dlg, d.ddo, kDDONotSelectable, 0);
    } else {
        if (text) SetFlags(dlg, text, 0, kTextNotSelectable);
        SetFlags(dlg, d.ddo, 0, kDDONotSelectable);
    }
}

void DlgMoveControl(Dlg dlg, int32 item, Point offset) {
    const int32 ddo = DlgItemDDO(dlg, item);
    if (!ddo) return;
    WindHandle window = Window(dlg);
    DlgPortScope port(window);
    // Invalidated at the old place before the move and at the new place after it; without the
    // first call the old picture would stay on the window.
    if (window) oInvalidate(dlg, ddo, 0);
    const Point delta{offset.v, offset.h};
    oMove(dlg, ddo, &delta);
    if (window) oInvalidate(dlg, ddo, 0);
    InvalVIBounds(dlg);
}

void DlgGetItemRect(Dlg dlg, int32 item, Rect *r, int32 kind) {
    const int32 ddo = DlgItemDDO(dlg, item);
    // The caller's rectangle is left unchanged when the item is not found, so it should hold a
    // sensible value beforehand.
    if (ddo && r) oGetRect(dlg, ddo, r, kind);
}

void DlgRefresh(Dlg dlg, int32 item) {
    const int32 ddo = DlgItemDDO(dlg, item);
    if (!ddo || !Visible(dlg) || ObjHidden(dlg, ddo)) return;
    DlgPortScope port(Window(dlg));
    oInvalidate(dlg, ddo, kRedrawItem);
}

// ---- Listbox rows ----

int32 DlgGetNumListItems(Dlg dlg, int32 item) {
    ListItem l;
    return FindList(dlg, item, &l) ? l.count : 0;
}

int32 DlgGetListItem(Dlg dlg, int32 item, int32 row, UHandle *text) {
    if (text) *text = nullptr;
    ListItem l;
    if (!FindList(dlg, item, &l) || l.count == 0) return 0;
    // A row outside the list is moved to the nearest one: with 3 rows, row 7 gives the text of row
    // 2, and the result 0 tells the caller that the number did not fit.
    const int32 at = std::clamp<int32>(row, 0, l.count - 1);
    // This is the row's own handle, not a copy. The caller must not dispose it, and should not
    // keep it once the rows change.
    if (text) *text = Row(dlg, l, at)->text.get();
    return at == row ? 1 : 0;
}

void DlgInsertListItem(Dlg dlg, int32 item, int32 position, ConstPStr text, int32 glyph) {
    DlgInsertIndentedListItem(dlg, item, position, text, glyph, 0);
}

void DlgInsertIndentedListItem(Dlg dlg, int32 item, int32 position, ConstPStr text, int32 glyph, int32 indent) {
    ListItem l;
    if (!FindList(dlg, item, &l)) return;
    // The list grows first, which provides the spare element at the end that the move below needs.
    // On failure the list is left with the rows it had.
    if (ListboxSetNumItems(dlg, l.listbox, l.count + 1) != mgNoErr) return;
    const int32 at = position < 0 || position > l.count ? l.count : position;
    LBItem *rows = Row(dlg, l, 0);
    // Uses the count from before the insertion: with 4 rows and position 1, rows 1 to 3 move to 2
    // to 4. At the end of the list nothing moves.
    std::memmove(rows + at + 1, rows + at, sizeof(LBItem) * size_t(l.count - at));
    LBItem &row = rows[at];
    row.symbol = uint32(glyph);
    row.flags = uint32(indent) << kIndentShift;
    ListboxSetFlagsFromGlyph(&row);
    // After the move this slot still holds the handle of the row that went one further. It is
    // cleared, not disposed, because that row now owns the handle.
    row.text = nullptr;
    // The handle is made after the rows moved: a row whose text cannot be
    // had is left without, as the listbox draws an empty row.
    UHandle h = NewRowText(text);
    Row(dlg, l, at)->text = h;
    UpdateMarks(dlg, l);
}

void DlgReplaceList(Dlg dlg, int32 item, const CPStr *list, const int32 *glyphs) {
    ListItem l;
    if (!FindList(dlg, item, &l) || !list) return;
    const int32 count = std::max<int32>(0, list->cnt);
    if (ListboxSetNumItems(dlg, l.listbox, count) != mgNoErr) return;
    const uint8 *s = list->str;
    for (int32 i = 0; i < count; i++) {
        LBItem *row = Row(dlg, l, i);
        SetRowText(row, s);
        row = Row(dlg, l, i);
        row->symbol = uint32(glyphs ? glyphs[i] : 0);
        // Clears the state left by the row that was here before, then lets the new glyph set its
        // flags. The symbol must be stored first.
        row->flags &= ~(kLBItemDisabled | kLBItemSelected | kLBItemUnselectable | kLBItemSeparator);
        ListboxSetFlagsFromGlyph(row);
        // The strings lie packed one behind the other, each a length byte and its text, so "abc"
        // is stepped over with 4 bytes.
        s += 1 + s[0];
    }
}

void DlgReplaceListItem(Dlg dlg, int32 item, int32 row, ConstPStr text, int32 glyph) {
    DlgReplaceIndentedListItem(dlg, item, row, text, glyph, 0);
}

void DlgReplaceIndentedListItem(Dlg dlg, int32 item, int32 row, ConstPStr text, int32 glyph, int32 indent) {
    ListItem l;
    if (!FindList(dlg, item, &l) || row < 0 || l.count == 0) return;
    // A row past the end replaces the last one, while a negative row or an empty list was already
    // turned away.
    const int32 at = std::min(row, l.count - 1);
    LBItem *r = Row(dlg, l, at);
    SetRowText(r, text);
    r->symbol = uint32(glyph);
    // Only the indent byte changes: flags of 0x01000005 with an indent of 2 become 0x02000005.
    r->flags = (r->flags & ~kIndentMask) | (uint32(indent) << kIndentShift);
}

void DlgDeleteListItem(Dlg dlg, int32 item, int32 row) {
    ListItem l;
    if (!FindList(dlg, item, &l) || row < 0 || l.count == 0) return;
    const int32 at = std::min(row, l.count - 1);
    LBItem *rows = Row(dlg, l, 0);
    const LBItem gone = rows[at];
    std::memmove(rows + at, rows + at + 1, sizeof(LBItem) * size_t(l.count - 1 - at));
    // The removed row is put at the end, where the shortening below drops it together with its own
    // text handle. Without this the last two rows would share one handle. Deleting row 1 of 4
    // moves rows 2 and 3 down and puts the old row 1 at 3.
    rows[l.count - 1] = gone;
    ListboxSetNumItems(dlg, l.listbox, l.count - 1);
}

void DlgDeleteList(Dlg dlg, int32 item) {
    ListItem l;
    if (FindList(dlg, item, &l)) ListboxSetNumItems(dlg, l.listbox, 0);
}

int32 DlgGetListItemGlyph(Dlg dlg, int32 item, int32 row) {
    ListItem l;
    // Unlike the replace and delete calls, a row past the end is refused here and not moved to the
    // last one. The 0 returned may also be a real glyph.
    if (!FindList(dlg, item, &l) || row < 0 || row >= l.count) return 0;
    return int32(Row(dlg, l, row)->symbol);
}

void DlgSetListItemGlyph(Dlg dlg, int32 item, int32 row, int32 glyph) {
    ListItem l;
    if (!FindList(dlg, item, &l) || row < 0 || row >= l.count) return;
    LBItem *r = Row(dlg, l, row);
    r->symbol = uint32(glyph);
    ListboxSetFlagsFromGlyph(r);
}

int32 DlgGetListItemIndent(Dlg dlg, int32 item, int32 row) {
    ListItem l;
    if (!FindList(dlg, item, &l) || row < 0 || row >= l.count) return 0;
    return int32(Row(dlg, l, row)->flags >> kIndentShift);
}

void DlgSetListItemIndent(Dlg dlg, int32 item, int32 row, int32 indent) {
    ListItem l;
    if (!FindList(dlg, item, &l) || row < 0 || row >= l.count) return;
    LBItem *r = Row(dlg, l, row);
    r->flags = (r->flags & ~kIndentMask) | (uint32(indent) << kIndentShift);
}

int32 DlgGetListTopItem(Dlg dlg, int32 item) {
    ListItem l;
    return FindList(dlg, item, &l) ? int32(l.lbd->topItem) : 0;
}

void DlgSetListTopItem(Dlg dlg, int32 item, int32 row) {
    ListItem l;
    if (!FindList(dlg, item, &l) || row < 0 || row >= l.count) return;
    const int32 visible = ObjField<be16>(dlg, l.listbox, kListboxNumRowsAt);
    // Keeps the last page full: with 10 rows and 4 visible, asking for row 8 sets the top to 6. A
    // list shorter than its box gives a negative difference, which becomes 0.
    const int32 top = std::max<int32>(0, std::min(row, l.count - visible));
    ListboxLBD(dlg, l.listbox)->topItem = uint16(top);
}

void DlgEnableListItem(Dlg dlg, int32 item, int32 row, int32 enable) {
    ListItem l;
    if (!FindList(dlg, item, &l) || row < 0 || row >= l.count) return;
    LBItem *r = Row(dlg, l, row);
    if (enable) {
        r->flags &= ~(kLBItemDisabled | kLBItemUnselectable);
        // The glyph has its say after the two bits are cleared, so flags that follow from the
        // row's symbol are set again.
        ListboxSetFlagsFromGlyph(r);
    } else {
        // A row that is disabled also loses its selection mark, so the selection queries no longer
        // return it.
        r->flags = (r->flags | kLBItemDisabled | kLBItemUnselectable) & ~kLBItemSelected;
    }
}

int32 DlgGetSelectedListItem(Dlg dlg, int32 item, int32 *row, UHandle text) {
    if (row) *row = -1;
    ListItem l;
    if (!FindList(dlg, item, &l)) return 0;
    for (int32 i = 0; i < l.count; i++) {
        const LBItem r = *Row(dlg, l, i);
        if (!(r.flags & kLBItemSelected)) continue;
        if (row) *row = i;
        CopyRowText(r, text);
        // The row number and text are handed out even when the selected row is unselectable; only
        // the result 0 tells the two cases apart. With no selection, *row stays -1.
        return (r.flags & kLBItemUnselectable) ? 0 : 1;
    }
    return 0;
}

int32 DlgGetSelectedMultiListItem(Dlg dlg, int32 item, int32 prev, UHandle text) {
    ListItem l;
    if (!FindList(dlg, item, &l) || prev >= l.count - 1) return -1;
    // Start with prev at -1 and pass each result back in: with rows 2 and 5 selected the calls
    // give 2, 5 and then -1. The max lets any lower start mean the first row.
    for (int32 i = std::max(prev + 1, 0); i < l.count; i++) {
        const LBItem r = *Row(dlg, l, i);
        if ((r.flags & kLBItemSelected) && !(r.flags & kLBItemUnselectable)) {
            CopyRowText(r, text);
            return i;
        }
    }
    return -1;
}

int32 DlgGetNumSelectedListItems(Dlg dlg, int32 item, int32 *first) {
    if (first) *first = -1;
    ListItem l;
    return FindList(dlg, item, &l) ? ListboxNumSelectItems(dlg, l.listbox, first) : 0;
}

int32 DlgSetSelectedListItem(Dlg dlg, int32 item, int32 row, int32 scroll) {
    ListItem l;
    if (!FindList(dlg, item, &l)) return 1;
    if (scroll && row >= 0 && row < l.count) {
        // Gives a distance to add to the top row, not a row number. The list data is looked up
        // again before the sum is stored, and the top is kept from going below 0.
        const int32 delta = ListboxScrollToItemOffset(dlg, l.listbox, row, 0, l.lbd);
        LBD *lbd = ListboxLBD(dlg, l.listbox);
        lbd->topItem = uint16(std::max<int32>(0, int32(lbd->topItem) + delta));
    }
    // In this mode the value is not written, so a requested scroll is the only effect. The result
    // is 1 here as on every other path.
    if (uint32(ObjAt(dlg, l.listbox)->flags) & kListboxMultiSelect) {
        DBPrintf("Don't support multiple selection yet!!\n");
        return 1;
    }
    const int32 dco = DItemToDCOId(dlg, item);
    void *value = oDataPtr(dlg, dco, 0, 0, nullptr);
    if (!value) return 1;
    // The value of a single-selection listbox is the row number as an int32. A row outside the
    // list skips the scroll above but is still stored.
    std::memcpy(value, &row, sizeof row);
    DlgPortScope port(Window(dlg));
    if (Window(dlg)) {
        DisplayValWithoutBackup(dlg, l.listbox, nullptr, value);
    } else {
        // Without a window nothing can be displayed, but the marks are still brought in line with
        // the value, so that the selection queries answer correctly.
        ListboxUpdateItemsFromData(dlg, l.listbox, value, 0);
    }
    return 1;
}

int32 DlgFindListItem(Dlg dlg, int32 item, ConstPStr text) {
    ListItem l;
    if (!FindList(dlg, item, &l) || !text) return -1;
    for (int32 i = 0; i < l.count; i++) {
        const LBItem *r = Row(dlg, l, i);
        int32 len = 0;
        UHandle h = r->text.get();
        if (h && *h) len = std::clamp<int32>(reinterpret_cast<LStr *>(*h)->cnt, 0, DSGetHandleSize(h) - 4);
        // The match is exact, byte for byte, with the lengths compared first. For length 0 the
        // handle is not touched, as it may be null, so an empty text finds the first row that has
        // none.
        if (len == text[0] && (len == 0 || std::memcmp(reinterpret_cast<LStr *>(*h)->str, text + 1, size_t(len)) == 0))
            return i;
    }
    return -1;
}

int32 DlgGetDoubleClickListItem(Dlg dlg, int32 item, int32 *row) {
    ListItem l;
    if (!FindList(dlg, item, &l) || l.lbd->activeItem < 0) return 0;
    if (row) *row = l.lbd->activeItem;
    // Reading the double click uses it up: a second call returns 0 until activeItem is set again.
    l.lbd->activeItem = -1;
    return 1;
}

void DlgUpdateListbox(Dlg dlg, int32 item) {
    ListItem l;
    if (!FindList(dlg, item, &l) || !Visible(dlg)) return;
    DlgPortScope port(Window(dlg));
    // The change is announced before the window is updated, so that one call after a run of row
    // edits shows them together.
    ListboxContentsChanged(dlg, l.listbox);
    WUpdate(Window(dlg));
}

// ---- Ring entries ----

int32 DlgRingInsertItem(Dlg dlg, int32 item, ConstPStr text, const BigMultiFrame *pict, int32 position,
                        int32 disabled) {
    // Ring calls need only the display object. An item that has none gives mgErrArg; otherwise the
    // result is the one the ring function returns.
    const int32 ddo = DlgItemDDO(dlg, item);
    return ddo ? StdRingInsertItem(dlg, ddo, text, pict, position, disabled) : mgErrArg;
}

int32 DlgRingRemoveItem(Dlg dlg, int32 item, int32 index) {
    const int32 ddo = DlgItemDDO(dlg, item);
    return ddo ? StdRingRemoveItem(dlg, ddo, index) : mgErrArg;
}

int32 DlgRingClearItems(Dlg dlg, int32 item) {
    const int32 ddo = DlgItemDDO(dlg, item);
    return ddo ? StdRingClearItems(dlg, ddo) : mgErrArg;
}
