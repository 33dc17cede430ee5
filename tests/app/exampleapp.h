// The whole program run inside a test on the test server with the program's
// own registrations (ProgramInstallServices) and the preference
// gpib.simulate on, for the tests that open an instrument example as the
// program opens a document. Include after the X fixture and apptest.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/programservices.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "instruments/sbdoor.h"
#include "loader/loader.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "shell/appmain.h"
#include "windows/mainloop.h"
#include "windows/textrec.h"
#include "windows/wind.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/programscreen.h"

class ExampleApp : public ProgramOnScreen {
protected:
    // Runs the program as its main does once ProgramInstallServices has
    // registered every layer's services, with body between InitApp and
    // UnInitApp, on screen 0 of the test server, the start-up's steps
    // recorded in apptest::gSteps; the simulated board is chosen by the
    // program's preferences, and the door is put back after.
    MgErr RunProgram(const std::function<void()> &body) {
        static const bool installed = (ProgramInstallServices("quarbit"), true);
        (void)installed;
        ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, nullptr};
        apptest::AppFolder folder;
        folder.SetPrefs("*gpib.simulate: True\n");
        std::string screen = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        screen = screen.substr(0, screen.rfind('.')) + ".0";
        std::vector<std::string> args = {folder.exe, "-pref", folder.prefs, "-display", screen};
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        apptest::gBody = body;
        apptest::gSteps.clear();
        AppSetStartUpReport(apptest::RecordStep, nullptr);
        WAppHooks hooks{};
        hooks.appMain = apptest::BodyMain;
        WAppHooks saved = WAppSetHooks(hooks);
        // The launch without documents asks for a VI: cancelled from the screen.
        apptest::FileDialogCanceller canceller(screen);
        const MgErr err = WRunApp(int32(args.size()), argv.data(), nullptr, nullptr);
        WAppRestoreHooks(saved);
        AppSetStartUpReport(nullptr, nullptr);
        apptest::gBody = nullptr;
        return err;
    }

    // Inside RunProgram's body: opens the example VI file as the program
    // opens a document (the example runs when opened), serves the program
    // until the run has ended and the indicator shows a text, leaving that
    // text in shown, then runs whileOpen (when set) and closes the VI.
    void RunExample(const std::string &file, std::string &shown, const std::function<void()> &whileOpen = {}) {
        ASSERT_TRUE(OpenReader());
        // As the program's main loop: the application window serves the
        // user events of the run (its end, its indicator's refresh) and
        // idle time runs execution.
        WSetEventProc(gAppWind, AppEventProc);
        ScopedHooks<WMainLoopHooks> background{WSetMainLoopHooks, WRestoreMainLoopHooks,
                                               WMainLoopHooks{WBackground, WBackgroundImportant, nullptr}};
        UHandle vi = apptest::OpenVIFile(file, 1);
        ASSERT_NE(vi, nullptr);
        AtScopeEnd close([&] {
            CloseInstrument(vi, 0, 0, 0);
            PurgeTestSet(0);
        });
        EXPECT_TRUE(Serve([&] {
            shown = ShownText(vi);
            return VIExecState(vi) == kVIStateIdle && !shown.empty();
        })) << "shown \"" << shown << '"';
        if (whileOpen) whileOpen();
    }

    // The text the first element of the VI's panel shows in its text part.
    static std::string ShownText(UHandle vi) {
        ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
        if (!heap) return "";
        const int32 root = PanelHdrExt(reinterpret_cast<UHandle>(heap))->topObject;
        const int32 elements = ObjAt<FrontPanelObj>(heap, root)->elements;
        if (ListCount(heap, elements) < 1) return "";
        const int32 control = ObjAt<FPDCORec>(heap, ListEntry(heap, elements, 0))->ddo;
        const int32 part = FindPart(heap, control, kPartText, 0);
        if (!part) return "";
        TH text = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, part)->text.get());
        if (!text) return "";
        LStrHandle s = TGetText(text);
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }
};
