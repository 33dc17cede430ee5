// VI records and the set of VIs in memory: making VIs that do not come from
// files, the data-space headers of their data spaces, disposing of and
// closing VIs, the test set (every VI after its subVIs), purging and the
// keep list, the clipboard VI and the exit clean-up. Also the disposal of
// panel heaps and the allocation of update queues. User-interface thread
// only, except where a routine says otherwise.
#pragma once

#include "exec/execrecords.h"
#include "exec/viaccess.h"
#include "platform/qbpath.h"

// Window titles of the VI kinds (item = kind; kind 0 has none), and the
// standard icons.
constexpr int32 kVIKindTitlesID = 301;
constexpr int32 kClipboardVIIconID = 5468;
constexpr int32 kNewVIIconID = 5500;
constexpr int32 kDefaultVIIconID = 5501;

// The user event that asks the user-interface thread to purge the test set.
constexpr int32 kUEvtPurgeTestSet = 0;

// Update queue of a VI's own data space (shared by its clones): the
// front-panel work drained on the user-interface thread. Native record in a
// DS pointer block.
struct UpdateQueue {
    uint32 magic;      // kMagicUDQU
    int32 posted;      // a user event 12 is pending
    ThMutex rights;    // "heapUpdateQueue"; null when unthreaded
    UHandle list;      // GenericList of 16-byte entries {data space, DCO, clump, op}
};
constexpr uint32 kMagicUDQU = 0x55445155u;  // 'UDQU'

// The datalog record of a standard VI (28 big-endian bytes, the image of a VI
// file's 'DLDR' resource).
struct VIDatalogRecord {
    beHandleSlot logPath;      // FPath of the log file; the not-a-path value when unbound
    be32 recordCount;
    beHandleSlot recordType;   // AZ handle of the record's type descriptor
    beHandleSlot dataBuffer;   // AZ handle
    ube32 refnum;              // file refnum of the open log file; 0 when closed
    be32 word20;
    beHandleSlot controlMap;   // AZ handle
};
static_assert(sizeof(VIDatalogRecord) == 28 && alignof(VIDatalogRecord) == 1);

// The datalog-retrieval record of a standard VI (32 bytes, run time only,
// kept in the record's stored form like the VI record that holds it).
struct VIRetrieveRecord {
    ube32 textID;              // registry id of the record-number display's text record
    be32 current;              // the record shown
    be32 word8;
    beHandleSlot deleteMarks;  // AZ handle, one byte per record
    be32 word16;
    ube32 shownSeconds;        // time stamp of the record shown: seconds since 1904,
    ube32 shownMillis;         // and milliseconds; 0 seconds: no record shown
    be32 edited;               // the typed record number changed since the record shown
};
static_assert(sizeof(VIRetrieveRecord) == 32 && alignof(VIRetrieveRecord) == 1);

