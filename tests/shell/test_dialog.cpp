// The dialog manager without a display: dialogs loaded from 'DLG2' and
// 'DHLP' resources of a resource file built in memory (damaged ones refused
// with nothing left), placement and centring, the modal loop driven by
// events queued before it runs (quit, cancel, nested dialogs and their
// focus, unloading from inside the loop), the callback events of the panel
// code, hot keys and item numbers. Fixed font metrics; the dialog services
// are the program's own registrations.
#include "tests/shell/dialogtest.h"

#include "controls/colormenu.h"
#include "controls/ctldialog.h"
#include "controls/setdir.h"
#include "exec/exechooks.h"
#include "exec/viaccess.h"
#include "objects/objsupport.h"
#include "shell/dialogitems.h"
#include "windows/textrec.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace dialogtest;
using namespace scripttest;
using rsrcimage::MemRsrcFile;

// ---- Loading ----

TEST_F(DialogTest, ALoadedDialogHasItsItemsTitlePositionAndDialogMarks) {
    // Four objects are expected from this script, numbered as items 1 to 4, with 0 left to stand
    // for the panel itself or for no item.
    MemRsrcFile file({{{kDLG2, 500}, TestScript()}});
    Seen seen;
    Dlg d = Load(file, 500, &seen);
    ASSERT_NE(d, nullptr);
    WindHandle w = DlgWindow(d);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WGetEventProc(w), VIWinProc);
    EXPECT_FALSE(WIsVisible(w)) << "a dialog is made hidden";
    EXPECT_TRUE(IsDialogPanel(d));
    EXPECT_EQ(int32(PanelExt(d)->panelFlags) & kVIStyleDialog, kVIStyleDialog);
    EXPECT_EQ(int32(PanelExt(d)->panelStyle), kDlgWindowStyle);
    Rect bounds{};
    WGetBounds(w, &bounds);
    EXPECT_EQ(bounds.top, 40);
    EXPECT_EQ(bounds.left, 60);
    // Items in the order the script gives; z order front first.
    EXPECT_EQ(ObjDpID(d, DDO(d, 1)), kClassBoolean);
    EXPECT_EQ(ObjDpID(d, DDO(d, 3)), kClassString);
    // With four items the front place 0 holds item 4 and place 3 holds item 1, the reverse of the
    // script's order. Place 4 is past the last object and answers 0, not an error.
    EXPECT_EQ(ZPlaneIndexToDItem(d, 0), 4);
    EXPECT_EQ(ZPlaneIndexToDItem(d, 3), 1);
    EXPECT_EQ(ZPlaneIndexToDItem(d, 4), 0);
    // Item numbers and object ids must convert both ways without loss, since callers hold either
    // one.
    EXPECT_EQ(DCOIdToDItem(d, DItemToDCOId(d, 2)), 2);
    // Two ways of counting lead to item 3. An element index counts from zero in the script's
    // order, so 2 is item 3. An object list index counts from the front, where item 4 is at 0 and
    // item 3 at 1. A path that names the panel itself gives 0.
    const PathSeg element{PanelRoot(d), kDPGroupPanel, kPathElement, 2};
    const PathSeg inList{PanelRoot(d), kDPGroupPanel, kPathObjList, 1};
    const PathSeg self{PanelRoot(d), kDPGroupPanel, kPathSelf, 0};
    EXPECT_EQ(DlgPathToDItem(d, &element), 3);
    EXPECT_EQ(DlgPathToDItem(d, &inList), 3);
    EXPECT_EQ(DlgPathToDItem(d, &self), 0);
    // The last argument may be null when the caller wants only the item number and not the object
    // that holds the key.
    EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 0) << "no hot key is bound in the resource";
}

TEST_F(DialogTest, DescriptionsGoToTheItemsTheyNameAndLabelsLoseTheirColours) {
    // The second list has three strings for four items. Item 2 gets an empty string and item 4
    // gets no string at all, and both must end without a handle.
    struct Case {
        const char *what;
        bool help;
        std::vector<std::string> strings;
        std::vector<std::string> expected;  // the description of items 1..4
    } cases[] = {
        {"no list", false, {}, {"", "", "", ""}},
        {"a list shorter than the items, with an empty string", true, {"first", "", "third"}, {"first", "", "third", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The description list shares the dialog's resource number, 501, and that number is what
        // ties the two together.
        rsrcimage::RsrcList list{{{kDLG2, 501}, TestScript()}};
        if (c.help) list.push_back({{kDlgHelpType, 501}, Help(c.strings)});
        MemRsrcFile file(list);
        Dlg d = Load(file, 501, nullptr);
        ASSERT_NE(d, nullptr);
        for (int32 item = 1; item <= 4; item++) {
            UHandle h = ObjAt<DDORec>(d, DDO(d, item))->description.get();
            const std::string want = c.expected[size_t(item - 1)];
            // An empty description is stored as a null handle, not as a handle with a zero count,
            // so code that reads descriptions has to test for null.
            if (want.empty()) {
                EXPECT_EQ(h, nullptr) << "item " << item;
                continue;
            }
            ASSERT_NE(h, nullptr) << "item " << item;
            // The handle holds a 32-bit count and then the characters with no closing zero, so the
            // string must be built from the count.
            const int32 n = *reinterpret_cast<int32 *>(*h);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(*h) + 4, size_t(n)), want);
        }
        const int32 label = FindPart(d, DDO(d, 3), kPartLabel, 0);
        ASSERT_NE(label, 0);
        // Both colours change only when a description list came with the dialog. Without one the
        // label keeps the script's own 0xFF0000 and 0x00FF00.
        EXPECT_EQ(uint32(ObjAt<CosmeticRec>(d, label)->fore), c.help ? 0x1000000u : 0xFF0000u);
        EXPECT_EQ(uint32(ObjAt<CosmeticRec>(d, label)->back), c.help ? 0x1000000u : 0x00FF00u);
        Unload(d);
    }
}

