// The VI server's methods in the running program, on VIs that qbvi makes:
// every row of both method tables on a standard, a control and a global VI;
// control values set and read by name with and without descriptors (an
// indicator, a missing control, a wrong type, short data, malformed
// descriptors from a peer), and the panel showing a value set; all control
// values of either kind; "Run VI" without waiting and waiting, to its end
// and aborted, and with an operation that cannot be made; "Abort VI" idle
// and running; "Reinitialize All To Default", also while running
// continuously; "Import VI Strings" with its file and report checks;
// "Convert Type and Data" both ways.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "server/access.h"
#include "shell/fpwind.h"
#include "shell/print_internal.h"
#include "windows/mainloop.h"
#include "windows/textrec.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/alertanswer.h"
#include "tests/shell/apptest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/server/servertest.h"
#include "tests/server/codedvi.h"
#include "loop_offsets.h"

namespace {

using namespace codedvi;

class Methods : public CodedApp {};

std::string PText(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p) + 1, p[0]); }

// "Set Control Value" and "Get Control Value" of Loop.vi's controls.
MgErr SetControl(VIRef ref, const std::string &name, const std::string &flat, const Bytes *td = nullptr,
                 PStr errText = nullptr) {
    ValuePtr n = Value::OfString(name), value = Value::OfString(flat);
    ValuePtr words = td ? Value::OfWords(*td) : nullptr;
    return Invoke(ref, kVIMethodSetControlValue, {nullptr, n.get(), words.get(), value.get()}, kVIRefLocal, nullptr,
                  errText);
}
MgErr SetControlWords(VIRef ref, const std::string &name, Value *words) {
    ValuePtr n = Value::OfString(name), value = Value::OfString(FlatI32(99));
    return Invoke(ref, kVIMethodSetControlValue, {nullptr, n.get(), words, value.get()});
}
std::string GetControl(VIRef ref, const std::string &name, Bytes *td = nullptr, MgErr *err = nullptr) {
    Value result(15), words(44);
    ValuePtr n = Value::OfString(name);
    const MgErr e = Invoke(ref, kVIMethodGetControlValue, {&result, n.get(), td ? &words : nullptr});
    if (err) *err = e;
    if (td) *td = words.DescriptorBytes();
    return result.Text();
}

// The text a control of the VI's panel shows in its text part (part id).
std::string ShownText(UHandle vi, const std::string &name, int32 partID) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    const int32 controller = heap ? FindFPDCOByName(heap, reinterpret_cast<const uint8 *>(name.data()),
                                                    int32(name.size()))
                                  : 0;
    if (!controller) return "<no control>";
    const int32 part = FindPart(heap, ObjAt<FPDCORec>(heap, controller)->ddo, partID, 0);
    TH text = part ? reinterpret_cast<TH>(ObjAt<LabelRec>(heap, part)->text.get()) : nullptr;
    LStrHandle s = text ? TGetText(text) : nullptr;
    return s ? std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt)) : "<no text>";
}

