// Thumbs and needles dragged through the panel's tracking transaction with
// the scales' own tracking registered: a logarithmic slide and a 64-bit
// slide follow the mouse through their scale, a knob turns by the angle the
// mouse turns wherever it was grabbed (or jumps to the mouse), a drag onto
// a disabled ring item leaves the value alone, and a slide labelled by ring
// texts takes its limits and labels from its ring; a scale's marker is
// dragged by its tick from the panel's hit test on, and its ticks show the
// drag cursor; a numeric's text takes the lines its format needs, also
// when the panel's edit opcodes re-size it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "controls/ctldrawhooks.h"
#include "controls/numeric.h"
#include "controls/slidemouse.h"
#include "graphs/graphservices.h"
#include "graphs/linmap.h"
#include "graphs/markers.h"
#include "graphs/scale.h"
#include "graphs/scalelimits.h"
#include "objects/fpobject.h"
#include "objects/editsel.h"
#include "objects/objpath.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "objects/scalemap.h"
#include "objects/selection.h"
#include "objects/transact.h"
#include "platform/qbmemory.h"
#include "windows/eventq.h"
#include "windows/textrec.h"
#include "types/datamgr.h"
#include "types/objlist.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

constexpr double kPi = 3.141592653589793;
// The height of a text line in the fixed metrics of the tests' font.
constexpr int32 kLine = 11;

class ScaleTrackTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        savedScale_ = gScaleServices;
        savedDraw_ = gCtlDrawHooks;
        savedNumeric_ = gNumericServices;
        savedEdit_ = gEditSelHooks;
        GraphInstallServices();
    }
    void TearDown() override {
        ScaleRestoreHooks(savedScale_);
        CtlDrawRestoreHooks(savedDraw_);
        NumericRestoreHooks(savedNumeric_);
        EditSelRestoreHooks(savedEdit_);
        OperatedPanelTest::TearDown();
    }

    // A vertical slide (or knob) of type over a scale from lo (pixel 200)
    // to hi (pixel 100), with a housing and one thumb.
    struct Slide : TypedPanel::Control {
        int32 scale = 0, thumb = 0, ref = 0;
    };
    Slide MakeSlide(const char *type, double lo, double hi, int16 mapping = 0, DpID cls = kClassSlide) {
        Slide s;
        static_cast<TypedPanel::Control &>(s) = t->Add(cls, type, Rect{90, 10, 210, 70});
        s.scale = p.Part(s.ddo, kClassScale, kPartScale);
        p.SetBounds(s.scale, 100, 10, 200, 30);
        s.ref = t->Private(kScaleRecordSize, 8);
        ScaleData d{};
        d.min = lo;
        d.max = hi;
        d.inc = 1;
        d.mult = 1;
        d.pixStart = 200;
        d.pixEnd = 100;
        d.mapping = mapping;
        std::memcpy(t->At(s.ref), &d, sizeof d);
        ObjField<be32>(p.heap, s.scale, kScaleValueAt) = s.ref;
        s.thumb = p.Part(s.ddo, kClassCosmetic, kPartThumb, 0);
        p.SetBounds(s.thumb, 95, 30, 105, 50);
        const int32 housing = p.Part(s.ddo, kClassCosmetic, kPartHousing);
        p.SetBounds(housing, 90, 30, 210, 50);
        ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({s.dco});
        return s;
    }
    // One tracking step (what at v, h) of the control's thumb, as the
    // tracking loop sends it: root -> controller -> control -> part.
    int32 Track(const Slide &c, ActionRec *rec, int32 what, int16 v, int16 h) {
        PathSeg *saved = GetPathSeg();
        PathSeg *start = gLastPathSeg;
        PathSeg *seg = PutPathSeg(start, p.root, kDPGroupPanel, kPathElement, 0);
        seg = PutPathSeg(seg, c.dco, kDPGroupDCO, kPathPart, 0);
        const int32 at = ObjListSearch(p.heap, ObjPartsList(p.heap, c.ddo), c.thumb);
        PathSeg *next = PutPathSeg(seg, c.ddo, kDPGroupDDO, kPathPart, at);
        PutPathSeg(next, c.thumb, kDPGroupCosmetic, kPathSelf, 0);
        rec->partID = kPartThumb;
        rec->event.what = what;
        rec->event.where = WEventPointWord(v, h);
        rec->trackObj = c.ddo;
        const int32 reply = DoTransaction(p.heap, start, kActTrack, rec);
        gLastPathSeg = saved;
        return reply;
    }

    ScaleServices savedScale_{};
    CtlDrawHooks savedDraw_{};
    NumericServices savedNumeric_{};
    EditSelHooks savedEdit_{};
};

