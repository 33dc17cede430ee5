// The Paths page of the Preferences dialog: the library, temporary, default
// and menus folders and the VI search path, edited in working values that
// outlive the dialog. On OK a changed search path takes effect at once;
// changed folders are only written to the preferences for the next launch.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "loader/loadhooks.h"
#include "loader/searchpath.h"
#include "loader/vifind.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "shell/appinit.h"
#include "shell/appsettings.h"
#include "shell/dialogitems.h"
#include "shell/filedialog.h"
#include "shell/folders.h"
#include "shell/prefkeys.h"
#include "shell/prefsdlg.h"
#include "shell/prefsdlg_internal.h"

namespace {


// Edits folder and search paths in a page whose list control serves as the editing buffer.
// PrefsPathsOpen builds the working values in gW from the settings once per run and copies them at
// each opening. A hit changes the list rows, and StoreList then parses those rows back into the
// working value of the kind shown. PrefsPathsApply hands the working search path to the settings
// and the loader, PrefsPathsSave writes what differs from the opening copies, and PrefsPathsCancel
// copies these back. PrefsPathsOpen has to succeed before the page is shown or hit, since both
// rely on gW being filled.
constexpr int32 kFolderKinds = 4;
constexpr int32 kPromptStringsID = 11501;
constexpr int32 kPromptChooseFolder = 26;
// The file dialog's mode for choosing a folder or a VI library.
constexpr int32 kBrowseFlags = 0x71;

// The slot is a pointer to member, so one row reaches the same folder in both gQBConfigSettings
// and gQBConfigDefaults. The function supplies a folder when the setting is still null.
struct FolderKind {
    FPath QBConfigSettings::*slot;
    const char *key;
    MgErr (*folder)(FPath);
};
// Indexed by path kind, so the rows must stay in the order kPathKindLib (0) to kPathKindMenus (3).
const FolderKind kFolders[kFolderKinds] = {
    {&QBConfigSettings::libDir, prefkey::kLibDir, FLibDir},
    {&QBConfigSettings::tmpDir, prefkey::kTmpDir, FTmpDir},
    {&QBConfigSettings::defaultDir, prefkey::kDefaultDir, FDefaultDir},
    {&QBConfigSettings::menusDir, prefkey::kMenusDir, FMenusDir},
};

// Written as TextOf shows them, without a leading '/'. IsSpecial compares a path's first component
// with these, and PathOfText compares the start of a text.
const char *const kSpecialNames[] = {"<topvi>", "<vilib>", "<userlib>", "<instrlib>", "<foundvi>"};

// The working values, made at the first opening of a run, and their copies
// taken at every opening.
struct Working {
    // While this is false, PrefsPathsApply, PrefsPathsSave and PrefsPathsCancel return at once.
    bool made = false;
    // Owned paths, one per folder kind; null when no folder is known.
    FPath folder[kFolderKinds] = {};
    FPath opening[kFolderKinds] = {};
    HObjList search = nullptr;
    HObjList searchOpening = nullptr;
    // Kept for the whole run, so that PrefsPathsApply can look for both forms without allocating.
    FPath foundVI = nullptr;      // ("<foundvi>")
    FPath foundVIStar = nullptr;  // ("<foundvi>", "*")
    int32 kind = kPathKindLib;    // the kind the ring shows
};
Working gW;

// Holds a C key as a Pascal string. The buffer is a member, so p is good just as long as the
// object lives.
struct KeyName {
    uint8 p[256];
    explicit KeyName(const char *text) { CToPStr(text, p); }
};

// The ring has no menus entry, so its value 3 stands for the search path, which is kind 4; 0 to 2
// are the same in both numberings.
int32 KindOfRing(int32 value) { return value == kPathsRingSearch ? kPathKindSearch : value; }

// The path still belongs to gQBConfigDefaults; callers must not dispose it.
FPath DefaultFolder(int32 kind) { return gQBConfigDefaults.*kFolders[kind].slot; }

bool IsSpecial(FPath p) {
    uint8 first[256];
    if (!p || FDepth(p) < 1 || FPathComponent(p, 0, first) != mgNoErr) return false;
    for (const char *name : kSpecialNames) {
        uint8 n[32];
        CToPStr(name, n);
        if (PStrCmp(first, n) == 0) return true;
    }
    return false;
}

// The text of an entry: a special path without its leading '/', any other
// path in its absolute form.
std::string TextOf(FPath p) {
    if (!p) return std::string();
    if (IsSpecial(p)) {
        std::string out;
        for (int32 i = 0; i < FDepth(p); i++) {
            uint8 c[256];
            if (FPathComponent(p, i, c) != mgNoErr) break;
            if (i) out += '/';
            out.append(reinterpret_cast<const char *>(c + 1), c[0]);
        }
        return out;
    }
    UHandle text = PathToCString(p);
    if (!text) return std::string();
    // The text is copied out before its handle is disposed.
    std::string out(reinterpret_cast<const char *>(*text));
    AZDisposeHandle(text);
    return out;
}

// Reads a text into a new path, a special name first making it absolute.
// Null when memory fails or the text does not parse.
FPath PathOfText(const std::string &text) {
    FPath p = nullptr;
    if (FTextToPath(text.data(), int32(text.size()), &p) != mgNoErr) {
        // A failed parse may still have handed back a path, which is disposed here.
        if (p) FDisposePath(p);
        return nullptr;
    }
    for (const char *name : kSpecialNames)
        if (text.compare(0, strlen(name), name) == 0) {
            FSetPathType(p, kPathAbs);
            break;
        }
    return p;
}

// FExists gives 1 for a file here and 2 for a folder, so the file type is read just for files.
bool IsVILibrary(FPath p) {
    FileInfo info{};
    return FExists(p) == 1 && FGetInfo(p, &info) == mgNoErr && info.type == FourCC("QBAR");
}

// A path that is none of: an existing folder, a folder's "*", a VI library,
// a special path.
bool Doubtful(FPath p) {
    // Null and special paths are never marked, as there is no folder on disk to test them against.
    if (!p || IsSpecial(p)) return false;
    if (FExists(p) == 2 || IsVILibrary(p)) return false;
    uint8 last[256];
    if (FDepth(p) > 0 && FNamePtr(p, last) == mgNoErr && last[0] == 1 && last[1] == '*') {
        FPath parent = FEmptyPath(nullptr);
        const bool folder = parent && FDirName(p, parent) == mgNoErr && FExists(parent) == 2;
        if (parent) FDisposePath(parent);
        return !folder;
    }
    return true;
}

// A Pascal string holds at most 255 bytes after its length byte, so a text of 300 bytes keeps its
// first 255.
void ToPStr(const std::string &s, uint8 (&out)[256]) {
    const size_t n = s.size() > 255 ? 255 : s.size();
    out[0] = uint8(n);
    memcpy(out + 1, s.data(), n);
}

// The row's text is data as well as display, because StoreList makes the working path from it. It
// must therefore be in a form PathOfText reads back.
void AddRow(Dlg dlg, int32 row, FPath p) {
    uint8 text[256];
    ToPStr(TextOf(p), text);
    DlgInsertListItem(dlg, kPathsItemList, row, text, Doubtful(p) ? kPathsGlyphDoubtful : 0);
}

bool UseDefaultOn(Dlg dlg) {
    // Starts at 0, so the box counts as off if the call leaves the value alone.
    uint8 v = 0;
    DlgGetCtrlVal(dlg, kPathsItemUseDefault, kDlgValBoolean, &v);
    return v != 0;
}

// For a folder, two nulls are equal and one null is not. For the search path, a missing list on
// either side means not the same.
bool SameAsDefault(int32 kind) {
    if (kind == kPathKindSearch)
        return gW.search && gQBConfigDefaults.viSearchPath &&
               CmpPathList(gW.search, gQBConfigDefaults.viSearchPath) == 0;
    FPath def = DefaultFolder(kind);
    return gW.folder[kind] && def ? FPathCmp(gW.folder[kind], def) == 0 : gW.folder[kind] == def;
}

// Depends on the Use Default box and gW.kind, so both must be set before the call. With the box on
// it shows the default and leaves the working value alone; adopting the default takes a StoreList
// afterwards.
void ShowList(Dlg dlg) {
    const bool def = UseDefaultOn(dlg);
    const bool search = gW.kind == kPathKindSearch;
    for (int32 item : {kPathsItemInsertBefore, kPathsItemInsertAfter, kPathsItemRemove, kPathsItemSpecialRing})
        DlgGrayControl(dlg, item, !def && search ? kDlgEnabled : kDlgGreyed);
    // Replace, the text item and Browse work for each kind, while the insert buttons, Remove and
    // the special ring above are for the search path alone.
    for (int32 item : {kPathsItemReplace, kPathsItemText, kPathsItemBrowse})
        DlgGrayControl(dlg, item, def ? kDlgGreyed : kDlgEnabled);
    DlgDeleteList(dlg, kPathsItemList);
    if (search) {
        HObjList list = def ? gQBConfigDefaults.viSearchPath : gW.search;
        for (int32 i = 0; list && i < (*list)->count; i++) AddRow(dlg, -1, static_cast<FPath>((*list)->items[i]));
    } else {
        FPath p = def ? DefaultFolder(gW.kind) : gW.folder[gW.kind];
        if (p) AddRow(dlg, -1, p);
    }
    // The first row is selected, or none (-1) when the list is empty.
    DlgSetSelectedListItem(dlg, kPathsItemList, DlgGetNumListItems(dlg, kPathsItemList) > 0 ? 0 : -1, 1);
}

// A row's text (a long string in a DS handle).
std::string RowText(Dlg dlg, int32 row) {
    UHandle text = nullptr;
    if (!DlgGetListItem(dlg, kPathsItemList, row, &text) || !text) return std::string();
    const LStr *l = reinterpret_cast<const LStr *>(*text);
    // A negative count is taken as an empty text. The result is a copy, so it stays usable after
    // the row is deleted.
    return std::string(reinterpret_cast<const char *>(l->str), size_t(std::max<int32>(0, l->cnt)));
}

// The list's rows become the working value of the kind shown.
// Returns: false when memory for a path ran out; the working value is then
// as it was.
bool StoreList(Dlg dlg) {
    const int32 rows = DlgGetNumListItems(dlg, kPathsItemList);
    // All rows are parsed before gW is touched, so a row that fails just means disposing the paths
    // made so far.
    std::vector<FPath> paths;
    for (int32 row = 0; row < rows; row++) {
        FPath p = PathOfText(RowText(dlg, row));
        if (!p) {
            for (FPath q : paths) FDisposePath(q);
            return false;
        }
        paths.push_back(p);
        // A folder kind has a single path, so the first row is enough.
        if (gW.kind != kPathKindSearch) break;
    }
    if (gW.kind != kPathKindSearch) {
        // An empty list leaves a folder kind's working path as it is, for example when the default
        // shown is null. For the search path, no rows means an empty list.
        if (paths.empty()) return true;
        if (gW.folder[gW.kind]) FDisposePath(gW.folder[gW.kind]);
        gW.folder[gW.kind] = paths[0];
        return true;
    }
    HObjList list = gW.search;
    // Room for every row first, so that nothing changes when it fails.
    while ((*list)->count < rows) {
        FPath filler = FEmptyPath(nullptr);
        if (!filler || HObjListInsert(list, filler, (*list)->count) != mgNoErr) {
            if (filler) FDisposePath(filler);
            for (FPath q : paths) FDisposePath(q);
            return false;
        }
    }
    // Each slot gives up its old path and takes ownership of the new one. With 2 rows and 5
    // working paths, slots 0 and 1 are refilled here and the last 3 are deleted below, from the
    // end.
    for (int32 row = 0; row < rows; row++) {
        FDisposePath(static_cast<FPath>((*list)->items[row]));
        (*list)->items[row] = paths[size_t(row)];
    }
    while ((*list)->count > rows) FDisposePath(static_cast<FPath>(HObjListDelete(list, (*list)->count - 1)));
    return true;
}

// Stores the list; when memory runs out the edit is refused: the list shows
// the working value again and the memory-full alert shows.
void StoreListOrRefuse(Dlg dlg) {
    if (StoreList(dlg)) return;
    // Redraws from gW, which undoes the row change the user just made.
    ShowList(dlg);
    MMShowMemFullInfo(0, 1);
}

std::string PathText(Dlg dlg) {
    uint8 text[256] = {0};
    DlgGetCtrlVal(dlg, kPathsItemText, kDlgValPStr, text);
    return std::string(reinterpret_cast<const char *>(text + 1), text[0]);
}
void SetPathText(Dlg dlg, const std::string &s) {
    uint8 text[256];
    ToPStr(s, text);
    DlgSetCtrlVal(dlg, kPathsItemText, kDlgValPStr, text);
}

void AppString309(int32 item, const char *fallback, uint8 (&out)[256]) {
    AppString(kPrefsPathStringsID, item, fallback, out);
}

// Turns the text item into a row, then stores the whole list. The checks and the question to the
// user come before the first change to the list, so refusing leaves rows and working value alone.
void InsertOrReplace(Dlg dlg, int32 item) {
    const std::string text = PathText(dlg);
    if (text.empty()) return;
    FPath p = PathOfText(text);
    if (!p) {
        MMShowMemFullInfo(0, 1);
        return;
    }
    if (gW.kind != kPathKindSearch && IsSpecial(p)) {
        uint8 message[256];
        AppString309(1, "Special paths may only be used in the VI Search Path.", message);
        gLoaderShellServices.oneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
        FDisposePath(p);
        return;
    }
    const bool doubtful = Doubtful(p);
    if (doubtful) {
        std::string shown = text;
        uint8 last[256];
        if (FNamePtr(p, last) == mgNoErr && last[0] == 1 && last[1] == '*' && shown.size() >= 2)
            shown.resize(shown.size() - 2);
        uint8 format[256], button[256], message[256], arg[256];
        AppString309(2, "The directory %p either does not exist or has invalid syntax.", format);
        AppString309(3, "Use Anyway", button);
        ToPStr(shown, arg);
        PPrintfp(message, format, arg);
        if (!gLoaderShellServices.twoButtonAlert(kAlertPStr, message, button, nullptr, 1, kAlertCentre,
                                                 kAlertCentre)) {
            FDisposePath(p);
            return;
        }
    }
    // The row gets the path's own text rather than what was typed, so it looks as ShowList would
    // draw it. The path can then go, since StoreList makes its own from the row.
    uint8 row[256];
    ToPStr(TextOf(p), row);
    FDisposePath(p);
    int32 selected = -1;
    if (!DlgGetSelectedListItem(dlg, kPathsItemList, &selected, nullptr)) selected = -1;
    const int32 glyph = doubtful ? kPathsGlyphDoubtful : 0;
    int32 at = 0;
    // Replace without a selection falls through to an insertion. That is how an empty folder kind
    // gets its row, since ShowList greys both insert buttons for folder kinds.
    if (item == kPathsItemReplace && selected >= 0) {
        DlgReplaceListItem(dlg, kPathsItemList, selected, row, glyph);
        at = selected;
    } else {
        // With row 2 selected, Insert Before gives place 2 and Insert After place 3. A folder kind
        // uses place 0 whatever is selected.
        at = (selected < 0 ? 0 : selected) + (item == kPathsItemInsertAfter ? 1 : 0);
        if (gW.kind != kPathKindSearch) at = 0;
        DlgInsertListItem(dlg, kPathsItemList, at, row, glyph);
        // Remove greys these two when it empties the list, so the first new row has to enable them
        // again.
        DlgGrayControl(dlg, kPathsItemReplace, kDlgEnabled);
        DlgGrayControl(dlg, kPathsItemRemove, gW.kind == kPathKindSearch ? kDlgEnabled : kDlgGreyed);
    }
    DlgSetSelectedListItem(dlg, kPathsItemList, at, 1);
    // A row whose text could not be made would be read back as another path.
    if (RowText(dlg, at) != std::string(reinterpret_cast<const char *>(row + 1), row[0])) {
        // gW has not been changed yet, so drawing it again drops the bad row.
        ShowList(dlg);
        MMShowMemFullInfo(0, 1);
        return;
    }
    StoreListOrRefuse(dlg);
}

void Remove(Dlg dlg) {
    int32 selected = -1;
    if (!DlgGetSelectedListItem(dlg, kPathsItemList, &selected, nullptr) || selected < 0) return;
    // The removed text goes to the text item, from where it can be inserted again at another
    // place.
    SetPathText(dlg, RowText(dlg, selected));
    DlgDeleteListItem(dlg, kPathsItemList, selected);
    const int32 rows = DlgGetNumListItems(dlg, kPathsItemList);
    // The selection moves one row up: removing row 2 selects row 1, and removing row 0 selects the
    // new row 0. An empty list has no selection.
    DlgSetSelectedListItem(dlg, kPathsItemList, rows ? (selected > 0 ? selected - 1 : 0) : -1, 1);
    StoreListOrRefuse(dlg);
    if (rows == 0) {
        DlgGrayControl(dlg, kPathsItemRemove, kDlgGreyed);
        DlgGrayControl(dlg, kPathsItemReplace, kDlgGreyed);
    }
}

// Fills in the text item and nothing more; the list changes when the user then inserts or
// replaces. If the dialog returns an error the text stays as it was.
void Browse(Dlg dlg) {
    uint8 prompt[256];
    AppString(kPromptStringsID, kPromptChooseFolder, "Choose a directory or VI library:", prompt);
    FPath p = FEmptyPath(nullptr);
    if (!p) {
        MMShowMemFullInfo(0, 1);
        return;
    }
    if (gLoaderShellServices.fileDialog(kAlertCentre, kAlertCentre, prompt, p, nullptr, nullptr, kBrowseFlags, 0,
                                        nullptr, nullptr, -1) == mgNoErr)
        SetPathText(dlg, TextOf(p));
    FDisposePath(p);
}

// Clears the pointer as well, so a second call on the same slot does nothing.
void DisposeWorking(FPath &p) {
    if (p) FDisposePath(p);
    p = nullptr;
}

// Copies src into *dst (a copy, or null for null). Returns false when
// memory fails.
bool CopyPath(FPath *dst, FPath src) {
    // The old copy goes first, so *dst and src must not be the same path. On failure *dst is left
    // null.
    DisposeWorking(*dst);
    if (!src) return true;
    *dst = DupPath(src);
    return *dst != nullptr;
}

}  // namespace

