// The owners' post-processing of their parts' replies: a zero reply touches
// nothing but an array with a redraw pending; value changes show range
// status and report to the VI; changed bounds re-size the owner, redrawn
// when its parts follow; the panel's overlap is marked for recomputation.
#include <functional>
#include <string>
#include <vector>

#include "exec/transfer.h"
#include "objects/checkreply.h"
#include "objects/parts.h"
#include "tests/exec/dcotest.h"
#include "tests/exec/exectest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

// The range-display and window services, recorded.
std::vector<std::string> gAsked;
struct RecordServices {
    RecordServices() {
        gAsked.clear();
        CheckReplyHooks hooks{};
        hooks.supCRngDisplay = [](ObjHeap, int32, int32, int32 reply) {
            gAsked.push_back("SupCRngDisplay");
            return reply | 0x1000;
        };
        hooks.aggieRngDisplay = [](ObjHeap, int32, const void *, int32 reply) {
            gAsked.push_back("AggieRngDisplay");
            return reply | 0x1000;
        };
        hooks.invalVIBounds = [](ObjHeap) { gAsked.push_back("InvalVIBounds"); };
        saved = CheckReplySetHooks(hooks);
    }
    ~RecordServices() { CheckReplyRestoreHooks(saved); }
    CheckReplyHooks saved{};
};

// A controller's status: the int16 at the start of its flags word.
uint32 DCOStatus(PanelBuild &p, int32 dco) { return uint16(p.Half(dco, 0)); }
void SetDCOStatus(PanelBuild &p, int32 dco, uint32 s) { p.SetHalf(dco, 0, int32(s)); }
void SetStatus(PanelBuild &p, int32 object, uint32 s) { ObjAt<DDORec>(p.heap, object)->status = s; }

TEST(CheckReply, ValueChangesShowRangesAndReachTheVI) {
    PanelBuild p;
    RecordServices services;
    const int32 dco = p.New(kClassFPDCO), cluster = p.New(kClassCluster), array = p.New(kClassArray);
    struct Case {
        const char *name;
        uint32 status;       // the controller's or aggregate's status
        int32 reply;
        int32 answer;
        std::vector<std::string> asked;
    };
    // The panel root: range display only for a range-checked controller's
    // value change; changed bounds or copied objects mark the overlap.
    const Case root[] = {
        {"nothing", 0x100, 0, 0, {}},
        {"value changed, checked", 0x100, 0x8, 0x1008, {"SupCRngDisplay"}},
        {"value set, checked", 0x104, 0x2, 0x1002, {"SupCRngDisplay"}},
        {"value changed, mode 0x300", 0x300, 0x8, 0x8, {}},
        {"value changed, unchecked", 0, 0x8, 0x8, {}},
        {"bounds changed", 0, 0x80, 0x80, {"InvalVIBounds"}},
        {"objects copied", 0, 0x400, 0x400, {"InvalVIBounds"}},
    };
    for (const Case &c : root) {
        SCOPED_TRACE(c.name);
        gAsked.clear();
        p.SetFlags(p.root, 0);
        SetDCOStatus(p, dco, c.status);
        EXPECT_EQ(SupCCheckReply(p.heap, p.root, dco, c.reply), c.answer);
        EXPECT_EQ(gAsked, c.asked);
        EXPECT_EQ(p.Flags(p.root) & kFPObjRedoOverlap, c.reply & 0x480 ? kFPObjRedoOverlap : 0u);
    }
    gAsked.clear();
    EXPECT_EQ(SupCCheckReply(p.heap, p.root, cluster, 0x8), 0x8) << "only a controller's range is shown";
    EXPECT_EQ(SupCCheckReply(p.heap, p.root, 0, 0x8), 0x8);
    EXPECT_TRUE(gAsked.empty());

    // The aggregates: a cluster element's 0x80 arrives as 0x10000 and shows
    // no range.
    const Case aggregates[] = {
        {"nothing", 0x100, 0, 0, {}},
        {"value changed, checked", 0x100, 0x8, 0x1008, {"AggieRngDisplay"}},
        {"value changed, unchecked", 0x0, 0x8, 0x8, {}},
        {"element bounds", 0x100, 0x10000, 0x10000, {}},
    };
    for (int32 object : {cluster, array}) {
        for (const Case &c : aggregates) {
            SCOPED_TRACE(std::string(c.name) + (object == array ? " (array)" : " (cluster)"));
            gAsked.clear();
            SetStatus(p, object, c.status);
            const int32 answer = object == array ? IndArrCheckReply(p.heap, object, 0, c.reply)
                                                 : StdClustCheckReply(p.heap, object, 0, c.reply);
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(gAsked, c.asked);
        }
    }
}

