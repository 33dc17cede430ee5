// The panel keyboard: the key entry, the installed text edit, the text
// handling of text parts, the Tab protocol and the choice of the next focus,
// on panels built in memory. The panel root's, the controllers' and the
// labels' Doit methods are the tests' own: they record what reaches them and
// answer from a script, or hand a label's events to its text handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/actionrec.h"
#include "objects/checkreply.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/objpath.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "windows/fontmgr.h"
#include "windows/keys.h"
#include "windows/textrec.h"
#include "windows/textruns.h"

#include "tests/objects/panelbuild.h"
#include "tests/platform/allocfail.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"
#include "tests/windows/textfixture.h"
#include "tests/windows/quietdoor.h"

// The tests call the keyboard routines directly on a panel heap held in memory and check the reply
// bits, the text, the selection and the paths that come back. The fixture puts recording lambdas
// in place of the outside services and registers Doit methods for three classes. A routine under
// test that dispatches to the panel root or a controller lands in RecordingDoit, which appends to
// gCalls and answers from gReplies, so a test has to fill gReplies before the call. These
// recorders are file-level state shared between tests and are emptied in SetUp. Label tests can
// also call the text handler straight, without dispatch.
QB_PLATFORM_TESTS(memory);

namespace {

// What a test Doit method saw.
struct DoitCall {
    // Both path and record are copies taken on arrival, so a test can look at them after the
    // sender's path scope has ended or the handler has written into the record.
    int32 object;
    int32 action;
    std::vector<PathSeg> path;  // from its segment through the end mark
    ActionRec rec;
};
std::vector<DoitCall> gCalls;
// The replies the test Doit methods give, in turn; 0 when none is left.
std::vector<int32> gReplies;
// Objects whose Doit answers that they refuse the focus.
std::vector<int32> gRefusing;

// With the script used up the answer is 0, which lacks kReplyHandled. That matters to tests with
// an installed edit: a key sent to it without a scripted reply lets the edit go.
int32 NextReply() {
    if (gReplies.empty()) return 0;
    const int32 r = gReplies.front();
    gReplies.erase(gReplies.begin());
    return r;
}

// Copies segments up to and including the first whose kind is 0, and gives an empty vector for a
// null pointer. The end mark is the loop's only stop, so the path must have one. A path of root
// and label therefore has size 3, and expected paths in the tests end in {}.
std::vector<PathSeg> PathFrom(const PathSeg *seg) {
    std::vector<PathSeg> out;
    for (; seg; seg++) {
        out.push_back(*seg);
        if (seg->kind == 0) break;
    }
    return out;
}

int32 RecordingDoit(ObjHeap, int32 object, PathSeg *seg, int32 action, ActionRec *rec) {
    // Recorded before the refusal check, so an offer that is turned down still shows up in gCalls.
    gCalls.push_back(DoitCall{object, action, PathFrom(seg), *rec});
    // A refusing object answers without using up a scripted reply. With elements 1 and 2 of four
    // refusing and the focus at 0, three calls are recorded, but only element 3 takes one from
    // gReplies.
    for (int32 r : gRefusing)
        if (r == object) return kReplyMoveFocus;
    return NextReply();
}

// A label's Doit: its events go to its text handler.
int32 LabelTextDoit(ObjHeap heap, int32 object, PathSeg *seg, int32 action, ActionRec *rec) {
    // The call is noted before the handler runs because the handler fills in the record's text and
    // partID. The reply is the handler's own, and gReplies is left alone.
    gCalls.push_back(DoitCall{object, action, PathFrom(seg), *rec});
    return LabelHandleTextEvent(heap, object, rec, 0);
}

// The end marks take part in the comparison, so a path that carries on past the expected end fails
// on its size, and an end mark with a leftover object, mode or index fails on its fields.
bool SamePath(const std::vector<PathSeg> &a, const std::vector<PathSeg> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].object != b[i].object || a[i].kind != b[i].kind || a[i].mode != b[i].mode ||
            a[i].index != b[i].index)
            return false;
    return true;
}

// A typed character has vkAscii as its key and the character in ch; other keys leave ch at 0. The
// key is packed by WEventVKeyWord, so tests read it back with WEventVKey or ActionVKey and do not
// compare the field itself.
WEvent KeyEvent(int16 vkey, int32 ch = 0, uint32 modifiers = 0) {
    WEvent e{};
    e.what = weKey;
    e.vkey = WEventVKeyWord(vkey);
    e.ch = ch;
    e.modifiers = intptr_t(modifiers);
    return e;
}

// The selection ends start at 0, not at "unchanged". For typing and Cut that makes no difference,
// as the label's own selection is used, but a Paste goes to the record's range, so paste tests set
// selStart and selEnd themselves.
ActionRec KeyRecord(int16 vkey, int32 ch = 0, uint32 modifiers = 0) {
    ActionRec rec{};
    rec.event = KeyEvent(vkey, ch, modifiers);
    return rec;
}

// The end may lie beyond the text: kSelAll on "old" selects 0 to 3.
ActionRec ClickRecord(int32 start, int32 end) {
    ActionRec rec{};
    rec.event.what = weMouseDown;
    rec.selStart = start;
    rec.selEnd = end;
    return rec;
}

// The services the panel keyboard calls, recorded.
int32 gHotKey;
// The hook lambdas capture nothing, so their answers and their findings pass through these
// globals. A non-zero value here makes the dialog filter claim the key.
int32 gDialogTakesKeys;
int32 gBoundsInvalidated;
std::vector<std::pair<int32, int32>> gPostDoits;  // (reply, action)

