// The VI Information dialog from the program's resource file, without a
// display: what it shows by VI kind and state (name, path or why there is
// none, the size lines and their "-", the total, the description read-only
// or editable, the hidden items), read while its modal loop runs and ended
// there by OK or the close box; its item callback's answers; the data
// space's flattened size; the lock state; and the question before the lock
// state of a read-only file changes.
#include "tests/shell/dialogtest.h"
#include "tests/shell/alertanswer.h"

#include <cstdio>
#include <fstream>

#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "loader/loadhooks.h"
#include "objects/fpobject.h"
#include "shell/alerts.h"
#include "shell/appsettings.h"
#include "shell/dialog_internal.h"
#include "shell/dialogitems.h"
#include "shell/getinfo.h"
#include "tests/types/typestest.h"

// Runs the real modal dialog and checks it from inside its own loop. Because the dialog call
// blocks, InfoReader is built first to hook the main loop; the hook copies the dialog's contents
// into Seen and sends the event that ends it, and the case compares them once the call has
// returned. InfoVI supplies the VI record and owns what is hung on it. GetInfoTest holds the
// resource file open and puts the service hooks and the read-only setting back after each test.
// The later cases skip the hook and call the item callback, the size and lock functions and the
// lock question directly.
QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace dialogtest;

// Lets the test bodies load the dialog themselves. It holds a usable file only between SetUp and
// TearDown.
RsrcFileRefnum gAppFile = kNoRsrcFile;

// The value arrives as a Pascal string, length in byte 0 and text from byte 1, so 256 bytes hold
// the longest one. A failed read gives "?" so that it cannot pass for an empty item.
std::string Text(Dlg d, int32 item) {
    uint8 text[256] = {};
    if (DlgGetCtrlVal(d, item, kDlgValPStr, text) != mgNoErr) return "?";
    return std::string(reinterpret_cast<const char *>(text + 1), text[0]);
}
bool Hidden(Dlg d, int32 item) { return (uint32(ObjAt(d, DlgItemDDO(d, item))->flags) & kFPObjHidden) != 0; }
// Read-only is read off the object's indicator flag, the same flags word that Hidden tests for
// another bit.
bool Indicator(Dlg d, int32 item) { return (uint32(ObjAt(d, DlgItemDDO(d, item))->flags) & kFPObjIndicator) != 0; }

// What the dialog showed while it ran.
struct Seen {
    // Also the guard that makes Slice read the dialog once: later passes return as soon as it is
    // set.
    bool shown = false;
    std::map<int32, std::string> texts;
    // Item numbers in ascending order, since Slice walks the items from 1 up; the expected list
    // has to be written in that order.
    std::vector<int32> hidden;
    bool descriptionReadOnly = false;
    // -1 means never read, which differs from the 0 seen when no item has the key focus.
    int32 focus = -1;
};

