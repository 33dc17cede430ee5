// The loader's dialogs on the dialog manager, without a display: the
// program's own load progress dialog loaded through the loader's registered
// service, placed, shown and freed, and its buttons' presses reaching
// the loader's progress record while the Escape and close requests do not.
// Fixed font metrics.
#include "tests/shell/dialogtest.h"

#include <string>

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "shell/dialogitems.h"
#include "shell/loaderdialogs.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace dialogtest;

// The dialog manager's world without a display, the program's resource file
// as the application's, and the loader's dialog services registered by the
// shell.
class LoaderDialogsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        savedLoader_ = gLoaderShellServices;
        app_.emplace(QB_APP_RESOURCE_FILE);
        ASSERT_TRUE(app_->ok());
        ShellInstallLoaderDialogs();
    }
    void TearDown() override {
        LoaderShellRestoreHooks(savedLoader_);
        app_.reset();
        DialogTest::TearDown();
    }

private:
    LoaderShellServices savedLoader_{};
    std::optional<AppResFileGuard> app_;
};

// Sends a dialog event to the dialog's window with the words after the
// window word.
void Send(Dlg d, int32 what, intptr_t item, intptr_t reply) {
    WEvent e{};
    e.what = what;
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.where = item;
    e.global = reply;
    WSendEvent(&e);
}

TEST_F(LoaderDialogsTest, TheProgressDialogIsTheProgramsOwn) {
    const int32 windows = WindowCount();
    LoadProgressRecord record{};
    record.decision = kLoadGoOn;
    const intptr_t handle = gLoaderShellServices.dlgLoad(kLoadProgressDlgID, LoadProgressDialogHook, &record);
    ASSERT_NE(handle, 0);
    Dlg d = reinterpret_cast<Dlg>(handle);
    WindHandle w = DlgWindow(d);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(WIsVisible(w));
    // Texts 1 and 2, the three buttons, texts 6 and 7.
    const DpID kinds[] = {kClassString,  kClassString,  kClassBoolean, kClassBoolean,
                          kClassBoolean, kClassString, kClassString};
    for (int32 item = 1; item <= 7; item++) EXPECT_EQ(ObjDpID(d, DDO(d, item)), kinds[item - 1]) << item;

    // The title is the X window's name: without a display nothing to see.
    gLoaderShellServices.dlgSetTitle(handle, reinterpret_cast<ConstPStr>("\006Top.vi"));
    gLoaderShellServices.dlgMove(handle, kProgressDlgPos, kProgressDlgPos);
    Rect bounds{};
    WGetBounds(w, &bounds);
    EXPECT_EQ(bounds.top, 150);
    EXPECT_EQ(bounds.left, 150);
    gLoaderShellServices.dlgShow(handle);
    EXPECT_TRUE(WIsVisible(w));

    // Presses of Ignore, Browse and Stop decide; a text item, an action
    // without a changed value, Escape and the close box do not.
    const struct {
        int32 what, item, reply, decision;
    } cases[] = {
        {kDlgEvDoit, 3, kDlgReplyValueChanged, kLoadIgnore},
        {kDlgEvDoit, 4, kDlgReplyValueChanged, kLoadBrowse},
        {kDlgEvDoit, 5, kDlgReplyValueChanged, kLoadStop},
        {kDlgEvDoit, 5, 0, kLoadGoOn},
        {kDlgEvDoit, 1, kDlgReplyValueChanged, kLoadGoOn},
        {kDlgEvCancel, 5, kDlgReplyValueChanged, kLoadGoOn},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.what) + " item " + std::to_string(c.item));
        record.decision = kLoadGoOn;
        Send(d, c.what, c.item, c.reply);
        EXPECT_EQ(record.decision, c.decision);
    }
    EXPECT_EQ(gLoaderShellServices.dlgBoxStep(handle), 0) << "no display: one pass, nothing pending";

    gLoaderShellServices.dlgUnload(handle);
    DisposeDeadWindows();
    EXPECT_EQ(WindowCount(), windows);
}

TEST_F(LoaderDialogsTest, AMissingDialogIsNone) {
    const int32 windows = WindowCount();
    LoadProgressRecord record{};
    EXPECT_EQ(gLoaderShellServices.dlgLoad(1, LoadProgressDialogHook, &record), 0);
    EXPECT_EQ(WindowCount(), windows);
}

TEST_F(LoaderDialogsTest, TheActionLabelsAreTheProgramsOwn) {
    const char *const labels[] = {"Loading:", "Searching:", "Compiling:", "Mass Compiling:", "Saving:"};
    for (int32 i = 1; i <= 5; i++) {
        uint8 text[256] = {0};
        ASSERT_EQ(RGetIndString(AppResFileGuard::file(), text, kProgressActionsID, i), mgNoErr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]), labels[i - 1]);
    }
}

// The progress dialog's texts, states and button titles change through the
// loader's registered item services.
TEST_F(LoaderDialogsTest, TheItemServicesChangeTheProgressDialog) {
    LoadProgressRecord record{};
    const intptr_t handle = gLoaderShellServices.dlgLoad(kLoadProgressDlgID, LoadProgressDialogHook, &record);
    ASSERT_NE(handle, 0);
    Dlg d = reinterpret_cast<Dlg>(handle);
    gLoaderShellServices.dlgSetItemText(handle, 6, reinterpret_cast<ConstPStr>("\012Searching:"));
    uint8 text[256] = {0};
    ASSERT_EQ(DlgGetCtrlVal(d, 6, kDlgValPStr, text), mgNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]), "Searching:");
    gLoaderShellServices.dlgGrayControl(handle, 5, kDlgGreyed);
    EXPECT_NE(ObjAt(d, DDO(d, 5))->flags & kFPObjGreyed, 0u);
    gLoaderShellServices.dlgGrayControl(handle, 5, kDlgEnabled);
    EXPECT_EQ(ObjAt(d, DDO(d, 5))->flags & kFPObjGreyed, 0u);
    gLoaderShellServices.dlgUnload(handle);
    DisposeDeadWindows();
}

}  // namespace
