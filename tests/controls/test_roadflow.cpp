// The road panel operated without a display (tests/controls/roadflow.h): a
// click into the numeric control's digits installs its text edit; typed
// digits and Enter change its value in the data space through a transaction
// and show it; the indicator's digits take the click and the Copy key but no
// typing; Tab moves the focus between the controls; the Boolean follows
// the mouse by its mechanical action and takes its keys.
#include "controls/numeric.h"
#include "controls/structmouse.h"
#include "exec/transfer.h"
#include "objects/actionrec.h"
#include "objects/uicontext.h"
#include "windows/textkeys.h"
#include "tests/controls/roadflow.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gRoadFlowEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));

class RoadFlow : public RoadOperated {
protected:
    void SetUp() override {
        RoadOperated::SetUp();
        if (HasFatalFailure()) return;
        for (int32 i = 0; i < 4; i++) Transfer(i).flags = 0;
    }
};

// A click into the numeric control's digits installs its text edit (the
// control, its text record, the path from the panel root down to it); 4, 2
// and Enter change the value in the data space through one transaction,
// reported to the engine, and the digits show it.
TEST_F(RoadFlow, ClickAndDigitsChangeTheValueThroughATransaction) {
    ASSERT_DOUBLE_EQ(Value<double>(kRoadLevel), 3.25);
    Click(Centre(kLevelDigits));
    EXPECT_EQ(int32(Ext()->installedTextObj), ctl[kRoadLevel]);
    const int32 digits = FindPart(heap, ctl[kRoadLevel], kPartNumText, 0);
    EXPECT_EQ(Ext()->installedText.get(), ObjAt<LabelRec>(heap, digits)->text.get());
    const std::vector<PathSeg> path = InstalledPath();
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.front().object, root);
    EXPECT_EQ(path.back().object, ctl[kRoadLevel]);
    EXPECT_EQ(path.back().mode, kPathSelf);
    EXPECT_FALSE(InTransaction());

    // The click selected where it fell: select all, so the digits replace
    // the old text.
    TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, kSelAll);
    EXPECT_EQ(Type("42"), "11");
    EXPECT_DOUBLE_EQ(Value<double>(kRoadLevel), 3.25) << "the value waits for Enter";
    EXPECT_FALSE(Changed(kRoadLevel));
    EXPECT_EQ(Press(vkEnter), 1);
    EXPECT_DOUBLE_EQ(Value<double>(kRoadLevel), 42.0);
    EXPECT_EQ(Shown(kRoadLevel, kPartNumText), "42.00");
    EXPECT_TRUE(Changed(kRoadLevel)) << "the value waits for the diagram";
    EXPECT_FALSE(Changed(kRoadReading));
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(VIGetExecFlags(vi_) & kVIExecClearedByTransaction, 0u);
    // Outside a dialog Enter ends the entry.
    EXPECT_EQ(int32(Ext()->installedTextObj), 0);
}

// A unit conversion that grows the data space far past what the allocator
// keeps in place, so that it moves, and shrinks it back: as a conversion
// that allocates may move the value the typed number is written into.
UHandle gMovingSpace = nullptr;
bool gSpaceMoved = false;
int32 MovingUnitToBase(ObjHeap, int32, void *, int32) {
    const UPtr before = *gMovingSpace;
    const int32 size = DSGetHandleSize(gMovingSpace);
    EXPECT_EQ(DSSetHandleSize(gMovingSpace, size + (64 << 20)), mgNoErr);
    EXPECT_EQ(DSSetHandleSize(gMovingSpace, size), mgNoErr);
    gSpaceMoved = *gMovingSpace != before;
    return 0;
}

