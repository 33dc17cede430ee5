// The property handlers of Booleans, strings, paths and tags, pictures and
// arrays.
#include <cstring>
#include <string>
#include <vector>

#include "controls/attr_internal.h"
#include "exec/transfer.h"
#include "objects/objsupport.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "controls/displayval.h"
#include "controls/ownership.h"
#include "controls/paneldraw.h"
#include "controls/structmouse.h"
#include "exec/panelrecords.h"
#include "graphics/image.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/move.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "platform/qbdebug.h"
#include "platform/qbstring.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "windows/keys.h"

namespace {

// Carries out the property reads and writes of five control classes. Each exported handler at the
// end maps the block's index to a routine, and runs of three indices become a selector for a pair
// or one of its halves. Size and text colour go on to the shared part routines; the rest is worked
// out here on label lists, button frames, text records, picture data and array records. Writes
// generally fetch and check the value first, compare it with the present state, and redraw only
// after a difference. Zero is returned for no change and for a refusal, the latter being marked in
// the block's err.
constexpr const char *kDBSource = "attribut";
constexpr int32 kBoolStates = 4;
// Serves both as the largest number of cells that can be asked for and as the furthest coordinate
// a frame edge may be grown to.
constexpr int32 kCellLimit = 16000;

// Reports the index and returns 0, so an unknown property changes nothing. The line passed in must
// hold exactly one %ld.
int32 BadIndex(const char *line, int32 index) {
    DBPrintf(line, long(index));
    DBAssert(kDBSource, __LINE__, "a property index outside its handler's cluster");
    return 0;
}

// Works on the first part with this ID; the selector goes through unchanged.
int32 PartSize(ObjHeap heap, int32 control, int32 partID, AttrParams *p, int32 selector) {
    return p->read ? ReadPartSize(heap, control, partID, 0, selector, p) : WritePartSize(heap, control, partID, selector, p);
}

int32 TextColors(ObjHeap heap, int32 control, int32 partID, AttrParams *p, int32 selector) {
    return p->read ? ReadTextColors(heap, control, partID, 0, selector, p)
                   : WriteTextColors(heap, control, partID, 0, selector, p);
}

// ---- Booleans ----

CPStrHandle TextList(ObjHeap heap, int32 label) {
    // The label keeps its state texts in a handle slot at a fixed offset in its record. The result
    // can be null, which the helpers below accept.
    return reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(heap, label, kMultiLabelListAt).get());
}

// The entries are Pascal strings: byte 0 is the length and the text starts at byte 1. A missing
// list or entry gives an empty string.
std::string TextAt(CPStrHandle list, int32 i) {
    PStr s = list ? CPStrIndex(list, i) : nullptr;
    return s ? std::string(reinterpret_cast<const char *>(s + 1), s[0]) : std::string();
}

// The count sits in the first four bytes of the list. A list that is null, empty or shorter than
// that counts as 0, as does a negative count, so loops over it do not run.
int32 ListCountOf(CPStrHandle list) {
    if (!list || !*list || AZGetHandleSize(reinterpret_cast<UHandle>(list)) < 4) return 0;
    int32 n = 0;
    std::memcpy(&n, *list, 4);
    return n < 0 ? 0 : n;
}

