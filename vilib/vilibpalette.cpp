// The palette menus of a VI library: 'PLM2' (entries) and 'CPST' (the
// members' names by position) for VIs (-1) and controls (-2), made when
// missing, converted from the older 'PALM', and kept in step as members come
// and go. Every count, entry and name is bounded by its resource's size.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "vilib/vilib_internal.h"
#include "vilib/vilibwrite.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"

static const char kDBSource[] = "vilibpalette";

namespace {

constexpr int32 kImageKindIconFamily = 5;
constexpr int32 kVIPaletteIcon = 6001;
constexpr int32 kControlPaletteIcon = 6002;

// A palette in memory, read from and written back to its stored form.
struct PaletteEntry {
    int16 id;
    uint8 flags;
    uint8 kind;
    int32 link;
    std::string name;
};
struct Palette {
    int16 columns = 0;
    std::vector<PaletteEntry> entries;
};


void AppendPStr(std::vector<uint8> *out, const std::string &s, bool even) {
    out->push_back(uint8(s.size()));
    out->insert(out->end(), s.begin(), s.end());
    if (even && out->size() % 2) out->push_back(0);
}

void AppendBE(std::vector<uint8> *out, uint32 v, int bytes) {
    for (int i = bytes - 1; i >= 0; i--) out->push_back(uint8(v >> (8 * i)));
}

// Reads 'PLM2' (old false) or 'PALM' (old true, entries without a link).
MgErr ParsePalette(UHandle h, bool old, Palette *p) {
    size_t size = size_t(AZGetHandleSize(h));
    const uint8 *b = *h;
    // A bare int32 0 (as a new library holds) is an empty palette.
    if (size < sizeof(VILibPaletteHeader)) return mgErrRsrcFileNotFound;
    auto *head = reinterpret_cast<const VILibPaletteHeader *>(b);
    p->columns = head->columns;
    int32 count = int16(head->count);
    if (count < 0) return mgErrRsrcFileNotFound;
    size_t at = sizeof(VILibPaletteHeader);
    size_t fixed = old ? sizeof(VILibOldPaletteEntry) : sizeof(VILibPaletteEntry);
    for (int32 i = 0; i < count; i++) {
        if (size - at < fixed + 1) return mgErrRsrcFileNotFound;
        PaletteEntry e;
        if (old) {
            auto *o = reinterpret_cast<const VILibOldPaletteEntry *>(b + at);
            e = {o->strId, o->flags, o->kind, kVILibPaletteLinkHere, ""};
        } else {
            auto *n = reinterpret_cast<const VILibPaletteEntry *>(b + at);
            e = {n->id, n->flags, n->kind, n->link, ""};
        }
        const uint8 *name = b + at + fixed;
        size_t span = fixed + VILibEvenPStrSize(name[0]);
        if (size - at < span) return mgErrRsrcFileNotFound;
        e.name = PStrToString(name);
        p->entries.push_back(std::move(e));
        at += span;
    }
    return mgNoErr;
}

// Reads a 'CPST' name list.
MgErr ParseNames(UHandle h, std::vector<std::string> *names) {
    size_t size = size_t(AZGetHandleSize(h));
    const uint8 *b = *h;
    if (size < sizeof(VILibNameListHeader)) return mgErrRsrcFileNotFound;
    int32 count = reinterpret_cast<const VILibNameListHeader *>(b)->count;
    if (count < 0) return mgErrRsrcFileNotFound;
    size_t at = sizeof(VILibNameListHeader);
    for (int32 i = 0; i < count; i++) {
        if (at >= size || size - at < size_t(1) + b[at]) return mgErrRsrcFileNotFound;
        names->push_back(PStrToString(b + at));
        at += 1 + size_t(b[at]);
    }
    return mgNoErr;
}

std::vector<uint8> StorePalette(const Palette &p) {
    std::vector<uint8> out;
    AppendBE(&out, uint16(p.columns), 2);
    AppendBE(&out, uint16(p.entries.size()), 2);
    for (const PaletteEntry &e : p.entries) {
        AppendBE(&out, uint16(e.id), 2);
        out.push_back(e.flags);
        out.push_back(e.kind);
        AppendBE(&out, uint32(e.link), 4);
        AppendPStr(&out, e.name, true);
    }
    return out;
}

std::vector<uint8> StoreNames(const std::vector<std::string> &names) {
    std::vector<uint8> out;
    AppendBE(&out, uint32(names.size()), 4);
    for (const std::string &s : names) AppendPStr(&out, s, false);
    return out;
}

// Replaces the contents of an attached resource and marks it changed.
MgErr Rewrite(UHandle h, const std::vector<uint8> &bytes) {
    if (MgErr err = AZSetHandleSize(h, int32(bytes.size()))) return err;
    if (!bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    return RChanged(h);
}

// A new AZ handle holding bytes, or null.
UHandle NewHandleOf(const std::vector<uint8> &bytes) {
    UHandle h = AZNewHandle(int32(bytes.size()));
    if (h && !bytes.empty()) memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Adds bytes as a resource of the library; the handle is freed on failure.
MgErr AddBytes(RsrcFileRefnum ref, uint32 type, int32 id, ConstPStr name, const std::vector<uint8> &bytes) {
    UHandle h = NewHandleOf(bytes);
    if (!h) return mgErrMemFull;
    MgErr err = RAdd(h, ref, type, id, name);
    if (err) AZDisposeHandle(h);
    return err;
}

}  // namespace

// Stores the icon family of the application resource file as the image of a
// palette. Without an application resource file the library gets no icon:
// reading a library never needs it.
MgErr VILibAddPaletteIcon(RsrcFileRefnum ref, int32 paletteId, ConstPStr name) {
    RsrcFileRefnum app = gEngineHooks.appResFile();
    if (app == kNoRsrcFile) return mgNoErr;
    int32 image = 0;
    int32 icon = paletteId == kVILibVIPalette ? kVIPaletteIcon : kControlPaletteIcon;
    MgErr err = gEngineHooks.iGet(app, kImageKindIconFamily, icon, &image, 0);
    if (err || !image) return err;
    err = gEngineHooks.iAdd(image, ref, name, paletteId);
    gEngineHooks.iRelease(image);
    return err;
}

extern "C" MgErr ArcGetPalette(RsrcFileRefnum ref, int32 id, UHandle *palette, UHandle *names) {
    if (palette) *palette = nullptr;
    if (names) *names = nullptr;
    if (id != kVILibVIPalette && id != kVILibControlPalette) {
        DBAssert(kDBSource, __LINE__, "ArcGetPalette: not a palette id");
        return mgErrArg;
    }
    UHandle p = nullptr, n = nullptr;
    MgErr err = RGet(ref, kVILibPaletteType, id, &p);
    if (err == mgErrRsrcNotFound) {
        int32 oldId = id == kVILibVIPalette ? kVILibOldVIPalette : kVILibOldControlPalette;
        UHandle old = nullptr;
        err = RGet(ref, kVILibOldPaletteType, oldId, &old);
        uint8 title[256];
        Palette converted;
        std::vector<std::string> convertedNames;
        if (err == mgErrRsrcNotFound) {
            DBPrintf("Creating new Palm");
            CToPStr(id == kVILibVIPalette ? "VIs" : "Ctrls", title);
        } else if (err) {
            return err;
        } else {
            UHandle t = nullptr;
            if (RGetString(ref, id == kVILibVIPalette ? 1 : 2, &t) == mgNoErr && t &&
                AZGetHandleSize(t) >= 1 && AZGetHandleSize(t) >= 1 + (*t)[0])
                PStrCpy(title, *t);
            else
                CToPStr("palette", title);
            DBPrintf("Convert 3.1 PALM:%p", title);
            if ((err = ParsePalette(old, true, &converted))) return err;
            for (PaletteEntry &e : converted.entries) {
                uint8 member[256] = {0};
                if (e.id != 0 && RGetIndString(ref, member, e.id, 1) != mgNoErr) {
                    DBPrintf("Convert 3.1 PALM: no name list %ld", int32(e.id));
                    member[0] = 0;
                }
                convertedNames.push_back(PStrToString(member));
            }
        }
        if ((err = AddBytes(ref, kVILibPaletteType, id, title, StorePalette(converted)))) return err;
        if ((err = AddBytes(ref, kVILibPaletteNamesType, id, title, StoreNames(convertedNames)))) return err;
        if (old) {
            if ((err = Rewrite(old, std::vector<uint8>(4, 0)))) return err;
            DBPrintf("Converted");
        }
        if ((err = VILibAddPaletteIcon(ref, id, title))) return err;
        if ((err = RGet(ref, kVILibPaletteType, id, &p))) return err;
    } else if (err) {
        return err;
    }
    if ((err = RGet(ref, kVILibPaletteNamesType, id, &n))) return err == mgErrRsrcNotFound ? mgErrRsrcFileNotFound : err;
    if (palette) *palette = p;
    if (names) *names = n;
    return mgNoErr;
}

namespace {

// Reads both resources of a palette; a bare int32 0 reads as empty.
MgErr LoadPalette(RsrcFileRefnum ref, int32 id, UHandle *ph, UHandle *nh, Palette *p,
                  std::vector<std::string> *names) {
    if (MgErr err = ArcGetPalette(ref, id, ph, nh)) return err;
    if (MgErr err = ParsePalette(*ph, false, p)) return err;
    return ParseNames(*nh, names);
}

MgErr StoreBoth(UHandle ph, UHandle nh, const Palette &p, const std::vector<std::string> &names) {
    if (p.entries.size() > 0x7FFF) return mgErrMemFull;
    if (MgErr err = Rewrite(ph, StorePalette(p))) return err;
    return Rewrite(nh, StoreNames(names));
}

// Loads palette first, then palette second, and lets edit change each; a
// palette is stored back when edit returns true. Stops at the first error.
template <class Edit>
MgErr EditPalettes(RsrcFileRefnum ref, int32 first, int32 second, Edit edit) {
    for (int32 id : {first, second}) {
        UHandle ph, nh;
        Palette p;
        std::vector<std::string> names;
        if (MgErr err = LoadPalette(ref, id, &ph, &nh, &p, &names)) return err;
        if (edit(p, names))
            if (MgErr err = StoreBoth(ph, nh, p, names)) return err;
    }
    return mgNoErr;
}

}  // namespace

extern "C" MgErr ArcAddPaletteEntry(RsrcFileRefnum ref, int32 memberId, uint32 kind, ConstPStr name) {
    if (!name || memberId < INT16_MIN || memberId > INT16_MAX || memberId == 0) return mgErrArg;
    bool vi = kind == kRsrcKindQBIN;
    UHandle ph, nh;
    Palette p;
    std::vector<std::string> names;
    if (MgErr err = LoadPalette(ref, vi ? kVILibVIPalette : kVILibControlPalette, &ph, &nh, &p, &names))
        return err;
    size_t pos = 0;
    while (pos < p.entries.size() && p.entries[pos].id != 0) pos++;
    PaletteEntry e{int16(memberId), 0, vi ? kVILibPaletteKindVI : kVILibPaletteKindControl,
                   kVILibPaletteLinkHere, vi ? "InstrUse" : "DDOUse"};
    if (pos == p.entries.size()) {
        p.entries.push_back(e);
        if (p.columns < 5 && size_t(std::max<int16>(p.columns, 0)) >= p.entries.size()) p.columns++;
    } else {
        p.entries[pos] = e;
    }
    while (p.columns < 0 || size_t(p.columns) * size_t(p.columns) < p.entries.size()) p.columns++;
    if (names.size() <= pos) names.resize(pos + 1);
    names[pos] = PStrToString(name);
    return StoreBoth(ph, nh, p, names);
}

extern "C" MgErr ArcRemovePaletteEntries(RsrcFileRefnum ref, ConstPStr name) {
    if (!name) return mgErrArg;
    std::string member = PStrToString(name);
    return EditPalettes(ref, kVILibControlPalette, kVILibVIPalette, [&](Palette &p, std::vector<std::string> &names) {
        for (size_t i = 0; i < p.entries.size(); i++) {
            if (p.entries[i].link != kVILibPaletteLinkHere || i >= names.size() || names[i] != member) continue;
            p.entries[i].id = 0;
            p.entries[i].link = 0;
            names[i].clear();
        }
        size_t used = p.entries.size();
        while (used > 0 && p.entries[used - 1].id == 0) used--;
        p.entries.resize(used);
        if (names.size() > used) names.resize(used);
        return true;
    });
}

// Clears the changed bit of the palette entries of member name (both
// palettes), marking a palette changed when an entry changes.
MgErr VILibMarkPaletteEntryReplaced(RsrcFileRefnum ref, ConstPStr name) {
    std::string member = PStrToString(name);
    return EditPalettes(ref, kVILibVIPalette, kVILibControlPalette, [&](Palette &p, std::vector<std::string> &names) {
        bool changed = false;
        for (size_t i = 0; i < p.entries.size() && i < names.size(); i++) {
            if (p.entries[i].link != kVILibPaletteLinkHere || names[i] != member) continue;
            if (p.entries[i].flags & kVILibPaletteChanged) {
                p.entries[i].flags &= uint8(~kVILibPaletteChanged);
                changed = true;
            }
        }
        return changed;
    });
}
