// Online help: the help-file list, the help of panel objects and of the
// front VI's menu item, the run-time routine for compiled VIs, and the
// viewer client that starts the configured viewer program with an argument
// vector.
#include "shell/onlinehelp.h"

#include <string>
#include <vector>

#include "controls/popup.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objsupport.h"
#include "platform/bigendian.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbprocess.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "platform/qbthread.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/folders.h"
#include "shell/helpwind.h"
#include "shell/rtmenu_internal.h"
#include "shell/vimenus.h"
#include "types/storedrecords.h"
#include "windows/whelp.h"

namespace {

// Finds the help path and keyword for a panel object, a VI or the front VI's menu item and passes
// them to WHelp, whose client here starts the viewer program. An object leads to a VI, the VI's
// record to a stored path and tag, and VerifyHelpPath then makes the path absolute and checks that
// the file exists. A path that fails the check is turned into not-a-path. InitHelp fills the
// shared table of help files, and CloseHelpFiles tells the viewer to quit each one before freeing
// it.
constexpr char kDBSource[] = "onlinehelp.cpp";

// File n is at index n - 1 and owned by this table. An entry is null when its file was not found,
// and the empty path when the help folder is unknown.
FPath gHelpFiles[kHelpFileCount] = {};
// The front VI's menu help; its keyword is kept whole.
FPath gMenuHelpPath = nullptr;
std::string gMenuHelpKeyword;

// A VI's help tag (a handle of a big-endian count and the bytes), whole.
std::string HelpTagText(UHandle tag) {
    if (!tag || AZGetHandleSize(tag) < 4) return {};
    const int32 n = int32(*reinterpret_cast<const be32 *>(*tag));
    // The count is checked against the handle's size before it is used: a handle of 10 bytes has
    // room for 6, so a count of 7 gives an empty text.
    if (n <= 0 || n > AZGetHandleSize(tag) - 4) return {};
    return std::string(reinterpret_cast<const char *>(*tag) + 4, size_t(n));
}

std::string LStrText(LStrHandle s) {
    if (!s || !*s || (*s)->cnt <= 0) return {};
    return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
}

// The viewer call of a help file and keyword: a keyword jump when there is
// a keyword, else the contents.
MgErr ShowHelpFile(FPath path, const std::string &keyword) {
    if (keyword.empty()) return WHelp(0, path, kWHelpContents, 0);
    // The keyword travels as an address in the data argument, and HelpViewerClient reads it back
    // as a C string.
    return WHelp(0, path, kWHelpKey, reinterpret_cast<uintptr_t>(keyword.c_str()));
}

// The VI whose help a panel object shows; null for objects that have none.
UHandle HelpVIOfObject(ObjHeap heap, int32 object) {
    const DefProcRec *d = DPDescriptor(ObjDpID(heap, object));
    if (d->group == kDPGroupDCO) {
        if (ObjDpID(heap, object) != kClassFPDCO) {
            DBAssert(kDBSource, __LINE__, "a controller other than a front-panel one asks for help");
            return nullptr;
        }
        // A front-panel controller has the help of the object in its ddo field; 0 or less there
        // means no help.
        object = ObjAt<FPDCORec>(heap, object)->ddo;
        if (object <= 0) return nullptr;
        d = DPDescriptor(ObjDpID(heap, object));
    }
    if (d->group == kDPGroupDDO) {
        if (InheritsFrom(heap, object, kClassTypeDef)) return GetReferencedVI(heap, object);
        const int32 owner = ObjAt(heap, object)->owner;
        // Only the direct owner is looked at: an object deeper inside a type definition gets the
        // help of the heap's own VI.
        if (owner > 0 && InheritsFrom(heap, owner, kClassTypeDef)) return GetReferencedVI(heap, owner);
        return HeapVI(heap);
    }
    if (d->group == kDPGroupPanel) return HeapVI(heap);
    return nullptr;
}

// A relative path whose first component names a special folder, made the
// folder's real path; other paths stay as they are.
void ExpandRelativeSpecialFolder(FPath path) {
    if (!FIsAPath(path) || FIsAbsPath(path) || FDepth(path) < 1) return;
    // The change to an absolute path is tried on a copy, so a path whose first component is no
    // special folder keeps its relative form.
    OwnedPath trial(FEmptyPath(nullptr));
    if (!trial.p || FPathCpy(trial.p, path) != mgNoErr || FSetPathType(trial.p, kPathAbs) != mgNoErr)
        return;
    if (PseudoPathToPath(trial.p, 0)) FPathCpy(path, trial.p);
}

int32 HasObjectOnlineHelp(ObjHeap heap, int32 object) {
    return GetObjectOnlineHelp(heap, object, nullptr, nullptr) ? 1 : 0;
}

MgErr ControlOnlineHelpHere(FPath path, LStrHandle keyword, int32 operation, FPath viPath) {
    // Works on a copy, as the steps below rewrite the path and would otherwise change the caller's
    // path or the shared default.
    OwnedPath help(FEmptyPath(nullptr));
    if (!help.p) return mgErrMemFull;
    uint32 command = 0;
    switch (operation) {
        case 0: command = kWHelpContents; break;
        case 1: command = kWHelpKey; break;
        case 2: command = kWHelpQuit; break;
        default: return mgErrArg;
    }
    FPath from = path ? path : gHelpFiles[kHelpFileDefault - 1];
    // With neither a path nor a default file the copy becomes not-a-path; a null result there is
    // taken as lack of memory.
    if (!from ? !FNotAPath(help.p) : FPathCpy(help.p, from) != mgNoErr) return mgErrMemFull;
    // Has to come before VerifyHelpPath, which would take a relative path as lying in the VI's
    // folder.
    ExpandRelativeSpecialFolder(help.p);
    const std::string text = LStrText(keyword);
    VerifyHelpPath(help.p, text.c_str(), viPath);
    return WHelp(0, help.p, command, reinterpret_cast<uintptr_t>(text.c_str()));
}

}  // namespace

