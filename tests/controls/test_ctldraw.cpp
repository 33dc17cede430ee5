// Tests of the drawing of controls on the recording drawable: which parts a
// control draws, back to front, in which mode and with which piece of its
// value, in a full draw and in a blink phase; rings veiling disabled items,
// paths without a path, Boolean texts that would vanish on their button, the
// default-button ring and the slide's redraw from a part on. The parts
// themselves draw through a recording Draw method.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctldraw.h"
#include "controls/ctldrawhooks.h"
#include "controls/ownership.h"
#include "controls/paneldraw.h"
#include "controls/tagctl.h"
#include "exec/panelrecords.h"
#include "graphics/drawwind.h"
#include "graphics/recorddraw.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/ringitems.h"
#include "platform/qbpath.h"
#include "tests/controls/steppedtrack.h"
#include "tests/graphics/drawcalls.h"
#include "tests/graphics/imagetest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/taglisttest.h"
#include "tests/types/typestest.h"
#include "tests/windows/textfixture.h"
#include "types/dataspace.h"
#include "types/typeheap.h"
#include "windows/textdraw.h"
#include "windows/textrec.h"
#include "windows/wind.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr int32 kColourPart = 41;
constexpr int32 kTextPart = 11;

// ---- The parts' recording Draw method ----

std::vector<std::string> gPartDraws;

std::string DataOf(int32 partID, const void *v) {
    if (!v) return "null";
    if (partID == 10 || partID == 11) {
        const LStr *s = static_cast<const LStr *>(v);
        return "\"" + std::string(reinterpret_cast<const char *>(s->str), size_t(s->cnt)) + "\"";
    }
    if (partID == kPartDigDisplay) return "value";
    if (partID == 43) {
        int32 x;
        std::memcpy(&x, v, sizeof x);
        return "i32 " + std::to_string(x);
    }
    int16 x;
    std::memcpy(&x, v, sizeof x);
    return std::to_string(x);
}

// "id:mode data"; a Boolean's text adds its text colour and the inversion.
int32 RecordPartDraw(ObjHeap heap, int32 object, const void *value, int32, int32 mode) {
    const int32 id = ObjAt(heap, object)->partID;
    std::string line = std::to_string(id) + ":" + std::to_string(mode) + " " + DataOf(id, value);
    if (id == kPartBoolText) {
        DColor text = 0, back = 0;
        TGetColors(reinterpret_cast<TH>(ObjAt<LabelRec>(heap, object)->text.get()), &text, &back);
        char buf[40];
        std::snprintf(buf, sizeof buf, " colour %06X invert %d", unsigned(text), int(gInvertBWText));
        line += buf;
    }
    gPartDraws.push_back(line);
    return 0;
}

using Lines = std::vector<std::string>;

// A byte copy of a panel heap: another panel whose objects lie at the same
// offsets.
class HeapCopy {
public:
    explicit HeapCopy(ObjHeap heap) : copy_(reinterpret_cast<UHandle>(heap)) {
        EXPECT_EQ(AZHandToHand(&copy_), mgNoErr);
    }
    ~HeapCopy() { AZDisposeHandle(copy_); }
    HeapCopy(const HeapCopy &) = delete;
    HeapCopy &operator=(const HeapCopy &) = delete;
    ObjHeap heap() const { return reinterpret_cast<ObjHeap>(copy_); }

private:
    UHandle copy_;
};

// ---- The fixture ----