// The fixture ties together one panel heap, a VI that owns it, fake fonts and the recording hooks.
// TextRecords supplies the making and disposing of text records. The panel is a member and so
// still exists while TearDown runs, which lets TearDown clear fields in its root.
class TextEntryTest : public ::testing::Test, protected TextRecords {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        InitObjPathBuf();
        // Leftovers from an earlier test would otherwise spoil the next. The Tab test, for
        // instance, queues 16 replies per case and uses at most one, and those remaining would
        // answer the first calls here.
        gCalls.clear();
        gReplies.clear();
        gRefusing.clear();
        gPostDoits.clear();
        gHotKey = 0;
        gDialogTakesKeys = 0;
        gBoundsInvalidated = 0;
        // Starts empty, so a service not assigned below stays unset. Two tests later install a set
        // with a single service in it.
        TextEntryServices hooks{};
        hooks.filterHotKeys = [](ObjHeap, ActionRec *) { return gHotKey; };
        hooks.dlgPreKeyFilter = [](ObjHeap, PathSeg *, ActionRec *) { return gDialogTakesKeys; };
        hooks.dlgPostDoitFilter = [](ObjHeap, PathSeg *, int32 reply, ActionRec *, int32 action) {
            gPostDoits.emplace_back(reply, action);
        };
        // The previous set is kept for TearDown. Tests that install other hooks drop the returned
        // set, so this saved one still leads back to the state before SetUp.
        savedHooks_ = TextEntrySetHooks(hooks);
        CheckReplyHooks reply{};
        reply.invalVIBounds = [](ObjHeap) { gBoundsInvalidated++; };
        savedReply_ = CheckReplySetHooks(reply);
        // A VI owning the panel, so that transactions can mark it.
        vi_ = AZNewHClr(kVIRecordSize);
        ASSERT_NE(vi_, nullptr);
        // The link is made in both directions: the VI names the heap, and the root's extension
        // names the VI. TearDown has to cut both before the VI's handle is disposed.
        VISetPanelHeap(vi_, reinterpret_cast<UHandle>(p_.heap));
        p_.RootExt()->vi = vi_;
        const DPMethodEntry methods[] = {DPEntry<kSlotDoit>(kClassFrontPanel, RecordingDoit),
                                         DPEntry<kSlotDoit>(kClassFPDCO, RecordingDoit),
                                         DPEntry<kSlotDoit>(kClassLabel, LabelTextDoit)};
        // The count is passed by hand and must grow with the array. Controls such as numerics and
        // strings get no entry, so tests of their text parts call DoLabelTabbing directly.
        ASSERT_EQ(DPRegisterMethods(methods, 3), mgNoErr);
    }
    // Methods and hooks go first, then the edit's fields are cleared by hand, so no key is sent to
    // an object that was still being edited. Text records are disposed before the fonts they were
    // made with are finished.
    void TearDown() override {
        DPForgetRegisteredMethods();
        TextEntryRestoreHooks(savedHooks_);
        CheckReplyRestoreHooks(savedReply_);
        p_.RootExt()->installedTextObj = 0;
        p_.RootExt()->installedText = nullptr;
        // The stored path is a handle of its own that the root only points to. A test that ends
        // with an edit installed leaves it behind, so it is disposed here and the field is then
        // emptied.
        if (UHandle path = p_.RootExt()->installedTextPath.get()) AZDisposeHandle(path);
        p_.RootExt()->installedTextPath = nullptr;
        p_.RootExt()->vi = nullptr;
        VISetPanelHeap(vi_, nullptr);
        AZDisposeHandle(vi_);
        DisposeRecords();
        fonts_.FinishFonts();
        fonts_.Stop();
    }

    // A label of the panel (part id 16 of owner, or a free label of the
    // panel's object list) with a text record in the application font.
    int32 Label(const std::string &text, int32 owner = 0, int32 partID = kPartLabel, int32 mode = kTextKindLineEnds) {
        // An owner of 0 makes a free label, and partID is then ignored. The label is entered in
        // the panel's object list only in that case; a part belongs to its owner.
        const int32 label = owner ? p_.Part(owner, kClassLabel, partID) : p_.New(kClassLabel);
        p_.SetBounds(label, 10, 10, 30, 120);
        // The text rectangle sits inside the label's bounds by 2 above and below and 3 at the
        // sides: 10, 10, 30, 120 becomes 12, 13, 28, 117.
        TH t = MakeRecord(Rect{12, 13, 28, 117}, mode | kTextEditBlink, text, gMGConfigSettings.appFont, 0, 0xffffff);
        ObjAt<LabelRec>(p_.heap, label)->text = reinterpret_cast<UHandle>(t);
        if (!owner) {
            int32 objects = ObjAt<ClusterRec>(p_.heap, p_.root)->objects;
            if (!objects) objects = p_.List({});
            // An index far past the end appends, so free labels stand in the order they were made.
            // The list is passed by address because growing can move it to another object, and its
            // identifier is therefore stored in the root only afterwards.
            EXPECT_EQ(ObjListInsert(p_.heap, &objects, label, 0x7FFFFFFF), mgNoErr);
            ObjAt<ClusterRec>(p_.heap, p_.root)->objects = objects;
        }
        return label;
    }
    // Looked up anew on each call, because the record a label holds can be exchanged during an
    // edit, as the RestoreHeapText test does.
    TH Record(int32 label) { return LabelText(p_.heap, label); }
    std::string String(int32 label) { return Text(Record(label)); }
    std::pair<int32, int32> Selection(int32 label) {
        int32 s = 0, e = 0;
        TGetSelection(Record(label), &s, &e);
        return {s, e};
    }
    uint32 HeapFlags() { return (*p_.heap)->flags; }

    // Installs the free label's text edit by a click, as the mouse code
    // does: its path {root, object list} {label} is the innermost path.
    void InstallByClick(int32 label, int32 start = 0, int32 end = kSelAll) {
        // The install reads the innermost path, so the scope must be open during the handler's
        // call. The heap keeps its own copy, so the edit outlives the scope.
        PathScope path;
        ASSERT_TRUE(path.ok());
        // The index is 0 whatever the label's real place in the list. A test that cares about the
        // index, such as the one installing a second label, builds its path itself.
        PathSeg *next = PutPathSeg(path.seg(), p_.root, kDPGroupPanel, kPathObjList, 0);
        PutPathSeg(next, label, kDPGroupCosmetic, kPathSelf, 0);
        ActionRec rec = ClickRecord(start, end);
        EXPECT_EQ(LabelHandleTextEvent(p_.heap, label, &rec, 0) & kReplyHandled, kReplyHandled);
    }

    // Panel elements: n controllers in element order, each with a numeric.
    std::vector<int32> Elements(int32 n) {
        // Position i of the returned vector is element index i. The list is attached to the root
        // only after the last insertion, since each insertion may change its identifier, and it
        // replaces a list from an earlier call, so a loop can ask for a fresh set per case.
        std::vector<int32> dcos;
        int32 elements = p_.List({});
        for (int32 i = 0; i < n; i++) {
            const int32 dco = p_.New(kClassFPDCO);
            const int32 ddo = p_.New(kClassNumeric);
            ObjAt<FPDCORec>(p_.heap, dco)->ddo = ddo;
            EXPECT_EQ(ObjListInsert(p_.heap, &elements, dco, 0x7FFFFFFF), mgNoErr);
            dcos.push_back(dco);
        }
        ObjAt<ClusterRec>(p_.heap, p_.root)->elements = elements;
        return dcos;
    }

    QuietXDoor quiet_;
    FakeFontManager fonts_;
    PanelBuild p_;
    UHandle vi_ = nullptr;
    TextEntryServices savedHooks_{};
    CheckReplyHooks savedReply_{};
};

// ---- The text handler of a text part ----

