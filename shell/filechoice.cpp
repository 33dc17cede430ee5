// What the file dialog checks before it hands a path back (an existing or a
// missing file, folder or VI library against what the caller asked for) and
// its New... button with the small name dialog of 'DLG2' 1800, which makes
// folders and empty VI libraries.
#include <algorithm>
#include <cstring>
#include <string>

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "objects/textentry.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbstring.h"
#include "shell/dialogitems.h"
#include "shell/errtext.h"
#include "shell/filedialog_internal.h"
#include "shell/filenames.h"
#include "vilib/vilib.h"
#include "vilib/vilibrecords.h"
#include "vilib/vilibwrite.h"
#include "windows/eventq.h"
#include "windows/keys.h"

namespace {

// Decides whether a path may leave the file dialog and runs the New... command. FDNewItem opens
// FDNameDialog, whose modal loop sends events to CallbackProc; a press of a create button reaches
// NamePressed, which has the name checked and then confirmed by FDConfirm. Only an accepted name
// is written back and ends the loop with mgNoErr, after which FDNewItem creates the item and shows
// the list again. The NameDialog record, reached through the dialog's refcon, carries the state
// between these steps.
constexpr char kDBSource[] = "filechoice.cpp";

// The items of the name dialog.
enum : int32 {
    kNameItemField = 1,
    kNameItemFolder = 2,
    kNameItemLibrary = 3,
    kNameItemCancel = 4,
    kNameItemPrompt = 5,
};

// The name dialog's state, owned by FDNameDialog.
struct NameDialog {
    // Holds the proposed name on entry and the accepted one on success; a cancel empties it. It
    // must have room for 256 bytes, as up to 255 characters are copied in.
    PStr name;
    int32 *isFolder;
    // Borrowed from the caller; NamePressed appends the name to a copy.
    FPath folder;
    int32 flags;
};

// The caller owns the result, here by putting it in an OwnedPath. Null stands both for a null path
// and for a failed copy.
FPath CopyPath(FPath p) {
    if (!p) return nullptr;
    FPath q = p;
    return FPathToPath(&q) == mgNoErr ? q : nullptr;
}

int32 KindWord(int32 kind) {
    switch (kind & ~kFDKindDot) {
        case kFDKindFolder: return kFDStrWordFolder;
        case kFDKindLib: return kFDStrWordLib;
        default: return kFDStrWordFile;
    }
}

// "%p is an existing %p." with the path, shortened to fit, and the kind's
// word, in a one-button alert.
void ExistingKindAlert(FPath path, int32 kind) {
    uint8 format[256], word[256], text[256] = {0};
    if (!FDGetString(kFDStrExistingKind, format) || !FDGetString(KindWord(kind), word)) return;
    // The two "%p" take 4 characters of the format and vanish, so the path may use 255 + 4 less
    // the format and the word. A format of 21 and a word of 6 leave 232: 17 + 6 + 232 = 255.
    PathToSizedString(path, std::max(1, 259 - format[0] - word[0]), text);
    std::string f(reinterpret_cast<const char *>(format + 1), format[0]), out;
    const std::string args[2] = {std::string(reinterpret_cast<const char *>(text + 1), text[0]),
                                 std::string(reinterpret_cast<const char *>(word + 1), word[0])};
    int32 next = 0;
    for (size_t i = 0; i < f.size(); i++) {
        // The arguments are taken in order, path first and then word; a third "%p" would be copied
        // as it stands.
        if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 'p' && next < 2) {
            out += args[next++];
            i++;
        } else {
            out += f[i];
        }
    }
    uint8 message[256];
    message[0] = uint8(std::min<size_t>(out.size(), 255));
    memcpy(message + 1, out.data(), message[0]);
    OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

// The kind of what exists at path (FGetInfo succeeded with info).
int32 ExistingKind(FPath path, const FileInfo &info) {
    // The folder test comes first, because FDIsVILibrary only has to tell a library from a plain
    // file.
    if (info.folder) return kFDKindFolder;
    return FDIsVILibrary(path) ? kFDKindLib : kFDKindFile;
}

// Whether the name carries the VI-library extension, in any case, as the
// listing recognises it ("Tools.VPK" is a library already).
bool EndsWithLibExtension(ConstPStr name) { return PStrHasRezExt(name) == kVILibFileType; }

// A press of Directory or VI Library in the name dialog: the name checked
// and confirmed; the dialog ends when both accept it.
void NamePressed(Dlg dlg, NameDialog *nd, int32 item) {
    *nd->isFolder = item == kNameItemFolder;
    uint8 name[256] = {0};
    DlgGetCtrlVal(dlg, kNameItemField, kDlgValPStr, name);
    // The extension goes on before the checks, so that the name tested and confirmed is the one
    // that will be created.
    if (item == kNameItemLibrary && !EndsWithLibExtension(name)) PStrAppendRezExt(name, kVILibFileType);
    // Each return from here on leaves the dialog open for another try, with the caller's name
    // untouched.
    if (FDCheckName(name, nd->folder, 0xB0, nullptr)) return;
    OwnedPath full(CopyPath(nd->folder));
    if (!full.p || FAppendName(full.p, name) != mgNoErr) return;
    if (FDConfirm(full.p, 0xB0, FDIsInLibrary(full.p)) != 0) return;
    PStrCpy(nd->name, name);
    DlgQuit(dlg, mgNoErr);
}

void NameDialogPress(Dlg dlg, NameDialog *nd, int32 item) {
    switch (item) {
        case kNameItemFolder:
        case kNameItemLibrary: NamePressed(dlg, nd, item); break;
        case kNameItemCancel:
            nd->name[0] = 0;
            DlgQuit(dlg, kFileDialogCancelled);
            break;
        // Other items, such as the name field, do not end the dialog.
        default: DBPrintf("Hit item %ld in CallbackProc", long(item)); break;
    }
}

}  // namespace

