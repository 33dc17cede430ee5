// The font list: the X server's font names read once at start-up into a
// sorted list, the reading of X font name fields (weight, slant, size and
// resolution), and the search that turns a family or an X name pattern with a
// size, style and weight into the full name of a font the server has. Used by
// the font manager (windows/fontmgr.h) on the user-interface thread.
#pragma once

#include "platform/manager.h"
#include "platform/qbstring.h"

// Flags of a font list entry.
enum : int16 {
    kFontListBold = 1,        // the weight word counts as bold
    kFontListItalic = 2,      // italic or oblique slant
    kFontListScreenRes = 4,   // made for the screen's vertical resolution, or scalable
};

// One entry of the list, as it lies in the pool: the lower-cased prefix (the
// name up to and including its third "-") follows the entry, NUL-terminated,
// and the full name follows nameOffset bytes after the end of nameOffset,
// NUL-terminated; the whole is padded to a multiple of 4 bytes.
struct FontListEntry {
    int16 size;           // points at the screen's resolution; 0 scalable; -1 unreadable
    int16 flags;          // kFontList* bits
    int32 nameOffset;     // length of the prefix + 1
    char prefix[1];
};

// What the fields of an X font name say about it (XFontNameRead).
struct XFontNameFacts {
    int32 weight;         // 1000 when the weight word after the third "-" is bold, else 0
    bool italic;          // the slant word after the fourth "-" is italic or oblique
    bool hasSizeFields;   // the name has an eighth "-"
    bool numbersRead;     // point size and both resolutions were read after it
    // The point size in tenths at the screen's vertical resolution (-10 when
    // it could not be read), and whether the font was made for that
    // resolution (or is scalable, point size 0).
    int32 pointTenths;
    bool atScreenRes;
};

extern "C" {
// The value of a weight word by the keyword table ("bold-", "demibold-" and
// "book-" 1000; anything else 0), compared ignoring case up to and including
// the word's trailing "-".
int32 XFontWeightWord(const char *word);
// Whether a slant word ("i-", "o-") is italic.
bool XFontSlantIsItalic(const char *word);
// Reads the weight, slant, point size and resolutions of an X font name.
// Numbers are read with a bound on their digits and scaled in 64 bits; a
// resolution that is not positive is never divided by (no scaling then); the
// scaled size is pinned to what an int16 of points can hold.
void XFontNameRead(const char *name, int32 screenVRes, XFontNameFacts *out);

// Reads every font name of the server (all of them, up to the protocol's
// 65,535) into the sorted font list, replacing the one built before, at the
// screen's resolution (XScreenDPI). With no display the list is empty.
// Returns: mgNoErr; mgErrMemFull when memory is short (no list then).
// Side effects: forgets the family list kept for TGetFontList.
MgErr FontListBuild(void);
// Frees the font list and the family list.
void FontListDispose(void);
// The number of names in the list and entry i in sorted order (null outside
// 0 .. count - 1); the full name of an entry.
int32 FontListCount(void);
const FontListEntry *FontListAt(int32 i);
const char *FontListEntryName(const FontListEntry *entry);

// The full X font name of the best font of the list for a family ("*-helvetica",
// "adobe-courier") or an X name pattern (beginning with "-"), a size in
// points, style bits (2 italic) and weight (> 0 bold): the first font in
// sorted order made for the screen's resolution, else the first of any
// resolution. A scalable font gets the pattern's point size and
// resolutions. The pattern's own size fields do not change the size sought.
// Returns: true with the name in out; false with out empty when nothing
// matches or the name does not fit in outSize bytes.
bool FontListFindBest(const char *name, int32 size, int32 style, int32 weight, char *out, int32 outSize);

// Fills the list handle with the font families of the server, each
// foundry and family joined by their dash ("adobe-helvetica") once, in the
// font list's order, and returns their number. The first call walks the font
// list and keeps a copy; later calls copy what was kept.
// Returns: the number of strings; 0 with an empty list (when the handle
// allows) for a null handle or when memory is short.
int32 TGetFontList(CPStrHandle list);
}
