// Posted requests: making the handle, the safety test before a request runs
// or stores its results, and the procedures of the requests the run-time
// library serves itself (the file dialog, the two alerts and the datalog
// conversion question). The procedures run on the user-interface thread.
#include "runtime/posted.h"

#include <type_traits>

#include "exec/execrecords.h"
#include "exec/virecord.h"
#include "loader/loadhooks.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "runtime/datalog_internal.h"
#include "runtime/lstrstore.h"
#include "runtime/rtrecords.h"
#include "runtime/rtservices.h"
#include "vilib/vilib.h"

namespace {

constexpr char kDBSource[] = "fileio";

// The dialog's flag word of each select mode; every request adds
// kKeepOwnStartFolder, so that these dialogs remember a start folder of
// their own.
constexpr int32 kSelectModeFlags[] = {0x168, 0xEA, 0x6A, 0x150, 0xD2, 0x52, 0x149, 0xCF, 0x4F};
constexpr int32 kSelectModeCount = int32(sizeof kSelectModeFlags / sizeof kSelectModeFlags[0]);
constexpr int32 kKeepOwnStartFolder = 0x400;
constexpr int32 kNoTypeList = -1;


// The procedures of the run-time library's own kinds; the VI server's
// (kinds 3 to 7) are members of gRTUpperServices.
int32 ProcOfKind(int32 kind, int32 (**proc)(void *)) {
    switch (kind) {
        case kPostFileDialog: *proc = PostedFileDialogProc; break;
        case kPostOneButtonAlert: *proc = PostedOneButtonAlertProc; break;
        case kPostTwoButtonAlert: *proc = PostedTwoButtonAlertProc; break;
        case kPostGetVIRef: *proc = gRTUpperServices.getVIRefEventProc; break;
        case kPostObjAttr: *proc = gRTUpperServices.qbObjAttrEventProc; break;
        case kPostReleaseVIRef: *proc = gRTUpperServices.releaseVIRefEventProc; break;
        case kPostObjMeth: *proc = gRTUpperServices.qbObjMethEventProc; break;
        case kPostGetAppRef: *proc = gRTUpperServices.getQBAppRefEventProc; break;
        case kPostDatalogConvert: *proc = PostedDatalogConvertProc; break;
        default: return 0;
    }
    return 1;
}

// A request's text as a Pascal string of at most 255 characters; a null
// handle or a negative length gives the empty text.
void ToPStr(LStrHandle s, PStr out) { (void)LStrToPascal(reinterpret_cast<UHandle>(s), out); }

// The place of the datalog descriptor the filter compares files with.
struct DatalogFilterData {
    UHandle tdBase;
    int32 tdOffset;
};

int32 DatalogFilter(FPath path, void *data) {
    const auto *d = static_cast<const DatalogFilterData *>(data);
    return FileIsDatalogOfType(path, d->tdBase, d->tdOffset) ? 1 : 0;
}
static_assert(std::is_same_v<decltype(&DatalogFilter), FileDialogFilterProc>);

// Copies src into the path in *slot, or into a new handle stored there
// when the slot is null.
MgErr StorePath(FPath *slot, FPath src) {
    if (*slot) return FPathCpy(*slot, src);
    FPath copy = src;
    if (MgErr err = FPathToPath(&copy)) return err;
    *slot = copy;
    return mgNoErr;
}

// Whether the chosen path names something: a file or folder, or else a
// member of the VI library its folder names.
uint8 ChosenExists(FPath path) {
    if (FExists(path)) return 1;
    uint8 name[256];
    if (FNamePtr(path, name) != mgNoErr) return 0;
    OwnedPath folder(FNotAPath(nullptr));
    if (!folder.p) return 0;
    return FDirName(path, folder.p) == mgNoErr && FileInArchive(folder.p, name, nullptr) == mgNoErr ? 1 : 0;
}

// The dialog itself, from the request's inputs, with the private start
// path (in: the start, out: the choice).
MgErr RunFileDialog(const FileDialogParams *p, FPath start) {
    uint8 prompt[256], name[256], pattern[256];
    ToPStr(p->prompt, prompt);
    ToPStr(p->defaultName, name);
    if (p->pattern) ToPStr(p->pattern, pattern);
    DatalogFilterData filterData{p->datalogTDBase, p->datalogTDOffset};
    FileDialogFilterProc filter = p->datalogTDBase ? DatalogFilter : nullptr;
    return FileDialog(kAlertCentre, kAlertCentre, prompt, start, name, p->pattern ? pattern : nullptr,
                      kSelectModeFlags[p->mode] | kKeepOwnStartFolder, 0, reinterpret_cast<void *>(filter),
                      filter ? &filterData : nullptr, kNoTypeList);
}

}  // namespace

