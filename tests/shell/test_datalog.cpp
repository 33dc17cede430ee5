// Tests of datalogging and retrieval over the road VI made with a log
// record of its four controls (two numerics, a Boolean, a string), and the
// road VI itself, whose record logs nothing; logs in a private folder.
// Records are written through the engine's registration, counted, read back
// by number from this thread and from another, shown on the panel and
// purged; the failures keep the log as it was.
#include "shell/datalog.h"
#include "shell/statepnl.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/fpimages.h"
#include "controls/displayval.h"
#include "exec/datalogmode.h"
#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "exec/exechooks.h"
#include "exec/shellhooks.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "loader/heapload.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "objects/objservices.h"
#include "platform/qbfile.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbtime.h"
#include "runtime/fileio.h"
#include "runtime/fileref.h"
#include "runtime/posted.h"
#include "runtime/rtinstall.h"
#include "shell/datalogmodes.h"
#include "types/datamgr.h"
#include "types/typedesc.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "windows/winservices.h"
#include "windows/wstartup.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/waitlimit.h"
#include "tests/shell/panelsenvironment.h"
#include "tests/shell/scriptedfiledialog.h"
#include "tests/types/typestest.h"
#include "tests/windows/fontfake.h"

namespace {

namespace fs = std::filesystem;

// The engine with the application resource file, the file refnums and the program's registrations of the
// layers the datalog uses, once for the program.
class DatalogEnvironment : public PanelsEnvironment {
public:
    DatalogEnvironment() : PanelsEnvironment(QB_APP_RESOURCE_FILE) {}
    void SetUp() override {
        PanelsEnvironment::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        ShellInstallDatalogModes();
        ShellInstallDatalog();
        // The extensions the program's resource file registers.
        const uint8 table[] = {0, 0, 0, 2, 'Q', 'B', 'D', 'L', 'l', 'o', 'g', 0, 'Q', 'B', 'I', 'N', 'v', 'i', 0, 0};
        extensions_ = AZNewHandle(int32(sizeof table));
        ASSERT_NE(extensions_, nullptr);
        memcpy(*extensions_, table, sizeof table);
        FSetResExt(extensions_, nullptr);
    }
    void TearDown() override {
        FSetResExt(nullptr, nullptr);
        if (extensions_) AZDisposeHandle(extensions_);
        PanelsEnvironment::TearDown();
    }

private:
    UHandle extensions_ = nullptr;
};
[[maybe_unused]] ::testing::Environment *const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new DatalogEnvironment);

// The panel cluster of the logger's records.
const char *const kPanelType = "{dbl, dbl, bool, string}";

// One record's panel values.
struct Values {
    double level, reading;
    bool on;
    std::string note;
    bool operator==(const Values &o) const {
        return level == o.level && reading == o.reading && on == o.on && note == o.note;
    }
};

std::string SlotString(const void *slot) {
    auto h = reinterpret_cast<LStrHandle>(LoadHandleSlot(slot));
    return h ? std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt)) : std::string();
}
void PutSlotString(void *slot, const std::string &s) {
    ASSERT_EQ(LStrResize(slot, int32(s.size())), mgNoErr);
    auto h = reinterpret_cast<LStrHandle>(LoadHandleSlot(slot));
    memcpy((*h)->str, s.data(), s.size());
}

// A value of the panel cluster's type, default at first, freed at the end.
struct PanelValue {
    Bytes td = TD(kPanelType);
    std::vector<uint8> bytes = std::vector<uint8>(size_t(DataSize(td.data())) + 8);
    PanelValue() { EXPECT_EQ(InflateDefData(td.data(), bytes.data()), mgNoErr); }
    ~PanelValue() { DeflateData(td.data(), bytes.data(), bytes.data() + DataSize(td.data())); }
    int32 At(int32 i) const {
        int32 at = 0;
        for (int32 k = 0; k <= i; k++) {
            ConstTDPtr e = NthTDPtr(td.data(), k);
            at = AlignDatum(e, at);
            if (k < i) at += DataSize(e);
        }
        return at;
    }
    Values Get() const {
        Values v{};
        memcpy(&v.level, bytes.data() + At(0), 8);
        memcpy(&v.reading, bytes.data() + At(1), 8);
        v.on = bytes[size_t(At(2))] != 0;
        v.note = SlotString(bytes.data() + At(3));
        return v;
    }
    void Set(const Values &v) {
        memcpy(bytes.data() + At(0), &v.level, 8);
        memcpy(bytes.data() + At(1), &v.reading, 8);
        bytes[size_t(At(2))] = v.on ? 1 : 0;
        PutSlotString(bytes.data() + At(3), v.note);
    }
};

