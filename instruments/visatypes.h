/* The VISA library's interface as this system calls it: the types (64-bit
 * ViAttrState, ViBusAddress, ViBusSize and ViAddr; sessions, job ids and
 * attributes 32-bit), the statuses, attributes, event types and other values
 * the system and the project's own library name, and the 47 entry points in
 * the order of the VISA layer's table, each with its prototype. Plain C:
 * the project's own VISA library (tools/visa) is built from it too. */
#ifndef QB_INSTRUMENTS_VISATYPES_H
#define QB_INSTRUMENTS_VISATYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Signed, so that an error shows in the sign: 0xBFFF0015 held here is -1073807339, and a test for
   a status below 0 catches it. */
typedef int32_t ViStatus;
typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef uint8_t ViUInt8;
/* Two bytes wide, unlike a C++ bool. A variable whose address goes to viGetAttribute for a boolean
   attribute needs this type, or the write runs past it. */
typedef uint16_t ViBoolean;
typedef char ViChar;
/* Sessions, event contexts and find lists are all this one integer type, so the compiler does not
   notice one passed for another. It also lets viClose and viGetAttribute serve both kinds that
   TakeCompletion in visaio.cpp handles: it reads and closes an event context with the same calls
   that take a session. */
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViObject ViEvent;
typedef ViObject ViFindList;
/* Not a ViObject: a job is named to viTerminate by its session and this number together.
   visaio.cpp keeps 0 in jobId for "no job", and Terminate then makes no call. */
typedef ViUInt32 ViJobId;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViEventType;
typedef ViUInt32 ViEventFilter;
typedef ViUInt32 ViAccessMode;
/* viSetAttribute takes this type by value, so a narrower argument is widened by the prototype.
   viGetAttribute does no such conversion: it gets a bare pointer, and the variable behind it must
   have the attribute's own width. */
typedef uint64_t ViAttrState;
/* The width is part of the calling convention of each entry point that takes an offset. The
   project's own library is built from this header too, so a change here needs caller and library
   rebuilt together. */
typedef uint64_t ViBusAddress;
typedef uint64_t ViBusSize;
typedef void *ViAddr;
typedef ViUInt8 *ViBuf;
/* The write entry points take this type and the read ones ViBuf, so a buffer to be filled cannot
   be const, while a ViBuf converts to this without a cast. */
typedef const ViUInt8 *ViConstBuf;

/* Statuses: negative errors, positive completion codes and warnings. */
#define VI_SUCCESS ((ViStatus)0)
/* The codes with 0x3FFF in front have the top bit clear and are positive: this one is 1073676290.
   A caller that compares with VI_SUCCESS takes them for failures; Start in visaio.cpp tests for
   less than 0 and goes on. */
#define VI_SUCCESS_EVENT_EN ((ViStatus)0x3FFF0002)
#define VI_SUCCESS_EVENT_DIS ((ViStatus)0x3FFF0003)
#define VI_SUCCESS_QUEUE_EMPTY ((ViStatus)0x3FFF0004)
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005)
/* A read that filled its count ends with this, not with 0. Start stores a synchronous transfer's
   status unchanged, so the err field of a good read can hold a positive value. */
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006)
#define VI_SUCCESS_DEV_NPRESENT ((ViStatus)0x3FFF007D)
#define VI_WARN_UNKNOWN_STATUS ((ViStatus)0x3FFF0085)
/* This code and the next mean that the lock was granted on top of one already held, so the caller
   owes a viUnlock for it as well. */
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009A)
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099)
/* From here on the constants do not fit a signed 32-bit int, so without the cast they would be
   unsigned and a comparison with 0 could never find them negative. With it this one is
   -1073807360. */
#define VI_ERROR_SYSTEM_ERROR ((ViStatus)0xBFFF0000)
#define VI_ERROR_INV_OBJECT ((ViStatus)0xBFFF000E)
#define VI_ERROR_RSRC_LOCKED ((ViStatus)0xBFFF000F)
#define VI_ERROR_INV_EXPR ((ViStatus)0xBFFF0010)
#define VI_ERROR_RSRC_NFOUND ((ViStatus)0xBFFF0011)
#define VI_ERROR_INV_RSRC_NAME ((ViStatus)0xBFFF0012)
#define VI_ERROR_INV_ACC_MODE ((ViStatus)0xBFFF0013)
/* The same number as kVisaErrTmo in visaio.h; the two must stay equal. Poll waits with a time-out
   of 0, so there this status from viWaitOnEvent means "not finished yet" and err becomes 0; only a
   passed deadline puts the value in err. */
