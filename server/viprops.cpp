// The VI attribute vector of ThisApp (slot 4) and what reading or writing
// each VI property does.
#include "server/viprops.h"

#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/panelstyle.h"
#include "exec/virecord.h"
#include "loader/heapload.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbrect.h"
#include "platform/qbmemory.h"
#include "server/classtable.h"
#include "server/propvalue.h"
#include "server/viref_internal.h"
#include "shell/appmain.h"
#include "shell/dsvisit.h"
#include "shell/fpwind.h"
#include "shell/viwind.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/wind.h"
#include "windows/windgeom.h"

namespace {

bool Bit(uint32 word, uint32 bit) { return (word & bit) != 0; }

// The panel's root record; null without a loaded panel.
ObjHeapHdrExtension *Ext(UHandle vi) {
    UHandle panel = VIGetPanelHeap(vi);
    return panel ? PanelHdrExt(panel) : nullptr;
}

// Null stands both for no loaded panel and for a loaded panel without a window. Callers below
// treat the two alike, as a panel that is not open.
UHandle Window(UHandle vi) {
    UHandle panel = VIGetPanelHeap(vi);
    return panel ? PanelWindow(panel) : nullptr;
}

MgErr PutName(void *storage, ConstPStr name) { return PutPString(storage, name); }

// A counted text handle {big-endian int32 length, bytes} of the VI record
// (description, help tag), as its file holds it; empty when none or when its
// length does not fit its handle.
MgErr PutCountedText(void *storage, UHandle h) {
    // A handle under 4 bytes cannot hold the length word, so this test has to come before the read
    // below.
    if (!h || AZGetHandleSize(h) < 4) return PutString(storage, nullptr, 0);
    // A stored length with its top bit set turns negative in the cast and is caught by the next
    // test.
    const int32 n = int32(*reinterpret_cast<const ube32 *>(*h));
    // Comparing against the size less 4 avoids adding to an unchecked n: a 10-byte handle admits
    // lengths 0 to 6, and a stored 7 gives the empty string.
    if (n < 0 || n > AZGetHandleSize(h) - 4) return PutString(storage, nullptr, 0);
    return PutString(storage, *h + 4, n);
}

// ---- Bounds and origin ----

// The panel bounds: the stored window position with the panel rectangle's
// size.
Rect PanelBounds(const ObjHeapHdrExtension *ext) {
    // With windowPos {100, 200} and a visRect of top 10, left 20, bottom 310, right 420, the
    // result is 100, 200, 400, 600. The rectangle's own corner is the scroll origin and drops out
    // in the subtraction.
    const Rect panel = FromStoredRect(ext->visRect);
    const int32 top = ext->windowPos[0], left = ext->windowPos[1];
    // The far corner is a sum in int32 and may pass the int16 range, so it is pinned; a panel near
    // the limit then reads smaller than it is.
    return Rect{int16(top), int16(left), int16(Pin16(top + (panel.bottom - panel.top))),
                int16(Pin16(left + (panel.right - panel.left)))};
}

// The layout kind and window style of the panel: the window's style when
// it has one.
void Styles(UHandle vi, int32 *kind, int32 *style) {
    // The kind comes from the panel heap in either case; an open window replaces the style alone.
    // Both callers have checked that a panel is loaded.
    UHandle panel = VIGetPanelHeap(vi);
    HeapStyleInfo(panel, kind, style);
    if (UHandle w = Window(vi)) *style = WGetStyle(reinterpret_cast<WindHandle>(w));
}

// Widens (sign 1) or narrows (sign -1) a rectangle by the window-manager
// frame of the style, pinned to the int16 range.
Rect Framed(const Rect &r, int32 style, int32 sign) {
    // The frame's four values count as thicknesses, each moving its own side. With top 30 and 4 on
    // the other sides, a square from 100 to 200 becomes 70, 96, 204, 204 for sign 1 and 130, 104,
    // 196, 196 for sign -1. The two signs undo each other unless a side was pinned.
    Rect frame{};
    WGetShellRect(style, &frame);
    return Rect{int16(Pin16(r.top - sign * frame.top)), int16(Pin16(r.left - sign * frame.left)),
                int16(Pin16(r.bottom + sign * frame.bottom)), int16(Pin16(r.right + sign * frame.right))};
}

// Both answers start from the position and size in the root record, even while a window is open.
// Panel bounds are returned as they are; window bounds are converted to the window's rectangle and
// then widened by the frame.
MgErr GetBounds(UHandle vi, int32 id, void *storage) {
    const ObjHeapHdrExtension *ext = Ext(vi);
    if (!ext) return mgErrArg;
    const Rect panel = PanelBounds(ext);
    if (id == kVIPropPanelBounds) {
        PutRect(storage, panel);
        return mgNoErr;
    }
    int32 kind = 0, style = 0;
    Styles(vi, &kind, &style);
    Rect wind{};
    CalcVIWindBoundsFromPanel(kind, &panel, &wind);
    PutRect(storage, Framed(wind, style, 1));
    return mgNoErr;
}

// A rectangle asked for from outside: not empty, and its size within the
// window manager's limits.
bool AcceptableBounds(const Rect &r) {
    const int32 width = int32(r.right) - r.left, height = int32(r.bottom) - r.top;
    return width >= kWMinWidth && height >= kWMinHeight && width <= kWMaxSize && height <= kWMaxSize;
}

// Takes the conversions of GetBounds in reverse. With an open window the new rectangle goes to
// WSize and this function leaves the root record alone; without one the size and position are
// written to the record, where GetBounds reads them.
MgErr SetBounds(UHandle vi, int32 id, const void *storage) {
    ObjHeapHdrExtension *ext = Ext(vi);
    if (!ext) return mgErrArg;
    const Rect asked = GetRect(storage);
    // The limits apply to the rectangle as asked, before a frame is taken off, and a refusal comes
    // before anything is changed.
    if (!AcceptableBounds(asked)) return mgErrArg;
    int32 kind = 0, style = 0;
    Styles(vi, &kind, &style);
    // From here on the frame is gone: content is the window's inner rectangle for window bounds,
    // and the panel rectangle for panel bounds. The id still decides which conversion is due
    // below.
    const Rect content = id == kVIPropWindowBounds ? Framed(asked, style, -1) : asked;
    if (UHandle w = Window(vi)) {
        Rect wind = content;
        if (id == kVIPropPanelBounds) CalcVIWindBoundsFromPanel(kind, &content, &wind);
        WSize(reinterpret_cast<WindHandle>(w), &wind);
        return mgNoErr;
    }
    Rect panel = content;
    if (id == kVIPropWindowBounds) CalcVIPanelBoundsFromWinRect(nullptr, kind, &content, &panel);
    // The stored rectangle keeps its top left corner, so resizing does not scroll the panel.
    // Stored 10, 20, 310, 420 and a panel asked at 50, 60, 250, 360 give 10, 20, 210, 320, with
    // windowPos {50, 60}.
    Rect stored = FromStoredRect(ext->visRect);
    stored.bottom = int16(Pin16(int32(stored.top) + (int32(panel.bottom) - panel.top)));
    stored.right = int16(Pin16(int32(stored.left) + (int32(panel.right) - panel.left)));
    ext->visRect = ToStoredRect(stored);
    ext->windowPos[0] = panel.top;
    ext->windowPos[1] = panel.left;
    return mgNoErr;
}

// The origin is the top left corner of visRect, the same point the read of kVIPropOrigin returns.
// It is independent of windowPos, which says where the window stands.
MgErr SetOrigin(UHandle vi, const void *storage) {
    ObjHeapHdrExtension *ext = Ext(vi);
    if (!ext) return mgErrArg;
    const Point to = GetPoint(storage);
    const Rect panel = FromStoredRect(ext->visRect);
    // The move is taken as a distance in int32, so that the far corner can be tested before it is
    // narrowed. A panel 0, 0, 300, 400 sent to h 32600 would end at 33000, above 32767, and is
    // refused with nothing written.
    const int32 dh = int32(to.h) - panel.left, dv = int32(to.v) - panel.top;
    UHandle heap = VIGetPanelHeap(vi);
    if (Window(vi)) {
        ScrollPanel(reinterpret_cast<ObjHeap>(heap), dh, dv);
        return mgNoErr;
    }
    // Without a window the rectangle moves whole, or not at all.
    if (int32(panel.bottom) + dv > INT16_MAX || int32(panel.right) + dh > INT16_MAX) return mgErrArg;
    ext->visRect = ToStoredRect(Rect{int16(panel.top + dv), int16(panel.left + dh), int16(panel.bottom + dv),
                                     int16(panel.right + dh)});
    return mgNoErr;
}

// ---- Lists and measures ----

// The names of the VIs of a list that are no proxy callers.
MgErr PutVINames(void *storage, UHandle vi, bool callers) {
    // The result can be shorter than the caller or subVI count, because null entries and proxy
    // callers are left out without a gap.
    std::vector<std::string> names;
    const int32 n = callers ? VICallerCount(vi) : VISubVICount(vi);
    for (int32 i = 0; i < n; i++) {
        UHandle other = callers ? VICallerAt(vi, i) : VISubVIAt(vi, i);
        if (!other || VIGetKind(other) == kVIKindProxyCaller) continue;
        ConstPStr name = VIGetName(other);
        // Names are Pascal strings: the first byte is the length and the characters follow it, so
        // they are copied by count and not up to a terminator.
        names.emplace_back(reinterpret_cast<const char *>(name + 1), size_t(name[0]));
    }
    return PutStrings(storage, names);
}

// The handle size and the measured data of one data space.
uint32 DataSpaceBytes(UHandle dsh) {
    if (!dsh) return 0;
    const int32 size = DSGetHandleSize(dsh);
    const DataSpace *ds = reinterpret_cast<const DataSpace *>(*dsh);
    int32 bytes = 0;
    // A data space without a type map, or with an empty handle, adds its handle size alone, since
    // there is nothing to measure the data by.
    if (ds->typeMap && size > 0)
        CompleteDataSize(*dsh, size, ds->typeMap, 0, nullptr, &bytes);
    return uint32(size) + uint32(bytes);
}

// Follows the nextClone chain from the VI's own data space to its null end, so the figure covers
// the clones too. The sum is unsigned and wraps on overflow.
uint32 TotalDataSize(UHandle vi) {
    uint32 total = 0;
    for (UHandle dsh = VIGetOwnDS(vi); dsh; dsh = reinterpret_cast<DataSpace *>(*dsh)->nextClone)
        total += DataSpaceBytes(dsh);
    return total;
}

// "Connector Pane Data" from the VI's connector pane.
MgErr PutConPaneData(UHandle vi, void *storage) {
    // Turns the pane's type descriptor into the cluster described by gTDTable[130]: two int16
    // words, then an array with an element for each terminal holding its flags, its descriptor as
    // 16-bit words and its name.
    UHandle cptm = VIRec(vi)->connTypeMap.get();
    if (!cptm || AZGetHandleSize(cptm) < 8) return mgErrArg;
    const int32 paneSize = TDSize(*cptm);
    // TDSize comes from the data itself, so it is held against the handle before it serves as the
    // limit for the reads that follow.
    if (paneSize < 8 || paneSize > AZGetHandleSize(cptm) || TDTypeCode(*cptm) != tdConnPane) return mgErrArg;
    // The reads below go through this private copy, so cp stays valid whatever the handle
    // allocations in the loop do to the original block.
    std::vector<uint8> pane(*cptm, *cptm + paneSize);
    const uint8 *cp = pane.data();
    // The pane holds the terminal count at byte 4, a packed word at 6, one 16-bit flag word per
    // terminal from 8, and then the terminal descriptors. With 3 terminals the flags are at 8, 10
    // and 12 and the first descriptor is at 14.
    const int32 count = TDReadI16(cp, 4);
    const int32 paneWord = uint16(TDReadI16(cp, 6));
    if (count < 0 || 8 + 2 * count > paneSize) return mgErrArg;

    ConstTDPtr td = gTDTable[130];
    ConstTDPtr arrayTD = NthTDPtr(td, 2);
    ConstTDPtr eltTD = ArrayElement(arrayTD);
    ConstTDPtr wordsTD = NthTDPtr(eltTD, 1), nameTD = NthTDPtr(eltTD, 2);
    // The offsets inside an element come from the type table, so they follow the alignment rules
    // AlignDatum applies. The flags take the first 2 bytes, and the handle slot of the words takes
    // 4. Under 4-byte alignment the words sit at 4 and the name at 8.
    const int32 wordsOffset = AlignDatum(wordsTD, 2);
    const int32 nameOffset = AlignDatum(nameTD, wordsOffset + 4);
    const int32 eltSize = DataSize(eltTD);
    uint8 *out = static_cast<uint8 *>(storage);
    // A pane word of 133 gives resource 133 >> 3 = 16, plus 4800, so 4816, and permutation 133 & 3
    // = 1. Bit 2 enters neither value.
    const int16 resID = int16((paneWord >> 3) + 4800), permutation = int16(paneWord & 3);
    memcpy(out, &resID, 2);
    memcpy(out + 2, &permutation, 2);
    void *arraySlot = out + AlignDatum(arrayTD, 4);
    if (MgErr err = SetArraySizeFromTDPtr(eltTD, 1, arraySlot, count)) return err;
    // Sizing the array and setting its length are separate steps; the length word stands in the
    // first 4 bytes of the block, ahead of the elements.
    StoreI32(*LoadHandleSlot(arraySlot), count);
    int32 at = 8 + 2 * count;  // the first terminal
    for (int32 i = 0; i < count; i++) {
        if (at + 4 > paneSize) return mgErrArg;
        const int32 termSize = TDSize(cp + at);
        // A minimum of 4 makes the walk advance with each terminal, and the upper test keeps the
        // descriptor inside the copy. Both must hold before its words and name are read.
        if (termSize < 4 || at + termSize > paneSize) return mgErrArg;
        uint8 *elt = *LoadHandleSlot(arraySlot) + 4 + i * eltSize;
        const uint16 flags = uint16(TDReadI16(cp, 8 + 2 * i));
        memcpy(elt, &flags, 2);
        const int32 words = termSize / 2;
        if (MgErr err = SetArraySizeFromTDPtr(gTDTable[2], 1, elt + wordsOffset, words)) return err;
        // The element address is worked out again because the allocation just made may have moved
        // the array's block; the pointer from before the call must not be used for the slots.
        elt = *LoadHandleSlot(arraySlot) + 4 + i * eltSize;
        UHandle w = LoadHandleSlot(elt + wordsOffset);
        StoreI32(*w, words);
        for (int32 k = 0; k < words; k++) {
            const int16 word = TDReadI16(cp + at, 2 * k);
            memcpy(*w + 4 + 2 * k, &word, 2);
        }
        ConstPStr label = TDName(cp + at);
        if (MgErr err = PutPString(elt + nameOffset, label)) return err;
        at += termSize;
    }
    return mgNoErr;
}

}  // namespace

