// The program's own file dialog: the dialog of 'DLG2' 1700 run modally over
// a listing of one folder or VI library, its path ring, type filters, buttons
// and typed paths. The choice checks and New... are in filechoice.cpp.
#include "shell/filedialog.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "loader/vifind.h"
#include "loader/loadprogress.h"
#include "exec/virecbits.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "shell/appmanagers.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/errtext.h"
#include "shell/filedialog_internal.h"
#include "shell/filenames.h"
#include "shell/folders.h"
#include "vilib/vilib.h"
#include "vilib/vilibrecords.h"
#include "windows/eventq.h"
#include "windows/keys.h"

namespace {

// Runs one modal file dialog at a time. ShellFileDialog loads it, picks a start folder, sets up
// the filters and enters the dialog loop. FileDialogProc receives the events and passes item hits
// to FDItemHit; typed paths, opened rows and ring picks change st->path and then go through
// SetDir. SetDir lists the container, reselects a row and refreshes the path ring and buttons. The
// shared state is an FDState on ShellFileDialog's stack, reached through gFDState, plus a last
// folder for each of two lists. The filters must be set up before the first SetDir, because
// listing consults them.
constexpr char kDBSource[] = "filedialog.cpp";

// Process-wide: one dialog at a time, the last folders of both lists, and
// the filter list of the last dialog.
bool gFDNesting = false;
// Owned paths, null until a dialog has ended or SetFileDlgPath has set them. ShellFileDialog picks
// one of the two by kFDExecLists and replaces it when it finishes.
FPath gFDEditLast = nullptr, gFDExecLast = nullptr;
bool gFDMostRecentExec = false;
// Kept in the order of the filter ring: ring entry 1 is element 0. FDMatchesFilter indexes it by
// the ring's value, so the ring and this list must be changed together.
std::vector<FDFilter> gFDFilters;
// Points at a local variable of ShellFileDialog, so it is set just before the dialog is used and
// cleared before that function returns.
FDState *gFDState = nullptr;

// Clears the nesting flag on every way out of FileDialog.
struct NestingGuard {
    // Construct this after the nesting check: a guard built in a refused nested call would clear
    // the outer dialog's flag when it is destroyed.
    NestingGuard() { gFDNesting = true; }
    ~NestingGuard() { gFDNesting = false; }
};

FPath CopyPath(FPath p) {
    if (!p) return nullptr;
    FPath q = p;
    // FPathToPath works through q, which starts as the source and ends as the copy. The caller
    // owns the result and must dispose of it; null means either a null source or a failed copy.
    return FPathToPath(&q) == mgNoErr ? q : nullptr;
}

void PSet(PStr out, const std::string &s) {
    // A Pascal string holds its length in one byte, so longer text is cut to 255 bytes. The buffer
    // must have room for 256.
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = uint8(n);
    memcpy(out + 1, s.data(), n);
}


// Drops the last component; false when there is none.
bool DropLast(FPath p) { return FDepth(p) > 0 && FDirName(p, p) == mgNoErr; }

// FExists answers 0 for a missing path, 1 for a file and 2 for a folder; the code here depends on
// these three values.
bool IsFolder(FPath p) { return FExists(p) == 2; }

// Whether the path is an existing folder or (with kFDOpenVILibs) VI library.
bool IsContainer(FPath p, int32 flags) { return IsFolder(p) || ((flags & kFDOpenVILibs) && FDIsVILibrary(p)); }

// The path with the typed text applied: ".." goes up, "." stays, else the
// text is appended. False when it cannot be made.
bool ApplyName(FPath p, ConstPStr name) {
    const std::string t = PStrToString(name);
    if (t.empty() || t == ".") return true;
    // Going up from the top succeeds and leaves the path as it was, so ".." at depth 0 is not an
    // error.
    if (t == "..") return FDepth(p) == 0 || DropLast(p);
    return FAppendName(p, name) == mgNoErr;
}

// Reads the 'FDFL' list id of the application resource file.
MgErr ReadFilters(int32 id, std::vector<FDFilter> *out) {
    out->clear();
    const RsrcFileRefnum ref = gEngineHooks.appResFile();
    UHandle h = nullptr;
    if (ref == kNoRsrcFile) return mgErrRsrcNotFound;
    if (MgErr err = RGet(ref, kFDFilterType, id, &h)) return err;
    return FDParseFilters(*h, AZGetHandleSize(h), out);
}

}  // namespace

// The data is a big-endian count, then for each filter a Pascal name padded to four bytes, a
// big-endian number of types and the types themselves. A malformed block gives mgErrArg and an
// empty list, so callers don't see half of the filters.
MgErr FDParseFilters(const uint8 *b, int64_t size, std::vector<FDFilter> *out) {
    out->clear();
    // Does no bounds check of its own; each caller below has to prove that four bytes remain at
    // the offset. The memcpy allows any alignment.
    auto be32at = [&](int64_t at) {
        ube32 v;
        memcpy(&v, b + at, sizeof v);
        return uint32(v);
    };
    int64_t at = 0;
    if (size < 4) return out->clear(), mgErrArg;
    const int64_t count = int32(be32at(0));
    at = 4;
    // The smallest filter takes 8 bytes, 4 for an empty padded name and 4 for its type count, so a
    // larger count cannot fit. A block of 20 bytes can hold at most (20 - 4) / 8 = 2 filters.
    if (count < 0 || count > (size - 4) / 8) return out->clear(), mgErrArg;
    for (int64_t i = 0; i < count; i++) {
        if (at + 1 > size) return out->clear(), mgErrArg;
        // The length byte counts towards the padding. A name of 3 characters takes (3 + 1 + 3) / 4
        // * 4 = 4 bytes, while one of 4 characters takes 8.
        const int64_t padded = (int64_t(b[at]) + 1 + 3) / 4 * 4;
        // The extra 4 covers the type count that follows the name, which is read without a further
        // check.
        if (at + padded + 4 > size) return out->clear(), mgErrArg;
        FDFilter f;
        f.name.assign(reinterpret_cast<const char *>(b + at + 1), b[at]);
        at += padded;
        const int64_t n = int32(be32at(at));
        at += 4;
        // Dividing the remaining size, instead of multiplying n, keeps a huge n from slipping past
        // the check.
        if (n < 0 || n > (size - at) / 4) return out->clear(), mgErrArg;
        for (int64_t k = 0; k < n; k++) f.types.push_back(be32at(at + 4 * k));
        at += 4 * n;
        out->push_back(std::move(f));
    }
    return mgNoErr;
}