// Every VI method with no parameters on each kind of VI, without a
// completion: the kinds a row allows (1035), the rows that are empty or
// outside the table (1036), those not supported here (1043), "Import VI
// Strings" without its file (1038), "Run VI" without a completion (1),
// "Abort VI" on an idle VI (1), a value method with nothing to find (1) or
// nowhere to put its answer (0), the panel image of a panel with no window
// (17: its visible area is empty, no pixmap is made) and printing through a
// print command that fails (29). (The global VI has no code, so its panel
// cannot take its defaults: the panel's transaction answers 2.) The reference is no VI's current one after
// each, the VI carries no server mark, and a row that needs the panel left
// it held.
TEST_F(Methods, EveryMethodRowOnEachKindOfVI) {
    Run([&] {
        // The start-up read the print command; the next start-up reads it
        // again.
        PrintSetCommands("false", "");
        struct Row {
            int32 selector;
            MgErr standard, control, global;
        } rows[] = {
            {999, 1036, 1035, 1035},  {1000, 1043, 1043, 1043}, {1001, 1038, 1038, 1038}, {1002, 1043, 1043, 1043},
            {1003, 1, 1035, 1035},    {1004, 1, 1035, 1035},    {1005, 1043, 1043, 1043}, {1006, 1043, 1043, 1043},
            {1007, 1043, 1043, 1043}, {1008, 1043, 1043, 1043}, {1009, 1, 1, 1},          {1010, 0, 0, 0},
            {1011, 1043, 1035, 1043}, {1012, 0, 1035, 2},       {1013, 1036, 1036, 1036}, {1014, 1036, 1036, 1036},
            {1015, 1036, 1035, 1035}, {1016, 17, 17, 17},       {1017, 1036, 1035, 1035}, {1018, 1043, 1043, 1043},
            {1019, 29, 1035, 1035},   {1020, 0, 0, 0},          {1021, 0, 0, 0},          {1022, 1043, 1043, 1043},
            {1023, 1036, 1035, 1035},
        };
        const char *const vis[] = {"Std.vi", "Ctl.vi", "Glob.vi"};
        for (int32 k = 0; k < 3; k++) {
            SCOPED_TRACE(vis[k]);
            VIRef ref = 0;
            ASSERT_EQ(OpenByPath(vis[k], &ref), mgNoErr);
            UHandle vi = VIOf(ref);
            for (const Row &r : rows) {
                SCOPED_TRACE(r.selector);
                const MgErr expected = k == 0 ? r.standard : k == 1 ? r.control : r.global;
                EXPECT_EQ(VIRefDoMethod(ref, r.selector, 0, nullptr, kVIRefLocal, nullptr, nullptr, nullptr), expected);
                EXPECT_EQ(VICurrentRef(vi), 0u);
                EXPECT_FALSE(VIGetLoadFlags(vi) & kVIRefFlagServerOp);
            }
            EXPECT_TRUE(VIGetLoadFlags(vi) & kVIRefFlagPanelHeld);
            EXPECT_TRUE(ResolveVIRef(ref)->flags & kVIRefHoldsPanel);
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        }

        const struct {
            int32 selector;
            MgErr err;
        } appRows[] = {{1999, 1036}, {2000, 1036}, {2004, 1036}, {2005, 1036}, {2012, 1036}, {2013, 1036},
                       {2014, 0},    {2015, 1036}, {2017, 1036}, {2018, 1},    {2019, 1036}};
        for (const auto &r : appRows)
            EXPECT_EQ(QBAppRefDoMethod(kThisAppRef, r.selector, 0, nullptr, kVIRefLocal, nullptr, nullptr, nullptr),
                      r.err)
                << r.selector;
        // "Quit" is refused to another program before it is looked at.
        EXPECT_EQ(QBAppRefDoMethod(kThisAppRef, 2013, 0, nullptr, 0, nullptr, nullptr, nullptr), kVIErrAccessDenied);

        const struct {
            int32 selector;
            const char *name;
        } names[] = {{1003, "Run VI"},
                     {1020, "Get All Control Values"},
                     {2018, "Convert Type and Data"},
                     {2014, "Bring To Front"},
                     {1013, "unknown method selector"},
                     {2004, "unknown method selector"},
                     {3000, "unknown method selector"}};
        for (const auto &n : names) EXPECT_STREQ(MethSelectorStr(n.selector), n.name) << n.selector;
    });
}

