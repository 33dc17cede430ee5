// Tests of numerics and strings operated: the keys and formats a numeric
// takes, the hot-key slots, the radix menu's marks, the re-fit of labels,
// the string text stored into the string's value (decoded, and kept when it
// cannot grow), typed numbers taken into a numeric's value, a held arrow
// drawn pressed, and the engine's panel steps through the services the
// program registers: a text entry ended before Run, the controls' values
// copied on resume, a numeric's highlight rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/ctldraw.h"
#include "controls/ctlservices.h"
#include "controls/displayval.h"
#include "controls/numeric.h"
#include "controls/operate.h"
#include "controls/paneldraw.h"
#include "exec/callchain.h"
#include "exec/dataspace.h"
#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/runcontrol.h"
#include "exec/transfer.h"
#include "graphics/recorddraw.h"
#include "graphics/xdoor.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/datarecipe.h"
#include "objects/dispatch.h"
#include "objects/objservices.h"
#include "objects/parts.h"
#include "objects/transact.h"
#include "controls/ctlvalues.h"
#include "objects/textentry.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "types/dataspace.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/wtrack.h"
#include "windows/windupdate.h"
#include "platform/qbtime.h"
#include "tests/controls/steppedtrack.h"
#include "tests/controls/typedpanel.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// An action record holding a key event.
ActionRec KeyRec(int32 vkey, int32 ch = 0, uint32 mods = 0, int32 what = weKey) {
    ActionRec rec;
    rec.event.what = what;
    rec.event.ch = ch;
    rec.event.modifiers = mods;
    rec.event.vkey = WEventVKeyWord(int16(vkey));
    return rec;
}

// ---- Filters ----

class NumKeyFilterTest : public texttest::TextTest {};

