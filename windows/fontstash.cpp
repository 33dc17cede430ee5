// Font stashes, 'FREC' and 'FTAB' resources and the font map. Stashes and
// tables come from VI files: every length, offset, count and name is checked
// against the bytes actually there before anything is read.
#include "windows/fontstash.h"

#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"

FontId gQBFonts[3] = {-1, -1, -1};
int16 gNumQBFonts = 0;

namespace {

// The font map: one element per non-leading table entry, and the file it
// was built from (kNoRsrcFile: none).
struct FontMapElement {
    FontId font;     // -1 for an empty slot
    int32 flags;     // kFontMapConvert
};
static_assert(sizeof(FontMapElement) == 8);

UHandle gMap;
RsrcFileRefnum gMapFile = kNoRsrcFile;

int32 MapCount() { return gMap ? AZGetHandleSize(gMap) / int32(sizeof(FontMapElement)) : 0; }
FontMapElement *MapElements() { return reinterpret_cast<FontMapElement *>(*gMap); }

// The application font with a reference added (TModifyFont without flags
// makes an invalid font the application font).
FontId AppFontRef() { return TModifyFont(gMGConfigSettings.appFont, nullptr, 0, 0, 0, 0); }

// A checked view of an 'FTAB' resource.
struct FontTable {
    const uint8 *bytes = nullptr;
    int32 size = 0;
    bool metrics = false;
    bool version1 = false;
    int32 entrySize = 0;
    int32 leading = 0;
    int32 count = 0;

