// Graph cursors on the recording drawable, through the layer's
// registration: point markers, hairs and labels, the transparent colour,
// the lower index on top, fixed and movable cursors with and without the
// "smoothGraphMarkers" preference; what a changed or moved cursor repairs
// (copied from the chart pixmap or invalidated); new cursors named from the
// program's resources and their labels sized to the name. Moving cursors:
// hit distances, drags by the grabbed part, snapping to the data (and not
// on empty data), the mover's steps, intensity cells, and the remapping
// after a scale change and after a move of the graph. The palette and the
// mover: the palette's cells visited when scrolled, the lock menu through
// the scripted menu choice, edits of a snapped cursor's x, Shift steps of
// the mover, and a colour picked in the style menu's colour pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/colormenu.h"
#include "controls/ctlservices.h"
#include "exec/exechooks.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "graphics/xdoor.h"
#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "graphs/graphsettings.h"
#include "exec/dcotransfer.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "graphs/crsrsupp.h"
#include "graphs/linmap.h"
#include "graphs/plotfields.h"
#include "graphs/plotsupp.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "objects/actionrec.h"
#include "objects/objmenu.h"
#include "objects/objpath.h"
#include "objects/resize.h"
#include "objects/transact.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "types/objlist.h"
#include "types/typeheap.h"
#include "tests/graphs/cursorrecs.h"
#include "tests/graphs/graphdata.h"
#include "tests/graphs/linearscale.h"
#include "tests/graphs/menuitems.h"
#include "tests/graphs/panelvi.h"
#include "tests/graphs/recordwind.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

constexpr uint32 kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// One cursor as a test writes it.
struct Spec {
    uint32 flags = 0;
    int32 pointStyle = 0;
    uint32 colour = kRed;
    int16 v = 50, h = 100;
    const char *name = "";
    int16 labelV = 0, labelH = 0, labelWidth = 0, labelHeight = 0;
};

// The invalidations of the panel's window while it lives.
std::vector<Rect> gInvalid;
class InvalSpy {
public:
    InvalSpy() {
        gInvalid.clear();
        OverlapHooks h{};
        h.invalRect = [](WindHandle, const Rect *r) { gInvalid.push_back(*r); };
        saved_ = OverlapSetHooks(h);
    }
    ~InvalSpy() { OverlapRestoreHooks(saved_); }
    InvalSpy(const InvalSpy &) = delete;
    InvalSpy &operator=(const InvalSpy &) = delete;

private:
    OverlapHooks saved_{};
};

int32 gSmooth = 0;
class SmoothMarkers {
public:
    explicit SmoothMarkers(int32 on) {
        gSmooth = on;
        GraphSettings s{};
        s.smoothGraphMarkers = [] { return gSmooth; };
        saved_ = GraphSettingsSetHooks(s);
    }
    ~SmoothMarkers() { GraphSettingsRestoreHooks(saved_); }
    SmoothMarkers(const SmoothMarkers &) = delete;
    SmoothMarkers &operator=(const SmoothMarkers &) = delete;

private:
    GraphSettings saved_{};
};

RsrcFileRefnum gAppFile = kNoRsrcFile;

class CursorTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        // The fonts come from the fake server; the window is the recording
        // one, without a display.
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        savedEngine_ = EngineSetHooks(hooks);
        if (!gNImages) {
            IInit(16);
            ownImages_ = true;
        }
        CtlInstallServices();
        GraphInstallServices();
        static const uint8 kTitle[] = {7, 'c', 'u', 'r', 's', 'o', 'r', 's'};
        window_.emplace(kTitle);
        graph = p.New(kClassGraph);
        p.SetBounds(graph, 0, 0, 200, 300);
        priv_ = ds.Grow(DataSize(gTDTable[kGraphPrivateTD]), 8);
        p.SetWord(graph, kGraphValueAt, priv_);
        area = p.Part(graph, kClassCosmetic, kPartContent);
        // The plot rect (the inside) is {10, 20, 110, 220}.
        p.SetBounds(area, 9, 19, 111, 221);
        ObjAt<CosmeticRec>(p.heap, area)->back = int32(0xFFFFFF);
    }
    void TearDown() override {
        if (image_) IRelease(image_);
        if (ownImages_) IFinish();
        window_.reset();
        DeflateData(gTDTable[kGraphPrivateTD], *ds.ds + priv_, *ds.ds + priv_ + DataSize(gTDTable[kGraphPrivateTD]));
        DPForgetRegisteredMethods();
        EngineRestoreHooks(savedEngine_);
        if (gAppFile != kNoRsrcFile) EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
        gAppFile = kNoRsrcFile;
        gDisplay = savedDisplay_;
        texttest::TextTest::TearDown();
    }

    void SetCursors(const std::vector<Spec> &specs) {
        ConstTDPtr td = nullptr;
        UPtr slot = GetCursorArrayPtr(p.heap, &td, priv_);
        ASSERT_NE(slot, nullptr);
        const int32 n = int32(specs.size());
        ASSERT_EQ(SetArraySizeFromTDPtr(ArrayElement(td), 1, slot, n), mgNoErr);
        std::memcpy(*LoadHandleSlot(GetCursorArrayPtr(p.heap, nullptr, priv_)), &n, 4);
        for (int32 i = 0; i < n; i++) {
            const Spec &s = specs[size_t(i)];
            Put<uint32>(i, kCrsFlags, s.flags);
            Put<uint32>(i, kCrsPointStyle, uint32(s.pointStyle));
            Put<uint32>(i, kCrsColour, s.colour);
            Put<int16>(i, kCrsV, s.v);
            Put<int16>(i, kCrsH, s.h);
            Put<int16>(i, kCrsLabelV, s.labelV);
            Put<int16>(i, kCrsLabelH, s.labelH);
            Put<int16>(i, kCrsLabelWidth, s.labelWidth);
            Put<int16>(i, kCrsLabelHeight, s.labelHeight);
            const int32 len = int32(std::strlen(s.name));
            if (len) {
                UHandle h = DSNewHandle(4 + len);
                std::memcpy(*h, &len, 4);
                std::memcpy(*h + 4, s.name, size_t(len));
                StoreHandleSlot(Rec(i) + CursorFieldOffset(kCrsName), h);
            }
        }
    }
    UPtr Rec(int32 i) { return CursorRec(p.heap, priv_, i); }
    template <typename T>
    void Put(int32 i, int32 field, T v) {
        PutCursorField(Rec(i), field, v);
    }
    template <typename T>
    T Get(int32 i, int32 field) {
        return GetCursorField<T>(Rec(i), field);
    }
    std::string Name(int32 i) {
        UHandle h = LoadHandleSlot(Rec(i) + CursorFieldOffset(kCrsName));
        if (!h) return "";
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }
    // The drawing recorded since the last clear, without clips and queries.
    std::vector<std::string> Drawn() {
        std::vector<std::string> out;
        for (const DrawCall &c : drawing.Calls()) {
            if (c.op == kQBDSetClipRect || c.op == kQBDGetRect || c.op <= kQBDIsBitmap) continue;
            std::string line = QBDrawableSlotName(c.op);
            for (int64 a : c.args) line += " " + std::to_string(a);
            if (!c.text.empty()) line += " \"" + c.text + "\"";
            out.push_back(line);
        }
        return out;
    }
    // The colours of the cursor pens selected, in order.
    std::vector<uint32> Pens() {
        std::vector<uint32> out;
        for (const DrawCall &c : drawing.Calls())
            if (c.op == kQBDSelectNormPen) out.push_back(uint32(c.args[0]));
        return out;
    }
    // Gives the graph a chart pixmap stand-in: a recorded picture, which
    // the recording drawable draws as any image.
    void GivePixmap() {
        const Rect r = ObjBounds(p.heap, graph);
        ImageID image = 0;
        ASSERT_EQ(ICreatePict(nullptr, &r, 24, nullptr, 0, &image), mgNoErr);
        image_ = image;
        ObjField<be32>(p.heap, graph, kGraphImageAt) = int32(image);
    }
    std::vector<Rect> Copied() {
        std::vector<Rect> out;
        for (const DrawCall &c : drawing.Calls())
            if (c.op == kQBDDrawImage)
                out.push_back(Rect{int16(c.args[1]), int16(c.args[2]), int16(c.args[3]), int16(c.args[4])});
        return out;
    }

    DrawRecorder drawing;
    PanelBuild p;
    PanelDataSpace ds{p, 64};
    int32 graph = 0, area = 0;
    ImageID image_ = 0;

private:
    int32 priv_ = 0;
    EngineHooks savedEngine_{};
    Display *savedDisplay_ = nullptr;
    bool ownImages_ = false;
    std::optional<RecordingWindow> window_;
};

