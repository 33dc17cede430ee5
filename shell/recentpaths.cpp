// The recent-folder lists of the file dialog and their round trip through
// the preference file.
#include "shell/recentpaths.h"

#include <cstddef>

#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbsort.h"
#include "shell/appsettings.h"
#include "shell/folders.h"
#include "vilib/vilib.h"

namespace {

struct RecentEntry {
    FPath path;  // owned by the list
    uint32 kind;
};

struct RecentList {
    int32 count;
    RecentEntry entries[kMaxRecentPaths];
};

RecentList gEditRecent{};
RecentList gExecRecent{};
RecentList *gRecentInUse = &gEditRecent;

// The entry indices FDUsableRecentPaths found last.
int32 gUsable[kMaxRecentPaths];
int32 gUsableCount = 0;

const uint8 kEditRecentKey[] = "\017editRecentPaths";
const uint8 kExecRecentKey[] = "\017execRecentPaths";

// What belongs to one preference key: its recent list and its fields of the
// settings (the current list) and of the defaults (the list read at
// start-up).
struct RecentKey {
    const uint8 *name;
    RecentList *list;
    HObjList QBConfigSettings::*field;
};
const RecentKey kRecentKeys[] = {
    {kEditRecentKey, &gEditRecent, &QBConfigSettings::editRecentPaths},
    {kExecRecentKey, &gExecRecent, &QBConfigSettings::execRecentPaths},
};

void EmptyRecentList(RecentList *list) {
    for (int32 i = 0; i < list->count; i++) FDisposePath(list->entries[i].path);
    *list = RecentList{};
}

// The kind of what path names: a folder, a VI library, or neither (false).
bool RecentKind(FPath path, uint32 *kind) {
    switch (FExists(path)) {
        case 2: *kind = kRecentFolder; return true;
        case 1:
            if (!IsReadableArchive(path)) return false;
            *kind = kVILibFileType;
            return true;
        default: return false;
    }
}

// Drops the entry at index, moving the later ones up.
void RemoveRecentEntry(RecentList *list, int32 index) {
    FDisposePath(list->entries[index].path);
    for (int32 i = index + 1; i < list->count; i++) list->entries[i - 1] = list->entries[i];
    list->count--;
    list->entries[list->count] = RecentEntry{};
}

int32 AddRecentPath(RecentList *list, FPath path) {
    if (FDepth(path) < 1) return 0;
    for (int32 i = 0; i < list->count; i++)
        if (FPathCmp(list->entries[i].path, path) == 0) return 0;
    uint32 kind = kRecentFolder;
    if (!RecentKind(path, &kind)) return 0;
    FPath copy = path;
    if (FPathToPath(&copy) != mgNoErr) return 0;
    // A full list makes room by dropping its oldest entry.
    if (list->count == kMaxRecentPaths) RemoveRecentEntry(list, 0);
    list->entries[list->count++] = {copy, kind};
    return 1;
}

// Reads one key into the current and start-up lists and fills its recent
// list from it.
void InitRecentKey(const RecentKey &key) {
    HObjList &current = gQBConfigSettings.*key.field;
    HObjList &startUp = gQBConfigDefaults.*key.field;
    if (startUp != current) DisposePathList(startUp);
    DisposePathList(current);
    current = NewPathList();
    startUp = NewPathList();
    EmptyRecentList(key.list);
    if (!current || !startUp) {
        DBPrintf("FDInitRecentPaths: no memory for %p", key.name);
        return;
    }
    if (CfgGetDefault(cfgTypePathList, key.name, &current) == mgNoErr) CopyPathList(startUp, current);
    else CopyPathList(current, startUp);
    for (int32 i = 0; i < (*current)->count; i++)
        AddRecentPath(key.list, static_cast<FPath>((*current)->items[i]));
}

// Moves one recent list into its current list.
void MoveRecentToSettings(const RecentKey &key) {
    HObjList &current = gQBConfigSettings.*key.field;
    if (!current) current = NewPathList();
    RecentList *list = key.list;
    if (current) EmptyPathList(current);
    for (int32 i = 0; i < list->count; i++) {
        FPath path = list->entries[i].path;
        if (!current || HObjListInsert(current, path, (*current)->count) != mgNoErr) FDisposePath(path);
    }
    *list = RecentList{};
}

// Writes the current list of the key when it differs from the start-up one.
void StoreRecentKey(const RecentKey &key) {
    HObjList current = gQBConfigSettings.*key.field;
    HObjList startUp = gQBConfigDefaults.*key.field;
    if (!current || CmpPathList(current, startUp) == 0) return;
    MgErr err = (*current)->count > 0 ? CfgWrite(cfgTypePathList, key.name, &current)
                                      : CfgRemove(cfgTypePathList, key.name);
    if (err) DBPrintf("FDUnInitRecentPaths: error %ld storing %p", err, key.name);
}

}  // namespace

extern "C" void FDInitRecentPaths(void) {
    for (const RecentKey &key : kRecentKeys) InitRecentKey(key);
    gRecentInUse = &gEditRecent;
    gUsableCount = 0;
}

extern "C" void FDUnInitRecentPaths(void) {
    for (const RecentKey &key : kRecentKeys) MoveRecentToSettings(key);
    for (const RecentKey &key : kRecentKeys) StoreRecentKey(key);
    gUsableCount = 0;
}

extern "C" void FDUseRecentPaths(int32 flags) {
    gRecentInUse = (flags & kFDExecLists) ? &gExecRecent : &gEditRecent;
}

extern "C" int32 FDAddRecentPath(FPath path) { return AddRecentPath(gRecentInUse, path); }

extern "C" int32 FDRemoveRecentPath(int32 index) {
    RecentList *list = gRecentInUse;
    if (index < 0 || index >= list->count) return 0;
    RemoveRecentEntry(list, index);
    return 1;
}

extern "C" int32 FDUsableRecentPaths(int32 flags) {
    gUsableCount = 0;
    if (!(flags & kFDNavigate)) return 0;
    const RecentList *list = gRecentInUse;
    for (int32 i = 0; i < list->count; i++) {
        uint32 kind = list->entries[i].kind;
        if (kind == kRecentFolder || (flags & kFDOpenVILibs)) gUsable[gUsableCount++] = i;
    }
    return gUsableCount;
}

extern "C" int32 FDUsableRecentPathIndex(int32 n) {
    return n >= 0 && n < gUsableCount ? gUsable[n] : -1;
}

extern "C" int32 FDRecentPathCount(void) { return gRecentInUse->count; }

extern "C" FPath FDRecentPathAt(int32 index) {
    const RecentList *list = gRecentInUse;
    return index >= 0 && index < list->count ? list->entries[index].path : nullptr;
}

extern "C" uint32 FDRecentPathKind(int32 index) {
    const RecentList *list = gRecentInUse;
    return index >= 0 && index < list->count ? list->entries[index].kind : kRecentFolder;
}
