// Objects made from panel scripts: numerics' representations and types,
// labels' fonts and text modes by where their record comes from, the
// Boolean's centring and default button, new objects placed at a point,
// adoption by the panel root (labels in front, controllers in the element
// list, groupers with nested controls, hidden objects on dialogs), the
// direction of controls, whole scripts with their element order and hot
// keys, and malformed scripts and short memory leaving the panel as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/adopt.h"
#include "controls/operate.h"
#include "controls/setdir.h"
#include "objects/dataptr.h"
#include "exec/exechooks.h"
#include "objects/bounds.h"
#include "objects/objmenu.h"
#include "objects/uicontext.h"
#include "windows/listmenu.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "types/tdtable.h"
#include "windows/fontstash.h"
#include "windows/textruns.h"
#include "tests/controls/scriptpanel.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/memrsrcfile.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"

// Builds panels from scripts composed in memory, or single objects from resources, and checks the
// object heap that results. Most tests compose blocks with the script helpers, play them into the
// fixture's panel v and read back its object, element and hot-key lists. Others call
// NewFPBDObject, which finds its records through the application resource file that AppResources
// puts in place, and then adopt the object or dispose of it themselves. Small guard types swap
// global fonts, hooks and services for one scope. The last tests work on menus alone, where
// InsertRepPopUp sets up a shared Representation menu and MapObjMenuIds leads a choice back to its
// object.
QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace scripttest;
using rsrcimage::MemRsrcFile;

// Sets the program's predefined fonts for one test: font 1 is the
// monospaced one, so that a label's record font is told from the default.
struct PredefinedFonts {
    // Room for the three entries the constructor overwrites; entries of gQBFonts past them are
    // left alone.
    FontId saved[3];
    int16 savedCount;
    PredefinedFonts() : savedCount(gNumQBFonts) {
        std::memcpy(saved, gQBFonts, sizeof saved);
        gQBFonts[0] = FontId(gMGConfigSettings.appFont);
        gQBFonts[1] = gMonoFont;
        gQBFonts[2] = FontId(gMGConfigSettings.appFont);
        // Together with the entries above this makes 0 to 2 the valid indexes, so a test can use a
        // larger one for a font that does not exist.
        gNumQBFonts = 3;
    }
    ~PredefinedFonts() {
        std::memcpy(gQBFonts, saved, sizeof saved);
        gNumQBFonts = savedCount;
    }
};

// The application resource file for one test.
struct AppResources {
    // Static because the hook is a lambda without captures and has no other way to reach the file.
    // Only one file can be current at a time, and the file has to outlive this object: the tests
    // declare it first, so that it is destroyed last.
    static inline RsrcFileRefnum sFile = kNoRsrcFile;
    EngineHooks saved{};
    explicit AppResources(RsrcFileRefnum file) {
        sFile = file;
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(sFile); };
        saved = EngineSetHooks(hooks);
    }
    ~AppResources() { EngineRestoreHooks(saved); }
};

// Init services for one test.
struct InitServicesGuard {
    // The services are installed while this member is initialised, and what they replaced is kept
    // here for the destructor.
    ObjInitServices saved;
    explicit InitServicesGuard(const ObjInitServices &s) : saved(ObjInitSetHooks(s)) {}
    ~InitServicesGuard() { ObjInitRestoreHooks(saved); }
};

// The data of a block, without its header: what a resource of that type
// holds.
Bytes Data(const Bytes &block) { return Bytes(block.begin() + 8, block.end()); }

class InitTest : public ScriptVITest {
protected:
    // The text record of a label.
    TH LabelText(int32 label) { return reinterpret_cast<TH>(ObjField<beHandleSlot>(heap(), label, kLabelTextAt).get()); }
    Rect BoundsOf(int32 o) { return ObjBounds(heap(), o); }
};

// ---- Numerics ----

TEST_F(InitTest, ANumericTakesItsTypeFromItsRepresentation) {
    // The representation comes from the record, the precision from the service hook, and table is
    // the index in gTDTable of the type that must result. Representation 11 gives type 10 at
    // precision 1 but type 11 at precision 2.
    struct Case {
        int32 representation, precision, table;
    } cases[] = {
        {10, 1, 10},   // double within double
        {11, 1, 10},   // extended cut to double
        {14, 1, 13},   // complex extended to complex double
        {11, 2, 11},   // extended allowed
        {10, 0, 9},    // double cut to single
        {3, 0, 3},     // integers are never cut
        {22, 1, 87},   // a 16-bit enumeration takes its built-in type
        {0x19, 1, 9},  // a single with a unit takes the unitless type
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.representation);
        // Static so that the hook, which has no captures, can read it; it is set afresh for each
        // case.
        static int32 sPrecision;
        sPrecision = c.precision;
        ObjInitServices s{};
        s.defPrecision = [] { return sPrecision; };
        InitServicesGuard guard(s);
        // A new panel for each case, so that the numeric is its only element.
        v = std::make_unique<ScriptVI>();
        // The last list of a script gives the element order by object index, so {0} makes the one
        // numeric element 0.
        ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Numeric", NumericBlocks(c.representation, 0, "", 64))}, {0})),
                  mgNoErr);
        ASSERT_EQ(ListCount(heap(), v->Elements()), 1);
        const int32 numeric = v->Display(0);
        ASSERT_EQ(ObjDpID(heap(), numeric), kClassNumeric);
        ConstTDPtr td = v->TypeOf(numeric);
        ConstTDPtr want = gTDTable[c.table];
        ASSERT_NE(td, nullptr);
        // Equal sizes are established first, which keeps the comparison of bytes within both
        // types.
        EXPECT_EQ(TDSize(td), TDSize(want));
        EXPECT_EQ(std::memcmp(td, want, size_t(TDSize(want))), 0);
        EXPECT_EQ(uint32(ObjAt<DDORec>(heap(), numeric)->status), 0x00E0u);
        EXPECT_EQ(int32(ObjField<be16>(heap(), numeric, kNumFmtCodeAt)), 64);
        EXPECT_NE(int32(ObjField<be32>(heap(), numeric, kNumValueAt)), 0) << "its limits in the data space";
    }
}