extern "C" {
// The head of the test set (the VI records in memory, each after its
// subVIs), null when empty; the clipboard VI, never on the test set.
extern UHandle gTestSet;
extern UHandle gClipVI;

// A new VI of kind (0..9) named name (a Pascal string; null for none);
// iconFlag -1 gives it no icon.
// Returns: the VI record handle; null on any failure, with nothing left
// made ("NewVICore Failed" in debug output).
// Side effects: publishes the panel heap and the record with the linker;
// every kind but 0, 1, 3 and 5 joins the test set; registers the VI with
// the type heap.
UHandle NewVICore(int32 kind, ConstPStr name, int32 iconFlag);
// A new dialog VI's panel heap; null on failure.
UHandle NewQBDialog(void);
// Gives a VI without a stored data space the default type map (a cluster of
// one fixed block of the header's size) and data space.
// Returns: mgNoErr; mgErrMemFull (the VI then has neither).
MgErr NewDefaultDSandTM(UHandle vi);
// A cleared DS handle of the type map's data size with its default data,
// header size word and type-map word set.
// Returns: mgNoErr; mgErrMemFull; mgErrArg for a missing type map or one
// whose data is smaller than the header (*dsh null on every error).
MgErr NewDefaultDS(UHandle typeMap, UHandle *dsh);
// Fills the header of a data space whose owner word names its VI (the
// VI's own data space or a clone of it). Returns dsh.
// Side effects: a threaded application gives the own data space an update
// queue; entry queues that cannot be made mark the VI not executable.
UHandle InitDataSpace(UHandle dsh);
// Drops the events naming the data space, waits until no context runs it,
// sends it the dispose message, unlinks a clone, releases its data and
// frees it. With unpublish, removes its 'VIDS' public (kinds 2, 4, 6, 7, 8).
void DisposeDataSpace(UHandle dsh, int32 unpublish);
// Frees a VI record and everything it owns, in the fixed order.
void DisposeInstrument(UHandle vi, int32 unpublish);
// Closes a VI: leaves retrieve mode, closes its panel window, aborts a
// top-level run (force, or a name not kept), then disposes of a purgeable VI
// or marks it closed. Returns 0.
int32 CloseInstrument(UHandle vi, int32 unused1, int32 unused2, int32 force);

// The test set.
void TestSetInsert(UHandle vi);
// Returns: 1 when vi was removed, 0 when it was not in the list.
int32 TestSetRemove(UHandle vi);
bool OnTestSet(UHandle vi);
// The VIs in memory: the test set in order, then the clipboard VI.
int32 VIsInMemoryCount(void);
UHandle VIInMemoryAt(int32 index);
// The VI in memory after vi, in the same order (the first for null); null
// after the last. A walk with it is linear, where VIInMemoryAt walks the
// test set from its head each time.
UHandle VINextInMemory(UHandle vi);
// Whether the header ds is the VI's own data space or one of its clones.
bool IsVIDSP(UHandle vi, const DataSpace *ds);
// The first VI of the test set whose name equals name byte for byte; null
// when there is none (or for a null name).
UHandle FindVIByName(ConstPStr name);
// Whether vi is named name or, through its callers lists, is called from a
// VI of that name (a VI met twice is walked once).
bool CallerVI(UHandle vi, ConstPStr name);

// Purging and the keep list.
bool IsPurgeable(UHandle vi);
void PurgeTestSet(int32 unused);
// Posts user event 0, served by PurgeTestSet.
void PostPurgeTSEvt(void);
// Closes and purges every VI, callers before subVIs.
// Returns: 0 when the test set is empty; 1 when closing a VI failed.
int32 CleanUpTestSet(int32 unused);
// Returns: mgNoErr; mgErrMemFull when the keep list cannot be made or grow.
MgErr SetPurgeability(ConstPStr name, int32 purgeable);
// Returns: 0 when name is on the keep list, else 1.
int32 GetPurgeability(ConstPStr name);

// The clipboard VI: made at start-up (a failure is a broken invariant),
// closed at exit.
void InitSpecialVIs(void);
void DisposeSpecialVIs(void);

// The icon family of that id from the application resource file; 0 when
// there is none.
int32 GetVIIcon(int32 rsrcID);
// Whether the caller runs inside Exec.
bool InExec(void);

// Disposes of a panel heap when nothing keeps it (a null heap is a broken
// invariant).
void CloseVIHeap(UHandle panelHeap, int32 unused);
// Disposes of a panel heap unconditionally: unload messages, its public
// removed, the VI forgets it.
void DisposeVIHeap(UHandle panelHeap);

// Event filters for the window layer's filter hook (gEngineHooks.
// filterUserEvents): match (non-zero) a user event that names the data space
// (arg: its handle; an argument word equal to the handle or its header) or
// the VI (arg: its handle), each printing a debug line.
int32 FilterDSHeaderEvents(intptr_t dsh, int32 subCode, const intptr_t *args);
int32 FilterInstrHandleEvents(intptr_t vi, int32 subCode, const intptr_t *args);
// Neutralises the queued user events that name the data space, or the VI.
void DropDSHeaderEvents(UHandle dsh);
void DropInstrHandleEvents(UHandle vi);

// A new update queue with room for capacity entries; null when memory or
// the mutex fails.
UpdateQueue *NewUpdateQueue(int32 capacity);
void DisposeUpdateQueue(UpdateQueue *queue);
}