// The thumb's pixel maps back through the scale: logarithmically on a
// logarithmic scale, and into 64-bit integers.
TEST_F(ScaleTrackTest, ASlideFollowsTheMouseThroughItsScale) {
    struct Case {
        const char *what, *type;
        double lo, hi;
        int16 mapping, v;
        double want;
    } cases[] = {
        {"linear", "dbl", 0, 100, 0, 150, 50},
        {"logarithmic", "dbl", 1, 1000, 1, 150, 31.622776601683793},
        {"logarithmic at the top", "dbl", 1, 1000, 1, 100, 1000},
        {"beyond the scale", "dbl", 1, 1000, 1, 260, 1},
        {"64-bit", "i64", 0, 100, 0, 125, 75},
        {"unsigned 64-bit", "u64", 0, 1e12, 0, 150, 5e11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Slide s = MakeSlide(c.type, c.lo, c.hi, c.mapping);
        ActionRec rec;
        Track(s, &rec, weMouseDown, c.v, 40);
        double got;
        if (std::strcmp(c.type, "i64") == 0) got = double(Get<int64_t>(s));
        else if (std::strcmp(c.type, "u64") == 0) got = double(Get<uint64_t>(s));
        else got = Get<double>(s);
        EXPECT_NEAR(got, c.want, 1e-9 * (1 + std::fabs(c.want)));
        Track(s, &rec, weMouseUp, c.v, 40);
    }
}

// A knob over 0..100 from 180 degrees clockwise through 180 degrees (the
// upper half-dial), its needle at 90 degrees (50): the mouse turned by 10
// degrees turns the needle by 10 degrees (5.56) wherever it was grabbed;
// with flag 0x1000000 the needle jumps under the mouse.
TEST_F(ScaleTrackTest, AKnobTurnsByTheMousesAngle) {
    auto pointAt = [](double degrees) {
        const double a = degrees * kPi / 180;
        return std::pair<int16, int16>{int16(std::lround(150 - 500 * std::sin(a))),
                                       int16(std::lround(100 + 500 * std::cos(a)))};
    };
    struct Case {
        uint32 flags;
        double pressAt, moveTo, atPress, afterMove;
    } cases[] = {
        {0, 60, 70, 50, 50 - 50.0 / 9},
        {0, 150, 160, 50, 50 - 50.0 / 9},
        {0, 100, 90, 50, 50 + 50.0 / 9},
        {0x1000000, 60, 70, 100.0 * 120 / 180, 100.0 * 110 / 180},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pressAt);
        Slide k = MakeSlide("dbl", 0, 100, 0, kClassKnob);
        const double start = kPi, sweep = kPi;
        const int16 centre[2] = {150, 100};
        std::memcpy(t->At(k.ref + kScaleStartAngleAt), &start, 8);
        std::memcpy(t->At(k.ref + kScaleSweepAngleAt), &sweep, 8);
        std::memcpy(t->At(k.ref + kScaleCentreVAt), centre, 4);
        p.SetFlags(k.ddo, c.flags);
        t->Set<double>(k, 50);
        ActionRec rec;
        const auto press = pointAt(c.pressAt), move = pointAt(c.moveTo);
        Track(k, &rec, weMouseDown, press.first, press.second);
        EXPECT_NEAR(Get<double>(k), c.atPress, 0.05);
        Track(k, &rec, weMouseMove, move.first, move.second);
        EXPECT_NEAR(Get<double>(k), c.afterMove, 0.05);
        Track(k, &rec, weMouseUp, move.first, move.second);
        EXPECT_NEAR(Get<double>(k), c.afterMove, 0.05) << "the release changes nothing";
    }
}