// The typed number lands in the value where it is after the unit
// conversion moved the data space.
TEST_F(RoadFlow, TheTypedNumberIsWrittenWhereTheValueIsAfterTheUnitConversion) {
    gMovingSpace = ObjAt<FrontPanelObj>(heap, root)->dataSpace.get();
    gSpaceMoved = false;
    NumericServices moving{};
    moving.unitToBase = MovingUnitToBase;
    {
        ScopedHooks<NumericServices> conversion(NumericSetHooks, NumericRestoreHooks, moving);
        Click(Centre(kLevelDigits));
        TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, kSelAll);
        Type("42");
        Press(vkEnter);
    }
    ASSERT_TRUE(gSpaceMoved);
    EXPECT_DOUBLE_EQ(Value<double>(kRoadLevel), 42.0);
    EXPECT_EQ(Shown(kRoadLevel, kPartNumText), "42.00");
}

// A typed text that is no number leaves the value as it was.
TEST_F(RoadFlow, TextThatIsNoNumberLeavesTheValue) {
    Click(Centre(kLevelDigits));
    TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, kSelAll);
    Type("x-");
    Press(vkEnter);
    EXPECT_DOUBLE_EQ(Value<double>(kRoadLevel), 3.25);
}

// The clipboard commands the panel root was sent, with the installed text
// object at the time.
struct ClipCommand {
    int32 subCode, installed;
};
std::vector<ClipCommand> gClipCommands;
int32 RecordCopy(ObjHeap heap, int32 subCode) {
    gClipCommands.push_back({subCode, int32(PanelHdrExt(reinterpret_cast<UHandle>(heap))->installedTextObj)});
    return 0;
}

// The indicator's digits take a click, but a typed character changes
// neither its text nor its value; Copy is used, as the panel's clipboard
// command with its text edit installed.
TEST_F(RoadFlow, IndicatorRefusesTypingButCopies) {
    StructMouseServices clip{};
    clip.copySelection = RecordCopy;
    ScopedHooks<StructMouseServices> copies(StructMouseSetHooks, StructMouseRestoreHooks, clip);
    gClipCommands.clear();
    const std::string before = Shown(kRoadReading, kPartNumText);
    Click(Centre(kReadingDigits));
    EXPECT_EQ(int32(Ext()->installedTextObj), ctl[kRoadReading]);
    TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, kSelAll);
    Type("7");
    EXPECT_EQ(Press(vkCopy), 1);
    ASSERT_EQ(gClipCommands.size(), 1u);
    EXPECT_EQ(gClipCommands[0].subCode, 5);
    EXPECT_EQ(gClipCommands[0].installed, ctl[kRoadReading]);
    Press(vkEnter);
    EXPECT_EQ(Shown(kRoadReading, kPartNumText), before);
    EXPECT_DOUBLE_EQ(Value<double>(kRoadReading), 12.5);
    EXPECT_FALSE(Changed(kRoadReading));
}

// A click elsewhere commits the typed number as Enter would.
TEST_F(RoadFlow, ClickElsewhereCommitsTheEntry) {
    Click(Centre(kLevelDigits));
    TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, kSelAll);
    Type("7");
    Click(Point{190, 190});
    EXPECT_DOUBLE_EQ(Value<double>(kRoadLevel), 7.0);
    EXPECT_EQ(int32(Ext()->installedTextObj), 0);
}

// The string takes typed text into its data when the entry ends.
TEST_F(RoadFlow, StringTakesText) {
    Click(Centre(kNoteText));
    EXPECT_EQ(int32(Ext()->installedTextObj), ctl[kRoadNote]);
    TSelectText(reinterpret_cast<TH>(Ext()->installedText.get()), 0, kSelAll);
    Type("road");
    Click(Point{190, 190});
    LStrHandle s = reinterpret_cast<LStrHandle>(Value<HandleSlot>(kRoadNote).get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt)), "road");
}

// Tab gives the focus to each control in element order, skipping the
// indicator, which refuses it, and wraps from the last to the first;
// Shift-Tab goes back. Each focused control shows its highlight.
TEST_F(RoadFlow, TabMovesTheFocusPastTheIndicator) {
    struct Step {
        uint32 modifiers;
        int32 focus;
    };
    const Step steps[] = {{0, kRoadLevel}, {0, kRoadOn},          {0, kRoadNote},
                          {0, kRoadLevel}, {kWModShift, kRoadNote}, {kWModShift, kRoadOn}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.focus);
        WEvent e = Key(vkAscii, '\t', step.modifiers);
        int32 used = 0;
        {
            NoDisplay quiet;
            used = DoKey(&e, heap);
        }
        EXPECT_EQ(used, 1);
        EXPECT_EQ(int32(Ext()->installedTextObj), ctl[step.focus]);
        for (int32 i = 0; i < 4; i++)
            EXPECT_EQ((ObjAt(heap, ctl[i])->flags & kFPObjFocusShown) != 0, i == step.focus) << "control " << i;
    }
}

}  // namespace

