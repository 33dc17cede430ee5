// Tests of the panel classes' load and unload methods (slots 12 and 13) and
// which classes a loaded panel may hold: panel heaps loaded through them from VI files that
// qbvi makes from tests/loader/heapload/panel.qbvi: every variant's panel
// loads or fails with its load error leaving nothing; what the object walk
// does to each object; the abort walk; a renamed file; differing fonts and
// the texts' re-layout, with the window layer's check of the panel's saved
// font table on the fake font server; the panel loaded with its VI; a class
// without a method.
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/heapload.h"
#include "exec/linker.h"
#include "loader/linkinfo.h"
#include "loader/loader.h"
#include "loader/loadprogress.h"
#include "loader/loaderuihooks.h"
#include "loader/loadhooks.h"
#include "loader/searchpath.h"
#include "graphics/image.h"
#include "objects/container.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/actionrec.h"
#include "objects/fpobject.h"
#include "objects/objloadhooks.h"
#include "objects/objpath.h"
#include "objects/objservices.h"
#include "objects/objsupport.h"
#include "objects/panelheap.h"
#include "platform/mgconfig.h"
#include "platform/qbhooks.h"
#include "platform/qbtime.h"
#include "tests/loader/enginetest.h"
#include "tests/loader/heaploadtest.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/vilib/vilibtest.h"
#include "tests/windows/fontfake.h"
#include "windows/fontmgr.h"
#include "windows/fontstash.h"
#include "windows/winservices.h"

namespace {

// Words of the stored objects that the load methods fix.
constexpr int32 kFPDCOValueAt = 24;
constexpr int32 kNumValueAt = 44;
constexpr int32 kDDODescriptionAt = 28;

// The engine started once, with the application resource file open.
[[maybe_unused]] ::testing::Environment *const gHeapLoadEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));
// The stand-ins registered, and the engine's services recorded over them.
QB_RECORD_ENGINE_CALLS_OVER(ObjInstallEngineServices);

// The panel objects of panel.qbvi, in heap order after the root.
struct PanelObjects {
    int32 fp = 0, dco = 0, num = 0, plain = 0, shortDesc = 0;
};

std::vector<int32> LiveObjects(UHandle panel) {
    static std::vector<int32> *sOut;
    std::vector<int32> out;
    sOut = &out;
    BroadcastCall(reinterpret_cast<ObjHeap>(panel), [](ObjHeap, int32 offset, int32) { sOut->push_back(offset); });
    return out;
}

PanelObjects ObjectsOf(UHandle panel) {
    std::vector<int32> all = LiveObjects(panel);
    EXPECT_EQ(all.size(), 6u);
    if (all.size() < 6) return {};
    return {all[1], all[2], all[3], all[4], all[5]};
}

int32 Word(UHandle panel, int32 object, int32 at) {
    return *reinterpret_cast<const be32 *>(*panel + object + at);
}
int32 HeaderWord(UHandle panel, int32 object) {
    return reinterpret_cast<const ObjHeader *>(*panel + object - kObjHeaderSize)->scratch;
}
UHandle SlotAt(UHandle panel, int32 object, int32 at) {
    return reinterpret_cast<const beHandleSlot *>(*panel + object + at)->get();
}
uint32 HeapFlags(UHandle panel) { return reinterpret_cast<ObjHeap>(panel)[0][0].flags; }
int32 FieldOffset(UHandle vi, int32 typeOffset) { return TDToDSOffset(VIGetDSTypeMap(vi), typeOffset); }

// A VI of whole.vi loaded without its panel, and purged again, so that what
// lives on once made is made before a test counts live handles.
int32 WarmAllocated() {
    UHandle vi = nullptr;
    LoadVIFile(VIFile("whole"), VIName("whole"), &vi);
    LoadFPHeap(vi);
    PurgeAll();
    return Allocated();
}

class HeapLoad : public HeapLoadTest {
public:
    UHandle LoadVIOf(const std::string &file, const std::string &name) { return LoadVI(file, name); }

protected:
    // Loads the test VI of that name with its panel: the panel's heap, or
    // null when either load failed, which fails the test.
    UHandle LoadPanelOf(const std::string &name) {
        UHandle vi = LoadVI(VIFile(name), VIName(name));
        if (!vi) return nullptr;
        EXPECT_EQ(LoadFPHeap(vi), mgNoErr) << name;
        return VIGetPanelHeap(vi);
    }

    LoaderShellScope fShell{[] {
        LoaderShellServices s{};
        s.oneButtonAlert = RecordAlert;
        return s;
    }()};

    void SetUp() override {
        gAlerts.clear();
        ClearServiceCalls();
    }
    void TearDown() override {
        LoaderUIRestoreHooks(LoaderUIDefaultHooks());
        HeapLoadTest::TearDown();
    }
};

// ---- The table of files ----

// Loads the panel of each variant of the list and expects its load error;
// a failed load leaves nothing.
void LoadEachVariant(HeapLoad *t, const char *list, size_t atLeast) {
    const int32 before = WarmAllocated();
    for (const Variant &v : ReadVariants(list, atLeast)) {
        SCOPED_TRACE(v.name);
        UHandle vi = t->LoadVIOf(VIFile(v.name), VIName(v.name));
        ASSERT_NE(vi, nullptr);
        gQBLoadErrorCode = 0;
        const MgErr err = LoadFPHeap(vi);
        UHandle panel = VIGetPanelHeap(vi);
        if (v.loadError == 0) {
            EXPECT_EQ(err, mgNoErr);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(PublicObject(VIName(v.name), kPanelHeapKind), panel) << "under the VI's name";
            EXPECT_EQ(DS(vi)->panelHeap, panel);
        } else {
            EXPECT_NE(err, mgNoErr);
            EXPECT_EQ(gQBLoadErrorCode, v.loadError);
            EXPECT_EQ(panel, nullptr);
            EXPECT_EQ(PublicObject(VIName(v.name), kPanelHeapKind), nullptr);
            EXPECT_EQ(DS(vi)->panelHeap, nullptr) << "the data space forgets the abandoned panel";
            EXPECT_EQ(DS(vi)->panelHeapStatus, 0);
        }
        EXPECT_FALSE(ErrorMethodReserved());
        gQBLoadErrorCode = 0;
        PurgeAll();
        // The font map that texts were loaded through stays for the next
        // file's texts.
        TDisposeFontMap();
        EXPECT_EQ(Allocated(), before);
    }
}

