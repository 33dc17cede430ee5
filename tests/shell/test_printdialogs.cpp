// Tests of the print manager's dialogs from the program's resource file,
// answered by a helper window inside their modal loops: the page setup
// (paper, orientation, command) and the print dialog (page range).
#include "tests/shell/dialogtest.h"

#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/psdraw.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbstring.h"
#include "shell/dialog.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/print.h"
#include "shell/print_internal.h"
#include "tests/exec/virecordtest.h"

// Drives the print and page setup dialogs through their real modal loops and checks what they
// leave in the print record and the shared settings. A test hands Run a callback; Run posts an
// event to a helper window and then opens the dialog, whose loop delivers that event to Acting,
// which calls the callback with the dialog. The callback reads and sets items and must end by
// pressing a button that closes the dialog, since Run is blocked until then. The fixture saves the
// settings and commands and puts them back, because they are shared by the whole process.
QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

using namespace dialogtest;

namespace {

RsrcFileRefnum gAppFile = kNoRsrcFile;

// What the helper does in the dialog once it is the current modal one.
std::function<void(Dlg)> gAct;
// Reset in SetUp only, not by Run, which expects exactly 1 afterwards; a test can therefore call
// Run once.
int32 gActed = 0;

// Event handler of the helper window. With no modal dialog current it returns without counting, so
// an event served too early shows up as a failed gActed check in Run.
int32 Acting(WEvent *, intptr_t) {
    Dlg d = DlgCurrentModal();
    if (!d) return 1;
    gActed++;
    if (gAct) gAct(d);
    return 1;
}

// Imitates a hit on an item by sending the dialog's window the event directly instead of queueing
// it, so a test can check the effect on the next line.
void Press(Dlg d, int32 item) {
    WEvent e{};
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.what = kDlgEvDoit;
    e.where = item;
    e.global = kDlgReplyValueChanged;
    WSendEvent(&e);
}

bool BoolOf(Dlg d, int32 item) {
    uint8 v = 0;
    DlgGetCtrlVal(d, item, kDlgValBoolean, &v);
    return v != 0;
}

// The texts of a ring item, in order.
std::vector<std::string> RingTexts(Dlg d, int32 item) {
    // The list is a 4-byte count followed by Pascal strings, whose first byte is the length. A
    // missing part or list gives an empty vector, which fails the comparison instead of crashing.
    std::vector<std::string> out;
    const int32 part = FindPart(d, DlgItemDDO(d, item), kPartRingTexts, 0);
    CPStrHandle list = part ? reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(d, part, kMultiLabelListAt).get())
                            : nullptr;
    int32 n = 0;
    if (list) memcpy(&n, *list, 4);
    for (int32 i = 0; i < n; i++) {
        ConstPStr p = CPStrIndex(list, i);
        out.emplace_back(reinterpret_cast<const char *>(p + 1), p[0]);
    }
    return out;
}

class PrintDialogs : public DialogTest {
protected:
    WindHandle fActor = nullptr;
    UHandle fRecord = nullptr;
    // Copied when the fixture is constructed, before SetUp or a test body changes anything;
    // TearDown writes these copies back.
    PrinterSettings fSettings = *PSettings();
    std::string fCommand = PrintCommand(), fOptions = PrintXprOptions();

    void SetUp() override {
        DialogTest::SetUp();
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        fActor = WCreate(kWStyleEventHandler, nullptr, Acting, nullptr, 0, 0, 0);
        ASSERT_NE(fActor, nullptr);
        PInit();
        ASSERT_EQ(POpen(0, gAppFile), mgNoErr);
        fRecord = AZNewHClr(kPrintRecordSize);
        // The record starts zeroed and PValidate must answer 1 for it. The cancel test later
        // expects allPages to be 1, which zeroed memory alone would not give.
        ASSERT_EQ(PValidate(fRecord), 1);
        gActed = 0;
    }
    void TearDown() override {
        gAct = nullptr;
        AZDisposeHandle(fRecord);
        *PSettings() = fSettings;
        PrintSetCommands(fCommand.c_str(), fOptions.c_str());
        gPError = mgNoErr;
        // SetUp may have stopped before the file was opened, so the refnum is checked before
        // closing.
        if (gAppFile != kNoRsrcFile) RCloseFile(gAppFile);
        gAppFile = kNoRsrcFile;
        DialogTest::TearDown();
    }
    // Runs the dialog with the helper acting once inside it.
    int32 Run(int32 (*dialog)(UHandle), std::function<void(Dlg)> act) {
        // The callback has to be in place and the event queued before the dialog opens, because
        // the dialog call returns only when the dialog is dismissed.
        gAct = std::move(act);
        WEvent go{};
        go.what = weMouseIdle;
        go.window = reinterpret_cast<intptr_t>(fActor);
        EXPECT_EQ(WPostEvent(&go, 0, kWPostAnyLoop), mgNoErr);
        const int32 result = dialog(fRecord);
        EXPECT_EQ(gActed, 1);
        return result;
    }
    // Goes through the handle at each call, so a check made after a dialog reads the record's
    // current block.
    const PrintRecord &Rec() { return *reinterpret_cast<const PrintRecord *>(*fRecord); }
};