extern "C" MgErr InitHelp(void) {
    for (int32 i = 0; i < kHelpFileCount; i++) {
        // Frees what an earlier call left, so InitHelp can run again.
        if (gHelpFiles[i]) FDisposePath(gHelpFiles[i]);
        gHelpFiles[i] = nullptr;
        FPath p = FEmptyPath(nullptr);
        if (!p) continue;
        // The help folder unknown: the empty path stands for the file.
        if (FHelpDir(p) != mgNoErr) {
            FEmptyPath(p);
            gHelpFiles[i] = p;
            continue;
        }
        uint8 name[256];
        // The string list counts from 1, so index 0 reads string 1. The path is kept only when the
        // name is not empty and the file exists; otherwise the entry stays null.
        if (RGetIndString(AppResFile(), name, kHelpFileListID, i + 1) == mgNoErr && name[0] &&
            FAppendName(p, name) == mgNoErr && FExists(p) != 0)
            gHelpFiles[i] = p;
        else
            FDisposePath(p);
    }
    gMenuHelpPath = FNotAPath(gMenuHelpPath);
    gMenuHelpKeyword.clear();
    return mgNoErr;
}

extern "C" void CloseHelpFiles(void) {
    for (FPath &p : gHelpFiles) {
        if (!p) continue;
        // The quit request needs the path, so it goes out before the path is disposed of.
        WHelp(0, p, kWHelpQuit, 0);
        FDisposePath(p);
        p = nullptr;
    }
    if (gMenuHelpPath) FDisposePath(gMenuHelpPath);
    gMenuHelpPath = nullptr;
    gMenuHelpKeyword.clear();
}

// Numbers outside the list give null. The table keeps ownership of the path, so callers must not
// dispose of it.
extern "C" FPath HelpFilePath(int32 n) { return n >= 1 && n <= kHelpFileCount ? gHelpFiles[n - 1] : nullptr; }

// Rewrites path in place, so callers that need the original pass a copy. It ends as an existing
// absolute path with true, or as not-a-path with false.
extern "C" bool VerifyHelpPath(FPath path, const char * /*keyword*/, FPath viPath) {
    if (!FIsAPath(path)) return false;
    if (FIsAbsPath(path)) {
        PseudoPathToPath(path, 0);
    } else {
        OwnedPath folder(FEmptyPath(nullptr));
        // With the VI /project/main.vi, the relative path help/panel.hlp becomes
        // /project/help/panel.hlp. Without an absolute VI path it stays relative and fails the
        // test below.
        if (folder.p && FIsAPath(viPath) && FIsAbsPath(viPath) && FDirName(viPath, folder.p) == mgNoErr)
            FAddPath(folder.p, path, path);
    }
    FileInfo info{};
    if (FIsAbsPath(path) && FGetInfo(path, &info) == mgNoErr) return true;
    FNotAPath(path);
    return false;
}

bool GetObjectOnlineHelp(ObjHeap heap, int32 object, FPath path, std::string *keyword) {
    if (keyword) keyword->clear();
    if (!heap || object <= 0) return false;
    return GetVIOnlineHelp(HelpVIOfObject(heap, object), path, keyword);
}

// The keyword is filled in even when the result is false, so callers must go by the result and not
// by the keyword.
bool GetVIOnlineHelp(UHandle vi, FPath path, std::string *keyword) {
    if (keyword) keyword->clear();
    const VIRecord *rec = VIRec(vi);
    if (!rec) return false;
    if (keyword) *keyword = HelpTagText(rec->helpTag.get());
    FPath help = reinterpret_cast<FPath>(rec->helpPath.get());
    OwnedPath resolved(FEmptyPath(nullptr));
    if (!resolved.p) return false;
    // A VI without a help path goes on with not-a-path, which VerifyHelpPath refuses.
    if (!help || FPathCpy(resolved.p, help) != mgNoErr) FNotAPath(resolved.p);
    const bool exists = VerifyHelpPath(resolved.p, keyword ? keyword->c_str() : "",
                                       reinterpret_cast<FPath>(rec->path.get()));
    // Copied out on failure too, so the caller then holds not-a-path and no stale value.
    if (path) FPathCpy(path, resolved.p);
    return exists;
}

