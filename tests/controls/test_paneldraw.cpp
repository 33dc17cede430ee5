// The drawing of the panel and of its structural objects on the recording
// drawable: the root's background and order, data display objects' focus
// frame and greyed veil, multi-frame index clamping, the array's walk over
// its cells and the draw-mode check.
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "objects/parts.h"
#include "graphics/recorddraw.h"
#include "platform/qbmemory.h"
#include "windows/wind.h"
#include "tests/exec/exectest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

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