// Setting a control by its label: with its descriptor or without, the
// control takes the value; an indicator, a missing name (names are counted
// texts: a zero byte or a missing letter is another name), another type or
// a value too short answer 1 with the control as it was, and say why.
TEST_F(Methods, SetsAndGetsControlValuesByName) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        const Bytes i32 = TD("i32"), dbl = TD("dbl"), str = TD("string");
        struct Case {
            const char *what;
            std::string name;
            const Bytes *td;
            std::string flat;
            MgErr err;
            std::string text;
        } cases[] = {
            {"number with its type", "Number", &i32, FlatI32(7), mgNoErr, ""},
            {"number without a type", "Number", nullptr, FlatI32(-9), mgNoErr, ""},
            {"an indicator", "Twice", &i32, FlatI32(5), mgErrArg, "\"Twice\" is an indicator, not a control"},
            {"a missing control", "Missing", nullptr, FlatI32(5), mgErrArg, "\"Missing\" not found"},
            {"a zero byte in the name", std::string("Num\0ber", 7), nullptr, FlatI32(5), mgErrArg,
             std::string("\"Num\0ber\" not found", 19)},
            {"a name cut short", "Numbe", nullptr, FlatI32(5), mgErrArg, "\"Numbe\" not found"},
            {"another type", "Number", &dbl, std::string(8, '\0'), mgErrArg,
             "\"Number\" type descriptor does not match"},
            {"a value too short", "Number", &i32, std::string(2, '\1'), mgErrArg, ""},
            {"no value", "Number", &i32, "", mgErrArg, ""},
            {"a string", "Text", &str, FlatI32(5) + "world", mgNoErr, ""},
            {"a string longer than its bytes", "Text", &str, FlatI32(50) + "world", mgErrArg, ""},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const std::string shown = c.name == "Twice" ? "Twice" : c.name == "Text" ? "Text" : "Number";
            const std::string before = GetControl(ref, shown);
            uint8 errText[256] = {5, 'x', 'x', 'x', 'x', 'x'};
            EXPECT_EQ(SetControl(ref, c.name, c.flat, c.td, errText), c.err);
            EXPECT_EQ(PText(errText), c.text);
            EXPECT_EQ(GetControl(ref, shown), c.err ? before : c.flat);
        }

        // Descriptors from a peer that are no int16 array of one
        // well-formed descriptor: too few words, a size word other than
        // twice the count, a count beyond the array's bytes, an unknown
        // type code.
        std::vector<int16> words;
        for (size_t i = 0; i < i32.size(); i += 2) words.push_back(int16((i32[i] << 8) | i32[i + 1]));
        std::vector<int16> badSize = words, badCode = words;
        badSize[0] = int16(badSize[0] + 2);
        badCode[1] = 0x00FE;
        const std::string number = GetControl(ref, "Number");
        ValuePtr bads[] = {Value::OfWordList({4}, 1), Value::OfWordList(badSize, int32(badSize.size())),
                           Value::OfWordList(words, 100), Value::OfWordList(badCode, int32(badCode.size()))};
        for (ValuePtr &bad : bads) {
            EXPECT_EQ(SetControlWords(ref, "Number", bad.get()), mgErrArg);
            EXPECT_EQ(GetControl(ref, "Number"), number);
        }

        // Getting: the value flattened and the control's descriptor; a
        // missing control leaves the answer alone; no place for the answer
        // gets nothing.
        Bytes td;
        MgErr err = -1;
        EXPECT_EQ(GetControl(ref, "Number", &td, &err), FlatI32(-9));
        EXPECT_EQ(err, mgNoErr);
        EXPECT_EQ(td, i32);
        EXPECT_EQ(GetControl(ref, "Text", &td), FlatI32(5) + "world");
        EXPECT_EQ(td, str);
        EXPECT_EQ(GetControl(ref, "Missing", nullptr, &err), "");
        EXPECT_EQ(err, mgErrArg);
        ValuePtr name = Value::OfString("Number");
        EXPECT_EQ(Invoke(ref, kVIMethodGetControlValue, {nullptr, name.get()}), mgNoErr);

        // With the panel open, a value set shows in the control.
        UHandle vi = VIOf(ref);
        ASSERT_NE(ZoomOpenFrontPanel(0, vi), 0);
        EXPECT_EQ(SetControl(ref, "Number", FlatI32(123)), mgNoErr);
        EXPECT_TRUE(Await([&] { return ShownText(vi, "Number", kPartNumText) == "123"; }))
            << ShownText(vi, "Number", kPartNumText);
        EXPECT_EQ(SetControl(ref, "Text", FlatI32(4) + "abcd"), mgNoErr);
        EXPECT_TRUE(Await([&] { return ShownText(vi, "Text", kPartText) == "abcd"; })) << ShownText(vi, "Text", kPartText);
        CloseFrontPanel(vi, 0);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// All the values of the panel's controls (true) or its indicators (false,