// A slide of 0..4 whose digital display is a ring with item 3 disabled:
// the thumb dragged onto 3 leaves the value at 2; onto 1 it takes it.
TEST_F(ScaleTrackTest, ADragOntoADisabledRingItemIsRefused) {
    Slide s = MakeSlide("u16", 0, 4);
    const int32 ring = p.Part(s.ddo, kClassRing, kPartDigDisplay, 0);
    const int32 slot = t->Private(4, 4);
    ObjField<be32>(p.heap, ring, kRingItemTableAt) = slot;
    UHandle table = DSNewHClr(4 + 5 * 4);
    ASSERT_NE(table, nullptr);
    StoreI32(*table, 5);
    StoreI32(*table + 4 + 3 * 4, int32(kRingItemDisabled));
    StoreHandleSlot(t->At(slot), table);
    t->Set<uint16>(s, 2);
    ActionRec rec;
    struct Step {
        int32 what;
        int16 v;
        uint16 value;
    } steps[] = {
        {weMouseDown, 150, 2},
        {weMouseMove, 125, 2},  // item 3: disabled
        {weMouseMove, 175, 1},
        {weMouseMove, 100, 4},
        {weMouseUp, 125, 4},
    };
    for (const Step &k : steps) {
        SCOPED_TRACE(k.v);
        Track(s, &rec, k.what, k.v, 40);
        EXPECT_EQ(Get<uint16>(s), k.value);
    }
    DSDisposeHandle(LoadHandleSlot(t->At(slot)));
    StoreHandleSlot(t->At(slot), nullptr);
}

// A slide labelled by the texts of its ring: its scale hands them out (the
// list the scale draws its labels with), and a redraw takes the limits
// 0..items - 1.
TEST_F(ScaleTrackTest, ARingTextScaleTakesItsLimitsFromTheRing) {
    Slide s = MakeSlide("u16", 0, 1);
    const int32 ring = p.Part(s.ddo, kClassRing, kPartDigDisplay, 0);
    const int32 texts = p.Part(ring, kClassMultiLabel, kPartRingTexts, 0);
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
    ASSERT_NE(list, nullptr);
    for (const char *text : {"\x03one", "\x03two", "\x05three", "\x04" "four"})
        ASSERT_EQ(CPStrInsert(list, reinterpret_cast<ConstPStr>(text), RingTextCount(list)), mgNoErr);
    ObjField<beHandleSlot>(p.heap, texts, kMultiLabelListAt) = reinterpret_cast<UHandle>(list);
    EXPECT_EQ(gCtlDrawHooks.scalePtr(p.heap, s.scale), nullptr) << "not while the slide shows numbers";
    p.SetFlags(s.ddo, kSlideTextLabels);
    EXPECT_EQ(gCtlDrawHooks.scalePtr(p.heap, s.scale), list);
    EXPECT_EQ(gScaleServices.redrawScale(p.heap, s.ddo), kReplyBoundsChanged);
    ScaleData d;
    std::memcpy(&d, t->At(s.ref), sizeof d);
    EXPECT_EQ(d.min, 0);
    EXPECT_EQ(d.max, 3);
    EXPECT_EQ(ScaleRingTextBackup(p.heap, s.scale), 0);
    ObjField<beHandleSlot>(p.heap, texts, kMultiLabelListAt) = nullptr;
    AZDisposeHandle(reinterpret_cast<UHandle>(list));
}

