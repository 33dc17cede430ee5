// Controls drawn on the 24, 16 and 8-bit screens of tests/withx.sh: a
// picture control's recorded picture played into its display part (its red
// rectangle at its place in the part, the rest of the port as it was,
// damaged records skipped by the checked player); a slide drawn with its
// panel at three values (its thumb and fill where the value puts them on
// the housing); an array of colour boxes whose data fill four of its six
// cells (each cell its element's colour, the two past the data the default
// element under the grey veil).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/drawglobals.h"
#include "controls/paneldraw.h"
#include "controls/picc.h"
#include "controls/pictdraw.h"
#include "graphics/drawwind.h"
#include "graphics/hostshape.h"
#include "objects/dataptr.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/scalemap.h"
#include "platform/qbmemory.h"
#include "types/datamgr.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/platformtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// Picture data: a be32 byte count, then records of a be16 opcode, a be32
// payload length and the payload.
class PictData {
public:
    void Pen(DColor c) {
        Op(1, 8);
        Be32(int32(c));
        Be32(0);
    }
    void PaintRect(int16 top, int16 left, int16 bottom, int16 right) {
        Op(kDOpPaintRect, 8);
        for (int16 v : {top, left, bottom, right}) Be16(v);
    }
    void Raw(std::initializer_list<uint8> bytes) { bytes_.insert(bytes_.end(), bytes); }
    UHandle Handle() const {
        UHandle h = DSNewHandle(int32(4 + bytes_.size()));
        const uint32 n = uint32(bytes_.size());
        const uint8 count[4] = {uint8(n >> 24), uint8(n >> 16), uint8(n >> 8), uint8(n)};
        std::memcpy(*h, count, 4);
        if (!bytes_.empty()) std::memcpy(*h + 4, bytes_.data(), bytes_.size());
        return h;
    }

private:
    void Op(int16 op, int32 length) {
        Be16(op);
        Be32(length);
    }
    void Be16(int16 v) {
        bytes_.push_back(uint8(uint16(v) >> 8));
        bytes_.push_back(uint8(v));
    }
    void Be32(int32 v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8(uint32(v) >> shift));
    }
    std::vector<uint8> bytes_;
};

class PictPixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        CtlInstallServices();
    }
    void TearDown() override {
        DPForgetRegisteredMethods();
        XPortScreens::TearDown();
    }
};

TEST_P(PictPixels, APicturePlaysIntoItsDisplayPart) {
    ASSERT_TRUE(Start(GetParam()));
    PanelBuild b;
    const int32 pict = b.New(kClassPicture);
    b.SetOwner(pict, b.root);
    b.SetBounds(pict, 10, 10, 40, 60);
    const int32 part = b.Part(pict, kClassCosmetic, kPartContent);
    b.SetBounds(part, 10, 10, 40, 60);
    b.SetFlags(part, kFPObjSolid);
    const uint32 white = Reading(kWhite), red = Reading(kRed);
    struct Case {
        const char *what;
        bool damaged;
    } cases[] = {{"whole", false}, {"a record past the data after the rectangle", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FillRaw(Rect{0, 0, kHeight, kWidth}, kWhite);
        PictData data;
        data.Pen(kRed);
        data.PaintRect(5, 10, 15, 30);
        // A paint record that claims more payload than there is.
        if (c.damaged) data.Raw({0, 10, 0, 0, 1, 0});
        UHandle h = data.Handle();
        const HandleSlot slot(h);
        EXPECT_EQ(StdPictDrawData(b.heap, pict, &slot, 0, kPictDrawOnPort), 0);
        // The picture's frame is the part: (5, 10) of the picture is (15, 20).
        EXPECT_EQ(At(25, 17), red);
        EXPECT_EQ(At(20, 15), red) << "the rectangle's top-left pixel";
        EXPECT_EQ(At(39, 24), red) << "its bottom-right pixel";
        EXPECT_EQ(At(40, 25), white) << "outside, right below";
        EXPECT_EQ(At(19, 14), white);
        EXPECT_EQ(At(5, 5), white) << "outside the part";
        DSDisposeHandle(h);
    }
}

// A panel of typed controls drawn on the screen's port through its root's
// Draw method, the cosmetics' images flat rectangles of the built-in
// graphics.
class PanelPixels : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p);
    }
    void TearDown() override {
        t.reset();
        for (ImageID id : images_) IRelease(id);
        DisposePiccPens();
        DPForgetRegisteredMethods();
        XPortScreens::TearDown();
    }
    ::testing::AssertionResult Begin(const XPortScreen &screen) {
        ::testing::AssertionResult started = Start(screen);
        if (!started) return started;
        if (InitPiccPens() != mgNoErr) return ::testing::AssertionFailure() << "no pens";
        return ::testing::AssertionSuccess();
    }
    // A cosmetic part of owner at r drawn as a flat rectangle in colour.
    int32 Flat(int32 owner, int32 partID, Rect r, DColor colour, int32 ord = 0) {
        const int32 part = p.Part(owner, kClassCosmetic, partID, ord);
        p.SetBounds(part, r.top, r.left, r.bottom, r.right);
        ImageID image = 0;
        EXPECT_EQ(ICreatePicc(PiccRect, 0x4400, &image), mgNoErr);
        images_.push_back(image);
        CosmeticRec *c = ObjAt<CosmeticRec>(p.heap, part);
        c->head.parts = int32(image);
        c->fore = colour;
        c->back = colour;
        return part;
    }
    // Draws the panel, white over the whole port, with the controls it
    // shows and their values, as a window's update does.
    void Draw(std::initializer_list<int32> dcos) {
        FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List(dcos);
        ObjAt<FrontPanelObj>(p.heap, p.root)->panelColor = kWhite;
        p.RootExt()->visRect = StoredRect{0, 0, kHeight, kWidth};
        ScopedValue<WindHandle> window(gCurWind, Handle());
        oDraw(p.heap, p.root, nullptr, 0, kDrawNormal);
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;

private:
    std::vector<ImageID> images_;
};

