// The VISA routines compiled VIs call beside opening, closing, reading and
// writing: attributes, status texts, find lists, events, register access
// (single, in blocks and through a mapped window), locks, buffers and
// moves. Each loads the library when needed, turns the VI's refnum into the
// library's session and passes the rest on, under gGPIBMutex for a session
// on the GPIB bus. Unless a routine says otherwise its result is the
// library's status unchanged, the load error (instruments/visa.h),
// kVisaErrInvObject for a refnum that is not live, or mgErrRsrcNotFound when
// the library lacks the entry point. Execution threads only.
#pragma once

#include "platform/manager.h"
#include "runtime/errorclust.h"
#include "types/typedesc.h"

// Values the routines name.
enum : uint32 {
    // The attribute the layer answers itself: the session's GPIB board.
    kVisaAttrGPIBBoard = 6900,
    // Every enabled event: the disabling, discarding and waiting routines
    // take it as the trigger, service-request and VXI-signal events.
    kVisaAllEnabledEvents = 0x3FFF7FFF,
};
enum : int32 {
    kVisaErrRsrcNotFound = int32(0xBFFF0011),  // no (further) resource matches
    kVisaErrInvMask = int32(0xBFFF003D),       // a buffer mask the routine does not pass on
};

extern "C" {

// ---- Attributes and status texts ----

// viSetAttribute on the session.
int32 VisaSetAttribute(uint32 refnum, uint32 attribute, uint32 value);
// Reads the attribute into the VI's value at value, whose type code is
// type: kVisaAttrGPIBBoard stores the session's GPIB board, -1 off GPIB, as
// an int32, without a library call; a string (0x30: value addresses the
// string's 4-byte handle slot, made when null) gets the text, at most 256
// characters, unless it is empty, which leaves the string as it was; a
// boolean (0x21) becomes 1 when the attribute is 1, else 0; any other type
// gets the low bytes of the attribute that its storage holds (a 64-bit
// attribute never writes past a 32-bit value), and is left as it was when
// the read fails.
// Returns: the status (a string is stored only on 0); mgErrArg for a null
// value; mgErrMemFull when the string cannot be stored.
int32 VisaGetAttribute(uint32 refnum, uint32 attribute, void *value, int32 type);
// Stores the library's text (at most 255 characters) for the code of the
// error cluster (0 without one) into text, asked of the refnum's session,
// or of none for a refnum that is not live (no error here).
// Returns: the status (the text is stored only on 0); mgErrArg for a null
// text; mgErrMemFull.
int32 VisaStatusDesc(uint32 refnum, const ErrorIOClust *error, LStrHandle text);

// ---- Find lists ----

// Finds the resources that match expression (at most 255 characters) and
// makes the 1-D string array in the 4-byte handle slot list (made when
// null) hold as many elements as the library reports, filled with their
// names in turn; *count (may be null) is that number once the array holds
// it, else 0. Elements the library did not name stay empty.
// Returns: 0 (the list's end included); the find's error status; the
// status that ended the list early; mgErrArg for a null list;
// mgErrMemFull when the array or a name cannot be stored.
int32 VisaFindRsrc(LStrHandle expression, UHandle *list, uint32 *count);
// Stores the next name of the library's find list findList into name.
// Returns: the status (the name is stored only on 0); mgErrArg for a null
// name; mgErrMemFull.
int32 VisaFindNext(uint32 findList, LStrHandle name);

// ---- Events ----

// viEnableEvent with the queue mechanism.
int32 VisaEnableEvent(uint32 refnum, uint32 type);
// viDisableEvent and viDiscardEvents with the queue mechanism. For
// kVisaAllEnabledEvents each of the three event types in turn.
// Returns: as a call does; for every enabled event the first error other
// than "event type not supported" (0xBFFF0026), else 0.
int32 VisaDisableEvent(uint32 refnum, uint32 type);
int32 VisaDiscardEvents(uint32 refnum, uint32 type);
// Waits up to timeout ms for an event of the type; kVisaAllEnabledEvents
// polls the three event types with zero-time waits, pass after pass on
// MilliSecs, without sleeping, until one comes or the time-out has passed
// after a pass. *outType gets the event's type (0 without one); an event
// that came with status 0 becomes *eventRefnum, a refnum named as the
// session whose class is the object-manager id of the refnum descriptor td
// (null: none), closed by VisaClose. Any other event is closed at once.
// Returns: the status; 0xBFFF0015 when every enabled type timed out;
// VNewSesn's error for the event's refnum. *eventRefnum is 0 unless made.
int32 VisaWaitOnEvent(uint32 refnum, uint32 type, uint32 timeout, ConstTDPtr td, uint32 *outType,
                      uint32 *eventRefnum);
// Handlers are not supported: both do nothing and return 0.
int32 VisaInstallHandler(uint32 refnum);
int32 VisaUninstallHandler(uint32 refnum);

// ---- The instrument ----

int32 VisaAssertTrigger(uint32 refnum, uint16 protocol);
int32 VisaReadSTB(uint32 refnum, uint16 *status);
int32 VisaClear(uint32 refnum);
// viLock. A shared lock (2) asks for requestedKey (at most 255 characters,
// empty when null) and stores the key granted, on status 0, into the
// 4-byte handle slot accessKey (made when null; nothing when the slot's
// address is null); any other lock type neither passes nor stores a key.
// Returns: the status; mgErrMemFull when the key cannot be stored.
int32 VisaLock(uint32 refnum, uint32 timeout, uint32 lockType, LStrHandle requestedKey, LStrHandle *accessKey);
int32 VisaUnlock(uint32 refnum);
// viSetBuf for the masks 16, 32 and 48; viFlush for 16, 32, 48, 96 and 144.
// Returns: the status; kVisaErrInvMask for any other mask, without a call.
int32 VisaSetBuf(uint32 refnum, uint16 mask, uint32 size);
int32 VisaFlush(uint32 refnum, uint16 mask);

// ---- Register access ----

int32 VisaIn8(uint32 refnum, uint16 space, uint32 offset, uint8 *value);
int32 VisaIn16(uint32 refnum, uint16 space, uint32 offset, uint16 *value);
int32 VisaIn32(uint32 refnum, uint16 space, uint32 offset, uint32 *value);
int32 VisaOut8(uint32 refnum, uint16 space, uint32 offset, uint8 value);
int32 VisaOut16(uint32 refnum, uint16 space, uint32 offset, uint16 value);
int32 VisaOut32(uint32 refnum, uint16 space, uint32 offset, uint32 value);
// Makes the 1-D array of unsigned 8-, 16- or 32-bit elements in the 4-byte
// handle slot array (made when null) hold count elements (a negative count
// is 0) and moves them in from offset of space; a move that fails leaves
// the array empty.
// Returns: the move's status; the resize's error; mgErrArg for a null slot
// address.
int32 VisaMIn8(uint32 refnum, uint16 space, uint32 offset, int32 count, UHandle *array);
int32 VisaMIn16(uint32 refnum, uint16 space, uint32 offset, int32 count, UHandle *array);
int32 VisaMIn32(uint32 refnum, uint16 space, uint32 offset, int32 count, UHandle *array);
// Moves the elements of the 1-D array in the slot (as many as its length
// says and its handle holds) out to offset of space.
// Returns: the move's status; mgErrMemFull when the slot holds no array;
// mgErrArg for a null slot address.
int32 VisaMOut8(uint32 refnum, uint16 space, uint32 offset, UHandle *array);
int32 VisaMOut16(uint32 refnum, uint16 space, uint32 offset, UHandle *array);
int32 VisaMOut32(uint32 refnum, uint16 space, uint32 offset, UHandle *array);
int32 VisaMove(uint32 refnum, uint16 sourceSpace, uint32 sourceOffset, uint16 sourceWidth, uint16 destSpace,
               uint32 destOffset, uint16 destWidth, uint32 length);
// viMemAlloc; *offset gets the low 32 bits of the offset allocated.
int32 VisaMemAlloc(uint32 refnum, uint32 size, uint32 *offset);
int32 VisaMemFree(uint32 refnum, uint32 offset);

// ---- The mapped window ----

// Maps size bytes from offset of space as the session's window, whose
// address and size the session keeps; the window is read and written
// directly when the library says it may be (window access 3). Any window
// the session had is forgotten first.
// Returns: the status of viMapAddress.
int32 VisaMapAddress(uint32 refnum, uint16 space, uint32 offset, uint32 size, uint16 access, uint32 suggested);
// viUnmapAddress; the session forgets its window whatever the status.
int32 VisaUnmapAddress(uint32 refnum);
// Read or write the 8, 16 or 32 bits at offset of the session's window:
// directly when the window may be dereferenced and the access lies inside
// it, else through the library's viPeek or viPoke at the window's address
// plus offset (which answers for what lies outside its window). Held
// against a concurrent unmap by the VISA mutex.
// Returns: 0 (the peek's or poke's own outcome is not reported); the load
// error; kVisaErrInvObject; mgErrRsrcNotFound without the entry point.
int32 VisaPeek8(uint32 refnum, uint32 offset, uint8 *value);
int32 VisaPeek16(uint32 refnum, uint32 offset, uint16 *value);
int32 VisaPeek32(uint32 refnum, uint32 offset, uint32 *value);
int32 VisaPoke8(uint32 refnum, uint32 offset, uint8 value);
int32 VisaPoke16(uint32 refnum, uint32 offset, uint16 value);
int32 VisaPoke32(uint32 refnum, uint32 offset, uint32 value);
}