extern "C" PostedEvtHandle NewPostedEvtHandle(void *arg, int32 kind, Occurrence occurrence, const int32 *checkWord,
                                              int32 checkValue, DataSpace *ds) {
    int32 (*proc)(void *) = nullptr;
    if (!ProcOfKind(kind, &proc)) {
        DBAssert(kDBSource, __LINE__, "posted request of an unknown kind");
        return nullptr;
    }
    auto h = reinterpret_cast<PostedEvtHandle>(AZNewHClr(sizeof(PostedEvt)));
    if (!h) return nullptr;
    PostedEvt &e = **h;
    e.proc = proc;
    e.arg = arg;
    e.occurrence = occurrence;
    e.vi = ds ? ds->viRecord : nullptr;
    e.ds = ds;
    e.checkValue = checkValue;
    e.checkWord = checkWord;
    return h;
}

extern "C" bool IsSafeHandler(PostedEvtHandle h) {
    if (!h || !*h) return false;
    const PostedEvt &e = **h;
    if (e.vi && (!OnTestSet(e.vi) || !e.ds || !IsVIDSP(e.vi, e.ds))) return false;
    if (e.checkWord && *e.checkWord != e.checkValue) return false;
    return true;
}

// Each procedure first makes sure its request is still safe: a record whose
// VI has gone is never written, not even cleared.

extern "C" int32 PostedFileDialogProc(void *params) {
    auto *p = static_cast<FileDialogParams *>(params);
    if (!p || !IsSafeHandler(p->handle)) return 0;
    if (FPath none = FNotAPath(p->result)) p->result = none;
    p->exists = 0;
    p->err = mgNoErr;
    if (p->mode < 0 || p->mode >= kSelectModeCount) {
        p->err = mgErrArg;
        return 0;
    }
    // The dialog writes its choice into a private copy of the start path.
    FPath start = p->startPath;
    MgErr err = mgNoErr;
    if (!start) {
        start = FNotAPath(nullptr);
        if (!start) err = mgErrMemFull;
    } else {
        err = FIsAPathOrNotAPath(start) ? FPathToPath(&start) : mgErrArg;
    }
    if (err) {
        p->err = err;
        return 0;
    }
    err = RunFileDialog(p, start);
    // The dialog is modal: the VI may have stopped or left memory meanwhile.
    if (IsSafeHandler(p->handle)) {
        if (!err) {
            err = StorePath(&p->result, start);
            if (!err) p->exists = ChosenExists(start);
        }
        p->err = err;
    }
    FDisposePath(start);
    return 0;
}

extern "C" int32 PostedOneButtonAlertProc(void *params) {
    auto *p = static_cast<OneButtonAlertParams *>(params);
    if (!p || !IsSafeHandler(p->handle)) return 0;
    uint8 button[256];
    if (p->button) ToPStr(p->button, button);
    OneButtonAlert(kAlertLStr, p->message, p->button ? button : nullptr, kAlertCentre, kAlertCentre);
    return 0;
}

extern "C" int32 PostedTwoButtonAlertProc(void *params) {
    auto *p = static_cast<TwoButtonAlertParams *>(params);
    if (!p || !IsSafeHandler(p->handle)) return 0;
    uint8 button1[256], button2[256];
    if (p->button1) ToPStr(p->button1, button1);
    if (p->button2) ToPStr(p->button2, button2);
    const bool first = TwoButtonAlert(kAlertLStr, p->message, p->button1 ? button1 : nullptr,
                                      p->button2 ? button2 : nullptr, 1, kAlertCentre, kAlertCentre);
    if (IsSafeHandler(p->handle) && p->answer) *p->answer = first ? 1 : 0;
    return 0;
}

extern "C" int32 PostedDatalogConvertProc(void *params) {
    auto *p = static_cast<DatalogConvertParams *>(params);
    if (!p || !IsSafeHandler(p->handle)) return 0;
    if (p->reserved) {
        DBAssert(kDBSource, __LINE__, "datalog conversion request with a non-zero reserved word");
        p->convert = 0;
        return 0;
    }
    // A missing text shows nothing and answers 0, as declining does.
    const MgErr asked = AskToConvertDatalog(p->path);
    if (IsSafeHandler(p->handle)) p->convert = asked == mgNoErr ? 1 : 0;
    return 0;
}