TEST_F(NumKeyFilterTest, KeysByFormatAndRepresentation) {
    const char dp = gDecimalPt;
    struct Case {
        const char *what;
        int32 type, fmt, vkey, ch;
        uint32 mods;
        int32 accepted;
    } cases[] = {
        {"hex F", numInt32, kNumFmtHex, vkAscii, 'F', 0, 1},
        {"hex minus", numInt32, kNumFmtHex, vkAscii, '-', 0, 1},
        {"hex point", numInt32, kNumFmtHex, vkAscii, dp, 0, 0},
        {"hex Z", numInt32, kNumFmtHex, vkAscii, 'Z', 0, 0},
        {"octal 8", numInt32, kNumFmtOctal, vkAscii, '8', 0, 0},
        {"binary 1", numUInt8, kNumFmtBinary, vkAscii, '1', 0, 1},
        {"binary 2", numUInt8, kNumFmtBinary, vkAscii, '2', 0, 0},
        {"unsigned minus", numUInt16, kNumFmtDecimal2, vkAscii, '-', 0, 0},
        {"unsigned E", numUInt16, kNumFmtDecimal2, vkAscii, 'E', 0, 1},
        {"signed minus", numInt16, kNumFmtDecimal, vkAscii, '-', 0, 1},
        {"signed point", numInt16, kNumFmtDecimal, vkAscii, dp, 0, 1},
        {"integer i", numInt16, kNumFmtDecimal, vkAscii, 'i', 0, 0},
        {"float inf", numFloat64, kNumFmtNone, vkAscii, 'n', 0, 1},
        {"float r", numFloat64, kNumFmtNone, vkAscii, 'r', 0, 0},
        {"complex r", numComplex128, kNumFmtNone, vkAscii, 'r', 0, 1},
        {"unit float (0x1a)", 0x1a, kNumFmtNone, vkAscii, 'A', 0, 1},
        {"no number type", 0x50, kNumFmtNone, vkAscii, '-', 0, 1},
        {"relative time colon", numFloat64, 210, vkAscii, ':', 0, 1},
        {"relative time letter x", numFloat64, 210, vkAscii, 'x', 0, 0},
        {"absolute time anything", numFloat64, 600, vkAscii, 'x', 0, 1},
        {"backspace", numInt32, kNumFmtHex, vkAscii, 8, 0, 1},
        {"delete char", numInt32, kNumFmtDecimal, vkAscii, 127, 0, 1},
        {"line feed is Enter", numInt32, kNumFmtDecimal, vkAscii, '\n', 0, 1},
        {"shifted Enter is a line feed", numInt32, kNumFmtDecimal, vkEnter, 0, kWModShift, 0},
        {"arrow", numInt32, kNumFmtDecimal, vkLeft, 0, 0, 1},
        {"Finish", numInt32, kNumFmtDecimal, kVKeyFinish, 0, 0, 1},
        {"Restore", numInt32, kNumFmtDecimal, kVKeyRestore, 0, 0, 1},
        {"F1", numInt32, kNumFmtDecimal, vkF1, 0, 0, 0},
        {"Insert", numInt32, kNumFmtDecimal, vkInsert, 0, 0, 0},
        {"Page Up", numInt32, kNumFmtDecimal, vkPageUp, 0, 0, 0},
        {"two-byte character", numInt32, kNumFmtDecimal, vk2ByteChar, '1', 0, 0},
        {"Tab code", numInt32, kNumFmtDecimal, kVKeyTab, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ActionRec rec = KeyRec(c.vkey, c.ch, c.mods);
        EXPECT_EQ(FilterNumEditText(&rec, c.type, c.fmt), c.accepted);
    }
    // Only key and key-repeat events are filtered.
    ActionRec repeat = KeyRec(vkAscii, '5', 0, weKeyRepeat);
    EXPECT_EQ(FilterNumEditText(&repeat, numInt32, kNumFmtDecimal), 1);
    ActionRec click = KeyRec(vkAscii, '5', 0, weMouseDown);
    EXPECT_EQ(FilterNumEditText(&click, numInt32, kNumFmtDecimal), 0);
}

TEST_F(NumKeyFilterTest, PasteTakesOnlyTextsWhoseEveryCharacterFits) {
    struct Case {
        std::string text;
        int32 type, fmt, accepted;
    } cases[] = {
        {"12 34", numInt32, kNumFmtDecimal, 1},
        {"12a", numInt32, kNumFmtDecimal, 0},
        {"-1", numUInt32, kNumFmtDecimal2, 0},
        {"ff", numUInt32, kNumFmtHex, 1},
        {"", numInt32, kNumFmtDecimal, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ActionRec rec = KeyRec(vkPaste);
        rec.text = Make(c.text, 0);
        EXPECT_EQ(FilterNumEditText(&rec, c.type, c.fmt), c.accepted);
    }
}

TEST(NumFormatFilter, RadixFormatsOnlyForIntegers) {
    struct Case {
        int32 type, fmt, accepted;
    } cases[] = {
        {numInt32, kNumFmtHex, 1},      {numUInt8, kNumFmtBinary, 1}, {0x15, kNumFmtOctal, 1},  // an enumeration
        {numFloat64, kNumFmtHex, 0},    {numComplex64, 64, 0},        {0x1a, kNumFmtDecimal, 0},
        {0x50, kNumFmtHex, 0},          {numFloat64, kNumFmtNone, 1}, {numFloat64, 63, 1},
        {numFloat64, 69, 1},            {0, 200, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " fmt " << c.fmt);
        EXPECT_EQ(FilterFmt(c.type, c.fmt), c.accepted);
    }
}

TEST(NumFormatFilter, FillStyleOfAFillPart) {
    EXPECT_EQ(WhichFillItem(0), 1);
    EXPECT_EQ(WhichFillItem(kFillStyle2), 2);
    EXPECT_EQ(WhichFillItem(kFillStyle3 | 0x1), 3);
    EXPECT_EQ(WhichFillItem(kFillStyle4), 4);
    EXPECT_EQ(WhichFillItem(kFPObjHidden | kFillStyle3), 5);
}

// ---- Hot keys ----

TEST(HotKeys, SlotOfEachKey) {
    struct Case {
        const char *what;
        int32 vkey, ch;
        uint32 mods;
        bool boolEdit;
        int32 slot;
    } cases[] = {
        {"Return", vkEnter, 0, 0, false, kHotKeyReturn},
        {"program Enter", vkEnter, 0, kWModMadeEnter, false, -1},
        {"typed line feed", vkAscii, '\n', 0, false, kHotKeyReturn},
        {"typed carriage return", vkAscii, '\r', 0, false, kHotKeyReturn},
        {"Return while a Boolean edits", vkEnter, 0, 0, true, -1},
        {"Escape", vkAscii, 27, 0, false, kHotKeyEscape},
        {"letter", vkAscii, 'a', 0, false, -1},
        {"Home", vkHome, 0, 0, false, 2},
        {"End", vkEnd, 0, 0, false, 3},
        {"Page Up", vkPageUp, 0, 0, false, 4},
        {"Page Down", vkPageDown, 0, 0, false, 5},
        {"Clear", vkClear, 0, 0, false, 6},
        {"F1", vkF1, 0, 0, false, 7},
        {"F12", vkF12, 0, 0, false, 18},
        {"Shift-F1", vkF1, 0, kWModShift, false, 19},
        {"Shift-F12", vkF12, 0, kWModShift, false, 30},
        {"Mk-F1", vkF1, 0, kWModMk, false, 31},
        {"Mk-F12", vkF12, 0, kWModMk, false, 42},
        {"Mk-Shift-F12", vkF12, 0, kWModMk | kWModShift, false, 54},
        {"Help", vkHelp, 0, 0, false, -1},
        {"arrow", vkUp, 0, 0, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ActionRec rec = KeyRec(c.vkey, c.ch, c.mods);
        EXPECT_EQ(HotKeySlot(&rec, c.boolEdit), c.slot);
    }
    ActionRec click = KeyRec(vkF1, 0, 0, weMouseDown);
    EXPECT_EQ(HotKeySlot(&click, false), -1);
}

class HotKeyPanelTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p, app_);
        num = t->Numeric("i32", Rect{10, 10, 30, 110});
        boolean = t->Boolean(Rect{40, 10, 60, 60});
        // Slots 0 (Return) and 42 (Mk-F12) bound to the numeric; the list
        // covers only slots 0..42.
        std::vector<int32> slots(43, 0);
        slots[kHotKeyReturn] = num.ddo;
        slots[42] = num.ddo;
        int32 list = p.List({});
        for (int32 s : slots) ASSERT_EQ(ObjListInsert(p.heap, &list, s, 0x7FFFFFFF), mgNoErr);
        ObjAt<FrontPanelObj>(p.heap, p.root)->hotKeys = list;
    }
    void TearDown() override {
        t.reset();
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }
    UHandle VI() { return p.RootExt()->vi.get(); }
    PanelBuild p;
    std::unique_ptr<TypedPanel> t;
    TypedPanel::Control num, boolean;
};

