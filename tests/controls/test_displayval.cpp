// Tests of the value display: backslash codes, UpdateDCODisplay on open and
// closed panels (in-place text, repeated values, overlap, memory failure,
// strings shorter than their count) and the transfer records' mutexes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "exec/dcotransfer.h"
#include "exec/execsys.h"
#include "graphics/recorddraw.h"
#include "graphics/xdoor.h"
#include "platform/occur.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/texttest.h"
#include "windows/windupdate.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<uint8> LStrBytes(const std::string &s) {
    std::vector<uint8> b(4 + s.size());
    const int32 n = int32(s.size());
    std::memcpy(b.data(), &n, 4);
    std::memcpy(b.data() + 4, s.data(), s.size());
    return b;
}

class ExpandSlashCodesTest : public texttest::TextTest {};

TEST_F(ExpandSlashCodesTest, WritesCodesAndMovesTheSelection) {
    struct Case {
        std::string in;
        int32 selStart, selEnd;
        std::string out;
        int32 outStart, outEnd;
    } cases[] = {
        {"a\tb\x7f", 2, 3, "a\\tb\\7F", 3, 4},     // after the tab: one later
        {"x y", 0, 3, "x\\sy", 0, 4},               // a space is \s; the end limited
        {"\\\b\n\f\r", 1, 1, "\\\\\\b\\n\\f\\r", 2, 2},
        {"", 0, 0, "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        TH t = Make("old", 0);
        TSelectText(t, 0, 0);
        // The record's selection is pinned to its text: give it the input first.
        ASSERT_EQ(TReplaceText(t, c.in.data(), int32(c.in.size())), mgNoErr);
        TSelectText(t, c.selStart, c.selEnd);
        const std::vector<uint8> v = LStrBytes(c.in);
        ASSERT_EQ(ExpandSlashCodes(reinterpret_cast<const LStr *>(v.data()), t), mgNoErr);
        EXPECT_EQ(Text(t), c.out);
        int32 s = -1, e = -1;
        TGetSelection(t, &s, &e);
        EXPECT_EQ(s, c.outStart);
        EXPECT_EQ(e, c.outEnd);
    }
}

TEST_F(ExpandSlashCodesTest, ExpandsTheRecordsOwnText) {
    TH t = Make("a b", 0);
    LStrHandle own = TGetText(t);
    ASSERT_EQ(ExpandSlashCodes(*own, t), mgNoErr);
    EXPECT_EQ(Text(t), "a\\sb");
}

// A panel with one string control: its controller, the control and its text
// part (a label holding a text record).
class StringDisplayTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        CtlInstallServices();
        dco = p.New(kClassFPDCO);
        str = p.New(kClassString);
        ObjAt<FPDCORec>(p.heap, dco)->ddo = str;
        ObjAt<FPDCORec>(p.heap, dco)->dco.owner = p.root;
        p.SetOwner(str, dco);
        p.SetBounds(str, 10, 10, 30, 110);
        text = p.Part(str, kClassLabel, 11);
        p.SetBounds(text, 12, 12, 28, 108);
        Rect view{12, 12, 28, 108};
        TH t = TNew(&view, 0, "", 0, app_, 0, 0xffffff);
        ASSERT_NE(t, nullptr);
        ObjAt<LabelRec>(p.heap, text)->text = reinterpret_cast<UHandle>(t);
        OverlapHooks hooks{};
        hooks.invalRect = [](WindHandle, const Rect *r) { gInvalidRects.push_back(*r); };
        savedOverlap_ = OverlapSetHooks(hooks);
        gInvalidRects.clear();
        // The fake font server's display is no X server: the windows are
        // made without X windows.
        NoDisplay quiet;
        ASSERT_NE(DisplayClosedWindow(), nullptr);
    }
    void TearDown() override {
        OverlapRestoreHooks(savedOverlap_);
        TDispose(Record());
        ObjAt<LabelRec>(p.heap, text)->text = nullptr;
        for (UHandle h : strings_) DSDisposeHandle(h);
        {
            NoDisplay quiet;
            if (window) {
                p.RootExt()->window = nullptr;
                WDestroy(window);
            }
            DisplayDisposeClosedWindow();
        }
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }
    struct NoDisplay {
        Display *saved = gDisplay;
        NoDisplay() { gDisplay = nullptr; }
        ~NoDisplay() { gDisplay = saved; }
    };
    void OpenWindow() {
        NoDisplay quiet;
        Rect r{0, 0, 200, 200};
        window = WCreate(kWStyleOutsideList, nullptr, nullptr, &r, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        p.RootExt()->window = reinterpret_cast<UHandle>(window);
        p.RootExt()->visRect = StoredRect{-32767, -32767, 32767, 32767};
    }
    // UpdateDCODisplay on the panel kept up to date while closed, drawing
    // into the recording drawable; what it drew goes to drawn.
    int32 Update(const void *oldValue, const void *newValue) {
        DrawRecorder rec;
        const int32 err = UpdateDCODisplay(p.heap, dco, oldValue, newValue);
        drawn = rec.Text();
        return err;
    }
    std::string drawn;
    TH Record() { return reinterpret_cast<TH>(ObjAt<LabelRec>(p.heap, text)->text.get()); }
    static constexpr int32 kOwnLength = INT32_MIN;
    // The slot of a string handle of the text, as typed data holds it; count, when given, is stored instead of
    // the text's length.
    HandleSlot String(const std::string &s, int32 count = kOwnLength) {
        UHandle h = DSNewHClr(int32(4 + s.size()));
        const int32 n = count == kOwnLength ? int32(s.size()) : count;
        std::memcpy(*h, &n, 4);
        std::memcpy(*h + 4, s.data(), s.size());
        strings_.push_back(h);
        return HandleSlot(h);
    }

    PanelBuild p;
    int32 dco = 0, str = 0, text = 0;
    WindHandle window = nullptr;

private:
    OverlapHooks savedOverlap_{};
    std::vector<UHandle> strings_;
};

