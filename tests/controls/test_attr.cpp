// Tests of property access: DoDDOAttrCall as the program registers it for
// the engine's property-node routine, on panels whose controls hold typed
// values; the common properties read and written, the index space of each
// class (a property index beyond a class's clusters answers nothing), values
// of the wrong type or too short refused, a picture's Mouse parts, a closed
// panel's access, reads straight from a control against reads down the
// route, whether a path leads into the text being edited, a
// property node run through AttributeNodeTransfer, and display format codes
// split into kind and digits and built back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "controls/attr.h"
#include "controls/operate.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/structmouse.h"
#include "exec/exechooks.h"
#include "exec/transfer.h"
#include "exec/virecbits.h"
#include "graphics/recorddraw.h"
#include "graphics/xdoor.h"
#include "objects/blink.h"
#include "objects/ddopath.h"
#include "objects/objpath.h"
#include "objects/dispatch.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/tdtable.h"
#include "windows/textrec.h"
#include "tests/controls/propvalue.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/types/typestest.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// One property value in a node, which may be given a string.
class Value : public PropValue {
public:
    using PropValue::PropValue;
    void SetString(const std::string &s) { TypedPanel::SetString(Data(), s); }
};

class AttrTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p, app_);
        // The fake font server's display is no X server: the closed panel's
        // window is made without an X window.
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        gAttrBreakOut = 0;
    }
    void TearDown() override {
        gAttrBreakOut = 0;
        DisplayDisposeClosedWindow();
        gDisplay = savedDisplay_;
        t.reset();
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }

    // One access; the reply, and the access's error into *err.
    int32 Read(int32 object, int32 index, Value &v, MgErr *err = nullptr) {
        MgErr e = mgNoErr;
        const int32 reply = DoDDOAttrCall(p.heap, object, v.Map(), 0, 1, 1, index, v.Data(), &e);
        if (err) *err = e;
        return reply;
    }
    int32 Write(int32 object, int32 index, Value &v, MgErr *err = nullptr) {
        MgErr e = mgNoErr;
        const int32 reply = DoDDOAttrCall(p.heap, object, v.Map(), 0, 0, 1, index, v.Data(), &e);
        if (err) *err = e;
        return reply;
    }
    // The controls drawn and hit in the panel, front first: the panel's
    // paths name them by their place in this list.
    void Show(std::initializer_list<int32> dcos) { ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List(dcos); }
    uint32 Flags(int32 object) { return ObjAt(p.heap, object)->flags; }
    Rect Bounds(int32 object) {
        Rect r{};
        oGetRect(p.heap, object, &r, 0);
        return r;
    }

    // A numeric, then a cluster of a numeric and an array of numerics whose
    // element's array index is (2, 3), shown in that order.
    struct ArrayInCluster {
        TypedPanel::Control other, cluster;
        int32 first = 0, array = 0, element = 0;
    };
    ArrayInCluster BuildArrayInCluster() {
        ArrayInCluster a;
        a.other = t->Numeric("i32", Rect{0, 0, 10, 10});
        a.cluster = t->Add(kClassCluster, "{i32, []i32}", Rect{20, 20, 120, 220});
        Show({a.other.dco, a.cluster.dco});
        a.first = p.New(kClassNumeric);
        p.SetOwner(a.first, a.cluster.ddo);
        a.array = p.New(kClassArray);
        p.SetOwner(a.array, a.cluster.ddo);
        ObjAt<ClusterRec>(p.heap, a.cluster.ddo)->elements = p.List({a.first, a.array});
        ObjAt<ClusterRec>(p.heap, a.cluster.ddo)->objects = p.List({a.first, a.array});
        a.element = p.New(kClassNumeric);
        p.SetOwner(a.element, a.array);
        ObjAt<ArrayRec>(p.heap, a.array)->element = a.element;
        ObjAt<ArrayRec>(p.heap, a.array)->row = 2;
        ObjAt<ArrayRec>(p.heap, a.array)->column = 3;
        return a;
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    DrawRecorder drawing;  // the closed panel draws in its never-shown window

private:
    Display *savedDisplay_ = nullptr;
};

// ---- The common properties ----

TEST_F(AttrTest, CommonPropertiesReadTheControl) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    struct Case {
        const char *what, *type;
        int32 index;
        std::vector<int32> words;  // the int32 words of the value read
    } cases[] = {
        {"Visible", "i32", 0, {1}},
        {"Disabled", "i32", 1, {0}},
        {"Blinking", "i32", 3, {0}},
        {"Position", "{i32, i32}", 4, {30, 20}},
        {"Position: left", "i32", 5, {30}},
        {"Position: top", "i32", 6, {20}},
        {"Size", "{i32, i32}", 7, {100, 20}},
        {"Size: width", "i32", 8, {100}},
        {"Size: height", "i32", 9, {20}},
        {"Caption Visible without a caption", "i32", 11, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Value v(c.type);
        MgErr err = mgErrArg;
        EXPECT_EQ(Read(num.ddo, c.index, v, &err), 0);
        EXPECT_EQ(err, mgNoErr);
        for (size_t i = 0; i < c.words.size(); i++) EXPECT_EQ(v.At<int32>(int32(4 * i)), c.words[i]);
    }
    // Any numeric representation takes the value converted.
    Value asDouble("{dbl, dbl}");
    EXPECT_EQ(Read(num.ddo, 4, asDouble), 0);
    EXPECT_EQ(asDouble.At<double>(0), 30.0);
    EXPECT_EQ(asDouble.At<double>(8), 20.0);
    // A caption that does not exist reads as the empty string.
    Value caption("string");
    caption.SetString("old");
    EXPECT_EQ(Read(num.ddo, 10, caption), 0);
    EXPECT_EQ(caption.String(), "");
}

TEST_F(AttrTest, DisabledTakesOnlyItsThreeStatesAndRedrawsOnlyForGreying) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    Value v("u8");
    v.Put<uint8>(0, 1);
    EXPECT_EQ(Write(num.ddo, 1, v) & kReplyInvalidated, 0);
    EXPECT_EQ(Flags(num.ddo) & (kFPObjGreyed | 0x200), 0x200u);
    v.Put<uint8>(0, 2);
    EXPECT_NE(Write(num.ddo, 1, v) & kReplyInvalidated, 0);
    EXPECT_EQ(Flags(num.ddo) & (kFPObjGreyed | 0x200), kFPObjGreyed | 0x200u);
    v.Put<uint8>(0, 5);
    EXPECT_EQ(Write(num.ddo, 1, v), 0);
    EXPECT_EQ(Flags(num.ddo) & (kFPObjGreyed | 0x200), kFPObjGreyed | 0x200u);
    Value read("i32");
    Read(num.ddo, 1, read);
    EXPECT_EQ(read.At<int32>(0), 2);
    v.Put<uint8>(0, 0);
    Write(num.ddo, 1, v);
    EXPECT_EQ(Flags(num.ddo) & (kFPObjGreyed | 0x200), 0u);
}