std::string R(int32 t, int32 l, int32 b, int32 r) {
    return std::to_string(t) + " " + std::to_string(l) + " " + std::to_string(b) + " " + std::to_string(r);
}
std::string Str(const Rect &r) { return R(r.top, r.left, r.bottom, r.right); }
std::vector<std::string> Strs(const std::vector<Rect> &rs) {
    std::vector<std::string> out;
    for (const Rect &r : rs) out.push_back(Str(r));
    return out;
}

// ---- Drawing ----

// Each point style draws its fixed-size shape centred on the point (v 50,
// h 100) in the cursor's colour; styles 1..3, 20 and above draw nothing.
TEST_F(CursorTest, PointStylesDrawTheirShapes) {
    const std::string pen = "SelectNormPen 16711680 0";
    struct Case {
        int32 style;
        std::vector<std::string> want;
    } cases[] = {
        {4, {pen, "FrameOval 48 98 53 103"}},
        {5, {pen, "PaintOval 48 98 53 103"}},
        {6, {pen, "FrameOval 48 98 53 103", "FrameOval 49 99 52 102"}},
        {7, {pen, "FrameOval 48 98 53 103", "SetPixel 100 50"}},
        {8, {pen, "FrameRect 48 98 53 103"}},
        {9, {pen, "PaintRect 48 98 53 103"}},
        {10, {pen, "FrameRect 48 98 53 103", "FrameRect 49 99 52 102"}},
        {11, {pen, "FrameRect 48 98 53 103", "SetPixel 100 50"}},
        {12, {pen, "PaintRect 49 99 52 102"}},
        {13, {pen, "SetPixel 100 50"}},
        {14, {pen, "MoveTo 98 50", "LineTo 102 50", "MoveTo 100 48", "LineTo 100 52"}},
        {15, {pen, "MoveTo 99 50", "LineTo 101 50", "MoveTo 100 49", "LineTo 100 51"}},
        {16, {pen, "MoveTo 98 48", "LineTo 102 52", "MoveTo 98 52", "LineTo 102 48"}},
        {17, {pen, "MoveTo 99 49", "LineTo 101 51", "MoveTo 99 51", "LineTo 101 49"}},
        {18, {pen, "MoveTo 100 48", "LineTo 102 50", "LineTo 100 52", "LineTo 98 50", "LineTo 100 48"}},
        {19, {pen, "FrameRect 49 99 52 102"}},
        {1, {pen}},
        {3, {pen}},
        {20, {pen}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        SetCursors({Spec{0, c.style}});
        RecordDrawClear();
        DrawGraphCursors(p.heap, graph, kCrsDrawAll);
        EXPECT_EQ(Drawn(), c.want);
    }
}

// Hairs leave a five-pixel gap around the point: short ones are two-pixel
// strokes from the gap's end, full ones run to the plot rect's edges (its
// right and bottom edge less 1). The horizontal hair comes first.
TEST_F(CursorTest, HairsLeaveAGapAroundThePoint) {
    const std::string pen = "SelectNormPen 16711680 0";
    struct Case {
        uint32 flags;
        std::vector<std::string> want;
    } cases[] = {
        {kCrsHHairShort, {pen, "MoveTo 97 50", "Line -2 0", "MoveTo 103 50", "Line 2 0"}},
        {kCrsVHairShort, {pen, "MoveTo 100 47", "Line 0 -2", "MoveTo 100 53", "Line 0 2"}},
        {kCrsHHairFull, {pen, "MoveTo 97 50", "LineTo 20 50", "MoveTo 103 50", "LineTo 219 50"}},
        {kCrsVHairFull, {pen, "MoveTo 100 47", "LineTo 100 10", "MoveTo 100 53", "LineTo 100 109"}},
        {kCrsHHairFull | kCrsVHairShort,
         {pen, "MoveTo 97 50", "LineTo 20 50", "MoveTo 103 50", "LineTo 219 50", "MoveTo 100 47", "Line 0 -2",
          "MoveTo 100 53", "Line 0 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        SetCursors({Spec{c.flags}});
        RecordDrawClear();
        DrawGraphCursors(p.heap, graph, kCrsDrawAll);
        EXPECT_EQ(Drawn(), c.want);
    }
}

// The label's box is centred on its centre with halves truncated: width 5
// and centre h 30 span columns 28..32; it is drawn only when the name is
// shown, in the cursor's colour without a background, with the label
// mode's justification.
TEST_F(CursorTest, TheLabelIsABoxAroundItsCentre) {
    Spec s{kCrsShowName, 0, kBlue, 50, 100, "A", 40, 30, 5, 7};
    SetCursors({s});
    Put<uint32>(0, kCrsLabelMode, 0x20 | 0x1);
    RecordDrawClear();
    DrawGraphCursors(p.heap, graph, kCrsDrawAll);
    const std::vector<std::string> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], "SelectNormPen 255 0");
    EXPECT_EQ(drawn[1].rfind("DrawTextBox " + R(37, 28, 44, 33) + " 34 ", 0), 0u) << drawn[1];
    EXPECT_NE(drawn[1].find(" 255 16777216 0 16777216"), std::string::npos) << drawn[1];
    EXPECT_NE(drawn[1].find("\"A\""), std::string::npos) << drawn[1];

    s.flags = 0;
    SetCursors({s});
    RecordDrawClear();
    DrawGraphCursors(p.heap, graph, kCrsDrawAll);
    EXPECT_TRUE(Drawn().empty()) << "a cursor with only a hidden name draws nothing";
}

// A cursor in the transparent colour draws nothing whatever it shows.
TEST_F(CursorTest, TheTransparentColourDrawsNothing) {
    SetCursors({Spec{kCrsHHairFull | kCrsVHairFull | kCrsShowName, 9, kCrsNotDrawn, 50, 100, "A", 40, 100, 5, 7}});
    RecordDrawClear();
    DrawGraphCursors(p.heap, graph, kCrsDrawAll);
    EXPECT_TRUE(Drawn().empty());
}

// Two cursors at one point: the lower index is drawn last, on top.
TEST_F(CursorTest, TheLowerIndexLiesOnTop) {
    SetCursors({Spec{0, 9, kRed}, Spec{0, 9, kBlue}, Spec{0, 9, kGreen}});
    RecordDrawClear();
    DrawGraphCursors(p.heap, graph, kCrsDrawAll);
    EXPECT_EQ(Pens(), (std::vector<uint32>{kGreen, kBlue, kRed}));
}

// Which cursors each mode paints over the window: without the preference
// every mode but "fixed alone" paints all cursors, fixed ones first; with
// it, modes 1 and 2 paint their own kind, and a change that involves a
// movable cursor (mode 3 with a movable one, or a redraw) repaints the plot
// area through the graph's drawing instead of painting over the window.
TEST_F(CursorTest, ModesWithAndWithoutSmoothMarkers) {
    struct Case {
        int32 smooth, mode;
        bool firstFixed, secondFixed;
        std::vector<uint32> pens;  // the cursors painted over the window
        bool redraw;
    } cases[] = {
        {0, kCrsDrawMovable, false, true, {kBlue, kRed}, false},
        {0, kCrsDrawFixed, false, true, {}, false},
        {0, kCrsDrawAll, false, true, {kBlue, kRed}, false},
        {0, kCrsDrawAll | kCrsDrawRedraw, true, false, {kRed, kBlue}, false},
        {1, kCrsDrawMovable, false, true, {kRed}, false},
        {1, kCrsDrawFixed, false, true, {kBlue}, false},
        {1, kCrsDrawAll, true, true, {}, false},
        {1, kCrsDrawAll, false, true, {}, true},
        {1, kCrsDrawMovable | kCrsDrawRedraw, true, true, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.smooth) + " mode " + std::to_string(c.mode) + " fixed " +
                     std::to_string(c.firstFixed) + std::to_string(c.secondFixed));
        SmoothMarkers smooth(c.smooth);
        SetCursors({Spec{c.firstFixed ? uint32(kCrsFixed) : 0u, 9, kRed},
                    Spec{c.secondFixed ? uint32(kCrsFixed) : 0u, 9, kBlue}});
        RecordDrawClear();
        DrawGraphCursors(p.heap, graph, c.mode);
        if (!c.redraw) {
            EXPECT_EQ(Pens(), c.pens);
            continue;
        }
        // Through the graph's drawing: any cursor it draws comes after the
        // plot area was painted again, never straight over the window.
        bool painted = false;
        for (const DrawCall &call : drawing.Calls()) {
            if (call.op == kQBDPaintRect) painted = true;
            if (call.op == kQBDSelectNormPen && (call.args[0] == kRed || call.args[0] == kBlue))
                EXPECT_TRUE(painted) << "a cursor painted over the old plot area";
        }
    }
}

// Charts have no cursors.
TEST_F(CursorTest, ChartsDrawNoCursors) {
    p.SetHalf(graph, kGraphKindAt, 103);
    SetCursors({Spec{kCrsHHairFull, 9}});
    RecordDrawClear();
    DrawGraphCursors(p.heap, graph, kCrsDrawAll);
    EXPECT_TRUE(Drawn().empty());
}

