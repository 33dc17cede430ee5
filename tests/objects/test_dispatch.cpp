// Tests of the class registry and the dispatcher: every index's descriptor
// and the role of each generic slot against the class tree as written out
// here, what the fillers answer through the dispatcher, class lookup by
// name, the ancestry test, and the upper layers' method registration.
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "loader/heapload.h"
#include "objects/dispatch.h"
#include "objects/objmethods.h"
#include "objects/panelheap.h"
#include "tests/exec/exectest.h"
#include "types/tdtable.h"

// Restates the class table as literal rows, compares the registry with them, then sends small
// objects on a scratch heap through the dispatch calls. Slots turns a row's slot text into a set,
// and a slot in neither of a row's two lists is expected to hold the error filler. The dispatch
// tests tell the fillers apart by answer: 0 from the no-op filler, 74 from the error filler while
// RecordingHook is reserved. Objects and ErrorHook tie the heap and the single shared hook to a
// scope. Registered methods have no such guard, so a test that registers some must forget them
// before it ends.
QB_PLATFORM_TESTS(complete);

namespace {

// ---- The class tree, written out as slot lists ----

// Slots as written in the tree: "1, 5, 21-23".
std::set<int32> Slots(const std::string &text) {
    // Splits at commas and expands inclusive ranges: "1, 5, 21-23" gives {1, 5, 21, 22, 23}. Empty
    // text gives an empty set, repeated slots collapse, and the blank after a comma is harmless
    // because stoi skips leading spaces.
    std::set<int32> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // An item of blanks alone has to be skipped here, as stoi throws when it finds no digits.
        if (item.find_first_not_of(' ') == std::string::npos) continue;
        // The first dash is taken as the range sign, so negative numbers cannot be written in
        // these lists.
        const size_t dash = item.find('-');
        const int32 a = std::stoi(item.substr(0, dash));
        const int32 b = dash == std::string::npos ? a : std::stoi(item.substr(dash + 1));
        for (int32 s = a; s <= b; s++) out.insert(s);
    }
    return out;
}

// Slot lists that many rows share. Rows append their own extras as text, as in kCosm + ", 39", so
// an appended part must begin with a comma or its first number would run into the 44 at the end.
const std::string kCosm = "1, 5, 7, 8, 12, 13, 18, 19, 21-23, 25-27, 29, 30, 44";
const std::string kDDO = "1, 5, 7, 8, 11-13, 16, 18, 19, 21-23, 25-27, 29, 30, 35, 38, 41, 43, 44, 48, 73";
// The same as kDDO but without slot 48, for rows that list 48 as a no-op instead, such as Array
// and Cluster.
const std::string kDDONo48 = "1, 5, 7, 8, 11-13, 16, 18, 19, 21-23, 25-27, 29, 30, 35, 38, 41, 43, 44, 73";
// Used as a no-op list, not as a method list: the IL rows name no methods at all.
const std::string kIL = "1, 4, 5, 7, 11, 41, 48, 65-68, 71, 76";

struct TreeRow {
    DpID id;
    const char *name;
    // Index of the parent class, or -1 for a class without one. A parent need not stand before its
    // children: Front Panel (76) names 83, and DataDisplayObject (77) names 172.
    DpID parent;
    int32 size;
    // Four characters each, compared as packed codes. Shorter names are padded with a blank, as in
    // "DDO ", because Code reads exactly four.
    const char *kind, *group;
    // Slots filled with a real method and slots filled with the no-op filler. A slot in neither
    // list is expected to be an error slot, so leaving a number out is itself a statement about
    // the class.
    std::string methods, noOps;
};