// A panel heap of a VI with a type list, drawn into a pixmap port through
// the recording drawable, with the controls' and the panel's Draw methods
// and the recording one for every cosmetic and label class.
class CtlDraw : public ::testing::Test, protected TextRecords {
protected:
    void SetUp() override {
        DisposeDataTypeMgr();
        ASSERT_EQ(InitDataTypeMgr(), mgNoErr);
        vi_ = AZNewHClr(kVIRecordSize);
        ASSERT_EQ(RegisterVI(vi_), mgNoErr);
        p.RootExt()->vi = vi_;
        ObjAt<FrontPanelObj>(p.heap, p.root)->panelColor = 0xB3B3B3;

        IInit(20);
        target_ = TestPixmapImage(Rect{0, 0, 400, 400}, 24, 0);
        ASSERT_NE(target_, 0);
        recorder_ = std::make_unique<DrawRecorder>(target_);
        RecordDrawSetAnswers(24, 0, 0);
        savedPort_ = gPort;
        savedWind_ = gCurWind;
        gPort.image = target_;
        gPort.clipRect = Rect{0, 0, 400, 400};
        gCurWind = reinterpret_cast<WindHandle>(&dummyWindow_);

        DPForgetRegisteredMethods();
        const CtlMethodTable tables[] = {PanelDrawMethods(), CtlDrawMethods()};
        for (const CtlMethodTable &t : tables) ASSERT_EQ(DPRegisterMethods(t.entries, t.count), mgNoErr);
        std::vector<DPMethodEntry> parts;
        for (DpID c : {kClassCosmetic, kClassLabel, kClassMultiCosmetic, kClassBigMultiCosmetic, kClassMultiLabel})
            parts.push_back(DPEntry<kSlotDraw>(c, RecordPartDraw));
        ASSERT_EQ(DPRegisterMethods(parts.data(), int32(parts.size())), mgNoErr);
        savedHooks_ = CtlDrawDefaultHooks();
        CtlDrawRestoreHooks(CtlDrawDefaultHooks());
        gPartDraws.clear();
        RecordDrawClear();
    }
    void TearDown() override {
        CtlDrawRestoreHooks(savedHooks_);
        DPForgetRegisteredMethods();
        gCurWind = savedWind_;
        gPort = savedPort_;
        recorder_.reset();
        IFinish();
        DisposeRecords();
        for (UHandle h : azs_) AZDisposeHandle(h);
        for (UHandle h : dss_) DSDisposeHandle(h);
        UnregisterVI(vi_);
        AZDisposeHandle(vi_);
        DisposeDataTypeMgr();
    }

    // A control of the class and type (compact notation, "" none) with the
    // parts of ids, listed front to back as given, each 10 pixels high.
    int32 Control(DpID c, const char *type, std::initializer_list<std::pair<int32, DpID>> partsFrontToBack) {
        const int32 ctl = p.New(c);
        if (*type) {
            Bytes td = TD(type);
            ObjAt<DDORec>(p.heap, ctl)->typeID = MakeTypeIDFromPtr(p.heap, td.data());
        }
        p.SetBounds(ctl, 0, 0, 100, 100);
        int32 top = 0;
        for (auto [id, cls] : partsFrontToBack) {
            const int32 part = p.Part(ctl, cls, id);
            p.SetBounds(part, top, 0, top + 10, 50);
            top += 10;
        }
        return ctl;
    }
    int32 Part(int32 ctl, int32 id) { return FindPart(p.heap, ctl, id, 0); }
    void SetFmt(int32 ctl, int16 fmt) { p.SetHalf(ctl, kNumFmtCodeAt, fmt); }

    // A text record for a label part, freed at the end.
    void GiveText(int32 label, DColor colour, DColor background) {
        TH t = MakeRecord(p.Bounds(label), 0, "on", 0, colour, background);
        ObjAt<LabelRec>(p.heap, label)->text = reinterpret_cast<UHandle>(t);
    }
    UHandle KeepAZ(UHandle h) {
        azs_.push_back(h);
        return h;
    }
    UHandle KeepDS(UHandle h) {
        dss_.push_back(h);
        return h;
    }
    // The value slot of a handle, as a data space holds it.
    static HandleSlot Slot(UHandle h) { return HandleSlot(h); }

    Lines Draws() {
        Lines out = gPartDraws;
        gPartDraws.clear();
        return out;
    }
    // The recorded drawing calls whose slot name starts with name.
    std::vector<std::vector<int64>> Calls(const char *name) { return CallsNamed(RecordedDrawCalls(), name); }

    PanelBuild p;
    UHandle vi_ = nullptr;
    ImageID target_ = 0;
    std::unique_ptr<DrawRecorder> recorder_;
    GPort savedPort_{};
    WindHandle savedWind_ = nullptr;
    int dummyWindow_ = 0;
    CtlDrawHooks savedHooks_{};
    std::vector<UHandle> azs_, dss_;
};

// ---- Numerics ----