Bytes FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void PutFileBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}
std::vector<std::string> FolderNames(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The values the tests log, record by record.
const Values kLogged[] = {
    {1.5, -2.0, true, "first"},
    {2.5, 0.0, false, ""},
    {3.5, 1e6, true, "third record"},
    {4.5, 7.25, false, "fourth"},
};

// A loaded VI with its panel, its log file in a private folder, the
// alerts recorded and answered.
class Datalog : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qbdatalogXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        gAlerts.clear();
        confirm_ = true;
        LoaderShellServices alerts{};
        alerts.oneButtonAlert = RecordAlert;
        alerts.twoButtonAlert = [](int32 type, const void *message, ConstPStr, ConstPStr, int32, int32, int32) {
            gAlerts.push_back(AlertText(type, message));
            return confirm_;
        };
        alertHooks_.emplace(LoaderShellSetHooks, LoaderShellRestoreHooks, alerts);
    }
    void TearDown() override {
        if (vi) {
            if (VIGetExecFlags(vi) & kVIExecRetrieveMode) ClearVIRetrieve(vi);
            CloseLogFile(vi);
        }
        vi = nullptr;
        PurgeTestSet(0);
        alertHooks_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Loads the VI file and its panel.
    void Load(const char *file = QB_LOGGER_VI, const char *name = "Logger.vi") {
        ASSERT_EQ(LoadVIFile(file, name, &vi), kLoadFoundAsRecorded);
        ASSERT_EQ(LoadFPHeap(vi), mgNoErr) << "load error " << gQBLoadErrorCode;
        heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        ASSERT_NE(heap, nullptr);
    }
    // Loads the logger with its log path at name in the private folder.
    void LoadLogging(const std::string &name = "runs.log") {
        ASSERT_NO_FATAL_FAILURE(Load());
        SetLogPath(At(name));
    }
    std::string At(const std::string &name) const { return dir_ + "/" + name; }
    VIDatalogRecord *Log() const { return reinterpret_cast<VIDatalogRecord *>(*VIRec(vi)->datalogRec.get()); }
    VIRetrieveRecord *Retrieve() const {
        return reinterpret_cast<VIRetrieveRecord *>(*VIRec(vi)->retrieveRec.get());
    }
    FPath LogPath() const { return reinterpret_cast<FPath>(Log()->logPath.get()); }
    std::string LogPathText() const {
        char text[kFMaxPathText];
        return FPathToUnixCStr(LogPath(), text) == mgNoErr ? text : "";
    }
    void SetLogPath(const std::string &text) {
        PathGuard p{text};
        ASSERT_EQ(FPathCpy(LogPath(), p), mgNoErr);
    }
    void *Operand(int32 i) { return DCOOperandPtr(heap, DCOObject(heap, i), nullptr); }
    void SetPanel(const Values &v) {
        memcpy(Operand(0), &v.level, 8);
        memcpy(Operand(1), &v.reading, 8);
        *static_cast<uint8 *>(Operand(2)) = v.on ? 1 : 0;
        PutSlotString(Operand(3), v.note);
    }
    Values Panel() {
        Values v{};
        memcpy(&v.level, Operand(0), 8);
        memcpy(&v.reading, Operand(1), 8);
        v.on = *static_cast<uint8 *>(Operand(2)) != 0;
        v.note = SlotString(Operand(3));
        return v;
    }
    // Logs the first n values of kLogged through the engine's hook, each
    // stamped between the times kept in before/after.
    void LogRecords(int32 n) {
        for (int32 i = 0; i < n; i++) {
            SetPanel(kLogged[i]);
            LongTimeRec t{};
            GetLongTime(&t);
            before_.push_back(t.secs);
            ASSERT_EQ(gEngineHooks.viDataLog(vi, 0), mgNoErr) << i;
            GetLongTime(&t);
            after_.push_back(t.secs);
        }
    }

    UHandle vi = nullptr;
    ObjHeap heap = nullptr;
    std::string dir_;
    std::vector<uint32> before_, after_;
    static inline bool confirm_ = true;
    std::optional<ScopedHooks<LoaderShellServices>> alertHooks_;
};