// Reads out the whole list of state texts, or spreads the given strings over the four states. An
// empty array, or a control without the text part, leaves the texts alone.
int32 BoolTexts(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 text = FindPart(heap, control, kPartBoolText, 0);
    const AttrValue v = AttrValueOf(p);
    if (p->read) {
        if (!text) return 0;
        CPStrHandle list = TextList(heap, text);
        std::vector<std::string> strings;
        for (int32 i = 0; i < ListCountOf(list); i++) strings.push_back(TextAt(list, i));
        return AttrPutStrings(p, v, strings);
    }
    std::vector<std::string> given;
    if (!AttrGetStrings(p, v, &given) || !text || given.empty()) return 0;
    std::string states[kBoolStates];
    bool set[kBoolStates] = {};
    if (given.size() == 1) {
        for (int32 s = 0; s < kBoolStates; s++) states[s] = given[0], set[s] = true;
    } else if (given.size() == 2) {
        // Two strings alternate by the low bit of the state: with OFF and ON, states 0 and 2 get
        // OFF and states 1 and 3 get ON.
        for (int32 s = 0; s < kBoolStates; s++) states[s] = given[size_t(s & 1)], set[s] = true;
    } else {
        // Three strings set states 0 to 2 and leave state 3 as it is; strings beyond the fourth
        // are ignored.
        for (int32 s = 0; s < kBoolStates && s < int32(given.size()); s++) states[s] = given[size_t(s)], set[s] = true;
    }
    bool changed = false;
    for (int32 s = 0; s < kBoolStates; s++) {
        if (!set[s]) continue;
        // The list and its count are read again on each pass, because the insertion below
        // lengthens the list.
        CPStrHandle list = TextList(heap, text);
        if (!list) return kReplyMemFull;
        const int32 count = ListCountOf(list);
        if (s < count && TextAt(list, s) == states[s]) continue;
        uint8 pstr[256];
        // A Pascal string's length is a single byte, so longer text is cut to 255 bytes.
        const size_t n = states[s].size() > 255 ? 255 : states[s].size();
        pstr[0] = uint8(n);
        std::memcpy(pstr + 1, states[s].data(), n);
        // States past the end are appended. The states run upward, so on a list of two entries
        // state 2 is inserted at 2 and state 3 then at 3, each landing at its own index.
        const MgErr err = s < count ? CPStrReplace(list, pstr, s) : CPStrInsert(list, pstr, count);
        if (err != mgNoErr) return kReplyMemFull;
        changed = true;
    }
    if (!changed) return 0;
    SetObjFlag(heap, text, kFPObjRedoOverlap);
    AttrInval(heap, text);
    // Changing the list does not change what the label shows, so the entry for its current state
    // is put into the label again and the label is then resized.
    MLabelReplaceText(heap, text, ObjField<be32>(heap, text, kMultiLabelCurrentAt));
    oSize(heap, text, nullptr, 0);
    AttrInval(heap, text);
    p->partID = kPartBoolText;
    p->partOrd = 0;
    return 0x30080;
}

// The colour pairs of a Boolean's button: one per state of a multi-image
// button, else the cosmetic's own pair.
struct ButtonColors {
    int32 button = 0;
    bool multi = false;
    int32 states = 0;
};
// Without a button part, button and states are both 0, and StateColors gives up on that.
ButtonColors ButtonOf(ObjHeap heap, int32 control) {
    ButtonColors b;
    b.button = FindPart(heap, control, kPartBoolImage, 0);
    if (!b.button) return b;
    b.multi = ObjDpID(heap, b.button) == kClassBigMultiCosmetic;
    // A multi-image button has as many states as it has frame records; a plain one has a single
    // pair.
    b.states = b.multi ? ObjRecordCount(heap, b.button, kMultiCosmCountAt, kMultiCosmFramesAt, kBigFrameSize) : 1;
    return b;
}
// Computes the frame's place from the button's offset without a range check: i must be below the
// states count from ButtonOf. The pointer leads into the heap, so it is fetched anew for each use.
BigMultiFrame *Frame(ObjHeap heap, int32 button, int32 i) {
    return ObjAt<BigMultiFrame>(heap, button + kMultiCosmFramesAt + i * kBigFrameSize);
}