TEST_F(TextEntryTest, AClickInstallsTheEditTypingChangesTheTextAndEnterEndsItReportingTheChange) {
    const int32 label = Label("old");
    InstallByClick(label);
    // An install sets three things that must agree: the object, its text record and the heap's
    // editing flag. Ending the edit clears them together.
    EXPECT_EQ(p_.RootExt()->installedTextObj, label);
    EXPECT_EQ(p_.RootExt()->installedText.get(), reinterpret_cast<UHandle>(Record(label)));
    EXPECT_TRUE(HeapFlags() & kHeapFlagTextEditing);
    EXPECT_EQ(Selection(label), (std::pair<int32, int32>{0, 3})) << "the selection is pinned to the text";

    ActionRec key = KeyRecord(vkAscii, 'x');
    // The record's own range is 0 to 0, yet the whole of "old" is replaced: typing acts on the
    // selection the click made.
    EXPECT_EQ(LabelHandleTextEvent(p_.heap, label, &key, 0), kReplyHandled);
    EXPECT_EQ(String(label), "x");
    EXPECT_TRUE(p_.Flags(label) & kTextPartChanged);
    EXPECT_EQ(key.text, Record(label));
    EXPECT_EQ(key.partID, kPartNone);

    ActionRec enter = KeyRecord(vkEnter);
    // The reply has no kReplyHandled, which is how the handler says the edit is over. The changed
    // mark is cleared along with the report, so one change is not reported twice.
    EXPECT_EQ(LabelHandleTextEvent(p_.heap, label, &enter, 0), kReplyTextChanged);
    EXPECT_FALSE(p_.Flags(label) & kTextPartChanged);
}

TEST_F(TextEntryTest, OnlyKeysThatEditMarkTheTextChanged) {
    struct Case {
        int16 vkey;
        int32 ch;
        bool changes;
    } cases[] = {
        {vkLeft, 0, false}, {vkRight, 0, false}, {vkUp, 0, false},     {vkDown, 0, false},
        {vkHome, 0, false}, {vkEnd, 0, false},   {vkPageUp, 0, false}, {vkPageDown, 0, false},
        {vkAscii, 'a', true}, {vkDelete, 0, true}, {vkAscii, 8, true},
    };
    const int32 label = Label("abc");
    // One label serves the whole table, so caret and text carry over from case to case; only the
    // flags are reset. By the time Delete is tried, the text already has the "a" typed before it.
    InstallByClick(label, 1, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vkey);
        p_.SetFlags(label, 0);
        ActionRec rec = KeyRecord(c.vkey, c.ch);
        EXPECT_EQ(LabelHandleTextEvent(p_.heap, label, &rec, 0), kReplyHandled);
        EXPECT_EQ((p_.Flags(label) & kTextPartChanged) != 0, c.changes);
    }
}

TEST_F(TextEntryTest, EnterEndsTheEntryOutsideDialogsAndFinishEverywhere) {
    struct Case {
        bool dialog;
        int16 vkey;
        int32 ch;
        uint32 flags;
        bool ends;
    } cases[] = {
        {false, vkEnter, 0, 0, true},
        {true, vkEnter, 0, 0, false},
        {true, kVKeyFinish, 0, 0, true},
        {false, vkAscii, '\n', kTextPartReturnEnds, true},
        {true, vkAscii, '\n', kTextPartReturnEnds, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialog << " " << c.vkey);
        const int32 label = Label("abc");
        // A dialog is a panel with a non-zero dialogID. The last row shows the mixed case: with
        // kTextPartReturnEnds set, a line feed in a dialog neither ends the entry nor enters the
        // text.
        p_.RootExt()->dialogID = c.dialog ? 1 : 0;
        p_.SetFlags(label, c.flags);
        ActionRec rec = KeyRecord(c.vkey, c.ch);
        EXPECT_EQ((LabelHandleTextEvent(p_.heap, label, &rec, 0) & kReplyHandled) == 0, c.ends);
        EXPECT_EQ(String(label), "abc") << "the line feed is not typed";
    }
    // Without the flag a line feed is a character like any other.
    const int32 label = Label("");
    // The panel is still a dialog here, as the last case left it, so what is tested is the missing
    // flag.
    ActionRec rec = KeyRecord(vkAscii, '\n');
    EXPECT_EQ(LabelHandleTextEvent(p_.heap, label, &rec, 0), kReplyHandled);
    EXPECT_EQ(String(label), "\n");
}

TEST_F(TextEntryTest, APasswordsTextIsNeitherCutNorCopied) {
    const int32 label = Label("secret", 0, kPartLabel, kTextKindOneLine | kTextPassword);
    InstallByClick(label);
    // An empty record plays the clipboard. A clipboard key carries it in the action record's text
    // field, and the handler copies into it or pastes from it.
    TH clip = MakeRecord(Rect{0, 0, 20, 30}, 0, "", gMGConfigSettings.appFont, 0, 0xffffff);
    for (int16 vkey : {vkCut, vkCopy}) {
        ActionRec rec = KeyRecord(vkey);
        rec.text = clip;
        EXPECT_EQ(LabelHandleTextEvent(p_.heap, label, &rec, 0), kReplyHandled);
        EXPECT_EQ(Text(clip), "");
        EXPECT_EQ(String(label), "secret");
        EXPECT_FALSE(p_.Flags(label) & kTextPartChanged);
    }
    EXPECT_EQ(gBells, 2);
    // The same text shown plainly is copied and cut.
    const int32 plain = Label("shown");
    // The password label's edit is still installed, so this click ends that edit before the new
    // one begins.
    InstallByClick(plain);
    ActionRec copy = KeyRecord(vkCopy);
    copy.text = clip;
    LabelHandleTextEvent(p_.heap, plain, &copy, 0);
    EXPECT_EQ(Text(clip), "shown");
    // Copy leaves the selection in place, so Cut acts on the same whole text and empties the
    // label.
    ActionRec cut = KeyRecord(vkCut);
    cut.text = clip;
    LabelHandleTextEvent(p_.heap, plain, &cut, 0);
    EXPECT_EQ(String(plain), "");
    EXPECT_TRUE(p_.Flags(plain) & kTextPartChanged);
}

