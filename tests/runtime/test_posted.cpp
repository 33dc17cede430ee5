// Posted requests: the handle of each kind, and the procedures of the file
// dialog, the alerts and the datalog conversion question called as the
// user-interface thread calls them, with the dialog and alerts scripted
// through the loader's shell services: what they ask, what they store, and
// that nothing is stored once the request is no longer safe.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "runtime/lstrstore.h"
#include "runtime/posted.h"
#include "runtime/rtrecords.h"
#include "runtime/rtservices.h"
#include "tests/exec/exectest.h"
#include "tests/loader/loadtest.h"
#include "tests/platform/allocfail.h"
#include "tests/vilib/vilibtest.h"

// Builds request parameter blocks by hand and calls their procedures directly, with scripted hooks
// standing in for the dialog and the alerts. A test sets the answers in a Shown, posts a handle,
// calls the procedure, then compares what the hooks recorded and what was stored in the block. The
// fixture installs the hooks and points gShown at its own Shown, so the hooks and the test share
// one record. A request counts as safe while the owner's VI is in the test set and checkWord still
// holds 5; tests break either condition before the call or, through whileShown, in the middle of
// it.
QB_PLATFORM_TESTS(complete);

namespace {

// A DS string handle owned for one scope.
struct LStr {
    LStrHandle h = nullptr;
    explicit LStr(const std::string &s) {
        // The slot is 32 bits wide and starts at zero, so SetLStrSlot has no earlier string to
        // reuse. The value it leaves is widened back to a pointer to give the handle.
        uint32 slot = 0;
        EXPECT_EQ(SetLStrSlot(&slot, PieceOf(reinterpret_cast<const uint8 *>(s.data()), int32(s.size()))), mgNoErr);
        h = reinterpret_cast<LStrHandle>(uintptr_t(slot));
    }
    ~LStr() { DSDisposeHandle(reinterpret_cast<UHandle>(h)); }
    // A copy would hold the same handle, and the two destructors would then dispose it twice.
    LStr(const LStr &) = delete;
    LStr &operator=(const LStr &) = delete;
};

// ---- The scripted dialog and alerts ----

struct Shown {
    // Counts since the Shown was last reset; a test that loops over cases assigns a fresh Shown
    // when it needs them to start from zero.
    int32 dialogs = 0, alerts = 0;
    // The last dialog.
    std::string prompt, name, pattern = "<none>", start;
    // h and v are shared: the dialog and both alerts write their position here, so they belong to
    // whichever was shown last.
    int32 flags = 0, h = 0, v = 0, typeFilter = 0;
    bool filtered = false;
    // Stays -1 until a filter has been called, so an answer of 0 proves that the filter ran and
    // refused the path.
    int32 filterAnswer = -1;  // for the answer's path
    // The last alert.
    int32 buttons = 0, valueType = 0, defaultButton = 0;
    std::string message, button1 = "<none>", button2 = "<none>";
    // The answers, and what happens while the dialog or alert is up.
    MgErr dialogErr = kFileDialogCancelled;
    // Used only when dialogErr is zero; otherwise the dialog returns before it builds a path.
    std::string chosen;
    bool firstButton = true;
    // Runs after the question is recorded and before the answer is returned, which is the moment a
    // waiting request can go stale.
    std::function<void()> whileShown;
};
// The hooks are plain functions with no context argument, so they find the running test's record
// through this pointer. It is valid only between SetUp and TearDown.
Shown *gShown = nullptr;

// A Pascal string carries its length in the first byte: the bytes 3, 'Y', 'e', 's' give "Yes", and
// a single 0 byte gives "".
std::string Text(ConstPStr p) { return p ? std::string(reinterpret_cast<const char *>(p) + 1, p[0]) : "<none>"; }

// Reads the message in the form valueType names. The "L:" prefix marks a message that came as a
// string handle, so a comparison also checks which form was passed.
std::string MessageOf(int32 valueType, const void *message) {
    if (valueType == kAlertPStr) return Text(static_cast<ConstPStr>(message));
    StrPiece s = LStrPiece(static_cast<UHandle>(const_cast<void *>(message)));
    return "L:" + std::string(reinterpret_cast<const char *>(s.p), size_t(s.n));
}

// path is both input and output: it holds the start folder on entry and receives the choice on
// success. Its text is therefore recorded before anything is copied into it.
MgErr Dialog(int32 h, int32 v, ConstPStr prompt, FPath path, PStr name, ConstPStr pattern, int32 flags, int32,
             void *filterProc, void *filterData, int32 typeFilter) {
    Shown &s = *gShown;
    s.dialogs++;
    s.prompt = Text(prompt);
    s.name = Text(name);
    s.pattern = Text(pattern);
    s.start = PathText(path);
    s.flags = flags;
    s.h = h;
    s.v = v;
    s.typeFilter = typeFilter;
    s.filtered = filterProc != nullptr;
    if (s.whileShown) s.whileShown();
    // A scripted failure leaves path as it came in and never calls the filter.
    if (s.dialogErr) return s.dialogErr;
    FPath chosen = NewPath(s.chosen);
    // The filter's verdict is only recorded; the script hands back the chosen path even when the
    // filter refuses it.
    if (filterProc) s.filterAnswer = reinterpret_cast<FileDialogFilterProc>(filterProc)(chosen, filterData);
    // The choice is copied into the caller's path, so the temporary one can be disposed straight
    // away.
    MgErr err = FPathCpy(path, chosen);
    FDisposePath(chosen);
    return err;
}

void RecordAlert(int32 buttons, int32 valueType, const void *message, ConstPStr b1, ConstPStr b2, int32 def) {
    Shown &s = *gShown;
    s.alerts++;
    s.buttons = buttons;
    s.valueType = valueType;
    s.message = MessageOf(valueType, message);
    s.button1 = Text(b1);
    s.button2 = Text(b2);
    s.defaultButton = def;
    // Comes after the fields are filled, so a callback that stops the owner can't change what was
    // recorded about the question.
    if (s.whileShown) s.whileShown();
}

void OneButton(int32 valueType, const void *message, ConstPStr button, int32 h, int32 v) {
    RecordAlert(1, valueType, message, button, nullptr, 0);
    gShown->h = h;
    gShown->v = v;
}

bool TwoButton(int32 valueType, const void *message, ConstPStr b1, ConstPStr b2, int32 def, int32 h, int32 v) {
    RecordAlert(2, valueType, message, b1, b2, def);
    gShown->h = h;
    gShown->v = v;
    return gShown->firstButton;
}

// A request's owner: a VI with its data space, and the check word.
struct PostedTest : ::testing::Test {
    Shown shown;
    LoaderShellServices saved;
    TestDataSpace owner;
    // Starts equal to the check value 5 that Post passes. The handle keeps this word's address, so
    // writing 6 here later makes a request already posted unsafe.
    int32 checkWord = 5;
    void SetUp() override {
        gShown = &shown;
        // Value-initialised, so the services not set below are null while a test runs.
        LoaderShellServices s{};
        s.fileDialog = Dialog;
        s.oneButtonAlert = OneButton;
        s.twoButtonAlert = TwoButton;
        saved = LoaderShellSetHooks(s);
    }
    void TearDown() override {
        LoaderShellRestoreHooks(saved);
        gShown = nullptr;
    }
    // Makes a request that is safe at the start, with occurrence 0. The caller owns the handle and
    // disposes it after the procedure has run. The check is an EXPECT because an ASSERT can't be
    // used in a function that returns a value.
    PostedEvtHandle Post(void *params, int32 kind) {
        PostedEvtHandle h = NewPostedEvtHandle(params, kind, 0, &checkWord, 5, owner.ds());
        EXPECT_NE(h, nullptr);
        return h;
    }
    // The ways a request stops being safe.
    void StopOwner() { TestSetRemove(owner.vi); }
    // Undoes StopOwner. The owner serves all the cases of a test, so a case that stops it must put
    // it back before the next one posts.
    void Restart() { TestSetInsert(owner.vi); }
};

// ---- Making the handle ----

int32 Kind3(void *) { return 3; }
int32 Kind4(void *) { return 4; }
int32 Kind5(void *) { return 5; }
int32 Kind6(void *) { return 6; }
int32 Kind7(void *) { return 7; }

TEST_F(PostedTest, EachKindGetsItsProcedureAndTheRequestersVI) {
    RTUpperServices upper{};
    upper.getVIRefEventProc = Kind3;
    upper.qbObjAttrEventProc = Kind4;
    upper.releaseVIRefEventProc = Kind5;
    upper.qbObjMethEventProc = Kind6;
    upper.getQBAppRefEventProc = Kind7;
    RTUpperServices before = RTUpperSetHooks(upper);
    // Indexed by kind. Kinds 0 to 2 and 8 have fixed procedures, while 3 to 7 are taken from the
    // upper services installed above, so the hooks must be set before the handles are made.
    int32 (*const procs[])(void *) = {PostedFileDialogProc, PostedOneButtonAlertProc, PostedTwoButtonAlertProc,
                                      Kind3, Kind4, Kind5, Kind6, Kind7, PostedDatalogConvertProc};
    // Only its address matters here: the procedures are compared, not called.
    int32 arg = 0;
    for (int32 kind = 0; kind <= 8; kind++) {
        SCOPED_TRACE(kind);
        PostedEvtHandle h = NewPostedEvtHandle(&arg, kind, 0x1234, &checkWord, 5, owner.ds());
        ASSERT_NE(h, nullptr);
        const PostedEvt &e = **h;
        EXPECT_EQ(e.proc, procs[kind]);
        EXPECT_EQ(e.arg, &arg);
        EXPECT_EQ(e.occurrence, 0x1234u);
        EXPECT_EQ(e.vi, owner.vi);
        EXPECT_EQ(e.ds, owner.ds());
        EXPECT_EQ(e.checkValue, 5);
        EXPECT_EQ(e.checkWord, &checkWord);
        EXPECT_TRUE(IsSafeHandler(h));
        AZDisposeHandle(reinterpret_cast<UHandle>(h));
    }
    // Without a data space the request names no VI.
    PostedEvtHandle h = NewPostedEvtHandle(&arg, kPostObjMeth, 0, nullptr, 0, nullptr);
    // With no VI and no check word there is nothing that could go stale, so such a request is
    // expected to count as safe.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)->vi, nullptr);
    EXPECT_EQ((*h)->ds, nullptr);
    EXPECT_TRUE(IsSafeHandler(h));
    AZDisposeHandle(reinterpret_cast<UHandle>(h));
    RTUpperRestoreHooks(before);
}

TEST_F(PostedTest, AnUnknownKindOrNoMemoryMakesNoHandle) {
    LiveHandleCounts before = CountLiveHandles();
    // The values just outside the valid range of 0 to 8.
    for (int32 kind : {-1, 9}) {
        // Starts non-null so that the null checked below must have come from the call.
        PostedEvtHandle h = reinterpret_cast<PostedEvtHandle>(1);
        EXPECT_TRUE(AssertsIn("fileio", [&] { h = NewPostedEvtHandle(nullptr, kind, 0, nullptr, 0, owner.ds()); }));
        EXPECT_EQ(h, nullptr) << kind;
    }
    EXPECT_EQ(CountLiveHandles(), before);
    ExpectAllocFailuresHandled("NewPostedEvtHandle", [&](AllocFailureRun &run) {
        // Only the call under test lies between Arm and Disarm. A null handle is reported as
        // mgErrMemFull, and a handle that was made is disposed so that the run leaves nothing
        // behind.
        run.Arm();
        PostedEvtHandle h = NewPostedEvtHandle(nullptr, kPostOneButtonAlert, 0, nullptr, 0, owner.ds());
        run.Disarm();
        if (!h) return mgErrMemFull;
        AZDisposeHandle(reinterpret_cast<UHandle>(h));
        return mgNoErr;
    });
}

// ---- The file dialog ----

// A folder with a plain file and a VI library holding "Member.vi".
struct DialogFiles {
    // Must be declared before file and lib: members are initialised in declaration order and both
    // paths are built from dir.path.
    ScratchDir dir;
    std::string file = dir.path + "/plain.txt";
    std::string lib = dir.path + "/tools.llb";
    DialogFiles() {
        WriteFileBytes(file, {'h', 'i'});
        // The member is first built as a file of its own, then its bytes are stored in the library
        // under the name "Member.vi". The path lib + "/Member.vi" then names something inside a
        // file, not in a folder.
        const Bytes member = MakeMemberFile(dir.path + "/m", kRsrcKindQBIN);
        EXPECT_EQ(WriteLibrary(lib, {TestMember{"Member.vi", kRsrcKindQBIN, 0, member}}), mgNoErr);
    }
};

// A file dialog request as compiled code builds it, with a result path that
// already holds a path.
struct DialogRequest {
    FileDialogParams p{};
    explicit DialogRequest(int16 mode) {
        // The earlier path, the error 77 and the flag 9 are markers that no expected outcome uses.
        // If they survive a call, the procedure stored nothing; if they change, it at least
        // cleared them.
        p.result = NewPath("/tmp/earlier.txt");
        p.mode = mode;
        p.err = 77;
        p.exists = 9;
    }
    // The request owns its result path and its handle. The start path, the texts and the type
    // descriptor stay with the test, which disposes them itself.
    ~DialogRequest() {
        if (p.result) FDisposePath(p.result);
        if (p.handle) AZDisposeHandle(reinterpret_cast<UHandle>(p.handle));
    }
    std::string result() const { return PathText(p.result); }
};

TEST_F(PostedTest, TheDialogsAnswerAndWhetherTheChoiceExists) {
    DialogFiles files;
    FPath notAPathStart = FNotAPath(nullptr);
    UHandle noPath = AZNewHClr(12);  // a handle that holds no path
    (*reinterpret_cast<PathRec **>(noPath))->type = 7;
    // The first three rows must be refused before any dialog appears, though the script would have
    // answered with a real file. They still end with a not-a-path result and exists 0 instead of
    // the markers, so bad arguments clear the outputs too.
    struct Case {
        const char *what;
        int16 mode;
        FPath start;
        MgErr dialogErr;
        std::string chosen;
        int32 dialogs;  // dialogs shown
        MgErr err;
        std::string result;
        // Separate from err: choosing a name that isn't there succeeds. "new.txt" gives mgNoErr
        // with 0, and inside the library "Member.vi" gives 1 where "Other.vi" gives 0.
        uint8 exists;
    } cases[] = {
        {"mode 9", 9, nullptr, mgNoErr, files.file, 0, mgErrArg, kNotAPathText, 0},
        {"mode -1", -1, nullptr, mgNoErr, files.file, 0, mgErrArg, kNotAPathText, 0},
        {"start is no path", 0, reinterpret_cast<FPath>(noPath), mgNoErr, files.file, 0, mgErrArg, kNotAPathText, 0},
        {"cancelled", 1, nullptr, kFileDialogCancelled, "", 1, kFileDialogCancelled, kNotAPathText, 0},
        {"dialog busy", 1, nullptr, mgErrFileIO, "", 1, mgErrFileIO, kNotAPathText, 0},
        {"a file", 2, notAPathStart, mgNoErr, files.file, 1, mgNoErr, files.file, 1},
        {"a folder", 3, nullptr, mgNoErr, files.dir.path, 1, mgNoErr, files.dir.path, 1},
        {"nothing there", 8, nullptr, mgNoErr, files.dir.path + "/new.txt", 1, mgNoErr, files.dir.path + "/new.txt", 0},
        {"a library member", 4, nullptr, mgNoErr, files.lib + "/Member.vi", 1, mgNoErr, files.lib + "/Member.vi", 1},
        {"not a member", 4, nullptr, mgNoErr, files.lib + "/Other.vi", 1, mgNoErr, files.lib + "/Other.vi", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Assigns into the same object, so gShown stays valid while the counts and answers go back
        // to their defaults.
        shown = Shown{};
        shown.dialogErr = c.dialogErr;
        shown.chosen = c.chosen;
        DialogRequest r(c.mode);
        r.p.startPath = c.start;
        r.p.handle = Post(&r.p, kPostFileDialog);
        // The return value is 0 even for refused or cancelled requests; the outcome is found in
        // p.err.
        EXPECT_EQ(PostedFileDialogProc(&r.p), 0);
        EXPECT_EQ(shown.dialogs, c.dialogs);
        EXPECT_EQ(r.p.err, c.err);
        EXPECT_EQ(r.result(), c.result);
        EXPECT_EQ(r.p.exists, c.exists);
        EXPECT_FALSE(shown.filtered);
    }
    // The caller's start path is never written.
    EXPECT_EQ(PathText(notAPathStart), kNotAPathText);
    FDisposePath(notAPathStart);
    AZDisposeHandle(noPath);
}

TEST_F(PostedTest, WhatTheDialogIsAsked) {
    DialogFiles files;
    // The expected flags for each mode, without the 0x400 that all of them share: mode 0 must ask
    // with 0x168 | 0x400 = 0x568, mode 1 with 0xEA | 0x400 = 0x4EA.
    const int32 kFlags[] = {0x168, 0xEA, 0x6A, 0x150, 0xD2, 0x52, 0x149, 0xCF, 0x4F};
    for (int16 mode = 0; mode <= 8; mode++) {
        DialogRequest r(mode);
        r.p.handle = Post(&r.p, kPostFileDialog);
        // dialogErr is still the default, so each of these dialogs is cancelled after its question
        // has been recorded.
        PostedFileDialogProc(&r.p);
        EXPECT_EQ(shown.flags, kFlags[mode] | 0x400) << mode;
    }
    // shown isn't reset in the loop, so this and the checks after it look at the last dialog, the
    // one for mode 8.
    EXPECT_EQ(shown.h, kAlertCentre);
    EXPECT_EQ(shown.v, kAlertCentre);
    EXPECT_EQ(shown.typeFilter, -1);
    // Nothing given: empty prompt and name, no pattern, a not-a-path start.
    EXPECT_EQ(shown.prompt, "");
    EXPECT_EQ(shown.name, "");
    EXPECT_EQ(shown.pattern, "<none>");
    EXPECT_EQ(shown.start, kNotAPathText);

    // The texts given, a long prompt cut to 255 characters; the start path
    // the dialog gets is a copy the request's own stays out of.
    const std::string longPrompt(300, 'p');
    // These own the handles that the request only borrows, so they must outlive the call.
    LStr prompt(longPrompt), name("out.dat"), pattern("*.dat");
    FPath start = NewPath(files.dir.path);
    shown.dialogErr = mgNoErr;
    shown.chosen = files.file;
    DialogRequest r(0);
    r.p.prompt = prompt.h;
    r.p.defaultName = name.h;
    r.p.pattern = pattern.h;
    r.p.startPath = start;
    r.p.handle = Post(&r.p, kPostFileDialog);
    PostedFileDialogProc(&r.p);
    // 255 is the most a Pascal string's length byte can express, so the last 45 of the 300
    // characters are dropped.
    EXPECT_EQ(shown.prompt, longPrompt.substr(0, 255));
    EXPECT_EQ(shown.name, "out.dat");
    EXPECT_EQ(shown.pattern, "*.dat");
    EXPECT_EQ(shown.start, files.dir.path);
    EXPECT_EQ(PathText(start), files.dir.path);
    EXPECT_EQ(r.result(), files.file);
    FDisposePath(start);
}

// A datalog type asks the dialog to filter; a plain file is no datalog of
// that type.
TEST_F(PostedTest, ADatalogTypeFiltersTheDialog) {
    DialogFiles files;
    UHandle tdBase = AZNewHClr(16);
    shown.dialogErr = mgNoErr;
    shown.chosen = files.file;
    DialogRequest r(0);
    r.p.datalogTDBase = tdBase;
    r.p.datalogTDOffset = 4;
    r.p.handle = Post(&r.p, kPostFileDialog);
    PostedFileDialogProc(&r.p);
    EXPECT_TRUE(shown.filtered);
    // The filter was called with the plain file and answered 0, replacing the initial -1.
    EXPECT_EQ(shown.filterAnswer, 0);
    AZDisposeHandle(tdBase);
}

// A request that is no longer safe stores nothing: not when it is already
// unsafe when called (nothing is even cleared, nothing shown), and no answer
// when it became unsafe while the dialog was up.
TEST_F(PostedTest, AnUnsafeDialogRequestStoresNothing) {
    DialogFiles files;
    struct Case {
        const char *what;
        bool before;  // unsafe before the call, else while the dialog is up
        bool byStop;  // the VI stopped, else the check word changed
    } cases[] = {
        {"check word changed before", true, false},
        {"VI stopped before", true, true},
        {"check word changed meanwhile", false, false},
        {"VI stopped meanwhile", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shown = Shown{};
        shown.dialogErr = mgNoErr;
        shown.chosen = files.file;
        DialogRequest r(0);
        r.p.handle = Post(&r.p, kPostFileDialog);
        // Captures by reference, so it must run within the same pass of the loop, while c is
        // alive.
        auto spoil = [&] {
            if (c.byStop)
                StopOwner();
            else
                checkWord = 6;
        };
        if (c.before)
            spoil();
        else
            shown.whileShown = spoil;
        PostedFileDialogProc(&r.p);
        EXPECT_EQ(shown.dialogs, c.before ? 0 : 1);
        // The two timings leave different traces. Unsafe beforehand, the markers 77,
        // "/tmp/earlier.txt" and 9 survive. Unsafe meanwhile, the outputs were already cleared
        // before the dialog came up, so err is 0, the result is not-a-path and exists is 0,
        // although the script chose a real file.
        EXPECT_EQ(r.p.err, c.before ? 77 : 0);
        EXPECT_EQ(r.result(), c.before ? "/tmp/earlier.txt" : kNotAPathText);
        EXPECT_EQ(r.p.exists, c.before ? 9 : 0);
        // Makes the owner safe again for the next case, whose request is checked against the same
        // word.
        checkWord = 5;
        if (c.byStop) Restart();
    }
}

// ---- Alerts ----

TEST_F(PostedTest, TheAlertsShowTheirTextsAndStoreTheAnswerWhileSafe) {
    LStr message("Disk full"), ok("Fine"), yes("Yes"), no("No");
    OneButtonAlertParams one{};
    one.message = message.h;
    one.button = ok.h;
    one.handle = Post(&one, kPostOneButtonAlert);
    EXPECT_EQ(PostedOneButtonAlertProc(&one), 0);
    EXPECT_EQ(shown.buttons, 1);
    EXPECT_EQ(shown.valueType, kAlertLStr);
    EXPECT_EQ(shown.message, "L:Disk full");
    EXPECT_EQ(shown.button1, "Fine");
    EXPECT_EQ(shown.h, kAlertCentre);
    // The same request is run a second time, since the procedure leaves the handle to its poster.
    // A missing button text must reach the alert as a null pointer, not as an empty title.
    one.button = nullptr;
    PostedOneButtonAlertProc(&one);
    EXPECT_EQ(shown.button1, "<none>");
    AZDisposeHandle(reinterpret_cast<UHandle>(one.handle));

    struct Case {
        const char *what;
        bool first;      // the user's choice
        bool spoil;      // the VI stops while the alert is up
        bool givenTexts;
        // 1 for the first button and 0 for the second. 7 is the marker set before the call, and it
        // must survive when the VI stops while the alert is up.
        uint8 answer;
    } cases[] = {
        {"button 1", true, false, true, 1},
        {"button 2", false, false, true, 0},
        {"the alert's own buttons", false, false, false, 0},
        {"stopped meanwhile", true, true, true, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shown = Shown{};
        shown.firstButton = c.first;
        if (c.spoil) shown.whileShown = [&] { StopOwner(); };
        uint8 answer = 7;
        TwoButtonAlertParams two{};
        two.message = message.h;
        two.button1 = c.givenTexts ? yes.h : nullptr;
        two.button2 = c.givenTexts ? no.h : nullptr;
        // The answer goes through a pointer to storage outside the block, which is why a request
        // gone stale must not write it.
        two.answer = &answer;
        two.handle = Post(&two, kPostTwoButtonAlert);
        EXPECT_EQ(PostedTwoButtonAlertProc(&two), 0);
        EXPECT_EQ(shown.alerts, 1);
        EXPECT_EQ(shown.valueType, kAlertLStr);
        EXPECT_EQ(shown.button1, c.givenTexts ? "Yes" : "<none>");
        EXPECT_EQ(shown.button2, c.givenTexts ? "No" : "<none>");
        EXPECT_EQ(shown.defaultButton, 1);
        EXPECT_EQ(answer, c.answer);
        if (c.spoil) Restart();
        AZDisposeHandle(reinterpret_cast<UHandle>(two.handle));
    }
}

// ---- The datalog conversion question ----

RsrcFileRefnum gAppRes = kNoRsrcFile;
// Reads the global at each call, so a test can take the resource file away from the engine and
// give it back without changing the hooks.
uint32 AppRes() { return gAppRes; }

TEST_F(PostedTest, TheConversionQuestionNeedsItsStrings) {
    PathGuard app(std::string(QB_APP_RESOURCE_FILE));
    ASSERT_EQ(ROpenFile(app, kRsrcOpenReadOnly, &gAppRes, nullptr, nullptr), mgNoErr);
    EngineHooks hooks{};
    hooks.appResFile = AppRes;
    EngineHooks before = EngineSetHooks(hooks);
    FPath log = NewPath("/data/run 4.log");
    // The path is set into the resource text between quotes. The whole is 134 characters, so the
    // cut to 255 used in the comparison below removes nothing.
    const std::string expected =
        "The datalog \"/data/run 4.log\" must be converted to the current format.  This will prevent earlier "
        "versions of Quarbit from reading it.";
    struct Case {
        const char *what;
        bool strings;
        // Must be zero. Any other value raises an assertion, no question is asked and convert ends
        // as 0.
        intptr_t reserved;
        bool first;  // the user's choice
        int32 alerts;
        int32 convert;
    } cases[] = {
        {"converts", true, 0, true, 1, 1},
        {"declines", true, 0, false, 1, 0},
        {"no strings", false, 0, true, 0, 0},
        {"reserved word set", true, 1, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shown = Shown{};
        shown.firstButton = c.first;
        // Kept so that the row without strings can hide the file for a single call; the refnum is
        // still needed by later rows and to close the file.
        const RsrcFileRefnum res = gAppRes;
        if (!c.strings) gAppRes = kNoRsrcFile;
        DatalogConvertParams p{};
        p.path = log;
        p.reserved = c.reserved;
        // Neither 0 nor 1, so the rows that show no alert also prove that the procedure stored a
        // definite "don't convert".
        p.convert = 55;
        p.handle = Post(&p, kPostDatalogConvert);
        if (c.reserved) {
            EXPECT_TRUE(AssertsIn("fileio", [&] { PostedDatalogConvertProc(&p); }));
        } else {
            EXPECT_EQ(PostedDatalogConvertProc(&p), 0);
        }
        gAppRes = res;
        EXPECT_EQ(shown.alerts, c.alerts);
        EXPECT_EQ(p.convert, c.convert);
        // Without an alert these fields hold only the defaults of the fresh Shown, so there is
        // nothing to compare.
        if (c.alerts) {
            EXPECT_EQ(shown.valueType, kAlertPStr);
            EXPECT_EQ(shown.message, expected.substr(0, 255));
            EXPECT_EQ(shown.button1, "Convert");
            EXPECT_EQ(shown.button2, "<none>");
            EXPECT_EQ(shown.defaultButton, 1);
        }
        AZDisposeHandle(reinterpret_cast<UHandle>(p.handle));
    }
    FDisposePath(log);
    // The hooks are restored before the file is closed, so the engine can't be handed a refnum
    // that is no longer open.
    EngineRestoreHooks(before);
    RCloseFile(gAppRes);
    gAppRes = kNoRsrcFile;
}

}  // namespace