TEST_F(HotKeyPanelTest, KeysOfAPanelInOperateModeOnly) {
    ActionRec ret = KeyRec(vkEnter), f12 = KeyRec(vkF12, 0, kWModMk), shiftF12 = KeyRec(vkF12, 0, kWModShift);
    ActionRec beyond = KeyRec(vkF12, 0, kWModMk | kWModShift);
    EXPECT_EQ(FilterHotKeys(p.heap, &ret), num.ddo);
    EXPECT_EQ(FilterHotKeys(p.heap, &f12), num.ddo);
    EXPECT_EQ(FilterHotKeys(p.heap, &shiftF12), 0);  // a free slot
    EXPECT_EQ(FilterHotKeys(p.heap, &beyond), 0);    // past the list's end
    // Return goes to a Boolean that holds the text edit instead.
    p.RootExt()->installedTextObj = boolean.ddo;
    EXPECT_EQ(FilterHotKeys(p.heap, &ret), 0);
    EXPECT_EQ(FilterHotKeys(p.heap, &f12), num.ddo);
    p.RootExt()->installedTextObj = 0;
    // Not in edit mode, not in the clipboard VI.
    VISetExecFlags(VI(), kVIExecEditMode);
    EXPECT_EQ(FilterHotKeys(p.heap, &ret), 0);
    VISetExecFlags(VI(), 0);
    VIRec(VI())->kind = kVIKindClipboard;
    EXPECT_EQ(FilterHotKeys(p.heap, &ret), 0);
    VIRec(VI())->kind = kVIKindStandard;
    EXPECT_EQ(FilterHotKeys(p.heap, &ret), num.ddo);
    // The keyboard asks through its service.
    EXPECT_EQ(gTextEntryServices.filterHotKeys(p.heap, &ret), num.ddo);
}

// ---- A panel of numerics and strings ----

RsrcFileRefnum gAppFile = kNoRsrcFile;

// The application resource file open as gAppFile for one scope.
class AppFileScope {
public:
    AppFileScope() {
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        EXPECT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
    }
    ~AppFileScope() {
        if (gAppFile != kNoRsrcFile) EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
        gAppFile = kNoRsrcFile;
    }
    AppFileScope(const AppFileScope &) = delete;
    AppFileScope &operator=(const AppFileScope &) = delete;
};

// The window is the port while the scope lasts.
class PortScope {
public:
    explicit PortScope(WindHandle window) { WSetup(window, &saved_); }
    ~PortScope() { WRestore(&saved_); }
    PortScope(const PortScope &) = delete;
    PortScope &operator=(const PortScope &) = delete;

private:
    WPortSave saved_{};
};

// The next allocation of the DS zone fails while the scope lasts.
class DSAllocFailure {
public:
    DSAllocFailure() { MMInjectAllocFailure(kMMZoneDS, 1); }
    ~DSAllocFailure() { MMInjectAllocFailure(kMMZoneDS, 0); }
    DSAllocFailure(const DSAllocFailure &) = delete;
    DSAllocFailure &operator=(const DSAllocFailure &) = delete;
};

class NumericPanelTest : public texttest::TextTest {
protected:
    void SetUp() override {
        texttest::TextTest::SetUp();
        CtlInstallServices();
        t = std::make_unique<TypedPanel>(p, app_);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
        // The fake font server's display is no X server: a closed panel's
        // window is made without an X window.
        savedDisplay_ = gDisplay;
        gDisplay = nullptr;
    }
    void TearDown() override {
        DisplayDisposeClosedWindow();
        gDisplay = savedDisplay_;
        t.reset();
        DPForgetRegisteredMethods();
        texttest::TextTest::TearDown();
    }
    void SetFormat(int32 numeric, int32 fmt) { ObjField<be16>(p.heap, numeric, kNumFmtCodeAt) = int16(fmt); }
    std::string StringValue(const TypedPanel::Control &c) {
        UHandle h = reinterpret_cast<HandleSlot *>(t->Operand(c))->get();
        if (!h) return "";
        int32 n;
        std::memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }

    PanelBuild p;
    std::unique_ptr<TypedPanel> t;

private:
    ScopedHooks<EngineHooks> engineGuard_{EngineSetHooks, EngineRestoreHooks, EngineHooks{}};
    Display *savedDisplay_ = nullptr;
};