TEST_F(InitTest, AControlTypeIsLabelledWithItsLabel) {
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Numeric", NumericBlocks(10, 0, "  Speed "))}, {0})), mgNoErr);
    const int32 numeric = v->Display(0);
    ConstPStr name = TDName(v->TypeOf(numeric));
    ASSERT_NE(name, nullptr);
    // Names are Pascal strings, with the length in byte 0. The spaces around the label's text are
    // gone from the type's name.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(name + 1), name[0]), "Speed");

    // A decoration in the label's role has no text to name the type with.
    v->DisposeObjects();
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("String", {DDOD(0, 0, {{kClassCosmetic}}), Cosm(16, Rect{0, 0, 8, 8})})},
                             {0})),
              mgNoErr);
    EXPECT_FALSE(TDHasLabel(v->TypeOf(v->Display(0))));
}

// ---- Labels ----

TEST_F(InitTest, ALabelTakesItsRecordFontInAScriptAndTheDefaultFromAResource) {
    PredefinedFonts fonts;
    LabelSpec free;
    // With part id 0 the label stands by itself on the panel instead of being the label of a
    // control.
    free.partID = 0;
    free.predefinedFont = 1;
    // The resource holds the same record that the script plays, so a difference in font can only
    // come from the road taken.
    MemRsrcFile file({{{kScriptLabl, 200}, Data(Labl(free))}});
    AppResources app(file);

    // The element order is empty, since a label is not an element.
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Label", {Labl(free)})}, {})), mgNoErr);
    const int32 played = ListEntry(heap(), v->Objects(), 0);
    EXPECT_EQ(TGetFont(LabelText(played)), gMonoFont) << "a played label keeps its record's font";

    // The name is a Pascal string with its length in octal, and the last argument is the id of the
    // resource to read.
    const int32 made = NewFPBDObject(heap(), Point{50, 50}, kDPGroupCosmetic, reinterpret_cast<ConstPStr>("\005Label"),
                                     0, 200);
    ASSERT_NE(made, 0);
    EXPECT_EQ(TGetFont(LabelText(made)), FontId(gMGConfigSettings.appFont)) << "a label from a resource takes the default";
    // The label was never adopted, so no panel owns it and the test has to dispose of it.
    DisposeNewObject(heap(), made);

    // A predefined font the program does not have: the application font.
    free.predefinedFont = 7;
    v->DisposeObjects();
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Label", {Labl(free)})}, {})), mgNoErr);
    EXPECT_EQ(TGetFont(LabelText(ListEntry(heap(), v->Objects(), 0))), FontId(gMGConfigSettings.appFont));
}

TEST_F(InitTest, ALabelsTextModeLosesItsEditBitsAndMarksOtherHeaps) {
    // The mode in the record, the kind of heap and the mode that must result. On another heap
    // 0x0013 loses bit 0 and gains 0x4000, which gives 0x4012. Bit 0 is not cleared in every row:
    // 0x00C1 loses its two high bits and comes out as 0x0001.
    struct Case {
        int32 mode;
        bool panelHeap;
        int32 want;
    } cases[] = {
        {0x0003, true, 0x0002},
        {0x00C1, true, 0x0001},
        {0x0013, false, 0x4012},
        {0x0000, false, 0x4000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        LabelSpec l;
        l.partID = 0;
        l.mode = c.mode;
        const uint32 kind = uint32((*heap())->kind);
        // Makes the heap pass for one that is not a panel's, only while the script plays.
        if (!c.panelHeap) (*heap())->kind = FourCC("DLGH");
        // The error is kept and not asserted at once: a failed ASSERT would leave the test with
        // the heap's kind still changed.
        const MgErr err = v->Play(Script(0, 0, "", {Object("Label", {Labl(l)})}, {}));
        (*heap())->kind = kind;
        ASSERT_EQ(err, mgNoErr);
        // Compares the low byte and the 0x4000 mark; other bits of the mode are not looked at.
        EXPECT_EQ(TGetMode(LabelText(ListEntry(heap(), v->Objects(), 0))) & 0x40FF, c.want);
        v->DisposeObjects();
    }
}

TEST_F(InitTest, AMultiLabelShowsItsFirstItemAndKeepsThemAll) {
    LabelSpec l;
    l.partID = 0;
    l.items = {"one", "two", "three"};
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("MultiLabel", {MLbl(l)})}, {})), mgNoErr);
    const int32 label = ListEntry(heap(), v->Objects(), 0);
    EXPECT_EQ(Text(LabelText(label)), "one");
    // The block is a 32-bit count followed by the items as Pascal strings one after another. The
    // first item therefore starts at byte 4 with its length, 3.
    UHandle items = ObjField<beHandleSlot>(heap(), label, kMultiLabelListAt).get();
    ASSERT_NE(items, nullptr);
    int32 count = 0;
    std::memcpy(&count, *items, 4);
    EXPECT_EQ(count, 3) << "the count in native order";
    EXPECT_EQ(std::string(reinterpret_cast<char *>(*items) + 4, 4), "\003one");
}

// ---- Booleans ----

