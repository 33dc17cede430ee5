// Fuzz target of panel scripts: scripts from the input played into a new
// panel heap of a VI with its own data space (a standard VI or a dialog),
// on fixed font metrics and the fake X door, whose fonts are all of one
// fixed width (scripts name stored fonts, which load through the door). A script that plays leaves a
// panel whose element list holds controllers owning their displays and
// whose object list holds objects owned by the panel root; the panel is
// drawn into the recording drawable, then
// every object is disposed of. A script that is refused leaves the panel's
// objects and lists as they were. Each input must leave as many handles as
// it found. Seeds are scripts written the way the program's 'DLG2'
// resources are. With option bit 1 the input is also loaded through the
// dialog manager, as a 'DLG2' (the first half) and a 'DHLP' of the same id
// (the second half) in a resource file: a refused one must leave no window,
// a loaded one is unloaded. Built with libFuzzer under clang, replayed over
// the corpus by fuzz_replay.cpp.
//
// Input: byte 0 options (bit 0: the panel is a dialog's; bit 1: loaded as a
// dialog resource too), then the script.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/dataspace.h"
#include "exec/linker.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "fuzz/fuzzleaks.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/rsrcimage.h"
#include "graphics/drawport.h"
#include "graphics/drawwind.h"
#include "graphics/recorddraw.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/init.h"
#include "objects/objservices.h"
#include "objects/overlap.h"
#include "objects/panelheap.h"
#include "objects/script.h"
#include "objects/init.h"
#include "platform/qbmemory_internal.h"
#include "shell/dialog.h"
#include "shell/viwind.h"
#include "windows/eventq.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "types/typesstartup.h"
#include "windows/wind.h"
#include "windows/windupdate.h"
#include "fuzz/fixedfonts.h"
// X last: its macros must not reach the project's headers.
#include "fuzz/fakexdoor.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr int32 kExtra = 64;

void Fail(const char *what) {
    fprintf(stderr, "a played panel script: %s\n", what);
    abort();
}

// A VI with its own data space and data-space type, and a panel heap whose
// root its Init made.
struct ScriptVI {
    UHandle vi = nullptr, dsh = nullptr, tm = nullptr;
    ObjHeap heap = nullptr;
    int32 root = 0;
    bool registered = false;

    explicit ScriptVI(int32 kind) {
        vi = AZNewHClr(kVIRecordSize);
        dsh = DSNewHClr(int32(sizeof(DataSpace)) + kExtra);
        uint8 td[64];
        char notation[64];
        snprintf(notation, sizeof notation, "{block(%d), block(%d)}", int(sizeof(DataSpace)), int(kExtra));
        const int32 n = TDBuildFromNotation(notation, td, int32(sizeof td));
        if (!vi || !dsh || n <= 0 || !(tm = DSNewHandle(n))) return;
        std::memcpy(*tm, td, size_t(n));
        VIRecord *r = VIRec(vi);
        r->kind = int16(kind);
        r->prefExecSystem = -1;
        r->stateWord = 1;
        r->dsTypeMap = tm;
        VISetOwnDS(vi, dsh);
        DataSpace *d = reinterpret_cast<DataSpace *>(*dsh);
        d->viRecord = vi;
        d->self = dsh;
        d->size = int32(sizeof(DataSpace)) + kExtra;
        d->shrinkState = -1;
        d->priority = 1;
        d->effPriority = 1;
        d->prefExecSystem = -1;
        d->magic = kMagicDATA;
        d->typeMap = tm;
        if (RegisterVI(vi) != mgNoErr) return;
        registered = true;
        heap = NewObjHeap(2000, kPanelHeapKind, kObjHeapHdrExtSize, kClassObjHeapHdrExt);
        if (!heap) return;
        PanelExt(heap)->vi = vi;
        const int32 made = NewVIObjectC(heap, "Front Panel", kObjTypeQBCT);
        root = made ? oInit(heap, made, nullptr, 0) : 0;
        if (!root) return;
        PanelExt(heap)->topObject = root;
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = dsh;
    }
    ~ScriptVI() {
        if (heap && root) {
            const int32 objects = ObjAt<FrontPanelObj>(heap, root)->objects;
            while (ListCount(heap, objects) > 0) {
                const int32 o = ObjListDelete(heap, objects, 0);
                if (o) DisposeNewObject(heap, o);
            }
            ObjAt<FrontPanelObj>(heap, root)->dataSpace = nullptr;
            // The idle region that drawing the panel made, as unloading the
            // root disposes it.
            DisposeSupCIdleRgn(heap, root);
        }
        if (heap) DisposeObjHeap(heap);
        if (registered) UnregisterVI(vi);
        if (tm && dsh) DeflateData(*tm, *dsh, *dsh + DSGetHandleSize(dsh));
        if (tm) DSDisposeHandle(tm);
        if (dsh) DSDisposeHandle(dsh);
        if (vi) AZDisposeHandle(vi);
    }
    ScriptVI(const ScriptVI &) = delete;
    ScriptVI &operator=(const ScriptVI &) = delete;
    bool Ready() const { return root != 0; }
    FrontPanelObj *Root() { return ObjAt<FrontPanelObj>(heap, root); }
};

int32 gLive;
int32 CountObject(ObjHeap, int32) {
    gLive++;
    return 0;
}
int32 LiveObjects(ObjHeap heap) {
    gLive = 0;
    BroadcastMsg(heap, CountObject);
    return gLive;
}

