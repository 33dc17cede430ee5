// Shared by the tests that operate a VI's panel without a display: the VI
// file loads with its panel on the fake font server's metrics, shown in a
// window that has no X window, drawing on the recording drawable; the tests
// hand synthetic window events straight to the panel's mouse entry
// (DoMouse) and key entry (DoKey). The road from X input through the VI
// window's event procedure to these entries is the shell's to test
// (tests/shell/test_viwindinput.cpp). The test program starts the engine
// (AppFileEnvironment with the application resource file).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/fpimages.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/recorddraw.h"
#include "loader/heapload.h"
#include "loader/loadprogress.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/objservices.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbmemory.h"
#include "platform/qbrect.h"
#include "platform/qbtime.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/textedit.h"
#include "windows/winservices.h"
#include "windows/wstartup.h"
#include "tests/controls/steppedtrack.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/windows/fontfake.h"
#include "tests/windows/textfixture.h"

// The fake font server's display has no X server: windows are made, and the
// panel's entries run, while it is hidden, so that the tracking loop reads
// no X connection.
struct NoDisplay {
    Display *saved = gDisplay;
    NoDisplay() { gDisplay = nullptr; }
    ~NoDisplay() { gDisplay = saved; }
};

// A VI's panel loaded from its file and operated; OpenPanel loads one,
// ClosePanel (and the end of the test) purges it.
class PanelOperated : public ::testing::Test, protected TextRecords {
protected:
    static void SetUpTestSuite() {
        WInstallLoaderHooks();
        ObjInstallEngineServices();
        CtlInstallServices();
    }

    void SetUp() override {
        savedPlatform_ = gPlatformHooks;
        savedEdit_ = gTextEditServices;
        TInstallFontHooks();
        DInitDraw();
        ASSERT_EQ(TInitText(), mgNoErr);
        text_ = true;
        fake_ = std::make_unique<FontFake>(FakeHarnessFonts(), 75);
        XForgetScreenDPI();
        ASSERT_EQ(TXInitFonts(), mgNoErr);
        gClock = 100000;
        clock_.emplace(SetMilliSecsSource, SetMilliSecsSource, SteppedClock);
        recorder_ = std::make_unique<DrawRecorder>();
        IInit(600);
        images_ = true;
        ASSERT_EQ(InitFPImages(), mgNoErr);
        {
            NoDisplay quiet;
            const Rect r{0, 0, 200, 200};
            window_ = WCreate(kWStyleOutsideList, nullptr, nullptr, &r, 0, 0, 0);
        }
        ASSERT_NE(window_, nullptr);
        WMainLoopHooks loop{};
        loop.background = ReleaseButton;
        loop_.emplace(WSetMainLoopHooks, WRestoreMainLoopHooks, loop);
    }
    // Each seam is put back only when SetUp got as far as changing it.
    void TearDown() override {
        loop_.reset();
        ClosePanel();
        if (window_) {
            NoDisplay quiet;
            WDestroy(window_);
        }
        window_ = nullptr;
        UnInitFPImages();
        if (images_) IFinish();
        images_ = false;
        DisposeRecords();
        recorder_.reset();
        if (text_) TFinishText();
        fake_.reset();
        XForgetScreenDPI();
        DFinishDraw();
        clock_.reset();
        TextEditRestoreHooks(savedEdit_);
        PlatformRestoreHooks(savedPlatform_);
    }

    // Loads the VI of file with its panel, shown in the test's window; call
    // with ASSERT_NO_FATAL_FAILURE.
    void OpenPanel(const char *file, const char *name) {
        ASSERT_EQ(LoadVIFile(file, name, &vi_), kLoadFoundAsRecorded);
        ASSERT_EQ(LoadFPHeap(vi_), mgNoErr) << "load error " << gQBLoadErrorCode;
        panel_ = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi_));
        ASSERT_NE(panel_, nullptr);
        PanelHdrExt(reinterpret_cast<UHandle>(panel_))->window = reinterpret_cast<UHandle>(window_);
        PanelHdrExt(reinterpret_cast<UHandle>(panel_))->visRect = ToStoredRect(Rect{0, 0, 200, 200});
    }
    // Ends the panel's edit and purges the VI (and every other).
    void ClosePanel() {
        if (panel_) {
            EmptyText(panel_);
            PanelHdrExt(reinterpret_cast<UHandle>(panel_))->window = nullptr;
        }
        panel_ = nullptr;
        vi_ = nullptr;
        PurgeTestSet(0);
        gQBLoadErrorCode = 0;
    }

    // ---- Events as the VI window's event procedure receives them ----

    WEvent Mouse(int32 what, Point p, uint32 modifiers = 0) {
        WEvent e{};
        e.what = what;
        e.window = reinterpret_cast<intptr_t>(window_);
        e.where = WEventPointWord(p.v, p.h);
        e.global = WEventPointWord(int16(p.v + 100), int16(p.h + 100));
        e.modifiers = intptr_t(modifiers | kWModButton1);
        return e;
    }
    WEvent Key(int16 vkey, int32 ch = 0, uint32 modifiers = 0) {
        WEvent e{};
        e.what = weKey;
        e.window = reinterpret_cast<intptr_t>(window_);
        e.modifiers = intptr_t(modifiers);
        e.ch = ch;
        e.vkey = WEventVKeyWord(vkey);
        return e;
    }
    // A mouse down at p through the panel's mouse entry.
    void Click(Point p) {
        WEvent e = Mouse(weMouseDown, p);
        NoDisplay quiet;
        EXPECT_EQ(DoMouse(&e, panel_), &e);
    }
    // Each character typed as a plain key; answers DoKey's answers.
    std::string Type(const std::string &chars) {
        std::string used;
        for (char c : chars) {
            WEvent e = Key(vkAscii, uint8(c));
            NoDisplay quiet;
            used += char('0' + DoKey(&e, panel_));
        }
        return used;
    }
    int32 Press(int16 vkey, uint32 modifiers = 0) {
        WEvent e = Key(vkey, 0, modifiers);
        NoDisplay quiet;
        return DoKey(&e, panel_);
    }

    static Point Centre(const Rect &r) { return Point{int16((r.top + r.bottom) / 2), int16((r.left + r.right) / 2)}; }

    // The installed text path, end segment excluded.
    std::vector<PathSeg> InstalledPath() {
        std::vector<PathSeg> path;
        UHandle h = PanelHdrExt(reinterpret_cast<UHandle>(panel_))->installedTextPath.get();
        if (!h) return path;
        const PathSeg *s = reinterpret_cast<const PathSeg *>(*h);
        const size_t n = size_t(AZGetHandleSize(h)) / sizeof(PathSeg);
        for (size_t i = 0; i < n && s[i].kind != 0; i++) path.push_back(s[i]);
        return path;
    }
    bool InTransaction() { return (VIGetFlags(vi_) & kVIFlagInTransaction) != 0; }

    std::unique_ptr<FontFake> fake_;
    std::unique_ptr<DrawRecorder> recorder_;
    PlatformHooks savedPlatform_{};
    TextEditServices savedEdit_{};
    std::optional<ScopedHooks<MilliSecsSource>> clock_;
    std::optional<ScopedHooks<WMainLoopHooks>> loop_;
    bool text_ = false, images_ = false;
    UHandle vi_ = nullptr;
    ObjHeap panel_ = nullptr;
    WindHandle window_ = nullptr;
};
