// Selection labels: a Tag control whose text part completes typed text
// from the tag list (Alpha, alpine, beta), operated through the panel's
// mouse and key entries with the controls' and the graphs layer's
// registrations; its item menu built from the list and tracked by the
// label's own loop, fed a script of tracking events (no window system:
// the menu answers without a window); the matching and the owner's item
// count. tests/shell/test_panelmenusx.cpp shows the menu on the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/ctldrawhooks.h"
#include "graphs/graphservices.h"
#include "graphs/selabel.h"
#include "objects/tagowner.h"
#include "objects/textentry.h"
#include "tests/controls/operatedpanel.h"
#include "tests/types/taglisttest.h"
#include "types/taglist.h"
#include "windows/listmenu.h"
#include "windows/listmenu_internal.h"
#include "windows/wind.h"
#include "windows/windgeom.h"
#include "windows/wtrack.h"

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

// The tracking events the user gives while the item menu is open, one per
// step; before each, what the label shows then is noted. The loop's end
// comes once the script is used up. An event whose entry in onItem is n > 0
// is placed over item n of the open menu.
struct TrackScript {
    std::vector<WEvent> events;
    std::vector<int32> onItem;
    size_t next = 0;
    std::vector<std::string> shown;  // the label's text before each event
    std::function<std::string()> text;
};
TrackScript gScript;

int32 ScriptedEvent(WEvent *event) {
    if (gScript.next >= gScript.events.size()) return 0;
    gScript.shown.push_back(gScript.text());
    const intptr_t window = event->window;
    const size_t step = gScript.next++;
    *event = gScript.events[step];
    event->window = window;
    if (step < gScript.onItem.size() && gScript.onItem[step] > 0) {
        const auto menu = reinterpret_cast<MenuHandle>(gWM.openMenu ? WGetRefCon(WindHandle(gWM.openMenu)) : 0);
        if (menu && (*menu)->window) {
            // Without a display the items' text has no width: the rows get
            // one, so that a point over them lies in the menu.
            Rect &r = (*menu)->rect;
            if (r.right <= r.left) r.right = int16(r.left + 100);
            int32 first = 1, visible = 0;
            LMenuVisible(menu, &first, &visible);
            const int32 row = LMenuRowHeight(menu);
            Point pt{int16(r.top + (gScript.onItem[step] - first) * row + row / 2), int16(r.left + 10)};
            WLocalToGlobal((*menu)->window, &pt);
            event->global = WEventPointWord(pt.v, pt.h);
        }
    }
    return 1;
}

WEvent KeyEvent(int16 vkey, uint8 ch = 0) {
    WEvent e{};
    e.what = weKey;
    e.vkey = WEventVKeyWord(vkey);
    e.ch = ch;
    return e;
}
WEvent MouseUp() {
    WEvent e{};
    e.what = weMouseUp;
    return e;
}
// A pointer event at the global point (v, h), the left button held or not.
WEvent Pointer(int16 what, int16 v, int16 h, bool held) {
    WEvent e{};
    e.what = what;
    e.global = WEventPointWord(v, h);
    e.modifiers = held ? kWModButton1 : 0;
    return e;
}

constexpr Rect kTagRect{10, 10, 30, 130}, kTextRect{10, 10, 30, 110}, kButtonRect{10, 110, 30, 130};

class SelLabelTest : public OperatedPanelTest {
protected:
    void SetUp() override {
        OperatedPanelTest::SetUp();
        if (HasFatalFailure()) return;
        GraphInstallServices();
        ASSERT_EQ(InitTags(), mgNoErr);
        tagsUp_ = true;
        ASSERT_EQ(Install({{"Alpha"}, {"alpine"}, {"beta", 1}}), mgNoErr);
        ASSERT_EQ(InitMenuTables(), mgNoErr);
        gScript = TrackScript{};
        gScript.text = [this] { return Text(); };
        savedSource_ = WSetTrackEventSource(ScriptedEvent);
        tag = t->Add(kClassTag, "string", kTagRect, int32(sizeof(TagRec)));
        label = t->TextPart(tag.ddo, kPartText, kTextRect, kClassSelLabel);
        const int32 button = p.Part(tag.ddo, kClassCosmetic, kPartTagPopUp);
        p.SetBounds(button, kButtonRect.top, kButtonRect.left, kButtonRect.bottom, kButtonRect.right);
        TSetMode(t->Record(label), kTextEditBlink, 0);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({tag.dco});
        SetOwner(kSLabOwnerTypeAhead);
        ObjAt<TagRec>(p.heap, tag.ddo)->owner.userData = gTagList;
        ObjAt<TagRec>(p.heap, tag.ddo)->owner.itemProc = SLabItemProcID(GetTagDataProc);
        p.SetFlags(label, kSelLabelArrowsOpenMenu);
        ObjField<be32>(p.heap, label, kSelLabelMenuRowsAt) = 8;
    }
    void TearDown() override {
        WSetTrackEventSource(savedSource_);
        gScript = TrackScript{};
        if (tagsUp_) {
            EXPECT_EQ(InstallTagList(nullptr), mgNoErr);
            UnInitTags();
        }
        OperatedPanelTest::TearDown();
    }

