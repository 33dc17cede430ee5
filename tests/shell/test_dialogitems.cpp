// Dialog items without a display: item values over every value type, a
// button's texts, item state, and listbox rows (insertion, deletion,
// selection, double clicks, replacing the list with memory failing).
// Dialogs are loaded from 'DLG2' resources of a resource file built in
// memory; fixed font metrics.
#include "tests/shell/dialogtest.h"

#include <deque>

#include "shell/dialogitems.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace dialogtest;
using namespace scripttest;
using rsrcimage::MemRsrcFile;

// A button whose text part holds the four texts of its states.
Bytes TextButton(const std::string &text, Rect r) {
    LabelSpec t;
    t.partID = kPartBoolText;
    // The text part is inset by 5 on every side. For the "OK" button at {100, 10, 120, 70} (top,
    // left, bottom, right) it becomes {105, 15, 115, 65}. The sums are ints, so the casts back to
    // int16 are needed inside the braces.
    t.r = Rect{int16(r.top + 5), int16(r.left + 5), int16(r.bottom - 5), int16(r.right - 5)};
    t.items = {text, text, text, text};
    t.flags = 0x20000;  // sized to its text
    // The image part takes the whole rectangle, so the text part lies inside it.
    return Object("Boolean", {DDOD(0, 0, {{kClassMultiLabel}, {kClassCosmetic}}), MLbl(t), Cosm(kPartBoolImage, r)});
}

Bytes Listbox(Rect list) {
    LabelSpec text;
    text.partID = 0;
    text.r = list;
    return Object("Listbox", {DDOD(0, 0, {{kClassCosmetic}}), Cosm(kPartListboxList, list), SLBX(-1, 0), Labl(text)});
}

// Items: 1 a button "OK", 2 a string "abc", 3 an int32 numeric, 4 a
// listbox.
Bytes ItemsScript() {
    return Script(20, 30, "Items",
                  {TextButton("OK", Rect{100, 10, 120, 70}), Text("Name", "abc", Rect{30, 10, 46, 150}),
                   Object("Numeric", NumericBlocks(3)), Listbox(Rect{140, 10, 196, 110})},
                  {3, 2, 1, 0});
}

// Every test starts with a freshly loaded dialog whose items are those of ItemsScript, so changes
// to values, state or rows never carry over from one test to the next. The row helpers name item 4
// directly and depend on the listbox staying at that place in the script.
class DialogItemsTest : public DialogTest {
public:
    void SetUp() override {
        DialogTest::SetUp();
        file_ = std::make_unique<MemRsrcFile>(rsrcimage::RsrcList{{{kDLG2, 600}, ItemsScript()}});
        d = Load(*file_, 600, &seen);
        // A fatal failure in SetUp keeps the test body from running, so the tests use d without
        // checking it again.
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(ObjDpID(d, DDO(d, 4)), kClassListbox);
    }
    void TearDown() override {
        // Reset here because a member would otherwise live until the fixture is destroyed, which
        // is after the base class has torn down.
        file_.reset();
        DialogTest::TearDown();
    }