TEST_F(TextEntryTest, PastingIntoAControlsTextTakesItsFontAndIntoALabelKeepsThePastedFonts) {
    for (int32 partID : {kPartNumText, kPartLabel}) {
        SCOPED_TRACE(partID);
        const int32 owner = p_.New(kClassNumeric);
        const int32 label = Label("ab", owner, partID);
        TH clip = MakeRecord(Rect{0, 0, 20, 30}, 0, "xyz", gMonoFont, 0, 0xffffff);
        ActionRec rec = KeyRecord(vkPaste);
        rec.text = clip;
        // The insertion point 1 splits "ab" into "a" and "b"; after the three pasted characters
        // the caret stands at 1 + 3 = 4.
        rec.selStart = rec.selEnd = 1;
        EXPECT_EQ(LabelHandleTextEvent(p_.heap, label, &rec, 0), kReplyHandled);
        EXPECT_EQ(String(label), "axyzb");
        EXPECT_EQ(Selection(label), (std::pair<int32, int32>{4, 4}));
        FontId font = 0;
        // In the label the pasted "xyz" is a font run of its own, number 1, between "a" and "b".
        // In the control's text there is a single run, and asking for run 1 would be out of range,
        // so run 0 is read instead.
        TGetIthFontRun(Record(label), TGetNumFonts(Record(label)) > 1 ? 1 : 0, &font, nullptr, nullptr, nullptr);
        EXPECT_EQ(font == gMonoFont, partID == kPartLabel);
        EXPECT_TRUE(p_.Flags(label) & kTextPartChanged);
    }
}

TEST_F(TextEntryTest, APasteThatCannotFitIsRefusedAndTheSelectionStays) {
    const int32 label = Label("keep me");
    TH clip = MakeRecord(Rect{0, 0, 20, 30}, 0, std::string(400, 'z'), gMGConfigSettings.appFont, 0, 0xffffff);
    ActionRec rec = KeyRecord(vkPaste);
    rec.text = clip;
    rec.selStart = 0;
    rec.selEnd = 4;
    // Armed only after the label and the clip are made, so the first allocation to fail is one of
    // the handler's. Disarm tells whether a failure really took place; without that check the test
    // could pass with the paste never having needed memory.
    AllocFailureRun fail(1);
    fail.Arm();
    const int32 reply = LabelHandleTextEvent(p_.heap, label, &rec, 0);
    ASSERT_TRUE(fail.Disarm());
    MMClearMemFullInfo();
    EXPECT_EQ(reply, kReplyHandled);
    EXPECT_EQ(gBells, 1);
    EXPECT_EQ(String(label), "keep me");
    // The record's range 0 to 4, the word "keep", is selected although nothing was pasted over it.
    EXPECT_EQ(Selection(label), (std::pair<int32, int32>{0, 4}));
    EXPECT_FALSE(p_.Flags(label) & kTextPartChanged);
}

TEST_F(TextEntryTest, ASelectionLabelLeavesEscapeAndItsOwnersArrowsAlone) {
    TextEntryServices hooks{};
    hooks.selLabelOwnerFlags = [](ObjHeap, int32) { return int32(0x2); };
    // This set replaces the fixture's hooks completely.
    TextEntrySetHooks(hooks);
    // Built by hand because the Label helper makes only the plain label class.
    const int32 label = p_.New(kClassSelLabel);
    TH t = MakeRecord(Rect{0, 0, 20, 100}, kTextKindLineEnds | kTextEditBlink, "ab", gMGConfigSettings.appFont, 0,
                      0xffffff);
    ObjAt<LabelRec>(p_.heap, label)->text = reinterpret_cast<UHandle>(t);
    // The caret stands between the two letters, so a move in either direction would show in the
    // selection.
    TSelectText(t, 1, 1);
    for (ActionRec rec : {KeyRecord(vkAscii, 27), KeyRecord(vkUp), KeyRecord(vkDown)}) {
        LabelHandleTextEvent(p_.heap, label, &rec, 0);
        EXPECT_EQ(Text(t), "ab");
        EXPECT_EQ(Selection(label), (std::pair<int32, int32>{1, 1}));
    }
}

// ---- The Tab protocol of a control's text part ----

TEST_F(TextEntryTest, TheFocusArrivingSelectsTheTextAndLeavingReportsItsChange) {
    const int32 control = p_.New(kClassString);
    const int32 text = Label("hello", control, kPartText);
    // For a control the installed object is the control itself, not the text part inside it. The
    // part is named in the calls to DoLabelTabbing instead: the part being left as the third
    // argument, the id of the one being entered as the fourth.
    p_.RootExt()->installedTextObj = control;
    ActionRec arrive = KeyRecord(kVKeyTab);
    arrive.selStart = 0;
    arrive.selEnd = kSelAll;
    EXPECT_EQ(DoLabelTabbing(p_.heap, control, 0, kPartText, &arrive, 0), kReplyHandled);
    EXPECT_EQ(Selection(text), (std::pair<int32, int32>{0, 5}));
    EXPECT_EQ(p_.RootExt()->installedText.get(), reinterpret_cast<UHandle>(Record(text)));
    EXPECT_EQ(arrive.text, Record(text));
    EXPECT_EQ(arrive.partID, kPartText);
    EXPECT_TRUE(HeapFlags() & kHeapFlagTextEditing);

    SetObjFlag(p_.heap, text, kTextPartChanged);
    ActionRec leave = KeyRecord(kVKeyTab);
    // The incoming reply is passed on with the change added to it, so the caller still learns that
    // the focus has to move.
    EXPECT_EQ(DoLabelTabbing(p_.heap, control, text, 0, &leave, kReplyMoveFocus), kReplyMoveFocus | kReplyTextChanged);
    EXPECT_FALSE(p_.Flags(text) & kTextPartChanged);

    // Leaving the enclosing aggregate leaves the text as it is.
    SetObjFlag(p_.heap, text, kTextPartChanged);
    ActionRec out = KeyRecord(kVKeyTab);
    // Compare the call above: with kReplyLeaveAggregate in the reply nothing is added and the mark
    // stays set, so the change is still there to be reported later.
    EXPECT_EQ(DoLabelTabbing(p_.heap, control, text, 0, &out, kReplyMoveFocus | kReplyLeaveAggregate),
              kReplyMoveFocus | kReplyLeaveAggregate);
    EXPECT_TRUE(p_.Flags(text) & kTextPartChanged);
}

