// Front-panel values between compiled code and the panel: the table of a
// data space's front-panel data items (DCOs), the transfers compiled code
// makes through each item's transfer record (exec/dcotransfer.h), the update
// queue that carries display work to the user-interface thread (user event
// 12), the panel's side of those transfers, protected strip-chart
// histories, and the property-node transfer. What needs the panel layers
// above (showing a value, the Boolean the mouse holds, invalidating an
// object, property access) goes through TransferServices.
//
// DCO numbers: DCO n is row n of the data space's table and, on the panel,
// the controller at position n (from 0) of the panel root's element list.
#pragma once

#include "exec/dcotransfer.h"
#include "exec/execrecords.h"
#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "types/typedesc.h"

// One row of the DCO table (the header's dcoTableOffset, nDCOs rows); the
// words after these belong to compiled code.
struct DCORow {
    int32 number;          // equal to the row's index
    int32 transferOffset;  // of the item's transfer record, from the header
    int32 typeOffset;      // of the item's type descriptor in the type map
    int32 dataLength;      // DataSize of that type
    int32 flat;            // 1: no handles, copied bytewise; 0: by the code's DCO copy
    int32 valueOffset;     // of the operand (slot 0), from the header
    int32 codeWords[3];
};
static_assert(sizeof(DCORow) == 36);

// Transfer kinds.
constexpr int32 kDCOToDisplay = 0;          // the diagram wrote an indicator
constexpr int32 kDCOToDiagram = 1;          // the user changed a control
constexpr int32 kDCOUnconditional = 2;
constexpr int32 kDCOToDisplayIfShown = 3;   // 0 without the panel-update word, 2 with it

// Update-queue operations.
constexpr int32 kUQNoop = 0;
constexpr int32 kUQRefresh = 2;        // refresh the DCO's display from its transfer slot
constexpr int32 kUQRequeueClump = 3;   // put the clump back on its run queue

// One entry of an update queue's list.
struct UpdateQueueEntry {
    UHandle dsh;
    int32 dco;
    int32 clump;
    int32 op;
};

// The user event that drains an update queue: {data-space handle, VI}.
constexpr int32 kUEvtUpdateQueueDrain = 12;

// A protected strip-chart history (threaded applications): beside the
// chart's own history record, the points the diagram wrote that the
// user-interface thread has not yet moved into the chart. In the data space
// right after the chart's history record; native.
struct ProtectedStripChartRec {
    uint32 mutexID;         // id of its mutex (as a transfer record's opRights); 0 none
    int32 total;            // the transfer history: values written since the last move
    int32 valid;
    int32 writeIndex;
    uint32 buffer;          // DS handle slot of the transfer buffer (the chart buffer's size)
    int32 elementSize;      // words given at creation
    int32 elementOffset;
    int32 capacity;         // the chart buffer's capacity when made
};
static_assert(sizeof(ProtectedStripChartRec) == 32);

// Words of a front-panel data controller that the panel's side reads (the
// panel-object layer checks them against its record).
constexpr int32 kDCOTypeIDAt = 12;        // int32 type ID of the control's data
constexpr int32 kFPDCODataOffsetAt = 24;  // int32 data-space offset of its area

// What the transfers need of the panel layers above. Defaults answer as a
// panel layer that draws nothing: a value shown is taken, no Boolean is
// held, properties do not exist.
#define QB_TRANSFER_SERVICES(X)                                                               \
    /* Shows newValue (oldValue may be null) in the controller's control. */                 \
    /* Returns mgNoErr when the display took it. */                                          \
    X(MgErr, updateDCODisplay, (ObjHeap panel, int32 dco, const void *oldValue, const void *newValue)) \
    /* 1 when the mouse is tracking that Boolean (any thread). */                             \
    X(int32, isBoolTracking, (ObjHeap panel, int32 object))                                   \
    /* Invalidates the controller's control so that it draws again. */                       \
    X(void, invalObject, (ObjHeap panel, int32 dco))                                          \
    /* For a probe's panel: clears and invalidates the part flag 0x80 of */                   \
    /* the control's frame. */                                                                \
    X(void, clearProbeFrame, (ObjHeap panel, int32 dco))                                      \
    /* One property access of a panel object at run time; returns mgNoErr or */              \
    /* its error. Default: the error for a property that does not exist. */                  \
    X(MgErr, doDDOAttrCall, (ObjHeap panel, int32 object, UHandle typeMap, int32 typeOffset,  \
                             int32 write, int32 last, int32 attribute, void *data))           \
    /* Whether the calling thread is the user-interface thread. Default: */                  \
    /* the thread that started the engine. */                                                 \
    X(int32, onUIThread, (void))