TEST_F(InitTest, ABooleansTextIsCentredOnItsImage) {
    // The image is 20 by 40 with its centre at (10, 20); the text is 10 by 20 and starts around
    // (35, 60), so it has to move in both directions to pass.
    const Bytes script = Script(
        0, 0, "",
        {Object("Boolean", {DDOD(0, 0, {{kClassCosmetic}, {kClassCosmetic}}), Cosm(21, Rect{0, 0, 20, 40}),
                            Cosm(22, Rect{30, 50, 40, 70}, 0, 0x10, 21, 15)})},
        {0});
    ASSERT_EQ(v->Play(script), mgNoErr);
    const int32 boolean = v->Display(0);
    const Rect image = BoundsOf(FindPart(heap(), boolean, kPartBoolImage, 0));
    const Rect text = BoundsOf(FindPart(heap(), boolean, kPartBoolText, 0));
    // Only the two centres are compared, so it does not matter where on the panel the Boolean
    // itself lies.
    EXPECT_EQ((text.top + text.bottom) / 2, (image.top + image.bottom) / 2);
    EXPECT_EQ((text.left + text.right) / 2, (image.left + image.right) / 2);
    // The text is moved, not resized.
    EXPECT_EQ(text.bottom - text.top, 10);
}

TEST_F(InitTest, TheDefaultButtonTakesAnEmptyFirstHotKeyOnly) {
    MemRsrcFile file({{{kScriptDDOD, 3130}, Data(DDOD(0, 0, {}))}});
    AppResources app(file);
    OverlapHooks hooks{};
    // Answers 1 for whatever object is asked about, so both Booleans below qualify as the default
    // button and only the state of the hot-key entry can tell them apart.
    hooks.platformSpecificBool = [](ObjHeap, int32) { return int32(1); };
    const OverlapHooks saved = OverlapSetHooks(hooks);
    const auto name = reinterpret_cast<ConstPStr>("\007Boolean");
    const int32 first = NewFPBDObject(heap(), Point{10, 10}, kDPGroupDDO, name, 0, 3130);
    ASSERT_NE(first, 0);
    EXPECT_EQ(ListEntry(heap(), v->HotKeys(), 0), first);
    const int32 second = NewFPBDObject(heap(), Point{10, 10}, kDPGroupDDO, name, 0, 3130);
    ASSERT_NE(second, 0);
    EXPECT_EQ(ListEntry(heap(), v->HotKeys(), 0), first) << "an entry already set stays";
    OverlapRestoreHooks(saved);
    // Neither Boolean was adopted, so both are disposed of here.
    DisposeNewObject(heap(), first);
    DisposeNewObject(heap(), second);
}

// ---- New objects at a point ----

TEST_F(InitTest, ANewControlIsCentredOnItsPointAndADecorationIsNot) {
    // A control is put together from several resources: the record 300 names its part and the
    // resource 301 that holds it, and the numeric's own record shares the id 300. Resource 302 is
    // a decoration that stands alone.
    MemRsrcFile file({{{kScriptDDOD, 300}, Data(DDOD(0, 0, {{kClassCosmetic, 301}}))},
                      {{kScriptCosm, 301}, Data(Cosm(10, Rect{0, 0, 20, 40}))},
                      {{kScriptSNUM, 300}, Data(SNUM(3))},
                      {{kScriptCosm, 302}, Data(Cosm(0, Rect{0, 0, 20, 40}))}});
    AppResources app(file);
    // Points and rectangles give the vertical value first. The part is 20 high and 40 wide, so
    // centring on (100, 200) takes off 10 and 20 and gives {90, 180, 110, 220}. The decoration
    // keeps the point as its top left corner and ends at (120, 240).
    struct Case {
        uint32 kind;
        const char *name;
        int32 script;
        Point where;
        Rect want;
    } cases[] = {
        {kDPGroupDDO, "\007Numeric", 300, Point{100, 200}, Rect{90, 180, 110, 220}},
        {kDPGroupDDO, "\007Numeric", 300, Point{10, 20}, Rect{0, 0, 20, 40}},   // already centred
        {kDPGroupCosmetic, "\010Cosmetic", 302, Point{100, 200}, Rect{100, 200, 120, 240}},
    };
    for (const Case &c : cases) {
        // One byte on, past the length of the Pascal string.
        SCOPED_TRACE(c.name + 1);
        const int32 o = NewFPBDObject(heap(), c.where, c.kind, reinterpret_cast<ConstPStr>(c.name), 0, c.script);
        ASSERT_NE(o, 0);
        Rect r{};
        oGetRect(heap(), o, &r, kObjRectMainPart);
        EXPECT_EQ(r, c.want);
        DisposeNewObject(heap(), o);
    }
    // The answer is 0 and nothing was made, so there is nothing to dispose of.
    EXPECT_EQ(NewFPBDObject(heap(), Point{0, 0}, kDPGroupDDO, reinterpret_cast<ConstPStr>("\007Cluster"), 0, 300), 0)
        << "a class scripts never make";
}

// ---- Adoption ----