TEST_F(TextEntryTest, AnIndicatorsTextRefusesTypingButMovesAndCopies) {
    struct Case {
        ActionRec rec;
        std::string text;
        std::pair<int32, int32> selection;
    } cases[] = {
        {KeyRecord(vkAscii, 'x'), "value", {1, 3}},
        {KeyRecord(vkDelete), "value", {1, 3}},
        {KeyRecord(vkPaste), "value", {1, 3}},
        {KeyRecord(vkCut), "value", {1, 3}},
        {KeyRecord(vkLeft), "value", {1, 1}},
        {KeyRecord(vkEnd), "value", {5, 5}},
        {KeyRecord(vkCopy), "value", {1, 3}},
    };
    TH clip = MakeRecord(Rect{0, 0, 20, 30}, 0, "", gMGConfigSettings.appFont, 0, 0xffffff);
    for (Case &c : cases) {
        SCOPED_TRACE(ActionVKey(c.rec));
        const int32 control = p_.New(kClassNumeric);
        p_.SetFlags(control, kFPObjIndicator);
        const int32 text = Label("value", control, kPartNumText);
        // Characters 1 and 2 of "value" are "al". Left then collapses the selection to its start,
        // 1, and End puts the caret at 5.
        TSelectText(Record(text), 1, 3);
        p_.RootExt()->installedTextObj = control;
        c.rec.text = clip;
        // With -1 for both ends the record asks for no new range, so the selection made above is
        // what each key meets.
        c.rec.selStart = c.rec.selEnd = -1;
        DoLabelTabbing(p_.heap, control, 0, kPartNumText, &c.rec, kReplyHandled);
        EXPECT_EQ(String(text), c.text);
        EXPECT_EQ(Selection(text), c.selection);
        EXPECT_FALSE(p_.Flags(text) & kTextPartChanged);
    }
    // Copy is the last row, so the clip holds its result and no later key has written over it.
    EXPECT_EQ(Text(clip), "al") << "Copy gave the selection";
}

TEST_F(TextEntryTest, APartThatReportsEveryChangeAnswersTheChangeAtOnce) {
    const int32 control = p_.New(kClassString);
    const int32 text = Label("", control, kPartText);
    p_.RootExt()->installedTextObj = control;
    for (uint32 flags : {0u, kTextPartReportsEach}) {
        // Setting the flags outright also wipes the changed mark left by the first pass. After
        // each key exactly one of two things holds: the reply carries the change, or the part
        // keeps the mark for a later report.
        p_.SetFlags(text, flags);
        ActionRec rec = KeyRecord(vkAscii, 'q');
        const int32 reply = DoLabelTabbing(p_.heap, control, text, 0, &rec, 0);
        EXPECT_EQ((reply & kReplyTextChanged) != 0, flags != 0);
        EXPECT_EQ((p_.Flags(text) & kTextPartChanged) != 0, flags == 0);
    }
}

// ---- The next keyboard focus ----

TEST_F(TextEntryTest, TabMovesTheFocusOnSkippingControlsThatRefuseIt) {
    // Offers go round the element list from the current place. When all three refuse from 0,
    // elements 1 and 2 are asked and the search stops on reaching 0 again without asking it. A
    // lone control is the exception: it is offered its own focus.
    struct Case {
        int32 n;
        int32 from;
        bool shift;
        std::vector<int32> refusing;  // element indexes
        std::vector<int32> offered;   // element indexes offered the focus, in order
        int32 reply;
    } cases[] = {
        {3, 0, false, {}, {1}, kReplyHandled},
        {3, 2, false, {}, {0}, kReplyHandled},          // the last wraps to the first
        {3, 0, true, {}, {2}, kReplyHandled},           // the first back to the last
        {4, 0, false, {1, 2}, {1, 2, 3}, kReplyHandled},
        {3, 0, false, {0, 1, 2}, {1, 2}, kReplyMoveFocus},  // one round, then stop
        {1, 0, false, {}, {0}, kReplyHandled},          // a single control gets it again
        {1, 0, true, {}, {0}, kReplyHandled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " from " << c.from << (c.shift ? " back" : ""));
        const std::vector<int32> dcos = Elements(c.n);
        gCalls.clear();
        gRefusing.clear();
        for (int32 i : c.refusing) gRefusing.push_back(dcos[size_t(i)]);
        // Sixteen replies are more than a round can use, so an element that does not refuse always
        // accepts.
        gReplies.assign(16, kReplyHandled);
        PathScope path;
        PutPathSeg(path.seg(), p_.root, kDPGroupPanel, kPathElement, c.from);
        ActionRec rec = KeyRecord(c.shift ? kVKeyShiftTab : kVKeyTab, 0, c.shift ? uint32(kWModShift) : 0u);
        EXPECT_EQ(ChooseNewKbdFocus(p_.heap, 0, path.seg(), &rec), c.reply);
        ASSERT_EQ(gCalls.size(), c.offered.size());
        for (size_t k = 0; k < c.offered.size(); k++) {
            const int32 dco = dcos[size_t(c.offered[k])];
            EXPECT_EQ(gCalls[k].object, dco);
            EXPECT_EQ(gCalls[k].action, kActText);
            EXPECT_EQ(gCalls[k].rec.selEnd, kSelAll);
            EXPECT_TRUE(SamePath(gCalls[k].path, {{dco, kDPGroupDCO, kPathPart, 0},
                                                  {ObjAt<FPDCORec>(p_.heap, dco)->ddo, kDPGroupDDO, kPathSelf, 0},
                                                  {}}));
        }
        EXPECT_EQ(path.seg()->mode, kPathElement);
        // The caller's path is rewritten to the last element offered, even when that one refused:
        // the round in which three controls refuse leaves index 2.
        EXPECT_EQ(path.seg()->index, c.offered.back());
    }
}

TEST_F(TextEntryTest, AFocusNamedThroughTheObjectListIsFoundInTheElementList) {
    const std::vector<int32> dcos = Elements(3);
    // The panel's object list holds a cosmetic and then the controllers in
    // another order.
    const int32 cosmetic = p_.New(kClassCosmetic);
    // Place 2 of this list is dcos[0], which is element 0. The next focus is therefore element 1,
    // dcos[1], and the path comes back naming the element list.
    ObjAt<ClusterRec>(p_.heap, p_.root)->objects = p_.List({cosmetic, dcos[2], dcos[0], dcos[1]});
    gReplies.assign(4, kReplyHandled);
    PathScope path;
    PathSeg *next = PutPathSeg(path.seg(), p_.root, kDPGroupPanel, kPathObjList, 2);
    PutPathSeg(next, dcos[0], kDPGroupDDO, kPathPart, 0);
    ActionRec rec = KeyRecord(kVKeyTab);
    EXPECT_EQ(ChooseNewKbdFocus(p_.heap, 0, path.seg(), &rec), kReplyHandled);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].object, dcos[1]);
    EXPECT_EQ(path.seg()->mode, kPathElement);
}

