// VI data spaces seen from the type layer: building a data space from its
// data-space type and the flattened defaults, rebuilding the defaults from a
// live data space, data-space offsets of panel objects as addresses, the
// newest value of a chart plot, and the handle count of external-code calls.
// Used by the VI loader, reentrant clones and the panel classes.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

// The derived layout of the data-space header, which the engine registers
// at start-up: the first element of every data-space type is a fixed block
// of exactly headerSize bytes, holding the header. Until it registers,
// headerSize is 0 and every data-space type is refused.
struct DSLayout {
    int32 headerSize;      // bytes of the data-space header
    int32 sizeWordOffset;  // the header's int32 data size
    int32 typeMapOffset;   // the header's native UHandle of the data-space type
    // The header's int32 count of front-panel data items and int32 offset of
    // their table; a header block kept in the defaults stores these two
    // words (big-endian, in this order) and nothing else. 0: not registered.
    int32 dcoCountOffset = 0;
    int32 dcoTableOffsetOffset = 0;
    // The header's own queue element's native pointer to its data space,
    // which tells whether the block has moved since it was initialised, and
    // the two int32 words that compiled code keeps about the block's
    // address, cleared when it moves. 0: not registered.
    int32 ownQEDataSpaceOffset = 0;
    int32 codeAddressWordsOffset = 0;
};

// What these routines need of the engine and the panel layers above: the VI
// record's data-space type and data space, the data space a panel heap
// shows, and the panel objects' owner and data-pointer method. The engine
// registers its own at start-up; until then the routines answer none.
#define QB_DS_HOST(X)                                                                       \
    /* The VI's data-space type (a DS handle of a cluster descriptor); null when none. */  \
    X(UHandle, viDSType, (UHandle vi))                                                      \
    /* The VI's own data space; null when none. */                                         \
    X(UHandle, viDataSpace, (UHandle vi))                                                   \
    /* The data space of the VI that owns a panel heap; null when none. */                 \
    X(UHandle, heapToDS, (UHandle heap))                                                    \
    /* The offset of the object that owns object in heap; 0 when none. */                  \
    X(int32, objOwner, (ObjHeap heap, int32 object))                                        \
    /* The object's data-pointer method: the address of the value of part */               \
    /* (which: 0 operate, 1 default, 2 operate with a private fall-back), or, */           \
    /* with an out slot, the data space stored there and the value's offset */             \
    /* returned as an address-sized number; null for no data. */                           \
    X(UPtr, oDataPtr, (ObjHeap heap, int32 object, int32 part, int32 which, UHandle *outDS))

QB_HOOK_STRUCT(DSHost, QB_DS_HOST);

// The chart history record of a chart's private data entry.
struct ChartHistory {
    int32 total;       // values ever written
    int32 valid;       // values the buffer holds
    int32 writeIndex;  // next row written
    uint32 buffer;     // slot of the DS handle of the buffer array (capacity = first dimension)
};

// gDSLayout, the layout in force (read it, never write it directly);
// DSSetLayout registers a layout and returns the one in force before, so
// that a caller (a test) can put it back with another DSSetLayout. Called at
// start-up, before other threads run.
extern DSLayout gDSLayout;
DSLayout DSSetLayout(const DSLayout &layout);

// gDSHost, the procedures in force (read them, never write them directly);
// DSSetHost registers the non-null members of host over them and returns the
// table in force before, for DSRestoreHost; DSDefaultHost, the type layer's
// own defaults. Called at start-up, before other threads run.
QB_HOOK_DECLARE_NAMED(DSHost, DSSetHost, DSRestoreHost, DSDefaultHost);

extern "C" {

// Builds a data space for the VI from its data-space type and the flattened
// defaults (an AZ handle; null holds no bytes): a cleared block of the
// type's DataSize, every element flagged tdDefaultInDFDSFlag read from the
// defaults in data-space order (unflagged clusters looked into), every other
// element that holds handles given its default. Sets tdNoShrinkMask on the
// type exactly when every handle-holding element outside flagged elements
// is flagged tdDefaultInDFDSFlag or tdNoShrinkMask. Header words: the data
// size (the end of the last element) and the type handle. A flagged header
// block stores exactly two big-endian int32 in the defaults, the DCO count
// and the DCO table's offset, which go to the layout's dcoCountOffset and
// dcoTableOffsetOffset words (unchecked here: the loader checks the table).
// Returns: the new DS handle; null when the VI has no type, the type is not
// a well-formed cluster (TDCheckDSType: it may pass the size of other
// descriptors) whose first element is the header block, its data size
// reaches 2^30 bytes, memory is full, a flagged element's default cannot
// be read (too few bytes, malformed), or the header block is flagged while
// the layout registers no DCO words; nothing is then left allocated.
UHandle BuildVIDataSpace(UHandle vi, UHandle defaults, int32 options);
// BuildVIDataSpace with the data-space type given as its DS handle.
UHandle BuildDataSpaceFromType(UHandle dsType, UHandle defaults, int32 options);
// Flattens the values of the flagged elements of the VI's data space, in
// the order BuildVIDataSpace reads them (a flagged header block: its DCO
// count and table offset words), so that a data space built from them, a
// clone's, has the same DCO table.
// Returns: a new AZ handle (empty when nothing is flagged); null when the VI
// has no data space or type, memory is full, or the header block is flagged
// while the layout registers no DCO words.
UHandle BuildDefaults(UHandle vi);
// BuildDefaults of a data space whose type is in its header.
UHandle BuildDefaultsFromDS(UHandle dsh);
// The address of a data-space offset in the data space of the VI that owns
// the panel heap; null for offset 0, no data space, or an offset outside it.
// Valid until the data space is next resized.
UPtr PrivateDataPtr(UHandle heap, int32 offset);
// PrivateDataPtr of length bytes: null also when they do not all lie inside
// the data space (offsets and lengths come from files).
UPtr PrivateDataSpan(UHandle heap, int32 offset, int32 length);
// The address of the newest value of plot in the chart object's history
// (value: the chart's value, or null to ask the chart's owner); null when
// the object is no chart, has no history, or the plot is outside a 2-D
// buffer's rows.
UPtr GraphDigDispDataPtr(ObjHeap heap, int32 chart, UPtr value, int32 plot);
// The history part of GraphDigDispDataPtr: td is the chart's data type,
// value the chart's value. One-dimensional buffers give the newest row, two
// dimensional ones element [newest row][plot]; a cluster element gives its
// element plot (clamped into range, with a debug line).
// Returns: the address; null when the history has no buffer, the buffer has
// no rows or more than two dimensions, or plot is outside a 2-D row.
UPtr ChartNewestValuePtr(ConstTDPtr td, const ChartHistory *history, UPtr value, int32 plot);
// The address of element index of the cluster at data (elements laid out
// with AlignDatum); *td, the cluster's descriptor, becomes the element's.
// Returns null, *td unchanged, for an index outside the cluster.
UPtr IndexClustPtr(ConstTDPtr *td, UPtr data, int32 index);
// Counts the DS handles a value of type td owns into *count (value null: an
// empty value). Returns 1 when the count depends on the data, else 0.
int32 CountDSHandles(ConstTDPtr td, const void *value, int32 *count);
int32 CountDSHandles_Old(UHandle tdh, int32 tdOffset, const void *value, int32 *count);
}
