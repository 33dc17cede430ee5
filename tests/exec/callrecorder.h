// The record of the services the engine asks of the layers above it: test
// fixtures register, over any member of a table of services, a wrapper that
// records the routine's name and then calls the member it replaced, so that
// the tests see which services were asked for and in which order while the
// defaults (or the stand-ins registered before) still answer. Used by the
// tests of the engine, the loader and the layers above.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "exec/loaderhooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/serverhooks.h"
#include "exec/shellhooks.h"

// ---- The record ----

namespace callrecorder {
inline std::mutex gLock;
inline std::vector<std::string> gCalls;
}  // namespace callrecorder

inline void RecordServiceCall(const char *name) {
    std::lock_guard<std::mutex> lock(callrecorder::gLock);
    callrecorder::gCalls.emplace_back(name);
}

// How many times name was recorded since the last clear.
inline int32 ServiceCallCount(const char *name) {
    std::lock_guard<std::mutex> lock(callrecorder::gLock);
    int32 n = 0;
    for (const std::string &call : callrecorder::gCalls) n += call == name;
    return n;
}

// The name recorded at a position; null past the end.
inline const char *ServiceCallAt(int32 index) {
    std::lock_guard<std::mutex> lock(callrecorder::gLock);
    if (index < 0 || index >= int32(callrecorder::gCalls.size())) return nullptr;
    return callrecorder::gCalls[size_t(index)].c_str();
}

inline int32 ServiceCallTotal() {
    std::lock_guard<std::mutex> lock(callrecorder::gLock);
    return int32(callrecorder::gCalls.size());
}

inline void ClearServiceCalls() {
    std::lock_guard<std::mutex> lock(callrecorder::gLock);
    callrecorder::gCalls.clear();
}

// ---- Recording wrappers over the members of a table ----