TEST_F(HeapLoad, EachPanelLoadsOrFailsWithItsLoadErrorLeavingNothing) {
    LoadEachVariant(this, QB_HEAPLOAD_VARIANTS, 10);
}

// Panels whose owners, lists or object words do not hold together are load
// errors before any of their methods runs, and a built-in image number
// without an image fails its object's load; the deepest panel a path can
// name still loads.
TEST_F(HeapLoad, MalformedPanelsAreLoadErrorsLeavingNothing) {
    LoadEachVariant(this, QB_PANELCHECK_VARIANTS, 15);
}

// ---- Images ----

// The image manager for one test, and the custom image table as start-up
// makes it.
struct ImageManager {
    ImageManager() {
        IInit(64);
        InitCustomPicts();
    }
    ~ImageManager() { IFinish(); }
};

// Image words a damaged panel may hold fail the load, giving back the images
// the objects before them took.
TEST_F(HeapLoad, DamagedImageWordsAreLoadErrorsLeavingNothing) {
    ImageManager images;
    LoadEachVariant(this, QB_IMAGES_VARIANTS, 5);
    EXPECT_EQ(gNumCustomPicts, 0);
}

// The objects of one panel naming resource 31 share its image under one
// entry; the multi-frame decoration shows a copy of its current frame's
// word; the panel's unload gives the images back.
TEST_F(HeapLoad, CosmeticsShareTheirCustomImages) {
    ImageManager images;
    UHandle panel = LoadPanelOf("images_whole");
    ASSERT_NE(panel, nullptr);
    std::vector<int32> all = LiveObjects(panel);
    ASSERT_EQ(all.size(), 5u);
    const int32 cos = all[2], lab = all[3], mc = all[4];
    const int32 shared = Word(panel, cos, 24);
    EXPECT_EQ(uint32(shared) >> 16, 1u);
    EXPECT_EQ(IGetType(shared), kImagePicture);
    EXPECT_EQ(Word(panel, lab, 24), shared);
    EXPECT_EQ(Word(panel, mc, 40), shared);
    const int32 second = Word(panel, mc, 44);
    EXPECT_EQ(uint32(second) >> 16, 1u);
    EXPECT_NE(second, shared);
    EXPECT_EQ(Word(panel, mc, 24), second) << "the frame on show";
    ASSERT_EQ(gNumCustomPicts, 2);
    const CustomPict *table = reinterpret_cast<const CustomPict *>(*gCustomPicts);
    EXPECT_EQ(table[0].useCount, 3);
    EXPECT_EQ(table[1].useCount, 1);
    EXPECT_EQ(ServiceCallCount("ClearCustomImageIDs"), 1);
    EXPECT_EQ(table[0].rsrcID, 31) << "the ids are forgotten before the next load, not after";
    PurgeAll();
    EXPECT_EQ(gNumCustomPicts, 0);
    EXPECT_FALSE(IIsImage(shared));
    EXPECT_FALSE(IIsImage(second));
}

// A label whose image is missing keeps its image word 0 and the objects
// after it load; the images taken are given back with the panel. A label
// whose image word is broken fails the load like any other object.
TEST_F(HeapLoad, ALabelLoadsWithoutTheImageItCannotHave) {
    ImageManager images;
    UHandle vi = LoadVI(VIFile("images_missing"), VIName("images_missing"));
    ASSERT_NE(vi, nullptr);
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    UHandle panel = VIGetPanelHeap(vi);
    std::vector<int32> all = LiveObjects(panel);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(Word(panel, all[3], 24), 0) << "the label";
    EXPECT_NE(Word(panel, all[4], 24), 0) << "the frame on show after it";
    PurgeAll();
    EXPECT_EQ(gNumCustomPicts, 0);

    vi = LoadVI(VIFile("images_builtin_outside"), VIName("images_builtin_outside"));
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(LoadFPHeap(vi), mgErrArg);
    EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
    PurgeAll();
    EXPECT_EQ(gNumCustomPicts, 0);
}

// A container reads its token, its stored data and its picture in that
// order under its counter; the object cannot be loaded here, so it keeps
// all three, and the panel's unload gives them back. A damaged or missing
// piece fails the load leaving nothing.
TEST_F(HeapLoad, AContainerKeepsItsTokenDataAndPictureUntilUnloaded) {
    ImageManager images;
    LoadEachVariant(this, QB_CONTAINER_VARIANTS, 2);
    EXPECT_EQ(gNumCustomPicts, 0);

    UHandle panel = LoadPanelOf("container_whole");
    ASSERT_NE(panel, nullptr);
    std::vector<int32> all = LiveObjects(panel);
    ASSERT_EQ(all.size(), 3u);
    const int32 ct = all[2];
    UHandle token = SlotAt(panel, ct, 40);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(AZGetHandleSize(token), int32(sizeof(EMTokenRec))) << "a short token is grown to a whole record";
    UHandle data = SlotAt(panel, ct, 44);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(AZGetHandleSize(data), 12);
    EXPECT_EQ((*data)[11], 8);
    const int32 picture = Word(panel, ct, 48);
    EXPECT_EQ(uint32(picture) >> 16, 1u);
    EXPECT_TRUE(IIsImage(picture));
    EXPECT_EQ(gNumCustomPicts, 1);
    PurgeAll();
    EXPECT_EQ(gNumCustomPicts, 0);
    EXPECT_FALSE(IIsImage(picture));
}