TEST_F(Datalog, AVIWithoutLoggedControlsLogsNothing) {
    ASSERT_NO_FATAL_FAILURE(Load(QB_ROAD_VI));
    SetLogPath(At("none.log"));
    EXPECT_EQ(VIDataLog(vi, 0), mgErrArg);
    EXPECT_EQ(OpenLogFile(vi, 1, 1), mgErrArg);
    EXPECT_EQ(UpdateNumLogs(vi), 0);
    EXPECT_TRUE(FolderNames(dir_).empty()) << "no file made";
}

// A refnum word stored in a VI file's datalog record names nothing of this
// run: the VI loads with its log closed, and closing it leaves alone the
// file that happens to hold that refnum now.
TEST_F(Datalog, AStoredRefnumIsNotTakenForAnOpenLog) {
    UHandle td = AZNewHandle(0);
    const Bytes ref = TD("refnum(1, {{u32, u32}, {i32}})");
    ASSERT_EQ(AZPtrToXHand(ref.data(), td, int32(ref.size())), mgNoErr);
    PathGuard otherPath{At("other.log")};
    FRefNum other = 0;
    ASSERT_EQ(FPNewFile(otherPath, 2, nullptr, nullptr, td, 0, &other, 0), mgNoErr);
    AZDisposeHandle(td);
    ASSERT_NO_FATAL_FAILURE(Load(QB_STORED_REFNUM_VI, "StoredRefnum.vi"));
    EXPECT_EQ(uint32(Log()->refnum), 0u);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 0);
    EXPECT_EQ(CloseLogFile(vi), mgNoErr);
    EXPECT_TRUE(FIsARefNum(other)) << "another file's refnum left open";
    EXPECT_EQ(FPClose(other), mgNoErr);
}

// Logging through the engine's registration creates the missing log file,
// appends a record per call and counts them; a call that opened the file
// closes it again unless told to keep it open.
TEST_F(Datalog, LoggingCreatesTheLogAndCountsItsRecords) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_FALSE(fs::exists(At("runs.log")));
    ASSERT_NO_FATAL_FAILURE(LogRecords(3));
    EXPECT_TRUE(fs::exists(At("runs.log")));
    EXPECT_EQ(int32(Log()->recordCount), 3);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 0) << "closed after each record";

    Log()->recordCount = 0;
    EXPECT_EQ(UpdateNumLogs(vi), 1) << "it had to open the file";
    EXPECT_EQ(int32(Log()->recordCount), 3);

    SetPanel(kLogged[3]);
    EXPECT_EQ(VIDataLog(vi, 1), mgNoErr);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 1) << "kept open";
    EXPECT_EQ(UpdateNumLogs(vi), 0) << "counted through the open file";
    EXPECT_EQ(int32(Log()->recordCount), 4);
    gShellServices.closeLogFile(vi);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 0);
    EXPECT_EQ(Panel(), kLogged[3]) << "logging leaves the panel alone";
}

// Record n over -count-1 .. count: values, time stamp and error flag; past
// either end the outputs get their defaults.
TEST_F(Datalog, ProgrammaticRetrievalByRecordNumber) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NO_FATAL_FAILURE(LogRecords(3));
    const struct {
        int32 n;
        int32 record;  // -1: none, the defaults
    } cases[] = {{-4, -1}, {-3, 0}, {-2, 1}, {-1, 2}, {0, 0}, {1, 1}, {2, 2}, {3, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        PanelValue data;
        data.Set({9.0, 9.0, true, "stale"});
        uint32 stamp[2] = {77, 77};
        uint8 flag = 7;
        ProgRetrieveRun(vi, stamp, c.n, data.bytes.data(), &flag);
        if (c.record < 0) {
            EXPECT_EQ(flag, 1);
            EXPECT_EQ(stamp[0], 0u);
            EXPECT_EQ(stamp[1], 0u);
            EXPECT_EQ(data.Get(), (Values{0.0, 0.0, false, ""}));
        } else {
            EXPECT_EQ(flag, 0);
            EXPECT_EQ(data.Get(), kLogged[c.record]);
            EXPECT_GE(stamp[0], before_[size_t(c.record)]);
            EXPECT_LE(stamp[0], after_[size_t(c.record)]);
            EXPECT_LT(stamp[1], 1000u);
        }
    }
    // The outputs are optional, and the file stays open until the VI goes
    // idle.
    uint8 flag = 7;
    ProgRetrieveRun(vi, nullptr, 1, nullptr, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 1);
}

