// Front panels in VI windows on the test server, shared by the tests of
// panel windows and of their styles: a VI with a panel heap and data space
// whose window is closed before the VI goes, and the start-up on screen 0
// with the shell's panel windows registered and the cascade as the program
// starts it.
#pragma once

#include "exec/panelhooks.h"
#include "exec/panelrecords.h"
#include "loader/loadhooks.h"
#include "shell/appsettings.h"
#include "shell/fpwind.h"
#include "shell/windplace.h"
#include "shell/windplace_internal.h"
#include "types/storedrecords.h"
#include "windows/windgeom.h"
#include "tests/exec/exectest.h"
#include "tests/vilib/vilibtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"

inline WindHandle WindowOf(UHandle panel) { return reinterpret_cast<WindHandle>(PanelWindow(panel)); }

// A VI of the kind with a panel heap and data space (read from a file when
// loaded is set).
struct PanelVI {
    TestDataSpace t;
    UHandle panel;
    explicit PanelVI(int32 kind = kVIKindStandard, bool loaded = false) : t(kind) {
        panel = TestNewPanelHeap(t.vi);
        if (loaded) VISetFlags(t.vi, kVIFlagLoaded);
    }
    ~PanelVI() { CloseVIWindow(panel, 0); }
    PanelVI(const PanelVI &) = delete;
    PanelVI &operator=(const PanelVI &) = delete;
    ObjHeapHdrExtension *Ext() const { return PanelHdrExt(panel); }
    Point PanelOnScreen() const {
        Point p{Ext()->windowPos[0], Ext()->windowPos[1]};
        return p;
    }
    Rect Shown() const { return FromStoredRect(Ext()->visRect); }
};

// The whole start-up on screen 0 with the shell's panel windows registered;
// the engine's panel and loader services are put back afterwards.
class PanelWindowTest : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        savedPanels_ = gPanelServices;
        savedLoader_ = gLoaderShellServices;
        FPWindInstallServices();
        gWindowCascade = kInitialWindowCascade;
        savedRect_ = gQBConfigSettings.defaultWindRect;
    }
    void TearDown() override {
        PanelRestoreHooks(savedPanels_);
        LoaderShellRestoreHooks(savedLoader_);
        gWindowCascade = kInitialWindowCascade;
        gQBConfigSettings.defaultWindRect = savedRect_;
        LoopTest::TearDown();
    }

private:
    PanelServices savedPanels_{};
    LoaderShellServices savedLoader_{};
    Rect savedRect_{};
};