TEST_F(AttrTest, PositionMovesClampedAndSizeWritesAreIgnored) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    const int32 text = FindPart(p.heap, num.ddo, kPartNumText, 0);
    Value pos("{i32, i32}");
    pos.Put<int32>(0, 30);
    pos.Put<int32>(4, 20);
    EXPECT_EQ(Write(num.ddo, 4, pos), 0) << "the current position changes nothing";

    pos.Put<int32>(0, 20000);
    pos.Put<int32>(4, -20000);
    EXPECT_NE(Write(num.ddo, 4, pos) & kReplyBoundsChanged, 0);
    EXPECT_EQ(Bounds(num.ddo), (Rect{-16000, 16000, -15980, 16100}));
    // The parts move with the control.
    EXPECT_EQ(ObjBounds(p.heap, text), (Rect{-16000, 16000, -15980, 16100}));

    Value left("i16");
    left.Put<int16>(0, 50);
    Write(num.ddo, 5, left);
    EXPECT_EQ(Bounds(num.ddo), (Rect{-16000, 50, -15980, 150})) << "left moves one axis only";

    Value size("{i32, i32}");
    size.Put<int32>(0, 7);
    size.Put<int32>(4, 9);
    EXPECT_EQ(Write(num.ddo, 7, size), 0);
    EXPECT_EQ(Bounds(num.ddo), (Rect{-16000, 50, -15980, 150}));
}

TEST_F(AttrTest, VisibleHidesTheControlAndItsPathCarriesTheHiddenBit) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    Value v("bool");
    v.Put<uint8>(0, 0);
    EXPECT_NE(Write(num.ddo, 0, v) & kReplyBoundsChanged, 0);
    EXPECT_NE(Flags(num.ddo) & kFPObjHidden, 0u);
    Value read("bool");
    read.Put<uint8>(0, 1);
    Read(num.ddo, 0, read);
    EXPECT_EQ(read.At<uint8>(0), 0);
    // Hiding again changes nothing.
    EXPECT_EQ(Write(num.ddo, 0, v), 0);
    v.Put<uint8>(0, 1);
    Write(num.ddo, 0, v);
    EXPECT_EQ(Flags(num.ddo) & kFPObjHidden, 0u);
}

// A caption write replaces the caption's text and re-fits the caption; the
// part it changed travels up with the reply. The same text changes nothing.
TEST_F(AttrTest, CaptionWritesReplaceTheCaptionsText) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    const int32 caption = t->TextPart(num.ddo, 82, Rect{0, 30, 16, 130});
    Value v("string");
    v.SetString("Speed");
    EXPECT_NE(Write(num.ddo, 10, v) & kReplyBoundsChanged, 0);
    EXPECT_EQ(t->TextOf(caption), "Speed");
    EXPECT_EQ(Write(num.ddo, 10, v), 0);
    Value read("string");
    Read(num.ddo, 10, read);
    EXPECT_EQ(read.String(), "Speed");
    // Caption Visible hides and shows the caption part.
    Value shown("bool");
    Read(num.ddo, 11, shown);
    EXPECT_EQ(shown.At<uint8>(0), 1);
    shown.Put<uint8>(0, 0);
    EXPECT_NE(Write(num.ddo, 11, shown) & kReplyBoundsChanged, 0);
    EXPECT_NE(Flags(caption) & kFPObjHidden, 0u);
}

// ---- The numeric classes ----

