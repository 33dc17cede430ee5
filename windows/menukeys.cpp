// Menu item texts, shortcuts and key strings: parsing "name:tag:shortcut",
// the shortcut's display text, underline markers, and the road from a key
// event to a menu selection through the menu procedures' messages -107,
// -108 and -110.
#include "windows/menukeys.h"

#include <cstring>

#include "platform/qbchar.h"
#include "platform/qberrors.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "windows/menubar.h"

namespace menukeys_defaults {

// Fills out even though it reports an error, so a caller that ignores the result still gets def,
// or an empty string without one.
MgErr getApplicationString(int32 /*index*/, PStr out, ConstPStr def) {
    if (def)
        PStrCpy(out, def);
    else
        out[0] = 0;
    return mgErrRsrcNotFound;
}

}  // namespace menukeys_defaults

QB_HOOK_DEFINE(MenuKeyHooks, MKey, QB_MENU_KEY_HOOKS, menukeys_defaults)

namespace {

// A token of the shortcut text: bytes that are not NUL-terminated.
struct TokenKey {
    const uint8 *bytes;
    int32 len;
};

// Byte order, exact and case-sensitive; a proper prefix sorts first.
int32 CompareToken(const void *key, const void *element) {
    const TokenKey &k = *static_cast<const TokenKey *>(key);
    const char *t = static_cast<const MKeyToken *>(element)->token;
    for (int32 i = 0;; i++) {
        uint8 b = uint8(t[i]);
        // The length test comes before the byte is used, since the key has no NUL. "vkF1" against
        // "vkF10" agrees for four bytes, then i is 4 while b is '0', which gives -1.
        if (i == k.len) return b == 0 ? 0 : -1;
        if (b == 0) return 1;
        if (k.bytes[i] != b) return int32(k.bytes[i]) - int32(b);
    }
}

template <size_t N>
const MKeyToken *FindToken(const MKeyToken (&table)[N], const TokenKey &key) {
    int32 i = BinSearch(table, int32(N), int32(sizeof(MKeyToken)), &key, CompareToken);
    return i >= 0 ? &table[i] : nullptr;
}

// Characters above one byte are left alone: the case tables cover bytes.
int32 UpperChar(int32 c) { return c >= 0 && c <= 0xFF ? ToUpper(c) : c; }

// The index of the first c in bytes[from, len), or len.
int32 FindByte(const uint8 *bytes, int32 from, int32 len, uint8 c) {
    // A search may start just past the last byte, as for the tag of "Open:"; returning len then
    // means an empty rest.
    if (from >= len) return len;
    const void *at = std::memchr(bytes + from, c, size_t(len - from));
    return at ? int32(static_cast<const uint8 *>(at) - bytes) : len;
}

void SetPStr(PStr out, const uint8 *bytes, int32 len) {
    if (!out) return;
    // The length byte holds at most 255; without the cut, 256 would be stored as 0.
    if (len > 255) len = 255;
    out[0] = uint8(len);
    for (int32 i = 0; i < len; i++) out[1 + i] = bytes[i];
}

// Applies one shortcut token. afterPlus: the token follows a "+".
void TakeToken(const uint8 *bytes, int32 len, bool afterPlus, int32 *character, int16 *vkey,
               int32 *modifiers) {
    // An empty token after a "+" stands for the plus character itself, because the separator has
    // eaten it: "Mk+" gives the tokens "Mk" and "", hence Mk with '+'.
    if (len == 1 || (len == 0 && afterPlus)) {
        *character = UpperChar(len == 1 ? bytes[0] : '+');
        *vkey = vkAscii;
        return;
    }
    // Only a first token gets here: an empty shortcut, or the text before a leading "+". For the
    // shortcut "+" this token is skipped and the next empty one becomes the character.
    if (len == 0) return;
    TokenKey key{bytes, len};
    // A later key token replaces an earlier one, whereas modifiers add up, so their order does not
    // matter.
    if (const MKeyToken *k = FindToken(kMKeyNames, key)) {
        *character = 0;
        *vkey = int16(k->value);
    } else if (const MKeyToken *m = FindToken(kMModifierNames, key)) {
        *modifiers |= m->value;
    }
}

// The built-in texts of the application strings a key string is made of.
const char *const kBuiltInKeyNames[] = {
    "",    "Clear", "Enter", "Break", "Up",   "Down",   "Left", "Right", "Ins",
    "Del", "Home",  "End",   "PgUp",  "PgDown", "Help", "F1",   "F2",    "F3",
    "F4",  "F5",    "F6",    "F7",    "F8",   "F9",     "F10",  "F11",   "F12",
};
// MKeyString indexes this table by vkey, so a text must stand at the position of its virtual key.
static_assert(sizeof(kBuiltInKeyNames) / sizeof(kBuiltInKeyNames[0]) == vkF12 + 1);

void AppendAppString(PStr text, int32 index, const char *builtIn) {
    uint8 def[256];
    uint8 s[256];
    CToPStr(builtIn, def);
    // The result is not needed: without an application string, s holds the built-in text passed as
    // def.
    gMenuKeyHooks.getApplicationString(index, s, def);
    PStrCat(text, s);
}

}  // namespace