namespace {

// Marks a ring's text part so that what it overlaps is redrawn.
void MarkRing(Dlg dlg, int32 item) {
    const int32 ddo = DlgItemDDO(dlg, item);
    if (!ddo) return;
    const int32 part = FindPart(dlg, ddo, kPartRingTexts, 0);
    if (part)
        SetObjFlag(dlg, part, kFPObjRedoOverlap);
    else
        DBAssert(kDBSource, __LINE__, "a ring without its text part");
}

int32 RingValue(Dlg dlg, int32 item) {
    int32 v = 0;
    DlgGetCtrlVal(dlg, item, kDlgValInt32, &v);
    return v;
}

void SetRingValue(Dlg dlg, int32 item, int32 value) { DlgSetCtrlVal(dlg, item, kDlgValInt32, &value); }

// The symbol of a listed entry.
int32 EntrySymbol(const FDEntry &e, bool inLibrary) {
    // The added ".." and "." rows are told apart by name before the file flag is looked at, since
    // they carry no flags and would otherwise count as folders.
    if (e.name == "..") return kFDSymPseudo;
    if (e.name == "." && !e.flags) return inLibrary ? kFDSymLibDot : kFDSymPseudo;
    if (!(e.flags & kIsFile)) return kFDSymFolder;
    switch (e.type) {
        case kRsrcKindQBIN: return kFDSymVI;
        case FourCC("QBDL"): return kFDSymDatalog;
        case FourCC("QBCC"): return kFDSymControl;
        case FourCC("QBSB"): return kFDSymSubroutine;
        case kVILibFileType: return kFDSymLibrary;
        default: return kFDSymFile;
    }
}

// Lists the container into entries (FDList).
MgErr FDList(FDState *st, FPath path, std::vector<FDEntry> *entries, bool *isLibrary) {
    entries->clear();
    // Only whether the container is a folder is wanted: its full
    // information would count a folder's entries, a second reading of the
    // whole folder.
    const int32 kind = FExists(path);
    if (kind == 0) {
        DBPrintf("FDList: bad path: err=%ld", long(mgErrFileNotFound));
        return mgErrFileNotFound;
    }
    const bool folder = kind == 2;
    *isLibrary = !folder;
    // Four zero bytes are a valid empty name list, a count of 0 with no names after it.
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
    UHandle types = AZNewHClr(0);
    if (!names || !types) {
        if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
        if (types) AZDisposeHandle(types);
        return mgErrMemFull;
    }
    MgErr err = folder ? FListDir2(path, names, types, kListRsrcTypes)
                            : ArchiveDirList2(path, names, types, 2, nullptr, 0);
    if (!err) {
        int32 n = 0;
        memcpy(&n, *names, 4);
        const int64_t pairs = AZGetHandleSize(types) / 8;
        // The names are walked in order, each checked against the block's
        // size (indexing each from the start would take time in the square
        // of a large folder's count).
        const int64_t size = AZGetHandleSize(reinterpret_cast<UHandle>(names));
        const uint8 *base = reinterpret_cast<const uint8 *>(*names);
        int64_t at = 4;
        // The order of the tests matters: at < size must hold before base[at] is read as a length.
        // A 5-character name at offset 4 needs 4 + 1 + 5 = 10 bytes, so the walk stops if the
        // block is shorter.
        for (int32 i = 0; i < n && i < pairs && at < size && at + 1 + base[at] <= size; i++) {
            FDEntry e;
            e.name.assign(reinterpret_cast<const char *>(base + at + 1), base[at]);
            at += 1 + base[at];
            // Each entry has a pair of 32-bit words in the types block, the flags and then the
            // file type, at 8 times its index.
            int32 words[2];
            memcpy(words, *types + 8 * i, 8);
            e.flags = words[0];
            e.type = uint32(words[1]);
            if (!folder) {
                // Members: files with their kind; the top-level mark kept.
                e.flags = (words[0] & kVILibTopLevel ? kFDEntryTopLevel : 0) | kIsFile | kHasType;
                if (!e.name.empty() && e.name[0] == '.') e.flags |= kIsHidden;
            }
            entries->push_back(std::move(e));
        }
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(names));
    AZDisposeHandle(types);
    if (err) return err;
    if (st->navigate) {
        if (*isLibrary ? (st->flags & kFDLibs) : (st->flags & kFDFolders))
            entries->insert(entries->begin(), FDEntry{".", 0, 0, 0});
        // Inserted after ".", also at the front, so ".." ends up as the first row. At depth 0
        // there is nothing above and the row is left out.
        if (FDepth(path) > 0) entries->insert(entries->begin(), FDEntry{"..", 0, 0, 0});
    }
    return mgNoErr;
}

bool EntryIsLibrary(const FDEntry &e) { return (e.flags & kIsFile) && e.type == kVILibFileType; }

// Whether a file entry passes the type filter (FDMatchesFilter).
bool FDMatchesFilter(FDState *st, const FDEntry &e) {
    const int32 choice = RingValue(st->dlg, kFDItemFilterRing);
    // Ring entry 0 shows everything, entries 1 to n are the loaded filters and n + 1 is the custom
    // pattern. With two filters, last is 3, so value 2 selects gFDFilters[1] and value 3 matches
    // names against the pattern field.
    const int32 last = int32(gFDFilters.size()) + 1;
    if (choice <= 0) return true;
    if (choice >= last) {
        uint8 pattern[256] = {0};
        DlgGetCtrlVal(st->dlg, kFDItemPattern, kDlgValPStr, pattern);
        return FStrFitsPat(pattern + 1, reinterpret_cast<const uint8 *>(e.name.data()), pattern[0],
                           int32(e.name.size()));
    }
    const FDFilter &f = gFDFilters[size_t(choice - 1)];
    return std::find(f.types.begin(), f.types.end(), e.type) != f.types.end();
}

// Keeps the entries the flags and the filters let through (FDFilterList).
void FDFilterList(FDState *st, FPath path, std::vector<FDEntry> *entries) {
    const int32 flags = st->flags;
    // If this is false the listing is left untouched, including names that begin with a dot.
    const bool filtering = (flags & (kFDFiles | kFDFolders)) || ((flags & kFDLibs) && !(flags & kFDOpenVILibs));
    if (!filtering) return;
    std::vector<FDEntry> kept;
    for (FDEntry &e : *entries) {
        // Drops hidden names. The added "." and ".." rows also begin with a dot but have flags of
        // 0, so they stay.
        if (!e.name.empty() && e.name[0] == '.' && e.flags) continue;
        // Folders, and libraries that can be opened, bypass the type filter and the caller's
        // filter; otherwise the user could not walk through them to reach a matching file.
        bool keep = !(e.flags & kIsFile) || (EntryIsLibrary(e) && (flags & kFDOpenVILibs));
        if (!keep && FDMatchesFilter(st, e)) {
            keep = true;
            if (st->filter) {
                OwnedPath full(CopyPath(path));
                // The caller's filter sees a full path, built on a copy so that the folder being
                // listed stays unchanged. If that path cannot be made, the entry is dropped.
                uint8 name[256];
                PSet(name, e.name);
                keep = full.p && FAppendName(full.p, name) == mgNoErr && st->filter(full.p, st->filterData) != 0;
            }
        }
        if (keep) kept.push_back(std::move(e));
    }
    *entries = std::move(kept);
}

// Gives each row its symbol, replaces the list's rows, disables the rows
// that cannot be chosen and adds the row after the top-level members
// (FDFillList).
void FDFillList(FDState *st, std::vector<FDEntry> entries, bool inLibrary) {
    const int32 flags = st->flags;
    for (FDEntry &e : entries) e.symbol = EntrySymbol(e, inLibrary);
    int32 lastTop = -1;
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i].flags & kFDEntryTopLevel) lastTop = int32(i);
    // The empty separator row is added only when something follows the last top-level member. It
    // also goes into entries, so that list row i and st->rows[i] stay the same item.
    if (lastTop >= 0 && lastTop + 1 < int32(entries.size()))
        entries.insert(entries.begin() + lastTop + 1, FDEntry{"", 0, 0, kFDSymNone});
    // The list box takes a 4-byte count followed by packed Pascal strings, with the glyphs in a
    // separate array of the same order.
    std::vector<uint8> list(4, 0);
    std::vector<int32> glyphs;
    const int32 n = int32(entries.size());
    memcpy(list.data(), &n, 4);
    for (const FDEntry &e : entries) {
        const size_t len = std::min<size_t>(e.name.size(), 255);
        list.push_back(uint8(len));
        list.insert(list.end(), e.name.begin(), e.name.begin() + ptrdiff_t(len));
        glyphs.push_back(e.symbol);
    }
    DlgReplaceList(st->dlg, kFDItemList, reinterpret_cast<const CPStr *>(list.data()), glyphs.data());
    const bool allOffered = !(flags & kFDMustBeNew) && (flags & kFDFiles) && (flags & 0x21) && (flags & 0x50);
    if (!allOffered) {
        for (int32 i = 0; i < n; i++) {
            const FDEntry &e = entries[size_t(i)];
            if (e.symbol == kFDSymNone) continue;
            uint8 text[256];
            PSet(text, e.name);
            // The dot mark is removed so that "." is compared as a plain folder or library kind.
            const int32 kind = FDRowKind(e.symbol, text) & ~kFDKindDot;
            bool disable;
            if (flags & kFDMustBeNew)
                disable = true;
            else
                disable = (kind == kFDKindFile && !(flags & kFDFiles)) || (kind == kFDKindLib && !(flags & kFDLibs)) ||
                          (kind == kFDKindFolder && !(flags & kFDFolders));
            if (st->navigate && (kind == kFDKindFolder || e.symbol == kFDSymPseudo || e.symbol == kFDSymLibDot ||
                                 (kind == kFDKindLib && (flags & kFDOpenVILibs))))
                disable = false;
            if (disable) DlgEnableListItem(st->dlg, kFDItemList, i, 0);
        }
    }
    // Saved last, once the entries are no longer needed here. SelectedRow later turns a list row
    // back into a name and symbol through this copy, so it has to match what was put in the list
    // box.
    st->rows = std::move(entries);
}