TEST_F(InitTest, ALabelIsAdoptedInFrontAndAControlWhereItIsAsked) {
    // The element order is the reverse of the objects' own order, so a list that was merely
    // rebuilt from the objects would not pass for it.
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Numeric", NumericBlocks(3)), Object("Numeric", NumericBlocks(3))},
                             {1, 0})),
              mgNoErr);
    const std::vector<int32> elements = v->Entries(v->Elements());
    ASSERT_EQ(elements.size(), 2u);

    LabelSpec l;
    l.partID = 0;
    // Plays into the panel that already holds the two numerics; a script adds to a panel and does
    // not replace what is there.
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Label", {Labl(l)})}, {})), mgNoErr);
    EXPECT_EQ(ObjDpID(heap(), ListEntry(heap(), v->Objects(), 0)), kClassLabel);
    EXPECT_EQ(v->Entries(v->Elements()), elements) << "a label is no element";

    // A numeric made through the new-object road, adopted at the front of
    // the element list.
    const Point at{0, 0};
    MemRsrcFile file({{{kScriptDDOD, 400}, Data(DDOD(0, 0, {}))}, {{kScriptSNUM, 400}, Data(SNUM(3))}});
    AppResources app(file);
    const int32 numeric = NewFPBDObject(heap(), at, kDPGroupDDO, reinterpret_cast<ConstPStr>("\007Numeric"), 0, 400);
    ASSERT_NE(numeric, 0);
    // The last argument is the position in the element list, here the front.
    ASSERT_EQ(oAdopt(heap(), v->root, numeric, 0), 1);
    // Adoption puts a controller between the panel and the numeric: the numeric's owner is now the
    // controller, and the controller's owner is the panel root. The lists of the panel name the
    // controller.
    const int32 fpdco = ObjAt(heap(), numeric)->owner;
    EXPECT_EQ(ObjDpID(heap(), fpdco), kClassFPDCO);
    EXPECT_EQ(ListEntry(heap(), v->Elements(), 0), fpdco) << "inserted at the position asked";
    EXPECT_EQ(ListEntry(heap(), v->Objects(), 0), fpdco) << "in front of the panel";
    EXPECT_NE(uint32(ObjAt(heap(), fpdco)->flags) & kFPObjAdopted, 0u);
    EXPECT_EQ(int32(ObjAt<FPDCORec>(heap(), fpdco)->dco.owner), v->root);
}

TEST_F(InitTest, AGrouperGivesEveryControlInsideItAController) {
    // A grouper holding a decoration, two numerics and a grouper with one
    // numeric.
    std::vector<Bytes> blocks = {DDOD(0, 0, {{kClassCosmetic}, {kClassNumeric}, {kClassNumeric}, {kClassGrouper}}),
                                 Cosm(0, Rect{0, 0, 10, 10})};
    for (int32 i = 0; i < 2; i++) {
        const std::vector<Bytes> n = NumericBlocks(3);
        blocks.insert(blocks.end(), n.begin(), n.end());
    }
    // The inner grouper's record, which has to come before the numeric that it holds.
    blocks.push_back(DDOD(0, 0, {{kClassNumeric}}));
    const std::vector<Bytes> inner = NumericBlocks(3);
    blocks.insert(blocks.end(), inner.begin(), inner.end());
    // The element order is empty, and still the controls inside become elements: they are found by
    // walking the groupers, two in the outer one and one in the inner.
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("GrouperObject", blocks)}, {})), mgNoErr);

    EXPECT_EQ(ListCount(heap(), v->Elements()), 3);
    const int32 grouper = ListEntry(heap(), v->Objects(), 0);
    ASSERT_EQ(ObjDpID(heap(), grouper), kClassGrouper);
    // A grouper gets no controller, so the root owns it directly.
    EXPECT_EQ(int32(ObjAt(heap(), grouper)->owner), v->root);
    const std::vector<int32> parts = v->Entries(ObjAt(heap(), grouper)->parts);
    ASSERT_EQ(parts.size(), 4u);
    // The controller takes the numeric's place in the parts list, while the decoration and the
    // inner grouper stay there themselves.
    const DpID want[] = {kClassCosmetic, kClassFPDCO, kClassFPDCO, kClassGrouper};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(ObjDpID(heap(), parts[i]), want[i]) << i;
        EXPECT_EQ(int32(ObjAt(heap(), parts[i])->owner), grouper) << i;
    }
    const int32 nested = ListEntry(heap(), ObjAt(heap(), parts[3])->parts, 0);
    EXPECT_EQ(ObjDpID(heap(), nested), kClassFPDCO);
    // The link must hold both ways: the controller names its display, and the display names the
    // controller as its owner.
    for (int32 e : v->Entries(v->Elements())) {
        const int32 d = ObjAt<FPDCORec>(heap(), e)->ddo;
        EXPECT_EQ(ObjDpID(heap(), d), kClassNumeric);
        EXPECT_EQ(int32(ObjAt(heap(), d)->owner), e);
    }
}

TEST_F(InitTest, HiddenObjectsAreShownButOnDialogPanels) {
    for (const int32 kind : {kVIKindStandard, kVIKindDialog}) {
        SCOPED_TRACE(kind);
        // The kind is fixed when the panel is made, so each round needs a new one.
        v = std::make_unique<ScriptVI>(kind);
        LabelSpec l;
        l.partID = 0;
        l.flags = kFPObjHidden;
        ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Label", {Labl(l)}),
                                            Object("Numeric", NumericBlocks(3, kFPObjHidden))},
                                 {0})),
                  mgNoErr);
        const bool hidden = kind == kVIKindDialog;
        // The label is at index 1 although the script has it first, because each object played
        // goes in front of those before it.
        EXPECT_EQ(ObjHidden(heap(), ListEntry(heap(), v->Objects(), 1)), hidden) << "the label";
        EXPECT_EQ(ObjHidden(heap(), v->Display(0)), hidden) << "the numeric";
    }
}

// ---- Direction ----

TEST_F(InitTest, AnIndicatorHidesItsArrowsAndAControlShowsThem) {
    // The first argument of each decoration is its part id; 2 and 3 are the two arrows asked about
    // below.
    std::vector<Bytes> blocks = {DDOD(kFPObjIndicator, 0, {{kClassCosmetic}, {kClassCosmetic}, {kClassCosmetic}}),
                                 Cosm(10, Rect{0, 0, 20, 40}), Cosm(2, Rect{0, 40, 10, 50}),
                                 Cosm(3, Rect{10, 40, 20, 50}), SNUM(3)};
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Numeric", blocks)}, {0})), mgNoErr);
    const int32 fpdco = ListEntry(heap(), v->Elements(), 0);
    const int32 numeric = v->Display(0);
    EXPECT_NE(uint32(ObjAt(heap(), fpdco)->flags) & kFPObjIndicator, 0u) << "the controller follows its display";
    EXPECT_TRUE(IsHidden(heap(), numeric, 2));
    EXPECT_TRUE(IsHidden(heap(), numeric, 3));
    // The answer tells whether the direction changed: 0 when the control has it already, 1 when it
    // was turned. The second argument is 1 for an indicator and 0 for a control.
    EXPECT_EQ(oSetDir(heap(), fpdco, 1), 0) << "an indicator already";
    EXPECT_EQ(oSetDir(heap(), fpdco, 0), 1);
    EXPECT_EQ(uint32(ObjAt(heap(), numeric)->flags) & kFPObjIndicator, 0u);
    EXPECT_FALSE(IsHidden(heap(), numeric, 2));
    EXPECT_FALSE(IsHidden(heap(), numeric, 3));
}

