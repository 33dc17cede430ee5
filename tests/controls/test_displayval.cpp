// Tests of the value display: backslash codes, UpdateDCODisplay on open and
// closed panels (in-place text, repeated values, overlap, memory failure,
// strings shorter than their count), the transfer records' mutexes, and
// controls on a typed data space (ring clamping, colour boxes, Boolean
// frames, non-finite numbers, arrays, clusters, a string rewritten by an
// execution thread).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "exec/dcotransfer.h"
#include "exec/execsys.h"
#include "graphics/recorddraw.h"
#include "graphics/xdoor.h"
#include "platform/occur.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "tests/controls/steppedtrack.h"
#include "tests/controls/typedpanel.h"
#include "tests/graphics/drawcalls.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"
#include "windows/windupdate.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<uint8> LStrBytes(const std::string &s) {
    std::vector<uint8> b(4 + s.size());
    const int32 n = int32(s.size());
    std::memcpy(b.data(), &n, 4);
    std::memcpy(b.data() + 4, s.data(), s.size());
    return b;
}

class ExpandSlashCodesTest : public texttest::TextTest {};

TEST_F(ExpandSlashCodesTest, WritesCodesAndMovesTheSelection) {
    struct Case {
        std::string in;
        int32 selStart, selEnd;
        std::string out;
        int32 outStart, outEnd;
    } cases[] = {
        {"a\tb\x7f", 2, 3, "a\\tb\\7F", 3, 4},     // after the tab: one later
        {"x y", 0, 3, "x\\sy", 0, 4},               // a space is \s; the end limited
        {"\\\b\n\f\r", 1, 1, "\\\\\\b\\n\\f\\r", 2, 2},
        {"", 0, 0, "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        TH t = Make("old", 0);
        TSelectText(t, 0, 0);
        // The record's selection is pinned to its text: give it the input first.
        ASSERT_EQ(TReplaceText(t, c.in.data(), int32(c.in.size())), mgNoErr);
        TSelectText(t, c.selStart, c.selEnd);
        const std::vector<uint8> v = LStrBytes(c.in);
        ASSERT_EQ(ExpandSlashCodes(reinterpret_cast<const LStr *>(v.data()), t), mgNoErr);
        EXPECT_EQ(Text(t), c.out);
        int32 s = -1, e = -1;
        TGetSelection(t, &s, &e);
        EXPECT_EQ(s, c.outStart);
        EXPECT_EQ(e, c.outEnd);
    }
}

TEST_F(ExpandSlashCodesTest, ExpandsTheRecordsOwnText) {
    TH t = Make("a b", 0);
    LStrHandle own = TGetText(t);
    ASSERT_EQ(ExpandSlashCodes(*own, t), mgNoErr);
    EXPECT_EQ(Text(t), "a\\sb");
}

// A panel with one string control: its controller, the control and its text
// part (a label holding a text record).
class StringDisplayTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        CtlInstallServices();
        panel = std::make_unique<TypedPanel>(p, app_);
        const TypedPanel::Control c = panel->String(Rect{10, 10, 30, 110}, Rect{12, 12, 28, 108});
        dco = c.dco;
        str = c.ddo;
        text = FindPart(p.heap, str, 11, 0);
        invalid.emplace();
        // The fake font server's display is no X server: the windows are
        // made without X windows.
        NoDisplay quiet;
        ASSERT_NE(DisplayClosedWindow(), nullptr);
    }
    void TearDown() override {
        invalid.reset();
        for (UHandle h : strings_) DSDisposeHandle(h);
        {
            NoDisplay quiet;
            if (window) {
                p.RootExt()->window = nullptr;
                WDestroy(window);
            }
            DisplayDisposeClosedWindow();
        }
        panel.reset();
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }
    struct NoDisplay {
        Display *saved = gDisplay;
        NoDisplay() { gDisplay = nullptr; }
        ~NoDisplay() { gDisplay = saved; }
    };
    void OpenWindow() {
        NoDisplay quiet;
        Rect r{0, 0, 200, 200};
        window = WCreate(kWStyleOutsideList, nullptr, nullptr, &r, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        p.RootExt()->window = reinterpret_cast<UHandle>(window);
        p.RootExt()->visRect = StoredRect{-32767, -32767, 32767, 32767};
    }
    // UpdateDCODisplay on the panel kept up to date while closed, drawing
    // into the recording drawable; what it drew goes to drawn.
    int32 Update(const void *oldValue, const void *newValue) {
        DrawRecorder rec;
        const int32 err = UpdateDCODisplay(p.heap, dco, oldValue, newValue);
        drawn = rec.Text();
        return err;
    }
    std::string drawn;
    TH Record() { return panel->Record(text); }
    static constexpr int32 kOwnLength = INT32_MIN;
    // The slot of a string handle of the text, as typed data holds it; count, when given, is stored instead of
    // the text's length.
    HandleSlot String(const std::string &s, int32 count = kOwnLength) {
        UHandle h = DSNewHClr(int32(4 + s.size()));
        const int32 n = count == kOwnLength ? int32(s.size()) : count;
        std::memcpy(*h, &n, 4);
        std::memcpy(*h + 4, s.data(), s.size());
        strings_.push_back(h);
        return HandleSlot(h);
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> panel;
    std::optional<RecordInvalRects> invalid;
    int32 dco = 0, str = 0, text = 0;
    WindHandle window = nullptr;

private:
    std::vector<UHandle> strings_;
};

TEST_F(StringDisplayTest, ClosedPanelIsSkippedUnlessKeptUpToDate) {
    DrawRecorder rec;
    HandleSlot a = String("first");
    EXPECT_EQ(UpdateDCODisplay(p.heap, dco, nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "") << "nobody needs the closed panel";
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    EXPECT_EQ(UpdateDCODisplay(p.heap, dco, nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "first") << "kept up to date through the closed window";
    EXPECT_EQ(WSetupDepth(), 0);
}

TEST_F(StringDisplayTest, ShowsInPlaceAndSkipsARepeatedValue) {
    DrawRecorder rec;
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    HandleSlot a = String("level 3"), b = String("level 3");
    {
        EXPECT_EQ(Update(nullptr, &a), 0);
        EXPECT_NE(drawn.find("DrawText"), std::string::npos) << drawn;
    }
    EXPECT_EQ(Text(Record()), "level 3");
    EXPECT_TRUE(gInvalidRects.empty());
    {
        EXPECT_EQ(Update(&a, &b), 0);
        EXPECT_EQ(drawn.find("DrawText"), std::string::npos) << "an unchanged value draws nothing";
    }
    {
        EXPECT_EQ(Update(nullptr, &b), 0);
        EXPECT_EQ(drawn.find("DrawText"), std::string::npos)
            << "the text record already holds it: nothing to redraw";
    }
}

TEST_F(StringDisplayTest, OverlappedTextIsInvalidatedAndEndsTheTimeSlice) {
    OpenWindow();
    p.SetFlags(text, kFPObjOverlapped);
    gAA.load()->uiCountdown.store(5);
    HandleSlot a = String("13.5");
    EXPECT_EQ(Update(nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "13.5");
    ASSERT_FALSE(gInvalidRects.empty());
    EXPECT_EQ(gInvalidRects.back(), (Rect{12, 12, 28, 108}));
    EXPECT_EQ(gAA.load()->uiCountdown.load(), 0);
    EXPECT_EQ(drawn.find("DrawText"), std::string::npos);
}

// A panel fresh from its file holds whatever overlapped bits were stored
// (here none) and has never had its overlap computed. Its first draw
// computes it, so that a text without a background of its own is then
// repainted through invalidation rather than drawn over the previous value.
TEST_F(StringDisplayTest, ATextWithoutBackgroundIsInvalidatedAfterThePanelsFirstDraw) {
    OpenWindow();
    const DColor none = kDColorNone;
    TSetColors(Record(), nullptr, &none, 0);
    ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({dco});
    ASSERT_EQ(ObjAt(p.heap, text)->flags & kFPObjOverlapped, 0u);
    ASSERT_EQ(ObjAt(p.heap, p.root)->flags & kFPObjRedoOverlap, 0u) << "no recomputation asked for";
    {
        NoDisplay quiet;
        DrawRecorder rec;
        WPortSave port{};
        WSetup(window, &port);
        oDraw(p.heap, p.root, nullptr, 0, kDrawNormal);
        WRestore(&port);
    }
    EXPECT_NE(ObjAt(p.heap, text)->flags & kFPObjOverlapped, 0u);
    gInvalidRects.clear();
    HandleSlot a = String("2.00");
    EXPECT_EQ(Update(nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "2.00");
    EXPECT_EQ(drawn.find("DrawText"), std::string::npos) << "drawn in place: " << drawn;
    ASSERT_FALSE(gInvalidRects.empty());
    EXPECT_EQ(gInvalidRects.back(), (Rect{12, 12, 28, 108}));
    DisposeSupCIdleRgn(p.heap, p.root);
}

TEST_F(StringDisplayTest, AStringShorterThanItsCountShowsWhatItHolds) {
    DrawRecorder rec;
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    struct Case {
        int32 count;
        const char *shown;
    } cases[] = {{1000, "abc"}, {-5, ""}, {2, "ab"}};
    for (const Case &c : cases) {
        HandleSlot h = String("abc", c.count);
        EXPECT_EQ(Update(nullptr, &h), 0);
        EXPECT_EQ(Text(Record()), c.shown) << c.count;
    }
    HandleSlot none = HandleSlot(nullptr);
    EXPECT_EQ(Update(nullptr, &none), 0);
    EXPECT_EQ(Text(Record()), "");
}

int32 OutOfMemoryDisplay(ObjHeap, int32, const void *, const void *) { return kReplyMemFull; }

TEST_F(StringDisplayTest, ADisplayOutOfMemoryInvalidatesAndAnswersTheError) {
    OpenWindow();
    const DPMethodEntry e = DPEntry<kSlotDisplayVal>(kClassString, OutOfMemoryDisplay);
    ASSERT_EQ(DPRegisterMethods(&e, 1), mgNoErr);
    HandleSlot a = String("x");
    EXPECT_EQ(Update(nullptr, &a), mgErrMemFull);
    EXPECT_EQ(WSetupDepth(), 0);
    // The control may show part of the old value: the next update repaints it whole.
    EXPECT_NE(std::find(gInvalidRects.begin(), gInvalidRects.end(), Rect{12, 12, 28, 108}), gInvalidRects.end());
}

TEST_F(StringDisplayTest, AHiddenStringOrAnEditedLabelKeepsItsText) {
    DrawRecorder rec;
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    HandleSlot a = String("new");
    p.SetFlags(str, kFPObjHidden);
    EXPECT_EQ(Update(nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "");
    p.SetFlags(str, 0);
    // The label's text is the installed text edit: only dialog code may set it.
    p.SetFlags(text, kLabelBeingEdited);
    p.RootExt()->installedTextObj = text;
    p.RootExt()->installedText = reinterpret_cast<UHandle>(Record());
    EXPECT_EQ(Update(nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "");
    p.RootExt()->installedTextObj = 0;
    p.RootExt()->installedText = nullptr;
}

TEST(DCOTransfer, MutexIsMadeOnlyThreadedAndForgottenOnDisposal) {
    const int32 saved = gThreadedApp;
    DCOTransferRec rec{0, 0, 0};
    gThreadedApp = 0;
    EXPECT_EQ(InitDisposeDCOOpDataFlags(&rec, 1), mgNoErr);
    EXPECT_EQ(rec.opRights, 0u);
    gThreadedApp = 1;
    ASSERT_EQ(InitDisposeDCOOpDataFlags(&rec, 1), mgNoErr);
    const uint32 id = rec.opRights;
    EXPECT_NE(id, 0u);
    EXPECT_NE(DCOTransferMutex(id), nullptr);
    SetDCOOpDataFlags(&rec, kDCOTransferSlotUnshown | kDCOTransferOperandUnread, 1);
    SetDCOOpDataFlags(&rec, kDCOTransferOperandUnread, 0);
    EXPECT_EQ(rec.flags, kDCOTransferSlotUnshown);
    EXPECT_EQ(InitDisposeDCOOpDataFlags(&rec, 0), mgNoErr);
    EXPECT_EQ(rec.opRights, 0u);
    EXPECT_EQ(DCOTransferMutex(id), nullptr) << "a stale id names no mutex";
    { DCOTransferGuard lock(&rec); }  // locks nothing, and does not fail
    gThreadedApp = saved;
}

// ---- Controls on a typed data space ----

// A closed panel kept up to date whose controls hold typed values in a data
// space; values reach them through UpdateDCODisplay, drawing into the
// recording drawable, invalidations recorded.
class TypedDisplayTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p, app_);
        p.SetFlags(p.root, kFPRootKeepUpToDate);
        invalid.emplace();
        savedDraw_ = gPanelDrawServices;
        gDisplay_ = gDisplay;
        gDisplay = nullptr;
    }
    void TearDown() override {
        DisplayDisposeClosedWindow();
        gDisplay = gDisplay_;
        PanelDrawRestoreHooks(savedDraw_);
        invalid.reset();
        t.reset();
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }
    // Shows the controller's own value; what was drawn goes to drawn.
    int32 Show(const TypedPanel::Control &c, const void *oldValue = nullptr) {
        DrawRecorder rec;
        const int32 err = UpdateDCODisplay(p.heap, c.dco, oldValue, t->Operand(c));
        calls = rec.Calls();
        return err;
    }
    std::vector<std::vector<int64>> Calls(const char *name) const { return CallsNamed(calls, name); }
    int32 Part(const TypedPanel::Control &c, int32 id) { return FindPart(p.heap, c.ddo, id, 0); }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    std::vector<DrawCall> calls;
    std::optional<RecordInvalRects> invalid;

private:
    PanelDrawServices savedDraw_{};
    Display *gDisplay_ = nullptr;
};

// The ring's index: a signed value below 0 shows the first item; an unsigned
// or floating value outside 0..65535 shows the last.
TEST_F(TypedDisplayTest, ARingClampsValuesOutsideItsItems) {
    const std::vector<std::string> items{"zero", "one", "two", "three"};
    const Rect r{10, 10, 30, 110};
    TypedPanel::Control i16 = t->Ring("i16", items, r), u32 = t->Ring("u32", items, r);
    TypedPanel::Control dbl = t->Ring("dbl", items, r), i32 = t->Ring("i32", items, r);
    t->Set(i16, int16(-3));
    t->Set(u32, uint32(70000));
    t->Set(dbl, -3.0);
    t->Set(i32, int32(2));
    struct Case {
        TypedPanel::Control ring;
        const char *shown;
    } cases[] = {{i16, "zero"}, {u32, "three"}, {dbl, "three"}, {i32, "two"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(Show(c.ring), 0);
        EXPECT_EQ(t->TextOf(Part(c.ring, kPartRingTexts)), c.shown);
    }
    // A ring whose stored item list is empty shows nothing and does not fail.
    TypedPanel::Control empty = t->Ring("u16", {}, r);
    t->Set(empty, uint16(1));
    EXPECT_EQ(Show(empty), 0);
    EXPECT_EQ(t->TextOf(Part(empty, kPartRingTexts)), "");
}

TEST_F(TypedDisplayTest, AColourBoxShowsTransparentOnlyWithPermission) {
    TypedPanel::Control box = t->ColorBox(Rect{10, 10, 30, 30});
    const int32 part = Part(box, 41);
    t->Set(box, uint32(0x1000000));
    EXPECT_EQ(Show(box), 0);
    EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, part)->fore), 0u) << "without permission: black";
    p.SetFlags(box.ddo, kColorBoxTransparentOK);
    EXPECT_EQ(Show(box), 0);
    EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, part)->fore), kTransparentColor);
    // White under the transparent symbol.
    const auto paints = Calls("PaintRect");
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(paints.front(), (std::vector<int64>{10, 10, 30, 30}));
    EXPECT_FALSE(Calls("LineTo").empty());
}