// Tests the container, not the path itself: the answer is 1 when the parent exists and is not a
// folder. A path without components, a missing parent or a failed copy gives 0.
extern "C" int32 FDIsInLibrary(FPath path) {
    if (FDepth(path) <= 0) return 0;
    OwnedPath folder(CopyPath(path));
    if (!folder.p || FDirName(folder.p, folder.p) != mgNoErr) return 0;
    FileInfo info;
    if (FGetInfo(folder.p, &info) != mgNoErr) return 0;
    return info.folder ? 0 : 1;
}

// Returns 0 when the path may be used and 2 when it was refused or the user declined, after an
// alert. First the kind of an existing item is held against the flags, then its existence against
// kFDMustBeNew and kFDMustExist.
extern "C" int32 FDConfirm(FPath path, int32 flags, int32 inLibrary) {
    FileInfo info;
    bool exists;
    int32 kind = kFDKindFile;
    bool member = false;
    // With inLibrary set FGetInfo is not called and info stays unfilled; only the other branch may
    // read it.
    if (inLibrary || FGetInfo(path, &info) != mgNoErr) {
        exists = false;
        if (inLibrary) {
            member = true;
            OwnedPath library(CopyPath(path));
            uint8 name[256] = {0};
            uint32 found = 0;
            // The order matters: the name and the library's path must both be had before the
            // lookup. A failure at any step counts as a missing member.
            exists = library.p && FNamePtr(path, name) == mgNoErr && FDirName(library.p, library.p) == mgNoErr &&
                     FileInArchive(library.p, name, &found) == mgNoErr;
        }
    } else {
        exists = true;
        kind = ExistingKind(path, info);
        // A VI library also passes where plain files are allowed; it is refused only when both
        // flags are clear.
        const bool refused = (kind == kFDKindFolder && !(flags & kFDFolders)) ||
                             (kind == kFDKindLib && !(flags & kFDLibs) && !(flags & kFDFiles)) ||
                             (kind == kFDKindFile && !(flags & kFDFiles));
        if (refused) {
            ExistingKindAlert(path, kind);
            return 2;
        }
    }
    if (!(flags & (kFDMustBeNew | kFDMustExist))) return 0;
    if (exists && (flags & kFDMustBeNew)) {
        // Files and library members may be replaced once the user agrees. An existing folder or
        // library is refused outright, even if its kind passed the test above.
        if (member || kind == kFDKindFile) {
            static const uint8 kOK[3] = {2, 'O', 'K'};
            static const uint8 kCancel[7] = {6, 'C', 'a', 'n', 'c', 'e', 'l'};
            return PathAlert(kFDStringsID, kFDStrReplace, path, 0, kOK, kCancel, 1) ? 0 : 2;
        }
        FDPathAlert(kFDStrExists, path);
        return 2;
    }
    if (!exists && (flags & kFDMustExist)) {
        FDPathAlert(kFDStrMissing, path);
        return 2;
    }
    return 0;
}

extern "C" void FDComplainKind(FPath path, int32 kind, int32 flags) {
    kind &= ~kFDKindDot;
    if (FDChoosable(kind, flags)) return;
    // Folders and libraries are passed over without an alert when files can be chosen.
    if ((kind == kFDKindFolder || kind == kFDKindLib) && (flags & kFDFiles)) return;
    ExistingKindAlert(path, kind);
}