// Loads the panel if needed and then marks the hold twice: in the load flags of the VI and, under
// gVIRefMutex, in the flags of the reference. On failure neither mark is set. Calling it again for
// a held panel just sets the same bits.
MgErr VIRefHoldPanel(VIRefObj *viro) {
    UHandle vi = viro->vi;
    MgErr err = VIGetPanelHeap(vi) ? mgNoErr : LoadFPHeap(vi);
    // A load can report no error and still leave no panel; callers rely on success meaning that a
    // panel heap exists.
    if (!err && !VIGetPanelHeap(vi)) err = mgErrMemFull;
    if (err) return err;
    VISetLoadFlags(vi, VIGetLoadFlags(vi) | kVIRefFlagPanelHeld);
    ThMutexGuard guard(gVIRefMutex);
    viro->flags |= kVIRefHoldsPanel;
    return mgNoErr;
}

namespace {

// ---- One property ----

// The words of the VI record and its panel that the reads test, taken once
// for a run of gets and again after anything that may change them; the
// panel's root record only when a read asks for it.
struct VIFields {
    UHandle vi;
    VIRecord *rec;
    uint32 words[5];  // by BitSource - 1: flags, run flags, run-time window options, toolbar options, panel style
    // Kept apart from ext, because a null ext is a valid outcome of the read and must not cause
    // another try.
    bool panelRead;
    const ObjHeapHdrExtension *ext;
    // Fills words[4] as well as ext, so it has to run before a panel style bit is tested. Without
    // a panel the word is 0 and those bits read as clear.
    const ObjHeapHdrExtension *Panel() {
        if (!panelRead) {
            ext = Ext(vi);
            words[4] = ext ? uint16(int16(ext->panelStyle)) : 0;
            panelRead = true;
        }
        return ext;
    }
};

// The record is zeroed first, which leaves panelRead false and puts off the panel read. The 16-bit
// words go through uint16 so that a set top bit does not spread into the upper half.
VIFields FieldsOf(UHandle vi) {
    VIFields f{};
    f.vi = vi;
    f.rec = VIRec(vi);
    f.words[0] = VIGetFlags(vi);
    f.words[1] = VIGetExecFlags(vi);
    f.words[2] = uint16(int16(f.rec->windowKind));
    f.words[3] = uint16(int16(f.rec->hiddenButtons));
    return f;
}

// The properties that read one bit (or either of two) of a word: the word,
// the bits and whether the property is true when they are clear.
enum BitSource : uint8 { kNoBit = 0, kFlags, kRunFlags, kRunWindow, kToolBar, kPanelStyle };
// A mask of two bits is true when either is set; clear then inverts the answer for words that
// store the opposite of the property.
struct BitProp {
    BitSource source;
    uint32 mask;
    bool clear;
};
// Rows are found by position, id - 500, so the empty ones must stay: removing one would shift the
// properties after it. Their source is kNoBit, which sends the id on to the switch in GetVIProp.
// Row 8, for 508, reads 0x80 inverted: a set bit gives false, a clear bit true.
constexpr BitProp kBitProps[] = {
    {}, {}, {}, {}, {},                   // 500-504
    {kPanelStyle, 0x4, false},            // 505 title bar visible
    {kPanelStyle, 0x8, false},            // 506 closable
    {kPanelStyle, 0x30, false},           // 507 resizeable
    {kRunWindow, 0x80, true},             // 508 allow run-time pop-up
    {kRunWindow, 0x100, false},           // 509 highlight return button
    {kRunWindow, 0x40, false},            // 510 size to screen
    {kRunWindow, 0x20, false},            // 511 auto center
    {kRunWindow, 0x3, false},             // 512 show scroll bars
    {kRunWindow, 0x10, false},            // 513 show menu bar
    {kRunWindow, 0x8, false},             // 514 tool bar visible
    {kToolBar, 0x1, true},                // 515 show run button
    {kToolBar, 0x20, true},               // 516 show free run button
    {kToolBar, 0x80, true},               // 517 show abort button
    {kRunFlags, 0x200, false},            // 518 allow debugging
    {},                                   // 519
    {kPanelStyle, 0x1, false},            // 520 is dialog
    {kFlags, 0x400, false},               // 521 show front panel on load
    {kFlags, 0x8000, false},              // 522 show front panel on call
    {kFlags, 0x40, false},                // 523 close after call
    {kFlags, 0x4000, false},              // 524 run when opened
    {kFlags, 0x20, false},                // 525 is reentrant
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},  // 526-535
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},  // 536-545
    {}, {}, {}, {},                       // 546-549
    {kRunFlags, 0x20, false},             // 550 log at finish
    {kRunFlags, 0x8000, false},           // 551 print at finish
    {}, {}, {},                           // 552-554
    {kFlags, 0x1000, false},              // 555 suspend on call
    {}, {},                               // 556-557
    {kRunFlags, 0x80000, false},          // 558 edit mode on open
};

