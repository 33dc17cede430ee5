// The road of a property access: DoDDOAttrCall builds the object's path and
// sends action 27 down it; the Attribute methods split the property index
// among the clusters of their class; NumOfElts counts a cluster's indices;
// AffectsTextObj tells whether a path leads into the text being edited.
#include "controls/attr.h"

#include <atomic>

#include "controls/boolmouse.h"
#include "controls/displayval.h"
#include "controls/listbox.h"
#include "controls/numeric.h"
#include "controls/ringmouse.h"
#include "controls/slidemouse.h"
#include "controls/structmouse.h"
#include "controls/table.h"
#include "exec/execloop.h"
#include "exec/panelrecords.h"
#include "exec/shellhooks.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "graphics/drawport.h"
#include "objects/bounds.h"
#include "objects/ddopath.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "types/tdtable.h"
#include "windows/windupdate.h"

int32 gAttrBreakOut = 0;

namespace {

constexpr const char *kDBSource = "attribut";
// One cluster of a class: its index count and its handler (null: a class
// whose handler comes with its own control; the index is taken, nothing
// happens).
using AttrHandler = int32 (*)(ObjHeap, int32, AttrParams *);

// Hands the index to the handler when it lies in the cluster of count
// indices, else reduces it by count. Returns the handler's reply.
int32 TryCluster(ObjHeap heap, int32 object, AttrParams *p, int32 count, AttrHandler handler) {
    if (p->index < 0 || p->index >= count) {
        if (p->index >= 0) p->index -= count;
        return 0;
    }
    const int32 reply = handler ? handler(heap, object, p) : 0;
    p->index = -1;
    return reply;
}

int32 CheckMode(AttrParams *p, int32 mode) {
    if (mode == 1) return 1;
    if (mode != 0) {
        DBAssert(kDBSource, __LINE__, "oAttribute: a mode other than 0 and 1");
        if (p) p->index = -1;
    }
    return 0;
}

int32 DDOOAttributeMethod(ObjHeap heap, int32 object, AttrParams *p, int32 mode) {
    if (!CheckMode(p, mode)) return 0;
    return TryCluster(heap, object, p, AttrClusterCount(kAttrCommon), HandleDDOClassAttr);
}

// The common cluster, then the class's own.
template <int32 Cluster, AttrHandler Handler>
int32 ClassAttributeMethod(ObjHeap heap, int32 object, AttrParams *p, int32 mode) {
    int32 reply = DDOOAttributeMethod(heap, object, p, mode);
    if (mode != 1) return reply;
    reply |= TryCluster(heap, object, p, AttrClusterCount(Cluster), Handler);
    return reply;
}

// The slide's two clusters after the common one; a knob stops after the
// first.
int32 SlideAttributeStep(ObjHeap heap, int32 slide, AttrParams *p, int32 mode) {
    int32 reply = DDOOAttributeMethod(heap, slide, p, mode);
    if (mode != 1) return reply;
    reply |= TryCluster(heap, slide, p, AttrClusterCount(kAttrSlide), HandleSlideClassAttr);
    return reply;
}
int32 StdSlideOAttributeMethod(ObjHeap heap, int32 slide, AttrParams *p, int32 mode) {
    int32 reply = SlideAttributeStep(heap, slide, p, mode);
    if (mode != 1) return reply;
    reply |= TryCluster(heap, slide, p, AttrClusterCount(kAttrMoreSlide), HandleMoreSlideClassAttr);
    return reply;
}
int32 StdKnobOAttributeMethod(ObjHeap heap, int32 knob, AttrParams *p, int32 mode) {
    return SlideAttributeStep(heap, knob, p, mode);
}

constexpr auto StdBoolOAttributeMethod = ClassAttributeMethod<kAttrBoolean, HandleBoolClassAttr>;
constexpr auto StdNumOAttributeMethod = ClassAttributeMethod<kAttrNumeric, HandleSnumClassAttr>;
constexpr auto StdColorNumOAttributeMethod = ClassAttributeMethod<kAttrColorBox, HandleColorNumClassAttr>;
constexpr auto StdRampOAttributeMethod = ClassAttributeMethod<kAttrRamp, HandleSRampClassAttr>;
constexpr auto StdRingOAttributeMethod = ClassAttributeMethod<kAttrRing, HandleRingClassAttr>;
constexpr auto StdStringOAttributeMethod = ClassAttributeMethod<kAttrString, HandleStringClassAttr>;
constexpr auto StdPictOAttributeMethod = ClassAttributeMethod<kAttrPicture, HandleSPictClassAttr>;
constexpr auto IndArrOAttributeMethod = ClassAttributeMethod<kAttrArray, HandleArrayClassAttr>;
// A tag and a path: the path-and-tag cluster, not the string's.
constexpr auto StdTagOAttributeMethod = ClassAttributeMethod<kAttrPathTag, HandlePathTagClassAttr>;
constexpr auto StdPathOAttributeMethod = StdTagOAttributeMethod;
constexpr auto StdTableOAttributeMethod = ClassAttributeMethod<kAttrTable, HandleTableClassAttr>;
constexpr auto StdListboxOAttributeMethod = ClassAttributeMethod<kAttrListbox, HandleListboxClassAttr>;

const DPMethodEntry kAttrMethods[] = {
    DPEntry<kSlotAttribute>(kClassDDO, DDOOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassFrontPanel, DDOOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassCluster, DDOOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassRefNum, DDOOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassUserItem, DDOOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassTypeDef, DDOOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassOleVariant, DDOOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassBoolean, StdBoolOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassNumeric, StdNumOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassColorBox, StdColorNumOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassColorRamp, StdRampOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassRing, StdRingOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassSlide, StdSlideOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassKnob, StdKnobOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassString, StdStringOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassTag, StdTagOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassPath, StdPathOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassPicture, StdPictOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassArray, IndArrOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassTable, StdTableOAttributeMethod),
    DPEntry<kSlotAttribute>(kClassListbox, StdListboxOAttributeMethod),
};

// ---- Reads straight from the control ----
//
// The common properties but the caption read the control's own record
// alone: they need neither the port nor the path, change nothing and
// answer 0. Where DoDDOAttrCall takes this way (attr.h), the path would
// only carry the read to that handler and back (the panel root and the
// controller pass a read answered 0 down and back untouched, and so do the
// Doit methods of the classes below), so the handler's read is made at once.

constexpr int32 kAttrCaptionIndex = 10;

struct DirectClass {
    DpID id;
    DPProc<kSlotDoit> doit;
    DPProc<kSlotAttribute> attribute;
};
const DirectClass kDirectClasses[] = {
    {kClassNumeric, StdNumODoitMethod, StdNumOAttributeMethod},
    {kClassRing, StdRingODoitMethod, StdRingOAttributeMethod},
    {kClassColorBox, StdColorNumODoitMethod, StdColorNumOAttributeMethod},
    {kClassSlide, StdSlideODoitMethod, StdSlideOAttributeMethod},
    {kClassKnob, StdSlideODoitMethod, StdKnobOAttributeMethod},
    {kClassColorRamp, StdRampODoitMethod, StdRampOAttributeMethod},
    {kClassBoolean, StdBoolODoitMethod, StdBoolOAttributeMethod},
    {kClassString, StdStringODoitMethod, StdStringOAttributeMethod},
    {kClassPicture, DDOODoitMethod, StdPictOAttributeMethod},
};

template <int32 S>
bool Registered(DpID id, DPProc<S> method) {
    const DefProcRec *d = DPDescriptor(id);
    return S <= d->highestMethod && DPSlotOf<S>(d->slots) == method;
}

// Whether a read of the common property index of object is the common
// handler's read, to be made without the route.
bool ReadsStraight(ObjHeap heap, int32 root, int32 object, int32 index) {
    const DpID id = ObjDpID(heap, object);
    const DirectClass *c = nullptr;
    for (const DirectClass &k : kDirectClasses)
        if (k.id == id) c = &k;
    if (!c || index < 0 || index >= AttrClusterCount(kAttrCommon) || index == kAttrCaptionIndex) return false;
    if (!Registered<kSlotDoit>(id, c->doit) || !Registered<kSlotAttribute>(id, c->attribute)) return false;
    const int32 dco = TopLevelController(heap, root, object);
    return dco && Registered<kSlotDoit>(ObjDpID(heap, dco), FPDCOODoitMethod) &&
           Registered<kSlotDoit>(ObjDpID(heap, root), SupCODoitMethod);
}

// Whether object can be an object of the heap: inside its area, past the
// heap's header, of a class the registry knows. The offset comes from
// compiled code.
bool PlausibleObject(ObjHeap heap, int32 object) {
    if (object < kObjHeapHdrSize + kObjHeaderSize || (object & 1)) return false;
    if (int64(object) + int64(sizeof(FPObject)) > int64((*heap)->lastByte) + 1) return false;
    const DpID id = ObjDpID(heap, object);
    return DPClassName(id) != nullptr;
}

// The two edit-state words a locked VI gets back after an access.
struct LockedWords {
    UHandle vi = nullptr;
    uint32 keepHeap = 0;
    int32 undoState = 0;
};

// The transfers' property access.
MgErr TransferAttrCall(ObjHeap heap, int32 object, UHandle typeMap, int32 typeOffset, int32 write, int32 last,
                       int32 index, void *data) {
    MgErr err = mgNoErr;
    DoDDOAttrCall(heap, object, typeMap, typeOffset, write ? 0 : 1, last, index, data, &err);
    return err;
}

}  // namespace