TEST_F(CtlDraw, ANumericDrawsEveryPartBackToFrontAndABlinkPhaseOnlyItsAlarmParts) {
    const int32 num = Control(kClassNumeric, "dbl",
                              {{kPartNumText, kClassLabel}, {15, kClassMultiCosmetic}, {2, kClassMultiCosmetic},
                               {20, kClassMultiCosmetic}, {kPartFrame, kClassCosmetic}});
    SetFmt(num, -2);
    const double v = 3.25;

    StdNumODrawMethod(p.heap, num, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"9:4 null", "20:4 0", "2:4 0", "15:4 0", "10:4 \"3.25\""}));

    // The blink phase through the Draw method: every part, the alarm parts in it.
    CtlDrawHooks blink{};
    blink.findHowToDraw = [](ObjHeap, int32, int32) { return int32(1); };
    CtlDrawSetHooks(blink);
    StdNumODrawMethod(p.heap, num, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"9:4 null", "20:4 0", "2:4 0", "15:4 0", "10:1 \"3.25\""}));

    // The Blink method's redraw: only the alarm parts, in the phase's mode.
    for (int32 mode : {1, 2}) {
        StdNumAlarmDraw(p.heap, num, &v, mode, kAlarmBlinkOnly);
        EXPECT_EQ(Draws(), (Lines{"10:" + std::to_string(mode) + " \"3.25\""}));
    }
    // A blink-only call in the normal mode draws everything.
    StdNumAlarmDraw(p.heap, num, &v, 4, kAlarmBlinkOnly);
    EXPECT_EQ(Draws().size(), 5u);

    // Hidden parts are skipped; a button the mouse holds shows its pressed
    // look, through the panel objects' current track the program registers.
    p.SetFlags(Part(num, kPartFrame), kFPObjHidden);
    ScopedHooks<PanelDrawServices> drawGuard{PanelDrawSetHooks, PanelDrawRestoreHooks, PanelDrawServices{}};
    PanelDrawInstallCurrentTrack();
    CurrentTrackGuard track;
    GetSetCurrentTrack(p.heap, Part(num, 2), nullptr, nullptr, 1);
    StdNumAlarmDraw(p.heap, num, nullptr, 4, kAlarmFullDraw);
    EXPECT_EQ(Draws(), (Lines{"20:4 0", "2:4 1", "15:4 0", "10:4 \"0.00\""}));
    // The same part offset held in another panel is not this one's.
    HeapCopy other(p.heap);
    GetSetCurrentTrack(other.heap(), Part(num, 2), nullptr, nullptr, 1);
    StdNumAlarmDraw(p.heap, num, nullptr, 4, kAlarmFullDraw);
    EXPECT_EQ(Draws(), (Lines{"20:4 0", "2:4 0", "15:4 0", "10:4 \"0.00\""}));
}

TEST_F(CtlDraw, ANumericShowsItsFormatInTheTextAndTheRadix) {
    const int32 num = Control(kClassNumeric, "i32", {{kPartNumText, kClassLabel}, {15, kClassMultiCosmetic}});
    struct Case {
        int16 fmt;
        const char *draws[2];
    } cases[] = {
        {64, {"15:4 0", "10:4 \"255\""}},
        {65, {"15:4 0", "10:4 \"255\""}},
        {66, {"15:4 1", "10:4 \"FF\""}},
        {67, {"15:4 2", "10:4 \"377\""}},
        {68, {"15:4 3", "10:4 \"11111111\""}},
        // A format no formatter knows (a damaged file): no text, no failure.
        {69, {"15:4 0", "10:4 \"\""}},
    };
    const int32 v = 255;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fmt);
        SetFmt(num, c.fmt);
        StdNumODrawMethod(p.heap, num, &v, 0, 4);
        EXPECT_EQ(Draws(), (Lines{c.draws[0], c.draws[1]}));
    }
}

TEST_F(CtlDraw, NonFiniteNumbersAndNumbersWithoutTypeDrawWithoutFailing) {
    const int32 num = Control(kClassNumeric, "dbl", {{kPartNumText, kClassLabel}});
    SetFmt(num, -1);
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        StdNumODrawMethod(p.heap, num, &v, 0, 4);
        const Lines d = Draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_TRUE(d[0] == "10:4 \"NaN\"" || d[0] == "10:4 \"Inf\"") << d[0];
    }
    // A string-typed numeric (a damaged file) shows no text.
    const int32 odd = Control(kClassNumeric, "string", {{kPartNumText, kClassLabel}});
    StdNumODrawMethod(p.heap, odd, &odd, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"10:4 \"\""}));
}