// From an engine thread the retrieval waits for the user-interface thread,
// which serves it as a posted request.
TEST_F(Datalog, ProgrammaticRetrievalFromAnEngineThreadRunsOnTheUserInterfaceThread) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NO_FATAL_FAILURE(LogRecords(2));
    EngineHooks post{};
    post.postUserEvent = RunEvents::Post;
    ScopedHooks<EngineHooks> hooks{EngineSetHooks, EngineRestoreHooks, post};
    RunEvents::Clear();
    PanelValue data;
    uint32 stamp[2] = {};
    uint8 flag = 7;
    std::thread engine([&] { ProgRetrieveRun(vi, stamp, -1, data.bytes.data(), &flag); });
    RunEvents::Event e{};
    {
        std::unique_lock<std::mutex> guard(RunEvents::lock);
        ASSERT_TRUE(RunEvents::posted.wait_for(guard, kHangTime, [] { return !RunEvents::queue.empty(); }));
        e = RunEvents::queue.front();
        RunEvents::queue.pop_front();
    }
    EXPECT_EQ(e.code, kUEvtPostedRequest);
    EXPECT_NE(e.poster, std::this_thread::get_id());
    EXPECT_EQ(flag, 7) << "nothing done before the request is served";
    PostedEvtHandle h = reinterpret_cast<PostedEvtHandle>(e.a1);
    (*h)->proc((*h)->arg);
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
    engine.join();
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(data.Get(), kLogged[1]);
}

// Interactive retrieval shows each record's values and time on the panel.
TEST_F(Datalog, RetrievalShowsEachRecordOnThePanel) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NO_FATAL_FAILURE(LogRecords(3));
    SetPanel({0.0, 0.0, false, "live"});
    SetVIRetrieve(vi);
    ASSERT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
    EXPECT_TRUE(gAlerts.empty());
    for (int32 n : {0, 2, 1}) {
        SCOPED_TRACE(n);
        RefreshRetrievePanel(vi, n);
        EXPECT_EQ(int32(Retrieve()->current), n);
        EXPECT_EQ(Panel(), kLogged[n]);
        EXPECT_GE(uint32(Retrieve()->shownSeconds), before_[size_t(n)]);
        EXPECT_LE(uint32(Retrieve()->shownSeconds), after_[size_t(n)]);
        EXPECT_LT(uint32(Retrieve()->shownMillis), 1000u);
    }
    ClearVIRetrieve(vi);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 0);
}

// Entering retrieval is refused with an alert when the log cannot be
// opened, holds records of another type or none; nothing of retrieval is
// left then.
TEST_F(Datalog, EnteringRetrievalIsRefusedWithoutRecordsToShow) {
    const struct {
        const char *name;
        const char *log;  // in the private folder; made as kind says
        int32 kind;       // 0 none, 1 another record type, 2 no records
        const char *alert;
    } cases[] = {
        {"no log file", "missing.log", 0,
         "Cannot enter interactive retrieval mode.  The VI's log file could not be opened."},
        {"another type", "other.log", 1,
         "Cannot enter interactive retrieval mode.  The data in the VI's log file is incompatible with the VI's "
         "front panel."},
        {"no records", "empty.log", 2, "Cannot enter interactive retrieval mode.  The VI's log file has no records."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadLogging(c.log));
        if (c.kind) {
            UHandle td = AZNewHandle(0);
            const Bytes ref = TD(c.kind == 1 ? "refnum(1, {{u32, u32}, {i32}})"
                                             : "refnum(1, {{u32, u32}, {dbl, dbl, bool, string}})");
            ASSERT_EQ(AZPtrToXHand(ref.data(), td, int32(ref.size())), mgNoErr);
            FRefNum r = 0;
            ASSERT_EQ(FPNewFile(LogPath(), 2, nullptr, nullptr, td, 0, &r, 0), mgNoErr);
            FPClose(r);
            AZDisposeHandle(td);
        }
        scripteddialog::ScriptedFileDialog cancelled;
        const int16 flags = PanelHdrExt(VIGetPanelHeap(vi))->panelFlags;
        gAlerts.clear();
        SetVIRetrieve(vi);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], c.alert);
        EXPECT_EQ(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
        EXPECT_EQ(Retrieve()->deleteMarks.get(), nullptr);
        EXPECT_EQ(gShellServices.logFileOpen(vi), 0);
        EXPECT_EQ(PanelHdrExt(VIGetPanelHeap(vi))->panelFlags, flags);
        TearDown();
        SetUp();
    }
}