// The table in force of each table type and its registration.
template <typename Table>
struct ServiceTable;
#define QB_SERVICE_TABLE(Table, Prefix)                                        \
    template <>                                                                \
    struct ServiceTable<Table> {                                               \
        static const Table &InForce() { return g##Table; }                     \
        static Table Set(const Table &t) { return Prefix##SetHooks(t); }       \
        static void Restore(const Table &t) { Prefix##RestoreHooks(t); }       \
    }
QB_SERVICE_TABLE(PanelServices, Panel);
QB_SERVICE_TABLE(ObjectServices, Obj);
QB_SERVICE_TABLE(ShellServices, Shell);
QB_SERVICE_TABLE(ServerServices, Server);
QB_SERVICE_TABLE(LoaderServices, Loader);

// The wrapper of one member: records its name, then calls the member that
// was in force when it was registered.
template <auto Member>
struct RecordingOf;
template <typename T, typename R, typename... Args, R (*T::*Member)(Args...)>
struct RecordingOf<Member> {
    using Table = T;
    static inline const char *name = nullptr;
    static inline R (*next)(Args...) = nullptr;
    static R Call(Args... args) {
        RecordServiceCall(name);
        return next(args...);
    }
};

// Registers the recording wrapper of Member under name over what is in
// force; a member that is its own wrapper already is left alone. Each member
// has one wrapper: a test that registers a member of its own over a
// recorded one, and wants its calls seen, records them itself
// (RecordServiceCall) rather than wrapping it again.
template <auto Member>
void RecordCallsOf(const char *name) {
    using Rec = RecordingOf<Member>;
    using Table = typename Rec::Table;
    if (ServiceTable<Table>::InForce().*Member == &Rec::Call) return;
    Rec::name = name;
    Rec::next = ServiceTable<Table>::InForce().*Member;
    Table wrapper{};
    wrapper.*Member = &Rec::Call;
    ServiceTable<Table>::Set(wrapper);
}

// Records every service of the engine's tables under the name of the
// routine the engine called before the tables existed.
inline void RecordEngineCalls() {
    RecordCallsOf<&LoaderServices::loadPanelHeap>("LoadFPHeap");

    RecordCallsOf<&PanelServices::fpEndTextEdit>("FPEndTextEdit");
    RecordCallsOf<&PanelServices::fpEmptySelection>("FPEmptySelection");
    RecordCallsOf<&PanelServices::heapApplyWindowStyle>("HeapApplyWindowStyle");
    RecordCallsOf<&PanelServices::fpHeapOpValueUpdate>("FPHeapOpValueUpdate");
    RecordCallsOf<&PanelServices::fpCopyControlValues>("FPCopyControlValues");
    RecordCallsOf<&PanelServices::fpDCOFixDSDisplayFlags>("FPDCOFixDSDisplayFlags");
    RecordCallsOf<&PanelServices::panelStartBlink>("PanelStartBlink");
    RecordCallsOf<&PanelServices::resetBlinkFp>("ResetBlinkFp");
    RecordCallsOf<&PanelServices::panelUpdateWindow>("PanelUpdateWindow");
    RecordCallsOf<&PanelServices::recoverExtraData>("RecoverExtraData");
    RecordCallsOf<&PanelServices::openFrontPanel>("OpenFrontPanel");
    RecordCallsOf<&PanelServices::closeFrontPanel>("CloseFrontPanel");
    RecordCallsOf<&PanelServices::fixVIModeOnOpen>("FixVIModeOnOpen");
    RecordCallsOf<&PanelServices::processUpdateQueue>("ProcessUpdateQueue");
    RecordCallsOf<&PanelServices::closeVIWindow>("CloseVIWindow");
    RecordCallsOf<&PanelServices::setHeapMenu>("SetHeapMenu");
    RecordCallsOf<&PanelServices::clearVIRetrieve>("ClearVIRetrieve");
    RecordCallsOf<&PanelServices::drawStateButtons>("DrawStateButtons");
    RecordCallsOf<&PanelServices::updateStateButton>("UpdateVIStateButton");
    RecordCallsOf<&PanelServices::enterText>("EnterText");
    RecordCallsOf<&PanelServices::emptyText>("EmptyText");
    RecordCallsOf<&PanelServices::emptySelection>("EmptySelection");
    RecordCallsOf<&PanelServices::emptyClipVI>("EmptyClipVI");
    RecordCallsOf<&PanelServices::setClipVIFromExt>("SetClipVIFromExt");
    RecordCallsOf<&PanelServices::clustRngCondChg>("ClustRngCondChg");

    RecordCallsOf<&ObjectServices::dpFindID>("DPFindID");
    RecordCallsOf<&ObjectServices::newVIObject>("NewVIObject");
    RecordCallsOf<&ObjectServices::oInit>("oInit");
    RecordCallsOf<&ObjectServices::oUnload>("oUnload");
    RecordCallsOf<&ObjectServices::oReserve>("oReserve");
    RecordCallsOf<&ObjectServices::broadcastReserve>("BroadcastReserve");
    RecordCallsOf<&ObjectServices::setReferencedVI>("SetReferencedVI");
    RecordCallsOf<&ObjectServices::findPart>("FindPart");
    RecordCallsOf<&ObjectServices::objPartBounds>("ObjPartBounds");
    RecordCallsOf<&ObjectServices::objClassName>("ObjClassName");
    RecordCallsOf<&ObjectServices::objClassLoadable>("ObjClassLoadable");
    RecordCallsOf<&ObjectServices::objClassMinSize>("ObjClassMinSize");
    RecordCallsOf<&ObjectServices::oLoad>("oLoad");
    RecordCallsOf<&ObjectServices::objForgetPieces>("ObjForgetPieces");
    RecordCallsOf<&ObjectServices::oDoit>("oDoit");
    RecordCallsOf<&ObjectServices::initBkUpState>("InitBkUpState");
    RecordCallsOf<&ObjectServices::clearCustomImageIDs>("ClearCustomImageIDs");
    RecordCallsOf<&ObjectServices::updateBlinkTimeRec>("UpdateBlinkTimeRec");

    RecordCallsOf<&ShellServices::clearHelp>("ClearHelp");
    RecordCallsOf<&ShellServices::cancelIdleHelpObj>("CancelIdleHelpObj");
    RecordCallsOf<&ShellServices::pDispose>("PDispose");
    RecordCallsOf<&ShellServices::clearRTMInfo>("ClearRTMInfo");
    RecordCallsOf<&ShellServices::initRTMInfo>("InitRTMInfo");
    RecordCallsOf<&ShellServices::calcVIIconBounds>("CalcVIIconBounds");
    RecordCallsOf<&ShellServices::unbindLogFile>("UnbindLogFile");
    RecordCallsOf<&ShellServices::testSetEmptied>("TestSetEmptied");
    RecordCallsOf<&ShellServices::closeLogFile>("CloseLogFile");
    RecordCallsOf<&ShellServices::updateNumLogs>("UpdateNumLogs");

    RecordCallsOf<&ServerServices::viHasReferences>("VIHasReferences");
    RecordCallsOf<&ServerServices::disposeVIRefList>("DisposeVIRefList");
    RecordCallsOf<&ServerServices::appServerShutDown>("AppServerShutDown");
    RecordCallsOf<&ServerServices::pxCalleeCompile>("PxCalleeCompile");
}

// The engine's tables in force when made, put back when it goes.
struct SavedEngineServices {
    LoaderServices loader = gLoaderServices;
    PanelServices panel = gPanelServices;
    ObjectServices object = gObjectServices;
    ShellServices shell = gShellServices;
    ServerServices server = gServerServices;
    SavedEngineServices() = default;
    SavedEngineServices(const SavedEngineServices &) = delete;
    SavedEngineServices &operator=(const SavedEngineServices &) = delete;
    ~SavedEngineServices() {
        LoaderRestoreHooks(loader);
        PanelRestoreHooks(panel);
        ObjRestoreHooks(object);
        ShellRestoreHooks(shell);
        ServerRestoreHooks(server);
    }
};

// For the whole test program: runs install (when given; the stand-ins of a
// layer above the engine) and then records every service of the engine's
// tables over what is in force.
class EngineCallsEnvironment : public ::testing::Environment {
public:
    explicit EngineCallsEnvironment(void (*install)() = nullptr) : fInstall(install) {}
    void SetUp() override {
        if (fInstall) fInstall();
        RecordEngineCalls();
    }

private:
    void (*fInstall)();
};

// QB_RECORD_ENGINE_CALLS(): records the engine's services for this test
// program; QB_RECORD_ENGINE_CALLS_OVER(install) after registering install.
#define QB_RECORD_ENGINE_CALLS()                                                  \
    [[maybe_unused]] static ::testing::Environment *const gEngineCallsEnvironment = \
        ::testing::AddGlobalTestEnvironment(new EngineCallsEnvironment())
#define QB_RECORD_ENGINE_CALLS_OVER(install)                                      \
    [[maybe_unused]] static ::testing::Environment *const gEngineCallsEnvironment = \
        ::testing::AddGlobalTestEnvironment(new EngineCallsEnvironment(install))