MgErr PrefsPathsOpen(Dlg dlg) {
    if (!gW.made) {
        for (int32 kind = 0; kind < kFolderKinds; kind++) {
            // A folder without a setting is first asked from its function, and the answer becomes
            // the setting, so the working copy below starts with a path.
            FPath &setting = gQBConfigSettings.*kFolders[kind].slot;
            if (!setting) {
                FPath p = FEmptyPath(nullptr);
                // The slot is tested again after the call: if it has been filled by then, that
                // path stays and p is disposed.
                if (p && kFolders[kind].folder(p) == mgNoErr && !(gQBConfigSettings.*kFolders[kind].slot))
                    gQBConfigSettings.*kFolders[kind].slot = p;
                else if (p)
                    FDisposePath(p);
            }
        }
        // Built in a local, so gW stays untouched if memory runs out halfway.
        Working w;
        bool ok = true;
        for (int32 kind = 0; kind < kFolderKinds && ok; kind++)
            ok = CopyPath(&w.folder[kind], gQBConfigSettings.*kFolders[kind].slot);
        w.search = ok ? NewPathList() : nullptr;
        w.searchOpening = w.search ? NewPathList() : nullptr;
        ok = w.searchOpening != nullptr;
        if (ok && gQBConfigSettings.viSearchPath) CopyPathList(w.search, gQBConfigSettings.viSearchPath);
        w.foundVI = ok ? FMakePath(nullptr, kPathAbs, "<foundvi>"_ps, nullptr) : nullptr;
        w.foundVIStar = w.foundVI ? FMakePath(nullptr, kPathAbs, "<foundvi>"_ps, "*"_ps, nullptr) : nullptr;
        // Each step above needs the one before it, so the last pointer being null stands for a
        // failure in any of them.
        if (!w.foundVIStar) {
            for (FPath &p : w.folder) DisposeWorking(p);
            DisposePathList(w.search);
            DisposePathList(w.searchOpening);
            DisposeWorking(w.foundVI);
            return mgErrMemFull;
        }
        w.made = true;
        // A plain member copy. Working has no destructor, so ownership of the paths and lists
        // passes to gW.
        gW = w;
    }
    // Copies the working values and not the settings: PrefsPathsApply puts just the search path
    // into the settings, so a folder accepted at an earlier OK is found here alone.
    for (int32 kind = 0; kind < kFolderKinds; kind++)
        if (!CopyPath(&gW.opening[kind], gW.folder[kind])) return mgErrMemFull;
    CopyPathList(gW.searchOpening, gW.search);
    // Kind, ring and Use Default box are set together, so that ShowList finds them in agreement
    // when the page appears.
    gW.kind = kPathKindLib;
    const int32 ring = 0;
    DlgSetCtrlVal(dlg, kPathsItemRing, kDlgValInt32, &ring);
    const uint8 on = SameAsDefault(kPathKindLib) ? 1 : 0;
    DlgSetCtrlVal(dlg, kPathsItemUseDefault, kDlgValBoolean, &on);
    return mgNoErr;
}

