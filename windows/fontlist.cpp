// The font list: building it from the server's names, the range lookup by
// foundry and family, the best-match search and the family list for the font
// menus. Every name is read with bounds: the server, preferences and VI files
// all hand this code X font names.
#include "windows/fontlist.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrect.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

namespace {

// Every name the server has: the X protocol cannot list more than 65,535.
constexpr int kMaxListedNames = 65535;
constexpr const char kAllFontsPattern[] = "-*-*-*-*-*-*-*-*-*-*-*-*-*-*";

// The longest name or pattern the search builds from; longer requests match
// nothing.
constexpr size_t kMaxPattern = 512;

constexpr size_t kEntryHeader = offsetof(FontListEntry, prefix);

// The pool of entries, and the offsets of its entries in sorted order.
UHandle gPool;
UHandle gOrder;
int32 gCount;
// The family list as the first TGetFontList made it.
UHandle gFamilies;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The position of the nth "-" of text (1-based), or -1.
ptrdiff_t NthDash(const char *text, int n) {
    for (const char *p = text; *p; ++p)
        if (*p == '-' && --n == 0) return p - text;
    return -1;
}

struct KeyWord {
    const char *text;
    int32 value;
};
constexpr KeyWord kWeightWords[] = {
    {"demi-", 0}, {"medium-", 0}, {"book-", 1000}, {"demibold-", 1000}, {"bold-", 1000}};
constexpr KeyWord kSlantWords[] = {{"r-", 0}, {"i-", 1}, {"o-", 1}};

template <size_t N>
int32 KeyWordValue(const KeyWord (&table)[N], const char *word) {
    if (!word) return 0;
    for (const KeyWord &k : table) {
        size_t n = strlen(k.text);
        if (StrNCaseEqual(word, k.text, int32(n))) return k.value;
    }
    return 0;
}

// Reads a run of digits ending at a "-" (when dash) or anywhere (when not)
// into *value; at most nine digits, so the value fits an int32. Returns the
// position after the digits (and the "-"), or null.
const char *ReadNumber(const char *p, bool dash, int32 *value) {
    int32 v = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 9) return nullptr;
        v = v * 10 + (*p - '0');
    }
    if (digits == 0) return nullptr;
    if (dash) {
        if (*p != '-') return nullptr;
        ++p;
    }
    *value = v;
    return p;
}

// The fields of an X name: start and length of each of the first 15 (field 0
// is the text before the first "-").
struct NameFields {
    int count = 0;
    const char *start[15];
    size_t length[15];
};

void SplitFields(const char *name, NameFields *f) {
    f->count = 0;
    const char *p = name;
    while (f->count < 15) {
        const char *dash = strchr(p, '-');
        f->start[f->count] = p;
        f->length[f->count] = dash ? size_t(dash - p) : strlen(p);
        ++f->count;
        if (!dash) break;
        p = dash + 1;
    }
}

bool FieldIs(const NameFields &f, int i, const char *text) {
    return i < f.count && f.length[i] == strlen(text) && memcmp(f.start[i], text, f.length[i]) == 0;
}

bool FieldsEqualNoCase(const NameFields &a, int i, const NameFields &b) {
    if (i >= a.count || i >= b.count || a.length[i] != b.length[i]) return false;
    return StrNCaseEqual(a.start[i], b.start[i], int32(a.length[i]));
}

const FontListEntry *EntryAt(int32 offset) {
    return reinterpret_cast<const FontListEntry *>(*gPool + offset);
}

const int32 *Order() { return reinterpret_cast<const int32 *>(*gOrder); }

// Whole names compared ignoring case (ASCII), the exact bytes breaking ties:
// the order of the lower-cased names, which keeps every run of names with a
// common prefix together for the range lookup.
int CompareNames(const char *a, const char *b) {
    const uint8 *x = reinterpret_cast<const uint8 *>(a), *y = reinterpret_cast<const uint8 *>(b);
    int tie = 0;
    for (;; ++x, ++y) {
        if (*x == *y) {
            if (!*x) return tie;
            continue;
        }
        uint8 lx = uint8(Lower(char(*x))), ly = uint8(Lower(char(*y)));
        if (lx != ly) return lx < ly ? -1 : 1;
        if (!tie) tie = *x < *y ? -1 : 1;
    }
}

