// OLE variants: stand-ins that keep the automation entry points of typed data
// in place. Variants are opaque 16-byte values in this system.
#include "runtime/olevar.h"

#include "platform/qberrors.h"

// Answers for variants with constants, keeping no state and reading neither descriptors nor data,
// so calls may come in any order; the copy and conversion entries return an error and leave the
// destination as it was.
extern "C" int32 OleVariantDataShape(ConstTDPtr) { return 1; }

extern "C" int32 OleVariantDataSize(ConstTDPtr) { return kOleVariantSize; }

extern "C" MgErr OleVariantInflateDefData(ConstTDPtr, UPtr) { return mgNoErr; }

extern "C" int32 OleVariantShrinkData(ConstTDPtr, UPtr) { return 0; }

extern "C" int32 OleVariantUnFlattenData(ConstTDPtr, const void *, UPtr) { return kOleVariantSize; }

extern "C" int32 OleVariantFlatSize(ConstTDPtr, const void *) { return kOleVariantSize; }

extern "C" int32 OleVariantFlattenData(ConstTDPtr, const void *, void *) { return kOleVariantSize; }

extern "C" MgErr CopyOleVariant(const void *, void *) { return mgErrArg; }

// Both descriptors are ignored, so even two equal types give mgErrArg; the result follows
// CopyOleVariant if that changes.
extern "C" MgErr OleVariantCopyDataConvert(ConstTDPtr, ConstTDPtr, const void *src, void *dst) {
    return CopyOleVariant(src, dst);
}

extern "C" MgErr ConvertToOLEVariant(ConstTDPtr, const void *, void *) { return mgErrArg; }

extern "C" MgErr OleVariantCreateForAutoCall(ConstTDPtr, const void *, void *) { return mgErrArg; }

// The opposite direction, ConvertToOLEVariant, fails with mgErrArg instead, so a caller testing
// for one code does not catch both.
extern "C" MgErr ConvertToQBData(const void *, ConstTDPtr, void *) { return mgErrNotSupported; }

// intptr_t is pointer-wide, so an address passed in comes back whole.
extern "C" intptr_t SetUpOLEVariantCleanUp(intptr_t arg) { return arg; }

extern "C" intptr_t ProcessEmptyOptVariantParam(intptr_t arg) { return arg; }