// ---- Whole scripts ----

TEST_F(InitTest, AScriptOrdersTheElementsAndFillsTheHotKeys) {
    // Without a tail the script ends after its element order. In the table each pair is a slot and
    // an element index, so {0, 1} puts element 1 in slot 0 and {5, 0} puts element 0 in slot 5.
    struct Case {
        const char *what;
        std::optional<Bytes> tail;
        int32 item0, item5;  // element index of hot-key slots 0 and 5; -1 none
    } cases[] = {
        {"no table", std::nullopt, -1, -1},
        {"a zero word", Bytes{0, 0, 0, 0}, -1, -1},
        {"a table", HotKeys({{0, 1}, {5, 0}}), 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        v = std::make_unique<ScriptVI>();
        // Objects front to back after adoption: the ring, the numeric, the label.
        LabelSpec l;
        l.partID = 0;
        // The element order counts objects from front to back: the ring is 0, the numeric 1 and
        // the label 2. The order {1, 0} therefore makes the numeric element 0 and the ring element
        // 1.
        const Bytes s = Script(40, 60, "Dialog",
                               {Object("Label", {Labl(l)}), Object("StdNumericDisp", NumericBlocks(3)),
                                Object("StdRingDisp", NumericBlocks(3))},
                               {1, 0}, c.tail);
        ASSERT_EQ(v->Play(s), mgNoErr);
        ASSERT_EQ(ListCount(heap(), v->Elements()), 2);
        EXPECT_EQ(ObjDpID(heap(), v->Display(0)), kClassNumeric);
        EXPECT_EQ(ObjDpID(heap(), v->Display(1)), kClassRing);
        // An entry that no hot key fills is 0, not an index.
        EXPECT_EQ(ListEntry(heap(), v->HotKeys(), 0), c.item0 < 0 ? 0 : v->Display(c.item0));
        EXPECT_EQ(ListEntry(heap(), v->HotKeys(), 5), c.item5 < 0 ? 0 : v->Display(c.item5));
        // No case names slot 1, so this shows that filling the others does not spill over.
        EXPECT_EQ(ListEntry(heap(), v->HotKeys(), 1), 0);
        EXPECT_EQ(int32(v->p.RootExt()->windowPos[0]), 40);
        EXPECT_EQ(int32(v->p.RootExt()->windowPos[1]), 60);
        // Played objects are not marked as adopted by the new-object road.
        EXPECT_EQ(uint32(ObjAt(heap(), ListEntry(heap(), v->Elements(), 0))->flags) & kFPObjAdopted, 0u);
    }
}

TEST_F(InitTest, AMalformedScriptLeavesThePanelAsItWas) {
    LabelSpec l;
    l.partID = 0;
    const Bytes label = Object("Label", {Labl(l)});
    const Bytes numeric = Object("Numeric", NumericBlocks(3));
    Bytes shortLabel = Labl(l);
    // Takes 4 off the length in the block's header and leaves the bytes themselves in place.
    shortLabel[3] = uint8(shortLabel[3] - 4);  // its text runs past its block
    // Groupers nested deeper than an object path may reach.
    std::vector<Bytes> nest;
    // Ten groupers, each the only part of the one before, and then an empty one to end the chain.
    for (int32 i = 0; i < 10; i++) nest.push_back(DDOD(0, 0, {{kClassGrouper}}));
    nest.push_back(DDOD(0, 0, {}));
    // Each script must be refused as a whole. Several have a sound object in front of the bad one
    // or fail only in the tables after the objects, so objects already made have to be taken back.
    struct Case {
        const char *what;
        Bytes script;
    } cases[] = {
        {"a record longer than the script", [&] {
             Bytes s = Script(0, 0, "", {label}, {});
             s[36 + 3] = 0xFF;
             return s;
         }()},
        {"a count past the end", [&] {
             Bytes s = Script(0, 0, "", {label}, {});
             s[36] = 0x7F;
             return s;
         }()},
        {"a block of the wrong type", Script(0, 0, "", {numeric, Object("Numeric", {DDOD(0, 0, {}), Labl(l)})}, {0})},
        {"a block running past its record", Script(0, 0, "", {Object("Label", {shortLabel})}, {})},
        {"an unknown class", Script(0, 0, "", {label, Object("StdHandle", {DDOD(0, 0, {})})}, {})},
        {"a class scripts never make", Script(0, 0, "", {Object("StandardCluster", {DDOD(0, 0, {})})}, {})},
        {"a part of a class scripts never make", Script(0, 0, "", {Object("GrouperObject", {DDOD(0, 0, {{kClassArray}})})}, {})},
        {"a part id no panel holds", Script(0, 0, "", {Object("GrouperObject", {DDOD(0, 9000, {})})}, {})},
        {"a representation of no number", Script(0, 0, "", {Object("Numeric", NumericBlocks(31))}, {0})},
        {"nesting too deep", Script(0, 0, "", {Object("GrouperObject", nest)}, {})},
        {"an element index past the objects", Script(0, 0, "", {numeric, label}, {2})},
        {"an element naming a decoration", Script(0, 0, "", {numeric, label}, {0})},
        {"an element named twice", Script(0, 0, "", {numeric, numeric}, {0, 0})},
        {"a hot-key count of 54", Script(0, 0, "", {numeric}, {}, [] {
             Bytes b = HotKeys({});
             b[3] = 54;
             return b;
         }())},
        {"a hot-key table past the end", Script(0, 0, "", {numeric}, {}, Bytes{0, 0, 0, 55, 0, 0, 0, 0})},
        {"a hot key naming no element", Script(0, 0, "", {numeric}, {}, HotKeys({{3, 2}}))},
        {"an order that is no reordering", Script(0, 0, "", {numeric}, {0})},
    };
    // Something on the panel already, which must stay.
    ASSERT_EQ(v->Play(Script(0, 0, "", {numeric, label}, {1})), mgNoErr);
    // The lists alone would not show an object that was made and then forgotten; the count of live
    // objects does.
    const int32 live = LiveObjects(heap());
    const std::vector<int32> objects = v->Entries(v->Objects()), elements = v->Entries(v->Elements()),
                             hot = v->Entries(v->HotKeys());
    // The cases share one panel without any cleaning between them, so whatever one left behind
    // would also upset those that follow.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v->Play(c.script), mgErrArg);
        EXPECT_EQ(LiveObjects(heap()), live);
        EXPECT_EQ(v->Entries(v->Objects()), objects);
        EXPECT_EQ(v->Entries(v->Elements()), elements);
        EXPECT_EQ(v->Entries(v->HotKeys()), hot);
    }
}