    // Puts the length byte before the text: "abc" becomes the four bytes 3, 'a', 'b', 'c'. One
    // byte holds the length, so s must not be longer than 255 characters; 256 would give a length
    // of 0.
    std::string Pascal(const std::string &s) { return std::string(1, char(s.size())) + s; }
    // The returned pointer stays valid until the fixture is destroyed. held_ is a deque because
    // push_back on it leaves the existing strings where they are; a vector could move them, and
    // short strings keep their characters inside the moved object.
    ConstPStr P(const std::string &s) {
        held_.push_back(Pascal(s));
        return reinterpret_cast<ConstPStr>(held_.back().data());
    }
    std::string StringValue(int32 item) {
        UHandle h = nullptr;
        EXPECT_EQ(DlgGetCtrlVal(d, item, kDlgValLStr, &h), mgNoErr);
        if (!h) return "<none>";
        std::string s(reinterpret_cast<char *>(reinterpret_cast<LStr *>(*h)->str), size_t(reinterpret_cast<LStr *>(*h)->cnt));
        AZDisposeHandle(h);
        return s;
    }
    // The rows' texts.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (int32 i = 0; i < DlgGetNumListItems(d, 4); i++) {
            UHandle h = nullptr;
            DlgGetListItem(d, 4, i, &h);
            out.push_back(h ? std::string(reinterpret_cast<char *>(reinterpret_cast<LStr *>(*h)->str),
                                          size_t(reinterpret_cast<LStr *>(*h)->cnt))
                            : "<none>");
        }
        return out;
    }
    // Empties the list first and then appends each text at -1, so no texts at all leaves an empty
    // list.
    void FillRows(const std::vector<std::string> &texts) {
        DlgDeleteList(d, 4);
        for (const std::string &t : texts) DlgInsertListItem(d, 4, -1, P(t), 0);
    }
    // Indexes the row array directly, so the row must exist.
    uint32 RowFlags(int32 row) { return ListboxItems(ListboxLBD(d, DDO(d, 4)))[row].flags; }

    Dlg d = nullptr;
    Seen seen;

private:
    std::unique_ptr<MemRsrcFile> file_;
    std::deque<std::string> held_;
};

// ---- Values ----