TEST_F(NumericPanelTest, RadixMenuMarksTheFormatAndEnablesRadixesForIntegersOnly) {
    AppFileScope appFile;
    ASSERT_NE(gAppFile, kNoRsrcFile);
    MenuHandle menu = RadixMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(MCountItems(menu), 4);
    TypedPanel::Control i32 = t->Numeric("i32", Rect{10, 10, 30, 110});
    TypedPanel::Control dbl = t->Numeric("dbl", Rect{40, 10, 60, 110});
    auto marks = [&] {
        std::string s;
        for (int32 item = 1; item <= 4; item++) {
            MenuItemInfo info{};
            MGetItemInfo(menu, item, &info);
            s += info.marked ? (info.enabled ? 'X' : 'x') : (info.enabled ? '.' : '-');
        }
        return s;
    };
    struct Case {
        int32 numeric, fmt, checked;
        const char *marks;
    } cases[] = {
        {i32.ddo, kNumFmtDecimal, kRadixItemDecimal, "X..."},
        {i32.ddo, kNumFmtDecimal2, kRadixItemDecimal, "X..."},
        {i32.ddo, kNumFmtHex, kRadixItemHex, ".X.."},
        {i32.ddo, kNumFmtBinary, kRadixItemBinary, "...X"},
        {i32.ddo, 3, 0, "...."},
        {dbl.ddo, kNumFmtNone, kRadixItemDecimal, "X---"},
        {dbl.ddo, 3, 0, ".---"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.numeric << " fmt " << c.fmt);
        SetFormat(c.numeric, c.fmt);
        EXPECT_EQ(BuildRadixMenu(p.heap, c.numeric), c.checked);
        EXPECT_EQ(marks(), c.marks);
    }
}

