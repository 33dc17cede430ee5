// Tests of colour changes: a decoration or label takes the colours its flags
// name (a ring's item texts never), a transparent colour noted on the panel
// root, a big multi-cosmetic's entry out of range left alone; and the routes
// by which a control gives the parts sharing a changed part's colours the
// same change (a numeric's arrow pair, its frame and radix, an array's two
// frames, a Boolean's pressed look, a tank slide's fills).
#include <gtest/gtest.h>

#include <string>

#include "objects/colorchg.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

constexpr uint32 kFG = 0x100, kBG = 0x200, kBoth = kFG | kBG;
constexpr uint32 kStart = 0x111111;

class ColorChgTest : public ::testing::Test {
protected:
    // A cosmetic part of owner with both colours kStart.
    int32 Cosm(int32 owner, int32 partID, int32 ord = 0, DpID cls = kClassCosmetic, int32 size = 0) {
        const int32 part = p.Part(owner, cls, partID, ord, 0, size);
        ObjAt<CosmeticRec>(p.heap, part)->fore = int32(kStart);
        ObjAt<CosmeticRec>(p.heap, part)->back = int32(kStart);
        return part;
    }
    uint32 Fore(int32 o) { return uint32(int32(ObjAt<CosmeticRec>(p.heap, o)->fore)); }
    uint32 Back(int32 o) { return uint32(int32(ObjAt<CosmeticRec>(p.heap, o)->back)); }
    // What the colour action does: the part takes the colours, then its
    // owner is told which part changed.
    int32 Colour(int32 part, uint32 fg, uint32 bg, uint32 flags) {
        int32 reply = oColorChg(p.heap, part, 0, 0, fg, bg, int32(flags));
        const FPObject *o = ObjAt(p.heap, part);
        reply |= oColorChg(p.heap, o->owner, int16(o->partID), int16(o->partOrd), fg, bg, int32(flags));
        return reply;
    }

    PanelBuild p;
};

TEST_F(ColorChgTest, ADecorationTakesTheColoursItsFlagsName) {
    const int32 ddo = p.New(kClassNumeric);
    p.SetOwner(ddo, p.root);
    const int32 c = Cosm(ddo, kPartHousing);
    EXPECT_EQ(oColorChg(p.heap, c, 0, 0, kStart, kStart, int32(kBoth)), 0) << "its own colours";
    EXPECT_EQ(oColorChg(p.heap, c, 0, 0, 0xFF0000, 0x00FF00, int32(kFG)), 0x100);
    EXPECT_EQ(Fore(c), 0xFF0000u);
    EXPECT_EQ(Back(c), kStart) << "the background was not named";
    EXPECT_EQ(oColorChg(p.heap, c, 0, 0, 0, 0x00FF00, int32(kBG)), 0x100);
    EXPECT_EQ(Fore(c), 0xFF0000u);
    EXPECT_EQ(Back(c), 0x00FF00u);

    // A transparent background, redrawn in place: the root notes the new
    // transparency and asks for the overlap again.
    EXPECT_EQ(p.Flags(p.root) & (kFPRootTransparentNew | kFPObjRedoOverlap), 0u);
    oColorChg(p.heap, c, 0, 0, 0, kDColorNone, int32(kBG | 0x10000));
    EXPECT_EQ(p.Flags(p.root) & (kFPRootTransparentNew | kFPObjRedoOverlap),
              kFPRootTransparentNew | kFPObjRedoOverlap);

    // A ring's item texts keep their colours.
    const int32 ring = p.New(kClassRing);
    p.SetOwner(ring, p.root);
    const int32 item = Cosm(ring, 81, 0, kClassLabel);
    EXPECT_EQ(oColorChg(p.heap, item, 0, 0, 0xFF, 0xFF, int32(kBoth)), 0);
    EXPECT_EQ(Fore(item), kStart);
}