// The MgErr of each kind of failure: the resource manager's, a malformed
// heap's or link information's, a class this program lacks, the failing
// load method's.
TEST_F(HeapLoad, FailuresAnswerTheirManagerError) {
    const struct {
        const char *variant;
        MgErr err;
    } cases[] = {
        {"fphp_omitted", mgErrRsrcNotFound},     {"lifp_omitted", mgErrRsrcNotFound},
        {"fphp_truncated", mgErrBadHeap},
        {"lifp_version", mgErrArg},              {"fphp_type_offset_past_map", mgErrArg},
        {"class_unknown", 74},                   {"description_omitted", mgErrRsrcNotFound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        UHandle vi = LoadVI(VIFile(c.variant), VIName(c.variant));
        ASSERT_NE(vi, nullptr);
        EXPECT_EQ(LoadFPHeap(vi), c.err);
        PurgeAll();
    }
}

// ---- What the walk does to each object ----

TEST_F(HeapLoad, EveryObjectLoadsItsPiecesAndFixesItsOffsets) {
    UHandle vi = LoadVI(VIFile("whole"), VIName("whole"));
    ASSERT_NE(vi, nullptr);
    ClearServiceCalls();
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    UHandle panel = VIGetPanelHeap(vi);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(LoadFPHeap(vi), mgNoErr);
    EXPECT_EQ(VIGetPanelHeap(vi), panel) << "a loaded panel is not loaded again";
    const PanelObjects o = ObjectsOf(panel);

    // The root and the heap.
    const ObjHeapHdrExtension *root = PanelHdrExt(panel);
    EXPECT_EQ(root->vi.get(), vi);
    EXPECT_EQ(uint32(root->rsrcFile), 0u) << "cleared once every object loaded";
    EXPECT_EQ(root->window.get(), nullptr);
    ASSERT_NE(root->installedTextPath.get(), nullptr);
    EXPECT_EQ(AZGetHandleSize(root->installedTextPath.get()), 256);
    EXPECT_EQ(HeapFlags(panel) & kHeapFlagLoading, 0u) << "no longer loading";
    EXPECT_EQ(ServiceCallCount("SetHeapMenu"), 1);
    EXPECT_EQ(ServiceCallCount("UpdateBlinkTimeRec"), 1) << "a standard VI's panel blinks";

    // Every header word now holds its object's offset.
    for (int32 object : LiveObjects(panel)) EXPECT_EQ(HeaderWord(panel, object), object);

    // The Front Panel object shows the VI's own data space.
    EXPECT_EQ(FPRootObj(panel)->dataSpace.get(), VIGetOwnDS(vi));
    EXPECT_EQ(HeapToDS(panel), VIGetOwnDS(vi));
    EXPECT_EQ(DS(vi)->panelHeapStatus, 1);

    // Offsets recomputed from the type map (the VI has no code); the
    // description of the numeric read from 'STRG' 11.
    EXPECT_GE(FieldOffset(vi, kLevelType), int32(sizeof(DataSpace)));
    EXPECT_EQ(Word(panel, o.dco, kFPDCOValueAt), FieldOffset(vi, kLevelType));
    EXPECT_EQ(Word(panel, o.num, kNumValueAt), FieldOffset(vi, kCountType));
    UHandle description = reinterpret_cast<UHandle>(uintptr_t(uint32(Word(panel, o.num, kDDODescriptionAt))));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(*description), 9), std::string("\0\0\0\5level", 9));
    // A description shorter than its length word becomes the empty string.
    UHandle shortDesc = reinterpret_cast<UHandle>(uintptr_t(uint32(Word(panel, o.shortDesc, kDDODescriptionAt))));
    ASSERT_NE(shortDesc, nullptr);
    EXPECT_EQ(AZGetHandleSize(shortDesc), 4);
    EXPECT_EQ(*reinterpret_cast<const be32 *>(*shortDesc), 0);
    // The object of base 0 loaded nothing and kept its stored value offset.
    EXPECT_EQ(Word(panel, o.plain, kDDODescriptionAt), 0);
    EXPECT_EQ(Word(panel, o.plain, kNumValueAt), 99);
}

// A panel saved while its texts were being re-laid out loads without that
// mark: no re-layout runs on a heap just read.
TEST_F(HeapLoad, AStoredReLayoutMarkIsClearedWhenRead) {
    UHandle vi = LoadVI(VIFile("fphp_resizing"), VIName("fphp_resizing"));
    ASSERT_NE(vi, nullptr);
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    EXPECT_EQ(HeapFlags(VIGetPanelHeap(vi)) & kHeapFlagTextsResizing, 0u);
}

// A load method that fails stops the walk: the objects already loaded are
// unloaded and the heap goes away with its public; the VI keeps no panel.
TEST_F(HeapLoad, AFailingObjectUnloadsThoseBeforeIt) {
    UHandle vi = LoadVI(VIFile("description_omitted"), VIName("description_omitted"));
    ASSERT_NE(vi, nullptr);
    ClearServiceCalls();
    EXPECT_EQ(LoadFPHeap(vi), mgErrRsrcNotFound);
    EXPECT_EQ(gQBLoadErrorCode, kLoadErrPanel);
    // The root, the Front Panel object, the controller and the failing
    // numeric are unloaded; the unvisited object of base 0 too; the short
    // description's object after it is not.
    EXPECT_EQ(ServiceCallCount("oUnload"), 5);
    EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
    EXPECT_EQ(DS(vi)->panelHeap, nullptr);
    EXPECT_EQ(PublicObject(VIName("description_omitted"), kPanelHeapKind), nullptr);
}

// ---- The file ----

// A copy of whole.vi in a folder of its own under the name given.
struct CopiedVI {
    ScratchDir dir;
    std::string file;
    explicit CopiedVI(const std::string &name = "Panel.vi") : file(dir / name) {
        WriteFileBytes(file, ReadFileBytes(VIFile("whole")));
    }
};

// The file of a VI renamed on disk has link information that names the old
// name: the panel is published under the VI's name.
TEST_F(HeapLoad, ARenamedVIPublishesItsPanelUnderItsName) {
    CopiedVI copy("Renamed.vi");
    UHandle vi = LoadVI(copy.file, "Renamed.vi");
    ASSERT_NE(vi, nullptr);
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    EXPECT_EQ(PublicObject("Renamed.vi", kPanelHeapKind), VIGetPanelHeap(vi));
    EXPECT_EQ(PublicObject("Panel.vi", kPanelHeapKind), nullptr);
}



