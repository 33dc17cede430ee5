// Properties of VIs and of the application in the running program: every
// row of both classes read and written, as one table each, with the
// reservation, VI-kind and remote refusals; vectors that stop at the
// failing entry and reset the later gets; window and panel bounds and the
// origin with and without a window, and the values from outside that they
// refuse; the last window, which another program may not close; the panel a
// property loads and holds; the access lists, their checks and their
// preference keys.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "platform/qberrors.h"
#include "server/appprops.h"
#include "server/classtable.h"
#include "server/propvalue.h"
#include "server/viprops.h"
#include "shell/viwind.h"
#include "types/datamgr.h"
#include "windows/windgeom.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/server/servertest.h"

namespace {

using namespace servertest;

class Props : public ServerApp {};

// The window of the panel of the reference's VI; null when it has none.
UHandle WindowOf(VIRef ref) {
    VIRefObj *viro = ResolveVIRef(ref);
    UHandle panel = viro ? VIGetPanelHeap(viro->vi) : nullptr;
    return panel ? PanelWindow(panel) : nullptr;
}

// Storage for one value of any property, freed with what a get stored.
struct Value {
    int32 cls, id;
    alignas(8) uint8 bytes[128] = {};
    Value(int32 c, int32 i) : cls(c), id(i) {}
    ~Value() {
        if (ConstTDPtr td = QBPropTdp(cls, id)) DeflateData(td, bytes, bytes + DataSize(td));
    }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    void *p() { return bytes; }
    std::string Text() const { return GetString(bytes); }
    int32 I32() const { return GetI32(bytes); }
    bool Flag() const { return GetBool(bytes); }
};

MgErr GetVI(VIRef ref, Value &v, uint32 flags = kVIRefLocal) { return VIRefGetAttribute(ref, v.id, v.p(), flags, nullptr); }
MgErr SetVI(VIRef ref, Value &v, uint32 flags = kVIRefLocal) { return VIRefSetAttribute(ref, v.id, v.p(), flags, nullptr); }

MgErr AppEntry(int32 mode, Value &v, uint32 flags = kVIRefLocal) {
    AttrVectorEntry e{mode, v.id, v.p()};
    int32 entryErr = 0, position = 0;
    MgErr err = QBAppRefAttrVector(kThisAppRef, 1, &e, flags, &entryErr, &position, nullptr, nullptr, nullptr);
    return err ? err : entryErr;
}

// Every VI property read on a standard VI and written through a reference
// that holds it for editing (granted here by hand, as this system never
// grants it), so that each row's own answer shows: 1028 unknown or bad,
// 1029 read-only, 1043 unsupported. Values that the defaults of the
// storage cannot set (empty rectangles, no path) are refused with 1.
TEST_F(Props, EveryVIPropertyRow) {
    struct Row {
        int32 id;
        MgErr get, set;
    };
    std::vector<Row> rows = {
        {499, kVIErrBadSelector, kVIErrBadSelector}, {500, 0, kVIErrUnsupported}, {501, 0, kVIErrReadOnly},
        {502, 0, kVIErrUnsupported}, {503, kVIErrUnsupported, kVIErrUnsupported}, {504, 0, 0},
        {519, 0, kVIErrBadSelector}, {527, kVIErrBadSelector, kVIErrUnsupported},
        {531, kVIErrBadSelector, kVIErrUnsupported}, {532, 0, kVIErrUnsupported}, {533, 0, kVIErrUnsupported},
        {534, 0, 0}, {535, 0, 0}, {536, 0, mgErrArg}, {537, 0, kVIErrReadOnly}, {538, 0, kVIErrReadOnly},
        {539, kVIErrBadSelector, kVIErrReadOnly}, {540, 0, kVIErrReadOnly}, {541, 0, kVIErrReadOnly},
        {542, 0, kVIErrReadOnly}, {543, 0, kVIErrReadOnly}, {544, 0, kVIErrReadOnly}, {545, 0, kVIErrReadOnly},
        {546, 0, kVIErrReadOnly}, {547, 0, kVIErrBadSelector}, {548, kVIErrUnsupported, kVIErrBadSelector},
        {549, 0, kVIErrBadSelector}, {550, 0, kVIErrBadSelector}, {551, 0, kVIErrBadSelector}, {552, 0, 0},
        {553, 0, 0}, {554, 0, kVIErrUnsupported}, {555, 0, kVIErrUnsupported}, {556, 0, mgErrArg},
        {557, 0, kVIErrReadOnly}, {558, 0, kVIErrUnsupported}, {559, 0, kVIErrBadSelector},
        {560, kVIErrBadSelector, kVIErrReadOnly}, {561, 0, 0}, {562, 0, kVIErrReadOnly},
        {563, kVIErrUnsupported, kVIErrUnsupported}, {564, kVIErrUnsupported, kVIErrReadOnly},
        {565, 0, kVIErrReadOnly}, {566, kVIErrUnsupported, kVIErrBadSelector},
        {567, kVIErrUnsupported, kVIErrUnsupported}, {568, kVIErrBadSelector, kVIErrBadSelector},
    };
    for (int32 id = 505; id <= 526; id++)
        if (id != 519) rows.push_back({id, 0, kVIErrUnsupported});
    for (int32 id = 528; id <= 530; id++) rows.push_back({id, kVIErrBadSelector, kVIErrUnsupported});
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        for (const Row &r : rows) {
            SCOPED_TRACE(r.id);
            Value get(kQBClassVI, r.id);
            EXPECT_EQ(GetVI(ref, get), r.get);
            ResolveVIRef(ref)->reservation = kVIRefReservedForEditing;
            Value set(kQBClassVI, r.id);
            EXPECT_EQ(SetVI(ref, set), r.set);
            ResolveVIRef(ref)->reservation = kVIRefNoReservation;
        }
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// What the reads give on a standard VI, and what its kind, run flags and
// reference change.
TEST_F(Props, VIPropertiesReadTheVI) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        UHandle vi = InMemory("Std.vi");
        auto get = [&](Value &v) { EXPECT_EQ(GetVI(ref, v), mgNoErr) << v.id; };
        {
            Value name(1, 500), desc(1, 502), type(1, 562), state(1, 557), priority(1, 526), system(1, 559);
            Value conn(1, 554), title(1, 553), custom(1, 561);
            for (Value *v : {&name, &desc, &type, &state, &priority, &system, &conn, &title, &custom}) get(*v);
            EXPECT_EQ(name.Text(), "Std.vi");
            EXPECT_EQ(desc.Text(), "Opened by reference.");
            EXPECT_EQ(type.I32(), 1);
            EXPECT_EQ(state.I32(), 1);
            EXPECT_EQ(priority.I32(), 2);  // priority 1
            EXPECT_EQ(system.I32(), 7);    // none: same as caller
            EXPECT_EQ(uint32(conn.I32()), ref);
            EXPECT_EQ(title.Text(), "Std.vi");
            EXPECT_FALSE(custom.Flag());
        }
        {
            Value path(1, 501);
            get(path);
            TextPath expected(VIFile("Std.vi"));
            EXPECT_EQ(FPathCmp(GetPath(path.p()), expected), 0);
        }
        {
            // A custom title through 561 and 553.
            Value on(1, 561);
            PutBool(on.p(), true);
            EXPECT_EQ(SetVI(ref, on), mgNoErr);
            Value title(1, 553);
            ASSERT_EQ(PutString(title.p(), reinterpret_cast<const uint8 *>("Mine"), 4), mgNoErr);
            EXPECT_EQ(SetVI(ref, title), mgNoErr);
            Value read(1, 553), custom(1, 561);
            get(read);
            get(custom);
            EXPECT_EQ(read.Text(), "Mine");
            EXPECT_TRUE(custom.Flag());
            Value off(1, 561);
            EXPECT_EQ(SetVI(ref, off), mgNoErr);
            Value again(1, 553);
            get(again);
            EXPECT_EQ(again.Text(), "Std.vi");
        }
        {
            // A subroutine VI: priority 6 whatever its priority word, and no
            // preferred execution system.
            const uint32 flags = VIGetFlags(vi);
            VISetFlags(vi, flags | kVIFlagSubroutine);
            Value priority(1, 526), system(1, 559);
            get(priority);
            get(system);
            VISetFlags(vi, flags);
            EXPECT_EQ(priority.I32(), 6);
            EXPECT_EQ(system.I32(), 0);
        }
        {
            // The empty connector pane: pattern 0, no terminal.
            Value pane(1, 565);
            get(pane);
            int16 resID = 0, permutation = -1;
            memcpy(&resID, pane.bytes, 2);
            memcpy(&permutation, pane.bytes + 2, 2);
            EXPECT_EQ(resID, 4800);
            EXPECT_EQ(permutation, 0);
            UHandle terminals = LoadHandleSlot(pane.bytes + 4);
            ASSERT_NE(terminals, nullptr);
            EXPECT_EQ(LoadI32(*terminals), 0);
        }
        {
            // The reference's call data space and the connector pane's handle.
            Value ds(1, 546), td(1, 547);
            get(ds);
            get(td);
            EXPECT_EQ(LoadHandleSlot(ds.bytes), nullptr);
            EXPECT_EQ(LoadHandleSlot(td.bytes), VIRec(vi)->connTypeMap.get());
            memset(ds.bytes, 0, 4);
            memset(td.bytes, 0, 4);
            int32 calling = kVIRefReservedForCalling;
            ASSERT_EQ(VIRefSetAttribute(ref, 504, &calling, kVIRefLocal, nullptr), mgNoErr);
            Value reserved(1, 546);
            get(reserved);
            EXPECT_EQ(LoadHandleSlot(reserved.bytes), VIGetOwnDS(vi));
            memset(reserved.bytes, 0, 4);
        }
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// The refusals before a property runs: a set that needs a reservation the
// reference lacks (1044; 1000 while reserved for calling), rows a control
// or a global VI does not take (1035), rows refused to remote callers
// (1032); the set stops before anything changes.
TEST_F(Props, RowsAreRefusedByReservationKindAndCaller) {
    struct Case {
        const char *vi;
        int32 id, mode;
        int32 reservation;
        uint32 flags;
        MgErr err;
    } cases[] = {
        {"Std.vi", 500, 0, kVIRefNoReservation, kVIRefLocal, kVIErrNeedsReservation},
        {"Std.vi", 500, 0, kVIRefReservedForCalling, kVIRefLocal, kVIErrNotIdle},
        {"Std.vi", 561, 0, kVIRefReservedForCalling, kVIRefLocal, mgNoErr},
        {"Std.vi", 567, 1, kVIRefNoReservation, kVIRefLocal, kVIErrUnsupported},
        {"Std.vi", 567, 1, kVIRefNoReservation, 0, kVIErrAccessDenied},
        {"Std.vi", 563, 1, kVIRefNoReservation, 0, kVIErrAccessDenied},
        {"Std.vi", 500, 1, kVIRefNoReservation, 0, mgNoErr},
        {"Ctl.vi", 500, 1, kVIRefNoReservation, kVIRefLocal, mgNoErr},
        {"Ctl.vi", 505, 1, kVIRefNoReservation, kVIRefLocal, kVIErrWrongVIType},
        {"Ctl.vi", 537, 1, kVIRefNoReservation, kVIRefLocal, mgNoErr},
        {"Ctl.vi", 540, 1, kVIRefNoReservation, kVIRefLocal, kVIErrWrongVIType},
        {"Glob.vi", 501, 1, kVIRefNoReservation, kVIRefLocal, mgNoErr},
        {"Glob.vi", 524, 1, kVIRefNoReservation, kVIRefLocal, kVIErrWrongVIType},
    };
    Run([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.vi << " " << c.id << (c.mode ? " get" : " set"));
            VIRef ref = 0;
            ASSERT_EQ(OpenByPath(c.vi, &ref), mgNoErr);
            if (c.reservation == kVIRefReservedForCalling) {
                int32 calling = kVIRefReservedForCalling;
                ASSERT_EQ(VIRefSetAttribute(ref, 504, &calling, kVIRefLocal, nullptr), mgNoErr);
            }
            Value v(kQBClassVI, c.id);
            EXPECT_EQ(c.mode ? GetVI(ref, v, c.flags) : SetVI(ref, v, c.flags), c.err);
            EXPECT_EQ(VICurrentRef(InMemory(c.vi)), 0u) << "the current reference stayed set";
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        }
    });
}