// While it lives, reads the VI Information dialog the first time its loop
// runs, then ends it as a user would: the close box, or a press of OK. A
// dialog that is still there many passes later is ended with a failure.
class InfoReader {
public:
    enum class End { kCloseBox, kOK, kCancelButton };
    explicit InfoReader(End end) : end_(end) {
        // Set before the hook goes in, because Slice uses the pointer without testing it. The
        // destructor goes the other way round: hooks back first, pointer cleared last.
        sActive = this;
        saved_ = WSetMainLoopHooks(WMainLoopHooks{Slice, nullptr, nullptr});
    }
    ~InfoReader() {
        WRestoreMainLoopHooks(saved_);
        sActive = nullptr;
    }
    InfoReader(const InfoReader &) = delete;
    InfoReader &operator=(const InfoReader &) = delete;
    Seen seen;

private:
    // Static because the hook is a plain function, so it finds its reader through sActive. It runs
    // on each pass of the main loop, and reads and ends the dialog on the first pass that finds it
    // modal.
    static int32 Slice(int32 flag) {
        InfoReader *self = sActive;
        // The background hook that was installed before still gets its turn, and its urgency is
        // what this one returns, so the loop's pacing does not change under test.
        const int32 urgency = self->saved_.background ? self->saved_.background(flag) : 0;
        Dlg d = DlgCurrentModal();
        // The dialog is recognised by its item callback; passes with no modal dialog, or with a
        // different one, are neither counted nor read.
        if (!d || DlgGetItemProc(d) != VIGetInfoItemProc) return urgency;
        // Counts passes after the reading too, so it also catches a dialog that ignored its
        // closing event. 99 is neither of the quit values, 0 and 1, that the callback gives.
        if (++self->passes_ > 200) {
            ADD_FAILURE() << "the dialog did not end";
            DlgQuit(d, 99);
            return urgency;
        }
        if (self->seen.shown) return urgency;
        self->seen.shown = true;
        for (int32 item = 1; item <= kInfoReadOnlyNote; item++) {
            if (Hidden(d, item)) self->seen.hidden.push_back(item);
            // The item's object is looked up before its class is asked for, as an item number may
            // have none. The revision item is left out, so the expected texts have no entry for
            // it.
            if (item != kInfoRevision && DlgItemDDO(d, item) && ObjDpID(d, DlgItemDDO(d, item)) == kClassString)
                self->seen.texts[item] = Text(d, item);
        }
        self->seen.descriptionReadOnly = Indicator(d, kInfoDescription);
        self->seen.focus = DlgGetKbdFocus(d);
        WEvent e{};
        e.window = reinterpret_cast<intptr_t>(DlgWindow(d));
        // The close box is a window event and goes through the queue, to be handled on a later
        // pass. A button press is sent directly as a dialog event, with the item in where and the
        // reply in global.
        if (self->end_ == End::kCloseBox) {
            e.what = weCloseRequest;
            EXPECT_EQ(WPostEvent(&e, 0, kWPostAnyLoop), mgNoErr);
        } else {
            e.what = kDlgEvDoit;
            e.where = self->end_ == End::kOK ? kInfoOK : kInfoCancel;
            // Without this reply the callback takes the press as a touch that changed nothing and
            // does not quit.
            e.global = kDlgReplyValueChanged;
            WSendEvent(&e);
        }
        return urgency;
    }
    static inline InfoReader *sActive = nullptr;
    End end_;
    int32 passes_ = 0;
    WMainLoopHooks saved_{};
};

// Sets up what each case shares. The base fixture is set up first and torn down last, so the
// resource file and the hooks live entirely within it.
class GetInfoTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        appFile_ = std::make_unique<AppResFileGuard>(QB_APP_RESOURCE_FILE);
        ASSERT_TRUE(appFile_->ok());
        gAppFile = AppResFileGuard::file();
        // Both service tables are copied before the install calls below, so that TearDown puts
        // back what was there before them.
        savedLoader_ = gLoaderShellServices;
        savedShell_ = gShellServices;
        ShellInstallAlerts();
        ShellInstallGetInfo();
        readOnlyLock_ = gQBConfigSettings.readOnlyLock;
    }
    void TearDown() override {
        gQBConfigSettings.readOnlyLock = readOnlyLock_;
        LoaderShellRestoreHooks(savedLoader_);
        ShellRestoreHooks(savedShell_);
        // Closes the resource file while the base fixture is still up; gAppFile is cleared with it
        // so that no stale number remains.
        appFile_.reset();
        gAppFile = kNoRsrcFile;
        DialogTest::TearDown();
    }

private:
    std::unique_ptr<AppResFileGuard> appFile_;
    LoaderShellServices savedLoader_{};
    ShellServices savedShell_{};
    int32 readOnlyLock_ = 0;
};

