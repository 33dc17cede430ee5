// Tests of rings, colour boxes, paths, tags, pictures, user items and type
// definitions operated through the methods the controls register: a ring's
// menu opened by the space key (disabled items only in edit mode), a colour
// box's pop-up request and the colour it takes, a path's typed text, its
// validity menu and a dropped file, a picture's last mouse event, a user
// item's events reaching its dialog, and Tab into a type definition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/pathmouse.h"
#include "controls/ringmouse.h"
#include "controls/structmouse.h"
#include "objects/objmenu.h"
#include "objects/parts.h"
#include "platform/qbpath.h"
#include "tests/controls/operatedpanel.h"
#include "tests/platform/platformtest.h"

// Each test builds one control on a TypedPanel, lists its controller on the panel with Place,
// sends it keys, clicks or action records, and then reads back its value, transfer flags or focus.
// The pop-up menu is replaced by a function that answers from gMenu and records what it was shown,
// so no test waits for a user. That state, like gDialog, is global because the hooks are plain
// functions and captureless lambdas. Hooks are put in place before the control is operated and
// restored afterwards, by the fixture's TearDown or by a scoped guard. PathControlTest builds on
// the same fixture and adds a ready-made path control.
QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

// The menu the scripted user answers for, and the answer.
struct MenuScript {
    // The one-based item to choose; 0 stands for closing the menu without a choice.
    int32 answer = 0;
    int32 calls = 0;
    int32 items = 0;
    int32 initial = 0;
    // Item i is at index i - 1, since menu items count from 1.
    std::vector<bool> enabled;
};
MenuScript gMenu;

// Records the menu's state before answering. The result is 1 for a choice and 0 for none; the menu
// ID is written in both cases.
int32 ScriptedTrack(MenuHandle menu, const Rect *, int32 *menuID, int32 *item, int32 initial) {
    gMenu.calls++;
    gMenu.items = MCountItems(menu);
    gMenu.initial = initial;
    // One test may open the menu several times. Without clearing, the items of earlier openings
    // would pile up in front of the latest ones.
    gMenu.enabled.clear();
    for (int32 i = 1; i <= gMenu.items; i++) {
        MenuItemInfo info{};
        MGetItemInfo(menu, i, &info);
        gMenu.enabled.push_back(info.enabled != 0);
    }
    *menuID = MGetMenuID(menu);
    *item = gMenu.answer;
    return gMenu.answer ? 1 : 0;
}

class ControlMouseTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        // The script is global, so counts and answers left by an earlier test must go before this
        // one starts.
        gMenu = MenuScript{};
        ObjMenuHooks hooks{};
        hooks.trackPopUp = ScriptedTrack;
        savedMenus_ = ObjMenuSetHooks(hooks);
    }
    void TearDown() override {
        // The earlier hooks come back while the panel still exists, in the reverse of the order in
        // SetUp.
        ObjMenuRestoreHooks(savedMenus_);
        OperatedPanelTest::TearDown();
    }
    // Sends the focus request straight to the control as a key event with a special virtual key,
    // so it depends on no mouse position or hit test.
    void Focus(const TypedPanel::Control &c) {
        ActionRec rec;
        rec.event.what = weKey;
        rec.event.vkey = WEventVKeyWord(kVKeyClickFocus);
        Act(c, kActText, &rec);
    }
    // The panel's objects and elements: exactly these controllers.
    void Place(std::initializer_list<int32> dcos) {
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List(dcos);
        ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List(dcos);
    }
    // Reads the operand slot as a path and returns its text. A null handle or a value that is not
    // a path gives a marker string, so tests can compare an invalid value like any other text.
    std::string PathText(const TypedPanel::Control &c) {
        FPath path = reinterpret_cast<FPath>(reinterpret_cast<HandleSlot *>(t->Operand(c))->get());
        if (!path || !FIsAPath(path)) return "<not a path>";
        std::vector<char> buf(512);
        int32 len = -1;
        // The first call is given only a four-byte count and is made to learn the length; the
        // second writes into a buffer of that size. For "/tmp/road" the length is 9, so the buffer
        // takes 4 + 9 = 13 bytes and the characters start at offset 4.
        FPathToText(path, reinterpret_cast<LStrPtr>(&len));
        std::vector<uint8> text(4 + size_t(len));
        std::memcpy(text.data(), &len, 4);
        FPathToText(path, reinterpret_cast<LStrPtr>(text.data()));
        return std::string(reinterpret_cast<const char *>(text.data() + 4), size_t(len));
    }

private:
    ObjMenuHooks savedMenus_{};
};

