// The program's own file dialog without a display: the dialog of the
// application resource file run by its registered service over a fixture
// tree in a private folder, driven by events sent to its window from the
// modal loop's execution slice; alerts answered and recorded. Listing and
// filtering, buttons, typed paths, the path ring and recent folders, the
// choice checks, New..., nesting and the remembered folder.
#include "tests/shell/dialogtest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "loader/vifind.h"
#include "shell/alerts.h"
#include "shell/appmanagers.h"
#include "shell/filechoice.h"
#include "shell/filedialog.h"
#include "shell/filedialog_internal.h"
#include "shell/filenames.h"
#include "shell/recentpaths.h"
#include "tests/shell/alertanswer.h"
// The VI libraries' test writers; their Pascal-string helper renamed away
// from the text tests' own.
#define P VILibTestP
#include "tests/vilib/vilibtest.h"
#undef P
#include "vilib/vilib.h"

// Runs the file dialog in its own modal loop and checks what it lists, accepts and remembers. Run
// calls FileDialog, which does not return until the dialog ends, so a DialogScript hooks the
// loop's background slice and runs the test's steps from there. Steps act through helpers such as
// Press and Type, and read the dialog back with Rows and Field into variables that the test checks
// after Run. The fixture builds the folder tree, installs the services and restores the hooks. A
// script must be in place before Run, and its last step must end the dialog.
QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using alertanswer::AlertAnswers;
using alertanswer::Answer;

// At namespace scope because the appResFile hook is a lambda without captures and reads the number
// from here.
RsrcFileRefnum gAppFile = kNoRsrcFile;

// The length goes into one byte, so the text may have at most 255 characters.
std::string Pas(const std::string &s) { return std::string(1, char(s.size())) + s; }
// Points into the string passed in, so that string must outlive the use. This is why callers keep
// the result of Pas in a named variable.
ConstPStr PS(const std::string &pascal) { return reinterpret_cast<ConstPStr>(pascal.data()); }
std::string PText(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// Converts in two calls. The first gets a bare count of -1 with no room for text behind it and
// leaves the needed length there. The second gets a buffer laid out as a four-byte count followed
// by that many characters.
std::string PathText(FPath p) {
    int32 len = -1;
    FPathToText(p, reinterpret_cast<LStrPtr>(&len));
    std::vector<uint8> buf(size_t(len) + 4);
    memcpy(buf.data(), &len, 4);
    FPathToText(p, reinterpret_cast<LStrPtr>(buf.data()));
    return std::string(reinterpret_cast<char *>(buf.data() + 4), size_t(len));
}

// Steps run in the modal loop of the file dialog (or of its name dialog),
// one per pass of the loop's execution slice while that dialog is the
// innermost one, each a few passes after the last. A dialog still open when
// the steps have run out is a failure and is cancelled.
class DialogScript {
public:
    typedef std::function<void(Dlg)> Step;
    // Only one script can be in force at a time, as Slice finds it through sActive. The pointer is
    // set before the hooks, because Slice uses it without a null check.
    explicit DialogScript(std::vector<Step> steps = {}) : steps_(std::move(steps)) {
        sActive = this;
        saved_ = WSetMainLoopHooks(WMainLoopHooks{Slice, nullptr, nullptr});
    }
    ~DialogScript() {
        // The loop gets its old hooks back before sActive is cleared, the reverse of the
        // constructor's order.
        WRestoreMainLoopHooks(saved_);
        sActive = nullptr;
    }
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;
    // For use between runs, not from inside a step: growing the vector can move the function that
    // is being run.
    void Add(Step s) { steps_.push_back(std::move(s)); }
    // Counts the steps started, which tells a test whether a dialog was opened for them.
    size_t ran() const { return next_; }

private:
    // One pass of the loop. The hook that was there before runs first and its urgency is returned
    // on every path, so the loop goes on as it would without a script. At most one step is run,
    // and only when the innermost modal dialog is one the script drives.
    static int32 Slice(int32 flag) {
        DialogScript *self = sActive;
        const int32 urgency = self->saved_.background(flag);
        Dlg d = DlgCurrentModal();
        // A step may open a nested dialog (New...): the steps go on in it.
        if (!d || d == self->busy_) return urgency;
        const DlgItemProc proc = DlgGetItemProc(d);
        // Some other modal dialog is in front. The pass is left to it and no step is used up.
        if (proc != FileDialogProc && proc != CallbackProc) return urgency;
        // Already told to quit after the script ran out. Without this check the failure could be
        // reported again while the dialog is closing.
        if (d == self->quitting_) return urgency;
        // A quit posted by the last step is served within a pass or two:
        // the next step waits for it.
        if (self->settle_ > 0) {
            self->settle_--;
            return urgency;
        }
        // Kept on the stack because Slice is re-entered: a step that opens the name dialog is
        // still running while that dialog's loop calls Slice for the next step.
        const Dlg outer = self->busy_;
        self->busy_ = d;
        if (self->next_ < self->steps_.size()) {
            self->settle_ = kSettlePasses;
            // next_ moves on before the step is called, so a nested loop started by the step takes
            // the following step and not the same one again.
            self->steps_[self->next_++](d);
            self->idle_ = 0;
        } else if (++self->idle_ > kGracePasses) {
            // The last step's quit is served within a few passes.
            ADD_FAILURE() << "a dialog left open after the script";
            self->quitting_ = d;
            // The forced cancel makes FileDialog return, so a script that is too short fails the
            // test and does not hang it.
            DlgQuit(d, kFileDialogCancelled);
        }
        // Back to the dialog whose step opened this one, or to null for the outermost.
        self->busy_ = outer;
        return urgency;
    }

    // Passes without a step left before an open dialog counts as forgotten. The count starts again
    // after each step.
    static constexpr int32 kGracePasses = 100;
    // After a step, the next three passes only count settle_ down from 3 to 0, and the fourth runs
    // the following step.
    static constexpr int32 kSettlePasses = 3;
    static inline DialogScript *sActive = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int32 idle_ = 0;
    int32 settle_ = 0;
    // The dialog whose step has not returned yet. Slice skips it, so that two steps never run in
    // the same dialog at once.
    Dlg busy_ = nullptr;
    Dlg quitting_ = nullptr;
    WMainLoopHooks saved_{};
};

// Events as the panel code sends them.
void Press(Dlg d, int32 item) {
    // Reports a changed value but does not change one, so for a list, ring or text field the
    // caller sets the value first. The item number travels in where.
    WEvent e{};
    e.what = kDlgEvDoit;
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.where = item;
    e.global = kDlgReplyValueChanged;
    // Sent, not queued: steps read the dialog's new state in the very next statement.
    WSendEvent(&e);
}
void Escape(Dlg d) {
    WEvent e{};
    e.what = weKey;
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.vkey = WEventVKeyWord(vkAscii);
    // Escape goes in as character 27 of an ASCII key event, not as a virtual key of its own.
    e.ch = 27;
    WSendEvent(&e);
}
// For keys that have a virtual key code and no character. The modifiers let a test hold the menu
// key, as for moving up and down the folders.
void Key(Dlg d, int16 vk, int32 modifiers) {
    WEvent e{};
    e.what = weKey;
    e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
    e.vkey = WEventVKeyWord(vk);
    e.modifiers = modifiers;
    WSendEvent(&e);
}
// Characters typed on the keyboard into whatever holds the key focus.
void Chars(Dlg d, const std::string &text) {
    for (char c : text) {
        WEvent e{};
        e.what = weKey;
        e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
        e.vkey = WEventVKeyWord(vkAscii);
        // Through uint8, so that a character above 127 does not turn into a negative number where
        // char is signed.
        e.ch = uint8(c);
        WSendEvent(&e);
    }
}
// The row's index in the list, or a negative number when no row has that name.
int32 Row(Dlg d, const std::string &name) {
    const std::string p = Pas(name);
    return DlgFindListItem(d, kFDItemList, PS(p));
}
void Click(Dlg d, const std::string &name) {
    const int32 row = Row(d, name);
    // A failed ASSERT returns from this helper only. The step that called it goes on with its next
    // statement.
    ASSERT_GE(row, 0) << name;
    DlgSetSelectedListItem(d, kFDItemList, row, 1);
    Press(d, kFDItemList);
}
void DoubleClick(Dlg d, const std::string &name) {
    const int32 row = Row(d, name);
    ASSERT_GE(row, 0) << name;
    DlgSetSelectedListItem(d, kFDItemList, row, 1);
    // The active item is what sets this apart from Click: with it, the same event opens the folder
    // or chooses the file.
    ListboxLBD(d, DlgItemDDO(d, kFDItemList))->activeItem = row;
    Press(d, kFDItemList);
}
void Type(Dlg d, const std::string &text) {
    // The row selected before is dropped first, so that the name in the field is what the dialog
    // acts on. Unlike Chars, this sets the field directly and does not depend on the key focus.
    DlgSetSelectedListItem(d, kFDItemList, -1, 0);
    const std::string p = Pas(text);
    DlgSetCtrlVal(d, kFDItemName, kDlgValPStr, PS(p));
    Press(d, kFDItemName);
}
// The entry counts from 0. In the path ring entry 0 is the folder listed, and in the filter ring
// it is "View All".
void ChooseRing(Dlg d, int32 item, int32 entry) {
    DlgSetCtrlVal(d, item, kDlgValInt32, &entry);
    Press(d, item);
}
std::string Field(Dlg d, int32 item) {
    uint8 t[256] = {0};
    DlgGetCtrlVal(d, item, kDlgValPStr, t);
    return PText(t);
}

// The rows as "name:symbol", with "-" after the symbol of a disabled row.
std::vector<std::string> Rows(Dlg d) {
    std::vector<std::string> out;
    LBD *lbd = ListboxLBD(d, DlgItemDDO(d, kFDItemList));
    for (int32 i = 0; i < DlgGetNumListItems(d, kFDItemList); i++) {
        UHandle h = nullptr;
        DlgGetListItem(d, kFDItemList, i, &h);
        std::string name = h ? std::string(reinterpret_cast<char *>(reinterpret_cast<LStr *>(*h)->str),
                                           size_t(reinterpret_cast<LStr *>(*h)->cnt))
                             : "";
        std::string row = name + ":" + std::to_string(int16(DlgGetListItemGlyph(d, kFDItemList, i)));
        if (ListboxItems(lbd)[i].flags & kLBItemDisabled) row += "-";
        out.push_back(row);
    }
    return out;
}
std::vector<std::string> RingTexts(Dlg d, int32 item) {
    std::vector<std::string> out;
    // The texts hang on a part of the ring, as a handle that starts with a four-byte count
    // followed by Pascal strings. A ring without that part or list gives an empty result.
    const int32 part = FindPart(d, DlgItemDDO(d, item), kPartRingTexts, 0);
    CPStrHandle list = part ? reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(d, part, kMultiLabelListAt).get())
                            : nullptr;
    int32 n = 0;
    if (list) memcpy(&n, *list, 4);
    for (int32 i = 0; i < n; i++) out.push_back(PText(CPStrIndex(list, i)));
    return out;
}
int32 ItemState(Dlg d, int32 item) {
    const uint32 flags = uint32(ObjAt(d, DlgItemDDO(d, item))->flags);
    // Greyed is looked at first, so an item with both flags set reports as greyed.
    return (flags & kFPObjGreyed) ? kDlgGreyed : (flags & kFPObjDisabled) ? kDlgDisabled : kDlgEnabled;
}
bool Hidden(Dlg d, int32 item) { return (uint32(ObjAt(d, DlgItemDDO(d, item))->flags) & kFPObjHidden) != 0; }
std::string OpenText(Dlg d) {
    const int32 part = FindPart(d, DlgItemDDO(d, kFDItemOpen), kPartBoolText, 0);
    CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(d, part, kMultiLabelListAt).get());
    // Text 0 of the button's list, the one the dialog changes between "OK" and "Open".
    return PText(CPStrIndex(list, 0));
}