// Retrieval marks the VI, shows the panel kind of retrieval with its
// record-number box and one clear mark per record; leaving undoes it all.
TEST_F(Datalog, EnteringAndLeavingRetrieval) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NO_FATAL_FAILURE(LogRecords(3));
    const int16 flags = PanelHdrExt(VIGetPanelHeap(vi))->panelFlags;
    SetVIRetrieve(vi);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
    EXPECT_EQ(PanelHdrExt(VIGetPanelHeap(vi))->panelFlags, 8);
    ASSERT_NE(Retrieve()->deleteMarks.get(), nullptr);
    EXPECT_EQ(AZGetHandleSize(Retrieve()->deleteMarks.get()), 3);
    EXPECT_EQ(AnyRunsToDelete(vi), 0);
    TH box = RetrieveText(vi);
    ASSERT_NE(box, nullptr) << "the record-number box";
    EXPECT_EQ(gShellServices.logFileOpen(vi), 1);
    SetVIRetrieve(vi);
    EXPECT_EQ(RetrieveText(vi), box) << "entering twice does nothing";

    ClearVIRetrieve(vi);
    EXPECT_TRUE(gAlerts.empty()) << "nothing marked, nothing asked";
    EXPECT_EQ(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
    EXPECT_EQ(PanelHdrExt(VIGetPanelHeap(vi))->panelFlags, flags);
    EXPECT_EQ(Retrieve()->deleteMarks.get(), nullptr);
    EXPECT_EQ(RetrieveText(vi), nullptr) << "the box goes with retrieval";
    EXPECT_EQ(gShellServices.logFileOpen(vi), 0);
}

// Leaving with records marked asks before purging them.
TEST_F(Datalog, LeavingRetrievalAsksBeforePurgingTheMarkedRecords) {
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        ASSERT_NO_FATAL_FAILURE(LoadLogging());
        ASSERT_NO_FATAL_FAILURE(LogRecords(3));
        SetVIRetrieve(vi);
        (*Retrieve()->deleteMarks.get())[1] = 1;
        EXPECT_EQ(AnyRunsToDelete(vi), 1);
        confirm_ = confirm;
        gPanelServices.clearVIRetrieve(vi);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "Delete the records marked for deletion from the VI's log file?");
        EXPECT_EQ(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
        UpdateNumLogs(vi);
        EXPECT_EQ(int32(Log()->recordCount), confirm ? 2 : 3);
        TearDown();
        SetUp();
        before_.clear();
        after_.clear();
    }
    confirm_ = true;
}

// The record shown is pinned to the records present.
TEST_F(Datalog, TheShownRecordIsPinned) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NO_FATAL_FAILURE(LogRecords(4));
    SetVIRetrieve(vi);
    const struct {
        int32 n, want;
    } cases[] = {{2, 2}, {-5, 0}, {4, 3}, {0x7FFFFFFF, 3}, {int32(0x80000000), 0}};
    for (const auto &c : cases) {
        RefreshRetrievePanel(vi, c.n);
        EXPECT_EQ(int32(Retrieve()->current), c.want) << c.n;
        EXPECT_EQ(Panel(), kLogged[c.want]) << c.n;
    }
}

// The record number typed in the box: only plain decimal numbers below the
// record count are taken; an empty box reads as 0 and is given "0".
TEST_F(Datalog, TheTypedRecordNumber) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NO_FATAL_FAILURE(LogRecords(3));
    SetVIRetrieve(vi);
    TH box = RetrieveText(vi);
    ASSERT_NE(box, nullptr);
    const struct {
        const char *text;
        int32 result, n;
        const char *after;
    } cases[] = {{"0", 1, 0, "0"},
                 {"2", 1, 2, "2"},
                 {"3", 0, 3, "3"},
                 {"-1", 0, 0, "-1"},
                 {"99999999999", 0, 0, "99999999999"},
                 {" 3", 0, 0, " 3"},
                 {"1x", 0, 0, "1x"},
                 {"2147483647", 0, 2147483647, "2147483647"},
                 {"", 1, 0, "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TReplaceText(box, c.text, int32(strlen(c.text)));
        int32 n = -5;
        EXPECT_EQ(GetRunNum(vi, &n), c.result);
        EXPECT_EQ(n, c.n);
        uint8 shown[256] = {0};
        ASSERT_EQ(GetRetrieveText(vi, shown), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(shown + 1), shown[0]), c.after);
    }
    ClearVIRetrieve(vi);
}