void PrefsPathsShow(Dlg dlg) { ShowList(dlg); }

void PrefsPathsHit(Dlg dlg, int32 item, const WEvent *event) {
    switch (item) {
        case kPathsItemRing: {
            int32 value = 0;
            DlgGetCtrlVal(dlg, kPathsItemRing, kDlgValInt32, &value);
            // The order matters: SameAsDefault needs the new kind, and ShowList needs the kind and
            // the box.
            gW.kind = KindOfRing(value);
            const uint8 on = SameAsDefault(gW.kind) ? 1 : 0;
            DlgSetCtrlVal(dlg, kPathsItemUseDefault, kDlgValBoolean, &on);
            ShowList(dlg);
            break;
        }
        case kPathsItemUseDefault:
            ShowList(dlg);
            // Storing the rows just shown makes the default the working value. Turning the box off
            // again therefore starts from the default, not from the value before it was turned on.
            StoreListOrRefuse(dlg);
            break;
        case kPathsItemList: {
            int32 row = -1;
            // A double click copies the row to the text item for editing. With Use Default on,
            // that item is greyed and the click is ignored.
            if (DlgGetDoubleClickListItem(dlg, kPathsItemList, &row) && row >= 0 && !UseDefaultOn(dlg))
                SetPathText(dlg, RowText(dlg, row));
            break;
        }
        case kPathsItemBrowse: Browse(dlg); break;
        case kPathsItemSpecialRing: {
            int32 value = 0;
            DlgGetCtrlVal(dlg, kPathsItemSpecialRing, kDlgValInt32, &value);
            // In the order of the ring's entries, which index it directly.
            static const char *const kTexts[] = {"<vilib>", "<vilib>/*", "<topvi>",
                                                 "<topvi>/*", "<foundvi>", "<foundvi>/*"};
            if (value >= 0 && value < 6) SetPathText(dlg, kTexts[value]);
            break;
        }
        case kPathsItemInsertBefore:
        case kPathsItemInsertAfter:
        case kPathsItemReplace: InsertOrReplace(dlg, item); break;
        case kPathsItemRemove: Remove(dlg); break;
        default: break;
    }
    (void)event;
}

