// The application's menus built at start-up (see shell/appmenus.h).
#include "shell/appmenus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "controls/colormenu.h"
#include "exec/exechooks.h"
#include "exec/virecbits.h"
#include "graphics/image.h"
#include "objects/objmenu.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbfileid.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "shell/appsettings.h"
#include "shell/folders.h"
#include "shell/onlinehelp.h"
#include "shell/rtmenu.h"
#include "vilib/vilib.h"
#include "vilib/vilibrecords.h"
#include "windows/listmenu.h"
#include "windows/listmenugroups.h"
#include "windows/palmenu.h"
#include "windows/whelp.h"

// Builds the numbered application menus at start-up: list menus come from string lists, picture
// menus from paired strings and images, and further items from folders and VI libraries on disk.
// InitAppMenus loads the menus under their ids first, since later steps find them by id and
// tolerate an empty one. TrimAppMenus then removes commands, hangs submenus on the bars and ends
// by filling the folder menus, and the object help menus are registered last. gMadeMenus and
// gItemPaths collect what was made along the way, and DisposeAppMenus gives it all back.
int32 gActiveMenus[128];

namespace {

constexpr uint32 kVIFileType = FourCC("QBIN");
// The longest text of an item made from a file, and of a description file.
constexpr int32 kMaxItemText = 200;

// Command numbers the trimming and wiring name.
enum : int32 {
    kOperateCmdDataLogging = 6,
    kDialogEditCmdFindNext = 14,
    kDialogEditCmdFindPrevious = 15,
    // The Item constants are positions in the menu, counted from 1, while the Cmd constants are
    // command numbers. TrimAppMenus ties them together: item 11 gets command 10 and item 12 gets
    // command 11.
    kDialogEditItemImport = 11,
    kDialogEditItemExport = 12,
    kDialogEditCmdImport = 10,
    kDialogEditCmdExport = 11,
    kDialogFileCmdClose = 3,
    kHelpCmdLock = 2,
    kHelpCmdSimple = 3,
    kHelpCmdOnlineRef = 5,
    kHelpCmdOnlineRefToo = 6,
    kHelpCmdVIHelp = 7,
    kHelpCmdSeparatorA = 8,
    kHelpCmdFilesSeparator = 9,
    kHelpCmdAbout = 10,
};

// The menus made by this file and the paths their items carry, for
// DisposeAppMenus.
std::vector<MenuHandle> gMadeMenus;
// The menu items hold these handles themselves and not the path contents, so a path must live as
// long as the menu whose item carries it.
std::vector<FPath> gItemPaths;

RsrcFileRefnum AppFile() { return RsrcFileRefnum(gEngineHooks.appResFile()); }

// Enters the menu in the table, reserves its id and hands ownership to gMadeMenus. Call it once
// for a finished menu; from then on DisposeAppMenus disposes of it.
void Keep(int32 id, MenuHandle menu) {
    SetMenuByID(id, menu);
    AllocSpecificMenuID(id, kMenuKindKeep);
    gMadeMenus.push_back(menu);
}

// Loads a list menu from the STR# of its id; a missing list leaves the id
// empty. Returns: mgNoErr also then; mgErrMemFull.
MgErr LoadMenu(int32 id, bool bar) {
    // A menu already standing under the id is left as it is and does not enter gMadeMenus, so
    // DisposeAppMenus leaves it to whoever made it.
    if (GetMenuByID(id)) return mgNoErr;
    MenuHandle menu = nullptr;
    const MgErr err = MLoadListMenu(AppFile(), id, id, &menu);
    if (err == mgErrMemFull) return err;
    if (err || !menu) return mgNoErr;
    if (bar) (*menu)->isMenuBar = 1;
    Keep(id, menu);
    return mgNoErr;
}

// An empty list menu titled with one space.
MgErr EmptyMenu(int32 id) {
    // As in LoadMenu, an id that is already filled counts as success.
    if (GetMenuByID(id)) return mgNoErr;
    MenuHandle menu = nullptr;
    if (MgErr err = MCreateLMenu(&menu, reinterpret_cast<const uint8 *>("\x01 "), id)) return err;
    Keep(id, menu);
    return mgNoErr;
}

// Looks each command up again just before deleting, because a deletion shifts the items behind it.
// With commands 1, 2, 3 at items 1, 2, 3, removing command 1 moves command 2 to item 1, and the
// lookup still finds it. A command that is absent gives item 0 and is skipped, so naming one twice
// does no harm.
void RemoveCommands(MenuHandle menu, std::initializer_list<int32> commands) {
    if (!menu) return;
    for (int32 command : commands)
        if (int32 item = MGetCommandItem(menu, command)) MDeleteItem(menu, item);
}
// Both ends of the range are included, and gaps in the numbering are skipped.
void RemoveRange(MenuHandle menu, int32 first, int32 last) {
    if (!menu) return;
    for (int32 command = first; command <= last; command++)
        if (int32 item = MGetCommandItem(menu, command)) MDeleteItem(menu, item);
}

// The first number of each pair is an item position in the bar, not a command number. Positions
// past the end of the bar are skipped, so a shorter string list does not cause an error.
void SetSubMenus(int32 barId, std::initializer_list<std::pair<int32, int32>> items) {
    MenuHandle bar = GetMenuByID(barId);
    if (!bar) return;
    for (auto [item, sub] : items)
        if (item <= MCountItems(bar)) MAppendLSubMenu(bar, item, GetMenuByID(sub));
}

// A preference that is missing or cannot be read counts as false.
bool BoolPreference(const char *key) {
    uint8 name[256];
    CToPStr(key, name);
    int32 value = 0;
    return CfgGetDefault(cfgTypeBool, name, &value) == mgNoErr && value != 0;
}

// Gives the head of count items from first the special tag n and makes them
// one group.
void GroupUnderTag(MenuHandle menu, int32 first, int32 count, int32 n) {
    // A count of zero leaves the menu untouched, so callers need not have added anything. When
    // there is no tag for n, the items are still grouped.
    if (!menu || count < 1) return;
    if (ConstPStr tag = RTMSpecialTag(n)) MChangeLItem(menu, first, nullptr, tag);
    MGroupLItems(menu, first, count, nullptr);
}

std::string Lower(const uint8 *p, int32 n) {
    std::string s(reinterpret_cast<const char *>(p), size_t(n));
    // The cast to an unsigned byte matters: tolower is undefined for negative values, which bytes
    // from 0x80 up would give where char is signed.
    for (char &c : s) c = char(std::tolower(uint8(c)));
    return s;
}

// The suffix must be given in lower case, since only the text is lowered. The length test comes
// first so that the comparison cannot start before the string. For "Foo.VI" and ".vi" the last 3
// of 6 bytes begin at text[4], the dot.
bool EndsWithIgnoringCase(ConstPStr text, const char *suffix) {
    const int32 n = int32(strlen(suffix));
    return text[0] >= n && Lower(text + 1 + text[0] - n, n) == suffix;
}

// ---- Listing folders ----

struct FolderWalk {
    // Chooses the flag put on submenus and whether ".hlp" files are listed besides VIs and
    // libraries.
    bool helpMode;
    // The device and inode of each folder from the first one down to the
    // one being listed.
    std::vector<std::pair<uint64, uint64>> path;
    // Set when no menu id is left. The walk is passed by reference, so the loops of all the
    // enclosing folders stop too; items added before that stay.
    bool outOfIds = false;
};

// Up to kMaxItemText bytes of the description file, its trailing blanks and
// control characters removed; empty when it cannot be read.
void ReadDescription(FPath file, PStr text) {
    // Emptied first, so that each early return below leaves an empty description.
    text[0] = 0;
    File fd = nullptr;
    // Only a regular file: a FIFO named like a description would block.
    if (FMOpenRegular(&fd, file, denyNeither) != mgNoErr) return;
    uint8 buf[kMaxItemText];
    int32 got = 0;
    const MgErr err = FMRead(fd, kMaxItemText, &got, buf);
    FMClose(fd);
    // End of file is not a failure here: a description shorter than the 200 bytes asked for may
    // report it along with its data.
    if ((err && err != mgErrEOF) || got <= 0) return;
    got = std::min<int32>(got, kMaxItemText);
    while (got > 0 && (buf[got - 1] == ' ' || buf[got - 1] < 0x20 || buf[got - 1] == 0x7F)) got--;
    text[0] = uint8(got);
    memcpy(text + 1, buf, size_t(got));
}

// The Pascal string of a loaded 'TITL' resource when it is whole.
bool TitleFromResource(RsrcFileRefnum ref, int32 id, PStr text) {
    UHandle h = nullptr;
    if (RGet(ref, kRsrcKindTITL, id, &h) != mgNoErr || !h || !*h) return false;
    int32 size = 0;
    if (RSize(h, &size) != mgNoErr || size < 1) return false;
    const uint8 *p = *h;
    // The length byte must fit in the resource: with 6 bytes, at most 5 can be text. Nothing is
    // written to text before this test passes, and ListFolder relies on that: it ignores the
    // result and keeps the file name it put there beforehand.
    if (p[0] == 0 || p[0] > size - 1) return false;
    const int32 n = std::min<int32>(p[0], kMaxItemText);
    text[0] = uint8(n);
    memcpy(text + 1, p + 1, size_t(n));
    return true;
}

// Inserts an item named text (already in menu form) carrying path, sorted
// among the count items after insertAfter. Returns: true when inserted.
bool InsertPathItem(MenuHandle menu, ConstPStr text, FPath path, int32 insertAfter, int32 count,
                    int32 *position = nullptr) {
    // The item needs a path of its own, because callers reuse one path variable for entry after
    // entry.
    FPath copy = path;
    if (FPathToPath(&copy) != mgNoErr) return false;
    // The item's data is the handle value in a slot of fixed size, so what is stored is a
    // reference to the copied path.
    const HandleSlot slot(reinterpret_cast<UHandle>(copy));
    if (MInsertSortedLItem(menu, text, nullptr, 0, &slot, int32(sizeof slot), insertAfter, 0, count, 1,
                           position) != 0) {
        // No item refers to the copy and gItemPaths does not hold it yet, so it must be disposed
        // of here.
        FDisposePath(copy);
        return false;
    }
    gItemPaths.push_back(copy);
    return true;
}

// Names starting with an underscore are skipped even without a list. Each entry is compared as a
// plain name first, ignoring case, and then as a pattern, so an entry containing '*' also matches
// a file of exactly that name.
bool SkipName(ConstPStr name, const SkipList *skip) {
    if (name[0] > 0 && name[1] == '_') return true;
    if (!skip) return false;
    const std::string lower = Lower(name + 1, name[0]);
    for (const std::string &entry : *skip) {
        if (Lower(reinterpret_cast<const uint8 *>(entry.data()), int32(entry.size())) == lower) return true;
        uint8 pattern[256];
        // A Pascal string holds at most 255 bytes, so a longer entry is cut for the pattern test.
        pattern[0] = uint8(std::min<size_t>(entry.size(), 255));
        memcpy(pattern + 1, entry.data(), pattern[0]);
        if (MatchSkipPattern(name, pattern)) return true;
    }
    return false;
}

// Declared ahead because ListFolder and AddSubFolder call each other, one level of folders at a
// time.
int32 ListFolder(FPath folder, MenuHandle menu, FolderWalk &walk, int32 insertAfter, const SkipList *skip);

// A subfolder as a submenu item. Returns: 1 when an item was added.
int32 AddSubFolder(FPath sub, ConstPStr text, MenuHandle menu, FolderWalk &walk, int32 insertAfter,
                   int32 count) {
    uint64 device = 0, inode = 0;
    // Device and inode identify the folder itself, so a link is recognised although its path
    // differs from the ancestor's.
    if (FFileIdentity(sub, &device, &inode) != mgNoErr) return 0;
    // A folder already on the path (a link back to an ancestor) would be
    // listed again and again.
    if (std::find(walk.path.begin(), walk.path.end(), std::pair{device, inode}) != walk.path.end()) return 0;
    // The id is taken before the menu is made, since creation needs it. Each failure from here on
    // must release it again.
    const int32 id = AllocMenuID(kMenuKindKeep);
    if (id < 0) {
        walk.outOfIds = true;
        return 0;
    }
    MenuHandle subMenu = nullptr;
    if (MCreateLMenu(&subMenu, reinterpret_cast<const uint8 *>("\x01 "), id) != mgNoErr) {
        ReleaseMenuID(id);
        return 0;
    }
    SetMenuByID(id, subMenu);
    const intptr_t flags = walk.helpMode ? kFolderMenuHelpDocs : kFolderMenuVIs;
    MSetUserInfo(subMenu, &flags, nullptr, nullptr, nullptr);
    // The folder is on the path only while its own contents are listed. Only ancestors are barred,
    // so the same folder may still appear in two separate branches.
    walk.path.emplace_back(device, inode);
    // No skip list is passed down: it applies to the first folder alone, while the underscore rule
    // still holds below.
    const int32 added = ListFolder(sub, subMenu, walk, 0, nullptr);
    walk.path.pop_back();
    int32 position = 0;
    uint8 itemText[256];
    FixFileNameForMenu(text, itemText, 0);
    // A folder that yields no items gets no item of its own.
    if (added > 0 && InsertPathItem(menu, itemText, sub, insertAfter, count, &position)) {
        // The insert position counts from 0 and submenus are attached to items counted from 1,
        // hence the + 1.
        MAppendLSubMenu(menu, position + 1, subMenu);
        // Recorded only once the item exists. The failure path below disposes of the menu itself,
        // and an earlier entry would make DisposeAppMenus dispose of it again.
        gMadeMenus.push_back(subMenu);
        return 1;
    }
    // The table slot is cleared before the menu is disposed of, so the id never leads to a dead
    // menu.
    SetMenuByID(id, nullptr);
    ReleaseMenuID(id);
    MDispose(subMenu);
    return 0;
}

// Lists the folder into menu. Returns: the number of items added.
int32 ListFolder(FPath folder, MenuHandle menu, FolderWalk &walk, int32 insertAfter, const SkipList *skip) {
    // The name list starts as four zero bytes, which is a count of 0. When an allocation or the
    // listing fails, the function falls through to the common clean-up and returns 0.
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
    UHandle types = AZNewHClr(0);
    FPath entry = FEmptyPath(nullptr), descPath = FEmptyPath(nullptr);
    int32 count = 0;
    if (names && types && entry && descPath && FListDir2(folder, names, types, kListRsrcTypes) == mgNoErr) {
        const int32 n = (*names)->cnt;
        for (int32 i = 0; i < n && !walk.outOfIds; i++) {
            uint8 name[256], text[256], desc[256];
            PStrCpy(name, CPStrIndex(names, i));
            const DirEntryInfo info = reinterpret_cast<DirEntryInfo *>(*types)[i];
            if (info.flags & 0x20) continue;  // cannot be examined
            if (SkipName(name, skip)) continue;
            // The description file: the name before its first '.' plus ".txt".
            const uint8 *dot = static_cast<const uint8 *>(memchr(name + 1, '.', name[0]));
            // The first dot counts, not the last: "Foo.v2.vi" has the base "Foo", length 3, and is
            // described by "Foo.txt", length 7. A name without a dot is used whole.
            const int32 baseLen = dot ? int32(dot - (name + 1)) : name[0];
            bool isOwnDesc = false, hasDesc = false;
            text[0] = 0;
            // The description name must fit a Pascal string, so a base longer than 251 bytes is
            // treated as having no description.
            if (baseLen + 4 <= 255) {
                desc[0] = uint8(baseLen + 4);
                memcpy(desc + 1, name + 1, size_t(baseLen));
                memcpy(desc + 1 + baseLen, ".txt", 4);
                // A name that equals its own description name, such as "Foo.txt", is itself a
                // description and is not listed, whether or not a "Foo" stands beside it.
                isOwnDesc = PStrCmp(desc, name) == 0;
                for (int32 k = 0; k < n && !isOwnDesc && !hasDesc; k++)
                    hasDesc = PStrCmp(CPStrIndex(names, k), desc) == 0;
            }
            if (isOwnDesc) continue;
            if (FPathCpy(entry, folder) != mgNoErr || FAppendName(entry, name) != mgNoErr) continue;
            if (hasDesc && FPathCpy(descPath, folder) == mgNoErr && FAppendName(descPath, desc) == mgNoErr)
                ReadDescription(descPath, text);
            // A description takes precedence over the file name and, for a VI, over the title
            // stored in the file, which is then not opened at all.
            const bool described = text[0] > 0;
            if (!described) PStrCpy(text, name);
            uint8 itemText[256];
            if (!(info.flags & kIsFile)) {
                count += AddSubFolder(entry, text, menu, walk, insertAfter, count);
            } else if (info.type == kVILibFileType) {
                // Assigned, not added: MakeArcListMenu takes the running count and returns the new
                // total, whereas AddSubFolder returns only 0 or 1. The count must stay exact,
                // because it bounds the range in which the next item is sorted.
                count = MakeArcListMenu(entry, menu, count, insertAfter);
            } else if (info.type == kVIFileType) {
                if (!described) {
                    RsrcFileRefnum ref = kNoRsrcFile;
                    if (ROpenFile(entry, kRsrcOpenReadOnly, &ref, nullptr, nullptr) == mgNoErr) {
                        TitleFromResource(ref, 0, text);
                        RCloseFile(ref);
                    }
                }
                FixFileNameForMenu(text, itemText, 1);
                if (InsertPathItem(menu, itemText, entry, insertAfter, count)) count++;
            } else if (walk.helpMode && EndsWithIgnoringCase(text, ".hlp")) {
                FixFileNameForMenu(text, itemText, 1);
                if (InsertPathItem(menu, itemText, entry, insertAfter, count)) count++;
            }
        }
    }
    FDisposePath(descPath);
    FDisposePath(entry);
    if (types) AZDisposeHandle(types);
    if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
    return count;
}

int32 FillFolderMenu(FPath folder, MenuHandle menu, bool helpMode, int32 insertAfter, const SkipList *skip) {
    if (!folder || !menu) return 0;
    FolderWalk walk{helpMode, {}, false};
    uint64 device = 0, inode = 0;
    if (FFileIdentity(folder, &device, &inode) != mgNoErr) return 0;
    // The starting folder goes on the path as well, so a link deeper down that leads back to it is
    // refused like any other ancestor.
    walk.path.emplace_back(device, inode);
    return ListFolder(folder, menu, walk, insertAfter, skip);
}

SkipList HelpSkipList() {
    SkipList list;
    uint8 text[256];
    // Reads strings from index 1 until the first failure, which marks the end of the list. A
    // missing list simply gives no entries.
    for (int32 i = 1; RGetIndString(AppFile(), text, kHelpSkipListID, i) == mgNoErr; i++)
        list.emplace_back(reinterpret_cast<const char *>(text + 1), text[0]);
    return list;
}

// The File menu's wizards, the Project menu's VIs and the Help menu's
// documents.
void FillFolderMenus() {
    MenuHandle bar = GetMenuByID(kAppBarPanel);
    MenuHandle file = GetMenuByID(kAppMenuFirst), project = GetMenuByID(kAppMenuProject);
    MenuHandle help = GetMenuByID(18);
    // Finds the bar item by the submenu it carries, not by its position, so it works wherever the
    // menu stands and does nothing when it is already gone. The loop ends at the first deletion,
    // since later positions have then shifted.
    auto removeProject = [&] {
        if (!bar || !project) return;
        for (int32 item = 1; item <= MCountItems(bar); item++) {
            MenuItemInfo info{};
            MGetItemInfo(bar, item, &info);
            if (info.subMenu == project) {
                MDeleteItem(bar, item);
                return;
            }
        }
    };
    // With this preference set no folder is read: wizards are left out, the Project menu goes, and
    // so does the Help separator, which would have nothing after it.
    if (BoolPreference("ignoreHelpAndProjDirs")) {
        removeProject();
        RemoveCommands(help, {kHelpCmdFilesSeparator});
        return;
    }
    FPath helpDir = FEmptyPath(nullptr), dir = FEmptyPath(nullptr);
    if (!helpDir || !dir) {
        FDisposePath(helpDir);
        FDisposePath(dir);
        return;
    }
    // Wizards and help documents both depend on this folder; the project folder is looked up
    // separately and is still listed when this one is missing.
    const bool haveHelpDir = FHelpDir(helpDir) == mgNoErr && FIsAPath(helpDir) && !FIsEmptyPath(helpDir);
    // Wizards: the folder "wizard" beside the help folder.
    if (file && haveHelpDir && FDirName(helpDir, dir) == mgNoErr &&
        FAppendName(dir, reinterpret_cast<const uint8 *>("\x06wizard")) == mgNoErr) {
        // Counts items of the File menu as already trimmed, so the removals must come first. With
        // 4 wizards added, the group is items 3 to 6.
        constexpr int32 kAfter = 2;
        if (int32 added = FillFolderMenu(dir, file, false, kAfter, nullptr))
            GroupUnderTag(file, kAfter + 1, added, kRTMTagWizards);
    }
    // Project: the project folder's VIs, or no Project menu.
    int32 projectAdded = 0;
    if (project) {
        intptr_t flags = kFolderMenuVIs;
        MSetUserInfo(project, &flags, nullptr, nullptr, nullptr);
        if (FProjectDir(dir) == mgNoErr && FIsAPath(dir) && !FIsEmptyPath(dir))
            projectAdded = FillFolderMenu(dir, project, false, 0, nullptr);
        if (projectAdded) GroupUnderTag(project, 1, projectAdded, kRTMTagUserProjectVIs);
    }
    // Covers a missing project folder as well as an empty one.
    if (!projectAdded) removeProject();
    // Help documents after the separator that closes the Help menu's list.
    if (help) {
        intptr_t flags = kFolderMenuHelpDocs;
        MSetUserInfo(help, &flags, nullptr, nullptr, nullptr);
        // Looked up by command because the trimming has moved the items; 0 means that there is no
        // separator, and then no documents are listed.
        const int32 separator = MGetCommandItem(help, kHelpCmdFilesSeparator);
        int32 added = 0;
        if (separator && haveHelpDir) {
            const SkipList skip = HelpSkipList();
            added = FillFolderMenu(helpDir, help, true, separator, &skip);
        }
        // The separator heads the group, hence the added + 1: a separator at item 6 with 3
        // documents makes a group of 4, items 6 to 9. Without documents the separator is deleted
        // so that it does not end the menu.
        if (added)
            GroupUnderTag(help, separator, added + 1, kRTMTagHelpFiles);
        else if (separator)
            MDeleteItem(help, separator);
    }
    FDisposePath(dir);
    FDisposePath(helpDir);
}

// A picture menu whose entry i, from 0, takes its text and its image from resource id base + i.
// Point Style thus uses ids 5600 to 5619, laid out in 4 columns and so 5 rows.
struct PictMenuRow {
    int32 id;
    const char *title;
    int32 base, count, columns;
};
constexpr PictMenuRow kPictMenus[] = {
    {47, "Point Style", 5600, 20, 4},     {43, "Graph Type", 3512, 3, 3},
    {79, "Hair Style", 5640, 9, 3},       {91, "Zoom Menu", 5660, 6, 3},
    {94, "Common Plot Styles", 5770, 6, 3}, {95, "Bar Plot Styles", 5790, 9, 3},
    {58, "Interpolation", 5800, 4, 2},
};

}  // namespace

