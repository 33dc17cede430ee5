// The container's methods of the panel-object layer: unload gives back the
// stored data and the picture with or without an object, a move tells the
// object nothing it could refuse, the ambient properties fall back on the
// panel's colours, the set-up after loading clears the loaded flags, the
// engine's reserve message reaches every object of a panel, and a VI
// window's connector-pane area is drawn at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/virecord.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "objects/actionrec.h"
#include "objects/container.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objservices.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "tests/objects/geomtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/exec/virecordtest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

constexpr uint32 kPanelColour = 0x336699;

// A container at (10, 20, 110, 220) with its content area inset by 10 and
// a label above it, on a panel of kPanelColour.
struct ContainerPanel {
    ContainerPanel() {
        ObjAt<FrontPanelObj>(p.heap, p.root)->panelColor = kPanelColour;
        cont = p.New(kClassContainer);
        p.SetOwner(cont, p.root);
        p.SetBounds(cont, 10, 20, 110, 220);
        area = p.Part(cont, kClassCosmetic, kPartContent);
        p.SetBounds(area, 20, 30, 100, 210);
    }
    // Gives the container a token (an object the manager cannot load).
    void GiveToken() {
        UHandle token = AZNewHClr(int32(sizeof(EMTokenRec)));
        ASSERT_NE(token, nullptr);
        ObjField<beHandleSlot>(p.heap, cont, kContTokenAt) = token;
    }
    UHandle Slot(int32 at) { return ObjField<beHandleSlot>(p.heap, cont, at).get(); }
    PanelBuild p;
    int32 cont = 0, area = 0;
};

// The fault this guards against: a container without an object kept its
// stored data and its picture after unload. Both go in either case, and the
// token with the object (the leak check sees a handle left behind).
TEST(Container, UnloadGivesBackStoredDataAndPictureWithOrWithoutAnObject) {
    RecordingImages images;
    for (const bool withObject : {false, true}) {
        SCOPED_TRACE(withObject ? "with an object" : "without an object");
        ContainerPanel c;
        if (withObject) c.GiveToken();
        UHandle data = AZNewHClr(64);
        ASSERT_NE(data, nullptr);
        ObjField<beHandleSlot>(c.p.heap, c.cont, kContDataAt) = data;
        const ImageID picture = images.Make(1);
        int32 word = picture;
        ASSERT_EQ(QBAddImage(&word, kCustomPictNoRsrc), mgNoErr);
        ObjField<be32>(c.p.heap, c.cont, kContPictureAt) = word;
        ASSERT_EQ(gNumCustomPicts, 1);

        EXPECT_EQ(oUnload(c.p.heap, c.cont), 0);
        EXPECT_EQ(c.Slot(kContTokenAt), nullptr);
        EXPECT_EQ(c.Slot(kContDataAt), nullptr);
        EXPECT_EQ(int32(ObjField<be32>(c.p.heap, c.cont, kContPictureAt)), 0);
        EXPECT_EQ(gNumCustomPicts, 0) << "the picture's entry is gone";
        EXPECT_FALSE(IIsImage(picture)) << "and its last user released the image";
    }
}

// A container moves as a grouper does, parts first; an object that cannot
// be told its new bounds (not supported here) is no failure.
TEST(Container, MovesWithItsPartsAndANotSupportedObjectIsNoFailure) {
    for (const bool withObject : {false, true}) {
        ContainerPanel c;
        if (withObject) c.GiveToken();
        const Point delta{5, -10};
        EXPECT_EQ(oMove(c.p.heap, c.cont, &delta), 0);
        EXPECT_EQ(c.p.Bounds(c.cont), (Rect{15, 10, 115, 210}));
        EXPECT_EQ(c.p.Bounds(c.area), (Rect{25, 20, 105, 200}));
        EXPECT_NE(c.p.Flags(c.cont) & kFPObjMoved, 0u);
    }
}

