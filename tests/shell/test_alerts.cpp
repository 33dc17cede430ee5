// Alerts without a display: the program's own alert resources laid out
// around their messages (natural size, wrapping, the screen's limits, the
// button row), each alert answered through the program's registrations by
// a button, by Return and by Escape inside its modal loop, and the
// resetting message as run control's dialog. Fixed font metrics.
#include "tests/shell/dialogtest.h"
#include "tests/shell/alertanswer.h"

#include <optional>

#include "exec/exechooks.h"
#include "exec/runcontrol.h"
#include "loader/loadhooks.h"
#include "shell/alerts.h"
#include "shell/appmanagers.h"
#include "shell/dialogitems.h"
#include "shell/errtext.h"
#include "shell/filenames.h"
#include "windows/textrec.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace dialogtest;

RsrcFileRefnum gAppFile = kNoRsrcFile;

int32 W(const Rect &r) { return r.right - r.left; }
int32 H(const Rect &r) { return r.bottom - r.top; }

// The program's alerts over the program's resource file.
class AlertTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks engine{};
        engine.appResFile = [] { return uint32(gAppFile); };
        savedEngine_ = EngineSetHooks(engine);
        savedLoader_ = gLoaderShellServices;
        savedManagers_ = gAppManagers;
        ShellInstallAlerts();
        ShellInstallResetDialog();
    }
    void TearDown() override {
        LoaderShellRestoreHooks(savedLoader_);
        AppManagersRestoreHooks(savedManagers_);
        EngineRestoreHooks(savedEngine_);
        if (gAppFile != kNoRsrcFile) RCloseFile(gAppFile);
        gAppFile = kNoRsrcFile;
        DialogTest::TearDown();
    }

    // An alert of n buttons with the message (a C string), laid out.
    Dlg Laid(int32 n, const std::string &message, const std::vector<std::string> &texts = {}) {
        const int32 ids[] = {kAlertNoButtonID, kAlertOneButtonID, kAlertTwoButtonID, kAlertThreeButtonID};
        Dlg d = Load(gAppFile, ids[n], nullptr);
        if (!d) return nullptr;
        for (size_t i = 0; i < texts.size(); i++) {
            std::string p = std::string(1, char(texts[i].size())) + texts[i];
            DlgSetBoolText(d, int32(i + 1), reinterpret_cast<ConstPStr>(p.data()));
        }
        DlgSetCtrlVal(d, n + 1, kDlgValCStr, message.c_str());
        ResizeNButtonAlerts(d, kDlgValCStr, message.c_str(), n);
        return d;
    }
    Rect Window(Dlg d) {
        Rect r{};
        WGetRect(DlgWindow(d), &r);
        return r;
    }
    Rect Item(Dlg d, int32 item) { return ObjBounds(d, DDO(d, item)); }
    // The text's natural extent in the message's font.
    Rect Natural(Dlg d, int32 item, const std::string &text) {
        const int32 part = FindPart(d, DDO(d, item), kPartText, 0);
        TH label = reinterpret_cast<TH>(ObjField<beHandleSlot>(d, part, kLabelTextAt).get());
        const Rect start{0, 0, 100, 100};
        TH t = TNew(&start, kTextKindSized, text.data(), int32(text.size()), (*label)->style.font, 0, kDColorNone);
        Rect r{};
        TGetRect(t, nullptr, &r);
        TDispose(t);
        return r;
    }

private:
    EngineHooks savedEngine_{};
    LoaderShellServices savedLoader_{};
    AppManagers savedManagers_{};
};

TEST_F(AlertTest, TheResourcesHaveTheirItemsAndNoHotKeyBound) {
    const struct {
        int32 id, buttons;
        std::vector<std::string> texts;
    } cases[] = {
        {kAlertNoButtonID, 0, {}},
        {kAlertOneButtonID, 1, {"OK"}},
        {kAlertTwoButtonID, 2, {"OK", "Cancel"}},
        {kAlertThreeButtonID, 3, {"Yes", "No", "Cancel"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Dlg d = Load(gAppFile, c.id, nullptr);
        ASSERT_NE(d, nullptr);
        for (int32 i = 1; i <= c.buttons; i++) {
            EXPECT_EQ(ObjDpID(d, DDO(d, i)), kClassBoolean);
            const int32 part = FindPart(d, DDO(d, i), kPartBoolText, 0);
            CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(d, part, kMultiLabelListAt).get());
            ConstPStr s = CPStrIndex(list, 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(s + 1), s[0]), c.texts[size_t(i - 1)]);
        }
        EXPECT_EQ(ObjDpID(d, DDO(d, c.buttons + 1)), kClassString) << "the message follows the buttons";
        for (int32 slot = 0; slot < kDlgHotKeySlots; slot++) EXPECT_EQ(DlgGetHotKey(d, slot, nullptr), 0);
        Unload(d);
    }
}

