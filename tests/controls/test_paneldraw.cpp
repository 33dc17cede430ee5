// The drawing of the panel and of its structural objects on the recording
// drawable: the root's background and order, data display objects' focus
// frame and greyed veil, multi-frame index clamping, the array's walk over
// its cells and the draw-mode check.
#include <string>
#include <vector>

#include "controls/arraycells.h"
#include "objects/container.h"
#include "objects/cosmimage.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "graphics/recorddraw.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "types/dataspace.h"
#include "windows/wind.h"
#include "tests/controls/typedpanel.h"
#include "tests/exec/exectest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"
#include "tests/windows/textfixture.h"

QB_PLATFORM_TESTS(memory);

namespace {

int32 NoOpPicc(int32, uintptr_t *, PiccParams *) { return 0; }

// The calls of one slot as text lines.
std::vector<std::string> Lines(const std::string &text, const std::string &prefix = "") {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (prefix.empty() || line.rfind(prefix, 0) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

// A panel on the recording drawable with a stand-in current window that
// covers everything, the controls' Draw methods registered, and images of
// the test's own.
class PanelDraw : public ::testing::Test {
protected:
    void SetUp() override {
        IInit(16);
        CtlInstallServices();
        window_ = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
        savedWind_ = gCurWind;
        gCurWind = window_;
        savedClip_ = gPort.clipRect;
        savedImage_ = gPort.image;
        gPort.image = 0;
        gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
        ds_ = AZNewHClr(64);
        ObjAt<FrontPanelObj>(b.heap, b.root)->dataSpace = ds_;
        ObjAt<FrontPanelObj>(b.heap, b.root)->panelColor = 0x123456;
        b.RootExt()->visRect = StoredRect{0, 0, 300, 400};
        savedServices_ = gPanelDrawServices;
    }
    void TearDown() override {
        PanelDrawRestoreHooks(savedServices_);
        for (ImageID id : images_) IRelease(id);
        IFinish();
        gCurWind = savedWind_;
        gPort.clipRect = savedClip_;
        gPort.image = savedImage_;
        AZDisposeHandle(reinterpret_cast<UHandle>(window_));
        ObjAt<FrontPanelObj>(b.heap, b.root)->dataSpace = nullptr;
        AZDisposeHandle(ds_);
        DPForgetRegisteredMethods();
    }
    ImageID Image() {
        ImageID id = 0;
        EXPECT_EQ(ICreatePicc(NoOpPicc, 0, &id), mgNoErr);
        images_.push_back(id);
        return id;
    }
    // A cosmetic with an image of its own at the rectangle.
    int32 Cosmetic(DpID cls, Rect r, int32 size = 0) {
        const int32 c = b.New(cls, size);
        b.SetBounds(c, r.top, r.left, r.bottom, r.right);
        ObjAt<CosmeticRec>(b.heap, c)->head.parts = Image();
        ObjAt<CosmeticRec>(b.heap, c)->fore = 0x111111;
        ObjAt<CosmeticRec>(b.heap, c)->back = 0x222222;
        return c;
    }
    std::string ImageOf(int32 cosm) {
        return "DrawImage " + std::to_string(uint32(ObjAt(b.heap, cosm)->parts) & 0xFFFF);
    }

    PanelBuild b;
    WindHandle window_ = nullptr, savedWind_ = nullptr;
    Rect savedClip_{};
    ImageID savedImage_ = 0;
    UHandle ds_ = nullptr;
    std::vector<ImageID> images_;
    PanelDrawServices savedServices_{};
};

// The root paints its visible rectangle in the panel colour (the document
// rectangle when printing, nothing for the clipboard picture), then its
// objects back to front; a hidden one is skipped.
TEST_F(PanelDraw, TheRootPaintsItsBackgroundThenDrawsBackToFront) {
    const int32 front = Cosmetic(kClassCosmetic, Rect{10, 10, 20, 20});
    const int32 back = Cosmetic(kClassCosmetic, Rect{15, 15, 30, 30});
    const int32 hidden = Cosmetic(kClassCosmetic, Rect{0, 0, 5, 5});
    b.SetFlags(hidden, kFPObjHidden);
    ObjAt<FrontPanelObj>(b.heap, b.root)->objects = b.List({front, hidden, back});
    PanelDrawServices s{};
    s.heapDocRect = [](ObjHeap, Rect *r) { *r = Rect{0, 0, 500, 600}; };
    PanelDrawSetHooks(s);

    struct Case {
        int32 pict;
        const char *background;  // null: none
    };
    for (const Case &c : {Case{0, "PaintRect 0 0 300 400"}, Case{2, "PaintRect 0 0 500 600"}, Case{1, nullptr}}) {
        SCOPED_TRACE(c.pict);
        DrawingPICTGuard pict(c.pict);
        DrawRecorder rec;
        oDraw(b.heap, b.root, nullptr, 0, kDrawNormal);
        std::vector<std::string> want;
        want.push_back("SelectNormPen " + std::to_string(0x123456) + " " + std::to_string(gWhiteHint));
        if (c.background) want.push_back(c.background);
        std::vector<std::string> got;
        for (const std::string &l : Lines(rec.Text()))
            got.push_back(l.rfind("DrawImage", 0) == 0 ? l.substr(0, l.find(' ', 10)) : l);
        want.push_back(ImageOf(back));
        want.push_back(ImageOf(front));
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(gDrawingPICT, 0);
    EXPECT_TRUE(b.Flags(hidden) & kFPObjHidden);
}

// The greyed veil takes the panel colour, white when that is none; it and
// the focus frame are left out while gDrawTabSel is 0.
TEST_F(PanelDraw, AGreyedControlIsVeiledInThePanelColourOrWhite) {
    const int32 ddo = b.New(kClassDDO);
    b.SetBounds(ddo, 10, 20, 30, 40);
    b.SetFlags(ddo, kFPObjGreyed);
    for (DColor panel : {DColor(0x123456), kDColorNone}) {
        ObjAt<FrontPanelObj>(b.heap, b.root)->panelColor = uint32(panel);
        DrawRecorder rec;
        oDraw(b.heap, ddo, nullptr, 0, kDrawNormal);
        const DColor veil = panel == kDColorNone ? 0xFFFFFF : panel;
        EXPECT_EQ(rec.Text(), "GrayOutRect 10 20 30 40 " + std::to_string(veil) + "\n");
    }
    DrawTabSelGuard off(0);
    DrawRecorder rec;
    oDraw(b.heap, ddo, nullptr, 0, kDrawNormal);
    EXPECT_EQ(rec.Text(), "");
}

// The installed text object gets the focus frame when it shows its focus.
TEST_F(PanelDraw, TheFocusFrameIsDrawnOnlyForTheInstalledTextObjectShowingFocus) {
    const int32 ddo = b.New(kClassNumeric);
    b.SetBounds(ddo, 10, 20, 30, 40);
    b.RootExt()->installedTextObj = ddo;
    for (uint32 flags : {0u, kFPObjFocusShown}) {
        b.SetFlags(ddo, flags);
        DrawRecorder rec;
        DDOODrawMethod(b.heap, ddo, nullptr, 0, kDrawNormal);
        EXPECT_EQ(rec.Text().find("FrameRect") != std::string::npos, flags != 0) << rec.Text();
    }
}

// A frame index given as data is read unsigned and pinned to the frames.
TEST_F(PanelDraw, MultiFrameIndexesArePinnedToTheFrames) {
    const int32 m = Cosmetic(kClassMultiCosmetic, Rect{0, 0, 10, 10}, kMultiCosmFramesAt + 3 * kMultiFrameSize);
    ObjAt<MultiCosmRec>(b.heap, m)->count = 3;
    ImageID frames[3];
    for (int32 i = 0; i < 3; i++) {
        frames[i] = Image();
        b.SetWord(m, kMultiCosmFramesAt + kMultiFrameSize * i, frames[i]);
    }
    for (auto [index, frame] : {std::pair{7, 2}, std::pair{-1, 2}, std::pair{0, 0}, std::pair{1, 1}}) {
        SCOPED_TRACE(index);
        const int16 value = int16(index);
        DrawRecorder rec;
        oDraw(b.heap, m, &value, 0, kDrawNormal);
        EXPECT_EQ(int32(ObjAt<MultiCosmRec>(b.heap, m)->current), frame);
        EXPECT_EQ(Lines(rec.Text(), "DrawImage").at(0).substr(0, 10 + std::to_string(frames[frame]).size()),
                  "DrawImage " + std::to_string(frames[frame]));
    }
}

// Blink phase: a cosmetic takes the blink colours; outside a panel heap the
// mode becomes normal.
TEST_F(PanelDraw, TheModeCheckKeepsBlinkingToPanels) {
    int32 mode = kDrawBlinkPhase;
    CheckDrawMode(b.heap, &mode);
    EXPECT_EQ(mode, kDrawBlinkPhase);
    ObjHeap other = NewObjHeap(200, FourCC("DTHP"), int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
    for (int32 m : {0, 1, 2, 4, 8}) {
        mode = m;
        CheckDrawMode(other, &mode);
        EXPECT_EQ(mode, m == 8 ? 8 : 4);
    }
    DisposeObjHeap(other);

    const int32 c = Cosmetic(kClassCosmetic, Rect{0, 0, 10, 10});
    PanelDrawServices s{};
    s.blinkColors = [](uint32 *fg, uint32 *bg) { *fg = 0xAA; *bg = 0xBB; };
    PanelDrawSetHooks(s);
    for (int32 m : {kDrawBlinkPhase, kDrawBlinkNormal}) {
        DrawRecorder rec;
        oDraw(b.heap, c, nullptr, 0, m);
        const std::string colours = m == kDrawBlinkPhase ? " 170 187 " : " 1118481 2236962 ";
        EXPECT_NE(rec.Text().find(colours), std::string::npos) << rec.Text();
    }
}

// The array moves its one element object over 3 x 2 cells, row by row from
// the cell after its own, and ends where it started; only the last cell
// drawn sees gDrawTabSel set. Cells without an element are greyed in the
// content part's background, or 0xB3B3B3 when that is none.
std::vector<int32> gTabSelSeen;
int32 RecordTabSel(ObjHeap, int32, const void *, int32, int32) {
    gTabSelSeen.push_back(gDrawTabSel);
    return 0;
}

TEST_F(PanelDraw, AnArrayDrawsEveryCellWithItsElementObjectAndPutsItBack) {
    const int32 array = b.New(kClassArray, int32(sizeof(ArrayRec)));
    b.SetBounds(array, 0, 0, 100, 100);
    const int32 content = b.Part(array, kClassCosmetic, kPartContent);
    ObjAt<CosmeticRec>(b.heap, content)->back = uint32(kDColorNone);
    const int32 element = b.New(kClassNumeric);
    b.SetOwner(element, array);
    b.SetBounds(element, 10, 10, 20, 30);
    ObjAt<ArrayRec>(b.heap, array)->element = element;
    ObjAt<ArrayRec>(b.heap, array)->lastRow = 1;
    ObjAt<ArrayRec>(b.heap, array)->lastColumn = 2;

    const DPMethodEntry record = DPEntry<kSlotDraw>(kClassNumeric, RecordTabSel);
    ASSERT_EQ(DPRegisterMethods(&record, 1), mgNoErr);
    PanelDrawServices s{};
    s.moveWithoutBackup = [](ObjHeap heap, int32 object, const Point *d) {
        Rect r = FromStoredRect(ObjAt(heap, object)->bounds);
        DOffsetRect(&r, d->h, d->v);
        ObjAt(heap, object)->bounds = ToStoredRect(r);
        return int32(0);
    };
    PanelDrawSetHooks(s);
    gTabSelSeen.clear();
    DrawRecorder rec;
    oDraw(b.heap, array, nullptr, 0, kDrawNormal);
    EXPECT_EQ(gTabSelSeen, (std::vector<int32>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(gDrawTabSel, 1);
    EXPECT_EQ(b.Bounds(element), (Rect{10, 10, 20, 30}));
    const std::vector<std::string> veils = Lines(rec.Text(), "GrayOutRect");
    const std::vector<std::string> want = {
        "GrayOutRect 10 30 20 50 " + std::to_string(0xB3B3B3), "GrayOutRect 10 50 20 70 " + std::to_string(0xB3B3B3),
        "GrayOutRect 20 10 30 30 " + std::to_string(0xB3B3B3), "GrayOutRect 20 30 30 50 " + std::to_string(0xB3B3B3),
        "GrayOutRect 20 50 30 70 " + std::to_string(0xB3B3B3), "GrayOutRect 10 10 20 30 " + std::to_string(0xB3B3B3),
    };
    EXPECT_EQ(veils, want);
    EXPECT_EQ(int32(ObjAt<ArrayRec>(b.heap, array)->row), 0);
    EXPECT_EQ(int32(ObjAt<ArrayRec>(b.heap, array)->column), 0);
}

}  // namespace

// ---- Show-hidden mode, clusters, groupers, arrays with values, labels ----

namespace {

// What the recording Draw methods saw at each call: the object, the mode,
// the value's address and its bytes (a data display object's whole value,
// two bytes of anything else), the object's flags word and the clip.
struct SeenDraw {
    int32 object;
    int32 mode;
    const void *value;
    std::vector<uint8> bytes;
    uint32 flags;
    Rect clip;
    template <typename T>
    T As() const {
        T v{};
        EXPECT_GE(bytes.size(), sizeof v);
        if (bytes.size() >= sizeof v) memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
};
std::vector<SeenDraw> gSeen;

int32 RecordDraw(ObjHeap heap, int32 object, const void *value, int32, int32 mode) {
    SeenDraw s{object, mode, value, {}, ObjAt(heap, object)->flags, gPort.clipRect};
    if (value) {
        int32 size = 2;
        if (DPDescriptor(ObjDpID(heap, object))->group == kDPGroupDDO)
            if (ConstTDPtr td = PanelTypeTD(heap, ObjAt<DDORec>(heap, object)->typeID)) size = DataSize(td);
        const uint8 *p = static_cast<const uint8 *>(value);
        s.bytes.assign(p, p + size);
    }
    gSeen.push_back(s);
    return 0;
}

// The classes' Draw methods become RecordDraw until the test ends.
void RecordDrawsOf(std::initializer_list<DpID> classes) {
    std::vector<DPMethodEntry> entries;
    for (DpID c : classes) entries.push_back(DPEntry<kSlotDraw>(c, RecordDraw));
    ASSERT_EQ(DPRegisterMethods(entries.data(), int32(entries.size())), mgNoErr);
    gSeen.clear();
}

std::vector<int32> SeenObjects() {
    std::vector<int32> out;
    for (const SeenDraw &s : gSeen) out.push_back(s.object);
    return out;
}

}  // namespace

// A hidden control is drawn only while its owner shows hidden objects (the
// VI's flag and a show-hidden object that the owner holds), with the bit
// cleared for the call; afterwards its flags word is as before.
TEST_F(PanelDraw, HiddenObjectsAreDrawnOnlyInShowHiddenModeAndStayHidden) {
    TypedPanel t(b);
    const TypedPanel::Control shown = t.Add(kClassNumeric, "i32", Rect{10, 10, 30, 50});
    const TypedPanel::Control hidden = t.Add(kClassNumeric, "i32", Rect{40, 10, 60, 50});
    const int32 hiddenCosm = Cosmetic(kClassCosmetic, Rect{70, 10, 80, 20});
    const int32 nested = b.New(kClassCosmetic);  // a show-hidden object of some other owner
    b.SetOwner(nested, shown.ddo);
    b.SetOwner(hiddenCosm, b.root);
    const uint32 hiddenFlags = kFPObjHidden | 0x4;
    b.SetFlags(hidden.ddo, hiddenFlags);
    b.SetFlags(hiddenCosm, kFPObjHidden);
    ObjAt<FrontPanelObj>(b.heap, b.root)->objects = b.List({shown.dco, hidden.dco, hiddenCosm});
    t.Set(hidden, int32(77));
    RecordDrawsOf({kClassNumeric, kClassCosmetic});

    struct Case {
        const char *name;
        uint32 execFlags;
        int32 showHiddenObj;
        bool drawsHidden;
    } cases[] = {
        {"mode on", 0x400000, hiddenCosm, true},
        {"no VI flag", 0, hiddenCosm, false},
        {"no show-hidden object", 0x400000, 0, false},
        {"the object is not the root's", 0x400000, nested, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VISetExecFlags(b.RootExt()->vi.get(), c.execFlags);
        b.RootExt()->showHiddenObj = c.showHiddenObj;
        gSeen.clear();
        DrawRecorder rec;
        oDraw(b.heap, b.root, nullptr, 0, kDrawNormal);
        if (c.drawsHidden) {
            ASSERT_EQ(SeenObjects(), (std::vector<int32>{hiddenCosm, hidden.ddo, shown.ddo}));
            EXPECT_EQ(gSeen[0].flags & kFPObjHidden, 0u);
            EXPECT_EQ(gSeen[1].flags, hiddenFlags & ~kFPObjHidden);
            EXPECT_EQ(gSeen[1].As<int32>(), 77) << "a shown hidden control gets its value";
        } else {
            EXPECT_EQ(SeenObjects(), (std::vector<int32>{shown.ddo}));
        }
        EXPECT_EQ(b.Flags(hidden.ddo), hiddenFlags);
        EXPECT_EQ(b.Flags(hiddenCosm), kFPObjHidden);
    }
    b.RootExt()->showHiddenObj = 0;
}

// A container without an object draws its parts back to front and its
// stored picture over its content area; with an object (which this
// platform never loads) the content area is left to the object, and its
// picture is drawn only into pictures; a hidden one draws nothing.
TEST_F(PanelDraw, AContainerShowsItsPictureInPlaceOfItsObject) {
    const int32 cont = b.New(kClassContainer);
    b.SetOwner(cont, b.root);
    b.SetBounds(cont, 10, 10, 60, 110);
    const int32 area = Cosmetic(kClassCosmetic, Rect{20, 20, 50, 100});
    const int32 label = Cosmetic(kClassCosmetic, Rect{0, 10, 10, 60});
    for (const auto &[part, id] : {std::pair{area, kPartContent}, std::pair{label, kPartLabel}}) {
        b.SetOwner(part, cont);
        ObjAt(b.heap, part)->partID = int16(id);
    }
    ObjAt(b.heap, cont)->parts = b.List({label, area});
    const ImageID picture = Image();
    const int32 word = int32(kImageRefCustom | picture);
    ObjField<be32>(b.heap, cont, kContPictureAt) = word;
    const std::string pictureLine = "DrawImage " + std::to_string(word) + " 0 0 0 0 20 20 50 100";
    UHandle token = AZNewHClr(int32(sizeof(EMTokenRec)));
    ASSERT_NE(token, nullptr);

    struct Case {
        const char *name;
        bool object, hidden;
        int32 pict;
        std::vector<std::string> want;  // DrawImage lines, image id and rectangles
    };
    const Case cases[] = {
        {"no object", false, false, 0, {ImageOf(area), pictureLine, ImageOf(label)}},
        {"hidden", false, true, 0, {}},
        {"an object", true, false, 0, {ImageOf(label)}},
        {"an object in a picture", true, false, 1, {ImageOf(label)}},
        {"a hidden object", true, true, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ObjField<beHandleSlot>(b.heap, cont, kContTokenAt) = c.object ? token : nullptr;
        b.SetFlags(cont, c.hidden ? kFPObjHidden : 0);
        DrawingPICTGuard pict(c.pict);
        DrawRecorder rec;
        oDraw(b.heap, cont, nullptr, 0, kDrawNormal);
        std::vector<std::string> got;
        for (const std::string &l : Lines(rec.Text(), "DrawImage")) {
            const bool ours = l.rfind(pictureLine, 0) == 0;
            got.push_back(ours ? pictureLine : l.substr(0, l.find(' ', 10)));
        }
        EXPECT_EQ(got, c.want);
        if (c.hidden) EXPECT_EQ(rec.Text(), "");
    }
    ObjField<beHandleSlot>(b.heap, cont, kContTokenAt) = nullptr;
    AZDisposeHandle(token);
}

// A cluster draws its parts back to front in mode 4 (the range indicator
// with its int16 state), and after its content part its elements back to
// front in its own mode, each with its own element's data, inside a clip
// limited to the content part; the clip is put back. In show-hidden mode
// hidden elements are drawn, the clip is left alone, and an element's whole
// flags word is put back after its draw.
TEST_F(PanelDraw, AClusterDrawsItsElementsWithTheirDataInsideItsContent) {
    TypedPanel t(b);
    TypedPanel::ClusterControl c = t.Cluster({"i32", "i32", "i32"}, Rect{10, 10, 70, 110}, 20);
    const int32 content = FindPart(b.heap, c.ddo, kPartContent, 0);
    b.SetBounds(content, 12, 12, 68, 108);
    const int32 range = b.Part(c.ddo, kClassMultiCosmetic, kPartRangeIndicator);
    const int32 frame = b.Part(c.ddo, kClassMultiCosmetic, 1);
    UPtr v = t.Operand(c);
    const int32 a = 7, d = 99, e = -12;
    memcpy(v, &a, 4);
    memcpy(v + 4, &d, 4);
    memcpy(v + 8, &e, 4);
    RecordDrawsOf({kClassNumeric, kClassCosmetic, kClassMultiCosmetic});
    // A draw that changes a flag of the element it draws, as a multi-label's
    // reload does.
    static int32 sChanging = 0;
    sChanging = c.elements[1];
    const DPMethodEntry change = DPEntry<kSlotDraw>(
        kClassNumeric, +[](ObjHeap heap, int32 o, const void *value, int32 w, int32 m) {
            RecordDraw(heap, o, value, w, m);
            if (o == sChanging) ObjAt(heap, o)->flags = ObjAt(heap, o)->flags ^ 0x80000;
            return int32(0);
        });
    ASSERT_EQ(DPRegisterMethods(&change, 1), mgNoErr);

    // An image port, whose clip changes reach the drawable.
    gPort.image = Image();
    const Rect everything = gPort.clipRect;
    {
        DrawRecorder rec;
        oDraw(b.heap, c.ddo, v, 0, kDrawBlinkNormal);
        ASSERT_EQ(SeenObjects(), (std::vector<int32>{frame, range, content, c.elements[2], c.elements[1],
                                                     c.elements[0]}));
        for (int32 i = 0; i < 3; i++) EXPECT_EQ(gSeen[i].mode, kDrawNormal);
        EXPECT_EQ(gSeen[0].value, nullptr);
        EXPECT_EQ(gSeen[1].As<int16>(), 0) << "the range state";
        EXPECT_EQ(gSeen[3].As<int32>(), -12);
        EXPECT_EQ(gSeen[4].As<int32>(), 99);
        EXPECT_EQ(gSeen[5].As<int32>(), 7);
        for (int32 i = 3; i < 6; i++) {
            EXPECT_EQ(gSeen[i].mode, kDrawBlinkNormal);
            EXPECT_EQ(gSeen[i].clip, (Rect{12, 12, 68, 108}));
        }
        EXPECT_EQ(Lines(rec.Text(), "SetClipRect"),
                  (std::vector<std::string>{"SetClipRect 12 12 68 108", "SetClipRect -32000 -32000 32000 32000"}));
        EXPECT_EQ(gPort.clipRect, everything);
    }

    // Hidden elements: skipped; in show-hidden mode drawn, the clip not
    // limited, the flags word as before even though the draw changed it.
    b.SetFlags(c.elements[1], kFPObjHidden | 0x80000);
    b.SetFlags(c.elements[2], kFPObjHidden);
    gSeen.clear();
    oDraw(b.heap, c.ddo, v, 0, kDrawNormal);
    EXPECT_EQ(SeenObjects(), (std::vector<int32>{frame, range, content, c.elements[0]}));

    VISetExecFlags(b.RootExt()->vi.get(), 0x400000);
    b.RootExt()->showHiddenObj = c.elements[2];
    gSeen.clear();
    DrawRecorder rec;
    oDraw(b.heap, c.ddo, v, 0, kDrawNormal);
    EXPECT_EQ(SeenObjects(), (std::vector<int32>{frame, range, content, c.elements[2], c.elements[1],
                                                 c.elements[0]}));
    EXPECT_EQ(gSeen[4].flags, 0x80000u);
    EXPECT_EQ(Lines(rec.Text(), "SetClipRect"), std::vector<std::string>{});
    EXPECT_EQ(b.Flags(c.elements[1]), kFPObjHidden | 0x80000);
    EXPECT_EQ(b.Flags(c.elements[2]), kFPObjHidden);
    b.RootExt()->showHiddenObj = 0;
}

// A grouper draws its visible parts back to front: data controllers,
// cosmetics and groupers with the grouper's own data, data display objects
// with their value from the grouper's owner.
TEST_F(PanelDraw, AGrouperGivesEachPartItsData) {
    TypedPanel t(b);
    const TypedPanel::Control control = t.Add(kClassNumeric, "i32", Rect{10, 10, 30, 50});
    t.Set(control, int32(41));
    TypedPanel::ClusterControl c = t.Cluster({"i32", "i16"}, Rect{40, 10, 80, 110}, 20);
    const int32 one = 5;
    const int16 two = 6;
    memcpy(t.Operand(c), &one, 4);
    memcpy(t.Operand(c) + 4, &two, 2);

    // At the top of the panel: a controller and cosmetics, one hidden.
    const int32 top = b.New(kClassGrouper);
    b.SetOwner(top, b.root);
    b.SetBounds(top, 0, 0, 100, 200);
    const int32 decoration = b.Part(top, kClassCosmetic, 0);
    const int32 hiddenPart = b.Part(top, kClassCosmetic, 0);
    b.SetFlags(hiddenPart, kFPObjHidden);
    int32 parts = ObjAt(b.heap, top)->parts;
    ASSERT_EQ(ObjListInsert(b.heap, &parts, control.dco, 0x7FFFFFFF), mgNoErr);
    ObjAt(b.heap, top)->parts = parts;
    // Inside the cluster: its elements, whose values the cluster holds.
    const int32 inner = b.New(kClassGrouper);
    b.SetOwner(inner, c.ddo);
    int32 innerParts = b.List({c.elements[0], c.elements[1]});
    ObjAt(b.heap, inner)->parts = innerParts;

    RecordDrawsOf({kClassNumeric, kClassCosmetic});
    const int32 base = 0;
    oDraw(b.heap, top, &base, 0, kDrawBlinkPhase);
    ASSERT_EQ(SeenObjects(), (std::vector<int32>{control.ddo, decoration}));
    EXPECT_EQ(gSeen[0].As<int32>(), 41);
    EXPECT_EQ(gSeen[1].value, &base);
    EXPECT_EQ(gSeen[1].mode, kDrawBlinkPhase);

    gSeen.clear();
    oDraw(b.heap, inner, nullptr, 0, kDrawNormal);
    ASSERT_EQ(SeenObjects(), (std::vector<int32>{c.elements[1], c.elements[0]}));
    EXPECT_EQ(gSeen[0].As<int16>(), 6);
    EXPECT_EQ(gSeen[1].As<int32>(), 5);

    b.SetFlags(inner, kFPObjHidden);
    gSeen.clear();
    oDraw(b.heap, inner, nullptr, 0, kDrawNormal);
    EXPECT_TRUE(gSeen.empty());
}

// An array of 3 x 2 cells over a 4-element array whose first shown index is
// 2: the cells that reach past the end show the default element, greyed in
// the content's colour (0xB3B3B3 when that is none); the others their
// element.
TEST_F(PanelDraw, AnArrayWithAValueGreysTheCellsPastItsEnd) {
    TypedPanel t(b);
    for (DColor bg : {DColor(0xEEEEEE), kDColorNone}) {
        SCOPED_TRACE(bg);
        TypedPanel::ArrayControl a = t.Array("[]dbl", "dbl", Rect{10, 10, 70, 90}, 3, 2, 20, 40, bg);
        TypedPanel::SetDoubles(t.Operand(a), {1, 2, 3, 4});
        const double fallback = 9.5;
        memcpy(const_cast<void *>(ArrayDefaultElement(b.heap, a.ddo)), &fallback, sizeof fallback);
        UPtr priv = PrivateDataPtr(reinterpret_cast<UHandle>(b.heap), ObjAt<ArrayRec>(b.heap, a.ddo)->privateData);
        ASSERT_NE(priv, nullptr);
        uint32 slot;
        memcpy(&slot, priv, 4);
        const int32 firstShown = 2;
        memcpy(*HandleSlot::SlotValueToHandle(slot) + 4, &firstShown, 4);
        RecordDrawsOf({kClassNumeric});
        DrawRecorder rec;
        oDraw(b.heap, a.ddo, t.Operand(a), 0, kDrawNormal);

        // From the cell after the element's own, row by row; its own last.
        std::vector<double> shown;
        for (const SeenDraw &s : gSeen) shown.push_back(s.As<double>());
        EXPECT_EQ(shown, (std::vector<double>{4, 4, 4, 9.5, 9.5, 3}));
        const int64 grey = bg == kDColorNone ? 0xB3B3B3 : int64(bg);
        EXPECT_EQ(Lines(rec.Text(), "GrayOutRect"),
                  (std::vector<std::string>{"GrayOutRect 50 10 70 50 " + std::to_string(grey),
                                            "GrayOutRect 50 50 70 90 " + std::to_string(grey)}));
        EXPECT_EQ(b.Bounds(a.element), (Rect{10, 10, 30, 50}));
    }
}

namespace {

// What each text draw showed: the record's text, colours and selection at
// the call.
struct SeenText {
    std::string text;
    DColor colour, background;
    int32 selStart, selEnd;
    bool operator==(const SeenText &) const = default;
};
std::vector<SeenText> gTexts;
void (*gRecordText)(TH) = nullptr;
void SpyText(TH t) {
    SeenText s{"", 0, 0, 0, 0};
    LStrHandle h = TGetText(t);
    if (h) s.text.assign(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
    TGetColors(t, &s.colour, &s.background);
    TGetSelection(t, &s.selStart, &s.selEnd);
    gTexts.push_back(s);
    gRecordText(t);
}

std::vector<uint8> LongString(const std::string &s) {
    std::vector<uint8> b(4 + s.size());
    const int32 n = int32(s.size());
    memcpy(b.data(), &n, 4);
    memcpy(b.data() + 4, s.data(), s.size());
    return b;
}

}  // namespace

// Panel drawing with text records on the fake font server; the recording
// drawable's text draws are watched (gTexts).
class PanelDrawText : public PanelDraw, protected TextRecords {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        PanelDraw::SetUp();
        gRecordText = gQBRecordDrawable.procs.drawText;
        gQBRecordDrawable.procs.drawText = SpyText;
        gTexts.clear();
    }
    void TearDown() override {
        gQBRecordDrawable.procs.drawText = gRecordText;
        ObjHeapHdrExtension *ext = b.RootExt();
        ext->installedTextObj = 0;
        ext->installedText = nullptr;
        ext->stashedText = nullptr;
        DisposeRecords();
        PanelDraw::TearDown();
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    // A label (a part with the part id, or a free one for 0) with a text
    // record of its own, text in colour 0x10 on background.
    int32 Label(DpID cls, int32 partID, const std::string &text, DColor background = 0xEEEEEE) {
        const int32 label = partID ? b.Part(b.New(kClassDDO), cls, partID) : b.New(cls);
        b.SetBounds(label, 10, 10, 30, 110);
        TH t = MakeRecord(Rect{10, 10, 30, 110}, 0, text, gMGConfigSettings.appFont, 0x10, background);
        ObjAt<LabelRec>(b.heap, label)->text = reinterpret_cast<UHandle>(t);
        return label;
    }
    TH TextOf(int32 label) { return LabelText(b.heap, label); }
    // Draws the label in the mode, with a long string as its data unless
    // data is null.
    void Draw(int32 label, int32 mode, const char *data = nullptr) {
        const std::vector<uint8> value = LongString(data ? data : "");
        gTexts.clear();
        DrawRecorder rec;
        oDraw(b.heap, label, data ? value.data() : nullptr, 0, mode);
    }

    FakeFontManager fonts_;
};

// A label that is a part takes the text passed with the draw (through the
// backslash codes when it shows them); a free label never does.
TEST_F(PanelDrawText, ALabelTakesItsDataOnlyAsAPart) {
    struct Case {
        int32 partID;
        uint32 flags;
        const char *shown;
    } cases[] = {{11, 0, "a b"}, {11, kLabelShowsCodes, "a\\sb"}, {0, 0, "old"}, {0, kLabelShowsCodes, "old"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.partID << " " << c.flags);
        const int32 label = Label(kClassLabel, c.partID, "old");
        b.SetFlags(label, c.flags);
        Draw(label, kDrawNormal, "a b");
        EXPECT_EQ(Text(TextOf(label)), c.shown);
        ASSERT_EQ(gTexts.size(), 1u);
        EXPECT_EQ(gTexts[0].text, c.shown);
    }
}

// Blink phase: the whole text in "blinkFG" on "blinkBG" (its background only
// when it has one), nothing when either blink colour is none; the record's
// own colours and selection stay.
TEST_F(PanelDrawText, ABlinkingLabelShowsTheBlinkColoursOrNothing) {
    static uint32 sFG, sBG;
    PanelDrawServices s{};
    s.blinkColors = [](uint32 *fg, uint32 *bg) { *fg = sFG; *bg = sBG; };
    PanelDrawSetHooks(s);
    struct Case {
        uint32 fg, bg;
        DColor background;
        std::vector<SeenText> drawn;
    } cases[] = {
        {0xAA, 0xBB, 0xEEEEEE, {{"blink", 0xAA, 0xBB, 0, 5}}},
        {0xAA, 0xBB, kDColorNone, {{"blink", 0xAA, kDColorNone, 0, 5}}},
        {uint32(kDColorNone), 0xBB, 0xEEEEEE, {}},
        {0xAA, uint32(kDColorNone), 0xEEEEEE, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fg << " " << c.bg << " " << c.background);
        sFG = c.fg;
        sBG = c.bg;
        const int32 label = Label(kClassLabel, 11, "blink", c.background);
        TSelectText(TextOf(label), 1, 2);
        Draw(label, kDrawBlinkPhase);
        EXPECT_EQ(gTexts, c.drawn);
        DColor colour, background;
        TGetColors(TextOf(label), &colour, &background);
        EXPECT_EQ(colour, DColor(0x10));
        EXPECT_EQ(background, c.background);
        int32 start, end;
        TGetSelection(TextOf(label), &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(1, 2));
        // The normal phase shows its own colours.
        Draw(label, kDrawBlinkNormal);
        EXPECT_EQ(gTexts, (std::vector<SeenText>{{"blink", 0x10, c.background, 1, 2}}));
    }
}

// The label that holds the text being edited neither blinks nor takes the
// data of a blink draw; a normal draw moves the edited record aside as the
// stashed one and draws a duplicate, once, so the data it takes never
// reaches the record being edited.
TEST_F(PanelDrawText, TheLabelBeingEditedIsDrawnFromADuplicate) {
    PanelDrawServices s{};
    s.blinkColors = [](uint32 *fg, uint32 *bg) { *fg = 0xAA; *bg = 0xBB; };
    PanelDrawSetHooks(s);
    for (int32 mode : {kDrawBlinkPhase, kDrawBlinkNormal, kDrawNormal}) {
        SCOPED_TRACE(mode);
        const int32 label = Label(kClassLabel, 11, "edited");
        TH edited = TextOf(label);
        ObjHeapHdrExtension *ext = b.RootExt();
        ext->installedTextObj = ObjAt(b.heap, label)->owner;
        ext->installedText = reinterpret_cast<UHandle>(edited);
        Draw(label, mode, "data");
        ASSERT_EQ(gTexts.size(), 1u);
        EXPECT_EQ(gTexts[0].colour, DColor(0x10)) << "not recoloured";
        EXPECT_EQ(gTexts[0].text, mode == kDrawNormal ? "data" : "edited");
        EXPECT_EQ(Text(edited), "edited");
        EXPECT_EQ(b.RootExt()->stashedText.get(), reinterpret_cast<UHandle>(edited));
        TH copy = TextOf(label);
        EXPECT_NE(copy, edited);
        // Drawn again before the edit is put back: nothing more is stashed.
        Draw(label, kDrawNormal);
        EXPECT_EQ(TextOf(label), copy);
        EXPECT_EQ(b.RootExt()->stashedText.get(), reinterpret_cast<UHandle>(edited));
        // Put back as the panel's drawer does.
        TDispose(copy);
        ObjAt<LabelRec>(b.heap, label)->text = reinterpret_cast<UHandle>(edited);
        b.RootExt()->stashedText = nullptr;
    }
}

// A multi-label shows the item its data selects, pinned to its items (read
// unsigned); the same item is not reloaded unless 0x80000 asks for it; an
// empty list keeps the text it has.
TEST_F(PanelDrawText, AMultiLabelShowsThePinnedItemAndReloadsOnlyWhenAsked) {
    const int32 label = Label(kClassMultiLabel, 12, "");
    const uint8 items[] = {3, 0, 0, 0, 4, 'z', 'e', 'r', 'o', 3, 'o', 'n', 'e', 5, 't', 'w', 'o', ' ', '!'};
    UHandle list = AZNewHandle(int32(sizeof items));
    memcpy(*list, items, sizeof items);
    *ObjAt<be32>(b.heap, label + kMultiLabelCurrentAt) = -1;
    ObjAt<beHandleSlot>(b.heap, label + kMultiLabelListAt)->operator=(list);
    struct Step {
        int32 index;       // -2: no data
        uint32 flags;
        const char *shown;
        int32 current;
    } steps[] = {
        {1, 0, "one", 1},       {7, 0, "two !", 2},     {0, 0, "zero", 0}, {-1, 0, "two !", 2},
        {-2, 0, "two !", 2},    {2, 0, "junk", 2},      {2, 0x80000, "two !", 2},
        {2, kLabelShowsCodes | 0x80000, "two\\s!", 2},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.index << " " << s.flags);
        if (std::string(s.shown) == "junk") {
            ASSERT_EQ(TReplaceText(TextOf(label), "junk", 4), mgNoErr);
        }
        b.SetFlags(label, s.flags);
        const int16 index = int16(s.index);
        gTexts.clear();
        DrawRecorder rec;
        oDraw(b.heap, label, s.index == -2 ? nullptr : &index, 0, kDrawNormal);
        EXPECT_EQ(Text(TextOf(label)), s.shown);
        EXPECT_EQ(int32(*ObjAt<be32>(b.heap, label + kMultiLabelCurrentAt)), s.current);
        EXPECT_EQ(b.Flags(label) & 0x80000, 0u);
        ASSERT_EQ(gTexts.size(), 1u);
        EXPECT_EQ(gTexts[0].text, s.shown);
    }
    // No items: the text stays.
    ASSERT_EQ(AZSetHandleSize(list, 4), mgNoErr);
    memset(*list, 0, 4);
    const int16 index = 1;
    DrawRecorder rec;
    oDraw(b.heap, label, &index, 0, kDrawNormal);
    EXPECT_EQ(Text(TextOf(label)), "two\\s!");
    ObjAt<beHandleSlot>(b.heap, label + kMultiLabelListAt)->operator=(nullptr);
    AZDisposeHandle(list);
}
