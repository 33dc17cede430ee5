// Selections in a VI's run-time menu bar: the chosen tag queued for the VI,
// the bar locked until the VI has read it, one waiting occurrence fired; the
// item path reported with a selection.
#include <cstring>
#include <string>

#include "exec/viaccess.h"
#include "objects/objmenu.h"
#include "platform/occur.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "shell/rtmenu.h"
#include "shell/rtmenu_internal.h"
#include "types/datamgr.h"
#include "types/storedrecords.h"
#include "windows/listmenugroups.h"

namespace {

constexpr uint32 kRunLookState = kVIStateBitActive | kVIStateBitReserved | kVIStateBitRunning;

uint32 Word(UHandle vi) { return VIRec(vi)->rtMenuFlags; }
void SetWord(UHandle vi, uint32 v) { VIRec(vi)->rtMenuFlags = v; }

// The path of the first item tagged tag in menu and, depth first, the
// submenus of the items that are not, as "a:b:c" in out (bytes).
bool FindPath(MenuHandle menu, ConstPStr tag, std::string *out, int32 depth) {
    if (!menu || depth > 64) return false;
    const int32 count = MCountItems(menu);
    for (int32 n = 1; n <= count; n++) {
        uint8 itemTag[256];
        MGetLItemTag(menu, n, itemTag);
        if (PStrCaseCmp(itemTag, tag) == 0) {
            out->assign(reinterpret_cast<const char *>(itemTag + 1), itemTag[0]);
            return true;
        }
        std::string inner;
        if (FindPath(RTMSubMenu(menu, n), tag, &inner, depth + 1) && !inner.empty()) {
            out->assign(reinterpret_cast<const char *>(itemTag + 1), itemTag[0]);
            *out += ':';
            *out += inner;
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" void RTMLockVIMenuBar(UHandle vi, int32 lock) {
    if (!vi) return;
    SetWord(vi, lock ? (Word(vi) | kRTMLocked) : (Word(vi) & ~(kRTMLocked | kRTMUnlockOnRead)));
}

extern "C" int32 IsMenuBarLocked(UHandle vi) {
    if (!vi) return 0;
    return (uint32(VIExecState(vi)) & kRunLookState) && (Word(vi) & kRTMLocked) ? 1 : 0;
}

extern "C" int32 RTMHandleMenuSelection(UHandle vi, int32 menuId, int32 item) {
    MenuHandle menu = GetMenuByID(menuId);
    RTMInfo *info = GetRTMInfo(vi);
    if (!info || item <= 0 || !IsRTMenu(menu)) return 0;
    if (!info->selectionQueue) {
        info->selectionQueue = reinterpret_cast<CPStrHandle>(AZNewHClr(8));
        if (!info->selectionQueue) return 0;
    }
    uint8 tag[256];
    MGetLItemTag(menu, item, tag);
    if (tag[0] == 0) return 0;
    if (CPStrInsert(info->selectionQueue, tag, (*info->selectionQueue)->cnt) != mgNoErr) return 0;
    RTMLockVIMenuBar(vi, 1);
    // One waiter is woken per selection; occurrences that no longer fire
    // are dropped on the way.
    while (HObjList list = info->selectionOccs) {
        if ((*list)->count <= 0) break;
        const Occurrence occ = Occurrence(reinterpret_cast<uintptr_t>(HObjListDelete(list, 0)));
        if (Occur(occ) == mgNoErr) break;
    }
    return 1;
}

extern "C" int32 RTMTakeSelection(UHandle vi, PStr tag, int32 block) {
    if (tag) tag[0] = 0;
    if (Word(vi) & kRTMUnlockOnRead) RTMLockVIMenuBar(vi, 0);
    RTMInfo *info = GetRTMInfo(vi);
    if (!info || !info->menuBar || !info->selectionQueue || (*info->selectionQueue)->cnt <= 0) return 0;
    PStr first = CPStrIndex(info->selectionQueue, 0);
    if (tag && first) memcpy(tag, first, size_t(first[0]) + 1);
    CPStrRemove(info->selectionQueue, 0);
    RTMLockVIMenuBar(vi, block ? 1 : 0);
    return 1;
}

extern "C" MgErr GetRTMItemPath(MenuHandle menu, ConstPStr tag, LStrHandle path) {
    if (!menu || !tag || tag[0] == 0) return mgNoErr;
    std::string found;
    if (!FindPath(menu, tag, &found, 0)) return mgNoErr;
    return SetLStrHandle(reinterpret_cast<UHandle>(path), reinterpret_cast<const uint8 *>(found.data()),
                         int32(found.size()));
}