TEST_F(NumericPanelTest, LabelUpdateReFitsOnlyLabelsThatFollowTheirText) {
    TypedPanel::Control num = t->Numeric("i32", Rect{10, 10, 30, 110});
    const int32 slide = p.New(kClassSlide);
    const Rect r{0, 0, 20, 60};
    const int32 numLabel = t->TextPart(num.ddo, kPartLabel, r);
    const int32 slideLabel = t->TextPart(slide, kPartLabel, r);
    struct Case {
        const char *what;
        int32 label;
        uint32 flags;
        int32 length, key;
        int32 reply;
    } cases[] = {
        {"width follows", numLabel, kLabelWidthFollowsText, 3, 0, kReplyBoundsChanged},
        {"height follows, plain numeric", numLabel, kLabelHeightFollowsText, 3, 0, 0},
        {"height follows, slide", slideLabel, kLabelHeightFollowsText, 3, 0, kReplyBoundsChanged},
        {"fixed", numLabel, 0, 3, 0, 0},
        {"left arrow never", numLabel, kLabelWidthFollowsText, -1, vkLeft, 0},
        {"copy never", numLabel, kLabelWidthFollowsText, -1, vkCopy, 0},
        {"typed key", numLabel, kLabelWidthFollowsText, -1, vkAscii, kReplyBoundsChanged},
        {"layout again", numLabel, kLabelWidthFollowsText, 0, 0, kReplyBoundsChanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        p.SetFlags(c.label, c.flags);
        ASSERT_EQ(TReplaceText(t->Record(c.label), "ab", 2), mgNoErr);
        TSelectText(t->Record(c.label), 1, 1);
        const char *text = c.length > 0 ? "xyz" : nullptr;
        EXPECT_EQ(LabelUpdate(p.heap, c.label, text, c.length, c.key, 'q', 0), c.reply);
        if (c.length > 0) {
            EXPECT_EQ(t->TextOf(c.label), "xyz");
        }
        if (c.key == vkLeft) {
            int32 s = -1, e = -1;
            TGetSelection(t->Record(c.label), &s, &e);
            EXPECT_EQ(s, 0);
            EXPECT_EQ(t->TextOf(c.label), "ab");
        }
        if (c.key == vkAscii) {
            EXPECT_EQ(t->TextOf(c.label), "aqb");
        }
    }
    // A label that shows backslash codes gets the codes of its text.
    p.SetFlags(numLabel, kLabelShowsCodes);
    EXPECT_EQ(LabelUpdate(p.heap, numLabel, "a\tb", 3, 0, 0, 0), 0);
    EXPECT_EQ(t->TextOf(numLabel), "a\\tb");
    // No temporary copy: nothing changes.
    {
        DSAllocFailure fail;
        EXPECT_EQ(LabelUpdate(p.heap, numLabel, "zz", 2, 0, 0, 0), kReplyMemFull);
    }
    EXPECT_EQ(t->TextOf(numLabel), "a\\tb");
}

TEST_F(NumericPanelTest, StringDataTakesTheTextDecodedAndKeepsTheOldStringWhenItCannotGrow) {
    TypedPanel::Control s = t->String(Rect{10, 10, 30, 110});
    const int32 text = FindPart(p.heap, s.ddo, kPartText, 0);
    TypedPanel::SetString(t->Operand(s), "old");
    TH edited = t->Record(text);
    DrawRecorder drawing;  // the closed panel draws in its never-shown window

    ASSERT_EQ(TReplaceText(edited, "plain", 5), mgNoErr);
    EXPECT_EQ(StdStringSetData(p.heap, s.ddo, text, edited, kReplyTextChanged | kReplyHandled),
              kReplyValueChanged | kReplyHandled);
    EXPECT_EQ(StringValue(s), "plain");

    // Backslash codes: a letter, a tab code and a letter are three characters.
    p.SetFlags(text, kLabelShowsCodes);
    ASSERT_EQ(TReplaceText(edited, "a\\tb", 4), mgNoErr);
    EXPECT_EQ(StdStringSetData(p.heap, s.ddo, text, edited, kReplyTextChanged), kReplyValueChanged);
    EXPECT_EQ(StringValue(s), "a\tb");
    p.SetFlags(text, 0);

    // The string cannot grow: it keeps its text and the reply says so.
    const std::string longer(4000, 'x');
    ASSERT_EQ(TReplaceText(edited, longer.data(), int32(longer.size())), mgNoErr);
    int32 reply = 0;
    {
        DSAllocFailure fail;
        reply = StdStringSetData(p.heap, s.ddo, text, edited, kReplyTextChanged);
    }
    EXPECT_TRUE(reply & kReplyMemFull);
    EXPECT_FALSE(reply & kReplyValueChanged);
    EXPECT_EQ(StringValue(s), "a\tb");

    // Without a text nothing changes.
    EXPECT_EQ(StdStringSetData(p.heap, s.ddo, text, nullptr, kReplyTextChanged), kReplyTextChanged);
}

// ---- Operated through the panel's mouse and key entries ----

// A numeric (i32, with its text part) and a string on a panel in operate
// mode, clicked and typed into through DoMouse and DoKey.
class NumericFlowTest : public NumericPanelTest {
protected:
    void SetUp() override {
        NumericPanelTest::SetUp();
        savedClock_ = SetMilliSecsSource(SteppedClock);
        WMainLoopHooks loop{};
        loop.background = ReleaseButton;
        savedLoop_ = WSetMainLoopHooks(loop);
        num = t->Numeric("i32", Rect{10, 10, 30, 110});
        str = t->String(Rect{40, 10, 60, 110});
        numText = FindPart(p.heap, num.ddo, kPartNumText, 0);
        strText = FindPart(p.heap, str.ddo, kPartText, 0);
        // Both texts are editable, with a blinking caret.
        TSetMode(t->Record(numText), kTextEditBlink, 0);
        TSetMode(t->Record(strText), kTextEditBlink, 0);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({num.dco, str.dco});
        VISetPanelHeap(p.RootExt()->vi.get(), reinterpret_cast<UHandle>(p.heap));
        SetFormat(num.ddo, kNumFmtDecimal);
        t->Set<int32>(num, 7);
        ASSERT_EQ(TReplaceText(t->Record(numText), "7", 1), mgNoErr);
        ClearTransfers();
    }
    void TearDown() override {
        if (p.RootExt()->installedTextObj) EmptyText(p.heap);
        VISetPanelHeap(p.RootExt()->vi.get(), nullptr);
        WRestoreMainLoopHooks(savedLoop_);
        SetMilliSecsSource(savedClock_);
        NumericPanelTest::TearDown();
    }
    void Click(int16 v, int16 h) {
        WEvent e{};
        e.what = weMouseDown;
        e.where = WEventPointWord(v, h);
        DoMouse(&e, p.heap);
    }
    int32 Key(int32 vkey, int32 ch = 0, uint32 mods = 0) {
        WEvent e{};
        e.what = weKey;
        e.vkey = WEventVKeyWord(int16(vkey));
        e.ch = ch;
        e.modifiers = mods;
        return DoKey(&e, p.heap);
    }
    void Type(const std::string &s) {
        for (char c : s) Key(vkAscii, uint8(c));
    }
    // The transfer flags of both controls start clear; a committed value
    // marks its control's record for the diagram (transfer flag 0x2).
    void ClearTransfers() {
        t->Transfer(num)->flags = 0;
        t->Transfer(str)->flags = 0;
    }
    bool Reported(const TypedPanel::Control &c) { return (t->Transfer(c)->flags & kDCOTransferOperandUnread) != 0; }
    int32 Value() {
        int32 v;
        std::memcpy(&v, t->Operand(num), 4);
        return v;
    }
    UHandle VI() { return p.RootExt()->vi.get(); }

    DrawRecorder drawing;
    TypedPanel::Control num, str;
    int32 numText = 0, strText = 0;

private:
    WMainLoopHooks savedLoop_{};
    MilliSecsSource savedClock_ = nullptr;
};

TEST_F(NumericFlowTest, TypedDigitsBecomeTheValueThroughTheText) {
    Click(20, 50);
    EXPECT_EQ(p.RootExt()->installedTextObj, num.ddo);
    struct Case {
        std::string typed;
        int32 value;
        std::string shown;
    } cases[] = {
        {"42", 42, "42"},
        {"4.6", 5, "5"},    // an integer's text read as a float64 and rounded
        {"--", 5, "5"},     // parses as nothing: the value stays and shows again
        {"x9", 9, "9"},     // a letter an integer does not take is refused
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ClearTransfers();
        Click(20, 50);
        ASSERT_EQ(p.RootExt()->installedTextObj, num.ddo);
        TSelectText(t->Record(numText), 0, kSelAll);
        Type(c.typed);
        EXPECT_EQ(Key(vkEnter), 1);
        EXPECT_EQ(p.RootExt()->installedTextObj, 0) << "Enter ends the entry outside dialogs";
        EXPECT_EQ(Value(), c.value);
        EXPECT_EQ(t->TextOf(numText), c.shown);
        EXPECT_TRUE(Reported(num)) << "a committed text reports a value change";
        EXPECT_FALSE(Reported(str));
    }
}

TEST_F(NumericFlowTest, ArrowKeysStepThroughTheIncrementServices) {
    struct Step {
        int32 calls = 0;
        int32 state = 0;
    };
    static Step step;
    step = Step{};
    NumericServices hooks{};
    hooks.incDecUpdateSNum = [](ObjHeap, int32, ActionRec *rec, const void *, int32) {
        step.calls++;
        step.state = rec->inc.state;
        return 0;
    };
    ScopedHooks<NumericServices> numericGuard{NumericSetHooks, NumericRestoreHooks, hooks};
    Click(20, 50);
    EXPECT_EQ(Key(vkUp), 1);
    EXPECT_EQ(step.calls, 1);
    EXPECT_EQ(step.state, 1);
    EXPECT_EQ(Key(vkDown), 1);
    EXPECT_EQ(step.state, 2);
    EXPECT_EQ(Value(), 7) << "the stand-in steps leave the value";
    EXPECT_EQ(p.RootExt()->installedTextObj, num.ddo) << "the entry goes on";
    // An indicator does not step.
    EmptyText(p.heap);
    p.SetFlags(num.ddo, kFPObjIndicator);
    Click(20, 50);
    Key(vkUp);
    EXPECT_EQ(step.calls, 2);
}

// Hex chosen from the numeric's radix menu, through the panel's transaction;
// answers its reply.
int32 ChooseHexRadix(ObjHeap heap, int32 root, const TypedPanel::Control &num) {
    ActionRec rec;
    rec.valueMenu.subCode = kValueMenuRadix;
    rec.valueMenu.value = kNumFmtHex;
    PathSeg *saved = GetPathSeg();
    PathSeg *seg = PutPathSeg(gLastPathSeg, root, kDPGroupPanel, kPathElement, 0);
    seg = PutPathSeg(seg, num.dco, kDPGroupDCO, kPathPart, 0);
    PutPathSeg(seg, num.ddo, kDPGroupDDO, kPathSelf, 0);
    const int32 reply = DoTransaction(heap, gLastPathSeg, kActValueMenu, &rec);
    gLastPathSeg = saved;
    return reply;
}

TEST_F(NumericFlowTest, ARadixChoiceChangesTheFormatAndShowsTheValueAgain) {
    t->Set<int32>(num, 255);
    const int32 radix = p.Part(num.ddo, kClassMultiLabel, kPartRadix);
    (void)radix;
    const int32 reply = ChooseHexRadix(p.heap, p.root, num);
    EXPECT_EQ(reply & (kReplyRedrawObject | kReplyBoundsChanged), kReplyRedrawObject | kReplyBoundsChanged);
    EXPECT_EQ(CtlFmtCode(p.heap, num.ddo), kNumFmtHex);
    EXPECT_EQ(t->TextOf(numText), "FF");
    EXPECT_EQ(Value(), 255);
}

// The panel's VI given its own data space and a data-space type that covers
// it (one block behind the header), as a loaded VI has them, so that the
// data manager can lay out entries the panel's objects still lack.
struct OwnDataSpace {
    OwnDataSpace(UHandle vi, UHandle ds) : vi(vi), ds(ds) {
        ExecInstallDSHost();
        ObjInstallDSHost();
        const int32 header = int32(sizeof(DataSpace)), size = DSGetHandleSize(ds);
        const Bytes type = TD("{block(" + std::to_string(header) + "), block(" + std::to_string(size - header) + ")}");
        tm = DSNewHandle(int32(type.size()));
        std::memcpy(*tm, type.data(), type.size());
        VIRec(vi)->dsTypeMap = tm;
        VISetOwnDS(vi, ds);
        reinterpret_cast<DataSpace *>(*ds)->typeMap = tm;
        reinterpret_cast<DataSpace *>(*ds)->size = size;
    }
    ~OwnDataSpace() {
        reinterpret_cast<DataSpace *>(*ds)->typeMap = nullptr;
        VISetOwnDS(vi, nullptr);
        VIRec(vi)->dsTypeMap = nullptr;
        DSDisposeHandle(tm);
        DSRestoreHost(savedHost);
        DSSetLayout(savedLayout);
    }
    DSHost savedHost = gDSHost;
    DSLayout savedLayout = gDSLayout;
    UHandle vi, ds, tm = nullptr;
};

// A radix chosen while the numeric's text is being edited preserves the
// panel's data first: the values stay as they were.
TEST_F(NumericFlowTest, ARadixChoiceDuringAnEntryKeepsTheValues) {
    OwnDataSpace own(p.RootExt()->vi.get(), t->Space());
    t->Set<int32>(num, 255);
    ASSERT_EQ(TReplaceText(t->Record(numText), "255", 3), mgNoErr);
    TypedPanel::SetString(t->Operand(str), "kept");
    Click(20, 50);
    ASSERT_EQ(p.RootExt()->installedTextObj, num.ddo);
    ChooseHexRadix(p.heap, p.root, num);
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
    EXPECT_EQ(CtlFmtCode(p.heap, num.ddo), kNumFmtHex);
    EXPECT_EQ(Value(), 255);
    EXPECT_EQ(StringValue(str), "kept");
    EXPECT_EQ(t->TextOf(numText), "FF");
}

// The data manager's step that reads a numeric's value back from its text:
// an integer's text that does not parse as one is read as a float64 and
// rounded, a text that is no number leaves the value; the value is shown
// again.
TEST_F(NumericFlowTest, ARecipeReadsTheValueBackFromTheText) {
    struct Case {
        const char *text;
        int32 value;
        std::string shown;
    } cases[] = {{"42", 42, "42"}, {"4.6", 5, "5"}, {"--", 5, "5"}};  // nothing parses: the value stays
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(TReplaceText(t->Record(numText), c.text, int32(std::strlen(c.text))), mgNoErr);
        const DataRecipeStep steps[] = {{kRecipeReparse, reinterpret_cast<intptr_t>(p.heap), num.ddo, 0, 0, 0},
                                        {kRecipeEnd, 0, 0, 0, 0, 0}};
        EXPECT_EQ(RunDataRecipe(steps, nullptr, t->Operand(num)), mgNoErr);
        EXPECT_EQ(Value(), c.value);
        EXPECT_EQ(t->TextOf(numText), c.shown);
    }
}

