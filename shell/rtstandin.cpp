// The shell's scripted file dialog (see shell/rtstandin.h).
#include "shell/rtstandin.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"

namespace {

// Plays a file dialog from a script: RTStandInAnswerFileDialog queues answers, ShowFileDialog
// records each request and takes the front answer, and RTStandInReset clears both.
// ShellInstallRTStandIns hands ShowFileDialog to the loader. The queue owns the path of an answer
// until ShowFileDialog has copied it to the caller and disposed of it. LiveValueSet stands apart
// from the dialog and guards its values with its own mutex.
struct DialogAnswer {
    MgErr err;
    FPath chosen;  // owned; null unless err is mgNoErr
};

std::deque<DialogAnswer> gDialogAnswers;
void (*gWhileShowing)(void *) = nullptr;
void *gWhileShowingArg = nullptr;

int32 gDialogCount = 0;
RTFileDialogRecord gLastDialog{};


// A null string gives an empty one. Otherwise in[0] + 1 bytes are copied, so a length of 5 copies
// 6, and out needs room for 256.
void CopyPStr(PStr out, ConstPStr in) {
    out[0] = 0;
    if (in) memcpy(out, in, size_t(in[0]) + 1);
}

void RunWhileShowing() {
    // Cleared before the call, so proc runs once and may itself register another for the next
    // dialog.
    void (*proc)(void *) = gWhileShowing;
    gWhileShowing = nullptr;
    if (proc) proc(gWhileShowingArg);
}

// Set while a file dialog is showing: one runs at a time.
bool gFileDialogShowing = false;

MgErr ShowFileDialog(int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern, int32 flags,
                     int32, void *filterProc, void *filterData, int32 typeFilter) {
    // A file dialog asked for while one is showing is refused.
    if (gFileDialogShowing) return mgErrFileIO;
    gDialogCount++;
    RTFileDialogRecord &r = gLastDialog;
    // The record owns its start path, so the old one must go before the record is overwritten.
    if (r.start) FDisposePath(r.start);
    r = RTFileDialogRecord{};
    CopyPStr(r.prompt, prompt);
    CopyPStr(r.name, name);
    r.hasPattern = pattern != nullptr;
    CopyPStr(r.pattern, pattern);
    r.flags = flags;
    r.h = h;
    r.v = v;
    r.typeFilter = typeFilter;
    r.filterAnswer = -1;
    if (path) {
        FPath copy = path;
        if (FPathToPath(&copy) == mgNoErr) r.start = copy;
    }
    gFileDialogShowing = true;
    RunWhileShowing();
    gFileDialogShowing = false;
    // An unscripted dialog is cancelled, but it has already been counted and recorded.
    if (gDialogAnswers.empty()) return kFileDialogCancelled;
    DialogAnswer answer = gDialogAnswers.front();
    gDialogAnswers.pop_front();
    MgErr err = answer.err;
    if (!err) {
        // The filter's answer is only recorded; it does not change the choice.
        if (filterProc)
            r.filterAnswer = reinterpret_cast<FileDialogFilterProc>(filterProc)(answer.chosen, filterData);
        err = path ? FPathCpy(path, answer.chosen) : mgErrArg;
        if (!err && name) FNamePtr(answer.chosen, name);
    }
    if (answer.chosen) FDisposePath(answer.chosen);
    return err;
}

}  // namespace

// A value is held once: setting 5 live twice stores one 5, and a single clearing removes it.
void LiveValueSet::Set(uint32 value, bool live) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto at = std::find(values_.begin(), values_.end(), value);
    if (live && at == values_.end()) values_.push_back(value);
    if (!live && at != values_.end()) values_.erase(at);
}

bool LiveValueSet::Has(uint32 value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

void LiveValueSet::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
}

extern "C" MgErr RTStandInAnswerFileDialog(MgErr err, FPath chosen) {
    FPath copy = nullptr;
    if (!err) {
        if (!chosen) return mgErrArg;
        copy = chosen;
        if (MgErr e = FPathToPath(&copy)) return e;
    }
    gDialogAnswers.push_back({err, copy});
    return mgNoErr;
}

extern "C" void RTStandInWhileShowing(void (*proc)(void *arg), void *arg) {
    gWhileShowing = proc;
    gWhileShowingArg = arg;
}

extern "C" void RTStandInReset(void) {
    for (DialogAnswer &a : gDialogAnswers)
        if (a.chosen) FDisposePath(a.chosen);
    gDialogAnswers.clear();
    gWhileShowing = nullptr;
    gWhileShowingArg = nullptr;
    if (gLastDialog.start) FDisposePath(gLastDialog.start);
    gLastDialog = RTFileDialogRecord{};
    gDialogCount = 0;
}

extern "C" int32 RTStandInFileDialogCount(void) { return gDialogCount; }
// Points at the one live record, which the next dialog overwrites, disposing of its start path.
extern "C" const RTFileDialogRecord *RTStandInLastFileDialog(void) { return gDialogCount ? &gLastDialog : nullptr; }


void ShellInstallRTStandIns() {
    LoaderShellServices loader{};
    loader.fileDialog = ShowFileDialog;
    LoaderShellSetHooks(loader);
}