// and when the boolean is absent), in the order of its control list, each
// with its label, descriptor and flattened value.
TEST_F(Methods, GetsAllControlValuesOfEitherKind) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        ASSERT_EQ(SetControl(ref, "Stop", FlatI32(3)), mgNoErr);
        struct Entry {
            std::string name;
            Bytes td;
            std::string flat;
            bool operator==(const Entry &) const = default;
        };
        auto all = [&](Value *which) {
            Value result(131);
            EXPECT_EQ(Invoke(ref, kVIMethodGetAllControlValues, {&result, which}), mgNoErr);
            std::vector<Entry> entries;
            UHandle h = result.Handle();
            if (!h) return entries;
            ConstTDPtr elt = ArrayElement(gTDTable[131]);
            for (int32 i = 0; i < LoadI32(*h); i++) {
                const uint8 *e = *h + AlignDatum(elt, 4) + i * DataSize(elt);
                Value words(44);
                StoreHandleSlot(words.p(), LoadHandleSlot(e + 4));
                entries.push_back({GetString(e), words.DescriptorBytes(), GetString(e + 8)});
                StoreHandleSlot(words.p(), nullptr);
            }
            return entries;
        };
        const std::vector<Entry> indicators = {{"Twice", TD("i32"), FlatI32(0)}};
        const std::vector<Entry> controls = {{"Number", TD("i32"), FlatI32(21)},
                                             {"Stop", TD("i32"), FlatI32(3)},
                                             {"Text", TD("string"), FlatI32(5) + "hello"}};
        EXPECT_EQ(all(nullptr), indicators);
        ValuePtr no = Value::OfBool(false), yes = Value::OfBool(true);
        EXPECT_EQ(all(no.get()), indicators);
        EXPECT_EQ(all(yes.get()), controls);
        EXPECT_EQ(Invoke(ref, kVIMethodGetAllControlValues, {nullptr, yes.get()}), mgNoErr);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

MgErr Stop(VIRef ref, int32 stop) { return SetControl(ref, "Stop", FlatI32(stop)); }

// "Run VI": without waiting it answers 0 as the run starts; waiting, 55 with
// an operation on the application's list and two cleanup procedures on the
// VI, completed with 0 when the run ends, with 1039 when "Abort VI" aborts
// it; either way the operation and both procedures are gone afterwards.
// "Abort VI" of an idle VI answers 1; a run of a running VI 1000.
TEST_F(Methods, RunsWithAndWithoutWaitingAndAborts) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        UHandle vi = VIOf(ref);
        ValuePtr noWait = Value::OfBool(false), wait = Value::OfBool(true);

        EXPECT_EQ(Invoke(ref, kVIMethodRunVI, {nullptr, noWait.get()}), mgNoErr);
        EXPECT_FALSE(Idle(vi));
        EXPECT_EQ(Invoke(ref, kVIMethodRunVI, {nullptr, noWait.get()}), kVIErrNotIdle);
        EXPECT_EQ(gThisApp.asyncList, nullptr);
        EXPECT_EQ(CleanupProcsOf(vi), 0);
        ASSERT_EQ(Stop(ref, 1), mgNoErr);
        ASSERT_TRUE(Await([&] { return Idle(vi); }));
        EXPECT_EQ(GetField<int32>(vi, QBVI_ended), 1);
        ASSERT_EQ(Stop(ref, 0), mgNoErr);

        for (ValuePtr *asked : {&wait, static_cast<ValuePtr *>(nullptr)}) {
            SCOPED_TRACE(asked ? "waiting" : "waiting by default");
            gCompletion = Completion{};
            AsyncRef *op = nullptr;
            EXPECT_EQ(Invoke(ref, kVIMethodRunVI, {nullptr, asked ? asked->get() : nullptr}, kVIRefLocal, &op),
                      mgErrNetInProgress);
            ASSERT_NE(op, nullptr);
            EXPECT_TRUE(Listed(op));
            EXPECT_EQ(CleanupProcsOf(vi), 2);
            EXPECT_EQ(gCompletion.calls, 0);
            ASSERT_EQ(Stop(ref, 1), mgNoErr);
            ASSERT_TRUE(Await([&] { return gCompletion.calls > 0 && Idle(vi); }));
            EXPECT_EQ(gCompletion.calls, 1);
            EXPECT_EQ(gCompletion.err, mgNoErr);
            EXPECT_EQ(gCompletion.text, "");
            EXPECT_EQ(gThisApp.asyncList, nullptr);
            EXPECT_EQ(CleanupProcsOf(vi), 0);
            ASSERT_EQ(Stop(ref, 0), mgNoErr);
        }

        gCompletion = Completion{};
        AsyncRef *op = nullptr;
        EXPECT_EQ(Invoke(ref, kVIMethodRunVI, {nullptr, wait.get()}, kVIRefLocal, &op), mgErrNetInProgress);
        EXPECT_EQ(Invoke(ref, kVIMethodAbortVI, {}), mgNoErr);
        ASSERT_TRUE(Await([&] { return gCompletion.calls > 0 && Idle(vi); }));
        EXPECT_EQ(gCompletion.calls, 1);
        EXPECT_EQ(gCompletion.err, kVIErrAborted);
        EXPECT_EQ(gCompletion.text, "VI was aborted");
        EXPECT_EQ(gThisApp.asyncList, nullptr);
        EXPECT_EQ(CleanupProcsOf(vi), 0);
        EXPECT_EQ(Invoke(ref, kVIMethodAbortVI, {}), mgErrArg);

        // A later run ends and aborts with nothing of the earlier operations
        // left to complete.
        EXPECT_EQ(Invoke(ref, kVIMethodRunVI, {nullptr, noWait.get()}), mgNoErr);
        EXPECT_EQ(Invoke(ref, kVIMethodAbortVI, {}), mgNoErr);
        ASSERT_TRUE(Await([&] { return Idle(vi); }));
        EXPECT_EQ(gCompletion.calls, 1);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