TEST_F(CtlDraw, AColourBoxPaintsItsColourAndTheTransparentSymbol) {
    const int32 box = Control(kClassColorBox, "u32", {{kColourPart, kClassCosmetic}});
    const int32 part = Part(box, kColourPart);
    const uint32 red = 0xFFFF0000;   // high byte ignored
    StdNumODrawMethod(p.heap, box, &red, 0, 4);
    EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, part)->back), 0xFF0000u);
    EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, part)->fore), 0xFF0000u);
    EXPECT_TRUE(Calls("PaintRect").empty());

    const uint32 clear = kDColorNone;
    StdNumODrawMethod(p.heap, box, &clear, 0, 4);
    EXPECT_EQ(uint32(ObjAt<CosmeticRec>(p.heap, part)->back), kDColorNone);
    const std::vector<int64> whole = {0, 0, 10, 50};
    EXPECT_EQ(Calls("PaintRect"), (std::vector<std::vector<int64>>{whole}));
    EXPECT_EQ(Calls("LineTo").size(), 2u) << "the cross";
    EXPECT_EQ(Draws(), (Lines{"41:4 null", "41:4 null"}));
}

// ---- Rings ----

class RingDraw : public CtlDraw {
protected:
    // A ring of type type with a picture, a text and a display area, and
    // items 0..2 of which item 1 is disabled.
    int32 MakeRing(const char *type) {
        const int32 ring = Control(kClassRing, type,
                                   {{kPartRingTexts, kClassMultiLabel}, {kPartRingPicts, kClassBigMultiCosmetic},
                                    {kPartContent, kClassCosmetic}});
        p.SetBounds(Part(ring, kPartContent), 0, 0, 40, 100);
        ObjAt<CosmeticRec>(p.heap, Part(ring, kPartRingTexts))->back = kDColorNone;
        ObjAt<CosmeticRec>(p.heap, Part(ring, kPartRingPicts))->back = 0x00FF00;
        // The panel's data space is the ring's own.
        space_.reset();
        space_.emplace(p);
        table_ = space_->RingItemTable(ring, {0, kRingItemDisabled, 0});
        return ring;
    }
    std::optional<PanelDataSpace> space_;
    UHandle table_ = nullptr;
};

TEST_F(RingDraw, ARingVeilsItsDisabledItemOverTextAndPictureInsideItsDisplay) {
    const int32 ring = MakeRing("u16");
    const uint16 enabled = 2, disabled = 1;
    StdRingODrawMethod(p.heap, ring, &enabled, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"28:4 null", "14:4 2", "12:4 2"}));
    EXPECT_TRUE(Calls("GrayOutRect").empty());
    RecordDrawClear();

    StdRingODrawMethod(p.heap, ring, &disabled, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"28:4 null", "14:4 1", "12:4 1"}));
    // The picture in its part's colour, the text (no colour) in the panel's;
    // both on their rectangles inset by 1.
    EXPECT_EQ(Calls("GrayOutRect"),
              (std::vector<std::vector<int64>>{{11, 1, 19, 49, 0x00FF00}, {1, 1, 9, 49, 0xB3B3B3}}));
    // The picture drew clipped to the display area inset by 1, then the clip came back.
    const auto clips = Calls("SetClipRect");
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0], (std::vector<int64>{1, 1, 39, 99}));
    EXPECT_EQ(clips[1], (std::vector<int64>{0, 0, 400, 400}));
}

