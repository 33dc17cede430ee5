// The panel-script player: walks a 'DLG2' script's object records, makes and
// adopts each object, applies the element order and the hot-key table and
// places the window; and the script data that Init methods read while it
// plays. Every length, count and index of a script is checked against the
// script; a malformed one leaves the panel as it was.
#include "objects/script.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/virecord.h"
#include "objects/bounds.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/init.h"
#include "objects/panelheap.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "types/objlist.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/windupdate.h"

namespace {

// The script being played: its handle (null when none), its size, the
// offset of the next data block (0 outside an object record), the end of the
// object record being played, and whether a block was refused.
struct Player {
    UHandle script = nullptr;
    int32 size = 0;
    int32 blockOff = 0;
    int32 recordEnd = 0;
    bool malformed = false;
};
Player gPlayer;

// The older class names scripts may use, and the registry's name for each.
struct OldName {
    const char *old;
    const char *name;
};
constexpr OldName kOldNames[] = {
    {"StdBoolDisp", "Boolean"},       {"StdNumericDisp", "Numeric"},   {"StdString", "String"},
    {"StdPath", "Path"},              {"StdHandle", "Handle"},         {"StandardList", "Listbox"},
    {"StandardTable", "Table"},       {"StandardGraph", "Graph/Chart"}, {"StandardPicture", "Picture"},
    {"StandardCluster", "Cluster"},   {"IndexedArray", "Array"},       {"StdPixMap", "Pixmap"},
    {"StdRefNum", "RefNum"},          {"StdRingDisp", "Ring"},         {"StdColorNumDisp", "Color Box"},
    {"StdSlideDisp", "Slide"},        {"StdRampDisp", "Color Ramp"},   {"StdKnobDisp", "Knob"},
};

// The registry name of a script's class name (a Pascal string), in out.
void MapClassName(const uint8 *name, uint8 out[256]) {
    std::memcpy(out, name, size_t(name[0]) + 1);
    for (const OldName &m : kOldNames) {
        const size_t n = std::strlen(m.old);
        if (name[0] == n && std::memcmp(name + 1, m.old, n) == 0) {
            const size_t k = std::strlen(m.name);
            out[0] = uint8(k);
            std::memcpy(out + 1, m.name, k);
            return;
        }
    }
}

// A Pascal string padded to a multiple of 4 bytes, its length byte
// included: the bytes it takes.
int32 PaddedPString(int32 length) { return (length + 1 + 3) & ~3; }

// The entries of a List object.
std::vector<int32> ListEntries(ObjHeap heap, int32 list) {
    std::vector<int32> out;
    for (int32 i = 0; i < ListCount(heap, list); i++) out.push_back(ListEntry(heap, list, i));
    return out;
}

// What a script changes in the panel root, kept to put back when it fails.
struct RootSnapshot {
    std::vector<int32> elements, hotKeys;
    int32 objectCount = 0;
};

FrontPanelObj *Root(ObjHeap heap, int32 root) { return ObjAt<FrontPanelObj>(heap, root); }

// Takes the objects the script put in front of the panel's object list out
// again, disposes of them with everything made for them, and gives the
// element list and the hot keys back their entries.
void Undo(ObjHeap heap, int32 root, const RootSnapshot &saved) {
    while (ListCount(heap, Root(heap, root)->objects) > saved.objectCount) {
        const int32 object = ObjListDelete(heap, Root(heap, root)->objects, 0);
        if (object) DisposeNewObject(heap, object);
    }
    const int32 elements = Root(heap, root)->elements;
    while (ListCount(heap, elements) > 0) ObjListDelete(heap, elements, ListCount(heap, elements) - 1);
    for (int32 e : saved.elements) {
        int32 list = Root(heap, root)->elements;
        // The list had room for these entries before: putting them back
        // cannot grow it.
        (void)ObjListInsert(heap, &list, e, 0x7FFFFFFF);
        Root(heap, root)->elements = list;
    }
    const int32 hot = Root(heap, root)->hotKeys;
    for (int32 i = 0; i < int32(saved.hotKeys.size()) && i < ListCount(heap, hot); i++)
        ObjAt<ObjListRec>(heap, hot)->entries[i] = saved.hotKeys[size_t(i)];
}

struct PlayingGuard {
    explicit PlayingGuard(UHandle script, int32 size) {
        gPlayer = Player{};
        gPlayer.script = script;
        gPlayer.size = size;
    }
    ~PlayingGuard() { gPlayer = Player{}; }
    PlayingGuard(const PlayingGuard &) = delete;
    PlayingGuard &operator=(const PlayingGuard &) = delete;
};

// Plays one object record at offset at (the record's length checked by the
// caller). Returns: mgNoErr; mgErrArg for a malformed record or one whose
// object cannot be made from it; mgErrMemFull.
MgErr PlayObject(ObjHeap heap, int32 root, const ScriptData &s, int32 at, int32 length) {
    const int32 nameLen = s.U8(at + 4);
    const int32 nameBytes = PaddedPString(nameLen);
    if (!s.Has(at + 4, nameBytes + 4) || 4 + nameBytes + 4 > length) return mgErrArg;
    uint8 name[256];
    MapClassName(s.Bytes(at + 4), name);
    const DpID id = DPFindID(name);
    if (!ScriptMakesClass(id)) return mgErrArg;
    gPlayer.blockOff = at + 4 + nameBytes + 4;
    gPlayer.recordEnd = at + length;
    int32 object = NewVIObject(heap, name, kDPKindControl);
    if (!object) return mgErrMemFull;
    const Point origin{0, 0};
    object = oInit(heap, object, &origin, kScriptNextBlock);
    gPlayer.blockOff = 0;
    if (!object) return gPlayer.malformed ? mgErrArg : mgErrMemFull;
    // Objects only the clipboard may hold never come from a script.
    const UHandle vi = HeapVI(heap);
    if ((uint32(ObjAt(heap, object)->flags) & kFPObjClipOnly) && !(vi && vi == gClipVI)) {
        DisposeNewObject(heap, object);
        return mgErrArg;
    }
    if (id == kClassLabel) oSize(heap, object, nullptr, 0);
    const int32 adopted = oAdopt(heap, root, object, 0x7FFFFFFF);
    if (adopted != 1) {
        DisposeNewObject(heap, object);
        return adopted == 2 ? mgErrMemFull : mgErrArg;
    }
    if (InheritsFrom(heap, object, kClassDDO) && id != kClassGrouper) {
        const int32 owner = ObjAt(heap, object)->owner;
        if (owner) ObjAt(heap, owner)->flags = uint32(ObjAt(heap, owner)->flags) & ~kFPObjAdopted;
    }
    return mgNoErr;
}

// Reorders the element list by the script's element order at at (m, then
// m object-list indices). Returns the offset just past it; 0 when it is
// malformed: an index outside the object list, an entry named twice, or
// one that is not among the first m elements (the order only reorders
// them).
int32 ApplyElementOrder(ObjHeap heap, int32 root, const ScriptData &s, int32 at) {
    const int32 m = s.I32(at);
    if (!s.Has(at, 4) || m < 0 || m > s.size / 4 || !s.Has(at + 4, 4 * m)) return 0;
    const int32 objects = Root(heap, root)->objects;
    const int32 elements = Root(heap, root)->elements;
    if (m > ListCount(heap, elements)) return 0;
    std::vector<int32> order;
    for (int32 i = 0; i < m; i++) {
        const int32 index = s.I32(at + 4 + 4 * i);
        if (index < 0 || index >= ListCount(heap, objects)) return 0;
        const int32 e = ListEntry(heap, objects, index);
        for (int32 o : order)
            if (o == e) return 0;
        bool among = false;
        for (int32 k = 0; k < m && !among; k++) among = ListEntry(heap, elements, k) == e;
        if (!among) return 0;
        order.push_back(e);
    }
    for (int32 i = 0; i < m; i++) ObjAt<ObjListRec>(heap, elements)->entries[i] = order[size_t(i)];
    return at + 4 + 4 * m;
}

// The hot-key table at at, when there is one. Returns false when it is
// malformed: a count other than 55, entries past the script, an index that
// is neither -1 nor an element.
bool ApplyHotKeys(ObjHeap heap, int32 root, const ScriptData &s, int32 at) {
    if (!s.Has(at, 4) || s.I32(at) == 0) return true;
    if (s.I32(at) != kScriptHotKeys || !s.Has(at + 4, 4 * kScriptHotKeys)) return false;
    const int32 elements = Root(heap, root)->elements;
    for (int32 i = 0; i < kScriptHotKeys; i++) {
        const int32 index = s.I32(at + 4 + 4 * i);
        if (index != -1 && (index < 0 || index >= ListCount(heap, elements))) return false;
    }
    const int32 hot = Root(heap, root)->hotKeys;
    if (ListCount(heap, hot) < kScriptHotKeys) return true;
    for (int32 i = 0; i < kScriptHotKeys; i++) {
        const int32 index = s.I32(at + 4 + 4 * i);
        int32 display = 0;
        if (index >= 0) {
            const int32 e = ListEntry(heap, elements, index);
            if (ObjDpID(heap, e) == kClassFPDCO) display = ObjAt<FPDCORec>(heap, e)->ddo;
        }
        ObjAt<ObjListRec>(heap, hot)->entries[i] = display;
    }
    return true;
}

}  // namespace