    void SetOwner(uint32 flags) { ObjAt<TagRec>(p.heap, tag.ddo)->owner.flags = flags; }
    uint32 Owner() { return ObjAt<TagRec>(p.heap, tag.ddo)->owner.flags; }
    std::string Text() { return t->TextOf(label); }
    std::string Selected() {
        int32 s = 0, e = 0;
        TGetSelection(t->Record(label), &s, &e);
        return Text().substr(size_t(s), size_t(e - s));
    }
    // Clicks into the tag's text, installing its text edit.
    void Enter() {
        Click(20, 40);
        ASSERT_EQ(p.RootExt()->installedTextObj, tag.ddo);
    }
    void Type(const std::string &chars) {
        for (char c : chars) Key(vkAscii, uint8(c));
    }

    TypedPanel::Control tag;
    int32 label = 0;

private:
    bool tagsUp_ = false;
    WTrackEventSource savedSource_ = nullptr;
};

// Typed text completes to the first item with the longest common prefix,
// the completed tail selected, so the next character replaces it.
TEST_F(SelLabelTest, TypedTextCompletesFromTheList) {
    ASSERT_NO_FATAL_FAILURE(Enter());
    struct Step {
        const char *typed;
        std::string text, selected;
        bool completionShown;
    } steps[] = {
        {"a", "Alpha", "lpha", true},
        {"l", "Alpha", "pha", true},
        {"p", "Alpha", "ha", true},
        {"i", "alpine", "ne", true},
        {"n", "alpine", "e", true},
        {"e", "alpine", "", false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed);
        Type(s.typed);
        EXPECT_EQ(Text(), s.text);
        EXPECT_EQ(Selected(), s.selected);
        EXPECT_EQ((Owner() & kSLabOwnerCompletionShown) != 0, s.completionShown);
    }
}