TEST_F(DialogItemsTest, TextsGoInAndComeOutInEveryStringType) {
    const std::string long300(300, 'x');
    struct Case {
        const char *what;
        int32 type;
        std::string text;
    } cases[] = {
        {"Pascal", kDlgValPStr, "hello"},
        {"empty Pascal", kDlgValPStr, ""},
        {"C string", kDlgValCStr, "a C text"},
        {"string handle", kDlgValLStr, "from a handle"},
        {"300-character handle", kDlgValLStr, long300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The length byte allows 255 characters at most. The cut matters only to the 300-character
        // case, which passes its text by handle and does not use this string.
        std::string pascal = Pascal(c.text.substr(0, 255));
        LStrHandle h = nullptr;
        const void *value = nullptr;
        if (c.type == kDlgValPStr) value = pascal.data();
        if (c.type == kDlgValCStr) value = c.text.c_str();
        if (c.type == kDlgValLStr) {
            // The block is the 4-byte count followed by the characters: "from a handle" has 13, so
            // 17 bytes.
            h = reinterpret_cast<LStrHandle>(DSNewHClr(int32(4 + c.text.size())));
            (*h)->cnt = int32(c.text.size());
            std::memcpy((*h)->str, c.text.data(), c.text.size());
            // For a string handle the value is the address of the variable holding the handle, not
            // the handle itself.
            value = &h;
        }
        EXPECT_EQ(DlgSetCtrlVal(d, 2, c.type, value) & kDlgSetFailed, 0);
        // Disposed of before the item is read back, so the comparison below holds only if the item
        // has its own copy of the text.
        if (h) DSDisposeHandle(reinterpret_cast<UHandle>(h));
        EXPECT_EQ(StringValue(2), c.text);
    }

    // Reading a 300-character text: the Pascal and the C forms are cut at
    // 255 characters; the C form never writes past 256 bytes.
    std::string pascal(256, '\0');
    // Reads what the last case above left in item 2, so the 300-character case has to stay last.
    // The buffer is exactly one length byte and 255 characters.
    ASSERT_EQ(DlgGetCtrlVal(d, 2, kDlgValPStr, pascal.data()), mgNoErr);
    EXPECT_EQ(uint8(pascal[0]), 255);
    // Filled with '#' so that any write shows. 255 characters and the NUL take up c[0] to c[255],
    // which makes c[256] the first byte that must be untouched.
    std::vector<char> c(300, '#');
    ASSERT_EQ(DlgGetCtrlVal(d, 2, kDlgValCStr, c.data()), mgNoErr);
    EXPECT_EQ(std::strlen(c.data()), 255u);
    EXPECT_EQ(c[256], '#') << "nothing written past the NUL";
}

TEST_F(DialogItemsTest, NumbersAndBooleansAreConvertedToAndFromTheItemsType) {
    struct Case {
        const char *what;
        int32 type;
        double in;       // given in the type's width below
        int32 stored;    // the int32 numeric's value
    } cases[] = {
        {"int32", kDlgValInt32, 42, 42},
        {"double, rounded", 10, 6.6, 7},
        {"enumeration u16 read as u16", 0x16, 9, 9},
        {"int8", 1, -5, -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        uint8 buf[16] = {};
        // The value has to be stored in the width its type code names, since the call gets only an
        // untyped pointer to buf.
        switch (c.type) {
            case kDlgValInt32: *reinterpret_cast<int32 *>(buf) = int32(c.in); break;
            case 10: *reinterpret_cast<double *>(buf) = c.in; break;
            case 0x16: *reinterpret_cast<uint16 *>(buf) = uint16(c.in); break;
            case 1: *reinterpret_cast<int8 *>(buf) = int8(c.in); break;
        }
        EXPECT_EQ(DlgSetCtrlVal(d, 3, c.type, buf) & kDlgSetFailed, 0);
        int32 out = 0;
        ASSERT_EQ(DlgGetCtrlVal(d, 3, kDlgValInt32, &out), mgNoErr);
        EXPECT_EQ(out, c.stored);
        // Compared with the stored value, not with the input: 6.6 was rounded to 7 on the way in,
        // so it comes back as 7.0.
        double asDouble = 0;
        ASSERT_EQ(DlgGetCtrlVal(d, 3, 10, &asDouble), mgNoErr);
        EXPECT_EQ(asDouble, double(c.stored));
    }
    const uint8 on = 1;
    EXPECT_EQ(DlgSetCtrlVal(d, 1, kDlgValBoolean, &on) & kDlgSetFailed, 0);
    uint8 read = 0;
    ASSERT_EQ(DlgGetCtrlVal(d, 1, kDlgValBoolean, &read), mgNoErr);
    // Any nonzero byte counts as true.
    EXPECT_NE(read, 0);
}

TEST_F(DialogItemsTest, AButtonsTextReplacesAllFourStatesOnce) {
    const int32 text = FindPart(d, DDO(d, 1), kPartBoolText, 0);
    ASSERT_NE(text, 0);
    auto texts = [&] {
        // The list handle is fetched from the object on each call, so the result is right even if
        // setting the text has put another handle there.
        CPStrHandle list = reinterpret_cast<CPStrHandle>(ObjField<beHandleSlot>(d, text, kMultiLabelListAt).get());
        std::vector<std::string> out;
        for (int32 i = 0; i < (*list)->cnt; i++) {
            ConstPStr s = CPStrIndex(list, i);
            out.emplace_back(reinterpret_cast<const char *>(s + 1), s[0]);
        }
        return out;
    };
    // Taken before the text is set, as the bounds change with it.
    const int32 oldWidth = ObjBounds(d, text).right - ObjBounds(d, text).left;
    DlgSetBoolText(d, 1, P("A much longer text"));
    EXPECT_EQ(texts(), (std::vector<std::string>(4, "A much longer text")));
    EXPECT_GT(ObjBounds(d, text).right - ObjBounds(d, text).left, oldWidth) << "the text part follows its text";
    // The same text again changes nothing, not even the redraw mark.
    ObjAt(d, text)->flags = uint32(ObjAt(d, text)->flags) & ~kFPObjRedoOverlap;
    // The redraw mark was cleared by hand just above, so if it is set afterwards this second call
    // did it.
    DlgSetBoolText(d, 1, P("A much longer text"));
    EXPECT_EQ(uint32(ObjAt(d, text)->flags) & kFPObjRedoOverlap, 0u);
}

// ---- Item state ----

TEST_F(DialogItemsTest, EnableStatesSetTheirFlagsAndOnlyValidChangesApply) {
    const int32 ddo = DDO(d, 3);
    auto bits = [&] { return uint32(ObjAt(d, ddo)->flags) & kFPObjDisabledAny; };
    // The steps run in order on one item, so each starts from the state the last one left. The
    // invalid states 3 and -1 follow greyed and must leave its bits alone; the last step goes from
    // greyed to disabled and must drop the bits that only greyed has.
    struct Step {
        int32 state;
        uint32 bits;
    } steps[] = {
        {kDlgDisabled, kFPObjDisabled}, {kDlgGreyed, kFPObjDisabledAny}, {3, kFPObjDisabledAny},
        {-1, kFPObjDisabledAny},        {kDlgEnabled, 0},                {kDlgGreyed, kFPObjDisabledAny},
        {kDlgDisabled, kFPObjDisabled},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.state);
        DlgGrayControl(d, 3, s.state);
        EXPECT_EQ(bits(), s.bits);
    }
}

TEST_F(DialogItemsTest, HidingTheFocusItemMovesTheFocusOffIt) {
    // Without the focus on item 2 to begin with, the check after hiding would pass without showing
    // anything.
    ASSERT_NE(DlgSetKbdFocus(d, 2, 0, 0), 0);
    ASSERT_EQ(DlgGetKbdFocus(d), 2);
    DlgHideControl(d, 2);
    EXPECT_TRUE(ObjHidden(d, DDO(d, 2)));
    // Which item gets the focus instead is left open.
    EXPECT_NE(DlgGetKbdFocus(d), 2);
    DlgShowControl(d, 2);
    EXPECT_FALSE(ObjHidden(d, DDO(d, 2)));
}

TEST_F(DialogItemsTest, MovingAnItemShiftsItsBounds) {
    Rect before{}, after{};
    DlgGetItemRect(d, 2, &before, 0);
    // The vertical distance comes first in a Point: 7 down and 3 to the left.
    DlgMoveControl(d, 2, Point{7, -3});
    DlgGetItemRect(d, 2, &after, 0);
    EXPECT_EQ(after.top - before.top, 7);
    EXPECT_EQ(after.left - before.left, -3);
}

// ---- Listbox rows ----

TEST_F(DialogItemsTest, RowsAreInsertedReplacedAndDeletedAtClampedPlaces) {
    struct Case {
        const char *what;
        std::vector<std::string> start;
        std::function<void(DialogItemsTest *)> op;
        std::vector<std::string> rows;
    } cases[] = {
        {"insert at -1 appends", {"a", "b"}, [](DialogItemsTest *t) { DlgInsertListItem(t->d, 4, -1, t->P("c"), 0); },
         {"a", "b", "c"}},
        {"insert beyond appends", {"a"}, [](DialogItemsTest *t) { DlgInsertListItem(t->d, 4, 9, t->P("z"), 0); },
         {"a", "z"}},
        {"insert into an empty list at 5", {}, [](DialogItemsTest *t) { DlgInsertListItem(t->d, 4, 5, t->P("x"), 0); },
         {"x"}},
        {"insert in the middle", {"a", "c"}, [](DialogItemsTest *t) { DlgInsertListItem(t->d, 4, 1, t->P("b"), 0); },
         {"a", "b", "c"}},
        {"delete row 10 of 3", {"a", "b", "c"}, [](DialogItemsTest *t) { DlgDeleteListItem(t->d, 4, 10); },
         {"a", "b"}},
        {"delete row -1", {"a", "b"}, [](DialogItemsTest *t) { DlgDeleteListItem(t->d, 4, -1); }, {"a", "b"}},
        {"delete row 0", {"a", "b", "c"}, [](DialogItemsTest *t) { DlgDeleteListItem(t->d, 4, 0); }, {"b", "c"}},
        {"replace beyond: the last", {"a", "b"},
         [](DialogItemsTest *t) { DlgReplaceListItem(t->d, 4, 7, t->P("longer text"), 0); }, {"a", "longer text"}},
        {"replace -1", {"a"}, [](DialogItemsTest *t) { DlgReplaceListItem(t->d, 4, -1, t->P("q"), 0); }, {"a"}},
    };
    // A row of -1 means different things: inserting there appends, while deleting or replacing
    // there does nothing. Rows beyond the end are clamped for all three, so deleting row 10 of 3
    // removes "c" and replacing row 7 of 2 changes "b".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counted before the rows are filled. Each case ends with the list deleted, so a case is
        // measured only against itself.
        const LiveHandleCounts before = CountLiveHandles();
        FillRows(c.start);
        c.op(this);
        EXPECT_EQ(Rows(), c.rows);
        DlgDeleteList(d, 4);
        EXPECT_EQ(DlgGetNumListItems(d, 4), 0);
        EXPECT_EQ(CountLiveHandles().ds, before.ds) << "every row's text is freed with it";
    }
}