// A VI record for the dialog, with what a case gives it; everything it was
// given goes with it.
struct InfoVI {
    UHandle vi = nullptr;
    // \010 is octal for 8, the length byte of the Pascal string "Meter.vi".
    explicit InfoVI(int32 kind) { vi = TestNewVIRecord(kind, reinterpret_cast<ConstPStr>("\010Meter.vi")); }
    // Frees what the helpers attached, each by the call that matches its allocation: AZ handles,
    // the path, and DS handles for the data space.
    ~InfoVI() {
        VIRecord *r = VIRec(vi);
        if (UHandle code = r->code.get()) AZDisposeHandle(code);
        if (UHandle d = r->description.get()) AZDisposeHandle(d);
        if (FPath p = reinterpret_cast<FPath>(r->path.get())) FDisposePath(p);
        if (UHandle tm = r->dsTypeMap.get()) AZDisposeHandle(tm);
        if (UHandle dsh = VIGetOwnDS(vi)) {
            // The string's handle is stored at offset 4 of the data space, so it has to be fetched
            // and freed before the data space itself.
            if (UHandle s = reinterpret_cast<UHandle>(uintptr_t(*reinterpret_cast<uint32 *>(*dsh + 4))))
                DSDisposeHandle(s);
            DSDisposeHandle(dsh);
        }
        // The fields are cleared before the record goes, so that its disposal finds no handles
        // that are already freed.
        r->code = nullptr;
        r->description = nullptr;
        r->path = nullptr;
        r->dsTypeMap = nullptr;
        r->dataSpace = nullptr;
        TestDisposeVIRecord(vi);
    }
    InfoVI(const InfoVI &) = delete;
    InfoVI &operator=(const InfoVI &) = delete;
    // The dialog shows only the handle's size, so zeroed bytes will do: 5120 bytes read as "5.0K".
    void Code(int32 bytes) { VIRec(vi)->code = AZNewHClr(bytes); }
    void Path(const std::string &text) {
        FPath p = nullptr;
        ASSERT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr);
        // The record keeps the path itself, not a copy; the destructor disposes of it.
        VIRec(vi)->path = reinterpret_cast<UHandle>(p);
    }
    // Stored as a string with a 4-byte length in front of the characters and no terminator.
    void Description(const std::string &text) {
        UHandle h = AZNewHandle(int32(sizeof(int32) + text.size()));
        ASSERT_NE(h, nullptr);
        *reinterpret_cast<int32 *>(*h) = int32(text.size());
        std::memcpy(*h + sizeof(int32), text.data(), text.size());
        VIRec(vi)->description = h;
    }
    // A data space of type {i32, string} whose string holds n bytes: its
    // flattened size is 4 + 4 + n.
    void Data(int32 n) {
        const Bytes td = CheckedTD("{i32, string}");
        UHandle tm = AZNewHandle(int32(td.size()));
        ASSERT_NE(tm, nullptr);
        std::memcpy(*tm, td.data(), td.size());
        VIRec(vi)->dsTypeMap = tm;
        UHandle s = DSNewHClr(int32(sizeof(int32)) + n);
        *reinterpret_cast<int32 *>(*s) = n;
        // Eight bytes: the i32 at offset 0 and the string's handle at offset 4, in the order of
        // the type above.
        UHandle dsh = DSNewHClr(8);
        *reinterpret_cast<int32 *>(*dsh) = 7;
        *reinterpret_cast<uint32 *>(*dsh + 4) = uint32(uintptr_t(s));
        VISetOwnDS(vi, dsh);
    }
};

// A file of the given size in the tests' temporary folder, removed when
// the test is done with it.
struct TempFile {
    TempFile(const std::string &name, size_t bytes) : path(::testing::TempDir() + name) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and has its full size before the dialog looks at it.
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const std::string path;
};