TEST_F(InitTest, AScriptThatRunsOutOfMemoryLeavesNothing) {
    LabelSpec l;
    l.partID = 0;
    l.items = {"a", "b"};
    std::vector<Bytes> blocks = {DDOD(0, 0, {{kClassMultiLabel}, {kClassNumeric}}), MLbl(l)};
    const std::vector<Bytes> n = NumericBlocks(10);
    blocks.insert(blocks.end(), n.begin(), n.end());
    // The grouper lies in front, so the plain numeric is object 1. The script brings in a
    // multi-item label, a nested control and a plain one, to have many different allocations that
    // can fail.
    const Bytes script = Script(0, 0, "", {Object("Numeric", NumericBlocks(3)), Object("GrouperObject", blocks)}, {1});
    // The fixture's own panel goes first, as each run makes a new one and clears it away again.
    v.reset();
    ExpectAllocFailuresHandled(
        "a script",
        [&](AllocFailureRun &run) {
            // The panel and the script's handle are made before the run is armed, so that a
            // failure can only strike inside PlayPanelScript.
            v = std::make_unique<ScriptVI>();
            const int32 live = LiveObjects(heap());
            UHandle h = ToHandle(script);
            run.Arm();
            const MgErr err = PlayPanelScript(heap(), h);
            run.Disarm();
            // The handle stays with the caller whether or not the script was played.
            AZDisposeHandle(h);
            if (err) {
                EXPECT_EQ(LiveObjects(heap()), live);
                EXPECT_EQ(ListCount(heap(), v->Elements()), 0);
                EXPECT_EQ(ListCount(heap(), v->Objects()), 0);
            } else {
                // A run that succeeds must be complete: the plain numeric and the one inside the
                // grouper.
                EXPECT_EQ(ListCount(heap(), v->Elements()), 2);
            }
            v.reset();
            // The error goes back to the helper, which compares it with mgErrMemFull.
            return err;
        },
        mgErrMemFull, OnAllocFailure::mayRecover);
}

}  // namespace

namespace {

// ---- Defaults and fill styles ----

// The alerts of error codes shown, counted for one test.
struct ErrDialogs {
    static inline std::vector<MgErr> sShown;
    EngineHooks saved{};
    ErrDialogs() {
        // The list is static for the sake of the hook, so it would otherwise still hold the codes
        // of an earlier test.
        sShown.clear();
        EngineHooks hooks{};
        hooks.errDialog = [](MgErr code, ConstPStr) { sShown.push_back(code); };
        saved = EngineSetHooks(hooks);
    }
    ~ErrDialogs() { EngineRestoreHooks(saved); }
};

TEST_F(InitTest, AControlsValueBecomesItsDefaultAndBack) {
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("Numeric", NumericBlocks(10))}, {0})), mgNoErr);
    const int32 numeric = v->Display(0);
    // Value 0 is the current one and 1 the default. The address is asked for at each call, so none
    // is held while SetDDODefault runs.
    auto value = [&](int32 which) {
        float64 x = 0;
        std::memcpy(&x, oDataPtr(heap(), numeric, 0, which, nullptr), sizeof x);
        return x;
    };
    auto set = [&](int32 which, float64 x) { std::memcpy(oDataPtr(heap(), numeric, 0, which, nullptr), &x, sizeof x); };
    set(0, 3.5);
    // The last argument gives the direction: 1 copies the current value to the default, 0 the
    // default back to the current value. Here 3.5 becomes the default, 7.0 replaces the current
    // value, and the second call brings 3.5 back.
    ASSERT_EQ(SetDDODefault(heap(), numeric, 1), 0);
    EXPECT_EQ(value(1), 3.5);
    set(0, 7.0);
    ASSERT_EQ(SetDDODefault(heap(), numeric, 0), 0);
    EXPECT_EQ(value(0), 3.5);

    // A control that is on no panel has no data: the alert, nothing copied.
    ErrDialogs alerts;
    MemRsrcFile file({{{kScriptDDOD, 500}, Data(DDOD(0, 0, {}))}, {{kScriptSNUM, 500}, Data(SNUM(10))}});
    AppResources app(file);
    // Made but never adopted, so it has no place in any data space.
    const int32 loose = NewFPBDObject(heap(), Point{0, 0}, kDPGroupDDO, reinterpret_cast<ConstPStr>("\007Numeric"), 0, 500);
    ASSERT_NE(loose, 0);
    EXPECT_EQ(SetDDODefault(heap(), loose, 1), 1);
    // Exactly one alert, with this code; a second one would make the list longer.
    EXPECT_EQ(ErrDialogs::sShown, std::vector<MgErr>{1010});
    DisposeNewObject(heap(), loose);
}

