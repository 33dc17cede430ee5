// The data manager: carries the values held in a VI's data space over to
// panel objects that were copied or whose type changed. The Realloc methods
// of the panel classes (slot 73) record small programs of steps, data
// recipes, one list per (object, purpose); the outermost list is run by the
// recipe interpreter here. A transaction table, filled by the Copy methods,
// tells each new object which object it was copied from. Used by the copy
// of a selection into the clipboard VI, a numeric's format and unit
// changes, and the Realloc methods. User-interface thread only: the state
// is static and unlocked.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

// One step of a recipe. Operands that carry a descriptor, a handle, a heap
// or an address are pointer-sized; the unit steps (16, 17) also carry their
// offset and factor.
struct DataRecipeStep {
    int32 opcode;
    intptr_t a;
    intptr_t b;
    intptr_t c;
    float64 offset;
    float64 factor;
};

// The opcodes of recipe steps.
enum DataRecipeOp : int32 {
    kRecipeNop = 0,
    kRecipeDebug = 1,          // a: printf format, printed with a and c
    kRecipeSrcFromDS = 2,      // s = data of DS handle a + b
    kRecipeCopy = 3,           // CopyData(TD a, s, d)
    kRecipeCall = 4,           // run the list of key a (a list handle once recorded)
    kRecipeAdvance = 5,        // s += a, d += b
    kRecipeCopyHandleBytes = 6,  // c bytes from (handle at s) + a to (handle at d) + b
    kRecipeCopyDims = 7,       // array TD a of b dimensions copied into one of c
    kRecipeResize = 8,         // ArrayResize(elt TD b, a dims) of the array at d like the one at s
    kRecipeLoopStart = 9,      // a dims, b source elt TD, c destination elt TD
    kRecipeLoopEnd = 10,
    kRecipeConvert = 11,       // CopyDataConvert(TD a, TD b, s, d)
    kRecipeReparse = 12,       // heap a, numeric b: value read back from its text
    kRecipeEnd = 13,
    kRecipeDefault = 14,       // InflateDefData(TD a, d)
    kRecipeBothFromDS = 15,    // s = data of a + b, d = data of a + c
    kRecipeFromBase = 16,      // s converted in place from base units (code a)
    kRecipeToBase = 17,        // d = (s + offset) * factor as code a
    kRecipeDstFromDS = 18,     // d = data of DS handle a + b
    kRecipeNoSource = 19,      // s = null
    kRecipeAdvanceDst = 20,    // d += a
    kRecipeGrowHandle = 21,    // the handle at d grown to a bytes, cleared
    kRecipeAbsolute = 22,      // s = a, d = b
    kRecipeInvalid = 23,
    kRecipeStoreI32 = 24,      // the int32 a stored at d
    kRecipeScaleRange = 25,    // heap a, scale b: the range from s to d, labels laid out
    kRecipeThumbValue = 26,    // heap a, thumb b, position c: the value at d
    kRecipeMarker = 27,        // nothing (marks a graph's list)
    kRecipeNewHandle = 28,     // a cleared DS handle of a bytes at d when none
};

// The purposes added to an object's offset to make a list key.
constexpr int32 kRecipeKeyPrivate = 0;
constexpr int32 kRecipeKeyOperate = 1;
constexpr int32 kRecipeKeyDefault = 2;
constexpr int32 kRecipeKeyParts = 3;

// StartDataRecipe kinds.
constexpr int32 kRecipeOpen = 0;
constexpr int32 kRecipeEmpty = 1;
constexpr int32 kRecipeCopyTD = 2;
constexpr int32 kRecipeDefaultTD = 3;

// Flags of transaction entries, as GetTransactInfo reports them.
constexpr int32 kTransactCopied = 0x4;
constexpr int32 kTransactDefaultIsOperate = 0x10;
constexpr int32 kTransactNone = 0x2;

extern "C" {
// The whole two-phase run for the controller above object: climbs to the
// first data controller or panel root, sends it oRealloc with flag 1 (its
// methods record and run their lists), then frees every list.
// Returns: 0; 2 when memory ran short while recording (nothing then runs);
// the error of a failing step (values written before it stay). A call while
// a run is under way fails an internal check and returns mgErrArg.
MgErr InvokeDataManager(ObjHeap heap, int32 object);
// InvokeDataManager on the VI's panel root, unless the VI's load flags
// carry kVILoadNoDataPreserve; then the VI's transaction table is freed.
// Returns: as InvokeDataManager; 0 for a VI without a panel.
MgErr PreserveData(UHandle vi);
// The interpreter: runs the list from first with the source and destination
// registers s and d (either may be null).
// Returns: 0 at step 13 (or when a loop over no elements ends the list);
// the first error of a step; mgErrArg after an internal check for a
// missing register, an unknown opcode or a loop that does not end the list.
MgErr RunDataRecipe(const DataRecipeStep *first, UPtr s, UPtr d);
// Opens a new list under key (kind 0), or records an empty list (1), a copy
// of td (2) or td's default (3) and closes it. Nothing while the data
// manager's error is set; a failing allocation sets it to 2.
void StartDataRecipe(int32 key, int32 kind, ConstTDPtr td);
// StartDataRecipe kind 0, and the list becomes the outermost one, run when
// it is closed (an internal check: no other is pending).
void StartOuterDataRecipe(int32 key, int32 kind, ConstTDPtr td);
// Appends a step to the open list. Opcode 5 with a 0 is kept as 20 with b;
// opcode 4 takes a key and keeps the last list of that key (a debug line
// for every extra match; none: an internal check and the step is 0).
// Opcode 13 closes the list and runs the outermost list when it was that
// one; its result becomes the data manager's error.
void AddDataRecipeStep(int32 opcode, intptr_t a, intptr_t b, intptr_t c);
// Appends a unit step (16 or 17; another opcode fails an internal check).
void AddDataRecipeUnitStep(int32 opcode, intptr_t code, float64 offset, float64 factor);
// Records that object of heap was copied from srcObject of srcHeap (flags 4,
// or 0x14 when the copy takes the source's default as its operate value).
// Nothing is recorded unless the heap's VI is idle (run state 0 or 1).
// Returns: 0; 2 when the table cannot be made or grow (a table that cannot
// grow is freed and the data manager's error set).
MgErr TransactInfo(ObjHeap heap, int32 object, ObjHeap srcHeap, int32 srcObject, int32 flags);
// The first entry for (heap, object): its source heap and object and its
// flags (bit 31 cleared); *second is always 0. Returns 1 with an entry;
// without, 0 with every output cleared and *flags 2.
int32 GetTransactInfo(ObjHeap heap, int32 object, ObjHeap *srcHeap, int32 *srcObject, int32 *second,
                      int32 *flags);
// Nothing: entries that would need rewriting are never recorded.
void FixUpTransactInfo(ObjHeap heap, int32 object);
// Frees the transaction table when it belongs to vi.
void DisposeTransactInfo(UHandle vi);
// Sets the data manager's error (the Realloc methods' recording failures).
void SetDataManagerError(MgErr err);
}

// Registers PreserveData and TransactInfo over the type layer's hooks.
void ObjInstallDataManager(void);

// For tests: the number of entries of the transaction table (0 without
// one) and the lists recorded so far under key in the run under way.
int32 DataManagerTransactCount(void);