// A vertical slide of a double from 0 (pixel 50) to 100 (pixel 10): a
// black housing, a blue fill from the value down to the minimum and a red
// thumb ten pixels high centred on the value; its scale is hidden.
TEST_P(PanelPixels, ASlidesThumbAndFillFollowItsValue) {
    ASSERT_TRUE(Begin(GetParam()));
    const TypedPanel::Control slide = t->Add(kClassSlide, "dbl", Rect{4, 10, 60, 44});
    const int32 scale = p.Part(slide.ddo, kClassScale, kPartScale);
    p.SetBounds(scale, 10, 10, 50, 18);
    p.SetFlags(scale, kFPObjHidden);
    const int32 record = t->Private(kScaleRecordSize, 8);
    const double lo = 0, hi = 100;
    const int16 start = 50, end = 10;
    std::memcpy(t->At(record + kScaleMinAt), &lo, 8);
    std::memcpy(t->At(record + kScaleMaxAt), &hi, 8);
    std::memcpy(t->At(record + kScalePixStartAt), &start, 2);
    std::memcpy(t->At(record + kScalePixEndAt), &end, 2);
    ObjField<be32>(p.heap, scale, kScaleValueAt) = record;
    Flat(slide.ddo, kPartThumb, Rect{5, 22, 15, 38}, kRed);
    Flat(slide.ddo, kPartFill, Rect{10, 25, 11, 35}, kBlue);
    const int32 housing = Flat(slide.ddo, kPartHousing, Rect{5, 20, 55, 40}, kBlack);
    // Drawn straight on the port: no off-screen copy of the housing.
    p.SetFlags(housing, kFPObjOverlapped);

    const uint32 white = Reading(kWhite), black = Reading(kBlack), red = Reading(kRed), blue = Reading(kBlue);
    struct Case {
        double value;
        int16 thumbTop;  // the thumb covers thumbTop .. thumbTop + 9
    } cases[] = {{0, 45}, {50, 25}, {100, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        t->Set<double>(slide, c.value);
        Draw({slide.dco});
        for (int16 v : {c.thumbTop, int16(c.thumbTop + 5), int16(c.thumbTop + 9)}) EXPECT_EQ(At(30, v), red) << v;
        EXPECT_EQ(At(22, c.thumbTop + 5), red) << "the thumb's left edge";
        EXPECT_EQ(At(21, c.thumbTop + 5), black) << "the housing left of it";
        // Below the thumb down to the minimum: the fill, and the housing
        // beside it; above the thumb: the housing alone.
        if (c.thumbTop + 12 <= 50) {
            EXPECT_EQ(At(30, c.thumbTop + 12), blue);
            EXPECT_EQ(At(25, 50), blue) << "the fill's bottom-left pixel";
            EXPECT_EQ(At(24, 50), black);
            EXPECT_EQ(At(30, 51), black) << "the fill ends at the minimum";
        }
        if (c.thumbTop > 8) EXPECT_EQ(At(30, c.thumbTop - 3), black);
        if (c.thumbTop + 9 < 52) EXPECT_EQ(At(30, 52), black) << "the housing below the minimum";
        EXPECT_EQ(At(30, 56), white) << "below the housing";
        EXPECT_EQ(At(45, 30), white) << "right of the housing";
    }
}

// A two-dimensional array of 2 x 2 colours shown in 2 rows of 3 cells of 24
// x 20 from (4, 4): the element a colour box whose colour part fills its
// cell but a two-pixel margin. The cells of the third column lie past the
// data: the default element (black) under a veil of the content's colour
// (white) on every other pixel.
TEST_P(PanelPixels, AnArrayShowsItsElementsAndTheDefaultPastTheData) {
    ASSERT_TRUE(Begin(GetParam()));
    const TypedPanel::Control array = t->Add(kClassArray, "[,]u32", Rect{4, 4, 44, 76}, int32(sizeof(ArrayRec)));
    const int32 content = p.Part(array.ddo, kClassCosmetic, kPartContent);
    p.SetBounds(content, 4, 4, 44, 76);
    ObjAt<CosmeticRec>(p.heap, content)->back = kWhite;
    const int32 element = p.New(kClassColorBox);
    ObjAt<DDORec>(p.heap, element)->typeID = t->Type("u32");
    p.SetOwner(element, array.ddo);
    p.SetBounds(element, 4, 4, 24, 28);
    Flat(element, kPartColour, Rect{6, 6, 22, 26}, kBlack);
    ArrayRec *a = ObjAt<ArrayRec>(p.heap, array.ddo);
    a->element = element;
    a->lastRow = 1;
    a->lastColumn = 2;
    // Private data: the index record's handle slot and two more words, then
    // the default element.
    const int32 priv = t->Private(12, 8);
    ASSERT_EQ(t->Private(4, 4), priv + 12);
    UHandle index = t->Keep(DSNewHClr(12));  // two dimensions, both shown from 0
    const int32 dims = 2;
    std::memcpy(*index, &dims, 4);
    const HandleSlot indexSlot(index);
    std::memcpy(t->At(priv), &indexSlot, 4);
    ObjAt<ArrayRec>(p.heap, array.ddo)->privateData = priv;
    const uint32 black = 0;
    ASSERT_NE(ArrayPrivateDefault(p.heap, array.ddo), nullptr);
    std::memcpy(const_cast<void *>(ArrayPrivateDefault(p.heap, array.ddo)), &black, 4);
    const uint32 values[4] = {kRed, kGreen, kBlue, 0xFF00FF};
    void *slot = t->Operand(array);
    ASSERT_EQ(NumericArrayResize(numUInt32, 2, slot, 4), mgNoErr);
    UHandle data = static_cast<HandleSlot *>(slot)->get();
    const int32 sizes[2] = {2, 2};
    std::memcpy(*data, sizes, 8);
    std::memcpy(*data + 8, values, sizeof values);

    Draw({array.dco});
    struct Cell {
        int16 row, column;
        DColor colour;
    } cells[] = {{0, 0, kRed}, {0, 1, kGreen}, {1, 0, kBlue}, {1, 1, 0xFF00FF}};
    for (const Cell &c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        const int32 top = 4 + 20 * c.row, left = 4 + 24 * c.column;
        const uint32 want = Reading(c.colour);
        EXPECT_EQ(At(left + 2, top + 2), want) << "the colour's top-left pixel";
        EXPECT_EQ(At(left + 12, top + 10), want);
        EXPECT_EQ(At(left + 13, top + 10), want);
        EXPECT_EQ(At(left + 21, top + 17), want) << "its bottom-right pixel";
        EXPECT_EQ(At(left + 1, top + 10), Reading(kWhite)) << "the margin";
    }
    // Past the data: of two neighbouring pixels one is the default's black,
    // the other the veil's white.
    for (int16 row : {0, 1}) {
        SCOPED_TRACE(row);
        const int32 top = 4 + 20 * row, left = 4 + 24 * 2;
        for (int32 h : {left + 4, left + 12}) {
            const std::set<uint32> pair = {At(h, top + 10), At(h + 1, top + 10)};
            EXPECT_EQ(pair, (std::set<uint32>{Reading(kBlack), Reading(kWhite)})) << h;
        }
    }
    EXPECT_EQ(At(80, 30), Reading(kWhite)) << "right of the array";
    EXPECT_EQ(At(30, 50), Reading(kWhite)) << "below it";
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelPixels, ::testing::Values(kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]),
                         ScreenParamName);

INSTANTIATE_TEST_SUITE_P(Screens, PictPixels, ::testing::Values(kXPortScreens[0], kXPortScreens[1], kXPortScreens[2]),
                         ScreenParamName);

}  // namespace