    // The entry's name, or null for an entry without a font.
    ConstPStr Name(int32 i) const {
        const uint8 *e = bytes + sizeof(FontTableHeader) + size_t(i) * size_t(entrySize);
        uint32 at = (uint32(e[0]) << 24) | (uint32(e[1]) << 16) | (uint32(e[2]) << 8) | e[3];
        return at ? bytes + at : nullptr;
    }
};

// Checks the header, the entries and every name against the resource's size.
// Returns: true with the view filled; false for a malformed table.
bool ReadTable(UHandle h, FontTable *t) {
    if (!h || !*h) return false;
    int32 size = AZGetHandleSize(h);
    if (size < int32(sizeof(FontTableHeader))) return false;
    const auto *head = reinterpret_cast<const FontTableHeader *>(*h);
    int32 flags = head->flags;
    t->bytes = *h;
    t->size = size;
    t->metrics = (flags & kFontTableMetrics) != 0;
    t->version1 = (flags & 0xff) == kFontTableVersion1;
    t->entrySize = t->metrics ? kFontTableEntryMetrics : kFontTableEntryNoMetrics;
    t->leading = int16(head->leading);
    t->count = int16(head->count);
    if (t->leading < 0 || t->count < t->leading) return false;
    int64 end = int64(sizeof(FontTableHeader)) + int64(t->count) * t->entrySize;
    if (end > size) return false;
    for (int32 i = 0; i < t->count; ++i) {
        const uint8 *e = t->bytes + sizeof(FontTableHeader) + size_t(i) * size_t(t->entrySize);
        int64 at = (int64(e[0]) << 24) | (int64(e[1]) << 16) | (int64(e[2]) << 8) | e[3];
        if (e[0] & 0x80) return false;   // a negative offset
        if (at == 0) continue;
        if (at < int64(sizeof(FontTableHeader)) || at >= size) return false;
        if (at + 1 + t->bytes[at] > size) return false;
    }
    return true;
}

// The 16-bit fields of entry i read byte by byte (a 12-byte entry has no
// metric words).
int16 Field16(const FontTable &t, int32 i, int32 offset) {
    const uint8 *e = t.bytes + sizeof(FontTableHeader) + size_t(i) * size_t(t.entrySize) + offset;
    return int16(uint16((e[0] << 8) | e[1]));
}

// Whether the live font measures the samples as the entry says; false for
// an entry without metrics.
bool MetricsEqual(const FontTable &t, int32 i, FontId font) {
    if (!t.metrics) return false;
    int16 narrow[2], wide[2];
    TTextSize(kFontNarrowSample, int32(sizeof kFontNarrowSample - 1), font, narrow);
    TTextSize(kFontWideSample, int32(sizeof kFontWideSample - 1), font, wide);
    return narrow[0] == Field16(t, i, 10) && narrow[1] == Field16(t, i, 12) && wide[1] == Field16(t, i, 14);
}

// A live font's name as its table entry holds it.
bool FontNamed(FontId font, ConstPStr name) {
    uint8 have[256];
    TGetFontInfo(font, have, nullptr, nullptr, nullptr);
    return PStrCaseEqual(have, name);
}

// Builds the map of the table for file. candidates (count of them, may be
// null) stand in for an entry whose size, style or weight was not stored.
// Returns: mgNoErr; mgErrMemFull. *status gets the status bits.
MgErr BuildMap(const FontTable &t, RsrcFileRefnum file, const FontId *candidates, int32 count, int32 *status) {
    int32 n = t.count - t.leading;
    UHandle map = AZNewHandle(n * int32(sizeof(FontMapElement)));
    if (!map) return mgErrMemFull;
    if (!t.metrics) DBPrintf("Mutating old font table");
    for (int32 k = 0; k < n; ++k) {
        int32 i = t.leading + k;
        FontMapElement el{-1, 0};
        ConstPStr name = t.Name(i);
        if (name) {
            int32 size = Field16(t, i, 4), style = uint16(Field16(t, i, 6)), weight = Field16(t, i, 8);
            bool noSize = size == kFontTableNotStored, noWeight = weight == kFontTableNotStored;
            bool noStyle = (style & kFontTableStyleNotStored) != 0;
            if (noSize || noStyle || noWeight) {
                FontId model = -1;
                for (int32 c = 0; candidates && c < count && model < 0; ++c)
                    if (TFontValid(candidates[c]) && FontNamed(candidates[c], name)) model = candidates[c];
                if (model < 0) {
                    model = gMGConfigSettings.appFont;
                    *status |= kTextStatusFallback;
                }
                FontEntry *m = TFontEntry(model);
                if (noSize) size = m ? m->size : 0;
                if (noWeight) weight = m ? m->weight : 0;
                if (noStyle) style = (m ? m->style : 0) | (style & kFontTableStyleConvert);
            }
            el.font = TNewFont(name, size, style, weight);
            *status |= gTextStatus;
            if (t.version1 && (style & kFontTableStyleConvert)) el.flags |= kFontMapConvert;
            if (!MetricsEqual(t, i, el.font)) *status |= kTextStatusMetrics;
        }
        reinterpret_cast<FontMapElement *>(*map)[k] = el;
    }
    TDisposeFontMap();
    gMap = map;
    gMapFile = file;
    return mgNoErr;
}

// Reads the file's table and builds the map unless it is the file's already
// (or force). Returns the read error, mgErrArg for a malformed table (no map
// then), mgErrMemFull. *status gets the building's status; *table and
// *resource (may be null) keep the table for the caller, which releases it.
MgErr UseMap(RsrcFileRefnum file, bool force, const FontId *candidates, int32 count, int32 *status,
             UHandle *resource) {
    if (!force && gMap && gMapFile == file && file != kNoRsrcFile) return mgNoErr;
    UHandle h = nullptr;
    MgErr err = RGet(file, kFontTableType, kFontTableId, &h);
    if (err) return err;
    FontTable t;
    if (!ReadTable(h, &t)) {
        TDisposeFontMap();
        RRelease(h);
        return mgErrArg;
    }
    err = BuildMap(t, file, candidates, count, status);
    if (resource) *resource = h;
    else RRelease(h);
    return err;
}

} // namespace

extern "C" void TStashFont(FontId font, FontStash *out) {
    if (!out) return;
    bool invalid = !TFontValid(font);
    if (invalid) font = gMGConfigSettings.appFont;
    uint8 name[256] = {0};
    int16 size = 0, style = 0, weight = 0;
    TGetFontInfo(font, name, &size, &style, &weight);
    if (name[0] > kFontStashLongestName) {
        name[0] = 1;
        name[1] = '0';
    }
    memset(out, 0, sizeof *out);
    out->length = uint8(kFontStashHeader + name[0]);
    out->version = kFontStashVersion;
    out->size = size;
    out->style = int16(style & kFontStyleTextMask);
    out->weight = weight;
    memcpy(out->name, name, size_t(name[0]) + 1);
    if (invalid) gTextStatus |= kTextStatusBadFont;
}

