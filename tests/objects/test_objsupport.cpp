// Tests of the object support routines: trimming, the shared timer on the
// stepped clock, cursors loaded as images, the kinds' name lists and
// printable names (every object gets one), built-in image numbers, the
// has-data message, referenced VIs and the re-sizing of aggregates.
#include <functional>

#include "exec/exechooks.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "loader/heapload.h"
#include "exec/callchain.h"
#include "objects/cosmimage.h"
#include "objects/dispatch.h"
#include "objects/objservices.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "platform/qbtime.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"

QB_PLATFORM_TESTS(files);

namespace {

std::string Str(ConstPStr s) { return std::string(reinterpret_cast<const char *>(s + 1), s[0]); }
void SetPStr(PStr s, const std::string &text) {
    s[0] = uint8(text.size());
    memcpy(s + 1, text.data(), text.size());
}

TEST(ObjNames, TrimBlanks) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"", ""}, {" \t\r\n\f\b", ""}, {"  Level ", "Level"}, {"\tA b\n", "A b"}, {"x", "x"},
    };
    for (const auto &c : cases) {
        uint8 s[256];
        SetPStr(s, c.in);
        TrimBlanks(s);
        EXPECT_EQ(Str(s), c.out) << '"' << c.in << '"';
    }
}

// ---- The timer on a stepped clock ----

uint32 gNow = 1000;
uint32 SteppedClock() { return gNow; }

TEST(ObjTiming, EnoughTimeElapsedAtMostOncePerInterval) {
    ScopedHooks<MilliSecsSource> clock(SetMilliSecsSource, SetMilliSecsSource, SteppedClock);
    gNow = 1000;
    EXPECT_EQ(EnoughTimeElapsed(1000, 100), 0) << "the start replaces the remembered time";
    const struct {
        uint32 now;
        int32 elapsed;
    } steps[] = {{1050, 0}, {1100, 0}, {1101, 1}, {1150, 0}, {1201, 0}, {1202, 1}, {1202, 0}};
    for (const auto &s : steps) {
        gNow = s.now;
        EXPECT_EQ(EnoughTimeElapsed(0, 100), s.elapsed) << s.now;
    }
    gNow = 0xFFFFFFF0u;
    EXPECT_EQ(EnoughTimeElapsed(gNow, 100), 0);
    gNow = 0x60;  // across the wrap: 0x70 ms later
    EXPECT_EQ(EnoughTimeElapsed(0, 100), 1);
}

// ---- Cursors ----

// The window the cursors go to, as drawing's window hooks see it: the
// cursor it shows, and every cursor stored in it.
int32 gShown = 0;
std::vector<int32> gCursorsSet;
DWindowHooks CursorWindowHooks() {
    DWindowHooks h{};
    h.cursor = [](WindHandle) { return gShown; };
    h.setCursor = [](WindHandle, int32 cursor) {
        gShown = cursor;
        gCursorsSet.push_back(cursor);
    };
    return h;
}

// The support tests' resource file, also standing for the application's.
RsrcFileRefnum gSupportFile = kNoRsrcFile;
struct SupportFile {
    EngineHooks saved;
    SupportFile() {
        PathGuard path(std::string(QB_NAMES_RSRC));
        EXPECT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gSupportFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks = {};
        hooks.appResFile = [] { return uint32(gSupportFile); };
        saved = EngineSetHooks(hooks);
        IInit(350);
    }
    ~SupportFile() {
        IFinish();
        EngineRestoreHooks(saved);
        EXPECT_EQ(RCloseFile(gSupportFile), mgNoErr);
    }
};

