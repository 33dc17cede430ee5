// The fixture of the tests that operate controls through the services and
// methods the controls layer registers (CtlInstallServices): a TypedPanel
// on the fake font server with the application resource file open, a
// stepped clock behind MilliSecs, and helpers that give numerics a range,
// send an action down a control's path and hand keys and clicks to the
// panel's entries. Used by the stepping, slide, aggregate and control tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/recorddraw.h"
#include "graphics/region.h"
#include "platform/qbmemory.h"
#include "windows/wind.h"
#include "graphics/xdoor.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/incdec.h"
#include "objects/objmenu.h"
#include "objects/objpath.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbrsrc.h"
#include "platform/qbtime.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/windupdate.h"
#include "tests/controls/steppedtrack.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/windows/texttest.h"

namespace operated {

inline RsrcFileRefnum gAppFile = kNoRsrcFile;

// A window record of no window system, the current window while the scope
// lasts, with an unlimited clip: everything needs drawing and draws into
// the recording drawable.
class DrawScope {
public:
    DrawScope() {
        window_ = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
        savedWind_ = gCurWind;
        gCurWind = window_;
        savedClip_ = gPort.clipRect;
        savedImage_ = gPort.image;
        gPort.image = 0;
        gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
    }
    ~DrawScope() {
        // Narrowing the clip builds the record's visible region.
        if ((*window_)->visRgn) DDestroyRgn((*window_)->visRgn);
        gCurWind = savedWind_;
        gPort.clipRect = savedClip_;
        gPort.image = savedImage_;
        AZDisposeHandle(reinterpret_cast<UHandle>(window_));
    }
    DrawScope(const DrawScope &) = delete;
    DrawScope &operator=(const DrawScope &) = delete;

private:
    WindHandle window_ = nullptr, savedWind_ = nullptr;
    Rect savedClip_{};
    ImageID savedImage_ = 0;
};

// The window is the port while the scope lasts.
class Port {
public:
    explicit Port(WindHandle window) { WSetup(window, &saved_); }
    ~Port() { WRestore(&saved_); }
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

private:
    WPortSave saved_{};
};

class OperatedPanelTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p, app_);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
        savedClock_ = SetMilliSecsSource(SteppedClock);
        WMainLoopHooks loop{};
        loop.background = ReleaseButton;
        savedLoop_ = WSetMainLoopHooks(loop);
        VISetPanelHeap(p.RootExt()->vi.get(), reinterpret_cast<UHandle>(p.heap));
    }
    void TearDown() override {
        if (p.RootExt()->installedTextObj) EmptyText(p.heap);
        VISetPanelHeap(p.RootExt()->vi.get(), nullptr);
        WRestoreMainLoopHooks(savedLoop_);
        SetMilliSecsSource(savedClock_);
        DisplayDisposeClosedWindow();
        gDisplay = savedDisplay_;
        t.reset();
        DPForgetRegisteredMethods();
        if (gAppFile != kNoRsrcFile) EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
        gAppFile = kNoRsrcFile;
        texttest::TextTest::TearDown();
    }

    // Lists the object on the panel root in front of the others; the root
    // walks its objects from the back, so objects listed earlier come first.
    void OnRoot(int32 object) {
        int32 list = ObjAt<FrontPanelObj>(p.heap, p.root)->objects;
        ASSERT_EQ(ObjListInsert(p.heap, &list, object, 0), mgNoErr);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = list;
    }
    // Lists the control's controller on the panel root; returns the control.
    template <typename C>
    C Listed(C c) {
        OnRoot(c.dco);
        return c;
    }

    // The numeric's status word says which of its range values are set.
    void SetRangeFlags(int32 ddo, int16 flags) {
        DDORec *d = ObjAt<DDORec>(p.heap, ddo);
        d->status = (uint32(d->status) & ~uint32(kRangeFlagsMask)) | uint32(uint16(flags));
    }
    // Gives a numeric of T a range (minimum, maximum, increment) in the
    // data space, all three set.
    template <typename T>
    void SetRange(int32 ddo, T lo, T hi, T inc) {
        const int32 at = t->Private(3 * int32(sizeof(T)), int32(sizeof(T)));
        std::memcpy(t->At(at), &lo, sizeof lo);
        std::memcpy(t->At(at + int32(sizeof(T))), &hi, sizeof hi);
        std::memcpy(t->At(at + 2 * int32(sizeof(T))), &inc, sizeof inc);
        ObjField<be32>(p.heap, ddo, kNumValueAt) = at;
        SetRangeFlags(ddo, 0);
    }
    template <typename T>
    T Get(const TypedPanel::Control &c) {
        T v;
        std::memcpy(&v, t->Operand(c), sizeof v);
        return v;
    }

    // The path of a control on the panel: root -> controller -> control,
    // ending at the control itself. Returns the control's segment.
    PathSeg *PathTo(const TypedPanel::Control &c, int32 rootIndex = 0) {
        PathSeg *seg = PutPathSeg(gLastPathSeg, p.root, kDPGroupPanel, kPathElement, rootIndex);
        seg = PutPathSeg(seg, c.dco, kDPGroupDCO, kPathPart, 0);
        PutPathSeg(seg, c.ddo, kDPGroupDDO, kPathSelf, 0);
        return seg;
    }
    int32 Act(const TypedPanel::Control &c, int32 action, ActionRec *rec, int32 rootIndex = 0) {
        PathSeg *saved = GetPathSeg();
        PathSeg *start = gLastPathSeg;
        PathTo(c, rootIndex);
        const int32 reply = DoTransaction(p.heap, start, action, rec);
        gLastPathSeg = saved;
        return reply;
    }
    // The edit operations' move of the selected objects as one request: the
    // scratch words reserved around the opcode given to the panel root.
    int32 MoveSelected(ActionRec *rec) {
        if (!ReserveScratch(p.heap, 1)) {
            ADD_FAILURE() << "the scratch words are in use";
            return 0;
        }
        const int32 reply = oEditSelection(p.heap, p.root, kEditMoveCopy, rec);
        ReleaseScratch(p.heap);
        return reply;
    }
    int32 Key(int32 vkey, int32 ch = 0, uint32 mods = 0) {
        WEvent e{};
        e.what = weKey;
        e.vkey = WEventVKeyWord(int16(vkey));
        e.ch = ch;
        e.modifiers = mods;
        return DoKey(&e, p.heap);
    }
    void Click(int16 v, int16 h, uint32 mods = 0) {
        WEvent e{};
        e.what = weMouseDown;
        e.where = WEventPointWord(v, h);
        e.modifiers = mods;
        DoMouse(&e, p.heap);
    }

    DrawRecorder drawing;
    PanelBuild p;
    std::unique_ptr<TypedPanel> t;

private:
    ScopedHooks<EngineHooks> engineGuard_{EngineSetHooks, EngineRestoreHooks, EngineHooks{}};
    Display *savedDisplay_ = nullptr;
    MilliSecsSource savedClock_ = nullptr;
    WMainLoopHooks savedLoop_{};
};

}  // namespace operated
