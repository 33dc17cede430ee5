// Finding the files of VIs, custom controls and code resources: the search
// order of FindVIFile, opening a name in a folder or a VI library, tree
// walks, letter-case repair, the user's choice of a file and the code files
// of external panel-object classes. Used by the loader and the code loaders.
#include "loader/vifind.h"

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "loader/searchpath.h"
#include "vilib/vilib.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbprintf.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"

#include <cstddef>
#include <cstring>
#include <utility>

static const char kDBSource[] = "vifind";

UHandle gFoundVIPathList = nullptr;
int32 gFoundVIPathIndex = -1;
bool gFoundVIStar = false;
FPath gTopLevelVIPath = nullptr;

namespace {

constexpr uint32 kMenuFileType = FourCC("LMNU");
// The file dialog's flags for choosing one existing file.
constexpr int32 kChooseFileFlags = 329;
// How long the progress dialog may take to decide after the user gave up.
constexpr uint32 kDecisionWaitMs = 2000;
// The progress procedure's answer "no decision yet".
constexpr int32 kNoDecisionYet = 1;

const uint8 kStar[] = "\001*";

// A folder listing (names and DirEntryInfo records) owned for one scope.
struct Listing {
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    UHandle types = AZNewHandle(int32(sizeof(DirEntryInfo)));
    ~Listing() {
        if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
        if (types) AZDisposeHandle(types);
    }
    Listing() = default;
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;