int32 GetScriptData(uint32 type, int32 id, ScriptData *result) {
    *result = ScriptData{};
    ScriptData &out = *result;
    if (id == kScriptNextBlock) {
        Player &p = gPlayer;
        if (!p.script || p.blockOff == 0) {
            DBPrintf("GetScriptData: no script is being played");
            return 0;
        }
        ScriptData s;
        s.h = p.script;
        s.size = p.recordEnd;
        const int32 at = p.blockOff;
        const int32 length = s.I32(at);
        if (!s.Has(at, kScriptBlockHeader) || length < kScriptBlockHeader || !s.Has(at, length) ||
            uint32(s.I32(at + 4)) != type) {
            p.malformed = true;
            return 0;
        }
        p.blockOff = at + length;
        out.h = p.script;
        out.start = at + kScriptBlockHeader;
        out.size = length - kScriptBlockHeader;
        return 1;
    }
    if (id <= 0) {
        DBPrintf("GetScriptData: script id %ld", id);
        return 0;
    }
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    UHandle h = nullptr;
    if (!file || RGet(file, type, id, &h) != mgNoErr || !h) return 0;
    int32 size = 0;
    if (RSize(h, &size) != mgNoErr) {
        RRelease(h);
        return 0;
    }
    out.h = h;
    out.size = std::min(size, AZGetHandleSize(h));
    out.resource = true;
    return 1;
}