// ---- Building ----

extern "C" MgErr InitAppMenus(void) {
    if (MgErr err = InitMenuTables()) return err;
    MgErr err = mgNoErr;
    // Keeps the first error only. Building goes on after a failure, so the caller may get an error
    // and still have most menus in place.
    auto keep = [&err](MgErr e) {
        if (e && !err) err = e;
    };
    for (int32 id = kAppBarFirst; id <= kAppBarLast; id++) keep(LoadMenu(id, true));
    for (int32 id = kAppMenuFirst; id <= kAppMenuLast; id++) keep(LoadMenu(id, false));
    // These ids are reserved before TrimAppMenus runs, because listing folders allocates ids for
    // submenus and must not be given one that a fixed menu uses.
    for (int32 id = 25; id <= 32; id++) AllocSpecificMenuID(id, kMenuKindKeep);
    for (int32 id = 40; id <= 122; id++) AllocSpecificMenuID(id, kMenuKindUnique);
    keep(LoadMenu(kAppMenuDataLogging, false));
    if (MenuHandle operate = GetMenuByID(kAppMenuOperate))
        if (int32 item = MGetCommandItem(operate, kOperateCmdDataLogging))
            MAppendLSubMenu(operate, item, GetMenuByID(kAppMenuDataLogging));
    // The radix menu and the object help menus (the colour menu is made by
    // start-up before).
    for (int32 id : {57, 71, 77, 80}) keep(LoadMenu(id, false));
    for (const PictMenuRow &row : kPictMenus) {
        uint8 title[256];
        CToPStr(row.title, title);
        // A menu already present is kept. The builder returns only null on failure, so whatever
        // the cause it is reported as memory full.
        if (!GetMenuByID(row.id) && !BuildRsrcPictMenu(title, row.id, row.base, row.count, row.columns))
            keep(mgErrMemFull);
    }
    for (int32 id : {82, 72, 64, 117, 118, 119}) keep(EmptyMenu(id));
    gActiveMenus[64] = 3;
    // The line menus 48 and 93 are made by start-up before.
    for (int32 id : {121, 98, 70, 75, 76, 59}) keep(LoadMenu(id, false));
    // Items 1, 2 and 3 open menus 76, 75 and 59 in that order, which the loop just above has
    // loaded. A shorter menu gets only as many as it has items.
    if (MenuHandle scale = GetMenuByID(70)) {
        const int32 subs[] = {76, 75, 59};
        for (int32 i = 0; i < 3 && i < MCountItems(scale); i++) MAppendLSubMenu(scale, i + 1, GetMenuByID(subs[i]));
    }
    if (FPath viLib = FEmptyPath(nullptr)) {
        FVILibDir(viLib);
        FDisposePath(viLib);
    }
    TrimAppMenus();
    // Emptied before registering, so that building the menus again does not record the same pairs
    // twice.
    ClearObjMenuList();
    RegisterObjMenus();
    return err;
}

