// Calls of a VI through a reference reserved for calling: the parameter table
// that compiled code builds for one call, the native call (the callee's data
// space entered as a subVI on the caller's execution thread), the C helpers
// around connector panes, and the run-time routines that refuse operations
// this system does not offer. Compiled code reaches the routines through the
// run-time table; serverclump.h gives it the records' layout.
#pragma once

#include <cstddef>

#include "exec/execrecords.h"
#include "server/viref.h"
#include "shell/appmanagers.h"

// The status record of one call: the reference called, the node that stops
// on an error, the call's error and its text (cut at 255 characters).
struct CallStatus {
    VIRef ref;
    int32 nodeID;
    MgErr error;
    uint8 errText[256];
};

// One terminal of a call: its value's storage and whether it is wired (an
// input) or wanted back (an output).
struct PTABEntry {
    void *storage;
    int32 present;
};

// The parameter table of one call, followed by one entry per connector-pane
// terminal in terminal order; the bytes before flags are compiled code's.
struct PTAB {
    uint8 code[120];
    uint32 flags;
    uint32 magic;  // kPTABMagic
    CallStatus *status;
    PTABEntry entries[1];
};

constexpr uint32 kPTABMagic = 0x50544142u;      // 'PTAB'
constexpr uint32 kPTABCallPending = 0x800000u;  // cleared when a call starts

// Bytes of a table of count terminals.
constexpr size_t PTABSize(int32 count) {
    return offsetof(PTAB, entries) + size_t(count > 0 ? count : 0) * sizeof(PTABEntry);
}

// A caller's queue element hands the parameter table of its call to the
// callee in two of compiled code's words, the first 8-aligned pair.
constexpr size_t QECallTableOffset() {
    size_t at = offsetof(QE, codeWords);
    return (at + 7) & ~size_t(7);
}
static_assert(QECallTableOffset() + sizeof(void *) <= offsetof(QE, codeWords) + sizeof(QE::codeWords));

// Connector-pane terminal flags.
constexpr uint16 kTermOutput = 0x100;
constexpr uint16 kTermSharesStorage = 0x400;  // low byte: the terminal whose storage it shares

// Errors of calls.
enum : MgErr {
    kVIErrCallAborted = 1024,    // "Call Instrument aborted."
    kVIErrRecursiveCall = 1042,  // "Attempted recursive call."
};

extern "C" {
// Prepares a native call through ref from compiled code (caller's data space
// callerDS, its table callerTab, and a table calleeTab of the same terminal
// count to give the callee). Counts the call, refuses a recursive one, gives
// the data space to enter in *calleeDS, and copies the caller's table into
// calleeTab: a terminal that shares storage takes the storage of the
// terminal it names. Execution threads.
// Returns: mgNoErr; kVIErrRefInvalid; kVIErrReservation; kVIErrRecursiveCall
// (nothing counted); mgErrArg for a table without its magic. The result is
// also stored as the error of the caller's status record.
MgErr CBRPrepareCall(VIRef ref, DataSpace **calleeDS, DataSpace *callerDS, PTAB *calleeTab, PTAB *callerTab);
// Counts a native call of ref and gives its call data space.
// Returns: mgNoErr; kVIErrRefInvalid for a reference that does not resolve,
// is released or has no call data space; kVIErrReservation when it is not
// reserved for calling.
MgErr VIRefPrepNativeCall(VIRef ref, UHandle *callDS);
// Ends a native call of ref: the last one of a released reference posts its
// destruction to the user-interface thread.
void VIRefFinishNativeCall(VIRef ref);

// The terminal of the connector pane whose label is name, or -1; *tdOffset
// (when not null) gets the offset of its descriptor in the pane.
int32 FindConnByName(ConstTDPtr connPane, ConstPStr name, int32 *tdOffset);
// The index in the panel's control list of the control labelled name
// that takes a value of type td and is an indicator exactly when indicator
// is set. A C or Pascal string type matches a string or string-view
// control; any other type one whose type differs from it at most in
// representation, string flavour, family code or unit.
// Returns: mgNoErr with *index; mgErrArg when no control has that label or
// the first one that has does not match (*index -1).
MgErr GetParamIndex(UHandle panelHeap, ConstPStr name, ConstTDPtr td, int32 indicator, int32 *index);
// Gives the VI-refnum type typeID of vi (in its panel's type list) the
// connector pane connPane, keeping the refnum's label.
// Returns: mgNoErr; mgErrArg when typeID names no VI-refnum type of the VI
// or connPane is no connector pane; mgErrMemFull.
MgErr CBRSetRefNumCPTM(UHandle vi, int32 typeID, ConstTDPtr connPane);
// Appends a C string (kind 52) or a Pascal string (kind 53) to the
// int32-counted string handle h. Returns: mgNoErr; mgErrArg for another
// kind or no handle; the resize's error.
MgErr DSAppendStr(int32 kind, UHandle h, const void *text);

// Runs the VI at path once through a local reference reserved for calling
// and waits for the end in a nested root loop: params holds the inputs,
// then the outputs, each named by its terminal's label, with the caller's
// type and storage; dialog set shows the panel with a dialog's window
// style for the call. The panel style and the reservation are restored and
// the reference released on every path.
// Returns: mgNoErr (outputs converted into the caller's storage); mgErrArg
// for a missing name, an input that names an output, a VI not in memory;
// kVIErrCallAborted after a reset; the conversions', the open's and the
// reservation's errors. An error before the start runs nothing.
MgErr CallInstrument(FPath path, int32 dialog, int32 inputs, int32 outputs, const CallInstrumentParam *params);
// The call part of CallInstrument on a reference already reserved for
// calling (not native). Returns: as CallInstrument.
MgErr CallReservedVIRef(VIRef ref, int32 inputs, int32 outputs, const CallInstrumentParam *params);

// Run-time routines of operations this system does not offer; each returns
// mgErrNotSupported and does nothing.
MgErr Old30CINOpenInstrument(void);
MgErr CINRunInstrument(void);
MgErr CINCloseInstrument(void);
MgErr Old30CINGetVIState(void);
MgErr CINOpenInstrument(void);
MgErr CINGetVIState(void);
// The same for a parameter block of compiled code: its result word is
// cleared and "VI Server: Unsupported operation." appended to its error
// string when that is a live string handle.
MgErr LocalVIServer(void *block);
}

// The parameter block LocalVIServer reads.
struct LocalVIServerBlock {
    uint8 head[20];
    uint32 errString;  // a string handle value, or 0
    uint8 middle[20];
    int32 result;
};
static_assert(offsetof(LocalVIServerBlock, errString) == 20 && offsetof(LocalVIServerBlock, result) == 44);