// The path to an element: below the panel root through the element's
// controller to its control, below a cluster to the element itself; none
// where the buffer has no room for it.
TEST_F(TextEntryTest, ThePathToAnElementDependsOnItsAggregate) {
    const std::vector<int32> dcos = Elements(2);
    PathScope path;
    ASSERT_TRUE(path.ok());
    PutPathSeg(path.seg(), p_.root, kDPGroupPanel, kPathSelf, 0);
    // The path's first segment is changed in place from kPathSelf to the element mode with index
    // 1, and the result points to the first segment below it.
    EXPECT_EQ(PathToElement(p_.heap, p_.root, path.seg(), 1), path.seg() + 1);
    EXPECT_TRUE(SamePath(PathFrom(path.seg()), {{p_.root, kDPGroupPanel, kPathElement, 1},
                                      {dcos[1], kDPGroupDCO, kPathPart, 0},
                                      {ObjAt<FPDCORec>(p_.heap, dcos[1])->ddo, kDPGroupDDO, kPathSelf, 0},
                                      {}}));

    const int32 cluster = p_.New(kClassCluster);
    const int32 a = p_.New(kClassNumeric), b = p_.New(kClassNumeric);
    ObjAt<ClusterRec>(p_.heap, cluster)->elements = p_.List({a, b});
    // The buffer still holds the longer path from the panel root. The new one is a segment
    // shorter, so the check below also shows that its end mark is written over the old control's
    // segment.
    PutPathSeg(path.seg(), cluster, kDPGroupDDO, kPathSelf, 0);
    EXPECT_EQ(PathToElement(p_.heap, cluster, path.seg(), 1), path.seg() + 1);
    EXPECT_TRUE(SamePath(PathFrom(path.seg()),
                         {{cluster, kDPGroupDDO, kPathElement, 1}, {b, kDPGroupDDO, kPathSelf, 0}, {}}));

    // At the buffer's last segment nothing fits below.
    PathSeg *last = path.seg() + PathSegRoom(path.seg()) - 1;
    *last = PathSeg{cluster, kDPGroupDDO, kPathSelf, 0};
    EXPECT_EQ(PathToElement(p_.heap, cluster, last, 0), nullptr);
}

// With these two keys the focus has already been given to its target, so the routine answers 0 at
// once and offers it to no element.
TEST_F(TextEntryTest, AFocusGivenByAHotKeyOrAClickIsNotMoved) {
    Elements(2);
    for (int16 vkey : {kVKeyHotKeyFocus, kVKeyClickFocus}) {
        PathScope path;
        PutPathSeg(path.seg(), p_.root, kDPGroupPanel, kPathElement, 0);
        ActionRec rec = KeyRecord(vkey);
        EXPECT_EQ(ChooseNewKbdFocus(p_.heap, 0, path.seg(), &rec), 0);
    }
    EXPECT_TRUE(gCalls.empty());
}

// ---- The key entry ----

TEST_F(TextEntryTest, WithoutATextEditAKeyGoesToThePanelRootWithItsTabIndex) {
    struct Case {
        WEvent event;
        bool selection;
        int16 vkey;
        int32 tabIndex;
    } cases[] = {
        {KeyEvent(vkAscii, '\t'), false, kVKeyTab, 0},
        {KeyEvent(vkAscii, '\t', kWModShift), false, kVKeyShiftTab, kTabLast},
        {KeyEvent(vkDown, 0, kWModMk), false, kVKeyEnterAggregate, 0},
        {KeyEvent(vkUp, 0, kWModMk), false, kVKeyLeaveAggregate, 0},
        {KeyEvent(vkAscii, 'a'), true, vkAscii, kTabSelection},
    };
    const int32 cosmetic = p_.New(kClassCosmetic);
    for (Case &c : cases) {
        SCOPED_TRACE(WEventVKey(c.event));
        // A selection list with something in it changes where a plain character is headed:
        // tabIndex becomes kTabSelection. Tab starts from 0 and Shift+Tab from kTabLast.
        p_.RootExt()->selection = c.selection ? p_.List({cosmetic}) : 0;
        gCalls.clear();
        gReplies = {kReplyHandled};
        EXPECT_EQ(DoKey(&c.event, p_.heap), 1);
        // DoKey writes the panel's own key into the caller's event, which is why the cases are
        // taken by non-const reference.
        EXPECT_EQ(WEventVKey(c.event), c.vkey) << "the event itself is translated";
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].object, p_.root);
        EXPECT_EQ(gCalls[0].action, kActText);
        EXPECT_TRUE(SamePath(gCalls[0].path, {{p_.root, kDPGroupPanel, kPathSelf, 0}, {}}));
        EXPECT_EQ(gCalls[0].rec.tabIndex, c.tabIndex);
        EXPECT_EQ(gCalls[0].rec.selEnd, kSelAll);
        EXPECT_EQ(gPostDoits.back(), (std::pair<int32, int32>{kReplyHandled, kActText}));
    }
    EXPECT_EQ(VIGetFlags(vi_) & kVIFlagInTransaction, 0u) << "the transaction is over";
}