namespace attr_defaults {

int32 readScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }
int32 writeScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }
int32 readColorScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }
int32 writeColorScaleInfo(ObjHeap, int32, int32, int32, int32, AttrParams *) { return 0; }

}  // namespace attr_defaults

QB_HOOK_DEFINE(AttrServices, Attr, QB_ATTR_SERVICES, attr_defaults)

int32 AttrClusterCount(int32 n) {
    // One count per built-in descriptor, counted once: the built-in
    // descriptors never change.
    static std::atomic<int32> counts[kTDTableCount];
    if (n < 0 || n >= kTDTableCount) {
        DBAssert(kDBSource, __LINE__, "AttrClusterCount: no built-in descriptor");
        return 0;
    }
    int32 c = counts[n].load(std::memory_order_relaxed);
    if (c == 0) {
        c = NumOfElts(gTDTable[n]);
        counts[n].store(c, std::memory_order_relaxed);
    }
    return c;
}

extern "C" int32 NumOfElts(ConstTDPtr cluster) {
    ConstTDPtr td = cluster ? SkipTypeDefPtr(cluster) : nullptr;
    if (!td || TDTypeCode(td) != tdCluster) {
        DBAssert(kDBSource, __LINE__, "NumOfElts: not a cluster");
        return 0;
    }
    const int32 n = TDReadI16(td, 4);
    int32 count = n;
    for (int32 i = 0; i < n; i++) {
        ConstTDPtr e = SkipTypeDefPtr(NthTDPtr(td, i));
        if (e && TDTypeCode(e) == tdCluster) count += NumOfElts(e);
    }
    return count;
}