// A log of another record type is refused with 71, the path in force before
// the open kept; a log whose last record is cut short counts it absent.
TEST_F(Datalog, LogsFromDiskThatDoNotFit) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    {
        PathGuard other{At("other.log")};
        UHandle td = AZNewHandle(0);
        const Bytes ref = TD("refnum(1, {{u32, u32}, {i32}})");
        ASSERT_EQ(AZPtrToXHand(ref.data(), td, int32(ref.size())), mgNoErr);
        FRefNum r = 0;
        ASSERT_EQ(FPNewFile(other, 2, nullptr, nullptr, td, 0, &r, 0), mgNoErr);
        FPClose(r);
        AZDisposeHandle(td);
    }
    scripteddialog::ScriptedFileDialog dialog;
    PathGuard other{At("other.log")};
    dialog.AnswerWith(mgNoErr, other);
    SetLogPath(At("missing/runs.log"));
    EXPECT_EQ(OpenLogFile(vi, 0, 0), mgErrDatalogType);
    EXPECT_EQ(dialog.shown(), 1);
    EXPECT_EQ(LogPathText(), At("missing/runs.log")) << "the chosen path is forgotten";
    EXPECT_EQ(gShellServices.logFileOpen(vi), 0);

    SetLogPath(At("runs.log"));
    ASSERT_NO_FATAL_FAILURE(LogRecords(2));
    Bytes bytes = FileBytes(At("runs.log"));
    bytes.resize(bytes.size() - 3);
    PutFileBytes(At("runs.log"), bytes);
    uint8 flag = 0;
    PanelValue data;
    ProgRetrieveRun(vi, nullptr, 1, data.bytes.data(), &flag);
    EXPECT_EQ(flag, 1) << "the cut record cannot be read";
    ProgRetrieveRun(vi, nullptr, 0, data.bytes.data(), &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(data.Get(), kLogged[0]);
}

// Purging keeps the records not marked, in order; with every record
// marked the user is asked whether the empty log goes too.
TEST_F(Datalog, PurgeKeepsTheUnmarkedRecords) {
    const struct {
        const char *name;
        std::vector<uint8> marks;
        bool confirm;
        std::vector<int32> kept;  // of kLogged
        bool fileKept, retrieving;
    } cases[] = {
        {"none marked", {0, 0, 0, 0}, true, {0, 1, 2, 3}, true, true},
        {"two marked", {1, 0, 1, 0}, true, {1, 3}, true, true},
        {"all marked, No", {1, 1, 1, 1}, false, {}, true, false},
        {"all marked, Yes", {1, 1, 1, 1}, true, {}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadLogging(std::string(c.name) + ".log"));
        ASSERT_NO_FATAL_FAILURE(LogRecords(4));
        SetVIRetrieve(vi);
        ASSERT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
        memcpy(*Retrieve()->deleteMarks.get(), c.marks.data(), 4);
        gAlerts.clear();
        confirm_ = c.confirm;
        EXPECT_EQ(PurgeData(vi), mgNoErr);
        EXPECT_EQ(fs::exists(At(std::string(c.name) + ".log")), c.fileKept);
        EXPECT_EQ((VIGetExecFlags(vi) & kVIExecRetrieveMode) != 0, c.retrieving);
        if (c.kept.empty()) {
            ASSERT_EQ(gAlerts.size(), 1u);
            EXPECT_EQ(gAlerts[0], "VI's log file no longer has any records.  Do you want to delete the VI's log file?");
            EXPECT_EQ(FIsAPath(LogPath()), c.fileKept) << "the empty log stays bound unless deleted";
        } else {
            EXPECT_TRUE(gAlerts.empty());
            EXPECT_EQ(AZGetHandleSize(Retrieve()->deleteMarks.get()), int32(c.kept.size()));
            EXPECT_EQ(AnyRunsToDelete(vi), 0);
        }
        if (c.fileKept) {
            EXPECT_EQ(UpdateNumLogs(vi), c.retrieving ? 0 : 1) << "open while retrieving";
            EXPECT_EQ(int32(Log()->recordCount), int32(c.kept.size()));
        }
        for (size_t i = 0; i < c.kept.size(); i++) {
            PanelValue data;
            uint8 flag = 1;
            ProgRetrieveRun(vi, nullptr, int32(i), data.bytes.data(), &flag);
            EXPECT_EQ(flag, 0);
            EXPECT_EQ(data.Get(), kLogged[c.kept[i]]) << i;
        }
        TearDown();
        SetUp();
        before_.clear();
        after_.clear();
    }
    confirm_ = true;
}