TEST_F(ControlMouseTest, ARingsMenuOpensByTheSpaceKey) {
    auto ring = t->Ring("u16", {"zero", "one", "two", "three"}, Rect{10, 10, 30, 110});
    // The 1 in third place disables "two", which is value 2 but menu item 3.
    t->RingTable(ring.ddo, {0, 0, 1, 0});
    SetRangeFlags(ring.ddo, kRangeFlagsMask);
    Place({ring.dco});
    t->Set<uint16>(ring, 1);
    Focus(ring);
    // Stops here if the focus did not arrive, since the space key below is meant for the focused
    // ring.
    ASSERT_EQ(p.RootExt()->installedTextObj, ring.ddo);
    // Item 4 is value 3: items count from 1, the ring's values from 0. For the same reason the
    // value 1 set above shows up as initial item 2.
    gMenu.answer = 4;
    Key(vkAscii, ' ');
    EXPECT_EQ(gMenu.calls, 1);
    EXPECT_EQ(gMenu.items, 4);
    EXPECT_EQ(gMenu.initial, 2) << "the current item";
    EXPECT_EQ(gMenu.enabled, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(Get<uint16>(ring), 3);
    EXPECT_NE(t->Transfer(ring)->flags & kDCOTransferOperandUnread, 0u);
    // The menu ends the ring's focus; the current item again changes nothing.
    t->Transfer(ring)->flags = 0;
    Focus(ring);
    Key(vkAscii, ' ');
    EXPECT_EQ(Get<uint16>(ring), 3);
    EXPECT_EQ(t->Transfer(ring)->flags & kDCOTransferOperandUnread, 0u);
    // No choice changes nothing; other keys open no menu.
    gMenu.answer = 0;
    Focus(ring);
    Key(vkAscii, ' ');
    Focus(ring);
    Key(vkAscii, 'x');
    // The three spaces opened the menu once each; the 'x' added no fourth call.
    EXPECT_EQ(gMenu.calls, 3);
    EXPECT_EQ(Get<uint16>(ring), 3);
    // The ring's stepping skips its disabled item too.
    gClock += 10000;
    t->Set<uint16>(ring, 1);
    Focus(ring);
    Key(vkUp);
    // One step up from 1 would be 2, but that item is disabled, so the ring goes on to 3.
    EXPECT_EQ(Get<uint16>(ring), 3);
}

TEST_F(ControlMouseTest, AColourBoxAsksForThePopUpAndTakesTheColour) {
    auto box = t->ColorBox(Rect{10, 10, 30, 50});
    Place({box.dco});
    const int32 area = FindPart(p.heap, box.ddo, kPartColour, 0);
    // Distinct colours for fore and back, so that a request that swapped them would fail the
    // checks below.
    ObjAt<CosmeticRec>(p.heap, area)->fore = 0x112233;
    ObjAt<CosmeticRec>(p.heap, area)->back = 0x445566;
    PathScope scope;
    ASSERT_TRUE(scope.ok());
    PanelEvent click{kPanelClick, Point{20, 30}, 0};
    ActionRec rec;
    const int32 code = oMouse(p.heap, p.root, &click, scope.seg(), &rec);
    // Two results are accepted. The request's fields are checked only when the colour area tracked
    // the mouse, because only then is the record expected to hold a colour request.
    if (code == kTrackColor) {
        EXPECT_EQ(rec.color.openPopUp, 1);
        EXPECT_EQ(uint32(rec.color.fore), 0x112233u);
        EXPECT_EQ(uint32(rec.color.back), 0x445566u);
        EXPECT_EQ(rec.where.v, 30) << "below the colour area";
        EXPECT_EQ(rec.where.h, 9) << "one pixel left of it";
        EXPECT_EQ(rec.color.flags & 0x1080u, 0x1080u);
        EXPECT_EQ(rec.color.flags & 0x800u, 0u);
    } else {
        EXPECT_EQ(code, kTrackHit) << "a colour area that the mouse does not track";
    }
    // The chosen colour becomes the value; a panel's box refuses transparency.
    struct Case {
        uint32 flags;
        uint32 fore, back;
        uint32 value;
    } cases[] = {
        {kColorForeground | 0x10000, 0x123456, 0, 0x123456},
        {kColorBackground | 0x10000, 0, 0x654321, 0x654321},
        {kColorForeground | 0x10000, kTransparentColor, 0, 0x654321},
    };
    // The cases run in order on the same box, and the last depends on the one before: the
    // transparent colour is refused, so the value is still 0x654321 from the second case.
    for (const Case &c : cases) {
        ActionRec r;
        r.partID = kPartColour;
        r.color.flags = c.flags;
        r.color.fore = c.fore;
        r.color.back = c.back;
        Act(box, kActColor, &r);
        EXPECT_EQ(Get<uint32>(box), c.value);
    }
}

// A path control with its text in columns 10 to 190 and its browse part in columns 192 to 210. A
// click in column 50 therefore lands on the text and one in column 200 on the browse part.
class PathControlTest : public ControlMouseTest {
protected:
    void SetUp() override {
        ControlMouseTest::SetUp();
        path = t->Add(kClassPath, "path", Rect{10, 10, 30, 210});
        text = t->TextPart(path.ddo, kPartText, Rect{10, 10, 30, 190});
        glyph = p.Part(path.ddo, kClassCosmetic, kPartBrowse);
        p.SetBounds(glyph, 10, 192, 30, 210);
        TSetMode(t->Record(text), kTextEditBlink, 0);
        Place({path.dco});
    }
    TypedPanel::Control path;
    int32 text = 0, glyph = 0;
};

TEST_F(PathControlTest, TypedTextBecomesThePath) {
    Click(20, 50);
    ASSERT_EQ(p.RootExt()->installedTextObj, path.ddo);
    // Selecting everything first makes the typed characters replace the text already there instead
    // of being inserted into it.
    TSelectText(t->Record(text), 0, kSelAll);
    for (char c : std::string("/tmp/road")) Key(vkAscii, uint8(c));
    Key(vkEnter);
    EXPECT_EQ(PathText(path), "/tmp/road");
    EXPECT_NE(t->Transfer(path)->flags & kDCOTransferOperandUnread, 0u);
}

TEST_F(PathControlTest, TheValidityMenuMakesANotAPathOrAnEmptyPath) {
    // Not a Path from a valid path, then Valid Path back: an empty path.
    struct Step {
        int32 item;
        bool valid;
        std::string text;
    } steps[] = {{kPathNotAPathItem, false, "<not a path>"}, {kPathValidItem, true, "/"}, {0, true, "/"}};
    // The steps share one control, so their order matters: the second needs the invalid value that
    // the first leaves behind.
    for (const Step &s : steps) {
        gMenu.answer = s.item;
        ActionRec rec;
        rec.partID = kPartBrowse;
        PathScope scope;
        ASSERT_TRUE(scope.ok());
        PanelEvent click{kPanelClick, Point{20, 200}, 0};
        // The mouse method only reports the choice in the record; the value changes when Act
        // passes that same record back to the control.
        const int32 code = StdPathOMouseMethod(p.heap, path.ddo, &click, scope.seg(), &rec);
        if (s.item == 0) {
            EXPECT_EQ(code, kTrackHit) << "no choice";
            continue;
        }
        ASSERT_EQ(code, kTrackValueMenu);
        EXPECT_EQ(rec.valueMenu.subCode, kValueMenuPathValid);
        Act(path, kActValueMenu, &rec);
        EXPECT_EQ(PathText(path), s.text);
        EXPECT_EQ(FIsAPath(reinterpret_cast<FPath>(reinterpret_cast<HandleSlot *>(t->Operand(path))->get())),
                  s.valid);
    }
    // The menu marks the value's validity.
    BuildPathValidityMenu(p.heap, path.ddo);
    MenuHandle menu = FixedMenu(kMenuPathValidity);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MCountItems(menu), 2);
}