// A character no item continues: without flag 0x10 a beep and the text as
// before the key; with it the character stays. Case sensitivity (0x08)
// makes "a" pass over Alpha.
TEST_F(SelLabelTest, UnknownTextIsRefusedUnlessUndefinedTagsAreAllowed) {
    struct Case {
        const char *what;
        uint32 flags;
        const char *typed;
        std::string text, selected;
    } cases[] = {
        {"no item starts so", kSLabOwnerTypeAhead, "x", "", ""},
        {"no item goes on so", kSLabOwnerTypeAhead, "alx", "Alpha", "pha"},
        {"allowed", kSLabOwnerTypeAhead | kSLabOwnerAllowUndefined, "x", "x", ""},
        {"allowed after a match", kSLabOwnerTypeAhead | kSLabOwnerAllowUndefined, "alx", "Alx", ""},
        {"case-sensitive", kSLabOwnerTypeAhead | kSLabOwnerCaseSensitive, "a", "alpine", "lpine"},
        {"case-sensitive upper", kSLabOwnerTypeAhead | kSLabOwnerCaseSensitive, "A", "Alpha", "lpha"},
        {"type-ahead off", 0, "x", "x", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EmptyText(p.heap);
        ASSERT_EQ(TReplaceText(t->Record(label), "", 0), mgNoErr);
        SetOwner(c.flags);
        ASSERT_NO_FATAL_FAILURE(Enter());
        TSelectText(t->Record(label), 0, kSelAll);
        Type(c.typed);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(Selected(), c.selected);
    }
}

// Backspace while a completion shows takes the completion and one typed
// character back; Escape reverts the label to the tag's value.
TEST_F(SelLabelTest, BackspaceAndEscape) {
    TypedPanel::SetString(t->Operand(tag), "beta");
    ASSERT_NO_FATAL_FAILURE(Enter());
    Type("alp");
    ASSERT_EQ(Text(), "Alpha");
    Key(vkAscii, 8);
    EXPECT_EQ(Text(), "Alpha");
    EXPECT_EQ(Selected(), "pha") << "matched on one character less";
    EXPECT_NE(Owner() & kSLabOwnerCompletionShown, 0u);
    Type("pi");
    ASSERT_EQ(Text(), "alpine");
    Key(vkAscii, 27);
    EXPECT_EQ(Text(), "beta");
    EXPECT_EQ(ObjAt(p.heap, label)->flags & kSelLabelEdited, 0u);
}

// Up and Down in the label open the item menu at the item that best matches
// the text; in the open menu the arrows show each item in the label at
// once, selected whole. Escape brings the tag's value back, Enter makes
// the shown text the value, Tab leaves the key to the panel and keeps the
// edit with the text committed, typed keys go to the label (which
// completes them) and move the menu to the matching item; the loop's end
// without a choice commits what the label shows.
TEST_F(SelLabelTest, TheOpenMenuSharesTheKeyboardWithTheLabel) {
    struct Case {
        const char *what;
        const char *typed;
        int16 opener;
        std::vector<WEvent> script;
        std::vector<std::string> shown;  // before each scripted event
        std::string text, value;
        bool editKept;
    } cases[] = {
        {"Escape after Down", "alpi", vkDown, {KeyEvent(vkDown), KeyEvent(vkAscii, 27)},
         {"alpi", "beta"}, "Alpha", "Alpha", false},
        {"Enter after Down", "alpi", vkDown, {KeyEvent(vkDown), KeyEvent(vkEnter)},
         {"alpi", "beta"}, "beta", "beta", false},
        {"Up from the start, then Down", "", vkUp, {KeyEvent(vkDown), KeyEvent(vkUp), KeyEvent(vkEnter)},
         {"", "alpine", "Alpha"}, "Alpha", "Alpha", false},
        {"Tab", "be", vkDown, {KeyEvent(vkUp), KeyEvent(vkAscii, '\t')},
         {"be", "alpine"}, "alpine", "alpine", true},
        {"a typed key", "", vkDown, {KeyEvent(vkAscii, 'b'), KeyEvent(vkEnter)},
         {"", "beta"}, "beta", "beta", false},
        {"the end of tracking", "alpi", vkDown, {KeyEvent(vkDown)}, {"alpi"}, "beta", "beta", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EmptyText(p.heap);
        TypedPanel::SetString(t->Operand(tag), "Alpha");
        ASSERT_NO_FATAL_FAILURE(Enter());
        ASSERT_EQ(TReplaceText(t->Record(label), c.typed, int32(strlen(c.typed))), mgNoErr);
        gScript = TrackScript{};
        gScript.events = c.script;
        gScript.text = [this] { return Text(); };
        Key(c.opener);
        EXPECT_EQ(gScript.next, c.script.size()) << "the menu did not take every event";
        EXPECT_EQ(gScript.shown, c.shown);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(TypedPanel::StringOf(t->Operand(tag)), c.value);
        EXPECT_EQ(p.RootExt()->installedTextObj != 0, c.editKept);
    }
}

// Label key handling reads the owner's data through the registered service
// (bit 0x2 leaves Up and Down to the owner).
TEST_F(SelLabelTest, KeyHandlingReadsTheOwnersData) {
    SetOwner(kSLabOwnerTypeAhead | 0x2);
    EXPECT_EQ(gTextEntryServices.selLabelOwnerFlags(p.heap, label), int32(kSLabOwnerTypeAhead | 0x2));
    SetOwner(0);
    EXPECT_EQ(gTextEntryServices.selLabelOwnerFlags(p.heap, label), 0);
}

// The tag's menu button pressed: the menu opens at the best item with the
// button shown pressed; the release of the opening click leaves the menu
// open; Down shows the next item, which the end of tracking commits.
TEST_F(SelLabelTest, TheMenuButtonOpensTheMenu) {
    TypedPanel::SetString(t->Operand(tag), "be");
    ASSERT_EQ(TReplaceText(t->Record(label), "alpi", 4), mgNoErr);
    gScript.events = {MouseUp(), KeyEvent(vkUp)};
    Click(20, 120);
    EXPECT_EQ(gScript.next, 2u) << "the menu did not take every event";
    EXPECT_EQ(gScript.shown, (std::vector<std::string>{"alpi", "alpi"}));
    EXPECT_EQ(Text(), "Alpha");
    EXPECT_EQ(TypedPanel::StringOf(t->Operand(tag)), "Alpha");
}

// The menu button's click and the pointer: pressed on the button, dragged
// onto an item and released there, the click chooses the item; released on
// the button it leaves the menu open, and a second click on the button
// closes it choosing nothing, even when the pointer passed over an item
// while that click lasted. The label and the value are "x", which no item
// matches (undefined text allowed): the menu opens at Alpha, the only row
// shown without a display, and the label's "x" is what the menu's end
// without a choice commits. A last idle event far away is read only while
// the menu is still open.
TEST_F(SelLabelTest, TheMenuButtonsClickChoosesOnlyByAReleaseOverAnItem) {
    constexpr int16 kV = 20, kH = 120;  // on the button
    const WEvent idle = Pointer(weMouseIdle, 900, 900, false);
    struct Case {
        const char *what;
        std::vector<WEvent> script;
        std::vector<int32> onItem;
        size_t read;
        std::string value;
    } cases[] = {
        {"dragged onto Alpha and released there",
         {Pointer(weMouseMove, 0, 0, true), Pointer(weMouseUp, 0, 0, false), idle},
         {1, 1},
         2,
         "Alpha"},
        {"released on the button", {Pointer(weMouseUp, kV, kH, false), idle}, {}, 2, "x"},
        {"a second click on the button, passing over Alpha",
         {Pointer(weMouseUp, kV, kH, false), Pointer(weMouseDown, kV, kH, true), Pointer(weMouseMove, 0, 0, true),
          Pointer(weMouseMove, kV, kH, true), Pointer(weMouseUp, kV, kH, false), idle},
         {0, 0, 1},
         5,
         "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EmptyText(p.heap);
        SetOwner(kSLabOwnerTypeAhead | kSLabOwnerAllowUndefined);
        TypedPanel::SetString(t->Operand(tag), "x");
        ASSERT_EQ(TReplaceText(t->Record(label), "x", 1), mgNoErr);
        gScript = TrackScript{};
        gScript.events = c.script;
        gScript.onItem = c.onItem;
        gScript.text = [this] { return Text(); };
        Click(kV, kH);
        EXPECT_EQ(gScript.next, c.read);
        EXPECT_EQ(Text(), c.value);
        EXPECT_EQ(TypedPanel::StringOf(t->Operand(tag)), c.value);
        EXPECT_EQ(gWM.openMenu, 0) << "the menu stayed open";
    }
}

// An owner without items: no menu, and the pop-up button greys out through
// the drawing's item count.
TEST_F(SelLabelTest, AnOwnerWithoutItems) {
    ASSERT_EQ(Install({}), mgNoErr);
    EXPECT_EQ(SLabOwnerGetNumItems(p.heap, tag.ddo, 0), 0);
    EXPECT_EQ(gCtlDrawHooks.sLabOwnerNumItems(p.heap, label), 0);
    ActionRec rec;
    rec.event.what = weKey;
    rec.event.vkey = WEventVKeyWord(vkUp);
    gScript.events = {KeyEvent(vkEnter)};
    SelLabelODoitMethod(p.heap, label, nullptr, kActText, &rec);
    EXPECT_EQ(gScript.next, 0u) << "a menu was tracked";
    ASSERT_EQ(Install({{"one"}, {"two"}}), mgNoErr);
    EXPECT_EQ(gCtlDrawHooks.sLabOwnerNumItems(p.heap, label), 2);
    ObjAt<TagRec>(p.heap, tag.ddo)->owner.itemProc = 0;
    EXPECT_EQ(gCtlDrawHooks.sLabOwnerNumItems(p.heap, label), 0) << "no callback, no items";
}

// The item menu lists every item as it is, under a menu id of its own.
TEST_F(SelLabelTest, TheMenuListsEveryItem) {
    int32 id = 0;
    MenuHandle menu = BuildSelLabelMenu(p.heap, tag.ddo, &id);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MGetMenuID(menu), id);
    std::vector<std::string> items;
    for (int32 i = 1; i <= MCountItems(menu); i++) {
        uint8 name[256];
        MGetItemName(menu, i, name);
        items.emplace_back(reinterpret_cast<const char *>(name + 1), name[0]);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "alpine", "beta"}));
    MDispose(menu);
    ReleaseMenuID(id);
}

// The matching itself: first longest prefix, stopping at a full match.
TEST_F(SelLabelTest, MatchingFindsTheFirstLongestPrefix) {
    struct Case {
        const char *text;
        int32 length, index;
    } cases[] = {
        {"al", 2, 0}, {"alpi", 4, 1}, {"ALPINE", 6, 1}, {"b", 1, 2}, {"bx", 1, 2}, {"q", 0, -1}, {"", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int32 index = -2, length = -2;
        const uint8 *best = nullptr;
        EXPECT_EQ(GetMatchingString(p.heap, label, reinterpret_cast<const uint8 *>(c.text), int32(strlen(c.text)),
                                    &best, &length, &index),
                  c.length);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(best == nullptr, c.index < 0);
    }
    EXPECT_EQ(MatchPrefixLen(reinterpret_cast<const uint8 *>("Alpha"), 5, reinterpret_cast<const uint8 *>("alps"), 4,
                             true),
              0);
}

}  // namespace