// The colours of the content area, each replaced by the panel's when it is
// none; without a content area the panel's for both. No caption: no text.
TEST(Container, AmbientColoursFallBackOnThePanelsBackground) {
    struct Case {
        bool area;
        uint32 fore, back;
        int32 wantFore, wantBack;
    };
    for (const Case k : {Case{true, 0x112233, 0x445566, 0x112233, 0x445566},
                         Case{true, 0x112233, kDColorNone, 0x112233, int32(kPanelColour)},
                         Case{true, kDColorNone, 0x445566, int32(kPanelColour), 0x445566},
                         Case{false, 0, 0, int32(kPanelColour), int32(kPanelColour)}}) {
        ContainerPanel c;
        ObjAt<CosmeticRec>(c.p.heap, c.area)->fore = k.fore;
        ObjAt<CosmeticRec>(c.p.heap, c.area)->back = k.back;
        if (!k.area) ObjAt(c.p.heap, c.area)->partID = kPartHousing;
        ContAmbProps amb{1, 1, reinterpret_cast<UHandle>(1), reinterpret_cast<TH>(1), 1};
        SetAmbProps(c.p.heap, c.cont, &amb);
        EXPECT_EQ(amb.foreground, k.wantFore);
        EXPECT_EQ(amb.background, k.wantBack);
        EXPECT_EQ(amb.captionText, nullptr);
        EXPECT_EQ(amb.captionRec, nullptr);
        EXPECT_EQ(amb.reserved, 0);
    }
}

// The set-up after a panel loads: the loaded flag 0x8000 of a container
// holding an object and of its owner is cleared; the self-sizing flag
// 0x10000 is cleared whether or not there is an object.
TEST(Container, SetUpAfterLoadingClearsTheLoadedFlags) {
    for (const bool withObject : {false, true}) {
        SCOPED_TRACE(withObject ? "with an object" : "without an object");
        ContainerPanel c;
        const int32 dco = c.p.New(kClassFPDCO);
        c.p.SetOwner(c.cont, dco);
        if (withObject) c.GiveToken();
        c.p.SetFlags(c.cont, 0x8000 | kContSizesItself);
        c.p.SetFlags(dco, 0x8000);
        ActionRec rec;
        oEditSelection(c.p.heap, c.cont, 55, &rec);
        EXPECT_EQ(c.p.Flags(c.cont), withObject ? 0u : 0x8000u);
        EXPECT_EQ(c.p.Flags(dco), withObject ? 0u : 0x8000u);
    }
}

// The reserve message that the engine sends every object of a VI's panel as
// a run starts and ends reaches each object's class method through the
// program's registration. For the length of each message every object has
// the class whose Reserve method is the error filler (an undo record's), so
// that the error hook sees each object the message reaches.
std::vector<int32> gReached;

TEST(Container, TheEnginesReserveMessageReachesEveryObject) {
    ScopedHookTables tables;
    ObjInstallEngineServices();
    ContainerPanel c;
    std::vector<int32> all;
    static std::vector<int32> *sAll;
    sAll = &all;
    BroadcastCall(c.p.heap, [](ObjHeap, int32 object, int32) { sAll->push_back(object); });
    ASSERT_GE(all.size(), 4u) << "the root, its header extension, the container and its area";
    std::sort(all.begin(), all.end());
    const uint8 name[] = {8, 'P', 'a', 'n', 'e', 'l', '.', 'v', 'i'};
    UHandle vi = NewVICore(kVIKindStandard, name, -1);
    ASSERT_NE(vi, nullptr);
    VISetPanelHeap(vi, reinterpret_cast<UHandle>(c.p.heap));
    AtScopeEnd dispose([&] {
        VISetPanelHeap(vi, nullptr);
        DisposeInstrument(vi, 1);
    });
    ReserveErrorMethod([](ObjHeap, int32 object) {
        gReached.push_back(object);
        return int32(0);
    });
    AtScopeEnd release([] { ReleaseErrorMethod(); });
    for (void (*message)(UHandle) : {SetVIActive, SetVIIdle}) {
        std::vector<DpID> classes;
        for (int32 object : all) {
            classes.push_back(ObjDpID(c.p.heap, object));
            SetObjDpID(c.p.heap, object, kClassSelListBackup);
        }
        gReached.clear();
        message(vi);
        for (size_t i = 0; i < all.size(); i++) SetObjDpID(c.p.heap, all[i], classes[i]);
        std::sort(gReached.begin(), gReached.end());
        EXPECT_EQ(gReached, all);
    }
}

// Black lines down the left edge and along the bottom row, the rest white;
// the area itself is left as given.
TEST(Container, ConnectorPaneAreaIsFramedLeftAndBelowAndPaintedWhite) {
    const Rect area{0, 300, 40, 340}, image{4, 304, 36, 336};
    Rect given = area;
    DrawRecorder drawing;
    ImmedDrawConPane(nullptr, 0, &given, &image);
    EXPECT_EQ(drawing.Text(),
              "SelectNormPen 0 0\n"
              "MoveTo 300 0\n"
              "LineTo 300 39\n"
              "LineTo 340 39\n"
              "SelectNormPen 16777215 16777215\n"
              "PaintRect 0 301 39 340\n");
    EXPECT_EQ(given, area);
}

}  // namespace