#define VI_ERROR_TMO ((ViStatus)0xBFFF0015)
#define VI_ERROR_NSUP_ATTR ((ViStatus)0xBFFF001D)
#define VI_ERROR_NSUP_ATTR_STATE ((ViStatus)0xBFFF001E)
#define VI_ERROR_ATTR_READONLY ((ViStatus)0xBFFF001F)
#define VI_ERROR_INV_EVENT ((ViStatus)0xBFFF0026)
#define VI_ERROR_INV_MECH ((ViStatus)0xBFFF0027)
#define VI_ERROR_HNDLR_NINSTALLED ((ViStatus)0xBFFF0028)
#define VI_ERROR_NENABLED ((ViStatus)0xBFFF002F)
#define VI_ERROR_ABORT ((ViStatus)0xBFFF0030)
/* The same number as kVisaErrQueueError in visaio.h. Start does not treat it as a failed start:
   notDone becomes 1, and a string already pinned stays pinned for later polls. */
#define VI_ERROR_QUEUE_ERROR ((ViStatus)0xBFFF003B)
#define VI_ERROR_ALLOC ((ViStatus)0xBFFF003C)
#define VI_ERROR_INV_MASK ((ViStatus)0xBFFF003D)
#define VI_ERROR_IO ((ViStatus)0xBFFF003E)
#define VI_ERROR_INV_SPACE ((ViStatus)0xBFFF004E)
#define VI_ERROR_INV_OFFSET ((ViStatus)0xBFFF0051)
#define VI_ERROR_INV_WIDTH ((ViStatus)0xBFFF0052)
#define VI_ERROR_WINDOW_NMAPPED ((ViStatus)0xBFFF0057)
#define VI_ERROR_NLISTENERS ((ViStatus)0xBFFF005F)
#define VI_ERROR_NCIC ((ViStatus)0xBFFF0060)
#define VI_ERROR_NSUP_OPER ((ViStatus)0xBFFF0067)
#define VI_ERROR_INV_JOB_ID ((ViStatus)0xBFFF0074)
#define VI_ERROR_INV_PARAMETER ((ViStatus)0xBFFF0078)
#define VI_ERROR_INV_SIZE ((ViStatus)0xBFFF007B)
#define VI_ERROR_WINDOW_MAPPED ((ViStatus)0xBFFF0080)
#define VI_ERROR_INV_LOCK_TYPE ((ViStatus)0xBFFF0082)
#define VI_ERROR_INV_LENGTH ((ViStatus)0xBFFF0083)
#define VI_ERROR_SESN_NLOCKED ((ViStatus)0xBFFF009C)
#define VI_ERROR_LIBRARY_NFOUND ((ViStatus)0xBFFF009E)
#define VI_ERROR_CONN_LOST ((ViStatus)0xBFFF00A6)

/* Attributes of sessions. */
#define VI_ATTR_RSRC_CLASS ((ViAttr)0xBFFF0001)
/* A string attribute. viGetAttribute is told no buffer size, so the caller's buffer must have room
   for the longest name the library can write. */
#define VI_ATTR_RSRC_NAME ((ViAttr)0xBFFF0002)
/* Attributes and statuses are numbered independently: 0x3FFF0004 is also VI_SUCCESS_QUEUE_EMPTY.
   The number alone does not tell which is meant. */
#define VI_ATTR_RSRC_LOCK_STATE ((ViAttr)0x3FFF0004)
#define VI_ATTR_MAX_QUEUE_LENGTH ((ViAttr)0x3FFF0005)
#define VI_ATTR_SEND_END_EN ((ViAttr)0x3FFF0016)
#define VI_ATTR_TERMCHAR ((ViAttr)0x3FFF0018)
/* In milliseconds, 32 bits wide. Start adds it to the clock for the deadline: 2000 read at clock
   5000 gives 7000. If it cannot be read the deadline stays 0, and the first poll without a
   completion stops the transfer. */
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001A)
#define VI_ATTR_TERMCHAR_EN ((ViAttr)0x3FFF0038)
#define VI_ATTR_WIN_BASE_ADDR ((ViAttr)0x3FFF0098)
#define VI_ATTR_WIN_SIZE ((ViAttr)0x3FFF009A)
#define VI_ATTR_INTF_PARENT_NUM ((ViAttr)0x3FFF0101)
#define VI_ATTR_WIN_ACCESS ((ViAttr)0x3FFF00C3)
#define VI_ATTR_INTF_TYPE ((ViAttr)0x3FFF0171)
#define VI_ATTR_GPIB_PRIMARY_ADDR ((ViAttr)0x3FFF0172)
#define VI_ATTR_GPIB_SECONDARY_ADDR ((ViAttr)0x3FFF0173)
#define VI_ATTR_INTF_NUM ((ViAttr)0x3FFF0176)
/* ViAttr is unsigned, so the leading 0xBFFF marks no error here as it does in a status. */
#define VI_ATTR_TCPIP_ADDR ((ViAttr)0xBFFF0195)
#define VI_ATTR_TCPIP_HOSTNAME ((ViAttr)0xBFFF0196)
#define VI_ATTR_TCPIP_PORT ((ViAttr)0x3FFF0197)
/* Attributes of event contexts. */
#define VI_ATTR_JOB_ID ((ViAttr)0x3FFF4006)
#define VI_ATTR_EVENT_TYPE ((ViAttr)0x3FFF4010)
/* The transfer's own status, apart from that of the wait that delivered the event: viWaitOnEvent
   can return 0 while this holds VI_ERROR_IO. It must be read before viClose ends the context. */
