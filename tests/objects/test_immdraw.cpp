// The in-place redraw test of cosmetic parts on the test server, with a
// window as the port of the image questions: opaque and transparent single
// images flipping the solid bit (and marking the panel for overlap), frames
// that can or cannot replace each other, a slide's thin fill, and a knob's
// oval housing.
#include <memory>
#include <vector>

#include "graphics/color.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagehit.h"
#include "objects/bounds.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/recttest.h"
#include "tests/windows/looptest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"

namespace {

// What a test picture callback paints in its foreground, by its refcon:
// the whole rectangle, its left or right half, or an oval; only kWhole says
// it is opaque (when neither colour is none).
enum Paint : int32 { kWhole = 1, kLeftHalf, kRightHalf, kOval };

int32 TestPicc(int32 message, uintptr_t *storage, PiccParams *p) {
    const int32 paint = int32(storage[0]);
    switch (message) {
        case kPiccDraw: {
            if (p->frameColor == kDColorNone) break;
            Rect r = *p->rect;
            const int16 mid = int16((r.left + r.right) / 2);
            if (paint == kLeftHalf) r.right = mid;
            if (paint == kRightHalf) r.left = mid;
            DSelectNormPen(p->frameColor, p->frameColor);
            if (paint == kOval)
                DPaintOval(&r);
            else
                DPaintRect(&r);
            break;
        }
        case kPiccDefaultBounds:
            *p->rect = Rect{0, 0, 20, 40};
            break;
        case kPiccGetShape:
            p->shape = paint == kOval ? kPiccShapeOval : kPiccShapeRect;
            p->result = paint == kWhole && p->frameColor != kDColorNone && p->fillColor != kDColorNone;
            break;
        default: break;
    }
    return 0;
}

constexpr int32 kForeAt = 28, kBackAt = 32;

class ImmDraw : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        b = std::make_unique<PanelBuild>();
        window_ = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
        ASSERT_NE(window_, nullptr);
        BoundsServices port{};
        port.closedWindow = [] { return gTestPort; };
        gTestPort = window_;
        saved_ = BoundsSetHooks(port);
        for (int32 paint : {kWhole, kLeftHalf, kRightHalf, kOval}) {
            ImageID id = 0;
            ASSERT_EQ(ICreatePicc(TestPicc, paint, &id), mgNoErr);
            images_.push_back(id);
        }
    }
    void TearDown() override {
        BoundsRestoreHooks(saved_);
        gTestPort = nullptr;
        for (ImageID id : images_) IRelease(id);
        b.reset();
        LoopTest::TearDown();
    }
    ImageID Image(Paint p) { return images_[size_t(p - 1)]; }
    void SetWord(int32 object, int32 at, uint32 v) {
        *reinterpret_cast<ube32 *>(reinterpret_cast<uint8 *>(ObjAt(b->heap, object)) + at) = v;
    }
    void SetHalf(int32 object, int32 at, int32 v) {
        *reinterpret_cast<be16 *>(reinterpret_cast<uint8 *>(ObjAt(b->heap, object)) + at) = int16(v);
    }
    // A cosmetic of the class showing the image in red on blue.
    int32 Cosmetic(DpID id, Paint p, int32 size = 0) {
        const int32 c = b->New(id, size);
        b->SetBounds(c, 10, 10, 30, 50);
        SetWord(c, 24, uint32(Image(p)));
        SetWord(c, kForeAt, 0xFF0000);
        SetWord(c, kBackAt, 0x0000FF);
        return c;
    }
    uint32 RootFlags() { return b->Flags(b->root); }

    static inline WindHandle gTestPort = nullptr;
    std::unique_ptr<PanelBuild> b;
    WindHandle window_ = nullptr;
    BoundsServices saved_{};
    std::vector<ImageID> images_;
};

// An opaque image is solid; made transparent it is not; each change flips
// the bit and marks the panel, asking again marks nothing.
TEST_F(ImmDraw, ASingleImageFlipsItsSolidBitWhenItsTransparencyChanges) {
    const int32 c = Cosmetic(kClassCosmetic, kWhole);
    EXPECT_EQ(CalcImmDraw(b->heap, c), 1);
    EXPECT_EQ(b->Flags(c) & kFPObjSolid, kFPObjSolid);
    EXPECT_EQ(RootFlags(), kFPObjRedoOverlap);
    b->SetFlags(b->root, 0);
    EXPECT_EQ(CalcImmDraw(b->heap, c), 1);
    EXPECT_EQ(RootFlags(), 0u) << "no change, no mark";
    SetWord(c, kBackAt, kDColorNone);
    EXPECT_EQ(CalcImmDraw(b->heap, c), 0);
    EXPECT_EQ(b->Flags(c) & kFPObjSolid, 0u);
    EXPECT_EQ(RootFlags(), kFPObjRedoOverlap);
    // A half-painting image is not solid, whatever its colours.
    const int32 half = Cosmetic(kClassLabel, kLeftHalf);
    EXPECT_EQ(CalcImmDraw(b->heap, half), 0);
    // Without any port nothing is asked: not solid.
    gTestPort = nullptr;
    b->SetFlags(c, 0);
    SetWord(c, kBackAt, 0x0000FF);
    EXPECT_EQ(CalcImmDraw(b->heap, c), 0);
}