QB_HOOK_STRUCT(TransferServices, QB_TRANSFER_SERVICES);
QB_HOOK_DECLARE(TransferServices, Transfer);

extern "C" {

// ---- The DCO table ----

// Row dco of the data space's table. A number outside the table or a row
// whose number differs fails an assertion and gives null.
const DCORow *DCOTableRow(const DataSpace *ds, int32 dco);
// Checks the table a loaded data space brings (count, offset, every row)
// against the data space and its type map: the table and each transfer
// record at a multiple of 4, each record, value and its five slots inside
// the data, each type offset naming a well-formed descriptor of the row's
// data length, a flat row's type holding no handles.
// Returns: mgNoErr (also for no table); mgErrArg for a bad table.
MgErr CheckDCOTable(UHandle dsh);
// The controller of DCO dco on the panel (the root's element n); 0 when the
// panel has no such element.
int32 DCOObject(ObjHeap panel, int32 dco);
// The DCO number of a controller of the panel; -1 when it is none.
int32 DCONumber(ObjHeap panel, int32 object);

// ---- Transfers compiled code makes ----

// Writes value (length bytes, or a typed value when flat is 0) toward the
// display (kinds above); sets the transfer flags, and queues or draws the
// display refresh. Returns: mgNoErr, or the copy's error.
int32 WriteDCOTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *operand, const void *value,
                           int32 length, int32 flat, int32 kind);
// Reads the control's value into destination when the kind and flags say
// it has one to give. Returns: mgNoErr, or the copy's error.
int32 ReadDCOTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *operand, void *destination,
                          int32 length, int32 flat, int32 kind);
// A latching Boolean whose value the diagram has read: puts the previous
// value back (bit 0 of bits the new value, bit 1 the previous), unless the
// user still holds it (tracking non-zero and the mouse on object).
int32 LatchedBoolTxDataHasBeenRead(DataSpace *ds, int32 dco, DCOTransferRec *rec, uint8 *values, int32 length,
                                   int32 object, int32 position, int32 bits, int32 tracking);
// The flattened-data transfers (see their definitions).
int32 WriteFlatTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *operand, void *destination,
                            const void *value, int32 length);
int32 WriteFlatHandleTransferData(DataSpace *ds, int32 dco, DCOTransferRec *rec, void *operand,
                                  UHandle *destination, UHandle value);
int32 ReadFlatTransferData(DCOTransferRec *rec, const void *source, void *destination, int32 length);
int32 ReadFlatHandleTransferData(DCOTransferRec *rec, UHandle source, UHandle *destination);

// ---- The update queue ----

// Queues op for the DCO (op 2) or the clump (op 3) of the data space and
// posts one user event 12 per batch, naming the VI's own data space (the
// queue's owner, also for a clone's entries). A refresh of the same DCO of
// the same data space already waiting is not queued again. Unthreaded (no
// queue) only op 3 does anything: the clump goes back on its run queue at
// once.
// Returns: mgNoErr; mgErrMemFull when the queue's list is missing or full.
MgErr QueueUpdate(DataSpace *ds, int32 dco, int32 clump, int32 op);
// Drains the queue of the VI's data space dsh (its own or a clone's) on the
// user-interface thread; fromEvent 1 from user event 12.
void ProcessUpdateQueue(UHandle dsh, UHandle vi, int32 fromEvent);
// Op 2: the transfer slot becomes the operand and the panel shows it.
void RefreshDCOFromTransfer(DataSpace *ds, int32 dco, UHandle panel);

// ---- The panel's side ----

// The descriptor of a type ID of the VI that owns the panel; null for an ID
// the VI does not use (a stored object may name any number).
ConstTDPtr PanelTypeTD(ObjHeap panel, int32 typeID);