// ---- Fonts ----

TEST_F(HeapLoad, DifferingFontsHaveTheTextsLaidOutAgain) {
    LoaderUIHooks fonts{};
    fonts.panelFontCheck = [](RsrcFileRefnum, int32 *status) -> MgErr {
        *status = 1;
        return mgNoErr;
    };
    LoaderUISetHooks(fonts);
    // The root's reply to the re-layout, recorded as the stand-in's, and
    // whether the panel was marked as resizing meanwhile; sReenter starts the
    // re-layout again from inside, which the mark refuses.
    static int32 sReply = 0;
    static bool sResizing = false, sReenter = false, sReentered = false;
    ObjectServices replies{};
    replies.oDoit = [](ObjHeap heap, int32, int32, void *) {
        RecordServiceCall("oDoit");
        sResizing = ((*heap)->flags & kHeapFlagTextsResizing) != 0;
        if (sReenter)
            sReentered = Asserts([&] { EXPECT_EQ(UpdateTextIfNeeded(reinterpret_cast<UHandle>(heap)), 0); });
        return sReply;
    };
    ScopedHooks<ObjectServices> recorded(ObjSetHooks, ObjRestoreHooks, replies);
    UHandle vi = LoadVI(VIFile("whole"), VIName("whole"));
    ASSERT_NE(vi, nullptr);
    ClearServiceCalls();
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    UHandle panel = VIGetPanelHeap(vi);
    EXPECT_EQ(ServiceCallCount("oDoit"), 1);
    EXPECT_EQ(HeapFlags(panel) & kHeapFlagTextsNeedLayout, 0u) << "laid out";
    EXPECT_EQ(VIGetFlags(vi) & kVIFlagLoaderMark, kVIFlagLoaderMark) << "the loader's flag is left as it was";

    // A panel that asks to stay marked keeps the flag and answers 2.
    reinterpret_cast<ObjHeap>(panel)[0][0].flags |= kHeapFlagTextsNeedLayout;
    sReply = 0x10;
    EXPECT_EQ(UpdateTextIfNeeded(panel), 2);
    EXPECT_NE(HeapFlags(panel) & kHeapFlagTextsNeedLayout, 0u);
    sReply = 0;
    EXPECT_EQ(UpdateTextIfNeeded(panel), 0);
    EXPECT_EQ(HeapFlags(panel) & kHeapFlagTextsNeedLayout, 0u);
    EXPECT_EQ(UpdateTextIfNeeded(panel), 0);
    EXPECT_EQ(ServiceCallCount("oDoit"), 3) << "nothing to lay out: no action";
    EXPECT_TRUE(sResizing);
    EXPECT_EQ(HeapFlags(panel) & kHeapFlagTextsResizing, 0u) << "the mark goes with the re-layout";

    // A root with no re-layout to carry out leaves the texts marked, and the
    // panel stays usable.
    reinterpret_cast<ObjHeap>(panel)[0][0].flags |= kHeapFlagTextsNeedLayout;
    sReply = kDoitNotDone;
    EXPECT_EQ(UpdateTextIfNeeded(panel), 0);
    EXPECT_NE(HeapFlags(panel) & kHeapFlagTextsNeedLayout, 0u);

    // A re-layout started while one runs is refused.
    sReply = 0;
    sReenter = true;
    EXPECT_EQ(UpdateTextIfNeeded(panel), 0);
    sReenter = false;
    EXPECT_TRUE(sReentered);
    EXPECT_EQ(ServiceCallCount("oDoit"), 5) << "the inner call sends nothing";
    EXPECT_EQ(HeapFlags(panel) & (kHeapFlagTextsNeedLayout | kHeapFlagTextsResizing), 0u);
}

// The engine's and the loader's actions reach a panel object along its path
// (the root's own, one segment) with a cleared record, the path given back
// after; an object without a Doit method does nothing and says so, so that
// a re-layout leaves the panel marked.
TEST_F(HeapLoad, ActionsReachThePanelRootAlongItsPath) {
    UHandle panel = LoadPanelOf("whole");
    ASSERT_NE(panel, nullptr);
    ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
    const int32 root = PanelHdrExt(panel)->topObject;
    struct Seen {
        int32 calls = 0, action = 0, object = 0;
        PathSeg seg{}, next{};
        bool cleared = false;
    };
    static Seen sSeen;
    sSeen = {};
    const DPMethodEntry doit = DPEntry<kSlotDoit>(
        kClassFrontPanel, [](ObjHeap, int32 object, PathSeg *seg, int32 action, ActionRec *rec) -> int32 {
            sSeen.calls++;
            sSeen.object = object;
            sSeen.action = action;
            sSeen.seg = seg[0];
            sSeen.next = seg[1];
            sSeen.cleared = rec->partID == 0 && rec->tabIndex == 0 && rec->event.what == 0;
            return 0x80;
        });
    ASSERT_EQ(DPRegisterMethods(&doit, 1), mgNoErr);
    AtScopeEnd forget(DPForgetRegisteredMethods);
    PathSeg *const before = gLastPathSeg;

    EXPECT_EQ(gObjectServices.oDoit(heap, root, kActResetDefaults, nullptr), 0x80);
    EXPECT_EQ(sSeen.calls, 1);
    EXPECT_EQ(sSeen.object, root);
    EXPECT_EQ(sSeen.action, kActResetDefaults);
    EXPECT_EQ(sSeen.seg.object, root);
    EXPECT_EQ(sSeen.seg.kind, kDPGroupPanel);
    EXPECT_EQ(sSeen.seg.mode, kPathSelf);
    EXPECT_EQ(sSeen.next.kind, 0u) << "the path ends there";
    EXPECT_TRUE(sSeen.cleared);
    EXPECT_EQ(gLastPathSeg, before);

    DPForgetRegisteredMethods();
    EXPECT_EQ(gObjectServices.oDoit(heap, root, kActResetDefaults, nullptr), kReplyNotDone) << "no Doit method";
    reinterpret_cast<ObjHeap>(panel)[0][0].flags |= kHeapFlagTextsNeedLayout;
    EXPECT_EQ(UpdateTextIfNeeded(panel), 0);
    EXPECT_NE(HeapFlags(panel) & kHeapFlagTextsNeedLayout, 0u) << "nothing laid out";
    EXPECT_EQ(sSeen.calls, 1);
    EXPECT_EQ(gLastPathSeg, before);
}

