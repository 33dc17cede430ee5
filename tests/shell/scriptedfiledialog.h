// A scripted file dialog for the tests of the layers that ask for one (the
// posted requests of compiled code, the loader's progress while it waits for
// an answer): registered over the program's own dialog for one scope, it
// answers in the order scripted (cancelled once the script has run out) and
// records what it was asked. The dialog's own behaviour is tested in
// test_filedialog.cpp through the program's registration. Header only.
#pragma once

#include <cstring>
#include <deque>

#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbpath.h"
#include "tests/platform/scopedhooks.h"

namespace scripteddialog {

// What the last file dialog was asked.
struct Asked {
    uint8 prompt[256];
    int32 flags;
    bool startGiven;  // the dialog was given a folder to start in
};

// Registers the scripted dialog as the loader's file dialog while it lives;
// one at a time.
class ScriptedFileDialog {
public:
    ScriptedFileDialog() : hooks_(LoaderShellSetHooks, LoaderShellRestoreHooks, Table()) { sActive = this; }
    ~ScriptedFileDialog() {
        for (Answer &a : answers_)
            if (a.chosen) FDisposePath(a.chosen);
        sActive = nullptr;
    }
    ScriptedFileDialog(const ScriptedFileDialog &) = delete;
    ScriptedFileDialog &operator=(const ScriptedFileDialog &) = delete;

    // The next dialog answers err; with mgNoErr it chooses a copy of chosen.
    void AnswerWith(MgErr err, FPath chosen = nullptr) {
        FPath copy = chosen;
        if (chosen && FPathToPath(&copy) != mgNoErr) copy = nullptr;
        answers_.push_back({err, copy});
    }
    // Runs proc(arg) once, while the next dialog is showing (the user taking
    // time over it while execution goes on).
    void WhileShowing(void (*proc)(void *), void *arg) {
        whileShowing_ = proc;
        whileShowingArg_ = arg;
    }
    int32 shown() const { return shown_; }
    const Asked &last() const { return last_; }

private:
    struct Answer {
        MgErr err;
        FPath chosen;  // owned; null unless err is mgNoErr
    };

    static LoaderShellServices Table() {
        LoaderShellServices s{};
        s.fileDialog = Show;
        return s;
    }

    static MgErr Show(int32, int32, ConstPStr prompt, FPath path, PStr name, ConstPStr, int32 flags, int32,
                      void *filterProc, void *filterData, int32) {
        ScriptedFileDialog *self = sActive;
        self->shown_++;
        self->last_ = Asked{};
        if (prompt) memcpy(self->last_.prompt, prompt, size_t(prompt[0]) + 1);
        self->last_.flags = flags;
        self->last_.startGiven = path && FIsAbsPath(path);
        if (void (*proc)(void *) = self->whileShowing_) {
            self->whileShowing_ = nullptr;
            proc(self->whileShowingArg_);
        }
        if (self->answers_.empty()) return kFileDialogCancelled;
        const Answer answer = self->answers_.front();
        self->answers_.pop_front();
        MgErr err = answer.err;
        if (!err && answer.chosen) {
            if (filterProc) reinterpret_cast<FileDialogFilterProc>(filterProc)(answer.chosen, filterData);
            err = path ? FPathCpy(path, answer.chosen) : mgErrArg;
            if (!err && name) FNamePtr(answer.chosen, name);
        }
        if (answer.chosen) FDisposePath(answer.chosen);
        return err;
    }

    static inline ScriptedFileDialog *sActive = nullptr;
    ScopedHooks<LoaderShellServices> hooks_;
    std::deque<Answer> answers_;
    void (*whileShowing_)(void *) = nullptr;
    void *whileShowingArg_ = nullptr;
    int32 shown_ = 0;
    Asked last_{};
};

}  // namespace scripteddialog