#define VI_ATTR_STATUS ((ViAttr)0x3FFF4025)
/* TakeCompletion has this written into a 32-bit variable; an attribute of a wider type in its
   place would overwrite what lies behind it. */
#define VI_ATTR_RET_COUNT ((ViAttr)0x3FFF4026)
#define VI_ATTR_BUFFER ((ViAttr)0x3FFF4027)

/* Interface types (VI_ATTR_INTF_TYPE). */
#define VI_INTF_GPIB 1
#define VI_INTF_VXI 2
#define VI_INTF_GPIB_VXI 3
#define VI_INTF_TCPIP 6

/* Event types and the mechanism of a queue. */
#define VI_EVENT_IO_COMPLETION ((ViEventType)0x3FFF2009)
#define VI_EVENT_TRIG ((ViEventType)0xBFFF200A)
#define VI_EVENT_SERVICE_REQ ((ViEventType)0x3FFF200B)
#define VI_EVENT_VXI_SIGP ((ViEventType)0x3FFF2020)
/* A value to pass whole, not a mask to test types with: VI_EVENT_TRIG has the top bit set, which
   this lacks, so combining the two with a bitwise and gives 0x3FFF200A, no event type listed here. */
#define VI_ALL_ENABLED_EVENTS ((ViEventType)0x3FFF7FFF)
/* The mechanisms are single bits. Start enables completions with this one because TakeCompletion
   fetches them with viWaitOnEvent, which looks only in the queue. */
#define VI_QUEUE 1
#define VI_HNDLR 2
#define VI_SUSPEND_HNDLR 4
/* Fills the 16-bit mechanism parameter exactly; a larger value would be cut off. */
#define VI_ALL_MECH 0xFFFF

/* Time-outs, locks, window access and buffer masks. */
#define VI_TMO_IMMEDIATE 0u
/* Must be tested for before any arithmetic: added to a clock of 5000 it wraps to 4999, a deadline
   already past. Start therefore turns it into kNoDeadline without calling DeadlineIn. */
#define VI_TMO_INFINITE 0xFFFFFFFFu
#define VI_NO_LOCK 0
#define VI_EXCLUSIVE_LOCK 1
#define VI_SHARED_LOCK 2
/* A bit of its own, so viOpen's mode can join it to a lock: with VI_EXCLUSIVE_LOCK the mode is 5. */
#define VI_LOAD_CONFIG 4
#define VI_NMAPPED 1
#define VI_USE_OPERS 2
/* One of three separate states of a window, not the sum of the two before it, so compare for
   equality. */
#define VI_DEREF_ADDR 3
#define VI_A16_SPACE 1
/* These eight values are separate bits, from 1 to 128, and fit the 16-bit mask of viSetBuf and
   viFlush; this and VI_WRITE_BUF together make 3. */
#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
#define VI_READ_BUF_DISCARD 4
#define VI_WRITE_BUF_DISCARD 8
#define VI_IO_IN_BUF 16
#define VI_IO_OUT_BUF 32
#define VI_IO_IN_BUF_DISCARD 64
#define VI_IO_OUT_BUF_DISCARD 128

/* The entry points in the table's order, each as (name, return type,
 * parameters). viPeek and viPoke return nothing. */