// The run of entries whose lower-cased prefix starts with the first n bytes
// of key: [*first, *last). The whole list for n 0.
void FindRange(const char *key, size_t n, int32 *first, int32 *last) {
    *first = 0;
    *last = gCount;
    if (n == 0 || gCount == 0) return;
    const int32 *order = Order();
    int32 lo = 0, hi = gCount;
    int32 found = -1;
    while (lo < hi) {
        int32 mid = lo + (hi - lo) / 2;
        int c = strncmp(key, EntryAt(order[mid])->prefix, n);
        if (c == 0) {
            found = mid;
            break;
        }
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    if (found < 0) {
        *first = *last = 0;
        return;
    }
    int32 a = found, b = found + 1;
    while (a > 0 && strncmp(key, EntryAt(order[a - 1])->prefix, n) == 0) --a;
    while (b < gCount && strncmp(key, EntryAt(order[b])->prefix, n) == 0) ++b;
    *first = a;
    *last = b;
}

// How much of a lower-cased prefix the range lookup compares: nothing for a
// foundry of "*", the leading dash and foundry for a family of "*", else up
// to and including the third "-".
size_t RangeKeyLength(const char *prefix) {
    NameFields f;
    SplitFields(prefix, &f);
    if (FieldIs(f, 1, "*")) return 0;
    if (FieldIs(f, 2, "*")) {
        ptrdiff_t second = NthDash(prefix, 2);
        return size_t(second + 1);
    }
    ptrdiff_t third = NthDash(prefix, 3);
    return third >= 0 ? size_t(third + 1) : strlen(prefix);
}

void LowerIn(char *text) {
    for (; *text; ++text) *text = Lower(*text);
}

// Copies src into out (size cap) as one step of building a name; false when
// it does not fit.
bool Append(char *out, size_t cap, size_t *len, const char *src, size_t n) {
    if (*len + n + 1 > cap) return false;
    memcpy(out + *len, src, n);
    *len += n;
    out[*len] = 0;
    return true;
}

void FreeFamilies() {
    if (gFamilies) AZDisposeHandle(gFamilies);
    gFamilies = nullptr;
}

// Copies the CPStr list in from (its own size) into the caller's handle.
bool CopyListInto(UHandle from, CPStrHandle list) {
    int32 size = AZGetHandleSize(from);
    if (size < 4 || AZSetHandleSize(reinterpret_cast<UHandle>(list), size) != mgNoErr) return false;
    memcpy(*list, *from, size_t(size));
    return true;
}

void EmptyList(CPStrHandle list) {
    if (list && AZSetHandleSize(reinterpret_cast<UHandle>(list), 4) == mgNoErr) (*list)->cnt = 0;
}

} // namespace

extern "C" int32 XFontWeightWord(const char *word) { return KeyWordValue(kWeightWords, word); }

extern "C" bool XFontSlantIsItalic(const char *word) { return KeyWordValue(kSlantWords, word) != 0; }

extern "C" void XFontNameRead(const char *name, int32 screenVRes, XFontNameFacts *out) {
    *out = XFontNameFacts{0, false, false, false, -10, false};
    if (!name) return;
    ptrdiff_t third = NthDash(name, 3), fourth = NthDash(name, 4), eighth = NthDash(name, 8);
    if (third >= 0) out->weight = XFontWeightWord(name + third + 1);
    if (fourth >= 0) out->italic = XFontSlantIsItalic(name + fourth + 1);
    if (eighth < 0) return;
    out->hasSizeFields = true;
    int32 point = 0, hres = 0, vres = 0;
    const char *p = ReadNumber(name + eighth + 1, true, &point);
    if (p) p = ReadNumber(p, true, &hres);
    if (p) p = ReadNumber(p, false, &vres);
    if (!p) return;
    out->numbersRead = true;
    int64 tenths = point;
    if (point != 0 && vres != screenVRes) {
        // Only a font made for another positive resolution is scaled; a
        // resolution of 0 (or a screen without one) says nothing to scale by.
        if (vres > 0 && screenVRes > 0) tenths = int64(point) * vres / screenVRes;
    } else {
        out->atScreenRes = true;
    }
    out->pointTenths = int32(std::clamp<int64>(tenths, 0, 327670));
}

extern "C" void FontListDispose(void) {
    if (gPool) AZDisposeHandle(gPool);
    if (gOrder) AZDisposeHandle(gOrder);
    gPool = gOrder = nullptr;
    gCount = 0;
    FreeFamilies();
}