// ---- Erasing ----

// A changed cursor's old parts are copied back from the chart pixmap, cut
// to the plot rect; without a pixmap, with the plot area covered or
// transparent, or when deferred they are invalidated instead.
TEST_F(CursorTest, AChangedCursorIsRepairedFromThePixmapOrInvalidated) {
    InvalSpy spy;
    SetCursors({Spec{kCrsHHairFull | kCrsVHairShort, 9, kRed, 50, 100, "A", 15, 100, 30, 12}});
    const uint32 old = kCrsHHairFull | kCrsVHairShort | kCrsShowName;
    const std::vector<std::string> parts = {R(48, 98, 53, 103), R(50, 20, 51, 220), R(45, 100, 56, 101),
                                            R(10, 85, 21, 115)};  // the label cut at the plot's top

    EXPECT_EQ(CursorChanged(p.heap, graph, Rec(0), 16, old, 0, 0), 0);
    EXPECT_EQ(Strs(gInvalid), parts) << "no pixmap";

    GivePixmap();
    gInvalid.clear();
    RecordDrawClear();
    EXPECT_EQ(CursorChanged(p.heap, graph, Rec(0), 16, old, 0, 0), 1);
    EXPECT_EQ(Strs(Copied()), parts);
    EXPECT_TRUE(gInvalid.empty());
    EXPECT_TRUE(Pens().empty()) << "draw mode 0 erases only";

    RecordDrawClear();
    EXPECT_EQ(CursorChanged(p.heap, graph, Rec(0), 0, kCrsShowName, kCrsDrawAll, 0), 1);
    EXPECT_EQ(Strs(Copied()), std::vector<std::string>{R(10, 85, 21, 115)}) << "only the label's place";
    EXPECT_EQ(Pens(), std::vector<uint32>{kRed}) << "then drawn again";

    for (int32 how = 0; how < 3; how++) {
        SCOPED_TRACE(how);
        const uint32 savedFlags = ObjAt(p.heap, area)->flags;
        const int32 savedBack = ObjAt<CosmeticRec>(p.heap, area)->back;
        if (how == 0) ObjAt(p.heap, area)->flags = savedFlags | kFPObjOverlapped;
        if (how == 1) ObjAt<CosmeticRec>(p.heap, area)->back = int32(kDColorNone);
        gInvalid.clear();
        RecordDrawClear();
        EXPECT_EQ(CursorChanged(p.heap, graph, Rec(0), 16, old, kCrsDrawAll, how == 2), 0);
        EXPECT_EQ(Strs(gInvalid), parts);
        EXPECT_TRUE(Copied().empty());
        ObjAt(p.heap, area)->flags = savedFlags;
        ObjAt<CosmeticRec>(p.heap, area)->back = savedBack;
    }

    gInvalid.clear();
    const Rect bounds = ObjBounds(p.heap, area);
    EXPECT_EQ(InvalidateCursor(Rec(0), &bounds, 0, kCrsNew | kCrsFixed), 0) << "no part named";
    EXPECT_TRUE(gInvalid.empty());
}

