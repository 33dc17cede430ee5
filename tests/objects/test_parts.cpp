// Tests of part lookup and visibility on small panels built in memory: the
// part-id-0 lookup of the topmost free part, the highest-index lookup,
// exact lookups, showing and hiding with their invalidations, and the
// hidden and slaved questions.
#include <vector>

#include "loader/heapload.h"
#include "objects/parts.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"

// Each test builds its own panel in memory, adds one numeric to it and hangs parts on that numeric
// in a chosen order, because the lookups depend on that order. The number returned when a part is
// created is what FindPart is expected to answer, with 0 for no match. Visibility is set through
// the parts' flags, and the last test reads the recorded rectangles from the shared list
// gInvalidRects.
QB_PLATFORM_TESTS(memory);

namespace {

TEST(FindPart, LooksUpByIdAndIndex) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    // These two lookups have to come before the first part is added, while the numeric still has
    // no list to search.
    EXPECT_EQ(FindPart(p.heap, num, kPartLabel, 0), 0) << "no parts list";
    EXPECT_EQ(FindPart(p.heap, num, kPartNone, 0), 0);
    const int32 label = p.Part(num, kClassLabel, kPartLabel);
    const int32 thumbA = p.Part(num, kClassCosmetic, kPartThumb, 0);
    // Two thumbs share index 2, so a search by index or for the highest index must settle on the
    // earlier one, while the id 0 lookup must settle on the later one.
    const int32 thumbB = p.Part(num, kClassCosmetic, kPartThumb, 2);
    const int32 thumbC = p.Part(num, kClassCosmetic, kPartThumb, 2);
    // This part and the next are added after the last thumb, so an id 0 lookup that failed to pass
    // over them would answer one of them instead of thumbC.
    const int32 skipped = p.Part(num, kClassCosmetic, kPartUnlisted);
    const int32 slaved = p.Part(num, kClassCosmetic, kPartNumText, 0, kPartLabel);

    struct Case {
        const char *what;
        int32 partID, index, expected;
    } cases[] = {
        {"the first of the id and index", kPartThumb, 2, thumbB},
        {"index 0", kPartThumb, 0, thumbA},
        {"no such index", kPartThumb, 1, 0},
        {"no such id", kPartScale, 0, 0},
        {"highest index: the first of the greatest", kPartThumb, kPartOrdHighest, thumbB},
        {"highest index of an id no part has", kPartScale, kPartOrdHighest, 0},
        {"id 0 skips slaved parts and part 66", kPartNone, 0, thumbC},
        {"the label", kPartLabel, 0, label},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindPart(p.heap, num, c.partID, c.index), c.expected);
    }
    (void)skipped;
    (void)slaved;
}

TEST(FindPart, IdZeroFindsNothingAmongSlavedAndUnlistedParts) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    p.Part(num, kClassCosmetic, kPartUnlisted);
    p.Part(num, kClassCosmetic, kPartNumText, 0, kPartLabel);
    EXPECT_EQ(FindPart(p.heap, num, kPartNone, 0), 0);
}

TEST(PartVisibility, HiddenAndSlaved) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    EXPECT_EQ(IsHidden(p.heap, num, kPartLabel), 1) << "no parts list";
    EXPECT_EQ(IsSlavedTo(p.heap, num, kPartLabel), 0);
    const int32 a = p.Part(num, kClassCosmetic, kPartThumb, 0);
    // The part's own id and its master differ, which shows that IsSlavedTo matches the master: it
    // answers 1 for the scale and 0 for the thumb.
    const int32 b = p.Part(num, kClassCosmetic, kPartThumb, 1, kPartScale);
    p.SetFlags(a, kFPObjHidden);
    p.SetFlags(b, kFPObjHidden);
    EXPECT_EQ(IsHidden(p.heap, num, kPartThumb), 1) << "every part of the id hidden";
    EXPECT_EQ(IsHidden(p.heap, num, kPartLabel), 1) << "an id no part has";
    // One visible thumb is enough for the id to count as not hidden, although the other stays
    // hidden.
    p.SetFlags(b, 0);
    EXPECT_EQ(IsHidden(p.heap, num, kPartThumb), 0);
    EXPECT_EQ(IsSlavedTo(p.heap, num, kPartScale), 1);
    EXPECT_EQ(IsSlavedTo(p.heap, num, kPartThumb), 0);
    EXPECT_EQ(IsSlavedTo(p.heap, num, kPartNone), 0) << "free parts have master 0";
}

TEST(PartVisibility, PartIdsOfTheGenericCode) {
    for (int32 id : {0, 9, 66, 83, 8001, 8015}) EXPECT_TRUE(PartIDValid(id)) << id;
    // The ids sit just outside the accepted ranges: 84 follows 83, and 8000 and 8016 enclose 8001
    // to 8015.
    for (int32 id : {-1, 84, 8000, 8016, 0x7fff}) EXPECT_FALSE(PartIDValid(id)) << id;
}

}  // namespace

namespace {

TEST(PartVisibility, ShowAndHideInvalidateWhatChanges) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    EXPECT_EQ(ShowHidePart(p.heap, num, kPartLabel, 1), 0) << "no parts list";
    const int32 a = p.Part(num, kClassLabel, kPartLabel, 0);
    const int32 text = p.Part(num, kClassCosmetic, kPartNumText);
    const int32 b = p.Part(num, kClassLabel, kPartLabel, 1);
    // The extra solid bit shows that showing and hiding change the hidden bit alone.
    p.SetFlags(b, kFPObjHidden | kFPObjSolid);
    p.SetBounds(a, 1, 1, 5, 5);
    p.SetBounds(b, 10, 10, 20, 20);
    RecordInvalidations record(p);
    EXPECT_EQ(ShowHidePart(p.heap, num, kPartNumText, 1), 0) << "already visible";
    EXPECT_TRUE(gInvalidRects.empty());
    EXPECT_EQ(ShowHidePart(p.heap, num, kPartLabel, 1), 1);
    // Only the second label was hidden, so the one already visible adds no rectangle.
    EXPECT_EQ(gInvalidRects, std::vector<Rect>{p.Bounds(b)}) << "shown, then invalidated";
    EXPECT_EQ(p.Flags(b), kFPObjSolid);
    // Emptied so that the next comparison sees only what hiding records, in the order of the
    // parts.
    gInvalidRects.clear();
    EXPECT_EQ(ShowHidePart(p.heap, num, kPartLabel, 0), 1);
    EXPECT_EQ(gInvalidRects, (std::vector<Rect>{p.Bounds(a), p.Bounds(b)})) << "invalidated, then hidden";
    EXPECT_EQ(p.Flags(a), kFPObjHidden);
    EXPECT_EQ(p.Flags(b), kFPObjHidden | kFPObjSolid);
    EXPECT_EQ(p.Flags(text), 0u);
    EXPECT_EQ(IsHidden(p.heap, num, kPartLabel), 1);
}

}  // namespace