    // Lists folder with the resource types of its files. False when the
    // folder cannot be listed or memory fails.
    bool Read(FPath folder) {
        if (!names || !types) return false;
        if (FListDir2(folder, names, types, kListRsrcTypes) != mgNoErr) return false;
        return AZGetHandleSize(types) >= int32(sizeof(DirEntryInfo)) * Count();
    }
    int32 Count() const { return (*names)->cnt; }
    DirEntryInfo Info(int32 i) const { return reinterpret_cast<const DirEntryInfo *>(*types)[i]; }
};

// Closes a file found but not handed over, and forgets it.
void CloseFound(RsrcFileRefnum *rsrcFile) {
    RCloseFile(*rsrcFile);
    *rsrcFile = kNoRsrcFile;
}

FPath CopyPath(FPath p) {
    FPath copy = p;
    return FPathToPath(&copy) == mgNoErr ? copy : nullptr;
}

// A name that stands for one file inside a folder: not empty, not "." or
// "..", and without a "/" or a NUL that would make it a path of its own.
bool IsSingleFileName(ConstPStr name) {
    if (!name || name[0] == 0) return false;
    if ((name[0] == 1 && name[1] == '.') || (name[0] == 2 && name[1] == '.' && name[2] == '.')) return false;
    for (int32 i = 1; i <= name[0]; i++)
        if (name[i] == '/' || name[i] == 0) return false;
    return true;
}

bool EndsInStar(FPath p) {
    uint8 last[256];
    return FDepth(p) > 0 && FNamePtr(p, last) == mgNoErr && PStrEqual(last, kStar);
}

// The application's own library holds a member name of an acceptable kind;
// its kind goes to *memberKind.
bool InAppLibrary(ConstPStr name, uint32 kind, uint32 *memberKind) {
    if (!IsBoundApp()) return false;
    RsrcFileRefnum app = AppLibraryRefnum();
    uint32 k = 0;
    if (app == kNoRsrcFile || FileInArcRefNum(app, name, &k, nullptr, nullptr) != mgNoErr) return false;
    if (!VIKindAccepts(kind, k)) return false;
    if (memberKind) *memberKind = k;
    return true;
}

// Opens member name of the application's own library; path becomes the
// executable's path with the name appended.
bool OpenFromAppLibrary(FPath path, ConstPStr name, uint32 kind, RsrcFileRefnum *rsrcFile) {
    uint32 memberKind = 0;
    if (!InAppLibrary(name, kind, &memberKind)) return false;
    RsrcFileRefnum file = kNoRsrcFile;
    if (ArchiveExtractResource(AppLibraryRefnum(), name, nullptr, &file, memberKind) != mgNoErr) return false;
    char program[kFMaxPathText];
    OwnedPath appPath(nullptr);
    if (FAppCStr(program) != mgNoErr || FTextToPath(program, int32(strlen(program)), &appPath.p) != mgNoErr ||
        FAppendName(appPath.p, name) != mgNoErr || FPathCpy(path, appPath.p) != mgNoErr) {
        RCloseFile(file);
        return false;
    }
    *rsrcFile = file;
    return true;
}

// Records folder (with "*" when "<foundvi>" ends in one) at the front of the
// found-VI list; a folder already listed moves to the front instead, so that
// a folder in which many VIs are found is searched once per missing VI.
void NoteFoundFolder(FPath folder) {
    OwnedPath entry(CopyPath(folder));
    if (!entry.p || (gFoundVIStar && FAppendName(entry.p, kStar) != mgNoErr)) return;
    if (!gFoundVIPathList && !(gFoundVIPathList = AZNewHClr(int32(offsetof(ObjList, items))))) return;
    HObjList list = reinterpret_cast<HObjList>(gFoundVIPathList);
    for (int32 i = 0; i < (*list)->count; i++) {
        FPath known = static_cast<FPath>((*list)->items[i]);
        if (FPathCmp(known, entry.p) == 0) {
            HObjListBringToFront(list, known);
            return;
        }
    }
    if (HObjListInsert(list, entry.p, 0) == mgNoErr) entry.p = nullptr;
}

// The folder of a found file: file path less its name, in a new path.
FPath FolderOf(FPath file) {
    FPath folder = CopyPath(file);
    if (folder && FDirName(folder, folder) != mgNoErr) {
        FDisposePath(folder);
        return nullptr;
    }
    return folder;
}

// Offers the folder in which the user found a VI for the search path: a
// question leading to the preferences dialog when the search path has no
// "<foundvi>" entry, else silently the front of the found-VI list.
void OfferFolderForSearchPath(FPath file) {
    OwnedPath folder(FolderOf(file));
    if (!folder.p) return;
    if (gFoundVIPathIndex >= 0) {
        NoteFoundFolder(folder.p);
        return;
    }
    if (gFoundVIStar && FAppendName(folder.p, kStar) != mgNoErr) return;
    uint8 format[256], text[256], message[256], yes[256], no[256];
    AppIndString(kLoadMessagesID, 1, "Do you wish to add the directory \"%p\" to your search path?", format);
    PPrintf(text, "%z", folder.p);
    PPrintfp(message, format, text);
    AppIndString(kNoYesButtonsID, 2, "Yes", yes);
    AppIndString(kNoYesButtonsID, 1, "No", no);
    if (gLoaderShellServices.twoButtonAlert(kAlertPStr, message, yes, no, 1, kAlertCentre, kAlertCentre))
        gLoaderShellServices.preferencesDialog(0, folder.p);
}

// Tries folder as it is, then with its letter case repaired (only when it
// does not exist as given). Returns 2 (as recorded), 1 (repaired) or 0; on
// success folder has become the file's path.
int32 OpenInFolderOrRepaired(FPath folder, ConstPStr name, uint32 kind, int32 openMode,
                             RsrcFileRefnum *rsrcFile, bool *fromLibrary) {
    if (OpenVIFileIn(folder, name, kind, openMode, rsrcFile, false, fromLibrary) == kLoadFoundAsRecorded)
        return kLoadFoundAsRecorded;
    if (FExists(folder) != 0 || !CaseInsensitiveCheckPath(folder)) return kLoadNotFound;
    if (OpenVIFileIn(folder, name, kind, openMode, rsrcFile, false, fromLibrary) == kLoadFoundAsRecorded)
        return kLoadFoundElsewhere;
    return kLoadNotFound;
}

// The VI-library twin of folder: "x.vpk" for "x" and "x" for "x.vpk", beside
// it. Null when the folder has no name or the twin's name cannot be made.
FPath LibraryTwin(FPath folder) {
    uint8 last[256];
    if (FDepth(folder) < 1 || FNamePtr(folder, last) != mgNoErr) return nullptr;
    if (PStrHasRezExt(last) == kVILibFileType) {
        if (PStrStripRezExt(last, kVILibFileType) == 0 || last[0] == 0) return nullptr;
    } else if (PStrAppendRezExt(last, kVILibFileType) != mgNoErr) {
        return nullptr;
    }
    FPath twin = FolderOf(folder);
    if (twin && FAppendName(twin, last) != mgNoErr) {
        FDisposePath(twin);
        return nullptr;
    }
    return twin;
}

// Searches one entry of the VI search path (resolved from its pseudo folder;
// "*" searches the tree below). Returns 0, 2 (found: *found holds the file's
// path) or a progress answer 3 to 6.
int32 SearchEntry(FPath entry, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile,
                  bool *fromLibrary, FPath found) {
    OwnedPath folder(CopyPath(entry));
    if (!folder.p) return kLoadNotFound;
    gLoaderShellServices.pseudoPathToPath(folder.p);
    int32 result;
    if (EndsInStar(folder.p)) {
        if (FDirName(folder.p, folder.p) != mgNoErr) return kLoadNotFound;
        result = FindVIFileInTree(folder.p, name, kind, openMode, rsrcFile, true, fromLibrary);
    } else {
        result = OpenVIFileIn(folder.p, name, kind, openMode, rsrcFile, true, fromLibrary);
    }
    if (result == kLoadFoundAsRecorded && FPathCpy(found, folder.p) != mgNoErr) {
        CloseFound(rsrcFile);
        return kLoadNotFound;
    }
    return result;
}

// Walks the VI search path, the found-VI list standing in for "<foundvi>".
// Returns the first non-zero answer of an entry, 2 for a find (found then
// holds the file's path), else 0.
int32 WalkSearchPath(ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile, bool *fromLibrary,
                     FPath found) {
    const int32 count = VISearchPathCount();
    for (int32 i = 0; i < count; i++) {
        if (i != gFoundVIPathIndex) {
            if (int32 r = SearchEntry(VISearchPathAt(i), name, kind, openMode, rsrcFile, fromLibrary, found))
                return r;
            continue;
        }
        HObjList list = reinterpret_cast<HObjList>(gFoundVIPathList);
        for (int32 j = 0; list && j < (*list)->count; j++) {
            FPath entry = static_cast<FPath>((*list)->items[j]);
            if (int32 r = SearchEntry(entry, name, kind, openMode, rsrcFile, fromLibrary, found)) return r;
        }
    }
    return kLoadNotFound;
}

// After the user gave up: the progress dialog's decision, asked again while
// it has none, for at most kDecisionWaitMs.
int32 AwaitDecision(uint32 kind) {
    const uint32 start = MilliSecs();
    int32 answer;
    do {
        answer = SearchProgress(nullptr, nullptr, kind);
    } while (answer == kNoDecisionYet && MilliSecs() - start < kDecisionWaitMs);
    return answer;
}

// Asks the user for the file until name is found in the folder of a chosen
// file, the user gives up or the progress dialog decides. Returns 0, 1
// (found: found holds the path, or no file is open when the dialog said to
// go on), 5 or 6.
int32 AskUser(ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile, bool *fromLibrary,
              FPath found) {
    for (;;) {
        OwnedPath chosen(FNotAPath(nullptr));
        if (!chosen.p) return kLoadNotFound;
        if (GetVerifiedVIFile(chosen.p, kind, name) == kLoadFoundElsewhere) {
            if (FDirName(chosen.p, chosen.p) == mgNoErr &&
                OpenVIFileIn(chosen.p, name, kind, openMode, rsrcFile, false, fromLibrary) == kLoadFoundAsRecorded) {
                if (FPathCpy(found, chosen.p) != mgNoErr) {
                    CloseFound(rsrcFile);
                    return kLoadNotFound;
                }
                OfferFolderForSearchPath(found);
                return kLoadFoundElsewhere;
            }
            continue;
        }
        switch (int32 answer = AwaitDecision(kind)) {
        case kNoDecisionYet:
        case kLoadIgnore:
            return kLoadNotFound;
        case kLoadNotFound:
        case kLoadBrowse:
            break;
        case kLoadStop:
        case kLoadOpenWithout:
            return answer;
        default:
            return kLoadFoundElsewhere;
        }
    }
}

// The prompt of the file dialog for a file of kind, with or without a name.
void FilePrompt(uint32 kind, ConstPStr name, PStr prompt) {
    enum Args { kNoArgs, kNameArg, kKindAndName, kKindArg };
    struct Prompt {
        int32 item;
        const char *builtIn;
        Args args;
    };
    static const Prompt kFindControl = {20, "Please find the Type Definition named \"%p\"", kNameArg};
    static const Prompt kChooseControl = {14, "Choose a custom control to open:", kNoArgs};
    static const Prompt kFindVI = {19, "Please find the VI named \"%p\"", kNameArg};
    static const Prompt kChooseVI = {6, "Choose the VI to open:", kNoArgs};
    static const Prompt kFindFile = {9, "Please find the file of type %4c named \"%p\"", kKindAndName};
    static const Prompt kChooseCode = {3, "Choose a code resource file:", kNoArgs};
    static const Prompt kChooseFile = {15, "Choose a file of type %4c to open:", kKindArg};
    const bool named = name && name[0] > 0;
    const Prompt *p;
    if (kind == kRsrcKindQBCC) p = named ? &kFindControl : &kChooseControl;
    else if (kind == kRsrcKindQBIN || kind == kVIAnyKind) p = named ? &kFindVI : &kChooseVI;
    else if (named) p = &kFindFile;
    else p = kind == kRsrcKindQBSB ? &kChooseCode : &kChooseFile;
    uint8 format[256];
    AppIndString(kFilePromptsID, p->item, p->builtIn, format);
    switch (p->args) {
    case kNoArgs: PPrintfp(prompt, format); break;
    case kNameArg: PPrintfp(prompt, format, name); break;
    case kKindAndName: PPrintfp(prompt, format, int(kind), name); break;
    case kKindArg: PPrintfp(prompt, format, int(kind)); break;
    }
}

int32 TypeFilterOf(uint32 kind) {
    switch (kind) {
    case kRsrcKindQBIN: return 128;
    case kRsrcKindQBCC: return 129;
    case kRsrcKindQBSB: return 130;
    case kVIAnyKind: return 131;
    default: return -1;
    }
}

// The refusal of a chosen file that is not of kind: name when given, else
// the chosen file's name.
void WrongKindMessage(uint32 kind, ConstPStr name, FPath chosen, PStr message) {
    uint8 fileName[256] = {0};
    if (name && name[0] > 0) PStrCpy(fileName, name);
    else FNamePtr(chosen, fileName);
    uint8 format[256];
    if (kind == kRsrcKindQBIN || kind == kVIAnyKind) {
        AppIndString(kWrongFileKindID, 1, "The file %p is not a VI.\nSelect another?", format);
    } else if (kind == kRsrcKindQBSB) {
        AppIndString(kWrongFileKindID, 2, "The file %p is not a subroutine.\nSelect another?", format);
    } else if (kind == kRsrcKindQBCC) {
        AppIndString(kWrongFileKindID, 3, "The file %p is not a custom control.\nSelect another?", format);
    } else {
        AppIndString(kWrongFileKindID, 4, "The selected file was not of type %4c.\nSelect another?", format);
        PPrintfp(message, format, int(kind));
        return;
    }
    PPrintfp(message, format, fileName);
}

// Whether a folder entry may stand for a component whose letter case is
// being repaired: any folder, or a file typed as a VI library or a menu file.
bool MayRepairTo(DirEntryInfo info) {
    if (!(info.flags & kIsFile)) return true;
    return (info.flags & kHasType) && (info.type == kVILibFileType || info.type == kMenuFileType);
}

// The one entry of folder whose name equals component ignoring letter case,
// into match. False when the folder cannot be listed, or none or more than
// one entry matches, or the match is a file of another type.
bool UniqueCaseMatch(FPath folder, ConstPStr component, PStr match) {
    Listing listing;
    if (!listing.Read(folder)) return false;
    int32 found = -1;
    const uint8 *entry = (*listing.names)->str;
    const uint8 *matched = nullptr;
    for (int32 i = 0; i < listing.Count(); i++, entry += entry[0] + 1) {
        if (!PStrCaseEqual(entry, component)) continue;
        if (found >= 0) return false;
        found = i;
        matched = entry;
    }
    if (found < 0 || !MayRepairTo(listing.Info(found))) return false;
    PStrCpy(match, matched);
    return true;
}

}  // namespace