TEST_F(PathControlTest, ADroppedFileBecomesTheValue) {
    PathDropServices drop{};
    // The names are Pascal strings: the octal escape in front is the length, 3 for "tmp" and 4 for
    // "file". It must be changed together with the name.
    drop.makePath = [](const DragDesc *, FPath *out) -> MgErr {
        *out = FMakePath(nullptr, kPathAbs, reinterpret_cast<ConstPStr>("\3tmp"), reinterpret_cast<ConstPStr>("\4file"),
                         nullptr);
        return *out ? mgNoErr : mgErrMemFull;
    };
    ScopedHooks<PathDropServices> guard{PathDropSetHooks, PathDropRestoreHooks, drop};
    ActionRec rec;
    rec.drop.acceptor = path.ddo;
    EXPECT_EQ(Act(path, kActDrop, &rec) & kReplyValueChanged, kReplyValueChanged);
    EXPECT_EQ(PathText(path), "/tmp/file");
    // A drag that gives no path changes nothing.
    PathDropServices none{};
    none.makePath = [](const DragDesc *, FPath *out) {
        *out = nullptr;
        return MgErr(mgErrArg);
    };
    // This guard is nested in the first one and is destroyed before it, so the hooks unwind in the
    // right order.
    ScopedHooks<PathDropServices> noneGuard{PathDropSetHooks, PathDropRestoreHooks, none};
    ActionRec again;
    again.drop.acceptor = path.ddo;
    // The whole reply must be 0, not just the value-changed bit.
    EXPECT_EQ(Act(path, kActDrop, &again), 0);
    EXPECT_EQ(PathText(path), "/tmp/file");
}