// A cursor moved by (dh, dv): a full hair along a direction that did not
// change stays where it is and only the gaps around the old and new point
// are repaired; a hair that moved is repaired along its old row or column.
TEST_F(CursorTest, AMovedCursorRepairsOnlyWhatMoved) {
    InvalSpy spy;
    struct Case {
        uint32 flags;
        int32 style, dh, dv;
        std::vector<std::string> copied, invalidated;
    } cases[] = {
        // Sideways with a full horizontal hair and no marker.
        {kCrsHHairFull, 0, 10, 0, {R(50, 98, 51, 103)},
         {R(50, 88, 51, 93), R(50, 98, 51, 103)}},
        // The same with a marker: its boxes cover the gaps.
        {kCrsHHairFull, 9, 10, 0, {R(48, 88, 53, 93), R(50, 98, 51, 103)},
         {R(48, 88, 53, 93), R(48, 98, 53, 103)}},
        // Up and down: the old row goes; the new gap of the vertical.
        {kCrsHHairFull, 0, 0, 5, {R(45, 20, 46, 220), R(48, 100, 53, 101)}, {R(45, 20, 46, 220), R(50, 20, 51, 220)}},
        // A full vertical hair moved sideways.
        {kCrsVHairFull, 0, -4, 0, {R(50, 98, 51, 103), R(10, 104, 110, 105)},
         {R(10, 104, 110, 105), R(10, 100, 110, 101)}},
        // Short hairs both ways.
        {kCrsHHairShort | kCrsVHairShort, 0, 3, 3, {R(47, 92, 48, 103), R(42, 97, 53, 98)},
         {R(47, 92, 48, 103), R(50, 95, 51, 106), R(42, 97, 53, 98), R(45, 100, 56, 101)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " by " + std::to_string(c.dh) + ", " + std::to_string(c.dv));
        SetCursors({Spec{c.flags, c.style}});
        ObjField<be32>(p.heap, graph, kGraphImageAt) = 0;
        gInvalid.clear();
        EXPECT_EQ(GCEraseMovedCursor(p.heap, graph, Rec(0), c.dh, c.dv, 0), 0);
        EXPECT_EQ(Strs(gInvalid), c.invalidated);
        if (!image_) GivePixmap();
        ObjField<be32>(p.heap, graph, kGraphImageAt) = int32(image_);
        RecordDrawClear();
        EXPECT_EQ(GCEraseMovedCursor(p.heap, graph, Rec(0), c.dh, c.dv, 0), 1);
        EXPECT_EQ(Strs(Copied()), c.copied);
    }
    RecordDrawClear();
    gInvalid.clear();
    EXPECT_EQ(GCEraseMovedCursor(p.heap, graph, Rec(0), 0, 0, 1), 0) << "not moved";
    EXPECT_TRUE(drawing.Calls().empty());
}

// ---- New cursors and labels ----

// A new cursor gets its name from the program's list, numbered by its
// palette cell's column (else row) offset, a centred label 20 pixels above
// its point sized to the name, and its parts invalidated; a named one keeps
// its name; a record without the new flag is left alone.
TEST_F(CursorTest, NewCursorsAreNamedAndLabelled) {
    InvalSpy spy;
    SetCursors({Spec{kCrsNew | kCrsShowName, 0, kRed, 60, 100}, Spec{kCrsNew, 0, kRed, 60, 100, "Mine"},
                Spec{kCrsShowName, 0, kRed, 60, 100}});
    GCInitNewCursor(p.heap, graph, 2 << 16, Rec(0));
    EXPECT_EQ(Name(0), "Cursor 2") << "row offset";
    EXPECT_EQ(Get<uint32>(0, kCrsFlags), uint32(kCrsShowName));
    EXPECT_EQ(Get<uint32>(0, kCrsLabelMode), 0x20u);
    EXPECT_EQ(Get<int16>(0, kCrsLabelV), 40);
    EXPECT_EQ(Get<int16>(0, kCrsLabelH), 100);
    // "Cursor 2" in the application font: 6 + 5 * 5 + 3 + 5 pixels and the
    // pixel before the text; a line 11 high.
    EXPECT_EQ(Get<int16>(0, kCrsLabelWidth), 40);
    EXPECT_EQ(Get<int16>(0, kCrsLabelHeight), 11);
    EXPECT_FALSE(gInvalid.empty()) << "the label's place";

    GCInitNewCursor(p.heap, graph, (2 << 16) | 3, Rec(1));
    EXPECT_EQ(Name(1), "Mine");
    GCInitNewCursor(p.heap, graph, 5, Rec(2));
    EXPECT_EQ(Name(2), "") << "not a new cursor";
    EXPECT_EQ(Get<uint32>(2, kCrsLabelMode), 0u);
}

// A label is as large as a text box sized to its name; only a change of a
// shown label counts, and the graph is invalidated after an edit of the
// selection's text or font that changed one.
TEST_F(CursorTest, LabelsAreSizedToTheirNames) {
    SetCursors({Spec{kCrsShowName, 0, kRed, 50, 100, "Cursor 0"}, Spec{0, 0, kRed, 50, 100, "Hidden"}});
    const FontId font = GCGetFont(p.heap, graph);
    EXPECT_EQ(ResizeCursorText(Rec(0), font), 1);
    const int16 w = Get<int16>(0, kCrsLabelWidth);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(Get<int16>(0, kCrsLabelHeight), 11);
    EXPECT_EQ(ResizeCursorText(Rec(0), font), 0) << "the same size again";
    EXPECT_EQ(ResizeCursorText(Rec(1), font), 0) << "a hidden label";
    EXPECT_EQ(Get<int16>(1, kCrsLabelWidth), 29) << "sized all the same: 6 + 2 + 4 * 5 + 1";
    TDisposeFont(font);

    InvalSpy spy;
    Put<int16>(0, kCrsLabelWidth, 1);
    EXPECT_EQ(GCPostEditSelection(p.heap, graph, kEditCutData), 0);
    EXPECT_EQ(Get<int16>(0, kCrsLabelWidth), 1) << "another edit";
    EXPECT_EQ(GCPostEditSelection(p.heap, graph, kEditResize), 0);
    EXPECT_EQ(Get<int16>(0, kCrsLabelWidth), w);
    int32 changed = -1;
    EXPECT_EQ(ResizeCursorTexts(p.heap, graph, 0, &changed), 0);
    EXPECT_EQ(changed, 0);

    // Resizing the selection reads the cursor font (here the application
    // font, number 0) before and after, and gives both references back.
    ASSERT_NE(TFontEntry(0), nullptr);
    const int32 refs = TFontEntry(0)->refCount;
    ActionRec rec{};
    oEditSelection(p.heap, graph, kEditResizeSel, &rec);
    EXPECT_EQ(TFontEntry(0)->refCount, refs);
}

// The name text of a cursor palette's cell is told from other labels by
// its owners: String, Cluster, then the palette Array of the graph.
TEST_F(CursorTest, TheCursorNameLabelIsFoundByItsOwners) {
    const int32 palette = p.Part(graph, kClassArray, 8014);
    const int32 cluster = p.Part(palette, kClassCluster, 0);
    const int32 string = p.Part(cluster, kClassString, 0);
    const int32 text = p.Part(string, kClassLabel, kPartText);
    int32 owner = -1;
    EXPECT_EQ(IsGraphCursorTextLabel(p.heap, text, &owner), 1);
    EXPECT_EQ(owner, graph);
    const int32 other = p.Part(graph, kClassArray, 8011);
    const int32 c2 = p.Part(other, kClassCluster, 0);
    const int32 s2 = p.Part(c2, kClassString, 0);
    const int32 t2 = p.Part(s2, kClassLabel, kPartText);
    EXPECT_EQ(IsGraphCursorTextLabel(p.heap, t2, &owner), 0) << "another array";
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(IsGraphCursorTextLabel(p.heap, string, &owner), 0) << "not the text part";
}

// The labels take the font of the palette's name text (the cell cluster's
// fifth element's text part): "Cursor 0" in the 6-pixel Courier is
// 8 * 6 + 1 wide; without that text, the application font.
TEST_F(CursorTest, LabelsTakeThePaletteNameFont) {
    SetCursors({Spec{kCrsShowName, 0, kRed, 50, 100, "Cursor 0"}});
    const int32 palette = p.Part(graph, kClassArray, 8014);
    const int32 cluster = p.Part(palette, kClassCluster, 0);
    ObjAt<ArrayRec>(p.heap, palette)->element = cluster;
    std::vector<int32> elements;
    for (int32 i = 0; i < 5; i++) elements.push_back(p.Part(cluster, i == 4 ? kClassString : kClassBoolean, 0));
    ObjAt<ClusterRec>(p.heap, cluster)->elements = p.List({elements[0], elements[1], elements[2], elements[3], elements[4]});
    const int32 text = p.Part(elements[4], kClassLabel, kPartText);
    TH t = Make("x", 0, Rect{0, 0, 20, 100}, gMonoFont);
    ObjAt<LabelRec>(p.heap, text)->text = reinterpret_cast<UHandle>(t);

    int32 changed = -1;
    EXPECT_EQ(ResizeCursorTexts(p.heap, graph, 0, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Get<int16>(0, kCrsLabelWidth), 49);

    ObjAt<LabelRec>(p.heap, text)->text = nullptr;
    EXPECT_EQ(ResizeCursorTexts(p.heap, graph, 0, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Get<int16>(0, kCrsLabelWidth), 40);
}

// ---- Moving cursors ----

// A graph whose X scale shows 0..100 on pixels 20..220 (2 pixels a unit)
// and whose Y scale 0..100 on pixels 110..10, with its value in the
// panel's data space.
class CursorMoveTest : public CursorTest {
protected:
    void SetUp() override {
        CursorTest::SetUp();
        dco_ = p.New(kClassFPDCO);
        p.SetOwner(dco_, p.root);
        p.SetOwner(graph, dco_);
        xScale = Scale(kPartXScale, LinearScale(0, 100, 20, 220));
        yScale = Scale(kPartYScale, LinearScale(0, 100, 110, 10));
        Kind(1);
    }
    void TearDown() override {
        value_.reset();
        CursorTest::TearDown();
    }
    int32 Scale(int32 id, const ScaleData &s) {
        const int32 part = p.Part(graph, kClassScale, id);
        const int32 ref = ds.Grow(kScaleRecordSize, 8);
        p.SetWord(part, kScaleValueAt, ref);
        EXPECT_TRUE(PutScaleData(p.heap, ref, s));
        return part;
    }
    void SetScale(int32 part, const ScaleData &s) { ASSERT_TRUE(PutScaleData(p.heap, ScaleDataRef(p.heap, part), s)); }
    void Kind(int32 kind) { p.SetHalf(graph, kGraphKindAt, kind); }
    // The graph's value: the data's bytes placed where the panel's data
    // controller says its value lies (the handles stay the holder's).
    void Wire(const char *type, const Flat &flat) {
        value_.reset();
        value_.emplace(type, flat);
        const TypeID id = MakeTypeIDFromPtr(p.heap, value_->TD());
        ObjAt<DDORec>(p.heap, graph)->typeID = id;
        ObjAt<FPDCORec>(p.heap, dco_)->dco.typeID = id;
        const int32 size = DataSize(value_->TD());
        const int32 entry = ds.Grow(kDCOTransferHeadSize + size + 16, 16);
        const int32 at = AlignDatum(value_->TD(), entry + kDCOTransferHeadSize);
        std::memcpy(*ds.ds + at, value_->Data(), size_t(size));
        ObjAt<FPDCORec>(p.heap, dco_)->dataOffset = entry;
    }
    // A cursor at data position (x, y) snapped to plot, point when snapped.
    void Place(int32 i, float64 x, float64 y, int32 plot = 0, int32 point = 0) {
        Put<float64>(i, kCrsX, x);
        Put<float64>(i, kCrsY, y);
        Put<uint32>(i, kCrsPlot, uint32(plot));
        Put<uint32>(i, kCrsPoint, uint32(point));
    }
    Point At(int32 i) { return Point{Get<int16>(i, kCrsV), Get<int16>(i, kCrsH)}; }
    // One drag step through the graph's cursor Doit.
    int32 Drag(int32 cursor, intptr_t phase, int16 v, int16 h) {
        PathSeg seg{graph, kDPGroupDDO, kPathElement, cursor};
        ActionRec rec{};
        rec.event.what = phase;
        rec.event.where = WEventPointWord(v, h);
        return GCDoit(p.heap, graph, &seg, kActTrack, &rec, 0);
    }

    int32 dco() const { return dco_; }

    PanelVI panelVI{p};
    int32 xScale = 0, yScale = 0;

private:
    int32 dco_ = 0;
    std::optional<WiredValue> value_;
};

std::string P(Point p) { return std::to_string(p.v) + "," + std::to_string(p.h); }

// The hit test: a point within 5 pixels of a shown cursor, a full hair
// within 4; the nearest wins, the lower index on equal distances; fixed and
// unhittable cursors never. A hair hit tells which way the drag may go.
TEST_F(CursorMoveTest, HitDistances) {
    struct Case {
        const char *what;
        std::vector<Spec> cursors;
        Point click;
        int32 want;
        uint32 keep;
    } cases[] = {
        {"3 right of a full vertical hair's point", {{kCrsVHairFull, 0}}, {50, 103}, 0, 0},
        {"8 above on the hair", {{kCrsVHairFull, 0}}, {42, 100}, 0, kCrsKeepV},
        {"8 above and 5 aside", {{kCrsVHairFull, 0}}, {42, 105}, -1, 0},
        {"on a full horizontal hair", {{kCrsHHairFull, 0}}, {52, 160}, 0, kCrsKeepH},
        {"short hairs are no hair", {{kCrsVHairShort, 0}}, {42, 100}, -1, 0},
        {"a point style alone", {{0, 8}}, {55, 95}, 0, 0},
        {"nothing shown", {{0, 0}}, {50, 100}, -1, 0},
        {"equal distances", {{0, 8, kRed, 50, 98}, {0, 8, kRed, 50, 102}}, {50, 100}, 0, 0},
        {"the nearer later one", {{0, 8, kRed, 50, 97}, {0, 8, kRed, 50, 102}}, {50, 100}, 1, 0},
        {"fixed", {{kCrsFixed, 8}}, {50, 100}, -1, 0},
        {"not hittable", {{kCrsNoHit | kCrsVHairFull, 8}}, {50, 100}, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetCursors(c.cursors);
        uint32 flags = 0xDEAD;
        EXPECT_EQ(GCHitTest(p.heap, graph, c.click, 0, &flags), c.want);
        if (c.want >= 0) {
            EXPECT_EQ(flags & (kCrsKeepH | kCrsKeepV), c.keep);
        }
        for (int32 i = 0; i < int32(c.cursors.size()); i++) {
            if (i != c.want) {
                EXPECT_EQ(Get<uint32>(i, kCrsFlags) & (kCrsKeepH | kCrsKeepV), 0u);
            }
        }
    }
}

// A drag keeps the grab offset; with the horizontal hair grabbed only v and
// y change, with the vertical one only h and x. The drag ends on mouse up.
TEST_F(CursorMoveTest, DragsMoveByTheGrabbedPart) {
    Wire("[]dbl", Flat().F64s({1, 2, 3}));
    struct Case {
        const char *what;
        uint32 keep;
        Point want;
        float64 x, y;
    } cases[] = {
        {"free", 0, {40, 130}, 55, 70},
        {"horizontal hair", kCrsKeepH, {40, 120}, 50, 70},
        {"vertical hair", kCrsKeepV, {60, 130}, 55, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetCursors({{kCrsVHairFull | kCrsHHairFull | c.keep, 8, kRed, 60, 120}});
        Place(0, 50, 50);
        EXPECT_EQ(Drag(0, weMouseDown, 62, 121) & kReplyHandled, kReplyHandled);
        EXPECT_EQ(Get<uint8>(0, kCrsActive), 1);
        EXPECT_EQ(Drag(0, weMouseMove, 42, 131) & kReplyHandled, kReplyHandled);
        EXPECT_EQ(P(At(0)), P(c.want));
        EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsX), c.x);
        EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsY), c.y);
        EXPECT_EQ(Drag(0, weMouseUp, 42, 131) & kReplyHandled, 0);
        EXPECT_EQ(Get<uint32>(0, kCrsFlags) & (kCrsKeepH | kCrsKeepV), 0u);
        ObjHeap trackHeap = nullptr;
        int32 tracked = -1;
        GetSetCurrentTrack(nullptr, 0, &trackHeap, &tracked, 0);
        EXPECT_EQ(tracked, 0);
    }
}

// Dragging makes the dragged cursor the only active one.
TEST_F(CursorMoveTest, TheDraggedCursorIsTheOnlyActiveOne) {
    Wire("[]dbl", Flat().F64s({1, 2, 3}));
    SetCursors({{0, 8}, {0, 8, kRed, 80, 150}});
    Put<uint8>(0, kCrsActive, 1);
    Drag(1, weMouseDown, 80, 150);
    EXPECT_EQ(Get<uint8>(0, kCrsActive), 0);
    EXPECT_EQ(Get<uint8>(1, kCrsActive), 1);
    Drag(1, weTrackEnd, 80, 150);
}

// A snapped cursor is dragged onto the nearest data point; on data without
// points it moves like a free cursor and stays snapped.
TEST_F(CursorMoveTest, SnappedCursorsFollowTheData) {
    Wire("[]dbl", Flat().F64s({10, 20, 30, 40}));
    SetCursors({{kCrsSnapped, 8, kRed, 100, 20}});
    Place(0, 0, 10);
    Drag(0, weMouseDown, 100, 20);
    Drag(0, weMouseMove, 80, 25);  // x 2.5: the nearest point by x is 2 (or 3)
    const int32 point = int32(Get<uint32>(0, kCrsPoint));
    EXPECT_TRUE(point == 2 || point == 3) << point;
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsX), point);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsY), 10.0 * (point + 1));
    EXPECT_EQ(P(At(0)), P(Point{int16(110 - 10 * (point + 1)), int16(20 + 2 * point)}));
    Drag(0, weMouseUp, 80, 25);

    Wire("[]dbl", Flat().I32(0));
    SetCursors({{kCrsSnapped, 8, kRed, 100, 20}});
    Place(0, 0, 10);
    Drag(0, weMouseDown, 100, 20);
    Drag(0, weMouseMove, 60, 120);
    EXPECT_EQ(P(At(0)), P(Point{60, 120}));
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsX), 50);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsY), 50);
    EXPECT_NE(Get<uint32>(0, kCrsFlags) & kCrsSnapped, 0u);
    Drag(0, weMouseUp, 60, 120);
}

