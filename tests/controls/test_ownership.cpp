// Tests of the ownership tests on a panel built in memory: a control inside
// a type definition's inner control, an array's element display, a
// refnum's inner display and a cluster, each question asked of each object.
#include "controls/ownership.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// root <- dco <- typeDef <- inner (part 8010, a cluster) <- array (part 0)
//   <- element (the array's element display) <- label (part 16); the
// array's frame (part 9) owns a mark;
// the cluster also holds refnum <- refInner (its inner display).
struct Tree {
    PanelBuild p;
    int32 dco = 0, typeDef = 0, inner = 0, array = 0, element = 0, label = 0, refnum = 0, refInner = 0,
          arrayFrame = 0, frameMark = 0;

    Tree() {
        dco = p.New(kClassFPDCO);
        p.SetOwner(dco, p.root);
        typeDef = p.New(kClassTypeDef);
        ObjAt<FPDCORec>(p.heap, dco)->ddo = typeDef;
        p.SetOwner(typeDef, dco);
        inner = p.Part(typeDef, kClassCluster, kPartTypeDefInner);
        array = p.New(kClassArray);
        p.SetOwner(array, inner);
        arrayFrame = p.Part(array, kClassCosmetic, kPartFrame);
        frameMark = p.New(kClassLabel);
        p.SetOwner(frameMark, arrayFrame);
        element = p.New(kClassNumeric);
        p.SetOwner(element, array);
        ObjAt<ArrayRec>(p.heap, array)->element = element;
        label = p.Part(element, kClassLabel, kPartLabel);
        refnum = p.New(kClassRefNum);
        p.SetOwner(refnum, inner);
        refInner = p.New(kClassString);
        p.SetOwner(refInner, refnum);
        ObjAt<RefNumRec>(p.heap, refnum)->inner = refInner;
    }
    void SetStrict(int32 strict) { ObjAt<TypeDefRec>(p.heap, typeDef)->strict = strict; }
};

TEST(Ownership, ArraysAndRefnumsHoldTheirDisplays) {
    Tree t;
    ObjHeap h = t.p.heap;
    const struct {
        const char *what;
        int32 object, inArray, inRefNum;
    } cases[] = {
        {"element display", t.element, t.array, 0},
        {"its label", t.label, t.array, 0},
        {"the array's frame: a part, not the display", t.arrayFrame, 0, 0},
        {"the array itself", t.array, 0, 0},
        {"refnum's inner display", t.refInner, 0, t.refnum},
        {"the panel root", t.p.root, 0, 0},
        {"no object", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InArray(h, c.object), c.inArray);
        EXPECT_EQ(InRefNum(h, c.object), c.inRefNum);
    }
}

TEST(Ownership, OwnersUpTheChain) {
    Tree t;
    ObjHeap h = t.p.heap;
    EXPECT_EQ(IsObjectOwner(h, t.array, t.label), 1);
    EXPECT_EQ(IsObjectOwner(h, t.p.root, t.label), 1);
    EXPECT_EQ(IsObjectOwner(h, t.element, t.element), 0) << "no object owns itself";
    EXPECT_EQ(IsObjectOwner(h, t.refnum, t.label), 0);
    EXPECT_EQ(IsObjectOwner(h, t.array, 0), 0);
    EXPECT_EQ(IsObjectOwner(h, 0, t.label), 0);
}

TEST(Ownership, TypeDefinitions) {
    Tree t;
    ObjHeap h = t.p.heap;
    const struct {
        const char *what;
        int32 strict;
        uint32 flags;
        int32 object, inTypeDef, inStrict, autoUpdating;
    } cases[] = {
        {"the inner control", 0, 0, t.inner, 1, 0, 1},
        {"a top-level control inside it", 0, 0, t.array, 1, 0, 1},
        {"a label deep inside", 0, 0, t.label, 1, 0, 1},
        // The frame is a part of the array, not a top-level object: the walk
        // that looks for an updating definition stops at it.
        {"under a part of a control", 0, 0, t.frameMark, 1, 0, 0},
        {"strict", 1, 0, t.array, 1, 1, 0},
        {"not updating by itself", 0, kTypeDefNoAutoUpdate, t.array, 1, 0, 0},
        {"the type definition itself", 0, 0, t.typeDef, 0, 0, 0},
        {"the panel root", 0, 0, t.p.root, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        t.SetStrict(c.strict);
        t.p.SetFlags(t.typeDef, c.flags);
        EXPECT_EQ(InTypeDef(h, c.object), c.inTypeDef);
        EXPECT_EQ(InStrictTD(h, c.object), c.inStrict);
        EXPECT_EQ(InAutoUpdatingTypeDef(h, c.object), c.autoUpdating);
    }
}

}  // namespace