extern "C" void DisposeAppMenus(void) {
    // The object-menu list records the help menus' submenus.
    ClearObjMenuList();
    for (MenuHandle menu : gMadeMenus) {
        const int32 id = MGetMenuID(menu);
        // The slot is cleared only while it still holds this menu; another menu may have been put
        // under the id since. The id must be read before the menu is disposed of.
        if (GetMenuByID(id) == menu) SetMenuByID(id, nullptr);
        if (id > kMenuSentinelID) ReleaseMenuID(id);
        MDispose(menu);
    }
    gMadeMenus.clear();
    // Paths go after the menus, whose items still refer to them until then.
    for (FPath p : gItemPaths) FDisposePath(p);
    gItemPaths.clear();
    std::fill(std::begin(gActiveMenus), std::end(gActiveMenus), 0);
}

// Removes by command number, which deletions do not change, and only afterwards works by position.
// The simplePopups setting takes away further commands. The folder menus are filled last, because
// they insert at positions in the trimmed menus.
extern "C" void TrimAppMenus(void) {
    const bool simple = gQBConfigSettings.simplePopups != 0;
    MenuHandle file = GetMenuByID(10), edit = GetMenuByID(11), operate = GetMenuByID(12);
    MenuHandle windows = GetMenuByID(13), project = GetMenuByID(21), help = GetMenuByID(18);
    RemoveCommands(file, {1, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 18, 19, 20, 22, 23, 25, 26, 27, 28, 29});
    if (simple) RemoveCommands(file, {21});
    RemoveCommands(edit, {1, 2, 3, 9, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24});
    if (simple) RemoveCommands(edit, {19});
    RemoveCommands(operate, {2, 7, 9, 11, 12});
    if (simple) RemoveCommands(operate, {3, 4, 5, 6, 8, 10});
    RemoveRange(project, 1, 22);
    RemoveCommands(windows, {1, 3, 4, 5, 6, 8, 9, 10, 11, 12});
    if (simple) RemoveCommands(windows, {2, 14});
    if (help) {
        // The online reference stays only when its file is found, the system supports online help
        // and simple popups are off. Then command 5 remains and 6 goes; otherwise both go, along
        // with separator 8.
        if (HelpFilePath(kHelpFileReference) && OSSupportOnLineHelp() && !simple) {
            RemoveCommands(help, {kHelpCmdOnlineRefToo});
        } else {
            RemoveCommands(help, {kHelpCmdOnlineRef, kHelpCmdOnlineRefToo, kHelpCmdSeparatorA});
            if (simple) RemoveCommands(help, {kHelpCmdSimple, kHelpCmdVIHelp});
        }
        RemoveCommands(help, {kHelpCmdLock, kHelpCmdSimple});
        uint8 about[256];
        // The stored text replaces the item's label; when it cannot be read, the existing label
        // stays.
        if (int32 item = MGetCommandItem(help, kHelpCmdAbout);
            item && RGetIndString(AppFile(), about, kAboutTextID, 1) == mgNoErr)
            MChangeLItem(help, item, about, nullptr);
    }
    SetSubMenus(kAppBarDialog, {{1, kAppMenuDialogFile}, {2, kAppMenuDialogEdit}, {3, 18}});
    SetSubMenus(kAppBarVIDialog, {{1, kAppMenuDialogFile}, {2, kAppMenuDialogEdit}, {3, 12}, {4, 18}});
    if (MenuHandle dialogFile = GetMenuByID(kAppMenuDialogFile); dialogFile && MCountItems(dialogFile) >= 1)
        MSetItemCommand(dialogFile, 1, kDialogFileCmdClose);
    if (MenuHandle dialogEdit = GetMenuByID(kAppMenuDialogEdit)) {
        RemoveCommands(dialogEdit, {kDialogEditCmdFindNext, kDialogEditCmdFindPrevious});
        // Both items must exist before either gets its new command number. Positions are read
        // after the two Find commands have been removed.
        if (MCountItems(dialogEdit) >= kDialogEditItemExport) {
            MSetItemCommand(dialogEdit, kDialogEditItemImport, kDialogEditCmdImport);
            MSetItemCommand(dialogEdit, kDialogEditItemExport, kDialogEditCmdExport);
        }
        CleanUpMenu(dialogEdit, 0);
    }
    // Must come before FillFolderMenus, which recognises the Project item by the submenu attached
    // here. If that item, the fourth, is then deleted, the Windows and Help items move up to 4 and
    // 5.
    SetSubMenus(kAppBarPanel, {{1, 10}, {2, 11}, {3, 12}, {4, 21}, {5, 13}, {6, 18}});
    FillFolderMenus();
}