// FPDCOOpValueUpdate of every controller of the panel.
void FPHeapOpValueUpdate(UHandle panel);
// The byte offset, in the data space the panel shows, of the controller's
// operand: AlignDatum(td, entry offset + head), td the control's type when
// null. Threaded, a transfer slot not yet shown is read into the operand
// first and the control invalidated. Returns 0 when the controller has no
// entry or no type.
int32 FPDCOOpValueUpdate(ObjHeap panel, int32 object, ConstTDPtr td);
// The user changed the controller's value (VIs of kinds other than 0):
// CoreFPDCOOpValueChange of its DCO in the data space the panel shows.
void FPDCOOpValueChange(ObjHeap panel, int32 object);
// Threaded: WriteDCOTransferData of the operand toward the diagram (kind
// 1); unthreaded: transfer flag 0x2 set.
void CoreFPDCOOpValueChange(DataSpace *ds, int32 dco);
// The refresh flags (0x10, 0x20) of one DCO of a threaded dsh, under the
// record's mutex, from the panel showing it: the root's flag 0x1000000 or
// the VI's flag 0x8000 give 0x20, a hidden controller (0x8) 0x10, anything
// else (no panel, a panel showing another data space) neither.
void FPDCOFixDSDisplayFlags(UHandle dsh, UHandle panel, int32 dco);
// The same for every DCO of dsh.
void FPDSFixDisplayFlags(UHandle dsh, UHandle panel);
// The same for one controller of the panel's shown data space.
void AdjustDSDisplayFlags(ObjHeap panel, int32 object);
// Shrinks slot 2 of every non-flat DCO, its type's tdNoShrinkMask ignored
// (ForceShrinkData; the type map is not written); a slot that gave memory
// back sets the DCO's transfer flag 0x2.
void RecoverExtraData(DataSpace *ds);
// Marks every DCO whose controller is both a control and an indicator
// target (controller flags 0x10001) as changed for the diagram.
void MarkControlIndicatorsChanged(UHandle vi);

// ---- Strip charts ----

// offset: the data-space offset of the chart's history record; the
// protected record follows it. elementSize and elementOffset describe the
// history buffer's elements. Both records must lie inside the data space
// behind its header (mgErrArg otherwise, nothing touched).
// Threaded, create: the record's mutex and a transfer buffer shaped as the
// chart's (a record already made is kept); create 0: both freed. Unthreaded:
// the record is cleared. Returns: mgNoErr; mgErrArg; mgErrMemFull (no record
// made).
MgErr InitDisposeProtectedStripChartRec(int32 offset, DataSpace *ds, int32 elementSize, int32 elementOffset,
                                        int32 create);
// Appends count values (1-D) or the rows of a 2-D array handle (options as
// SpectroAccum's) to the chart: threaded, to the transfer history under the
// record's mutex (its ring made after the chart's buffer when it has none
// that fits); unthreaded, to the chart's history. No points: nothing.
// Returns: mgNoErr; mgErrArg for records or buffers that do not fit;
// mgErrMemFull; the accumulator's error.
MgErr WriteVectStripChartHistoryData(int32 elementSize, int32 elementOffset, int32 offset, int32 unused,
                                     const void *data, int32 count, DataSpace *ds);
MgErr Write2DStripChartHistoryData(int32 elementSize, int32 elementOffset, int32 offset, int32 unused,
                                   UHandle data, const void *options, DataSpace *ds);
// Moves the points the diagram handed over into the chart object's history
// on the user-interface thread (threaded data spaces): at most the chart's
// capacity of the newest ones, the rest counted in its total. The ring is
// taken out under the record's mutex and replaced by an empty one (of the
// chart's capacity), the transfer counts then 0; the chart is written after
// the mutex is released. Nothing off that thread or for a record or buffer
// that does not fit.
void GetTransferHistory(ObjHeap panel, int32 chart);

// ---- Property nodes ----

// The arguments block of AttributeNodeTransfer: two words, the panel heap,
// the object, the type map, the type offset less 6, the data pointer, the
// count and count attribute codes (negative: write).
struct AttrNodeArgs {
    intptr_t words[2];
    UHandle panel;
    intptr_t object;
    UHandle typeMap;
    intptr_t typeOffset;
    void *data;
    intptr_t count;
    int32 codes[1];
};
// Returns: 1 (go on in place).
int32 AttributeNodeTransfer(AttrNodeArgs *args, QE *qe);
}