// The value is an array of clusters of two colours, foreground first. Its type is checked before
// the button is looked at, so a wrong type is refused in either case.
int32 StateColors(ObjHeap heap, int32 control, AttrParams *p) {
    const ButtonColors b = ButtonOf(heap, control);
    const AttrValue v = AttrValueOf(p);
    AttrArray a;
    if (!AttrArrayOf(p, v, tdCluster, 2, &a) || !b.button) return 0;
    CosmeticRec *head = ObjAt<CosmeticRec>(heap, b.button);
    if (p->read) {
        // The array gets one element per state before it is filled. Running out of memory is the
        // one failure passed back as a return code here.
        if (int32 r = AttrArrayResize(v, &a, b.states)) return r;
        for (int32 i = 0; i < b.states && i < kBoolStates; i++) {
            const uint32 fore = uint32(int32(b.multi ? Frame(heap, b.button, i)->fore : ObjAt<CosmeticRec>(heap, b.button)->fore));
            const uint32 back = uint32(int32(b.multi ? Frame(heap, b.button, i)->back : ObjAt<CosmeticRec>(heap, b.button)->back));
            AttrValue e = AttrArrayValue(v, a, i), f, g;
            AttrElement(p, e, 0, &f);
            AttrElement(p, e, 1, &g);
            AttrPutU32(p, f, fore);
            AttrPutU32(p, g, back);
        }
        (void)head;
        return 0;
    }
    // The pairs are collected in full before the first one is stored, so a bad element in the
    // middle refuses the write without leaving some states recoloured.
    std::vector<uint32> pairs;
    for (int32 i = 0; i < a.count; i++) {
        AttrValue e = AttrArrayValue(v, a, i), f, g;
        uint32 fore = 0, back = 0;
        if (!AttrElement(p, e, 0, &f) || !AttrElement(p, e, 1, &g) || !AttrGetU32(p, f, &fore) ||
            !AttrGetU32(p, g, &back))
            return 0;
        pairs.push_back(fore);
        pairs.push_back(back);
    }
    const int32 n = a.count;
    if (!n) return 0;
    bool changed = false, transparent = false;
    // Stores one pair if it differs and notes whether transparency is involved. Old and new
    // colours are both tested, since losing transparency matters as much as gaining it.
    auto store = [&](be32 &fore, be32 &back, uint32 f, uint32 g) {
        if (uint32(int32(fore)) == f && uint32(int32(back)) == g) return;
        if (uint32(int32(fore)) == kTransparentColor || uint32(int32(back)) == kTransparentColor ||
            f == kTransparentColor || g == kTransparentColor)
            transparent = true;
        fore = int32(f);
        back = int32(g);
        changed = true;
    };
    auto valid = [](uint32 f, uint32 g) { return f <= kTransparentColor && g <= kTransparentColor; };
    // A plain button has one pair to set; further pairs are ignored.
    if (!b.multi) {
        CosmeticRec *c = ObjAt<CosmeticRec>(heap, b.button);
        store(c->fore, c->back, pairs[0], pairs[1]);
    } else {
        const int32 c = b.states;
        // One pair colours each state. Two pairs on a four-state button alternate, so states 0 and
        // 2 take pair 0 and states 1 and 3 take pair 1. Otherwise pairs go by position: three
        // pairs on four states leave state 3 unchanged.
        const int32 m = n < c ? n : c;
        for (int32 s = 0; s < c; s++) {
            int32 from = -1;
            if (m == 1) from = 0;
            else if (m == 2 && c == kBoolStates) from = s & 1;
            else if (s < m) from = s;
            if (from < 0) continue;
            const uint32 f = pairs[size_t(2 * from)], g = pairs[size_t(2 * from + 1)];
            // One colour out of range skips the whole pair for this state; the other states are
            // still handled.
            if (!valid(f, g)) continue;
            BigMultiFrame *frame = Frame(heap, b.button, s);
            store(frame->fore, frame->back, f, g);
            // The button's own record repeats the colours of the state being shown, so it has to
            // follow when that state's frame changes.
            if (s == int32(ObjAt<MultiCosmRec>(heap, b.button)->current)) {
                CosmeticRec *h = ObjAt<CosmeticRec>(heap, b.button);
                h->fore = int32(f);
                h->back = int32(g);
            }
        }
    }
    if (!changed) return 0;
    // A change into or out of transparency also marks the panel root and has the button's drawing
    // mode worked out again before the redraw.
    if (transparent) {
        SetObjFlag(heap, PanelRoot(heap), kFPRootTransparentNew);
        CalcImmDraw(heap, b.button);
    }
    AttrInval(heap, b.button);
    return 0x20100;
}

// ---- Strings, paths and tags ----

constexpr uint32 kTextShowsCodes = 0x1000000;   // the text part shows backslash codes
constexpr uint32 kTextPartFlag400000 = 0x400000;
// kModeStyles is the password and hex bits together, so masking with it yields 0 for a text that
// is in neither style.
constexpr int32 kModePassword = 0x20000, kModeHex = 0x40000, kModeStyles = 0x60000;
// kModeKind covers the low four bits, which DisplayStyle rewrites to 1 or 4 when it changes the
// style.
constexpr int32 kModeVScroll = 0x1000, kModeKind = 0xF;

// Hands back both the text part and its text record. A non-null record implies a non-zero part,
// which lets the callers test the record alone before they use the part.
TH TextOf(ObjHeap heap, int32 control, int32 *part) {
    *part = FindPart(heap, control, kPartText, 0);
    return *part ? LabelText(heap, *part) : nullptr;
}

