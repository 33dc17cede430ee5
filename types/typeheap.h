// The type heap: every type descriptor in use, stored once for the whole
// process and shared by content, the per-VI lists of type IDs that panel
// objects use in place of descriptor addresses, the loading of a VI's stored
// types ('DTHP'), relabelling and garbage collection. Used by the VI loader,
// the data-space builder and panel code, on the user-interface thread only.
#pragma once

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbrsrc.h"
#include "types/typedesc.h"

// A 1-based index into the current type list of the VI that owns a panel
// heap; 0 means no type.
typedef int32 TypeID;

constexpr uint32 kTypeHeapKind = FourCC("DTHP");
constexpr uint32 kPanelHeapKind = FourCC("FPHP");
constexpr int32 kClassInstrTypeRecord = 130;
constexpr int32 kClassTypeDescriptor = 131;

// A VI's entry in the type heap (class kClassInstrTypeRecord).
struct InstrumentTypeRecord {
    beHandleSlot vi;       // the VI record
    be32 typeLists;        // offset of the List of all the VI's type lists, oldest first
    be32 currentList;      // offset of the current type list: entry i names type ID i + 1, 0 when free
};
static_assert(sizeof(InstrumentTypeRecord) == 12 && alignof(InstrumentTypeRecord) == 1);

extern "C" {
// The type heap; null before InitDataTypeMgr.
extern ObjHeap gTypeHeap;

// Makes the type heap with its VI-record list and its sorted descriptor list,
// and interns the void descriptor, which stays for good. Does nothing when
// the heap exists.
// Returns: mgNoErr; mgErrMemFull (nothing made).
MgErr InitDataTypeMgr(void);
// Disposes of the type heap and its index; safe when there is none.
void DisposeDataTypeMgr(void);

// Gives a VI (a handle whose block is a VIRecord) its type record with an
// older and a current, empty type list, and renumbers the cached record
// indices of all VIs.
// Returns: mgNoErr; mgErrMemFull, nothing left behind.
MgErr RegisterVI(UHandle vi);
// Frees the VI's record and all its type lists.
// Returns: mgNoErr; mgErrGeneric when the VI has no record.
MgErr UnregisterVI(UHandle vi);
// Reads the VI's 'DTHP' resource of that id from file and makes its type
// list the VI's current list, each descriptor interned. *existed (may be
// null) tells whether the resource was there.
// Returns: mgNoErr (also when the resource is missing); mgErrBadHeap when the
// image is not a sound object heap; mgErrArg when its root, its type list or
// a descriptor is malformed; mgErrMemFull; mgErrGeneric when the VI has no
// record; the resource manager's errors.
// Side effects: on any failure the VI's types are as they were.
MgErr LoadVIDataTypes(UHandle vi, int32 rsrcID, RsrcFileRefnum file, int32 *existed);
// Stored heaps are kept in their big-endian form, so there is nothing to
// convert: returns mgNoErr.
MgErr StdToHeap(ObjHeap heap);

// A new ID in the VI that owns heap, naming the descriptor of srcID in
// srcHeap's VI (which must be in use), or void when srcID is 0. 0 on failure.
TypeID NewTypeID(ObjHeap heap, ObjHeap srcHeap, TypeID srcID);
// Interns the descriptor and gives it a new ID in the VI that owns heap; 0 on
// failure (a descriptor interned on the way, named by no VI, goes with the
// next collection).
TypeID MakeTypeIDFromPtr(ObjHeap heap, ConstTDPtr td);
// MakeTypeIDFromPtr of built-in descriptor index; 0 for an index outside the
// table.
TypeID MakeTypeIDFromTable(ObjHeap heap, int32 index);
// The interned descriptor of an ID in use. It stays valid until the type heap
// next grows.
ConstTDPtr TDPtrFromID(ObjHeap heap, TypeID id);
// The offset of the descriptor object of an ID, 0 when the ID is outside the
// list (or free); version must be 0.
int32 GetTypeObject(ObjHeap heap, TypeID id, int32 version);
// Frees an ID in use; it is handed out again, highest free ID first.
void DisposeTypeID(ObjHeap heap, TypeID id);
// A new, cleared descriptor object of length bytes (1..32767), not interned;
// 0 when memory is full. The type heap may move.
int32 NewTypeObject(int32 length);
// The offset of the interned descriptor equal to td (pad bytes of labels
// ignored); td itself is never written. 0 when memory is full.
int32 FindOrMakeType(ConstTDPtr td);
// Makes an ID in use name the interned equal of the descriptor object at
// offset (0: no descriptor); an object that did not become the interned one
// is disposed of.
// Returns: mgNoErr; mgErrMemFull.
MgErr ReplaceTypeObject(ObjHeap heap, TypeID id, int32 offset);
// Makes an ID in use name the interned equal of td (null: no descriptor).
// Returns: mgNoErr; mgErrMemFull.
MgErr ChgToSrcFromPtr(ObjHeap heap, TypeID id, ConstTDPtr td);
// Gives an ID in use a descriptor equal to its own with the label name
// (none when name is null or empty).
// Returns: mgNoErr; mgErrMemFull; mgErrArg when the label would make the
// descriptor too long.
MgErr SetTDName(ObjHeap heap, TypeID id, ConstPStr name);
// Builds a relabelled copy of the descriptor object at *offset as a new,
// uninterned object and stores its offset there; the old object is kept.
// Returns: as SetTDName.
MgErr SetTDObjName(int32 *offset, ConstPStr name);
// Frees every descriptor that no type list of any VI names (void excepted).
// While another user holds the heap's scratch words it only prints a debug
// line.
void GarbageCollectTypeHeap(void);

// Internal steps, named for the loader and the data-space builder.
// The offset of the VI's record, 0 (with a debug line) when its cached index
// does not lead to it.
int32 FindInstrTypeRec(UHandle vi);
// Puts the descriptor object into the VI's current type list, reusing the
// highest free ID, and returns the ID in *id.
// Returns: mgNoErr; mgErrGeneric when the VI has no record or no current
// list; mgErrMemFull.
MgErr RegisterTypeID(UHandle vi, int32 offset, TypeID *id);
// The offset of the interned descriptor equal to td; *found tells whether it
// was interned before. 0 when memory is full.
int32 InternTypeDesc(ConstTDPtr td, int32 *found);
// The address of an ID's entry in the current type list of heap's VI, null
// when the VI has no record or the ID is outside 1..count. Valid until the
// type heap next grows.
be32 *TypeIDSlot(ObjHeap heap, TypeID id, int32 version);
}