TEST_F(AlertTest, TheLayoutFitsTheMessageAndCentresTheButtons) {
    const std::string longLine(400, 'w');
    struct Case {
        const char *what;
        int32 buttons;
        std::string message;
        std::vector<std::string> texts;
    } cases[] = {
        {"a short message, one button", 1, "Hi.", {}},
        {"a short message, two buttons", 2, "Saved.", {}},
        {"three buttons", 3, "Save changes?", {}},
        {"a long button text", 2, "Go on?", {"Replace every file"}},
        {"a long line", 1, longLine, {}},
        {"the message alone", 0, "Resetting VI: a.vi", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dlg d = Laid(c.buttons, c.message, c.texts);
        ASSERT_NE(d, nullptr);
        const Rect win = Window(d);
        const Rect message = Item(d, c.buttons + 1);
        const Rect natural = Natural(d, c.buttons + 1, c.message);
        int32 row = 0, rowHeight = 0;
        for (int32 i = 1; i <= c.buttons; i++) {
            row += W(Item(d, i));
            rowHeight = std::max(rowHeight, H(Item(d, i)));
        }
        // Every item inside the window; the window never larger than the
        // screen allows.
        for (int32 i = 1; i <= c.buttons + 1; i++) {
            EXPECT_GE(Item(d, i).left, 0) << i;
            EXPECT_LE(Item(d, i).right, W(win)) << i;
            EXPECT_LE(Item(d, i).bottom, H(win)) << i;
        }
        if (c.buttons == 0) {
            EXPECT_EQ(W(win), W(message) + 40) << "20 on each side";
            continue;
        }
        // The buttons in one row below the message, centred as a group.
        for (int32 i = 1; i <= c.buttons; i++) EXPECT_EQ(Item(d, i).top, Item(d, 1).top);
        EXPECT_GE(Item(d, 1).top, message.bottom);
        const int32 left = Item(d, 1).left, right = Item(d, c.buttons).right;
        EXPECT_LE(std::abs(left - (W(win) - right)), 2) << "as much room left and right";
        if (c.message.size() < 20) {
            // Natural size: the window as wide as the wider of the message
            // and the button row, plus 20.
            EXPECT_EQ(H(message), H(natural) + 2);
            const int32 rowWidth = c.buttons == 1 ? 2 * row + 20 : row + 20 * (c.buttons - 1);
            EXPECT_EQ(W(win), std::max(W(natural) + 3, rowWidth) + 20);
        } else {
            // One line far wider than the row: wrapped to a rounder shape.
            EXPECT_LT(W(message), W(natural));
            EXPECT_GT(H(message), H(natural) + 2);
        }
    }
}

// The wrapped width grows with the root of the text's area: with a
// 20-pixel button row a natural area of 60000 gives 364 pixels on the first
// pass, and the second pass moves it by what the wrapping did to the height.
TEST_F(AlertTest, AWrappedMessageTakesTheWidthOfItsArea) {
    const int32 g = (39 - 3 * 55) / 2;
    EXPECT_EQ(g, -63);
    EXPECT_EQ(int32(-g + 0.5 * std::sqrt(double(g) * g + 6.0 * 60000)), 364);
    Dlg d = Load(gAppFile, kAlertOneButtonID, nullptr);
    ASSERT_NE(d, nullptr);
    const Rect one = Natural(d, 2, "m");
    Unload(d);
    // One line of natural area near 60000.
    const std::string line(size_t(60000 / H(one) / W(one)), 'm');
    d = Laid(1, line);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(H(Item(d, 1)), 20) << "the row the example takes";
    const Rect message = Item(d, 2);
    EXPECT_GT(H(message), 4 * H(one)) << "wrapped into several lines";
    EXPECT_GE(W(message), 300);
    EXPECT_LE(W(message), 420);
    EXPECT_EQ(W(Window(d)), W(message) + 20);
}

// ---- Answers ----

// What a helper window does inside the alert's modal loop: the alert is
// then the current modal dialog.
enum class Act { kButton1, kButton2, kButton3, kReturn, kEscape, kClose };
Act gAct;
int32 gActed = 0;
int32 Acting(WEvent *, intptr_t) {
    Dlg d = DlgCurrentModal();
    if (!d) return 1;
    gActed++;
    WEvent e{};
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    switch (gAct) {
        case Act::kButton1:
        case Act::kButton2:
        case Act::kButton3:
            // A pressed button, as the panel code reports it.
            e.what = kDlgEvDoit;
            e.where = int32(gAct) - int32(Act::kButton1) + 1;
            e.global = kDlgReplyValueChanged;
            WSendEvent(&e);
            break;
        case Act::kReturn:
        case Act::kEscape:
            e.what = weKey;
            e.vkey = WEventVKeyWord(vkAscii);
            e.ch = gAct == Act::kReturn ? 10 : 27;
            WPostEvent(&e, 0, kWPostAnyLoop);
            break;
        case Act::kClose:
            e.what = weCloseRequest;
            WPostEvent(&e, 0, kWPostAnyLoop);
            break;
    }
    return 1;
}

TEST_F(AlertTest, EachAlertAnswersByButtonReturnAndEscape) {
    WindHandle actor = WCreate(kWStyleEventHandler, nullptr, Acting, nullptr, 0, 0, 0);
    ASSERT_NE(actor, nullptr);
    static const uint8 kMessage[] = "\x0aGo ahead?";
    struct Case {
        int32 buttons, defaultButton;
        Act act;
        int32 answer;  // three buttons: the button; two: 1 for button 1, else 0
    } cases[] = {
        {2, 1, Act::kButton1, 1}, {2, 1, Act::kButton2, 0}, {2, 1, Act::kReturn, 1}, {2, 2, Act::kReturn, 0},
        {2, 1, Act::kEscape, 0},  {2, 1, Act::kClose, 0},   {3, 1, Act::kButton2, 2}, {3, 1, Act::kButton3, 3},
        {3, 2, Act::kReturn, 2},  {3, 1, Act::kEscape, 3},  {1, 1, Act::kButton1, 0}, {1, 1, Act::kReturn, 0},
        {1, 1, Act::kEscape, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons << " buttons, default " << c.defaultButton << ", act "
                                        << int32(c.act));
        gAct = c.act;
        WEvent go{};
        go.what = weMouseIdle;
        go.window = reinterpret_cast<intptr_t>(actor);
        ASSERT_EQ(WPostEvent(&go, 0, kWPostAnyLoop), mgNoErr);
        const int32 windows = WindowCount();
        int32 answer = -1;
        if (c.buttons == 1) {
            OneButtonAlert(kAlertPStr, kMessage, nullptr, kDlgCentre, kDlgCentre);
            answer = 0;
        } else if (c.buttons == 2) {
            answer = TwoButtonAlert(kAlertPStr, kMessage, nullptr, nullptr, c.defaultButton, kDlgCentre, kDlgCentre)
                         ? 1
                         : 0;
        } else {
            answer = ThreeButtonAlert(kAlertPStr, kMessage, nullptr, nullptr, nullptr, c.defaultButton, kDlgCentre,
                                      kDlgCentre);
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(DlgCurrentModal(), nullptr);
        DisposeDeadWindows();
        EXPECT_EQ(WindowCount(), windows) << "the alert is unloaded";
        EXPECT_EQ(WEventQSize(), 0);
    }
    WDestroy(actor);
}

// The application's own one-button alert and the loader's are the same.
TEST_F(AlertTest, TheApplicationsAlertIsTheOneButtonAlert) {
    WindHandle actor = WCreate(kWStyleEventHandler, nullptr, Acting, nullptr, 0, 0, 0);
    gAct = Act::kReturn;
    WEvent go{};
    go.what = weMouseIdle;
    go.window = reinterpret_cast<intptr_t>(actor);
    ASSERT_EQ(WPostEvent(&go, 0, kWPostAnyLoop), mgNoErr);
    gActed = 0;
    gAppManagers.oneButtonAlert(reinterpret_cast<ConstPStr>("\x03Hi."));
    EXPECT_EQ(gActed, 1) << "the alert ran its loop";
    EXPECT_EQ(DlgCurrentModal(), nullptr);
    WDestroy(actor);
}

// Run control's resetting message: no window until it is shown; then the
// message alone, laid out without buttons, stepped and unloaded.
TEST_F(AlertTest, TheResettingMessageIsTheMessageAlone) {
    const int32 windows = WindowCount();
    const intptr_t dialog = gEngineHooks.dlgLoad(kResetDialogID, reinterpret_cast<ConstPStr>("\x0fResetting VI: a"));
    ASSERT_NE(dialog, 0);
    gEngineHooks.dlgMove(dialog, kDlgCentre, kDlgCentre);
    gEngineHooks.dlgBoxStep(dialog);
    EXPECT_EQ(WindowCount(), windows) << "nothing made before it shows";
    gEngineHooks.dlgShow(dialog);
    ASSERT_EQ(WindowCount(), windows + 1);
    WindHandle w = WFirstSubWindow(0);
    while (w && !WIsVisible(w)) w = WNextSubWindow(w);
    ASSERT_NE(w, nullptr);
    Dlg d = reinterpret_cast<Dlg>(WGetRefCon(w));
    ASSERT_EQ(DlgWindow(d), w);
    EXPECT_EQ(ListCount(d, int32(FPRootObj(reinterpret_cast<UHandle>(d))->elements)), 1);
    uint8 text[256];
    ASSERT_EQ(DlgGetCtrlVal(d, 1, kDlgValPStr, text), mgNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]), "Resetting VI: a");
    EXPECT_EQ(Item(d, 1).top, 19) << "20 from the top, less the frame";
    gEngineHooks.dlgBoxStep(dialog);
    gEngineHooks.dlgUnload(dialog);
    DisposeDeadWindows();
    EXPECT_EQ(WindowCount(), windows);
}