// The owner's routes: after part `changed` of the control took new colours,
// the parts listed take what the route gives them; the others keep theirs.
TEST_F(ColorChgTest, ControlsPassAChangeOnToThePartsSharingItsColours) {
    struct Expect {
        int32 partID;
        uint32 fore, back;
    };
    struct Case {
        const char *what;
        DpID cls;
        std::vector<int32> parts;
        int32 changed;
        uint32 flags;
        std::vector<Expect> expect;
    } cases[] = {
        {"numeric up arrow to down arrow", kClassNumeric, {2, 3, 9, 15}, 2, kBoth,
         {{3, 0xAA0000, 0x00BB00}, {9, kStart, kStart}}},
        {"numeric down arrow to up arrow", kClassNumeric, {2, 3}, 3, kFG, {{2, 0xAA0000, kStart}}},
        {"ring arrows too", kClassRing, {2, 3}, 2, kBoth, {{3, 0xAA0000, 0x00BB00}}},
        {"numeric frame: radix takes the background only", kClassNumeric, {9, 15, 2}, 9, kBoth,
         {{15, kStart, 0x00BB00}, {2, kStart, kStart}}},
        {"numeric radix background: frame takes it as both", kClassNumeric, {9, 15}, 15, kBoth,
         {{9, 0x00BB00, 0x00BB00}}},
        {"numeric radix foreground only: frame stays", kClassNumeric, {9, 15}, 15, kFG, {{9, kStart, kStart}}},
        {"array index frame to frame", kClassArray, {9, 30, 28}, 30, kBoth,
         {{9, 0xAA0000, 0x00BB00}, {28, kStart, kStart}}},
        {"array frame to index frame", kClassArray, {9, 30}, 9, kBG, {{30, kStart, 0x00BB00}}},
        {"a string shares nothing", kClassString, {9, 11}, 9, kBoth, {{11, kStart, kStart}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32 ctl = p.New(c.cls);
        p.SetOwner(ctl, p.root);
        int32 changed = 0;
        for (int32 id : c.parts) {
            const int32 part = Cosm(ctl, id);
            if (id == c.changed) changed = part;
        }
        Colour(changed, 0xAA0000, 0x00BB00, c.flags);
        for (const Expect &e : c.expect) {
            SCOPED_TRACE(e.partID);
            const int32 part = FindPart(p.heap, ctl, e.partID, 0);
            ASSERT_NE(part, 0);
            EXPECT_EQ(Fore(part), e.fore);
            EXPECT_EQ(Back(part), e.back);
        }
    }
}

// A Boolean's button of several looks: the look two past the current one
// (its pressed look) takes the dark shades; a current look whose pressed
// look lies past the entries changes nothing, nor does a current look out
// of range.
TEST_F(ColorChgTest, ABooleansPressedLookTakesTheDarkShadesWhileInRange) {
    struct Case {
        const char *what;
        int16 current;
        int32 count;
        bool pressedChanges;
    } cases[] = {
        {"look 0 of 4: look 2", 0, 4, true},
        {"look 2 of 4: no look 4", 2, 4, false},
        {"current past the entries", 7, 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32 b = p.New(kClassBoolean);
        p.SetOwner(b, p.root);
        const int32 button =
            Cosm(b, kPartBoolImage, 0, kClassBigMultiCosmetic, kMultiCosmFramesAt + c.count * kBigFrameSize);
        ObjAt<MultiCosmRec>(p.heap, button)->count = int16(c.count);
        ObjAt<MultiCosmRec>(p.heap, button)->current = c.current;
        for (int32 i = 0; i < c.count; i++) {
            auto *f = ObjAt<BigMultiFrame>(p.heap, button + kMultiCosmFramesAt + i * kBigFrameSize);
            f->fore = int32(kStart);
            f->back = int32(kStart);
        }
        Colour(button, 0xFFFFFF, 0xFFFFFF, kBoth);
        const bool inRange = c.current >= 0 && c.current < c.count;
        for (int32 i = 0; i < c.count; i++) {
            SCOPED_TRACE(i);
            auto *f = ObjAt<BigMultiFrame>(p.heap, button + kMultiCosmFramesAt + i * kBigFrameSize);
            const bool own = inRange && i == c.current;
            const bool pressed = c.pressedChanges && i == c.current + 2;
            if (own) EXPECT_EQ(uint32(int32(f->fore)), 0xFFFFFFu);
            else if (pressed) {
                // The dark shade of white: darker, not white, not the start.
                EXPECT_NE(uint32(int32(f->fore)), 0xFFFFFFu);
                EXPECT_NE(uint32(int32(f->fore)), kStart);
            } else
                EXPECT_EQ(uint32(int32(f->fore)), kStart);
        }
        if (!inRange) EXPECT_EQ(Fore(button), kStart) << "the head keeps its colours";
    }
}

TEST_F(ColorChgTest, TankFillsOnlyForATankSlide) {
    const int32 slide = p.New(kClassSlide);
    p.SetOwner(slide, p.root);
    Cosm(slide, kPartThumb, 0);
    Cosm(slide, kPartFill, 0);
    int32 first = 5, second = 5;
    TankFills(p.heap, slide, &first, &second);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    TankFills(p.heap, slide, nullptr, nullptr);
}

}  // namespace