// The fixture tree: a folder with files of each type, dot files, a VI
// library with top-level members and a subfolder.
class FileDialogTest : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Both sets of hooks are copied before anything is installed, so that TearDown can put
        // back what was there before the test.
        savedLoader_ = gLoaderShellServices;
        savedEngine_ = gEngineHooks;
        PathGuard file{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(file, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
        ShellInstallAlerts();
        ShellInstallFileDialog();
        // The dialog remembers folders from one call to the next. Without the reset, a test could
        // start in a folder left by the one before it.
        FDResetDialogState();
        root = dir.path;
        // The file type decides the symbol in the listing and which filter keeps the row: for
        // instance b.ctl gets symbol 23 and c.log 22.
        for (const auto &[name, type] : std::map<std::string, uint32>{{"a.vi", kRsrcKindQBIN},
                                                                         {"b.ctl", FourCC("QBCC")},
                                                                         {"c.log", FourCC("QBDL")},
                                                                         {"d.sub", FourCC("QBSB")},
                                                                         {".hidden.vi", kRsrcKindQBIN}})
            ASSERT_EQ(WriteRsrcFile(dir / name, type, {}), mgNoErr);
        // A file without a resource type, listed with symbol 13. The entries whose names begin
        // with a dot are there to be left out, since no wanted listing has them.
        std::ofstream(dir / "plain.txt") << "x";
        std::ofstream(dir / ".dotfile") << "x";
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir / ".dotdir").c_str(), 0755), 0);
        ASSERT_EQ(WriteRsrcFile(dir / "sub/inner.vi", kRsrcKindQBIN, {}), mgNoErr);
        // Zeta.vi is written before Alpha.vi so that the listing has to sort them. The two members
        // without the top-level flag must come after the empty row.
        ASSERT_EQ(WriteLibrary(dir / "lib.llb", {{"Zeta.vi", kRsrcKindQBIN, kVILibTopLevel, {}},
                                                  {"Alpha.vi", kRsrcKindQBIN, kVILibTopLevel, {}},
                                                  {"helper.vi", kRsrcKindQBIN, 0, {}},
                                                  {"knob.ctl", FourCC("QBCC"), 0, {}}}),
                  mgNoErr);
    }
    void TearDown() override {
        // The recent folders outlive a dialog and there are two lists, so each is selected in turn
        // and emptied from the front. List 0 is left selected for the next test.
        for (int32 flags : {0, kFDExecLists}) {
            FDUseRecentPaths(flags);
            while (FDRecentPathCount() > 0) FDRemoveRecentPath(0);
        }
        FDUseRecentPaths(0);
        FDResetDialogState();
        // The hooks are put back before the file is closed, as appResFile would otherwise still
        // hand out its number.
        LoaderShellRestoreHooks(savedLoader_);
        EngineRestoreHooks(savedEngine_);
        if (gAppFile != kNoRsrcFile) RCloseFile(gAppFile);
        gAppFile = kNoRsrcFile;
        DialogTest::TearDown();
    }

    // Runs the dialog through the loader's entry with the start path text;
    // *chosen the path's text afterwards.
    MgErr Run(const std::string &start, int32 flags, std::string *chosen = nullptr, std::string *name = nullptr,
              int32 typeFilter = -1, const std::string &pattern = "", FileDialogFilterProc filter = nullptr) {
        // The path is both input and output: it starts as the start path and the dialog writes the
        // choice into it. It is copied to *chosen on a cancel as well, so tests look at the error
        // before they trust it.
        PathGuard path(start);
        uint8 nm[256] = {0};
        const std::string pat = Pas(pattern);
        // An empty pattern is passed as null, which means no custom pattern.
        const MgErr err = FileDialog(kDlgCentre, kDlgCentre, nullptr, path, nm, pattern.empty() ? nullptr : PS(pat),
                                     flags, 0, reinterpret_cast<void *>(filter), nullptr, typeFilter);
        if (chosen) *chosen = PathText(path);
        if (name) *name = PText(nm);
        return err;
    }

    ScratchDir dir;
    std::string root;