// A numeric's own cluster after the common one (index 12 on): its display's
// width, format and precision, and its text colours.
TEST_F(AttrTest, ANumericsFormatAndDisplayProperties) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    const TypedPanel::Control real = t->Numeric("dbl", Rect{50, 30, 70, 130});
    Show({num.dco, real.dco});
    auto code = [&](int32 ddo) { return int32(int16(ObjField<be16>(p.heap, ddo, kNumFmtCodeAt))); };
    ObjField<be16>(p.heap, num.ddo, kNumFmtCodeAt) = int16(-3);  // decimal, 3 digits
    ObjField<be16>(p.heap, real.ddo, kNumFmtCodeAt) = int16(-3);
    const int32 text = FindPart(p.heap, num.ddo, kPartNumText, 0);
    TH record = t->Record(text);

    struct Case {
        const char *what;
        int32 object, index;
        const char *type;
        std::vector<int32> in;  // written when given
        bool changes;
        std::vector<int32> after;  // read back at the same index
    } cases[] = {
        {"text width", num.ddo, 12, "u32", {}, false, {100}},
        {"format and precision", num.ddo, 13, "{u8, u8}", {}, false, {0, 3}},
        {"precision 5", num.ddo, 15, "u8", {5}, true, {5}},
        {"the same precision", num.ddo, 15, "u8", {5}, false, {5}},
        {"hexadecimal on an integer", num.ddo, 14, "u8", {5}, true, {5}},
        {"hexadecimal on a float refused", real.ddo, 14, "u8", {5}, false, {0}},
        {"decimal with 99 digits refused", real.ddo, 13, "{u8, u8}", {0, 99}, false, {0, 3}},
        {"text colours", num.ddo, 16, "{u32, u32}", {}, false, {0, 0xFFFFFF}},
        {"text colour transparent ignored", num.ddo, 17, "u32", {0x1000000}, false, {0}},
        {"text colour red", num.ddo, 17, "u32", {0xFF0000}, true, {0xFF0000}},
        {"background transparent taken", num.ddo, 18, "u32", {0x1000000}, true, {0x1000000}},
        {"text width 2 makes 5", num.ddo, 12, "u32", {2}, true, {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MgErr err = mgErrArg;
        if (!c.in.empty()) {
            Value v(c.type);
            for (size_t i = 0; i < c.in.size(); i++) {
                if (std::string(c.type).find("u8") != std::string::npos)
                    v.Put<uint8>(int32(i), uint8(c.in[i]));
                else
                    v.Put<int32>(int32(i) * 4, c.in[i]);
            }
            const int32 reply = Write(c.object, c.index, v, &err);
            EXPECT_EQ(err, mgNoErr);
            EXPECT_EQ(reply != 0, c.changes) << std::hex << reply;
        }
        Value back(c.type);
        Read(c.object, c.index, back, &err);
        EXPECT_EQ(err, mgNoErr);
        const bool bytes = std::string(c.type).find("u8") != std::string::npos;
        for (size_t i = 0; i < c.after.size(); i++)
            EXPECT_EQ(bytes ? int32(back.At<uint8>(int32(i))) : back.At<int32>(int32(4 * i)), c.after[i]) << i;
    }
    EXPECT_EQ(code(num.ddo), 66) << "hexadecimal";
    EXPECT_EQ(code(real.ddo), -3);
    DColor colour, background;
    TGetColors(record, &colour, &background);
    EXPECT_EQ(colour, DColor(0xFF0000));
    EXPECT_EQ(background, kDColorNone);
}

// A relative time of up to 99 digits written to a complex numeric of each
// type: the code is taken, and the value shows its parts in fixed notation
// with at most the 63 digits that notation has.
TEST_F(AttrTest, AComplexNumericTakesARelativeTimeOfAnyDigits) {
    const std::string zeros(63, '0');
    for (const char *type : {"csg", "cdb", "cxt"}) {
        const TypedPanel::Control num = t->Numeric(type, Rect{20, 30, 40, 130});
        Show({num.dco});
        const int32 text = FindPart(p.heap, num.ddo, kPartNumText, 0);
        for (const int32 digits : {63, 64, 80, 99}) {
            SCOPED_TRACE(testing::Message() << type << ", " << digits << " digits");
            Value v("{u8, u8}");
            v.Put<uint8>(0, uint8(kFmtKindRelTime));
            v.Put<uint8>(1, uint8(digits));
            MgErr err = mgErrArg;
            EXPECT_NE(Write(num.ddo, 13, v, &err), 0);
            EXPECT_EQ(err, mgNoErr);
            EXPECT_EQ(int32(int16(ObjField<be16>(p.heap, num.ddo, kNumFmtCodeAt))), 200 + digits);
            EXPECT_EQ(t->TextOf(text), "0." + zeros + " +0." + zeros + "i");
        }
    }
}

// A ring's item strings read as its texts and written as new ones; its
// disabled items as the indices whose item word has bit 0.
TEST_F(AttrTest, ARingsItemsReadAndWrite) {
    const TypedPanel::Control ring = t->Ring("u16", {"one", "two", "three"}, Rect{20, 30, 40, 130});
    Show({ring.dco});
    const int32 items = 12 + 12, disabled = 12 + 13;
    auto readItems = [&] {
        Value v("[]string");
        MgErr err = mgErrArg;
        Read(ring.ddo, items, v, &err);
        EXPECT_EQ(err, mgNoErr);
        std::vector<std::string> out;
        UHandle h = reinterpret_cast<HandleSlot *>(v.Data())->get();
        if (!h) return out;
        int32 n;
        std::memcpy(&n, *h, 4);
        for (int32 i = 0; i < n; i++) {
            UHandle sh = reinterpret_cast<HandleSlot *>(*h + 4 + 4 * i)->get();
            int32 len = 0;
            if (sh) std::memcpy(&len, *sh, 4);
            out.push_back(sh ? std::string(reinterpret_cast<const char *>(*sh + 4), size_t(len)) : "");
        }
        return out;
    };
    EXPECT_EQ(readItems(), (std::vector<std::string>{"one", "two", "three"}));

    Value strings("[]string");
    ASSERT_EQ(NumericArrayResize(numUInt32, 1, strings.Data(), 2), mgNoErr);
    UHandle h = reinterpret_cast<HandleSlot *>(strings.Data())->get();
    const int32 two = 2;
    std::memcpy(*h, &two, 4);
    std::memset(*h + 4, 0, 8);
    TypedPanel::SetString(*h + 4, "alpha");
    TypedPanel::SetString(*h + 8, "beta");
    MgErr err = mgErrArg;
    Write(ring.ddo, items, strings, &err);
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(readItems(), (std::vector<std::string>{"alpha", "beta"}));

    Value off("[]i32");
    ASSERT_EQ(NumericArrayResize(numInt32, 1, off.Data(), 3), mgNoErr);
    UHandle oh = reinterpret_cast<HandleSlot *>(off.Data())->get();
    const int32 words[4] = {3, 1, 7, -1};
    std::memcpy(*oh, words, sizeof words);
    Write(ring.ddo, disabled, off, &err);
    EXPECT_EQ(err, mgNoErr);
    Value back("[]i32");
    Read(ring.ddo, disabled, back, &err);
    UHandle bh = reinterpret_cast<HandleSlot *>(back.Data())->get();
    ASSERT_NE(bh, nullptr);
    int32 got[2] = {};
    std::memcpy(got, *bh, 8);
    EXPECT_EQ(got[0], 1) << "one index inside the items";
    EXPECT_EQ(got[1], 1);
}

// A knob's thumb colours (12 + 4..6): the active thumb's colour words,
// written through the colour changes; transparent (0x1000000) is a colour,
// anything above it is ignored and only the other colour is compared.
TEST_F(AttrTest, AKnobsThumbColoursTakeTransparentButNothingAbove) {
    const TypedPanel::Control knob = t->Add(kClassKnob, "dbl", Rect{20, 30, 120, 130});
    Show({knob.dco});
    const int32 thumb = p.Part(knob.ddo, kClassCosmetic, kPartThumb, 0);
    ObjAt<CosmeticRec>(p.heap, thumb)->fore = 0x111111;
    ObjAt<CosmeticRec>(p.heap, thumb)->back = 0x222222;
    auto colours = [&] {
        return std::pair<uint32, uint32>(uint32(int32(ObjAt<CosmeticRec>(p.heap, thumb)->fore)),
                                         uint32(int32(ObjAt<CosmeticRec>(p.heap, thumb)->back)));
    };
    Value pair("{u32, u32}");
    EXPECT_EQ(Read(knob.ddo, 16, pair), 0);
    EXPECT_EQ(pair.At<uint32>(0), 0x111111u);
    EXPECT_EQ(pair.At<uint32>(4), 0x222222u);

    Value fore("u32");
    fore.Put<uint32>(0, 0x1000000);
    EXPECT_EQ(Write(knob.ddo, 17, fore) & 0x100, 0x100);
    EXPECT_EQ(colours(), (std::pair<uint32, uint32>(0x1000000, 0x222222)));
    fore.Put<uint32>(0, 0x1000001);
    EXPECT_EQ(Write(knob.ddo, 17, fore), 0);
    EXPECT_EQ(colours(), (std::pair<uint32, uint32>(0x1000000, 0x222222)));
    pair.Put<uint32>(0, 0x1000001);
    pair.Put<uint32>(4, 0x333333);
    EXPECT_NE(Write(knob.ddo, 16, pair), 0);
    EXPECT_EQ(colours(), (std::pair<uint32, uint32>(0x1000000, 0x333333)));
}

// ---- Strings ----

// A string's display style (index 12 + 7): written and read back through
// its text part's mode and flags; a style outside 0..3 changes nothing; the
// selection (12 + 4) pinned to the text.
TEST_F(AttrTest, AStringsDisplayStyleAndSelection) {
    const TypedPanel::Control str = t->String(Rect{20, 30, 40, 130});
    Show({str.dco});
    const int32 text = FindPart(p.heap, str.ddo, kPartText, 0);
    ASSERT_EQ(TReplaceText(t->Record(text), "abcdef", 6), mgNoErr);
    const int32 style = 12 + 7, selection = 12 + 4;
    struct Case {
        uint32 write;
        bool changes;
        uint32 read;
        int32 passwordHexBits;
        bool codesFlag;
    } cases[] = {
        {2, true, 2, kTextPassword, false},
        {2, false, 2, kTextPassword, false},
        {3, true, 3, kTextHex, false},
        {1, true, 1, 0, true},
        {7, false, 1, 0, true},
        {0, true, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        Value v("u32");
        v.Put<uint32>(0, c.write);
        EXPECT_EQ(Write(str.ddo, style, v) != 0, c.changes);
        Value back("u32");
        Read(str.ddo, style, back);
        EXPECT_EQ(back.At<uint32>(0), c.read);
        EXPECT_EQ(TGetMode(t->Record(text)) & (kTextPassword | kTextHex), c.passwordHexBits);
        EXPECT_EQ((Flags(text) & 0x1000000u) != 0, c.codesFlag);
    }

    Value sel("{u32, u32}");
    sel.Put<uint32>(0, 2);
    sel.Put<uint32>(4, 100);
    EXPECT_NE(Write(str.ddo, selection, sel), 0);
    int32 start = -1, end = -1;
    TGetSelection(t->Record(text), &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 6) << "pinned to the text";
    Value endOnly("u32");
    endOnly.Put<uint32>(0, 4);
    Write(str.ddo, selection + 2, endOnly);
    TGetSelection(t->Record(text), &start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
}

// ---- Index space ----

// Every class answers the common properties at 0..11, then its own cluster;
// an index past them reaches no handler and answers nothing.
TEST_F(AttrTest, EachClassAnswersItsOwnIndicesOnly) {
    // The counts of the built-in clusters.
    EXPECT_EQ(NumOfElts(gTDTable[kAttrCommon]), 12);
    EXPECT_EQ(NumOfElts(gTDTable[kAttrSlide]), 19);

    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    const TypedPanel::ClusterControl cluster = t->Cluster({"i32"}, Rect{50, 30, 70, 130}, 20);
    const TypedPanel::Control knob = t->Add(kClassKnob, "dbl", Rect{80, 30, 180, 130});
    const TypedPanel::Control box = t->ColorBox(Rect{200, 30, 220, 60});
    Show({num.dco, cluster.dco, knob.dco, box.dco});

    struct Case {
        const char *what;
        int32 object, index;
        bool answers;
    } cases[] = {
        {"cluster: caption visible", cluster.ddo, 11, true},
        {"cluster: 12 is beyond its classes", cluster.ddo, 12, false},
        {"knob: the slide cluster's last", knob.ddo, 30, true},
        {"knob: no second slide cluster", knob.ddo, 31, false},
        {"colour box: no numeric properties past its own", box.ddo, 15, false},
        {"numeric: far beyond", num.ddo, 100000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Value v("i32");
        v.Put<int32>(0, 0x5A5A5A5A);
        MgErr err = mgErrArg;
        EXPECT_EQ(Read(c.object, c.index, v, &err), 0);
        EXPECT_EQ(err, mgNoErr);
        if (!c.answers) EXPECT_EQ(v.At<int32>(0), 0x5A5A5A5A) << "the value stays as it was";
    }
    // A colour box's own cluster follows the common one: the colour area's
    // width at 13.
    Value width("i32");
    EXPECT_EQ(Read(box.ddo, 13, width), 0);
    EXPECT_EQ(width.At<int32>(0), 30);
}

// ---- Bad values ----

TEST_F(AttrTest, ValuesOfTheWrongKindOrTooShortAreRefused) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    {
        // Position written with a string.
        Value v("string");
        v.SetString("12");
        MgErr err = mgNoErr;
        EXPECT_EQ(Write(num.ddo, 4, v, &err), 0);
        EXPECT_EQ(err, mgErrArg);
        EXPECT_EQ(Bounds(num.ddo), (Rect{20, 30, 40, 130}));
    }
    {
        // Position as a cluster of one number.
        Value v("{i32}");
        v.Put<int32>(0, 99);
        MgErr err = mgNoErr;
        Write(num.ddo, 4, v, &err);
        EXPECT_EQ(err, mgErrArg);
        EXPECT_EQ(Bounds(num.ddo).top, 20);
    }
    {
        // A caption whose length word claims more bytes than its handle holds.
        const int32 caption = t->TextPart(num.ddo, 82, Rect{0, 30, 16, 130});
        (void)caption;
        Value v("string");
        v.SetString("abc");
        UHandle h = reinterpret_cast<HandleSlot *>(v.Data())->get();
        const int32 lie = 1000;
        std::memcpy(*h, &lie, 4);
        MgErr err = mgNoErr;
        EXPECT_EQ(Write(num.ddo, 10, v, &err), 0);
        EXPECT_EQ(err, mgErrArg);
        const int32 three = 3;
        std::memcpy(*h, &three, 4);
    }
}

// Reading a string into a handle that cannot grow answers memory full: the
// node gets the memory-full error and the failure is recorded for the
// program's memory-full message.
TEST_F(AttrTest, AReadThatRunsOutOfMemoryGivesTheMemoryFullError) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    const int32 caption = t->TextPart(num.ddo, 82, Rect{0, 30, 16, 130});
    ASSERT_EQ(TReplaceText(t->Record(caption), "a longer caption", 16), mgNoErr);
    MMClearMemFullInfo();
    Value v("string");
    v.SetString("x");
    MgErr err = mgNoErr;
    MMInjectAllocFailure(kMMZoneDS, 1);
    const int32 reply = Read(num.ddo, 10, v, &err);
    MMInjectAllocFailure(kMMZoneDS, 0);
    EXPECT_NE(reply & kReplyMemFull, 0);
    EXPECT_EQ(err, mgErrMemFull);
    EXPECT_TRUE(MMGetMemFullInfo(nullptr));
    MMClearMemFullInfo();
    EXPECT_EQ(v.String(), "x") << "the handle keeps what it held";

    // Without the failure the caption is read.
    EXPECT_EQ(Read(num.ddo, 10, v, &err), 0);
    EXPECT_EQ(err, mgNoErr);
    EXPECT_EQ(v.String(), "a longer caption");
}

// ---- Containers ----

// A container's size (12 + 0 the pair, 1 the width, 2 the height) is its
// bounds'; a written width or height is clamped to 0..16000 and the control
// grows or shrinks about its centre by half the difference on each side (its
// content area shows where: a control of no width has empty bounds).
TEST_F(AttrTest, AContainersSizeIsClampedAndGrowsAboutItsCentre) {
    const TypedPanel::Control cont = t->Add(kClassContainer, "i32", Rect{20, 100, 120, 300});
    const int32 area = p.Part(cont.ddo, kClassCosmetic, kPartContent);
    Show({cont.dco});
    struct Case {
        int32 width;
        Rect want;
        int32 reply;
    };
    for (const Case &c : {Case{300, Rect{20, 50, 120, 350}, 0x30080}, Case{20000, Rect{20, -7800, 120, 8200}, 0x30080},
                          Case{-40, Rect{20, 200, 120, 200}, 0x30080}, Case{200, Rect{20, 100, 120, 300}, 0}}) {
        SCOPED_TRACE(c.width);
        p.SetBounds(cont.ddo, 20, 100, 120, 300);
        p.SetBounds(area, 20, 100, 120, 300);
        Value width("i32");
        width.Put<int32>(0, c.width);
        MgErr err = mgNoErr;
        EXPECT_EQ(Write(cont.ddo, 12 + 1, width, &err), c.reply);
        EXPECT_EQ(err, mgNoErr);
        EXPECT_EQ(ObjBounds(p.heap, area), c.want);
        EXPECT_EQ(Read(cont.ddo, 12 + 1, width), 0);
        EXPECT_EQ(width.At<uint32>(0), uint32(c.want.right - c.want.left));
    }
    p.SetBounds(cont.ddo, 20, 100, 120, 300);
    p.SetBounds(area, 20, 100, 120, 300);
    Value size("{u32, u32}");
    EXPECT_EQ(Read(cont.ddo, 12 + 0, size), 0);
    EXPECT_EQ(size.At<uint32>(0), 200u);
    EXPECT_EQ(size.At<uint32>(4), 100u);
    Value height("i32");
    height.Put<int32>(0, 31);
    EXPECT_EQ(Write(cont.ddo, 12 + 2, height), 0x30080);
    EXPECT_EQ(Bounds(cont.ddo), (Rect{55, 100, 85, 300})) << "odd differences lose their last pixel";
    EXPECT_EQ(Read(cont.ddo, 12 + 2, height), 0);
    EXPECT_EQ(height.At<int32>(0), 30);
}

// ---- Pictures ----

// The parts of the Mouse cluster (13 + 5..12) read as that cluster's parts;
// writing them is refused, the whole cluster's write is ignored.
TEST_F(AttrTest, APicturesMousePartsReadAndRefuseWrites) {
    const TypedPanel::Control pict = t->Add(kClassPicture, "i32", Rect{10, 10, 110, 210});
    Show({pict.dco});
    const int32 area = p.Part(pict.ddo, kClassCosmetic, kPartContent);
    p.SetBounds(area, 12, 14, 100, 200);
    const int32 mouse = 12 + 4;
    // No mouse event seen: -1, -1 and all false.
    Value whole("{{i32, i32}, {bool, bool, bool, bool}}");
    EXPECT_EQ(Read(pict.ddo, mouse, whole), 0);
    EXPECT_EQ(whole.At<int32>(0), -1);
    EXPECT_EQ(whole.At<int32>(4), -1);

    const LastPictMouse saved = gLastPictMouse;
    gLastPictMouse = LastPictMouse{Point{40, 50}, 0x40 | 0x1, p.heap, pict.ddo, 1};
    struct Case {
        const char *what, *type;
        int32 sub;
        std::vector<int32> expect;  // int32 words, or bytes for Booleans
        bool bytes;
    } cases[] = {
        {"the whole cluster", "{{i32, i32}, {bool, bool, bool, bool}}", 0, {36, 28}, false},
        {"point", "{i32, i32}", 1, {36, 28}, false},
        {"h", "i32", 2, {36}, false},
        {"v", "i32", 3, {28}, false},
        {"modifiers", "{bool, bool, bool, bool}", 4, {1, 0, 0, 1}, true},
        {"button", "bool", 5, {1}, true},
        {"shift", "bool", 6, {0}, true},
        {"menu key", "bool", 7, {0}, true},
        {"option", "bool", 8, {1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Value v(c.type);
        MgErr err = mgErrArg;
        EXPECT_EQ(Read(pict.ddo, mouse + c.sub, v, &err), 0);
        EXPECT_EQ(err, mgNoErr);
        for (size_t i = 0; i < c.expect.size(); i++)
            EXPECT_EQ(c.bytes ? int32(v.At<uint8>(int32(i))) : v.At<int32>(int32(4 * i)), c.expect[i]) << i;
        MgErr werr = mgNoErr;
        EXPECT_EQ(Write(pict.ddo, mouse + c.sub, v, &werr), 0);
        EXPECT_EQ(werr, c.sub == 0 ? mgNoErr : mgErrArg);
    }
    gLastPictMouse = saved;
}

// ---- The access ----

// A panel without a window runs its accesses in the closed window: no
// redraw is asked of the engine, and the node's break-out flag stays clear;
// a flag set by an earlier property holds the last flag off until the
// node's last property clears it.
TEST_F(AttrTest, AClosedPanelsAccessLeavesTheBreakOutClear) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    Value pos("{i32, i32}");
    pos.Put<int32>(0, 60);
    pos.Put<int32>(4, 70);
    const int32 reply = Write(num.ddo, 4, pos);
    EXPECT_NE(reply & kReplyInvalidated, 0);
    EXPECT_EQ(gAttrBreakOut, 0);
    EXPECT_EQ(Bounds(num.ddo), (Rect{70, 60, 90, 160}));
    // The VI's access mark is gone afterwards.
    EXPECT_EQ(VIGetFlags(p.RootExt()->vi.get()) & kVIFlagPropertyAccess, 0u);

    gAttrBreakOut = 1;
    Value left("i32");
    DoDDOAttrCall(p.heap, num.ddo, left.Map(), 0, 1, 0, 5, left.Data(), nullptr);
    EXPECT_EQ(gAttrBreakOut, 1) << "not the node's last property";
    DoDDOAttrCall(p.heap, num.ddo, left.Map(), 0, 1, 1, 5, left.Data(), nullptr);
    EXPECT_EQ(gAttrBreakOut, 0);
    EXPECT_EQ(left.At<int32>(0), 60);
}

// Offsets that name no object of the panel, and no panel, answer nothing.
TEST_F(AttrTest, ObjectsThatCannotBeAddressedAnswerNothing) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    Value v("i32");
    v.Put<int32>(0, 77);
    for (int32 object : {0, 1, 3, num.dco, 0x7FFFFFF0}) {
        SCOPED_TRACE(object);
        EXPECT_EQ(Read(object, 5, v), 0);
        EXPECT_EQ(v.At<int32>(0), 77);
    }
    EXPECT_EQ(DoDDOAttrCall(nullptr, num.ddo, v.Map(), 0, 1, 1, 5, v.Data(), nullptr), 0);
}

// A controller Doit method of the test's own that only passes the action
// on: while it is registered, no read can take the way straight to the
// control, and every access goes down the route.
int32 PassOnDoit(ObjHeap heap, int32 dco, PathSeg *seg, int32 action, ActionRec *rec) {
    return FPDCOODoitMethod(heap, dco, seg, action, rec);
}
struct RouteForced {
    RouteForced() {
        const DPMethodEntry pass = DPEntry<kSlotDoit>(kClassFPDCO, PassOnDoit);
        EXPECT_EQ(DPRegisterMethods(&pass, 1), mgNoErr);
    }
    ~RouteForced() {
        const DPMethodEntry own = DPEntry<kSlotDoit>(kClassFPDCO, FPDCOODoitMethod);
        DPRegisterMethods(&own, 1);
    }
};

// The common properties of a top-level control are read straight from the
// control, without the route: after seeded random moves, hiding, greying,
// captions shown and hidden and controls reordered or taken off
// the panel, every read (of every common index and a class's first own
// one, into values of many types) answers as the route answers, byte for
// byte, and Position and Size read the control's rectangle. A control in
// a cluster and one not on the panel take part too.
TEST_F(AttrTest, StraightReadsAnswerAsTheRouteDoes) {
    const ArrayInCluster inCluster = BuildArrayInCluster();
    // The cluster's content area, through which it routes its elements.
    p.SetBounds(p.Part(inCluster.cluster.ddo, kClassCosmetic, kPartContent), 25, 25, 115, 215);
    std::vector<TypedPanel::Control> shown = {
        inCluster.other,
        inCluster.cluster,
        t->Numeric("dbl", Rect{0, 200, 20, 260}),
        t->Boolean(Rect{30, 200, 50, 260}),
        t->String(Rect{60, 200, 80, 260}),
        t->Ring("u16", {"one", "two"}, Rect{90, 200, 110, 260}),
        t->ColorBox(Rect{120, 200, 140, 260}),
    };
    std::vector<int32> controls = {inCluster.first, inCluster.element};
    for (const TypedPanel::Control &c : shown) {
        controls.push_back(c.ddo);
        if (c.ddo != inCluster.cluster.ddo) t->TextPart(c.ddo, 82, Rect{0, 0, 10, 40});
    }
    static const char *const kTypes[] = {"{i32, i32}", "{u32, u32}", "{i32, u32}", "{i16, i16}", "{dbl, dbl}",
                                         "{i32, i32, i32}", "{i32}", "{i32, dbl}", "{u8, i32}", "i32", "u8",
                                         "bool", "i16", "dbl", "string", "{string, i32}"};
    std::mt19937 rng(7310);
    auto pick = [&](int32 n) { return int32(rng() % uint32(n)); };
    int32 straightReads = 0;
    for (int32 step = 0; step < 600; step++) {
        SCOPED_TRACE(step);
        const int32 control = controls[size_t(pick(int32(controls.size())))];
        switch (pick(8)) {
            case 0: {
                // A move through the pair, or through its elements one by one.
                const int32 left = pick(500) - 50, top = pick(500) - 50;
                if (pick(2)) {
                    Value pos(pick(2) ? "{i32, i32}" : "{u32, i32}");
                    pos.Put<int32>(0, left);
                    pos.Put<int32>(4, top);
                    Write(control, 4, pos);
                    break;
                }
                Value one("i32");
                one.Put<int32>(0, left);
                Write(control, 5, one);
                one.Put<int32>(0, top);
                Write(control, 6, one);
                break;
            }
            case 1:
            case 2: {
                // Visible, disabled (0..2) or caption visible.
                static const int32 kIndices[] = {0, 1, 11};
                Value v("u8");
                v.Put<uint8>(0, uint8(pick(3)));
                Write(control, kIndices[pick(3)], v);
                break;
            }
            case 3: {
                std::vector<int32> dcos;
                for (const TypedPanel::Control &c : shown)
                    if (pick(8)) dcos.push_back(c.dco);
                std::shuffle(dcos.begin(), dcos.end(), rng);
                int32 list = p.List({});
                for (int32 dco : dcos) EXPECT_EQ(ObjListInsert(p.heap, &list, dco, 0x7FFFFFFF), mgNoErr);
                ObjAt<FrontPanelObj>(p.heap, p.root)->objects = list;
                break;
            }
            default: break;
        }
        // A third of the reads are of Position or Size as a pair of int32.
        const bool rectangle = pick(3) == 0;
        const char *type = rectangle ? "{i32, i32}" : kTypes[pick(int32(std::size(kTypes)))];
        const int32 index = rectangle ? (pick(2) ? 4 : 7) : pick(13);
        Value straight(type), routed(type);
        const bool flat = DataShape(straight.Type()) == 0;
        const int32 size = DataSize(straight.Type());
        for (int32 i = 0; flat && i < size; i++) {
            const uint8 b = uint8(rng());
            straight.Put<uint8>(i, b);
            routed.Put<uint8>(i, b);
        }
        if (std::string(type) == "string") {
            straight.SetString("before");
            routed.SetString("before");
        }
        MgErr straightErr = mgNoErr, routedErr = mgNoErr;
        const int32 straightReply = Read(control, index, straight, &straightErr);
        int32 routedReply = 0;
        {
            RouteForced forced;
            routedReply = Read(control, index, routed, &routedErr);
        }
        SCOPED_TRACE(std::string(type) + " index " + std::to_string(index));
        EXPECT_EQ(straightReply, routedReply);
        EXPECT_EQ(straightErr, routedErr);
        if (flat)
            EXPECT_EQ(std::memcmp(straight.Data(), routed.Data(), size_t(size)), 0);
        else if (std::string(type) == "string")
            EXPECT_EQ(straight.String(), routed.String());
        // A control on the panel reads its rectangle as Position and Size.
        if ((index == 4 || index == 7) && std::string(type) == "{i32, i32}" &&
            TopLevelController(p.heap, p.root, control)) {
            const Rect b = Bounds(control);
            straightReads++;
            EXPECT_EQ(straight.At<int32>(0), index == 4 ? b.left : b.right - b.left);
            EXPECT_EQ(straight.At<int32>(4), index == 4 ? b.top : b.bottom - b.top);
            // The pair's elements read alone, as unsigned numbers, take the
            // conversion of single numbers.
            for (int32 k = 0; k < 2; k++) {
                Value alone("u32");
                Read(control, index + 1 + k, alone);
                EXPECT_EQ(alone.At<uint32>(0), straight.At<uint32>(4 * k));
            }
        }
    }
    EXPECT_GT(straightReads, 50) << "the rectangles were compared";
}

// A controller keeps its data offset where other objects keep their parts
// list: the path through it never reads that word as a list, wherever it
// points.
TEST_F(AttrTest, APathThroughAControllerReadsNoPartsList) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    const int32 kept = ObjAt<FPDCORec>(p.heap, num.dco)->dataOffset;
    ObjAt<FPDCORec>(p.heap, num.dco)->dataOffset = 0x7FFFFF00;
    Value v("{i32, i32}");
    EXPECT_EQ(Read(num.ddo, 4, v), 0);
    ObjAt<FPDCORec>(p.heap, num.dco)->dataOffset = kept;
    EXPECT_EQ(v.At<int32>(0), 30);
    EXPECT_EQ(v.At<int32>(4), 20);
}

// The element of an array that lies in a cluster on the panel: five
// segments and the end mark, each owner naming the one below it, and the
// hidden bit of any owner on the way.
TEST_F(AttrTest, ThePathOfAnArraysElementInAClusterHasFiveSegments) {
    const ArrayInCluster a = BuildArrayInCluster();
    const TypedPanel::Control &cluster = a.cluster;
    const int32 array = a.array, element = a.element;

    PathScope scope;
    ASSERT_TRUE(scope.ok());
    const PathSeg *path = scope.seg();
    int32 hidden = -1, greyed = -1;
    ASSERT_EQ(MakePathToDDO(p.heap, element, scope.seg(), &hidden, &greyed), 1);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(greyed, 0);
    struct Seg {
        int32 object;
        uint32 kind;
        int32 mode, index;
    } want[] = {
        {p.root, kDPGroupPanel, kPathObjList, 1},
        {cluster.dco, kDPGroupDCO, kPathPart, 0},
        {cluster.ddo, kDPGroupDDO, kPathObjList, 1},
        {array, kDPGroupDDO, kPathElement, 0x00020003},
        {element, kDPGroupDDO, kPathSelf, 0},
    };
    for (int32 i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(path[i].object, want[i].object);
        EXPECT_EQ(path[i].kind, want[i].kind);
        EXPECT_EQ(path[i].mode, want[i].mode);
        EXPECT_EQ(path[i].index, want[i].index);
    }
    EXPECT_EQ(path[5].kind, 0u);

    for (int32 owner : {element, array, cluster.ddo, cluster.dco}) {
        SCOPED_TRACE(owner);
        const uint32 flags = Flags(owner);
        ObjAt(p.heap, owner)->flags = flags | kFPObjHidden;
        ASSERT_EQ(MakePathToDDO(p.heap, element, scope.seg(), &hidden, nullptr), 1);
        EXPECT_EQ(hidden, 1);
        ObjAt(p.heap, owner)->flags = flags;
    }
}

// Whether a path leads into the text being edited: the edited object and
// each of its owners do (a segment that names its object itself is passed
// over where the edited path goes on into the object); a control beside it
// in the same cluster, a control outside the cluster and what lies inside
// the edited object do not, and nothing does while no text is installed.
TEST_F(AttrTest, AffectsTextObjAnswersForTheEditedObjectAndItsOwners) {
    const ArrayInCluster a = BuildArrayInCluster();
    struct Case {
        const char *what;
        int32 object;
        int32 affects;
    };
    // Installs the edit in edited, with the path the panel's transaction
    // would hold for it, and asks for each case's object.
    // The array's cell while the cases are asked for may differ from the
    // one the edit was installed in: the element is the same object.
    auto check = [&](int32 edited, std::initializer_list<Case> cases, int16 cellAfter = 3) {
        TH text = Make("12", kTextKindLineEnds);
        {
            PathScope path;
            ASSERT_TRUE(path.ok());
            ASSERT_EQ(MakePathToDDO(p.heap, edited, path.seg(), nullptr, nullptr), 1);
            ASSERT_EQ(InstallTextObj(p.heap, edited, 0, text), mgNoErr);
        }
        ObjAt<ArrayRec>(p.heap, a.array)->column = cellAfter;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            PathScope path;
            ASSERT_TRUE(path.ok());
            ASSERT_EQ(MakePathToDDO(p.heap, c.object, path.seg(), nullptr, nullptr), 1);
            EXPECT_EQ(AffectsTextObj(p.heap, path.seg()), c.affects);
        }
        ObjAt<ArrayRec>(p.heap, a.array)->column = 3;
        ObjHeapHdrExtension *ext = p.RootExt();
        ext->installedTextObj = 0;
        ext->installedText = nullptr;
    };
    check(a.element, {
                         {"the edited element", a.element, 1},
                         {"its array", a.array, 1},
                         {"the cluster", a.cluster.ddo, 1},
                         {"the cluster's other control", a.first, 0},
                         {"a control outside the cluster", a.other.ddo, 0},
                     });
    check(a.element, {{"the edited element through another cell", a.element, 1}}, 7);
    check(a.array, {
                       {"the edited array", a.array, 1},
                       {"the array's element", a.element, 0},
                       {"the cluster's other control", a.first, 0},
                   });
    PathScope path;
    ASSERT_TRUE(path.ok());
    ASSERT_EQ(MakePathToDDO(p.heap, a.array, path.seg(), nullptr, nullptr), 1);
    EXPECT_EQ(AffectsTextObj(p.heap, path.seg()), 0) << "no text is installed";
    EXPECT_EQ(AffectsTextObj(p.heap, nullptr), 0);
}