// A damaged resource is refused and leaves no window, no VI and no handle.
TEST_F(DialogTest, ADamagedDialogResourceIsRefusedWithNothingLeft) {
    auto hotKeys = [](int32 count, int32 entries, int32 value) {
        // The count written and the number of entries that follow are set apart, so a map can
        // claim more than it holds: 55 claimed with 30 present runs past the end. The first entry
        // takes the value under test and the others are -1, so a refusal can come only from the
        // count or from that one entry.
        Bytes b;
        P32(b, count);
        for (int32 i = 0; i < entries; i++) P32(b, i == 0 ? value : -1);
        return b;
    };
    Bytes badOrder = TestScript();
    // The element order's first entry (after the four object records).
    const Bytes good = TestScript();
    // Without hot keys the script ends with the order, four entries of four bytes, so the first
    // entry starts 16 bytes from the end. Its low byte comes last, at offset 3, and 9 there names
    // an object that a dialog of four does not have.
    const size_t orderAt = good.size() - 16;
    badOrder[orderAt + 3] = 9;
    // The damaged description lists are written out byte by byte. One claims nine strings and
    // holds one. Another holds "a", padded to four bytes, and then a second string that claims 256
    // bytes with none left to read.
    struct Case {
        const char *what;
        Bytes script;
        std::optional<Bytes> help;
    } cases[] = {
        {"an item map naming no object", badOrder, std::nullopt},
        {"a hot key naming no item", TestScript(hotKeys(55, 55, 7)), std::nullopt},
        {"a hot-key count of 54", TestScript(hotKeys(54, 54, 0)), std::nullopt},
        {"a hot-key map running past the end", TestScript(hotKeys(55, 30, 0)), std::nullopt},
        {"a description count past the end", TestScript(), Bytes{0, 0, 0, 9, 0, 0, 0, 1, 'a', 0, 0, 0}},
        {"a description string past the end", TestScript(), Bytes{0, 0, 0, 2, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 1, 0}},
        {"a negative description count", TestScript(), Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {"a description list of two bytes", TestScript(), Bytes{0, 0}},
    };
    // A first load makes what the program keeps for every later one.
    {
        MemRsrcFile file({{{kDLG2, 502}, TestScript()}, {{kDlgHelpType, 502}, Help({"a", "b"})}});
        Dlg d = Load(file, 502, nullptr);
        ASSERT_NE(d, nullptr);
        Unload(d);
        // Closed windows may still wait to be freed. They are cleared here so that the counts
        // taken below do not include the warm-up dialog.
        DisposeDeadWindows();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rsrcimage::RsrcList list{{{kDLG2, 503}, c.script}};
        if (c.help) list.push_back({{kDlgHelpType, 503}, *c.help});
        MemRsrcFile file(list);
        // The counts are taken after the resource file is built, so its own handles are in both
        // the earlier and the later count and cancel out.
        const int32 windows = WindowCount();
        const LiveHandleCounts before = CountLiveHandles();
        EXPECT_EQ(Load(file, 503, nullptr), nullptr);
        // This must come before the counts are compared, or a window that is closed but not yet
        // freed would look like a leak.
        DisposeDeadWindows();
        EXPECT_EQ(WindowCount(), windows);
        EXPECT_EQ(CountLiveHandles(), before);
    }
    // The file is valid but holds no dialog, so the refusal is for a resource that is absent and
    // not for one that is damaged.
    MemRsrcFile empty({{{FourCC("STR#"), 1}, Bytes{0, 0}}});
    EXPECT_EQ(Load(empty, 503, nullptr), nullptr) << "no such resource";
}

// ---- Placement ----

TEST_F(DialogTest, MovingCentresOnlyTheCoordinatesAsked) {
    MemRsrcFile file({{{kDLG2, 504}, TestScript()}});
    Dlg d = Load(file, 504, nullptr);
    ASSERT_NE(d, nullptr);
    Rect content{}, desk{}, frame{};
    WGetRect(DlgWindow(d), &content);
    const int32 w = content.right - content.left, h = content.bottom - content.top;
    WGetDesktopRect(Point{-32768, -32768}, &desk);
    WGetShellRect(kDlgWindowStyle, &frame);
    // The frame counts as part of the width, while the result is the left edge of the content. On
    // a desktop from 0 to 1000 with content 400 wide and 4 of frame on each side, this is (1000 -
    // 400 - 8) / 2 + 0 + 4 = 300, which leaves 296 free on both sides.
    const int32 centredH = ((desk.right - desk.left) - w - frame.left - frame.right) / 2 + desk.left + frame.left;
    const int32 free = (desk.bottom - desk.top) - h - frame.top - frame.bottom;
    // Only a third of the free height goes above the window. On a desktop from 0 to 900 with
    // content 282 high and a frame of 14 above and 4 below, 600 is free, so the content starts at
    // 200 + 14 = 214, with 200 free above and 400 below.
    const int32 centredV = free / 3 + desk.top + frame.top;
    struct Case {
        int32 h, v, wantH, wantV;
    } cases[] = {
        {5, 7, 5, 7},
        {kDlgCentre, 100, centredH, 100},
        {30, kDlgCentre, 30, centredV},
        {kDlgCentre, kDlgCentre, centredH, centredV},
    };
    // The same dialog is moved each time, so each case starts where the last one left it. The case
    // centred both ways must stay last, because the check after the loop reads the position it
    // leaves.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
        DlgMove(d, c.h, c.v);
        Rect bounds{};
        WGetBounds(DlgWindow(d), &bounds);
        EXPECT_EQ(bounds.left, c.wantH);
        EXPECT_EQ(bounds.top, c.wantV);
        EXPECT_EQ(bounds.right - bounds.left, w) << "the size is kept";
        EXPECT_EQ(bounds.bottom - bounds.top, h);
        // The remembered position holds the vertical coordinate first and the horizontal one
        // second, the opposite order to the arguments of DlgMove.
        EXPECT_EQ(PanelExt(d)->windowPos[0], c.wantV) << "the position is remembered";
        EXPECT_EQ(PanelExt(d)->windowPos[1], c.wantH);
    }
    // Centred in both: one third of the free height above, two below.
    Rect bounds{};
    WGetBounds(DlgWindow(d), &bounds);
    const int32 above = bounds.top - frame.top - desk.top;
    const int32 below = desk.bottom - bounds.bottom - frame.bottom;
    // The division by three drops a remainder of at most 2, and that is the whole tolerance. With
    // 601 free, above is 200 and below is 401, so twice above differs from below by 1.
    EXPECT_LE(std::abs(2 * above - below), 2);
}

// ---- The loop ----

TEST_F(DialogTest, TwoQuitsBeforeTheLoopServesOneEndItWithTheSecondCode) {
    MemRsrcFile file({{{kDLG2, 505}, TestScript()}});
    Seen seen;
    Dlg d = Load(file, 505, &seen);
    ASSERT_NE(d, nullptr);
    // A quit may be asked for before the loop runs. The second call changes the code that the loop
    // will return but adds no event, so a stale event cannot be left behind to end a later loop.
    DlgQuit(d, 11);
    DlgQuit(d, 22);
    EXPECT_EQ(WEventQSize(), 1) << "the quit event is queued once";
    EXPECT_EQ(DlgBoxLoop(d), 22);
    EXPECT_FALSE(WIsVisible(DlgWindow(d)));
    EXPECT_EQ(DlgCurrentModal(), nullptr);
}