TEST(CheckReply, TheControllerReportsChangesAndKeepsItsRangeState) {
    PanelBuild p;
    RecordServices services;
    const int32 dco = p.New(kClassFPDCO);
    // The controller is DCO 0 of a standard VI's data space, which the panel
    // shows: a reported change marks its transfer record for the diagram.
    TestDataSpace space;
    TestDCOs dcos(space.dsh);
    static const uint8 kInt32TD[] = {0, 4, 0, tdInt32};
    const int32 n = dcos.Add(kInt32TD, 0, true);
    p.RootExt()->vi = space.vi;
    ObjAt<FrontPanelObj>(p.heap, p.root)->dataSpace = space.dsh;
    ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({dco});
    ObjAt<FPDCORec>(p.heap, dco)->dataOffset = dcos.Row(n).transferOffset;
    struct Case {
        const char *name;
        uint32 status;
        int32 reply;
        uint32 statusAfter;
        int32 reported;
    } cases[] = {
        {"nothing", 0x104, 0, 0x104, 0},
        {"value set only", 0x104, 0x2, 0x104, 0},
        {"back in range", 0x104, 0x8, 0x100, 1},
        {"out of range", 0x100, 0x1008, 0x104, 1},
        {"unchecked keeps its state", 0x008, 0x1008, 0x008, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dcos.Rec(n)->flags = 0;
        SetDCOStatus(p, dco, c.status);
        EXPECT_EQ(FPDCOCheckReply(p.heap, dco, 0, c.reply), c.reply);
        EXPECT_EQ(DCOStatus(p, dco), c.statusAfter);
        EXPECT_EQ(dcos.Rec(n)->flags, c.reported ? kDCOTransferOperandUnread : 0u);
    }
    // A dialog's values stay with its panel.
    VIRec(space.vi)->kind = kVIKindDialog;
    dcos.Rec(n)->flags = 0;
    FPDCOCheckReply(p.heap, dco, 0, 0x8);
    EXPECT_EQ(dcos.Rec(n)->flags, 0u);
    p.RootExt()->vi = nullptr;
    ObjAt<FrontPanelObj>(p.heap, p.root)->dataSpace = nullptr;
}

// A numeric with its text and a Boolean with its text (following the
// Boolean's image), both on the panel root.
struct Owners {
    PanelBuild p;
    int32 num = 0, text = 0, boolean = 0, boolText = 0;
    Owners() {
        num = p.New(kClassNumeric);
        p.SetOwner(num, p.root);
        p.SetBounds(num, 10, 10, 30, 90);
        text = p.Part(num, kClassLabel, kPartNumText);
        boolean = p.New(kClassBoolean);
        p.SetOwner(boolean, p.root);
        p.SetBounds(boolean, 40, 10, 60, 40);
        boolText = p.Part(boolean, kClassLabel, kPartBoolText, 0, kPartBoolImage);
    }
};

// Changed bounds re-size the owner around the part; it is invalidated
// before and after when it must be redrawn with the part. Each case starts
// from a new pair of owners.
TEST(CheckReply, ChangedBoundsResizeTheOwner) {
    struct Case {
        const char *name;
        bool onBoolean;   // else the numeric
        int32 partID, reply;
        std::function<void(Owners &)> setUp;
        bool resized, redrawn;
    } cases[] = {
        {"nothing", false, kPartNumText, 0, [](Owners &) {}, false, false},
        {"no bounds change", false, kPartNumText, 0x8, [](Owners &) {}, false, false},
        {"a free part", false, kPartNumText, 0x80, [](Owners &) {}, true, false},
        {"an unknown part id still re-sizes", false, 8016, 0x80, [](Owners &) {}, true, false},
        {"a part others follow", false, kPartNumText, 0x80,
         [](Owners &o) { o.p.Part(o.num, kClassLabel, kPartLabel, 0, kPartNumText); }, true, true},
        {"a range-checked owner", true, kPartBoolText, 0x80, [](Owners &o) { SetStatus(o.p, o.boolean, 0x100); },
         true, true},
        {"a Boolean's text following its image", true, kPartBoolText, 0x80,
         [](Owners &o) {
             o.p.SetAttachment(o.boolText, 15);
             o.p.SetFlags(o.boolText, 0x10);
         },
         true, true},
        {"the same text without its flag", true, kPartBoolText, 0x80,
         [](Owners &o) { o.p.SetAttachment(o.boolText, 15); }, true, false},
    };
    // A re-size lays the owner out around its parts again: bounds that fit
    // none of them change.
    const Rect unfit{1, 2, 3, 4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Owners o;
        RecordServices services;
        RecordInvalidations invalid(o.p);
        c.setUp(o);
        const int32 owner = c.onBoolean ? o.boolean : o.num, part = c.onBoolean ? o.boolText : o.text;
        o.p.SetBounds(owner, unfit.top, unfit.left, unfit.bottom, unfit.right);
        gInvalidRects.clear();
        EXPECT_EQ(DDOCheckReply(o.p.heap, owner, part, c.partID, c.reply), c.reply);
        EXPECT_EQ(o.p.Bounds(owner) != unfit, c.resized);
        EXPECT_EQ(!gInvalidRects.empty(), c.redrawn);
    }
}

TEST(CheckReply, AnArrayWithARedrawPendingRedrawsEvenOnAZeroReply) {
    PanelBuild p;
    RecordServices services;
    const int32 array = p.New(kClassArray);
    p.SetOwner(array, p.root);
    p.SetBounds(array, 10, 10, 50, 50);
    p.SetBounds(p.Part(array, kClassLabel, kPartFrame), 10, 10, 50, 50);
    RecordInvalidations invalid(p);
    EXPECT_EQ(IndArrCheckReply(p.heap, array, 0, 0), 0);
    EXPECT_TRUE(gInvalidRects.empty());
    p.SetFlags(array, 0x10000);
    EXPECT_EQ(IndArrCheckReply(p.heap, array, 0, 0), 0x8);
    EXPECT_EQ(p.Flags(array) & 0x10000, 0u);
    EXPECT_FALSE(gInvalidRects.empty());
    EXPECT_EQ(StdClustCheckReply(p.heap, array, 0, 0), 0);
}

TEST(CheckReply, ARefnumFitsItselfToItsInnerObject) {
    PanelBuild p;
    RecordServices services;
    const int32 refnum = p.New(kClassRefNum);
    p.SetOwner(refnum, p.root);
    p.SetBounds(refnum, 100, 100, 200, 200);
    const int32 frame = p.Part(refnum, kClassLabel, kPartFrame), content = p.Part(refnum, kClassLabel, kPartContent);
    p.SetBounds(frame, 100, 100, 200, 200);
    p.SetBounds(content, 102, 102, 198, 198);
    const int32 inner = p.New(kClassString);
    p.SetOwner(inner, refnum);
    ObjAt<RefNumRec>(p.heap, refnum)->inner = inner;
    p.SetBounds(inner, 110, 110, 130, 150);
    RecordInvalidations invalid(p);
    const Rect before = p.Bounds(inner);
    EXPECT_EQ(RefNumCheckReply(p.heap, refnum, inner, 0x8), 0x8);
    EXPECT_EQ(p.Bounds(refnum), (Rect{100, 100, 200, 200})) << "no bounds change";
    EXPECT_EQ(RefNumCheckReply(p.heap, refnum, inner, 0x88), 0x88);
    EXPECT_NE(p.Bounds(refnum), (Rect{100, 100, 200, 200})) << "laid out around the inner object";
    EXPECT_EQ(p.Bounds(inner), before);
}

}  // namespace