// Answers bit properties from the table and the rest from the switch. The fields in f must be
// current; the loop in ThisAppVIAttrVector sees to that.
MgErr GetVIProp(VIRefObj *viro, VIFields &f, int32 id, void *storage) {
    // An id below 500 wraps to a huge unsigned index, 499 to 0xFFFFFFFF, so the one upper test
    // covers both ends of the table.
    const uint32 index = uint32(id - 500);
    if (index < sizeof kBitProps / sizeof kBitProps[0] && kBitProps[index].source != kNoBit) {
        const BitProp &b = kBitProps[index];
        if (b.source == kPanelStyle) f.Panel();
        // Comparing the two truth values with != works as an exclusive or, which is how clear
        // flips the result.
        PutBool(storage, ((f.words[b.source - 1] & b.mask) != 0) != b.clear);
        return mgNoErr;
    }
    UHandle vi = viro->vi;
    VIRecord *rec = f.rec;
    const uint32 flags = f.words[0];
    switch (id) {
        case 500: return PutName(storage, VIGetName(vi));
        case 501: return PutPath(storage, VIGetPath(vi));
        case 502: return PutCountedText(storage, rec->description.get());
        case 504: {
            ThMutexGuard guard(gVIRefMutex);
            PutI32(storage, viro->reservation);
            return mgNoErr;
        }
        case 519: return mgNoErr;
        // The subroutine flag wins over the stored priority and gives 6. Otherwise 0 to 4 become 1
        // to 5, and a value outside that range gives 0.
        case 526: {
            const int32 priority = VIGetPriority(vi);
            PutI32(storage, Bit(flags, kVIFlagSubroutine) ? 6 : priority >= 0 && priority <= 4 ? priority + 1 : 0);
            return mgNoErr;
        }
        case 532: return PutCountedText(storage, rec->helpTag.get());
        case 533: return PutPath(storage, reinterpret_cast<FPath>(rec->helpPath.get()));
        case 534: PutBool(storage, Window(vi) != nullptr); return mgNoErr;
        case 535: {
            UHandle w = Window(vi);
            // The test of w comes first because a VI without a window would otherwise match when
            // there is no active document window either.
            PutBool(storage, w && reinterpret_cast<UHandle>(WActiveDocWind()) == w);
            return mgNoErr;
        }
        case kVIPropWindowBounds:
        case kVIPropPanelBounds:
            return GetBounds(vi, id, storage);
        case 537: case 538: PutI32(storage, 0); return mgNoErr;  // a run-time system modifies no VI
        case 540: {
            UHandle code = VIGetCode(vi);
            PutI32(storage, code ? AZGetHandleSize(code) : 0);
            return mgNoErr;
        }
        case 541: PutI32(storage, int32(TotalDataSize(vi))); return mgNoErr;
        case 542: {
            UHandle panel = VIGetPanelHeap(vi);
            PutI32(storage, panel ? AZGetHandleSize(panel) : 0);
            return mgNoErr;
        }
        case 543: PutI32(storage, 0); return mgNoErr;
        case 544: return PutVINames(storage, vi, true);
        case 545: return PutVINames(storage, vi, false);
        case 546: {
            ThMutexGuard guard(gVIRefMutex);
            StoreHandleSlot(storage, viro->callDS);
            return mgNoErr;
        }
        case 547: StoreHandleSlot(storage, rec->connTypeMap.get()); return mgNoErr;
        // The log path is taken from the record when the handle is large enough to hold a whole
        // VIDatalogRecord; otherwise a null path is passed on.
        case 549: {
            UHandle dl = rec->datalogRec.get();
            FPath path = dl && AZGetHandleSize(dl) >= int32(sizeof(VIDatalogRecord))
                             ? reinterpret_cast<FPath>(reinterpret_cast<VIDatalogRecord *>(*dl)->logPath.get())
                             : nullptr;
            return PutPath(storage, path);
        }
        case kVIPropOrigin: {
            const ObjHeapHdrExtension *ext = f.Panel();
            if (!ext) return mgErrArg;
            const Rect panel = FromStoredRect(ext->visRect);
            PutPoint(storage, Point{panel.top, panel.left});
            return mgNoErr;
        }
        case 553: {
            UHandle title = rec->customTitle.get();
            // The length byte must leave room for itself: a 6-byte handle admits titles of up to 5
            // characters. A title that fails the test is passed over for the VI's name, while one
            // of length 0 counts and is returned empty.
            if (title && AZGetHandleSize(title) >= 1 && (*title)[0] < AZGetHandleSize(title))
                return PutPString(storage, *title);
            return PutName(storage, VIGetName(vi));
        }
        case 554: PutI32(storage, int32(viro->cookie)); return mgNoErr;
        case 557: {
            const int32 state = VIExecState(vi);
            // The states 0 and 1 are compared as whole values before the active bit is looked at,
            // so the bit decides among the remaining states alone.
            PutI32(storage, state == 0 ? 0 : state == 1 ? 1 : (state & kVIStateBitActive) ? 2 : 3);
            return mgNoErr;
        }
        // The stored numbers 0 to 5 are reported as 1 to 6 and -1 as 7. Subroutines and other
        // numbers give 0.
        case 559: {
            const int32 system = VIGetPrefExecSystem(vi);
            PutI32(storage, Bit(flags, kVIFlagSubroutine) ? 0
                            : system >= 0 && system <= 5 ? system + 1
                            : system == -1             ? 7
                                                       : 0);
            return mgNoErr;
        }
        case 561: PutBool(storage, rec->customTitle.get() != nullptr); return mgNoErr;
        case 562: {
            const int32 kind = VIGetKind(vi);
            PutI32(storage, kind == kVIKindStandard ? 1 : kind == kVIKindCustomControl ? 2 : kind == kVIKindGlobal ? 3 : 0);
            return mgNoErr;
        }
        case 565: return PutConPaneData(vi, storage);
        // These ids are known but not served. They get their own error, without the log line that
        // a bad selector writes.
        case 503: case 548: case 563: case 564: case 566: case 567:
            return kVIErrUnsupported;
        default:  // 527-531, 539, 560 and numbers outside the table
            DBPrintf("ThisApp_GetAttribute: bad selector: %ld", long(id));
            return kVIErrBadSelector;
    }
}