// The mover steps active cursors: free ones by pixels, snapped ones along
// the data; a step past the data leaves a snapped cursor where it was, and
// a step below index 0 is cut to 0 for the cursors after it too.
TEST_F(CursorMoveTest, MoverStepsActiveCursors) {
    Wire("[]dbl", Flat().F64s({10, 20, 30, 40}));
    SetCursors({{kCrsSnapped, 8}, {0, 8, kRed, 60, 120}, {0, 8, kRed, 30, 30}});
    Place(0, 1, 20, 0, 1);
    Place(1, 50, 50);
    Place(2, 5, 80);
    for (int32 i : {0, 1}) Put<uint8>(i, kCrsActive, 1);
    RemapGraphMarkers(p.heap, graph, nullptr, 1, 0);
    Point right{0, 2};
    EXPECT_EQ(GCStepActiveCursors(p.heap, graph, 0, &right), 0);
    EXPECT_EQ(Get<uint32>(0, kCrsPoint), 3u);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsY), 40);
    EXPECT_EQ(P(At(1)), P(Point{60, 122}));
    EXPECT_DOUBLE_EQ(Get<float64>(1, kCrsX), 51);
    EXPECT_EQ(P(At(2)), P(Point{30, 30})) << "not active";
    Point up{-1, 0};
    EXPECT_EQ(GCStepActiveCursors(p.heap, graph, 0, &up), 0);
    EXPECT_EQ(Get<uint32>(0, kCrsPlot), 0u) << "no plot 1: the cursor stays";
    EXPECT_EQ(Get<uint32>(0, kCrsPoint), 3u);
    EXPECT_EQ(P(At(1)), P(Point{59, 122}));
    Point down{1, -5};
    EXPECT_EQ(GCStepActiveCursors(p.heap, graph, 0, &down), 0);
    EXPECT_EQ(down.v, 0) << "plot -1 cut";
    EXPECT_EQ(down.h, 0) << "point -2 cut";
    EXPECT_EQ(P(At(1)), P(Point{59, 122})) << "the cut step applies to later cursors";
}

// A free cursor on an intensity graph reads the z of its cell: a drag by
// the cell under the pointer (x -0.5: column -1, outside), the mover by x
// truncated toward 0 (column 0).
TEST_F(CursorMoveTest, IntensityCursorsReadTheirCell) {
    Kind(3);
    SetScale(xScale, LinearScale(-1, 3, 20, 220));
    SetScale(yScale, LinearScale(0, 2, 110, 10));
    const int32 ramp = Scale(kPartColourScale, LinearScale(0, 100, 0, 100));
    (void)ramp;
    Wire("[,]dbl", Flat().I32(2).I32(2).F64(7).F64(8).F64(9).F64(10));
    SetCursors({{0, 8}});
    Place(0, -0.5, 0.5);
    Put<float64>(0, kCrsZ, 99);
    Point pixel{60, 45};  // x -0.5, y 1
    int32 snapped = -1;
    SnapToPlot(p.heap, graph, Rec(0), &snapped, &pixel, 0, nullptr);
    EXPECT_EQ(snapped, 0);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsZ), 0) << "column -1 lies outside";
    Put<uint8>(0, kCrsActive, 1);
    Point down{1, 0};
    GCStepActiveCursors(p.heap, graph, 0, &down);
    float64 x = 0, y = 0, z = 0;
    ASSERT_EQ(PlotIndexToPt(p.heap, graph, PanelTypeTD(p.heap, ObjAt<DDORec>(p.heap, graph)->typeID),
                            oDataPtr(p.heap, graph, 0, 0, nullptr), 1, 0, &x, &y, &z),
              0);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsZ), z) << "column 0";
    EXPECT_NE(z, 0);
}

// After a scale change free cursors keep their data position and snapped
// ones their data point; both move to their new pixels. A move of the graph
// remaps them through the registration the objects layer calls.
TEST_F(CursorMoveTest, RemappingAfterScaleChangesAndMoves) {
    Wire("[]dbl", Flat().F64s({10, 20, 30, 40}));
    SetCursors({{0, 8, kRed, 0, 0, "", 5, 5}, {kCrsSnapped, 8}});
    Place(0, 50, 50);
    Place(1, 2, 30, 0, 2);
    EXPECT_EQ(RemapGraphCursors(p.heap, graph), 0);
    EXPECT_EQ(RemapGraphMarkers(p.heap, graph, nullptr, 1, 0), 0);
    EXPECT_EQ(P(At(0)), P(Point{60, 120}));
    EXPECT_EQ(Get<int16>(0, kCrsLabelV), 65) << "the label moved with the point";
    EXPECT_EQ(Get<int16>(0, kCrsLabelH), 125);
    EXPECT_EQ(P(At(1)), P(Point{80, 24}));

    SetScale(xScale, LinearScale(0, 50, 20, 220));
    EXPECT_EQ(gGeomServices.remapGraphCursors(p.heap, graph), 0);
    EXPECT_EQ(P(At(0)), P(Point{60, 220}));
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsX), 50);
    EXPECT_EQ(P(At(1)), P(Point{80, 24})) << "snapped ones wait for the markers";
    RemapGraphMarkers(p.heap, graph, nullptr, 1, 0);
    EXPECT_EQ(P(At(1)), P(Point{80, 28}));
    EXPECT_EQ(Get<uint32>(1, kCrsPoint), 2u);
}