extern "C" MgErr FontListBuild(void) {
    FontListDispose();
    if (!gDisplay) return mgNoErr;
    int32 screenVRes = XScreenDPI(nullptr).v;
    int count = 0;
    char **names = gXDoor.XListFonts(gDisplay, kAllFontsPattern, kMaxListedNames, &count);
    if (!names || count <= 0) {
        if (names) gXDoor.XFreeFontNames(names);
        return mgNoErr;
    }
    // Sizes first, so that the pool is allocated once.
    int64 total = 0;
    for (int i = 0; i < count; ++i) {
        size_t n = strlen(names[i]);
        ptrdiff_t third = NthDash(names[i], 3);
        size_t prefix = third >= 0 ? size_t(third + 1) : n;
        total += int64((kEntryHeader + prefix + 1 + n + 1 + 3) & ~size_t(3));
    }
    if (total > INT32_MAX) {
        gXDoor.XFreeFontNames(names);
        return mgErrMemFull;
    }
    gPool = AZNewHandle(int32(total));
    gOrder = AZNewHandle(int32(sizeof(int32)) * count);
    if (!gPool || !gOrder) {
        gXDoor.XFreeFontNames(names);
        FontListDispose();
        return mgErrMemFull;
    }
    int32 *order = reinterpret_cast<int32 *>(*gOrder);
    int32 at = 0;
    for (int i = 0; i < count; ++i) {
        const char *name = names[i];
        size_t n = strlen(name);
        ptrdiff_t third = NthDash(name, 3);
        size_t prefix = third >= 0 ? size_t(third + 1) : n;
        auto *e = reinterpret_cast<FontListEntry *>(*gPool + at);
        XFontNameFacts facts;
        XFontNameRead(name, screenVRes, &facts);
        if (facts.hasSizeFields && !facts.numbersRead)
            DBPrintf("Couldn't get 3 numbers out of \"%s\"", name);
        e->flags = 0;
        if (third >= 0 && facts.weight > 0) e->flags |= kFontListBold;
        if (facts.italic) e->flags |= kFontListItalic;
        if (facts.atScreenRes) e->flags |= kFontListScreenRes;
        e->size = facts.hasSizeFields ? int16(facts.pointTenths / 10) : int16(-1);
        if (facts.hasSizeFields && !facts.numbersRead) e->size = -1;
        e->nameOffset = int32(prefix + 1);
        for (size_t k = 0; k < prefix; ++k) e->prefix[k] = Lower(name[k]);
        e->prefix[prefix] = 0;
        memcpy(e->prefix + prefix + 1, name, n + 1);
        size_t used = kEntryHeader + prefix + 1 + n + 1;
        size_t padded = (used + 3) & ~size_t(3);
        memset(*gPool + at + used, 0, padded - used);
        order[i] = at;
        at += int32(padded);
    }
    gXDoor.XFreeFontNames(names);
    gCount = count;
    std::sort(order, order + count, [](int32 a, int32 b) {
        return CompareNames(FontListEntryName(EntryAt(a)), FontListEntryName(EntryAt(b))) < 0;
    });
    return mgNoErr;
}

extern "C" int32 FontListCount(void) { return gCount; }

extern "C" const FontListEntry *FontListAt(int32 i) {
    if (i < 0 || i >= gCount) return nullptr;
    return EntryAt(Order()[i]);
}

extern "C" const char *FontListEntryName(const FontListEntry *entry) {
    return entry ? entry->prefix + entry->nameOffset : nullptr;
}