bool VIKindAccepts(uint32 kind, uint32 fileType) {
    if (kind == kVIAnyKind) return fileType == kRsrcKindQBIN || fileType == kRsrcKindQBCC;
    return kind == fileType;
}

int32 OpenVIFileIn(FPath folder, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile,
                   bool withProgress, bool *fromLibrary) {
    if (rsrcFile) *rsrcFile = kNoRsrcFile;
    if (withProgress) {
        int32 answer = SearchProgress(nullptr, folder, kind);
        if (answer >= kLoadIgnore && answer <= kLoadOpenWithout) return answer;
    }
    if (!rsrcFile || !IsSingleFileName(name)) return kLoadNotFound;
    // The file is opened inside the folder first: when that succeeds the
    // folder is a folder, and only when it fails is the folder asked whether
    // it is one, or a VI library, or nothing.
    if (FAppendName(folder, name) != mgNoErr) return kLoadNotFound;
    RsrcFileRefnum file = kNoRsrcFile;
    uint32 type = 0;
    bool library = false;
    MgErr err = ROpenFile(folder, openMode, &file, &type, nullptr);
    if (err) {
        FDirName(folder, folder);
        const int32 container = FExists(folder);
        if (container != 1 || FAppendName(folder, name) != mgNoErr) return kLoadNotFound;
        library = true;
        err = ArchiveExtractFile(folder, nullptr, &file, &type, nullptr);
    }
    if (!err && VIKindAccepts(kind, type)) {
        *rsrcFile = file;
        if (fromLibrary) *fromLibrary = library;
        return kLoadFoundAsRecorded;
    }
    if (!err) RCloseFile(file);
    FDirName(folder, folder);
    return kLoadNotFound;
}