void Unused(intptr_t) {}

// Fills the cleanup table but for one free entry with procedures that run
// only at exit, so that a second registration has to grow the table.
// Returns the number registered, for TakeBack.
int32 FillCleanupTable() {
    const int32 count = gCleanTbl ? AZGetHandleSize(gCleanTbl) / int32(sizeof(CleanupEntry)) : 0;
    int32 free = 0;
    for (int32 i = 0; i < count; i++) free += reinterpret_cast<const CleanupEntry *>(*gCleanTbl)[i].proc ? 0 : 1;
    for (int32 i = 0; i + 1 < free; i++) EXPECT_EQ(CoreRTSetCleanupProc(nullptr, nullptr, Unused, i, kCleanupOnExit), 1);
    return free > 0 ? free - 1 : 0;
}
void TakeBack(int32 n) {
    for (int32 i = 0; i < n; i++) EXPECT_EQ(CoreRTSetCleanupProc(nullptr, nullptr, Unused, i, kCleanupRemove), 1);
}

// A waiting "Run VI" whose operation or cleanup procedures cannot be made
// (each allocation failing in turn, the cleanup table filled so that the
// second procedure needs it to grow): the answer is no pending operation,
// the run is aborted, no procedure stays registered on the VI, nothing is
// on the application's list and no handle is left behind. The VI's passes
// wait until aborted, so that its run allocates nothing meanwhile.
TEST_F(Methods, ARunVIWhoseOperationCannotBeMadeLeavesNothing) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        UHandle vi = VIOf(ref);
        SetField<int32>(vi, QBVI_period, -1);
        // A first run and abort fills what the program keeps for later runs.
        AsyncRef *op = nullptr;
        ASSERT_EQ(Invoke(ref, kVIMethodRunVI, {}, kVIRefLocal, &op), mgErrNetInProgress);
        ASSERT_EQ(Invoke(ref, kVIMethodAbortVI, {}), mgNoErr);
        ASSERT_TRUE(Await([&] { return gCompletion.calls > 0 && Idle(vi); }));
        // So does a run aborted as soon as it has started, as each failure
        // below aborts it.
        ASSERT_EQ(DoRunCommand(vi, 0), mgNoErr);
        Reset(VIGetOwnDS(vi));
        ASSERT_TRUE(Await([&] { return Idle(vi); }));
        int32 failures = 0;
        for (int32 n = 1; n < 100; n++) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
            gCompletion = Completion{};
            // What the last run left to the application (its panel to draw
            // again, posted requests) is served before the count: drawing
            // fills caches that stay.
            ASSERT_TRUE(Await([&] { return Idle(vi) && !WEventAvail(); }));
            const int32 filled = FillCleanupTable();
            const LiveHandleCounts before = CountLiveHandles();
            // Only this thread's allocations fail: the run started meanwhile
            // allocates on the engine's threads at times the load decides.
            MMInjectAllocFailure(kMMZoneAZ | kMMZoneDS | kMMInjectThisThread, n);
            const MgErr err = Invoke(ref, kVIMethodRunVI, {}, kVIRefLocal, &op);
            const bool injected = MMInjectedAllocFailureHappened();
            MMInjectAllocFailure(0, 0);
            if (err != mgErrNetInProgress) EXPECT_EQ(CleanupProcsOf(vi), 0);
            TakeBack(filled);
            if (err == mgErrNetInProgress) {
                ASSERT_EQ(Invoke(ref, kVIMethodAbortVI, {}), mgNoErr);
                ASSERT_TRUE(Await([&] { return gCompletion.calls > 0 && Idle(vi); }));
                EXPECT_EQ(gCompletion.err, kVIErrAborted);
                if (!injected) break;
                continue;
            }
            failures++;
            EXPECT_TRUE(Await([&] { return Idle(vi); }));
            EXPECT_EQ(gThisApp.asyncList, nullptr);
            EXPECT_EQ(gCompletion.calls, 0);
            EXPECT_EQ(CountLiveHandles(), before);
        }
        EXPECT_GT(failures, 0);
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// "Reinitialize All To Default" puts the defaults back in the controls, but
// not while the VI runs continuously (1000).
TEST_F(Methods, ReinitialisesUnlessRunningContinuously) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        UHandle vi = VIOf(ref);
        ASSERT_EQ(SetControl(ref, "Number", FlatI32(5)), mgNoErr);
        ASSERT_EQ(SetControl(ref, "Text", FlatI32(3) + "abc"), mgNoErr);
        EXPECT_EQ(Invoke(ref, kVIMethodReinitToDefault, {}), mgNoErr);
        EXPECT_EQ(GetControl(ref, "Number"), FlatI32(21));
        EXPECT_EQ(GetControl(ref, "Text"), FlatI32(5) + "hello");

        DoFreeRunCommand(vi);
        ASSERT_TRUE(VIGetExecFlags(vi) & kVIExecRunContinuously);
        EXPECT_EQ(Invoke(ref, kVIMethodReinitToDefault, {}), kVIErrNotIdle);
        DoFreeRunCommand(vi);  // the mode off; the run goes on to its end
        ASSERT_EQ(Stop(ref, 1), mgNoErr);
        ASSERT_TRUE(Await([&] { return Idle(vi); }));
        EXPECT_EQ(Invoke(ref, kVIMethodReinitToDefault, {}), mgNoErr);
        EXPECT_EQ(GetControl(ref, "Stop"), FlatI32(0));
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// "Import VI Strings" reads only a regular file (a FIFO or a folder is
// refused before it could hold the user-interface thread, 6), a missing
// file is 7 and an absent one 1038; a running VI is 1000. The program's own
// callers import (here a file without the VI's section: 42) with the report
// and alert they ask for. Another program may not name a report file
// (1032), reads only a strings file that the exported-VI list lets it
// reach (else 1032), and raises no alert.
TEST_F(Methods, ImportsVIStringsOnlyFromARegularFileAndReportsOnlyLocally) {
    char dirText[] = "/tmp/qbstringsXXXXXX";
    ASSERT_NE(mkdtemp(dirText), nullptr);
    const std::string dir = dirText, file = dir + "/strings.txt", fifo = dir + "/fifo", report = dir + "/report.txt";
    std::ofstream(file) << "<VI syntaxVersion=2 name=\"Other.vi\">\n</VI>\n";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenCoded("Loop.vi", &ref), mgNoErr);
        ValuePtr no = Value::OfBool(false), yes = Value::OfBool(true);
        struct Case {
            const char *what;
            std::string strings;  // empty: no parameter
            bool withReport;
            uint32 flags;
            std::vector<std::string> exported;  // the exported-VI list
            MgErr err;
            int32 alerts;
            bool reported;
        } cases[] = {
            {"a regular file with a report", file, true, kVIRefLocal, {}, 42, 1, true},
            {"a regular file from another program", file, false, 0, {"+*"}, 42, 0, false},
            {"a file the list does not export", file, false, 0, {"+*", "-strings.txt"}, kVIErrAccessDenied, 0, false},
            {"a report from another program", file, true, 0, {"+*"}, kVIErrAccessDenied, 0, false},
            {"a FIFO", fifo, false, kVIRefLocal, {}, mgErrFileIO, 0, false},
            {"a folder", dir, false, kVIRefLocal, {}, mgErrFileIO, 0, false},
            {"a missing file", dir + "/missing.txt", false, kVIRefLocal, {}, mgErrFileNotFound, 0, false},
            {"no file", "", false, kVIRefLocal, {}, kVIErrMissingParam, 0, false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            unlink(report.c_str());
            CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
            for (const std::string &e : c.exported) {
                uint8 entry[256];
                CToPStr(e.c_str(), entry);
                ASSERT_EQ(CPStrInsert(list, entry, (*list)->cnt), mgNoErr);
            }
            ASSERT_EQ(QBSSpecifyViAccess(list), mgNoErr);
            AZDisposeHandle(reinterpret_cast<UHandle>(list));
            ValuePtr strings = c.strings.empty() ? nullptr : Value::OfPath(c.strings);
            ValuePtr reportPath = c.withReport ? Value::OfPath(report) : nullptr;
            alertanswer::AlertAnswers answers;
            EXPECT_EQ(Invoke(ref, kVIMethodImportStrings, {nullptr, strings.get(), yes.get(), reportPath.get()}, c.flags),
                      c.err);
            EXPECT_EQ(answers.count(), c.alerts);
            EXPECT_EQ(access(report.c_str(), F_OK) == 0, c.reported);
        }
        QBSSpecifyViAccess(nullptr);

        UHandle vi = VIOf(ref);
        ASSERT_EQ(Invoke(ref, kVIMethodRunVI, {nullptr, no.get()}), mgNoErr);
        ValuePtr strings = Value::OfPath(file);
        EXPECT_EQ(Invoke(ref, kVIMethodImportStrings, {nullptr, strings.get()}), kVIErrNotIdle);
        ASSERT_EQ(Stop(ref, 1), mgNoErr);
        ASSERT_TRUE(Await([&] { return Idle(vi); }));
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
    std::error_code ec;
    EXPECT_GT(std::filesystem::remove_all(dir, ec), 0u) << ec.message();
}

