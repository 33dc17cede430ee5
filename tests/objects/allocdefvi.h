// A panel built in memory whose heap belongs to a VI with its own data
// space and data-space type, so that DoAllocDef can lay out its objects'
// entries. Used by the AllocDef and the data manager tests.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "exec/dataspace.h"
#include "objects/allocdef.h"
#include "objects/parts.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/dscompile.h"
#include "types/typeheap.h"
#include "tests/exec/virecordtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/types/typestest.h"

namespace allocdeftest {

// Bytes of data behind the data-space header before anything is appended.
constexpr int32 kExtra = 512;
constexpr int32 kHeader = int32(sizeof(DataSpace));

// A controller's area: its data offset and its descriptor's offset.
constexpr int32 kDCOArea = int32(offsetof(FPDCORec, dataOffset));
constexpr int32 kDCOAreaTD = int32(offsetof(FPDCORec, tdOffset));

// A panel built in memory whose heap belongs to a VI with its own data space
// (the header and kExtra bytes) and its data-space type (the header block and
// a block of kExtra bytes).
class AllocDefVI {
public:
    AllocDefVI() : vi(space.vi), dsh(space.dsh) {
        ExecInstallDSHost();
        const Bytes type = TD("{block(" + std::to_string(kHeader) + "), block(" + std::to_string(kExtra) + ")}");
        tm = DSNewHandle(int32(type.size()));
        std::memcpy(*tm, type.data(), type.size());
        VIRec(vi)->dsTypeMap = tm;
        space.ds()->typeMap = tm;
        EXPECT_EQ(RegisterVI(vi), mgNoErr);
        p.RootExt()->vi = vi;
        ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({});
    }
    ~AllocDefVI() {
        DeflateData(*tm, *dsh, *dsh + DSGetHandleSize(dsh));
        p.RootExt()->vi = nullptr;
        UnregisterVI(vi);
        VIRec(vi)->dsTypeMap = nullptr;
        DSDisposeHandle(tm);
        for (UHandle h : lists) AZDisposeHandle(h);
    }
    AllocDefVI(const AllocDefVI &) = delete;
    AllocDefVI &operator=(const AllocDefVI &) = delete;

    TypeID Type(const std::string &notation) {
        const Bytes td = TD(notation);
        return MakeTypeIDFromPtr(p.heap, td.data());
    }
    // A display object of the class and type, a part of owner when given.
    int32 Display(DpID cls, const std::string &type, int32 owner = 0, int32 partID = 0) {
        const int32 o = owner ? p.Part(owner, cls, partID) : p.New(cls);
        ObjAt<DDORec>(p.heap, o)->typeID = Type(type);
        if (!owner) p.SetOwner(o, p.root);
        return o;
    }
    // A controller of the panel and its control.
    struct Control {
        int32 dco = 0, ddo = 0;
    };
    Control Controller(DpID cls, const std::string &type) {
        Control c;
        c.dco = p.New(kClassFPDCO);
        c.ddo = Display(cls, type);
        ObjAt<FPDCORec>(p.heap, c.dco)->dco.typeID = ObjAt<DDORec>(p.heap, c.ddo)->typeID;
        ObjAt<FPDCORec>(p.heap, c.dco)->dco.owner = p.root;
        ObjAt<FPDCORec>(p.heap, c.dco)->ddo = c.ddo;
        p.SetOwner(c.ddo, c.dco);
        int32 list = ObjAt<FrontPanelObj>(p.heap, p.root)->elements;
        EXPECT_EQ(ObjListInsert(p.heap, &list, c.dco, 0x7FFFFFFF), mgNoErr);
        ObjAt<FrontPanelObj>(p.heap, p.root)->elements = list;
        return c;
    }
    // Gives a ring its texts (part 12) with n strings, its count word
    // claiming count of them (n when negative).
    void RingTexts(int32 ring, int32 n, int32 count = -1) {
        const int32 texts = p.Part(ring, kClassMultiLabel, kPartRingTexts);
        UHandle list = AZNewHClr(4 + 2 * n);
        if (count < 0) count = n;
        std::memcpy(*list, &count, 4);
        for (int32 i = 0; i < n; i++) (*list)[4 + 2 * i] = 1, (*list)[5 + 2 * i] = uint8('a' + i);
        lists.push_back(list);
        ObjField<beHandleSlot>(p.heap, texts, kMultiLabelListAt) = list;
    }
    // Gives a ring its pictures (part 14), n frames, its count word
    // claiming count of them (n when negative).
    void RingPictures(int32 ring, int32 n, int32 count = -1) {
        const int32 picts =
            p.Part(ring, kClassBigMultiCosmetic, kPartRingPicts, 0, 0, kMultiCosmFramesAt + n * kBigFrameSize);
        ObjAt<MultiCosmRec>(p.heap, picts)->count = int16(count < 0 ? n : count);
    }

    // The data-space type's element count, the header's data size word.
    int32 Elements() { return TDReadI16(*tm, 4); }
    int32 DataEnd() { return space.ds()->size; }
    ConstTDPtr TDAt(int32 offset) { return *tm + offset; }
    int32 Word(int32 object, int32 at) { return p.Word(object, at); }
    // The builder left both handles at their exact sizes and its words.
    void ExpectClosedConsistently() {
        EXPECT_FALSE(gCompile.open);
        EXPECT_EQ(DataEnd(), DSGetHandleSize(dsh));
        EXPECT_EQ(DSTypeSize(*tm, DSGetHandleSize(tm)), DSGetHandleSize(tm));
    }

    PanelBuild p;
    TestDataSpace space{kVIKindStandard, 1, kExtra};
    UHandle vi, dsh, tm = nullptr;
    std::vector<UHandle> lists;
};

}  // namespace allocdeftest