// Must follow PrefsPathsOpen, which sets the ring back to the library folder. The folder is just
// placed in the text item; it joins the search path when the user inserts it.
void PrefsPathsPrepareFolder(Dlg dlg, FPath folder) {
    SetPathText(dlg, TextOf(folder));
    const int32 ring = kPathsRingSearch;
    DlgSetCtrlVal(dlg, kPathsItemRing, kDlgValInt32, &ring);
    gW.kind = kPathKindSearch;
    // With the box off, ShowList shows the working search path and enables the insert buttons.
    const uint8 off = 0;
    DlgSetCtrlVal(dlg, kPathsItemUseDefault, kDlgValBoolean, &off);
    ShowList(dlg);
}

void PrefsPathsApply(void) {
    if (!gW.made) return;
    QBConfigSettings &s = gQBConfigSettings;
    if (!s.viSearchPath) s.viSearchPath = NewPathList();
    if (!s.viSearchPath) return;
    CopyPathList(s.viSearchPath, gW.search);
    HObjList list = s.viSearchPath;
    // Gives the entries the same path type as gW.foundVI and gW.foundVIStar, with which they are
    // compared below.
    for (int32 i = 0; i < (*list)->count; i++) FSetPathType(static_cast<FPath>((*list)->items[i]), kPathAbs);
    // The loader keeps the list in force and finds "<foundvi>" in it.
    SetVISearchPath(reinterpret_cast<const FPath *>((*list)->items), (*list)->count);
    int32 found = -1;
    for (int32 i = 0; i < (*list)->count; i++) {
        FPath p = static_cast<FPath>((*list)->items[i]);
        if (FPathCmp(p, gW.foundVI) == 0 || FPathCmp(p, gW.foundVIStar) == 0) found = i;
    }
    gFoundVIPathIndex = found;
}

