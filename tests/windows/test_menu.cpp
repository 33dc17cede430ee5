// The menu records and the message protocol, through a custom menu whose
// procedure records every message it is sent: the layout of the record, the
// words of each operation, item ranges and their reports, fonts and their
// references, and the manager's start-up. Runs on the fake font server.
#include "windows/menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "platform/mgconfig.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "windows/menu_internal.h"
#include "tests/platform/platformtest.h"
#include "tests/windows/fakefontmanager.h"
#include "tests/windows/fontfake.h"

QB_PLATFORM_TESTS(complete);

namespace {

// A scalable face whose height is exactly its pixel size (8 + 4 at 12
// pixels), so that the menu's 48-pixel limit can be met on the dot.
FakeFontSpec MenuFace() {
    FakeFontSpec spec;
    spec.name = "-test-menuface-medium-r-normal--0-0-0-0-p-0-iso8859-1";
    spec.ascent = 8;
    spec.descent = 4;
    spec.family = "Menuface";
    return spec;
}

// What the recording procedure was sent, oldest first.
std::vector<MenuMsg> gLog;

// A custom menu's procedure that records its messages and answers a few the
// way a list menu of rows 10 pixels high and 50 wide would.
int32 RecordingProc(MenuMsg *msg, MenuHandle menu) {
    gLog.push_back(*msg);
    MenuRec &r = **menu;
    switch (msg->w[0]) {
        case kMenuMsgEmpty:
            r.itemCount = 0;
            r.rect = Rect{0, 0, 0, 0};
            break;
        case kMenuMsgCalcSize:
            r.rect = Rect{0, 0, int16(r.itemCount * 10), 50};
            break;
        case kMenuMsgDisable: r.enabled = 0; break;
        case kMenuMsgEnable: r.enabled = 1; break;
        case kMenuMsgGetItem:
            if (msg->w[3]) PStrCpy(reinterpret_cast<PStr>(msg->w[3]), "Row"_ps);
            if (msg->w[5] || msg->w[4]) msg->w[4] = 7;
            if (msg->w[7]) reinterpret_cast<MenuItemInfo *>(msg->w[7])->command = int32(msg->w[2]) * 100;
            break;
        case kMenuMsgGetItemBounds: {
            const int16 top = int16(WEventPointV(msg->w[3]) + (msg->w[2] - 1) * 10);
            msg->w[3] = WEventPointWord(top, WEventPointH(msg->w[3]));
            msg->w[4] = WEventPointWord(int16(top + 10), WEventPointH(msg->w[4]));
            break;
        }
        default: break;
    }
    return 0;
}

// A message with the code and the given words set, the others 0.
MenuMsg Msg(int32 code, std::initializer_list<std::pair<int, intptr_t>> words = {}) {
    MenuMsg m = MMakeMsg(code);
    for (auto [i, v] : words) m.w[i] = v;
    return m;
}

void ExpectMsgs(const std::vector<MenuMsg> &want, const std::string &what) {
    ASSERT_EQ(gLog.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++)
        for (int w = 0; w < 10; w++)
            EXPECT_EQ(gLog[i].w[w], want[i].w[w]) << what << ": message " << i << " word " << w;
}

std::string Title(MenuHandle m) { return std::string(reinterpret_cast<const char *>((*m)->title + 1), (*m)->title[0]); }

class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start({MenuFace()}), mgNoErr);
        savedConfig_ = gMGConfigSettings;
        savedColors_ = gMGColorSettings;
        savedSizes_ = gMGSystemSizeSettings;
        InitMenuManager();
        gLog.clear();
    }
    void TearDown() override {
        for (MenuHandle m : made_) MDispose(m);
        gMGConfigSettings = savedConfig_;
        gMGColorSettings = savedColors_;
        gMGSystemSizeSettings = savedSizes_;
        fonts_.FinishFonts();
        EXPECT_EQ(fonts_.fake->liveFonts(), 0);
        fonts_.Stop();
    }
    // A recording custom menu of count items, freed at the end of the test.
    MenuHandle Custom(int32 count, ConstPStr title = "Edit"_ps) {
        MenuHandle m = nullptr;
        EXPECT_EQ(MCreateCustomMenu(&m, title, 130, RecordingProc, 0x5eed), mgNoErr);
        (*m)->itemCount = count;
        made_.push_back(m);
        gLog.clear();
        return m;
    }
    static int32 Refs(FontId f) {
        FontEntry *e = TFontEntry(f);
        return e ? e->refCount : -1;
    }
    static int32 Height(FontId f) {
        int16 a = 0, d = 0, l = 0;
        TGetFontSizes(f, &a, &d, &l);
        return a + d;
    }

    FakeFontManager fonts_;
    std::vector<MenuHandle> made_;
    MGConfigSettings savedConfig_;
    MGColorSettings savedColors_;
    MGSystemSizeSettings savedSizes_;
};