namespace {

// The Boolean operated by the mouse under each mechanical action: a press
// on its button, the tracking loop's idle steps and the end of tracking
// (the button goes up where the loop no longer follows it).
struct BoolActionCase {
    const char *name;
    uint32 flags;
    bool toggled;  // the value at the end differs from the start
    bool changed;  // the change was reported to the engine
};

class RoadBoolean : public RoadFlow, public ::testing::WithParamInterface<BoolActionCase> {};

TEST_P(RoadBoolean, APressOperatesItByItsMechanicalAction) {
    const BoolActionCase &c = GetParam();
    ObjAt(heap, ctl[kRoadOn])->flags |= c.flags;
    const uint8 before = Value<uint8>(kRoadOn);
    Click(Centre(kButton));
    EXPECT_EQ(Value<uint8>(kRoadOn) != before, c.toggled);
    EXPECT_EQ(Changed(kRoadOn), c.changed);
    EXPECT_FALSE(Changed(kRoadLevel));
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(IsBoolTracking(heap, ctl[kRoadOn]), 0) << "the track ends with the click";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RoadBoolean,
    ::testing::Values(BoolActionCase{"AtThePress", 0, true, true},
                      BoolActionCase{"WhileHeld", 0x10000, false, true},
                      BoolActionCase{"AtThePressKept", 0x30000, true, true},
                      BoolActionCase{"ReleaseOutsideKeeps", 0x40000, false, false}),
    [](const ::testing::TestParamInfo<BoolActionCase> &info) { return std::string(info.param.name); });

// A click on the Boolean's text operates it as one on its button.
TEST_F(RoadFlow, AClickOnTheBooleanTextToggles) {
    const uint8 before = Value<uint8>(kRoadOn);
    Click(Centre(kButtonText));
    EXPECT_NE(Value<uint8>(kRoadOn), before);
    EXPECT_TRUE(Changed(kRoadOn));
}

// Keys sent to the Boolean with the focus: toggles and settings, each
// against the value it starts from.
TEST_F(RoadFlow, KeysToggleOrSetTheBoolean) {
    struct KeyCase {
        int16 vkey;
        int32 ch;
        uint32 modifiers;
        uint8 from, to;
    };
    const KeyCase cases[] = {
        {vkAscii, ' ', 0, 0, 1},  {vkAscii, '\r', 0, 1, 0}, {vkAscii, 't', 0, 0, 1}, {vkAscii, 't', 0, 1, 1},
        {vkAscii, '1', 0, 0, 1},  {vkAscii, 'f', 0, 1, 0},  {vkAscii, '-', 0, 0, 0}, {vkAscii, 'x', 0, 0, 0},
        {vkEnter, 0, 0, 1, 0},    {vkEnter, 0, kWModRight, 0, 0},
    };
    for (const KeyCase &k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.vkey << " char " << k.ch << " from " << int(k.from));
        Value<uint8>(kRoadOn) = k.from;
        Transfer(kRoadOn).flags = 0;
        ActionRec rec;
        rec.event = Key(k.vkey, k.ch, k.modifiers);
        PathSeg path[2] = {PathSeg{ctl[kRoadOn], kDPGroupDDO, kPathSelf, 0}, PathSeg{}};
        const int32 reply = oDoit(heap, ctl[kRoadOn], path, kActText, &rec);
        EXPECT_EQ(Value<uint8>(kRoadOn), k.to);
        EXPECT_EQ((reply & kReplyValueChanged) != 0, k.from != k.to);
    }
}

}  // namespace