TEST_F(DialogTest, EscapeAndTheCloseBoxReachTheCallbackAsCancel) {
    MemRsrcFile file({{{kDLG2, 506}, TestScript()}});
    // Escape arrives as an ordinary character key with the code 27, not as a virtual key of its
    // own.
    WEvent escape{};
    escape.what = weKey;
    escape.vkey = WEventVKeyWord(vkAscii);
    escape.ch = 27;
    WEvent close{};
    close.what = weCloseRequest;
    for (const WEvent &e : {escape, close}) {
        SCOPED_TRACE(e.what);
        Seen seen;
        // The callback ends the dialog itself when it sees the cancel event. A result of 43
        // therefore proves that the event went through the callback and that the loop did not end
        // by another way.
        seen.quitOn = kDlgEvCancel;
        seen.quitCode = 43;
        Dlg d = Load(file, 506, &seen);
        ASSERT_NE(d, nullptr);
        // The event has to be queued before the loop starts, because DlgBoxLoop returns only once
        // the dialog has been told to quit.
        Post(d, e);
        EXPECT_EQ(DlgBoxLoop(d), 43);
        EXPECT_EQ(Count(seen.codes, kDlgEvCancel), 1);
        EXPECT_NE(DlgWindow(d), nullptr) << "the close box does not close a dialog's VI";
        // The dialog's data is the address of this pass's record, so the dialog must be gone
        // before that record leaves scope.
        Unload(d);
    }
}

// A dialog without a callback sends nothing, yet its loop still ends.
TEST_F(DialogTest, ADialogWithoutCallbackSendsNothingButStillQuits) {
    MemRsrcFile file({{{kDLG2, 507}, TestScript()}});
    Dlg d = Load(file, 507, nullptr);
    ASSERT_NE(d, nullptr);
    const PathSeg element{PanelRoot(d), kDPGroupPanel, kPathElement, 0};
    WEvent other{};
    other.what = weMouseIdle;
    // With no callback to ask, the filter answers 0, the same answer a callback gives when it
    // leaves an event to the panel.
    EXPECT_EQ(DlgFilterVIEvents(&other, d), 0);
    // Nothing reaches a window procedure: no verdict and no change.
    ActionRec rec{};
    EXPECT_EQ(DlgPostMouseFilter(d, const_cast<PathSeg *>(&element), 3, &rec, 0), 0);
    // The quit needs no callback: it travels through the event queue straight to the loop.
    DlgQuit(d, 5);
    EXPECT_EQ(DlgBoxLoop(d), 5);
}

// Freeing the dialog at once would pull it from under the loop that is still using it, so the
// request is kept until the loop is done and the result code has been read.
TEST_F(DialogTest, UnloadingFromInsideItsOwnLoopWaitsUntilTheLoopReturns) {
    MemRsrcFile file({{{kDLG2, 508}, TestScript()}});
    Seen seen;
    Dlg d = Load(file, 508, &seen);
    ASSERT_NE(d, nullptr);
    DlgQuitEx(d, 7, 1);
    // The count is taken after DlgQuitEx. Being one lower after the loop shows that the call only
    // asked for the unloading and that the loop carried it out.
    const int32 windows = WindowCount();
    // The loop frees this dialog, so it is taken off the fixture's list to keep it from being
    // unloaded twice. After the loop d is a dead handle and must not be used.
    dialogs_.clear();
    EXPECT_EQ(DlgBoxLoop(d), 7);
    EXPECT_EQ(WindowCount(), windows - 1) << "freed once the loop returned";
    EXPECT_EQ(DlgCurrentModal(), nullptr);
}