// Lists path into the dialog. Returns mgNoErr or the listing's error.
MgErr FillList(FDState *st, FPath path, bool *isLibrary) {
    std::vector<FDEntry> entries;
    // On an error this returns before the list box or st->rows is touched, so the previous listing
    // remains and SetDir can try another folder.
    if (MgErr err = FDList(st, path, &entries, isLibrary)) return err;
    FDFilterList(st, path, &entries);
    FDFillList(st, std::move(entries), *isLibrary);
    return mgNoErr;
}

// The selected row (-1 none) and its kind.
int32 SelectedRow(FDState *st, int32 *kind) {
    int32 row = -1;
    // The row is also checked against st->rows, because callers index that vector with the result.
    if (!DlgGetSelectedListItem(st->dlg, kFDItemList, &row, nullptr) || row < 0 || row >= int32(st->rows.size())) {
        if (kind) *kind = 0;
        return -1;
    }
    if (kind) {
        uint8 text[256];
        PSet(text, st->rows[size_t(row)].name);
        *kind = FDRowKind(st->rows[size_t(row)].symbol, text);
    }
    return row;
}

// Copies the selected row's name into the name field when its kind can be
// chosen, and updates the buttons (FDSelectionToName).
void FDSelectionToName(FDState *st) {
    int32 kind = 0;
    const int32 row = SelectedRow(st, &kind);
    // A row that cannot be chosen, or the "." row, leaves the name field alone, so a name the user
    // typed survives a walk through folders.
    if (row >= 0 && FDChoosable(kind, st->flags) && !(kind & kFDKindDot)) {
        uint8 text[256];
        PSet(text, st->rows[size_t(row)].name);
        FDSetName(st, text);
    }
    FDUpdateButtons(st);
}

// Rebuilds the path ring (FDBuildPathRing).
void FDBuildPathRing(FDState *st) {
    Dlg dlg = st->dlg;
    DlgRingClearItems(dlg, kFDItemPathRing);
    OwnedPath level(CopyPath(st->path));
    // Adds the current container first and then each level above it. For /a/b/c the ring reads c,
    // b, a, top, so an entry's index is the number of levels to go up, which FDPathRingChoice
    // relies on.
    while (level.p && FDepth(level.p) > 0) {
        uint8 name[256] = {0};
        FNamePtr(level.p, name);
        if (!name[0]) DBAssert(kDBSource, __LINE__, "a path ring entry without a name");
        DlgRingInsertItem(dlg, kFDItemPathRing, name, nullptr, kDlgRingAppend, 0);
        DropLast(level.p);
        FDClimbToContainer(level.p, st->flags);
    }
    uint8 top[256];
    if (!FDGetString(kFDStrTop, top)) PSet(top, "/");
    DlgRingInsertItem(dlg, kFDItemPathRing, top, nullptr, kDlgRingAppend, 0);
    const int32 usable = FDUsableRecentPaths(st->flags);
    if (usable > 0) {
        static const uint8 kDash[2] = {1, '-'};
        // The dash takes a ring index of its own, so the recent paths begin two entries after the
        // top's index.
        DlgRingInsertItem(dlg, kFDItemPathRing, kDash, nullptr, kDlgRingAppend, 1);
        for (int32 i = 0; i < usable; i++) {
            uint8 text[256] = {0};
            PathToSizedString(FDRecentPathAt(FDUsableRecentPathIndex(i)), 50, text);
            DlgRingInsertItem(dlg, kFDItemPathRing, text, nullptr, kDlgRingAppend, 0);
        }
    }
    MarkRing(dlg, kFDItemPathRing);
    SetRingValue(dlg, kFDItemPathRing, 0);
}