// Built on the first call and then shared, so pointers handed out by RowOf stay valid for the rest
// of the run.
const std::vector<TreeRow> &Tree() {
    static const std::vector<TreeRow> rows = {
        {1, "LInfo", -1, 4, "OBDP", "OBDP", "", "1, 76"},
        {2, "LName", -1, 4, "OBDP", "OBDP", "", "1, 76"},
        {5, "PrVIPartList", -1, 64, "OBDP", "OBDP", "4, 5, 7", "1, 76"},
        {6, "GenericObject", -1, 2, "OBDP", "GNRC", "1", "5, 7, 8, 12, 13, 27, 76"},
        {7, "List", -1, 8, "OBDP", "LIST", "1, 22", "5, 7, 8, 12, 13, 27, 76"},
        {8, "DataObject", -1, 2, "OBDP", "GNRC", "1", "5, 7, 8, 12, 13, 27, 76"},
        {9, "Cosmetic", -1, 36, "OBDP", "COSM", kCosm, "16, 39, 55, 73, 76"},
        {10, "Label", 9, 40, "OBDP", "COSM", kCosm + ", 39", "16, 55, 73, 76"},
        {11, "MultiCosmetic", 9, 44, "OBDP", "COSM", kCosm + ", 39", "16, 55, 73, 76"},
        {12, "BigMultiCosmetic", 9, 60, "OBDP", "COSM", kCosm + ", 39", "16, 55, 73, 76"},
        {13, "MultiLabel", 10, 48, "OBDP", "COSM", kCosm + ", 39", "16, 55, 73, 76"},
        {14, "BigMultiLabel", 13, 68, "OBDP", "COSM", kCosm + ", 39", "16, 55, 73, 76"},
        {17, "DataController", -1, 20, "QBCT", "DCO ", "1, 5, 16, 27, 35, 43",
         "7, 8, 12, 13, 18, 19, 22, 23, 25, 26, 29, 30, 38, 41, 44, 76"},
        {18, "FrontPanelDataController", 17, 36, "QBCT", "DCO ",
         "1, 5, 7, 8, 12, 16, 18, 21-23, 26, 29, 30, 35, 38, 39, 41, 43, 44, 55, 73", "13, 19, 25, 27, 76"},
        {76, "Front Panel", 83, 76, "QBCT", "FPSC", "1, 5, 7, 8, 11-13, 16, 18, 19, 21, 23, 26, 29, 38, 39, 55, 73",
         "22, 25, 27, 30, 35, 41, 43, 44, 48, 76"},
        {77, "DataDisplayObject", 172, 40, "QBCT", "DDO ", kDDO, "39, 55, 76"},
        {79, "Boolean", 77, 40, "QBCT", "DDO ", kDDO + ", 39", "55, 76"},
        {80, "Numeric", 77, 52, "QBCT", "DDO ", kDDO + ", 39, 55", "68, 76"},
        {81, "String", 77, 40, "QBCT", "DDO ", kDDO + ", 39", "55, 76"},
        {82, "Array", 77, 60, "QBCT", "DDO ", kDDONo48 + ", 39, 55", "48, 76"},
        {83, "Cluster", 77, 48, "QBCT", "DDO ", kDDONo48 + ", 39, 55", "48, 76"},
        {85, "RefNum", 77, 44, "QBCT", "DDO ", kDDONo48 + ", 55", "39, 48, 76"},
        {86, "Color Box", 80, 56, "QBCT", "DDO ", kDDO + ", 39, 55", "68, 76"},
        {87, "Ring", 80, 68, "QBCT", "DDO ", kDDO + ", 39, 55", "76"},
        {88, "Slide", 80, 60, "QBCT", "DDO ", kDDO + ", 39, 55", "68, 76"},
        {89, "Knob", 88, 68, "QBCT", "DDO ", kDDO + ", 39, 55", "68, 76"},
        {91, "Path", 77, 40, "QBCT", "DDO ", kDDO + ", 39", "55, 76"},
        {92, "Table", 77, 76, "QBCT", "DDO ", kDDO + ", 39, 55", "76"},
        {94, "Graph/Chart", 77, 100, "QBCT", "DDO ", kDDO + ", 39, 55", "76"},
        {95, "Picture", 77, 44, "QBCT", "DDO ", kDDO + ", 39", "55, 76"},
        {97, "UserItem", 77, 40, "QBCT", "DDO ", kDDO + ", 39", "55, 76"},
        {100, "Type Definition", 77, 52, "QBCT", "DDO ", kDDO + ", 39, 55", "76"},
        {101, "Color Ramp", 80, 68, "QBCT", "DDO ", kDDO + ", 39, 55", "68, 76"},
        {104, "Annex", -1, 36, "OBDP", "COSM", "1, 5, 12, 23, 27, 29",
         "7, 11, 13, 16, 18, 19, 21, 22, 26, 30, 39, 44, 55, 73, 76"},
        {105, "Listbox", 77, 60, "QBCT", "DDO ", kDDO + ", 39, 55", "76"},
        {124, "CrossList", 7, 8, "OBDP", "LIST", "1, 22", "5, 7, 8, 12, 13, 27, 76"},
        {126, "ObjHeapHdrExtension", -1, 132, "OBDP", "GNRC", "1", "11-13, 41, 76"},
        {127, "Connector Pane", -1, 32, "OBDP", "GNRC", "1, 7, 8, 27, 29, 30", "11-13, 41, 76"},
        {130, "InstrumentTypeRecord", -1, 12, "OBDP", "GNRC", "", "13, 76"},
        {131, "TypeDescriptor", -1, 2, "OBDP", "GNRC", "1", "5, 12, 13, 76"},
        {132, "EditSelRec", -1, 4, "BKUP", "BKUP", "", "76"},
        {133, "Backup Heap Extension", -1, 4, "BKUP", "BKUP", "", "76"},
        {134, "Transaction Table", -1, 4, "BKUP", "BKUP", "", "76"},
        {135, "TextSelRec", -1, 4, "BKUP", "BKUP", "", "76"},
        {136, "Object Info Table", -1, 4, "BKUP", "BKUP", "", "76"},
        {137, "Recipe Backup", -1, 4, "BKUP", "BKUP", "", "76"},
        {138, "Recipe", -1, 4, "BKUP", "BKUP", "", "76"},
        {139, "Data Backup", -1, 4, "BKUP", "BKUP", "", "76"},
        {143, "Scale", 172, 52, "QBCT", "DDO ", "1, 5, 7, 8, 12, 18, 19, 21-23, 25-27, 29, 30, 41, 44, 55, 73",
         "13, 76"},
        {148, "Tag", 81, 52, "QBCT", "DDO ", kDDO + ", 39", "55, 76"},
        {149, "SelLabel", 10, 48, "OBDP", "COSM", kCosm + ", 39", "16, 55, 73, 76"},
        {152, "ILRoot", -1, 24, "OBDP", "OBDP", "", kIL},
        {153, "ILChunk", -1, 52, "OBDP", "OBDP", "", kIL},
        {154, "ILVar", -1, 32, "OBDP", "OBDP", "", kIL},
        {155, "ILLocalVar", 154, 32, "OBDP", "OBDP", "", kIL},
        {156, "ILDSVar", 154, 32, "OBDP", "OBDP", "", kIL},
        {157, "ILSpecialVar", 154, 36, "OBDP", "OBDP", "", kIL},
        {158, "ILConstInt", 154, 36, "OBDP", "OBDP", "", kIL},
        {159, "ILConstFloat", 154, 48, "OBDP", "OBDP", "", kIL},
        {160, "ILConstComplex", 154, 64, "OBDP", "OBDP", "", kIL},
        {161, "ILDataSize", 154, 36, "OBDP", "OBDP", "", kIL},
        {162, "ILComponentOffset", 154, 40, "OBDP", "OBDP", "", kIL},
        {163, "ILArrayOffset", 154, 36, "OBDP", "OBDP", "", kIL},
        {164, "ILLabel", -1, 24, "OBDP", "OBDP", "", kIL},
        {165, "ILProc", -1, 28, "OBDP", "OBDP", "", kIL},
        {166, "WizardData", -1, 44, "OBDP", "COSM", "1, 5, 12, 27, 29",
         "7, 11, 13, 16, 18, 19, 21, 22, 26, 30, 35, 39, 43, 44, 55, 65-68, 71, 73, 76"},
        {171, "OleVariant", 77, 40, "QBCT", "DDO ", kDDONo48, "39, 48, 55, 76"},
        {172, "GrouperObject", -1, 28, "QBCT", "DDO ", "1, 5, 7, 8, 18, 21-23, 25-27, 29, 30, 41, 43, 73",
         "12, 13, 44, 55, 76"},
        {175, "Container", 77, 56, "OBDP", "DDO ", kDDONo48 + ", 76", "39, 48, 55"},
        {177, "SubVIFromSel Backup", -1, 4, "BKUP", "BKUP", "", ""},
        {178, "SelList Backup", -1, 4, "BKUP", "BKUP", "", ""},
    };
    return rows;
}