TEST_F(StringDisplayTest, ClosedPanelIsSkippedUnlessKeptUpToDate) {
    DrawRecorder rec;
    HandleSlot a = String("first");
    EXPECT_EQ(UpdateDCODisplay(p.heap, dco, nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "") << "nobody needs the closed panel";
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    EXPECT_EQ(UpdateDCODisplay(p.heap, dco, nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "first") << "kept up to date through the closed window";
    EXPECT_EQ(WSetupDepth(), 0);
}

TEST_F(StringDisplayTest, ShowsInPlaceAndSkipsARepeatedValue) {
    DrawRecorder rec;
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    HandleSlot a = String("level 3"), b = String("level 3");
    {
        EXPECT_EQ(Update(nullptr, &a), 0);
        EXPECT_NE(drawn.find("DrawText"), std::string::npos) << drawn;
    }
    EXPECT_EQ(Text(Record()), "level 3");
    EXPECT_TRUE(gInvalidRects.empty());
    {
        EXPECT_EQ(Update(&a, &b), 0);
        EXPECT_EQ(drawn.find("DrawText"), std::string::npos) << "an unchanged value draws nothing";
    }
    {
        EXPECT_EQ(Update(nullptr, &b), 0);
        EXPECT_EQ(drawn.find("DrawText"), std::string::npos)
            << "the text record already holds it: nothing to redraw";
    }
}

TEST_F(StringDisplayTest, OverlappedTextIsInvalidatedAndEndsTheTimeSlice) {
    OpenWindow();
    p.SetFlags(text, kFPObjOverlapped);
    gAA.load()->uiCountdown.store(5);
    HandleSlot a = String("13.5");
    EXPECT_EQ(Update(nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "13.5");
    ASSERT_FALSE(gInvalidRects.empty());
    EXPECT_EQ(gInvalidRects.back(), (Rect{12, 12, 28, 108}));
    EXPECT_EQ(gAA.load()->uiCountdown.load(), 0);
    EXPECT_EQ(drawn.find("DrawText"), std::string::npos);
}

TEST_F(StringDisplayTest, AStringShorterThanItsCountShowsWhatItHolds) {
    DrawRecorder rec;
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    struct Case {
        int32 count;
        const char *shown;
    } cases[] = {{1000, "abc"}, {-5, ""}, {2, "ab"}};
    for (const Case &c : cases) {
        HandleSlot h = String("abc", c.count);
        EXPECT_EQ(Update(nullptr, &h), 0);
        EXPECT_EQ(Text(Record()), c.shown) << c.count;
    }
    HandleSlot none = HandleSlot(nullptr);
    EXPECT_EQ(Update(nullptr, &none), 0);
    EXPECT_EQ(Text(Record()), "");
}

int32 OutOfMemoryDisplay(ObjHeap, int32, const void *, const void *) { return kReplyMemFull; }

TEST_F(StringDisplayTest, ADisplayOutOfMemoryInvalidatesAndAnswersTheError) {
    DrawRecorder rec;
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    const DPMethodEntry e = DPEntry<kSlotDisplayVal>(kClassString, OutOfMemoryDisplay);
    ASSERT_EQ(DPRegisterMethods(&e, 1), mgNoErr);
    HandleSlot a = String("x");
    EXPECT_EQ(Update(nullptr, &a), mgErrMemFull);
    EXPECT_EQ(WSetupDepth(), 0);
}

TEST_F(StringDisplayTest, AHiddenStringOrAnEditedLabelKeepsItsText) {
    DrawRecorder rec;
    p.SetFlags(p.root, kFPRootKeepUpToDate);
    HandleSlot a = String("new");
    p.SetFlags(str, kFPObjHidden);
    EXPECT_EQ(Update(nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "");
    p.SetFlags(str, 0);
    // The label's text is the installed text edit: only dialog code may set it.
    p.SetFlags(text, kLabelBeingEdited);
    p.RootExt()->installedTextObj = text;
    p.RootExt()->installedText = reinterpret_cast<UHandle>(Record());
    EXPECT_EQ(Update(nullptr, &a), 0);
    EXPECT_EQ(Text(Record()), "");
    p.RootExt()->installedTextObj = 0;
    p.RootExt()->installedText = nullptr;
}

TEST(DCOTransfer, MutexIsMadeOnlyThreadedAndForgottenOnDisposal) {
    const int32 saved = gThreadedApp;
    DCOTransferRec rec{0, 0, 0};
    gThreadedApp = 0;
    EXPECT_EQ(InitDisposeDCOOpDataFlags(&rec, 1), mgNoErr);
    EXPECT_EQ(rec.opRights, 0u);
    gThreadedApp = 1;
    ASSERT_EQ(InitDisposeDCOOpDataFlags(&rec, 1), mgNoErr);
    const uint32 id = rec.opRights;
    EXPECT_NE(id, 0u);
    EXPECT_NE(DCOTransferMutex(id), nullptr);
    SetDCOOpDataFlags(&rec, kDCOTransferSlotUnshown | kDCOTransferOperandUnread, 1);
    SetDCOOpDataFlags(&rec, kDCOTransferOperandUnread, 0);
    EXPECT_EQ(rec.flags, kDCOTransferSlotUnshown);
    EXPECT_EQ(InitDisposeDCOOpDataFlags(&rec, 0), mgNoErr);
    EXPECT_EQ(rec.opRights, 0u);
    EXPECT_EQ(DCOTransferMutex(id), nullptr) << "a stale id names no mutex";
    { DCOTransferGuard lock(&rec); }  // locks nothing, and does not fail
    gThreadedApp = saved;
}

}  // namespace