TEST_F(DialogItemsTest, ReadingFindingAndIndentsOfRows) {
    FillRows({"one", "two", "three"});
    UHandle h = nullptr;
    // Asking for row 8 of 3 returns 0 but still hands out the last row's text, so a handle that is
    // not null does not show that the row exists.
    EXPECT_EQ(DlgGetListItem(d, 4, 8, &h), 0) << "beyond the end";
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(reinterpret_cast<LStr *>(*h)->str), 5), "three");
    EXPECT_EQ(DlgGetListItem(d, 4, 1, &h), 1);
    EXPECT_EQ(DlgFindListItem(d, 4, P("two")), 1);
    // Only a whole text matches; the beginning of "two" is not found.
    EXPECT_EQ(DlgFindListItem(d, 4, P("tw")), -1);
    DlgSetListItemIndent(d, 4, 2, 3);
    EXPECT_EQ(DlgGetListItemIndent(d, 4, 2), 3);
    // A row that does not exist reads as indent 0.
    EXPECT_EQ(DlgGetListItemIndent(d, 4, 7), 0);
    DlgSetListItemGlyph(d, 4, 0, 0x8000 | 5);
    EXPECT_EQ(DlgGetListItemGlyph(d, 4, 0), 0x8000 | 5);
    EXPECT_EQ(RowFlags(0) & (kLBItemUnselectable | kLBItemSeparator), kLBItemUnselectable | kLBItemSeparator);

    // Replacing the list keeps each row's indent and clears the glyph marks.
    std::vector<uint8> list = {3, 0, 0, 0, 1, 'x', 1, 'y', 1, 'z'};
    const int32 three = 3;
    // The list is a 4-byte count followed by Pascal strings back to back. Copying the int32 over
    // the count gives it the machine's own byte order, whatever the literal bytes above say.
    std::memcpy(list.data(), &three, 4);
    DlgReplaceList(d, 4, reinterpret_cast<const CPStr *>(list.data()), nullptr);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(DlgGetListItemIndent(d, 4, 2), 3);
    EXPECT_EQ(DlgGetListItemGlyph(d, 4, 0), 0);
    EXPECT_EQ(RowFlags(0) & (kLBItemUnselectable | kLBItemSeparator), 0u);
}