extern "C" bool FontListFindBest(const char *name, int32 size, int32 style, int32 weight, char *out,
                                 int32 outSize) {
    if (out && outSize > 0) out[0] = 0;
    if (!name || !out || outSize <= 0 || strlen(name) > kMaxPattern - 64) return false;
    Point dpi = XScreenDPI(nullptr);
    char prefix[kMaxPattern], pattern[kMaxPattern + 128];
    int16 wanted = 0;
    if (name[0] != '-') {
        snprintf(prefix, sizeof prefix, "-%s-", name);
        snprintf(pattern, sizeof pattern, "%s%s-%c-*-*-*-%lld-%d-%d-*", prefix, weight > 0 ? "bold" : "medium",
                 (style & 2) ? 'i' : 'r', (long long)size * 10, int(dpi.h), int(dpi.v));
        if (weight > 0) wanted |= kFontListBold;
        if (style & 2) wanted |= kFontListItalic;
    } else {
        NameFields f;
        SplitFields(name, &f);
        ptrdiff_t cut = FieldIs(f, 2, "*") ? NthDash(name, 2) : NthDash(name, 3);
        size_t plen = cut >= 0 ? size_t(cut + 1) : strlen(name);
        memcpy(prefix, name, plen);
        prefix[plen] = 0;
        ptrdiff_t third = NthDash(name, 3), fourth = NthDash(name, 4);
        if (third >= 0 && XFontWeightWord(name + third + 1) > 0) wanted |= kFontListBold;
        if (fourth >= 0 && XFontSlantIsItalic(name + fourth + 1)) wanted |= kFontListItalic;
        // Fields up to the vertical resolution: cut before the eleventh "-",
        // or completed with "-*".
        ptrdiff_t eleventh = NthDash(name, 11);
        size_t len = eleventh >= 0 ? size_t(eleventh) : strlen(name);
        memcpy(pattern, name, len);
        pattern[len] = 0;
        int dashes = 0;
        for (size_t k = 0; k < len; ++k) dashes += pattern[k] == '-';
        for (; dashes < 10; ++dashes) {
            if (!Append(pattern, sizeof pattern, &len, "-*", 2)) return false;
        }
    }
    LowerIn(prefix);
    LowerIn(pattern);

    int32 first, last;
    FindRange(prefix, RangeKeyLength(prefix), &first, &last);
    NameFields want;
    SplitFields(pattern, &want);
    const int32 *order = gCount ? Order() : nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        for (int32 i = first; i < last; ++i) {
            const FontListEntry *e = EntryAt(order[i]);
            if ((e->flags & (kFontListBold | kFontListItalic)) != wanted) continue;
            if (pass == 0 && !(e->flags & kFontListScreenRes)) continue;
            if (e->size != 0 && e->size != size) continue;
            const char *full = FontListEntryName(e);
            NameFields have;
            SplitFields(full, &have);
            bool fieldsMatch = true;
            for (int k : {1, 2, 5, 6})
                if (!FieldIs(want, k, "*") && !FieldsEqualNoCase(want, k, have)) fieldsMatch = false;
            if (!fieldsMatch) continue;
            size_t len = 0;
            bool fits;
            if (e->size != 0) {
                fits = Append(out, size_t(outSize), &len, full, strlen(full));
            } else {
                // A scalable font at the pattern's point size and
                // resolutions: the name to its pixel-size field, "-*", the
                // pattern's three fields, then the name from its spacing.
                ptrdiff_t seventh = NthDash(full, 7), eleventh = NthDash(full, 11);
                ptrdiff_t p8 = NthDash(pattern, 8), p11 = NthDash(pattern, 11);
                size_t p11at = p11 >= 0 ? size_t(p11) : strlen(pattern);
                fits = seventh >= 0 && p8 >= 0 && Append(out, size_t(outSize), &len, full, size_t(seventh)) &&
                       Append(out, size_t(outSize), &len, "-*", 2) &&
                       Append(out, size_t(outSize), &len, pattern + p8, p11at - size_t(p8)) &&
                       (eleventh < 0 ||
                        Append(out, size_t(outSize), &len, full + eleventh, strlen(full + eleventh)));
            }
            if (!fits) out[0] = 0;
            return fits;
        }
    }
    return false;
}

extern "C" int32 TGetFontList(CPStrHandle list) {
    if (!list) return 0;
    if (gFamilies) {
        if (!CopyListInto(gFamilies, list)) {
            EmptyList(list);
            return 0;
        }
        return (*list)->cnt;
    }
    // The families in sorted order: one per distinct prefix, each named by
    // the part of its first entry's name between the first and third dashes
    // (at most 255 bytes).
    auto forEachFamily = [](auto visit) {
        const char *previous = nullptr;
        for (int32 i = 0; i < gCount; ++i) {
            const FontListEntry *e = FontListAt(i);
            if (previous && strcmp(previous, e->prefix) == 0) continue;
            previous = e->prefix;
            const char *full = FontListEntryName(e);
            ptrdiff_t d1 = NthDash(full, 1), d3 = NthDash(full, 3);
            const char *start = full + (d1 >= 0 ? d1 + 1 : 0);
            size_t len = d3 >= 0 ? size_t(full + d3 - start) : strlen(start);
            visit(start, std::min<size_t>(len, 255));
        }
    };
    int64 size = 4;
    int32 count = 0;
    forEachFamily([&](const char *, size_t n) {
        size += int64(n) + 1;
        ++count;
    });
    UHandle kept = size <= INT32_MAX ? AZNewHandle(int32(size)) : nullptr;
    if (!kept) {
        EmptyList(list);
        return 0;
    }
    uint8 *p = *kept + 4;
    forEachFamily([&](const char *start, size_t n) {
        *p++ = uint8(n);
        memcpy(p, start, n);
        p += n;
    });
    reinterpret_cast<CPStr *>(*kept)->cnt = count;
    if (!CopyListInto(kept, list)) {
        AZDisposeHandle(kept);
        EmptyList(list);
        return 0;
    }
    gFamilies = kept;
    return count;
}
