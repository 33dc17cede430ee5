// Selection labels: a Tag control whose text part completes typed text
// from the tag list (Alpha, alpine, beta), operated through the panel's
// mouse and key entries with the controls' and the graphs layer's
// registrations; its item menu built from the list and answered at the
// object menus' tracking door; the matching and the owner's item count.
#include <gtest/gtest.h>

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

QB_PLATFORM_TESTS(complete);

namespace {

using operated::OperatedPanelTest;

// The menu the label popped up, as the tracking door saw it, and the item
// the user picks (0: none).
struct MenuSeen {
    int32 calls = 0;
    std::vector<std::string> items;
    int32 initial = -1;
    int32 answer = 0;
};
MenuSeen gMenu;

int32 ScriptedTrack(MenuHandle menu, const Rect *, int32 *menuID, int32 *item, int32 initial) {
    gMenu.calls++;
    gMenu.items.clear();
    for (int32 i = 1; i <= MCountItems(menu); i++) {
        uint8 name[256];
        MGetItemName(menu, i, name);
        gMenu.items.emplace_back(reinterpret_cast<const char *>(name + 1), name[0]);
    }
    gMenu.initial = initial;
    *menuID = gMenu.answer ? MGetMenuID(menu) : 0;
    *item = gMenu.answer;
    return gMenu.answer ? 1 : 0;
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
        gMenu = MenuSeen{};
        ObjMenuHooks hooks{};
        hooks.trackPopUp = ScriptedTrack;
        menus_.emplace(ObjMenuSetHooks, ObjMenuRestoreHooks, hooks);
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
        menus_.reset();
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
    std::optional<ScopedHooks<ObjMenuHooks>> menus_;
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

// Up and Down open the item menu at the item that best matches the text; a
// chosen item becomes the text, no choice leaves it; the menu lists every
// item as it is.
TEST_F(SelLabelTest, UpAndDownOpenTheMenu) {
    struct Case {
        const char *what;
        const char *text;
        int16 key;
        int32 answer;
        int32 initial;  // the menu's initial item (1-based)
        std::string after;
    } cases[] = {
        {"Down at alpine, beta chosen", "alpi", vkDown, 3, 2, "beta"},
        {"Up at the start, Alpha chosen", "", vkUp, 1, 1, "Alpha"},
        {"Down at beta, nothing chosen", "be", vkDown, 0, 3, "be"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(TReplaceText(t->Record(label), c.text, int32(strlen(c.text))), mgNoErr);
        gMenu = MenuSeen{};
        gMenu.answer = c.answer;
        ActionRec rec;
        rec.event.what = weKey;
        rec.event.vkey = WEventVKeyWord(c.key);
        const int32 reply = SelLabelODoitMethod(p.heap, label, nullptr, kActText, &rec);
        EXPECT_EQ(gMenu.calls, 1);
        EXPECT_EQ(gMenu.items, (std::vector<std::string>{"Alpha", "alpine", "beta"}));
        EXPECT_EQ(gMenu.initial, c.initial);
        EXPECT_EQ(Text(), c.after);
        EXPECT_NE(reply & kReplyTextChanged, 0) << "the text is committed to the value";
    }
    // Without the label's flag the arrows do not open it.
    p.SetFlags(label, 0);
    gMenu = MenuSeen{};
    ActionRec rec;
    rec.event.what = weKey;
    rec.event.vkey = WEventVKeyWord(vkDown);
    SelLabelODoitMethod(p.heap, label, nullptr, kActText, &rec);
    EXPECT_EQ(gMenu.calls, 0);
}

// Label key handling reads the owner's data through the registered service
// (bit 0x2 leaves Up and Down to the owner).
TEST_F(SelLabelTest, KeyHandlingReadsTheOwnersData) {
    SetOwner(kSLabOwnerTypeAhead | 0x2);
    EXPECT_EQ(gTextEntryServices.selLabelOwnerFlags(p.heap, label), int32(kSLabOwnerTypeAhead | 0x2));
    SetOwner(0);
    EXPECT_EQ(gTextEntryServices.selLabelOwnerFlags(p.heap, label), 0);
}

// The tag's menu button pressed: the menu at the best item, the text
// selected first; the chosen item becomes the text.
TEST_F(SelLabelTest, TheMenuButtonOpensTheMenu) {
    ASSERT_EQ(TReplaceText(t->Record(label), "be", 2), mgNoErr);
    gMenu.answer = 2;
    Click(20, 120);
    EXPECT_EQ(gMenu.calls, 1);
    EXPECT_EQ(gMenu.initial, 3);
    EXPECT_EQ(Text(), "alpine");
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
    SelLabelODoitMethod(p.heap, label, nullptr, kActText, &rec);
    EXPECT_EQ(gMenu.calls, 0);
    ASSERT_EQ(Install({{"one"}, {"two"}}), mgNoErr);
    EXPECT_EQ(gCtlDrawHooks.sLabOwnerNumItems(p.heap, label), 2);
    ObjAt<TagRec>(p.heap, tag.ddo)->owner.itemProc = 0;
    EXPECT_EQ(gCtlDrawHooks.sLabOwnerNumItems(p.heap, label), 0) << "no callback, no items";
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