// Records which submenu belongs to which item of the plot and cursor help menus. Each pair needs
// both menus and an item at that position, so it must run after loading, and a missing menu costs
// only its own entry.
extern "C" void RegisterObjMenus(void) {
    MenuHandle plotHelp = GetMenuByID(71), cursorHelp = GetMenuByID(80);
    const std::pair<int32, int32> plot[] = {{94, 1}, {47, 2}, {48, 3}, {93, 4}, {95, 5}, {58, 7}, {65, 8}};
    if (plotHelp)
        for (auto [id, item] : plot)
            if (MenuHandle sub = GetMenuByID(id); sub && item <= MCountItems(plotHelp))
                AddObjHMenu(2, sub, plotHelp, item);
    if (!cursorHelp) return;
    if (MenuHandle hair = GetMenuByID(79); hair && MCountItems(cursorHelp) >= 1) AddObjHMenu(2, hair, cursorHelp, 1);
    if (MenuHandle point = GetMenuByID(47); point && MCountItems(cursorHelp) >= 2)
        AddBrowserHMenu(2, point, cursorHelp, 2);
    if (MenuHandle colour = GetMenuByID(kColorMenuID); colour && MCountItems(cursorHelp) >= 3)
        AddBrowserHMenu(2, colour, cursorHelp, 3);
}