TEST_F(Menus, StartUpSetsHeightsColoursAndSizes) {
    EXPECT_EQ(gMenuFontHeight, Height(gMGConfigSettings.systemFont));
    EXPECT_EQ(gPalMenuFontHeight, Height(gBoldAppFont));
    EXPECT_GT(gMenuFontHeight, 0);
    EXPECT_EQ(MGetMenuHeight(), gMenuFontHeight + 1);

    const MGConfigSettings &c = gMGConfigSettings;
    EXPECT_EQ(c.menuForeground, 0x000000);
    EXPECT_EQ(c.menubarForeground, 0x000000);
    EXPECT_EQ(c.menuBackground, 0xFFFFFF);
    EXPECT_EQ(c.menubarBackground, 0xFFFFFF);
    EXPECT_EQ(c.scrollbarForeground, 0xB3B3B3);
    EXPECT_EQ(c.scrollbarBackground, 0xB3B3B3);
    EXPECT_EQ(gMenuColorsFGHint, gBlackHint);
    EXPECT_EQ(gMenuBarColorsFGHint, gBlackHint);
    EXPECT_EQ(gMenuColorsBGHint, gWhiteHint);
    EXPECT_EQ(gMenuBarColorsBGHint, gWhiteHint);

    const int32 colours[11] = {0x000000, 0xFFFFFF, 0xCCCCCC, 0x666666, 0,        0xCCCCCC,
                               0x000000, 0xFFFFFF, 0x0EF4BF, 0xFFFFFF, 0x000000};
    int32 got[11];
    static_assert(sizeof got == sizeof gMGColorSettings);
    memcpy(got, &gMGColorSettings, sizeof got);
    for (int i = 0; i < 11; i++) EXPECT_EQ(got[i], colours[i]) << "colour word " << i;
    EXPECT_EQ(gMGSystemSizeSettings.vScrollWidth, 16);
    EXPECT_EQ(gMGSystemSizeSettings.hScrollHeight, 16);
    EXPECT_EQ(gMGSystemSizeSettings.menuRowSpacing, 0);
}

// The title is held whole and the kind data starts at the first 4-byte
// boundary behind it, whatever the title's length.
TEST_F(Menus, TitleAndKindDataBoundary) {
    for (const char *text : {"", "F", "Fi", "Fil", "File"}) {
        uint8 title[256];
        title[0] = uint8(strlen(text));
        memcpy(title + 1, text, title[0]);
        MenuHandle m = Custom(0, title);
        const int32 titleEnd = kMenuTitleOffset + 1 + title[0];
        EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(m)), titleEnd) << text;
        EXPECT_EQ(Title(m), text);
        const int32 kind = MKindDataOffset(m);
        EXPECT_EQ(kind % 4, 0) << text;
        EXPECT_GE(kind, titleEnd) << text;
        EXPECT_LT(kind, titleEnd + 4) << text;
        EXPECT_EQ(MCustMenuBasePtr(m), MBasePtr(m) + kind);

        // A kind growing the handle writes behind the title without touching it.
        ASSERT_EQ(AZSetHandleSize(reinterpret_cast<UHandle>(m), kind + 8), mgNoErr);
        memset(MCustMenuBasePtr(m), 0xAB, 8);
        EXPECT_EQ(Title(m), text);
    }
}

TEST_F(Menus, CreationFillsTheHeaderAndDisposeReleasesTheFont) {
    const FontId sys = gMGConfigSettings.systemFont;
    const int32 before = Refs(sys);
    MenuHandle m = nullptr;
    ASSERT_EQ(MCreateBaseMenu(&m, 200, "View"_ps), mgNoErr);
    const MenuRec &r = **m;
    EXPECT_EQ(r.proc, nullptr);
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(MGetMenuID(m), 200);
    EXPECT_EQ(MCountItems(m), 0);
    EXPECT_EQ(r.font, sys);
    EXPECT_EQ(r.lineHeight, gMenuFontHeight);
    EXPECT_EQ(Refs(sys), before + 1);
    EXPECT_EQ(r.window, nullptr);
    MenuInfo info;
    MGetInfo(m, &info);
    EXPECT_EQ(info.menuID, 200);
    EXPECT_EQ(info.enabled, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(info.title + 1), info.title[0]), "View");
    // A base menu has no procedure: messages to it go nowhere.
    MEmptyMenu(m);
    MDispose(m);
    EXPECT_EQ(Refs(sys), before);
    MDispose(nullptr);
}