// Sets up the type-filter ring (FDSetUpFilters).
MgErr FDSetUpFilters(FDState *st, ConstPStr pattern, int32 typeFilter) {
    Dlg dlg = st->dlg;
    std::vector<FDFilter> filters;
    uint8 viewAll[256], custom[256];
    if (!FDGetString(kFDStrViewAll, viewAll) || !FDGetString(kFDStrCustom, custom)) return mgErrRsrcNotFound;
    // A negative id means no filter list, which leaves just the view-all and custom entries.
    if (typeFilter >= 0)
        if (MgErr err = ReadFilters(typeFilter, &filters)) return err;
    DlgRingClearItems(dlg, kFDItemFilterRing);
    DlgRingInsertItem(dlg, kFDItemFilterRing, viewAll, nullptr, kDlgRingAppend, 0);
    for (const FDFilter &f : filters) {
        uint8 name[256];
        PSet(name, f.name);
        DlgRingInsertItem(dlg, kFDItemFilterRing, name, nullptr, kDlgRingAppend, 0);
    }
    DlgRingInsertItem(dlg, kFDItemFilterRing, custom, nullptr, kDlgRingAppend, 0);
    const int32 entries = int32(filters.size()) + 2;
    // The global list is replaced only after the strings and the resource have been read, so a
    // failure before this point leaves the old filters and ring as they were.
    gFDFilters = std::move(filters);
    if (pattern && pattern[0]) {
        DlgSetCtrlVal(dlg, kFDItemPattern, kDlgValPStr, pattern);
        DlgShowControl(dlg, kFDItemPattern);
        SetRingValue(dlg, kFDItemFilterRing, entries - 1);
    } else {
        static const uint8 kStar[2] = {1, '*'};
        DlgSetCtrlVal(dlg, kFDItemPattern, kDlgValPStr, kStar);
        DlgHideControl(dlg, kFDItemPattern);
        // With filters loaded, the first one is chosen; without any, entries is 2 and min(1, 0)
        // selects entry 0, which shows everything.
        SetRingValue(dlg, kFDItemFilterRing, std::min(1, entries - 2));
    }
    MarkRing(dlg, kFDItemFilterRing);
    return mgNoErr;
}

// The ring entry chosen (FDPathRingChoice).
void FDPathRingChoice(FDState *st) {
    const int32 c = RingValue(st->dlg, kFDItemPathRing);
    const int32 d = FDepth(st->path);
    bool listed = false, rebuilt = false, failed = false;
    if (c == 0) {
        // The current container: nothing.
    } else if (c >= 1 && c <= d) {
        // For /a/b/c the depth is 3: entry 1 goes up to /a/b, entry 2 to /a and entry 3 to the
        // top. The old path is copied first because SetDir changes st->path and may need to return
        // to it.
        OwnedPath old(CopyPath(st->path));
        listed = true;
        failed = !SetDir(st, c, 1, old.p);
    } else if (c == d + 1) {
        FDBuildPathRing(st);
        rebuilt = true;
    } else if (c >= d + 2) {
        // Entry d + 1 is the dash, so d + 2 is the first recent path. At depth 3, entry 5 gives 5
        // - 3 - 2 = 0.
        const int32 index = FDUsableRecentPathIndex(c - d - 2);
        FPath recent = FDRecentPathAt(index);
        if (recent && FPathCmp(recent, st->path) == 0) {
            // The current path itself: nothing.
        } else if (recent && IsContainer(recent, st->flags)) {
            OwnedPath old(CopyPath(st->path));
            FPathCpy(st->path, recent);
            listed = true;
            failed = !SetDir(st, -1, 0, old.p);
        } else {
            // A recent path that is gone, or is no longer a container, is reported and taken out
            // of the list. The ring is then rebuilt because the entries after it have moved.
            if (recent) FDPathAlert(kFDStrMissing, recent);
            FDRemoveRecentPath(index);
            FDBuildPathRing(st);
            rebuilt = true;
        }
    }
    // SetDir resets the ring when it succeeds, and a rebuild does so too. In the remaining cases
    // the ring would go on showing the user's pick instead of the current container.
    if ((!listed && !rebuilt) || failed) {
        MarkRing(st->dlg, kFDItemPathRing);
        SetRingValue(st->dlg, kFDItemPathRing, 0);
    }
}

// Reads the typed text (FDTypedPath). Returns false for an invalid text;
// *changed tells whether the folder changed.
bool FDTypedPath(FDState *st, bool *changed) {
    *changed = false;
    uint8 text[256];
    FDGetName(st, text);
    const std::string t = PStrToString(text);
    if (t.empty()) return true;
    if (t == ".") {
        FDSetName(st, reinterpret_cast<const uint8 *>("\0"));
        return true;
    }
    FPath typed = nullptr;
    // Text that does not convert to a path is not refused here; it stays in the field and is
    // handled as a plain name by the caller.
    if (FTextToPath(t.data(), int32(t.size()), &typed) != mgNoErr || !typed) return true;
    OwnedPath owned(typed);
    OwnedPath full(CopyPath(FIsAbsPath(typed) ? typed : st->path));
    if (!full.p) return true;
    if (!FIsAbsPath(typed) && FAddPath(st->path, typed, full.p) != mgNoErr) return true;
    uint8 name[256] = {0};
    if (!IsContainer(full.p, st->flags)) {
        const bool trailing = t.back() == '/';
        // When the full path is not a container, its last part is split off as a name and the rest
        // must be one. With /a current, "b/x.vi" gives the folder /a/b and the name x.vi. A
        // trailing slash asks for a folder, so no split is tried.
        if (trailing || FDepth(full.p) == 0 || FNamePtr(full.p, name) != mgNoErr || !DropLast(full.p) ||
            !IsContainer(full.p, st->flags)) {
            FDPathAlert(kFDStrNotADir, full.p);
            return false;
        }
    }
    // The field keeps just the split-off name, or becomes empty when the whole text named a
    // container.
    FDSetName(st, name);
    *changed = FPathCmp(full.p, st->path) != 0;
    FPathCpy(st->path, full.p);
    return true;
}