#define QB_VISA_ENTRY_POINTS(X)                                                                          \
    X(viAssertTrigger, ViStatus, (ViSession vi, ViUInt16 protocol))                                      \
    X(viClose, ViStatus, (ViObject vi))                                                                  \
    X(viClear, ViStatus, (ViSession vi))                                                                 \
    X(viDisableEvent, ViStatus, (ViSession vi, ViEventType eventType, ViUInt16 mechanism))               \
    X(viDiscardEvents, ViStatus, (ViSession vi, ViEventType eventType, ViUInt16 mechanism))              \
    X(viEnableEvent, ViStatus,                                                                           \
      (ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context))                  \
    X(viFindNext, ViStatus, (ViFindList findList, ViChar * desc))                                        \
    X(viFindRsrc, ViStatus,                                                                              \
      (ViSession sesn, const ViChar *expr, ViFindList *findList, ViUInt32 *retCount, ViChar *desc))      \
    X(viGetAttribute, ViStatus, (ViObject vi, ViAttr attribute, void *value))                            \
    X(viMapAddress, ViStatus,                                                                            \
      (ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize size, ViBoolean access,             \
       ViAddr suggested, ViAddr *address))                                                               \
    X(viOpen, ViStatus,                                                                                  \
      (ViSession sesn, const ViChar *name, ViAccessMode mode, ViUInt32 timeout, ViSession *vi))          \
    X(viOpenDefaultRM, ViStatus, (ViSession * sesn))                                                     \
    X(viIn8, ViStatus, (ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 * value))             \
    X(viIn16, ViStatus, (ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 * value))           \
    X(viIn32, ViStatus, (ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 * value))           \
    X(viOut8, ViStatus, (ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8 value))              \
    X(viOut16, ViStatus, (ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16 value))            \
    X(viOut32, ViStatus, (ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt32 value))            \
    X(viPeek8, void, (ViSession vi, ViAddr address, ViUInt8 * value))                                    \
    X(viPeek16, void, (ViSession vi, ViAddr address, ViUInt16 * value))                                  \
    X(viPeek32, void, (ViSession vi, ViAddr address, ViUInt32 * value))                                  \
    X(viPoke8, void, (ViSession vi, ViAddr address, ViUInt8 value))                                      \
    X(viPoke16, void, (ViSession vi, ViAddr address, ViUInt16 value))                                    \
    X(viPoke32, void, (ViSession vi, ViAddr address, ViUInt32 value))                                    \
    X(viRead, ViStatus, (ViSession vi, ViBuf buffer, ViUInt32 count, ViUInt32 * retCount))               \
    X(viReadAsync, ViStatus, (ViSession vi, ViBuf buffer, ViUInt32 count, ViJobId * jobId))              \
    X(viReadSTB, ViStatus, (ViSession vi, ViUInt16 * status))                                            \
    X(viSetAttribute, ViStatus, (ViObject vi, ViAttr attribute, ViAttrState value))                      \
    X(viStatusDesc, ViStatus, (ViObject vi, ViStatus status, ViChar * desc))                             \
    X(viUnmapAddress, ViStatus, (ViSession vi))                                                          \
    X(viWaitOnEvent, ViStatus,                                                                           \
      (ViSession vi, ViEventType inEventType, ViUInt32 timeout, ViEventType * outEventType,             \
       ViEvent * outContext))                                                                            \
    X(viWrite, ViStatus, (ViSession vi, ViConstBuf buffer, ViUInt32 count, ViUInt32 * retCount))         \
    X(viWriteAsync, ViStatus, (ViSession vi, ViConstBuf buffer, ViUInt32 count, ViJobId * jobId))        \
    X(viMoveIn8, ViStatus,                                                                               \
      (ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViUInt8 * buffer))           \
    X(viMoveIn16, ViStatus,                                                                              \
      (ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViUInt16 * buffer))          \
    X(viMoveIn32, ViStatus,                                                                              \
      (ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, ViUInt32 * buffer))          \
    X(viMoveOut8, ViStatus,                                                                              \
      (ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, const ViUInt8 *buffer))      \
    X(viMoveOut16, ViStatus,                                                                             \
      (ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, const ViUInt16 *buffer))     \
    X(viMoveOut32, ViStatus,                                                                             \
      (ViSession vi, ViUInt16 space, ViBusAddress offset, ViBusSize length, const ViUInt32 *buffer))     \
    X(viLock, ViStatus,                                                                                  \
      (ViSession vi, ViAccessMode lockType, ViUInt32 timeout, const ViChar *requestedKey,               \
       ViChar *accessKey))                                                                               \
    X(viUnlock, ViStatus, (ViSession vi))                                                                \
    X(viMemAlloc, ViStatus, (ViSession vi, ViBusSize size, ViBusAddress * offset))                       \
    X(viMemFree, ViStatus, (ViSession vi, ViBusAddress offset))                                          \
    X(viTerminate, ViStatus, (ViObject vi, ViUInt16 degree, ViJobId jobId))                              \
    X(viSetBuf, ViStatus, (ViSession vi, ViUInt16 mask, ViUInt32 size))                                  \
    X(viFlush, ViStatus, (ViSession vi, ViUInt16 mask))                                                  \
    X(viMove, ViStatus,                                                                                  \
      (ViSession vi, ViUInt16 sourceSpace, ViBusAddress sourceOffset, ViUInt16 sourceWidth,             \
       ViUInt16 destSpace, ViBusAddress destOffset, ViUInt16 destWidth, ViBusSize length))

/* The number of entry points. */
#define QB_VISA_ENTRY_COUNT 47

#ifdef __cplusplus
}
#endif

#endif /* QB_INSTRUMENTS_VISATYPES_H */