private:
    LoaderShellServices savedLoader_{};
    EngineHooks savedEngine_{};
};

// ---- Listing and filtering ----

int32 RejectC(FPath path, void *) {
    uint8 n[256];
    FNamePtr(path, n);
    // Nonzero keeps the row. The filter is shown everything that might be listed and turns away
    // the one log file.
    return PText(n) != "c.log";
}

// One dialog per case: its single step picks a filter if the case has one, copies the rows and
// cancels. 0x148 and 0x149 differ in one bit, and with it set lib.llb loses its "-" and stays
// under a VI filter.
TEST_F(FileDialogTest, ListingFollowsTheFlagsTheFilterRingAndThePattern) {
    struct Case {
        const char *what;
        std::string folder;
        int32 flags;
        int32 typeFilter;
        std::string pattern;
        int32 ringEntry;  // -1: as the dialog starts
        FileDialogFilterProc filter;
        std::vector<std::string> rows;
    } cases[] = {
        {"existing files, all listed", "", 0x148, -1, "", -1, nullptr,
         {"..:15", "a.vi:21", "b.ctl:23", "c.log:22", "d.sub:24", "lib.llb:26-", "plain.txt:13", "sub:14"}},
        {"VI filter: folders stay, other files go", "", 0x148, 128, "", -1, nullptr,
         {"..:15", "a.vi:21", "sub:14"}},
        {"VI filter, libraries opened: the library stays", "", 0x149, 128, "", -1, nullptr,
         {"..:15", "a.vi:21", "lib.llb:26", "sub:14"}},
        {"View All chosen after the filter", "", 0x148, 131, "", 0, nullptr,
         {"..:15", "a.vi:21", "b.ctl:23", "c.log:22", "d.sub:24", "lib.llb:26-", "plain.txt:13", "sub:14"}},
        {"second filter of a list", "", 0x148, 131, "", 3, nullptr, {"..:15", "b.ctl:23", "sub:14"}},
        {"custom pattern", "", 0x148, -1, "*.l*", -1, nullptr, {"..:15", "c.log:22", "lib.llb:26-", "sub:14"}},
        {"caller's filter", "", 0x148, -1, "", -1, RejectC,
         {"..:15", "a.vi:21", "b.ctl:23", "d.sub:24", "lib.llb:26-", "plain.txt:13", "sub:14"}},
        {"new file: every row greyed but where navigation leads", "", 0xCA, -1, "", -1, nullptr,
         {"..:15", "a.vi:21-", "b.ctl:23-", "c.log:22-", "d.sub:24-", "lib.llb:26-", "plain.txt:13-", "sub:14"}},
        {"folders chosen: files greyed, \".\" offered", "", 0x150, -1, "", -1, nullptr,
         {"..:15", ".:15", "a.vi:21-", "b.ctl:23-", "c.log:22-", "d.sub:24-", "lib.llb:26-", "plain.txt:13-",
          "sub:14"}},
        {"without navigation: no pseudo rows", "", 0x108, -1, "", -1, nullptr,
         {"a.vi:21", "b.ctl:23", "c.log:22", "d.sub:24", "lib.llb:26-", "plain.txt:13", "sub:14-"}},
        {"a library: top-level members, the empty row, the rest", "lib.llb", 0x169, -1, "", -1, nullptr,
         {"..:15", ".:27", "Alpha.vi:21", "Zeta.vi:21", ":-1", "helper.vi:21", "knob.ctl:23"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows, ring;
        DialogScript script({[&](Dlg d) {
            // Choosing an entry lists the folder again at once, so the rows are read after it.
            if (c.ringEntry >= 0) ChooseRing(d, kFDItemFilterRing, c.ringEntry);
            rows = Rows(d);
            Press(d, kFDItemCancel);
        }});
        EXPECT_EQ(Run(c.folder.empty() ? root : root + "/" + c.folder, c.flags, nullptr, nullptr, c.typeFilter,
                      c.pattern, c.filter),
                  kFileDialogCancelled);
        EXPECT_EQ(rows, c.rows);
    }
}

// The ring wraps the list's own filters between "View All" and "Custom Pattern". It starts on
// entry 1, the first of the list's own, and the pattern field stays hidden until the last entry is
// in use.
TEST_F(FileDialogTest, TheFilterRingHoldsTheListsFilters) {
    std::vector<std::string> ring;
    int32 shown = -1;
    bool patternHidden = false;
    DialogScript script({[&](Dlg d) {
        ring = RingTexts(d, kFDItemFilterRing);
        DlgGetCtrlVal(d, kFDItemFilterRing, kDlgValInt32, &shown);
        patternHidden = Hidden(d, kFDItemPattern);
        Press(d, kFDItemCancel);
    }});
    EXPECT_EQ(Run(root, 0x148, nullptr, nullptr, 137), kFileDialogCancelled);
    EXPECT_EQ(ring, (std::vector<std::string>{"View All", "VIs & Controls", "VIs", "Controls", "Templates",
                                               "Custom Pattern"}));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(patternHidden);
}

// An 'FDFL' whose counts or names run past the resource is refused; a
// missing one ends the call before any dialog is shown.
TEST_F(FileDialogTest, AMalformedFilterListIsRefused) {
    // Appends a number with its high byte first, so 1 becomes the bytes 0, 0, 0, 1.
    auto be = [](std::vector<uint8> &b, uint32 v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8(v >> s));
    };
    // The good body is 16 bytes long: a filter count of 1, the name as length 3 and "VIs", a type
    // count of 1 and one type. Each bad body breaks one of these counts or lengths.
    std::vector<uint8> good, countTooBig, nameTooLong, typesTooMany;
    be(good, 1);
    for (uint8 c : {uint8(3), uint8('V'), uint8('I'), uint8('s')}) good.push_back(c);
    be(good, 1);
    be(good, kRsrcKindQBIN);
    be(countTooBig, 5);
    be(nameTooLong, 1);
    // A name length of 200 with a single character behind it, so the name would run past the end.
    nameTooLong.push_back(200);
    nameTooLong.push_back('x');
    be(nameTooLong, 0);
    // The first 8 bytes are the filter count and the name. The type count of 1000 that follows has
    // just one type behind it.
    typesTooMany.assign(good.begin(), good.begin() + 8);
    be(typesTooMany, 1000);
    be(typesTooMany, kRsrcKindQBIN);
    struct Case {
        const char *what;
        std::vector<uint8> body;
        MgErr err;
        size_t filters;
    } cases[] = {{"well formed", good, mgNoErr, 1},
                 {"filter count", countTooBig, mgErrArg, 0},
                 {"padded name", nameTooLong, mgErrArg, 0},
                 {"type count", typesTooMany, mgErrArg, 0},
                 {"cut inside the types", std::vector<uint8>(good.begin(), good.end() - 2), mgErrArg, 0},
                 {"empty", {}, mgErrArg, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with an entry of its own, so that a refused body must empty the list and cannot
        // pass by leaving it alone.
        std::vector<FDFilter> filters{{"old", {1}}};
        EXPECT_EQ(FDParseFilters(c.body.data(), int64_t(c.body.size()), &filters), c.err);
        EXPECT_EQ(filters.size(), c.filters);
    }
    // Has no steps, so a dialog that opened after all would be reported by the script as left open
    // and then cancelled.
    DialogScript script;
    EXPECT_EQ(Run(root, 0x148, nullptr, nullptr, 9999), mgErrRsrcNotFound);
    EXPECT_EQ(script.ran(), 0u);
}

// ---- Buttons ----

TEST_F(FileDialogTest, ButtonsFollowTheKindAndTheFlags) {
    // The Open button carries two meanings. It reads "Open" when it would enter the row or typed
    // folder and "OK" when it would choose it. Where folders or libraries can themselves be
    // chosen, a separate Select button appears.
    struct Case {
        const char *what;
        int32 flags;
        std::string row;  // "" with the name typed below
        std::string typed;
        std::string openText;
        int32 selectState, openState;  // -1 when the Select button is not in use
        int32 defaultItem;
    } cases[] = {
        {"file row, files chosen", 0x148, "a.vi", "", "OK", -1, -1, kFDItemOpen},
        {"folder row, files chosen", 0x148, "sub", "", "Open", -1, -1, kFDItemOpen},
        {"library row, libraries opened", 0x149, "lib.llb", "", "Open", -1, -1, kFDItemOpen},
        {"library row, libraries not opened", 0x148, "lib.llb", "", "OK", -1, -1, kFDItemOpen},
        {"folder row, folders chosen", 0x150, "sub", "", "Open", kDlgEnabled, kDlgEnabled, kFDItemOpen},
        {"library row, libraries chosen and opened", 0x169, "lib.llb", "", "Open", kDlgEnabled, kDlgEnabled,
         kFDItemOpen},
        {"\".\" row, folders chosen", 0x150, ".", "", "Open", kDlgEnabled, kDlgGreyed, kFDItemSelect},
        {"typed new name, folders chosen", 0x150, "", "newdir", "Open", kDlgEnabled, kDlgEnabled, kFDItemSelect},
        {"typed new name, files chosen", 0xCA, "", "new.vi", "OK", -1, -1, kFDItemOpen},
        {"typed folder name, files chosen", 0xCA, "", "sub", "Open", -1, -1, kFDItemOpen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        // The two states keep their -1 when the Select button is hidden, which is what the cases
        // for plain files expect.
        int32 select = -1, open = -1, def = 0;
        DialogScript script({[&](Dlg d) {
            if (c.row.empty())
                Type(d, c.typed);
            else
                Click(d, c.row);
            text = OpenText(d);
            if (!Hidden(d, kFDItemSelect)) {
                select = ItemState(d, kFDItemSelect);
                open = ItemState(d, kFDItemOpen);
            }
            // The default item is the one Return presses. For the "." row Open is greyed and
            // Select takes its place, since there is nothing to go into.
            def = DlgGetHotKey(d, 0, nullptr);
            Press(d, kFDItemCancel);
        }});
        EXPECT_EQ(Run(root, c.flags), kFileDialogCancelled);
        EXPECT_EQ(text, c.openText);
        EXPECT_EQ(select, c.selectState);
        EXPECT_EQ(open, c.openState);
        EXPECT_EQ(def, c.defaultItem);
    }
}

// ---- Choosing ----

TEST_F(FileDialogTest, RowsAndTypedPathsChoose) {
    // Each case is one step that ends its own dialog. When a choice is refused the dialog stays
    // open, so those steps go on to press Cancel and the result is a cancel, with the alert
    // telling why.
    struct Case {
        const char *what;
        int32 flags;
        std::function<void(Dlg)> act;
        MgErr result;
        std::string chosen;  // relative to the root
        std::vector<std::string> alerts;
    } cases[] = {
        {"double click on a file", 0x148, [](Dlg d) { DoubleClick(d, "a.vi"); }, mgNoErr, "/a.vi", {}},
        {"relative path with a subfolder", 0x148, [](Dlg d) {
             Type(d, "sub/inner.vi");
             Press(d, kFDItemOpen);
         },
         mgNoErr, "/sub/inner.vi", {}},
        {"missing subfolder", 0x148, [](Dlg d) {
             Type(d, "nowhere/inner.vi");
             Press(d, kFDItemOpen);
             Press(d, kFDItemCancel);
         },
         kFileDialogCancelled, "", {"/nowhere is not an existing directory. Please make sure this name is correct."}},
        {"a file that must exist but does not", 0x148, [](Dlg d) {
             Type(d, "ghost.vi");
             Press(d, kFDItemOpen);
             Press(d, kFDItemCancel);
         },
         kFileDialogCancelled, "", {"/ghost.vi does not exist."}},
        {"a new file", 0xCA, [](Dlg d) {
             Type(d, "new.vi");
             Press(d, kFDItemOpen);
         },
         mgNoErr, "/new.vi", {}},
        {"folder by Select", 0x150, [](Dlg d) {
             Click(d, "sub");
             Press(d, kFDItemSelect);
         },
         mgNoErr, "/sub", {}},
        {"\".\" by Select", 0x150, [](Dlg d) {
             Click(d, ".");
             Press(d, kFDItemSelect);
         },
         mgNoErr, "", {}},
        {"\"..\" then a file of the parent", 0x148, [](Dlg d) {
             // Goes down and up again within one step, which works because each double click is
             // handled before the helper returns.
             DoubleClick(d, "sub");
             EXPECT_EQ(Rows(d), (std::vector<std::string>{"..:15", "inner.vi:21"}));
             DoubleClick(d, "..");
             DoubleClick(d, "b.ctl");
         },
         mgNoErr, "/b.ctl", {}},
        {"typed \"..\" and \".\"", 0x148, [](Dlg d) {
             DoubleClick(d, "sub");
             // A typed "." stays in the folder and only clears the field, ".." goes to the parent,
             // and "sub/" goes into the subfolder and chooses nothing.
             Type(d, ".");
             Press(d, kFDItemOpen);
             EXPECT_EQ(Field(d, kFDItemName), "");
             Type(d, "..");
             Press(d, kFDItemOpen);
             EXPECT_NE(Row(d, "sub"), -1);
             Type(d, "sub/");
             Press(d, kFDItemOpen);
             EXPECT_EQ(Rows(d), (std::vector<std::string>{"..:15", "inner.vi:21"}));
             DoubleClick(d, "inner.vi");
         },
         mgNoErr, "/sub/inner.vi", {}},
        {"a library member", 0x149, [](Dlg d) {
             DoubleClick(d, "lib.llb");
             DoubleClick(d, "helper.vi");
         },
         mgNoErr, "/lib.llb/helper.vi", {}},
        {"Escape cancels", 0x148, [](Dlg d) { Escape(d); }, kFileDialogCancelled, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AlertAnswers alerts;
        DialogScript script({c.act});
        std::string chosen;
        EXPECT_EQ(Run(root, c.flags, &chosen), c.result);
        // The path is compared for accepted choices only. For a cancel the case has no wanted
        // path.
        if (c.result == mgNoErr) EXPECT_EQ(chosen, root + c.chosen);
        std::vector<std::string> shown;
        for (const auto &s : alerts.shown()) {
            std::string m = s.message;
            // The private folder's name differs from run to run, so it is cut out: its path
            // followed by "/ghost.vi does not exist." becomes "/ghost.vi does not exist."
            const size_t at = m.find(root);
            if (at != std::string::npos) m.erase(at, root.size());
            shown.push_back(m);
        }
        EXPECT_EQ(shown, c.alerts);
    }
}

// A new file's dialog opens with its default name selected in the name
// field; a name typed over it and ended with Return or Enter is the one
// chosen, the typed text taken even while it is still being edited.
TEST_F(FileDialogTest, ReturnOrEnterChoosesTheNameTyped) {
    // The two keys arrive by different ways: Return as the character "\r" and Enter as a virtual
    // key. Both have to take over the text still being edited before the dialog ends.
    struct Case {
        const char *what;
        std::function<void(Dlg)> end;
    } cases[] = {
        {"Return", [](Dlg d) { Chars(d, "\r"); }},
        {"Enter", [](Dlg d) { Key(d, vkEnter, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DialogScript script({[&](Dlg d) {
            // Typed as key events and not set with Type, because the point is the text in the
            // field while it has the key focus.
            Chars(d, "typed.vi");
            c.end(d);
        }});
        PathGuard path(root);
        std::string name = Pas("default.vi");
        // Room for the longest Pascal string, since the dialog writes the chosen name back into
        // the buffer. Run is not used here as it always starts with an empty name.
        name.resize(256);
        EXPECT_EQ(FileDialog(kDlgCentre, kDlgCentre, nullptr, path, reinterpret_cast<uint8 *>(name.data()), nullptr,
                             0xCA, 0, nullptr, nullptr, -1),
                  mgNoErr);
        EXPECT_EQ(PathText(path), root + "/typed.vi");
    }
}

TEST_F(FileDialogTest, ArrowKeysWithTheMenuKeyMoveUpAndDown) {
    std::vector<std::string> up, down;
    // The two start with different values, so the comparison fails if the step never ran.
    int32 selected = -1, subRow = -2;
    DialogScript script({[&](Dlg d) {
        // Up from sub lists the parent and selects sub there, which is why the Down that follows
        // leads back into the same folder.
        Key(d, vkUp, kWModMk);
        up = Rows(d);
        // The folder left is selected.
        DlgGetSelectedListItem(d, kFDItemList, &selected, nullptr);
        subRow = Row(d, "sub");
        Key(d, vkDown, kWModMk);
        down = Rows(d);
        Press(d, kFDItemCancel);
    }});
    EXPECT_EQ(Run(root + "/sub", 0x148), kFileDialogCancelled);
    EXPECT_NE(std::find(up.begin(), up.end(), "a.vi:21"), up.end());
    EXPECT_EQ(selected, subRow);
    EXPECT_EQ(down, (std::vector<std::string>{"..:15", "inner.vi:21"}));
}

// ---- The path ring and recent folders ----

TEST_F(FileDialogTest, ThePathRingClimbsAndOffersRecentFolders) {
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "a/b").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "a/b/c").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "gone").c_str(), 0755), 0);
    // Fills the recent list that a run with 0x548 shows. The choice of list stays in force until
    // it is changed, and TearDown sets it back.
    FDUseRecentPaths(kFDExecLists);
    for (const std::string &f : {root + "/sub", root + "/gone"}) {
        PathGuard p(f);
        ASSERT_EQ(FDAddRecentPath(p), 1);
    }
    // Removed only after it was added, so that the list holds a folder that no longer exists.
    ASSERT_EQ(rmdir((dir / "gone").c_str()), 0);
    // The ring has one entry for each path component, then "/", a separator and the recent
    // folders. With /tmp/x as the root, a/b/c has depth 5: c, b, a, x, tmp, "/", "-", sub, gone,
    // which makes 5 + 4 = 9 entries.
    const int32 depth = FDepth(PathGuard(root + "/a/b/c"));
    std::vector<std::string> ring, afterA, ringAfterGone;
    AlertAnswers alerts;
    DialogScript script({[&](Dlg d) {
                             ring = RingTexts(d, kFDItemPathRing);
                             ChooseRing(d, kFDItemPathRing, 2);  // "a"
                             afterA = Rows(d);
                             // The indexes are worked out afresh because the ring now belongs to
                             // the shorter path of "a". The recent folders sit at depth + 2 and
                             // depth + 3, in the order they were added.
                             ChooseRing(d, kFDItemPathRing, FDepth(PathGuard(root + "/a")) + 3);  // "gone"
                             ringAfterGone = RingTexts(d, kFDItemPathRing);
                             ChooseRing(d, kFDItemPathRing, FDepth(PathGuard(root + "/a")) + 2);  // "sub"
                             EXPECT_NE(Row(d, "inner.vi"), -1);
                             ChooseRing(d, kFDItemPathRing, FDepth(PathGuard(root + "/sub")));  // "/"
                             EXPECT_NE(Row(d, "tmp"), -1);
                             Press(d, kFDItemCancel);
                         }});
    EXPECT_EQ(Run(root + "/a/b/c", 0x548), kFileDialogCancelled);
    ASSERT_GE(ring.size(), size_t(depth + 4));
    EXPECT_EQ(ring[0], "c");
    EXPECT_EQ(ring[1], "b");
    EXPECT_EQ(ring[2], "a");
    EXPECT_EQ(ring[size_t(depth)], "/");
    EXPECT_EQ(ring[size_t(depth + 1)], "-");
    EXPECT_EQ(ring.size(), size_t(depth + 4));
    EXPECT_EQ(afterA, (std::vector<std::string>{"..:15", "b:14"}));
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.shown()[0].message, root + "/gone does not exist.");
    EXPECT_EQ(FDRecentPathCount(), 1);
    // One entry less than depth + 4: the missing folder has left the ring, and the dialog still
    // lists "a".
    EXPECT_EQ(ringAfterGone.size(), size_t(FDepth(PathGuard(root + "/a")) + 3));
}

TEST_F(FileDialogTest, WithoutNavigationTheFolderStays) {
    AlertAnswers alerts;
    std::vector<std::string> rows;
    DialogScript script({[&](Dlg d) {
        // Entry 1 is the parent folder. The choice is answered with an alert and the rows read
        // next are still those of the start folder.
        ChooseRing(d, kFDItemPathRing, 1);
        rows = Rows(d);
        Type(d, "a.vi");
        Press(d, kFDItemOpen);
    }});
    std::string chosen;
    EXPECT_EQ(Run(root, 0x108, &chosen), mgNoErr);
    EXPECT_EQ(chosen, root + "/a.vi");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.shown()[0].message, "You must select something in the directory " + root + ".");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "a.vi:21"), rows.end());
    // A start that is no folder: the alert, and no dialog.
    EXPECT_EQ(Run(root + "/missing", 0x108), kFileDialogCancelled);
    // Still one step from the first run, as the second call ended before a dialog could take
    // another.
    EXPECT_EQ(script.ran(), 1u);
    ASSERT_EQ(alerts.count(), 2);
    EXPECT_EQ(alerts.shown()[1].message, "Quarbit cannot save to path " + root +
                                             "/missing because it is not an existing directory or VI library.");
}