// Searches by index because the rows skip the holes, so a row's position is not its class index.
// Null means that the index has no class.
const TreeRow *RowOf(DpID id) {
    for (const TreeRow &r : Tree())
        if (r.id == id) return &r;
    return nullptr;
}

// Descriptor names carry their length in the first byte, with the characters after it. A length of
// 0 gives the empty string, which is what the registry test expects as the parent name of a class
// with parent -1.
std::string PName(const uint8 *p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// Packs the first character into the highest byte, whatever the host's byte order: "DDO " becomes
// 0x44444F20. The step through uint8 keeps a character above 127 from being sign-extended over the
// other bytes.
uint32 Code(const char *four) {
    return (uint32(uint8(four[0])) << 24) | (uint32(uint8(four[1])) << 16) | (uint32(uint8(four[2])) << 8) |
           uint32(uint8(four[3]));
}

// The 108 indices that hold no class, as the registry lists them.
const std::set<int32> kHoles = [] {
    // Written out separately from Tree so that the two can check each other. The long runs are
    // 19-75 (57 indices) and 106-123 (18); the other 33 are single indices and short runs, which
    // makes 108 with index 0 included.
    std::set<int32> s = Slots("0, 3, 4, 15, 16, 19-75, 78, 84, 90, 93, 96, 98, 99, 102, 103, 106-123, 125, 128, 129, "
                              "140-142, 144-147, 150, 151, 167-170, 173, 174, 176");
    return s;
}();

// Every index 0..178 and every generic slot: the descriptor and the slot's
// role against the tree; a slot the tree fills with a method holds a method
// or, while its family is not built or its layer has not registered, the
// error filler; a filler slot holds exactly its filler.
TEST(ClassRegistry, EveryIndexAndSlotFollowsTheClassTree) {
    EXPECT_EQ(kHoles.size(), 108u);
    EXPECT_EQ(kDPGenericSlotCount, 35) << "35 slots, 37 entries with the print lists' two names";
    int32 classes = 0;
    for (DpID id = 0; id <= kMaxBuiltInClass; id++) {
        SCOPED_TRACE(id);
        const DefProcRec *d = dptab[id];
        // Stops the test on a null entry, since the lines below read through d.
        ASSERT_NE(d, nullptr);
        const TreeRow *row = RowOf(id);
        if (!row) {
            EXPECT_TRUE(kHoles.count(id));
            // Compares the pointers, not the contents: the holes must share the one descriptor of
            // index 0. Index 0 passes this trivially and has its fields checked after the loop.
            EXPECT_EQ(d, dptab[0]) << "an index without a class names BadProc";
            EXPECT_EQ(DPClassName(id), nullptr);
            continue;
        }
        classes++;
        EXPECT_FALSE(kHoles.count(id));
        EXPECT_EQ(PName(d->name), row->name);
        EXPECT_EQ(DPClassName(id), std::string(row->name));
        EXPECT_EQ(d->parent, row->parent);
        // Looks up the parent's own row, so a parent index that is missing from Tree would be a
        // null dereference here.
        EXPECT_EQ(PName(d->parentName), row->parent >= 0 ? RowOf(row->parent)->name : "");
        EXPECT_EQ(d->instanceSize, row->size);
        EXPECT_EQ(d->highestMethod, 78);
        EXPECT_EQ(d->kind, Code(row->kind));
        EXPECT_EQ(d->group, Code(row->group));
        EXPECT_EQ(d->reserved1, 0);
        const std::set<int32> methods = Slots(row->methods), noOps = Slots(row->noOps);
        for (DPSlot slot : kDPGenericSlots) {
            SCOPED_TRACE(int32(slot));
            // The method list is asked first and wins if a slot stands in both lists. For Label,
            // slot 39 is a method, 16 a no-op, and 4, found in neither, an error slot.
            const DPSlotRole want = methods.count(slot) ? kDPRoleMethod : noOps.count(slot) ? kDPRoleNoOp : kDPRoleError;
            EXPECT_EQ(DPSlotRoleOf(id, slot), want);
            const DPSlotRole holds = DPSlotHolds(id, slot);
            // DPSlotRoleOf gives the role the class is meant to have, DPSlotHolds what sits in the
            // slot now. They may differ only for method slots: Boolean's mouse slot, for example,
            // holds the error filler until a method is registered.
            if (want == kDPRoleMethod)
                EXPECT_TRUE(holds == kDPRoleMethod || holds == kDPRoleError);
            else
                EXPECT_EQ(holds, want);
        }
        EXPECT_EQ(DPSlotHolds(id, kSlotError), kDPRoleError);
        EXPECT_EQ(DPSlotHolds(id, kSlotHighest), kDPRoleError);
    }
    // Ties the number of rows met to the registry size: with 179 indices and 108 holes, 71 classes
    // must have been checked.
    EXPECT_EQ(classes, kNumDPClasses - 108);
    // BadProc: index 0.
    const DefProcRec *bad = dptab[0];
    EXPECT_EQ(PName(bad->name), "BadProc");
    EXPECT_EQ(bad->instanceSize, 8);
    EXPECT_EQ(bad->parent, -1);
    EXPECT_EQ(bad->highestMethod, 0);
    EXPECT_EQ(bad->kind, 0u);
    EXPECT_EQ(bad->group, 0u);
    EXPECT_EQ(DPSlotHolds(0, kSlotError), kDPRoleError);
    // BadProc's draw slot is null, not a filler, yet calls on an object of index 0 still end in
    // the error method, as the dispatch test below shows.
    EXPECT_EQ(DPSlotHolds(0, kSlotDraw), kDPRoleNull);
}

// Slot 1: every class whose row names a standardize method holds that
// method, written out here class by class; a class whose row makes slot 1 a
// no-op holds the no-op filler, and every other class the error filler.
TEST(ClassRegistry, EachClassHoldsTheStandardizeMethodOfItsRow) {
    using Proc = DPProc<kSlotStandardize>;
    const std::map<DpID, Proc> methods = {
        {6, GenericOStandardizeMethod},      {7, ListOStandardizeMethod},
        {124, ListOStandardizeMethod},       {8, DataObjOStandardizeMethod},
        {131, DataObjOStandardizeMethod},    {126, OHExtOStandardizeMethod},
        {127, ConPaneOStandardizeMethod},    {17, DCOOStandardizeMethod},
        {18, FPDCOOStandardizeMethod},       {172, GrouperOStandardizeMethod},
        {77, DDOOStandardizeMethod},         {79, DDOOStandardizeMethod},
        {81, DDOOStandardizeMethod},         {91, DDOOStandardizeMethod},
        {97, DDOOStandardizeMethod},         {148, DDOOStandardizeMethod},
        {171, DDOOStandardizeMethod},        {175, DDOOStandardizeMethod},
        {80, StdNumOStandardizeMethod},      {101, StdNumOStandardizeMethod},
        {86, StdColorNumOStandardizeMethod}, {88, StdSlideOStandardizeMethod},
        {87, StdRingOStandardizeMethod},     {89, StdKnobOStandardizeMethod},
        {76, SupCOStandardizeMethod},        {82, IndArrOStandardizeMethod},
        {83, StdClustOStandardizeMethod},    {92, StdTableOStandardizeMethod},
        {105, StdListboxOStandardizeMethod}, {94, StdGraphOStandardizeMethod},
        {95, StdPictOStandardizeMethod},     {85, StdRefNumOStandardizeMethod},
        {100, TypeDefOStandardizeMethod},    {143, ScaleOStandardizeMethod},
        {9, CosmOStandardizeMethod},         {10, LabelOStandardizeMethod},
        {13, MultiLabelOStandardizeMethod},  {14, BigMultiLabelOStandardizeMethod},
        {149, SelLabelOStandardizeMethod},   {11, MultiCosmOStandardizeMethod},
        {12, BigMultiCosmOStandardizeMethod}, {104, AnnexOStandardizeMethod},
        {166, WizardDataOStandardizeMethod},
    };
    // Counts the tree rows found in the map, so that map entries without a row can be noticed at
    // the end.
    int32 withMethod = 0;
    for (const TreeRow &row : Tree()) {
        SCOPED_TRACE(row.name);
        const auto method = methods.find(row.id);
        const bool rowNamesOne = Slots(row.methods).count(kSlotStandardize) != 0;
        // Both directions matter: a method in the map needs slot 1 in the row's list, and a row
        // that lists slot 1 needs an entry in the map.
        EXPECT_EQ(method != methods.end(), rowNamesOne);
        if (method != methods.end()) {
            withMethod++;
            // Compares the procedure itself, which the role check in the test above cannot do:
            // Numeric holding the plain DDO method would still count as a method there.
            EXPECT_EQ(dptab[row.id]->slots.standardize, method->second);
        } else {
            EXPECT_EQ(DPSlotHolds(row.id, kSlotStandardize),
                      Slots(row.noOps).count(kSlotStandardize) ? kDPRoleNoOp : kDPRoleError);
        }
    }
    // The loop walks the rows, so a map entry for an index without a row would never be visited.
    // Equal counts rule that out.
    EXPECT_EQ(withMethod, int32(methods.size()));
}

// The load and unload methods of every class a loaded panel may hold are in
// their slots.
TEST(ClassRegistry, LoadableClassesHaveTheirLoadAndUnloadMethods) {
    for (DpID id : {9, 10, 11, 12, 13, 14, 18, 76, 77, 79, 80, 81, 82, 83, 85, 86, 87, 88, 89, 91, 92, 94, 95, 97,
                    100, 101, 104, 105, 143, 148, 149, 166, 171, 175}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(ObjClassLoadable(id));
        EXPECT_EQ(DPSlotHolds(id, kSlotLoad), kDPRoleMethod);
    }
    // The refused indices include existing classes as well as holes (0 and 3) and values just
    // outside the range: 179 is one past the last index, and -1 is below the first.
    for (DpID id : {1, 2, 5, 130, 132, 152, 165, 177, 178, 0, 3, 179, -1}) EXPECT_FALSE(ObjClassLoadable(id)) << id;
}

// ---- Dispatch ----

// A heap with one object of each class index asked for.
struct Objects {
    // Owned by this struct and disposed in its destructor. A copy would dispose the same heap
    // twice, so the tests keep one instance and pass only offsets around.
    ObjHeap heap = NewObjHeap(4000, kPanelHeapKind, 0, 0);
    ~Objects() { DisposeObjHeap(heap); }
    // Returns the object's offset in the heap, or 0 when NewObject fails. For index 0 the object
    // is made as class 1 and its index rewritten afterwards. The fixed 100 bytes matter to the
    // standardize test, which overwrites that many.
    int32 Make(DpID id) {
        const int32 object = NewObject(heap, 100, id == 0 ? 1 : id);
        if (object && id == 0) SetObjDpID(heap, object, 0);
        return object;
    }
};

// The error hook for one scope.
struct ErrorHook {
    // Reserving while a hook is already held asserts, so the release in the destructor is what
    // lets the next test reserve its own, even when this one leaves early through a failed ASSERT.
    explicit ErrorHook(ObjErrorHook hook) { ReserveErrorMethod(hook); }
    ~ErrorHook() { ReleaseErrorMethod(); }
};

// The hook is handed only the heap and the object and has no context argument, so what it saw goes
// into these two globals.
ObjHeap gHookHeap;
int32 gHookObject;
int32 RecordingHook(ObjHeap heap, int32 object) {
    gHookHeap = heap;
    gHookObject = object;
    // Any nonzero value would do. It has to differ from the no-op filler's 0, or the tests could
    // not tell which filler answered.
    return 74;
}

TEST(Dispatch, CallsOnNoClassEndInTheErrorMethodWithTheCallersHeapAndObject) {
    Objects o;
    ASSERT_NE(o.heap, nullptr);
    ErrorHook hook(RecordingHook);
    // Index 0 itself and three holes, all served by the one BadProc descriptor.
    for (DpID id : {0, 3, 90, 176}) {
        SCOPED_TRACE(id);
        const int32 object = o.Make(id);
        // Cleared on each round so that values left by the previous index cannot satisfy the
        // checks below.
        gHookHeap = nullptr;
        gHookObject = 0;
        Rect r{};
        EXPECT_EQ(oGetRect(o.heap, object, &r, 0), 74);
        EXPECT_EQ(gHookHeap, o.heap);
        EXPECT_EQ(gHookObject, object);
        // This call returns a pointer, so the hook's 74 comes back as a pointer of that value. It
        // may be compared but not dereferenced.
        EXPECT_EQ(oDataPtr(o.heap, object, 0, 0, nullptr), reinterpret_cast<void *>(intptr_t(74)));
        EXPECT_EQ(oStandardize(o.heap, object, 0), 74);
    }
}

TEST(Dispatch, FillersAnswerAsTheTreeSays) {
    Objects o;
    ErrorHook hook(RecordingHook);
    // Each call is a lambda without captures, which converts to a plain function pointer, so
    // dispatch calls with different arguments fit in one table. The answers follow the rows: both
    // Backup classes at the end of Tree list no slots, so reserving on them gives 74, while Label
    // and Numeric answer 0.
    struct Case {
        DpID id;
        int32 (*call)(ObjHeap, int32);
        int32 answer;
        const char *what;
    } cases[] = {
        {kClassLabel, [](ObjHeap h, int32 x) { return oReserve(h, x, 1); }, 0, "reserve: no-op"},
        {kClassNumeric, [](ObjHeap h, int32 x) { return oReserve(h, x, 1); }, 0, "reserve: no-op"},
        {kClassSubVIFromSelBackup, [](ObjHeap h, int32 x) { return oReserve(h, x, 1); }, 74, "reserve: error"},
        {kClassSelListBackup, [](ObjHeap h, int32 x) { return oReserve(h, x, 0); }, 74, "reserve: error"},
        {kClassDDO, [](ObjHeap h, int32 x) { return oDisplayVal(h, x, nullptr, nullptr); }, 0, "display: no-op"},
        {kClassRefNum, [](ObjHeap h, int32 x) { return oDisplayVal(h, x, nullptr, nullptr); }, 0, "display: no-op"},
        {kClassOleVariant, [](ObjHeap h, int32 x) { return oDisplayVal(h, x, nullptr, nullptr); }, 0, "no-op"},
        {kClassContainer, [](ObjHeap h, int32 x) { return oDisplayVal(h, x, nullptr, nullptr); }, 0, "no-op"},
        {kClassGrouper, [](ObjHeap h, int32 x) { return oDisplayVal(h, x, nullptr, nullptr); }, 74, "error"},
        {kClassListbox, [](ObjHeap h, int32 x) { return oPrivateDataCommit(h, x, nullptr); }, 74, "error"},
        {kClassNumeric, [](ObjHeap h, int32 x) { return oPrivateDataCommit(h, x, nullptr); }, 0, "no-op"},
        {kClassWizardData, [](ObjHeap h, int32 x) { return oBuildRecipe(h, x, nullptr); }, 0, "no-op"},
        {kClassGenericObject, [](ObjHeap h, int32 x) { return oCopy(h, x, h, nullptr, 0); }, 0, "no-op"},
        {kClassCosmetic, [](ObjHeap h, int32 x) { return oAdopt(h, x, 0, 0); }, 0, "no-op"},
        {kClassCosmetic, [](ObjHeap h, int32 x) { return oGetDataType(h, x); }, 74, "error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
        EXPECT_EQ(c.call(o.heap, o.Make(c.id)), c.answer);
    }
}

// Through the dispatcher: a descriptor object's method walks the
// descriptor it holds in either mode (an automation refnum inside answers
// 3001, there being no automation server), and no method changes a byte of
// its object.
TEST(Dispatch, StandardizeReachesEachClassesMethodAndChangesNothing) {
    Objects o;
    const char *notation = "{refnum(7, name \"Excel.App\"), i32}";
    // The refnum is nested in a cluster, so 3001 can come back only if the method walks into the
    // descriptor's elements.
    std::vector<uint8> td(size_t(TDNotationSize(notation)));
    ASSERT_EQ(TDBuildFromNotation(notation, td.data(), int32(td.size())), int32(td.size()));
    // The object is exactly as large as the descriptor, so the comparison below covers all of its
    // bytes.
    const int32 typeObject = NewObject(o.heap, int32(td.size()), kClassTypeDescriptor);
    ASSERT_NE(typeObject, 0);
    // An object is a byte offset from the heap's base. The address is formed afresh from *o.heap
    // at each use, so no pointer is held across a dispatcher call.
    memcpy(reinterpret_cast<uint8 *>(*o.heap) + typeObject, td.data(), td.size());
    for (int32 mode : {0, 1}) {
        EXPECT_EQ(oStandardize(o.heap, typeObject, mode), 3001) << mode;
        EXPECT_EQ(memcmp(reinterpret_cast<uint8 *>(*o.heap) + typeObject, td.data(), td.size()), 0);
    }
    for (DpID id : std::vector<DpID>{kClassRing, kClassKnob, kClassFrontPanel, kClassLabel, kClassGraph, kClassTable}) {
        const int32 object = o.Make(id);
        std::vector<uint8> bytes(100);
        // Gives 1, 8, 15 and so on, cut to a byte: i = 37 gives 260, stored as 4. As 7 is odd, the
        // 100 values all differ, so a moved or swapped byte shows up as well as an overwritten
        // one.
        for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8(i * 7 + 1);
        memcpy(reinterpret_cast<uint8 *>(*o.heap) + object, bytes.data(), bytes.size());
        for (int32 mode : {0, 1}) {
            EXPECT_EQ(oStandardize(o.heap, object, mode), 0) << id << " " << mode;
            EXPECT_EQ(memcmp(reinterpret_cast<uint8 *>(*o.heap) + object, bytes.data(), bytes.size()), 0) << id;
        }
    }
}

// Without a hook a call into the error filler is a broken invariant; a
// second hook is one too.
TEST(Dispatch, TheErrorHookIsSingleAndAbsentMeansAnAssertion) {
    Objects o;
    const int32 object = o.Make(kClassGrouper);
    // Must run before the hook below is reserved, because with a hook the same call answers 74.
    // The inner expectation counts only if the call returns after the assertion.
    EXPECT_TRUE(Asserts([&] { EXPECT_EQ(oDisplayVal(o.heap, object, nullptr, nullptr), 0); }));
    ErrorHook hook(RecordingHook);
    EXPECT_TRUE(Asserts([] { ReserveErrorMethod(RecordingHook); }));
    // Shows that the refused second reservation left the dispatcher working with the hook already
    // in place.
    EXPECT_EQ(oDisplayVal(o.heap, object, nullptr, nullptr), 74) << "the first hook stays";
}

// The class index is read afresh at every call.
TEST(Dispatch, ChangingTheClassIndexChangesTheBehaviourAtOnce) {
    Objects o;
    ErrorHook hook(RecordingHook);
    const int32 object = o.Make(kClassLabel);
    EXPECT_EQ(oReserve(o.heap, object, 1), 0);
    // Only the index changes; object and heap stay the same. The answer going from 0 to 74
    // therefore shows that the class is not remembered from the first call.
    SetObjDpID(o.heap, object, kClassSelListBackup);
    EXPECT_EQ(oReserve(o.heap, object, 1), 74);
}

// The cosmetics' GetRect through the dispatcher: the stored bounds.
TEST(Dispatch, ACosmeticReportsItsStoredBounds) {
    Objects o;
    const int32 object = o.Make(kClassLabel);
    // The bounds lie 16 bytes into the object as four two-byte numbers, high byte first, in the
    // order top, left, bottom, right. The bytes 0, 10 thus read as 10 and not 2560.
    uint8 *p = reinterpret_cast<uint8 *>(*o.heap) + object + 16;
    const uint8 bounds[8] = {0, 10, 0, 20, 0, 30, 0, 40};
    memcpy(p, bounds, 8);
    Rect r{};
    EXPECT_EQ(oGetRect(o.heap, object, &r, 3), 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(r.right, 40);
}

// ---- Lookup ----

TEST(ClassLookup, InheritsFromWalksTheParents) {
    Objects o;
    // Knob's chain is 89, 88, 80, 77, 172, and Front Panel's is 76, 83, 77, 172. A class counts as
    // inheriting from itself, while Cluster is on the root's chain but not on the knob's.
    const int32 knob = o.Make(kClassKnob), root = o.Make(kClassFrontPanel), label = o.Make(kClassLabel);
    const struct {
        int32 object;
        DpID c;
        int32 answer;
    } cases[] = {
        {knob, kClassKnob, 1},  {knob, kClassSlide, 1},         {knob, kClassNumeric, 1},
        {knob, kClassDDO, 1},   {knob, kClassGrouper, 1},       {knob, kClassCluster, 0},
        {knob, 0, 0},           {root, kClassCluster, 1},       {root, kClassDDO, 1},
        {root, kClassGrouper, 1}, {root, kClassNumeric, 0},     {label, kClassCosmetic, 1},
        {label, kClassDDO, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(InheritsFrom(o.heap, c.object, c.c), c.answer) << c.c;
        // The same question by index instead of by object; both forms must agree.
        EXPECT_EQ(ClassInheritsFrom(ObjDpID(o.heap, c.object), c.c), c.answer) << c.c;
    }
    // An index outside the registry is BadProc's, which has no parent.
    EXPECT_EQ(ClassInheritsFrom(kNumDPClasses + 5, kClassDDO), 0);
    // A negative index is answered with 0, so a caller may pass one without checking the range
    // first.
    EXPECT_EQ(ClassInheritsFrom(-1, kClassGrouper), 0);
}

TEST(ClassLookup, DPFindIDTakesTheFirstClassOfTheName) {
    const struct {
        const char *name;
        DpID id;
    } cases[] = {{"Front Panel", 76}, {"Label", 10}, {"SelList Backup", 178}, {"LInfo", 1},
                 {"BadProc", 0},      {"Labe", 0},   {"Label ", 0},          {"", 0},
                 {"label", 0}};
    // The match is exact in length and case: "Labe", "Label " and "label" all miss. A miss answers
    // 0, which is also BadProc's index, so the result alone cannot tell the two apart.
    for (const auto &c : cases) EXPECT_EQ(DPFindIDC(c.name), c.id) << c.name;
    EXPECT_EQ(DPFindID(nullptr), 0);
    EXPECT_EQ(IdChk(-5), -5);
}

TEST(ClassLookup, InitObjMsgReservesOneEntryAClass) {
    // One entry for each index from 0 to 178, holes included, so a class index can serve directly
    // as a position.
    EXPECT_EQ(InitObjMsg(kNumDPClasses), 179);
    EXPECT_EQ(ObjMsgCount(), 179);
}

// ---- The upper layers' methods ----

int32 gMouseCalls;
// Returns the running count, so an answer of 1 right after the reset shows that this procedure
// ran, and ran once.
int32 BooleanMouse(ObjHeap, int32, PanelEvent *, PathSeg *, ActionRec *) { return ++gMouseCalls; }
// Puts the mode into the answer: a mode of 7 gives 1007, which proves that the last argument gets
// through the dispatcher.
int32 ScaleDraw(ObjHeap, int32, const void *, int32, int32 mode) { return 1000 + mode; }

TEST(UpperLayerMethods, OneRegistrationFillsTheSlotsUntilForgotten) {
    Objects o;
    ErrorHook hook(RecordingHook);
    const int32 boolean = o.Make(kClassBoolean), scale = o.Make(kClassScale), numeric = o.Make(kClassNumeric);
    EXPECT_EQ(oMouse(o.heap, boolean, nullptr, nullptr, nullptr), 74) << "the filler until registered";
    // The slot is a template argument of DPEntry, while the class is an ordinary one, so one array
    // can fill different slots of different classes.
    const DPMethodEntry entries[] = {DPEntry<kSlotMouse>(kClassBoolean, BooleanMouse),
                                     DPEntry<kSlotDraw>(kClassScale, ScaleDraw)};
    ASSERT_EQ(DPRegisterMethods(entries, 2), mgNoErr);
    gMouseCalls = 0;
    EXPECT_EQ(oMouse(o.heap, boolean, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(oDraw(o.heap, scale, nullptr, 0, 7), 1007);
    EXPECT_EQ(oMouse(o.heap, numeric, nullptr, nullptr, nullptr), 74) << "another class keeps its filler";
    EXPECT_EQ(DPSlotHolds(kClassBoolean, kSlotMouse), kDPRoleMethod);
    // Also needed by the other tests: the refusal test below expects Boolean's mouse slot to hold
    // the error filler.
    DPForgetRegisteredMethods();
    EXPECT_EQ(oMouse(o.heap, boolean, nullptr, nullptr, nullptr), 74);
}

TEST(UpperLayerMethods, SlotsOfThisLayerOrFillersAreRefusedWhole) {
    // In the first two pairs the leading entry is acceptable by itself. An implementation that
    // stored entries one by one would leave it behind on meeting the bad second one, and the check
    // for "nothing taken" would fail.
    const DPMethodEntry refused[][2] = {
        // The load slot is this layer's.
        {DPEntry<kSlotMouse>(kClassBoolean, BooleanMouse),
         DPEntry<kSlotLoad>(kClassCosmetic, [](ObjHeap, int32) { return 0; })},
        // The Cosmetic's Adopt slot holds the no-op filler.
        {DPEntry<kSlotMouse>(kClassBoolean, BooleanMouse),
         DPEntry<kSlotAdopt>(kClassCosmetic, [](ObjHeap, int32, int32, int32) { return 0; })},
        // A null procedure, and a class that does not exist.
        {DPEntry<kSlotMouse>(kClassBoolean, nullptr), DPEntry<kSlotMouse>(3, BooleanMouse)},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(DPRegisterMethods(r, 2), mgErrArg);
        EXPECT_EQ(DPSlotHolds(kClassBoolean, kSlotMouse), kDPRoleError) << "nothing taken";
    }
    // Asks about ownership, not about what the slot holds now. The answer depends on class and
    // slot together: Scale leaves its size slot to the upper layers but not its GetRect slot.
    EXPECT_TRUE(DPUpperLayerSlot(kClassScale, kSlotSize));
    EXPECT_FALSE(DPUpperLayerSlot(kClassScale, kSlotGetRect)) << "this layer's";
    EXPECT_TRUE(DPUpperLayerSlot(kClassGraph, kSlotAllocDef));
    EXPECT_FALSE(DPUpperLayerSlot(kClassGraph, kSlotLoad));
    EXPECT_FALSE(DPUpperLayerSlot(kClassNumeric, kSlotGetRect));
    EXPECT_TRUE(DPUpperLayerSlot(kClassPrVIPartList, kSlotPrBuildPage));
}

}  // namespace
