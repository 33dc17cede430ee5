// The linker: one table of publics (named objects of a link class that exist
// in memory) and externs (references to a name of a class, with the call
// sites where the referenced object is stored). A public that appears binds
// and patches the externs waiting for it; one that goes unpatches them and
// they wait again; an extern added for a missing name may have its class's
// load method load it. Names are interned in a name heap and hashed without
// regard to ASCII letter case. User-interface thread only. The link classes
// are named in exec/virecbits.h.
#pragma once

#include "exec/virecbits.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "platform/qbpath.h"

constexpr int32 kLinkBuckets = 751;

// Patch method (public row, extern row, call-site index or -1 for all),
// load method (name, caller path, link path, owner class index, type blob,
// flags; non-zero when it may have made the public), unpatch method (extern
// row, call-site index or -1).
typedef void (*LinkPatchProc)(int32 publicRow, int32 externRow, int32 index);
typedef int32 (*LinkLoadProc)(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                              const uint8 *typeBlob, int32 flags);
typedef void (*LinkUnpatchProc)(int32 externRow, int32 index);

// The methods a layer above registers for a class (LinkSetClassMethods).
struct LinkClassMethods {
    LinkPatchProc patch;
    LinkLoadProc load;
    LinkUnpatchProc unpatch;
};

// A row of gPatches (native).
struct LinkClass {
    uint32 code;            // four-character class code
    LinkPatchProc patch;
    LinkLoadProc load;
    LinkUnpatchProc unpatch;
    int32 flags;            // bit 0: a public keeps a list of clone objects
};

// Row flags of gPubExtHeap entries.
constexpr uint32 kLinkRowPublic = 0x80;
constexpr uint32 kLinkRowExtern = 0x40;
constexpr uint32 kLinkRowUnbound = 0x20;
constexpr uint32 kLinkRowError = 0x08;
constexpr uint32 kLinkRowFree = 0xFF000000u;

// A row of the public/extern table (native; words in the table's order).
struct LinkRow {
    uint32 flags;     // class index in bits 24-31, then the bits above
    int32 name;       // name object (offset in gNameHeap)
    uintptr_t object; // public: the object; extern: the owner public's row
    int32 list;       // clone list (public) or call-site list (extern), offset in gLinkHeap; 0 none
    int32 type;       // type blob (offset in gNameHeap), 0 none
    int32 chain;      // public: first bound extern; extern: next extern bound to the same public
    int32 own;        // public: first extern it owns; extern: next extern of the same owner
    int32 bucket;     // next row of the bucket; a bound extern: its public's row
    FPath path;       // public: the object's path (not owned); extern: the reference's path (owned)
};

// The record of a shared-library function (the object of an 'XFun' public,
// held in an AZ handle; native).
struct UnitAccessRec;
struct ExtFuncRec {
    void *function;              // the function's address
    UnitAccessRec *unitAccess;   // its unit-access record, null when reentrant
    void *library;               // the open library (UnloadExternalLib)
};

extern "C" {
// The link classes (kLinkClassCount rows), the table (an AZ handle: row 0
// the header, rows 1 up the entries), the hash buckets (kLinkBuckets row
// indices), the name heap ('NAME') and the link heap ('LKHP').
extern LinkClass *gPatches;
extern UHandle gPubExtHeap;
extern int32 *gBucks;
extern ObjHeap gNameHeap;
extern ObjHeap gLinkHeap;
// The pseudo-path "<vilib>".
extern FPath gVILibPseudoPath;

// The permanent allocations of gBucks and gPatches, zeroed (called once by
// AppAZPermAlloc at the memory manager's set-up; again does nothing).
// Returns: mgNoErr; mgErrMemFull.
MgErr LinkerPermAlloc(void);
// Registers the methods of the link classes (kLinkClassCount rows, in class
// order; the table must live as long as the process), which the next
// InitLinker takes; a null member, or a null table, keeps the linker's method
// that does nothing.
void LinkSetClassMethods(const LinkClassMethods *methods);
// Builds the class table, the public/extern table, the name and link heaps
// and gVILibPseudoPath; a later call keeps them. Returns arg (gPubExtHeap
// stays null when memory fails).
intptr_t InitLinker(intptr_t arg);
// The row of index (null outside the table). Rows move when the table grows.
LinkRow *LinkRowAt(int32 row);

int16 Hash(ConstPStr name);
// The class index of a code: 0..7, 8 for 'NONE', -1 when unknown.
int16 FindClassIdx(uint32 code);
// Finds the interned name, creating it (use count 0) when absent.
// Returns: the hash; *nameObject 0 when the name heap cannot grow.
int16 FindName(ConstPStr name, int32 *nameObject);
int32 FindPublic(int16 hash, int16 classIndex, int32 nameObject);
// Whether a public of that name and class exists (*row gets it; may be null).
bool PublicPresent(ConstPStr name, uint32 classCode, int32 *row);
void PurgeName(int32 nameObject);

// Returns: 0 added; 1 already present (nothing changes); mgErrMemFull when
// the table or the name heap cannot grow (nothing changes); mgErrArg for an
// unknown class (a broken invariant).
int32 AddPublic(uintptr_t object, ConstPStr name, const uint8 *typeBlob, uint32 classCode, FPath path);
// Removes a public that must exist. Returns its row as it was.
int32 RemPublic(ConstPStr name, uint32 classCode);
// RemPublic of the public row that PublicPresent has just found, without
// finding it again. Returns row.
int32 RemPublicRow(int32 row);
// Returns: 1 patched; 0 waiting (or no owner public); mgErrMemFull when the
// table, a name or a list cannot grow (nothing added).
int32 AddExtern(uintptr_t ownerObject, int32 callSite, ConstPStr ownerName, uint32 ownerClass,
                ConstPStr name, const uint8 *typeBlob, uint32 classCode, FPath callerPath,
                FPath linkPath);
// Returns: 1 removed; 0 kept (call sites remain) or not found.
int32 RemExtern(uintptr_t ownerObject, int32 callSite, ConstPStr ownerName, uint32 ownerClass,
                ConstPStr name, uint32 classCode);
// Whether an extern owned by the row is unbound or has a link error.
bool CheckLinkErrs(int32 row);
bool GetReferencedName(ConstPStr ownerName, uint32 ownerClass, int32 callSite, uint32 classCode,
                       PStr name);
// The id of a panel-object class, built in or loaded as external code.
bool GetDefProcID(ConstPStr className, uint32 linkClass, intptr_t *id);
// Returns: mgNoErr; mgErrMemFull; the path copy's error.
MgErr BuildPathForLinker(FPath linkPath, FPath callerPath, ConstPStr name, FPath *path);

// The call relation between two VIs, keeping the test set in order.
// LinkVIs returns mgErrMemFull when a list cannot grow (nothing changes).
MgErr LinkVIs(UHandle caller, UHandle subVI, int32 isProxy);
void UnlinkVIs(UHandle caller, UHandle subVI, int32 isProxy);
void UnlinkSubVI(UHandle subVI, UHandle caller, int32 isProxy, int32 keep);
// Links and type-checks a subVI reference; marks the caller bad when the
// types differ, the subVI is bad or busy, or the call is recursive.
void LinkSubVIToCaller(UHandle subVI, UHandle caller, const uint8 *expectedType, int32 isProxy);
// Whether a VI other than vi that calls it is in memory (or the clipboard
// VI calls it). A reference refused as recursive is no call.
bool HasCallersOnTestSet(UHandle vi);
}