// Symbolic links to folders are not followed below the folder the walk
// starts from: a link back up the tree would make the walk endless.
int32 FindVIFileInTree(FPath folder, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile,
                       bool withProgress, bool *fromLibrary) {
    int32 result = OpenVIFileIn(folder, name, kind, openMode, rsrcFile, withProgress, fromLibrary);
    if (result != kLoadNotFound) return result;
    Listing listing;
    if (!listing.Read(folder)) return kLoadNotFound;
    const uint8 *entry = (*listing.names)->str;
    for (int32 i = 0; i < listing.Count(); i++, entry += entry[0] + 1) {
        const DirEntryInfo info = listing.Info(i);
        if (info.flags & kCannotExamine) continue;
        const bool isFolder = !(info.flags & kIsFile);
        if (isFolder ? (info.flags & kIsLink) != 0 : !((info.flags & kHasType) && info.type == kVILibFileType))
            continue;
        OwnedPath sub(CopyPath(folder));
        if (!sub.p || FAppendName(sub.p, entry) != mgNoErr) continue;
        result = isFolder ? FindVIFileInTree(sub.p, name, kind, openMode, rsrcFile, withProgress, fromLibrary)
                          : OpenVIFileIn(sub.p, name, kind, openMode, rsrcFile, withProgress, fromLibrary);
        if (result == kLoadNotFound) continue;
        if (result == kLoadFoundAsRecorded && FPathCpy(folder, sub.p) != mgNoErr) {
            CloseFound(rsrcFile);
            return kLoadNotFound;
        }
        return result;
    }
    return kLoadNotFound;
}