// The engine's property-node routine reaches the access through the
// transfers' services the controls register: a node reading Position and
// writing Visible, its codes' sign bit the write.
TEST_F(AttrTest, APropertyNodeRunsThroughTheTransfers) {
    const TypedPanel::Control num = t->Numeric("i32", Rect{20, 30, 40, 130});
    Show({num.dco});
    TransferServices ui = gTransferServices;
    ui.onUIThread = [] { return int32(1); };
    ScopedHooks<TransferServices> guard{TransferSetHooks, TransferRestoreHooks, ui};

    const Bytes td = TD("{{i32, i32}, bool}");
    UHandle map = DSNewHandle(int32(td.size()));
    std::memcpy(*map, td.data(), td.size());
    std::vector<uint8> data(size_t(DataSize(td.data())), 0);
    const int32 visibleAt = AlignDatum(NthTDPtr(td.data(), 1), 8);
    data[size_t(visibleAt)] = 0;  // hide it

    std::vector<intptr_t> words(16, 0);
    auto *args = reinterpret_cast<AttrNodeArgs *>(words.data());
    args->panel = reinterpret_cast<UHandle>(p.heap);
    args->object = num.ddo;
    args->typeMap = map;
    args->typeOffset = 0;
    args->data = data.data();
    args->count = 2;
    args->codes[0] = 4;
    const int32 codes[2] = {4, int32(0x80000000u | 0u)};
    std::memcpy(&args->codes[0], codes, sizeof codes);
    EXPECT_EQ(AttributeNodeTransfer(args, nullptr), 1);
    int32 pos[2];
    std::memcpy(pos, data.data(), 8);
    EXPECT_EQ(pos[0], 30);
    EXPECT_EQ(pos[1], 20);
    EXPECT_NE(Flags(num.ddo) & kFPObjHidden, 0u);
    DSDisposeHandle(map);
}