// Sets the property; remote for a caller of another program.
MgErr SetVIProp(VIRefObj *viro, int32 id, const void *storage, bool remote) {
    UHandle vi = viro->vi;
    switch (id) {
        case 504: return ChangeVIRefReservation(viro, GetI32(storage));
        case 534:
            // Opening takes the hold first, since the panel must be loaded before it can be shown.
            // For closing, the remote test comes before anything is closed, so a refused caller
            // leaves the window as it was.
            if (GetBool(storage)) {
                // The reference holds the panel it opens.
                if (MgErr err = VIRefHoldPanel(viro)) return err;
                return ZoomOpenFrontPanel(0, vi) ? mgNoErr : mgErrArg;
            }
            // The purge that follows ends the program when no panel window
            // is left, which another program may not do: it may not quit
            // this one either.
            if (remote && !PanelOpenBesides(vi)) return kVIErrAccessDenied;
            if (Window(vi)) CloseFrontPanel(vi, 0);
            // The purge is posted even if there was no window to close.
            PostPurgeTSEvt();
            return mgNoErr;
        case 535:
            // Setting this to false does nothing and still succeeds, as does setting it to true
            // when the VI has no window.
            if (GetBool(storage))
                if (UHandle w = Window(vi)) WBringToFront(reinterpret_cast<WindHandle>(w));
            return mgNoErr;
        case kVIPropWindowBounds:
        case kVIPropPanelBounds:
            return SetBounds(vi, id, storage);
        case kVIPropOrigin: return SetOrigin(vi, storage);
        case 553: {
            const std::string title = GetString(storage);
            uint8 p[256];
            // The Pascal length is a single byte, so longer titles are cut to 255 bytes; with the
            // length byte that fills p exactly.
            p[0] = uint8(title.size() > 255 ? 255 : title.size());
            memcpy(p + 1, title.data(), p[0]);
            int32 changed = 0;
            return ChangeInstrumentTitle(vi, p, &changed);
        }
        case 561: {
            int32 changed = 0;
            // True makes the VI's own name the title, and false passes null in place of a title.
            // The read of 561 looks at whether a title handle exists.
            return ChangeInstrumentTitle(vi, GetBool(storage) ? VIGetName(vi) : nullptr, &changed);
        }
        case 501: case 537: case 538: case 539: case 540: case 541: case 542: case 543: case 544:
        case 545: case 546: case 557: case 560: case 562: case 564: case 565:
            return kVIErrReadOnly;
        // Many of these can be read, such as the name (500) and the table's bit properties; the
        // error concerns setting them here.
        case 500: case 502: case 503: case 505: case 506: case 507: case 508: case 509: case 510:
        case 511: case 512: case 513: case 514: case 515: case 516: case 517: case 518: case 520:
        case 521: case 522: case 523: case 524: case 525: case 526: case 527: case 528: case 529:
        case 530: case 531: case 532: case 533: case 554: case 555: case 558: case 563: case 567:
            return kVIErrUnsupported;
        default:  // 519, 547-551, 559, 566 and numbers outside the table
            DBPrintf("ThisApp_SetAttribute: bad selector: %ld", long(id));
            return kVIErrBadSelector;
    }
}

