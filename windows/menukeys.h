// Menu item texts, keyboard shortcuts and their key strings: the item syntax
// "name:tag:shortcut" that menus loaded from 'STR#' lists and other builders
// use, the text shown beside an item for its shortcut, the underline markers
// of names, and the road from a key event to a menu selection. Used by list
// menus, the menu bar and the ring and text controls.
#pragma once

#include "platform/hooktable.h"
#include "platform/manager.h"
#include "platform/qbrect.h"
#include "windows/eventq.h"
#include "windows/keys.h"
#include "windows/menu.h"

// The only modifier bits a shortcut keeps: Shift and the menu-command key.
constexpr int32 kMShortcutModifiers = int32(kWModShift | kWModMk);

// A token of the shortcut syntax and what it stands for: a virtual key in
// the key table, modifier bits in the modifier table.
struct MKeyToken {
    const char *token;
    int32 value;
};

// Both tables are searched by halving, so they stay sorted in byte order of
// their tokens.
inline constexpr MKeyToken kMKeyNames[] = {
    {"vkBreak", vkBreak},  {"vkDelete", vkDelete}, {"vkDown", vkDown},         {"vkEnd", vkEnd},
    {"vkEnter", vkEnter},  {"vkF1", vkF1},         {"vkF10", vkF10},           {"vkF11", vkF11},
    {"vkF12", vkF12},      {"vkF2", vkF2},         {"vkF3", vkF3},             {"vkF4", vkF4},
    {"vkF5", vkF5},        {"vkF6", vkF6},         {"vkF7", vkF7},             {"vkF8", vkF8},
    {"vkF9", vkF9},        {"vkHome", vkHome},     {"vkInsert", vkInsert},     {"vkLeft", vkLeft},
    {"vkPageDown", vkPageDown}, {"vkPageUp", vkPageUp}, {"vkRight", vkRight}, {"vkUp", vkUp},
};
inline constexpr MKeyToken kMModifierNames[] = {
    {"Caps", kWModCaps}, {"Cmd", kWModCmd},     {"Ctrl", kWModCtrl},
    {"Mk", kWModMk},     {"Opt", kWModOpt},     {"Shift", kWModShift},
};

// Application strings the key strings are made of: the modifier prefixes and,
// at kMAppStrKeyNames + vkey, the names of the virtual keys.
enum : int32 {
    kMAppStrKeyNames = 32,
    kMAppStrMk = 60,
    kMAppStrCtrl = 62,
    kMAppStrShift = 63,
    kMAppStrCaps = 64,
};

#define QB_MENU_KEY_HOOKS(X)                                                          \
    /* Application string index into out (a Pascal string), else def (or an */      \
    /* empty string when def is null). Returns mgNoErr when the string came from */ \
    /* the application's resources, else non-zero. Default: def, mgErrArg. */        \
    X(MgErr, getApplicationString, (int32 index, PStr out, ConstPStr def))

QB_HOOK_STRUCT(MenuKeyHooks, QB_MENU_KEY_HOOKS);
// gMenuKeyHooks, the hooks in force; MKeySetHooks registers the shell's (the
// non-null members) and returns the hooks in force before, for
// MKeyRestoreHooks; MKeyDefaultHooks, the built-in texts.
QB_HOOK_DECLARE(MenuKeyHooks, MKey);

extern "C" {

// Splits an item text "name:tag:shortcut" into the name and the tag (Pascal
// strings of at most 255 characters; tag may be null and is then not
// written) and the shortcut: the upper-cased character (0 for a named key),
// the vkey (0 for none, vkAscii for a character) and the modifier bits.
// A character key whose modifiers hold nothing but Shift gets Mk added.
// Unknown tokens are ignored; a text without shortcut gives 0, 0, 0.
void MParseLItem(ConstPStr text, PStr name, PStr tag, int32 *character, int16 *vkey, int32 *modifiers);

// Stores the shortcut of item (0 does nothing) with its modifiers cut to
// kMShortcutModifiers. The character is stored as given: typed characters
// are upper-cased before matching, so a lower-case letter never matches.
void MSetCmdKey(MenuHandle menu, int32 item, int32 character, int16 vkey, int32 modifiers);

// Writes the shortcut's text into text (a Pascal string): the prefixes of
// Mk, Ctrl, Shift and Caps in that order, then the upper-cased character
// (vkey vkAscii or above) or the key's name (nothing for a key without
// one). Returns character.
int32 MKeyString(int32 character, int16 vkey, int32 modifiers, PStr text);

// Copies name without its underline marker into result and returns the
// 1-based position of the marked character in result, or 0. A name that
// starts with "__" has no marker and loses the two underscores. flag 0:
// "_" is dropped, "@" is dropped with the character after it, 0 returned.
// flag 1: "_" is dropped and the next character's position returned; "@x"
// becomes "(x)" and the position of x returned. Only the first marker
// counts. The result is cut at 255 characters; a marked character cut away
// gives 0.
int32 MWhereIsUnderline(ConstPStr name, PStr result, int32 flag);

// The enabled item of menu whose mnemonic is character (upper-cased before
// the search), else 0. List menus record no mnemonics.
int32 MCharToItem(MenuHandle menu, int32 character);

// Turns a key event into a menu selection when a shortcut of menu or of its
// submenus matches it. Only weKey events qualify, arrows never, and a
// character only with Mk. When the event names a window, the window gets
// weMenuInit first. Returns 1 when found: the event is then weMenuSelect with
// the window kept, words 2 to 4 the menu id, item and command (all 0 for a
// disabled match under enabledOnly, which swallows the key), word 5 the
// modifiers cut to kMShortcutModifiers, word 6 the upper-cased character
// and word 7 the vkey word. Returns 0 with the event unchanged otherwise.
int32 MResolveShortCut(WEvent *event, MenuHandle menu, int32 enabledOnly);

// With barRect given and a weKey event of vkPopupMenuBar: sends weMenuInit
// to the event's window, lets the user walk the menu bar by keyboard, and
// turns the event into weMenuSelect with the menu id, item and command
// chosen (0, 0, 0 for nothing) and words 5 to 7 cleared; returns 1. Any
// other event: MResolveShortCut(event, menuBar, 1).
int32 MMenuKey(WEvent *event, MenuHandle menuBar, const Rect *barRect);
}