TEST(ObjCursors, LoadedOnceFromTheirResourcesAndShown) {
    SupportFile file;
    ScopedHooks<DWindowHooks> cursors(DSetWindowHooks, DRestoreWindowHooks, CursorWindowHooks());
    // The cursors loaded here go with the support file's images.
    AtScopeEnd forgetCursors([] { memset(gCursorTable, 0, sizeof gCursorTable); });
    memset(gCursorTable, 0, sizeof gCursorTable);
    gShown = 0;
    gCursorsSet.clear();
    WindRec *record = nullptr;
    UHandle window = reinterpret_cast<UHandle>(&record);

    EXPECT_EQ(PreloadQBCursor(4), mgErrRsrcNotFound) << "cursor 4 is resource 24, which is missing";
    SetQBCursor(4, window);
    EXPECT_TRUE(gCursorsSet.empty()) << "a cursor that fails to load changes nothing";
    SetQBCursor(3, window);
    const int32 cursor3 = gCursorTable[3];
    ASSERT_NE(cursor3, 0);
    EXPECT_EQ(IGetType(cursor3), kImageCursor);
    SetQBCursor(-1, window);
    SetQBCursor(3, window);
    EXPECT_EQ(gCursorTable[3], cursor3) << "loaded once";
    SetQBCursor(3, window);  // shown already: nothing to do
    EXPECT_NE(AssertionsOf([&] { SetQBCursor(67, window); }), "") << "67 is no image";
    EXPECT_EQ(PreloadQBCursor(66), mgNoErr);
    EXPECT_EQ(IGetType(gCursorTable[66]), kImageCursor);
    EXPECT_EQ(PreloadQBCursor(67), mgErrArg);
    const std::vector<int32> set = {cursor3, -1, cursor3};
    EXPECT_EQ(gCursorsSet, set);
}

// ---- Names ----

TEST(ObjNames, KindListsAndPrintableNames) {
    PanelBuild p;
    const int32 table = p.New(kClassTable);
    const int32 graph = p.New(kClassGraph);
    const int32 num = p.New(kClassNumeric);
    const int32 ring = p.New(kClassRing);
    EXPECT_EQ(GetObjResID(p.heap, table), 3301);
    EXPECT_EQ(GetObjResID(p.heap, num), 0);
    EXPECT_EQ(GetObjResID(p.heap, ring), 0) << "a ring without an enumeration type";
    const struct {
        int16 kind;
        int32 list;
    } graphs[] = {{0, 3500}, {-4, 3504}, {2, 3504}, {3, 3510}, {4, 3510}, {5, 3501},
                  {103, 3501}, {104, 3509}, {106, 3509}, {107, 3500}, {300, 3500}};
    for (const auto &g : graphs) {
        p.SetHalf(graph, kGraphKindAt, g.kind);
        EXPECT_EQ(GetObjResID(p.heap, graph), g.list) << g.kind;
    }
    // No name list is among the resources here: every object is named by
    // its class, tables and graphs included.
    uint8 name[256];
    const struct {
        int32 object;
        const char *name;
    } names[] = {{table, "Table"}, {graph, "Graph/Chart"}, {num, "Numeric"}, {p.root, "Front Panel"}};
    for (const auto &n : names) {
        PrintableName(p.heap, n.object, name);
        EXPECT_EQ(Str(name), n.name);
    }
}

// With the name lists in the application resource file: a kind's own name
// first; an empty one, or none, gives the class-index list's name; an empty
// entry there gives the class's registry name.
TEST(ObjNames, PrintableNamesFromTheNameLists) {
    SupportFile file;
    PanelBuild p;
    const int32 graph = p.New(kClassGraph), table = p.New(kClassTable), num = p.New(kClassNumeric),
                boolean = p.New(kClassBoolean), cosm = p.New(kClassCosmetic);
    p.SetHalf(graph, kGraphKindAt, 200);
    const struct {
        int32 object;
        const char *name;
    } names[] = {{graph, "Waveform Chart"}, {table, "Table Control"}, {num, "Digital Numeric"},
                 {boolean, "Boolean"}, {cosm, "Cosmetic"}, {p.root, "Front Panel"}};
    uint8 name[256];
    for (const auto &n : names) {
        PrintableName(p.heap, n.object, name);
        EXPECT_EQ(Str(name), n.name);
    }
}