TEST_F(DialogItemsTest, SelectionDisablingAndDoubleClicks) {
    FillRows({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"});
    EXPECT_EQ(DlgSetSelectedListItem(d, 4, 6, 1), 1);
    // Neither a row nor -1, so the check below shows that the call wrote it.
    int32 row = -2;
    // Starts with no room at all, so the call has to size the handle for the text. The test owns
    // it and disposes of it below.
    UHandle text = AZNewHandle(0);
    EXPECT_EQ(DlgGetSelectedListItem(d, 4, &row, text), 1);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(reinterpret_cast<LStr *>(*text)->str), 2), "r6");
    const int32 top = DlgGetListTopItem(d, 4);
    const int32 visible = ObjField<be16>(d, DDO(d, 4), kListboxNumRowsAt);
    // The last visible row is top + visible - 1: with 4 rows visible, selecting row 6 would put
    // row 3 at the top.
    EXPECT_EQ(top + visible - 1, 6) << "scrolled into sight at the bottom";
    // The search begins after the row given, so -1 starts at row 0 and passing 6 skips row 6
    // itself. Feeding each result back in visits the selected rows until -1 ends it.
    EXPECT_EQ(DlgGetSelectedMultiListItem(d, 4, -1, nullptr), 6);
    EXPECT_EQ(DlgGetSelectedMultiListItem(d, 4, 6, nullptr), -1);
    EXPECT_EQ(DlgGetSelectedMultiListItem(d, 4, 7, nullptr), -1);

    // Disabling the selected row deselects it; enabling leaves it so.
    DlgEnableListItem(d, 4, 6, 0);
    EXPECT_EQ(RowFlags(6) & kLBItemSelected, 0u);
    EXPECT_EQ(DlgGetSelectedListItem(d, 4, &row, nullptr), 0);
    DlgEnableListItem(d, 4, 6, 1);
    EXPECT_EQ(RowFlags(6) & (kLBItemSelected | kLBItemDisabled | kLBItemUnselectable), 0u);
    AZDisposeHandle(text);

    // The top row is pinned so that the last rows fill the list.
    DlgSetListTopItem(d, 4, 7);
    // With 4 of the 8 rows visible, for instance, asking for row 7 would give 4, which shows rows
    // 4 to 7.
    EXPECT_EQ(DlgGetListTopItem(d, 4), 8 - int32(ObjField<be16>(d, DDO(d, 4), kListboxNumRowsAt)));

    // Set directly, in place of a double click on row 3. The first read below takes it, so the
    // second finds none.
    ListboxLBD(d, DDO(d, 4))->activeItem = 3;
    row = -1;
    EXPECT_EQ(DlgGetDoubleClickListItem(d, 4, &row), 1);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(DlgGetDoubleClickListItem(d, 4, &row), 0) << "given once";
}