// The ring texts of a two-thumb slide's first digital display are copied
// into the second, whose text part is marked for its overlap to be
// recomputed.
TEST_F(ScaleTrackTest, TheRingsOfASlidesDisplaysFollowTheEditedOne) {
    Slide s = MakeSlide("u16", 0, 3);
    std::vector<int32> slots;
    auto ring = [&](int32 ord, std::vector<const char *> texts) {
        const int32 display = p.Part(s.ddo, kClassRing, kPartDigDisplay, ord);
        const int32 part = t->TextPart(display, kPartRingTexts, Rect{0, 0, 12, 40}, kClassMultiLabel);
        CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
        for (const char *text : texts)
            EXPECT_EQ(CPStrInsert(list, reinterpret_cast<ConstPStr>(text), RingTextCount(list)), mgNoErr);
        ObjField<beHandleSlot>(p.heap, part, kMultiLabelListAt) = reinterpret_cast<UHandle>(list);
        const int32 slot = t->Private(4, 4);
        ObjField<be32>(p.heap, display, kRingItemTableAt) = slot;
        UHandle table = DSNewHClr(4 + 4 * int32(texts.size()));
        StoreI32(*table, int32(texts.size()));
        StoreHandleSlot(t->At(slot), table);
        slots.push_back(slot);
        return part;
    };
    const int32 first = ring(0, {"\x03one", "\x03two", "\x05three"});
    const int32 second = ring(1, {"\x01x"});
    p.SetFlags(second, 0);
    gScaleServices.updateRings(p.heap, s.ddo, 0);
    auto count = [&](int32 part) {
        return RingTextCount(reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(p.heap, part, kMultiLabelListAt).get()));
    };
    EXPECT_EQ(count(second), 3);
    EXPECT_EQ(count(first), 3);
    EXPECT_NE(ObjAt(p.heap, second)->flags & kFPObjRedoOverlap, 0u);
    EXPECT_NE(ObjAt(p.heap, first)->flags & kFPObjRedoOverlap, 0u);
    for (int32 part : {first, second}) {
        AZDisposeHandle(ObjField<beHandleSlot>(p.heap, part, kMultiLabelListAt).get());
        ObjField<beHandleSlot>(p.heap, part, kMultiLabelListAt) = nullptr;
    }
    for (int32 slot : slots) {
        DSDisposeHandle(LoadHandleSlot(t->At(slot)));
        StoreHandleSlot(t->At(slot), nullptr);
    }
}

// A numeric's text part takes two lines for an absolute-time format that
// shows both date and time (format bits 0x4 and 0x20), broken at its line
// ends; one line, unbroken, for any other format.
TEST_F(ScaleTrackTest, ANumericsTextTakesTheLinesOfItsFormat) {
    const TypedPanel::Control n = t->Numeric("dbl", Rect{10, 10, 24, 110});
    const int32 text = FindPart(p.heap, n.ddo, kPartNumText, 0);
    struct Case {
        int16 format;
        int32 height, kind;
    } cases[] = {
        {512 + 0x24, 2 * kLine, kTextKindLineEnds},
        {512 + 0x20, kLine, kTextKindLineEnds},
        {-2, kLine, kTextKindOneLine},
        {1536 + 0x24, kLine, kTextKindOneLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(SetNumCtrlK(p.heap, n.ddo, c.format), 0);
        EXPECT_EQ(int16(ObjField<be16>(p.heap, n.ddo, kNumFmtCodeAt)), c.format);
        const Rect r = ObjBounds(p.heap, text);
        EXPECT_EQ(r.top, 10);
        EXPECT_EQ(r.bottom - r.top, c.height);
        EXPECT_EQ(t->Record(text)[0]->mode & kTextKindMask, c.kind);
    }
    // The numerics' own format changes (the radix menu) go the same way.
    EXPECT_EQ(gNumericServices.setNumCtrlK(p.heap, n.ddo, 512 + 0x24), mgNoErr);
    EXPECT_EQ(ObjBounds(p.heap, text).bottom - ObjBounds(p.heap, text).top, 2 * kLine);
}

// The edit opcodes given to the panel root re-size a numeric to the lines
// of its format: 32 with the context of a paste of data only the selected
// numeric, 32 without a context none, 21 every numeric.
TEST_F(ScaleTrackTest, TheEditOpcodesResizeANumericToItsText) {
    p.RootExt()->selection = p.List({});
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({});
    const TypedPanel::Control a = Listed(t->Numeric("dbl", Rect{10, 10, 24, 110}));
    const TypedPanel::Control b = Listed(t->Numeric("dbl", Rect{40, 10, 54, 110}));
    ASSERT_EQ(AppendToSelection(p.heap, a.ddo), 0);
    // Both take a format of date and time without being re-sized.
    for (int32 numeric : {a.ddo, b.ddo}) ObjField<be16>(p.heap, numeric, kNumFmtCodeAt) = int16(512 + 0x24);
    const int32 textA = FindPart(p.heap, a.ddo, kPartNumText, 0), textB = FindPart(p.heap, b.ddo, kPartNumText, 0);
    auto height = [&](int32 text) { return ObjBounds(p.heap, text).bottom - ObjBounds(p.heap, text).top; };
    const int32 oneLine = height(textA);
    ASSERT_EQ(height(textB), oneLine);
    auto rootEdit = [&](int32 action, int32 context) {
        ActionRec rec{};
        rec.edit.context = context;
        PathSeg *saved = GetPathSeg();
        PathSeg *start = gLastPathSeg;
        PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathSelf, 0);
        const int32 reply = DoTransaction(p.heap, start, action, &rec);
        gLastPathSeg = saved;
        return reply;
    };
    struct Case {
        const char *what;
        int32 action, context;
        int32 heightA, heightB;
    } cases[] = {
        {"32 without a context", kActEdit32, 0, oneLine, oneLine},
        {"32 after a paste of data", kActEdit32, kEditCtxPaste, 2 * kLine, oneLine},
        {"21", kActEditResize, 0, 2 * kLine, 2 * kLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rootEdit(c.action, c.context) & kReplyMemFull, 0);
        EXPECT_EQ(height(textA), c.heightA);
        EXPECT_EQ(height(textB), c.heightB);
    }
    EXPECT_EQ(t->Record(textA)[0]->mode & kTextKindMask, kTextKindLineEnds);
    EXPECT_EQ(ObjBounds(p.heap, textA).top, 10);
}