// The button's frame: 0 false, 1 true; 2 true and 3 false while the mouse
// holds a Boolean that shows the pressed look (the panel objects' current
// track, as the controls register it).
TEST_F(TypedDisplayTest, ABooleanHeldByTheMouseShowsItsPressedFrames) {
    TypedPanel::Control b = t->Boolean(Rect{10, 10, 30, 50});
    const int32 button = Part(b, kPartBoolImage);
    CurrentTrackGuard track;
    struct Case {
        bool pressedLook, tracked;
        uint8 value;
        int32 frame;
    } cases[] = {
        {false, false, 0, 0}, {false, false, 1, 1}, {true, false, 1, 1},
        {false, true, 1, 1},  {true, true, 1, 2},   {true, true, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pressedLook << c.tracked << int(c.value));
        p.SetFlags(b.ddo, c.pressedLook ? kBoolPressedLook : 0);
        GetSetCurrentTrack(c.tracked ? p.heap : nullptr, c.tracked ? b.ddo : 0, nullptr, nullptr, 1);
        GetSetCurrentTrackState(c.tracked ? 1 : 0, nullptr, 1);
        t->Set(b, c.value);
        EXPECT_EQ(Show(b), 0);
        EXPECT_EQ(int32(ObjAt<MultiCosmRec>(p.heap, button)->current), c.frame);
    }
}