TEST_F(InitTest, ADefaultThatRunsOutOfMemoryIsReported) {
    ASSERT_EQ(v->Play(Script(0, 0, "", {Object("String", {DDOD(0, 0, {{kClassLabel}}), Labl(LabelSpec{})})}, {0})),
              mgNoErr);
    const int32 string = v->Display(0);
    // Strings are kept through handle slots.
    HandleSlot *current = static_cast<HandleSlot *>(oDataPtr(heap(), string, 0, 0, nullptr));
    ASSERT_NE(current, nullptr);
    // A string is a 32-bit count in native order and then its characters: 4 + 5 bytes.
    UHandle text = DSNewHClr(4 + 5);
    const int32 five = 5;
    std::memcpy(*text, &five, 4);
    std::memcpy(*text + 4, "hello", 5);
    // The slot holds the only reference to the old string, so that has to go before the new one is
    // stored.
    if (current->get()) DSDisposeHandle(current->get());
    *current = text;
    // Armed after the test's own string is made, so that the copy inside SetDDODefault is what
    // meets the failure.
    MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS, 1);
    const int32 answer = SetDDODefault(heap(), string, 1);
    // Switched off before the first check, and the record of the shortage is cleared too, so that
    // neither reaches the calls below.
    MMInjectAllocFailure(0, 0);
    MMClearMemFullInfo();
    EXPECT_EQ(answer, mgErrMemFull) << "the failed copy is answered, not a success";
    // The same call now succeeds, which shows that the failed one left the control fit for use.
    EXPECT_EQ(SetDDODefault(heap(), string, 1), 0);
    const UHandle deflt = static_cast<HandleSlot *>(oDataPtr(heap(), string, 0, 1, nullptr))->get();
    ASSERT_NE(deflt, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(*deflt) + 4, 5), "hello");
}

TEST_F(InitTest, AFillTakesItsStyleOnce) {
    // Put together by hand and not from a script, which leaves the test to dispose of each object
    // at the end.
    PanelBuild &b = v->p;
    const int32 slide = b.New(kClassSlide);
    b.SetOwner(slide, v->root);
    const int32 housing = b.Part(slide, kClassCosmetic, kPartHousing);
    const int32 fill = b.Part(slide, kClassCosmetic, kPartFill);
    b.SetBounds(housing, 0, 0, 100, 20);
    b.SetBounds(fill, 50, 0, 100, 20);
    // The flags that must remain of the style bits and the hidden bit. Styles 2 and 4 have a bit
    // each, 5 hides the fill and 1 leaves no bit. The order matters: going from 5 to 1 shows that
    // the fill is brought back.
    struct Case {
        int32 style;
        uint32 flags;
    } cases[] = {{2, kFillStyle2}, {4, kFillStyle4}, {5, kFPObjHidden}, {1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        // Answers 0x10000 when the fill changed and 0 when it did not, so each case has to differ
        // from the one before it.
        EXPECT_EQ(DoFillPopUp(heap(), slide, 0, c.style, 1), 0x10000);
        EXPECT_EQ(uint32(ObjAt(heap(), fill)->flags) & (kFillStyleMask | kFPObjHidden), c.flags);
        // The way back from flags to menu item must give the style that was set.
        EXPECT_EQ(WhichFillItem(uint32(ObjAt(heap(), fill)->flags)), c.style);
        EXPECT_EQ(DoFillPopUp(heap(), slide, 0, c.style, 1), 0) << "the style it has already";
    }
    EXPECT_EQ(DoFillPopUp(heap(), slide, 1, 2, 1), 0) << "no second fill";
    // The parts list goes first, while the slide that names it can still be read; the slide itself
    // goes last.
    DisposeObject(heap(), ObjAt(heap(), slide)->parts);
    DisposeObject(heap(), housing);
    DisposeObject(heap(), fill);
    DisposeObject(heap(), slide);
}

}  // namespace

namespace {

// ---- New labels ----

TEST_F(InitTest, ANewLabelComesFromTheProgramsResources) {
    PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
    RsrcFileRefnum file = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &file, nullptr, nullptr), mgNoErr);
    {
        // Its scope ends before the file is closed, so the hook never answers a closed file.
        AppResources app(file);
        const auto name = reinterpret_cast<ConstPStr>("\005Label");
        for (const int32 script : {128, 133}) {
            SCOPED_TRACE(script);
            const int32 label = NewFPBDObject(heap(), Point{30, 40}, kDPGroupCosmetic, name, 0, script);
            ASSERT_NE(label, 0);
            EXPECT_EQ(ObjDpID(heap(), label), kClassLabel);
            EXPECT_EQ(int32(ObjAt(heap(), label)->partID), 0);
            EXPECT_EQ(BoundsOf(label).top, 30) << "placed at the point, not centred";
            EXPECT_EQ(BoundsOf(label).left, 40);
            EXPECT_EQ(Text(LabelText(label)), "");
            // Adopted at the end of the order asked for, and from here on the panel owns the
            // label, so it is not disposed of. Each label still goes to the front, the second one
            // before the first.
            ASSERT_EQ(oAdopt(heap(), v->root, label, kPartOrdHighest), 1);
            EXPECT_EQ(ListEntry(heap(), v->Objects(), 0), label);
        }
    }
    RCloseFile(file);
}

}  // namespace

// ---- The Representation item of a numeric's pop-up menu ----