// Without a text record the top line reads as 0. A write that does not scroll the text returns 0
// and redraws nothing.
int32 TopLine(ObjHeap heap, int32 control, AttrParams *p) {
    int32 part = 0;
    TH t = TextOf(heap, control, &part);
    const AttrValue v = AttrValueOf(p);
    if (p->read) {
        int32 line = 0;
        if (t) TGetTopLine(t, &line);
        return AttrPutI32(p, v, line), 0;
    }
    int32 line = 0;
    if (!AttrGetI32(p, v, &line) || !t) return 0;
    if (!TScrollLineTo(t, line, 1, 0)) return 0;
    oInvalidate(heap, part, 1);
    return 0x30000;
}

// The wanted pair starts out as the present selection, because the has flags are not looked at
// here and both halves go to TSelectText.
int32 Selection(ObjHeap heap, int32 control, AttrParams *p, int32 selector) {
    int32 part = 0;
    TH t = TextOf(heap, control, &part);
    int32 start = 0, end = 0;
    if (t) TGetSelection(t, &start, &end);
    if (p->read) {
        const int64_t sel[2] = {start, end};
        AttrPutPair(p, selector, tdUInt32, sel);
        return 0;
    }
    int64_t want[2] = {start, end};
    bool has[2];
    if (!AttrGetPair(p, selector, tdInt32, want, has) || !t) return 0;
    if (want[0] == start && want[1] == end) return 0;
    TSelectText(t, int32(want[0]), int32(want[1]));
    // The selection is read back, since the text record decides what it really became. If it ended
    // up where it was, there is nothing to redraw.
    int32 s2 = 0, e2 = 0;
    TGetSelection(t, &s2, &e2);
    if (s2 == start && e2 == end) return 0;
    oInvalidate(heap, part, 1);
    return 0x30000;
}

// The style is spread over two places: a flag on the text part for backslash codes, and mode bits
// in the text record for password and hex. Each case therefore works out a new value for both.
int32 DisplayStyle(ObjHeap heap, int32 control, AttrParams *p) {
    int32 part = 0;
    TH t = TextOf(heap, control, &part);
    const AttrValue v = AttrValueOf(p);
    const uint32 flags = part ? uint32(ObjAt(heap, part)->flags) : 0;
    const int32 mode = t ? TGetMode(t) : 0;
    if (p->read) {
        // The codes flag is tested first, then password, then hex; with none of them set the style
        // is 0.
        const uint32 style = (flags & kTextShowsCodes) ? 1 : (mode & kModePassword) ? 2 : (mode & kModeHex) ? 3 : 0;
        return AttrPutU32(p, v, style), 0;
    }
    uint32 want = 0;
    // A style above 3 is ignored without setting err.
    if (!AttrGetU32(p, v, &want) || !t || want > 3) return 0;
    const int32 styles = mode & kModeStyles;
    bool change = false;
    int32 newMode = mode;
    uint32 newFlags = flags;
    // Each case removes the marks of the other styles before adding its own. From hex, mode
    // 0x40004, style 2 clears 0x40000 and the low four bits, then adds 0x20000 and 4, giving
    // 0x20004.
    switch (want) {
        case 0:
            change = styles || (flags & kTextShowsCodes);
            newMode = (mode & ~(kModeStyles | kModeKind)) | 4;
            newFlags &= ~kTextShowsCodes;
            break;
        case 1:
            change = styles || !(flags & kTextShowsCodes);
            newMode = (mode & ~(kModeStyles | kModeKind)) | 1;
            newFlags = (newFlags | kTextShowsCodes) & ~kTextPartFlag400000;
            break;
        case 2:
            change = styles != kModePassword || (flags & kTextShowsCodes);
            newMode = (mode & ~(kModeHex | kModeKind)) | kModePassword | 4;
            newFlags &= ~kTextShowsCodes;
            break;
        default:
            change = styles != kModeHex || (flags & kTextShowsCodes);
            newMode = (mode & ~(kModePassword | kModeKind)) | kModeHex | 4;
            newFlags &= ~(kTextShowsCodes | kTextPartFlag400000);
            break;
    }
    if (!change) return 0;
    // While the string is being edited its text record is the panel's
    // installed one, which the change must not pull from under the edit.
    if (PanelExt(heap)->installedText.get() == reinterpret_cast<UHandle>(t)) return 0;
    ObjAt(heap, part)->flags = newFlags;
    TSetMode(t, newMode, 0);
    AttrInval(heap, part);
    return 0x30000;
}