// ---- Display format codes ----

TEST(FormatCodes, SplitIntoKindAndDigits) {
    struct Case {
        int32 code;
        int32 ok;
        int16 kind, digits;
    } cases[] = {
        {0, 1, kFmtKindDecimal, 0},       {-64, 1, kFmtKindDecimal, 64},    {-65, 0, 0, 0},
        {1, 1, kFmtKindScientific, 0},    {63, 1, kFmtKindScientific, 62},  {64, 0, 0, 0},
        {65, 0, 0, 0},                    {66, 1, kFmtKindHex, 0},          {67, 1, kFmtKindOctal, 0},
        {68, 1, kFmtKindBinary, 0},       {69, 0, 0, 0},                    {99, 0, 0, 0},
        {100, 1, kFmtKindEngineering, 0}, {162, 1, kFmtKindEngineering, 62}, {163, 0, 0, 0},
        {199, 0, 0, 0},                   {200, 1, kFmtKindRelTime, 0},     {299, 1, kFmtKindRelTime, 99},
        {300, 0, 0, 0},                   {511, 0, 0, 0},                   {512, 1, kFmtKindAbsTime, 0},
        {0x4B6, 1, kFmtKindAbsTime, 2},   {1536, 1, kFmtKindAbsTime, 0},    {1537, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        int16 kind = -7, digits = -7;
        EXPECT_EQ(ToFormatAndDigits(c.code, &kind, &digits), c.ok);
        // A code of no kind leaves the outputs as they were.
        EXPECT_EQ(kind, c.ok ? c.kind : -7);
        EXPECT_EQ(digits, c.ok ? c.digits : -7);
    }
}

// The preferences an absolute-time code starts from, restored after a test.
struct TimePrefs {
    int32 hour24 = gMGConfigSettings.hour24, dayFirst = gMGConfigSettings.dateDayFirst,
          yearFirst = gMGConfigSettings.yearFirst;
    TimePrefs(int32 h, int32 d, int32 y) {
        gMGConfigSettings.hour24 = h;
        gMGConfigSettings.dateDayFirst = d;
        gMGConfigSettings.yearFirst = y;
    }
    ~TimePrefs() {
        gMGConfigSettings.hour24 = hour24;
        gMGConfigSettings.dateDayFirst = dayFirst;
        gMGConfigSettings.yearFirst = yearFirst;
    }
};

TEST(FormatCodes, BuiltFromKindAndDigits) {
    TimePrefs prefs(0, 0, 0);
    struct Case {
        int16 kind, digits, present;
        int32 ok;
        int16 code;
    } cases[] = {
        {kFmtKindDecimal, 64, 5, 1, -64},
        {kFmtKindDecimal, 65, 5, 0, 5},
        {kFmtKindDecimal, -1, 5, 0, 5},
        {kFmtKindScientific, 62, 5, 1, 63},
        {kFmtKindScientific, 63, 5, 0, 5},
        {kFmtKindEngineering, 62, 5, 1, 162},
        {kFmtKindEngineering, 63, 5, 0, 5},
        {kFmtKindBinary, 99, 5, 1, 68},
        {kFmtKindOctal, -3, 5, 1, 67},
        {kFmtKindHex, 0, 5, 1, 66},
        {kFmtKindRelTime, 99, 5, 1, 299},
        {kFmtKindRelTime, 100, 5, 0, 5},
        {8, 0, 5, 0, 5},
        {-1, 0, 5, 0, 5},
        // From a code of another kind: time, seconds, date, year and
        // four-digit year; at most 3 fraction digits.
        {kFmtKindAbsTime, 5, -3, 1, 512 + 0x2B4 + 3},
        {kFmtKindAbsTime, -1, -3, 0, -3},
        // Time without seconds: 0 digits keep the seconds off, 1 turns
        // them on.
        {kFmtKindAbsTime, 0, 512 + 0xA4, 1, 512 + 0xA4},
        {kFmtKindAbsTime, 1, 512 + 0xA4, 1, 512 + 0xB4 + 1},
        // Seconds with the time and the year with the date: unchanged.
        {kFmtKindAbsTime, 2, 512 + 0x3B4 + 2, 1, 512 + 0x3B4 + 2},
        // A lone seconds flag and a lone year flag are dropped.
        {kFmtKindAbsTime, 0, 512 + 0x30, 1, 512 + 0x20},
        {kFmtKindAbsTime, 0, 512 + 0x84, 1, 512 + 0x04},
        // 1536 carries a bit of no flag: it does not survive.
        {kFmtKindAbsTime, 3, 1536, 1, 512 + 0x10 + 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " digits " << c.digits << " from " << c.present);
        int16 code = c.present;
        EXPECT_EQ(FromFormatAndDigits(&code, c.kind, c.digits), c.ok);
        EXPECT_EQ(code, c.code);
    }
}

TEST(FormatCodes, AbsoluteTimeFollowsThePreferences) {
    TimePrefs prefs(1, 1, 1);
    int16 code = 0;
    ASSERT_EQ(FromFormatAndDigits(&code, kFmtKindAbsTime, 0), 1);
    EXPECT_EQ(code, 512 + 0x2B4 + 0x08 + 0x40 + 0x100);
}

// Every code of a kind comes back from its kind and digits; an absolute-time
// code whose seconds come with the time and year with the date does too.
TEST(FormatCodes, EveryCodeRoundTrips) {
    for (int32 c = -100; c <= 1600; ++c) {
        int16 kind, digits;
        if (!ToFormatAndDigits(c, &kind, &digits)) continue;
        const int32 flags = c - 512;
        if (kind == kFmtKindAbsTime &&
            (flags > 0x3FF || ((flags & 0x10) && !(flags & 0x04)) || ((flags & 0x80) && !(flags & 0x20)) ||
             ((flags & 3) && !(flags & 0x10))))
            continue;
        int16 code = kind == kFmtKindAbsTime ? int16(c) : int16(0);
        ASSERT_EQ(FromFormatAndDigits(&code, kind, digits), 1) << c;
        EXPECT_EQ(code, c);
    }
}

}  // namespace