TEST_F(TypedDisplayTest, NonFiniteNumbersShowTheirText) {
    TypedPanel::Control n = t->Numeric("dbl", Rect{10, 10, 30, 110});
    struct Case {
        double v;
        const char *text;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                 {std::numeric_limits<double>::infinity(), "Inf"},
                 {-std::numeric_limits<double>::infinity(), "-Inf"}};
    for (const Case &c : cases) {
        t->Set(n, c.v);
        EXPECT_EQ(Show(n), 0);
        EXPECT_EQ(t->TextOf(Part(n, kPartNumText)), c.text);
    }
    // A value equal byte for byte to the previous one draws nothing.
    const double same = std::numeric_limits<double>::quiet_NaN();
    t->Set(n, same);
    EXPECT_EQ(Show(n, &same), 0);
    EXPECT_TRUE(calls.empty());
}

// An array of one element in a row of three cells greys the two cells past
// its end; grown to three elements, those cells are repainted in the
// content's colour with their elements and no veil.
TEST_F(TypedDisplayTest, AnArrayShorterThanItsCellsGreysTheRestAndRedrawsThemWhenItGrows) {
    const DColor bg = 0xEEEEEE;
    TypedPanel::ArrayControl a = t->Array("[]dbl", "dbl", Rect{10, 10, 30, 130}, 1, 3, 20, 40, bg);
    const Rect start = p.Bounds(a.element);
    TypedPanel::SetDoubles(t->Operand(a), {1.5});
    EXPECT_EQ(Show(a), 0);
    EXPECT_EQ(Calls("GrayOutRect"), (std::vector<std::vector<int64>>{{10, 50, 30, 90, int64(bg)},
                                                                     {10, 90, 30, 130, int64(bg)}}));
    EXPECT_EQ(p.Bounds(a.element), start) << "the element ends in its own cell";

    HandleSlot before(nullptr);
    TypedPanel::SetDoubles(&before, {1.5});
    TypedPanel::SetDoubles(t->Operand(a), {1.5, 2.5, 3.5});
    EXPECT_EQ(Show(a, &before), 0);
    EXPECT_TRUE(Calls("GrayOutRect").empty());
    EXPECT_EQ(Calls("PaintRect"),
              (std::vector<std::vector<int64>>{{10, 50, 30, 90}, {10, 90, 30, 130}}));
    EXPECT_EQ(p.Bounds(a.element), start);
    EXPECT_EQ(gInArray, 0);
    DSDisposeHandle(before.get());
}