// ---- Built-in images ----

// A built-in graphic whose refcon says whether it holds data.
int32 HasDataPicc(int32 message, uintptr_t *storage, PiccParams *p) {
    if (message == kPiccHasData) p->result = int32(storage[0]);
    return 0;
}

// A table of count new built-in graphics without data, their ids in order.
UHandle ImageTable(int32 count) {
    UHandle h = AZNewHandle(4 * count);
    for (int32 i = 0; i < count; i++) {
        ImageID id = 0;
        EXPECT_EQ(ICreatePicc(HasDataPicc, 0, &id), mgNoErr);
        reinterpret_cast<int32 *>(*h)[i] = id;
    }
    return h;
}

TEST(ObjBuiltInImages, NumbersAndReferences) {
    EXPECT_EQ(GetBuiltInImage(0), 0);
    EXPECT_EQ(GetBuiltInImage(20), int32(uint32(-20) << 16)) << "no image before the tables exist";
    EXPECT_EQ(IndexFPImagesTable(383), 0);

    // Made in order after a fresh start: panel graphics are images 1-375,
    // glyphs 376-469, icons 470-498.
    IInit(350);
    AtScopeEnd finish([] {
        IFinish();
        for (UHandle *t : {&gFPPICCTable, &gFPGlyphTable, &gFPIconTable}) {
            AZDisposeHandle(*t);
            *t = nullptr;
        }
    });
    gFPPICCTable = ImageTable(375);
    gFPGlyphTable = ImageTable(94);
    gFPIconTable = ImageTable(29);

    EXPECT_EQ(IndexFPImagesTable(9), 1);
    EXPECT_EQ(IndexFPImagesTable(383), 375) << "the last panel graphic";
    EXPECT_EQ(IndexFPImagesTable(2004), 380);
    EXPECT_EQ(IndexFPImagesTable(7028), 498);
    // A number that names no built-in image gives no reference at all.
    const struct {
        int32 n, image, adjusted;
    } cases[] = {
        {5, 380, 2004},     // numbers below 9 are glyphs
        {383, 375, 383},
        {9, 1, 9},
        {2093, 469, 2093},
        {7000, 470, 7000},
        {1500, 0, 0},       // moved to 8500, beyond the icons
        {500, 0, 0},
        {-3, 0, 0},         // glyph 1996 does not exist
    };
    for (const auto &c : cases) {
        int32 ref = 0;
        const std::string reports = AssertionsOf([&] { ref = GetBuiltInImage(c.n); });
        EXPECT_EQ(reports.find("Failure"), std::string::npos) << "numbers from a panel never assert: " << c.n;
        EXPECT_EQ(ref, int32(uint32(c.image) | (uint32(-c.adjusted) << 16))) << c.n;
    }
    // A graphic that holds data is copied; one without data, or an image
    // that is no picture callback, is used as it is.
    ImageID withData = 0, without = 0, window = 0;
    ASSERT_EQ(ICreatePicc(HasDataPicc, 1, &withData), mgNoErr);
    ASSERT_EQ(ICreatePicc(HasDataPicc, 0, &without), mgNoErr);
    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    reinterpret_cast<int32 *>(*gFPPICCTable)[1] = withData;
    reinterpret_cast<int32 *>(*gFPPICCTable)[2] = without;
    reinterpret_cast<int32 *>(*gFPPICCTable)[3] = window;
    const int32 copy = GetBuiltInImage(10) & 0xFFFF;
    EXPECT_NE(copy, withData);
    EXPECT_EQ(IGetType(copy), kImagePicc);
    EXPECT_EQ(GetBuiltInImage(11) & 0xFFFF, without);
    EXPECT_EQ(GetBuiltInImage(12) & 0xFFFF, window);
    EXPECT_EQ(InternalImageHasData(withData, 5), 1);
    EXPECT_EQ(InternalImageHasData(without, 5), 0);
    EXPECT_EQ(InternalImageHasData(0, 5), 0);
    EXPECT_TRUE(AssertionsOf([] { EXPECT_EQ(IndexFPImagesTable(500), 0); }).find("Failure") != std::string::npos)
        << "a program's own bad number is a broken invariant";
}