TEST_F(TextEntryTest, KeysThatWouldEditSelectedObjectsBeepUnlessAHotKeyMatched) {
    const int32 cosmetic = p_.New(kClassCosmetic);
    p_.RootExt()->selection = p_.List({cosmetic});
    // Seven keys, each answered with one beep. The two typed codes, 127 and 8, are treated like
    // Delete although they arrive as characters.
    for (WEvent e : {KeyEvent(vkCut), KeyEvent(vkPaste), KeyEvent(vkClear), KeyEvent(vkDelete), KeyEvent(vkLeft),
                     KeyEvent(vkAscii, 127), KeyEvent(vkAscii, 8)}) {
        EXPECT_EQ(DoKey(&e, p_.heap), 0);
    }
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(gBells, 7);
    // The same Delete with the same selection now gets through: a matched hot key lifts the ban on
    // editing keys.
    gHotKey = cosmetic;
    gReplies = {kReplyHandled};
    WEvent e = KeyEvent(vkDelete);
    EXPECT_EQ(DoKey(&e, p_.heap), 1);
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(TextEntryTest, AKeyTakenByTheDialogReachesNoObject) {
    gDialogTakesKeys = 1;
    WEvent e = KeyEvent(vkAscii, 'a');
    EXPECT_EQ(DoKey(&e, p_.heap), 0);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(TextEntryTest, TheKeysReplyDecidesUseBoundsAndTheMemoryMessage) {
    // The first column is what the panel root answers, the second what DoKey makes of it.
    // kReplyBoundsChanged counts as use even without kReplyHandled, while kReplyMemFull turns the
    // result to 0 although kReplyHandled is set too.
    struct Case {
        int32 reply;
        int32 used;
        int32 bounds;
    } cases[] = {
        {0, 0, 0},
        {kReplyHandled, 1, 0},
        {kReplyBoundsChanged, 1, 1},
        {kReplyObjectsCopied, 1, 1},
        {kReplyMemFull | kReplyHandled, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        gBoundsInvalidated = 0;
        gReplies = {c.reply};
        WEvent e = KeyEvent(vkAscii, 'a');
        EXPECT_EQ(DoKey(&e, p_.heap), c.used);
        EXPECT_EQ(gBoundsInvalidated, c.bounds);
    }
}

TEST_F(TextEntryTest, TheInstalledEditGetsTheKeyAlongItsPathAndEndsWhenItLetsGo) {
    const int32 label = Label("abc");
    InstallByClick(label);
    const std::vector<PathSeg> path = {{p_.root, kDPGroupPanel, kPathObjList, 0}, {label, kDPGroupCosmetic, kPathSelf, 0}, {}};
    // The key goes to the root with the stored path, and the root's Doit only records it, so no
    // "z" is typed. The first reply keeps the edit; the second, 0, makes Enter end it.
    gReplies = {kReplyHandled, 0};
    WEvent e = KeyEvent(vkAscii, 'z');
    EXPECT_EQ(DoKey(&e, p_.heap), 1);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_TRUE(SamePath(gCalls[0].path, path));
    EXPECT_EQ(p_.RootExt()->installedTextObj, label) << "the edit goes on";

    WEvent enter = KeyEvent(vkEnter);
    EXPECT_EQ(DoKey(&enter, p_.heap), 0);
    EXPECT_EQ(p_.RootExt()->installedTextObj, 0);
    EXPECT_EQ(p_.RootExt()->installedText.get(), nullptr);
    EXPECT_FALSE(HeapFlags() & kHeapFlagTextEditing);
}

TEST_F(TextEntryTest, ClipboardKeysOfATextEditAreThePanelsClipboardCommandAndReportMemoryFull) {
    const int32 label = Label("abc");
    InstallByClick(label);
    // A reply of 0 counts as use here and does not end the edit, unlike with other keys; only
    // kReplyMemFull gives 0. The event's what is replaced by the command number, and the path is
    // the root alone, not the edit's stored path.
    struct Case {
        int16 vkey;
        intptr_t subCode;
        int32 reply;
        int32 used;
    } cases[] = {
        {vkCut, 4, 0, 1}, {vkCopy, 5, 0, 1}, {vkPaste, 6, 0, 1}, {vkPaste, 6, kReplyMemFull, 0},
    };
    for (const Case &c : cases) {
        gCalls.clear();
        gReplies = {c.reply};
        WEvent e = KeyEvent(c.vkey);
        EXPECT_EQ(DoKey(&e, p_.heap), c.used);
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].object, p_.root);
        EXPECT_EQ(gCalls[0].action, kActClipboard);
        EXPECT_EQ(gCalls[0].rec.event.what, c.subCode);
        EXPECT_TRUE(SamePath(gCalls[0].path, {{p_.root, kDPGroupPanel, kPathSelf, 0}, {}}));
    }
    // The last case left a memory-full note, which must not reach the next test.
    MMClearMemFullInfo();
    EXPECT_EQ(p_.RootExt()->installedTextObj, label);
}

TEST_F(TextEntryTest, ADialogKeepsItsEditWhenAHotKeyFindsNoTaker) {
    const int32 label = Label("abc");
    InstallByClick(label);
    const UHandle text = p_.RootExt()->installedText.get();
    p_.RootExt()->dialogID = 1;
    gHotKey = label;
    // The hot key makes the panel root's key 42; here the record keeps it.
    TextEntryServices hooks{};
    hooks.filterHotKeys = [](ObjHeap, ActionRec *rec) {
        rec->event.vkey = WEventVKeyWord(kVKeyHotKeyFocus);
        return gHotKey;
    };
    TextEntrySetHooks(hooks);
    // This reply has no kReplyHandled and would normally end the edit. The dialog and the hot
    // key's own key code together keep it installed.
    gReplies = {kReplyTextChanged};
    gBoundsInvalidated = 0;
    WEvent e = KeyEvent(vkAscii, 'h', kWModCtrl);
    EXPECT_EQ(DoKey(&e, p_.heap), 1);
    EXPECT_EQ(p_.RootExt()->installedTextObj, label);
    EXPECT_EQ(p_.RootExt()->installedText.get(), text);
    EXPECT_FALSE(HeapFlags() & kHeapFlagTextEditing) << "the editing flag stays off";
}

// ---- Commit, end, install, give back ----

TEST_F(TextEntryTest, EnterTextAndEmptyTextSendTheirKeysToTheInstalledObject) {
    EXPECT_EQ(EnterText(p_.heap), 0);
    EXPECT_EQ(EmptyText(p_.heap), 0);
    EXPECT_TRUE(gCalls.empty()) << "nothing without an installed edit";

    const int32 label = Label("abc");
    InstallByClick(label);
    const std::vector<PathSeg> path = {{p_.root, kDPGroupPanel, kPathObjList, 0}, {label, kDPGroupCosmetic, kPathSelf, 0}, {}};
    gReplies = {kReplyHandled};  // the object keeps the edit, as in a dialog
    EXPECT_EQ(EnterText(p_.heap), 0);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_TRUE(SamePath(gCalls[0].path, path));
    EXPECT_EQ(ActionVKey(gCalls[0].rec), vkEnter);
    EXPECT_EQ(uint32(gCalls[0].rec.event.modifiers), kWModMadeEnter);
    EXPECT_EQ(gCalls[0].rec.textObj, label);
    EXPECT_EQ(p_.RootExt()->installedTextObj, label);

    // No reply is scripted any more, so the object answers 0. EmptyText sends the finishing key,
    // where EnterText sends a marked Enter that an object may answer by keeping its edit.
    EXPECT_EQ(EmptyText(p_.heap), 0);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_TRUE(SamePath(gCalls[1].path, path));
    EXPECT_EQ(ActionVKey(gCalls[1].rec), kVKeyFinish);
    EXPECT_EQ(p_.RootExt()->installedTextObj, 0);
    EXPECT_FALSE(HeapFlags() & kHeapFlagTextEditing);
    EXPECT_EQ(gPostDoits.size(), 2u);

    // Enter that the object answers without 0x1 ends the edit too.
    InstallByClick(label);
    EXPECT_EQ(EnterText(p_.heap), 0);
    EXPECT_EQ(p_.RootExt()->installedTextObj, 0);

    // Committed from inside a transaction (a Doit of the same VI), the key
    // goes to the object directly: no nested transaction, the outer mark
    // stays.
    InstallByClick(label);
    gCalls.clear();
    // The mark is set by hand to stand for an outer transaction. EnterText must neither raise an
    // assertion nor clear it, so the test takes it off again at the end.
    VISetFlags(vi_, VIGetFlags(vi_) | kVIFlagInTransaction);
    EXPECT_EQ(AssertionsOf([&] { EnterText(p_.heap); }), "");
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(ActionVKey(gCalls[0].rec), vkEnter);
    EXPECT_TRUE(VIGetFlags(vi_) & kVIFlagInTransaction);
    VISetFlags(vi_, VIGetFlags(vi_) & ~kVIFlagInTransaction);
}

TEST_F(TextEntryTest, InstallingAnotherObjectEndsTheFirstsEdit) {
    const int32 first = Label("one");
    const int32 second = Label("two");
    InstallByClick(first);
    gCalls.clear();
    {
        PathScope path;
        PathSeg *next = PutPathSeg(path.seg(), p_.root, kDPGroupPanel, kPathObjList, 1);
        PutPathSeg(next, second, kDPGroupCosmetic, kPathSelf, 0);
        // Called inside the scope because the new edit's path is read from the innermost path. The
        // first label is still told to finish along its own stored path, which is why the recorded
        // call names first although second's path is open.
        EXPECT_EQ(InstallTextObj(p_.heap, second, 1, Record(second)), mgNoErr);
    }
    ASSERT_EQ(gCalls.size(), 1u);
    ASSERT_EQ(gCalls[0].path.size(), 3u);
    EXPECT_EQ(gCalls[0].path[1].object, first);
    EXPECT_EQ(ActionVKey(gCalls[0].rec), kVKeyFinish);
    EXPECT_EQ(p_.RootExt()->installedTextObj, second);
    EXPECT_TRUE(HeapFlags() & kHeapFlagTextEditing);
    const PathSeg *stored = reinterpret_cast<const PathSeg *>(*p_.RootExt()->installedTextPath.get());
    // The stored path is complete with its end mark, and the index 1 shows that it was taken from
    // the new path, not left from the first edit.
    EXPECT_EQ(stored[0].index, 1);
    EXPECT_EQ(stored[1].object, second);
    EXPECT_EQ(stored[2].kind, 0u);
}

TEST_F(TextEntryTest, AnInstallThatCannotKeepItsPathInstallsNothing) {
    const int32 label = Label("abc");
    // The body may be run several times with a different allocation failing, so it builds its path
    // anew and puts the root back to "no edit" before returning. The error it returns tells the
    // helper how the run ended.
    ExpectAllocFailuresHandled("InstallTextObj", [&](AllocFailureRun &run) {
        PathScope path;
        PathSeg *next = PutPathSeg(path.seg(), p_.root, kDPGroupPanel, kPathObjList, 0);
        PutPathSeg(next, label, kDPGroupCosmetic, kPathSelf, 0);
        // Armed after the path is built, so that only the install's own allocations can fail.
        run.Arm();
        const MgErr err = InstallTextObj(p_.heap, label, 1, Record(label));
        run.Disarm();
        // There is no half-way state: on an error the object, the record and the flag are as empty
        // as before.
        if (err) {
            EXPECT_EQ(p_.RootExt()->installedTextObj, 0);
            EXPECT_EQ(p_.RootExt()->installedText.get(), nullptr);
            EXPECT_FALSE(HeapFlags() & kHeapFlagTextEditing);
        } else {
            EXPECT_EQ(p_.RootExt()->installedTextObj, label);
        }
        p_.RootExt()->installedTextObj = 0;
        p_.RootExt()->installedText = nullptr;
        (*p_.heap)->flags = HeapFlags() & ~kHeapFlagTextEditing;
        if (UHandle h = p_.RootExt()->installedTextPath.get()) AZDisposeHandle(h);
        p_.RootExt()->installedTextPath = nullptr;
        return err;
    });
}

TEST_F(TextEntryTest, RestoreHeapTextGivesTheLabelBackItsInstalledRecordWithItsSelection) {
    const int32 label = Label("edited");
    InstallByClick(label, 2, 4);
    // A redraw put the installed record aside and gave the label a copy.
    TH installed = Record(label);
    TH copy = TDuplicate(installed, nullptr);
    ASSERT_NE(copy, nullptr);
    // The root now names the same record twice, as installed and as stashed, while the label shows
    // the copy. Restoring has to give the label back the installed record and empty the stash.
    p_.RootExt()->stashedText = reinterpret_cast<UHandle>(installed);
    ObjAt<LabelRec>(p_.heap, label)->text = reinterpret_cast<UHandle>(copy);

    RestoreHeapText(p_.heap, label);
    EXPECT_EQ(Record(label), installed);
    EXPECT_EQ(p_.RootExt()->stashedText.get(), nullptr);
    EXPECT_EQ(Selection(label), (std::pair<int32, int32>{2, 4}));
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back().object, label);
    EXPECT_EQ(ActionVKey(gCalls.back().rec), kVKeyRestore);
}

