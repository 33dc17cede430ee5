// Range checks against the range procedure of compiled code: the road VI,
// made by qbvi from tests/controls/vi/road.qbvi with the code of
// vi/rangerun.c, whose level control (number 5) holds 0 to 10 and whose
// reading indicator (number 6) holds 0 to 100, both range checked, the level
// control with a range indicator. The checks store the range states in the
// controls and controllers, raise the panel's control and indicator error
// words and ask for the state buttons to be redrawn, also when the VI is
// suspended; the VI's code itself asks ChkRange through its slot of the
// run-time routine table.
#include "controls/rangecheck.h"
#include "exec/panelhooks.h"
#include "exec/runstate.h"
#include "objects/checkreply.h"
#include "tests/controls/roadcode.h"
// The road VI's data-space offsets, written by qbvi with the range fields.
#include "road_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gRangeEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));

// The slot of the run-time routine table that the VI's code calls.
constexpr int32 kChkRangeSlot = 846;

// The state buttons asked to be redrawn, by panel.
std::vector<UHandle> gRedrawn;
PanelServices gPanelBefore{};
void RecordRedraw(UHandle panel) {
    gRedrawn.push_back(panel);
    gPanelBefore.drawStateButtons(panel);
}

class RangeVI : public RoadCoded {
protected:
    RangeVI() { table_.Set(kChkRangeSlot, ChkRange); }
    void SetUp() override {
        PanelServices panel{};
        panel.drawStateButtons = RecordRedraw;
        redraws_.emplace(PanelSetHooks, PanelRestoreHooks, panel);
        gPanelBefore = redraws_->saved();
        gRedrawn.clear();
        RoadCoded::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(HeapToDS(reinterpret_cast<UHandle>(heap)), dsh_);
    }
    void TearDown() override {
        RoadCoded::TearDown();
        redraws_.reset();
    }

    uint32 CtlStatus(int32 i) { return ObjAt<DDORec>(heap, ctl[i])->status; }
    FrontPanelObj *Root() { return ObjAt<FrontPanelObj>(heap, root); }
    // The frame the level control's range indicator shows.
    int32 IndicatorFrame() {
        const int32 indicator = FindPart(heap, ctl[kRoadLevel], kPartRangeIndicator, 0);
        EXPECT_NE(indicator, 0);
        return indicator ? int32(ObjAt<MultiCosmRec>(heap, indicator)->current) : -1;
    }

    std::optional<ScopedHooks<PanelServices>> redraws_;
};