namespace {

// Sets up the two menus that InsertRepPopUp works on. The menu rep has 15 items and is registered
// under id 40, where the call looks for it; popUp is the empty pop-up menu of an object and has id
// 64.
class RepPopUpTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        // Remembered before the tables are made, so that TearDown disposes of them only when this
        // fixture was the one to make them.
        madeTables_ = gCurrNumMenus == 0;
        ASSERT_EQ(InitMenuTables(), mgNoErr);
        // The length is in octal: \16 is 14, the letters of the name.
        ASSERT_EQ(MCreateLMenu(&rep, reinterpret_cast<ConstPStr>("\16Representation"), 40), mgNoErr);
        for (int32 i = 1; i <= 15; i++) {
            const std::string name = "r" + std::to_string(i);
            // The length byte and at most three characters, as in "r15"; the rest stays zero.
            uint8 p[8] = {uint8(name.size())};
            std::memcpy(p + 1, name.data(), name.size());
            ASSERT_EQ(MInsertLItem(rep, p, nullptr, 0, nullptr, 0, -1, 0), 0);
        }
        SetMenuByID(40, rep);
        ASSERT_EQ(MCreateLMenu(&popUp, reinterpret_cast<ConstPStr>("\0"), 64), mgNoErr);
    }
    void TearDown() override {
        // The list of object menus and the entry for id 40 are cleared first, so that neither
        // refers to a menu that has been disposed of.
        ClearObjMenuList();
        SetMenuByID(40, nullptr);
        MDispose(rep);
        MDispose(popUp);
        if (madeTables_) DisposeMenuTables();
        texttest::TextTest::TearDown();
    }
    MenuItemInfo Item(MenuHandle m, int32 i) {
        MenuItemInfo info{};
        MGetItemInfo(m, i, &info);
        return info;
    }
    MenuHandle rep = nullptr, popUp = nullptr;

private:
    bool madeTables_ = false;
};

TEST_F(RepPopUpTest, TheSubMenuChecksTheTypeAndDisablesWhatItCannotBe) {
    // The string has one character for each of the items 1 to 15. For the float32 with a unit,
    // ".xxxxx........." leaves items 2 to 6 enabled. Only the low byte of typeWord picks the type:
    // 0x0305 counts as 5 and checks item 12.
    struct Case {
        const char *what;
        int32 flags, typeWord;
        int32 checked;             // the checked item of 4..15
        const char *enabled;       // items 1..15: 'x' enabled, '.' disabled
        bool item1Checked;
    } cases[] = {
        {"float64, complex allowed", 0x20000, 10, 5, ".xxxxxxxxxxxxxx", false},
        {"int32", 0, 3, 7, ".xxxxxxxxxxx...", false},
        {"float32 with a unit", 0, 25, 6, ".xxxxx.........", false},
        {"complex float64 with a unit", 0x20000, 29, 14, ".xxxxx......xxx", false},
        {"enumeration of uint16, item 1 on", 0x20000 | 0x40000 | 0x10000, 22, 11, "xxx......xxxxxx", true},
        {"uint8 with flag bits above the type code", 0x20000, 0x0305, 12, ".xxxxxxxxxxxxxx", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the entries of the case before, so that the mapping at the end of the loop finds
        // this case's object.
        ClearObjMenuList();
        MEmptyMenu(popUp);
        // Item 1 and the integer items start disabled, the rest checked, so
        // that every item's state comes from the call.
        for (int32 i = 1; i <= 15; i++) MCheckItem(rep, i, 1);
        MDisableItem(rep, 1);
        InsertRepPopUp(7, popUp, c.flags, c.typeWord);
        ASSERT_EQ(MCountItems(popUp), 1);
        uint8 name[256];
        MGetItemName(popUp, 1, name);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), "Representation");
        EXPECT_TRUE(Item(popUp, 1).enabled);
        ASSERT_EQ(Item(popUp, 1).subMenu, rep);
        EXPECT_EQ(Item(rep, 1).marked != 0, c.item1Checked);
        for (int32 i = 1; i <= 15; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Item(rep, i).enabled != 0, c.enabled[i - 1] == 'x');
            // Among items 4 to 15 just one may be checked. Item 1 has its own check above, and the
            // marks of items 2 and 3 are not looked at.
            if (i >= 4) EXPECT_EQ(Item(rep, i).marked != 0, i == c.checked);
        }
        // The choice of the item maps back to the object and the command.
        int32 object = 0, menuID = 64, item = 1;
        EXPECT_EQ(MapObjMenuIds(&object, &menuID, &item), 1);
        EXPECT_EQ(object, 7);
        EXPECT_EQ(item, 16);
    }
}

TEST_F(RepPopUpTest, ADisabledItemHasNoSubMenuAndPartsGetNone) {
    // The bit 0x80000 is what disables the item; the other arguments are those of a case that gets
    // a sub-menu.
    InsertRepPopUp(7, popUp, 0x80000 | 0x20000, 10);
    ASSERT_EQ(MCountItems(popUp), 1);
    EXPECT_FALSE(Item(popUp, 1).enabled);
    EXPECT_EQ(Item(popUp, 1).subMenu, nullptr);
    MEmptyMenu(popUp);
    {
        // Holds the switch at 1 for this block only; the call after it must insert again.
        UISwitchGuard inParts(gInPartsList, 1);
        InsertRepPopUp(7, popUp, 0x20000, 10);
    }
    EXPECT_EQ(MCountItems(popUp), 0) << "nothing while an action goes into a part";
    // Without a representation menu the item stands alone.
    SetMenuByID(40, nullptr);
    InsertRepPopUp(7, popUp, 0x20000, 10);
    ASSERT_EQ(MCountItems(popUp), 1);
    EXPECT_TRUE(Item(popUp, 1).enabled);
    EXPECT_EQ(Item(popUp, 1).subMenu, nullptr);
}

}  // namespace