extern "C" void JumpToHelpFile(ObjHeap heap, int32 object) {
    OwnedPath path(FEmptyPath(nullptr));
    std::string keyword;
    if (path.p && GetObjectOnlineHelp(heap, object, path.p, &keyword)) ShowHelpFile(path.p, keyword);
}

extern "C" void RegisterVIMenuHelp(FPath path, const char *keyword) {
    if (!gMenuHelpPath) gMenuHelpPath = FNotAPath(nullptr);
    if (!gMenuHelpPath) return;
    // The path is copied, so the caller keeps its own. A null path or a failed copy clears the
    // earlier registration.
    if (!path || FPathCpy(gMenuHelpPath, path) != mgNoErr) FNotAPath(gMenuHelpPath);
    gMenuHelpKeyword = keyword ? keyword : "";
}

extern "C" void CallVIMenuHelp(void) {
    if (!gMenuHelpPath) gMenuHelpPath = FNotAPath(nullptr);
    // With nothing registered the viewer is still called, with not-a-path and no keyword.
    if (gMenuHelpPath) ShowHelpFile(gMenuHelpPath, gMenuHelpKeyword);
}

extern "C" MgErr OpenHelpContents(void) {
    FPath reference = HelpFilePath(kHelpFileReference);
    if (!reference) return mgErrFileNotFound;
    return WHelp(0, reference, kWHelpContents, 0);
}

extern "C" MgErr ControlOnlineHelp(FPath path, LStrHandle keyword, int32 operation, FPath viPath) {
    // The lambda captures the arguments by reference and its result is returned, so this rests on
    // RunOnUIThread waiting until it has run.
    return RunOnUIThread([&]() -> int32 { return ControlOnlineHelpHere(path, keyword, operation, viPath); });
}

// The program gets four arguments: its own path, the command as a decimal number, the help file
// and the keyword. The last two are passed even when empty, so their positions stay fixed.
int32 HelpViewerClient(struct _XDisplay *, const char *helpFile, uint32 command, uintptr_t data) {
    const std::string file = helpFile ? helpFile : "";
    const char *text = reinterpret_cast<const char *>(data);
    // data is an address only for these two commands; for others it may be a plain number and must
    // not be read as text.
    const std::string keyword = (command == kWHelpKey || command == kWHelpCommand) && text ? text : "";
    const std::string number = std::to_string(command);
    FPath program = nullptr;
    if (CfgGetDefault(cfgTypePath, "help.viewer"_ps, &program) != mgNoErr || !program) {
        // With no viewer configured the request is only printed and counts as done.
        DBPrintf("help: %s %s %s", number.c_str(), file.c_str(), keyword.c_str());
        return mgNoErr;
    }
    OwnedPath owned(program);
    UHandle programText = PathToCString(program);
    if (!programText) return mgErrMemFull;
    std::string programPath(reinterpret_cast<const char *>(*programText));
    AZDisposeHandle(programText);
    std::vector<std::string> args = {programPath, number, file, keyword};
    std::vector<char *> argv;
    // argv points into the strings of args, which therefore must not change or go away before the
    // program is started.
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (MgErr err = PStartProgram(programPath.c_str(), argv.data(), nullptr)) {
        DBPrintf("help: the viewer \"%s\" did not start, err %ld", programPath.c_str(), long(err));
        // Callers get this one code for any failed start; the actual error appears only in the
        // debug output.
        return mgErrMemFull;
    }
    return mgNoErr;
}

void ShellInstallOnlineHelp() {
    // Each hook table starts empty and gets only the rows served here.
    AppManagers managers{};
    managers.initHelp = InitHelp;
    managers.closeHelpFiles = CloseHelpFiles;
    AppManagersSetHooks(managers);
    AppMenuServices menus{};
    menus.openHelpContents = OpenHelpContents;
    menus.callVIMenuHelp = CallVIMenuHelp;
    AppMenuSetHooks(menus);
    WHelpHooks viewer{};
    viewer.winHelp = HelpViewerClient;
    WHelpSetHooks(viewer);
    // The Help window's online-help button shows and opens the described
    // object's help.
    HelpWindowLinks links{};
    links.hasOnlineHelp = HasObjectOnlineHelp;
    links.jumpToHelpFile = JumpToHelpFile;
    HelpLinksSetHooks(links);
    // So do the objects' pop-up menus, whose explain-error items open the
    // help folder's explain-error VI.
    PopUpServices popUp{};
    popUp.getObjectOnlineHelp = HasObjectOnlineHelp;
    popUp.jumpToHelpFile = JumpToHelpFile;
    popUp.helpDir = FHelpDir;
    popUp.openVINoDlg = OpenVINoDlg;
    PopUpSetHooks(popUp);
}
