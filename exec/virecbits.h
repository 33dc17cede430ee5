// The names of the VI record's stored words: its kinds, the bits of its flags,
// execution flags and load flags, its run states; the bits of other records
// the VI machinery reads; resource kinds of VI files and heaps; link classes.
// The engine, the loader, the VI libraries and qbvi all use these names.
#pragma once

#include "platform/manager.h"

// ---- Kinds of VI (VIRecord.kind) ----
enum : int32 {
    kVIKindDialog = 0,         // a dialog, its panel made from a dialog resource
    kVIKindProbe = 1,
    kVIKindStandard = 2,       // a VI loaded from a VI file
    kVIKindClipboard = 3,
    kVIKindGlobal = 4,
    kVIKindHierarchy = 5,      // the hierarchy window
    kVIKindCustomControl = 6,
    kVIKindConfiguration = 7,
    kVIKindProxyCaller = 8,
    kVIKindProxyCallee = 9,
};

// ---- Flags word (VIRecord.flags) ----
// Reasons why the VI cannot run: two that come with its file and that this
// system only reads, and a missing or wrong subVI reference and custom-control
// reference (set when linking or a type check fails).
constexpr uint32 kVIFlagBadReasonA = 0x1;
constexpr uint32 kVIFlagBadReasonB = 0x2;
constexpr uint32 kVIFlagBadSubVIRef = 0x4;
constexpr uint32 kVIFlagSubVIBad = 0x8;              // a subVI cannot run
constexpr uint32 kVIFlagNotReservable = 0x10;        // a subVI is busy (runs at top level): the VI cannot be reserved
constexpr uint32 kVIFlagReentrant = 0x20;            // each call has its own data-space clone
// The panel-update bits of a call: InitDataSpace copies them into the own
// data space's panel-update words, and a subVI call merges them with the
// same bits of the caller's run-flags word (high half) into fpUpdate[1] and
// fpUpdate[2].
constexpr uint32 kVIFlagCallShowPanel = 0x40;        // with kVIFlagCallUpdatePanel: the call opens the panel
constexpr uint32 kVIFlagKeepPanelHeap = 0x100;       // the panel heap stays loaded
constexpr uint32 kVIFlagReadFromFile = 0x200;        // set on every VI the loader reads
constexpr uint32 kVIFlagOpenWhenLoaded = 0x400;      // the loader opens the panel
constexpr uint32 kVIFlagCallOpenPanel = 0x1000;      // a call opens and updates the panel (second update word)
constexpr uint32 kVIFlagLoaded = 0x2000;             // set on every VI the loader reads and on the clipboard VI
constexpr uint32 kVIFlagRunWhenOpened = 0x4000;      // run the VI once its panel is opened
constexpr uint32 kVIFlagCallUpdatePanel = 0x8000;    // a call updates the panel
constexpr uint32 kVIFlagNotExecutable = 0x10000;     // the code cannot run (bad block, patch or entry queues)
constexpr uint32 kVIFlagSubroutine = 0x20000;        // subroutine priority: the entry lock counts instead of queueing
constexpr uint32 kVIFlagPanelWithoutHeap = 0x40000;  // the panel counts as shown even without a panel heap
constexpr uint32 kVIFlagPatchFailed = 0x80000;       // patching the code failed (always with kVIFlagNotExecutable)
// A custom control whose connector type map's word 4 the loader keeps (in
// the record's word 116).
constexpr uint32 kVIFlagCustomCtlTypeDef = 0x200000;
constexpr uint32 kVIFlagBadCustomCtlRef = 0x400000;
// Set on every VI the loader reads; UpdateTextIfNeeded sets it for the
// duration of a text re-layout on a VI without it, and clears it again.
constexpr uint32 kVIFlagLoaderMark = 0x2000000;
// The same bit marks a VI while a property node reads or writes one of its
// panel's objects; the access puts back what the bit was, so that the
// loader's mark survives it.
constexpr uint32 kVIFlagPropertyAccess = kVIFlagLoaderMark;
// And a VI while VI strings are imported into it (its update in progress);
// the import leaves the bit set when it found it set.
constexpr uint32 kVIFlagStringsUpdate = kVIFlagLoaderMark;
constexpr uint32 kVIFlagLoading = 0x4000000;         // a load in progress; cleared on reading and when the load ends
// The same bit marks a VI inside a panel transaction (objects/transact.h),
// so that a transaction started while one is under way is caught.
constexpr uint32 kVIFlagInTransaction = kVIFlagLoading;

// The VI's own reasons for not running; with a bad subVI; with a subVI that
// runs at top level.
constexpr uint32 kVIFlagOwnErrorMask = kVIFlagBadReasonA | kVIFlagBadReasonB | kVIFlagBadSubVIRef |
                                       kVIFlagNotExecutable | kVIFlagBadCustomCtlRef;