TEST_F(RingDraw, RingValuesOutsideTheItemsGiveTheClampedIndex) {
    struct Case {
        const char *type;
        std::vector<uint8> bytes;
        int32 index;
        bool veiled;   // the index, pinned to the 3 items, names item 1
    };
    auto of = [](auto v) {
        std::vector<uint8> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    const Case cases[] = {
        {"i32", of(int32(-3)), 0, false},
        {"i32", of(int32(70000)), -1, false},
        {"i32", of(int32(1)), 1, true},
        {"u32", of(uint32(0xFFFFFFFF)), -1, false},
        {"dbl", of(-3.0), -1, false},
        {"dbl", of(std::nan("")), -1, false},
        {"dbl", of(1.2), 1, true},
        {"i64", of(int64(1)), 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " index " + std::to_string(c.index));
        const int32 ring = MakeRing(c.type);
        EXPECT_EQ(RingItemIndex(p.heap, ring, c.bytes.data()), c.index);
        RecordDrawClear();
        StdRingODrawMethod(p.heap, ring, c.bytes.data(), 0, 4);
        EXPECT_EQ(Draws().back(), "12:4 " + std::to_string(c.index));
        EXPECT_EQ(Calls("GrayOutRect").size(), c.veiled ? 2u : 0u);
    }
}

TEST_F(RingDraw, ItemStatesAreReadOnlyAsFarAsTheTableReaches) {
    const int32 ring = MakeRing("u16");
    EXPECT_EQ(RingItemDisabled(p.heap, ring, 1), 1);
    EXPECT_EQ(RingItemDisabled(p.heap, ring, 2), 0);
    EXPECT_EQ(RingItemDisabled(p.heap, ring, -5), 0);
    EXPECT_EQ(RingItemDisabled(p.heap, ring, 65535), 0) << "pinned to the last item";
    // A count that passes the handle: only the words that are there.
    const int32 lying = 1000;
    std::memcpy(*table_, &lying, 4);
    EXPECT_EQ(RingItemDisabled(p.heap, ring, 999), 0);
    EXPECT_EQ(RingItemDisabled(p.heap, ring, 1), 1);
    const int32 none = 0;
    std::memcpy(*table_, &none, 4);
    EXPECT_EQ(RingItemDisabled(p.heap, ring, 1), 0);
}

// ---- Strings, tags and paths ----

TEST_F(CtlDraw, AStringPassesItsTextCutToItsHandleAndItsDirectionBit) {
    const int32 str = Control(kClassString, "string", {{kTextPart, kClassLabel}, {43, kClassCosmetic}});
    p.SetFlags(str, 0x1);
    UHandle h = KeepDS(DSNewHClr(4 + 5));
    const int32 n = 5;
    std::memcpy(*h, &n, 4);
    std::memcpy(*h + 4, "hello", 5);
    HandleSlot v = Slot(h);
    StdStringODrawMethod(p.heap, str, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"43:4 i32 1", "11:4 \"hello\""}));
    // A count past the handle's end shows the bytes there are.
    const int32 lying = 400;
    std::memcpy(*h, &lying, 4);
    StdStringODrawMethod(p.heap, str, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"43:4 i32 1", "11:4 \"hello\""}));
    HandleSlot empty = Slot(nullptr);
    StdStringODrawMethod(p.heap, str, &empty, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"43:4 i32 1", "11:4 null"}));
}

TEST_F(CtlDraw, ATagGreysItsPopUpWithoutItemsAndItsTextWhenNotATagName) {
    const int32 tag = Control(kClassTag, "string", {{kTextPart, kClassLabel}, {79, kClassCosmetic}});
    ObjAt<CosmeticRec>(p.heap, Part(tag, 79))->back = kDColorNone;
    ObjAt<CosmeticRec>(p.heap, Part(tag, kTextPart))->back = 0x123456;
    UHandle h = KeepDS(DSNewHClr(4 + 3));
    const int32 n = 3;
    std::memcpy(*h, &n, 4);
    std::memcpy(*h + 4, "abc", 3);
    HandleSlot v = Slot(h);
    CtlDrawHooks tags{};
    tags.isValidTag = [](const void *) { return int32(0); };
    CtlDrawSetHooks(tags);
    StdTagODrawMethod(p.heap, tag, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"79:4 null", "11:4 \"abc\""}));
    EXPECT_EQ(Calls("GrayOutRect"),
              (std::vector<std::vector<int64>>{{11, 1, 19, 49, 0xB3B3B3}, {1, 1, 9, 49, 0x123456}}));

    RecordDrawClear();
    tags.isValidTag = [](const void *) { return int32(1); };
    tags.sLabOwnerNumItems = [](ObjHeap, int32) { return int32(4); };
    CtlDrawSetHooks(tags);
    StdTagODrawMethod(p.heap, tag, &v, 0, 4);
    EXPECT_TRUE(Calls("GrayOutRect").empty());
}