// A row whose text cannot be had is left without text, whichever
// allocation fails; nothing is left behind.
TEST_F(DialogItemsTest, ReplacingTheListWithMemoryFailingLeavesRowsWithoutText) {
    std::vector<uint8> list = {2, 0, 0, 0, 3, 'o', 'n', 'e', 3, 't', 'w', 'o'};
    const int32 two = 2;
    std::memcpy(list.data(), &two, 4);
    // Each round makes a different allocation fail, starting again from an emptied list so that
    // texts from the round before cannot pass for new ones.
    for (int32 nth = 1; nth <= 6; nth++) {
        SCOPED_TRACE(nth);
        DlgDeleteList(d, 4);
        // The two rows are made before the failure is armed, so it can only strike while their
        // texts are being replaced.
        ASSERT_EQ(ListboxSetNumItems(d, DDO(d, 4), 2), mgNoErr);
        AllocFailureRun run(nth);
        run.Arm();
        DlgReplaceList(d, 4, reinterpret_cast<const CPStr *>(list.data()), nullptr);
        // Disarmed before the rows are read, so that only the replacing runs with memory failing.
        run.Disarm();
        const std::vector<std::string> rows = Rows();
        ASSERT_EQ(rows.size(), 2u);
        // Which row loses its text depends on nth, so each may have its full text or none, but
        // never a part of it or another row's.
        EXPECT_TRUE(rows[0] == "one" || rows[0] == "<none>") << rows[0];
        EXPECT_TRUE(rows[1] == "two" || rows[1] == "<none>") << rows[1];
    }
}

}  // namespace
