// What the linker's two sources share: row and name access, the release of
// code and library publics, and the class methods that fill gPatches.
// Included by exec/linker.cpp and exec/linkpatch.cpp only.
#pragma once

#include "exec/execrecords.h"
#include "exec/linker.h"

// Row 0 of gPubExtHeap.
struct LinkTableHdr {
    uint32 magic;      // kLinkTableMagic
    int32 nextFree;    // the next free row to hand out
    int32 capacity;    // rows, the header included
    int32 freeCount;
    char tag[8];       // " LINKER "
};
static_assert(sizeof(LinkTableHdr) <= sizeof(LinkRow));
constexpr uint32 kLinkTableMagic = 0xFE000000u;
constexpr int32 kLinkTableInitialRows = 1000;
constexpr int32 kLinkTableGrowRows = 40;

// Class ids of the linker's heap objects.
constexpr DpID kLinkNameClass = 2;
constexpr DpID kLinkBlobClass = 6;
constexpr DpID kLinkListClass = 7;

// The first byte of a data space's data behind its header: VIDS call sites
// below it would write into the header.
constexpr int32 kLinkMinDSCallSite = int32(sizeof(struct DataSpace));

inline int16 LinkRowClass(const LinkRow *r) { return int16(r->flags >> 24); }
// Link classes 0 ('QBIN') and 7 ('QBPR') are partners: one lookup key.
inline int16 LinkClassKey(int16 index) { return index == kLinkQBPR ? int16(kLinkQBIN) : index; }

// The Pascal string of a name object; its use count.
ConstPStr LinkNameStr(int32 nameObject);
// The call sites of a row's list (count 0 for none) and the entry at index.
int32 LinkListCount(int32 list);
int32 LinkListAt(int32 list, int32 index);

// Removes a public row: unbinds the externs bound to it (each unpatched and
// put back in its bucket), disposes of the externs it owns, leaves its bucket
// and is disposed.
void LinkRemovePublicRow(int32 row);
// Release of a 'QBSB' and an 'XFun' public (row removed with them).
void LinkReleaseCodePublic(int32 row);
void LinkReleaseXFunPublic(int32 row);

// The class methods (exec/linkpatch.cpp).
void InstPatchMethod(int32 publicRow, int32 externRow, int32 index);
void InstUnPatchMethod(int32 externRow, int32 index);
void SubrPatchMethod(int32 publicRow, int32 externRow, int32 index);
void SubrUnPatchMethod(int32 externRow, int32 index);
void GenHPatchMethod(int32 publicRow, int32 externRow, int32 index);
void GenHUnPatchMethod(int32 externRow, int32 index);
void ExtFuncPatchMethod(int32 publicRow, int32 externRow, int32 index);
void ExtFuncUnPatchMethod(int32 externRow, int32 index);
void VIDSPatchMethod(int32 publicRow, int32 externRow, int32 index);
void VIDSUnPatchMethod(int32 externRow, int32 index);
void LinkNoPatch(int32 publicRow, int32 externRow, int32 index);
void LinkNoUnpatch(int32 externRow, int32 index);
int32 LinkNoLoad(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                 const uint8 *typeBlob, int32 flags);
int32 InstLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                     const uint8 *typeBlob, int32 flags);
int32 SubrLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                     const uint8 *typeBlob, int32 flags);
int32 GenHLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                     const uint8 *typeBlob, int32 flags);
int32 CustCtlLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                        const uint8 *typeBlob, int32 flags);
int32 ExtFuncLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                        const uint8 *typeBlob, int32 flags);