// A component that exists as it stands (under the folder repaired so far) is
// kept; so a folder holding both "a" and "A" still resolves the exact one.
bool CaseInsensitiveCheckPath(FPath path) {
    const int32 depth = FDepth(path);
    if (depth <= 0 || !FIsAbsPath(path)) return false;
    OwnedPath repaired(FEmptyPath(nullptr));
    if (!repaired.p) return false;
    uint8 component[256], match[256];
    for (int32 i = 0; i < depth; i++) {
        if (FPathComponent(path, i, component) != mgNoErr || FAppendName(repaired.p, component) != mgNoErr)
            return false;
        if (FExists(repaired.p) != 0) continue;
        if (FDirName(repaired.p, repaired.p) != mgNoErr || !UniqueCaseMatch(repaired.p, component, match) ||
            FAppendName(repaired.p, match) != mgNoErr)
            return false;
    }
    if (FPathCpy(path, repaired.p) != mgNoErr) return false;
    DBPrintf("case insensitive match!");
    return true;
}

bool CheckPath(FPath path, uint32 kind) { return CheckVIPath(path, kind) == mgNoErr; }

MgErr CheckVIPath(FPath path, uint32 kind) {
    uint8 name[256];
    if (!FIsAPath(path) || FDepth(path) < 1 || FNamePtr(path, name) != mgNoErr) return mgErrArg;
    if (InAppLibrary(name, kind, nullptr)) return mgNoErr;
    OwnedPath parent(FolderOf(path));
    if (!parent.p) return mgErrMemFull;
    uint32 type = 0;
    switch (FExists(parent.p)) {
    case 2:
        if (MgErr err = RGetFileType(path, &type, nullptr)) return err;
        break;
    case 1:
        if (MgErr err = FileInArchive(parent.p, name, &type)) return err;
        break;
    default:
        return mgErrFileNotFound;
    }
    return VIKindAccepts(kind, type) ? mgNoErr : mgErrRsrcNotFound;
}