// A slide's scale of 0..10 with arbitrary markers at 2, 5 and 8 (label
// indexes 2, 3, 4; pixels 180, 150, 120) and a tick line one pixel high.
class ScaleMarkerDragTest : public ScaleTrackTest {
protected:
    void SetUp() override {
        ScaleTrackTest::SetUp();
        s = MakeSlide("dbl", 0, 10);
        p.SetFlags(s.scale, kScaleArbitraryMarkers | kScaleLimitTicks | kScaleInnerTicks);
        tick = p.Part(s.scale, kClassCosmetic, kPartScaleTicks);
        p.SetBounds(tick, 0, 20, 1, 25);
        // The panel's hit test walks its objects.
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({s.dco});
        const std::vector<float64> values{2, 5, 8};
        ASSERT_EQ(ResizeMarkerList(t->At(s.ref), 3), mgNoErr);
        for (size_t i = 0; i < values.size(); i++)
            std::memcpy(*List() + kScaleMarkersFirstAt + i * kScaleMarkerSize, &values[i], 8);
    }
    void TearDown() override {
        if (UHandle list = List()) DSDisposeHandle(list);
        StoreHandleSlot(t->At(s.ref) + kScaleMarkersAt, nullptr);
        ScaleTrackTest::TearDown();
    }
    UHandle List() { return LoadHandleSlot(t->At(s.ref) + kScaleMarkersAt); }
    std::vector<float64> Markers() {
        std::vector<float64> v(size_t(MarkerListCount(t->At(s.ref))));
        for (size_t i = 0; i < v.size(); i++) std::memcpy(&v[i], *List() + kScaleMarkersFirstAt + i * kScaleMarkerSize, 8);
        return v;
    }
    // The panel root's answer to an event at v, h, the path written into
    // path.
    int32 Mouse(int32 kind, int16 v, int16 h, PathScope &path, ActionRec *rec) {
        PanelEvent ev{kind, Point{v, h}, 0};
        rec->where = ev.where;
        return oMouse(p.heap, p.root, &ev, path.seg(), rec);
    }
    // One step of the tracking loop down the path.
    int32 Step(PathScope &path, ActionRec *rec, int32 what, int16 v, int16 h) {
        rec->event.what = what;
        rec->event.where = WEventPointWord(v, h);
        return DoTransaction(p.heap, path.seg(), kActTrack, rec);
    }

    Slide s;
    int32 tick = 0;
};