extern "C" MenuHandle BuildRsrcPictMenu(ConstPStr title, int32 id, int32 base, int32 count, int32 columns) {
    MenuHandle menu = nullptr;
    if (MCreatePMenu(&menu, title, id, columns) != mgNoErr || !menu) return nullptr;
    const RsrcFileRefnum file = AppFile();
    for (int32 i = 0; i < count; i++) {
        uint8 name[256] = {0};
        // A missing name or image leaves that part empty but the entry is still added, so later
        // entries keep their places. With base 3512, entry i = 2 is resource 3514 and gets the
        // number 3 in any case.
        if (RGetIndString(file, name, base + i, 1) != mgNoErr) name[0] = 0;
        ImageID image = 0;
        if (IGet(file, kImageFamily, base + i, &image, 1) != mgNoErr) image = 0;
        if (MAppendPItem(menu, name, image, nullptr, nullptr, 0, nullptr, 0, i + 1) != mgNoErr) {
            // The menu is not yet in the table or in gMadeMenus, so disposing of it here leaves no
            // reference behind.
            MDispose(menu);
            return nullptr;
        }
    }
    Keep(id, menu);
    return menu;
}

// Lists a library's VIs as if the library were a folder. The count passed in is that of the items
// already sorted in the menu, and the return value includes it, so a library that cannot be opened
// returns it unchanged.
extern "C" int32 MakeArcListMenu(FPath library, MenuHandle menu, int32 count, int32 insertAfter) {
    RsrcFileRefnum ref = kNoRsrcFile;
    MgErr err = OpenArchive(library, &ref, kRsrcOpenReadOnly, nullptr, nullptr);
    if (err) {
        DBPrintf("err from MakeArcListMenu is %ld", long(err));
        return count;
    }
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHClr(4));
    UHandle triples = AZNewHClr(0);
    FPath member = FEmptyPath(nullptr);
    if (!names || !triples || !member)
        err = mgErrMemFull;
    else
        err = ArcRefNumDirList(ref, names, triples, kVILibSortTopLevelFirst, nullptr);
    if (!err) {
        const int32 n = (*names)->cnt;
        for (int32 i = 0; i < n; i++) {
            // Each name has three int32 values: the first holds the flags and the third the id of
            // the member's title resource. For i = 2 they start at index 6.
            const int32 *t = reinterpret_cast<const int32 *>(*triples) + 3 * i;
            if (!(t[0] & kVILibTopLevel)) continue;
            uint8 name[256], text[256], itemText[256];
            PStrCpy(name, CPStrIndex(names, i));
            // The item's path is the library's path with the member's name appended.
            if (FPathCpy(member, library) != mgNoErr || FAppendName(member, name) != mgNoErr) continue;
            if (!TitleFromResource(ref, t[2], text)) PStrCpy(text, name);
            FixFileNameForMenu(text, itemText, 1);
            if (InsertPathItem(menu, itemText, member, insertAfter, count)) count++;
        }
    } else {
        DBPrintf("err from MakeArcListMenu is %ld", long(err));
    }
    FDisposePath(member);
    if (triples) AZDisposeHandle(triples);
    if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
    CloseArchive(ref);
    return count;
}