// The error alert and the path alert through the alerts the program
// registers, answered inside their modal loops: the text with its extra line
// under the resource's one button; an error alert asked for while one shows
// shows nothing; the path alert's default button.
TEST_F(AlertTest, TheErrorAndPathAlertsRunAsAlerts) {
    using namespace alertanswer;
    {
        AlertAnswers answers;
        ErrDialog(0, reinterpret_cast<ConstPStr>("\005extra"));
        EXPECT_EQ(answers.count(), 0) << "nothing for code 0";
        answers.WhileShowing([] { ErrDialog(8, nullptr); });
        ErrDialog(7, reinterpret_cast<ConstPStr>("\005extra"));
        ASSERT_EQ(answers.count(), 1) << "the nested one shows nothing";
        EXPECT_EQ(answers.shown()[0].buttons, 1);
        EXPECT_EQ(answers.shown()[0].message, "File not found.\nextra");
        EXPECT_EQ(answers.shown()[0].texts, std::vector<std::string>{"OK"});
        ErrDialog(1000, nullptr);
        ASSERT_EQ(answers.count(), 2) << "one shows again once the first has gone";
        EXPECT_EQ(answers.shown()[1].message, "VI is currently not idle.");
    }
    FPath file = nullptr;
    ASSERT_EQ(FTextToPath("/usr/lib/x.vi", 13, &file), mgNoErr);
    const struct {
        Answer answer;
        int32 result;
    } cases[] = {{Answer::kReturn, 0}, {Answer::kButton1, 1}, {Answer::kEscape, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int32(c.answer));
        AlertAnswers answers({c.answer});
        EXPECT_EQ(PathAlert(kFDStringsID, 7, file, 0, nullptr, nullptr, 2), c.result);
        ASSERT_EQ(answers.count(), 1);
        EXPECT_EQ(answers.shown()[0].buttons, 2);
        EXPECT_EQ(answers.shown()[0].message, "/usr/lib/x.vi exists already.  Do you want to replace it?");
    }
    FDisposePath(file);
}

