// The keys of a VI window: the keyboard hook that compiled VIs install, the
// developers' debug keys, the window's own keys (help, the clipboard keys,
// the Return-key preference, the record-number box of datalog retrieval)
// and the panel's key handling, in that order. The VI window's event
// procedure and the application event procedure call it; everything but
// SetKeyboardHandlerProc runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/objheap.h"
#include "windows/eventq.h"

// A keyboard hook: called with the key event and the refcon it was
// installed with; a non-zero result of a hook called before the window's
// own keys ends the key's handling.
typedef int32 (*KeyboardHandlerProc)(WEvent *event, intptr_t refcon);

extern "C" {
// The managers' argument checking, which the debug key N flips; off.
extern int32 gNitPickManagers;

// Installs (mode 1) or removes (mode 0) the application's one keyboard hook.
// Any thread: the hook record is swapped under a lock, so a key served on
// the user-interface thread at the same moment sees the old or the new hook
// whole, and once a removal has returned the removed hook is not called
// again (a call under way finishes first).
// Returns: mode 1: 0, or 1 (nothing changed) when a hook is installed
// already; mode 0: 0, or 1 when none was installed; any other mode: 0,
// nothing changed.
int32 SetKeyboardHandlerProc(int32 mode, KeyboardHandlerProc proc, int32 before, intptr_t refcon);

// With the "QBdebugKeys" preference on, a key with the Mk modifier whose
// character is one of the debug keys: its action done.
// Returns: 1 when the key was a debug key, else 0.
int32 VIDbgKey(WEvent *event);

// The window's own keys, then the panel's.
// Returns: non-zero when the key was consumed (help, the clipboard keys);
// 0 for the keys of the record-number box; else the panel's answer (DoKey).
// May rewrite an Enter key in event into a Return character.
int32 VIKeyDown(WEvent *event, ObjHeap heap);

// A dialog's Enter key becomes its Return: for a panel with an item
// callback whose VI is not in edit mode and has a default button, a key or
// key repeat of vkEnter commits the installed text edit and becomes
// vkAscii with character 10; a Return (vkAscii with character 10 or 13)
// commits the edit and stays as it is. Other events are left alone.
void VIEnterKeyRule(WEvent *event, ObjHeap heap);

// A key or key repeat in a VI window, in order: a hook installed to run
// before (its non-zero result is returned), the debug keys, the window's
// own keys and the panel, then, when none of them took the key, a hook
// installed to run after (its result ignored).
// Returns: the before hook's non-zero result, else 0.
int32 VIKeyEvent(WEvent *event, ObjHeap heap);
}

// What the keys call in other pieces, one table so that tests can see the
// calls: the panel's key handling, the record-number box, the application's
// menu command, the VI window's menu command, the text commit and the
// memory zone's checks.
#define QB_VIKEY_CALLS(X)                                                      \
    X(int32, doKey, (WEvent * event, ObjHeap heap))                            \
    X(int32, retrieveBoxKey, (WEvent * event, ObjHeap heap))                   \
    X(int32, menuCommand, (int32 menu, int32 item, int32 command))             \
    X(int32, doVIMenuCommand, (ObjHeap heap, int32 menu, int32 item, int32 command)) \
    X(int32, enterText, (ObjHeap heap))                                        \
    X(MgErr, heapCheck, (int32 print))                                         \
    X(void, toggleMemoryDebugging, (void))                                     \
    X(int32, compact, (void))

QB_HOOK_STRUCT(VIKeyCalls, QB_VIKEY_CALLS);
QB_HOOK_DECLARE(VIKeyCalls, VIKeyCalls);

// Menus and commands the keys use.
constexpr int32 kVIKeyHelpMenu = 18, kVIKeyShowHelp = 1;
constexpr int32 kVIKeyEditMenu = 11, kVIKeyDialogEditMenu = 14, kVIKeyDialogBar = 2;
constexpr int32 kVIKeyCmdCut = 4, kVIKeyCmdCopy = 5, kVIKeyCmdPaste = 6;
