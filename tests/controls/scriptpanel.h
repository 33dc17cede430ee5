// Panels made from panel scripts in the tests: the script records written
// byte by byte as the resource holds them (big-endian, padded), a panel heap
// owned by a VI whose data space the new controls' entries go into, the
// controls' methods registered, and the count of the objects a heap holds.
// Shared by the tests of object initialisation, adoption and panel scripts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/dataspace.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/init.h"
#include "objects/script.h"
#include "platform/objheap.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typeheap.h"
#include "tests/exec/exectest.h"
#include "tests/exec/virecordtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/types/typestest.h"
#include "tests/windows/texttest.h"

namespace scripttest {



inline void P16(Bytes &b, int32 v) {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
}
inline void P32(Bytes &b, int32 v) {
    P16(b, v >> 16);
    P16(b, v);
}
inline void PFour(Bytes &b, const char *code) { b.insert(b.end(), code, code + 4); }
inline void PRect(Bytes &b, Rect r) {
    P16(b, r.top);
    P16(b, r.left);
    P16(b, r.bottom);
    P16(b, r.right);
}
// A Pascal string padded with zeros to a multiple of 4 bytes.
inline void PPadded(Bytes &b, const std::string &s) {
    b.push_back(uint8(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    for (size_t n = s.size() + 1; n % 4; n++) b.push_back(0);
}
inline void Append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }

// A data block: its length (header included), its type, its data.
inline Bytes Block(const char *type, const Bytes &data) {
    Bytes b;
    P32(b, int32(data.size()) + 8);
    PFour(b, type);
    Append(b, data);
    return b;
}

// One part of a 'DDOD' record: its class and script id.
struct PartRef {
    DpID cls;
    int32 script = kScriptNextBlock;
};

inline Bytes DDOD(uint32 flags, int32 partID, const std::vector<PartRef> &parts, int32 master = 0,
                  int32 attachment = 0) {
    Bytes d;
    P32(d, int32(flags));
    P16(d, partID);
    P16(d, master);
    P16(d, attachment);
    P16(d, int32(parts.size()));
    for (const PartRef &p : parts) {
        P32(d, p.cls);
        P16(d, p.script);
        P16(d, 0);
    }
    return Block("DDOD", d);
}

inline Bytes Cosm(int32 partID, Rect r, int32 number = 0, uint32 flags = 0, int32 master = 0, int32 attachment = 0,
                  uint32 fore = 0, uint32 back = 0xFFFFFF, int32 kind = 0) {
    Bytes d;
    P32(d, int32(flags));
    P16(d, partID);
    P16(d, master);
    P16(d, attachment);
    P16(d, 0);
    PRect(d, r);
    P32(d, int32(fore));
    P32(d, int32(back));
    P32(d, kind);
    P32(d, number);
    return Block("Cosm", d);
}

// A label record.
struct LabelSpec {
    uint32 flags = 0;
    int32 partID = 16;
    Rect r{0, 0, 16, 60};
    uint32 fore = 0x1000000, back = 0x1000000, textColour = 0x000000;
    int32 insets[4] = {0, 0, 0, 0};
    int32 mode = 0;
    int32 predefinedFont = 1;           // index into the predefined fonts
    std::string text = "Label";
    std::vector<std::string> items;     // a MultiLabel's items
};

inline Bytes LabelData(const LabelSpec &s, bool multi) {
    Bytes d;
    P32(d, int32(s.flags));
    P16(d, s.partID);
    P16(d, 0);
    P16(d, 0);
    P16(d, 0);
    PRect(d, s.r);
    P32(d, int32(s.fore));
    P32(d, int32(s.back));
    P32(d, int32(s.textColour));
    P32(d, 0);
    P32(d, 0);
    for (int32 i : s.insets) P16(d, i);
    P32(d, s.mode);
    // A predefined font: length 1, the index, padding.
    d.push_back(1);
    d.push_back(uint8(s.predefinedFont));
    d.push_back(0);
    d.push_back(0);
    if (multi) {
        P32(d, int32(s.items.size()));
        for (const std::string &t : s.items) {
            d.push_back(uint8(t.size()));
            d.insert(d.end(), t.begin(), t.end());
        }
    } else {
        P32(d, int32(s.text.size()));
        d.insert(d.end(), s.text.begin(), s.text.end());
    }
    return d;
}
inline Bytes Labl(const LabelSpec &s) { return Block("Labl", LabelData(s, false)); }
inline Bytes MLbl(const LabelSpec &s) { return Block("MLbl", LabelData(s, true)); }

inline Bytes SNUM(int32 representation, int32 format = -2) {
    Bytes d;
    P16(d, representation);
    P16(d, format);
    return Block("SNUM", d);
}

inline Bytes SLBX(int32 labelScript, uint32 flags) {
    Bytes d;
    P32(d, labelScript);
    P32(d, int32(flags));
    return Block("SLBX", d);
}

// An object record: its length, its class name, the skipped word, blocks.
inline Bytes Object(const std::string &className, const std::vector<Bytes> &blocks) {
    Bytes body;
    PPadded(body, className);
    P32(body, 0);
    for (const Bytes &b : blocks) Append(body, b);
    Bytes r;
    P32(r, int32(body.size()) + 4);
    Append(r, body);
    return r;
}

// A whole script. hotKeys: none, or the word after the element order and
// what follows it.
inline Bytes Script(int32 top, int32 left, const std::string &title, const std::vector<Bytes> &objects,
                    const std::vector<int32> &order, const std::optional<Bytes> &tail = std::nullopt) {
    Bytes s(8, 0);
    P16(s, top);
    P16(s, left);
    s.resize(32, 0);
    PPadded(s, title);
    P32(s, int32(objects.size()));
    for (const Bytes &o : objects) Append(s, o);
    P32(s, int32(order.size()));
    for (int32 i : order) P32(s, i);
    if (tail) Append(s, *tail);
    return s;
}

// A hot-key table of 55 entries, all -1 but the given ones.
inline Bytes HotKeys(const std::vector<std::pair<int32, int32>> &set) {
    std::vector<int32> e(kScriptHotKeys, -1);
    for (const auto &p : set) e[size_t(p.first)] = p.second;
    Bytes b;
    P32(b, kScriptHotKeys);
    for (int32 i : e) P32(b, i);
    return b;
}

inline UHandle ToHandle(const Bytes &b) {
    UHandle h = AZNewHandle(int32(b.size()));
    if (h && !b.empty()) std::memcpy(*h, b.data(), b.size());
    return h;
}

// The blocks of common controls.
// A numeric: its label (part 16) and its text display (a decoration, part
// 10), then its representation.
inline std::vector<Bytes> NumericBlocks(int32 representation, uint32 flags = 0, const std::string &label = "Num",
                                        int32 format = -2) {
    LabelSpec l;
    l.text = label;
    l.r = Rect{0, 0, 16, 40};
    return {DDOD(flags, 0, {{kClassLabel}, {kClassCosmetic}}), Labl(l), Cosm(10, Rect{20, 0, 36, 60}),
            SNUM(representation, format)};
}

// The number of live objects of the heap, root record included.
inline int32 LiveObjects(ObjHeap heap) {
    static int32 count;
    count = 0;
    BroadcastMsg(heap, [](ObjHeap, int32) -> int32 {
        count++;
        return 0;
    });
    return count;
}

// A panel heap of a standard VI with its own data space and data-space type,
// its panel root made by the root's Init, and the controls' methods
// registered. Objects on the panel are disposed of with it.
class ScriptVI {
public:
    explicit ScriptVI(int32 kind = kVIKindStandard) : space(kind, 1, kExtra), vi(space.vi), dsh(space.dsh) {
        CtlInstallServices();
        ExecInstallDSHost();
        const Bytes type = TD("{block(" + std::to_string(int32(sizeof(DataSpace))) + "), block(" +
                              std::to_string(kExtra) + ")}");
        tm = DSNewHandle(int32(type.size()));
        std::memcpy(*tm, type.data(), type.size());
        VIRec(vi)->dsTypeMap = tm;
        space.ds()->typeMap = tm;
        EXPECT_EQ(RegisterVI(vi), mgNoErr);
        p.RootExt()->vi = vi;
        root = oInit(p.heap, p.root, nullptr, 0);
        EXPECT_EQ(root, p.root);
        Root()->dataSpace = dsh;
    }
    ~ScriptVI() {
        DisposeObjects();
        Root()->dataSpace = nullptr;
        DeflateData(*tm, *dsh, *dsh + DSGetHandleSize(dsh));
        p.RootExt()->vi = nullptr;
        UnregisterVI(vi);
        VIRec(vi)->dsTypeMap = nullptr;
        DSDisposeHandle(tm);
    }
    ScriptVI(const ScriptVI &) = delete;
    ScriptVI &operator=(const ScriptVI &) = delete;

    // Disposes of every top-level object of the panel (their text records
    // need the fonts, which the test stops after this).
    void DisposeObjects() {
        while (ListCount(p.heap, Objects()) > 0) {
            const int32 o = ObjListDelete(p.heap, Objects(), 0);
            if (o) DisposeNewObject(p.heap, o);
        }
        while (ListCount(p.heap, Elements()) > 0) ObjListDelete(p.heap, Elements(), 0);
    }

    MgErr Play(const Bytes &script) {
        UHandle h = ToHandle(script);
        const MgErr err = PlayPanelScript(p.heap, h);
        AZDisposeHandle(h);
        return err;
    }

    FrontPanelObj *Root() { return ObjAt<FrontPanelObj>(p.heap, root); }
    int32 Objects() { return Root()->objects; }
    int32 Elements() { return Root()->elements; }
    int32 HotKeys() { return Root()->hotKeys; }
    std::vector<int32> Entries(int32 list) {
        std::vector<int32> out;
        for (int32 i = 0; i < ListCount(p.heap, list); i++) out.push_back(ListEntry(p.heap, list, i));
        return out;
    }
    // The display a controller of the element list controls.
    int32 Display(int32 element) { return ObjAt<FPDCORec>(p.heap, ListEntry(p.heap, Elements(), element))->ddo; }
    ConstTDPtr TypeOf(int32 object) { return TDPtrFromID(p.heap, ObjAt<DDORec>(p.heap, object)->typeID); }

    static constexpr int32 kExtra = 64;
    PanelBuild p;
    TestDataSpace space;
    UHandle vi, dsh, tm = nullptr;
    int32 root = 0;
};

// A test over the text layer's fixed metrics with a fresh VI whose panel
// scripts play into; a case that needs a new panel makes v again.
class ScriptVITest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        v = std::make_unique<ScriptVI>();
    }
    void TearDown() override {
        v.reset();
        texttest::TextTest::TearDown();
    }
    ObjHeap heap() { return v->p.heap; }
    std::unique_ptr<ScriptVI> v;
};

}  // namespace scripttest