TEST_F(NumericFlowTest, AStringTakesItsTextWhenTheEntryEnds) {
    TypedPanel::SetString(t->Operand(str), "");
    Click(50, 50);
    ASSERT_EQ(p.RootExt()->installedTextObj, str.ddo);
    Type("road");
    EXPECT_EQ(StringValue(str), "") << "nothing is stored while typing";
    Key(kVKeyFinish);
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
    EXPECT_EQ(StringValue(str), "road");
    EXPECT_TRUE(Reported(str));
    EXPECT_FALSE(Reported(num));
}

// The closed panel's window is already the port, as its event procedure has
// it, when the commit shows the decoded value again through that window: the
// drawing stays in the recording drawable.
TEST_F(NumericFlowTest, AStringShowingCodesCommittedWithTheClosedWindowAsThePortIsShownAgain) {
    p.SetFlags(strText, p.Flags(strText) | kLabelShowsCodes);
    TypedPanel::SetString(t->Operand(str), "");
    {
        PortScope port(DisplayClosedWindow());
        Click(50, 50);
        ASSERT_EQ(p.RootExt()->installedTextObj, str.ddo);
        Type("a\\tb");
        RecordDrawClear();
        Key(vkEnter);
    }
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
    EXPECT_EQ(StringValue(str), "a\tb");
    EXPECT_EQ(t->TextOf(strText), "a\\tb");
    EXPECT_NE(drawing.Text().find("DrawText"), std::string::npos) << drawing.Text();
}