// A start-up's permanent allocations, as the program registers them: no
// cursor of an earlier start-up stays in the cursor table, the custom image
// table is there, and the message table has an entry for every class.
TEST(ObjCursors, AStartUpLeavesNoCursorLoaded) {
    AtScopeEnd forgetCursors([] { memset(gCursorTable, 0, sizeof gCursorTable); });
    gCursorTable[3] = 1234;
    gCursorTable[kQBCursorCount - 1] = 99;
    EngineHooks perm{};
    perm.appPermAlloc = ObjPermAlloc;
    ScopedHooks<EngineHooks> engine(EngineSetHooks, EngineRestoreHooks, perm);
    AppAZPermAlloc();
    for (int32 n = 0; n < kQBCursorCount; n++) EXPECT_EQ(gCursorTable[n], 0) << n;
    EXPECT_NE(gCustomPicts, nullptr);
    EXPECT_EQ(ObjMsgCount(), kNumDPClasses);
}

// ---- Referenced VIs ----

TEST(ObjReferencedVI, ResolvedAndUnresolved) {
    PanelBuild p;
    const int32 td = p.New(kClassTypeDef);
    UHandle vi = AZNewHandle(4);
    p.SetFlags(td, kTypeDefUnresolved);
    EXPECT_EQ(GetReferencedVI(p.heap, td), nullptr);
    SetReferencedVI(p.heap, td, vi);
    EXPECT_EQ(GetReferencedVI(p.heap, td), vi);
    EXPECT_EQ(p.Flags(td) & kTypeDefUnresolved, 0u);
    SetReferencedVI(p.heap, td, nullptr);
    EXPECT_EQ(GetReferencedVI(p.heap, td), nullptr);
    EXPECT_NE(p.Flags(td) & kTypeDefUnresolved, 0u);
    const int32 num = p.New(kClassNumeric);
    EXPECT_NE(AssertionsOf([&] { EXPECT_EQ(GetReferencedVI(p.heap, num), nullptr); }).find("Failure"),
              std::string::npos);

    // Sites named by a file: only a live Type Definition takes the VI, and
    // only one is what the linker may set the flags of.
    const int32 end = (*p.heap)->lastByte + 1;
    for (int32 site : {num, td + 4, end - 4, int32(kObjHeapHdrSize), 0, -1}) {
        SCOPED_TRACE(site);
        const std::string reports = AssertionsOf([&] { SetReferencedVISite(p.heap, site, vi); });
        EXPECT_EQ(reports.find("Failure"), std::string::npos);
        EXPECT_EQ(GetReferencedVI(p.heap, td), nullptr);
        EXPECT_FALSE(TypeDefAtSite(p.heap, site));
    }
    EXPECT_TRUE(TypeDefAtSite(p.heap, td));
    SetReferencedVISite(p.heap, td, vi);
    EXPECT_EQ(GetReferencedVI(p.heap, td), vi);
    AZDisposeHandle(vi);
}

}  // namespace