// Every read, write, sync and rename of the purge failing in turn (the
// disk full and a rename across file systems among them), and every call
// at all: a failure reported leaves the log byte for byte as it was, with
// retrieval going on over it, unless it came after the purged log was in
// place; a success has purged. Nothing is ever left beside the log.
TEST_F(Datalog, NoFailureOfThePurgeLosesTheLog) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NO_FATAL_FAILURE(LogRecords(4));
    SetVIRetrieve(vi);
    ASSERT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
    const Bytes original = FileBytes(At("runs.log"));
    const std::vector<std::string> names = FolderNames(dir_);
    auto prepare = [&] {
        UHandle marks = Retrieve()->deleteMarks.get();
        ASSERT_NE(marks, nullptr);
        ASSERT_EQ(AZSetHSzClr(marks, 4), mgNoErr);
        memcpy(*marks, "\1\0\1\0", 4);
    };
    // The records the log holds, by ProgRetrieveRun.
    auto records = [&] {
        std::vector<Values> held;
        for (int32 i = 0;; i++) {
            PanelValue data;
            uint8 flag = 1;
            ProgRetrieveRun(vi, nullptr, i, data.bytes.data(), &flag);
            if (flag) return held;
            held.push_back(data.Get());
        }
    };
    const struct {
        const char *name;
        int32 err, only;
    } cases[] = {
        {"read", EIO, kSysRead},          {"pread", EIO, kSysPread},          {"write", ENOSPC, kSysWrite},
        {"fsync", EIO, kSysFsync},        {"rename", EXDEV, kSysRename},   {"every call", EIO, kSysAny},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int32 failed = 0;
        const int32 met = ForEachInjectedFailure(
            c.err, prepare,
            [&] {
                const MgErr err = PurgeData(vi);
                FSysDisarm();
                const bool purged = FileBytes(At("runs.log")) != original;
                EXPECT_EQ(FolderNames(dir_), names);
                if (err != mgNoErr) failed++;
                if (err == mgNoErr || purged) {
                    EXPECT_EQ(records(), (std::vector<Values>{kLogged[1], kLogged[3]}));
                } else {
                    EXPECT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
                    EXPECT_EQ(records(), (std::vector<Values>(std::begin(kLogged), std::end(kLogged))));
                }
                // The original log back, and retrieval over it, for the
                // next turn.
                if (purged) {
                    CloseLogFile(vi);
                    PutFileBytes(At("runs.log"), original);
                }
                if (!(VIGetExecFlags(vi) & kVIExecRetrieveMode)) SetVIRetrieve(vi);
                if (!gShellServices.logFileOpen(vi)) EXPECT_EQ(OpenLogFile(vi, 0, 1), mgNoErr);
                return err;
            },
            [](int32, MgErr, int32) {}, c.only);
        EXPECT_GT(met, 0);
        EXPECT_GT(failed, 0) << "some failure ended the purge";
    }
}

// The log path checked: asking only where the path cannot serve, and
// taking the dialog's choice by what it names.
TEST_F(Datalog, CheckingTheLogPathAsksForAUsableOne) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    fs::create_directory(At("folder"));
    PutFileBytes(At("some.vi"), Bytes{1, 2, 3});
    ASSERT_NO_FATAL_FAILURE(LogRecords(1));
    fs::copy_file(At("runs.log"), At("other.log"));
    const struct {
        const char *name;
        const char *start;  // the log path before
        int32 force, mustExist, mayAsk;
        const char *chosen;  // null: cancelled; "": no dialog
        bool confirm;
        MgErr result;
        const char *after;
        bool asked;
    } cases[] = {
        {"usable", "runs.log", 0, 1, 1, "", true, mgNoErr, "runs.log", false},
        {"missing file, may be new", "new.log", 0, 0, 1, "", true, mgNoErr, "new.log", false},
        {"missing folder, may not ask", "no/new.log", 0, 0, 0, "", true, mgErrFileNotFound, "no/new.log", false},
        {"missing file must exist: cancelled", "new.log", 0, 1, 1, nullptr, true, mgErrCancelled, "new.log", false},
        {"forced: a missing file", "runs.log", 1, 0, 1, "fresh.log", true, mgNoErr, "fresh.log", false},
        {"forced: a datalog", "runs.log", 1, 1, 1, "other.log", true, mgNoErr, "other.log", false},
        {"forced: a folder, declined", "runs.log", 1, 0, 1, "folder", false, mgErrDupPath, "runs.log", true},
        {"forced: a folder, taken", "runs.log", 1, 0, 1, "folder", true, mgNoErr, "folder", true},
        {"forced: a VI, declined", "runs.log", 1, 0, 1, "some.vi", false, mgErrDupPath, "runs.log", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetLogPath(At(c.start));
        scripteddialog::ScriptedFileDialog dialog;
        if (!c.chosen) {
            dialog.AnswerWith(mgErrCancelled);
        } else if (*c.chosen) {
            PathGuard chosen{At(c.chosen)};
            dialog.AnswerWith(mgNoErr, chosen);
        }
        gAlerts.clear();
        confirm_ = c.confirm;
        EXPECT_EQ(CheckDatalogPath(vi, c.force, c.mustExist, 0, c.mayAsk), c.result);
        EXPECT_EQ(LogPathText(), At(c.after));
        EXPECT_EQ(dialog.shown(), c.chosen && !*c.chosen ? 0 : 1);
        if (dialog.shown()) {
            EXPECT_EQ(PStrText(dialog.last().prompt), "Select a log file for VI Logger.vi");
            EXPECT_EQ(dialog.last().flags, c.mustExist ? 330 : 74);
            EXPECT_TRUE(dialog.last().startGiven) << "starts in the log's folder";
        }
        EXPECT_EQ(gAlerts.size(), c.asked ? 1u : 0u);
    }
    confirm_ = true;
}