void ReleaseScriptData(ScriptData *data) {
    if (!data || !data->h) return;
    if (data->resource && data->h != gPlayer.script) RRelease(data->h);
    *data = ScriptData{};
}

int32 PanelScriptPlaying(void) { return gPlayer.script != nullptr; }

void ScriptDataMalformed(void) {
    if (gPlayer.script) gPlayer.malformed = true;
}

MgErr PlayPanelScript(ObjHeap heap, UHandle script) {
    if (!heap || !script || gPlayer.script) return mgErrArg;
    const int32 root = PanelRoot(heap);
    if (!root || ObjDpID(heap, root) != kClassFrontPanel) return mgErrArg;
    ScriptData s;
    s.h = script;
    s.size = AZGetHandleSize(script);
    const int32 titleLen = s.U8(kScriptTitleAt);
    int32 at = kScriptTitleAt + PaddedPString(titleLen);
    if (!s.Has(kScriptTitleAt, PaddedPString(titleLen)) || !s.Has(at, 4)) return mgErrArg;
    const int32 n = s.I32(at);
    if (n < 0) return mgErrArg;
    at += 4;

    RootSnapshot saved;
    saved.elements = ListEntries(heap, Root(heap, root)->elements);
    saved.hotKeys = ListEntries(heap, Root(heap, root)->hotKeys);
    saved.objectCount = ListCount(heap, Root(heap, root)->objects);
    MgErr err = mgNoErr;
    {
        PlayingGuard playing(script, s.size);
        for (int32 i = 0; i < n && !err; i++) {
            const int32 length = s.I32(at);
            if (!s.Has(at, 4) || length < 12 || !s.Has(at, length)) {
                err = mgErrArg;
                break;
            }
            err = PlayObject(heap, root, s, at, length);
            if (gPlayer.malformed && !err) err = mgErrArg;
            at += length;
        }
        if (!err) {
            at = ApplyElementOrder(heap, root, s, at);
            if (!at || !ApplyHotKeys(heap, root, s, at)) err = mgErrArg;
        }
    }
    if (err) {
        Undo(heap, root, saved);
        return err;
    }

    Root(heap, root)->panelColor = uint32(gObjInitServices.panelBackground());
    const int16 top = s.I16(kScriptWindowTopAt), left = s.I16(kScriptWindowLeftAt);
    ObjHeapHdrExtension *ext = PanelExt(heap);
    ext->windowPos[0] = top;
    ext->windowPos[1] = left;
    gCheckReplyHooks.invalVIBounds(heap);
    Rect doc{};
    gObjInitServices.heapDocRect(heap, &doc);
    if (const WindHandle window = PanelWindowOf(heap)) {
        uint8 title[256];
        std::memcpy(title, s.Bytes(kScriptTitleAt), size_t(titleLen) + 1);
        WSetTitle(window, title);
        WSetOrigin(window, Point{doc.top, doc.left});
        const Rect bounds{top, left, int16(top + (doc.bottom - doc.top)), int16(left + (doc.right - doc.left))};
        WSize(window, &bounds);
    }
    return mgNoErr;
}