// Each operation's message: its code and words, and what it does around it.
TEST_F(Menus, OperationsSendTheirProtocolWords) {
    MenuHandle m = Custom(4);
    EXPECT_EQ((*m)->procData, 0x5eed);
    uint8 name[256] = {3, 'x', 'y', 'z'};
    char data[16];
    MenuItemInfo info;
    memset(&info, 0x55, sizeof info);
    Rect bounds{};
    struct Case {
        const char *what;
        std::function<void()> op;
        std::vector<MenuMsg> want;
    };
    const Case cases[] = {
        {"MCheckItem", [&] { MCheckItem(m, 2, 7); }, {Msg(kMenuMsgCheckItem, {{3, 2}, {5, 1}})}},
        {"MCheckItem off", [&] { MCheckItem(m, 2, 0); }, {Msg(kMenuMsgCheckItem, {{3, 2}})}},
        {"MCheckItem 0", [&] { MCheckItem(m, 0, 1); }, {}},
        {"MSetItemCommand", [&] { MSetItemCommand(m, 3, 99); }, {Msg(kMenuMsgSetItemCommand, {{3, 3}, {4, 99}})}},
        {"MSetItemCommand 0", [&] { MSetItemCommand(m, 0, 99); }, {}},
        {"MDeleteItem 0", [&] { MDeleteItem(m, 0); }, {}},
        {"MEmptyMenu", [&] { MEmptyMenu(m); }, {Msg(kMenuMsgEmpty)}},
        {"MGetItemName", [&] { MGetItemName(m, 2, name); },
         {Msg(kMenuMsgGetItem, {{2, 2}, {3, reinterpret_cast<intptr_t>(name)}})}},
        {"MGetItemData", [&] { EXPECT_EQ(MGetItemData(m, 3, data, 16), 7); },
         {Msg(kMenuMsgGetItem, {{2, 3}, {4, 16}, {5, reinterpret_cast<intptr_t>(data)}})}},
        {"MGetItemInfo", [&] { MGetItemInfo(m, 4, &info); },
         {Msg(kMenuMsgGetItem, {{2, 4}, {7, reinterpret_cast<intptr_t>(&info)}})}},
        {"MGetItemInfo null", [&] { MGetItemInfo(m, 4, nullptr); }, {}},
        {"MDisable", [&] { MDisable(m); }, {Msg(kMenuMsgDisable)}},
        // A stale size is computed before the item's bounds are asked for.
        {"MGetItemBounds", [&] { MInvalSize(m); MGetItemBounds(m, 3, &bounds); },
         {Msg(kMenuMsgCalcSize),
          Msg(kMenuMsgGetItemBounds, {{2, 3}, {3, WEventPointWord(0, 0)}, {4, WEventPointWord(40, 50)}})}},
    };
    for (const Case &c : cases) {
        (*m)->itemCount = 4;
        gLog.clear();
        c.op();
        ExpectMsgs(c.want, c.what);
    }
    EXPECT_EQ(name[0], 3);
    EXPECT_EQ(memcmp(name + 1, "Row", 3), 0);
    EXPECT_EQ(info.command, 400);
    EXPECT_EQ(info.enabled, 0);  // cleared before the procedure fills it
    EXPECT_EQ(bounds.top, 20);
    EXPECT_EQ(bounds.bottom, 30);
    EXPECT_EQ(bounds.right, 50);

    // Item 0 empties the name and asks nothing.
    gLog.clear();
    MGetItemName(m, 0, name);
    EXPECT_EQ(name[0], 0);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Menus, DeleteItemMakesTheSizeStaleAndChecksItsRange) {
    MenuHandle m = Custom(3);
    MCalcSize(m);
    ASSERT_FALSE(DEmptyRect(&(*m)->rect));
    gLog.clear();
    MDeleteItem(m, 3);
    ExpectMsgs({Msg(kMenuMsgDeleteItem, {{3, 3}})}, "delete");
    EXPECT_TRUE(DEmptyRect(&(*m)->rect));

    gLog.clear();
    for (int32 item : {4, -1}) {
        const std::string report = AssertionsOf([&] { MDeleteItem(m, item); });
        EXPECT_NE(report.find("\"menu\" line"), std::string::npos) << item;
    }
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Menus, SizeAppliesFixedDimensionsAndTheScrollStrip) {
    MenuHandle m = Custom(3);
    MCalcSize(m);
    Rect want{0, 0, 30, 50};
    EXPECT_TRUE(DEqualRect(&(*m)->rect, &want));
    MSetDimension(m, 80, 0);
    MCalcSize(m);
    want = Rect{0, 0, 30, 80};
    EXPECT_TRUE(DEqualRect(&(*m)->rect, &want));
    MSetDimension(m, 0, 25);
    MCalcSize(m);
    want = Rect{0, 0, 25, 50};
    EXPECT_TRUE(DEqualRect(&(*m)->rect, &want));

    // The scroll-bar strip: the right-hand 16 pixels, only with the flag.
    Rect strip;
    MGetScrollRect(m, &strip);
    EXPECT_TRUE(DEmptyRect(&strip));
    MSetHasScrollBar(m, 1);
    MGetScrollRect(m, &strip);
    want = Rect{0, 35, 25, 50};
    EXPECT_TRUE(DEqualRect(&strip, &want)) << strip.top << "," << strip.left << "," << strip.bottom << ","
                                           << strip.right;
}