// A VI bound to no log asks with no start folder, so that the dialog opens
// where file dialogs open, not at the top level where no file can be made;
// the file chosen there becomes the log.
TEST_F(Datalog, AnUnboundVIAsksWithoutAStartFolder) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging());
    ASSERT_NE(FNotAPath(LogPath()), nullptr);
    scripteddialog::ScriptedFileDialog dialog;
    PathGuard chosen{At("fresh.log")};
    dialog.AnswerWith(mgNoErr, chosen);
    EXPECT_EQ(CheckDatalogPath(vi, 0, 0, 0, 1), mgNoErr);
    ASSERT_EQ(dialog.shown(), 1);
    EXPECT_FALSE(dialog.last().startGiven);
    EXPECT_EQ(LogPathText(), At("fresh.log"));
}

// Choosing another log while retrieving reopens retrieval on it; a log that
// cannot serve puts the old one back.
TEST_F(Datalog, BindingAnotherLogWhileRetrieving) {
    ASSERT_NO_FATAL_FAILURE(LoadLogging("second.log"));
    ASSERT_NO_FATAL_FAILURE(LogRecords(2));
    SetLogPath(At("runs.log"));
    ASSERT_NO_FATAL_FAILURE(LogRecords(4));
    SetVIRetrieve(vi);
    RefreshRetrievePanel(vi, 3);
    ASSERT_EQ(Panel(), kLogged[3]);

    scripteddialog::ScriptedFileDialog dialog;
    PathGuard second{At("second.log")};
    dialog.AnswerWith(mgNoErr, second);
    BindLogFile(vi);
    EXPECT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
    EXPECT_EQ(LogPathText(), At("second.log"));
    EXPECT_EQ(int32(Log()->recordCount), 2);
    EXPECT_EQ(AZGetHandleSize(Retrieve()->deleteMarks.get()), 2);
    EXPECT_EQ(int32(Retrieve()->current), 1) << "clamped to the records present";
    EXPECT_EQ(Panel(), kLogged[1]);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 1);

    // No choice: the log in force stays, open.
    dialog.AnswerWith(mgErrCancelled);
    const std::string lines = DebugLinesOf([&] { BindLogFile(vi); });
    EXPECT_NE(lines.find("cannot be used"), std::string::npos);
    EXPECT_EQ(LogPathText(), At("second.log"));
    EXPECT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 1);
    EXPECT_TRUE(gAlerts.empty());

    // A file of another record type: refused, the old log reopened.
    {
        UHandle td = AZNewHandle(0);
        const Bytes ref = TD("refnum(1, {{u32, u32}, {i32}})");
        ASSERT_EQ(AZPtrToXHand(ref.data(), td, int32(ref.size())), mgNoErr);
        PathGuard other{At("other.log")};
        FRefNum r = 0;
        ASSERT_EQ(FPNewFile(other, 2, nullptr, nullptr, td, 0, &r, 0), mgNoErr);
        FPClose(r);
        AZDisposeHandle(td);
    }
    PathGuard other{At("other.log")};
    dialog.AnswerWith(mgNoErr, other);
    gAlerts.clear();
    BindLogFile(vi);
    EXPECT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(VIGetExecFlags(vi) & kVIExecRetrieveMode, 0u);
    EXPECT_EQ(LogPathText(), At("second.log"));
    EXPECT_EQ(int32(Log()->recordCount), 2);
    EXPECT_EQ(gShellServices.logFileOpen(vi), 1);
}

}  // namespace
