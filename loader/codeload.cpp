// Code resources and library functions at load: the load methods of the
// link classes 'QBSB' and 'XFun', called by the linker when link information
// names code that no public holds yet. A code resource comes from the VI file
// being loaded or from a code-resource file found like a VI; a library
// function from the recorded library, the VI search path, the dynamic
// loader's own search or the user's choice.
#include "loader/codeload.h"

#include <cstring>
#include <vector>

#include "exec/codeblock.h"
#include "exec/execloop.h"
#include "exec/execsys.h"
#include "exec/exechooks.h"
#include "exec/linker_internal.h"
#include "loader/heapload.h"
#include "loader/linkmethods.h"
#include "loader/linkinfo.h"
#include "exec/unitaccess.h"
#include "loader/loadhooks.h"
#include "loader/loadprogress.h"
#include "loader/searchpath.h"
#include "loader/vifind.h"
#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbsort.h"
#include "platform/qbstring.h"
#include "types/typedesc.h"

static const char kDBSource[] = "codeload";

namespace {

// The items of the load alerts (kLoadAlertsID) about code resources, and
// the library prompt among the file-dialog prompts (kFilePromptsID).
constexpr int32 kCINNewerItem = 4;
constexpr int32 kNoNamedRsrcItem = 8;
constexpr int32 kNoNamedRsrcInFileItem = 9;
constexpr int32 kSubrAsCINItem = 12;
constexpr int32 kSelectLibraryItem = 27;

// The file dialog of a library: centred, these flags, no type filter.
constexpr int32 kLibraryDialogFlags = 328;
constexpr int32 kNoTypeFilter = -1;

// The second int16 of an expected type that names an external panel-object
// class: its code file is found like a panel object's.
constexpr int16 kDPClassTypeWord = 0x4450;

// Parameter words of a node older than version 4 before its main routine
// runs for the load.
constexpr uintptr_t kOldCINLoadMessage = 16;

const uint8 kCodeFileExt[] = "\004.lsb";
const uint8 kStar[] = "\001*";

// ---- Alerts ----

// Item of STR# id formatted with up to two Pascal strings, in a one-button
// alert.
void AlertItem(int32 id, int32 item, const char *builtIn, ConstPStr a, ConstPStr b = nullptr) {
    uint8 format[256], message[256];
    AppIndString(id, item, builtIn, format);
    PPrintfp(message, format, a, b);
    gLoaderShellServices.oneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

// ---- Code resources ----

bool IsNode(const ExtCodeRec *rec) { return rec->kind == QB_EXTCODE_KIND_CIN; }

// The routine of a node's table at index (null for an older node or a node
// without it).
void *NodeRoutine(const ExtCodeRec *rec, int32 index) {
    if (rec->version < 4 || !rec->entry) return nullptr;
    return static_cast<void *const *>(rec->entry)[index];
}

// Runs a node's load routine with its open file.
void RunNodeLoad(ExtCodeRec *rec, RsrcFileRefnum file) {
    if (rec->version >= 4) {
        GetSetQBInfo(2, 0);
        if (auto load = reinterpret_cast<CINLoadProc>(NodeRoutine(rec, kCINLoadRoutine))) load(intptr_t(file));
        return;
    }
    // An older node reads the message from its parameter words; it finds the
    // engine's internals through GetSetQBInfo, its header having no third
    // parameter word in this port.
    rec->user[0] = 0;
    rec->user[1] = kOldCINLoadMessage;
    auto *main = static_cast<intptr_t (**)(intptr_t)>(rec->entry);
    if (main && *main) CallCINSparc(*main, intptr_t(file));
}

// Whether a resource of the type named name is in the file.
bool HasNamedRsrc(RsrcFileRefnum file, uint32 type, ConstPStr name) {
    UHandle h = nullptr;
    return RGetNamed(file, type, name, &h) == mgNoErr;
}

// Hands a resource just read to the caller. Returns false (a broken
// invariant) when the file does not let it go.
bool Detached(UHandle h) {
    if (RDetach(h) == mgNoErr) return true;
    DBAssert(kDBSource, __LINE__, "a resource just read cannot be detached");
    return false;
}

// Whether the 'PLAT' resource named name says the code was built for this
// port. Returns: mgNoErr; mgErrRsrcNotFound for a missing one (shown) or one
// of another platform.
MgErr CheckPlatform(RsrcFileRefnum file, FPath path, ConstPStr name) {
    UHandle plat = nullptr;
    if (RGetNamed(file, kRsrcKindPLAT, name, &plat) != mgNoErr) {
        DBPrintf("RGetNamed error");
        AlertMissingNamedResource(path, name);
        return mgErrRsrcNotFound;
    }
    const bool ours = AZGetHandleSize(plat) >= 4 && *reinterpret_cast<const ube32 *>(*plat) == kCodePlatformTag;
    RRelease(plat);
    return ours ? mgNoErr : mgErrRsrcNotFound;
}

// Whether the 'QBSB' public of name holds the record; *row gets it.
bool PublishedAs(ConstPStr name, const ExtCodeRec *rec, int32 *row) {
    return PublicPresent(name, kRsrcKindQBSB, row) && LinkRowAt(*row)->object == uintptr_t(rec);
}

// Publishes prepared code: through its link information (li, disposed here)
// or by itself. Returns: mgNoErr and *linkResult; mgErrArg when nothing of
// the code was published (the record stays the caller's).
// Side effects: once published the public keeps path.
MgErr PublishCode(ExtCodeRec *rec, ConstPStr name, FPath path, UHandle li, int32 *linkResult) {
    int32 row = 0;
    if (li) {
        // The owner block's class says what the record is taken for: link
        // information naming a VI, a data space or a panel heap would publish
        // the code as one.
        if (CheckLinkInfoOfClass(li, uintptr_t(rec), kRsrcKindQBSB) != mgNoErr) {
            AZDisposeHandle(li);
            return mgErrArg;
        }
        *linkResult = AddLinkInfo(uintptr_t(rec), li, path);
        AZDisposeHandle(li);
        // Link information refused before anything was published leaves the
        // code without its public: the code fails to load.
        if (!PublishedAs(name, rec, &row)) return mgErrArg;
        if (LinkRowAt(row)->path != path) FDisposePath(path);
        return mgNoErr;
    }
    if (AddPublic(uintptr_t(rec), name, nullptr, kRsrcKindQBSB, path) != 0) return mgErrArg;
    *linkResult = kLoadFoundAsRecorded;
    return mgNoErr;
}

// Appends the code-resource extension to name in out. False when the result
// would be too long.
bool WithCodeFileExt(ConstPStr name, PStr out) {
    if (name[0] + kCodeFileExt[0] > 255) return false;
    PStrCpy(out, name);
    PStrCat(out, kCodeFileExt);
    return true;
}

// Where the code file of name is expected: the link path made absolute, or
// the caller's folder plus the name (with the code-resource extension when
// the name has no registered one). Null when no path can be made.
FPath ExpectedCodePath(ConstPStr name, FPath callerPath, FPath linkPath) {
    FPath path = nullptr;
    if (BuildPathForLinker(linkPath, callerPath, name, &path) != mgNoErr) return nullptr;
    int32 type = kPathNotAPath;
    FGetPathType(path, &type);
    if (type != kPathRel || !FIsAbsPath(callerPath)) return path;
    uint8 fileName[256];
    MgErr err = mgNoErr;
    if (PStrHasRezExt(name))
        PStrCpy(fileName, name);
    else if (!WithCodeFileExt(name, fileName))
        err = mgErrArg;
    if (!err) err = FDirName(callerPath, path);
    if (!err) err = FAppendName(path, fileName);
    if (err) {
        FDisposePath(path);
        return nullptr;
    }
    return path;
}

// Finds and opens the code file of name. Returns the search's result; with 1
// or 2, *path and *file hold the file (either may be null when the progress
// dialog let the search go on without one).
int32 FindCodeFile(ConstPStr name, FPath callerPath, FPath linkPath, const uint8 *expectedType, FPath *path,
                   RsrcFileRefnum *file) {
    *path = ExpectedCodePath(name, callerPath, linkPath);
    *file = kNoRsrcFile;
    if (!*path) return kLoadNotFound;
    int32 result = kLoadNotFound;
    if (expectedType && TDSize(expectedType) >= 4 && TDReadI16(expectedType, 2) == kDPClassTypeWord) {
        result = FindDPFile(*path, name, kRsrcKindQBSB, kRsrcOpenReadOnly, file);
    } else {
        uint8 fileName[256];
        if (!WithCodeFileExt(name, fileName)) {
            result = kLoadNotFound;
        } else if ((result = LoadProgress(fileName, *path, kRsrcKindQBSB)) != kLoadStop) {
            result = FindVIFile(*path, fileName, kRsrcKindQBSB, kRsrcOpenReadOnly, file, nullptr);
        }
    }
    if (result == kLoadNotFound || result == kLoadStop || result == kLoadOpenWithout) {
        FDisposePath(*path);
        *path = nullptr;
    }
    return result;
}

// ---- Library functions ----

// Splits a library-function reference name: the library before the first
// colon, the function after it without the last two characters. False for a
// name that has no colon, an empty library name or no function name.
bool SplitFunctionName(ConstPStr name, PStr library, char *function) {
    const uint8 *text = name + 1;
    const uint8 *colon = static_cast<const uint8 *>(memchr(text, ':', name[0]));
    if (!colon) return false;
    const int32 libLen = int32(colon - text);
    const int32 funcLen = name[0] - libLen - 1 - 2;
    if (libLen == 0 || funcLen <= 0) return false;
    library[0] = uint8(libLen);
    memcpy(library + 1, text, size_t(libLen));
    memcpy(function, colon + 1, size_t(funcLen));
    function[funcLen] = 0;
    return true;
}

// Opens the library at path and finds the function in it; the loader's
// message of any error but a missing library (mgErrFileNotFound) is shown.
MgErr OpenLibraryFunction(FPath path, const char *function, void **lib, void **func) {
    UHandle text = PathToCString(path);
    if (!text) return mgErrMemFull;
    uint8 message[256];
    const MgErr err = LoadExternalFunction(reinterpret_cast<const char *>(*text), function, lib, func, message);
    AZDisposeHandle(text);
    if (err && err != mgErrFileNotFound && message[0])
        gLoaderShellServices.oneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
    return err;
}

// A walk of the VI search path for a library.
struct LibrarySearch {
    ConstPStr library;
    bool recursive = false;  // set by the first entry that ends in "*"
    bool searched = false;   // some folder was searched
    FPath found = nullptr;   // the library's path after a find
};

// Searches one entry of the search path. Returns FindLibraryInTree's result
// (0 for an entry that names nothing).
int32 SearchEntry(LibrarySearch &s, FPath entry) {
    FPath folder = entry;
    if (!entry || FPathToPath(&folder) != mgNoErr) return 0;
    gLoaderShellServices.pseudoPathToPath(folder);
    uint8 last[256];
    if (FNamePtr(folder, last) == mgNoErr && PStrEqual(last, kStar)) {
        s.recursive = true;
        FDirName(folder, folder);
    }
    const int32 kind = FExists(folder);
    if (kind == 1) FDirName(folder, folder);
    int32 result = 0;
    if (kind != 0) {
        s.searched = true;
        result = FindLibraryInTree(folder, s.library, s.recursive);
    }
    if (result == 1)
        s.found = folder;
    else
        FDisposePath(folder);
    return result;
}

// Walks the VI search path in its order, the found-VI list standing in for
// the "<foundvi>" entry. Returns the first non-zero result of an entry.
int32 WalkSearchPath(LibrarySearch &s) {
    const int32 count = VISearchPathCount();
    for (int32 i = 0; i < count; i++) {
        if (i != gFoundVIPathIndex) {
            if (int32 r = SearchEntry(s, VISearchPathAt(i))) return r;
            continue;
        }
        HObjList found = reinterpret_cast<HObjList>(gFoundVIPathList);
        for (int32 j = 0; found && j < (*found)->count; j++)
            if (int32 r = SearchEntry(s, static_cast<FPath>((*found)->items[j]))) return r;
    }
    return 0;
}

// What a library search gives: a result, and with 1 or 2 the opened library,
// the function and the path it was opened from.
struct LibraryFind {
    int32 result = kLoadNotFound;
    void *lib = nullptr;
    void *func = nullptr;
    FPath path = nullptr;
};

// Tries path (given up to find); a missing library asks the file dialog.
// Returns false when the dialog is still to follow.
bool TryFoundPath(LibraryFind &find, FPath path, const char *function, int32 success) {
    const MgErr err = OpenLibraryFunction(path, function, &find.lib, &find.func);
    if (err == mgErrFileNotFound) {
        FDisposePath(path);
        return false;
    }
    if (err) {
        FDisposePath(path);
        find.result = kLoadNotFound;
    } else {
        find.path = path;
        find.result = success;
    }
    return true;
}

// The user chooses the library; a file that is no library asks again.
void AskForLibrary(LibraryFind &find, FPath start, ConstPStr library, const char *function) {
    uint8 prompt[256];
    AppIndString(kFilePromptsID, kSelectLibraryItem, "Select a library:", prompt);
    for (;;) {
        FPath choice = start;
        if (FPathToPath(&choice) != mgNoErr) choice = FEmptyPath(nullptr);
        if (!choice) return;
        uint8 chosenName[256];
        PStrCpy(chosenName, library);
        if (gLoaderShellServices.fileDialog(kAlertCentre, kAlertCentre, prompt, choice, chosenName, nullptr,
                                            kLibraryDialogFlags, 0, nullptr, nullptr, kNoTypeFilter) != mgNoErr) {
            FDisposePath(choice);
            find.result = kLoadNotFound;
            return;
        }
        if (TryFoundPath(find, choice, function, kLoadFoundElsewhere)) return;
    }
}

// Finds the library of a function reference: as recorded (path), along the
// VI search path, by its bare name, or through the file dialog.
void FindLibrary(LibraryFind &find, FPath recorded, ConstPStr library, const char *function) {
    FPath first = recorded;
    if (FPathToPath(&first) != mgNoErr) return;
    if (TryFoundPath(find, first, function, kLoadFoundAsRecorded)) return;

    LibrarySearch search{library};
    const int32 walked = WalkSearchPath(search);
    if (walked == kLoadIgnore || walked == kLoadStop || walked == kLoadOpenWithout) {
        find.result = walked;
        return;
    }
    bool dialog = true;
    if (search.found) {
        dialog = !TryFoundPath(find, search.found, function, kLoadFoundElsewhere);
    } else if (walked != kLoadBrowse && search.searched && FDepth(recorded) != 1) {
        // The system's dynamic loader looks a bare name up by its own rules.
        FPath bare = FMakePath(nullptr, kPathRel, library, nullptr);
        if (bare) dialog = !TryFoundPath(find, bare, function, kLoadFoundElsewhere);
    }
    if (dialog) AskForLibrary(find, recorded, library, function);
}

}  // namespace

// ---- Code resources ----

void AlertMissingNamedResource(FPath path, ConstPStr name) {
    uint8 fileName[256];
    if (path && FNamePtr(path, fileName) == mgNoErr)
        AlertItem(kLoadAlertsID, kNoNamedRsrcInFileItem, "Could not get resource named \"%p\" from \"%p\".", name,
                  fileName);
    else
        AlertItem(kLoadAlertsID, kNoNamedRsrcItem, "Could not get resource named \"%p\".", name);
}

bool IsCINReentrant(ExtCodeRec *record, MgErr *err) {
    if (err) *err = mgNoErr;
    if (!record) return false;
    auto query = reinterpret_cast<CINReentrantProc>(NodeRoutine(record, kCINReentrantRoutine));
    if (!query) return false;
    int32 reentrant = 0;
    const MgErr e = query(0, &reentrant);
    if (err) *err = e;
    return e == mgNoErr && reentrant != 0;
}

MgErr LoadQBSB(RsrcFileRefnum *rsrcFile, FPath path, ConstPStr name, ExtCodeRec **record, int32 *rsrcId,
               int32 *linkResult, int32 dataSpaceOwner) {
    if (record) *record = nullptr;
    if (rsrcId) *rsrcId = 0;
    if (linkResult) *linkResult = 0;
    const RsrcFileRefnum file = *rsrcFile;
    if (MgErr err = CheckPlatform(file, path, name)) return err;

    UHandle code = nullptr, li = nullptr;
    if (MgErr err = RGetNamed(file, kRsrcKindQBSB, name, &code)) {
        AlertMissingNamedResource(path, name);
        return err;
    }
    int32 id = 0;
    RGetInfo(code, &id, nullptr, nullptr);
    if (!Detached(code)) return mgErrRsrcNotFound;
    MgErr err = mgNoErr;
    if (RGetNamed(file, kRsrcKindLIsb, name, &li) != mgNoErr || !Detached(li)) {
        if (li) err = mgErrRsrcNotFound;
        li = nullptr;
    } else {
        err = ChangeLInfoName(li, name);
    }

    ExtCodeRec *rec = nullptr;
    if (!err) {
        err = PrepExternalCode(code, &rec, name, nullptr, gAppRTTable);
        if (err == mgErrCINNewer)
            AlertItem(kLoadAlertsID, kCINNewerItem,
                      "The \"%p\" CIN was built with a newer version of the external-code tools and could not "
                      "be loaded.",
                      name);
    }
    AZDisposeHandle(code);
    if (!err) {
        rec->reserved5 = 0;
        if (!IsNode(rec) && dataSpaceOwner) {
            ReleaseExternalCode(rec);
            rec = nullptr;
            AlertItem(kLoadAlertsID, kSubrAsCINItem, "Cannot load a Subroutine as a CIN.", nullptr);
            err = mgErrRsrcNotFound;
        }
    }
    if (err) {
        if (li) AZDisposeHandle(li);
        return err;
    }
    // The VI file being loaded stays open for the loader, which still reads
    // from it.
    if (!IsNode(rec) && file != gCurrentVIRf) {
        RCloseFile(file);
        *rsrcFile = kNoRsrcFile;
    }
    int32 linked = 0;
    if ((err = PublishCode(rec, name, path, li, &linked))) {
        ReleaseExternalCode(rec);
        return err;
    }
    if (record) *record = rec;
    if (rsrcId) *rsrcId = id;
    if (linkResult) *linkResult = linked;
    return mgNoErr;
}

int32 SubrLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass, const uint8 *typeBlob,
                     int32) {
    // The name may lie in a heap that nested loads move.
    uint8 codeName[256];
    PStrCpy(codeName, name);
    RsrcFileRefnum file = kNoRsrcFile;
    FPath path = nullptr;
    int32 result = kLoadNotFound;
    const bool fromVIFile = gCurrentVIRf != kNoRsrcFile && HasNamedRsrc(gCurrentVIRf, kRsrcKindQBSB, codeName);
    if (fromVIFile) {
        file = gCurrentVIRf;
        path = gCurrentVIPath;
        if (!path || FPathToPath(&path) != mgNoErr) path = nullptr;
        result = kLoadFoundAsRecorded;
    } else {
        result = FindCodeFile(codeName, callerPath, linkPath, typeBlob, &path, &file);
        if (result == kLoadStop || result == kLoadOpenWithout) {
            gQBSBMissing = true;
            return result;
        }
    }

    ExtCodeRec *rec = nullptr;
    if (file != kNoRsrcFile) {
        if (ownerClass != kLinkVIDS && ownerClass != kLinkQBSB) {
            const uint32 code = ownerClass >= 0 && ownerClass < kLinkClassCount ? gPatches[ownerClass].code : 0;
            const char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
            DBPrintf("SubrLoadMethod: unexpected reference class %4s", text);
        }
        int32 rsrcId = 0, linkResult = 0;
        if (LoadQBSB(&file, path, codeName, &rec, &rsrcId, &linkResult, ownerClass == kLinkVIDS) == mgNoErr)
            path = nullptr;  // the public keeps it
        if (linkResult == kLoadStop || linkResult == kLoadOpenWithout)
            result = linkResult;
        else if (!rec)
            result = kLoadNotFound;

        int32 row = 0;
        if (rec && IsNode(rec)) {
            SetRsrcCounter(rsrcId);
            if (PublishedAs(codeName, rec, &row) && !CheckLinkErrs(row)) {
                if (!IsCINReentrant(rec, nullptr)) {
                    UnitAccessRec *lock = AllocStdUnitAccessRec(0);
                    if (!lock) DBAssert(kDBSource, __LINE__, "no unit-access record for a node");
                    rec->reserved0 = uintptr_t(lock);
                } else {
                    rec->reserved0 = 0;
                }
                RunNodeLoad(rec, file);
            }
        }
    }
    if (file != kNoRsrcFile && file != gCurrentVIRf) RCloseFile(file);
    if (path) FDisposePath(path);
    if (!rec) gQBSBMissing = true;
    return result;
}