// Frames replace each other in place when they cover the same pixels.
TEST_F(ImmDraw, FramesMustCoverTheSamePixels) {
    struct Case {
        const char *what;
        std::vector<Paint> frames;
        int32 expected;
    };
    const Case cases[] = {
        {"one frame", {kLeftHalf}, 1},
        {"the same half twice", {kLeftHalf, kLeftHalf}, 1},
        {"whole and whole", {kWhole, kWhole}, 1},
        {"whole and half", {kWhole, kLeftHalf}, 0},
        {"left and right halves", {kLeftHalf, kRightHalf}, 0},
        {"a third frame differs", {kRightHalf, kRightHalf, kLeftHalf}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const int32 n = int32(k.frames.size());
        const int32 multi = Cosmetic(kClassMultiCosmetic, kWhole, 40 + 4 * n);
        SetHalf(multi, 36, n);
        for (int32 i = 0; i < n; i++) SetWord(multi, 40 + 4 * i, uint32(Image(k.frames[size_t(i)])));
        EXPECT_EQ(CalcImmDraw(b->heap, multi), k.expected) << "multi-frame";
        EXPECT_EQ(CalcImmDrawMaybe(b->heap, 0, multi), k.expected);

        const int32 big = Cosmetic(kClassBigMultiCosmetic, kWhole, 40 + 20 * n);
        SetHalf(big, 36, n);
        for (int32 i = 0; i < n; i++) {
            const int32 at = 40 + 20 * i;
            *reinterpret_cast<StoredRect *>(reinterpret_cast<uint8 *>(ObjAt(b->heap, big)) + at) =
                StoredRect{10, 10, 30, 50};
            SetWord(big, at + 8, 0xFF0000);
            SetWord(big, at + 12, 0x0000FF);
            SetWord(big, at + 16, uint32(Image(k.frames[size_t(i)])));
        }
        EXPECT_EQ(CalcImmDraw(b->heap, big), k.expected) << "big multi-frame";
        if (n > 1) {
            *reinterpret_cast<StoredRect *>(reinterpret_cast<uint8 *>(ObjAt(b->heap, big)) + 60) =
                StoredRect{10, 10, 30, 51};
            EXPECT_EQ(CalcImmDraw(b->heap, big), 0) << "frames of different rectangles";
        }
    }
}

// A slide's fill thinner than 5 pixels is tested 5 pixels larger (an empty
// fill would not be solid at all), and keeps its bounds.
TEST_F(ImmDraw, AThinFillIsTestedLargerAndKeepsItsBounds) {
    const int32 slide = b->New(kClassSlide);
    const int32 fill = b->Part(slide, kClassCosmetic, kPartFill);
    SetWord(fill, 24, uint32(Image(kWhole)));
    SetWord(fill, kForeAt, 0);
    SetWord(fill, kBackAt, 0);
    b->SetBounds(fill, 20, 20, 20, 21);
    EXPECT_EQ(CalcImmDraw(b->heap, fill), 0) << "empty as stored";
    EXPECT_EQ(CalcImmDrawMaybe(b->heap, slide, fill), 1);
    EXPECT_EQ(b->Bounds(fill), (Rect{20, 20, 20, 21}));
    EXPECT_EQ(b->Flags(fill) & kFPObjSolid, kFPObjSolid);
}

// A knob's housing drawn as an oval counts as solid while its needle is
// shorter than half its width and neither colour is none.
TEST_F(ImmDraw, AKnobsOvalHousingCountsAsSolid) {
    const int32 knob = b->New(kClassKnob);
    const int32 housing = b->Part(knob, kClassCosmetic, 8);
    b->SetBounds(housing, 0, 0, 40, 40);
    SetWord(housing, 24, uint32(Image(kOval)));
    SetWord(housing, kForeAt, 0xFF0000);
    SetWord(housing, kBackAt, 0x0000FF);
    struct Case {
        int32 needle;
        DColor back;
        Paint paint;
        int32 expected;
    };
    const Case cases[] = {
        {19, 0x0000FF, kOval, 1},        {20, 0x0000FF, kOval, 0},
        {5, kDColorNone, kOval, 0},      {5, 0x0000FF, kLeftHalf, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.needle);
        SetWord(knob, 60, uint32(k.needle));
        SetWord(housing, kBackAt, k.back);
        SetWord(housing, 24, uint32(Image(k.paint)));
        b->SetFlags(housing, 0);
        EXPECT_EQ(CalcImmDrawMaybe(b->heap, knob, housing), k.expected);
        EXPECT_EQ((b->Flags(housing) & kFPObjSolid) != 0, k.expected == 1);
    }
    // A slide's housing has no such allowance.
    const int32 slide = b->New(kClassSlide);
    const int32 other = b->Part(slide, kClassCosmetic, 8);
    b->SetBounds(other, 0, 0, 40, 40);
    SetWord(other, 24, uint32(Image(kOval)));
    SetWord(other, kForeAt, 0xFF0000);
    SetWord(other, kBackAt, 0x0000FF);
    EXPECT_EQ(CalcImmDrawMaybe(b->heap, slide, other), 0);
}

}  // namespace