int32 Scrollbar(ObjHeap heap, int32 control, AttrParams *p) {
    int32 part = 0;
    TH t = TextOf(heap, control, &part);
    const AttrValue v = AttrValueOf(p);
    const int32 mode = t ? TGetMode(t) : 0;
    if (p->read) return AttrPutBool(p, v, (mode & kModeVScroll) != 0), 0;
    bool want = false;
    if (!AttrGetBool(p, v, &want) || !t || want == ((mode & kModeVScroll) != 0)) return 0;
    // Flipping the bit is enough, because a wish equal to the present state has already returned.
    TSetMode(t, mode ^ kModeVScroll, 0);
    AttrInval(heap, part);
    return 0x30000;
}

// The properties strings, paths and tags share, by their common index.
int32 TextProperty(ObjHeap heap, int32 control, AttrParams *p, int32 i) {
    // The callers let through only 0 to 6: 0 to 2 are the size, 3 the top line, and 4 to 6 become
    // selectors 0 to 2 of the selection.
    if (i <= 2) return PartSize(heap, control, kPartText, p, i);
    if (i == 3) return TopLine(heap, control, p);
    return Selection(heap, control, p, i - 4);
}

// ---- Pictures ----

constexpr uint32 kPictEraseFirst = 0x20000;

// The field is zeroed after the release, so a second call finds no image and does not release it
// twice.
void ReleasePictImage(ObjHeap heap, int32 pict) {
    const int32 image = ObjField<be32>(heap, pict, kPictImageAt);
    if (image) IRelease(image);
    ObjField<be32>(heap, pict, kPictImageAt) = 0;
}

// The values 0 and 2 are lasting states held in one flag. The value 1 is a one-time action that
// empties the picture's data, so it is not stored and does not read back.
int32 EraseMode(ObjHeap heap, int32 pict, AttrParams *p) {
    const AttrValue v = AttrValueOf(p);
    const bool eraseFirst = (ObjAt(heap, pict)->flags & kPictEraseFirst) != 0;
    if (p->read) return AttrPutNum(p, v, tdUInt8, eraseFirst ? "\x02" : "\x00"), 0;
    int32 want = 0;
    if (!AttrGetI32(p, v, &want)) return 0;
    if (want == 1) {
        // Without a data slot or a loaded handle there is nothing to empty, but the image is still
        // released and the picture redrawn below.
        if (void *slot = oDataPtr(heap, pict, 0, 0, nullptr))
            if (LoadHandleSlot(slot)) LStrResize(slot, 0);
    } else if ((want == 2 && !eraseFirst) || (want == 0 && eraseFirst)) {
        ObjAt(heap, pict)->flags = ObjAt(heap, pict)->flags ^ kPictEraseFirst;
    } else {
        // Reached when the wanted state is already set or the number is above 2 or negative; the
        // image is kept.
        return 0;
    }
    ReleasePictImage(heap, pict);
    oInvalidate(heap, pict, 1);
    return 0x30000;
}

// The last mouse event in this picture: h and v in its drawing area, the
// four modifier Booleans.
void PictMouse(ObjHeap heap, int32 pict, int32 out[6]) {
    // The position is made relative to the content area: a click at h 130 with the area's left
    // edge at 100 gives 30.
    const LastPictMouse &m = gLastPictMouse;
    const int32 area = FindPart(heap, pict, kPartContent, 0);
    // The last event is shared by all pictures, so it counts only if both heap and object match.
    // Otherwise the point reads as -1, -1 and the modifiers as off.
    if (!m.valid || m.heap != heap || m.object != pict) {
        out[0] = out[1] = -1;
        out[2] = out[3] = out[4] = out[5] = 0;
        return;
    }
    const Rect r = area ? ObjBounds(heap, area) : Rect{};
    out[0] = m.where.h - r.left;
    out[1] = m.where.v - r.top;
    out[2] = (m.modifiers & 0x40) != 0;
    out[3] = (m.modifiers & 0x2) != 0;
    out[4] = (m.modifiers & 0x20) != 0;
    out[5] = (m.modifiers & 0x1) != 0;
}