// The loader's question of three buttons is the three-button alert.
TEST_F(AlertTest, TheLoadersQuestionIsTheThreeButtonAlert) {
    using namespace alertanswer;
    AlertAnswers answers({Answer::kButton2});
    static const uint8 kMessage[] = "\x0aGo ahead?";
    EXPECT_EQ(gLoaderShellServices.threeButtonAlert(kAlertPStr, kMessage, nullptr, nullptr, nullptr, 1, kAlertCentre,
                                                    kAlertCentre),
              2);
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.shown()[0].texts, (std::vector<std::string>{"Yes", "No", "Cancel"}));
}

// An alert whose dialog cannot be made (here its resource file is gone, as
// with no window it cannot be made either) is a broken internal check: it
// is reported and, when the program goes on, the alert answers as no button
// was chosen (a two-button alert false, a three-button alert 0) and leaves
// no window behind.
TEST_F(AlertTest, AnAlertThatCannotBeMadeIsReportedAndChoosesNoButton) {
    struct NoAppFile {
        RsrcFileRefnum saved = gAppFile;
        NoAppFile() { gAppFile = kNoRsrcFile; }
        ~NoAppFile() { gAppFile = saved; }
    } gone;
    static const uint8 kMessage[] = "\x0aGo ahead?";
    const int32 windows = WindowCount();
    bool two = true;
    int32 three = -1;
    const std::string reported = AssertionsOf([&] {
        gLoaderShellServices.oneButtonAlert(kAlertPStr, kMessage, nullptr, kAlertCentre, kAlertCentre);
        two = gLoaderShellServices.twoButtonAlert(kAlertPStr, kMessage, nullptr, nullptr, 1, kAlertCentre,
                                                  kAlertCentre);
        three = gLoaderShellServices.threeButtonAlert(kAlertPStr, kMessage, nullptr, nullptr, nullptr, 1,
                                                      kAlertCentre, kAlertCentre);
    });
    size_t count = 0;
    for (size_t at = reported.find("alerts.cpp"); at != std::string::npos; at = reported.find("alerts.cpp", at + 1))
        count++;
    EXPECT_EQ(count, 3u) << reported;
    EXPECT_FALSE(two);
    EXPECT_EQ(three, 0);
    DisposeDeadWindows();
    EXPECT_EQ(WindowCount(), windows);
}

