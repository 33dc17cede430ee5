// Answers the program's alerts as a user would, through their own event
// route: while an alert runs its modal loop, the loop's execution slice
// posts Return or Escape into it, or presses one of its buttons. For tests
// that reach an alert of the program they run; records what each alert
// showed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qberrors.h"
#include "platform/qbstring.h"
#include "shell/alerts.h"
#include "shell/dialog.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "windows/eventq.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/wind.h"

namespace alertanswer {

enum class Answer { kReturn, kEscape, kButton1, kButton2, kButton3 };

// An alert as it was answered.
struct Shown {
    int32 buttons = 0;
    std::string message;
    std::vector<std::string> texts;  // the buttons' titles
};

// While it lives, answers each alert with the next of the answers given,
// then with the last of them (Return when none was given). The main loop's
// execution slice is chained: what was registered before still runs.
class AlertAnswers {
public:
    explicit AlertAnswers(std::vector<Answer> answers = {}) : answers_(std::move(answers)) {
        sActive = this;
        saved_ = WSetMainLoopHooks(WMainLoopHooks{Slice, nullptr, nullptr});
    }
    ~AlertAnswers() {
        WRestoreMainLoopHooks(saved_);
        sActive = nullptr;
    }
    AlertAnswers(const AlertAnswers &) = delete;
    AlertAnswers &operator=(const AlertAnswers &) = delete;

    // Runs proc once, while the next alert shows, before it is answered
    // (code that runs meanwhile).
    void WhileShowing(void (*proc)()) { whileShowing_ = proc; }

    const std::vector<Shown> &shown() const { return shown_; }
    int32 count() const { return int32(shown_.size()); }

private:
    static std::string Text(Dlg d, int32 item) {
        uint8 text[256] = {};
        if (DlgGetCtrlVal(d, item, kDlgValPStr, text) != mgNoErr) return "";
        return std::string(reinterpret_cast<const char *>(text + 1), text[0]);
    }

    static int32 Slice(int32 flag) {
        AlertAnswers *self = sActive;
        const int32 urgency = self->saved_.background(flag);
        Dlg d = DlgCurrentModal();
        WindHandle w = d ? DlgWindow(d) : nullptr;
        // An alert hides itself when its answer is served: until then the
        // answer given stands.
        if (!w || DlgGetItemProc(d) != AlertDialogProc || !WIsVisible(w)) {
            self->acted_ = nullptr;
            return urgency;
        }
        if (w == self->acted_) return urgency;
        self->acted_ = w;

        Shown s;
        s.buttons = ListCount(d, int32(FPRootObj(reinterpret_cast<UHandle>(d))->elements)) - 1;
        s.message = Text(d, s.buttons + 1);
        for (int32 i = 1; i <= s.buttons; i++) {
            const int32 part = FindPart(d, DlgItemDDO(d, i), kPartBoolText, 0);
            CPStrHandle list =
                part ? reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(d, part, kMultiLabelListAt).get()) : nullptr;
            ConstPStr t = list ? CPStrIndex(list, 0) : nullptr;
            s.texts.push_back(t ? std::string(reinterpret_cast<const char *>(t + 1), t[0]) : "");
        }
        const size_t n = self->shown_.size();
        self->shown_.push_back(s);
        if (void (*proc)() = self->whileShowing_) {
            self->whileShowing_ = nullptr;
            proc();
        }
        const Answer answer =
            self->answers_.empty() ? Answer::kReturn : self->answers_[std::min(n, self->answers_.size() - 1)];

        WEvent e{};
        e.window = reinterpret_cast<intptr_t>(w);
        if (answer == Answer::kReturn || answer == Answer::kEscape) {
            e.what = weKey;
            e.vkey = WEventVKeyWord(vkAscii);
            e.ch = answer == Answer::kReturn ? 10 : 27;
            EXPECT_EQ(WPostEvent(&e, 0, kWPostAnyLoop), mgNoErr);
        } else {
            // A pressed button, as the panel code reports it.
            e.what = kDlgEvDoit;
            e.where = int32(answer) - int32(Answer::kButton1) + 1;
            e.global = kDlgReplyValueChanged;
            WSendEvent(&e);
        }
        return urgency;
    }

    static inline AlertAnswers *sActive = nullptr;
    std::vector<Answer> answers_;
    std::vector<Shown> shown_;
    WindHandle acted_ = nullptr;
    void (*whileShowing_)() = nullptr;
    WMainLoopHooks saved_{};
};

}  // namespace alertanswer
