// Inter-application messages and drag and drop between applications, which
// X gives this program no service for: fixed results, and the drag
// reference and drop-target field that callers keep.
#include "windows/dragdrop.h"

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

// Answers calls with constants or with the caller's own argument, and does real work only on drag
// references and a window's drop-target field. CreateDragRef makes a record that owns a second
// handle, the type list; BuildAvailDropTypeList resizes that list, the two DDCanProvide queries
// read it through ItemFlags, and DisposeDragRef frees both. The list's count bounds each lookup,
// and it starts at 0.
static const char kDBSource[] = "dragdrop";

DragTypeList *TypesOf(DragRef ref) {
    if (!ref || !(*ref)->types) return nullptr;
    return reinterpret_cast<DragTypeList *>(*(*ref)->types);
}

int32 ItemFlags(DragRef ref, int32 index) {
    DragTypeList *types = TypesOf(ref);
    // With a count of 0 even index 0 fails this test, since 0 >= 0. The 0 returned below makes
    // both DDCanProvide queries answer false.
    if (!types || index < 0 || index >= types->count) {
        DBAssert(kDBSource, __LINE__, "a drag item outside the drop-type list");
        return 0;
    }
    return types->flags[index];
}

// Only the count: sizeof(DragTypeList) would include one flag word too many. Three items would
// need 4 + 3 * 4 = 16 bytes, none needs 4.
constexpr int32 kTypeListHeader = int32(sizeof(int32));

}  // namespace

extern "C" int32 AMsgInit(int32 x) { return x; }
extern "C" int32 AMsgFinish(int32 x) { return x; }
extern "C" void AMResumeMsg(WEvent *) {}
extern "C" void AMFinishMsg(WEvent *, MgErr) {}
extern "C" int32 AMCanInteract(void) { return 1; }

extern "C" MgErr AMGetParamPtr(WEvent *, uint32, uint32, void *, int32) { return mgErrNotSupported; }

extern "C" MgErr AMPutParam(WEvent *, uint32, uint32 type, const void *) {
    if (type != kAMTypeBoolean && type != kAMTypePString) return kAMErrUnknownType;
    return mgErrNotSupported;
}

extern "C" int32 InitDragManager(int32 x) { return x; }

extern "C" void RegisterWindAsDropTarget(WindHandle window, intptr_t value) {
    if (window && (*window)->xWindow && value) (*window)->dropTarget = value;
}

extern "C" void UnRegisterWindAsDropTarget(WindHandle window) {
    if (window && (*window)->xWindow) (*window)->dropTarget = 0;
}

extern "C" MgErr CreateDragRef(DragRef *ref, intptr_t value) {
    if (!ref) return mgErrArg;
    *ref = nullptr;
    UHandle types = AZNewHClr(kTypeListHeader);
    if (!types) return mgErrMemFull;
    // *ref is set only once both handles exist, so a caller never sees a half-made reference.
    DragRef made = reinterpret_cast<DragRef>(AZNewHClr(int32(sizeof(DragRefRec))));
    if (!made) {
        AZDisposeHandle(types);
        return mgErrMemFull;
    }
    (*made)->value = value;
    (*made)->types = types;
    *ref = made;
    return mgNoErr;
}

extern "C" void DisposeDragRef(DragRef ref) {
    if (!ref) return;
    // The list goes first, because its handle is stored in the record freed next.
    if ((*ref)->types) AZDisposeHandle((*ref)->types);
    AZDisposeHandle(reinterpret_cast<UHandle>(ref));
}

extern "C" MgErr BuildAvailDropTypeList(DragRef ref, int32) {
    if (!ref || !(*ref)->types) return mgErrArg;
    int32 items = DDGetNumberItems(ref);
    if (MgErr err = AZSetHSzClr((*ref)->types, kTypeListHeader + items * int32(sizeof(int32)))) return err;
    // Fetched after the resize, which may move the block; a pointer taken earlier could be stale.
    DragTypeList *types = TypesOf(ref);
    types->count = items;
    // No item is available here, so no flag word is filled.
    return mgNoErr;
}

extern "C" int32 DDGetNumberItems(DragRef) { return 0; }

extern "C" bool DDCanProvideFile(DragRef ref, int32 index) { return (ItemFlags(ref, index) & kDragItemFile) != 0; }

extern "C" bool DDCanProvideTextClip(DragRef ref, int32 index) {
    return (ItemFlags(ref, index) & kDragItemText) != 0;
}

extern "C" MgErr DDGetFilePath(DragRef, int32, FPath) { return mgErrFileNotFound; }
extern "C" MgErr DDGetLStrHandle(DragRef, int32, UHandle *) { return mgNoErr; }