constexpr uint32 kVIFlagErrorMask = kVIFlagOwnErrorMask | kVIFlagSubVIBad;
constexpr uint32 kVIFlagErrorMaskAll = kVIFlagErrorMask | kVIFlagNotReservable;
// The marks a caller gets from its subVIs, which a stored record drops.
constexpr uint32 kVIFlagSubVIMarks = kVIFlagSubVIBad | kVIFlagNotReservable;
// Set on every VI the loader reads.
constexpr uint32 kVIFlagSetOnRead = kVIFlagReadFromFile | kVIFlagLoaded;
// Kept when the loader resets a read record: all but 0x80, kVIFlagLoading
// and 0x8000000.
constexpr uint32 kVIFlagKeptOnRead = 0xF3FFFF7Fu;
// Cleared after the loader's version check (0x20000000 and 0x40000000).
constexpr uint32 kVIFlagClearedAfterVersion = 0x60000000u;

// ---- Execution flags (VIRecord.execFlags) ----
constexpr uint32 kVIExecLogAtCompletion = 0x20;
constexpr uint32 kVIExecPaused = 0x40;
constexpr uint32 kVIExecStepping = 0x80;
constexpr uint32 kVIExecCreated = 0x200;             // set on every VI made in memory
constexpr uint32 kVIExecRunContinuously = 0x400;
constexpr uint32 kVIExecRetrieveMode = 0x800;        // datalog retrieval
// Set at creation, with kVIExecDocModified, on VIs of kinds 1, 2, 4, 6 and 7;
// while set, the loader loads the panel with the VI and a close keeps it.
constexpr uint32 kVIExecNewPanel = 0x1000;
// The document is modified; a VI without code may run only with it.
constexpr uint32 kVIExecDocModified = 0x2000;
constexpr uint32 kVIExecPrintAtCompletion = 0x8000;
// While set, the loader loads the panel with the VI and a close keeps it.
constexpr uint32 kVIExecPanelNeeded = 0x10000;
constexpr uint32 kVIExecModifyOnIdle = 0x40000;      // going idle sets kVIExecDocModified
constexpr uint32 kVIExecKeepContinuous = 0x80000;    // going bad does not stop a continuous run
// The panel layers read the same bit as the VI's edit mode: its panel
// shows no key-focus frame of a dialog and no default-button ring.
constexpr uint32 kVIExecEditMode = kVIExecKeepContinuous;
constexpr uint32 kVIExecCodeNotStarted = 0x200000;   // loaded without starting its code (no code, or a repaired header)
constexpr uint32 kVIExecNotReservableMode = 0x400000;
// The texts of numeric and string displays cannot be edited through their
// labels.
constexpr uint32 kVIExecDisplayTextsLocked = 0x4000000;
// Set when the VI is loaded and when it is closed without being disposed of;
// a close disposes of the panel heap only while it is set.
constexpr uint32 kVIExecHeapDisposable = 0x800000;
// Cleared on every VI the loader reads; while set, the loader loads the panel
// with the VI and a close keeps it.
constexpr uint32 kVIExecTransientPanel = 0x20000000;
// Cleared when the outermost panel transaction of the VI ends.
constexpr uint32 kVIExecClearedByTransaction = 0x10000000;

// Set at creation on VIs of kinds 1, 2, 4, 6 and 7.
constexpr uint32 kVIExecNewVIMask = kVIExecNewPanel | kVIExecDocModified;
// Any of these makes the loader load the panel with the VI.
constexpr uint32 kVIExecNeedPanelMask =
    kVIExecTransientPanel | kVIExecPanelNeeded | kVIExecPrintAtCompletion | kVIExecNewPanel;
// Any of these keeps the panel heap when the panel closes.
constexpr uint32 kVIExecKeepPanelHeapMask =
    kVIExecTransientPanel | kVIExecKeepContinuous | kVIExecPanelNeeded | kVIExecNewVIMask;
// Kept when the loader resets a read record: all but the run modes (paused,
// stepping, run continuously, retrieve mode, keep continuous) and 0x100 and
// 0x4000.
constexpr uint32 kVIExecKeptOnRead = 0xFFF7B23Fu;