// -1 is the last item; 0 does nothing; anything else outside 1..count is
// reported with the routine's text and nothing is sent.
TEST_F(Menus, EnableAndDisableItemRanges) {
    struct Case {
        int32 count, item;
        int32 sent;          // the item sent, 0 for nothing
        const char *report;  // the text reported, or null
    };
    const Case cases[] = {
        {5, -1, 5, nullptr},
        {5, 1, 1, nullptr},
        {5, 0, 0, nullptr},
        {0, -1, 0, nullptr},
        {5, 6, 0, ": 6 out of range [1..5]"},
        {5, -2, 0, ": -2 out of range [1..5]"},
        {0, 1, 0, ": 1 out of range [1..0]"},
    };
    MenuHandle m = Custom(0);
    for (bool enable : {true, false}) {
        const char *routine = enable ? "MEnableItem" : "MDisableItem";
        const int32 code = enable ? kMenuMsgEnableItem : kMenuMsgDisableItem;
        for (const Case &c : cases) {
            const std::string what = std::string(routine) + " " + std::to_string(c.item) + " of " +
                                     std::to_string(c.count);
            (*m)->itemCount = c.count;
            gLog.clear();
            const std::string report = AssertionsOf([&] {
                if (enable) MEnableItem(m, c.item);
                else MDisableItem(m, c.item);
            });
            if (c.sent) ExpectMsgs({Msg(code, {{3, c.sent}})}, what);
            else EXPECT_TRUE(gLog.empty()) << what;
            if (c.report) EXPECT_NE(report.find(std::string(routine) + c.report), std::string::npos) << what << report;
            else EXPECT_EQ(report, "") << what;
        }
    }
}

TEST_F(Menus, DisableReturnsThePreviousState) {
    MenuHandle m = Custom(2);
    EXPECT_EQ(MDisable(m), 1);
    EXPECT_EQ(MDisable(m), 0);
    ExpectMsgs({Msg(kMenuMsgDisable), Msg(kMenuMsgDisable)}, "twice");
}

// A font taller than 48 pixels is replaced by the same face at size 48;
// the menu holds one reference to whichever it uses. Sizes are points at
// the fake screen's 75 dpi: 58 points are 60 pixels, 46 points 48.
TEST_F(Menus, SetFontLimitsTheHeight) {
    const FontId f60 = TNewFont("*-menuface"_ps, 58, 0, 0);
    ASSERT_EQ(Height(f60), 60);
    const FontId sys = gMGConfigSettings.systemFont;
    MenuHandle m = Custom(1);
    const int32 sysRefs = Refs(sys);

    MSetFont(m, f60);
    EXPECT_EQ(Refs(sys), sysRefs - 1);
    const FontId used = (*m)->font;
    EXPECT_NE(used, f60);
    int16 size = 0;
    uint8 name[256];
    TGetFontInfo(used, name, &size, nullptr, nullptr);
    EXPECT_EQ(size, 48);
    EXPECT_EQ(TFontCompare(used, f60, kFontCmpName), 0);
    EXPECT_EQ(Refs(used), 1);
    EXPECT_EQ((*m)->lineHeight, Height(used));
    TDisposeFont(f60);

    // Giving the menu the font it holds the only reference to keeps it.
    MSetFont(m, used);
    EXPECT_EQ((*m)->font, used);
    EXPECT_TRUE(TFontValid(used));
    EXPECT_EQ(Refs(used), 1);
    EXPECT_EQ((*m)->lineHeight, Height(used));

    // A font of 48 pixels is used as it is.
    const FontId f48 = TNewFont("*-menuface"_ps, 46, 0, 0);
    ASSERT_EQ(Height(f48), 48);
    const int32 refs48 = Refs(f48);
    MSetFont(m, f48);
    EXPECT_EQ((*m)->font, f48);
    EXPECT_EQ((*m)->lineHeight, 48);
    EXPECT_EQ(Refs(f48), refs48 + 1);
    EXPECT_FALSE(TFontValid(used) && Refs(used) > 0);
    TDisposeFont(f48);
}