// Index 4 the Mouse cluster, 5 its point, 6 h, 7 v, 8 the modifiers
// cluster, 9..12 the four Booleans. Read only: a write of the whole
// cluster is ignored, a write of one of its parts refused.
int32 Mouse(ObjHeap heap, int32 pict, AttrParams *p, int32 i) {
    if (!p->read) return i == 4 ? 0 : AttrRefuse(p);
    int32 m[6];
    PictMouse(heap, pict, m);
    const AttrValue v = AttrValueOf(p);
    // Both coordinates are located before either is written, so a cluster that is too short gets
    // neither.
    auto putPoint = [&](const AttrValue &at) {
        AttrValue h, w;
        if (AttrElement(p, at, 0, &h) && AttrElement(p, at, 1, &w)) AttrPutI32(p, h, m[0]), AttrPutI32(p, w, m[1]);
    };
    auto putMods = [&](const AttrValue &at) {
        for (int32 k = 0; k < 4; k++) {
            AttrValue b;
            if (!AttrElement(p, at, k, &b)) return;
            AttrPutBool(p, b, m[2 + k] != 0);
        }
    };
    switch (i) {
        case 4: {
            // The two inner clusters are likewise both located before anything is put into them.
            AttrValue point, mods;
            if (AttrElement(p, v, 0, &point) && AttrElement(p, v, 1, &mods)) putPoint(point), putMods(mods);
            break;
        }
        case 5: putPoint(v); break;
        case 6: AttrPutI32(p, v, m[0]); break;
        case 7: AttrPutI32(p, v, m[1]); break;
        case 8: putMods(v); break;
        // Indices 9 to 12 select entries 2 to 5 of m: index 11 reads m[4].
        default: AttrPutBool(p, v, m[2 + (i - 9)] != 0); break;
    }
    return 0;
}

// ---- Arrays ----

int32 ArrayDimsOf(ObjHeap heap, int32 array) {
    // Returns 0 when the type is unknown or is not an array; type definitions are looked through
    // first.
    const ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, array)->typeID);
    const ConstTDPtr a = td ? SkipTypeDefPtr(td) : nullptr;
    return a && TDTypeCode(a) == tdArray ? ArrayDims(a) : 0;
}

// Enters the text being edited only when it belongs to this array; an edit elsewhere in the panel
// goes on undisturbed.
void CommitEditInside(ObjHeap heap, int32 array) {
    const int32 installed = InstalledTextObj(heap);
    if (installed && IsObjectOwner(heap, array, installed)) EnterText(heap);
}

// Whole cells of size cell that a growth of cells * cell keeps between
// -16000 and 16000 for the edges lo and hi.
int32 FittingCells(int32 cells, int32 cell, int32 lo, int32 hi) {
    // Cells without a size cannot be fitted, so none are added. Example for growth: 5 cells of
    // 4000 from an edge at 2000 would reach 22000, 4 would reach 18000, and 3 reach 14000, so 3 is
    // returned.
    if (cell <= 0) return 0;
    while (cells > 0 && hi + cells * cell > kCellLimit) cells--;
    while (cells < 0 && lo + cells * cell < -kCellLimit) cells++;
    return cells;
}