TEST_F(HeapLoad, AFontTableThatCannotBeReadFailsThePanel) {
    LoaderUIHooks fonts{};
    fonts.panelFontCheck = [](RsrcFileRefnum, int32 *status) -> MgErr {
        *status = 0;
        return mgErrArg;
    };
    LoaderUISetHooks(fonts);
    UHandle vi = LoadVI(VIFile("whole"), VIName("whole"));
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(LoadFPHeap(vi), mgErrArg);
    EXPECT_EQ(gQBLoadErrorCode, kLoadErrPanel);
    EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
}

// ---- The machine's fonts against the panel's ----

// The window layer's check of a panel's saved font table, registered as it
// is at start-up, on the fake font server with the live standard fonts the
// application's start-up fills in.
class PanelFonts : public HeapLoad {
protected:
    void SetUp() override {
        HeapLoad::SetUp();
        savedPlatform_ = gPlatformHooks;
        TInstallFontHooks();
        fake_ = std::make_unique<FontFake>(FakeHarnessFonts(), 75);
        ASSERT_EQ(TXInitFonts(), mgNoErr);
        gQBFonts[0] = gMGConfigSettings.appFont;
        gQBFonts[1] = gMGConfigSettings.systemFont;
        gQBFonts[2] = gMGConfigSettings.dialogFont;
        gNumQBFonts = 3;
        WInstallLoaderHooks();
        // The root keeps its texts marked for re-layout, so that the load's
        // verdict stays in the heap's flags.
        ObjectServices replies{};
        replies.oDoit = [](ObjHeap, int32, int32, void *) {
            RecordServiceCall("oDoit");
            return int32(0x10);
        };
        objects_.emplace(ObjSetHooks, ObjRestoreHooks, replies);
    }
    void TearDown() override {
        objects_.reset();
        HeapLoad::TearDown();
        gQBFonts[0] = gQBFonts[1] = gQBFonts[2] = -1;
        gNumQBFonts = 0;
        TDisposeFontMap();
        TXFinishFonts();
        EXPECT_EQ(fake_->liveFonts(), 0);
        fake_.reset();
        PlatformRestoreHooks(savedPlatform_);
    }

    // An 'FTAB' that describes the live standard fonts as the machine has
    // them (family names and sample metrics), the names replaced by name
    // when it is not empty.
    static Bytes TableOfLiveFonts(const std::string &name) {
        Bytes b, names;
        auto put16 = [&b](int32 v) {
            b.push_back(uint8(v >> 8));
            b.push_back(uint8(v));
        };
        put16(kFontTableMetrics >> 16);
        put16(0);
        put16(3);
        put16(3);
        const int32 namesAt = int32(sizeof(FontTableHeader) + 3 * sizeof(FontTableEntry));
        for (FontId f : gQBFonts) {
            uint8 real[256];
            int16 size, style, weight, narrow[2], wide[2];
            TGetFontInfo(f, real, &size, &style, &weight);
            TGetRealFontName(f, real);
            TTextSize(kFontNarrowSample, int32(strlen(kFontNarrowSample)), f, narrow);
            TTextSize(kFontWideSample, int32(strlen(kFontWideSample)), f, wide);
            put16((namesAt + int32(names.size())) >> 16);
            put16(namesAt + int32(names.size()));
            for (int32 v : {int32(size), int32(style), int32(weight), int32(narrow[0]), int32(narrow[1]),
                            int32(wide[1])})
                put16(v);
            const std::string n = name.empty() ? PStrText(real) : name;
            names.push_back(uint8(n.size()));
            names.insert(names.end(), n.begin(), n.end());
        }
        b.insert(b.end(), names.begin(), names.end());
        return b;
    }

    std::unique_ptr<FontFake> fake_;
    PlatformHooks savedPlatform_{};
    // Set only once SetUp has registered the replies.
    std::optional<ScopedHooks<ObjectServices>> objects_;
};