// Open: the selected row, or the typed folder (FDOpen).
void FDOpen(FDState *st) {
    int32 kind = 0;
    const int32 row = SelectedRow(st, &kind);
    if (row >= 0) {
        if (!FDNavigable(kind, st->flags)) return;
        uint8 text[256], field[256];
        PSet(text, st->rows[size_t(row)].name);
        FDGetName(st, field);
        // Clears a name that merely repeats the row being opened; a different name typed by the
        // user is kept for use in the new folder.
        if (PStrCmp(text, field) == 0) FDSetName(st, reinterpret_cast<const uint8 *>("\0"));
        OwnedPath old(CopyPath(st->path));
        ApplyName(st->path, text);
        SetDir(st, -1, 0, old.p);
        return;
    }
    // Copied before FDTypedPath, which may already move st->path to the typed folder.
    OwnedPath old(CopyPath(st->path));
    bool changed = false;
    if (!FDTypedPath(st, &changed)) return;
    uint8 name[256];
    FDGetName(st, name);
    // A name left over after the split is not a container, so it cannot be opened and is reported.
    // The folder part is still entered below if it differs from the old one.
    if (name[0]) {
        OwnedPath shown(CopyPath(st->path));
        if (shown.p) FAppendName(shown.p, name);
        FDPathAlert(kFDStrNotADir, shown.p ? shown.p : st->path);
    }
    if (changed) SetDir(st, -1, 0, old.p);
}

// OK and Select (FDAccept).
void FDAccept(FDState *st) {
    int32 kind = 0;
    const int32 row = SelectedRow(st, &kind);
    OwnedPath old(CopyPath(st->path));
    if (row >= 0) {
        uint8 text[256];
        PSet(text, st->rows[size_t(row)].name);
        // From here st->path is the candidate itself, not the folder shown. The ways on from here
        // either quit with it or climb back to a container and list that.
        ApplyName(st->path, text);
        st->chosenName[0] = 0;
    } else {
        bool changed = false;
        if (!FDTypedPath(st, &changed)) return;
        uint8 name[256];
        FDGetName(st, name);
        if (!name[0] && !changed) return;
        if (name[0]) {
            if (FDCheckName(name, st->path, 0, nullptr)) return;
            if (FAppendName(st->path, name) != mgNoErr) return;
        }
        kind = FDPathKind(st->path, st->flags);
    }
    const int32 plain = kind & ~kFDKindDot;
    // FDConfirm may show alerts or ask about replacing, so it is reached only when the kind can be
    // chosen.
    if (FDChoosable(kind, st->flags) && FDConfirm(st->path, st->flags, FDIsInLibrary(st->path)) == 0) {
        st->chosenName[0] = 0;
        // A file directly under the top has a depth of 1 and is refused, even after FDConfirm has
        // accepted it.
        if (plain == kFDKindFile && FDepth(st->path) <= 1) {
            DropLast(st->path);
            FDPathAlert(kFDStrCannotCreateFile, st->path);
        } else {
            if (FDepth(st->path) > 0) FNamePtr(st->path, st->chosenName);
            DlgQuit(st->dlg, mgNoErr);
            return;
        }
    } else {
        const bool choosable = FDChoosable(kind, st->flags);
        // A kind that can be opened gets no complaint: its path is left in place and SetDir below
        // enters it. This is how OK on a folder opens it when folders cannot be chosen.
        if (!choosable && !FDNavigable(kind, st->flags)) FDComplainKind(st->path, plain, st->flags);
        // After a refused new folder or library, the last part is dropped so that the dialog shows
        // the parent instead of entering the existing item. A file needs no such step, as the
        // climb below removes it.
        if (choosable && plain != kFDKindFile && (st->flags & kFDMustBeNew)) DropLast(st->path);
    }
    FDClimbToContainer(st->path, st->flags);
    SetDir(st, -1, 0, old.p);
}

void FDItemHit(FDState *st, int32 item) {
    switch (item) {
        case kFDItemList: {
            FDSelectionToName(st);
            int32 row = -1;
            if (DlgGetDoubleClickListItem(st->dlg, kFDItemList, &row)) {
                // A double click acts as the default button. FDSelectionToName has just run
                // FDUpdateButtons, so the hot key already suits the clicked row.
                const int32 def = DlgGetHotKey(st->dlg, 0, nullptr);
                if (def == kFDItemSelect)
                    FDAccept(st);
                else if (def == kFDItemOpen)
                    FDHasSelectButton(st->flags) ? FDOpen(st) : FDAccept(st);
            }
            break;
        }
        case kFDItemName: FDUpdateButtons(st); break;
        case kFDItemPathRing: FDPathRingChoice(st); break;
        case kFDItemEject: break;
        case kFDItemNew:
            DlgSetKbdFocus(st->dlg, kFDItemList, 0, 0);
            FDNewItem(st);
            break;
        case kFDItemSelect: FDAccept(st); break;
        case kFDItemOpen:
            if (FDHasSelectButton(st->flags))
                FDOpen(st);
            else
                FDAccept(st);
            break;
        case kFDItemCancel: DlgQuit(st->dlg, kFileDialogCancelled); break;
        case kFDItemFilterRing: {
            const int32 last = int32(gFDFilters.size()) + 1;
            if (RingValue(st->dlg, kFDItemFilterRing) == last)
                DlgShowControl(st->dlg, kFDItemPattern);
            else
                DlgHideControl(st->dlg, kFDItemPattern);
            // Lists the same folder again so that the new filter takes effect.
            SetDir(st, -1, 0, nullptr);
            break;
        }
        case kFDItemPattern: {
            uint8 pattern[256] = {0};
            DlgGetCtrlVal(st->dlg, kFDItemPattern, kDlgValPStr, pattern);
            // An emptied pattern is replaced by "*".
            if (!pattern[0]) {
                static const uint8 kStar[2] = {1, '*'};
                DlgSetCtrlVal(st->dlg, kFDItemPattern, kDlgValPStr, kStar);
            }
            SetDir(st, -1, 0, nullptr);
            break;
        }
        default: DBPrintf("default --  dItem hit %ld", long(item)); break;
    }
}

}  // namespace

FDState *FDCurrent() { return gFDState; }

bool FDGetString(int32 item, PStr buf) {
    buf[0] = 0;
    const RsrcFileRefnum ref = gEngineHooks.appResFile();
    return ref != kNoRsrcFile && RGetIndString(ref, buf, kFDStringsID, item) == mgNoErr;
}

void FDPathAlert(int32 item, FPath path) { PathAlert(kFDStringsID, item, path, 1, nullptr, nullptr, 1); }