// The text part of a Tag names a tag when it is not blank and equals a name
// of the tag list, in any case; the draw greys out the text of one that
// does not, on the list as installed.
TEST_F(CtlDraw, ATagsTextIsValidWhenTheTagListHoldsIt) {
    ASSERT_EQ(InitTags(), mgNoErr);
    ASSERT_EQ(Install({{"abc"}, {"Pump 2"}}), mgNoErr);
    const int32 tag = Control(kClassTag, "string", {{kTextPart, kClassLabel}, {79, kClassCosmetic}});
    const int32 text = Part(tag, kTextPart);
    const struct {
        const char *text;
        int32 valid;
    } cases[] = {{"ABC", 1}, {"pump 2", 1}, {"AB", 0}, {"abcd", 0}, {"   ", 0}, {"", 0}, {" abc", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TH t = MakeRecord(p.Bounds(text), 0, c.text, 0, 0, 0xFFFFFF);
        ObjAt<LabelRec>(p.heap, text)->text = reinterpret_cast<UHandle>(t);
        EXPECT_EQ(IsValidTag(p.heap, tag, 0), c.valid);
        EXPECT_EQ(IsValidTag(p.heap, tag, text), c.valid);
        RecordDrawClear();
        StdTagODrawMethod(p.heap, tag, nullptr, 0, 4);
        const auto greyed = Calls("GrayOutRect");
        EXPECT_EQ(std::count_if(greyed.begin(), greyed.end(), [](const std::vector<int64> &g) { return g[0] == 1; }),
                  c.valid ? 0 : 1) << "the text part greyed out";
    }
    ObjAt<LabelRec>(p.heap, text)->text = nullptr;
    EXPECT_EQ(IsValidTag(p.heap, tag, 0), 0) << "no text record";
    EXPECT_EQ(InstallTagList(nullptr), mgNoErr);
    UnInitTags();
}

TEST_F(CtlDraw, APathStrokesItsBrowseButtonWithoutAPathAndShowsWhyItCannotRender) {
    const int32 path = Control(kClassPath, "path", {{kTextPart, kClassLabel}, {43, kClassCosmetic}});
    const int32 browse = Part(path, 43);
    p.SetBounds(browse, 10, 0, 30, 40);   // height 20, width 40: t = (10 + 1) / 2 = 5
    ObjAt<CosmeticRec>(p.heap, browse)->fore = 0x0000FF;

    FPath good = reinterpret_cast<FPath>(KeepAZ(reinterpret_cast<UHandle>(FEmptyPath(nullptr))));
    LStrHandle text = nullptr;
    ASSERT_EQ(FPathToAZString(good, &text), mgNoErr);
    const std::string goodText(reinterpret_cast<const char *>((*text)->str), size_t((*text)->cnt));
    AZDisposeHandle(reinterpret_cast<UHandle>(text));
    HandleSlot v = Slot(reinterpret_cast<UHandle>(good));
    StdPathODrawMethod(p.heap, path, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"43:4 i32 0", "11:4 \"" + goodText + "\""}));
    EXPECT_TRUE(Calls("LineTo").empty());

    FPath notAPath = reinterpret_cast<FPath>(KeepAZ(reinterpret_cast<UHandle>(FNotAPath(nullptr))));
    v = Slot(reinterpret_cast<UHandle>(notAPath));
    StdPathODrawMethod(p.heap, path, &v, 0, 4);
    Draws();
    EXPECT_EQ(Calls("SelectNormPen"), (std::vector<std::vector<int64>>{{0x0000FF, 0x0000FF}}));
    EXPECT_EQ(Calls("MoveTo"), (std::vector<std::vector<int64>>{{0, 30 - 5 - 1}}));
    EXPECT_EQ(Calls("LineTo"), (std::vector<std::vector<int64>>{{39, 10 + 5}}));

    // A path record of no known type cannot be rendered.
    UHandle bad = KeepAZ(AZNewHClr(4));
    reinterpret_cast<PathRec *>(*bad)->type = 7;
    v = Slot(bad);
    StdPathODrawMethod(p.heap, path, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"43:4 i32 0", "11:4 \"?" + std::to_string(mgErrArg) + "\""}));
}

// ---- Booleans ----

TEST_F(CtlDraw, ABooleanTextThatWouldVanishOnItsButtonIsDrawnInTheOtherColour) {
    struct Case {
        DColor button, text, back;
        const char *shown;
    } cases[] = {
        {0xFFFFFF, 0xFFFFFF, kDColorNone, "colour 000000 invert 0"},
        {0x000000, 0x000000, kDColorNone, "colour FFFFFF invert 1"},
        {0x000000, 0x000000, 0xFF0000, "colour 000000 invert 0"},   // the text has a background
        {0x00FF00, 0x000000, kDColorNone, "colour 000000 invert 0"},   // it shows anyway
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        const int32 b = Control(kClassBoolean, "bool", {{kPartBoolText, kClassMultiLabel}, {kPartBoolImage, kClassMultiCosmetic}});
        p.SetBounds(Part(b, kPartBoolText), 0, 0, 10, 50);
        p.SetBounds(Part(b, kPartBoolImage), 0, 0, 20, 50);
        ObjAt<CosmeticRec>(p.heap, Part(b, kPartBoolImage))->back = c.button;
        GiveText(Part(b, kPartBoolText), c.text, c.back);
        const uint8 on = 1;
        StdBoolODrawMethod(p.heap, b, &on, 0, 4);
        EXPECT_EQ(Draws(), (Lines{"21:4 1", std::string("22:4 1 ") + c.shown}));
        DColor text = 1, back = 1;
        TGetColors(reinterpret_cast<TH>(ObjAt<LabelRec>(p.heap, Part(b, kPartBoolText))->text.get()), &text, &back);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(back, c.back);
        EXPECT_EQ(gInvertBWText, 0);
    }
}

