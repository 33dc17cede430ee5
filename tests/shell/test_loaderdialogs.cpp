// The loader's dialogs on the dialog manager, without a display: the
// program's own load progress dialog loaded through the loader's registered
// service, placed, shown and freed, and its buttons' presses reaching
// the loader's progress record while the Escape and close requests do not.
// Fixed font metrics.
#include <gtest/gtest.h>

#include <memory>

#include "controls/ctlservices.h"
#include "exec/exechooks.h"
#include "graphics/recorddraw.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "objects/dispatch.h"
#include "objects/objservices.h"
#include "objects/overlap.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "shell/dialog.h"
#include "shell/laterparts.h"
#include "shell/loaderdialogs.h"
#include "shell/viwind.h"
#include "windows/mainloop.h"
#include "windows/windgeom.h"
#include "windows/wstartup.h"
#include "tests/controls/scriptpanel.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/eventqtest.h"
#include "tests/windows/texttest.h"
// X last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

RsrcFileRefnum gAppFile = kNoRsrcFile;

int32 WindowCount() {
    int32 n = 0;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w)) n++;
    return n;
}

void DisposeDeadWindows() {
    WEvent e;
    while (WGetAppEvent(&e))
        if (e.what == weDisposeWind) WWindowManagerProc(&e, 0);
}

// The dialog manager's world without a display (as its own tests set it
// up), the program's resource file as the application's, and the loader's
// dialog services registered by the shell.
class LoaderDialogsTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        queue_ = std::make_unique<EventQueueForTest>();
        gNestingLevel = 1;
        recorder_ = std::make_unique<DrawRecorder>();
        port_ = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
        savedPort_ = gCurWind;
        gCurWind = port_;
        savedClip_ = gPort.clipRect;
        gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        gAppWind = WCreate(kWStyleEventHandler, nullptr, nullptr, nullptr, 0, 0, 0);
        gWindowManager = WCreate(kWStyleEventHandler, nullptr, WWindowManagerProc, nullptr, 0, 0, 0);
        ObjInstallEngineServices();
        CtlInstallServices();
        ExecInstallDSHost();
        savedLater_ = gLaterPartServices;
        savedText_ = gTextEntryServices;
        savedTransact_ = gTransactServices;
        savedOverlap_ = gOverlapHooks;
        savedInit_ = gObjInitServices;
        savedLoader_ = gLoaderShellServices;
        savedEngine_ = gEngineHooks;
        ShellInstallDialogs();
        ObjInitServices init{};
        init.heapDocRect = HeapDocRect;
        ObjInitSetHooks(init);
        PathGuard file{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(file, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
        ShellInstallLoaderDialogs();
    }
    void TearDown() override {
        LoaderShellRestoreHooks(savedLoader_);
        EngineRestoreHooks(savedEngine_);
        if (gAppFile != kNoRsrcFile) RCloseFile(gAppFile);
        gAppFile = kNoRsrcFile;
        LaterPartsRestoreHooks(savedLater_);
        TextEntryRestoreHooks(savedText_);
        TransactRestoreHooks(savedTransact_);
        OverlapRestoreHooks(savedOverlap_);
        ObjInitRestoreHooks(savedInit_);
        while (gWM.first) WDestroy(gWM.first);
        DisposeDeadWindows();
        gAppWind = gWindowManager = nullptr;
        gDisplay = savedDisplay_;
        queue_.reset();
        gCurWind = savedPort_;
        gPort.clipRect = savedClip_;
        for (WXRegion *r : {&(*port_)->visRgn, &(*port_)->idleRgn, &(*port_)->xUpdateRgn, &(*port_)->xClipRgn,
                            &(*port_)->xDrawRgn, &(*port_)->xInvalRgn})
            if (*r) gXDoor.XDestroyRegion(*r);
        AZDisposeHandle(reinterpret_cast<UHandle>(port_));
        recorder_.reset();
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }

private:
    std::unique_ptr<EventQueueForTest> queue_;
    std::unique_ptr<DrawRecorder> recorder_;
    WindHandle port_ = nullptr, savedPort_ = nullptr;
    Rect savedClip_{};
    ::Display *savedDisplay_ = nullptr;
    LaterPartServices savedLater_{};
    TextEntryServices savedText_{};
    TransactServices savedTransact_{};
    OverlapHooks savedOverlap_{};
    ObjInitServices savedInit_{};
    LoaderShellServices savedLoader_{};
    EngineHooks savedEngine_{};
};

int32 DDO(Dlg d, int32 item) { return ObjAt<FPDCORec>(d, DItemToDCOId(d, item))->ddo; }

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
        ASSERT_EQ(RGetIndString(gAppFile, text, kProgressActionsID, i), mgNoErr);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(text + 1), text[0]), labels[i - 1]);
    }
}

}  // namespace
