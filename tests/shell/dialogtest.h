// The dialog manager's tests' fixture: dialogs loaded from 'DLG2' and
// 'DHLP' resources of a resource file built in memory, a recording port
// without a display, scripted events and an item callback that records
// what it is sent. Used by the dialog, dialog-item and alert tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ctldialog.h"
#include "controls/ctlservices.h"
#include "controls/listbox.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/recorddraw.h"
#include "objects/overlap.h"
#include "objects/objservices.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "shell/dialog.h"
#include "shell/viwind.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/windgeom.h"
#include "windows/fontstash.h"
#include "windows/wstartup.h"
#include "tests/controls/scriptpanel.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/memrsrcfile.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/eventqtest.h"
#include "tests/windows/texttest.h"
// X last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"



namespace dialogtest {

using namespace scripttest;
using rsrcimage::MemRsrcFile;

inline constexpr uint32 kDLG2 = FourCC("DLG2");

// A button (a Boolean with its image and its text's place).
inline Bytes Button(Rect r) {
    const Rect text{int16(r.top + 5), int16(r.left + 5), int16(r.bottom - 5), int16(r.right - 5)};
    return Object("Boolean", {DDOD(0, 0, {{kClassCosmetic}, {kClassCosmetic}}), Cosm(kPartBoolImage, r),
                              Cosm(kPartBoolText, text, 0, 0x10, kPartBoolImage, 15)});
}

// A string control with a coloured label and its text.
inline Bytes Text(const std::string &label, const std::string &text, Rect r) {
    LabelSpec l;
    l.partID = kPartLabel;
    l.text = label;
    l.fore = 0xFF0000;
    l.back = 0x00FF00;
    l.r = Rect{int16(r.top - 16), r.left, r.top, int16(r.left + 60)};
    LabelSpec t;
    t.partID = kPartText;
    t.r = r;
    t.text = text;
    return Object("String", {DDOD(0, 0, {{kClassLabel}, {kClassLabel}}), Labl(l), Labl(t)});
}

// The dialog of most tests: items 1 "OK", 2 "Cancel", 3 a string and 4 a
// second string, at (40, 60) titled "Test"; no hot keys bound.
inline Bytes TestScript(const std::optional<Bytes> &tail = std::nullopt) {
    // Objects adopted in front: after the script, the object list runs
    // second string, string, Cancel, OK (z 0..3).
    return Script(40, 60, "Test",
                  {Button(Rect{100, 10, 120, 70}), Button(Rect{100, 90, 120, 150}),
                   Text("Name", "abc", Rect{30, 10, 46, 150}), Text("Other", "xyz", Rect{70, 10, 86, 150})},
                  {3, 2, 1, 0}, tail);
}

// A 'DHLP' list of the strings.
inline Bytes Help(const std::vector<std::string> &strings) {
    Bytes b;
    P32(b, int32(strings.size()));
    for (const std::string &s : strings) {
        P32(b, int32(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        while (b.size() % 4) b.push_back(0);
    }
    return b;
}

// What the item callback saw, and what it does: quit with a code on an
// event, or handle events.
struct Seen {
    std::vector<intptr_t> codes;
    std::vector<WEvent> events;
    int32 quitOn = 0;        // event code that ends the dialog
    int32 quitCode = 0;
    int32 handle = 0;        // event code the callback answers 1 for
    WEvent key{};            // the key event of the last event 32, as it was sent
    std::function<void(Dlg)> onFirstEvent;
};

inline int32 Recorder(WEvent *event, Dlg dlg, intptr_t refcon) {
    Seen *s = reinterpret_cast<Seen *>(refcon);
    if (event->what >= kDlgEvDoit && event->what <= kDlgEvHelp) {
        s->codes.push_back(event->what);
        s->events.push_back(*event);
    }
    if (event->what == kDlgEvKey) s->key = *reinterpret_cast<const WEvent *>(event->ch);
    if (s->onFirstEvent && event->what == kDlgEvDoit) {
        auto f = std::move(s->onFirstEvent);
        s->onFirstEvent = nullptr;
        f(dlg);
    }
    if (event->what == s->quitOn) DlgQuit(dlg, s->quitCode);
    return event->what == s->handle ? 1 : 0;
}

inline int32 Count(const std::vector<intptr_t> &codes, int32 code) {
    return int32(std::count(codes.begin(), codes.end(), intptr_t(code)));
}

// Posts an event for the dialog's window, deliverable at any depth.
inline void Post(Dlg dlg, WEvent e) {
    e.window = reinterpret_cast<intptr_t>(DlgWindow(dlg));
    ASSERT_EQ(WPostEvent(&e, 0, kWPostAnyLoop), mgNoErr);
}

inline int32 WindowCount() {
    int32 n = 0;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w)) n++;
    return n;
}

// Serves the queued disposal of destroyed windows.
inline void DisposeDeadWindows() {
    WEvent e;
    while (WGetAppEvent(&e))
        if (e.what == weDisposeWind) WWindowManagerProc(&e, 0);
}

// Opens the resource file at path as the application's for the guard's
// life: the engine's appResFile answers it until the guard goes, which
// restores the engine's hooks and closes the file. ok() is false when the
// file did not open.
class AppResFileGuard {
public:
    explicit AppResFileGuard(const std::string &path) {
        PathGuard file{path};
        if (ROpenFile(file, kRsrcOpenReadOnly, &sFile, nullptr, nullptr) != mgNoErr) return;
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(sFile); };
        saved_ = EngineSetHooks(hooks);
        open_ = true;
    }
    ~AppResFileGuard() {
        if (!open_) return;
        EngineRestoreHooks(saved_);
        RCloseFile(sFile);
        sFile = kNoRsrcFile;
    }
    AppResFileGuard(const AppResFileGuard &) = delete;
    AppResFileGuard &operator=(const AppResFileGuard &) = delete;
    bool ok() const { return open_; }
    static RsrcFileRefnum file() { return sFile; }

private:
    static inline RsrcFileRefnum sFile = kNoRsrcFile;
    EngineHooks saved_{};
    bool open_ = false;
};

class DialogTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        queue_ = std::make_unique<EventQueueForTest>();
        // The tests run as the root loop's work: dialogs nest inside it.
        gNestingLevel = 1;
        recorder_ = std::make_unique<DrawRecorder>();
        // Without a display a window never becomes the port by itself: a
        // record of no window system stands as the port, with an unlimited
        // clip, so that what the dialogs draw reaches the recording.
        port_ = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
        savedPort_ = gCurWind;
        gCurWind = port_;
        savedClip_ = gPort.clipRect;
        gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        gAppWind = WCreate(kWStyleEventHandler, nullptr, nullptr, nullptr, 0, 0, 0);
        gWindowManager = WCreate(kWStyleEventHandler, nullptr, WWindowManagerProc, nullptr, 0, 0, 0);
        gWQuitFlag = 0;
        ObjInstallEngineServices();
        CtlInstallServices();
        ExecInstallDSHost();
        savedText_ = gTextEntryServices;
        savedTransact_ = gTransactServices;
        savedOverlap_ = gOverlapHooks;
        savedInit_ = gObjInitServices;
        savedCtlDialog_ = gCtlDialogServices;
        // The panel scripts' predefined fonts are the program's fonts.
        std::copy(std::begin(gQBFonts), std::end(gQBFonts), savedFonts_);
        savedNumFonts_ = gNumQBFonts;
        gQBFonts[0] = gMGConfigSettings.appFont;
        gQBFonts[1] = gMGConfigSettings.systemFont;
        gQBFonts[2] = gMGConfigSettings.dialogFont;
        gNumQBFonts = 3;
        ShellInstallDialogs();
        ObjInitServices init{};
        init.heapDocRect = HeapDocRect;
        ObjInitSetHooks(init);
    }
    void TearDown() override {
        for (Dlg d : dialogs_)
            if (DlgWindow(d)) DlgUnload(d);
        dialogs_.clear();
        std::copy(std::begin(savedFonts_), std::end(savedFonts_), gQBFonts);
        gNumQBFonts = savedNumFonts_;
        TextEntryRestoreHooks(savedText_);
        TransactRestoreHooks(savedTransact_);
        OverlapRestoreHooks(savedOverlap_);
        ObjInitRestoreHooks(savedInit_);
        CtlDialogRestoreHooks(savedCtlDialog_);
        while (gWM.first) WDestroy(gWM.first);
        DisposeDeadWindows();
        gAppWind = gWindowManager = nullptr;
        gDisplay = savedDisplay_;
        gWQuitFlag = 0;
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

    // Loads dialog id of the file with the recorder as its callback.
    Dlg Load(RsrcFileRefnum file, int32 id, Seen *seen) {
        Dlg d = DlgLoad(file, id, 0, kDlgWindowStyle, seen ? Recorder : nullptr, reinterpret_cast<intptr_t>(seen));
        if (d) dialogs_.push_back(d);
        return d;
    }
    void Unload(Dlg d) {
        DlgUnload(d);
        dialogs_.erase(std::remove(dialogs_.begin(), dialogs_.end(), d), dialogs_.end());
    }
    int32 DDO(Dlg d, int32 item) { return ObjAt<FPDCORec>(d, DItemToDCOId(d, item))->ddo; }

    std::vector<Dlg> dialogs_;

private:
    std::unique_ptr<EventQueueForTest> queue_;
    std::unique_ptr<DrawRecorder> recorder_;
    WindHandle port_ = nullptr, savedPort_ = nullptr;
    Rect savedClip_{};
    ::Display *savedDisplay_ = nullptr;
    TextEntryServices savedText_{};
    TransactServices savedTransact_{};
    OverlapHooks savedOverlap_{};
    ObjInitServices savedInit_{};
    CtlDialogServices savedCtlDialog_{};
    FontId savedFonts_[3]{};
    int16 savedNumFonts_ = 0;
};

}  // namespace dialogtest