// ---- Load flags (VIRecord.loadFlags) ----
constexpr uint32 kVILoadFromLibrary = 0x2;           // loaded out of a VI library
constexpr uint32 kVILoadQuitKeepsRun = 0x4;          // a quit that aborts running VIs leaves this one to the close
constexpr uint32 kVILoadSystemVI = 0x8;              // a system VI, not one of the application's own
constexpr uint32 kVILoadUnpublished = 0x10;          // disposed of with its publics removed
constexpr uint32 kVILoadCallerTypeOK = 0x100;        // cleared when a subVI's type or recursion is wrong
constexpr uint32 kVILoadKeepHeapForRef = 0x400;      // a VI reference keeps the panel heap
constexpr uint32 kVILoadNoDataPreserve = 0x1000;     // copies into its panel keep their own values
constexpr uint32 kVILoadWriteProtected = 0x2000;     // the VI file is read-only
// The load-flags word is also the VI's transaction word: nested panel
// transactions allowed (SuppressXaction), and a state of the VI in which
// they may be allowed without a transaction under way.
constexpr uint32 kVILoadNestingAllowed = 0x40;
constexpr uint32 kVILoadNestingPossible = 0x1;
// Cleared when the record is read (0x1 and 0x40).
constexpr uint32 kVILoadClearedOnRead = 0x1 | 0x40;
// Cleared when the read record is reset: kVILoadUnpublished,
// kVILoadKeepHeapForRef and 0x800.
constexpr uint32 kVILoadClearedOnReset = 0xC10;

// ---- State word (VIRecord.stateWord) ----
// Run states: bits 0..3. Bit 0x1 idle, 0x2 active as a top-level run, 0x4
// reserved by a running hierarchy, 0x8 running as a subVI; the special
// states are whole values.
enum : int32 {
    kVIStateBad = 0,
    kVIStateIdle = 1,
    kVIStateActive = 2,
    kVIStateReserved = 4,
    kVIStateIdleReserved = 5,
    kVIStateActiveReserved = 6,
    kVIStateSuspended = 7,
    kVIStateRetrying = 9,
    kVIStateResuming = 12,
    kVIStateIdleReservedSub = 13,
    kVIStateActiveReservedSub = 14,
};
constexpr uint32 kVIStateBitIdle = 0x1;
constexpr uint32 kVIStateBitActive = 0x2;
constexpr uint32 kVIStateBitReserved = 0x4;
constexpr uint32 kVIStateBitRunning = 0x8;
constexpr uint32 kVIStateMask = kVIStateBitIdle | kVIStateBitActive | kVIStateBitReserved | kVIStateBitRunning;

// ---- The caller's run-flags word (word kRunFlagsCallerWord of a run-flags
// record, shared with compiled code) ----
// The low half is the call's own update word; the high half holds the call's
// panel-update bits at the places of the VI flags kVIFlagCallShowPanel,
// kVIFlagCallOpenPanel and kVIFlagCallUpdatePanel, and these:
// Cleared whenever a waiting or aborting caller is handed back to its run
// queue.
constexpr uint32 kRunFlagHandedBack = 0x00800000u;
constexpr uint32 kRunFlagWaitingForSubroutine = 0x40000000u;  // waiting for a busy subroutine-priority subVI
// Any of these makes a subVI call update the panel.
constexpr uint32 kRunFlagPanelUpdateMask =
    kRunFlagHandedBack | ((kVIFlagCallOpenPanel | kVIFlagCallUpdatePanel) << 16);

// ---- Heap header flags (ObjHeapHdr.flags, the owner's bits) of panel heaps
// and of the other heaps of a VI ----
constexpr uint32 kHeapFlagLoading = 0x10000;           // set when read, cleared when the load succeeded
constexpr uint32 kHeapFlagTextEditing = 0x80000;       // a text of the panel is being edited
// A panel being resized: a heap read with it is refused, and laying its texts
// out again is a broken invariant.
constexpr uint32 kHeapFlagTextsResizing = 0x2000000;
constexpr uint32 kHeapFlagClearedOnRead = 0x4000000;   // cleared when the heap is read
constexpr uint32 kHeapFlagDisposing = 0x8000000;       // being disposed of after it was linked or published
constexpr uint32 kHeapFlagTextsNeedLayout = 0x40000000;  // the fonts differ from those it was saved with
// The bits a heap read from a file loses: a stored panel may carry the mark
// of a re-layout under way when it was saved, and no re-layout runs on a
// heap just read.
constexpr uint32 kHeapFlagsClearedOnRead = kHeapFlagClearedOnRead | kHeapFlagTextsResizing;

// ---- The panel root's flags word (the Front Panel object, top of a panel heap) ----
constexpr uint32 kFPRootNoRunMenu = 0x10;           // the panel takes the default menu bar
constexpr uint32 kFPRootRunStyle = 0x800000;        // the panel shows its run-time style
constexpr uint32 kFPRootForceDisplay = 0x1000000;   // every control's data-space display flag 0x20 set

// ---- The flags word of a panel object that stands for a VI (a type
// definition), as the linker keeps it when the object's reference binds ----
constexpr uint32 kRefObjOutOfDate = 0x10000;   // differs from its VI: while set, the panel's VI stays bad
constexpr uint32 kRefObjRecursive = 0x40000;   // its VI calls the panel's VI: no VI is referenced