// Changes how many cells are shown by resizing the frame in whole cells. Only one axis is asked
// for per call, so the other delta starts at 0.
int32 VisibleCells(ObjHeap heap, int32 array, AttrParams *p, bool columns) {
    ArrayRec *a = ObjAt<ArrayRec>(heap, array);
    // The record holds zero-based last positions: a lastRow of 2 means three rows are shown.
    const int32 rows = int16(a->lastRow) + 1, cols = int16(a->lastColumn) + 1;
    const AttrValue v = AttrValueOf(p);
    if (p->read) return AttrPutU32(p, v, uint32(columns ? cols : rows)), 0;
    int32 want = 0;
    if (!AttrGetI32(p, v, &want)) return 0;
    // At least one cell stays visible: 0 and negative counts become 1.
    want = want < 1 ? 1 : want > kCellLimit ? kCellLimit : want;
    int32 dRows = columns ? 0 : want - rows, dCols = columns ? want - cols : 0;
    if (ArrayDimsOf(heap, array) == 1) {
        // One axis of cells: only its count applies.
        if (rows > cols && columns) dCols = 0;
        // A one-dimensional array showing 1 row and 4 columns ignores a row count. At 1 by 1
        // neither test holds, so either count is accepted and decides the direction.
        if (cols > rows && !columns) dRows = 0;
    }
    if (!dRows && !dCols) return 0;
    // Text being edited in a cell is entered before the cells are rearranged.
    CommitEditInside(heap, array);
    const int32 element = ObjAt<ArrayRec>(heap, array)->element;
    const int32 frame = FindPart(heap, array, kPartFrame, 0);
    if (!element || !frame) return 0;
    Rect cell = ObjBounds(heap, element);
    // Framed cells take one more pixel on each side, so a 20 wide element makes a step of 22.
    // Leaving this out would make the frame drift from the cells.
    if (ObjAt(heap, array)->flags & kArrayCellsFramed) cell = Rect{int16(cell.top - 1), int16(cell.left - 1), int16(cell.bottom + 1), int16(cell.right + 1)};
    const int32 cw = cell.right - cell.left, ch = cell.bottom - cell.top;
    const Rect f = ObjBounds(heap, frame);
    // The old frame is recorded in the shared global before anything changes.
    gOldPartRect = f;
    const int32 addCols = FittingCells(dCols, cw, f.left, f.right);
    const int32 addRows = FittingCells(dRows, ch, f.top, f.bottom);
    if (!addCols && !addRows) return 0;
    AttrInval(heap, array);
    // The record is fetched again after the calls above instead of reusing the pointer from the
    // start.
    a = ObjAt<ArrayRec>(heap, array);
    a->lastColumn = int16(int16(a->lastColumn) + addCols);
    a->lastRow = int16(int16(a->lastRow) + addRows);
    const int32 column = int16(a->column), row = int16(a->row);
    // The element object sits at one particular cell. If that cell is cut off, the element moves
    // back to the first row or column: at row 3 with a step of 20 it moves by -60 and row becomes
    // 0.
    if (column > int16(a->lastColumn) || row > int16(a->lastRow)) {
        const Point back{Pin16(row > int16(a->lastRow) ? -row * ch : 0), Pin16(column > int16(a->lastColumn) ? -column * cw : 0)};
        if (column > int16(a->lastColumn)) a->column = 0;
        if (row > int16(a->lastRow)) a->row = 0;
        oMove(heap, element, &back);
    }
    // Top and left stay fixed; the trimmed cell counts move only the bottom and right edges.
    const Rect grown{f.top, f.left, Pin16(f.bottom + addRows * ch), Pin16(f.right + addCols * cw)};
    oSize(heap, frame, &grown, 0);
    p->partID = kPartFrame;
    p->partOrd = 0;
    AttrInval(heap, array);
    return 0x30080;
}

// The state is read from the index frame alone, so a write sets frame and index display together
// to keep them in step.
int32 IndexVisible(ObjHeap heap, int32 array, AttrParams *p) {
    const AttrValue v = AttrValueOf(p);
    const bool shown = !IsHidden(heap, array, kPartIndexFrame);
    if (p->read) return AttrPutBool(p, v, shown), 0;
    bool want = false;
    if (!AttrGetBool(p, v, &want) || want == shown) return 0;
    ShowHidePart(heap, array, kPartIndexFrame, want ? 1 : 0);
    ShowHidePart(heap, array, kPartIndexDisplay, want ? 1 : 0);
    return 0x30080;
}

// The three per-dimension records of an array's private data: the first
// shown index, the selection start and the selection end; each a handle of
// a count and one int32 per dimension.
UHandle DimRecord(ObjHeap heap, int32 array, int32 which, int32 dims) {
    // The private data must span 12 bytes, one four-byte slot for each of the three records.
    const UPtr priv = PrivateDataSpan(reinterpret_cast<UHandle>(heap), ObjAt<ArrayRec>(heap, array)->privateData, 12);
    if (!priv) return nullptr;
    uint32 word = 0;
    std::memcpy(&word, priv + 4 * which, 4);
    UHandle h = HandleSlot::SlotValueToHandle(word);
    // The handle must hold the count and a number per dimension: two dimensions need 12 bytes.
    // DimValue and SetDimValue do no checks of their own and rely on this one.
    if (!h || DSCheckHandle(h) != mgNoErr || !*h || DSGetHandleSize(h) < 4 + 4 * dims) return nullptr;
    return h;
}
// The leading count takes four bytes, so dimension 1 is found at offset 8.
int32 DimValue(UHandle h, int32 d) {
    int32 v;
    std::memcpy(&v, *h + 4 + 4 * d, 4);
    return v;
}
void SetDimValue(UHandle h, int32 d, int32 v) { std::memcpy(*h + 4 + 4 * d, &v, 4); }