TEST_F(CtlDraw, ABooleanShowsItsFrameAndThePressedLookWhileTracked) {
    const int32 b = Control(kClassBoolean, "bool", {{kPartBoolImage, kClassMultiCosmetic}});
    const uint8 on = 1, off = 0;
    StdBoolODrawMethod(p.heap, b, &on, 0, 4);
    StdBoolODrawMethod(p.heap, b, &off, 0, 4);
    StdBoolODrawMethod(p.heap, b, nullptr, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"21:4 1", "21:4 0", "21:4 0"}));

    // The mouse holds the Boolean pressed: the panel objects' current track,
    // which the program registers with the drawing.
    ScopedHooks<PanelDrawServices> drawGuard{PanelDrawSetHooks, PanelDrawRestoreHooks, PanelDrawServices{}};
    PanelDrawInstallCurrentTrack();
    CurrentTrackGuard track;
    GetSetCurrentTrack(p.heap, b, nullptr, nullptr, 1);
    GetSetCurrentTrackState(1, nullptr, 1);
    StdBoolODrawMethod(p.heap, b, &on, 0, 4);   // tracked without the pressed-look flag
    p.SetFlags(b, 0x40000);
    StdBoolODrawMethod(p.heap, b, &on, 0, 4);
    StdBoolODrawMethod(p.heap, b, &off, 0, 4);
    StdBoolODrawMethod(p.heap, b, nullptr, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"21:4 1", "21:4 2", "21:4 3", "21:4 2"}));
    // Released (state 0), or held in another panel: not pressed.
    GetSetCurrentTrackState(0, nullptr, 1);
    StdBoolODrawMethod(p.heap, b, &on, 0, 4);
    HeapCopy other(p.heap);
    GetSetCurrentTrack(other.heap(), b, nullptr, nullptr, 1);
    GetSetCurrentTrackState(1, nullptr, 1);
    StdBoolODrawMethod(p.heap, b, &on, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"21:4 1", "21:4 1"}));
}