// A click on marker 5's tick starts tracking the slide; each step moves
// the marker to the value under the mouse, kept in order (passing the 8 it
// becomes label 4 and goes on being dragged), and beyond the scale it
// takes its value at the press; the release ends the drag.
TEST_F(ScaleMarkerDragTest, AClickOnAMarkersTickDragsItInOrder) {
    PathScope path;
    ASSERT_TRUE(path.ok());
    ActionRec rec;
    ASSERT_EQ(Mouse(kPanelClick, 150, 22, path, &rec), kTrackMouse);
    EXPECT_EQ(rec.trackObj, s.ddo);
    EXPECT_EQ(rec.partID, kPartScale);
    struct Move {
        int32 what;
        int16 v;
        std::vector<float64> markers;
        bool goesOn;
    } moves[] = {
        {weMouseDown, 150, {2, 5, 8}, true},
        {weMouseMove, 140, {2, 6, 8}, true},
        {weMouseMove, 110, {2, 8, 9}, true},
        {weMouseMove, 115, {2, 8, 8.5}, true},
        {weMouseMove, 60, {2, 5, 8}, true},  // beyond the scale: the value at the press
        {weMouseUp, 60, {2, 5, 8}, false},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.v);
        const int32 reply = Step(path, &rec, m.what, m.v, 22);
        EXPECT_EQ((reply & kReplyHandled) != 0, m.goesOn);
        EXPECT_EQ(Markers(), m.markers);
    }
}

// The drag cursor over a tick of a scale the operator may change; the
// tool's own over one closed to the operator, whose tick a click does not
// drag.
TEST_F(ScaleMarkerDragTest, TicksShowTheDragCursorUnlessTheScaleIsClosed) {
    PathScope path;
    ASSERT_TRUE(path.ok());
    ActionRec rec;
    EXPECT_EQ(Mouse(kPanelCursor, 150, 22, path, &rec), kTrackCursor);
    EXPECT_EQ(rec.cursor.cursorID, kCursorScaleVertical);

    p.SetFlags(s.scale, ObjAt(p.heap, s.scale)->flags | kScaleNotInteractive);
    rec = ActionRec{};
    EXPECT_EQ(Mouse(kPanelCursor, 150, 22, path, &rec), kTrackCursor);
    EXPECT_EQ(rec.cursor.cursorID, kCursorTool);
    rec = ActionRec{};
    EXPECT_NE(Mouse(kPanelClick, 150, 22, path, &rec), kTrackMouse);
    EXPECT_EQ(Markers(), (std::vector<float64>{2, 5, 8}));
}

// The same scale made round (0 at the lower left, clockwise through three
// quarters of a turn round (180, 22) at radius 30: 5 straight up, its tick
// on the row above the one clicked above, moved out along its direction): a
// drag started on a tick keeps the angle step, an
// eighth of a half turn with Shift down, else 0; a linear scale's drag
// keeps none.
TEST_F(ScaleMarkerDragTest, ARoundScalesTickDragKeepsItsAngleStep) {
    struct Case {
        bool round;
        int32 modifiers;
        double step;
    } cases[] = {{false, kWModShift, 0}, {true, kWModShift, kPi / 8}, {true, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.round);
        SCOPED_TRACE(c.modifiers);
        if (c.round) {
            ScaleData d{};
            ASSERT_TRUE(GetScaleData(p.heap, s.ref, &d));
            d.startAngle = 5 * kPi / 4;
            d.sweepAngle = 3 * kPi / 2;
            d.center = Point{180, 22};
            d.radius = 30;
            ASSERT_TRUE(PutScaleData(p.heap, s.ref, d));
            p.SetFlags(s.scale, ObjAt(p.heap, s.scale)->flags | kScaleRound);
        }
        PathScope path;
        ASSERT_TRUE(path.ok());
        ActionRec rec;
        rec.scaleAngleStep = -1;
        PanelEvent ev{kPanelClick, Point{int16(c.round ? 149 : 150), 22}, c.modifiers};
        rec.where = ev.where;
        ASSERT_EQ(oMouse(p.heap, p.root, &ev, path.seg(), &rec), kTrackMouse);
        EXPECT_EQ(rec.partID, kPartScale);
        EXPECT_EQ(rec.scaleAngleStep, c.round ? c.step : -1);
    }
}