// Walks name and pattern together, ignoring case; '?' takes one character and '*' runs up to the
// first character equal to the one after it. With "read*.txt" and "README.TXT", "READ" matches,
// '*' takes "ME" and stops at the dot, and ".TXT" uses up both strings.
extern "C" bool MatchSkipPattern(ConstPStr name, ConstPStr pattern) {
    const int32 n = name[0], m = pattern[0];
    int32 i = 0, j = 0;
    auto same = [](uint8 a, uint8 b) { return std::tolower(a) == std::tolower(b); };
    while (j < m) {
        const uint8 p = pattern[1 + j];
        if (p == '*') {
            j++;
            if (j == m) return true;  // a final '*' takes the rest
            while (i < n && !same(name[1 + i], pattern[1 + j])) i++;
            continue;
        }
        if (i >= n) return false;
        if (p != '?' && !same(name[1 + i], p)) return false;
        i++;
        j++;
    }
    // The pattern is used up, so the name must be too: left-over characters mean no match, and an
    // empty pattern matches only an empty name.
    return i == n;
}

// Puts the name in the menu form InsertPathItem expects, with two leading underscores. With dots
// set, a ".vi" or ".hlp" ending is replaced by "...": "Sum.vi" shrinks from 6 to 3, grows back to
// 6 and comes out as "__Sum...", length 8. The longest result is 200 + 3 + 2 = 205 bytes, which
// fits a Pascal string.
extern "C" void FixFileNameForMenu(ConstPStr name, PStr out, int32 dots) {
    int32 n = std::min<int32>(name[0], kMaxItemText);
    uint8 text[256];
    memcpy(text, name + 1, size_t(n));
    if (dots) {
        uint8 p[256];
        p[0] = uint8(n);
        memcpy(p + 1, text, size_t(n));
        if (EndsWithIgnoringCase(p, ".vi"))
            n -= 3;
        else if (EndsWithIgnoringCase(p, ".hlp"))
            n -= 4;
        memcpy(text + n, "...", 3);
        n += 3;
    }
    out[0] = uint8(n + 2);
    out[1] = out[2] = '_';
    memcpy(out + 3, text, size_t(n));
}

// False covers a folder that cannot be read as well as one with nothing to list.
bool BuildFolderMenu(FPath folder, MenuHandle menu, bool helpMode, int32 insertAfter, const SkipList *skip) {
    return FillFolderMenu(folder, menu, helpMode, insertAfter, skip) > 0;
}

// Null is returned for an unknown number and also for a bar whose string list was missing at
// start-up, so callers must test for it.
extern "C" MenuHandle DefaultMenuBar(int32 which) {
    switch (which) {
        case 0: return GetMenuByID(kAppBarDialog);
        case 1: return GetMenuByID(kAppBarVIDialog);
        case 2: return GetMenuByID(kAppBarPanel);
        default: return nullptr;
    }
}