// Returns 1 for an event it has dealt with and 0 for the rest.
extern "C" int32 CallbackProc(WEvent *event, Dlg dlg, intptr_t refcon) {
    NameDialog *nd = reinterpret_cast<NameDialog *>(refcon);
    if (!nd) return 0;
    const int32 what = int32(event->what);
    if ((what == weKey || what == weKeyRepeat) && WEventVKey(*event) == vkEnter) {
        // Must come before the press, because NamePressed reads the name from the field.
        EnterText(dlg);
        const int32 focus = DlgGetKbdFocus(dlg);
        // Enter presses the button that has the focus. From elsewhere it makes a folder if folders
        // are allowed, else a library.
        if (focus == kNameItemFolder || focus == kNameItemLibrary || focus == kNameItemCancel)
            NameDialogPress(dlg, nd, focus);
        else
            NameDialogPress(dlg, nd, (nd->flags & kFDNewFolders) ? kNameItemFolder : kNameItemLibrary);
        return 1;
    }
    if (what == kDlgEvCancel) {
        NameDialogPress(dlg, nd, kNameItemCancel);
        return 1;
    }
    if (what == kDlgEvDoit && (event->global & kDlgReplyValueChanged)) {
        NameDialogPress(dlg, nd, int32(event->where));
        return 1;
    }
    return 0;
}

extern "C" int32 FDNameDialog(int32 v, int32 h, ConstPStr prompt, PStr name, int32 *isFolder, FPath folder,
                              int32 flags) {
    // Lives on this stack frame while the dialog holds its address, so the dialog must be unloaded
    // before returning.
    NameDialog nd{name, isFolder, folder, flags};
    Dlg dlg = DlgLoad(gEngineHooks.appResFile(), kNameDialogID, 0, kDlgWindowStyle, CallbackProc,
                      reinterpret_cast<intptr_t>(&nd));
    if (!dlg) {
        DBAssert(kDBSource, __LINE__, "the name dialog's resource cannot be loaded");
        return kFileDialogCancelled;
    }
    if (!(flags & kFDNewFolders)) DlgHideControl(dlg, kNameItemFolder);
    if (!(flags & kFDNewLibs)) DlgHideControl(dlg, kNameItemLibrary);
    DlgSetCtrlVal(dlg, kNameItemPrompt, kDlgValPStr, prompt);
    DlgSetCtrlVal(dlg, kNameItemField, kDlgValPStr, name);
    DlgSetKbdFocus(dlg, kNameItemField, 0, 0x7FFF);
    // kDlgCentre is a marker, not a coordinate, and is passed on unchanged; a real position of 100
    // becomes 150.
    DlgMove(dlg, h == kDlgCentre ? h : h + 50, v == kDlgCentre ? v : v + 50);
    DlgSetHotKey(dlg, kNameItemFolder, 0);
    const int32 result = DlgBoxLoop(dlg);
    DlgUnload(dlg);
    return result == mgNoErr ? mgNoErr : kFileDialogCancelled;
}

void FDNewItem(FDState *st) {
    FileInfo info;
    if (FGetInfo(st->path, &info) != mgNoErr) {
        FDPathAlert(kFDStrAccessError, st->path);
        FDClimbToContainer(st->path, st->flags);
        return;
    }
    // New items need a real folder to go into: the top level and a VI library are turned down.
    if (FDepth(st->path) == 0 || !info.folder) {
        FDPathAlert(kFDStrCannotCreate, st->path);
        return;
    }
    const int32 both = kFDNewFolders | kFDNewLibs;
    int32 promptItem = 0;
    if ((st->flags & both) == both)
        promptItem = kFDStrNewBothPrompt;
    else if (st->flags & kFDNewFolders)
        promptItem = kFDStrNewFolderPrompt;
    else if (st->flags & kFDNewLibs)
        promptItem = kFDStrNewLibPrompt;
    else
        DBAssert(kDBSource, __LINE__, "New... without folders or VI libraries to make");
    uint8 prompt[256], name[256];
    // promptItem stays 0 when neither kind may be made, and then no dialog opens.
    if (promptItem && FDGetString(promptItem, prompt) && FDGetString(kFDStrUntitled, name)) {
        int32 isFolder = 0;
        if (FDNameDialog(st->v, st->h, prompt, name, &isFolder, st->path, st->flags) == mgNoErr) {
            // The name is appended to a copy, so a failed creation leaves the listed folder as it
            // was.
            OwnedPath made(CopyPath(st->path));
            MgErr err = made.p ? FAppendName(made.p, name) : mgErrMemFull;
            if (!err) err = isFolder ? FNewDir(made.p, FGetDefPerm(0777)) : ArchiveCreate(made.p, name, 0);
            if (err) {
                FDPathAlert(kFDStrCannotCreate, st->path);
            } else {
                // Copied before st->path can change below, since SetDir is given the former path.
                OwnedPath old(CopyPath(st->path));
                if (isFolder) {
                    // A new folder becomes the current one.
                    FPathCpy(st->path, made.p);
                } else {
                    // The new library is selected in its folder's list.
                    FDSetName(st, name);
                }
                FDClimbToContainer(st->path, st->flags);
                SetDir(st, -1, 0, old.p);
            }
        }
    }
    // Also reached after a cancel or a failed creation. The list gets the focus when an existing
    // item must be chosen, otherwise the name field does.
    if (st->flags & kFDMustExist)
        DlgSetKbdFocus(st->dlg, kFDItemList, 0, 0);
    else
        DlgSetKbdFocus(st->dlg, kFDItemName, 0, 0x7FFF);
}