extern "C" void MParseLItem(ConstPStr text, PStr name, PStr tag, int32 *character, int16 *vkey,
                            int32 *modifiers) {
    *character = 0;
    *vkey = 0;
    *modifiers = 0;
    // The outputs are emptied before text is read, so neither name nor tag may share its buffer
    // with text: the length byte would be lost.
    if (name) name[0] = 0;
    if (tag) tag[0] = 0;
    if (!text) return;
    const uint8 *s = text + 1;
    int32 len = text[0];
    int32 firstColon = FindByte(s, 0, len, ':');
    SetPStr(name, s, firstColon);
    if (firstColon >= len) return;
    int32 tagStart = firstColon + 1;
    int32 secondColon = FindByte(s, tagStart, len, ':');
    SetPStr(tag, s + tagStart, secondColon - tagStart);
    if (secondColon >= len) return;

    int32 start = secondColon + 1;
    bool afterPlus = false;
    // Running to i == len lets the end of the text close the last token. In "Open:APP:Shift+O" the
    // shortcut starts at 9; the "+" at 14 closes "Shift" and the end at 16 closes "O".
    for (int32 i = start; i <= len; i++) {
        if (i < len && s[i] != '+') continue;
        TakeToken(s + start, i - start, afterPlus, character, vkey, modifiers);
        afterPlus = true;
        start = i + 1;
    }
    // MResolveShortCut takes characters only with Mk, so a bare "O" or "Shift+O" gains it here.
    // "Ctrl+O" and named keys stay as written.
    if (*vkey == vkAscii && (*modifiers & ~int32(kWModShift)) == 0) *modifiers |= kWModMk;
}

extern "C" void MSetCmdKey(MenuHandle menu, int32 item, int32 character, int16 vkey, int32 modifiers) {
    if (!menu || item == 0) return;
    MenuMsg msg = MMakeMsg(kMenuMsgSetCmdKey);
    msg.w[3] = item;
    // Cut as MResolveShortCut cuts the modifiers of a typed key, so that both sides are compared
    // on the same bits.
    msg.w[5] = modifiers & kMShortcutModifiers;
    msg.w[6] = character;
    msg.w[7] = WEventVKeyWord(vkey);
    MCallProc(menu, &msg);
}

extern "C" int32 MKeyString(int32 character, int16 vkey, int32 modifiers, PStr text) {
    text[0] = 0;
    if (modifiers & kWModMk) AppendAppString(text, kMAppStrMk, "M+");
    if (modifiers & kWModCtrl) AppendAppString(text, kMAppStrCtrl, "Ctrl+");
    if (modifiers & kWModShift) AppendAppString(text, kMAppStrShift, "Shift+");
    if (modifiers & kWModCaps) AppendAppString(text, kMAppStrCaps, "Caps+");
    if (vkey >= vkAscii) {
        // A Pascal string of one character: the length byte, then the character.
        uint8 one[2] = {1, uint8(UpperChar(character))};
        PStrCat(text, one);
    } else if (vkey > 0) {
        // The table's 27 texts make vkF12 26, so its name is application string 58, still below
        // kMAppStrMk at 60.
        AppendAppString(text, kMAppStrKeyNames + vkey, kBuiltInKeyNames[vkey]);
    }
    return character;
}