TEST_F(ControlMouseTest, APictureKeepsTheLastMouseEventForRunningCode) {
    auto pict = t->Add(kClassPicture, "string", Rect{10, 10, 60, 110});
    Place({pict.dco});
    Click(33, 44, kWModShift);
    EXPECT_EQ(gLastPictMouse.valid, 1);
    EXPECT_EQ(gLastPictMouse.where.v, 33);
    EXPECT_EQ(gLastPictMouse.where.h, 44);
    // Only the shift bit is compared, so other modifier bits may be set without failing the test.
    EXPECT_EQ(gLastPictMouse.modifiers & int32(kWModShift), int32(kWModShift));
    EXPECT_EQ(gLastPictMouse.object, pict.ddo);
    EXPECT_EQ(gLastPictMouse.heap, p.heap);
    // A click elsewhere on the panel forgets it.
    Click(100, 300);
    EXPECT_EQ(gLastPictMouse.valid, 0);
}

struct DialogCalls {
    int32 item = 0;
    int32 mouse = 0, doit = 0, code = 0;
};
DialogCalls gDialog;

TEST_F(ControlMouseTest, AUserItemsEventsReachItsDialog) {
    auto item = t->Add(kClassUserItem, "i32", Rect{10, 10, 50, 130});
    Place({item.dco});
    gDialog = DialogCalls{};
    gDialog.item = item.ddo;
    // The calls that name the user item (the panel's mouse entry asks the
    // dialog too, for the whole path).
    TransactServices transact{};
    transact.dlgPostMouseFilter = [](ObjHeap, PathSeg *path, int32 code, const WEvent *, ActionRec *) {
        // Events for other objects are left out of the count, which keeps the expected numbers
        // exact.
        if (path && path->object == gDialog.item) {
            gDialog.mouse++;
            gDialog.code = code;
        }
        return 0;
    };
    ScopedHooks<TransactServices> guard{TransactSetHooks, TransactRestoreHooks, transact};
    TextEntryServices text{};
    text.dlgPostDoitFilter = [](ObjHeap, PathSeg *path, int32, ActionRec *, int32) {
        if (path && path->object == gDialog.item) gDialog.doit++;
    };
    ScopedHooks<TextEntryServices> textGuard{TextEntrySetHooks, TextEntryRestoreHooks, text};
    // Outside a dialog nothing reaches the dialog hooks.
    Click(20, 20);
    ActionRec rec;
    Act(item, kActPopUp, &rec);
    EXPECT_EQ(gDialog.mouse, 0);
    EXPECT_EQ(gDialog.doit, 0);
    // A nonzero dialogID turns the panel into a dialog. The same click and action as before now
    // reach the hooks, once each.
    p.RootExt()->dialogID = 1;
    Click(20, 20);
    EXPECT_EQ(gDialog.mouse, 1);
    EXPECT_EQ(gDialog.code, kTrackHit);
    ActionRec again;
    Act(item, kActPopUp, &again);
    EXPECT_EQ(gDialog.doit, 1);
    EXPECT_EQ(UserItemNumber(p.heap, item.ddo), 1);
    // Cleared while the guards are still in scope, so the panel is no longer a dialog once the
    // hooks are gone.
    p.RootExt()->dialogID = 0;
}

TEST_F(ControlMouseTest, TabIntoATypeDefinitionFocusesItsInnerControl) {
    auto def = t->Add(kClassTypeDef, "i32", Rect{10, 10, 30, 110});
    const int32 inner = p.Part(def.ddo, kClassNumeric, kPartTypeDefInner);
    // The inner control takes the definition's own type, so both describe the same data.
    ObjAt<DDORec>(p.heap, inner)->typeID = ObjAt<DDORec>(p.heap, def.ddo)->typeID;
    p.SetBounds(inner, 10, 10, 30, 110);
    t->TextPart(inner, kPartNumText, Rect{10, 10, 30, 110});
    Place({def.dco});
    ActionRec rec;
    rec.event.what = weKey;
    rec.event.vkey = WEventVKeyWord(kVKeyTab);
    Act(def, kActText, &rec);
    EXPECT_EQ(p.RootExt()->installedTextObj, inner);
    // Drops the focus gained above; otherwise the final check for 0 could not show that the hidden
    // definition took none.
    EmptyText(p.heap);
    // A hidden type definition passes the focus on.
    p.SetFlags(def.ddo, p.Flags(def.ddo) | kFPObjHidden);
    ActionRec hidden;
    hidden.event.what = weKey;
    hidden.event.vkey = WEventVKeyWord(kVKeyTab);
    EXPECT_EQ(Act(def, kActText, &hidden) & kReplyMoveFocus, kReplyMoveFocus);
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
}

}  // namespace
