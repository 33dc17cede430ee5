// Standardization of loaded descriptors and panel objects (see
// standardize.h): the descriptor walk, the slot-1 methods of the classes this
// system knows, and the conversion hooks of older panel-script records.
#include "loader/standardize.h"

#include "platform/qbdebug.h"
#include "types/tdcheck.h"
#include "types/typeshooks.h"

static const char kDBSource[] = "standardize";

namespace standardize_defaults {

int32 automationStandardize(ConstTDPtr) { return kTDAutomationNotAvailable; }

}  // namespace standardize_defaults

QB_HOOK_DEFINE(StandardizeHooks, TDStandardize, QB_STANDARDIZE_HOOKS, standardize_defaults)

namespace {

// The result of a walk that visits several descriptors: the last failure.
struct WalkResult {
    int32 err = mgNoErr;
    void Take(int32 visit) {
        if (visit != mgNoErr) err = visit;
    }
};

int32 StandardizeRefnum(TDPtr td, int32 mode) {
    switch (TDReadI16(td, 4)) {
        case refKindRecordType:
            return TDStandardizeMutate(td + 6, mode);
        case refKindClassName7:
            return gStandardizeHooks.automationStandardize(td);
        case refKindObject:
            return gTypesHooks.omIdStandardize(td + 4, mode);
        default:
            return mgNoErr;
    }
}

// The elements of a cluster or union, or the terminals of a connector pane.
int32 StandardizeElements(TDPtr td, int32 mode) {
    WalkResult result;
    const int32 count = TDReadI16(td, 4);
    for (int32 i = 0; i < count; i++) result.Take(TDStandardizeMutate(NthTDPtr(td, i), mode));
    return result.err;
}

}  // namespace

extern "C" int32 TDStandardizeMutate(TDPtr td, int32 mode) {
    if (!td) return mgNoErr;
    switch (TDTypeCode(td)) {
        case tdArray:
        case tdSubArray:
            return TDStandardizeMutate(ArrayElement(td), mode);
        case tdCluster:
        case tdUnion:
        case tdConnPane:
            return StandardizeElements(td, mode);
        case tdTypeDef:
            return TDStandardizeMutate(SkipTypeDefPtr(td), mode);
        case tdWrapper:
        case tdWrapperNoData:
        case tdInner4:
            return TDStandardizeMutate(td + 4, mode);
        case tdRefnum:
            return StandardizeRefnum(td, mode);
        case tdVariant:
            if (TDReadI16(td, 4) != 1) {
                DBAssert(kDBSource, __LINE__, "variant descriptor of kind 1");
                return mgErrArg;
            }
            return mgNoErr;
        default:
            return mgNoErr;
    }
}

extern "C" int32 TDStandardize(TDPtr td, int32 mode) { return TDStandardizeMutate(td, mode); }

// ---- Slot-1 methods ----

extern "C" int32 DataObjOStandardizeMethod(ObjHeap heap, int32 object, int32 mode) {
    if (!heap || object <= 0) {
        DBAssert(kDBSource, __LINE__, "descriptor object");
        return mgErrArg;
    }
    // Objects come from heaps read from files: the walk takes only a
    // well-formed descriptor that lies inside its object.
    TDPtr td = reinterpret_cast<uint8 *>(*heap) + object;
    if (TDCheck(td, GetObjSize(heap, object)) != mgNoErr) return mgErrArg;
    return TDStandardizeMutate(td, mode);
}

extern "C" int32 ListOStandardizeMethod(ObjHeap heap, int32 object, int32) {
    if (!heap || object <= 0) DBAssert(kDBSource, __LINE__, "list object");
    return mgNoErr;
}

// ---- Conversion hooks ----

extern "C" void *ConvertDDOD(void *record, int32) { return record; }
extern "C" void *ConvertCosm(void *record, int32) { return record; }
extern "C" void *ConvertMCos(void *record, int32) { return record; }
extern "C" void *ConvertBCos(void *record, int32) { return record; }
extern "C" void *ConvertSNUM(void *record, int32) { return record; }
extern "C" void *ConvertSLBX(void *record, int32) { return record; }
extern "C" void *ConvertLabl(void *record, int32) { return record; }
extern "C" void *ConvertMLbl(void *record, int32) { return record; }
extern "C" void *ConvertDLG2(void *record, int32) { return record; }
