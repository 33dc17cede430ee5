// The keyboard and the mouse as the program sees them: virtual key codes, the
// three key tables (key syms, the Sun keypad, Sun key codes), modifier bits
// from X states, click counting and the last pointer position. The main loop
// translates X input with them (the X side is in windows/keys_x.h); menus and
// text editing read the virtual key codes.
#pragma once

#include <cstddef>

#include "platform/manager.h"
#include "platform/qbrect.h"

// Virtual key codes (the vkey word of a key event).
enum WVirtualKey : int16 {
    vkNone = 0,
    vkClear = 1,
    vkEnter = 2,
    vkBreak = 3,
    vkUp = 4,
    vkDown = 5,
    vkLeft = 6,
    vkRight = 7,
    vkInsert = 8,
    vkDelete = 9,
    vkHome = 10,
    vkEnd = 11,
    vkPageUp = 12,
    vkPageDown = 13,
    vkHelp = 14,
    vkF1 = 15,
    vkF2, vkF3, vkF4, vkF5, vkF6, vkF7, vkF8, vkF9, vkF10, vkF11,
    vkF12 = 26,
    vkAscii = 27,  // a plain character in the char word
    vk2ByteChar = 28,  // a two-byte character: low byte first in the char word
    vk4ByteChar = 29,  // the same for a wider character's first two bytes
    vkCut = 30,
    vkCopy = 31,
    vkPaste = 32,
    vkUndo = 35,  // the Undo key; the key-name table gives it no name
    vkPopupMenuBar = 36,
};

// A key sym the keyboard table turns into a virtual key.
struct WKeysymKey {
    unsigned long keysym;
    int16 vkey;
};

// The keyboard table, searched in this order. A key sym missing from it is
// a plain character (vkAscii).
inline constexpr WKeysymKey kWKeysymTable[] = {
    {0xff0d, vkEnter},    // Return
    {0xff8d, vkEnter},    // KP_Enter (also kWModMiddle)
    {0xff52, vkUp},       {0xff54, vkDown},     {0xff51, vkLeft},     {0xff53, vkRight},
    {0xff63, vkInsert},   // Insert
    {0xffd8, vkHome},     // F27 (R7)
    {0xffde, vkEnd},      // F33 (R13)
    {0xffda, vkPageUp},   // F29 (R9)
    {0xffe0, vkPageDown}, // F35 (R15)
    {0xff97, vkUp},       {0xff99, vkDown},     {0xff96, vkLeft},     {0xff98, vkRight},  // KP arrows
    {0xff9e, vkInsert},   // KP_Insert
    {0xff9f, vkDelete},   // KP_Delete
    {0xff95, vkHome},     {0xff9c, vkEnd},      // KP_Home, KP_End
    {0xff9a, vkPageUp},   {0xff9b, vkPageDown}, // KP_Prior, KP_Next
    {0xff6a, vkHelp},     // Help
    {0xffbe, vkF1},       {0xffbf, vkF2},       {0xffc0, vkF3},       {0xffc1, vkF4},
    {0xffc2, vkF5},       {0xffc3, vkF6},       {0xffc4, vkF7},       {0xffc5, vkF8},
    {0xffc6, vkF9},       {0xffc7, vkF10},
    {0xffc8, vkF11},      {0x1005ff10, vkF11},  // F11, Sun F36
    {0xffc9, vkF12},      {0x1005ff11, vkF12},  // F12, Sun F37
    {0xffd1, vkCut},      // F20 (L10)
    {0xffcd, vkCopy},     // F16 (L6)
    {0xffcf, vkPaste},    // F18 (L8)
    {0xffcb, vkUndo},     // F14 (L4)
};

// A key sym of the Sun keypad: with the "sunKeyboard" setting and the X
// Mod3 state it types the character.
struct WKeysymChar {
    unsigned long keysym;
    char ch;
};
inline constexpr WKeysymChar kWSunKeypadTable[] = {
    {0xff63, '0'},  // Insert
    {0xff9e, '0'},  // KP_Insert
    {0xffde, '1'},  // F33 (R13)
    {0xff54, '2'},  // Down
    {0xffe0, '3'},  // F35 (R15)
    {0xff51, '4'},  // Left
    {0xffdc, '5'},  // F31 (R11)
    {0xff53, '6'},  // Right
    {0xffd8, '7'},  // F27 (R7)
    {0xff52, '8'},  // Up
    {0xffda, '9'},  // F29 (R9)
    {0xffd5, '='},  // F24 (R4)
    {0xffd6, '/'},  // F25 (R5)
    {0xffd7, '*'},  // F26 (R6)
};

// A key code of the Sun keyboard: with the "sunKeyboard" setting it gives the
// virtual key (and character) before any other translation.
struct WKeyCodeKey {
    uint32 keycode;
    int16 vkey;
    char ch;
};
inline constexpr WKeyCodeKey kWSunKeyCodeTable[] = {
    {27, vkUp, 0},       {31, vkLeft, 0},     {34, vkDown, 0},      {35, vkRight, 0},
    {51, vkInsert, 0},   {59, vkHome, 0},     {103, vkPageUp, 0},   {81, vkEnd, 0},
    {130, vkPageDown, 0}, {53, vkAscii, '/'}, {54, vkAscii, '*'},
};

// X key syms and state bits the translation looks at by value.
constexpr unsigned long kWKeysymKPEnter = 0xff8d;
// Tab with Shift: most keyboard maps give this key sym, which has no character.
constexpr unsigned long kWKeysymLeftTab = 0xfe20;
constexpr uint32 kWSunKPEnterKeyCode = 97;  // with "sunKeyboard": the keypad Enter
constexpr uint32 kWSunDecimalKeyCode = 57;  // with "sunKeyboard" and Mod3: the decimal point
constexpr uint32 kWXStateMod3 = 0x20;

// The virtual key of a key sym by the keyboard table; vkAscii when it is not
// there.
int16 WKeysymToVKey(unsigned long keysym);
// The character of a Sun keypad key sym; 0 when it is not in that table.
char WSunKeypadChar(unsigned long keysym);
// The Sun key-code table's entry for a key code; null when it is not there.
const WKeyCodeKey *WSunKeyCode(uint32 keycode);
// Whether a key sym is a modifier key (Shift ... Hyper, Mode_switch, Num_Lock).
bool WIsModifierKeysym(unsigned long keysym);

extern "C" {
// The modifier bits of an X state (Shift, Lock, Control, Mod1) and a button
// (0 none, 1 to 3): button 1 adds kWModButton1, 2 kWModMiddle, 3 kWModRight.
// Click bits are not added here.
uint32 WTranslateModifiers(uint32 xState, int32 button);

// Counts a press of the button at the X time and point: 0x40 for a first
// click; 0x80 when it came within 500 ms and 2 pixels of the previous press
// of the same button; 0x180 when that one was itself such a second press.
// Side effects: the press joins the click history (its last two presses);
// a different button starts the history over.
uint32 WCountClicks(uint32 time, Point where, int32 button);
// Forgets the click history (the last button becomes none).
void WResetClicks(void);

// The global position of the last translated mouse or key event. A null
// point is an internal error (assertion).
void WGetLastGlobalPos(Point *where);
}