// A copy of whole.vi with the font table given (none when null).
struct VIWithFontTable : CopiedVI {
    explicit VIWithFontTable(const Bytes *table) {
        if (!table) return;
        PathGuard path(file);
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(path, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
        UHandle h = AZNewHandle(int32(table->size()));
        if (!table->empty()) memcpy(*h, table->data(), table->size());
        EXPECT_EQ(RAdd(h, ref, kFontTableType, kFontTableId, nullptr), mgNoErr);
        EXPECT_EQ(RCloseFile(ref), mgNoErr);
    }
};

TEST_F(PanelFonts, APanelWhoseFontsDifferFromTheMachinesHasItsTextsLaidOutAgain) {
    const Bytes same = TableOfLiveFonts(""), renamed = TableOfLiveFonts("Bogus"), cut(same.begin(), same.begin() + 4);
    const struct {
        const char *what;
        const Bytes *table;
        MgErr err;
        bool laidOut;
    } cases[] = {
        {"the machine's own fonts", &same, mgNoErr, false},
        {"fonts of other names", &renamed, mgNoErr, true},
        // The saved fonts cannot be checked: the texts are laid out anew.
        {"no font table", nullptr, mgNoErr, true},
        {"a font table cut short", &cut, mgErrArg, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VIWithFontTable copy(c.table);
        UHandle vi = LoadVI(copy.file, "Panel.vi");
        ASSERT_NE(vi, nullptr);
        ClearServiceCalls();
        gQBLoadErrorCode = 0;
        EXPECT_EQ(LoadFPHeap(vi), c.err);
        UHandle panel = VIGetPanelHeap(vi);
        if (c.err) {
            EXPECT_EQ(panel, nullptr);
            EXPECT_EQ(gQBLoadErrorCode, kLoadErrPanel);
        } else {
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ((HeapFlags(panel) & kHeapFlagTextsNeedLayout) != 0, c.laidOut);
            EXPECT_EQ(ServiceCallCount("oDoit"), c.laidOut ? 1 : 0);
        }
        gQBLoadErrorCode = 0;
        PurgeAll();
    }
}

// A loaded graph finds its private data from the stored type position and
// forgets the pixmap word stored with it; a chart (kind 103) is also marked
// to reset its scales at its first display (flag 0x1000000), a graph (kind
// 1) is not.
TEST_F(HeapLoad, ALoadedChartResetsItsScalesAndHasNoPixmap) {
    struct Case {
        const char *variant;
        uint32 resetFlag;
    } cases[] = {{"chart_loads", 0x1000000}, {"graph_loads", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        UHandle vi = LoadVI(VIFile(c.variant), VIName(c.variant));
        ASSERT_NE(vi, nullptr);
        ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
        UHandle panel = VIGetPanelHeap(vi);
        const int32 graph = LiveObjects(panel).back();
        ASSERT_EQ(ObjDpID(reinterpret_cast<ObjHeap>(panel), graph), 94);
        EXPECT_EQ(Word(panel, graph, 60), 0) << "no pixmap";
        EXPECT_EQ(Word(panel, graph, 44), FieldOffset(vi, Word(panel, graph, 48)));
        EXPECT_NE(Word(panel, graph, 44), 0);
        EXPECT_EQ(uint32(Word(panel, graph, 0)) & 0x1000000u, c.resetFlag);
        PurgeAll();
    }
}

// A table asks for its description ('STRG' one above its base) and then its
// font list ('HOBJ' two above); each stored font word becomes a live font
// with a reference of its own (the application font: the file has no font
// table), which the table gives back when its panel goes. So it is for a
// load slow enough to show the busy cursor (on a clock that moves on 150 ms
// at every reading), which the stand-in display takes as a real one does.
uint32 HurriedClock() {
    static uint32 now = 1000;
    return now += 150;
}
TEST_F(PanelFonts, ATablesFontsAreLiveWhileItsPanelIs) {
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "a slow load" : "a quick load");
        std::optional<ScopedHooks<MilliSecsSource>> clock;
        if (slow) clock.emplace(SetMilliSecsSource, SetMilliSecsSource, HurriedClock);
        UHandle panel = LoadPanelOf("table_loads");
        ASSERT_NE(panel, nullptr);
        const int32 table = LiveObjects(panel).back();
        UHandle description = SlotAt(panel, table, kDDODescriptionAt);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(AZGetHandleSize(description), 4);
        UHandle fonts = SlotAt(panel, table, kTableFontsAt);
        ASSERT_NE(fonts, nullptr);
        ASSERT_EQ(AZGetHandleSize(fonts), 12);
        const be32 *words = reinterpret_cast<const be32 *>(*fonts);
        const FontId app = gMGConfigSettings.appFont;
        EXPECT_EQ(words[0], 2);
        EXPECT_EQ(words[1], app);
        EXPECT_EQ(words[2], app);
        auto refs = [](FontId f) { return reinterpret_cast<const FontEntry *>(*gFtab)[f].refCount; };
        const int32 held = refs(app);
        PurgeAll();
        EXPECT_EQ(refs(app), held - 2);
    }
}

// A multi-label asks for its item list ('CPST' one above its base) and then
// its text record (two above), and its text becomes the list's current item.
TEST_F(HeapLoad, AMultiLabelShowsItsListsCurrentItem) {
    ObjLoadHooks hooks{};
    static std::vector<int32> sItems;
    sItems.clear();
    hooks.mLabelReplaceText = [](ObjHeap heap, int32 label, int32 item) -> MgErr {
        sItems.push_back(item);
        EXPECT_NE(SlotAt(reinterpret_cast<UHandle>(heap), label, kLabelTextAt), nullptr) << "the text first";
        return mgNoErr;
    };
    ScopedHooks<ObjLoadHooks> replacing(ObjLoadSetHooks, ObjLoadRestoreHooks, hooks);
    AtScopeEnd fontMap(TDisposeFontMap);
    UHandle vi = LoadVI(VIFile("multilabel_loads"), VIName("multilabel_loads"));
    ASSERT_NE(vi, nullptr);
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    UHandle panel = VIGetPanelHeap(vi);
    const int32 label = LiveObjects(panel).back();
    UHandle list = SlotAt(panel, label, kMultiLabelListAt);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(reinterpret_cast<const CPStr *>(*list)->cnt, 2) << "a native counted list";
    EXPECT_EQ(sItems, std::vector<int32>{1});
    // A replacement that runs out of memory fails the label's load.
    PurgeAll();
    hooks.mLabelReplaceText = [](ObjHeap, int32, int32) { return MgErr(mgErrMemFull); };
    ObjLoadSetHooks(hooks);
    vi = LoadVI(VIFile("multilabel_loads"), VIName("multilabel_loads"));
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(LoadFPHeap(vi), mgErrMemFull);
    EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
}

// Unloading a panel while a label's text is being edited ends the edit,
// whether the text is installed under the label's owning control or as the
// label itself: the panel is left naming no text record that is gone. An
// edit of another text goes on.
TEST_F(HeapLoad, UnloadingAPanelEndsTheEditOfALabelsText) {
    enum Installed { kUnderTheControl, kAsTheLabel, kAnotherText };
    for (Installed installed : {kUnderTheControl, kAsTheLabel, kAnotherText}) {
        SCOPED_TRACE(installed);
        UHandle panel = LoadPanelOf("label_of_numeric_loads");
        ASSERT_NE(panel, nullptr);
        ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
        const std::vector<int32> all = LiveObjects(panel);
        ASSERT_EQ(all.size(), 7u);
        const int32 num = all[3], label = all.back();
        UHandle text = SlotAt(panel, label, kLabelTextAt);
        ASSERT_NE(text, nullptr);
        UHandle other = AZNewHandle(4);
        ObjHeapHdrExtension *ext = PanelHdrExt(panel);
        ext->installedTextObj = installed == kAsTheLabel ? label : num;
        ext->installedText = installed == kAnotherText ? other : text;
        (*heap)->flags |= kHeapFlagTextEditing;

        BroadcastMsg(heap, gObjectServices.oUnload);
        ext = PanelHdrExt(panel);
        if (installed == kAnotherText) {
            EXPECT_EQ(int32(ext->installedTextObj), num);
            EXPECT_EQ(ext->installedText.get(), other);
            EXPECT_NE(HeapFlags(panel) & kHeapFlagTextEditing, 0u);
            ext->installedTextObj = 0;
            ext->installedText = nullptr;
        } else {
            EXPECT_EQ(int32(ext->installedTextObj), 0);
            EXPECT_EQ(ext->installedText.get(), nullptr);
            EXPECT_EQ(HeapFlags(panel) & kHeapFlagTextEditing, 0u);
        }
        AZDisposeHandle(other);
        PurgeAll();
    }
}

// ---- Through the loader ----

TEST_F(HeapLoad, ThePanelLoadsWithItsVIOrFailsTheLoad) {
    UHandle vi = nullptr;
    ASSERT_EQ(LoadVIFile(VIFile("whole"), VIName("whole"), &vi, kLoadOpenPanel), kLoadFoundAsRecorded);
    ASSERT_NE(vi, nullptr);
    EXPECT_NE(VIGetPanelHeap(vi), nullptr);
    EXPECT_EQ(HeapToDS(VIGetPanelHeap(vi)), VIGetOwnDS(vi));
    EXPECT_TRUE(gAlerts.empty());
    // A VI whose panel is open stays in memory.
    gPanelServices.closeVIWindow(VIGetPanelHeap(vi), 0);
    PurgeAll();

    for (auto [variant, code] : {std::pair{"class_unknown", 26}, {"lifp_omitted", 2}}) {
        gAlerts.clear();
        vi = nullptr;
        EXPECT_EQ(LoadVIFile(VIFile(variant), VIName(variant), &vi, kLoadOpenPanel), kLoadNotFound) << variant;
        EXPECT_EQ(vi, nullptr);
        ASSERT_EQ(gAlerts.size(), 1u) << variant;
        EXPECT_NE(gAlerts[0].find("load error code " + std::to_string(code) + ":"), std::string::npos) << gAlerts[0];
        EXPECT_EQ(gTestSet, nullptr);
    }
}

// ---- The class registry ----

TEST(ObjClasses, TheRegistryKnowsEachClassAndItsMethods) {
    const struct {
        DpID id;
        const char *name;
        bool loadable;
        int32 minSize;
    } cases[] = {
        {7, "List", true, 8},          {76, "Front Panel", true, 76},
        {80, "Numeric", true, 52},     {89, "Knob", true, 68},
        {94, "Graph/Chart", true, 100}, {104, "Annex", true, 36},
        {126, "ObjHeapHdrExtension", true, 132}, {143, "Scale", true, 52},
        {1, "LInfo", false, 4},        {130, "InstrumentTypeRecord", false, 12},
        {152, "ILRoot", false, 24},    {178, "SelList Backup", false, 4},
        {0, nullptr, false, 0},        {3, nullptr, false, 0},
        {179, nullptr, false, 0},      {200, nullptr, false, 0},
    };
    for (const auto &c : cases) {
        const char *name = DPClassName(c.id);
        EXPECT_EQ(name ? std::string(name) : "", c.name ? std::string(c.name) : "") << c.id;
        EXPECT_EQ(ObjClassLoadable(c.id), c.loadable) << c.id;
        if (c.name) {
            EXPECT_EQ(ObjClassMinSize(c.id), c.minSize) << c.id;
        }
    }
}

// ---- Panel references to VIs ----

// The files of refs/, which lie in one folder that the VI search path names.
std::string RefsFile(const std::string &name) { return std::string(QB_REFS_VI_DIR) + "/" + name; }

std::vector<std::string> gPlatformAlerts;
ConstPStr RecordPlatformAlert(ConstPStr message, int32) {
    gPlatformAlerts.push_back(PStrText(message));
    return message;
}

class PanelRefs : public HeapLoad {
protected:
    TestRTTable fTable;
    ScopedHooks<PlatformHooks> fAlerts{PlatformSetHooks, PlatformRestoreHooks, [] {
                                           PlatformHooks h{};
                                           h.alert = RecordPlatformAlert;
                                           return h;
                                       }()};