// Whether the set entries of the vector need a reservation the reference
// lacks; its error, else 0.
MgErr SetsNeedReservation(VIRefObj *viro, int32 count, const AttrVectorEntry *vector) {
    // Runs over the vector before an entry is carried out, so a missing reservation refuses the
    // whole call and no earlier set has taken effect. Mode 0 marks a set. One set whose row is
    // missing or lacks kQBFlagNoReservation is enough to require the reservation.
    bool sets = false, needs = false;
    for (int32 i = 0; i < count; i++) {
        if (vector[i].mode != 0) continue;
        sets = true;
        const QBPropRow *row = QBPropRowOf(kQBClassVI, vector[i].id);
        if (!row || !(row->flags & kQBFlagNoReservation)) needs = true;
    }
    if (!sets || !needs) return mgNoErr;
    ThMutexGuard guard(gVIRefMutex);
    // The two refusals differ: no reservation at all, or one made for calling, which is reported
    // as not idle. Other reservation values pass.
    if (viro->reservation == kVIRefNoReservation) return kVIErrNeedsReservation;
    if (viro->reservation == kVIRefReservedForCalling) return kVIErrNotIdle;
    return mgNoErr;
}

}  // namespace

// Runs the entries in order and stops at the first that fails, without undoing those before it.
// The return value reports a refusal of the whole vector; an entry's failure goes to entryErr with
// its 1-based position, while the function returns mgNoErr. If the second of three entries fails,
// position is 2 and the third is not run.
MgErr ThisAppVIAttrVector(AppOpArgs &a) {
    VIRefObj *viro = a.viro;
    UHandle vi = viro->vi;
    *a.entryErr = 0;
    *a.position = 0;
    if (VIRef current = VICurrentRef(vi))
        DBPrintf("YIKES!!! ThisApp_VIAttrVector: already has curRef set to 0x%08lx!!!", long(current));
    // The reference stays current for the length of the call and is cleared on both ways out. A
    // reference found already set is logged and overwritten, not put back later.
    VISetCurrentRef(vi, viro->cookie);
    // A missing vector is handled as an empty one, which succeeds with position 1.
    if (a.count > 0 && !a.vector) a.count = 0;
    if (MgErr err = SetsNeedReservation(viro, a.count, a.vector)) {
        VISetCurrentRef(vi, 0);
        return err;
    }
    // Kept to tell at the end whether the server mark was already there before this call.
    const uint32 before = VIGetLoadFlags(vi);
    if (!(viro->flags & kVIRefOptNoServerMark)) VISetLoadFlags(vi, before | kVIRefFlagServerOp);
    const bool remote = IsRemoteCall(viro->app, a.flags);
    const int32 kind = VIGetKind(vi);
    // One past the last entry means that the vector ran to its end; a failure replaces it.
    int32 stopped = a.count + 1;
    MgErr entryErr = mgNoErr;
    VIFields fields{};
    bool stale = true;
    for (int32 i = 0; i < a.count; i++) {
        AttrVectorEntry &e = a.vector[i];
        // An entry without storage is passed over with no error, but it still counts in the
        // positions.
        if (!e.storage) continue;
        const QBPropRow *row = QBPropRowOf(kQBClassVI, e.id);
        const int32 flags = row ? row->flags : 0;
        MgErr err = mgNoErr;
        // The refusals come before the panel is held, so an entry the caller may not use does not
        // load a panel. A property without a row has flags 0: it is refused for custom controls
        // and globals, and for other kinds the switches decide.
        if (remote && (flags & kQBFlagRemoteRefused)) {
            err = kVIErrAccessDenied;
        } else if ((kind == kVIKindCustomControl && !(flags & kQBFlagControlVI)) ||
                   (kind == kVIKindGlobal && !(flags & kQBFlagGlobalVI))) {
            err = kVIErrWrongVIType;
        } else {
            if (flags & kQBFlagNeedsPanel) {
                // Tested before the hold, because holding may load the panel and fields read
                // earlier could have recorded that there was none.
                stale = stale || !VIGetPanelHeap(vi);
                err = VIRefHoldPanel(viro);
            }
            if (!err && e.mode == 0) {
                err = SetVIProp(viro, e.id, e.storage, remote);
                // A set may change words the cached fields hold, so the next get reads them
                // afresh. In the run get, get, set, get the fields are taken twice.
                stale = true;
            } else if (!err) {
                if (stale) fields = FieldsOf(vi);
                stale = false;
                err = GetVIProp(viro, fields, e.id, e.storage);
            }
        }
        if (err) {
            stopped = i + 1;
            entryErr = err;
            break;
        }
    }
    // The mark is removed if it was absent at the start, so an operation already under way keeps
    // its own. The flags are read again and not restored from before, which would lose the panel
    // hold that VIRefHoldPanel may have added.
    if (!(before & kVIRefFlagServerOp)) VISetLoadFlags(vi, VIGetLoadFlags(vi) & ~kVIRefFlagServerOp);
    VISetCurrentRef(vi, 0);
    *a.position = stopped;
    *a.entryErr = entryErr;
    return mgNoErr;
}