// ---- New labels and text services ----

TEST_F(TextEntryTest, ANewLabelThatTakesTextByAClickGetsItsPathAndAClickSelectingAll) {
    const int32 label = Label("new");
    // The first call is expected to answer 0, so a small local array is enough; the successful one
    // uses a real path buffer.
    PathSeg out[4]{};
    ActionRec rec{};
    EXPECT_EQ(NewTextObj(p_.heap, p_.root, label, out, &rec), 0) << "the label does not take text by a click";
    SetObjFlag(p_.heap, label, kTextPartClickEdits);
    PathScope path;
    // On success the routine fills both outputs: the path to the label and a record for a click
    // that selects the whole text, ready to be sent to start the edit.
    EXPECT_EQ(NewTextObj(p_.heap, p_.root, label, path.seg(), &rec), kReplyBoundsChanged | kReplyHandled);
    EXPECT_TRUE(SamePath(PathFrom(path.seg()),
                         {{p_.root, kDPGroupPanel, kPathObjList, 0}, {label, kDPGroupCosmetic, kPathSelf, 0}, {}}));
    EXPECT_EQ(rec.event.what, weMouseDown);
    EXPECT_EQ(rec.selEnd, kSelAll);
    const int32 control = p_.New(kClassNumeric);
    EXPECT_EQ(NewTextObj(p_.heap, p_.root, control, path.seg(), &rec), 0) << "only a cosmetic takes text";
}

TEST_F(TextEntryTest, LineHeightMeasuresThePartsFontAndTheDefaultFontIsTheApplicationFont) {
    const int32 owner = p_.New(kClassNumeric);
    Label("x", owner, kPartLabel);
    EXPECT_EQ(LineHeight(p_.heap, owner, kPartLabel), 11);
    FontId font = -1;
    // The starting values of -1 lie outside the expected results, so a passing check proves that
    // font, size and style were each written.
    int32 size = -1, style = -1;
    EXPECT_EQ(GetDefaultFont(&font, &size, &style, 7), gMGConfigSettings.appFont);
    EXPECT_EQ(font, gMGConfigSettings.appFont);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(style, 0);
}

}  // namespace