// What a helper window was sent.
std::vector<int32> gServed;
int32 Served(WEvent *event, intptr_t) {
    gServed.push_back(int32(event->where));
    return 1;
}

// The reset wait's pass with the resetting message showing: an event for any
// loop is served even while a quit is pending, which stays pending; a wait
// outside any main loop serves no event meant for the root loop only.
TEST_F(AlertTest, TheResetWaitsPassServesEventsWhileAQuitIsPendingButNeverTheRootLoops) {
    WindHandle helper = WCreate(kWStyleEventHandler, nullptr, Served, nullptr, 0, 0, 0);
    ASSERT_NE(helper, nullptr);
    const intptr_t dialog = gEngineHooks.dlgLoad(kResetDialogID, reinterpret_cast<ConstPStr>("\x0fResetting VI: a"));
    ASSERT_NE(dialog, 0);
    gEngineHooks.dlgMove(dialog, kDlgCentre, kDlgCentre);
    gEngineHooks.dlgShow(dialog);
    const int32 nesting = gNestingLevel;
    for (const intptr_t shown : {dialog}) {
        for (const bool outside : {false, true}) {
            SCOPED_TRACE(outside ? "outside any loop" : "inside the root loop");
            gNestingLevel = outside ? 0 : 1;
            gServed.clear();
            WEvent e{};
            e.what = weMouseIdle;
            e.window = reinterpret_cast<intptr_t>(helper);
            e.where = 1;
            ASSERT_EQ(WPostEvent(&e, 0, kWPostRootLoop), mgNoErr);
            e.where = 2;
            ASSERT_EQ(WPostEvent(&e, 0, kWPostAnyLoop), mgNoErr);
            gWQuitFlag = 1;
            for (int32 i = 0; i < 4; i++) gEngineHooks.dlgBoxStep(shown);
            EXPECT_EQ(gWQuitFlag.load(), 1) << "the quit stays pending";
            gWQuitFlag = 0;
            EXPECT_EQ(gNestingLevel.load(), outside ? 0 : 1);
            EXPECT_EQ(gServed, std::vector<int32>{2}) << "the root loop's event waits for the root loop";
            gNestingLevel = 1;
            WEvent left{};
            ASSERT_TRUE(WGetAppEvent(&left));
            EXPECT_EQ(left.where, 1);
        }
    }
    gNestingLevel = nesting;
    gEngineHooks.dlgUnload(dialog);
    WDestroy(helper);
    DisposeDeadWindows();
}

}  // namespace