TEST_F(CtlDraw, TheDefaultButtonRingShowsOnlyWhileItsWindowHasTheFocus) {
    const int32 b = Control(kClassBoolean, "bool", {{kPartBoolImage, kClassMultiCosmetic}});
    p.SetBounds(Part(b, kPartBoolImage), 20, 20, 40, 60);
    static int32 sDefault;
    sDefault = b;
    OverlapHooks hooks{};
    hooks.defaultButton = [](ObjHeap) { return sDefault; };
    hooks.platformSpecificBool = [](ObjHeap, int32) { return int32(1); };
    const OverlapHooks savedOverlap = OverlapSetHooks(hooks);
    UHandle window = KeepAZ(AZNewHClr(4));
    p.RootExt()->window = window;
    const WindHandle savedFocus = gWM.focus;

    const uint8 on = 1;
    struct Case {
        const char *what;
        bool focus;
        int32 installed;   // 0 none, 1 a Boolean, 2 a string
        int32 rings;
    } cases[] = {
        {"window without focus", false, 0, 0},
        {"focus", true, 0, 1},
        {"a Boolean holds the key focus", true, 1, 0},
        {"a string holds the key focus", true, 2, 1},
    };
    const int32 other = Control(kClassBoolean, "bool", {});
    const int32 str = Control(kClassString, "string", {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gWM.focus = c.focus ? reinterpret_cast<WindHandle>(window) : nullptr;
        p.RootExt()->installedTextObj = c.installed == 1 ? other : c.installed == 2 ? str : 0;
        RecordDrawClear();
        StdBoolODrawMethod(p.heap, b, &on, 0, 4);
        // The ring is the Boolean's selection frame in the black pen.
        EXPECT_EQ(int32(Calls("SelectNormPen").size()), c.rings);
        EXPECT_EQ(int32(Calls("FrameRect").size()), c.rings);
    }
    gWM.focus = savedFocus;
    p.RootExt()->window = nullptr;
    OverlapRestoreHooks(savedOverlap);
}

// ---- Slides ----

TEST_F(CtlDraw, ASlideRedrawsFromAPartOnWithThumbLooksAndTheActiveThumbBlinking) {
    // Front to back: digital displays, thumbs 0 and 1, a fill, the scale, the housing.
    const int32 slide = Control(kClassSlide, "dbl",
                                {{kPartDigDisplay, kClassLabel}, {kPartThumb, kClassMultiCosmetic},
                                 {kPartFill, kClassCosmetic}, {kPartScale, kClassCosmetic},
                                 {kPartHousing, kClassCosmetic}});
    // A second thumb, in front of the first.
    const int32 second = p.Part(slide, kClassMultiCosmetic, kPartThumb, 1);
    ObjListRec *list = ObjAt<ObjListRec>(p.heap, ObjPartsList(p.heap, slide));
    for (int32 i = 5; i > 1; i--) list->entries[i] = int32(list->entries[i - 1]);
    list->entries[1] = second;
    p.SetWord(slide, kSlideActiveThumbAt, 1);
    p.SetFlags(slide, kSlideBackgroundStale);
    const double v = 2.5;

    StdSlideODrawMethod(p.heap, slide, &v, 0, 4);
    EXPECT_EQ(Draws(), (Lines{"8:4 null", "17:4 null", "31:4 null", "23:4 1", "23:4 0", "8001:4 value"}));
    // A blink phase: of the alarm parts only the active thumb's.
    SlideImmDraw(p.heap, slide, &v, 0, 1, kAlarmBlinkOnly);
    EXPECT_EQ(Draws(), (Lines{"23:1 0"}));
    // From the thumbs on: parts behind the first thumb or fill are left alone.
    SlideImmDraw(p.heap, slide, &v, kPartThumb, 4, kAlarmFullDraw);
    EXPECT_EQ(Draws(), (Lines{"31:4 null", "23:4 1", "23:4 0", "8001:4 value"}));
    EXPECT_EQ(p.Flags(slide) & kSlideBackgroundStale, 0u);
}

TEST_F(CtlDraw, ASlideIsClippedToAHousingThatHoldsItsScaleBehindIt) {
    const int32 slide = Control(kClassSlide, "dbl", {{kPartScale, kClassCosmetic}, {kPartHousing, kClassCosmetic}});
    p.SetBounds(Part(slide, kPartHousing), 0, 0, 100, 100);
    p.SetBounds(Part(slide, kPartScale), 10, 10, 90, 90);
    int32 housing = 0;
    Rect r{};
    EXPECT_EQ(ClipToHousing(p.heap, slide, &housing, &r), 1);
    EXPECT_EQ(housing, Part(slide, kPartHousing));
    EXPECT_EQ(r, (Rect{0, 0, 100, 100}));
    const double v = 1;
    SlideImmDraw(p.heap, slide, &v, 0, 4, kAlarmFullDraw);
    EXPECT_EQ(Calls("SetClipRect").front(), (std::vector<int64>{0, 0, 100, 100})) << "the scale drawn clipped";

    p.SetBounds(Part(slide, kPartScale), 10, 10, 190, 90);
    EXPECT_EQ(ClipToHousing(p.heap, slide, &housing, nullptr), 0);
    const int32 bare = Control(kClassSlide, "dbl", {{kPartScale, kClassCosmetic}});
    EXPECT_EQ(ClipToHousing(p.heap, bare, &housing, &r), 0);
    EXPECT_EQ(housing, 0);
    EXPECT_EQ(r, (Rect{0, 0, 0, 0}));
}

// A slide whose housing's background copy cannot be made (a pixel port with
// no display to hold a pixmap, as for a closed panel kept up to date) is
// drawn whole without the copy, and tries again at its next drawing.
TEST_F(CtlDraw, ASlideWithoutRoomForItsBackgroundCopyDrawsWithoutIt) {
    const int32 slide = Control(kClassSlide, "dbl", {{kPartThumb, kClassMultiCosmetic}, {kPartHousing, kClassCosmetic}});
    p.SetBounds(Part(slide, kPartHousing), 0, 0, 100, 100);
    RecordDrawSetAnswers(24, 0, 1);
    const double v = 1;
    SlideImmDraw(p.heap, slide, &v, 0, 4, kAlarmFullDraw);
    EXPECT_EQ(Draws(), (Lines{"8:4 null", "23:4 0"}));
    EXPECT_EQ(p.Word(slide, kSlideImageAt), 0) << "no copy kept";
}

}  // namespace