// The outer dialog's focus comes back with its whole text selected after an
// inner dialog has run.
TEST_F(DialogTest, ANestedDialogGivesTheOuterItsFocusBackAllSelected) {
    MemRsrcFile file({{{kDLG2, 509}, TestScript()}});
    Seen outerSeen, innerSeen;
    Dlg outer = Load(file, 509, &outerSeen);
    Dlg inner = Load(file, 509, &innerSeen);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // The focus starts with only the characters from 1 to 2 selected. Regaining the focus must
    // widen this to the whole text, so a partial selection here makes the later check mean
    // something.
    EXPECT_NE(DlgSetKbdFocus(outer, 3, 1, 2), 0);
    ASSERT_EQ(DlgGetKbdFocus(outer), 3);
    // The result tells whether the focus moved. A call for the item that already has it returns 0
    // and ignores the selection it was given, so the start stays at 1.
    EXPECT_EQ(DlgSetKbdFocus(outer, 3, 0, 0), 0) << "the item has the focus already";
    TH text = reinterpret_cast<TH>(PanelExt(outer)->installedText.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((*text)->selStart, 1) << "the selection is left as it was";

    // The callbacks below capture nothing, so what they need and what they find goes through this
    // record, reached by a static pointer. The starting values, -1 and null, differ from the
    // expected ones, so a callback that did not run makes the test fail.
    struct Run {
        Dlg outer, inner;
        int32 innerResult = -1;
        Dlg modalInside = nullptr;
    } run{outer, inner};
    static Run *sRun;
    // The pointer is assigned apart from its declaration because a static initializer runs only
    // once. A repeated run of the test would otherwise point at a dead stack frame.
    sRun = &run;
    // A pass of the outer dialog runs the inner one from its first event
    // (the outer stays hidden: nothing is drawn without a display).
    WEvent go{};
    go.what = kDlgEvDoit;
    Post(outer, go);
    // Inside its loop the inner dialog takes the focus, as an alert does
    // for its button, and ends.
    innerSeen.onFirstEvent = [](Dlg inner) {
        // The inner dialog has to take the focus for itself, or the outer one would have nothing
        // to get back.
        DlgSetKbdFocus(inner, 4, 0, 0);
        DlgQuit(inner, 2);
    };
    outerSeen.onFirstEvent = [](Dlg) {
        // The inner dialog needs an event of its own to reach its first-event callback, which is
        // where it quits. Without this its loop would have nothing to serve.
        WEvent start{};
        start.what = kDlgEvDoit;
        Post(sRun->inner, start);
        sRun->innerResult = DlgBoxLoop(sRun->inner);
        // This is read after the inner loop has returned but while the outer pass is still on the
        // stack, the one moment when the outer dialog must be current again.
        sRun->modalInside = DlgCurrentModal();
    };
    // A single pass is enough, because the whole inner loop runs inside the callback of this one
    // event. The outer dialog is never told to quit, so a full loop would not return.
    DlgBoxStep(outer);
    EXPECT_EQ(run.innerResult, 2);
    EXPECT_EQ(run.modalInside, outer) << "the outer dialog is current again";
    EXPECT_EQ(DlgCurrentModal(), nullptr) << "only for the pass";
    ASSERT_EQ(DlgGetKbdFocus(outer), 3);
    // The text is fetched again because the focus has left and come back since, and the earlier
    // handle may no longer be the installed one.
    text = reinterpret_cast<TH>(PanelExt(outer)->installedText.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((*text)->selStart, 0);
    EXPECT_EQ((*text)->selEnd, 3) << "the whole text is selected";
}

// ---- Events of the panel code ----

TEST_F(DialogTest, ThePanelCodesFiltersSendTheirEventsThroughTheRegistrations) {
    MemRsrcFile file({{{kDLG2, 510}, TestScript()}});
    Seen seen;
    // This makes the callback claim mouse events, so the answer 1 below can only be its own
    // verdict passed back through the filter.
    seen.handle = kDlgEvMouse;
    Dlg d = Load(file, 510, &seen);
    ASSERT_NE(d, nullptr);
    PathSeg path[2] = {{PanelRoot(d), kDPGroupPanel, kPathElement, 1}, {}};
    ActionRec rec{};
    rec.where = Point{12, 34};
    // The calls go through the registered services and not to the functions by name, so the test
    // fails if the program does not register them.
    gTextEntryServices.dlgPostDoitFilter(d, path, 0x8, &rec, 15);
    gTextEntryServices.dlgPostDoitFilter(d, nullptr, 0, &rec, 15);
    EXPECT_EQ(gTransactServices.dlgPostMouseFilter(d, path, 4, nullptr, &rec), 1) << "the callback's verdict";
    ASSERT_EQ(seen.events.size(), 3u);
    // Callbacks find their data in fields borrowed from a window event: the item in where, the
    // reply in global, the action record in modifiers, the action in ch and the path in vkey.
    // Moving one of these breaks every callback that reads it.
    const WEvent &doit = seen.events[0];
    EXPECT_EQ(doit.what, kDlgEvDoit);
    EXPECT_EQ(doit.window, reinterpret_cast<intptr_t>(DlgWindow(d)));
    EXPECT_EQ(doit.where, 2) << "the item";
    EXPECT_EQ(doit.global, 0x8) << "the reply";
    EXPECT_EQ(doit.modifiers, reinterpret_cast<intptr_t>(&rec));
    EXPECT_EQ(doit.ch, 15);
    EXPECT_EQ(doit.vkey, reinterpret_cast<intptr_t>(path));
    // No path gives -1, which stays distinct from 0, the answer for a path that names the panel
    // itself.
    EXPECT_EQ(seen.events[1].where, -1) << "no path, no item";
    const WEvent &mouse = seen.events[2];
    EXPECT_EQ(mouse.what, kDlgEvMouse);
    EXPECT_EQ(mouse.where, 2);
    EXPECT_EQ(mouse.global, 4);
    // A mouse event uses the fields in another way from a doit event. Here modifiers holds the
    // point packed into one word, so the action record moves to the first extra field.
    EXPECT_EQ(mouse.modifiers, WEventPointWord(12, 34));
    EXPECT_EQ(mouse.extra[0], reinterpret_cast<intptr_t>(&rec));

    // A plain Return reaches the callback as Enter and the panel as Return;
    // with Shift it stays as it is.
    struct KeyCase {
        intptr_t modifiers;
        int16 seenKey;
        intptr_t seenChar;
    } keys[] = {{0, vkEnter, 0}, {kWModShift, vkAscii, 10}};
    for (const KeyCase &k : keys) {
        SCOPED_TRACE(k.modifiers);
        Seen keySeen;
        // Each case gets an empty record, so exactly one event can be expected. The dialog is
        // pointed back at the outer record after the loop, before it could use one that has left
        // scope.
        DlgSetData(d, reinterpret_cast<intptr_t>(&keySeen));
        ActionRec key{};
        key.event.what = weKey;
        key.event.vkey = WEventVKeyWord(vkAscii);
        key.event.ch = 10;
        key.event.modifiers = k.modifiers;
        EXPECT_EQ(gTextEntryServices.dlgPreKeyFilter(d, path, &key), 0);
        ASSERT_EQ(keySeen.events.size(), 1u);
        EXPECT_EQ(keySeen.events[0].where, 2);
        EXPECT_EQ(keySeen.events[0].global, weKey);
        EXPECT_EQ(keySeen.events[0].ch, reinterpret_cast<intptr_t>(&key.event));
        // The key is checked in the copy taken while the callback ran. The filter puts Return back
        // into the panel's event before it returns, so following the pointer in ch now would show
        // Return and not Enter.
        EXPECT_EQ(WEventVKey(keySeen.key), k.seenKey);
        EXPECT_EQ(keySeen.key.ch, k.seenChar);
        EXPECT_EQ(WEventVKey(key.event), vkAscii) << "the panel gets Return back";
        EXPECT_EQ(key.event.ch, 10);
    }
    DlgSetData(d, reinterpret_cast<intptr_t>(&seen));
}

// A listbox action that may have been a double click reads as a press when
// the listbox holds a pending double-clicked row.
TEST_F(DialogTest, AListboxDoubleClickArrivesAsAPress) {
    LabelSpec text;
    text.partID = 0;
    const Rect list{10, 10, 70, 110};
    text.r = list;
    const Bytes script = Script(0, 0, "", {Object("Listbox", {DDOD(0, 0, {{kClassCosmetic}}), Cosm(26, list),
                                                              SLBX(-1, 0), Labl(text)})},
                                {0});
    MemRsrcFile file({{{kDLG2, 512}, script}});
    Seen seen;
    Dlg d = Load(file, 512, &seen);
    ASSERT_NE(d, nullptr);
    const int32 listbox = DDO(d, 1);
    ASSERT_EQ(ObjDpID(d, listbox), kClassListbox);
    // Three rows make row 2 a real one, so the pending row used below lies inside the list.
    ASSERT_EQ(ListboxSetNumItems(d, listbox, 3), mgNoErr);
    PathSeg path[2] = {{PanelRoot(d), kDPGroupPanel, kPathElement, 0}, {}};
    ActionRec rec{};
    // The press is added only when both signs are there. A double-click reply with no row pending
    // (-1) goes out as it came, and so does the reply 0x1 even though row 2 is pending. With both,
    // the value-changed bit is joined to the double-click bit and does not replace it.
    const struct {
        int32 pending, reply, sent;
    } cases[] = {
        {-1, kDlgReplyDoubleClick, kDlgReplyDoubleClick},
        {2, kDlgReplyDoubleClick, kDlgReplyDoubleClick | kDlgReplyValueChanged},
        {2, 0x1, 0x1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pending << " " << c.reply);
        // The pending row is set directly in the listbox's data, in place of the two clicks that
        // would leave it there.
        ListboxLBD(d, listbox)->activeItem = int16(c.pending);
        seen.events.clear();
        DlgPostDoitFilter(d, path, c.reply, &rec, 17);
        ASSERT_EQ(seen.events.size(), 1u);
        EXPECT_EQ(seen.events[0].where, 1);
        EXPECT_EQ(seen.events[0].global, c.sent);
    }
}

// ---- Hot keys ----

TEST_F(DialogTest, ANewDefaultButtonRedrawsTheOldAndTheNewFrame) {
    // The resource counts items from zero while the dialog code counts from one, so entry 0 for
    // slot 0 reads back as item 1.
    MemRsrcFile file({{{kDLG2, 511}, TestScript(HotKeys({{0, 0}}))}});
    Dlg d = Load(file, 511, nullptr);
    ASSERT_NE(d, nullptr);
    int32 ddo = 0;
    EXPECT_EQ(DlgGetHotKey(d, 0, &ddo), 1);
    EXPECT_EQ(ddo, DDO(d, 1));
    // The window code and the code that draws the default ring each ask in their own way. Both
    // must give the same object as DlgGetHotKey, or Return would press one button while another
    // wears the ring.
    EXPECT_EQ(DlgHotKeyControl(d, 0), DDO(d, 1)) << "the VI window's view";
    EXPECT_EQ(gOverlapHooks.defaultButton(d), DDO(d, 1)) << "the ring's view";

    // The hook captures nothing, so the list it fills has to be static, and it is cleared by hand
    // in case the test runs more than once.
    static std::vector<int32> sRedrawn;
    sRedrawn.clear();
    TextEntryServices record{};
    record.invalHiliteForDDO = [](ObjHeap, int32 object) { sRedrawn.push_back(object); };
    const TextEntryServices saved = TextEntrySetHooks(record);
    // The arguments are the item and then the slot. Item 1 loses slot 0 to item 2, and the old
    // button is redrawn before the new one.
    DlgSetHotKey(d, 2, 0);
    EXPECT_EQ(sRedrawn, (std::vector<int32>{DDO(d, 1), DDO(d, 2)}));
    sRedrawn.clear();
    DlgSetHotKey(d, 2, 0);
    EXPECT_TRUE(sRedrawn.empty()) << "binding the item that holds the slot changes nothing";
    DlgSetHotKey(d, 1, 7);
    EXPECT_TRUE(sRedrawn.empty()) << "only the default button has a frame";
    // The replaced services go back before the remaining checks, so the recording hook does not
    // outlive the test.
    TextEntryRestoreHooks(saved);
    EXPECT_EQ(DlgGetHotKey(d, 0, nullptr), 2);
    EXPECT_EQ(DlgGetHotKey(d, 7, nullptr), 1);
    EXPECT_EQ(gOverlapHooks.defaultButton(d), DDO(d, 2));
}

}  // namespace

namespace {

using namespace dialogtest;
using namespace scripttest;
using rsrcimage::MemRsrcFile;

// A button with a label (hidden when asked) and a text part holding the
// texts of its four states.
Bytes LabelledButton(uint32 flags, bool labelHidden, const std::vector<std::string> &states) {
    // The label starts as "Old", a text that none of the button states use, so a copied text
    // cannot be mistaken for the original.
    LabelSpec label;
    label.partID = kPartLabel;
    label.flags = labelHidden ? kFPObjHidden : 0;
    label.text = "Old";
    label.r = Rect{0, 10, 16, 40};
    LabelSpec texts;
    texts.partID = kPartBoolText;
    texts.r = Rect{25, 15, 35, 65};
    texts.items = states;
    // The parts named in the DDOD list, label, multi-label and cosmetic, are followed by their
    // blocks in the same order.
    return Object("Boolean", {DDOD(flags, 0, {{kClassLabel}, {kClassMultiLabel}, {kClassCosmetic}}), Labl(label),
                              MLbl(texts), Cosm(kPartBoolImage, Rect{20, 10, 40, 70})});
}

// The text of the control's label.
std::string LabelString(Dlg d, int32 ddo) {
    // The characters are copied by their count, so the result stays valid after the dialog is
    // unloaded.
    LStrHandle text = TGetText(LabelText(d, FindPart(d, ddo, kPartLabel, 0)));
    return std::string(reinterpret_cast<char *>((*text)->str), size_t((*text)->cnt));
}

// With item descriptions, a button whose label is hidden takes its one
// button text as its label; differing texts or a shown label leave it.
TEST_F(DialogTest, AHiddenLabelTakesTheButtonsOneText) {
    // Three conditions must hold together: the label is hidden, all four states read the same, and
    // a description list came with the dialog. Each case after the first breaks one of them, and
    // the label must then stay "Old".
    struct Case {
        const char *what;
        bool hidden, help;
        std::vector<std::string> states;
        const char *label;
    } cases[] = {
        {"hidden, one text", true, true, {"Go", "Go", "Go", "Go"}, "Go"},
        {"hidden, texts differ", true, true, {"On", "Off", "On", "Off"}, "Old"},
        {"shown", false, true, {"Go", "Go", "Go", "Go"}, "Old"},
        {"no descriptions", true, false, {"Go", "Go", "Go", "Go"}, "Old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rsrcimage::RsrcList list{{{kDLG2, 520}, Script(0, 0, "", {LabelledButton(0, c.hidden, c.states)}, {0})}};
        if (c.help) list.push_back({{kDlgHelpType, 520}, Help({"help"})});
        MemRsrcFile file(list);
        Dlg d = Load(file, 520, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(LabelString(d, DDO(d, 1)), c.label);
        Unload(d);
    }
}

// A latching button springs back to its default once its press has been
// reported; one that latches on release waits while the mouse holds it.
TEST_F(DialogTest, ALatchingButtonSpringsBackAfterItsPress) {
    // The second flag only matters together with the first. It delays the spring until the mouse
    // has let go.
    constexpr uint32 kLatch = 0x20000, kOnRelease = 0x10000;
    struct Case {
        const char *what;
        uint32 flags;
        bool tracking;
        int32 reply;
        uint8 after;
    } cases[] = {
        {"a plain button stays", 0, false, kDlgReplyValueChanged, 1},
        {"a latch springs back", kLatch, false, kDlgReplyValueChanged, 0},
        {"no press, no change", kLatch, false, 0x1, 1},
        {"on release, released", kLatch | kOnRelease, false, kDlgReplyValueChanged, 0},
        {"on release, still held", kLatch | kOnRelease, true, kDlgReplyValueChanged, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemRsrcFile file({{{kDLG2, 521}, Script(0, 0, "", {LabelledButton(c.flags, false, {"A", "A", "A", "A"})}, {0})}});
        Seen seen;
        Dlg d = Load(file, 521, &seen);
        ASSERT_NE(d, nullptr);
        // The button is turned on by hand, away from its default of off, so springing back shows
        // as a change from 1 to 0.
        const uint8 on = 1;
        DlgSetCtrlVal(d, 1, kDlgValBoolean, &on);
        // This marks the button as the control the mouse is tracking, which is how the filter
        // knows that it is still held.
        if (c.tracking) GetSetCurrentTrack(d, DDO(d, 1), nullptr, nullptr, 1);
        PathSeg path[2] = {{PanelRoot(d), kDPGroupPanel, kPathElement, 0}, {}};
        ActionRec rec{};
        DlgPostDoitFilter(d, path, c.reply, &rec, 14);
        // The tracking is cleared at once, because it is shared by the whole program. Left set, it
        // would name a control in an unloaded dialog during the next case.
        if (c.tracking) GetSetCurrentTrack(nullptr, 0, nullptr, nullptr, 1);
        uint8 value = 9;
        ASSERT_EQ(DlgGetCtrlVal(d, 1, kDlgValBoolean, &value), mgNoErr);
        EXPECT_EQ(value != 0, c.after != 0);
        // The callback gets its event in every case, including those where the value springs back,
        // so a callback must not depend on the button still being on afterwards.
        ASSERT_EQ(seen.events.size(), 1u) << "the press is still reported";
        Unload(d);
    }
}


// ---- The controls' Description dialog ----

// What the user does in the Description dialog, and what the dialog showed
// before.
struct DescriptionUser {
    enum End { kOK, kCancel, kEscape } end = kOK;
    // An empty string and null differ here: "" clears the text, while null does not touch it.
    const char *typed = nullptr;   // replaces the shown text; null: left as shown
    // Seen while the dialog ran.
    std::string heading, shown;
    bool cancelHidden = false, textIndicator = false;
    int32 focus = -1;
};

// The Description dialog of the program's resources, run by the program's
// registrations, with a user who edits the text and ends the dialog.
class DescriptionTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        app_.emplace(QB_APP_RESOURCE_FILE);
        ASSERT_TRUE(app_->ok());
        // The user acts as the dialog's loop starts.
        sRun = gCtlDialogServices.run;
        // The real run function was saved just above, before this replacement goes in. Saved
        // later, it would be the replacement itself and would call itself without end. The user
        // acts first and the real loop runs second, so the loop finds its ending already asked
        // for.
        CtlDialogServices user{};
        user.run = [](ObjHeap dlg) {
            Act(dlg);
            return sRun(dlg);
        };
        CtlDialogSetHooks(user);
    }
    void TearDown() override {
        app_.reset();
        DialogTest::TearDown();
    }

    static std::string ItemText(Dlg d, int32 item) {
        // An item number leads to the panel's entry for it, that entry to the control, and the
        // control to its text part. The text is read there and not through the control's value.
        const int32 ddo = ObjAt<FPDCORec>(d, DItemToDCOId(d, item))->ddo;
        const TH t = LabelText(d, FindPart(d, ddo, kPartText, 0));
        const LStrHandle h = TGetText(t);
        return std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
    }
    // The dialog's items are fixed by its resource: 1 is OK, 2 Cancel, 3 the text and 4 the
    // heading. Everything shown is recorded before the user changes anything. The function follows
    // sUser without a test, so a test must set it before it opens the dialog.
    static void Act(Dlg d) {
        DescriptionUser &u = *sUser;
        u.heading = ItemText(d, 4);
        u.shown = ItemText(d, 3);
        const int32 cancel = ObjAt<FPDCORec>(d, DItemToDCOId(d, 2))->ddo;
        u.cancelHidden = ObjHidden(d, cancel);
        // The indicator flag is read from the panel's entry for the item, while hiding, just
        // above, is read from the control itself.
        u.textIndicator = (ObjAt(d, DItemToDCOId(d, 3))->flags & kFPObjIndicator) != 0;
        u.focus = DlgGetKbdFocus(d);
        if (u.typed) {
            const int32 ddo = ObjAt<FPDCORec>(d, DItemToDCOId(d, 3))->ddo;
            ASSERT_EQ(TReplaceText(LabelText(d, FindPart(d, ddo, kPartText, 0)), u.typed,
                                   int32(std::strlen(u.typed))),
                      mgNoErr);
        }
        if (u.end == DescriptionUser::kEscape)
            PressEscape(d);
        else
            Operate(d, u.end == DescriptionUser::kOK ? 1 : 2);
    }
    // Escape typed in the dialog.
    static void PressEscape(Dlg d) {
        WEvent escape{};
        escape.what = weKey;
        escape.vkey = WEventVKeyWord(vkAscii);
        escape.ch = 27;
        Post(d, escape);
    }
    // A button pressed or a value changed in item, as the panel reports it.
    static void Operate(Dlg d, int32 item) {
        // Items count from one and path elements from zero, hence the step down by one.
        PathSeg path[2] = {{PanelRoot(d), kDPGroupPanel, kPathElement, item - 1}, {}};
        ActionRec rec{};
        gTextEntryServices.dlgPostDoitFilter(d, path, kDlgReplyValueChanged, &rec, kActTrack);
    }

    static UHandle LStrOf(const char *text) {
        const int32 n = int32(std::strlen(text));
        // The size is the 32-bit count plus the characters, with no closing zero: "new text" takes
        // 4 + 8 = 12 bytes. The caller owns the handle.
        UHandle h = AZNewHandle(int32(sizeof(int32)) + n);
        (*reinterpret_cast<LStrHandle>(h))->cnt = n;
        std::memcpy((*reinterpret_cast<LStrHandle>(h))->str, text, size_t(n));
        return h;
    }
    static std::string TextOf(UHandle h) {
        // The handle must not be null. A count of zero is fine and gives an empty string.
        const LStrHandle s = reinterpret_cast<LStrHandle>(h);
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }

    // Both are static because the replacement run function captures nothing and gets only the
    // dialog. The pointer to the real function also serves the derived Colors fixture.
    static inline DescriptionUser *sUser = nullptr;
    static inline int32 (*sRun)(ObjHeap) = nullptr;

private:
    std::optional<AppResFileGuard> app_;
};

TEST_F(DescriptionTest, OKKeepsTheEditedTextAndEveryOtherEndKeepsTheOld) {
    using U = DescriptionUser;
    // The result is 1 only when OK ends the dialog and the text differs from the old one, so OK on
    // an unchanged text counts as no change. Clearing the text removes the description altogether
    // and leaves null, while an existing empty description that is cancelled keeps its handle.
    struct Case {
        const char *name;
        const char *old;          // null: no description
        U::End end;
        const char *typed;
        int32 changed;
        const char *now;          // null: none
    } cases[] = {
        {"edited, OK", "abc", U::kOK, "new text", 1, "new text"},
        {"edited, Cancel", "abc", U::kCancel, "zzz", 0, "abc"},
        {"edited, Escape", "abc", U::kEscape, "zzz", 0, "abc"},
        {"unchanged, OK", "abc", U::kOK, nullptr, 0, "abc"},
        {"none, typed, OK", nullptr, U::kOK, "x", 1, "x"},
        {"none, nothing typed, OK", nullptr, U::kOK, nullptr, 0, nullptr},
        {"emptied, OK", "abc", U::kOK, "", 1, nullptr},
        {"an empty one, Cancel", "", U::kCancel, nullptr, 0, ""},
    };
    const int32 windows = WindowCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DescriptionUser user;
        user.end = c.end;
        user.typed = c.typed;
        sUser = &user;
        const UHandle old = c.old ? LStrOf(c.old) : nullptr;
        // The dialog works on this copy of the handle, so old still tells afterwards whether the
        // handle was replaced.
        UHandle desc = old;
        // The name is a Pascal string whose first byte is its length, 4 for "Gain". The heading is
        // that name followed by " Description".
        EXPECT_EQ(DoDescription(&desc, reinterpret_cast<ConstPStr>("\004Gain"), 0, 0), c.changed);
        EXPECT_EQ(user.heading, "Gain Description");
        EXPECT_EQ(user.shown, c.old ? c.old : "");
        EXPECT_FALSE(user.cancelHidden);
        EXPECT_FALSE(user.textIndicator);
        EXPECT_EQ(user.focus, 3) << "the text has the focus";
        if (c.now) {
            ASSERT_NE(desc, nullptr);
            EXPECT_EQ(TextOf(desc), c.now);
        } else {
            EXPECT_EQ(desc, nullptr);
        }
        if (!c.changed) EXPECT_EQ(desc, old) << "the old handle is left as it was";
        // A change puts a new handle in desc and leaves the old one to the caller, so both have to
        // be freed here. The comparison keeps an unchanged handle from being freed twice.
        if (desc && desc != old) AZDisposeHandle(desc);
        if (old) AZDisposeHandle(old);
        DisposeDeadWindows();
        EXPECT_EQ(WindowCount(), windows) << "the dialog is gone";
    }
    sUser = nullptr;
}

// The user still puts "zzz" into the text and ends with OK, the one ending that would normally
// keep it. The text stays "abc" because the dialog is read-only, not because nothing was typed.
TEST_F(DescriptionTest, AReadOnlyDescriptionHasNoCancelAndIsNeverChanged) {
    DescriptionUser user;
    user.typed = "zzz";
    sUser = &user;
    const UHandle old = LStrOf("abc");
    UHandle desc = old;
    EXPECT_EQ(DoDescription(&desc, reinterpret_cast<ConstPStr>("\000"), 1, 1), 0);
    EXPECT_EQ(desc, old);
    EXPECT_EQ(TextOf(desc), "abc");
    // An empty name leaves the space in front of the word, since the heading is simply joined
    // together.
    EXPECT_EQ(user.heading, " Description");
    EXPECT_TRUE(user.cancelHidden);
    EXPECT_TRUE(user.textIndicator);
    EXPECT_EQ(user.focus, 0) << "no focus asked";
    AZDisposeHandle(old);
    sUser = nullptr;
}

// A control's description through the panel: titled by its label, stored
// on the control when the VI lets descriptions be edited, the old one freed.
TEST_F(DescriptionTest, AControlsDescriptionIsReplacedOnlyWhereDescriptionsAreEditable) {
    ScriptVI v;
    ASSERT_EQ(v.Play(Script(0, 0, "", {Object("Numeric", NumericBlocks(3, 0, "Gain"))}, {0})), mgNoErr);
    const int32 numeric = v.Display(0);
    // The control now owns this handle. The editable pass lets the dialog code free it, which is
    // why the test does not keep a pointer to it.
    ObjAt<DDORec>(v.p.heap, numeric)->description = LStrOf("old");
    // The read-only pass has to come first: it must leave "old" in place for the editable pass to
    // replace.
    for (const bool editable : {false, true}) {
        SCOPED_TRACE(editable);
        VISetExecFlags(v.vi, editable ? 0x80000 : 0);
        DescriptionUser user;
        user.typed = "new";
        sUser = &user;
        EXPECT_EQ(DoDDODescription(v.p.heap, numeric, 0), v.p.heap);
        EXPECT_EQ(user.heading, "Gain Description");
        EXPECT_EQ(user.textIndicator, !editable);
        EXPECT_EQ(TextOf(ObjAt<DDORec>(v.p.heap, numeric)->description.get()), editable ? "new" : "old");
    }
    // The test frees the last description itself and clears the field, so the control is not left
    // holding a freed handle when the VI goes.
    AZDisposeHandle(ObjAt<DDORec>(v.p.heap, numeric)->description.get());
    ObjAt<DDORec>(v.p.heap, numeric)->description = nullptr;
    sUser = nullptr;
}

}  // namespace

// ---- The colour pop-up's Colors dialog ----

// What the user does in the Colors dialog ("More..." of the colour pop-up),
// and what the dialog showed before.
struct ColorsUser {
    enum End { kOK, kCancel, kEscape } end = kOK;
    int32 item = 0;      // the item given a new value before the end; 0: none
    int32 value = 0;
    // Seen while the dialog ran.
    std::string title;
    // Each starts at -1, which no colour part or item number can be, so a value that was not
    // recorded shows up as a failure.
    int32 red = -1, green = -1, blue = -1, box = -1, focus = -1, defaultItem = -1;
    uint32 depth = 0;
    // The other items after the change.
    int32 redAfter = -1, greenAfter = -1, blueAfter = -1, boxAfter = -1;
};

// The colour pop-up made as at start-up, a colour being chosen for a
// foreground, and "More..." picked: the Colors dialog of the program's
// resources runs with a user who changes one item and ends it.
class ColorsDialogTest : public DescriptionTest {
protected:
    void SetUp() override {
        DescriptionTest::SetUp();
        const DColor colours[4] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
        ASSERT_EQ(NewColorMenu(kColorMenuID, 0, colours, 0, &menu_), mgNoErr);
        // This takes the place of the Description user's function. The real run function saved by
        // the base set-up is used as it is. Saving it again here would pick up the Description
        // user instead.
        CtlDialogServices user{};
        user.run = [](ObjHeap dlg) {
            ActColors(dlg);
            return sRun(dlg);
        };
        CtlDialogSetHooks(user);
        sCalls.clear();
    }
    void TearDown() override {
        // The menu goes before the base tear-down, the reverse of the order in which the two were
        // set up.
        DisposeColorMenu();
        sColors = nullptr;
        DescriptionTest::TearDown();
    }

    struct Call {
        DColor fore, back;
        uint32 flags;
    };
    // This is the callback the colour menu reports to. It keeps the calls in order, so a test can
    // check both how many came and what they carried.
    static int32 Record(DColor fore, DColor back, uint32 flags, void *) {
        sCalls.push_back({fore, back, flags});
        return 0;
    }
    static int32 Value(Dlg d, int32 item) {
        int32 v = -1;
        // A failed read is reported but does not stop the test, since a function that returns a
        // value cannot use the fatal form of the check. The result is then -1.
        EXPECT_EQ(DlgGetCtrlVal(d, item, kDlgValInt32, &v), mgNoErr);
        return v;
    }
    // The items of this dialog are 1 OK, 2 Cancel, 3 to 5 red, green and blue, 6 the colour box
    // and 7 the title. The first readings must come before the change, as they stand for what the
    // dialog showed when it opened.
    static void ActColors(Dlg d) {
        ColorsUser &u = *sColors;
        u.title = ItemText(d, 7);
        u.red = Value(d, 3);
        u.green = Value(d, 4);
        u.blue = Value(d, 5);
        u.box = Value(d, 6);
        u.focus = DlgGetKbdFocus(d);
        u.defaultItem = DlgGetHotKey(d, 0, nullptr);
        // The depth has no item value of its own, so it is read as a big-endian word at byte 52 of
        // the colour box's record. A change to that record's layout has to be followed here.
        u.depth = uint32(ObjField<be32>(d, ObjAt<FPDCORec>(d, DItemToDCOId(d, 6))->ddo, 52));
        if (u.item) {
            // A value typed into the item.
            ASSERT_GE(DlgSetCtrlVal(d, u.item, kDlgValInt32, &u.value), 0);
            // Setting a value is not enough on its own. The change is also reported as the panel
            // would report it, so that the dialog brings the other items into line before they are
            // read again.
            Operate(d, u.item);
        }
        u.redAfter = Value(d, 3);
        u.greenAfter = Value(d, 4);
        u.blueAfter = Value(d, 5);
        u.boxAfter = Value(d, 6);
        if (u.end == ColorsUser::kEscape)
            PressEscape(d);
        else
            Operate(d, u.end == ColorsUser::kOK ? 1 : 2);
    }

    static inline ColorsUser *sColors = nullptr;
    static inline std::vector<Call> sCalls;

private:
    MenuHandle menu_ = nullptr;
};

TEST_F(ColorsDialogTest, TheChosenColourFollowsEachItemAndOnlyOKKeepsIt) {
    using U = ColorsUser;
    // Every case starts from 0x123456, shown as 0x12, 0x34 and 0x56. Typing 255 for red makes the
    // box 0xFF3456, and setting the box to 0xAB00CD splits it into 0xAB, 0x00 and 0xCD. Typing 9
    // for green shows 0x120956 in the box, but after Cancel or Escape the final call still carries
    // 0x123456.
    struct Case {
        const char *name;
        U::End end;
        int32 item, value;
        int32 red, green, blue, box;   // shown after the change
        uint32 colours;                // the colour bits of the final call
        DColor fore;                   // the foreground it carries
    } cases[] = {
        {"red typed, OK", U::kOK, 3, 255, 0xFF, 0x34, 0x56, 0xFF3456, 0x100, 0xFF3456},
        {"blue typed, OK", U::kOK, 5, 0, 0x12, 0x34, 0x00, 0x123400, 0x100, 0x123400},
        {"colour box set, OK", U::kOK, 6, 0xAB00CD, 0xAB, 0x00, 0xCD, 0xAB00CD, 0x100, 0xAB00CD},
        {"nothing changed, OK", U::kOK, 0, 0, 0x12, 0x34, 0x56, 0x123456, 0x100, 0x123456},
        {"green typed, Cancel", U::kCancel, 4, 9, 0x12, 0x09, 0x56, 0x120956, 0, 0x123456},
        {"green typed, Escape", U::kEscape, 4, 9, 0x12, 0x09, 0x56, 0x120956, 0, 0x123456},
    };
    const int32 windows = WindowCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ColorsUser user;
        user.end = c.end;
        user.item = c.item;
        user.value = c.value;
        sColors = &user;
        sCalls.clear();
        // The colours and the callback are handed over first and the menu choice follows. The
        // dialog runs inside FinishColorMenu, so user and sColors must be ready before it.
        PrepareColorMenu(0x123456, 0x222222, kColorMenuFore, 8, Record, nullptr);
        FinishColorMenu(kColorMenuID, kColorItemMore);
        EXPECT_EQ(user.title, "Foreground:");
        EXPECT_EQ(user.red, 0x12);
        EXPECT_EQ(user.green, 0x34);
        EXPECT_EQ(user.blue, 0x56);
        EXPECT_EQ(user.box, 0x123456);
        EXPECT_EQ(user.focus, 3) << "red has the focus";
        EXPECT_EQ(user.defaultItem, 1) << "OK is the default button";
        EXPECT_EQ(user.depth, uint32(WGetDepth(nullptr))) << "the box offers the screen's palette";
        EXPECT_EQ(user.redAfter, c.red);
        EXPECT_EQ(user.greenAfter, c.green);
        EXPECT_EQ(user.blueAfter, c.blue);
        EXPECT_EQ(user.boxAfter, c.box);
        // Exactly one call comes however the dialog ends. A cancelled choice is reported too, so
        // the caller has to look at the flags to tell it from an accepted one.
        ASSERT_EQ(sCalls.size(), 1u);
        // Only the two colour bits are compared. They are 0x100 after OK for a foreground, even
        // when nothing was changed, and 0 after Cancel or Escape.
        EXPECT_EQ(sCalls[0].flags & 0x300u, c.colours);
        EXPECT_EQ(sCalls[0].fore, c.fore);
        EXPECT_EQ(sCalls[0].back, 0x222222);
        if (c.colours) EXPECT_NE(sCalls[0].flags & kColorMenuApplied, 0u) << "accepted: a colour was applied";
        DisposeDeadWindows();
        EXPECT_EQ(WindowCount(), windows) << "the dialog is gone";
    }
}

TEST_F(ColorsDialogTest, TheTitleNamesWhatIsChosen) {
    struct Case {
        uint32 flags;
        const char *title;
    } cases[] = {
        {kColorMenuFore, "Foreground:"},
        {kColorMenuBack, "Background:"},
        {kColorMenuFore | kColorMenuBack, "Foreground and Background:"},
        {0, "Color:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        ColorsUser user;
        // Cancel is enough here, because the title and the colour shown are recorded before the
        // dialog ends.
        user.end = ColorsUser::kCancel;
        sColors = &user;
        // The two colours differ, so the box shows which of them the dialog took. With both flags
        // set it must be the foreground, 0x123456.
        PrepareColorMenu(0x123456, 0x654321, c.flags, 8, Record, nullptr);
        FinishColorMenu(kColorMenuID, kColorItemMore);
        EXPECT_EQ(user.title, c.title);
        // The colour edited: the foreground, else the background, else black.
        const DColor edited = (c.flags & kColorMenuFore) ? 0x123456 : (c.flags & kColorMenuBack) ? 0x654321 : 0;
        EXPECT_EQ(uint32(user.box), edited);
    }
}