// A graph whose stored private data is of the older layout, without the
// cursor list, has no cursors to remap.
TEST_F(CursorMoveTest, AnOlderPrivateDataHasNoCursorsToRemap) {
    SetCursors({{0, 8, kRed, 1, 1}});
    Place(0, 50, 50);
    const Bytes older = TD("{i32, i32, i32}");
    UHandle map = DSNewHClr(8 + int32(older.size()));
    ASSERT_NE(map, nullptr);
    std::memcpy(*map + 8, older.data(), older.size());
    struct Guard {
        UHandle vi, map;
        ~Guard() {
            VIRec(vi)->dsTypeMap = nullptr;
            DSDisposeHandle(map);
        }
    } guard{panelVI.vi, map};
    VIRec(panelVI.vi)->dsTypeMap = map;
    ObjField<be32>(p.heap, graph, kGraphTypeAt) = 8;
    EXPECT_EQ(RemapGraphCursors(p.heap, graph), 0);
    EXPECT_EQ(P(At(0)), P(Point{1, 1}));
    // The layout of this build's private data has them.
    std::vector<uint8> current(gTDTable[kGraphPrivateTD], gTDTable[kGraphPrivateTD] + TDReadI16(gTDTable[kGraphPrivateTD], 0));
    ASSERT_EQ(DSSetHandleSize(map, 8 + int32(current.size())), mgNoErr);
    std::memcpy(*map + 8, current.data(), current.size());
    EXPECT_EQ(RemapGraphCursors(p.heap, graph), 0);
    EXPECT_EQ(P(At(0)), P(Point{60, 120}));
}

// ---- The palette and the mover ----

// The menu the scripted user answers for, and the answer.
struct MenuScript {
    int32 answer = 0;
    int32 answerMenu = 0;  // the menu the answer is in; 0: the one popped up
    std::function<void(MenuHandle)> during;
    int32 calls = 0;
    std::vector<std::string> items;
    std::vector<int32> checked;
    std::vector<bool> enabled;
    bool disabled = false;
};
MenuScript gMenu;

int32 ScriptedTrack(MenuHandle menu, const Rect *, int32 *menuID, int32 *item, int32) {
    gMenu.calls++;
    gMenu.items.clear();
    gMenu.checked.clear();
    gMenu.enabled.clear();
    for (int32 i = 1; i <= MCountItems(menu); i++) {
        uint8 name[256] = {0};
        MGetItemName(menu, i, name);
        gMenu.items.emplace_back(reinterpret_cast<const char *>(name + 1), name[0]);
        MenuItemInfo info{};
        MGetItemInfo(menu, i, &info);
        if (info.marked) gMenu.checked.push_back(i);
        gMenu.enabled.push_back(info.enabled != 0);
    }
    // The menu is disposed after the choice: asking by disabling it does no harm.
    if (gMenu.during) gMenu.during(menu);
    gMenu.disabled = MDisable(menu) == 0;
    *menuID = gMenu.answerMenu ? gMenu.answerMenu : MGetMenuID(menu);
    *item = gMenu.answer;
    return gMenu.answer ? 1 : 0;
}

// A graph with a cursor palette of three cells in a row (70 pixels apart)
// showing the cursor array from index origin, and a cursor mover.
class PaletteTest : public CursorMoveTest {
protected:
    void SetUp() override {
        CursorMoveTest::SetUp();
        gMenu = MenuScript{};
        ObjMenuHooks hooks{};
        hooks.trackPopUp = ScriptedTrack;
        savedMenus_ = ObjMenuSetHooks(hooks);
        palette = p.Part(graph, kClassArray, kPartCursorPalette);
        p.SetBounds(palette, 120, 20, 200, 300);
        p.SetBounds(p.Part(palette, kClassCosmetic, kPartContent), 125, 25, 195, 295);
        cell = p.New(kClassCluster);
        p.SetOwner(cell, palette);
        p.SetBounds(cell, 130, 30, 160, 100);
        std::vector<int32> elements;
        for (int32 i = 0; i < 20; i++) {
            const int32 e = p.New(i >= 17 ? kClassBoolean : kClassCosmetic);
            p.SetOwner(e, cell);
            elements.push_back(e);
        }
        int32 list = p.List({});
        for (int32 e : elements) ASSERT_EQ(ObjListInsert(p.heap, &list, e, 0x7FFFFFFF), mgNoErr);
        ObjAt<ClusterRec>(p.heap, cell)->elements = list;
        controls = elements;
        ArrayRec *a = ObjAt<ArrayRec>(p.heap, palette);
        a->element = cell;
        a->lastRow = 0;
        a->lastColumn = 2;
        const int32 priv = ds.Grow(4, 4);
        ObjAt<ArrayRec>(p.heap, palette)->privateData = priv;
        index_ = DSNewHClr(8);
        StoreHandleSlot(*ds.ds + priv, index_);
        mover = p.Part(graph, kClassCluster, kPartCursorMover);
        std::vector<int32> buttons;
        for (int32 i = 0; i < 4; i++) {
            buttons.push_back(p.New(kClassBoolean));
            p.SetOwner(buttons.back(), mover);
        }
        ObjAt<ClusterRec>(p.heap, mover)->elements = p.List({buttons[0], buttons[1], buttons[2], buttons[3]});
        this->buttons = buttons;
    }
    void TearDown() override {
        DSDisposeHandle(index_);
        ObjMenuRestoreHooks(savedMenus_);
        CursorMoveTest::TearDown();
    }
    void Origin(int32 origin) { std::memcpy(*index_ + 4, &origin, 4); }
    // A Doit's path from the graph: the part, then each object below it.
    int32 Doit(std::vector<int32> objects, int32 action, int32 reply, int32 modifiers = 0) {
        std::vector<PathSeg> &path = path_;
        path.clear();
        path.push_back(PathSeg{graph, kDPGroupDDO, kPathPart, 0});
        for (int32 o : objects) path.push_back(PathSeg{o, kDPGroupDDO, kPathElement, 0});
        path.push_back(PathSeg{});
        ActionRec rec{};
        rec.event.what = weMouseMove;
        rec.event.modifiers = modifiers;
        return GCPDoit(p.heap, graph, path.data(), action, &rec, reply);
    }
    // The mover's Boolean i held down or up.
    void Hold(int32 i, bool held) {
        ConstTDPtr td = gTDTable[kGraphPrivateTD];
        UPtr priv = *ds.ds + int32(ObjField<be32>(p.heap, graph, kGraphValueAt));
        UPtr moverData = IndexClustPtr(&td, priv, kGraphPrivCursorMover);
        *IndexClustPtr(&td, moverData, i) = held ? 1 : 0;
    }

    int32 palette = 0, cell = 0, mover = 0;
    std::vector<int32> controls, buttons;
    // The path of the last Doit.
    std::vector<PathSeg> path_;

private:
    UHandle index_ = nullptr;
    ObjMenuHooks savedMenus_{};
};

std::vector<int32> gVisited;
void RecordVisit(ObjHeap heap, int32, UPtr rec, void *user) {
    const int32 graph = int32(intptr_t(user));
    int32 n = 0;
    UPtr first = GetFirstCursorPtr(heap, ObjField<be32>(heap, graph, kGraphValueAt), &n);
    gVisited.push_back(rec ? int32((rec - first) / CursorRecordSize()) : -1);
}

// A palette scrolled so that its first cell shows index 5: each visited
// cell gets its own record, past the end none; the current cell comes last
// and the element is back in its place.
TEST_F(PaletteTest, ScrolledCellsGetTheirOwnRecords) {
    SetCursors(std::vector<Spec>(7));
    Origin(5);
    const Rect before = ObjBounds(p.heap, cell);
    gVisited.clear();
    GCPForEachCell(p.heap, palette, nullptr, RecordVisit, 1, reinterpret_cast<void *>(intptr_t(graph)));
    EXPECT_EQ(gVisited, (std::vector<int32>{6, -1, 5}));
    EXPECT_EQ(ObjBounds(p.heap, cell), before);

    int32 previous = -1;
    EXPECT_EQ(SelectCurrentArrayDDO(p.heap, palette, 6, &previous), 1);
    EXPECT_EQ(previous, 5);
    EXPECT_EQ(ObjBounds(p.heap, cell).left, before.left + 70);
    EXPECT_EQ(SelectCurrentArrayDDO(p.heap, palette, 8, nullptr), 0) << "not visible";
    EXPECT_EQ(SelectCurrentArrayDDO(p.heap, palette, 4, nullptr), 0) << "scrolled off";
}