void FDGetName(FDState *st, PStr name) {
    name[0] = 0;
    DlgGetCtrlVal(st->dlg, kFDItemName, kDlgValPStr, name);
}

void FDSetName(FDState *st, ConstPStr name) { DlgSetCtrlVal(st->dlg, kFDItemName, kDlgValPStr, name); }

// Both bits of either mask are required: flags of 0x50 or 0x21 give a Select button, while 0x10
// alone does not.
extern "C" int32 FDHasSelectButton(int32 flags) { return (flags & 0x50) == 0x50 || (flags & 0x21) == 0x21; }

extern "C" int32 FDRowKind(int32 symbol, ConstPStr text) {
    int32 kind;
    switch (symbol) {
        case kFDSymFolder:
        case kFDSymPseudo:
        case kFDSymFloppy:
        case kFDSymDisk:
        case kFDSymServer: kind = kFDKindFolder; break;
        case kFDSymLibrary:
        case kFDSymLibDot: kind = kFDKindLib; break;
        default: kind = kFDKindFile; break;
    }
    // Marks the "." row, which stands for the container already shown. FDNavigable refuses it,
    // whereas ".." stays a plain folder kind and can be opened.
    if (text && text[0] == 1 && text[1] == '.' && (symbol == kFDSymPseudo || symbol == kFDSymLibDot))
        kind |= kFDKindDot;
    return kind;
}

extern "C" int32 FDChoosable(int32 kind, int32 flags) {
    kind &= ~kFDKindDot;
    if (kind == kFDKindFolder) return (flags & kFDFolders) != 0;
    if (kind == kFDKindFile) return (flags & kFDFiles) != 0;
    // A library can also be chosen as an ordinary file when masking the flags with 0x9 leaves
    // exactly kFDFiles.
    if (kind == kFDKindLib) return (flags & kFDLibs) || (flags & 0x9) == kFDFiles;
    return 0;
}

extern "C" int32 FDNavigable(int32 kind, int32 flags) {
    if (kind & kFDKindDot) return 0;
    if (kind == kFDKindFolder) return (flags & kFDNavigate) != 0;
    if (kind == kFDKindLib) return (flags & kFDOpenVILibs) != 0;
    return 0;
}

extern "C" int32 FDIsVILibrary(FPath path) {
    FileInfo info;
    if (FGetInfo(path, &info) != mgNoErr || info.folder) return 0;
    // The stored file type is tried first; reading the file as an archive is the fallback for a
    // library whose type does not say so.
    return info.type == kVILibFileType || IsReadableArchive(path);
}

extern "C" void FDClimbToContainer(FPath path, int32 flags) {
    // Leaves a container unchanged and stops at the top even if that is not one, so the loop ends
    // for every path.
    while (!IsContainer(path, flags))
        if (!DropLast(path)) break;
}

extern "C" int32 FDPathKind(FPath path, int32 flags) {
    const int32 e = FExists(path);
    if (e == 2) return kFDKindFolder;
    if (e == 1) return FDIsVILibrary(path) ? kFDKindLib : kFDKindFile;
    // For a path that does not exist, the answer is the kind the caller would be given, with
    // folders before libraries before files.
    if (flags & kFDFolders) return kFDKindFolder;
    if (flags & kFDLibs) return kFDKindLib;
    return kFDKindFile;
}

int32 FDTypedKind(FDState *st) {
    int32 kind = 0;
    // A selected row takes precedence over the typed name, as it does in FDAccept, so the buttons
    // describe what OK would act on.
    if (SelectedRow(st, &kind) >= 0) return kind;
    uint8 name[256];
    FDGetName(st, name);
    OwnedPath p(CopyPath(st->path));
    // An empty name counts as a path that does not exist.
    if (!name[0] || !p.p || !ApplyName(p.p, name)) return FDPathKind(nullptr, st->flags);
    return FDPathKind(p.p, st->flags);
}

void FDUpdateButtons(FDState *st) {
    Dlg dlg = st->dlg;
    const int32 kind = FDTypedKind(st);
    const int32 plain = kind & ~kFDKindDot;
    const bool select = FDHasSelectButton(st->flags);
    const int32 text = (plain == kFDKindFolder || (plain == kFDKindLib && (st->flags & kFDOpenVILibs)) || select)
                           ? kFDStrOpen
                           : kFDStrOK;
    // The text and the two button states are cached in FDState and the controls are touched only
    // on a change. The starting values set in ShellFileDialog must therefore match the loaded
    // dialog, or the first update is skipped.
    if (text != st->okText) {
        uint8 s[256];
        if (FDGetString(text, s)) DlgSetBoolText(dlg, kFDItemOpen, s);
        st->okText = text;
    }
    if (select) {
        const int32 selectState = FDChoosable(kind, st->flags) ? kDlgEnabled : kDlgGreyed;
        const int32 openState = FDNavigable(kind, st->flags) ? kDlgEnabled : kDlgGreyed;
        if (selectState != st->selectState) DlgGrayControl(dlg, kFDItemSelect, selectState);
        if (openState != st->openState) DlgGrayControl(dlg, kFDItemOpen, openState);
        st->selectState = selectState;
        st->openState = openState;
        const bool rowOpens = SelectedRow(st, nullptr) >= 0 && FDNavigable(kind, st->flags);
        // Return opens a selected row that can be entered; in other cases it chooses. Double
        // clicks follow the same hot key.
        DlgSetHotKey(dlg, rowOpens ? kFDItemOpen : kFDItemSelect, 0);
    } else {
        DlgSetHotKey(dlg, kFDItemOpen, 0);
    }
}

