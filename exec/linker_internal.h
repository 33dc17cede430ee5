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
// The header's delegate data-space word: the one call site inside the header
// that a data-space ('VIDS') reference may name.
constexpr int32 kLinkDSDelegateSite = int32(offsetof(struct DataSpace, delegate));

inline int16 LinkRowClass(const LinkRow *r) { return int16(r->flags >> 24); }
// Short forms for the linker's sources: the row at an index; the row of an
// extern's owner, that owner's object and its class.
inline LinkRow *Row(int32 row) { return LinkRowAt(row); }
inline int32 OwnerRow(int32 ext) { return int32(Row(ext)->object); }
inline uintptr_t OwnerObject(int32 ext) { return Row(OwnerRow(ext))->object; }
inline int16 OwnerClass(int32 ext) { return LinkRowClass(Row(OwnerRow(ext))); }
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
// For link information, which publishes its owner before adding the
// owner's references and binds what waits for the owner last:
// a public of a class of the table made without binding the externs that
// wait for it (LinkResolvePublic binds them). Returns its row; 0 when the
// class is unknown, the public exists or memory fails (nothing changes).
int32 LinkNewPublicRow(uintptr_t object, ConstPStr name, int16 classIndex, FPath path);
// An unbound extern owned by ownerRow at the end of the owner's externs and
// of its bucket: it takes over list (call sites in the link heap) and path,
// and holds a copy of typeBlob (null: none). Returns its row; 0 when the
// class is unknown or memory fails (nothing changes; list and path stay the
// caller's).
int32 LinkNewExternRow(int32 ownerRow, int16 classIndex, ConstPStr name, int32 list, const uint8 *typeBlob,
                       FPath path);
// Binds and patches every extern waiting for the public, and each clone of
// their owners.
void LinkResolvePublic(int32 publicRow);

// Release of a 'QBSB' and an 'XFun' public (row removed with them).
void LinkReleaseCodePublic(int32 row);
void LinkReleaseXFunPublic(int32 row);

// Disposes of a row's path.
void DisposeRowPath(int32 row);
// The slot of bytes at a call site of a data-space owner: at or past the
// end of the header and inside the handle (else a broken invariant); null
// also while the data space's header was repaired at load.
uint8 *DSSlot(UHandle dsh, int32 callSite, int32 bytes);

