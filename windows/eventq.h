// The application event queue and the event record of the whole program: any
// thread posts an event for a window, the user-interface thread takes them
// out one at a time at the loop depth each was meant for. Used by the main
// loop, the window manager, the window timers, the shell's user events and
// the start-up's command-line documents.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/manager.h"
#include "platform/qbthread.h"

// Event codes (the what word of a WEvent).
enum WEventCode : int32 {
    weNull = 0,  // nothing: a neutralised queue entry
    weMouseDown = 1,
    weMouseUp = 2,
    weMouseMove = 3,
    weMouseIdle = 4,
    weTrackEnd = 5,
    weKey = 6,
    weKeyRepeat = 7,
    weWindActivate = 8,
    weWindDeactivate = 9,
    weWindSize = 10,
    weWindMove = 11,
    weWindShow = 12,
    weWindHide = 13,
    weWindDraw = 14,
    weCloseRequest = 15,
    wePopupClick = 19,
    weMenuSelect = 20,
    weTimer = 29,
    weDialogQuit = 37,
    weKillFocus = 39,
    weSetFocus = 40,
    weMouseLeave = 46,
    weLeaveProxyLoop = 48,
    weLaunchDone = -2,
    weWindCreate = -3,
    weWindDestroy = -4,
    weAppMessage = -6,
    weOpenDocument = -18,
    weQuit = -19,
    weMenuInit = -106,
    weDisposeWind = -124,
    weUserEvent = -1000,
};

// Modifier and button bits of the modifiers word.
enum : uint32 {
    kWModOpt = 0x1,
    kWModShift = 0x2,
    kWModCaps = 0x4,
    kWModCmd = 0x8,
    kWModCtrl = 0x10,
    kWModMk = 0x20,
    kWModButton1 = 0x40,       // button 1, or the first click
    kWModDoubleClick = 0x80,
    kWModTripleClick = 0x180,  // with the double-click bit
    kWModMiddle = 0x200,       // key events: the keypad Enter key
    kWModRight = 0x400,
};

// The window words that stand for a window without naming its record.
constexpr intptr_t kWCurrentWindow = -1;
constexpr intptr_t kWAppWindow = -2;

// One event: ten pointer-sized words, so that a handle, a pointer or a
// record's address fits in any of them. Words that hold a point keep it as
// two int16, v in the high half and h in the low half of the low 32 bits
// (WEventPointWord, WEventPointV, WEventPointH).
struct WEvent {
    intptr_t what;       // 0: the event code (WEventCode)
    intptr_t window;     // 1: the window record; 0 and kWAppWindow the application
                         //    window, kWCurrentWindow the current window
    intptr_t where;      // 2: the local point of mouse and key events; other events'
                         //    datum (timer id, path of a document, user event's
                         //    sub-code, top-left of the rectangle to draw ...)
    intptr_t global;     // 3: the global point (bottom-right of the rectangle to draw)
    intptr_t modifiers;  // 4: modifier and button bits
    intptr_t ch;         // 5: the character of a key event; other events' argument
    intptr_t vkey;       // 6: the virtual key code in the high int16 (WEventVKey)
    intptr_t extra[3];   // 7-9: further arguments
};
constexpr int32 kWEventWords = 10;
static_assert(sizeof(WEvent) == kWEventWords * sizeof(intptr_t), "WEvent is ten words");

// Word i (0..9) of the event, in the order of the fields.
inline intptr_t &WEventWord(WEvent &e, int32 i) {
    switch (i) {
        case 0: return e.what;
        case 1: return e.window;
        case 2: return e.where;
        case 3: return e.global;
        case 4: return e.modifiers;
        case 5: return e.ch;
        case 6: return e.vkey;
        default: return e.extra[i - 7];
    }
}
inline intptr_t WEventWord(const WEvent &e, int32 i) { return WEventWord(const_cast<WEvent &>(e), i); }

// A point word from v and h, and its two halves.
inline intptr_t WEventPointWord(int16 v, int16 h) {
    return intptr_t(int32((uint32(uint16(v)) << 16) | uint16(h)));
}
inline int16 WEventPointV(intptr_t word) { return int16(uint16(uint32(word) >> 16)); }
inline int16 WEventPointH(intptr_t word) { return int16(uint16(uint32(word))); }
// The virtual key word of a key code, and the key code of the word.
inline intptr_t WEventVKeyWord(int16 vkey) { return intptr_t(int32(uint32(uint16(vkey)) << 16)); }
inline int16 WEventVKey(const WEvent &e) { return WEventPointV(e.vkey); }