// ---- Library functions ----

int32 FindLibraryInTree(FPath folder, ConstPStr library, int32 recursive) {
    if (FExists(folder) != 2) return 0;
    const int32 answer = SearchProgress(nullptr, folder, kRsrcKindXFun);
    if (answer >= kLoadIgnore && answer <= kLoadOpenWithout) return answer;
    if (FAppendName(folder, library) == mgNoErr) {
        if (FExists(folder) == 1) return 1;
        FDirName(folder, folder);
    }
    if (!recursive) return 0;

    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle types = AZNewHandle(0);
    int32 result = 0;
    if (names && types && FListDir2(folder, names, types, 0) == mgNoErr) {
        const int32 count = (*names)->cnt;
        for (int32 i = 0; i < count && result == 0; i++) {
            if (reinterpret_cast<const DirEntryInfo *>(*types)[i].flags & kIsFile) continue;
            uint8 entry[256];
            PStrCpy(entry, CPStrIndex(names, i));
            if (FAppendName(folder, entry) != mgNoErr) break;
            result = FindLibraryInTree(folder, library, recursive);
            if (result != 1) FDirName(folder, folder);
        }
    }
    if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
    if (types) AZDisposeHandle(types);
    return result;
}

int32 ExtFuncLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32, const uint8 *typeBlob, int32) {
    uint8 fullName[256], library[256];
    char function[256];
    PStrCpy(fullName, name);
    if (!SplitFunctionName(fullName, library, function)) {
        DBPrintf("ExtFuncLoadMethod: \"%p\" names no library function", fullName);
        gQBSBMissing = true;
        return kLoadNotFound;
    }
    // The expected type may lie in a heap that nested loads move.
    std::vector<uint8> type;
    if (typeBlob && TDSize(typeBlob) >= 4) type.assign(typeBlob, typeBlob + TDSize(typeBlob));

    UHandle recH = AZNewHClr(int32(sizeof(ExtFuncRec)));
    UnitAccessRec *lock = AllocStdUnitAccessRec(0);
    FPath path = nullptr;
    LibraryFind find;
    if (recH && lock && BuildPathForLinker(linkPath, callerPath, library, &path) == mgNoErr) {
        find.result = LoadProgress(library, path, kRsrcKindXFun);
        if (find.result != kLoadStop && find.result != kLoadOpenWithout) {
            find.result = kLoadNotFound;
            FindLibrary(find, path, library, function);
        }
    }
    if (find.result == kLoadFoundElsewhere || find.result == kLoadFoundAsRecorded) {
        ExtFuncRec *rec = reinterpret_cast<ExtFuncRec *>(*recH);
        rec->function = find.func;
        rec->library = find.lib;
        rec->unitAccess = lock;
        if (AddPublic(uintptr_t(recH), fullName, type.empty() ? nullptr : type.data(), kRsrcKindXFun, find.path) == 0) {
            if (path) FDisposePath(path);
            return find.result;
        }
        UnloadExternalLib(find.lib);
        FDisposePath(find.path);
        find.result = kLoadNotFound;
    }
    if (lock) DisposeUnitAccessRec(lock);
    if (recH) AZDisposeHandle(recH);
    if (path) FDisposePath(path);
    gQBSBMissing = true;
    return find.result;
}
