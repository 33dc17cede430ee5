// Accessors of the VI record's fields that the engine reads, over the native
// stand-in record that tests fill until VI records exist.
#include "exec/viaccess.h"

#include "exec/panelstandin.h"
#include "exec/vistandin.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"

UHandle VINewStandIn(int32 kind, ConstPStr name) {
    UHandle vi = AZNewHClr(sizeof(VIRunInfo));
    if (!vi) return nullptr;
    VIRunInfo *info = VIInfo(vi);
    info->kind = kind;
    info->prefExecSystem = -1;
    info->stateWord = kVIStateIdle;
    if (name) PStrCpy(info->name, name);
    if (VIRegisterInMemory(vi, true) != mgNoErr) {
        AZDisposeHandle(vi);
        return nullptr;
    }
    return vi;
}

void VIDisposeStandIn(UHandle vi) {
    if (!vi) return;
    VIRegisterInMemory(vi, false);
    VIRunInfo *info = VIInfo(vi);
    if (info->panelHeap) PanelDisposeStandIn(info->panelHeap);
    info = VIInfo(vi);
    if (info->callers) AZDisposeHandle(info->callers);
    if (info->subVIs) AZDisposeHandle(info->subVIs);
    AZDisposeHandle(vi);
}

VIRunInfo *VIInfo(UHandle vi) { return vi ? reinterpret_cast<VIRunInfo *>(*vi) : nullptr; }

int32 VIGetKind(UHandle vi) { return VIInfo(vi)->kind; }
uint32 VIGetFlags(UHandle vi) { return VIInfo(vi)->flags; }
void VISetFlags(UHandle vi, uint32 flags) { VIInfo(vi)->flags = flags; }
uint32 VIGetExecFlags(UHandle vi) { return VIInfo(vi)->execFlags; }
uint32 VIGetVersion(UHandle vi) { return VIInfo(vi)->version; }
int16 VIGetPriority(UHandle vi) { return VIInfo(vi)->priority; }
int32 VIGetPrefExecSystem(UHandle vi) { return VIInfo(vi)->prefExecSystem; }
const uint8 *VIGetCodeBlock(UHandle vi) { return VIInfo(vi)->codeBlock; }
UHandle VIGetOwnDS(UHandle vi) { return VIInfo(vi)->ownDS; }
ConstPStr VIGetName(UHandle vi) { return VIInfo(vi)->name; }