extern "C" int32 MWhereIsUnderline(ConstPStr name, PStr result, int32 flag) {
    // Cleared before name is read, so result must be a different buffer from name.
    result[0] = 0;
    if (!name) return 0;
    const uint8 *s = name + 1;
    const int32 len = name[0];
    if (len >= 2 && s[0] == '_' && s[1] == '_') {
        SetPStr(result, s + 2, len - 2);
        return 0;
    }
    // The first marker; the characters before it are kept as they are.
    const int32 underscore = FindByte(s, 0, len, '_');
    // Searching for "@" only up to the underscore finds whichever comes first, since FindByte
    // returns its limit when nothing is found. "a@b_c" has its underscore at 3 and its marker at
    // 1; with no marker both are len.
    const int32 marker = FindByte(s, 0, underscore, '@');
    if (marker >= len) {
        SetPStr(result, s, len);
        return 0;
    }
    // Replacing "@x" by "(x)" can make 256 bytes out of 255, so the buffer is larger than a Pascal
    // string's text.
    uint8 out[260];
    std::memcpy(out, s, size_t(marker));
    int32 n = marker;
    int32 where = 0;
    int32 rest = len;  // a marker at the very end marks nothing
    if (marker + 1 < len) {
        const uint8 marked = s[marker + 1];
        rest = marker + 2;
        if (s[marker] == '_') {
            // n counts from 0 and positions from 1: "Sa_ve" has its marker at 2, gives "Save" and
            // returns 3.
            if (flag) where = n + 1;
            out[n++] = marked;
        } else if (flag) {
            // "Open@O" becomes "Open(O)" and returns 6. With flag 0 neither branch runs, and the
            // skipped rest leaves "Open".
            out[n++] = '(';
            where = n + 1;
            out[n++] = marked;
            out[n++] = ')';
        }
    }
    std::memcpy(out + n, s + rest, size_t(len - rest));
    n += len - rest;
    // "@x" grows the name by one: a 255-character name would not fit.
    if (n > 255) n = 255;
    if (where > n) where = 0;
    SetPStr(result, out, n);
    return where;
}

extern "C" int32 MCharToItem(MenuHandle menu, int32 character) {
    if (!menu) return 0;
    MenuMsg msg = MMakeMsg(kMenuMsgCharToItem);
    msg.w[6] = UpperChar(character);
    if (!MCallProc(menu, &msg)) return 0;
    // The menu procedure answers in word 3, the word that carries the item in MSetCmdKey too.
    return int32(msg.w[3]);
}

extern "C" int32 MResolveShortCut(WEvent *event, MenuHandle menu, int32 enabledOnly) {
    if (!event || !menu || event->what != weKey) return 0;
    int16 vkey = WEventVKey(*event);
    if (vkey == vkUp || vkey == vkDown || vkey == vkLeft || vkey == vkRight) return 0;
    if (vkey == vkAscii && !(event->modifiers & kWModMk)) return 0;
    // Sent only after the tests above, so a plain letter or an arrow does not reach the window as
    // weMenuInit; a key that qualifies does so even if no shortcut matches.
    if (event->window) MSendInitMenu(reinterpret_cast<WindHandle>(event->window));

    MenuMsg msg{};
    // The message starts as a copy of the event, then the words that describe the key are replaced
    // by their normalized forms.
    for (int32 i = 0; i < kWEventWords; i++) msg.w[i] = WEventWord(*event, i);
    msg.w[0] = kMenuMsgResolveShortCut;
    msg.w[5] = event->modifiers & kMShortcutModifiers;
    msg.w[6] = UpperChar(int32(event->ch));
    msg.w[7] = WEventVKeyWord(vkey);
    msg.w[9] = enabledOnly;
    // The event itself has not been written yet, so a key without a match can still be handled as
    // a key.
    if (!MCallProc(menu, &msg)) return 0;

    // The message becomes the event; words 8 and 9 stay the event's own.
    for (int32 i = 2; i <= 7; i++) WEventWord(*event, i) = msg.w[i];
    event->what = weMenuSelect;
    return 1;
}

extern "C" int32 MMenuKey(WEvent *event, MenuHandle menuBar, const Rect *barRect) {
    if (!event) return 0;
    if (!barRect || event->what != weKey || WEventVKey(*event) != vkPopupMenuBar)
        return MResolveShortCut(event, menuBar, 1);
    MSendInitMenu(reinterpret_cast<WindHandle>(event->window));
    int32 menuId = 0, item = 0, command = 0;
    MWalkMenuBarByKeys(menuBar, barRect, event, &menuId, &item, &command);
    // A choice needs both a menu and an item; a half answer is turned into the three zeros that
    // mean nothing was chosen.
    if (!menuId || !item) menuId = item = command = 0;
    event->what = weMenuSelect;
    // These fields are words 2, 3 and 4, so the receiver finds menu id, item and command where
    // MResolveShortCut puts them.
    event->where = menuId;
    event->global = item;
    event->modifiers = command;
    event->ch = 0;
    event->vkey = 0;
    event->extra[0] = 0;
    // The key counts as used even when the walk ended without a choice.
    return 1;
}