// ---- Resource kinds ----
// The VI record ('QBIN' of a VI, 'QBCC' of a custom control; also the file
// type of a VI file and a VI library's member kind) and the records of
// external code.
constexpr uint32 kRsrcKindQBIN = FourCC("QBIN");
constexpr uint32 kRsrcKindQBCC = FourCC("QBCC");
// The partner link class of 'QBIN' (one lookup key) for a VI called through a
// proxy; such a caller is also on the VI's second callers list.
constexpr uint32 kRsrcKindQBPR = FourCC("QBPR");
constexpr uint32 kRsrcKindQBSB = FourCC("QBSB");    // an external subroutine (its file type and link class)
constexpr uint32 kRsrcKindPLAT = FourCC("PLAT");    // an external subroutine's platform code, by name
constexpr uint32 kRsrcKindLIsb = FourCC("LIsb");    // an external subroutine's link information
constexpr uint32 kRsrcKindXFun = FourCC("XFun");    // a shared-library function (link class)
constexpr uint32 kRsrcKindGENH = FourCC("GENH");    // a generic handle (link class)
constexpr uint32 kRsrcKindVIDS = FourCC("VIDS");    // a VI's data space (link class)
// The panel heap and the type heap are named kPanelHeapKind ('FPHP') and
// kTypeHeapKind ('DTHP') in types/typeheap.h, the layer below, which makes
// and reads them too.
// The resources of a VI file besides the record and the heaps.
constexpr uint32 kRsrcKindVICD = FourCC("VICD");    // the compiled code block
constexpr uint32 kRsrcKindCPTM = FourCC("CPTM");    // the connector type map
constexpr uint32 kRsrcKindCPCT = FourCC("CPCT");    // a second connector type map (VIRecord.cpct)
constexpr uint32 kRsrcKindDSTM = FourCC("DSTM");    // the data-space type map
constexpr uint32 kRsrcKindDFDS = FourCC("DFDS");    // the data space's default data
constexpr uint32 kRsrcKindSTRG = FourCC("STRG");    // a text: the VI's description or a panel object's
constexpr uint32 kRsrcKindHLPP = FourCC("HLPP");    // the help file's path
constexpr uint32 kRsrcKindHLPT = FourCC("HLPT");    // the help tag
constexpr uint32 kRsrcKindRTMP = FourCC("RTMP");    // the run-time menu's path
constexpr uint32 kRsrcKindRSID = FourCC("RSID");    // the VI's resource id
constexpr uint32 kRsrcKindDLDR = FourCC("DLDR");    // the datalog record
constexpr uint32 kRsrcKindDLLP = FourCC("DLLP");    // the datalog file's path
constexpr uint32 kRsrcKindFPTD = FourCC("FPTD");    // the datalog record's type
constexpr uint32 kRsrcKindCPMp = FourCC("CPMp");    // the datalog control map
constexpr uint32 kRsrcKindTITL = FourCC("TITL");    // the custom window title
constexpr uint32 kRsrcKindVers = FourCC("vers");    // version records
constexpr uint32 kRsrcKindPRT = FourCC("PRT ");     // the print record
// The icon family, in the order it is stored: black and white, 16 and 256
// colours, and black and white with its mask.
constexpr uint32 kRsrcKindICON = FourCC("ICON");
constexpr uint32 kRsrcKindIcl4 = FourCC("icl4");
constexpr uint32 kRsrcKindIcl8 = FourCC("icl8");
constexpr uint32 kRsrcKindICNList = FourCC("ICN#");
constexpr uint32 kRsrcKindLIvi = FourCC("LIvi");    // the VI's link information
constexpr uint32 kRsrcKindLIfp = FourCC("LIfp");    // the panel heap's link information
constexpr uint32 kRsrcKindLIds = FourCC("LIds");    // the data space's link information
// The panel objects' own resources. A VI library's palette names use the
// code 'CPST' too (kVILibPaletteNamesType, vilib/vilibrecords.h): another
// file's record of another layout.
constexpr uint32 kRsrcKindCPST = FourCC("CPST");    // a multi-label's label list
constexpr uint32 kRsrcKindHOBJ = FourCC("HOBJ");    // a table's fonts
// The linker's heaps, and the class code that matches any link class.
constexpr uint32 kRsrcKindNAME = FourCC("NAME");    // the name heap
constexpr uint32 kRsrcKindLKHP = FourCC("LKHP");    // the link heap
constexpr uint32 kRsrcKindNONE = FourCC("NONE");

// ---- Link classes ----
// Link classes by index (rows of gPatches); kLinkAny ('NONE') is any class.
enum : int16 {
    kLinkQBIN = 0,
    kLinkVIDS = 1,
    kLinkFPHP = 2,
    kLinkQBSB = 3,
    kLinkGENH = 4,
    kLinkQBCC = 5,
    kLinkXFun = 6,
    kLinkQBPR = 7,
    kLinkAny = 8,
    kLinkClassCount = 8,
};