TEST_F(NumericFlowTest, EnterInADialogCommitsAndSelectsTheWholeTextForMoreTyping) {
    p.RootExt()->dialogID = 1;
    Click(20, 50);
    ASSERT_EQ(p.RootExt()->installedTextObj, num.ddo);
    TSelectText(t->Record(numText), 0, kSelAll);
    Type("12");
    Key(vkEnter);
    EXPECT_EQ(Value(), 12);
    EXPECT_EQ(p.RootExt()->installedTextObj, num.ddo) << "the entry goes on in a dialog";
    int32 s = -1, e = -1;
    TGetSelection(t->Record(numText), &s, &e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 2);
    Type("3");
    Key(vkAscii, '\n');  // a typed line feed is Enter
    EXPECT_EQ(Value(), 3);
    p.RootExt()->dialogID = 0;
}


TEST_F(NumericFlowTest, HoldingAnArrowStepsOnceAtThePressAndAgainWhileHeld) {
    struct Steps {
        std::vector<int32> states;
        std::vector<bool> fromArgs;
    };
    static Steps steps;
    steps = Steps{};
    NumericServices hooks{};
    hooks.incDecUpdateSNum = [](ObjHeap, int32, ActionRec *rec, const void *value, int32) {
        steps.states.push_back(rec->inc.state);
        steps.fromArgs.push_back(value == nullptr);
        return 0;
    };
    ScopedHooks<NumericServices> numericGuard{NumericSetHooks, NumericRestoreHooks, hooks};
    // The up arrow (part 2) beside the digits, inside the numeric.
    const int32 up = p.Part(num.ddo, kClassCosmetic, kPartIncFirst);
    p.SetBounds(up, 10, 112, 20, 122);
    p.SetBounds(num.ddo, 10, 10, 30, 130);
    Click(15, 115);
    ASSERT_FALSE(steps.states.empty()) << "the press steps once";
    EXPECT_EQ(steps.states[0], 1);
    EXPECT_TRUE(steps.fromArgs[0]) << "the first step starts from the prepared arguments";
    EXPECT_GE(steps.states.size(), 2u) << "the held button steps again";
    for (size_t i = 1; i < steps.states.size(); i++) {
        EXPECT_EQ(steps.states[i], 3) << "held: the repeating state";
        EXPECT_FALSE(steps.fromArgs[i]);
    }
    EXPECT_EQ(Value(), 7);
}

// While the mouse holds a numeric's arrow, the numeric draws the arrow
// pressed (value 1) through the current track that the controls register
// for their drawing; once the button is up it draws it plain.
ObjHeap gArrowHeap = nullptr;
int32 gArrowNumeric = 0, gArrow = 0;
bool gRecordLooks = false;
std::vector<int32> gArrowLooks;

int32 RecordArrowLook(ObjHeap, int32 object, const void *value, int32, int32) {
    if (gRecordLooks && object == gArrow) gArrowLooks.push_back(value ? *static_cast<const int16 *>(value) : -1);
    return 0;
}