// The mover's right button steps the active cursors one pixel, two with
// Shift while tracking; a button that is not held steps nothing.
TEST_F(PaletteTest, MoverStepsWithShift) {
    Wire("[]dbl", Flat().F64s({1, 2}));
    SetCursors({{0, 8, kRed, 60, 120}});
    Place(0, 50, 50);
    Put<uint8>(0, kCrsActive, 1);
    Hold(1, true);
    Doit({mover, buttons[1]}, kActTrack, kReplyValueChanged);
    EXPECT_EQ(P(At(0)), P(Point{60, 121}));
    Doit({mover, buttons[1]}, kActTrack, kReplyValueChanged, kWModShift);
    EXPECT_EQ(P(At(0)), P(Point{60, 123}));
    Doit({mover, buttons[1]}, kActTrack, 0, kWModShift);
    EXPECT_EQ(P(At(0)), P(Point{60, 123})) << "no value change";
    Hold(1, false);
    Doit({mover, buttons[1]}, kActTrack, kReplyValueChanged);
    EXPECT_EQ(P(At(0)), P(Point{60, 123})) << "let go";
}

// The lock menu lists the three lock styles and, after a separator, the
// plots; it checks the style and the cursor's plot. Choosing a plot on a
// free cursor only changes its plot; "Free" frees a snapped one; a fixed
// cursor's menu is disabled.
TEST_F(PaletteTest, TheLockMenuByScriptedChoice) {
    Wire("[]{[]dbl}", Flat().I32(3).F64s({1, 2}).F64s({3, 4}).F64s({5, 6}));
    ASSERT_EQ(SetNumPlots(p.heap, graph, 3, 3), mgNoErr);
    SetCursors({{kCrsSnapped, 8}});
    Place(0, 1, 4, 1, 1);
    gMenu.answer = 0;
    Doit({palette, cell, controls[19]}, kActTrack, kReplyValueChanged);
    ASSERT_EQ(gMenu.calls, 1);
    ASSERT_EQ(gMenu.items.size(), 7u);
    EXPECT_EQ(gMenu.items[0], "Free");
    EXPECT_EQ(gMenu.items[1], "Snap to point");
    EXPECT_EQ(gMenu.items[2], "Lock to plot");
    EXPECT_EQ(gMenu.checked, (std::vector<int32>{2, 6}));
    EXPECT_FALSE(gMenu.disabled);
    EXPECT_EQ(Get<uint8>(0, kCrsLockButton), 1) << "shows snapped";

    gMenu.answer = 1;
    Doit({palette, cell, controls[19]}, kActTrack, kReplyValueChanged);
    EXPECT_EQ(Get<uint32>(0, kCrsFlags) & (kCrsSnapped | kCrsLocked), 0u);
    EXPECT_EQ(Get<uint8>(0, kCrsLockButton), 0);

    gMenu.answer = 7;
    Doit({palette, cell, controls[19]}, kActTrack, kReplyValueChanged);
    EXPECT_EQ(Get<uint32>(0, kCrsPlot), 2u);
    EXPECT_EQ(Get<uint32>(0, kCrsFlags) & kCrsSnapped, 0u) << "still free";

    Put<uint32>(0, kCrsFlags, kCrsFixed);
    gMenu.answer = 0;
    Doit({palette, cell, controls[19]}, kActTrack, kReplyValueChanged);
    EXPECT_TRUE(gMenu.disabled);
}

// On an intensity graph the lock button toggles free and snapped without a
// menu.
TEST_F(PaletteTest, IntensityLockButtonsToggle) {
    Kind(3);
    SetScale(xScale, LinearScale(0, 2, 20, 220));
    SetScale(yScale, LinearScale(0, 2, 110, 10));
    Scale(kPartColourScale, LinearScale(0, 100, 0, 100));
    Wire("[,]dbl", Flat().I32(2).I32(2).F64(7).F64(8).F64(9).F64(10));
    SetCursors({{0, 8, kRed, 100, 70}});
    Doit({palette, cell, controls[19]}, kActTrack, kReplyValueChanged);
    EXPECT_EQ(gMenu.calls, 0);
    EXPECT_NE(Get<uint32>(0, kCrsFlags) & kCrsSnapped, 0u);
    Doit({palette, cell, controls[19]}, kActTrack, kReplyValueChanged);
    EXPECT_EQ(Get<uint32>(0, kCrsFlags) & kCrsSnapped, 0u);
}

// Editing x of a snapped cursor in the palette puts it on the nearest
// point of the new position.
TEST_F(PaletteTest, EditingXOfASnappedCursor) {
    Wire("[]dbl", Flat().F64s({10, 20, 30, 40}));
    SetCursors({{kCrsSnapped, 8}});
    Place(0, 0, 10, 0, 0);
    RemapGraphMarkers(p.heap, graph, nullptr, 1, 0);
    Put<float64>(0, kCrsX, 2.4);
    Doit({palette, cell, controls[5]}, kActText, kReplyValueChanged);
    EXPECT_EQ(Get<uint32>(0, kCrsPoint), 2u);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsX), 2);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsY), 30);
    EXPECT_EQ(P(At(0)), P(Point{80, 24}));
}

// The style button's menu: "Show Name" checked as the flag says and
// toggling it; "Bring to Center" puts the cursor at the centre of both
// scales' ranges in displayed units, and is disabled for a fixed cursor.
TEST_F(PaletteTest, TheStyleMenuByScriptedChoice) {
    Wire("[]dbl", Flat().F64s({1, 2}));
    SetScale(xScale, [] {
        ScaleData s = LinearScale(0, 100, 20, 220);
        s.mult = 2;
        s.off = 10;
        return s;
    }());
    SetCursors({{kCrsShowName, 8, kRed, 60, 120}});
    gMenu.answer = 4;
    Doit({palette, cell, controls[18]}, kActTrack, kReplyValueChanged);
    ASSERT_EQ(gMenu.items.size(), 6u);
    EXPECT_EQ(gMenu.items[3], "Show Name");
    EXPECT_EQ(gMenu.checked, (std::vector<int32>{4}));
    EXPECT_TRUE(gMenu.enabled[4]);
    EXPECT_EQ(Get<uint32>(0, kCrsFlags) & kCrsShowName, 0u);
    EXPECT_EQ(Get<uint8>(0, kCrsStyleButton), 0) << "the button shows false again";

    gMenu.answer = 5;
    Doit({palette, cell, controls[18]}, kActTrack, kReplyValueChanged);
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsX), 110) << "10 + (0 + 100) * 2 / 2";
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsY), 50);
    EXPECT_EQ(P(At(0)), P(Point{60, 120}));

    Put<uint32>(0, kCrsFlags, kCrsFixed);
    gMenu.answer = 0;
    Doit({palette, cell, controls[18]}, kActTrack, kReplyValueChanged);
    EXPECT_FALSE(gMenu.enabled[4]) << "a fixed cursor stays where it is";
}


// The shared menus the cursor menu carries, attached to its first three
// items as start-up attaches them: a hair-style menu of nine items, a
// point-style menu of twenty and the colour menu; put back afterwards.
class StyleSubMenuTest : public PaletteTest {
protected:
    void SetUp() override {
        PaletteTest::SetUp();
        hairs = NumberedMenu(79, 9);
        points = NumberedMenu(47, 20);
        const DColor colours[4] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
        ASSERT_EQ(NewColorMenu(kColorMenuID, 0, colours, 0, &colourMenu), mgNoErr);
        MenuHandle cursorMenu = FixedMenu(80);
        ASSERT_NE(cursorMenu, nullptr);
        MAppendLSubMenu(cursorMenu, 1, hairs);
        MAppendLSubMenu(cursorMenu, 2, points);
        MAppendLSubMenu(cursorMenu, 3, colourMenu);
    }
    void TearDown() override {
        if (MenuHandle cursorMenu = GetMenuByID(80))
            for (int32 i = 1; i <= 3 && i <= MCountItems(cursorMenu); i++) MAppendLSubMenu(cursorMenu, i, nullptr);
        for (int32 id : {79, 47}) {
            MDispose(GetMenuByID(id));
            SetMenuByID(id, nullptr);
        }
        DisposeColorMenu();
        PaletteTest::TearDown();
    }
    MenuHandle hairs = nullptr, points = nullptr, colourMenu = nullptr;
};

