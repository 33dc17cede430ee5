// The classes' standardize methods (slot 1), which bring a loaded object's
// fields to this system's form. Stored panels already are in it, so none of
// them changes a byte; the registry puts each into its class's slot.
#include "objects/objmethods.h"

// The methods with nothing to do.
#define QB_STANDARDIZE_NOTHING(X) \
    X(Generic)                    \
    X(OHExt)                      \
    X(ConPane)                    \
    X(DCO)                        \
    X(FPDCO)                      \
    X(Grouper)                    \
    X(DDO)                        \
    X(StdNum)                     \
    X(StdColorNum)                \
    X(StdSlide)                   \
    X(Scale)                      \
    X(Cosm)                       \
    X(Label)                      \
    X(MultiLabel)                 \
    X(BigMultiLabel)              \
    X(SelLabel)                   \
    X(MultiCosm)                  \
    X(BigMultiCosm)               \
    X(Annex)                      \
    X(WizardData)
#define QB_STANDARDIZE_NOTHING_DEF_(prefix) \
    int32 prefix##OStandardizeMethod(ObjHeap, int32, int32) { return 0; }
QB_STANDARDIZE_NOTHING(QB_STANDARDIZE_NOTHING_DEF_)
#undef QB_STANDARDIZE_NOTHING_DEF_
#undef QB_STANDARDIZE_NOTHING

// The aggregates and the displays with a method of their own end in the
// DataDisplayObject's.
#define QB_STANDARDIZE_AS_DDO(X) \
    X(IndArr)                    \
    X(StdClust)                  \
    X(StdTable)                  \
    X(StdListbox)                \
    X(StdGraph)                  \
    X(StdPict)                   \
    X(StdRefNum)                 \
    X(TypeDef)
#define QB_STANDARDIZE_AS_DDO_DEF_(prefix)                                         \
    int32 prefix##OStandardizeMethod(ObjHeap heap, int32 object, int32 mode) { \
        return DDOOStandardizeMethod(heap, object, mode);                          \
    }
QB_STANDARDIZE_AS_DDO(QB_STANDARDIZE_AS_DDO_DEF_)
#undef QB_STANDARDIZE_AS_DDO_DEF_
#undef QB_STANDARDIZE_AS_DDO

namespace {

// The objects whose stored size the standardization of memory reads; the
// size says nothing this system acts on.
int32 ReadSizeInMemoryMode(ObjHeap heap, int32 object, int32 mode) {
    if (mode == 0) (void)GetObjSize(heap, object);
    return 0;
}

}  // namespace

int32 StdRingOStandardizeMethod(ObjHeap heap, int32 object, int32 mode) {
    return ReadSizeInMemoryMode(heap, object, mode);
}
int32 StdKnobOStandardizeMethod(ObjHeap heap, int32 object, int32 mode) {
    return ReadSizeInMemoryMode(heap, object, mode);
}
int32 SupCOStandardizeMethod(ObjHeap heap, int32 object, int32 mode) {
    return ReadSizeInMemoryMode(heap, object, mode);
}