int32 GetVerifiedVIFile(FPath path, uint32 kind, ConstPStr name) {
    uint8 prompt[256];
    FilePrompt(kind, name, prompt);
    for (;;) {
        MgErr err = gLoaderShellServices.fileDialog(kAlertCentre, kAlertCentre, prompt, path, nullptr, nullptr,
                                                    kChooseFileFlags, 0, nullptr, nullptr, TypeFilterOf(kind));
        if (err) return kLoadIgnore;
        if (CheckPath(path, kind)) return kLoadFoundElsewhere;
        uint8 message[256];
        WrongKindMessage(kind, name, path, message);
        if (!gLoaderShellServices.twoButtonAlert(kAlertPStr, message, nullptr, nullptr, 1, kAlertCentre, kAlertCentre))
            return kLoadIgnore;
    }
}

int32 FindVIFile(FPath path, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile,
                 bool *fromLibrary) {
    if (rsrcFile) *rsrcFile = kNoRsrcFile;
    if (fromLibrary) *fromLibrary = false;
    if (!rsrcFile || !FIsAPath(path)) {
        DBAssert(kDBSource, __LINE__, "FindVIFile needs a path and a file word");
        return kLoadNotFound;
    }
    if (!IsSingleFileName(name)) return kLoadNotFound;
    if (OpenFromAppLibrary(path, name, kind, rsrcFile)) {
        if (fromLibrary) *fromLibrary = true;
        return kLoadFoundElsewhere;
    }
    OwnedPath folder(CopyPath(path));
    if (!folder.p) return kLoadNotFound;
    OwnedPath found(FEmptyPath(nullptr));
    if (!found.p) return kLoadNotFound;

    int32 result = kLoadNotFound;
    if (FDepth(folder.p) > 0 && FDirName(folder.p, folder.p) == mgNoErr) {
        result = OpenInFolderOrRepaired(folder.p, name, kind, openMode, rsrcFile, fromLibrary);
        if (result == kLoadNotFound) {
            OwnedPath twin(LibraryTwin(folder.p));
            if (twin.p && OpenInFolderOrRepaired(twin.p, name, kind, openMode, rsrcFile, fromLibrary)) {
                std::swap(folder.p, twin.p);
                result = kLoadFoundElsewhere;
            }
        }
        if (result != kLoadNotFound && FPathCpy(found.p, folder.p) != mgNoErr) {
            CloseFound(rsrcFile);
            result = kLoadNotFound;
        }
    }
    if (result == kLoadNotFound) {
        result = WalkSearchPath(name, kind, openMode, rsrcFile, fromLibrary, found.p);
        if (result == kLoadFoundAsRecorded) {
            result = kLoadFoundElsewhere;
            if (gFoundVIPathIndex >= 0) {
                OwnedPath where(FolderOf(found.p));
                if (where.p) NoteFoundFolder(where.p);
            }
        }
    }
    if (result == kLoadIgnore) return kLoadNotFound;
    if (result == kLoadNotFound || result == kLoadBrowse)
        result = AskUser(name, kind, openMode, rsrcFile, fromLibrary, found.p);

    if (*rsrcFile != kNoRsrcFile && FPathCpy(path, found.p) != mgNoErr) {
        CloseFound(rsrcFile);
        return kLoadNotFound;
    }
    if (*rsrcFile == kNoRsrcFile && fromLibrary) *fromLibrary = false;
    if (result == kLoadStop || result == kLoadOpenWithout) return result;
    if (result == kLoadNotFound || result == kLoadIgnore) return kLoadNotFound;
    return result == kLoadFoundAsRecorded ? kLoadFoundAsRecorded : kLoadFoundElsewhere;
}