// "Convert Type and Data": a boolean's descriptor and value go to the old
// form and back; with no output holding a handle nothing is done (0); a
// missing input, a descriptor array whose count passes its bytes or a type
// already in the asked form is 1.
TEST_F(Methods, ConvertsTypeAndDataBothWays) {
    Run([&] {
        auto convert = [](bool toOld, Value *type, Value *data, Value *typeOut, Value *dataOut) {
            ValuePtr direction = Value::OfBool(toOld);
            std::vector<AttrVectorEntry> v = {{1, 0, nullptr},
                                              {0, 0, direction->p()},
                                              {0, 0, type ? type->p() : nullptr},
                                              {0, 0, data ? data->p() : nullptr},
                                              {1, 0, typeOut ? typeOut->p() : nullptr},
                                              {1, 0, dataOut ? dataOut->p() : nullptr}};
            return QBAppRefDoMethod(kThisAppRef, kAppMethodConvertTypeAndData, int32(v.size()), v.data(),
                                    kVIRefLocal, nullptr, nullptr, nullptr);
        };
        const Bytes current = TD("bool");
        ValuePtr type = Value::OfWords(current), data = Value::OfString(std::string(1, '\1'));
        ValuePtr oldType = Value::OfWordList({}, 0), oldData = Value::OfString("");
        EXPECT_EQ(convert(true, type.get(), data.get(), oldType.get(), oldData.get()), mgNoErr);
        const Bytes old = oldType->DescriptorBytes();
        ASSERT_EQ(old.size(), 4u);
        EXPECT_EQ(old[3], 0x20);
        EXPECT_EQ(oldData->Text(), std::string("\x80\x00", 2));

        ValuePtr backType = Value::OfWordList({}, 0), backData = Value::OfString("");
        EXPECT_EQ(convert(false, oldType.get(), oldData.get(), backType.get(), backData.get()), mgNoErr);
        EXPECT_EQ(backType->DescriptorBytes(), current);
        EXPECT_EQ(backData->Text(), std::string(1, '\1'));

        Value noType(44), noData(15);
        EXPECT_EQ(convert(true, type.get(), data.get(), &noType, &noData), mgNoErr);
        EXPECT_EQ(noType.Handle(), nullptr);
        EXPECT_EQ(noData.Handle(), nullptr);
        EXPECT_EQ(convert(true, nullptr, data.get(), oldType.get(), oldData.get()), mgErrArg);
        ValuePtr malformed = Value::OfWordList({4, 0x0021}, 50);  // more words than its bytes
        EXPECT_EQ(convert(true, malformed.get(), data.get(), backType.get(), backData.get()), mgErrArg);
        EXPECT_EQ(convert(false, type.get(), data.get(), backType.get(), backData.get()), mgErrArg);
    });
}

}  // namespace