std::vector<int32> Entries(ObjHeap heap, int32 list) {
    std::vector<int32> out;
    for (int32 i = 0; i < ListCount(heap, list); i++) out.push_back(ListEntry(heap, list, i));
    return out;
}

// The panel a script made: controllers own their displays and belong to the
// root or a grouper; top-level objects belong to the root.
void CheckPlayed(ScriptVI &v) {
    ObjHeap heap = v.heap;
    for (int32 e : Entries(heap, v.Root()->elements)) {
        if (ObjDpID(heap, e) != kClassFPDCO) Fail("an element that is no controller");
        const int32 d = ObjAt<FPDCORec>(heap, e)->ddo;
        if (!d || int32(ObjAt(heap, d)->owner) != e) Fail("a controller's display owned elsewhere");
    }
    for (int32 o : Entries(heap, v.Root()->objects))
        if (int32(ObjAt(heap, o)->owner) != v.root) Fail("a top-level object owned elsewhere");
    for (int32 h : Entries(heap, v.Root()->hotKeys))
        if (h && DPDescriptor(ObjDpID(heap, h))->group != kDPGroupDDO) Fail("a hot key that is no control");
}

// Draws with a window record of no window system as the current window and
// an unlimited clip: everything needs drawing and goes to the recording
// drawable.
void Draw(ScriptVI &v) {
    WindHandle window = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
    if (!window) return;
    const WindHandle savedWind = gCurWind;
    const Rect savedClip = gPort.clipRect;
    const ImageID savedImage = gPort.image;
    gCurWind = window;
    gPort.image = 0;
    gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
    {
        DrawRecorder rec;
        oDraw(v.heap, v.root, nullptr, 0, 4);
    }
    gCurWind = savedWind;
    gPort.clipRect = savedClip;
    gPort.image = savedImage;
    AZDisposeHandle(reinterpret_cast<UHandle>(window));
}

void PlayOnce(const uint8_t *data, size_t size) {
    ScriptVI v((data[0] & 1) ? kVIKindDialog : kVIKindStandard);
    if (!v.Ready()) return;
    UHandle script = AZNewHandle(int32(size - 1));
    if (!script) return;
    if (size > 1) std::memcpy(*script, data + 1, size - 1);
    const int32 live = LiveObjects(v.heap);
    const MgErr err = PlayPanelScript(v.heap, script);
    AZDisposeHandle(script);
    if (err) {
        if (LiveObjects(v.heap) != live) Fail("a refused script left objects");
        if (ListCount(v.heap, v.Root()->objects) || ListCount(v.heap, v.Root()->elements))
            Fail("a refused script left entries in the panel's lists");
        for (int32 h : Entries(v.heap, v.Root()->hotKeys))
            if (h) Fail("a refused script left a hot key");
        return;
    }
    CheckPlayed(v);
    Draw(v);
}

void LoadAsDialog(const uint8_t *data, size_t size);

void RunOnce(const uint8_t *data, size_t size) {
    PlayOnce(data, size);
    if (data[0] & 2) LoadAsDialog(data, size);
}

int32 WindowCount() {
    int32 n = 0;
    for (WindHandle w = WFirstSubWindow(0); w; w = WNextSubWindow(w)) n++;
    return n;
}

// The input as a dialog resource of a resource file, loaded by the dialog
// manager with a window record of no window system as the port.
void LoadAsDialog(const uint8_t *data, size_t size) {
    const size_t body = size - 1, half = body / 2;
    const rsrcimage::RsrcList list{
        {{kPanelScriptType, 1}, rsrcimage::Bytes(data + 1, data + 1 + half)},
        {{kDlgHelpType, 1}, rsrcimage::Bytes(data + 1 + half, data + size)}};
    UHandle image = rsrcimage::BuildRsrcImage(list);
    if (!image) return;
    RsrcFileRefnum file = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &file, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return;
    }
    WindHandle port = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
    if (port) {
        const WindHandle savedWind = gCurWind;
        const Rect savedClip = gPort.clipRect;
        gCurWind = port;
        gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
        const int32 windows = WindowCount();
        {
            DrawRecorder rec;
            if (Dlg dlg = DlgLoad(file, 1, 0, kDlgWindowStyle, nullptr, 0)) {
                if (!DlgWindow(dlg)) Fail("a loaded dialog without its window");
                DlgUnload(dlg);
            }
        }
        WEvent e;
        while (WGetAppEvent(&e))
            if (e.what == weDisposeWind) WWindowManagerProc(&e, 0);
        if (WindowCount() != windows) Fail("a dialog load left a window");
        gCurWind = savedWind;
        gPort.clipRect = savedClip;
        AZDisposeHandle(reinterpret_cast<UHandle>(port));
    }
    RCloseFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzRequire(InitTypes(), "the type heap");
    InitLinker(0);
    ExecInstallDSHost();
    InstallFakeXDoor();
    FuzzMakeFixedFonts();
    InstallFakeXFonts();
    ObjInstallEngineServices();
    CtlInstallServices();
    ShellInstallDialogs();
    ObjInitServices init{};
    init.heapDocRect = HeapDocRect;
    ObjInitSetHooks(init);
    gAppInitialized = 1;
    gNestingLevel = 1;
    if (!gWindowManager) gWindowManager = WCreate(kWStyleEventHandler, nullptr, WWindowManagerProc, nullptr, 0, 0, 0);
    if (!gAppWind) gAppWind = WCreate(kWStyleEventHandler, nullptr, nullptr, nullptr, 0, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    if (FuzzHandlesLeft([&] { RunOnce(data, size); })) Fail("handles left behind");
    return 0;
}