int32 FindDPFile(FPath path, ConstPStr name, uint32 kind, int32 openMode, RsrcFileRefnum *rsrcFile) {
    if (rsrcFile) *rsrcFile = kNoRsrcFile;
    if (!rsrcFile || !FIsAPath(path)) return kLoadNotFound;
    if (FDepth(path) > 0) {
        OwnedPath folder(FolderOf(path));
        if (folder.p &&
            OpenVIFileIn(folder.p, name, kind, openMode, rsrcFile, false, nullptr) == kLoadFoundAsRecorded) {
            if (FPathCpy(path, folder.p) == mgNoErr) return kLoadFoundAsRecorded;
            CloseFound(rsrcFile);
            return kLoadNotFound;
        }
    }
    OwnedPath ctlLib(FEmptyPath(nullptr));
    if (!ctlLib.p) {
        DBPrintf("memory error");
        return kLoadNotFound;
    }
    if (gLoaderShellServices.ctrlLibDir(ctlLib.p) != mgNoErr) {
        DBPrintf("FCtrlLibDir error");
        return kLoadNotFound;
    }
    if (FindVIFileInTree(ctlLib.p, name, kind, openMode, rsrcFile, false, nullptr) != kLoadFoundAsRecorded)
        return kLoadNotFound;
    if (FPathCpy(path, ctlLib.p) != mgNoErr) {
        CloseFound(rsrcFile);
        return kLoadNotFound;
    }
    return kLoadFoundElsewhere;
}

void EmptyFoundVIPathList(void) {
    if (gFoundVIPathIndex < 0 || !gFoundVIPathList) return;
    HObjList list = reinterpret_cast<HObjList>(gFoundVIPathList);
    for (int32 i = 0; i < (*list)->count; i++) FDisposePath(static_cast<FPath>((*list)->items[i]));
    AZDisposeHandle(gFoundVIPathList);
    gFoundVIPathList = nullptr;
}