TEST_F(TypedDisplayTest, AClusterShowsEachElementAtItsOffset) {
    TypedPanel::ClusterControl c = t->Cluster({"i16", "dbl", "i32"}, Rect{10, 10, 70, 110}, 20);
    UPtr v = t->Operand(c);
    const int16 a = 7;
    const double b = 3.0;
    const int32 d = -12;
    Bytes td = TD("{i16, dbl, i32}");
    ConstTDPtr e = td.data() + 6;
    int32 at = 0;
    for (const void *x : {static_cast<const void *>(&a), static_cast<const void *>(&b), static_cast<const void *>(&d)}) {
        at = AlignDatum(e, at);
        std::memcpy(v + at, x, size_t(DataSize(e)));
        at += DataSize(e);
        e = NextTDPtr(e);
    }
    EXPECT_EQ(Show(c), 0);
    EXPECT_EQ(t->TextOf(c.texts[0]), "7");
    EXPECT_EQ(t->TextOf(c.texts[2]), "-12");
    EXPECT_EQ(t->TextOf(c.texts[1]).substr(0, 1), "3") << t->TextOf(c.texts[1]);
}

// An execution thread rewrites a string indicator under its transfer
// record's mutex, resizing the string's handle, while the user-interface
// thread shows it: every text shown is one that was written.
TEST_F(TypedDisplayTest, AStringRewrittenByAnExecutionThreadShowsOnlyWrittenTexts) {
    const int32 savedThreaded = gThreadedApp;
    gThreadedApp = 1;
    TypedPanel::Control s = t->String(Rect{10, 10, 30, 300});
    ASSERT_EQ(InitDisposeDCOOpDataFlags(t->Transfer(s), 1), mgNoErr);
    ASSERT_NE(t->Transfer(s)->opRights, 0u);
    const std::vector<std::string> texts{"", "a", "level 42 reached", std::string(300, 'x'), "x y z"};
    const std::set<std::string> written(texts.begin(), texts.end());
    UPtr slot = t->Operand(s);
    DCOTransferRec *rec = t->Transfer(s);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (size_t i = 0; !stop.load(std::memory_order_relaxed); i++) {
            DCOTransferGuard lock(rec);
            TypedPanel::SetString(slot, texts[i % texts.size()]);
        }
    });
    const int32 text = Part(s, 11);
    int32 bad = 0;
    for (int32 i = 0; i < 10000; i++) {
        DrawRecorder drawing;
        ASSERT_EQ(UpdateDCODisplay(p.heap, s.dco, nullptr, slot), 0);
        if (!written.count(t->TextOf(text))) bad++;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(bad, 0);
    // The last text written is the one shown next.
    {
        DrawRecorder drawing;
        ASSERT_EQ(UpdateDCODisplay(p.heap, s.dco, nullptr, slot), 0);
    }
    UHandle last = reinterpret_cast<HandleSlot *>(slot)->get();
    EXPECT_EQ(t->TextOf(text), std::string(reinterpret_cast<const char *>(*last + 4), size_t(*reinterpret_cast<int32 *>(*last))));
    EXPECT_EQ(InitDisposeDCOOpDataFlags(rec, 0), mgNoErr);
    gThreadedApp = savedThreaded;
}

}  // namespace
