// For the shell's tests that load VIs with their panels: the engine with the
// application resource file and the file refnums, the panels' texts on the
// fake font server's metrics, their pictures and the panel layers'
// registrations, once for the test program.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "controls/ctlservices.h"
#include "controls/fpimages.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "objects/objservices.h"
#include "runtime/fileref.h"
#include "runtime/rtinstall.h"
#include "windows/fontmgr.h"
#include "windows/textedit.h"
#include "windows/winservices.h"
#include "windows/wstartup.h"
#include "tests/loader/enginetest.h"
#include "tests/windows/fontfake.h"

class PanelsEnvironment : public AppFileEnvironment {
public:
    explicit PanelsEnvironment(std::string appFile) : AppFileEnvironment(std::move(appFile)) {}
    void SetUp() override {
        AppFileEnvironment::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_EQ(InitFPMgr(), mgNoErr);
        RTInstallTypesHooks();
        TInstallFontHooks();
        DInitDraw();
        ASSERT_EQ(TInitText(), mgNoErr);
        fonts_ = std::make_unique<FontFake>(FakeHarnessFonts(), 75);
        XForgetScreenDPI();
        ASSERT_EQ(TXInitFonts(), mgNoErr);
        IInit(600);
        ASSERT_EQ(InitFPImages(), mgNoErr);
        WInstallLoaderHooks();
        ObjInstallEngineServices();
        CtlInstallServices();
    }
    void TearDown() override {
        UnInitFPImages();
        IFinish();
        TFinishText();
        fonts_.reset();
        XForgetScreenDPI();
        DFinishDraw();
        UnInitFPMgr();
        AppFileEnvironment::TearDown();
    }

private:
    std::unique_ptr<FontFake> fonts_;
};