// Every application property read and written: 1028 for numbers that are
// no row, empty rows and rows that are read-only, 1043 for rows this
// system does not support; the values this system reports about itself.
TEST_F(Props, EveryApplicationPropertyRow) {
    struct Row {
        int32 id;
        MgErr get, set;
    };
    std::vector<Row> rows = {
        {-1, kVIErrBadSelector, kVIErrBadSelector}, {0, 0, kVIErrBadSelector},
        {1, kVIErrUnsupported, kVIErrUnsupported}, {2, 0, kVIErrBadSelector}, {3, 0, kVIErrBadSelector},
        {4, 0, kVIErrBadSelector}, {5, 0, kVIErrBadSelector}, {6, 0, kVIErrBadSelector},
        {7, 0, kVIErrBadSelector}, {8, 0, kVIErrBadSelector}, {25, 0, kVIErrBadSelector},
        {28, 0, kVIErrBadSelector}, {29, 0, kVIErrBadSelector}, {30, 0, kVIErrBadSelector},
        {31, kVIErrUnsupported, kVIErrUnsupported}, {32, 0, 0}, {33, 0, kVIErrBadSelector},
        {34, 0, kVIErrBadSelector}, {35, kVIErrBadSelector, kVIErrBadSelector}, {39, 0, 0},
        {40, 0, mgErrArg}, {45, 0, mgErrArg}, {46, kVIErrBadSelector, kVIErrBadSelector},
    };
    for (int32 id = 9; id <= 24; id++) rows.push_back({id, kVIErrUnsupported, kVIErrUnsupported});
    for (int32 id : {36, 37, 38, 41, 42, 43, 44}) rows.push_back({id, kVIErrUnsupported, kVIErrUnsupported});
    Run([&] {
        for (const Row &r : rows) {
            SCOPED_TRACE(r.id);
            Value get(kQBClassApp, r.id), set(kQBClassApp, r.id);
            EXPECT_EQ(AppEntry(1, get), r.get);
            EXPECT_EQ(AppEntry(0, set), r.set);
        }
        Value name(0, 0), kind(0, 3), os(0, 4), cpu(0, 5), osName(0, 6), listening(0, 32), folder(0, 25);
        for (Value *v : {&name, &kind, &os, &cpu, &osName, &listening, &folder}) EXPECT_EQ(AppEntry(1, *v), mgNoErr);
        EXPECT_EQ(name.Text(), "quarbit");
        EXPECT_EQ(kind.I32(), 2);    // "Run-Time System"
        EXPECT_EQ(os.I32(), 8);      // "Linux"
        EXPECT_EQ(cpu.I32(), 3);     // "Intel x86"
        EXPECT_EQ(osName.Text(), "Linux");
        EXPECT_FALSE(listening.Flag());
        FPath dir = GetPath(folder.p());
        ASSERT_NE(dir, nullptr);
        EXPECT_TRUE(FIsAbsPath(dir));

        // The lists of VIs in memory: all and exported ones take the
        // application's VIs, the system list the system VIs.
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        UHandle vi = InMemory("Std.vi");
        auto names = [](int32 id) {
            Value v(kQBClassApp, id);
            EXPECT_EQ(AppEntry(1, v), mgNoErr);
            std::vector<std::string> list;
            EXPECT_TRUE(GetStrings(v.p(), &list));
            return list;
        };
        const std::vector<std::string> std = {"Std.vi"};
        EXPECT_EQ(names(28), std);
        EXPECT_EQ(names(8), std);
        EXPECT_TRUE(names(30).empty());
        VISetLoadFlags(vi, VIGetLoadFlags(vi) | kVILoadSystemVI);
        EXPECT_TRUE(names(28).empty());
        EXPECT_EQ(names(30), std);
        VISetLoadFlags(vi, VIGetLoadFlags(vi) & ~kVILoadSystemVI);
        {
            // Not exported: in memory, but not in the exported list.
            CPStrHandle only = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
            ASSERT_EQ(CPStrInsert(only, PStrOf("+Other.vi").data(), 0), mgNoErr);
            ASSERT_EQ(QBSSpecifyViAccess(only), mgNoErr);
            EXPECT_TRUE(names(8).empty());
            EXPECT_EQ(names(28), std);
            QBSSpecifyViAccess(gQBConfigSettings.viAccess);
            AZDisposeHandle(reinterpret_cast<UHandle>(only));
        }
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// A vector stops at its first failing entry; the gets from that entry on
// get their types' defaults, so that no stale value is seen; the entries
// before it keep what they got.
TEST_F(Props, VectorsStopAtTheFailingEntryAndResetLaterGets) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        Value name(1, 500), bad(1, 999), type(1, 562), custom(1, 561);
        PutI32(type.p(), 77);
        PutI32(custom.p(), 77);
        AttrVectorEntry vector[] = {{1, 500, name.p()}, {1, 999, bad.p()}, {1, 562, type.p()}, {0, 561, custom.p()}};
        int32 entryErr = 0, position = 0;
        EXPECT_EQ(VIRefAttrVector(ref, 4, vector, kVIRefLocal, &entryErr, &position, nullptr, nullptr, nullptr),
                  mgNoErr);
        EXPECT_EQ(position, 2);
        EXPECT_EQ(entryErr, kVIErrBadSelector);
        EXPECT_EQ(name.Text(), "Std.vi");
        EXPECT_EQ(type.I32(), 0) << "a later get kept a stale value";
        EXPECT_EQ(custom.I32(), 77) << "a set entry was reset";
        EXPECT_EQ(InMemory("Std.vi") ? VIRec(InMemory("Std.vi"))->customTitle.get() : nullptr, nullptr)
            << "the set after the failing entry ran";

        // A vector that runs through: position N + 1 for a VI, nothing reset.
        Value again(1, 562);
        AttrVectorEntry whole[] = {{1, 562, again.p()}, {1, 500, nullptr}};
        EXPECT_EQ(VIRefAttrVector(ref, 2, whole, kVIRefLocal, &entryErr, &position, nullptr, nullptr, nullptr),
                  mgNoErr);
        EXPECT_EQ(position, 3);
        EXPECT_EQ(entryErr, 0);
        EXPECT_EQ(again.I32(), 1);

        // Refused whole: every get from the first on is reset.
        Value stale(1, 562);
        PutI32(stale.p(), 5);
        AttrVectorEntry one[] = {{1, 562, stale.p()}};
        ScopedValue<int32> off(gQBConfigSettings.viPropertiesEnabled, 0);
        EXPECT_EQ(VIRefAttrVector(ref, 1, one, 0, &entryErr, &position, nullptr, nullptr, nullptr),
                  kVIErrAccessDenied);
        EXPECT_EQ(stale.I32(), 0);

        // The application: position 0 when all succeed, else as for VIs.
        Value kind3(0, 3), gone(0, 35), os(0, 4);
        PutI32(os.p(), 9);
        AttrVectorEntry ok[] = {{1, 3, kind3.p()}};
        EXPECT_EQ(QBAppRefAttrVector(kThisAppRef, 1, ok, kVIRefLocal, &entryErr, &position, nullptr, nullptr, nullptr),
                  mgNoErr);
        EXPECT_EQ(position, 0);
        EXPECT_EQ(entryErr, 0);
        AttrVectorEntry failing[] = {{1, 3, kind3.p()}, {1, 35, gone.p()}, {1, 4, os.p()}};
        EXPECT_EQ(QBAppRefAttrVector(kThisAppRef, 3, failing, kVIRefLocal, &entryErr, &position, nullptr, nullptr,
                                     nullptr),
                  mgNoErr);
        EXPECT_EQ(position, 2);
        EXPECT_EQ(entryErr, kVIErrBadSelector);
        EXPECT_EQ(os.I32(), 0);
        EXPECT_EQ(QBAppRefAttrVector(0x10001, 1, ok, kVIRefLocal, &entryErr, &position, nullptr, nullptr, nullptr),
                  kVIErrAppRefInvalid);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

Rect R(int16 left, int16 top, int16 right, int16 bottom) { return Rect{top, left, bottom, right}; }

bool SameRect(const Rect &a, const Rect &b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

std::string Text(const Rect &r) {
    std::ostringstream s;
    s << "{l " << r.left << ", t " << r.top << ", r " << r.right << ", b " << r.bottom << "}";
    return s.str();
}

// Panel and window bounds and the origin of a panel without a window: the
// panel's saved position and size change; a rectangle that is empty, too
// small, too large or that would run past the int16 range is refused with
// 1 and moves nothing.
TEST_F(Props, BoundsAndOriginWithoutAWindow) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        auto setRect = [&](int32 id, const Rect &r) {
            Value v(1, id);
            PutRect(v.p(), r);
            return SetVI(ref, v);
        };
        auto getRect = [&](int32 id) {
            Value v(1, id);
            EXPECT_EQ(GetVI(ref, v), mgNoErr);
            return GetRect(v.p());
        };
        ASSERT_EQ(WindowOf(ref), nullptr);
        const Rect panel = R(100, 50, 400, 300);
        EXPECT_EQ(setRect(kVIPropPanelBounds, panel), mgNoErr);
        EXPECT_TRUE(SameRect(getRect(kVIPropPanelBounds), panel)) << Text(getRect(kVIPropPanelBounds));
        // The window bounds hold the panel: set them back, and the panel
        // bounds are what they were.
        const Rect window = getRect(kVIPropWindowBounds);
        EXPECT_LE(window.left, panel.left);
        EXPECT_LE(window.top, panel.top);
        EXPECT_GE(window.right, panel.right);
        EXPECT_GE(window.bottom, panel.bottom);
        EXPECT_EQ(setRect(kVIPropWindowBounds, window), mgNoErr);
        EXPECT_TRUE(SameRect(getRect(kVIPropPanelBounds), panel)) << Text(getRect(kVIPropPanelBounds));

        const Rect refused[] = {
            R(100, 50, 100, 300),    // empty
            R(100, 50, 120, 300),    // narrower than a window can be
            R(100, 50, 400, 60),     // lower than a window can be
            R(400, 50, 100, 300),    // upside down
            R(-32768, 0, 32767, 300),  // wider than the window manager allows
        };
        for (const Rect &r : refused) {
            SCOPED_TRACE(Text(r));
            EXPECT_EQ(setRect(kVIPropPanelBounds, r), mgErrArg);
            EXPECT_EQ(setRect(kVIPropWindowBounds, r), mgErrArg);
            EXPECT_TRUE(SameRect(getRect(kVIPropPanelBounds), panel));
        }

        // The origin moves the panel rectangle whole.
        Value origin(1, kVIPropOrigin);
        ASSERT_EQ(GetVI(ref, origin), mgNoErr);
        const Point before = GetPoint(origin.p());
        PutPoint(origin.p(), Point{int16(before.v + 20), int16(before.h + 10)});
        EXPECT_EQ(SetVI(ref, origin), mgNoErr);
        Value after(1, kVIPropOrigin);
        ASSERT_EQ(GetVI(ref, after), mgNoErr);
        EXPECT_EQ(GetPoint(after.p()).h, before.h + 10);
        EXPECT_EQ(GetPoint(after.p()).v, before.v + 20);
        EXPECT_TRUE(SameRect(getRect(kVIPropPanelBounds), panel)) << "the origin changed the panel's size";
        Value far(1, kVIPropOrigin);
        PutPoint(far.p(), Point{32760, 32760});
        EXPECT_EQ(SetVI(ref, far), mgErrArg);
        Value still(1, kVIPropOrigin);
        ASSERT_EQ(GetVI(ref, still), mgNoErr);
        EXPECT_EQ(GetPoint(still.p()).h, before.h + 10);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// With a window: "Front Panel Window:Open" opens it, the bounds move and
// size it, the origin scrolls the panel, a refused rectangle leaves it
// where it was, and closing it through the property closes the window.
TEST_F(Props, BoundsAndOriginWithAWindow) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        Value open(1, 534);
        PutBool(open.p(), true);
        ASSERT_EQ(SetVI(ref, open), mgNoErr);
        WindHandle window = reinterpret_cast<WindHandle>(WindowOf(ref));
        ASSERT_NE(window, nullptr);
        Value isOpen(1, 534);
        ASSERT_EQ(GetVI(ref, isOpen), mgNoErr);
        EXPECT_TRUE(isOpen.Flag());

        Value bounds(1, kVIPropWindowBounds);
        PutRect(bounds.p(), R(120, 140, 520, 440));
        EXPECT_EQ(SetVI(ref, bounds), mgNoErr);
        Rect content{};
        WGetBounds(window, &content);
        const int32 width = content.right - content.left, height = content.bottom - content.top;
        EXPECT_GT(width, 0);
        EXPECT_LE(width, 400);
        EXPECT_LE(height, 300);
        EXPECT_GE(content.left, 120);
        EXPECT_GE(content.top, 140);

        Value small(1, kVIPropWindowBounds);
        PutRect(small.p(), R(0, 0, 10, 10));
        EXPECT_EQ(SetVI(ref, small), mgErrArg);
        Rect unchanged{};
        WGetBounds(window, &unchanged);
        EXPECT_TRUE(SameRect(unchanged, content));

        Value panel(1, kVIPropPanelBounds);
        PutRect(panel.p(), R(200, 150, 500, 350));
        EXPECT_EQ(SetVI(ref, panel), mgNoErr);
        Rect moved{};
        WGetBounds(window, &moved);
        EXPECT_LE(moved.left, 200);
        EXPECT_GE(moved.right, 500);
        EXPECT_GE(moved.bottom - moved.top, 200);

        Value origin(1, kVIPropOrigin);
        ASSERT_EQ(GetVI(ref, origin), mgNoErr);
        const Point before = GetPoint(origin.p());
        PutPoint(origin.p(), Point{int16(before.v + 7), int16(before.h + 5)});
        EXPECT_EQ(SetVI(ref, origin), mgNoErr);
        Value after(1, kVIPropOrigin);
        ASSERT_EQ(GetVI(ref, after), mgNoErr);
        EXPECT_EQ(GetPoint(after.p()).h, before.h + 5);
        EXPECT_EQ(GetPoint(after.p()).v, before.v + 7);

        Value close(1, 534);
        PutBool(close.p(), false);
        EXPECT_EQ(SetVI(ref, close), mgNoErr);
        EXPECT_EQ(WindowOf(ref), nullptr);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// "Front Panel Window:Open" set to false by another program: refused (1032)
// while no other panel window would stay open, since the purge that
// follows would end the program; allowed beside another window. The
// program's own callers close the last window too.
TEST_F(Props, AnotherProgramMayNotCloseTheLastWindow) {
    Run([&] {
        VIRef std = 0, lazy = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &std), mgNoErr);
        ASSERT_EQ(OpenByPath("Lazy.vi", &lazy), mgNoErr);
        auto show = [](VIRef ref) {
            Value open(1, 534);
            PutBool(open.p(), true);
            return SetVI(ref, open);
        };
        auto close = [](VIRef ref, uint32 flags) {
            Value open(1, 534);
            PutBool(open.p(), false);
            return SetVI(ref, open, flags);
        };
        ASSERT_EQ(show(std), mgNoErr);
        EXPECT_EQ(close(std, kRemote), kVIErrAccessDenied);
        EXPECT_NE(WindowOf(std), nullptr);
        ASSERT_EQ(show(lazy), mgNoErr);
        EXPECT_EQ(close(std, kRemote), mgNoErr);
        EXPECT_EQ(WindowOf(std), nullptr);
        // Lazy.vi's window is the last one now.
        EXPECT_EQ(close(lazy, kRemote), kVIErrAccessDenied);
        EXPECT_NE(WindowOf(lazy), nullptr);
        EXPECT_EQ(close(lazy, kVIRefLocal), mgNoErr);
        EXPECT_EQ(WindowOf(lazy), nullptr);
        // With no window left, a VI without one is refused as well: its
        // purge would end the program just the same.
        EXPECT_EQ(close(std, kRemote), kVIErrAccessDenied);
        EXPECT_EQ(close(std, kVIRefLocal), mgNoErr);
        EXPECT_EQ(VIRefRelease(std), mgNoErr);
        EXPECT_EQ(VIRefRelease(lazy), mgNoErr);
    });
}

// A property that needs the panel loads it when the VI was loaded without
// it, and the reference holds it until it is released.
TEST_F(Props, APanelPropertyLoadsAndHoldsThePanel) {
    Run([&] {
        {
            // Not counted for leaks: opening and closing a panel's window
            // leaves a handle of the window layer's behind each time.
            VIRef ref = 0;
            ASSERT_EQ(OpenByPath("Lazy.vi", &ref), mgNoErr);
            UHandle vi = InMemory("Lazy.vi");
            ASSERT_EQ(VIGetPanelHeap(vi), nullptr) << "the panel came with the VI";
            Value open(1, 534);
            PutBool(open.p(), true);
            EXPECT_EQ(SetVI(ref, open), mgNoErr);
            EXPECT_NE(VIGetPanelHeap(vi), nullptr);
            EXPECT_NE(WindowOf(ref), nullptr);
            EXPECT_TRUE(VIGetLoadFlags(vi) & kVIRefFlagPanelHeld);
            EXPECT_TRUE(ResolveVIRef(ref)->flags & kVIRefHoldsPanel);
            Value close(1, 534);
            EXPECT_EQ(SetVI(ref, close), mgNoErr);
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
            EXPECT_FALSE(VIGetLoadFlags(vi) & kVIRefFlagPanelHeld);
        }
        NoLeak([&] {
            // A VI without a panel: the properties that need it fail.
            VIRef ref = 0;
            ASSERT_EQ(OpenByPath("NoPanel.vi", &ref), mgNoErr);
            Value bounds(1, kVIPropPanelBounds);
            EXPECT_NE(GetVI(ref, bounds), mgNoErr);
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        });
    });
}

std::string FileText(const std::string &file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

MgErr SetList(int32 id, const std::vector<std::string> &entries) {
    Value v(kQBClassApp, id);
    EXPECT_EQ(PutStrings(v.p(), entries), mgNoErr);
    return AppEntry(0, v);
}

std::vector<std::string> GetList(int32 id) {
    Value v(kQBClassApp, id);
    EXPECT_EQ(AppEntry(1, v), mgNoErr);
    std::vector<std::string> list;
    EXPECT_TRUE(GetStrings(v.p(), &list));
    return list;
}

// The access lists as properties: a new list is checked whole, element by
// element, before it replaces the one in force, then written to its
// preference key, or the key is removed when the list is the built-in
// default; a list that does not parse, or that the preference file could
// not keep, leaves the old one in force; remote callers are refused.
TEST_F(Props, AccessListPropertiesWriteAndRemoveTheirKeys) {
    Run([&] {
        EXPECT_EQ(GetList(kAppPropVIAccessList), std::vector<std::string>{"+*"});
        const std::vector<std::string> mine = {"+Std.vi", "-Glob.vi"};
        EXPECT_EQ(SetList(kAppPropVIAccessList, mine), mgNoErr);
        EXPECT_EQ(GetList(kAppPropVIAccessList), mine);
        EXPECT_TRUE(QBSViAccessAllowed(PStrOf("Std.vi").data(), nullptr));
        EXPECT_FALSE(QBSViAccessAllowed(PStrOf("Other.vi").data(), nullptr));
        EXPECT_NE(FileText(prefsFile_).find("server.vi.access:\t\"+Std.vi:-Glob.vi\""), std::string::npos)
            << FileText(prefsFile_);

        const std::vector<std::vector<std::string>> bad = {
            {"+Ok.vi", ""},                    // does not parse
            {"+" + std::string(255, 'a')},     // longer than 255 characters
            {"+a:b.vi"},                       // would split in the preference file
            {"+a\"b.vi"},                      // would end the preference's text
            {"+a.vi\n*debugging: True"},       // would add a preference line
        };
        for (const auto &list : bad) {
            SCOPED_TRACE(list.back().substr(0, 20));
            EXPECT_EQ(SetList(kAppPropVIAccessList, list), mgErrArg);
            EXPECT_EQ(GetList(kAppPropVIAccessList), mine);
            EXPECT_TRUE(QBSViAccessAllowed(PStrOf("Std.vi").data(), nullptr));
        }
        {
            // An array whose count runs past its handle.
            Value v(kQBClassApp, kAppPropVIAccessList);
            ASSERT_EQ(PutStrings(v.p(), {"+x"}), mgNoErr);
            StoreI32(*LoadHandleSlot(v.p()), 1000);
            EXPECT_EQ(AppEntry(0, v), mgErrArg);
            StoreI32(*LoadHandleSlot(v.p()), 1);
        }
        EXPECT_EQ(SetList(kAppPropVIAccessList, {"+*"}), mgNoErr);
        EXPECT_EQ(FileText(prefsFile_).find("server.vi.access"), std::string::npos) << FileText(prefsFile_);
        EXPECT_TRUE(QBSViAccessAllowed(PStrOf("Other.vi").data(), nullptr));

        const std::vector<std::string> clients = {"+127.0.0.1", "+10.1.2.*"};
        EXPECT_EQ(SetList(kAppPropTcpAccessList, clients), mgNoErr);
        EXPECT_EQ(GetList(kAppPropTcpAccessList), clients);
        EXPECT_NE(FileText(prefsFile_).find("server.tcp.access:\t\"+127.0.0.1:+10.1.2.*\""), std::string::npos);
        EXPECT_EQ(SetList(kAppPropTcpAccessList, {"+1.2.3.4.5"}), mgErrArg);
        EXPECT_EQ(GetList(kAppPropTcpAccessList), clients);
        // The server is off here: its built-in list is empty.
        EXPECT_EQ(SetList(kAppPropTcpAccessList, {}), mgNoErr);
        EXPECT_EQ(FileText(prefsFile_).find("server.tcp.access"), std::string::npos);

        // Remote callers are refused even with application properties on.
        Value remote(kQBClassApp, kAppPropVIAccessList);
        EXPECT_EQ(AppEntry(1, remote, 0), kVIErrAccessDenied);
        EXPECT_EQ(LoadHandleSlot(remote.p()), nullptr);
    });
}

}  // namespace