// A count of -1 lists st->path as it stands, and a count of 1 or more first goes up that many
// levels. With keepName, the child just left is selected in the new list. Returns 1 once a
// container is listed, possibly the fallback or one above it, and 0 when the move is refused or
// nothing can be listed.
int32 SetDir(FDState *st, int32 count, int32 keepName, FPath fallback) {
    Dlg dlg = st->dlg;
    // Without navigation the dialog is tied to fixedFolder: going up, or a path elsewhere, is
    // undone and reported.
    if (!st->navigate && (count > 0 || FPathCmp(st->path, st->fixedFolder) != 0)) {
        FPathCpy(st->path, st->fixedFolder);
        FDPathAlert(kFDStrMustSelect, st->path);
        return 0;
    }
    // Row numbers belong to the old listing, so the remembered one is dropped.
    st->rememberedRow = -1;
    std::string remembered;
    const int32 depth = FDepth(st->path);
    if (count >= 1 && count < depth) {
        for (int32 i = 0; i < count; i++) {
            uint8 name[256] = {0};
            FNamePtr(st->path, name);
            DropLast(st->path);
            FDClimbToContainer(st->path, st->flags);
            // Overwritten on each step, so the last level left wins: going up 2 from /a/b/c ends
            // in /a with b selected.
            if (keepName) remembered = PStrToString(name);
        }
    } else if (count >= 1) {
        uint8 name[256] = {0};
        if (keepName && FPathComponent(st->path, 0, name) == mgNoErr) remembered = PStrToString(name);
        FPath top = FEmptyPath(nullptr);
        if (top) {
            FPathCpy(st->path, top);
            FDisposePath(top);
        }
    }
    bool isLibrary = false;
    if (FillList(st, st->path, &isLibrary) != mgNoErr) {
        FDPathAlert(kFDStrListError, st->path);
        if (fallback && FIsAPath(fallback) && FPathCmp(fallback, st->path) != 0) {
            FPathCpy(st->path, fallback);
            OwnedPath parent(CopyPath(fallback));
            const bool hasParent = parent.p && DropLast(parent.p);
            // Each retry lists the fallback with its parent as the next fallback, so repeated
            // failures move upwards. Once no fallback remains, the path is shortened until depth
            // 0, which ends the recursion.
            return SetDir(st, -1, 0, hasParent ? parent.p : nullptr);
        }
        if (FDepth(st->path) > 0) {
            DropLast(st->path);
            return SetDir(st, -1, 0, nullptr);
        }
        DBPrintf("Unable to resolve error in SetDir!!!");
        return 0;
    }
    uint8 want[256];
    if (!remembered.empty())
        PSet(want, remembered);
    else
        FDGetName(st, want);
    // The remembered child is looked for first, else the text of the name field; with neither, -1
    // clears the selection.
    const int32 row = want[0] ? DlgFindListItem(dlg, kFDItemList, want) : -1;
    DlgSetSelectedListItem(dlg, kFDItemList, row, 1);
    DlgGrayControl(dlg, kFDItemNew, isLibrary && count < 1 ? kDlgGreyed : kDlgEnabled);
    DlgUpdateListbox(dlg, kFDItemList);
    FDBuildPathRing(st);
    // Must follow the row selection, since it copies that row's name and sets the buttons from it.
    FDSelectionToName(st);
    DlgSetKbdFocus(dlg, kFDItemList, 0, 0);
    return 1;
}

extern "C" int32 FileDialogProc(WEvent *event, Dlg dlg, intptr_t) {
    FDState *st = gFDState;
    // The callback is handed to DlgLoad before gFDState is set, so events that arrive early, or
    // after the state is cleared, are left unhandled.
    if (!st || st->dlg != dlg) return 0;
    const int32 focus = DlgGetKbdFocus(dlg);
    if (focus != st->lastFocus) {
        int32 row = -1;
        const bool selected = DlgGetSelectedListItem(dlg, kFDItemList, &row, nullptr) && row >= 0;
        // Entering the name field clears the selected row, because a selected row would override
        // the typed name. The row number is kept so that returning to the list restores it.
        if (focus == kFDItemName && selected) {
            st->rememberedRow = row;
            DlgSetSelectedListItem(dlg, kFDItemList, -1, 0);
            FDUpdateButtons(st);
        } else if (focus == kFDItemList && !selected && st->rememberedRow >= 0) {
            DlgSetSelectedListItem(dlg, kFDItemList, st->rememberedRow, 1);
            FDUpdateButtons(st);
        }
    }
    int32 handled = 0;
    const int32 what = int32(event->what);
    if (what == weKey && (event->modifiers & kWModMk)) {
        const int16 vk = WEventVKey(*event);
        // With the modifier held, Up goes to the parent and selects the folder just left, and Down
        // opens the selected row if it can be entered.
        if (vk == vkUp && FDepth(st->path) > 0) {
            OwnedPath old(CopyPath(st->path));
            SetDir(st, 1, 1, old.p);
            handled = 1;
        } else if (vk == vkDown) {
            int32 kind = 0;
            if (SelectedRow(st, &kind) >= 0 && FDNavigable(kind, st->flags)) {
                FDOpen(st);
                handled = 1;
            }
        }
    } else if (what == kDlgEvDoit && (event->global & kDlgReplyValueChanged)) {
        FDItemHit(st, int32(event->where));
        handled = 1;
    } else if (what == kDlgEvCancel) {
        // With kFDNoCancel the event is still reported as handled but does nothing.
        if (!(st->flags & kFDNoCancel)) FDItemHit(st, kFDItemCancel);
        handled = 1;
    }
    // Handling may itself move the focus, as SetDir does; recording the result keeps the next
    // event from treating that as a move by the user.
    if (gFDState == st) st->lastFocus = DlgGetKbdFocus(dlg);
    return handled;
}