// The numeric's parts drawn whole, as its Draw method draws them once its
// bounds need drawing, with the closed panel's window as the port.
void DrawArrowNumeric() {
    PortScope port(DisplayClosedWindow());
    gRecordLooks = true;
    StdNumAlarmDraw(gArrowHeap, gArrowNumeric, nullptr, kDrawNormal, kAlarmFullDraw);
    gRecordLooks = false;
}

TEST_F(NumericFlowTest, AHeldArrowIsDrawnPressed) {
    gArrowHeap = p.heap;
    gArrowNumeric = num.ddo;
    gArrow = p.Part(num.ddo, kClassCosmetic, kPartIncFirst);
    p.SetBounds(gArrow, 10, 112, 20, 122);
    p.SetBounds(num.ddo, 10, 10, 30, 130);
    const DPMethodEntry record[] = {DPEntry<kSlotDraw>(kClassCosmetic, RecordArrowLook)};
    ASSERT_EQ(DPRegisterMethods(record, 1), mgNoErr);
    gArrowLooks.clear();
    // The numeric is drawn at each step taken while the button is held.
    NumericServices hooks{};
    hooks.incDecUpdateSNum = [](ObjHeap, int32, ActionRec *, const void *, int32) {
        DrawArrowNumeric();
        return 0;
    };
    ScopedHooks<NumericServices> numericGuard{NumericSetHooks, NumericRestoreHooks, hooks};
    CurrentTrackGuard track;
    Click(15, 115);
    ASSERT_FALSE(gArrowLooks.empty());
    for (int32 look : gArrowLooks) EXPECT_EQ(look, 1) << "held: pressed";
    gArrowLooks.clear();
    DrawArrowNumeric();
    EXPECT_EQ(gArrowLooks, std::vector<int32>{0}) << "released: plain";
}

// The panel objects' services to the engine, registered as the program
// registers them (ObjInstallEngineServices), for one scope.
struct ObjectEngineServices {
    ScopedHooks<ObjectServices> objects{ObjSetHooks, ObjRestoreHooks, ObjectServices{}};
    ScopedHooks<PanelServices> panels{PanelSetHooks, PanelRestoreHooks, PanelServices{}};
    ScopedHooks<DSHost> host{DSSetHost, DSRestoreHost, DSHost{}};
    ScopedHooks<EngineHooks> engine{EngineSetHooks, EngineRestoreHooks, EngineHooks{}};
    ScopedHooks<TransferServices> transfers{TransferSetHooks, TransferRestoreHooks, TransferServices{}};
    ObjectEngineServices() { ObjInstallEngineServices(); }
};

// Run ends a text entry first: the typed number becomes the control's value
// before the run is decided (here refused: the VI cannot run).
TEST_F(NumericFlowTest, RunEndsTheTextEntryFirst) {
    ObjectEngineServices services;
    Click(20, 50);
    ASSERT_EQ(p.RootExt()->installedTextObj, num.ddo);
    TSelectText(t->Record(numText), 0, kSelAll);
    Type("42");
    EXPECT_EQ(Value(), 7) << "nothing is stored while typing";
    VISetStateWord(VI(), kVIStateBad);
    EXPECT_EQ(DoRunCommand(VI(), 0), kRunErrBadVI);
    EXPECT_EQ(p.RootExt()->installedTextObj, 0);
    EXPECT_EQ(Value(), 42);
    EXPECT_TRUE(Reported(num));
}

// A suspended VI resumed by Run takes the values its controls show, not
// those of its indicators: each control's value is marked for the diagram
// to read again.
TEST_F(NumericFlowTest, ResumingCopiesTheControlsValuesForTheDiagram) {
    ObjectEngineServices services;
    ScopedValue<int32> remote{gRemoteExecEngine, 1};  // the retry is not queued
    p.SetFlags(str.ddo, p.Flags(str.ddo) | kFPObjIndicator);
    VISetStateWord(VI(), kVIStateSuspended);
    EXPECT_EQ(DoRunCommand(VI(), 1), 0);
    EXPECT_EQ(VIExecState(VI()), kVIStateRetrying);
    EXPECT_TRUE(Reported(num));
    EXPECT_FALSE(Reported(str));
}

// A numeric in a panel window is highlighted with its own bounds (not
// exactly: the whole control); without a window there is nothing to
// highlight.
TEST_F(NumericFlowTest, AHighlightedNumericTakesItsBounds) {
    ObjectEngineServices services;
    UHandle panel = reinterpret_cast<UHandle>(p.heap);
    Rect r{};
    int32 exact = -1;
    EXPECT_EQ(GetObjHiliteRect(panel, num.ddo, &r, &exact), 0);
    // A window handle for the panel for the test's scope; nothing draws in it.
    struct PanelWindowScope {
        PanelBuild &p;
        UHandle window = AZNewHClr(4);
        explicit PanelWindowScope(PanelBuild &panel) : p(panel) { p.RootExt()->window = window; }
        ~PanelWindowScope() {
            p.RootExt()->window = nullptr;
            AZDisposeHandle(window);
        }
    } window(p);
    EXPECT_EQ(GetObjHiliteRect(panel, num.ddo, &r, &exact), 1);
    const Rect bounds{10, 10, 30, 110};
    EXPECT_TRUE(DEqualRect(&r, &bounds)) << r.top << " " << r.left << " " << r.bottom << " " << r.right;
    EXPECT_EQ(exact, 0);
}

}  // namespace