void PrefsPathsSave(void) {
    if (!gW.made) return;
    for (int32 kind = 0; kind < kFolderKinds; kind++) {
        FPath now = gW.folder[kind], was = gW.opening[kind], def = DefaultFolder(kind);
        // A folder is written when it differs from its opening copy, or when there was none at
        // opening.
        if (!now || (was && FPathCmp(now, was) == 0)) continue;
        KeyName key(kFolders[kind].key);
        // A value equal to the default is stored by removing its key, so that no copy of the
        // default stays in the preferences.
        if (def && FPathCmp(now, def) == 0)
            CfgRemove(cfgTypePath, key.p);
        else
            CfgWrite(cfgTypePath, key.p, &now);
    }
    if (CmpPathList(gW.search, gW.searchOpening) == 0) return;
    KeyName key(prefkey::kViSearchPath);
    if (gQBConfigDefaults.viSearchPath && CmpPathList(gW.search, gQBConfigDefaults.viSearchPath) == 0)
        CfgRemove(cfgTypePathList, key.p);
    else
        CfgWrite(cfgTypePathList, key.p, &gW.search);
}

// The opening copies are copied, not moved, so they stay in place and a PrefsPathsSave after this
// finds nothing changed.
void PrefsPathsCancel(void) {
    if (!gW.made) return;
    for (int32 kind = 0; kind < kFolderKinds; kind++) CopyPath(&gW.folder[kind], gW.opening[kind]);
    CopyPathList(gW.search, gW.searchOpening);
}

// The search path's kind (4) is outside the folder range and gives null.
FPath PrefsPathsWorkingFolder(int32 kind) { return kind >= 0 && kind < kFolderKinds ? gW.folder[kind] : nullptr; }
HObjList PrefsPathsWorkingSearchPath(void) { return gW.search; }

void PrefsPathsForget(void) {
    for (int32 kind = 0; kind < kFolderKinds; kind++) {
        DisposeWorking(gW.folder[kind]);
        DisposeWorking(gW.opening[kind]);
    }
    DisposePathList(gW.search);
    DisposePathList(gW.searchOpening);
    DisposeWorking(gW.foundVI);
    DisposeWorking(gW.foundVIStar);
    // Resets made too, so the next PrefsPathsOpen builds everything from the settings again.
    gW = Working{};
}
