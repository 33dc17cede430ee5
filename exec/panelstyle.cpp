// The window style and layout kind of a panel by its VI's kind and run
// state. The shell applies them to the panel's window; the loader sets the
// run-time window style while it opens a panel that is about to run.
#include "exec/panelstyle.h"

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"

int32 gFakeRTWinStyle = 0;

namespace {

// The edit-time look of a panel: every fixed area, a resizable, closeable
// document window.
constexpr int32 kEditLayoutKind = 31;
constexpr int32 kEditWindowStyle = 60;
constexpr int32 kProbeWindowStyle = 14;

// The run states that show a panel in its run-time look: active, reserved or
// running as a subVI (every state but bad and plain idle).
constexpr uint32 kRunLookStates = kVIStateBitActive | kVIStateBitReserved | kVIStateBitRunning;

// Whether a standard VI's panel shows its run-time look.
bool ShowsRunTimeLook(UHandle panelHeap, UHandle vi) {
    if (!IsPanelHeap(reinterpret_cast<ObjHeap>(panelHeap))) return false;
    const uint32 state = VIGetStateWord(vi) & kVIStateMask;
    if (state & kRunLookStates) return true;
    if (const FrontPanelObj *root = FPRootObj(panelHeap); root && (root->flags & kFPRootRunStyle))
        return true;
    if (state == kVIStateBad) return false;
    return gFakeRTWinStyle == 2 || (gFakeRTWinStyle == 1 && (VIGetFlags(vi) & kVIFlagRunWhenOpened));
}

}  // namespace

void HeapStyleInfo(UHandle panelHeap, int32 *kindOut, int32 *styleOut) {
    int32 kind = kEditLayoutKind, style = kEditWindowStyle;
    ObjHeapHdrExtension *ext = PanelHdrExt(panelHeap);
    UHandle vi = ext ? ext->vi.get() : nullptr;
    if (vi) {
        switch (VIGetKind(vi)) {
            case kVIKindStandard:
                if (ShowsRunTimeLook(panelHeap, vi)) {
                    kind = VIRec(vi)->windowKind;
                    style = ext->panelStyle;
                }
                ext->panelFlags = int16(kind);
                break;
            case kVIKindDialog:
                kind = ext->panelFlags;
                style = ext->panelStyle;
                break;
            case kVIKindProbe:
                kind = ext->panelFlags;
                style = kProbeWindowStyle;
                break;
            default:
                kind = ext->panelFlags;
                break;
        }
    }
    if (kindOut) *kindOut = kind;
    if (styleOut) *styleOut = style;
}