// A slide of 0..3 whose scale is labelled at each whole value (label index
// 3 at value 2). A click on a label of a numeric scale starts typing it,
// the label marked as under edit (a mere hover marks nothing); on a scale
// labelled by ring texts the click chooses the ring text under it through
// the slide's tracking.
TEST_F(ScaleTrackTest, AClickOnALabelTypesItOrChoosesItsRingText) {
    Slide s = MakeSlide("u16", 0, 3);
    p.SetFlags(s.scale, kScaleLimitLabels | kScaleInnerLabels);
    p.SetHalf(s.scale, kScaleEditLabelAt, -1);
    t->TextPart(s.scale, kPartScaleMarkers, Rect{0, 0, kLine, 20});
    const int32 ring = p.Part(s.ddo, kClassRing, kPartDigDisplay, 0);
    const int32 slot = t->Private(4, 4);
    ObjField<be32>(p.heap, ring, kRingItemTableAt) = slot;
    UHandle table = DSNewHClr(4 + 4 * 4);
    ASSERT_NE(table, nullptr);
    StoreI32(*table, 4);
    StoreHandleSlot(t->At(slot), table);
    const int32 texts = p.Part(ring, kClassMultiLabel, kPartRingTexts, 0);
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
    ASSERT_NE(list, nullptr);
    for (const char *text : {"\x01" "a", "\x01" "b", "\x01" "c", "\x01" "d"})
        ASSERT_EQ(CPStrInsert(list, reinterpret_cast<ConstPStr>(text), RingTextCount(list)), mgNoErr);
    ObjField<beHandleSlot>(p.heap, texts, kMultiLabelListAt) = reinterpret_cast<UHandle>(list);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({s.dco});
    // The scale's bounds take in its labels; where the layout put label 3
    // inside the slide.
    ScaleCalcBBox(p.heap, s.scale);
    std::optional<Point> at;
    for (int16 v = 100; v < 200 && !at; v++)
        for (int16 h = 10; h < 40 && !at; h++) {
            int32 label = -1;
            const Point pt{v, h};
            if (ScaleHitTest(p.heap, s.scale, &pt, nullptr, &label) == kPartScaleMarkers && label == 3) at = pt;
        }
    ASSERT_TRUE(at);
    auto mouse = [&](int32 kind, PathScope &path, ActionRec *rec) {
        PanelEvent ev{kind, *at, 0};
        rec->where = *at;
        return oMouse(p.heap, p.root, &ev, path.seg(), rec);
    };
    {
        PathScope path;
        ActionRec rec;
        mouse(kPanelCursor, path, &rec);
        EXPECT_EQ(int16(ObjField<be16>(p.heap, s.scale, kScaleEditLabelAt)), -1) << "a hover";
        rec = ActionRec{};
        EXPECT_EQ(mouse(kPanelClick, path, &rec), kTrackText);
        EXPECT_EQ(int16(ObjField<be16>(p.heap, s.scale, kScaleEditLabelAt)), 3);
    }
    p.SetHalf(s.scale, kScaleEditLabelAt, -1);
    p.SetFlags(s.ddo, ObjAt(p.heap, s.ddo)->flags | kSlideTextLabels);
    PathScope path;
    ActionRec rec;
    ASSERT_EQ(mouse(kPanelClick, path, &rec), kTrackMouse);
    EXPECT_EQ(rec.trackObj, s.ddo);
    rec.event.what = weMouseDown;
    rec.event.where = WEventPointWord(at->v, at->h);
    EXPECT_NE(DoTransaction(p.heap, path.seg(), kActTrack, &rec) & kReplyHandled, 0);
    EXPECT_EQ(Get<uint16>(s), 2) << "ring text c";
    rec.event.what = weMouseUp;
    EXPECT_EQ(DoTransaction(p.heap, path.seg(), kActTrack, &rec) & kReplyHandled, 0);
    EXPECT_EQ(Get<uint16>(s), 2);
    DSDisposeHandle(LoadHandleSlot(t->At(slot)));
    StoreHandleSlot(t->At(slot), nullptr);
    ObjField<beHandleSlot>(p.heap, texts, kMultiLabelListAt) = nullptr;
    AZDisposeHandle(reinterpret_cast<UHandle>(list));
}

}  // namespace