// The copy holds its own font reference and its own items; disposing both
// gives every reference back.
TEST_F(Menus, CopyKeepsTheFontTableConsistent) {
    const FontId face = TNewFont("*-menuface"_ps, 30, 0, 0);
    MenuHandle m = Custom(2, "AB"_ps);
    MSetFont(m, face);
    ASSERT_EQ(AZSetHandleSize(reinterpret_cast<UHandle>(m), MKindDataOffset(m) + 4), mgNoErr);
    memcpy(MCustMenuBasePtr(m), "item", 4);
    ASSERT_EQ(Refs(face), 2);  // ours and the menu's
    // The original is open, with a submenu and a highlight.
    (*m)->window = WindHandle(intptr_t(0x1000));
    (*m)->openSubMenu = m;
    (*m)->currentItem = 2;

    MenuHandle copy = m;
    ASSERT_EQ(MCopyMenu(&copy, 131), mgNoErr);
    ASSERT_NE(copy, m);
    made_.push_back(copy);
    EXPECT_EQ(MGetMenuID(copy), 131);
    EXPECT_EQ(MGetMenuID(m), 130);
    EXPECT_EQ((*copy)->font, face);
    EXPECT_EQ(Refs(face), 3);
    EXPECT_EQ(memcmp(MCustMenuBasePtr(copy), "item", 4), 0);
    EXPECT_EQ(Title(copy), "AB");
    EXPECT_EQ(MCountItems(copy), 2);
    // The copy is closed.
    EXPECT_EQ((*copy)->window, nullptr);
    EXPECT_EQ((*copy)->openSubMenu, nullptr);
    EXPECT_EQ((*copy)->currentItem, 0);
    (*m)->window = nullptr;
    (*m)->openSubMenu = nullptr;

    made_.clear();
    MDispose(m);
    EXPECT_EQ(Refs(face), 2);
    MDispose(copy);
    EXPECT_EQ(Refs(face), 1);
    TDisposeFont(face);
}

TEST_F(Menus, UserWordsAndAllDisabled) {
    MenuHandle m = Custom(0);
    const intptr_t a = 1, c = -3, d = intptr_t(&gLog);
    MSetUserInfo(m, &a, nullptr, &c, &d);
    intptr_t got[4] = {9, 9, 9, 9};
    MGetUserInfo(m, &got[0], &got[1], &got[2], nullptr);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], -3);
    EXPECT_EQ(got[3], 9);
    EXPECT_EQ((*m)->userWords[3], d);

    EXPECT_EQ(MAllDisabled(), 0);
    MSetAllDisabled(1);
    EXPECT_EQ(MAllDisabled(), 1);
    MSetAllDisabled(0);
}

}  // namespace

namespace {

// A procedure's answer runs with the message's window lent to the menu
// record: the menu's own comes back afterwards, and a procedure that closed
// the menu's own window leaves the record without one.
TEST_F(Menus, AMessagesWindowIsLentForTheAnswer) {
    MenuHandle m = Custom(3);
    WindRec ownRec{}, otherRec{};
    WindRec *ownPtr = &ownRec, *otherPtr = &otherRec;
    const WindHandle own = &ownPtr, other = &otherPtr;
    struct Case {
        const char *what;
        WindHandle before, sent;
        bool closes;
        WindHandle during, after;
    } cases[] = {
        {"no window in the message", own, nullptr, false, own, own},
        {"another window lent", own, other, false, other, own},
        {"a window lent to a menu without one", nullptr, other, false, other, nullptr},
        {"its own window closed", own, own, true, own, nullptr},
        {"its own window closed, named by no message", own, nullptr, true, own, nullptr},
        {"a lent window closed", own, other, true, other, own},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        (*m)->window = c.before;
        MenuMsg msg = Msg(kMenuMsgDraw, {{1, intptr_t(c.sent)}});
        {
            const MMsgWindowScope lent(m, &msg);
            EXPECT_EQ((*m)->window, c.during);
            if (c.closes) (*m)->window = nullptr;
        }
        EXPECT_EQ((*m)->window, c.after);
    }
    (*m)->window = nullptr;
}

}  // namespace