// "From:" with the range typed backwards prints the range in order; the
// radio pair follows the hits.
TEST_F(PrintDialogs, PrintDialogTakesARangeInOrder) {
    // Items here are 1 All, 2 From, 3 first page, 4 last page, 5 OK and 6 Cancel.
    const int32 result = Run(PJobDialog, [](Dlg d) {
        EXPECT_TRUE(BoolOf(d, 1)) << "All starts on";
        EXPECT_FALSE(BoolOf(d, 2));
        Press(d, 2);
        EXPECT_FALSE(BoolOf(d, 1));
        EXPECT_TRUE(BoolOf(d, 2));
        // Typed as 10 to 2; after OK the record must hold firstPage 2 and lastPage 10, with
        // allPages 0.
        const int32 first = 10, last = 2;
        DlgSetCtrlVal(d, 3, kDlgValInt32, &first);
        DlgSetCtrlVal(d, 4, kDlgValInt32, &last);
        Press(d, 5);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(int32(Rec().allPages), 0);
    EXPECT_EQ(int32(Rec().firstPage), 2);
    EXPECT_EQ(int32(Rec().lastPage), 10);
}

TEST_F(PrintDialogs, PrintDialogCancelledOrRefused) {
    EXPECT_EQ(Run(PJobDialog, [](Dlg d) { Press(d, 6); }), 0);
    EXPECT_EQ(int32(Rec().allPages), 1) << "the record as it was";
    // No helper event is posted for this call or the null one, so both must return 0 without
    // opening a dialog that nobody would answer.
    gPError = kPrintErrAborted;
    EXPECT_EQ(PJobDialog(fRecord), 0) << "an error pending shows nothing";
    // Cleared so that the error checked at the end can only come from the null record.
    gPError = mgNoErr;
    EXPECT_EQ(PJobDialog(nullptr), 0);
    EXPECT_EQ(gPError, kPrintErrBadRecord);
}

// OK takes the paper, the orientation and the command; the printable
// rectangle follows the paper. The ring names the papers and starts at
// the settings' paper.
TEST_F(PrintDialogs, PageSetupChangesTheSettings) {
    // Fixes the starting command and paper, so the checks do not depend on the process's settings.
    PrintSetCommands("lpr", "");
    PSettings()->paper = 2;
    const int32 result = Run(PStyleDialog, [](Dlg d) {
        EXPECT_EQ(RingTexts(d, 3), (std::vector<std::string>{"Letter 8.5 x 11 in", "Legal 8.5 x 14 in",
                                                              "Tabloid 11 x 17 in", "A3 297 x 420 mm",
                                                              "A4 210 x 297 mm", "B4 250 x 354 mm",
                                                              "B5 182 x 257 mm"}));
        // Starts at a value no ring entry has, so a read that stores nothing fails the check.
        int32 shown = -1;
        DlgGetCtrlVal(d, 3, kDlgValInt32, &shown);
        EXPECT_EQ(shown, 2) << "Tabloid";
        EXPECT_TRUE(BoolOf(d, 4)) << "portrait";
        Press(d, 5);
        EXPECT_FALSE(BoolOf(d, 4));
        // Ring values count from 0: 2 is Tabloid, the third text, and 4 is A4, the fifth.
        const int32 a4 = 4;
        DlgSetCtrlVal(d, 3, kDlgValInt32, &a4);
        DlgSetCtrlVal(d, 6, kDlgValCStr, "lpr -P 'office'");
        Press(d, 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(PSettings()->orientation, 1);
    EXPECT_EQ(PSettings()->paper, 4);
    // The order is top, left, bottom, right, so landscape is 523 high and 769 wide. A4 is about
    // 595 x 842 points, and the rectangle is some 72 points less each way.
    const Rect a4Landscape{0, 0, 523, 769};
    EXPECT_TRUE(DEqualRect(&PSettings()->printable, &a4Landscape));
    EXPECT_EQ(PrintCommand(), "lpr -P 'office'");
    EXPECT_EQ(int32(Rec().orientation), 1);
}

// Chooses landscape, then Cancel. No starting values are set here, so orientation 0 and "lpr" are
// the process's own, which holds only while the other tests restore what they change.
TEST_F(PrintDialogs, PageSetupCancelledChangesNothing) {
    const int32 result = Run(PStyleDialog, [](Dlg d) {
        Press(d, 5);
        Press(d, 2);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(PSettings()->orientation, 0);
    EXPECT_EQ(PrintCommand(), "lpr");
}

}  // namespace