    void SetUp() override {
        HeapLoad::SetUp();
        fTable.SetClumpInit();
        gPlatformAlerts.clear();
        FPath folder = NewPath(QB_REFS_VI_DIR);
        ASSERT_EQ(SetVISearchPath(&folder, 1), mgNoErr);
        FDisposePath(folder);
    }
    void TearDown() override {
        HeapLoad::TearDown();
        EXPECT_EQ(ResetVISearchPath(), mgNoErr);
    }

    // The panel's type definition.
    static int32 TypeDefIn(UHandle panel) {
        for (int32 object : LiveObjects(panel))
            if (ObjDpID(reinterpret_cast<ObjHeap>(panel), object) == kClassTypeDef) return object;
        return 0;
    }
    // Loads the VI of file under name with its panel, which stays loaded.
    static UHandle LoadWithPanel(const std::string &file, const std::string &name, UHandle *panel, int32 *td) {
        UHandle vi = nullptr;
        EXPECT_EQ(LoadVIFile(file, name, &vi), kLoadFoundAsRecorded) << file;
        *panel = vi ? VIGetPanelHeap(vi) : nullptr;
        EXPECT_NE(*panel, nullptr) << "the panel loads with the VI";
        *td = *panel ? TypeDefIn(*panel) : 0;
        EXPECT_NE(*td, 0);
        return vi;
    }
    // The panel heap disposed of and loaded from the file again: its
    // references linked anew, nothing saved in between. False when the
    // panel does not come back.
    static bool Relink(UHandle vi, UHandle *panel, int32 *td) {
        DisposeVIHeap(*panel);
        EXPECT_EQ(LoadFPHeap(vi), mgNoErr);
        *panel = VIGetPanelHeap(vi);
        *td = *panel ? TypeDefIn(*panel) : 0;
        return *td != 0;
    }
};

// The panel's type definition stands for Def.ctl, which the VI's own link
// information loads after the panel: the control's public binds the waiting
// reference, the definition references the control and loses a recursive
// mark it was stored with; a definition stored out of date leaves the VI
// bad. So again when the panel is linked anew, and the purge leaves nothing.
TEST_F(PanelRefs, AReferenceBindsAtItsTypeDefinitionThroughLoadRelinkAndPurge) {
    struct Case {
        const char *file;
        bool outOfDate;
    } cases[] = {{"host", false}, {"host_stale_recursive_mark", false}, {"host_out_of_date", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const int32 before = WarmAllocated();
        UHandle panel = nullptr;
        int32 td = 0;
        // Loaded under its file's name, so that its panel is found again.
        const std::string name = std::string(c.file) + ".vi";
        UHandle vi = LoadWithPanel(RefsFile(name), name, &panel, &td);
        ASSERT_NE(vi, nullptr);
        ASSERT_NE(td, 0);
        UHandle control = PublicObject("Def.ctl", kRsrcKindQBCC);
        ASSERT_NE(control, nullptr);
        for (int32 round = 0; round < 2; round++) {
            SCOPED_TRACE(round == 0 ? "loaded" : "linked anew");
            ObjHeap heap = reinterpret_cast<ObjHeap>(panel);
            EXPECT_EQ(GetReferencedVI(heap, td), control);
            const uint32 flags = uint32(Word(panel, td, 0));
            EXPECT_EQ(flags & kRefObjRecursive, 0u);
            EXPECT_EQ(flags & kRefObjOutOfDate, c.outOfDate ? kRefObjOutOfDate : 0u) << "kept as stored";
            EXPECT_EQ(VIExecState(vi), c.outOfDate ? kVIStateBad : kVIStateIdle);
            if (round == 0) ASSERT_TRUE(Relink(vi, &panel, &td));
        }
        EXPECT_TRUE(gPlatformAlerts.empty());
        PurgeAll();
        EXPECT_EQ(PublicObject("Def.ctl", kRsrcKindQBCC), nullptr);
        EXPECT_EQ(PublicObject(name, kPanelHeapKind), nullptr);
        TDisposeFontMap();
        EXPECT_EQ(Allocated(), before);
    }
}

// A type definition that stands for its own VI is recursive: the alert, no
// VI referenced, the recursive mark, the VI bad; so again when the panel is
// linked anew.
TEST_F(PanelRefs, ARecursiveReferenceIsMarkedAndLeavesTheVIBad) {
    UHandle panel = nullptr;
    int32 td = 0;
    UHandle vi = LoadWithPanel(RefsFile("Self.vi"), "Self.vi", &panel, &td);
    ASSERT_NE(vi, nullptr);
    ASSERT_NE(td, 0);
    for (int32 round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "loaded" : "linked anew");
        EXPECT_EQ(gPlatformAlerts, std::vector<std::string>{"The recursive use of \"Self.vi\" is not allowed."});
        EXPECT_EQ(GetReferencedVI(reinterpret_cast<ObjHeap>(panel), td), nullptr);
        EXPECT_EQ(uint32(Word(panel, td, 0)) & kRefObjRecursive, kRefObjRecursive);
        EXPECT_EQ(VIExecState(vi), kVIStateBad);
        gPlatformAlerts.clear();
        if (round == 0) ASSERT_TRUE(Relink(vi, &panel, &td));
    }
}

// A panel's reference to a VI at a site that is no type definition (the
// panel root, or a place amid the panel) refuses the panel's link
// information: the VI's load fails with load error 2 and nothing is linked.
TEST_F(PanelRefs, ASiteThatStandsForNoVIRefusesThePanel) {
    for (const Variant &v : ReadVariants(QB_REFS_VARIANTS, 4)) {
        if (v.loadError == 0) continue;
        SCOPED_TRACE(v.name);
        // Once to make what lives on once made (the alert's texts, read
        // from the application file, stay loaded), then counted.
        UHandle vi = nullptr;
        LoadVIFile(RefsFile(v.name + ".vi"), "Host.vi", &vi);
        const int32 before = WarmAllocated();
        gAlerts.clear();
        EXPECT_EQ(LoadVIFile(RefsFile(v.name + ".vi"), "Host.vi", &vi), kLoadNotFound);
        EXPECT_EQ(vi, nullptr);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_NE(gAlerts[0].find("load error code " + std::to_string(v.loadError) + ":"), std::string::npos)
            << gAlerts[0];
        EXPECT_EQ(PublicObject("Host.vi", kRsrcKindQBIN), nullptr);
        EXPECT_EQ(PublicObject("Host.vi", kPanelHeapKind), nullptr);
        EXPECT_EQ(PublicObject("Def.ctl", kRsrcKindQBCC), nullptr) << "the VI's references were never read";
        PurgeAll();
        TDisposeFontMap();
        EXPECT_EQ(Allocated(), before);
    }
}

// A class whose load method is the error filler answers through the
// error hook; its unload method answers 0.
TEST(ObjClasses, AMissingMethodAnswersThroughTheErrorHook) {
    ObjHeap heap = NewObjHeap(200, kPanelHeapKind, 0, 0);
    ASSERT_NE(heap, nullptr);
    const int32 il = NewObject(heap, 24, 152);
    ASSERT_NE(il, 0);
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(oLoad(heap, il), 0); })) << "no hook: a broken invariant";
    {
        ReserveErrorMethod([](ObjHeap, int32) { return int32(99); });
        AtScopeEnd release(ReleaseErrorMethod);
        EXPECT_EQ(oLoad(heap, il), 99);
        EXPECT_EQ(oUnload(heap, il), 99) << "the unload slot holds the error filler too";
    }
    DisposeObjHeap(heap);
}

}  // namespace