// In the saved VI's row, 2560 file bytes give "2.5K" and 5120 code bytes "5.0K". A 3067-byte
// string flattens to 3067 + 8 = 3075 bytes, "3.0K". The total is code plus data, 8195 bytes or
// "~8.0K"; the file size is not part of it. With no code, the total is "-".
TEST_F(GetInfoTest, ShowsNamePathAndSizesByKindAndEndsByCloseBoxOrOK) {
    const TempFile meter("getinfo_meter.vi", 2560);
    const std::string &file = meter.path;
    const std::string missing = ::testing::TempDir() + "getinfo_missing.vi";
    // Clears any leftover of that name, so the path is well formed but leads to no file.
    std::remove(missing.c_str());
    struct Case {
        const char *name;
        int32 kind;
        std::string path;  // empty: none
        int32 code;        // bytes; -1 none
        int32 data;        // string bytes; -1 no data space
        InfoReader::End end;
        // The names ending in an underscore are the expected texts; code and data above are the
        // byte counts that go in.
        std::string pathText, resources, code_, data_, total;
    } cases[] = {
        {"a new VI", kVIKindStandard, "", -1, -1, InfoReader::End::kCloseBox, "VI not saved to disk", "-", "-",
         "0.0K", "-"},
        {"a new control", kVIKindCustomControl, "", -1, -1, InfoReader::End::kOK, "Control not saved to disk", "-",
         "-", "0.0K", "-"},
        {"a new global", kVIKindGlobal, "", -1, -1, InfoReader::End::kCancelButton,
         "Global variable not saved to disk", "-", "-", "0.0K", "-"},
        {"a saved VI with code and data", kVIKindStandard, file, 5120, 3067, InfoReader::End::kOK, file, "2.5K",
         "5.0K", "3.0K", "~8.0K"},
        {"a VI whose file is gone", kVIKindStandard, missing, 1024, -1, InfoReader::End::kCloseBox, missing, "-",
         "1.0K", "0.0K", "~1.0K"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoVI v(c.kind);
        if (!c.path.empty()) v.Path(c.path);
        if (c.code >= 0) v.Code(c.code);
        if (c.data >= 0) v.Data(c.data);
        const int32 windows = WindowCount();
        // Built just before the dialog runs and gone at the end of the pass, so each case has its
        // own reader and hook.
        InfoReader reader(c.end);
        // The box returns 0 however it ends, although OK quits the dialog itself with 1.
        EXPECT_EQ(DoVIGetInfoBox(v.vi, 1), 0);
        ASSERT_TRUE(reader.seen.shown);
        EXPECT_EQ(WindowCount(), windows) << "the dialog is gone";
        // The whole map is compared, so the empty items must be listed as well, and an extra text
        // item would fail the case.
        const std::map<int32, std::string> want{
            {kInfoDescription, ""},
            {kInfoPath, c.pathText},
            {kInfoResources, c.resources},
            {kInfoFileData, ""},
            {kInfoFileTotal, ""},
            {kInfoPanel, "-"},
            {kInfoDiagram, "-"},
            {kInfoCode, c.code_},
            {kInfoData, c.data_},
            {kInfoTotal, c.total},
            {kInfoName, "Meter.vi"},
            {kInfoReadOnlyNote, ""},
        };
        EXPECT_EQ(reader.seen.texts, want);
        EXPECT_EQ(reader.seen.hidden, (std::vector<int32>{2, 3, 5, 6, 7, 8, 11, 12, 19, 20}));
        EXPECT_EQ(reader.seen.focus, 0) << "focus flag 1: no key focus";
        EXPECT_EQ(VIExecState(v.vi), 1) << "the VI is not left busy";
    }
}

// The panel's heap counts as the panel's size; the description is shown,
// read-only while the VI is internal, busy, or open without panel editing.
TEST_F(GetInfoTest, TheDescriptionIsReadOnlyWhileTheVIIsNotFree) {
    struct Case {
        const char *name;
        uint32 flags;
        int32 state;
        bool panel;
        bool readOnly;
    } cases[] = {
        {"an idle VI", 0, 1, false, false},
        {"an idle VI with a panel but no window", 0, 1, true, false},
        {"an internal VI", kVIFlagLoaded, 1, false, true},
        {"a running VI", 0, kVIStateActive, false, true},
        {"a reserved VI", 0, kVIStateIdleReserved, false, true},
        {"a VI running as a subVI", 0, kVIStateActiveReservedSub, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoVI v(kVIKindStandard);
        v.Description("Shows the level.");
        VISetFlags(v.vi, c.flags);
        // The state is written straight into the record; nothing is really running. The last check
        // of the loop expects the dialog to leave that state as it found it.
        VISetStateWord(v.vi, uint32(c.state));
        std::string panelSize = "-";
        if (c.panel) {
            UHandle panel = TestNewPanelHeap(v.vi);
            ASSERT_NE(panel, nullptr);
            char text[32];
            // The heap's size varies, so the expected text is worked out from the handle, in K
            // with one decimal as the dialog shows it.
            std::snprintf(text, sizeof text, "%.1fK", AZGetHandleSize(panel) / 1024.0);
            panelSize = text;
        }
        InfoReader reader(InfoReader::End::kOK);
        EXPECT_EQ(VIGetInfoBox(v.vi, 0), 0);
        ASSERT_TRUE(reader.seen.shown);
        EXPECT_EQ(reader.seen.texts[kInfoDescription], "Shows the level.");
        EXPECT_EQ(reader.seen.texts[kInfoPanel], panelSize);
        EXPECT_EQ(reader.seen.descriptionReadOnly, c.readOnly);
        // Focus flag 0: the description takes the key focus, which an
        // indicator cannot hold.
        EXPECT_EQ(reader.seen.focus, c.readOnly ? 0 : kInfoDescription);
        EXPECT_EQ(VIExecState(v.vi), c.state);
    }
}

// Calls the callback by hand on a loaded dialog with no loop running. Its result is 0 in each
// case, so a quit shows only by its effect on the event queue.
TEST_F(GetInfoTest, TheItemCallbackQuitsOnOKCancelAndTheCloseBoxOnly) {
    struct Case {
        const char *name;
        int32 what;
        intptr_t item, reply;
        int32 quit;  // -1: no quit
    } cases[] = {
        {"the close box", kDlgEvCancel, 0, 0, 0},
        {"OK pressed", kDlgEvDoit, kInfoOK, kDlgReplyValueChanged, 1},
        {"Cancel pressed", kDlgEvDoit, kInfoCancel, kDlgReplyValueChanged, 0},
        {"OK touched without a change", kDlgEvDoit, kInfoOK, 0, -1},
        {"the description typed in", kDlgEvDoit, kInfoDescription, kDlgReplyValueChanged, -1},
        {"a key", kDlgEvKey, kInfoDescription, 0, -1},
        {"a mouse event", kDlgEvMouse, kInfoOK, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dlg d = Load(gAppFile, kGetInfoDialogID, nullptr);
        ASSERT_NE(d, nullptr);
        WEvent e{};
        e.what = c.what;
        e.where = c.item;
        e.global = c.reply;
        const int32 queued = WEventQSize();
        EXPECT_EQ(VIGetInfoItemProc(&e, d, 0), 0);
        if (c.quit < 0) {
            EXPECT_EQ(WEventQSize(), queued) << "no quit queued";
        } else {
            // The loop is entered only where a quit is expected, since the queued quit is what
            // ends it; it returns the quit value, 1 for OK and 0 for Cancel or the close box.
            EXPECT_EQ(DlgBoxLoop(d), c.quit);
        }
        Unload(d);
    }
}

// The size is 4 bytes for the i32, 4 for the string's length and then its characters: 5 characters
// give 13, and an empty string still gives 8. Without a data space the size is 0.
TEST_F(GetInfoTest, DataSpaceSizesIsTheFlattenedSize) {
    struct Case {
        int32 stringBytes;
        int32 want;
    } cases[] = {{-1, 0}, {0, 8}, {5, 13}, {3067, 3075}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stringBytes);
        InfoVI v(kVIKindStandard);
        if (c.stringBytes >= 0) v.Data(c.stringBytes);
        EXPECT_EQ(DataSpaceSizes(v.vi), c.want);
    }
}

TEST_F(GetInfoTest, IsLockedByInternalFlagAndReadOnlyFile) {
    struct Case {
        const char *name;
        uint32 flags, loadFlags;
        int32 readOnlyLock;
        // 0 is unlocked, 1 locked by a read-only file, 2 internal. The internal flag wins when
        // both apply, as the third row shows.
        int32 want;
    } cases[] = {
        {"a plain VI", 0, 0, 1, 0},
        {"an internal VI", kVIFlagLoaded, 0, 0, 2},
        {"an internal VI of a read-only file", kVIFlagLoaded, kVILoadWriteProtected, 1, 2},
        {"a read-only file with readOnlyLock", 0, kVILoadWriteProtected, 1, 1},
        {"a read-only file without readOnlyLock", 0, kVILoadWriteProtected, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoVI v(kVIKindStandard);
        VISetFlags(v.vi, c.flags);
        VISetLoadFlags(v.vi, c.loadFlags);
        gQBConfigSettings.readOnlyLock = c.readOnlyLock;
        EXPECT_EQ(IsLocked(v.vi), c.want);
        // Goes through the service table filled in SetUp, which must give the same answer as the
        // direct call.
        EXPECT_EQ(gShellServices.isLocked(v.vi), c.want) << "the engine asks the same";
    }
}

TEST_F(GetInfoTest, ChangingTheLockOfAReadOnlyFileAsksFirst) {
    using alertanswer::Answer;
    struct Case {
        const char *name;
        int32 readOnlyLock;
        uint32 loadFlags;
        Answer answer;
        bool asked;
        int32 want;
    } cases[] = {
        {"readOnlyLock off", 0, kVILoadWriteProtected, Answer::kButton2, false, 1},
        {"a writable file", 1, 0, Answer::kButton2, false, 1},
        {"Change chosen", 1, kVILoadWriteProtected, Answer::kButton1, true, 1},
        {"declined", 1, kVILoadWriteProtected, Answer::kButton2, true, 0},
        {"cancelled", 1, kVILoadWriteProtected, Answer::kEscape, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InfoVI v(kVIKindStandard);
        VISetLoadFlags(v.vi, c.loadFlags);
        gQBConfigSettings.readOnlyLock = c.readOnlyLock;
        Dlg d = Load(gAppFile, kGetInfoDialogID, nullptr);
        ASSERT_NE(d, nullptr);
        const uint8 on = 1, off = 0;
        // The items stand as if the user had just switched from locked to unlocked. Agreeing
        // leaves them so; declining must swap both back.
        DlgSetCtrlVal(d, kInfoUnlocked, kDlgValBoolean, &on);
        DlgSetCtrlVal(d, kInfoLocked, kDlgValBoolean, &off);
        alertanswer::AlertAnswers answers({c.answer});
        EXPECT_EQ(ConfirmLockChange(v.vi, kInfoUnlocked, d, kInfoLocked), c.want);
        // Fatal on a mismatch, because the checks below index the first alert shown.
        ASSERT_EQ(answers.count(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(answers.shown()[0].message,
                      "This file is read-only. You can change the lock status but you will not be able to save your "
                      "changes to the same location. Do you really want to change the lock status?");
            // The order matters: "Change" is the first button and "Cancel" the second, matching
            // kButton1 and kButton2 in the table.
            EXPECT_EQ(answers.shown()[0].texts, (std::vector<std::string>{"Change", "Cancel"}));
        }
        // 9 is neither boolean value, so a read that stores nothing fails the checks below.
        uint8 a = 9, b = 9;
        DlgGetCtrlVal(d, kInfoUnlocked, kDlgValBoolean, &a);
        DlgGetCtrlVal(d, kInfoLocked, kDlgValBoolean, &b);
        EXPECT_EQ(a, c.want ? 1 : 0) << "declined: item A false";
        EXPECT_EQ(b, c.want ? 0 : 1) << "declined: item B true";
        Unload(d);
    }
}

}  // namespace