// A posted user event: the sub-code in word 2 and five arguments in words 3-7.
inline WEvent WMakeUserEvent(intptr_t window, int32 subCode, intptr_t a1, intptr_t a2, intptr_t a3,
                             intptr_t a4, intptr_t a5) {
    return WEvent{weUserEvent, window, subCode, a1, a2, a3, a4, {a5, 0, 0}};
}
inline int32 WEventUserSubCode(const WEvent &e) { return int32(e.where); }
// Argument i (0..4) of a user event.
inline intptr_t WEventUserArg(const WEvent &e, int32 i) { return WEventWord(e, 3 + i); }

// Delivery levels of queue entries: kWLevelAnyLoop at any loop depth,
// kWLevelRootLoop only at the root loop; any other value L when the loop
// depth (gNestingLevel + gTrackLevel) is at most L.
constexpr int32 kWLevelAnyLoop = 0x7fff;
constexpr int32 kWLevelRootLoop = 1;

// The level kinds of WPostEvent.
enum : int32 {
    kWPostAnyLoop = 0,    // level kWLevelAnyLoop
    kWPostRootLoop = 1,   // level kWLevelRootLoop
    kWPostAfterLoop = 2,  // level gNestingLevel - 1: after the current nested loop returns
};

// One queue entry: its delivery level and the event.
struct WEventQEntry {
    int32 level;
    WEvent event;
};

extern "C" {
// The queue: an AZ handle holding the entry count, the index of the first
// live entry and the entries (WEventQSpace); null while there is none.
// Guarded by gWEventQRights, the recursive mutex "WEventQueueRights".
extern UHandle gWEventQ;
extern ThMutex gWEventQRights;

// The loop depths: the main loop's nesting (1 in the root loop, one more
// in each modal loop inside it, 0 while no main loop runs) and the tracking
// loop's (1 while it runs). Written by the user-interface thread only; read
// by the queue on any thread.
extern std::atomic<int32> gNestingLevel;
extern std::atomic<int32> gTrackLevel;
// Set by the application shell once its start-up has finished; until then
// the queue hands out weDialogQuit events only, the others staying queued.
extern std::atomic<int16> gAppInitialized;

// With a non-zero flag creates the queue (cleared, room for 65 entries) and
// its mutex; with 0 disposes of both (the entries left are dropped).
// Returns: mgNoErr, also when the queue cannot be allocated (there is then
// no queue, and every post fails with mgErrMemFull); the mutex creation's
// error, with no queue left either.
MgErr WInitializeEvents(int32 flag);

// Copies the event into a new last entry of the queue; any thread may post.
// A window word of 0 or kWAppWindow is replaced in *event by gAppWind.
// checkDuplicate non-zero queues nothing when an entry with the same what
// and window is queued (for user events, words 2-7 equal too). levelKind is
// one of kWPostAnyLoop, kWPostRootLoop and kWPostAfterLoop.
// Returns: mgNoErr, also when a duplicate was found; mgErrArg for a null
// event; mgErrMemFull when there is no queue; the memory manager's error
// when the queue cannot grow (the queue unchanged). A window word of
// kWCurrentWindow or an unknown levelKind is an internal error (mgErrArg
// when the assertion returns).
// Side effects: the queue keeps room for 16 entries more than it holds,
// growing one entry at a time once its first room is used; the user-
// interface wake-up event (gUIWakeUpEvt) is signalled. A weOpenDocument
// event owns the path in its where word: when it is not queued (an error,
// or a duplicate) the path is disposed of here.
MgErr WPostEvent(WEvent *event, int32 checkDuplicate, int32 levelKind);

// Takes out the first entry deliverable now (its level fits the loop depth,
// and gAppInitialized is set or it is a weDialogQuit) into *event, the
// entries behind it moving up. Returns false when there is none, no queue,
// or a filter is running.
bool WGetAppEvent(WEvent *event);

// 0 when no entry is deliverable now, else the number of entries from the
// first deliverable one to the end of the queue.
int32 WEventQSize(void);

// Calls filterProc(arg, &copy, data) on a copy of every entry, in order,
// without holding the mutex (so the filter may post); each entry for which
// it returns non-zero is neutralised: its what becomes weNull and its window
// gWindowManager, and it is still taken in its turn. Taking events is
// blocked meanwhile; a filter run from inside a filter is an internal error.
// Returns arg.
intptr_t WFilterEvents(intptr_t arg, int32 (*filterProc)(intptr_t arg, WEvent *event, void *data),
                       void *data);
// Neutralises every entry whose window word is window.
void WRemoveWindEvents(intptr_t window);
}

// The bytes of a queue handle with room for n entries.
int32 WEventQSpace(int32 n);