// A folder removed while it is listed: the parent is listed instead.
TEST_F(FileDialogTest, AFolderThatCannotBeListedFallsBackToItsParent) {
    AlertAnswers alerts;
    std::vector<std::string> rows;
    DialogScript script({[&](Dlg d) {
        DoubleClick(d, "sub");
        // The file goes first, since rmdir removes empty folders only. Both are deleted while the
        // dialog still shows them, so the failure comes with the next listing.
        ASSERT_EQ(unlink((dir / "sub/inner.vi").c_str()), 0);
        ASSERT_EQ(rmdir((dir / "sub").c_str()), 0);
        ChooseRing(d, kFDItemFilterRing, 0);  // lists the path again
        rows = Rows(d);
        Press(d, kFDItemCancel);
    }});
    EXPECT_EQ(Run(root, 0x148), kFileDialogCancelled);
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.shown()[0].message, "An error occurred while listing the contents of " + root + "/sub.");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "a.vi:21"), rows.end());
}

// ---- The choice checks ----

TEST_F(FileDialogTest, ConfirmTellsWhyAChoiceIsRefused) {
    // Calls FDConfirm directly, with no dialog around it. In the results 0 accepts the choice and
    // 2 refuses it. An existing file or member may be replaced after a question, while an existing
    // folder or library is refused outright.
    struct Case {
        const char *what;
        std::string name;  // relative to the root; "lib.llb/X" a member
        int32 flags;
        Answer answer;
        int32 result;
        std::string alert;  // "" none; %r the path
    } cases[] = {
        {"existing file, must be new, OK", "a.vi", 0x88, Answer::kButton1, 0,
         "%r exists already.  Do you want to replace it?"},
        {"existing file, must be new, Cancel", "a.vi", 0x88, Answer::kButton2, 2,
         "%r exists already.  Do you want to replace it?"},
        {"existing folder, must be new", "sub", 0x98, Answer::kReturn, 2, "%r exists already."},
        {"existing library, must be new", "lib.llb", 0xA8, Answer::kReturn, 2, "%r exists already."},
        {"existing member, must be new, OK", "lib.llb/helper.vi", 0x88, Answer::kButton1, 0,
         "%r exists already.  Do you want to replace it?"},
        {"missing member, must exist", "lib.llb/none.vi", 0x108, Answer::kReturn, 2, "%r does not exist."},
        {"existing file, must exist", "a.vi", 0x108, Answer::kReturn, 0, ""},
        {"missing file, must exist", "none.vi", 0x108, Answer::kReturn, 2, "%r does not exist."},
        {"missing folder, must exist", "none", 0x110, Answer::kReturn, 2, "%r does not exist."},
        {"missing file, must be new", "none.vi", 0x88, Answer::kReturn, 0, ""},
        {"missing library, must be new", "new.llb", 0xA0, Answer::kReturn, 0, ""},
        {"existing folder where files are chosen", "sub", 0x108, Answer::kReturn, 2, "%r is an existing directory."},
        {"existing file where folders are chosen", "a.vi", 0x110, Answer::kReturn, 2, "%r is an existing file."},
        {"existing library where folders are chosen", "lib.llb", 0x110, Answer::kReturn, 2,
         "%r is an existing VI library."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One answer for the one alert a case may raise. Where no alert is wanted the answer stays
        // unused, and the count of 0 checks that.
        AlertAnswers alerts({c.answer});
        PathGuard p(root + "/" + c.name);
        EXPECT_EQ(FDConfirm(p, c.flags, FDIsInLibrary(p)), c.result);
        std::string expected = c.alert;
        if (const size_t at = expected.find("%r"); at != std::string::npos) expected.replace(at, 2, root + "/" + c.name);
        if (expected.empty()) {
            EXPECT_EQ(alerts.count(), 0);
        } else {
            ASSERT_EQ(alerts.count(), 1);
            EXPECT_EQ(alerts.shown()[0].message, expected);
        }
    }
}

TEST_F(FileDialogTest, ANewFileThatExistsAsksBeforeReplacing) {
    // The same choice with both answers. Button 1 accepts and ends the dialog in one step. Button
    // 2 leaves it open, so a second step is needed to cancel it, and the counts of 1 and 2 tell
    // the two apart.
    for (Answer a : {Answer::kButton2, Answer::kButton1}) {
        AlertAnswers alerts({a});
        DialogScript script({[](Dlg d) {
            Type(d, "a.vi");
            Press(d, kFDItemOpen);
        }});
        // Declined, the dialog stays.
        if (a == Answer::kButton2) script.Add([](Dlg d) { Press(d, kFDItemCancel); });
        std::string chosen;
        const MgErr err = Run(root, 0x1CA, &chosen);
        ASSERT_EQ(alerts.count(), 1);
        EXPECT_EQ(alerts.shown()[0].message, root + "/a.vi exists already.  Do you want to replace it?");
        if (a == Answer::kButton1) {
            EXPECT_EQ(err, mgNoErr);
            EXPECT_EQ(chosen, root + "/a.vi");
            EXPECT_EQ(script.ran(), 1u);
        } else {
            EXPECT_EQ(err, kFileDialogCancelled);
            EXPECT_EQ(script.ran(), 2u);
        }
    }
}

// ---- New... ----

TEST_F(FileDialogTest, NewMakesFoldersAndEmptyLibraries) {
    // A mask of 027 shows that the new folder's mode follows the mask: 0777 without 027 is 0750.
    const mode_t mask = umask(027);
    // The mask belongs to the whole process. A destructor puts it back even when an ASSERT leaves
    // the test early.
    struct UmaskBack {
        mode_t m;
        ~UmaskBack() { umask(m); }
    } back{mask};
    AlertAnswers alerts;
    std::vector<std::string> insideFolder, afterLibrary;
    int32 selected = -1;
    // The steps alternate between two dialogs. The press on New... does not return until the name
    // dialog is done, so the second step runs inside the first. In the name dialog item 1 is the
    // name, 2 makes a folder and 3 a library.
    DialogScript script({[](Dlg d) { Press(d, kFDItemNew); },
                         [](Dlg d) {
                             // The name dialog: a folder.
                             EXPECT_EQ(Field(d, 5), "Name of new directory or VI library:");
                             EXPECT_EQ(Field(d, 1), "Untitled");
                             const std::string n = Pas("made");
                             DlgSetCtrlVal(d, 1, kDlgValPStr, PS(n));
                             Press(d, 2);
                         },
                         [&](Dlg d) {
                             // The new folder has been entered, so its listing has nothing but the
                             // row for the parent.
                             insideFolder = Rows(d);
                             Press(d, kFDItemNew);
                         },
                         [](Dlg d) {
                             const std::string n = Pas("made.llb");
                             DlgSetCtrlVal(d, 1, kDlgValPStr, PS(n));
                             Press(d, 3);
                         },
                         [&](Dlg d) {
                             // A new library is not entered. The folder is listed again with the
                             // library's row selected, which is row 1 after "..".
                             afterLibrary = Rows(d);
                             DlgGetSelectedListItem(d, kFDItemList, &selected, nullptr);
                             // Gives "nothing selected" a value other than the starting -1, so a
                             // failure shows whether this step ran.
                             selected = selected >= 0 ? selected : -2;
                             Press(d, kFDItemCancel);
                         }});
    EXPECT_EQ(Run(root, 0x6E), kFileDialogCancelled);
    struct stat st {};
    ASSERT_EQ(stat((dir / "made").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_EQ(insideFolder, (std::vector<std::string>{"..:15"}));
    PathGuard lib(root + "/made/made.llb");
    RsrcFileRefnum ref = kNoRsrcFile;
    uint32 type = 0;
    // Opening it as an archive proves that a real, empty library was written and not just a file
    // with that name.
    ASSERT_EQ(OpenArchive(lib, &ref, kRsrcOpenReadOnly, &type, nullptr), mgNoErr);
    CloseArchive(ref);
    EXPECT_EQ(type, kVILibFileType);
    EXPECT_EQ(afterLibrary, (std::vector<std::string>{"..:15", "made.llb:26"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(alerts.count(), 0);
}

// The application's extension tables in force for one scope, as start-up
// registers them.
class AppExtensionTables {
public:
    explicit AppExtensionTables(RsrcFileRefnum file) {
        // The two tables are resources 0 and 2. They are detached from the file because the
        // destructor disposes of the handles itself.
        for (int32 i = 0; i < 2; i++)
            if (RGet(file, FourCC("EXTL"), i * 2, &tables_[i]) == mgNoErr) RDetach(tables_[i]);
        FSetResExt(tables_[0], tables_[1]);
    }
    ~AppExtensionTables() {
        // The tables are taken out of use before their handles are freed, so that no lookup can
        // reach freed memory.
        FSetResExt(nullptr, nullptr);
        for (UHandle h : tables_)
            if (h) AZDisposeHandle(h);
    }
    AppExtensionTables(const AppExtensionTables &) = delete;
    AppExtensionTables &operator=(const AppExtensionTables &) = delete;

private:
    UHandle tables_[2] = {nullptr, nullptr};
};

// A new VI library's name gets the library extension unless it ends in it,
// in any case.
TEST_F(FileDialogTest, ANewLibraryTakesTheLibraryExtension) {
    // A local of the test body, so it is gone before TearDown closes the file. Without such tables
    // in force a library's name is kept as typed, as "made.llb" is in the test before.
    AppExtensionTables tables(gAppFile);
    AlertAnswers alerts;
    std::vector<std::string> rows;
    auto name = [](const std::string &text) {
        // Captures the text by value, as the step runs long after this call has returned.
        return [text](Dlg d) {
            const std::string n = Pas(text);
            DlgSetCtrlVal(d, 1, kDlgValPStr, PS(n));
            Press(d, 3);
        };
    };
    DialogScript script({[](Dlg d) { Press(d, kFDItemNew); }, name("one"),
                         [](Dlg d) { Press(d, kFDItemNew); }, name("two.vpk"),
                         [](Dlg d) { Press(d, kFDItemNew); }, name("Three.VPK"),
                         [&](Dlg d) {
                             rows = Rows(d);
                             Press(d, kFDItemCancel);
                         }});
    EXPECT_EQ(Run(root, 0x6E), kFileDialogCancelled);
    // "one" gains the extension, while "two.vpk" and "Three.VPK" must stay as typed. The second
    // proves that the comparison ignores case, and the missing "Three.VPK.vpk" row that nothing
    // was added.
    for (const char *made : {"/one.vpk", "/two.vpk", "/Three.VPK"}) {
        SCOPED_TRACE(made);
        PathGuard lib(root + made);
        RsrcFileRefnum ref = kNoRsrcFile;
        uint32 type = 0;
        ASSERT_EQ(OpenArchive(lib, &ref, kRsrcOpenReadOnly, &type, nullptr), mgNoErr);
        CloseArchive(ref);
        EXPECT_EQ(type, kVILibFileType);
    }
    EXPECT_NE(std::find(rows.begin(), rows.end(), "one.vpk:26"), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "two.vpk.vpk:26"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Three.VPK:26"), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "Three.VPK.vpk:26"), rows.end());
    EXPECT_EQ(alerts.count(), 0);
}

// Follows three refusals in order, each with its own alert: a name already taken, an empty name,
// and New... inside a library. The first two keep the name dialog open, so one step can try both
// and then leave by item 4.
TEST_F(FileDialogTest, NewRefusesAnExistingNameAndLibraries) {
    AlertAnswers alerts;
    DialogScript script({[](Dlg d) { Press(d, kFDItemNew); },
                         [](Dlg d) {
                             const std::string n = Pas("sub");
                             DlgSetCtrlVal(d, 1, kDlgValPStr, PS(n));
                             Press(d, 2);  // exists: the dialog stays
                             const std::string e = Pas("");
                             DlgSetCtrlVal(d, 1, kDlgValPStr, PS(e));
                             Press(d, 2);  // empty: the dialog stays
                             Press(d, 4);
                         },
                         [](Dlg d) {
                             DoubleClick(d, "lib.llb");
                             EXPECT_EQ(ItemState(d, kFDItemNew), kDlgGreyed);
                             // The event is sent although the button is greyed. The dialog must
                             // refuse it by itself, with the third alert.
                             Press(d, kFDItemNew);
                             Press(d, kFDItemCancel);
                         }});
    EXPECT_EQ(Run(root, 0x16F), kFileDialogCancelled);
    ASSERT_EQ(alerts.count(), 3);
    EXPECT_EQ(alerts.shown()[0].message, root + "/sub exists already.");
    EXPECT_EQ(alerts.shown()[1].message, "Name \"\" is illegal because:\rIt is empty.\r");
    EXPECT_EQ(alerts.shown()[2].message,
              "Quarbit cannot create new directories or libraries in " + root + "/lib.llb.");
}

// ---- Nesting, the remembered folder, the default path ----

TEST_F(FileDialogTest, ANestedCallIsRefusedAndTheFlagIsClearedOnEveryWayOut) {
    MgErr nested = mgNoErr;
    DialogScript script({[&](Dlg d) {
        PathGuard p(root);
        // Called from inside a step, while the outer dialog is still running. It must return an
        // error at once and leave the outer dialog able to take the Cancel that follows.
        nested = FileDialog(kDlgCentre, kDlgCentre, nullptr, p, nullptr, nullptr, 0x148, 0, nullptr, nullptr, -1);
        Press(d, kFDItemCancel);
    }});
    EXPECT_EQ(Run(root, 0x148), kFileDialogCancelled);
    EXPECT_EQ(nested, mgErrFileIO);
    // The early alert without navigation, then a missing filter list: each
    // ends the call, and the next dialog still runs.
    AlertAnswers alerts;
    EXPECT_EQ(Run(root + "/missing", 0x108), kFileDialogCancelled);
    // Fails after the call has begun but before a dialog is shown, a way out on which the flag
    // could easily stay set. The run below would then be refused as nested.
    EXPECT_EQ(Run(root, 0x148, nullptr, nullptr, 9999), mgErrRsrcNotFound);
    script.Add([](Dlg d) { Press(d, kFDItemCancel); });
    EXPECT_EQ(Run(root, 0x148), kFileDialogCancelled);
    EXPECT_EQ(script.ran(), 2u);
}

// The three steps belong to three runs, one each: the first leaves the dialog in sub, the second
// must start there, and the third uses the other list and must start in the default folder.
TEST_F(FileDialogTest, CancelRemembersTheFolderOfItsList) {
    DialogScript script({[](Dlg d) {
                             DoubleClick(d, "sub");
                             Press(d, kFDItemCancel);
                         },
                         [&](Dlg d) {
                             EXPECT_EQ(Rows(d), (std::vector<std::string>{"..:15", "inner.vi:21"}));
                             Press(d, kFDItemCancel);
                         },
                         [&](Dlg d) {
                             // The execution list has its own last folder.
                             EXPECT_EQ(Rows(d)[1], "a.vi:21");
                             Press(d, kFDItemCancel);
                         }});
    EXPECT_EQ(Run(root, 0x148), kFileDialogCancelled);
    // A relative start path: the list's last folder.
    EXPECT_EQ(Run("rel", 0x148), kFileDialogCancelled);
    PathGuard def(root);
    ASSERT_EQ(SetFileDlgPath(def), mgNoErr);
    FDResetDialogState();
    // Set again after the reset, so that the run below does not depend on whether the reset keeps
    // the default path.
    ASSERT_EQ(SetFileDlgPath(def), mgNoErr);
    EXPECT_EQ(Run("rel", 0x548), kFileDialogCancelled);
    // Starts as "/", so that reading the root back proves the call wrote to it.
    PathGuard got(std::string("/"));
    ASSERT_EQ(GetFileDlgPath(got), mgNoErr);
    EXPECT_EQ(PathText(got), root);
    PathGuard missing(root + "/missing");
    // A folder that does not exist is refused, and the default set before stays in force.
    EXPECT_EQ(SetFileDlgPath(missing), mgErrFileNotFound);
    ASSERT_EQ(GetFileDlgPath(got), mgNoErr);
    EXPECT_EQ(PathText(got), root);
}

// A successful choice adds its folder to the recent list in use.
TEST_F(FileDialogTest, AChoiceAddsItsFolderToTheRecentList) {
    DialogScript script({[](Dlg d) {
        DoubleClick(d, "sub");
        DoubleClick(d, "inner.vi");
    }});
    EXPECT_EQ(Run(root, 0x548), mgNoErr);
    // Selects the list that the run used, so that the count and entry read below are that list's.
    FDUseRecentPaths(kFDExecLists);
    ASSERT_EQ(FDRecentPathCount(), 1);
    // The folder the file was chosen in is added, not the one the dialog started in.
    EXPECT_EQ(PathText(FDRecentPathAt(0)), root + "/sub");
}

// ---- Through the program's own routes ----

TEST_F(FileDialogTest, TheLoadersSearchAsksTheDialog) {
    DialogScript script({[&](Dlg d) {
        uint8 prompt[256] = {0};
        DlgGetCtrlVal(d, kFDItemPrompt, kDlgValPStr, prompt);
        // The loader has to say what it is asking for. The wording is left open and just an empty
        // prompt fails.
        EXPECT_NE(PText(prompt), "");
        DoubleClick(d, "a.vi");
    }});
    PathGuard p(root);
    ASSERT_EQ(SetFileDlgPath(p), mgNoErr);
    // The path goes in as the root folder and comes back as the file chosen, with a result that
    // tells the loader it was found somewhere else.
    EXPECT_EQ(GetVerifiedVIFile(p, kRsrcKindQBIN, nullptr), int32(kLoadFoundElsewhere));
    EXPECT_EQ(PathText(p), root + "/a.vi");
}

// A launch without documents asks for a VI through the loader's search,
// which runs the dialog.
TEST_F(FileDialogTest, TheApplicationsSearchForAVIRunsTheDialog) {
    // Starts from an empty set of hooks, so that getVerifiedVIFile can only be the one installed
    // below.
    const AppManagers saved = AppManagersSetHooks(AppManagers{});
    struct Back {
        AppManagers m;
        ~Back() { AppManagersRestoreHooks(m); }
    } back{saved};
    ShellInstallVIFileChoice();
    PathGuard start(root);
    ASSERT_EQ(SetFileDlgPath(start), mgNoErr);
    DialogScript script({[](Dlg d) { DoubleClick(d, "a.vi"); }});
    FPath chosen = nullptr;
    // Returns 1 and a path that the caller owns and must dispose of. After a cancel it returns 0
    // and leaves no path.
    EXPECT_EQ(gAppManagers.getVerifiedVIFile(&chosen), 1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(PathText(chosen), root + "/a.vi");
    FDisposePath(chosen);
    // Cancelled: nothing chosen.
    script.Add([](Dlg d) { Press(d, kFDItemCancel); });
    // Cleared because the path it pointed to has been disposed of, and the null check below needs
    // a fresh start.
    chosen = nullptr;
    EXPECT_EQ(gAppManagers.getVerifiedVIFile(&chosen), 0);
    EXPECT_EQ(chosen, nullptr);
}

TEST_F(FileDialogTest, EachSelectModeOfCompiledCodeChoosesThroughTheDialog) {
    // Select modes 0..8 as compiled code maps them.
    const int32 modeFlags[9] = {0x168, 0xEA, 0x6A, 0x150, 0xD2, 0x52, 0x149, 0xCF, 0x4F};
    struct Case {
        int32 mode;
        std::function<void(Dlg)> act;
        std::string chosen;
    } cases[] = {
        {0, [](Dlg d) { DoubleClick(d, "a.vi"); }, "/a.vi"},
        {1, [](Dlg d) { Type(d, "n1.vi"); Press(d, kFDItemOpen); }, "/n1.vi"},
        {2, [](Dlg d) { DoubleClick(d, "b.ctl"); }, "/b.ctl"},
        {3, [](Dlg d) { Click(d, "sub"); Press(d, kFDItemSelect); }, "/sub"},
        {4, [](Dlg d) { Type(d, "n4"); Press(d, kFDItemSelect); }, "/n4"},
        {5, [](Dlg d) { Click(d, "sub"); Press(d, kFDItemSelect); }, "/sub"},
        {6, [](Dlg d) { DoubleClick(d, "lib.llb"); DoubleClick(d, "Alpha.vi"); }, "/lib.llb/Alpha.vi"},
        {7, [](Dlg d) { Type(d, "n7.vi"); Press(d, kFDItemOpen); }, "/n7.vi"},
        {8, [](Dlg d) { DoubleClick(d, "c.log"); }, "/c.log"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        AlertAnswers alerts;
        DialogScript script({c.act});
        std::string chosen;
        // The extra flag selects the execution side's own recent list and last folder, as for a
        // dialog run by a VI.
        EXPECT_EQ(Run(root, modeFlags[c.mode] | kFDExecLists, &chosen), mgNoErr);
        EXPECT_EQ(chosen, root + c.chosen);
        // No mode may ask or complain here, including those that are given a name that does not
        // exist yet.
        EXPECT_EQ(alerts.count(), 0);
    }
}

}  // namespace