// While the style button's menu is up, the hair-style and point-style
// menus are checked at the cursor's styles, the colour menu prepared with the cursor's colour, and
// the palette's path segment is the colour pop-up's; afterwards the checks
// are gone, the path is back and a colour tried live but not chosen is
// undone. Choosing from the submenus sets hairs and point style.
TEST_F(StyleSubMenuTest, CarriesHairPointAndColourMenus) {
    Wire("[]dbl", Flat().F64s({1, 2}));
    SetCursors({{0x6, 8, kRed, 60, 120}});  // horizontal hair 1, vertical 2: hair style 5
    std::vector<int32> hairChecks, pointChecks;
    ColorMenuInfo colourInfo{};
    PathSeg during{};
    gMenu.during = [&](MenuHandle) {
        hairChecks = CheckedItems(hairs);
        pointChecks = CheckedItems(points);
        GetColorMenuInfo(&colourInfo);
        during = path_[1];
        Put<uint32>(0, kCrsColour, kGreen);  // the pop-up's live colour
    };
    Doit({palette, cell, controls[18]}, kActTrack, kReplyValueChanged);
    EXPECT_EQ(hairChecks, (std::vector<int32>{6}));
    EXPECT_EQ(pointChecks, (std::vector<int32>{9}));
    EXPECT_EQ(colourInfo.flags & 0x900u, 0x900u) << "the foreground, one label";
    EXPECT_EQ(uint32(colourInfo.initFore), kRed);
    EXPECT_EQ(during.object, palette);
    EXPECT_EQ(int32(during.kind), -3);
    EXPECT_EQ(during.mode, kPathSelf);
    EXPECT_EQ(path_[1].kind, uint32(kDPGroupDDO)) << "the path is put back";
    EXPECT_EQ(path_[1].mode, kPathElement);
    EXPECT_EQ(CheckedItems(hairs), std::vector<int32>{});
    EXPECT_EQ(CheckedItems(points), std::vector<int32>{});
    EXPECT_EQ(Get<uint32>(0, kCrsColour), kRed) << "nothing chosen";

    gMenu.during = nullptr;
    const struct {
        int32 menu, item;
        uint32 hairBits, pointStyle;
    } choices[] = {
        {79, 1, 0x0, 8},   // no hairs
        {79, 9, 0xA, 8},   // both hairs full length
        {79, 4, 0x4, 8},   // horizontal only
        {47, 1, 0x4, 0},   // no marker
        {47, 14, 0x4, 13},
    };
    for (const auto &c : choices) {
        gMenu.answerMenu = c.menu;
        gMenu.answer = c.item;
        Doit({palette, cell, controls[18]}, kActTrack, kReplyValueChanged);
        EXPECT_EQ(Get<uint32>(0, kCrsFlags) & 0xFu, c.hairBits) << c.menu << "/" << c.item;
        EXPECT_EQ(Get<uint32>(0, kCrsPointStyle), c.pointStyle) << c.menu << "/" << c.item;
    }
}

// A colour picked in the colour pop-up of the style button's menu, on a
// panel whose path runs from its root to the palette's style button: the
// colour under the pointer is tried on the cursor while the menu is up (its
// style cell shown anew), and the one chosen stays, the cursor repaired
// from the chart pixmap and drawn again in it, and the graph marked to be
// drawn anew.
TEST_F(StyleSubMenuTest, AColourPickedInThePopUpColoursTheCursor) {
    Wire("[]dbl", Flat().F64s({1, 2}));
    SetCursors({{kCrsVHairFull, 8, kRed, 60, 120}});
    const int32 styleCell = p.Part(controls[18], kClassCosmetic, kPartBoolImage);
    p.SetBounds(styleCell, 140, 40, 156, 60);
    GivePixmap();
    ObjAt<FPDCORec>(p.heap, dco())->ddo = graph;
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({dco()});
    VISetPanelHeap(panelVI.vi, reinterpret_cast<UHandle>(p.heap));
    RecordInvalidations window(p);
    // The path as the panel lays it, from the root to the style button.
    PathScope path;
    ASSERT_TRUE(path.ok());
    PathSeg *seg = PutPathSeg(path.seg(), p.root, kDPGroupPanel, kPathObjList, 0);
    seg = PutPathSeg(seg, dco(), kDPGroupDCO, kPathPart, 0);
    PathSeg *graphSeg = seg;
    seg = PutPathSeg(seg, graph, kDPGroupDDO, kPathPart,
                     ObjListSearch(p.heap, ObjAt(p.heap, graph)->parts, palette));
    seg = PutPathSeg(seg, palette, kDPGroupDDO, kPathElement, 0);
    seg = PutPathSeg(seg, cell, kDPGroupDDO, kPathElement, 18);
    ASSERT_NE(PutPathSeg(seg, controls[18], kDPGroupDDO, kPathSelf, 0), nullptr);

    // Without a display the pop-up shows black, white and transparent:
    // the pointer over white, then released on it.
    uint32 tried = 0;
    int32 tryInvalidated = 0;
    gMenu.during = [&](MenuHandle) {
        gInvalidRects.clear();
        ASSERT_EQ(PointAtColourCell(colourMenu, 1, 3), 2);
        tried = Get<uint32>(0, kCrsColour);
        tryInvalidated = int32(gInvalidRects.size());
    };
    gMenu.answerMenu = kColorMenuID;
    gMenu.answer = 2;
    RecordDrawClear();
    ActionRec rec{};
    rec.event.what = weMouseMove;
    GCPDoit(p.heap, graph, graphSeg, kActTrack, &rec, kReplyValueChanged);
    EXPECT_EQ(tried, 0xFFFFFFu) << "tried while the menu is up";
    EXPECT_GT(tryInvalidated, 0) << "its style cell shown anew";
    EXPECT_EQ(Get<uint32>(0, kCrsColour), 0xFFFFFFu);
    const std::vector<uint32> pens = Pens();
    EXPECT_NE(std::count(pens.begin(), pens.end(), 0xFFFFFFu), 0) << "drawn in the plot area in white";
    EXPECT_NE(ObjAt(p.heap, graph)->flags & kGraphRedrawAll, 0u);
    EXPECT_EQ(graphSeg[2].kind, uint32(kDPGroupDDO)) << "the path is put back";
    VISetPanelHeap(panelVI.vi, nullptr);
}

// "Go to Cursor" on a cursor far outside the scales: the scales move to
// the cursor's raw position (its displayed x turned back through the
// multiplier and offset), then scroll to put it in the plot's centre.
TEST_F(PaletteTest, GoToCursorTurnsDisplayedUnitsBack) {
    Wire("[]dbl", Flat().F64s({1, 2}));
    ScaleData sx = LinearScale(0, 100, 20, 220);
    sx.mult = 2;
    sx.off = 10;
    SetScale(xScale, sx);
    SetCursors({{0, 8}});
    Place(0, 4010, 5000);  // raw x 2000, raw y 5000
    RemapGraphCursors(p.heap, graph);
    gMenu.answer = 6;
    Doit({palette, cell, controls[18]}, kActTrack, kReplyValueChanged);
    ScaleData x{}, y{};
    ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, xScale), &x));
    ASSERT_TRUE(GetScaleData(p.heap, ScaleDataRef(p.heap, yScale), &y));
    EXPECT_DOUBLE_EQ(x.min, 1950);
    EXPECT_DOUBLE_EQ(x.max, 2050);
    EXPECT_DOUBLE_EQ(y.min, 4950);
    EXPECT_DOUBLE_EQ(y.max, 5050);
    EXPECT_EQ(P(At(0)), P(Point{60, 120}));
    EXPECT_DOUBLE_EQ(Get<float64>(0, kCrsX), 4010) << "the cursor keeps its data position";
}

// Each visible cell's style picture: its background, then the cursor's
// hairs and point in the cursor's colour; a cursor that is not drawn shows
// the background only, a cell past the end nothing.
TEST_F(PaletteTest, StyleCellsShowTheCursorsLook) {
    const int32 styleCell = p.Part(controls[18], kClassCosmetic, kPartBoolImage);
    p.SetBounds(styleCell, 140, 40, 156, 60);
    ObjAt<CosmeticRec>(p.heap, styleCell)->back = int32(kGreen);
    SetCursors({{kCrsVHairFull | kCrsHHairFull, 8, kCrsNotDrawn}, {kCrsVHairFull, 8, kBlue}});
    RecordDrawClear();
    GCPDrawStyles(p.heap, graph);
    std::vector<uint32> pens = Pens();
    int32 painted = 0;
    for (const DrawCall &c : drawing.Calls())
        if (c.op == kQBDPaintRect) painted++;
    EXPECT_EQ(painted, 2) << "two cells with a cursor";
    EXPECT_EQ(std::count(pens.begin(), pens.end(), kGreen), 2);
    EXPECT_EQ(std::count(pens.begin(), pens.end(), kBlue), 1);
    EXPECT_EQ(std::count(pens.begin(), pens.end(), kCrsNotDrawn), 0);
}

}  // namespace
