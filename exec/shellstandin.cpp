// Stand-ins of the application shell's services to VI records, the linker
// and run states. What the shell would show or free is recorded for the
// tests with the panel calls; the rest goes through the engine's hooks.
#include "exec/shellstandin.h"

#include "exec/exechooks.h"
#include "exec/loadshell_internal.h"
#include "exec/panelstandin.h"
#include "exec/virecord.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrect.h"
#include "platform/qbstring.h"

namespace {

// Both filters read this many argument words, so a non-null args must point to at least five.
constexpr int32 kUserEventArgs = 5;

bool AnyArgIs(const intptr_t *args, intptr_t value) {
    // Zero never counts as a match, so a null header or handle cannot match events whose unused
    // words are zero.
    if (!args || !value) return false;
    for (int32 i = 0; i < kUserEventArgs; i++)
        if (args[i] == value) return true;
    return false;
}

}  // namespace

int32 StillBusy(int32 state) { return gEngineHooks.stillBusy(state); }

void ClearHelp(void *, int32) { PanelRecordCall("ClearHelp"); }

void CancelIdleHelpObj(UHandle, int32) { PanelRecordCall("CancelIdleHelpObj"); }

void PDispose(UHandle printRec) {
    if (printRec) AZDisposeHandle(printRec);
}

void ClearRTMInfo(UHandle vi) {
    PanelRecordCall("ClearRTMInfo");
    if (VIRecord *rec = VIRec(vi)) rec->rtMenuInfoID = 0;
}

bool PseudoPathToPath(FPath path, int32) {
    PanelRecordCall("PseudoPathToPath");
    // Room for the longest Pascal string: a length byte and 255 characters.
    uint8 first[256];
    if (!FIsAbsPath(path) || FPathComponent(path, 0, first) != mgNoErr) return false;
    FPath folder = SpecialFolderPath(first);
    if (!folder) return false;
    // The path relative to its own first component, added to the folder.
    FPath root = FMakePath(nullptr, kPathAbs, first, nullptr);
    FPath rel = FEmptyPath(nullptr);
    FPath real = FEmptyPath(nullptr);
    // The steps stop at the first failure and the copy into path comes last. With "<vilib>" set to
    // /lib, the path <vilib>, a, b.vi gives rel a, b.vi and real /lib/a/b.vi.
    bool converted = root && rel && real && FRelPath(root, path, rel) == mgNoErr &&
                     FAddPath(folder, rel, real) == mgNoErr && FPathCpy(path, real) == mgNoErr;
    // Only the three temporaries made here are disposed of, on success and failure alike; folder
    // is left alone, as it comes from the special-folder table.
    for (FPath p : {root, rel, real})
        if (p) FDisposePath(p);
    return converted;
}

UHandle FindVIByName(ConstPStr name) {
    if (!name) return nullptr;
    for (UHandle vi = gTestSet; vi; vi = VIRec(vi)->testSetLink)
        if (PStrEqual(VIRec(vi)->name, name)) return vi;
    return nullptr;
}

void InitRTMInfo(UHandle) { PanelRecordCall("InitRTMInfo"); }

void CalcVIIconBounds(UHandle, Rect *bounds) {
    PanelRecordCall("CalcVIIconBounds");
    if (bounds) *bounds = Rect{};
}

int32 FilterDSHeaderEvents(intptr_t dsh, int32 subCode, const intptr_t *args) {
    if (!dsh) return 0;
    // An event may carry the handle or the address it points to, so both are compared. The handle
    // is dereferenced here, so it must still be valid whenever the filter runs.
    intptr_t header = intptr_t(*reinterpret_cast<UHandle>(dsh));
    if (!AnyArgIs(args, dsh) && !AnyArgIs(args, header)) return 0;
    DBPrintf("FilterDSHeaderEvents: Got rid of user event %d", int(subCode));
    return 1;
}

int32 FilterInstrHandleEvents(intptr_t vi, int32 subCode, const intptr_t *args) {
    if (!AnyArgIs(args, vi)) return 0;
    DBPrintf("FilterInstrHandleEvents: Got rid of user event %d", int(subCode));
    return 1;
}

void DropDSHeaderEvents(UHandle dsh) {
    // Call this before the data space's handle is disposed of, since the filter reads through it.
    if (dsh) gEngineHooks.filterUserEvents(FilterDSHeaderEvents, intptr_t(dsh));
}

void DropInstrHandleEvents(UHandle vi) {
    // This filter compares the handle's value only and does not read the VI.
    if (vi) gEngineHooks.filterUserEvents(FilterInstrHandleEvents, intptr_t(vi));
}