// The number in which selects the first shown index (0), the selection start (1) or the selection
// size (2). The size is not stored but computed as end minus start.
int32 DimProperty(ObjHeap heap, int32 array, AttrParams *p, int32 which) {
    const int32 dims = ArrayDimsOf(heap, array);
    UHandle index = DimRecord(heap, array, 0, dims), start = DimRecord(heap, array, 1, dims),
            end = DimRecord(heap, array, 2, dims);
    if (!dims || !index || !start || !end) {
        // A panel not attached to its data: nothing to read or write.
        DBPrintf("arrayattr: an array without its private data");
        return 0;
    }
    const AttrValue v = AttrValueOf(p);
    if (p->read) {
        std::vector<int64_t> out;
        for (int32 d = 0; d < dims; d++)
            out.push_back(which == 0 ? DimValue(index, d) : which == 1 ? DimValue(start, d) : DimValue(end, d) - DimValue(start, d));
        return AttrPutNums(p, v, tdUInt32, out);
    }
    std::vector<int64_t> given;
    if (!AttrGetNums(p, v, tdInt32, &given)) return 0;
    bool changed = false;
    // Numbers beyond the array's dimensions are ignored, and dimensions without a number keep
    // their value.
    for (int32 d = 0; d < dims && d < int32(given.size()); d++) {
        // Negative numbers become 0.
        const int32 n = given[size_t(d)] < 0 ? 0 : int32(given[size_t(d)]);
        if (which == 0) {
            if (DimValue(index, d) != n) SetDimValue(index, d, n), changed = true;
        } else if (which == 1) {
            const int32 size = DimValue(end, d) - DimValue(start, d);
            // Moving the start carries the end along so that the size is kept: start 2 and end 5
            // with a new start of 4 give end 7.
            if (DimValue(start, d) != n) SetDimValue(start, d, n), SetDimValue(end, d, n + size), changed = true;
        } else {
            // Setting the size moves only the end: start 4 and size 3 give end 7.
            const int32 e = DimValue(start, d) + n;
            if (DimValue(end, d) != e) SetDimValue(end, d, e), changed = true;
        }
    }
    if (!changed) return 0;
    CommitEditInside(heap, array);
    oInvalidate(heap, array, 1);
    // The index display has its own area, so its frame is invalidated as well when there is one.
    if (const int32 shown = FindPart(heap, array, kPartIndexFrame, 0)) oInvalidate(heap, shown, 1);
    return 0x30000;
}

}  // namespace

// The size indices 0 to 2 apply to the button image, not to the control as a whole.
extern "C" int32 HandleBoolClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 2) return PartSize(heap, control, kPartBoolImage, p, i);
    if (i == 3) return BoolTexts(heap, control, p);
    if (i == 4) return StateColors(heap, control, p);
    return BadIndex("bad index in boolattr %ld", i);
}

// The first seven indices are shared with paths and tags; display style, scrollbar and text
// colours follow at 7, 8 and 9 to 11.
extern "C" int32 HandleStringClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 6) return TextProperty(heap, control, p, i);
    if (i == 7) return DisplayStyle(heap, control, p);
    if (i == 8) return Scrollbar(heap, control, p);
    if (i >= 9 && i <= 11) return TextColors(heap, control, kPartText, p, i - 9);
    return BadIndex("bad index in stringattr %ld", i);
}

// There is no display style or scrollbar here, so the text colours start at 7 instead of 9.
extern "C" int32 HandlePathTagClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 6) return TextProperty(heap, control, p, i);
    if (i >= 7 && i <= 9) return TextColors(heap, control, kPartText, p, i - 7);
    return BadIndex("bad index in pathTagAttr %ld", i);
}

// The size applies to the content part. Mouse gets the index unshifted, since its own cases are
// numbered from 4.
extern "C" int32 HandleSPictClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    const int32 i = p->index;
    if (i >= 0 && i <= 2) return PartSize(heap, control, kPartContent, p, i);
    if (i == 3) return EraseMode(heap, control, p);
    if (i >= 4 && i <= 12) return Mouse(heap, control, p, i);
    return BadIndex("bad index in pictattr %ld", i);
}

// Index 0 is the column count and 1 the row count; 3 to 5 become the record selector of
// DimProperty.
extern "C" int32 HandleArrayClassAttr(ObjHeap heap, int32 control, AttrParams *p) {
    switch (p->index) {
        case 0: return VisibleCells(heap, control, p, true);
        case 1: return VisibleCells(heap, control, p, false);
        case 2: return IndexVisible(heap, control, p);
        case 3:
        case 4:
        case 5: return DimProperty(heap, control, p, p->index - 3);
        default: return BadIndex("bad index in arrayattr %ld", p->index);
    }
}