// On entry path gives the start and name the default name; an accepted choice returns the full
// path and its last component. On cancel or error both are left as they were. name, prompt and
// pattern may be null, path may not.
extern "C" MgErr ShellFileDialog(int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern,
                            int32 flags, int32 reserved, void *filterProc, void *filterData, int32 typeFilter) {
    if (gFDNesting) {
        DBPrintf("FileDialog: nested call - returning fIOErr");
        return mgErrFileIO;
    }
    if (!path || reserved) {
        DBAssert(kDBSource, __LINE__, "ShellFileDialog: a null path or a non-zero reserved argument");
        return mgErrArg;
    }
    NestingGuard nesting;
    FDUseRecentPaths(flags);
    const bool exec = (flags & kFDExecLists) != 0;
    gFDMostRecentExec = exec;
    // Refers to the global itself, so the assignment at the end updates the right list. Until then
    // the work is done on the copy in dialogLast.
    FPath &listLast = exec ? gFDExecLast : gFDEditLast;
    OwnedPath dialogLast(CopyPath(listLast));

    FDState st;
    st.flags = flags;
    st.filter = reinterpret_cast<FileDialogFilterProc>(filterProc);
    st.filterData = filterData;
    st.h = h;
    st.v = v;
    // An absolute path from the caller wins, then the last folder of this list, then the default
    // folder.
    if (FIsAbsPath(path))
        st.path = CopyPath(path);
    else if (dialogLast.p)
        st.path = CopyPath(dialogLast.p);
    else if ((st.path = FEmptyPath(nullptr)) != nullptr)
        FDefaultDir(st.path);
    if (!st.path) return mgErrMemFull;

    MgErr result = kFileDialogCancelled;
    bool ran = false;
    st.dlg = DlgLoad(gEngineHooks.appResFile(), kFileDialogID, 0, kDlgWindowStyle, FileDialogProc, 0);
    if (!st.dlg) {
        DBAssert(kDBSource, __LINE__, "the file dialog's resource cannot be loaded");
        FDisposePath(st.path);
        return mgErrRsrcNotFound;
    }
    Dlg dlg = st.dlg;
    st.navigate = (flags & kFDNavigate) != 0;
    // Runs once; the loop is there so that a break on failure still reaches the shared cleanup
    // below.
    do {
        if (!st.navigate) {
            if (!IsContainer(st.path, flags)) {
                FDPathAlert(kFDStrCannotSave, st.path);
                result = kFileDialogCancelled;
                break;
            }
            st.fixedFolder = CopyPath(st.path);
            for (int32 item : {kFDItemUnusedRing, kFDItemEject, kFDItemNew, kFDItemSelect})
                DlgHideControl(dlg, item);
        }
        // A start path that names a file, or something that does not exist, becomes its nearest
        // container: /a/x.txt starts in /a.
        FDClimbToContainer(st.path, flags);
        if (flags & kFDNoCancel) DlgHideControl(dlg, kFDItemCancel);
        if (!FDHasSelectButton(flags)) DlgHideControl(dlg, kFDItemSelect);
        if (!(flags & (kFDNewFolders | kFDNewLibs))) DlgHideControl(dlg, kFDItemNew);
        st.okText = kFDStrOK;
        st.selectState = st.openState = kDlgEnabled;
        if (name && name[0]) FDSetName(&st, name);
        DlgHideControl(dlg, kFDItemEject);
        DlgHideControl(dlg, kFDItemUnusedRing);
        if (prompt) DlgSetCtrlVal(dlg, kFDItemPrompt, kDlgValPStr, prompt);
        DlgDisableTextSelection(dlg, kFDItemPrompt, 1);
        gFDState = &st;
        // Must come before SetDir, whose listing reads the filter ring and gFDFilters.
        if (MgErr err = FDSetUpFilters(&st, pattern, typeFilter)) {
            result = err;
            break;
        }
        DlgMove(dlg, h, v);
        SetDir(&st, -1, 0, nullptr);
        if (flags & kFDMustExist) {
            DlgSetKbdFocus(dlg, kFDItemList, 0, 0);
        } else {
            DlgSetSelectedListItem(dlg, kFDItemList, -1, 0);
            DlgSetKbdFocus(dlg, kFDItemName, 0, 0x7FFF);
            // Needed after clearing the row that SetDir selected, since the buttons now depend on
            // the name field.
            FDUpdateButtons(&st);
        }
        // Set just before the loop so that the first event is not mistaken for a change of focus.
        st.lastFocus = DlgGetKbdFocus(dlg);
        result = DlgBoxLoop(dlg);
        ran = true;
    } while (false);

    if (ran && result == mgNoErr) {
        FPathCpy(path, st.path);
        if (name) PStrCpy(name, st.chosenName);
        // When files cannot be chosen, the result is itself a folder or library, and its parent is
        // what gets remembered: choosing /a/b stores /a. Otherwise the climb below takes a chosen
        // file back to its folder.
        if ((flags & (kFDFolders | kFDLibs)) && !(flags & kFDFiles)) DropLast(st.path);
        FDClimbToContainer(st.path, flags);
        FDAddRecentPath(st.path);
    } else if (ran && result == kFileDialogCancelled) {
        FDClimbToContainer(st.path, flags);
    }
    // Cancelling also remembers the folder shown, though it adds no recent path. Other results
    // keep the previous folder.
    if (ran && (result == mgNoErr || result == kFileDialogCancelled)) {
        if (dialogLast.p)
            FPathCpy(dialogLast.p, st.path);
        else
            dialogLast.p = CopyPath(st.path);
    }
    // Cleared before unloading, so that FileDialogProc ignores events sent while the dialog goes
    // away.
    gFDState = nullptr;
    DlgUnload(dlg);
    FDisposePath(st.path);
    if (st.fixedFolder) FDisposePath(st.fixedFolder);
    if (listLast) FDisposePath(listLast);
    listLast = dialogLast.p;
    // Ownership has passed to the global list, so the local holder must let go of the path.
    dialogLast.p = nullptr;
    return result;
}

extern "C" MgErr GetFileDlgPath(FPath path) {
    // Uses the list of the dialog run last, whether that dialog was accepted or cancelled.
    FPath last = gFDMostRecentExec ? gFDExecLast : gFDEditLast;
    if (last) return FPathCpy(path, last);
    return FDefaultDir(path) ? mgErrMemFull : mgNoErr;
}

extern "C" MgErr SetFileDlgPath(FPath path) {
    if (!FExists(path)) return mgErrFileNotFound;
    for (FPath *last : {&gFDEditLast, &gFDExecLast}) {
        // Copied before the old path is released, so a failed copy leaves that list's folder in
        // place. The edit list is set first and may already be changed when the second copy fails.
        FPath copy = CopyPath(path);
        if (!copy) return mgErrMemFull;
        if (*last) FDisposePath(*last);
        *last = copy;
    }
    return mgNoErr;
}

extern "C" int32 NativeDialogSetup(void) { return 1; }
extern "C" int32 NativeDialogRestore(void) { return 0; }

// Releases the remembered folders and filters. Call it between dialogs, as a running one still has
// a filter ring that matches gFDFilters.
void FDResetDialogState() {
    for (FPath *last : {&gFDEditLast, &gFDExecLast}) {
        if (*last) FDisposePath(*last);
        *last = nullptr;
    }
    gFDMostRecentExec = false;
    gFDFilters.clear();
}

namespace {

// The application's "find a VI" of a launch without a folder: the loader's
// own search dialog for a VI, starting in the last folder of the file
// dialogs (the default folder before any).
int32 AskForVI(FPath *out) {
    FPath p = FEmptyPath(nullptr);
    if (!p) return 0;
    // Fills p with the start folder; the search then uses the same path for its result.
    GetFileDlgPath(p);
    if (GetVerifiedVIFile(p, kRsrcKindQBIN, nullptr) == kLoadFoundElsewhere) {
        *out = p;
        // The caller now owns the path in *out. On a return of 0, *out is not written and the path
        // is released here.
        return 1;
    }
    FDisposePath(p);
    return 0;
}

}  // namespace

void ShellInstallFileDialog() {
    LoaderShellServices loader{};
    loader.fileDialog = ShellFileDialog;
    LoaderShellSetHooks(loader);
}

void ShellInstallVIFileChoice() {
    AppManagers managers{};
    managers.getVerifiedVIFile = AskForVI;
    AppManagersSetHooks(managers);
}
