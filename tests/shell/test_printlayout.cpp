// Tests of the panel print layout: where the header band and the panel land
// on the strip of pages, and which pages are printed, for a Letter page
// (imageable 540 x 720 points).
#include <vector>

#include "graphics/psdraw.h"
#include "objects/dispatch.h"
#include "shell/print.h"
#include "shell/printlayout.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

// Checks the arithmetic that places a header band and a panel on a grid of pages laid edge to
// edge, and the list of pages this yields. Lay writes the flags into a validated record, begins a
// layout and builds the print list in a heap; the tests then read the placed parts from the heap
// and the pages from the shared gPrintLayout and gNPages. The page list outlives a single layout,
// so PrintLayoutEnd must come between independent cases.
QB_PLATFORM_TESTS(complete);

// Needed by the vector comparison of page lists as well as by the single rectangle checks.
inline bool operator==(const Rect32 &a, const Rect32 &b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

inline std::ostream &operator<<(std::ostream &os, const Rect32 &r) {
    return os << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}

namespace {

// A validated Letter portrait record with the flags, and a print heap.
class PrintLayoutTest : public ::testing::Test {
protected:
    UHandle fRecord = nullptr;
    ObjHeap fHeap = nullptr;
    PrinterSettings fSettings = *PSettings();

    void SetUp() override {
        gPError = mgNoErr;
        // Orientation and printable rectangle are fixed before the record is validated, so the
        // expected numbers do not depend on the settings in force.
        PSettings()->orientation = 0;
        PSettings()->printable = PPrintableRect(0, 0);
        fRecord = AZNewHClr(kPrintRecordSize);
        ASSERT_EQ(PValidate(fRecord), 1);
        ASSERT_EQ(AllocPrintHeap(&fHeap), mgNoErr);
    }
    void TearDown() override {
        // Ends the layout while its heap and record still exist; the state is then reset so that
        // panelOnly and the page list do not reach the next test.
        PrintLayoutEnd();
        ReleasePrintHeap(fHeap);
        AZDisposeHandle(fRecord);
        *PSettings() = fSettings;
        gPrintLayout = PrintLayoutState{};
    }
    const PrPartRec &Part(int32 n) { return ObjAtRoot()->parts[n]; }
    const PrVIPartListRec *ObjAtRoot() {
        // The root is an offset from the start of the heap's block, so the pointer is worked out
        // afresh at each call and not kept across layouts.
        return reinterpret_cast<const PrVIPartListRec *>(reinterpret_cast<uint8 *>(*fHeap) + (*fHeap)->root);
    }
    static Rect32 Placement(const PrPartRec &p) { return Rect32{p.top, p.left, p.bottom, p.right}; }
    // The steps are ordered: the options go into the record before the layout begins, and
    // panelOnly is set between begin and build so that the build sees it.
    void Lay(const Rect &panel, uint32 flags, bool panelOnly = false) {
        reinterpret_cast<PrintRecord *>(*fRecord)->options = flags;
        PrintLayoutBegin(fRecord);
        gPrintLayout.panelOnly = panelOnly;
        PrintLayoutBuild(fHeap, panel, flags);
    }
};

constexpr uint32 kPanel = kPrintFrontPanel, kHeader = kPrintHeaderBand;

// Vertically, the part of the panel left over after whole 720-point pages must fit with the
// 32-point header. For 1080 the remainder is 360, and 392 fits, so the panel starts at 32. For
// 700, 732 does not fit, so header and panel start at 720 and the first row is not printed. For
// 2160 the remainder is 0, so it stays at 32, but its end at 2192 passes 2160 and needs a fourth
// row.
TEST_F(PrintLayoutTest, PaginationTable) {
    const struct {
        const char *name;
        // Only the size counts: the panel at {10, 10} is placed from the page's own origin.
        Rect panel;
        uint32 flags;
        bool panelOnly;
        // The 20-point indent follows the same remainder rule across 540-point columns. 600 leaves
        // 60, and 80 fits, so left is 20; 1070 leaves 530, and 550 does not, so left is 0.
        Rect32 header, placed;
        // Scaled to fit, 2160 points go into the 688 below the header: 688 / 2160 * 0.99 is about
        // 0.3153. The height becomes 681 and the width 94, fractions dropped, giving bottom 713
        // and right 114.
        float32 scale;
        // Pages in strip coordinates: the second column starts at left 540, the second row at top
        // 720.
        std::vector<Rect32> pages;
    } cases[] = {
        {"a small panel under the header band, indented",
         {0, 0, 400, 300}, kPanel | kHeader, false, {0, 0, 32, 540}, {32, 20, 432, 320}, 1.0f,
         {{0, 0, 720, 540}}},
        {"1.5 pages tall fits below the header",
         {0, 0, 1080, 300}, kPanel | kHeader, false, {0, 0, 32, 540}, {32, 20, 1112, 320}, 1.0f,
         {{0, 0, 720, 540}, {720, 0, 1440, 540}}},
        {"700 points tall moves to the second page row, the header with it",
         {0, 0, 700, 300}, kPanel | kHeader, false, {720, 0, 752, 540}, {752, 20, 1452, 320}, 1.0f,
         {{720, 0, 1440, 540}, {1440, 0, 2160, 540}}},
        {"600 wide spans two columns and is indented",
         {0, 0, 100, 600}, kPanel, false, {0, 0, 0, 0}, {0, 20, 100, 620}, 1.0f,
         {{0, 0, 720, 540}, {0, 540, 720, 1080}}},
        {"1070 wide is not indented",
         {0, 0, 100, 1070}, kPanel, false, {0, 0, 0, 0}, {0, 0, 100, 1070}, 1.0f,
         {{0, 0, 720, 540}, {0, 540, 720, 1080}}},
        {"panel-only printouts drop the header band",
         {10, 10, 110, 110}, kPanel | kHeader, true, {0, 0, 0, 0}, {0, 20, 100, 120}, 1.0f,
         {{0, 0, 720, 540}}},
        {"the second page row first",
         {0, 0, 100, 100}, kPanel | kPrintSecondPageRow, false, {0, 0, 0, 0}, {720, 20, 820, 120}, 1.0f,
         {{720, 0, 1440, 540}}},
        {"a frame adds 5 points all round",
         {0, 0, 100, 100}, kPanel | kPrintFramePanel, false, {0, 0, 0, 0}, {0, 20, 110, 130}, 1.0f,
         {{0, 0, 720, 540}}},
        {"three pages tall scaled onto one below the header",
         {0, 0, 2160, 300}, kPanel | kHeader | kPrintScaleToFit, false, {0, 0, 32, 540},
         {32, 20, 713, 114}, float32((720.0 - 32) / 2160 * 0.99), {{0, 0, 720, 540}}},
        {"three pages tall unscaled prints on four page rows",
         {0, 0, 2160, 300}, kPanel | kHeader, false, {0, 0, 32, 540}, {32, 20, 2192, 320}, 1.0f,
         {{0, 0, 720, 540}, {720, 0, 1440, 540}, {1440, 0, 2160, 540}, {2160, 0, 2880, 540}}},
        {"no front panel flag: nothing",
         {0, 0, 100, 100}, kHeader, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 1.0f, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the page list of the case before, which the next layout would otherwise keep.
        PrintLayoutEnd();
        Lay(c.panel, c.flags, c.panelOnly);
        // Without the panel flag only the empty page list is checked; that row's rectangles and
        // scale are not compared.
        if (c.flags & kPanel) {
            EXPECT_EQ(Placement(Part(0)), c.header);
            EXPECT_EQ(Placement(Part(1)), c.placed);
            EXPECT_FLOAT_EQ(float32(Part(1).scale), c.scale);
        }
        EXPECT_EQ(gPrintLayout.pages, c.pages);
        EXPECT_EQ(gNPages, int32(c.pages.size()));
    }
}

// The page list is made by the first layout of a printout only.
TEST_F(PrintLayoutTest, PageListIsKeptForThePrintout) {
    Lay(Rect{0, 0, 100, 100}, kPanel);
    ASSERT_EQ(gNPages, 1);
    // Lay begins a layout again, yet the count stays 1: only PrintLayoutEnd lets the list be
    // remade. 2000 points then take 3 rows of 720.
    Lay(Rect{0, 0, 2000, 100}, kPanel);
    EXPECT_EQ(gNPages, 1);
    PrintLayoutEnd();
    Lay(Rect{0, 0, 2000, 100}, kPanel);
    EXPECT_EQ(gNPages, 3);
}

// The print list's methods are the class's, reached by dispatch.
TEST_F(PrintLayoutTest, MethodsAreRegisteredWithTheClass) {
    ShellInstallPrintLayout();
    reinterpret_cast<PrintRecord *>(*fRecord)->options = kPanel;
    PrintLayoutBegin(fRecord);
    // Puts the print list in the heap, giving the dispatched calls below a root object to work on.
    PrintLayoutBuild(fHeap, Rect{0, 0, 800, 100}, kPanel);
    EXPECT_EQ(oPrDFLayout(fHeap, (*fHeap)->root, nullptr, nullptr, nullptr), 0);
    // 800 is one page of 720 plus 80, so the panel stays at top 0 and gets the 20-point indent.
    EXPECT_EQ(Placement(Part(1)), (Rect32{0, 20, 800, 120})) << "its remainder of 80 points fits";
    int32 page = 1;
    EXPECT_EQ(oPrBuildPage(fHeap, (*fHeap)->root, &page), 0) << "no panel: no picture";
    EXPECT_EQ(int32(Part(1).image), 0);
}

}  // namespace
