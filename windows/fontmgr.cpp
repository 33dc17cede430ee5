// The font manager: the reference-counted font table, the three standard
// fonts and their preferences, loading X fonts through the font list's best
// match, width tables and the measuring of text. User-interface thread only.
#include "windows/fontmgr.h"

#include <cstdio>
#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "windows/fontlist.h"
#include "windows/wstartup.h"

#include "graphics/xdoor.h"

static const char kDBSource[] = "fontmgr";

UHandle gFtab = nullptr;
int32 gFcnt = 0;
FontId gBoldAppFont = -1;
FontId gMonoFont = -1;
int32 gUseNativeFontSizing = 0;

namespace {

constexpr int32 kFtabChunk = 8;     // the table grows and shrinks by 8 slots
constexpr int32 kWidthCount = 256;  // one width per one-byte character
constexpr Atom kFamilyNameAtom = 64;  // the predefined atom FAMILY_NAME

FontEntry *Entries() { return reinterpret_cast<FontEntry *>(*gFtab); }
int32 Capacity() { return AZGetHandleSize(gFtab) / int32(sizeof(FontEntry)); }
XFontStruct *TXFontOf(const FontEntry &e) { return static_cast<XFontStruct *>(e.xfont); }
ConstPStr NameOf(const FontEntry &e) { return *e.name; }
// The width table that follows the name in its handle.
const uint8 *WidthsOf(const FontEntry &e) { return *e.name + 1 + (*e.name)[0]; }

int32 RoundUp8(int32 n) { return (n + kFtabChunk - 1) / kFtabChunk * kFtabChunk; }

int32 Pin(int32 v, int32 lo, int32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The standard font that a font number is now, as the debug lines name it;
// null when it is none of them.
const char *StandardFontName(FontId font) {
    if (font == gMGConfigSettings.appFont) return "APP";
    if (font == gMGConfigSettings.systemFont) return "SYSTEM";
    if (font == gMGConfigSettings.dialogFont) return "DIALOG";
    return nullptr;
}

// The application font, or -1 while there is none.
FontId AppFont() { return TFontValid(gMGConfigSettings.appFont) ? gMGConfigSettings.appFont : -1; }

// A font number made valid: an invalid one becomes the application font and
// adds kTextStatusBadFont.
FontId ValidOrApp(FontId font) {
    if (TFontValid(font)) return font;
    gTextStatus |= kTextStatusBadFont;
    return AppFont();
}

// 'which' is "0", "1" or "2": the digit of the standard font, else -1.
int32 StandardIndex(ConstPStr name) {
    if (!name || name[0] != 1) return -1;
    uint8 c = name[1];
    return c >= '0' && c <= '2' ? c - '0' : -1;
}

FontId CurrentStandard(int32 index) {
    switch (index) {
        case 0: return gMGConfigSettings.appFont;
        case 1: return gMGConfigSettings.systemFont;
        default: return gMGConfigSettings.dialogFont;
    }
}

void TXFreeFontOf(FontEntry &e) {
    if (e.xfont && gDisplay) gXDoor.XFreeFont(gDisplay, TXFontOf(e));
    e.xfont = nullptr;
}

// Frees the X font and the name of an unreferenced entry: the slot is free
// afterwards.
void FreeEntry(FontEntry &e) {
    QB_ASSERT(e.refCount == 0 && e.name);
    TXFreeFontOf(e);
    if (e.name) AZDisposeHandle(e.name);
    e.name = nullptr;
    e.refCount = 0;
}

XFontStruct *LoadXFont(const char *name) {
    if (!gDisplay || !name || !name[0]) return nullptr;
    return gXDoor.XLoadQueryFont(gDisplay, name);
}

// The width of one byte through the X server, tabs and NULs measured as a
// space.
int32 TXByteWidth(XFontStruct *font, uint8 c) {
    char ch = (c == '\t' || c == 0) ? ' ' : char(c);
    return gXDoor.XTextWidth(font, &ch, 1);
}

// Works out the fixed width, the flags and the width table of an entry after
// it was loaded or renamed.
void ComputeWidths(FontEntry &e) {
    e.fixedWidth = 0;
    e.flags = 0;
    int32 nameSize = 1 + (*e.name)[0];
    if (AZGetHandleSize(e.name) > nameSize) AZSetHandleSize(e.name, nameSize);
    if (e.size <= 0 || (e.style & kFontStyleNoWidths) || gUseNativeFontSizing || !e.xfont) return;
    XFontStruct *font = TXFontOf(e);
    int32 widths[kWidthCount];
    for (int32 c = 0; c < kWidthCount; c++) {
        widths[c] = TXByteWidth(font, uint8(c));
        if (widths[c] < 0 || widths[c] >= 256) return;
    }
    // A font that kerns or joins characters cannot be measured by adding.
    if (gXDoor.XTextWidth(font, "Wi", 2) != widths[uint8('W')] + widths[uint8('i')]) return;
    widths[uint8('\t')] = widths[uint8(' ')];
    bool allEqual = true;
    for (int32 c = 1; c < kWidthCount && allEqual; c++) allEqual = widths[c] == widths[0];
    if (allEqual) {
        e.fixedWidth = int16(widths[0]);
        e.flags |= kFontDigitsEven;
        return;
    }
    bool digitsEven = true;
    for (const char *p = "0123456789ABCDEF"; *p; p++)
        if (widths[uint8(*p)] != widths[uint8(' ')]) digitsEven = false;
    if (digitsEven) e.flags |= kFontDigitsEven;
    uint8 table[kWidthCount];
    for (int32 c = 0; c < kWidthCount; c++) table[c] = uint8(widths[c]);
    if (AZPtrAndHand(table, e.name, kWidthCount) == mgNoErr) e.flags |= kFontWidthTable;
}

// A Pascal string in a new AZ handle; null when memory is short.
UHandle NewNameHandle(ConstPStr name) {
    UHandle h = nullptr;
    if (AZPtrToHand(name, &h, 1 + PStrLen(name)) != mgNoErr) return nullptr;
    return h;
}

// The field that follows the nth "-" of an X font name; null when the name
// has fewer dashes.
const char *AfterDash(const char *name, int32 n) {
    for (const char *p = name; *p; p++)
        if (*p == '-' && --n == 0) return p + 1;
    return nullptr;
}

// The size in points at the screen's resolution that an X font name gives,
// with the weight and slant its fields name; 0 when the name gives no size.
int32 SizeFromXName(const char *name, int32 screenV, int32 *style, int32 *weight) {
    XFontNameFacts facts;
    XFontNameRead(name, screenV, &facts);
    if (AfterDash(name, 3)) *weight = facts.weight;
    if (facts.italic) *style |= kFontStyleItalic;
    int32 size = facts.numbersRead ? facts.pointTenths / 10 : 0;
    return size >= 1 && size <= INT16_MAX ? size : 0;
}

// A free slot for a new entry: the first free slot, else the last
// unreferenced loaded entry (freed first), else a new slot at the end.
// Returns -1 when the table cannot grow.
FontId TakeSlot(FontId firstFree, FontId lastCached) {
    if (firstFree >= 0) return firstFree;
    if (lastCached >= 0) {
        FreeEntry(Entries()[lastCached]);
        return lastCached;
    }
    if (gFcnt >= Capacity()) {
        if (gFcnt > INT32_MAX / int32(sizeof(FontEntry)) - kFtabChunk) return -1;
        if (AZSetHSzClr(gFtab, (gFcnt + kFtabChunk) * int32(sizeof(FontEntry))) != mgNoErr) return -1;
    }
    Entries()[gFcnt] = FontEntry{};
    return gFcnt++;
}

// The table shrinks when the entries after the last referenced one would
// free a whole block of 8 slots.
void ShrinkTable() {
    FontEntry *e = Entries();
    int32 used = gFcnt;
    while (used > 0 && e[used - 1].refCount == 0) used--;
    int32 keep = RoundUp8(used);
    if (keep < kFtabChunk) keep = kFtabChunk;
    if (gFcnt <= kFtabChunk || keep >= RoundUp8(gFcnt)) return;
    for (int32 i = keep; i < gFcnt; i++)
        if (e[i].name) FreeEntry(e[i]);
    AZSetHandleSize(gFtab, keep * int32(sizeof(FontEntry)));
    gFcnt = keep;
}

// The platform's font services while the table exists; before TXInitFonts
// and after TXFinishFonts the platform's own defaults answer.
int32 HookNewFont(ConstPStr name, int16 size, int16 style, int16 weight) {
    if (!gFtab) return PlatformDefaultHooks().newFont(name, size, style, weight);
    return TNewFont(name, size, style, weight);
}

int32 HookGetFontInfo(int32 font, PStr name, int16 *size, int16 *style, int16 *weight) {
    if (!gFtab) return PlatformDefaultHooks().getFontInfo(font, name, size, style, weight);
    return TGetFontInfo(font, name, size, style, weight);
}

int32 HookNextChar(const uint8 *text, int32 offset, int32 font) { return TNextChar(text, offset, font); }

// Makes a configured font take over the standard name of its default: the
// configured entry gets the default's name ("0", "1" or "2"), the default
// its server family name.
void TakeOverStandardName(FontId configured, FontId def) {
    FontEntry *e = Entries();
    uint8 family[256];
    TGetRealFontName(def, family);
    UHandle familyName = NewNameHandle(family);
    if (!familyName) return;  // memory is short: both keep their names
    AZDisposeHandle(e[configured].name);
    e[configured].name = e[def].name;
    e[def].name = familyName;
    ComputeWidths(e[configured]);
    ComputeWidths(e[def]);
}

}  // namespace

extern "C" bool TFontValid(FontId font) {
    return gFtab && font >= 0 && font < gFcnt && Entries()[font].name != nullptr;
}

extern "C" FontEntry *TFontEntry(FontId font) { return TFontValid(font) ? &Entries()[font] : nullptr; }

extern "C" const uint8 *TWidthTable(FontId font) {
    if (gUseNativeFontSizing || !TFontValid(font)) return nullptr;
    const FontEntry &e = Entries()[font];
    return !e.fixedWidth && (e.flags & kFontWidthTable) ? WidthsOf(e) : nullptr;
}

extern "C" void TInstallFontHooks(void) {
    PlatformHooks hooks{};
    hooks.newFont = HookNewFont;
    hooks.getFontInfo = HookGetFontInfo;
    hooks.nextChar = HookNextChar;
    PlatformSetHooks(hooks);
}

extern "C" MgErr TXInitFonts(void) {
    gTextStatus = 0;
    if (!gDisplay) return mgErrArg;
    MgErr err = FontListBuild();
    QB_ASSERT(err == mgNoErr);
    if (err) return err;
    if (gFtab) return mgNoErr;
    gFtab = AZNewHClr(kFtabChunk * int32(sizeof(FontEntry)));
    if (!gFtab) return mgErrMemFull;
    gFcnt = 0;

    static const struct {
        ConstPStr name;
        ConstPStr key;
        int32 MGConfigSettings::*field;
    } kStandard[] = {
        {"0"_ps, "appFont"_ps, &MGConfigSettings::appFont},
        {"1"_ps, "systemFont"_ps, &MGConfigSettings::systemFont},
        {"2"_ps, "dialogFont"_ps, &MGConfigSettings::dialogFont},
    };
    for (const auto &s : kStandard) {
        FontId def = TNewFont(s.name, 0, 0, 0);
        gMGConfigDefaults.*s.field = def;
        // A preference that names a standard font at another size asks for
        // the family of the one in force.
        gMGConfigSettings.*s.field = def;
        int32 configured = -1;
        bool read = CfgGetDefault(cfgTypeFont, s.key, &configured) == mgNoErr && TFontValid(configured);
        if (!read || configured == def) {
            gMGConfigSettings.*s.field = def;
            // The setting holds its own reference: the one the preference
            // read added when it named the default itself, else a new one.
            if (!read) Entries()[def].refCount++;
            continue;
        }
        gMGConfigSettings.*s.field = configured;
        // A font that is already a standard font keeps its name.
        if (StandardIndex(NameOf(Entries()[configured])) < 0) TakeOverStandardName(configured, def);
    }
    gBoldAppFont = TModifyFont(gMGConfigSettings.appFont, nullptr, 0, 0, kFontWeightBold, kFontModWeight);
    const FontEntry *app = TFontEntry(gMGConfigSettings.appFont);
    gMonoFont = TNewFont("*-Courier"_ps, app ? app->size : 10, 0, 0);
    for (int32 i = 0; i < gFcnt; i++) {
        FontEntry &e = Entries()[i];
        if (e.name && e.refCount == 0) FreeEntry(e);
    }
    return mgNoErr;
}

extern "C" void TXFinishFonts(void) {
    if (!gFtab) return;
    TDisposeFont(gBoldAppFont);
    gBoldAppFont = -1;
    gMonoFont = -1;
    for (int32 i = 0; i < gFcnt; i++) {
        FontEntry &e = Entries()[i];
        if (e.name) {
            e.refCount = 0;
            FreeEntry(e);
        } else if (e.refCount > 0) {
            DBPrintf("TXFinishFonts: %ld refcnt should be 0 (%ld)", long(i), long(e.refCount));
        }
    }
    AZDisposeHandle(gFtab);
    gFtab = nullptr;
    gFcnt = 0;
    FontListDispose();
}

extern "C" FontId TNewFont(ConstPStr name, int32 size, int32 style, int32 weight) {
    gTextStatus = 0;
    if (!gFtab) {
        gTextStatus |= kTextStatusBadFont;
        return -1;
    }
    if (!name) name = "0"_ps;
    weight = Pin(weight, -kFontWeightBold, kFontWeightBold);
    style &= kFontStyleKept;
    // Sizes are stored in 16 bits: a request compares as it will be stored.
    size = Pin(size, INT16_MIN, INT16_MAX);

    FontId firstFree = -1, lastCached = -1;
    for (FontId i = 0; i < gFcnt; i++) {
        FontEntry &e = Entries()[i];
        if (!e.name) {
            if (firstFree < 0) firstFree = i;
            continue;
        }
        if (e.size == size && (e.style & kFontStyleKept) == style && e.weight == weight &&
            PStrCaseEqual(NameOf(e), name)) {
            e.refCount++;
            if (e.style & kFontStyleFallback) gTextStatus |= kTextStatusFallback;
            return i;
        }
        if (e.refCount == 0) lastCached = i;
    }

    Point dpi = XScreenDPI(nullptr);
    char hres[16] = "*", vres[16] = "*";
    if (dpi.h > 0) snprintf(hres, sizeof hres, "%d", int(dpi.h));
    if (dpi.v > 0) snprintf(vres, sizeof vres, "%d", int(dpi.v));
    char pattern[300];
    int32 standard = StandardIndex(name);
    if (standard >= 0 && size != 0) {
        FontId current = CurrentStandard(standard);
        if (TFontValid(current) && current >= 0) {
            uint8 family[256];
            TGetRealFontName(current, family);
            snprintf(pattern, sizeof pattern, "*-%.*s", int(family[0]), reinterpret_cast<const char *>(family + 1));
        } else {
            snprintf(pattern, sizeof pattern, "*-helvetica");
        }
    } else if (standard >= 0) {
        snprintf(pattern, sizeof pattern, "-*-helvetica-%s-r-normal--*-100-%s-%s-*-*-iso8859-1",
                 standard == 0 ? "medium" : "bold", hres, vres);
        size = 10;
        style = 0;
        weight = standard == 1 ? 1 : 0;
    } else {
        snprintf(pattern, sizeof pattern, "%.*s", int(name[0]), reinterpret_cast<const char *>(name + 1));
    }

    XFontStruct *font = nullptr;
    if (size == 0) {
        size = SizeFromXName(pattern, dpi.v, &style, &weight);
        if (size == 0) {
            DBPrintf("Failed to parse size for %s", pattern);
            size = 12;
        }
        font = LoadXFont(pattern);
    } else {
        char full[1024];
        full[0] = 0;
        FontListFindBest(pattern, size, style, weight, full, int32(sizeof full));
        if (full[0]) font = LoadXFont(full);
        if (!font) font = LoadXFont(pattern);
    }
    if (!font) {
        font = LoadXFont("fixed");
        QB_ASSERT(font != nullptr);
        if (!font) return AppFont();
        gTextStatus |= kTextStatusFallback;
        style |= kFontStyleFallback;
    }

    UHandle nameCopy = NewNameHandle(name);
    FontId slot = nameCopy ? TakeSlot(firstFree, lastCached) : -1;
    if (slot < 0) {
        // Memory is short: the application font stands in.
        if (nameCopy) AZDisposeHandle(nameCopy);
        if (gDisplay) gXDoor.XFreeFont(gDisplay, font);
        gTextStatus |= kTextStatusFallback;
        FontId app = AppFont();
        if (app >= 0) Entries()[app].refCount++;
        return app;
    }
    FontEntry &e = Entries()[slot];
    QB_ASSERT(e.name == nullptr);
    e.name = nameCopy;
    e.xfont = font;
    e.refCount = 1;
    e.size = int16(size);
    e.style = int16(style);
    e.weight = int16(weight);
    e.ascent = int16(Pin(font->ascent, INT16_MIN, INT16_MAX));
    e.descent = int16(Pin(font->descent, INT16_MIN, INT16_MAX));
    e.leading = 0;
    if (e.ascent + e.descent + e.leading < 3) e.ascent = int16(3 - e.descent - e.leading);
    ComputeWidths(e);
    return slot;
}

extern "C" void TDisposeFont(FontId font) {
    gTextStatus = 0;
    if (!TFontValid(font)) {
        DBPrintf("Trying to dispose of an invalid font %ld ###### gFcnt %ld", long(font), long(gFcnt));
        gTextStatus |= kTextStatusBadFont;
        return;
    }
    FontEntry *e = &Entries()[font];
    if (e->refCount < 1) {
        DBPrintf("Trying to dispose of font %ld with invalid refcnt %ld ######", long(font), long(e->refCount));
        gTextStatus |= kTextStatusBadFont;
    }
    if (e->refCount <= 1) {
        if (const char *which = StandardFontName(font)) {
            DBPrintf("Trying to completely dispose of %s font ######", which);
            e->refCount = 2;
            gTextStatus |= kTextStatusStdKept;
        }
    }
    if (--e->refCount > 0) return;
    e->refCount = 0;
    // A font without a width table is not kept loaded: the slot is freed
    // whole, so that no later match finds it without its X font.
    if (e->style & kFontStyleNoWidths) FreeEntry(*e);
    ShrinkTable();
}

extern "C" FontId TModifyFont(FontId font, ConstPStr name, int32 size, int32 style, int32 weight,
                              int32 flags) {
    gTextStatus = 0;
    font = ValidOrApp(font);
    if (font < 0) return -1;
    if (flags == 0) {
        Entries()[font].refCount++;
        return font;
    }
    const FontEntry &e = Entries()[font];
    uint8 newName[256];
    if ((flags & kFontModName) && name) {
        PStrCpy(newName, name);
    } else {
        ConstPStr own = NameOf(e);
        int32 len = own[0];
        const uint8 *text = own + 1;
        if (len > 0 && text[0] == '-') {
            // An X name is cut to its foundry and family.
            int32 dashes = 0, end = len;
            for (int32 i = 0; i < len; i++)
                if (text[i] == '-' && ++dashes == 3) {
                    end = i;
                    break;
                }
            text++;
            len = end - 1;
        }
        newName[0] = uint8(len);
        memcpy(newName + 1, text, size_t(len));
    }
    int32 newStyle = e.style & kFontStyleTextMask;
    style &= kFontStyleCompared;
    if (flags & kFontModStyleAdd) newStyle = (flags & kFontModToggle) ? newStyle ^ style : newStyle | style;
    else if (flags & kFontModStyle) newStyle = style;
    int32 newSize = e.size;
    if (flags & kFontModSizeAdd) {
        newSize += size;
        if (newSize < 2) newSize = 2;
    } else if (flags & kFontModSize) {
        newSize = size;
    }
    int32 newWeight = e.weight;
    if (flags & kFontModWeightAdd) newWeight += weight;
    else if (flags & kFontModWeight) newWeight = weight;
    return TNewFont(newName, newSize, newStyle, newWeight);
}

extern "C" FontId MergeFont(FontId old, FontId model, int32 flags, int32 commonStyle) {
    if (old == model && commonStyle < 1) return old;
    FontId result;
    if (flags == kFontModAll) {
        result = ValidOrApp(model);
        if (result >= 0) Entries()[result].refCount++;
    } else {
        FontId m = ValidOrApp(model);
        uint8 name[256] = {0};
        int16 size = 0, style = 0, weight = 0;
        TGetFontInfo(m, name, &size, &style, &weight);
        int32 mergedStyle = style;
        if (commonStyle < 1) {
            flags &= ~kFontModToggle;
        } else {
            int16 oldStyle = 0;
            TGetFontInfo(ValidOrApp(old), nullptr, nullptr, &oldStyle, nullptr);
            mergedStyle |= commonStyle & oldStyle;
            flags |= kFontModStyleAdd;
        }
        result = TModifyFont(old, name, size, mergedStyle, weight, flags);
    }
    int32 status = gTextStatus;
    TDisposeFont(old);
    gTextStatus |= status;
    return result;
}

extern "C" FontId TScaleFont(FontId font, const Rect *from, const Rect *to) {
    gTextStatus = 0;
    if (!TFontValid(font)) {
        DBPrintf("Trying to scale a bogus font %ld", long(font));
        gTextStatus |= kTextStatusBadFont;
        FontId app = AppFont();
        if (app >= 0) Entries()[app].refCount++;
        return app;
    }
    int32 hFrom = from ? int32(from->bottom) - from->top : 0;
    int32 hTo = to ? int32(to->bottom) - to->top : 0;
    // Nothing to scale by when the source has no height.
    if (hFrom == hTo || hFrom == 0) {
        Entries()[font].refCount++;
        return font;
    }
    const FontEntry &e = Entries()[font];
    float32 scaled = float32(e.size) * (float32(hTo) / float32(hFrom));
    // A size of 0 would ask for the built-in or the named size instead.
    int32 newSize = scaled >= float32(INT16_MAX) ? INT16_MAX : scaled < 1.0f ? 1 : int32(scaled);
    uint8 name[256];
    PStrCpy(name, NameOf(e));
    return TNewFont(name, newSize, e.style | kFontStyleScaled, e.weight);
}

extern "C" FontId TGetFontInfo(FontId font, PStr name, int16 *size, int16 *style, int16 *weight) {
    gTextStatus = 0;
    if (!TFontValid(font)) {
        gTextStatus |= kTextStatusBadFont;
        if (name) name[0] = 0;
        if (size) *size = 0;
        if (style) *style = 0;
        if (weight) *weight = 0;
        return font;
    }
    const FontEntry &e = Entries()[font];
    if (name) PStrCpy(name, NameOf(e));
    if (size) *size = e.size;
    if (style) *style = int16(e.style & kFontStyleTextMask);
    if (weight) *weight = e.weight;
    return font;
}

extern "C" int32 TGetFontSizes(FontId font, int16 *ascent, int16 *descent, int16 *leading) {
    gTextStatus = 0;
    if (!TFontValid(font)) {
        gTextStatus |= kTextStatusBadFont;
        return 1;
    }
    const FontEntry &e = Entries()[font];
    if (ascent) *ascent = e.ascent;
    if (descent) *descent = e.descent;
    if (leading) *leading = e.leading;
    return 0;
}

extern "C" void TGetRealFontName(FontId font, PStr out) {
    if (!out) return;
    out[0] = 0;
    if (!TFontValid(font)) {
        DBPrintf("TGetRealFontName: invalid font %ld", long(font));
        out[0] = 1;
        out[1] = '*';
        return;
    }
    XFontStruct *xf = TXFontOf(Entries()[font]);
    unsigned long atom = 0;
    if (!xf || !gDisplay || !gXDoor.XGetFontProperty(xf, kFamilyNameAtom, &atom) || !atom) return;
    char *family = gXDoor.XGetAtomName(gDisplay, Atom(atom));
    if (!family) return;
    CToPStr(family, out);
    gXDoor.XFree(family);
}

extern "C" void TGetXFontName(FontId font, PStr out) {
    if (!out) return;
    out[0] = 0;
    if (!TFontValid(font)) return;
    uint8 family[256];
    TGetRealFontName(font, family);
    char pattern[300];
    snprintf(pattern, sizeof pattern, "*-%.*s", int(family[0]), reinterpret_cast<const char *>(family + 1));
    const FontEntry &e = Entries()[font];
    char full[1024];
    full[0] = 0;
    FontListFindBest(pattern, e.size, e.style, e.weight, full, int32(sizeof full));
    CToPStr(full, out);
}

extern "C" int32 TFontCompare(FontId a, FontId b, uint32 flags) {
    gTextStatus = 0;
    if (!TFontValid(a) || !TFontValid(b)) {
        DBPrintf("Illegal fonts (%ld, %ld)!!!!", long(a), long(b));
        gTextStatus |= kTextStatusBadFont;
        return -1;
    }
    if (a == b) return 0;
    const FontEntry &x = Entries()[a], &y = Entries()[b];
    int32 diff = 0;
    if ((flags & kFontCmpName) && !PStrCaseEqual(NameOf(x), NameOf(y))) diff |= kFontCmpName;
    if ((flags & kFontCmpSize) && x.size != y.size) diff |= kFontCmpSize;
    if ((flags & kFontCmpWeight) && x.weight != y.weight) diff |= kFontCmpWeight;
    if ((flags & kFontCmpStyle) && (x.style & kFontStyleCompared) != (y.style & kFontStyleCompared))
        diff |= kFontCmpStyle;
    return diff;
}

extern "C" void TTextSize(const char *text, int32 len, FontId font, int16 out[2]) {
    gTextStatus = 0;
    if (!TFontValid(font)) {
        gTextStatus |= kTextStatusBadFont;
        font = AppFont();
    }
    if (!out) return;
    out[0] = out[1] = 0;
    if (font < 0) return;
    if (!text || len < 0) len = 0;
    const FontEntry &e = Entries()[font];
    int32 height = e.ascent + e.descent + e.leading;
    int64 width = 0;
    if (!gUseNativeFontSizing && e.fixedWidth) {
        width = int64(len) * e.fixedWidth;
    } else if (!gUseNativeFontSizing && (e.flags & kFontWidthTable)) {
        const uint8 *widths = WidthsOf(e);
        const uint8 *p = reinterpret_cast<const uint8 *>(text);
        uint32 sum = 0;
        for (int32 i = 0; i < len; i++) sum += widths[p[i]];
        width = sum;
    } else if (len > 0 && e.xfont) {
        // Short texts are cleaned on the stack; longer ones in a block, or
        // measured raw when memory is short.
        char local[1024];
        UPtr block = nullptr;
        const char *clean = text;
        if (len <= int32(sizeof local)) {
            for (int32 i = 0; i < len; i++) local[i] = (text[i] == '\t' || text[i] == 0) ? ' ' : text[i];
            clean = local;
        } else if ((block = CleanStrPrepare(text, len)) != nullptr) {
            clean = reinterpret_cast<const char *>(block);
        }
        width = gXDoor.XTextWidth(TXFontOf(e), clean, len);
        if (block) AZDisposePtr(block);
        if (height < 3) height = 3;
    }
    out[0] = int16(Pin(height, INT16_MIN, INT16_MAX));
    out[1] = int16(width > INT16_MAX ? INT16_MAX : width < INT16_MIN ? INT16_MIN : width);
}

extern "C" void TGetCharSetInfo(FontId font, int32 *kind, int32 *singleByte) {
    if (!TFontValid(font)) font = AppFont();
    if (kind) *kind = 3;
    if (singleByte) *singleByte = (font >= 0 && (Entries()[font].flags & kFontMultiByte)) ? 0 : 1;
}

extern "C" int32 TNextChar(const uint8 *, int32 offset, FontId) { return offset + 1; }

extern "C" int32 TPrevChar(const uint8 *, int32 offset, FontId) {
    QB_ASSERT(offset >= 0);
    return offset > 0 ? offset - 1 : 0;
}

extern "C" UPtr CleanStrPrepare(const char *text, int32 len) {
    if (len < 0 || (!text && len > 0)) return nullptr;
    UPtr block = AZNewPtr(len);
    if (!block) return nullptr;
    for (int32 i = 0; i < len; i++) block[i] = (text[i] == '\t' || text[i] == 0) ? uint8(' ') : uint8(text[i]);
    return block;
}