// A control's own check asks the code by its number and keeps the state; a
// control without number or with one the code does not know is in range.
TEST_F(RangeVI, ControlsAskTheCodeByTheirNumbers) {
    struct Case {
        const char *what;
        int32 control;
        uint32 status;  // the status word given to the control (number in the high half)
        double value;
        int32 out;
        bool asked;     // the code's range procedure was called
    } cases[] = {
        {"level in range", kRoadLevel, 0x00050100, 3, 0, true},
        {"level above", kRoadLevel, 0x00050100, 10.5, 1, true},
        {"level below", kRoadLevel, 0x00050100, -1, 1, true},
        {"reading in range", kRoadReading, 0x00060100, 99, 0, true},
        {"reading above", kRoadReading, 0x00060100, 101, 1, true},
        {"no control number", kRoadLevel, 0x00000100, 50, 0, false},
        {"a number the code does not know", kRoadLevel, 0x00090100, 50, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ObjAt<DDORec>(heap, ctl[c.control])->status = c.status | 0x8;  // a stale state goes
        const int32 calls = Field<int32>(QBVI_rangeCalls);
        EXPECT_EQ(DDORngCheck(heap, ctl[c.control], &c.value), c.out);
        EXPECT_EQ(CtlStatus(c.control), c.status | (c.out ? 0x4u : 0u));
        EXPECT_EQ(Field<int32>(QBVI_rangeCalls), calls + (c.asked ? 1 : 0));
        if (c.asked) EXPECT_EQ(Field<int32>(QBVI_rangeMode), 0) << "the panel asks with mode 0";
    }
    const double big = 50;
    EXPECT_EQ(DDORngCheck(heap, ctl[kRoadLevel], nullptr), 0) << "no value is in range";
    ObjAt<DDORec>(heap, ctl[kRoadLevel])->status = 0x00050100;
    EXPECT_EQ(ChkRange(heap, ctl[kRoadLevel], &big, 0), 4);
    EXPECT_EQ(ChkRange(heap, ctl[kRoadNote], &big, 0), 0);
}

// The range display shows the state in the range indicator and adds 0x1000
// to the reply while out of range.
TEST_F(RangeVI, TheRangeIndicatorShowsTheState) {
    struct Case {
        double value;
        int32 outBit;
        int32 frame;
    } cases[] = {{12, 0x1000, 1}, {11, 0x1000, 1}, {4, 0, 0}, {-3, 0x1000, 1}, {0, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DDORngDisplay(heap, ctl[kRoadLevel], &c.value) & 0x1000, c.outBit);
        EXPECT_EQ(IndicatorFrame(), c.frame);
    }
    // A type definition's instance copies its inner control's state.
    ObjAt<DDORec>(heap, ctl[kRoadLevel])->status = 0x00050104;
    ObjAt<DDORec>(heap, ctl[kRoadReading])->status = 0x00060100;
    TypeDefRngDisplay(heap, ctl[kRoadReading], ctl[kRoadLevel]);
    EXPECT_EQ(CtlStatus(kRoadReading), 0x00060104u);
    ObjAt<DDORec>(heap, ctl[kRoadLevel])->status = 0x00050100;
    TypeDefRngDisplay(heap, ctl[kRoadLevel], ctl[kRoadReading]);
    EXPECT_EQ(IndicatorFrame(), 1);
    EXPECT_EQ(CtlStatus(kRoadLevel), 0x00050104u);
}

// The panel's collection of its controllers' states: controls raise the
// control error word, indicators the indicator word, each only its own; a
// controller without range checking is never asked.
TEST_F(RangeVI, ThePanelCollectsControlAndIndicatorErrors) {
    struct Case {
        const char *what;
        double level, reading;
        uint32 readingStatus;  // the reading controller's status
        int32 answer, ctrlErr, indErr;
    } cases[] = {
        {"both in range", 5, 50, 0x100, 0, 0, 0},
        {"control out", 12, 50, 0x100, 1, 1, 0},
        {"indicator out", 5, 150, 0x100, 1, 0, 1},
        {"both out", -1, -1, 0x100, 1, 1, 1},
        {"indicator out, not checked", 5, 150, 0x000, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Value<double>(kRoadLevel) = c.level;
        Value<double>(kRoadReading) = c.reading;
        SetDCOStatus(heap, dco[kRoadReading], c.readingStatus);
        gRedrawn.clear();
        EXPECT_EQ(SupCRngCheck(heap, root, 1), c.answer);
        EXPECT_EQ(FPHasCtrlRangeErr(reinterpret_cast<UHandle>(heap)), c.ctrlErr);
        EXPECT_EQ(FPHasIndRangeErr(reinterpret_cast<UHandle>(heap)), c.indErr);
        EXPECT_EQ(uint32(Root()->status) & 0xC, c.answer ? 4u : 0u);
        EXPECT_EQ(DCOStatus(heap, dco[kRoadLevel]) & 0xC, c.level > 10 || c.level < 0 ? 4u : 0u);
        EXPECT_EQ(gRedrawn, std::vector<UHandle>{reinterpret_cast<UHandle>(heap)}) << "the state buttons";
    }
}

// Suspending the VI checks the panel's ranges again through the engine's
// panel service (the program's registration) when the panel root has range
// checking on; with it off the errors stay as the last check left them.
TEST_F(RangeVI, SuspendingChecksTheRangesWhenThePanelChecksThem) {
    struct Case {
        const char *what;
        uint32 rootStatus;
        int32 ctrlErr;
    } cases[] = {{"checking on", 0x100, 1}, {"checking off", 0x000, 0}};
    UHandle panel = reinterpret_cast<UHandle>(heap);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Value<double>(kRoadLevel) = 5;
        Value<double>(kRoadReading) = 50;
        ASSERT_EQ(SupCRngCheck(heap, root, 1), 0);
        // What the run left in the control.
        Value<double>(kRoadLevel) = 12;
        Root()->status = c.rootStatus;
        SetVISuspended(vi_);
        EXPECT_EQ(VIExecState(vi_), kVIStateSuspended);
        EXPECT_EQ(FPHasCtrlRangeErr(panel), c.ctrlErr);
        EXPECT_EQ(FPHasIndRangeErr(panel), 0);
        SetVIIdle(vi_);
    }
}

// Two out of range, one comes back: the controller's reply goes through the
// panel's reply post-processing (the program's registration), which keeps
// the other's error and the reply's 0x1000; then the other comes back too.
TEST_F(RangeVI, OneOfTwoComesBackInRange) {
    Value<double>(kRoadLevel) = 12;
    Value<double>(kRoadReading) = 150;
    ASSERT_EQ(SupCRngCheck(heap, root, 1), 1);
    ASSERT_EQ(FPHasCtrlRangeErr(reinterpret_cast<UHandle>(heap)), 1);
    ASSERT_EQ(FPHasIndRangeErr(reinterpret_cast<UHandle>(heap)), 1);

    struct Step {
        const char *what;
        int32 control;
        int32 reply;  // what the control's display answered
        int32 answer;
        int32 ctrlErr, indErr;
    } steps[] = {
        {"level back in range", kRoadLevel, 0x8, 0x1008, 0, 1},
        {"reading back in range", kRoadReading, 0x8, 0x8, 0, 0},
        {"reading out again", kRoadReading, 0x1008, 0x1008, 0, 1},
        {"level out again", kRoadLevel, 0x1008, 0x1008, 1, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        gRedrawn.clear();
        const int32 fromController = FPDCOCheckReply(heap, dco[s.control], ctl[s.control], s.reply);
        EXPECT_EQ(SupCCheckReply(heap, root, dco[s.control], fromController), s.answer);
        EXPECT_EQ(FPHasCtrlRangeErr(reinterpret_cast<UHandle>(heap)), s.ctrlErr);
        EXPECT_EQ(FPHasIndRangeErr(reinterpret_cast<UHandle>(heap)), s.indErr);
        EXPECT_FALSE(gRedrawn.empty());
    }
}

// The range modes of the panel root from its controllers, through the
// engine's panel service as the datalog switch calls it: 0x100 when one is
// checked, 0x200 too when all checked ones have it, the option bits the AND
// of theirs, and the VI's flag of a panel needed while it runs.
TEST_F(RangeVI, ThePanelsRangeModeFollowsItsControllers) {
    struct Case {
        const char *what;
        uint32 level, reading;  // controller statuses
        uint32 execFlags;       // added to the VI's
        uint32 rootMode;        // root status & 0x3E0
        bool needed;
    } cases[] = {
        {"none checked", 0x0E0, 0x0A0, 0, 0x0E0, false},
        {"both shown", 0x1E0, 0x1A0, 0, 0x1A0, true},
        {"both not shown", 0x3E0, 0x3C0, 0, 0x3C0, false},
        {"one shown", 0x3E0, 0x160, 0, 0x160, true},
        {"only the unchecked one shown", 0x3E0, 0x060, 0, 0x3E0, false},
        {"logging at completion", 0x3E0, 0x3E0, kVIExecLogAtCompletion, 0x3E0, true},
    };
    UHandle panel = reinterpret_cast<UHandle>(heap);
    const uint32 exec = VIGetExecFlags(vi_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetDCOStatus(heap, dco[kRoadLevel], c.level);
        SetDCOStatus(heap, dco[kRoadReading], c.reading);
        VISetExecFlags(vi_, exec | c.execFlags);
        VISetFlags(vi_, VIGetFlags(vi_) | (c.needed ? 0 : kVIFlagPanelWithoutHeap));
        Root()->status = 0x4;
        gPanelServices.clustRngCondChg(panel);
        EXPECT_EQ(uint32(Root()->status), c.rootMode | 0x4);
        EXPECT_EQ((VIGetFlags(vi_) & kVIFlagPanelWithoutHeap) != 0, c.needed);
    }
    VISetExecFlags(vi_, exec);
}

// A controller's display takes the range state the execution side's check
// wrote into its transfer record into its status (the high half of its
// flags word), leaving its head's flags (the indicator bit) alone.
TEST_F(RangeVI, TheControllersDisplayTakesTheExecutionSidesState) {
    struct Case {
        const char *what;
        int32 control;
        uint32 execState;
        uint32 status;  // the controller's status after
    } cases[] = {
        {"control out", kRoadLevel, 0x4, 0x104},
        {"control back", kRoadLevel, 0x0, 0x100},
        {"indicator out", kRoadReading, 0x4, 0x104},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const uint32 headFlags = uint32(ObjAt(heap, dco[c.control])->flags) & 0xFFFF;
        Transfer(c.control).execOnlyFlags = c.execState;
        const double value = 5;
        oDisplayVal(heap, dco[c.control], nullptr, &value);
        EXPECT_EQ(DCOStatus(heap, dco[c.control]), c.status);
        EXPECT_EQ(uint32(ObjAt(heap, dco[c.control])->flags) & 0xFFFF, headFlags);
    }
}

// The VI's compiled code asks ChkRange through its slot about the level
// control holding its probe value.
TEST_F(RangeVI, CompiledCodeCallsChkRange) {
    struct Case {
        const char *what;
        int32 control;
        double probe;
        int32 state;
    } cases[] = {
        {"level out", kRoadLevel, 12, 4},
        {"level in", kRoadLevel, 7, 0},
        {"reading out", kRoadReading, 1000, 4},
        {"a control without number", kRoadNote, 1000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Field<double>(QBVI_probe) = c.probe;
        Field<int32>(QBVI_probeObject) = ctl[c.control];
        Field<int32>(QBVI_probeState) = -1;
        ASSERT_NO_FATAL_FAILURE(RunOnce());
        EXPECT_EQ(Field<int32>(QBVI_probeState), c.state);
    }
}

}  // namespace