namespace {

// ---- Aggregate geometry ----

// An aggregate with its frame and, 2 pixels inside on the top and 3 on the
// left, its content area, which stretches with the frame.
struct Aggregate {
    PanelBuild p;
    int32 object, frame, content;
    explicit Aggregate(DpID id) {
        object = p.New(id);
        frame = p.Part(object, kClassCosmetic, kPartFrame);
        content = p.Part(object, kClassCosmetic, kPartContent, 0, kPartFrame);
        ObjAt(p.heap, content)->attachment = 0xf0;
        SetFrame(100, 100, 200, 200);
    }
    // The frame's bounds, with the content area inside as a layout keeps it.
    void SetFrame(int32 top, int32 left, int32 bottom, int32 right) {
        p.SetBounds(frame, top, left, bottom, right);
        p.SetBounds(content, top + 2, left + 3, bottom - 2, right - 3);
    }
};

TEST(ObjGeometry, RefnumAroundItsInnerDisplay) {
    Aggregate r(kClassRefNum);
    EXPECT_EQ(SizeRefNumToDDO(r.p.heap, r.object), 0) << "no inner display";
    const int32 inner = r.p.New(kClassString);
    r.p.SetOwner(inner, r.object);
    ObjAt<RefNumRec>(r.p.heap, r.object)->inner = inner;
    r.p.SetBounds(inner, 102, 103, 198, 197);
    RecordInvalidations invalid(r.p);
    const Rect frame = r.p.Bounds(r.frame), content = r.p.Bounds(r.content);
    EXPECT_EQ(SizeRefNumToDDO(r.p.heap, r.object), 0) << "it fills the content area";
    EXPECT_EQ(r.p.Bounds(r.frame), frame);
    EXPECT_EQ(r.p.Bounds(r.content), content);
    EXPECT_EQ(gInvalidRects, std::vector<Rect>{content}) << "only its data invalidated";
    gInvalidRects.clear();
    r.p.SetBounds(inner, 110, 110, 130, 150);
    EXPECT_EQ(SizeRefNumToDDO(r.p.heap, r.object), 1);
    const Rect newFrame{105, 105, 135, 155}, newContent{107, 108, 133, 152};
    EXPECT_EQ(r.p.Bounds(r.frame), newFrame) << "5 pixels around the inner display";
    EXPECT_EQ(r.p.Bounds(r.content), newContent) << "the content area follows its frame";
    EXPECT_EQ(r.p.Bounds(r.object), newFrame) << "laid out around its frame";
    // After the re-size the parts carry the moved flag: invalidated with 4
    // pixels more to the right and below.
    EXPECT_EQ(gInvalidRects, (std::vector<Rect>{frame, content, {105, 105, 139, 159}, {107, 108, 137, 156}}))
        << "invalidated before and after";
}

TEST(ObjGeometry, ClusterShrinkWrapsOnlyWhereItsFlagsAllow) {
    Aggregate c(kClassCluster);
    EXPECT_EQ(ShrinkWrapCluster(c.p.heap, c.object, 4), 0) << "no object list";
    const int32 a = c.p.New(kClassNumeric), b = c.p.New(kClassBoolean), hidden = c.p.New(kClassString);
    c.p.SetBounds(a, 120, 130, 140, 150);
    c.p.SetBounds(b, 150, 110, 160, 120);
    c.p.SetBounds(hidden, 0, 0, 300, 300);
    c.p.SetFlags(hidden, kFPObjHidden);
    ObjAt<ClusterRec>(c.p.heap, c.object)->objects = c.p.List({a, b, hidden});
    RecordInvalidations invalid(c.p);
    EXPECT_EQ(ShrinkWrapCluster(c.p.heap, c.object, 4), 0) << "without its flags the frame never changes";
    EXPECT_EQ(c.p.Bounds(c.frame), (Rect{100, 100, 200, 200}));
    EXPECT_TRUE(gInvalidRects.empty());
    // Width and height: the visible elements' union (120,110)-(160,150),
    // grown by the margin and by the content area's offsets (3, 2).
    c.p.SetFlags(c.object, 0x200000 | 0x400000);
    EXPECT_EQ(ShrinkWrapCluster(c.p.heap, c.object, 4), 1);
    EXPECT_EQ(gInvalidRects.size(), 4u) << "its frame and content area, before and after";
    const Rect wrapped{120 - 4 - 2, 110 - 4 - 3, 160 + 4 + 2, 150 + 4 + 3};
    EXPECT_EQ(c.p.Bounds(c.frame), wrapped);
    EXPECT_EQ(c.p.Bounds(c.object), wrapped);
    EXPECT_EQ(ShrinkWrapCluster(c.p.heap, c.object, 4), 0) << "a second wrap finds nothing to change";
    c.p.SetFlags(c.object, 0x200000);
    c.SetFrame(0, 110 - 4 - 3, 500, 150 + 4 + 3);
    EXPECT_EQ(ShrinkWrapCluster(c.p.heap, c.object, 4), 0) << "only the width may change: the height is kept";
    EXPECT_EQ(c.p.Bounds(c.frame), (Rect{0, 110 - 4 - 3, 500, 150 + 4 + 3}));
}

TEST(ObjGeometry, ArrayAroundItsGridOfCells) {
    Aggregate a(kClassArray);
    const int32 element = a.p.New(kClassNumeric);
    a.p.SetOwner(element, a.object);
    ObjAt<ArrayRec>(a.p.heap, a.object)->element = element;
    // Cells of 20 x 30, the element display in row 1, column 2; rows 0..3
    // and columns 0..4 visible, so the grid is 80 x 150 from (100, 50).
    a.p.SetBounds(element, 120, 110, 140, 140);
    ArrayRec *rec = ObjAt<ArrayRec>(a.p.heap, a.object);
    rec->lastRow = 3;
    rec->lastColumn = 4;
    rec->row = 1;
    rec->column = 2;
    a.SetFrame(100 - 2, 50 - 3, 180 + 2, 200 + 3);
    RecordInvalidations invalid(a.p);
    EXPECT_EQ(SizeArrayToDDO(a.p.heap, a.object), 0) << "the frame fits the grid already";
    EXPECT_EQ(a.p.Bounds(a.frame), (Rect{100 - 2, 50 - 3, 180 + 2, 200 + 3}));
    // With cells one pixel larger on every side: 22 x 32 from (97, 45).
    a.p.SetFlags(a.object, 0x40000);
    a.SetFrame(97 - 2, 45 - 3, 97 + 4 * 22 + 2, 45 + 5 * 32 + 3);
    EXPECT_EQ(SizeArrayToDDO(a.p.heap, a.object), 0);
    ObjAt<ArrayRec>(a.p.heap, a.object)->lastRow = 4;
    EXPECT_EQ(SizeArrayToDDO(a.p.heap, a.object), 1) << "one more row";
    const Rect grid{97 - 2, 45 - 3, 97 + 5 * 22 + 2, 45 + 5 * 32 + 3};
    EXPECT_EQ(a.p.Bounds(a.frame), grid);
    EXPECT_EQ(a.p.Bounds(a.object), grid);
    EXPECT_EQ(gInvalidRects.size(), 4u) << "its frame and content area, before and after";
}

}  // namespace

namespace {

// ---- Data and display ----

int32 gInstalledDuringCall = -1;
int32 RecordInstalled(ObjHeap heap, int32) {
    gInstalledDuringCall = ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->installedTextObj;
    return 0x20000;
}

TEST(ObjDisplay, UpdateSNumRewritesTheTextEvenWhileItIsEdited) {
    PanelBuild p;
    const int32 num = p.New(kClassNumeric);
    const double value = 2.5;
    EXPECT_EQ(UpdateSNum(p.heap, num, &value, nullptr), 0) << "no text display";
    const int32 text = p.Part(num, kClassLabel, kPartNumText);
    p.RootExt()->installedTextObj = text;
    EXPECT_EQ(UpdateSNum(p.heap, num, nullptr, nullptr), 0) << "no new value";
    // The numeric's display method is not built: its slot's filler answers.
    {
        ReserveErrorMethod(RecordInstalled);
        AtScopeEnd release(ReleaseErrorMethod);
        EXPECT_EQ(UpdateSNum(p.heap, num, &value, nullptr), 0x20000);
    }
    EXPECT_EQ(gInstalledDuringCall, 0);
    EXPECT_EQ(int32(p.RootExt()->installedTextObj), text);
}

}  // namespace