extern "C" int32 AffectsTextObj(ObjHeap heap, const PathSeg *path) {
    if (!heap || !path || !InstalledTextObj(heap)) return 0;
    UHandle h = PanelExt(heap)->installedTextPath.get();
    if (!h) return 0;
    const int32 stored = AZGetHandleSize(h) / int32(sizeof(PathSeg));
    for (int32 i = 0;; i++) {
        if (path[i].kind == 0) return 1;
        if (i >= stored) return 0;
        const PathSeg &mine = path[i];
        const PathSeg &edited = reinterpret_cast<const PathSeg *>(*h)[i];
        if (edited.kind == 0) return 0;
        bool match = mine.mode == edited.mode && mine.index == edited.index;
        if (!match && i + 1 < stored) {
            const PathSeg &a = path[i + 1];
            const PathSeg &b = reinterpret_cast<const PathSeg *>(*h)[i + 1];
            match = a.kind != 0 && b.kind != 0 && a.object == b.object;
        }
        // Two roots of a dialog naming one dialog item would match too; this
        // system makes no dialogs of panels, so a root matches by its index.
        if (!match && mine.mode != kPathSelf) return 0;
    }
}

extern "C" int32 DoDDOAttrCall(ObjHeap heap, int32 object, UHandle typeMap, int32 typeOffset, int32 read,
                               int32 last, int32 index, void *data, MgErr *err) {
    if (err) *err = mgNoErr;
    if (!heap || !*heap || !IsPanelHeap(heap)) return 0;
    const int32 root = PanelRoot(heap);
    if (!root || !PlausibleObject(heap, object)) return 0;
    PathScope scope;
    if (!scope.ok()) return 0;
    // The path of a top-level control takes three segments and its end.
    if (read && PathSegRoom(scope.seg()) >= 4 && ReadsStraight(heap, root, object, index)) {
        AttrParams params;
        params.typeMap = typeMap;
        params.typeOffset = typeOffset;
        params.read = 1;
        params.index = index;
        params.data = data;
        HandleDDOClassAttr(heap, object, &params);
        if (params.err && err) *err = MgErr(params.err);
        if (last) gAttrBreakOut = 0;
        return 0;
    }
    int32 hidden = 0, greyed = 0;
    if (!MakePathToDDO(heap, object, scope.seg(), &hidden, &greyed)) return 0;

    UHandle vi = HeapVI(heap);
    uint32 hadMark = 0;
    LockedWords locked;
    if (vi) {
        hadMark = VIGetFlags(vi) & kVIFlagPropertyAccess;
        VISetFlags(vi, VIGetFlags(vi) | kVIFlagPropertyAccess);
        if (gShellServices.isLocked(vi)) {
            locked.vi = vi;
            locked.keepHeap = VIRec(vi)->keepHeap;
            locked.undoState = PanelExt(heap)->undoState;
        }
    }

    AttrParams params;
    params.typeMap = typeMap;
    params.typeOffset = typeOffset;
    params.read = read ? 1 : 0;
    params.last = gAttrBreakOut ? 0 : last;
    params.index = index;
    params.data = data;
    params.hidden = hidden;
    params.greyed = greyed;

    WindHandle window = ListedPanelWindow(heap);
    WPortSave port{};
    WClipSave clip{};
    bool clipped = false;
    if (window) {
        WSetup(window, &port);
        if (ObjAt(heap, root)->flags & kFPRootClipNarrowed) {
            const StoredRect &v = PanelExt(heap)->visRect;
            const Rect vis{v.top, v.left, v.bottom, v.right};
            WSetClipRect(&vis, &clip);
            clipped = true;
        }
    } else {
        WSetup(DisplayClosedWindow(), &port);
    }

    ActionRec rec;
    rec.attr = &params;
    int32 reply = oDoit(heap, root, scope.seg(), kActWriteProperty, &rec);
    if (reply & kReplyNotDone) reply &= ~kReplyNotDone;

    if (window) {
        if (reply & kReplyInvalidated) {
            BreakOutUIExec(0);
            gAttrBreakOut = 1;
        }
        if (clipped) WRestoreClip(&clip);
        // An access that changed nothing drew nothing: there is nothing to
        // flush.
        if (reply && gDisplayServices.flushDrawing()) DFlush();
    }
    WRestore(&port);
    if (vi) {
        if (locked.vi) {
            VIRec(vi)->keepHeap = locked.keepHeap;
            PanelExt(heap)->undoState = locked.undoState;
        }
        if (!hadMark) VISetFlags(vi, VIGetFlags(vi) & ~kVIFlagPropertyAccess);
    }
    if (reply & kReplyMemFull) {
        DBPrintf("!!! not enough memory for attribute to change");
        // The node's routine has no error output of its own: the failure
        // is kept for the memory-full message.
        MMSetMemFullInfo(1, 0);
        if (err) *err = mgErrMemFull;
    } else if (params.err && err) {
        *err = MgErr(params.err);
    }
    if (last) gAttrBreakOut = 0;
    if (reply & kReplyBoundsChanged) gDisplayServices.invalVIBounds(vi);
    return reply;
}

CtlMethodTable AttrMethods(void) {
    return CtlMethodTable{kAttrMethods, int32(sizeof kAttrMethods / sizeof kAttrMethods[0])};
}

void CtlInstallAttrServices(void) {
    TransferServices transfers{};
    transfers.doDDOAttrCall = TransferAttrCall;
    TransferSetHooks(transfers);
}
