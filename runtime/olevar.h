// OLE variants: the automation value type that this system knows only by
// name. A variant occupies 16 bytes of typed data and is never looked into;
// these entry points keep their names and arguments for the data walkers
// and for compiled code, and do nothing.
#pragma once

#include "platform/manager.h"
#include "types/typedesc.h"

// The bytes a variant takes in typed data and in flattened data.
constexpr int32 kOleVariantSize = 16;

extern "C" {
// Returns 1: a variant is not flat data.
int32 OleVariantDataShape(ConstTDPtr td);
// Returns kOleVariantSize.
int32 OleVariantDataSize(ConstTDPtr td);
// Writes nothing (the caller has cleared the 16 bytes). Returns mgNoErr.
MgErr OleVariantInflateDefData(ConstTDPtr td, UPtr p);
// Returns 0: nothing is given back.
int32 OleVariantShrinkData(ConstTDPtr td, UPtr p);
// The 16 flattened bytes are read or written raw by the caller: each of
// these touches nothing and returns kOleVariantSize (the bytes taken, the
// flattened size, the bytes written).
int32 OleVariantUnFlattenData(ConstTDPtr td, const void *flat, UPtr p);
int32 OleVariantFlatSize(ConstTDPtr td, const void *p);
int32 OleVariantFlattenData(ConstTDPtr td, const void *p, void *flat);
// Copies nothing. Returns mgErrArg (1): variants cannot be copied here.
MgErr CopyOleVariant(const void *src, void *dst);
// CopyOleVariant's result.
MgErr OleVariantCopyDataConvert(ConstTDPtr srcTD, ConstTDPtr dstTD, const void *src, void *dst);

// The conversions of compiled code between variants and other data: no
// variant is ever made or read. They write nothing.
// Returns: mgErrArg (1).
MgErr ConvertToOLEVariant(ConstTDPtr srcTD, const void *src, void *variant);
MgErr OleVariantCreateForAutoCall(ConstTDPtr srcTD, const void *src, void *variant);
// Returns: mgErrNotSupported (53).
MgErr ConvertToQBData(const void *variant, ConstTDPtr dstTD, void *dst);
// Nothing to clean up or fill in; each returns its argument.
intptr_t SetUpOLEVariantCleanUp(intptr_t arg);
intptr_t ProcessEmptyOptVariantParam(intptr_t arg);
}