extern "C" FontId TUnstashFontIn(const void *stash, int32 size) {
    const auto *s = static_cast<const FontStash *>(stash);
    // The record must hold its header and name, and say so itself.
    if (!s || size < kFontStashHeader + 1 || s->length < kFontStashHeader + 1 || s->length > size ||
        kFontStashHeader + s->name[0] > s->length) {
        FontId font = AppFontRef();
        gTextStatus |= kTextStatusBadFont;
        return font;
    }
    return TNewFont(s->name, int16(s->size), int16(s->style), int16(s->weight));
}

extern "C" FontId TUnstashFont(const FontStash *stash) {
    // The caller's record is as long as it says (at most its full size).
    return TUnstashFontIn(stash, stash ? stash->length : 0);
}

extern "C" FontId TLoadFont(RsrcFileRefnum file, int32 id) {
    UHandle h = nullptr;
    if (RGet(file, kFontStashType, id, &h) != mgNoErr || !h) {
        FontId font = TModifyFont(0, nullptr, 0, 0, 0, 0);
        gTextStatus = kTextStatusStdKept;
        return font;
    }
    FontId font = TUnstashFontIn(*h, AZGetHandleSize(h));
    int32 status = gTextStatus;
    RRelease(h);
    gTextStatus = status;
    return font;
}

extern "C" MgErr TFontMapUse(RsrcFileRefnum file) {
    int32 status = 0;
    MgErr err = UseMap(file, false, nullptr, 0, &status, nullptr);
    gTextStatus = status;
    return err;
}

extern "C" MgErr TLoadFontTable(RsrcFileRefnum file, const FontId *live, int32 count) {
    gTextStatus = 0;
    int32 status = 0;
    UHandle h = nullptr;
    MgErr err = UseMap(file, true, count > 0 ? live : nullptr, count, &status, &h);
    if (err) {
        // No table to read: the saving system's fonts cannot be checked.
        if (err != mgErrArg && err != mgErrMemFull && count != 0) status |= kTextStatusNameDiffers;
        if (h) RRelease(h);
        gTextStatus = status;
        return err;
    }
    FontTable t;
    ReadTable(h, &t);
    int32 verdict = 0;
    if (count != t.leading || !live) {
        verdict = kTextStatusNameDiffers;
    } else {
        for (int32 i = 0; i < count && !verdict; ++i) {
            FontEntry *e = TFontEntry(live[i]);
            if (!e) {
                verdict = kTextStatusNameDiffers;
                break;
            }
            int32 size = Field16(t, i, 4), style = uint16(Field16(t, i, 6)), weight = Field16(t, i, 8);
            bool sizeDiffers = size != e->size;
            bool styleDiffers = (style & kFontTableStyleNotStored) ||
                                (style & kFontStyleTextMask) != (e->style & kFontStyleTextMask);
            bool weightDiffers = weight != e->weight;
            if (sizeDiffers && styleDiffers && weightDiffers) {
                verdict |= kTextStatusNameDiffers;
            } else {
                uint8 real[256];
                TGetRealFontName(live[i], real);
                ConstPStr stored = t.Name(i);
                static const uint8 kNone[1] = {0};
                if (!PStrCaseEqual(real, stored ? stored : kNone)) verdict |= kTextStatusNameDiffers;
            }
            if (!MetricsEqual(t, i, live[i])) verdict |= kTextStatusMetrics;
        }
    }
    RRelease(h);
    gTextStatus = status | verdict;
    return mgNoErr;
}

extern "C" FontId TLoadFontReference(RsrcFileRefnum file, int32 index) {
    int32 status = 0;
    if (UseMap(file, false, nullptr, 0, &status, nullptr) != mgNoErr) return AppFontRef();
    FontId font = -1;
    int32 flags = 0;
    if (!TFontMapElement(index, &font, &flags) || !TFontValid(font)) {
        DBPrintf("Error in TLoadFontReference !!!!! %ld", index);
        return AppFontRef();
    }
    return TFontAddRef(font);
}

extern "C" bool TFontMapElement(int32 index, FontId *font, int32 *flags) {
    if (index < 0 || index >= MapCount()) return false;
    const FontMapElement &el = MapElements()[index];
    if (font) *font = el.font;
    if (flags) *flags = el.flags;
    return true;
}

extern "C" void TDisposeFontMap(void) {
    if (gMap) {
        int32 n = MapCount();
        for (int32 k = 0; k < n; ++k) {
            FontId font = MapElements()[k].font;
            if (font >= 0 && TFontValid(font)) TDisposeFont(font);
        }
        AZDisposeHandle(gMap);
    }
    gMap = nullptr;
    gMapFile = kNoRsrcFile;
}
