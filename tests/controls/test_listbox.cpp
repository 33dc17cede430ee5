// The listbox's data and layout on listboxes made from panel scripts:
// scrolling to an item in every mode, the first visible item kept in range,
// the selection marks set from a scalar and an array value and written back,
// rows from the font and the text part laid over the list; the rows drawn
// (text, selection, disabled items, separators, indent, focus, built-in
// and custom symbols) on the recording drawable, and the redraws after an
// item, the items or the value changed; the selection modes operated with
// clicks, Shift-clicks and drags, the dragged items moved, the keys and the
// type-ahead on a stepped clock; the listbox's properties.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "controls/listbox.h"
#include "controls/paneldraw.h"
#include "exec/exechooks.h"
#include "graphics/drawwind.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "controls/attr.h"
#include "objects/dispatch.h"
#include "objects/actionrec.h"
#include "objects/selection.h"
#include "objects/editsel.h"
#include "objects/objpath.h"
#include "objects/transact.h"
#include "platform/qbtime.h"
#include "types/tdtable.h"
#include "windows/keys.h"
#include "tests/controls/steppedtrack.h"
#include "objects/fpobject.h"
#include "platform/qbpath.h"
#include "platform/qbrsrc.h"
#include "tests/graphics/drawcalls.h"
#include "tests/graphics/imagetest.h"
#include "tests/objects/panelbuild.h"
#include "objects/parts.h"
#include "types/datamgr.h"
#include "tests/controls/scriptpanel.h"
#include "tests/platform/platformtest.h"
#include "tests/controls/propvalue.h"
#include "tests/objects/vistext.h"
#include "tests/windows/texttest.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace scripttest;

// The int32 elements of an array handle (count, then the elements); none
// for no handle.
std::vector<int32> Int32Array(UHandle h) {
    // A null handle reads as an empty array, so a value that holds no handle compares equal to an
    // empty list. Otherwise the block is an int32 count followed by that many int32 elements, and
    // *h is the address of the block itself.
    if (!h) return {};
    int32 n = 0;
    std::memcpy(&n, *h, 4);
    std::vector<int32> out(static_cast<size_t>(n));
    if (n) std::memcpy(out.data(), *h + 4, size_t(n) * 4);
    return out;
}

// Base fixture: v is the panel the scripts are played into, and heap() gives the object heap its
// indices refer to. Tests that loop over cases replace v, so a listbox index from one case means
// nothing in the next and has to come from a new Make.
class ListboxTest : public ScriptVITest {
protected:
    // A listbox of the options with a list part of the rectangle, made by
    // a script; its items are n empty ones.
    int32 Make(uint32 flags, Rect list, int32 n) {
        // The text part starts with the same rectangle as the list; the listbox's own sizing then
        // moves it, which the row and font tests measure.
        LabelSpec text;
        text.partID = 0;
        text.r = list;
        const Bytes s = Script(0, 0, "", {Object("Listbox", {DDOD(0, 0, {{kClassCosmetic}}), Cosm(26, list),
                                                               SLBX(-1, flags), Labl(text)})},
                               {0});
        EXPECT_EQ(v->Play(s), mgNoErr);
        const int32 listbox = v->Display(0);
        // The items come after the script has played, since the script gives the options and parts
        // but no item texts. Setting the count also brings the first visible item back into range.
        EXPECT_EQ(ListboxSetNumItems(heap(), listbox, n), mgNoErr);
        return listbox;
    }
    // Fetched again for each use instead of being kept, because calls that change the items or the
    // value can come between two uses.
    LBD *Data(int32 listbox) { return ListboxLBD(heap(), listbox); }
    int32 RowHeight(int32 listbox) { return ObjField<be16>(heap(), listbox, kListboxRowHeightAt); }
    // Writes the stored row count without touching the list part's rectangle. A list 60 pixels
    // high would get (60 + 5) / 11 = 5 rows of its own; the scrolling tests overwrite that with 4
    // so that the expected offsets are easy to follow.
    void SetRows(int32 listbox, int32 rows) { ObjField<be16>(heap(), listbox, kListboxNumRowsAt) = int16(rows); }
    std::vector<int32> Selected(int32 listbox) {
        std::vector<int32> out;
        LBD *lbd = Data(listbox);
        for (int32 i = 0; i < ListboxItemCount(lbd); i++)
            if (ListboxItems(lbd)[i].flags & kLBItemSelected) out.push_back(i);
        return out;
    }
};

// The function answers with an offset from the present first item and leaves that item where it
// is, so each case below starts from first item 0. With 10 items in 4 rows the last full page
// starts at 10 - 4 = 6. Item 7 at the bottom gives 7 - 4 + 1 = 4, in the middle 7 - 4 / 2 = 5, and
// item 9 at the top would give 9 but is held at 6.
TEST_F(ListboxTest, ScrollingToAnItemInEachMode) {
    const int32 listbox = Make(0, Rect{0, 0, 60, 100}, 10);
    SetRows(listbox, 4);
    struct Case {
        int32 item, mode, want;
    } cases[] = {
        {2, 0, 0},    // already visible
        {7, 0, 4},    // at the bottom
        {7, 1, 5},    // in the middle
        {9, 2, 6},    // at the top, pinned to the last full page
        {1, 5, 1},    // at the top, even when visible
        {-5, 6, 0},   // pinned to the first item
        {8, 3, 5},    // at the bottom
        {8, 9, 0},    // an unknown mode: the first page
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " mode " << c.mode);
        EXPECT_EQ(ListboxScrollToItemOffset(heap(), listbox, c.item, c.mode, Data(listbox)), c.want);
    }
    // From first item 6, item 2 lies above the view, and bringing it to the top takes 2 - 6 = -4.
    // A negative result scrolls up.
    Data(listbox)->topItem = 6;
    EXPECT_EQ(ListboxScrollToItemOffset(heap(), listbox, 2, 0, Data(listbox)), -4) << "above: at the top";
}

TEST_F(ListboxTest, TheFirstVisibleItemStaysInRange) {
    const int32 listbox = Make(0, Rect{0, 0, 60, 100}, 10);
    SetRows(listbox, 4);
    Data(listbox)->topItem = 8;
    // The answer is the distance moved and the corrected item is stored as well: 8 lies past the
    // last full page, 10 - 4 = 6, so the step is -2.
    EXPECT_EQ(ListboxValidateTopItem(heap(), listbox), -2);
    EXPECT_EQ(Data(listbox)->topItem, 6);
    // Changing the number of items corrects the first visible item by itself, with no separate
    // validating call. With 3 items in 4 rows the last page would start at -1, which is held at 0.
    ASSERT_EQ(ListboxSetNumItems(heap(), listbox, 3), mgNoErr);
    EXPECT_EQ(Data(listbox)->topItem, 0) << "fewer items than rows";
}

TEST_F(ListboxTest, MarksFollowAScalarValue) {
    const int32 listbox = Make(0, Rect{0, 0, 60, 100}, 4);
    // Assigned, not or-ed, so the item's other flags are cleared too. Item 2 is the one the value
    // 2 later points at in vain.
    ListboxItems(Data(listbox))[2].flags = kLBItemDisabled;
    // A null value marks item 0 in a scalar listbox, while the array listbox in the next test ends
    // with no marks. The answer is 1 when a mark changed and 0 when the marks already matched.
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, nullptr, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{0}) << "no value: the first item";
    const int32 three = 3, two = 2;
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &three, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{3});
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &three, 0), 0) << "nothing changes";
    // The answer is still 1 although nothing becomes selected, because the mark on item 3 goes
    // away.
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &two, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{}) << "a disabled item is never selected";

    // Sets two marks by hand in a scalar listbox, a state that shows which one a single-number
    // value keeps.
    ListboxItems(Data(listbox))[1].flags |= kLBItemSelected;
    ListboxItems(Data(listbox))[3].flags |= kLBItemSelected;
    int32 value = 0;
    // Writing back goes from the marks to the value: 8 reports that the stored value changed, here
    // from 0 to 3, and the second call gives 0 because the value already is 3.
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &value, Data(listbox)), 8);
    EXPECT_EQ(value, 3) << "the highest selected index";
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &value, Data(listbox)), 0);
    int32 first = 0;
    // The count covers both marks, and the out parameter receives the lowest marked index, 1,
    // where the scalar value above took the highest, 3.
    EXPECT_EQ(ListboxNumSelectItems(heap(), listbox, &first), 2);
    EXPECT_EQ(first, 1);
}

TEST_F(ListboxTest, MarksFollowAnArrayValue) {
    // The low bits of the options hold the selection mode, so this is mode 2 with the value kept
    // as an array of indices.
    const int32 listbox = Make(kListboxArray | 2, Rect{0, 0, 60, 100}, 5);
    ListboxItems(Data(listbox))[1].flags = kLBItemDisabled;
    // This item is disabled yet already marked, so the update has to clear an existing mark and
    // not merely decline to set a new one.
    ListboxItems(Data(listbox))[4].flags = kLBItemDisabled | kLBItemSelected;
    UHandle indices = DSNewHClr(4 + 4 * 4);
    // The count 4 comes first, then the indices 1, 3, 9 and 0. Item 1 is disabled and 9 is past
    // the five items, which leaves 0 and 3. The indices are out of order on purpose, as the marks
    // don't depend on their order.
    const int32 raw[] = {4, 1, 3, 9, 0};
    std::memcpy(*indices, raw, sizeof raw);
    // An array value is a slot holding a handle, so the listbox functions get the address of the
    // slot, not the handle. That lets a write put a different handle in it.
    HandleSlot slot(indices);
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, &slot, 0), 1);
    EXPECT_EQ(Selected(listbox), (std::vector<int32>{0, 3})) << "disabled items stay out; 9 is no item";
    EXPECT_EQ(ListboxUpdateItemsFromData(heap(), listbox, nullptr, 0), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{}) << "no value: nothing selected";

    ListboxItems(Data(listbox))[2].flags |= kLBItemSelected;
    // Item 4 is still disabled. Writing the value copies the marks as they stand and doesn't
    // filter by the disabled flag, so 4 appears in the result.
    ListboxItems(Data(listbox))[4].flags |= kLBItemSelected;
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &slot, Data(listbox)), 8);
    // Read from the slot again, since the write goes through the slot and the handle kept from
    // before might no longer be the one in it.
    indices = slot.get();
    int32 out[3] = {};
    std::memcpy(out, *indices, sizeof out);
    // The block now reads 2, 2, 4: the count of two, then the indices 2 and 4 in rising order.
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(ListboxWriteValue(heap(), listbox, &slot, Data(listbox)), 0) << "the same indices";
    DSDisposeHandle(slot.get());
}

TEST_F(ListboxTest, RowsFollowTheFontAndTheTextPartLiesOverTheList) {
    // The application font is 11 pixels high.
    struct Case {
        uint32 flags;
        int32 rowHeight;
        int32 textLeft;
    } cases[] = {
        {0, 11, 4 - 1},
        {kListboxSymbols, 14, 15 - 1},
        {kListboxSymbols | kListboxTallSymbols, 18, 15 - 1},
        {kListboxSymbols | kListboxWideSymbols, 14, 21 - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        v = std::make_unique<ScriptVI>();
        // A Rect is top, left, bottom, right, so this list is 100 pixels high and starts 10 down
        // from the panel's top.
        const int32 listbox = Make(c.flags, Rect{10, 0, 110, 100}, 0);
        EXPECT_EQ(RowHeight(listbox), c.rowHeight);
        const int32 rows = int32(ObjField<be16>(heap(), listbox, kListboxNumRowsAt));
        // The row count is rounded to the nearest whole row, and the list part is resized to
        // match. Rows of 11 give 105 / 11 = 9 and a list of 99 pixels; rows of 14 give 107 / 14 =
        // 7 and 98; rows of 18 give 109 / 18 = 6 and 108, which is taller than the 100 asked for.
        EXPECT_EQ(rows, (100 + c.rowHeight / 2) / c.rowHeight);
        const Rect list = ObjBounds(heap(), FindPart(heap(), listbox, kPartListboxList, 0));
        EXPECT_EQ(list.bottom - list.top, rows * c.rowHeight) << "the list holds whole rows";
        // Lays the text part over the list, one pixel larger at the top and bottom. The -1 in the
        // expected left edges is the same margin, subtracted from where the text begins beside the
        // symbol column.
        ListboxSizeLabelToList(heap(), listbox);
        const Rect text = ObjBounds(heap(), ObjField<be32>(heap(), listbox, kListboxTextPartAt));
        EXPECT_EQ(text.left, c.textLeft);
        EXPECT_EQ(text.top, list.top - 1);
        EXPECT_EQ(text.bottom, list.bottom + 1);
    }
}

// ---- Re-sizing in edit operations ----

// A listbox whose stored rows no longer fit its text's font (20 pixels where
// the font is 11 high, as after a font change), then an edit opcode given to
// the panel root: 21 fits every listbox again, 32 only with a context (the
// data paste's), never for a selected listbox without one nor for one that
// is not selected. Fitted, the list holds whole rows of the font and its
// text part lies over it.
TEST_F(ListboxTest, EditOperationsFitTheRowsToTheFont) {
    struct Case {
        const char *what;
        int32 op;
        bool selected;
        int32 context;
        bool fits;
    } cases[] = {
        {"21", kEditResize, false, 0, true},
        {"21 of a selected listbox", kEditResize, true, 0, true},
        {"32 without a context", kEditResizeSel, false, 0, false},
        {"32 of a selected listbox without a context", kEditResizeSel, true, 0, false},
        {"32 of a selected listbox in a paste", kEditResizeSel, true, kEditCtxPaste, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        v = std::make_unique<ScriptVI>();
        // Gives the panel an empty selection list, so that the cases with a selected listbox have
        // a list to append to and the others have one without it.
        v->p.RootExt()->selection = v->p.List({});
        const int32 listbox = Make(0, Rect{10, 0, 110, 100}, 12);
        ASSERT_EQ(RowHeight(listbox), 11);
        // Five rows of 20 fill the same 100 pixels, so the stored numbers agree with each other
        // and only the font contradicts them. The listbox therefore has to measure the font to
        // notice the difference.
        ObjField<be16>(heap(), listbox, kListboxRowHeightAt) = 20;
        SetRows(listbox, 5);
        if (c.selected) ASSERT_EQ(AppendToSelection(heap(), listbox), 0);

        ActionRec rec{};
        rec.edit.context = c.context;
        // The opcode goes to the panel's root, not to the listbox, so the case also covers the way
        // down from the root to the listbox.
        const int32 reply = oEditSelection(heap(), v->root, c.op, &rec);
        EXPECT_EQ(reply & kReplyMemFull, 0);
        EXPECT_EQ(rec.edit.context, c.context) << "the context is given back";
        EXPECT_EQ(RowHeight(listbox), c.fits ? 11 : 20);
        // Fitted again, the list gets (100 + 5) / 11 = 9 rows; otherwise the 5 stored above are
        // still there.
        EXPECT_EQ(int32(ObjField<be16>(heap(), listbox, kListboxNumRowsAt)), c.fits ? 9 : 5);
        if (!c.fits) continue;
        const Rect list = ObjBounds(heap(), FindPart(heap(), listbox, kPartListboxList, 0));
        EXPECT_EQ(list.bottom - list.top, 9 * 11);
        const Rect text = ObjBounds(heap(), ObjField<be32>(heap(), listbox, kListboxTextPartAt));
        EXPECT_EQ(text.top, list.top - 1);
        EXPECT_EQ(text.bottom, list.bottom + 1);
    }
}

// ---- Drawing ----

// One item as a test gives it.
struct ItemSpec {
    // The low bits are the item's state flags and the top byte is the indent level, so 2u << 24
    // means two levels.
    uint32 flags;
    // The symbol's number, which can be combined with kLBSymbolSeparator to turn the item into a
    // separator. 0 shows no symbol.
    uint32 symbol;
    std::string text;
};

// Listboxes drawn on the recording drawable: a pixmap target, the port's
// clip over it and a stand-in current window; the custom symbols loaded from
// the program's resources.
// A strings import gives each item its text from "ITEMS", one "STRING" per
// item; one string too few stops at the element that is missing.
TEST_F(ListboxTest, ItemsTakeTheirStringsFromAStringsFile) {
    const int32 listbox = Make(0, Rect{0, 0, 60, 100}, 3);
    const char *const old[] = {"one", "two", "three"};
    for (int32 i = 0; i < 3; i++) {
        const int32 n = int32(std::strlen(old[i]));
        UHandle t = DSNewHandle(4 + n);
        // A string in a handle is an int32 length followed by the bytes, with no terminating zero;
        // readers must take the length from the front.
        std::memcpy(*t, &n, 4);
        std::memcpy(*t + 4, old[i], size_t(n));
        // The item holds the handle from here on; the test neither disposes of it nor uses it
        // again.
        ListboxItems(Data(listbox))[i].text = t;
    }
    // Reads the texts back from the items. An item without a text handle gives an empty string, so
    // a text lost in the import shows up as a difference and not as a crash.
    auto texts = [&] {
        std::vector<std::string> out;
        for (int32 i = 0; i < ListboxItemCount(Data(listbox)); i++) {
            const UHandle h = ListboxItems(Data(listbox))[i].text.get();
            int32 len = 0;
            if (h) std::memcpy(&len, *h, 4);
            out.emplace_back(h ? reinterpret_cast<const char *>(*h + 4) : "", size_t(len));
        }
        return out;
    };
    auto file = [](const std::string &items) {
        return "<CONTROL ID=105><DESC></DESC><PARTS></PARTS><LBLABEL><LABEL><STEXT></STEXT></LABEL></LBLABEL>\n"
               "<PRIV><ITEMS>" + items + "</ITEMS></PRIV></CONTROL>";
    };
    VISText shortOne(file("<STRING>eins</STRING><STRING>zwei</STRING>"));
    // Three items ask for three strings. The third finds the end of the items where a string
    // should begin, which stops the walk with an unexpected tag error.
    EXPECT_EQ(shortOne.Send(heap(), listbox) & kReplyWalkError, kReplyWalkError);
    EXPECT_EQ(shortOne.status.errType, kVISErrUnexpectedTag);
    // The import isn't undone on an error: the two strings read before it stay in their items and
    // the third item keeps its old text.
    EXPECT_EQ(texts(), (std::vector<std::string>{"eins", "zwei", "three"}));
    VISText all(file("<STRING>eins</STRING><STRING>zwei</STRING><STRING>drei</STRING>"));
    EXPECT_EQ(all.Send(heap(), listbox) & kReplyWalkError, 0);
    // Nothing is left over, so the listbox read its part of the text to the last closing tag. An
    // import that stopped early could pass the comparison of texts and still fail here.
    EXPECT_EQ(all.Rest(), "");
    EXPECT_EQ(texts(), (std::vector<std::string>{"eins", "zwei", "drei"}));
}

// Adds the image table, the program's resource file with the listbox symbols, and a recorder to
// draw on. SetUp replaces several globals, so TearDown has to put each one back for the tests that
// follow.
class ListboxDraw : public ListboxTest {
protected:
    void SetUp() override {
        ListboxTest::SetUp();
        IInit(200);
        EngineHooks hooks{};
        // The hook has no captures, so the file number it returns sits in a static member. It is
        // read at each call, which is why the hook can be set before the file is open.
        hooks.appResFile = [] { return uint32(gAppFile); };
        savedEngine_ = EngineSetHooks(hooks);
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        // Comes after the hook and the open file, because loading the symbols needs both.
        ASSERT_EQ(ListboxInitIcons(kListboxFirstIconID), mgNoErr);
        target_ = TestPixmapImage(Rect{0, 0, 300, 300}, 24, 0);
        recorder_ = std::make_unique<DrawRecorder>(target_);
        RecordDrawSetAnswers(24, 0, 0);
        // The port and the current window are globals shared with other tests. They are copied
        // before the lines below overwrite them.
        savedPort_ = gPort;
        savedWind_ = gCurWind;
        gPort.image = target_;
        gPort.clipRect = Rect{0, 0, 300, 300};
        // Drawing gets a non-null current window, but this is merely the address of an int: code
        // under test must not look inside it as a window.
        gCurWind = reinterpret_cast<WindHandle>(&dummyWindow_);
    }
    // Undoes SetUp from the end: the window and port go back first, the symbols are disposed of
    // before their file is closed, and the hooks are restored after that.
    void TearDown() override {
        gCurWind = savedWind_;
        gPort = savedPort_;
        recorder_.reset();
        ListboxDisposeIcons();
        RCloseFile(gAppFile);
        gAppFile = kNoRsrcFile;
        EngineRestoreHooks(savedEngine_);
        // The panel is destroyed while the image table still exists; after IFinish, anything it
        // released there would no longer have a table to go to.
        v.reset();
        IFinish();
        ListboxTest::TearDown();
    }
    // Gives the listbox the items, their flags kept in step with their
    // symbols.
    void Items(int32 listbox, const std::vector<ItemSpec> &items) {
        ASSERT_EQ(ListboxSetNumItems(heap(), listbox, int32(items.size())), mgNoErr);
        for (size_t i = 0; i < items.size(); i++) {
            const int32 n = int32(items[i].text.size());
            UHandle t = DSNewHandle(4 + n);
            std::memcpy(*t, &n, 4);
            std::memcpy(*t + 4, items[i].text.data(), size_t(n));
            // The reference is taken after the string has been allocated and is used up before the
            // next pass, so no allocation of this loop comes between fetching the item and filling
            // it.
            LBItem &item = ListboxItems(Data(listbox))[i];
            item.flags = items[i].flags;
            item.symbol = items[i].symbol;
            item.text = t;
            // Has to come after the flags and the symbol are set, as it derives flags from them: a
            // separator symbol, for example, gives the item the separator and unselectable flags.
            ListboxSetFlagsFromGlyph(&item);
        }
    }
    // One vector of arguments for each recorded call of that name, in the order drawn.
    std::vector<std::vector<int64>> Calls(const char *name) { return CallsNamed(RecordedDrawCalls(), name); }
    // The texts of the text boxes drawn, in order.
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const DrawCall &c : RecordedDrawCalls())
            if (c.op == kQBDDrawTextBox) out.push_back(c.text);
        return out;
    }

    static inline RsrcFileRefnum gAppFile = kNoRsrcFile;
    EngineHooks savedEngine_{};
    ImageID target_ = 0;
    std::unique_ptr<DrawRecorder> recorder_;
    GPort savedPort_{};
    WindHandle savedWind_ = nullptr;
    int dummyWindow_ = 0;
};

TEST_F(ListboxDraw, RowsShowTextSelectionDisabledItemsSeparatorsIndentAndFocus) {
    // Rows of 11 pixels from 10 down; the list ends at 104, left of the bar.
    const int32 listbox = Make(0, Rect{10, 20, 110, 120}, 0);
    // The five items take rows at 10, 21, 32, 43 and 54. The separator is the fourth, so the
    // fourth text box drawn belongs to the fifth row, 54 to 65.
    Items(listbox, {{0, 0, "alpha"},
                    {kLBItemSelected, 0, "beta"},
                    {kLBItemDisabled, 0, "gamma"},
                    {0, kLBSymbolSeparator | 3, "not shown"},
                    {(2u << 24) | kLBItemFocus, 0, "delta"}});
    // Drops the calls recorded so far, so that what follows counts the calls of this one draw.
    RecordDrawClear();
    ListboxImmDraw(heap(), listbox, kDrawNormal, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"alpha", "beta", "gamma", "delta"})) << "a separator has no text";
    const auto boxes = Calls("DrawTextBox");
    ASSERT_EQ(boxes.size(), 4u);
    // top, left, bottom, right, mode, length, font, fore, back, hints.
    EXPECT_EQ(std::vector<int64>(boxes[0].begin(), boxes[0].begin() + 5), (std::vector<int64>{10, 25, 21, 104, 0}));
    // The selected row has the same rectangle width and mode as the plain one; the selection shows
    // in the two colours checked below and not in the mode.
    EXPECT_EQ(std::vector<int64>(boxes[1].begin(), boxes[1].begin() + 5), (std::vector<int64>{21, 25, 32, 104, 0}));
    EXPECT_EQ(std::vector<int64>(boxes[2].begin(), boxes[2].begin() + 5), (std::vector<int64>{32, 25, 43, 104, 0x100}))
        << "a disabled item's text is dimmed";
    EXPECT_EQ(std::vector<int64>(boxes[3].begin(), boxes[3].begin() + 5), (std::vector<int64>{54, 45, 65, 104, 0}))
        << "two levels of indent: 20 pixels";
    // Colours: black on the list's white; the selection inverted while
    // white has no hilite colour of its own; disabled items grey.
    ASSERT_EQ(DGetHiliteColor(0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(boxes[0][7], 0x000000);
    EXPECT_EQ(boxes[0][8], 0xFFFFFF);
    EXPECT_EQ(boxes[1][7], 0xFFFFFF);
    EXPECT_EQ(boxes[1][8], 0x000000);
    EXPECT_EQ(boxes[2][7], 0xCCCCCC);
    EXPECT_EQ(boxes[2][8], 0xFFFFFF);
    // The separator: its row painted, a line across its middle.
    EXPECT_EQ(Calls("MoveTo"), (std::vector<std::vector<int64>>{{20, 48}}));
    // The line starts at the list's left edge, 20, at height 43 + 11 / 2 = 48, and runs 104 - 20 -
    // 1 = 83 pixels, which ends on the last pixel inside the right edge.
    EXPECT_EQ(Calls("Line"), (std::vector<std::vector<int64>>{{83, 0}}));
    const auto paints = Calls("PaintRect");
    EXPECT_NE(std::find(paints.begin(), paints.end(), std::vector<int64>{43, 20, 54, 104}), paints.end());
    // The focus mark frames its whole row.
    EXPECT_EQ(Calls("FrameRect"), (std::vector<std::vector<int64>>{{54, 20, 65, 104}}));
}

TEST_F(ListboxDraw, SymbolsBuiltInAndCustom) {
    // For custom symbols the image number serves as a yes or no, since the check below compares
    // their kind. The numbers 1000 to 1022 name the 23 custom symbols, 1023 is one too many, and
    // without the wide column a custom number draws nothing.
    struct Case {
        const char *what;
        uint32 flags;
        uint32 itemFlags;
        int32 symbol;
        ImageID image;      // 0: no symbol drawn
        int32 symbolWidth;  // the column the symbol is centred in
        bool greyed;
    } cases[] = {
        {"built-in", kListboxSymbols, 0, 1, ListboxGlyphToImage(1), 16, false},
        {"built-in in the wide column", kListboxSymbols | kListboxWideSymbols, 0, 36, ListboxGlyphToImage(36), 22, false},
        {"custom", kListboxSymbols | kListboxWideSymbols, 0, 1000, 1, 22, false},
        {"the last custom", kListboxSymbols | kListboxWideSymbols, 0, 1022, 23, 22, false},
        {"past the custom ones", kListboxSymbols | kListboxWideSymbols, 0, 1023, 0, 22, false},
        {"custom needs the wide column", kListboxSymbols, 0, 1000, 0, 16, false},
        {"disabled custom: greyed", kListboxSymbols | kListboxWideSymbols, kLBItemDisabled, 1005, 6, 22, true},
        {"disabled built-in: not greyed", kListboxSymbols, kLBItemDisabled, 2, ListboxGlyphToImage(2), 16, false},
        {"symbols hidden", 0, 0, 1, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        v = std::make_unique<ScriptVI>();
        // A fresh panel for each case, since the options decide the row height and the column
        // width when the listbox is made.
        const int32 listbox = Make(c.flags, Rect{0, 0, 100, 100}, 0);
        Items(listbox, {{c.itemFlags, uint32(c.symbol), "x"}});
        RecordDrawClear();
        ListboxImmDraw(heap(), listbox, kDrawNormal, 0);
        const auto images = Calls("DrawImage");
        if (!c.image) {
            EXPECT_TRUE(images.empty());
            continue;
        }
        ASSERT_EQ(images.size(), 1u);
        // A custom symbol's image is the family loaded n-th (its id in a
        // fresh image table is not known here: compare by kind).
        if (c.symbol >= 1000)
            EXPECT_EQ(IGetType(ImageID(images[0][0])), kImageFamily);
        else
            EXPECT_EQ(images[0][0], c.image);
        Rect natural{};
        // The image's own size, from which the centring is worked out. The single row starts at 0,
        // 0, so the recorded target position is the margin itself.
        IGetRect(ImageID(images[0][0]), &natural);
        const int32 w = natural.right - natural.left, h = natural.bottom - natural.top;
        const int32 rowHeight = RowHeight(listbox);
        EXPECT_EQ(images[0][5], (rowHeight - h) / 2) << "centred in the row";
        EXPECT_EQ(images[0][6], (c.symbolWidth - w) / 2) << "centred in the column";
        // Greying is a separate call over the finished symbol. It is expected for a disabled
        // custom symbol; the disabled built-in one is drawn without it.
        EXPECT_EQ(Calls("GrayOutRect").size(), c.greyed ? 1u : 0u);
        // The text starts exactly where the symbol column ends, at 16 or 22, however wide the
        // image in it is.
        EXPECT_EQ(Calls("DrawTextBox")[0][1], c.symbolWidth) << "the text right of the column";
    }
}

TEST_F(ListboxDraw, RedrawsAfterAnItemTheItemsOrTheValueChanged) {
    const int32 listbox = Make(0, Rect{0, 0, 44, 100}, 0);  // 4 rows of 11
    Items(listbox, {{0, 0, "a"}, {0, 0, "b"}, {0, 0, "c"}, {0, 0, "d"}, {0, 0, "e"}, {0, 0, "f"}});
    const int32 list = FindPart(heap(), listbox, kPartListboxList, 0);
    // With four rows from item 1 the view shows items 1 to 4, "b" to "e". Items 0 and 5 lie just
    // outside it, one on each side.
    Data(listbox)->topItem = 1;

    RecordDrawClear();
    ListboxItemChanged(heap(), listbox, Data(listbox), 2);
    EXPECT_EQ(Texts(), std::vector<std::string>{"c"}) << "only the changed row";
    for (int32 hidden : {0, 5}) {
        RecordDrawClear();
        ListboxItemChanged(heap(), listbox, Data(listbox), hidden);
        EXPECT_TRUE(RecordedDrawCalls().empty()) << hidden << " is not shown";
    }
    RecordDrawClear();
    // Redraws the four visible rows in place; the absence of a ScrollRect call shows that no
    // pixels were shifted.
    ListboxContentsChanged(heap(), listbox);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_EQ(Calls("ScrollRect").size(), 0u);

    // A list waiting for its update is invalidated instead of drawn.
    {
        RecordInvalidations inval(v->p);
        // With this flag on the list part the change has to go through an invalidated rectangle,
        // since drawing directly could paint over whatever overlaps it.
        ObjAt(heap(), list)->flags = ObjAt(heap(), list)->flags | kFPObjOverlapped;
        RecordDrawClear();
        ListboxItemChanged(heap(), listbox, Data(listbox), 3);
        EXPECT_TRUE(Texts().empty());
        // Item 3 with first item 1 is row 2, so its top is 2 * 11 = 22. The right edge, 84, leaves
        // the scroll bar's 16 pixels out of the rectangle.
        EXPECT_EQ(gInvalidRects, (std::vector<Rect>{Rect{22, 0, 33, 84}})) << "item 3 is the third row";
        ObjAt(heap(), list)->flags = ObjAt(heap(), list)->flags & ~kFPObjOverlapped;
    }

    // A new value moves the marks; a greyed listbox waits for its update.
    const int32 two = 2;
    EXPECT_EQ(oDisplayVal(heap(), listbox, nullptr, &two), 0);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{2});
    ObjAt(heap(), listbox)->flags = ObjAt(heap(), listbox)->flags | kFPObjGreyed;
    const int32 four = 4;
    // For a greyed listbox the reply carries 0x20000 and the marks stay on item 2: the new value
    // isn't taken over yet. The ungreyed call above answered 0 and moved the mark at once.
    EXPECT_EQ(oDisplayVal(heap(), listbox, nullptr, &four), 0x20000);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{2});
    ObjAt(heap(), listbox)->flags = ObjAt(heap(), listbox)->flags & ~kFPObjGreyed;

    // The Draw method takes a list stored with the content id as the list,
    // sets the marks from the value and draws the rows after the list part.
    ObjAt(heap(), list)->partID = int16(kPartContent);
    RecordDrawClear();
    // The value is handed to the draw itself, so the marks move to item 4 here even though the
    // greyed call before left them on 2.
    oDraw(heap(), listbox, &four, 0, kDrawNormal);
    EXPECT_EQ(ObjAt(heap(), list)->partID, kPartListboxList);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{4});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "c", "d", "e"}));
    const auto boxes = Calls("DrawTextBox");
    ASSERT_EQ(boxes.size(), 4u);
    // Item 4 is the fourth visible row, 4 - 1 = 3 counted from 0. Its black background shows that
    // the marks were set before the rows were drawn.
    EXPECT_EQ(boxes[3][8], 0x000000) << "the selected row, inverted";
}

// ---- Operating ----

// Listboxes of six items "a".."f" (or given ones) in four rows of 11 pixels
// from the panel's top, operated through their Doit method on a stepped
// clock that passes the tracking interval at every event.
class ListboxOperate : public ListboxDraw {
protected:
    void SetUp() override {
        ListboxDraw::SetUp();
        // From here on time stands still unless a test advances gClock, which makes the tracking
        // interval and the type-ahead pause exact.
        savedClock_ = SetMilliSecsSource(SteppedClock);
        savedTimeout_ = gMGConfigSettings.trackTimeout;
        gMGConfigSettings.trackTimeout = 0;
    }
    void TearDown() override {
        gMGConfigSettings.trackTimeout = savedTimeout_;
        SetMilliSecsSource(savedClock_);
        ListboxDraw::TearDown();
    }
    int32 MakeItems(uint32 flags, std::vector<std::string> texts = {"a", "b", "c", "d", "e", "f"}) {
        const int32 listbox = Make(flags, Rect{0, 0, 44, 100}, 0);
        // A script cannot set every option (toggling, key match): set them
        // on the made listbox.
        ObjField<ube32>(heap(), listbox, kListboxFlagsAt) = flags;
        std::vector<ItemSpec> items;
        for (const std::string &t : texts) items.push_back({0, 0, t});
        Items(listbox, items);
        return listbox;
    }
    // Selects the items, the value following.
    void Select(int32 listbox, std::initializer_list<int32> items) {
        // Adds marks without clearing those already there; calling it once for each index builds
        // up the same selection as one call with the whole list.
        for (int32 i : items) ListboxItems(Data(listbox))[i].flags |= kLBItemSelected;
        // Writes to the listbox's own data in the panel. If the marks changed without this, the
        // value would disagree with them before the operation under test even began.
        ListboxWriteValue(heap(), listbox, oDataPtr(heap(), listbox, 0, 0, nullptr), Data(listbox));
    }
    std::vector<std::string> Order(int32 listbox) {
        std::vector<std::string> out;
        for (int32 i = 0; i < ListboxItemCount(Data(listbox)); i++) {
            UHandle t = ListboxItems(Data(listbox))[i].text.get();
            int32 n = 0;
            std::memcpy(&n, *t, 4);
            out.emplace_back(reinterpret_cast<const char *>(*t + 4), size_t(n));
        }
        return out;
    }
    // The listbox's value: its indices (an array value) or its one index.
    std::vector<int32> Value(int32 listbox) {
        // This local v hides the fixture's panel of the same name for the rest of the method.
        const void *v = oDataPtr(heap(), listbox, 0, 0, nullptr);
        // No data at all gives -99, which is no item index, so the mistake shows in the comparison
        // instead of passing as an empty selection.
        if (!v) return {-99};
        if (!(ObjField<ube32>(heap(), listbox, kListboxFlagsAt) & kListboxArray)) {
            int32 i = 0;
            std::memcpy(&i, v, 4);
            return {i};
        }
        return Int32Array(static_cast<const HandleSlot *>(v)->get());
    }
    // One mouse event on the list part over row `row` (counted from the
    // list's top; may lie below the rows), h pixels from the left.
    int32 Mouse(int32 listbox, intptr_t what, int32 row, uint32 modifiers = 0, int32 h = 30) {
        gClock += 10;  // past the tracking interval
        ActionRec rec;
        rec.partID = kPartListboxList;
        rec.event.what = what;
        // The middle of the row: row 3 gives 3 * 11 + 5 = 38, inside 33 to 44. It falls in the
        // upper half of the row, which decides where a drag drops.
        rec.event.where = WEventPointWord(int16(row * 11 + 5), int16(h));
        rec.event.modifiers = intptr_t(modifiers);
        return TrackDoit(listbox, rec);
    }
    // oDoit of action 14 through the path of the listbox's list part.
    int32 TrackDoit(int32 listbox, ActionRec &rec) {
        PathScope scope;
        EXPECT_TRUE(scope.ok());
        const int32 list = ObjPartsList(heap(), listbox);
        // Looks the list part up by its id, because the path names a part by its position in the
        // listbox's parts list and that position isn't fixed here.
        int32 index = 0;
        while (index < ListCount(heap(), list) && ObjAt(heap(), ListEntry(heap(), list, index))->partID != kPartListboxList)
            index++;
        // Two segments: the first leads from the listbox to the part at that position, the second
        // ends the path at the part itself. Without the second the action would be aimed at the
        // listbox as a whole.
        PathSeg *next = PutPathSeg(scope.seg(), listbox, kDPGroupDDO, kPathPart, index);
        PutPathSeg(next, ListEntry(heap(), list, index), kDPGroupCosmetic, kPathSelf, 0);
        return oDoit(heap(), listbox, scope.seg(), kActTrack, &rec);
    }
    int32 Click(int32 listbox, int32 row, uint32 modifiers = 0) {
        Mouse(listbox, weMouseDown, row, modifiers);
        // The reply is that of the mouse up; the one of the mouse down is dropped. A test that
        // needs the first reply has to send the two events itself.
        return Mouse(listbox, weMouseUp, row, modifiers);
    }
    // For navigation keys ch stays 0; a typed character is sent as vkAscii with the character in
    // ch. The path has one segment, since keys go to the listbox and not to one of its parts.
    int32 Key(int32 listbox, int16 vkey, char ch = 0) {
        ActionRec rec;
        rec.event.what = weKey;
        rec.event.vkey = WEventVKeyWord(vkey);
        rec.event.ch = uint8(ch);
        PathScope scope;
        EXPECT_TRUE(scope.ok());
        PutPathSeg(scope.seg(), listbox, kDPGroupDDO, kPathSelf, 0);
        return oDoit(heap(), listbox, scope.seg(), kActText, &rec);
    }
    int32 Top(int32 listbox) { return Data(listbox)->topItem; }

    CurrentTrackGuard track_;
    MilliSecsSource savedClock_ = nullptr;
    int32 savedTimeout_ = 0;
};

TEST_F(ListboxOperate, ClicksAndShiftClicksInEachSelectionMode) {
    constexpr uint32 kShift = kWModShift;
    struct Step {
        intptr_t what;  // weMouseDown, weMouseMove or weMouseUp
        int32 row;
        uint32 modifiers;
    };
    auto click = [](int32 row, uint32 m = 0) { return std::vector<Step>{{weMouseDown, row, m}, {weMouseUp, row, m}}; };
    // Each name starts with the selection mode, the low bits of the flags. With three items the
    // fourth row is empty, so a click on row 3 lands below the last item: mode 0 then clears the
    // selection, while mode 1 takes item 2, the last one.
    struct Case {
        const char *what;
        uint32 flags;
        std::vector<int32> before;
        std::vector<Step> steps;
        std::vector<int32> after;
        int32 items = 6;
    } cases[] = {
        {"0: a click selects one item", 0, {2}, click(1), {1}},
        {"0: below the last item deselects all", 0, {1}, click(3), {}, 3},
        {"0: Shift on an unselected item is a click", 0, {1}, click(2, kShift), {2}},
        {"0: Shift on the only selected item deselects it", 0, {1}, click(1, kShift), {}},
        {"0 toggling: a click on the selected item deselects it", kListboxToggle, {1}, click(1), {}},
        {"1: below the last item selects the last", 1, {0}, click(3), {2}, 3},
        {"1: Shift is a click", 1, {0}, click(2, kShift), {2}},
        {"1: the selected item stays", 1, {2}, click(2), {2}},
        {"2: Shift adds an item", 2, {1}, click(3, kShift), {1, 3}},
        {"2: Shift removes a selected item", 2, {1, 3}, click(1, kShift), {3}},
        {"2: Shift removes the last one", 2, {3}, click(3, kShift), {}},
        {"2: a plain click leaves one", 2, {1, 3}, click(2), {2}},
        {"2: Shift-drag extends over the rows", 2, {0},
         {{weMouseDown, 1, kShift}, {weMouseMove, 2, kShift}, {weMouseUp, 3, kShift}}, {0, 1, 2, 3}},
        {"3: Shift-drag over the selection keeps the last",
         3, {1, 2},
         {{weMouseDown, 1, kShift}, {weMouseMove, 2, kShift}, {weMouseUp, 2, kShift}}, {2}},
        {"3: Shift on the only selected item keeps it", 3, {2}, click(2, kShift), {2}},
        {"2 toggling: a click deselects", 2 | kListboxToggle, {1, 3}, click(3), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        v = std::make_unique<ScriptVI>();
        const std::vector<std::string> all{"a", "b", "c", "d", "e", "f"};
        // The array option lets the value hold any number of indices, so the same expected list
        // can be compared with both the marks and the value, even when it is empty.
        const int32 listbox = MakeItems(c.flags | kListboxArray, std::vector<std::string>(all.begin(), all.begin() + c.items));
        for (int32 i : c.before) Select(listbox, {i});
        for (const Step &s : c.steps) Mouse(listbox, s.what, s.row, s.modifiers);
        EXPECT_EQ(Selected(listbox), c.after);
        EXPECT_EQ(Value(listbox), c.after) << "the value follows the marks";
    }
}

TEST_F(ListboxOperate, ADisabledItemIsPassedOverAndAScalarValueFollows) {
    const int32 listbox = MakeItems(1);
    // The scalar listbox is in mode 1. Its disabled item sits between two usable ones, so a drag
    // or a click can be made to end on it.
    ListboxItems(Data(listbox))[1].flags = kLBItemDisabled;
    ListboxSetFlagsFromGlyph(&ListboxItems(Data(listbox))[1]);
    Click(listbox, 0);
    EXPECT_EQ(Value(listbox), std::vector<int32>{0});
    Mouse(listbox, weMouseDown, 2);
    // The mouse goes down on item 2 and is dragged up to the disabled item 1. The selection
    // searches back from there toward where the drag began and ends on 2 again.
    Mouse(listbox, weMouseMove, 1);
    Mouse(listbox, weMouseUp, 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{2}) << "stepped back toward the anchor";
    // A plain click on the disabled item changes nothing, neither the mark nor the value, so the
    // earlier choice of 2 survives it.
    Click(listbox, 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{2}) << "a disabled item is never selected";
    EXPECT_EQ(Value(listbox), std::vector<int32>{2});
}

TEST_F(ListboxOperate, DraggingMovesTheSelectedItems) {
    const uint32 flags = 2 | kListboxDrag | kListboxArray;
    {
        const int32 listbox = MakeItems(flags);
        Select(listbox, {1, 3});
        // Item 1 is part of the selection, so pressing on it may be the start of a drag. Reducing
        // the selection to one item at this point would lose item 3 from the dragged set.
        Mouse(listbox, weMouseDown, 1);
        EXPECT_EQ(Selected(listbox), (std::vector<int32>{1, 3})) << "the others stay until the mouse up";
        Mouse(listbox, weMouseMove, 2);
        RecordDrawClear();
        Mouse(listbox, weMouseMove, 3);
        int32 state = 0;
        GetSetCurrentTrackState(0, &state, 0);
        // The high word is the drop position and the low word the state: (3 << 16) | 8 is 0x30008.
        // The pointer is at 38 in a row from 33 to 44, so the items go before item 3 and not after
        // it.
        EXPECT_EQ(state, (3 << 16) | 8) << "dragging, to drop before item 3 (the pointer in its upper half)";
        // The drop line along item 3's top edge.
        const auto moves = Calls("MoveTo");
        // The row's top edge is 3 * 11 = 33, counted from the list's top, which here is the
        // panel's top.
        EXPECT_NE(std::find(moves.begin(), moves.end(), std::vector<int64>{0, 33}), moves.end());
        const int32 reply = Mouse(listbox, weMouseUp, 3);
        EXPECT_NE(reply & kReplyValueChanged, 0);
        // Items 1 and 3 are collected and put down together before old item 3, keeping their
        // order: "b" and "d" end up at 2 and 3. The marks travel with the items and the value is
        // rewritten to match.
        EXPECT_EQ(Order(listbox), (std::vector<std::string>{"a", "c", "b", "d", "e", "f"}));
        EXPECT_EQ(Selected(listbox), (std::vector<int32>{2, 3}));
        EXPECT_EQ(Value(listbox), (std::vector<int32>{2, 3}));
        // The mouse up clears the track state. If it lasted, the next mouse down would begin in
        // the middle of a drag.
        GetSetCurrentTrackState(0, &state, 0);
        EXPECT_EQ(state, 0);
    }
    // Dropping where the items already are moves nothing.
    v = std::make_unique<ScriptVI>();
    const int32 listbox = MakeItems(flags);
    Select(listbox, {1, 2});
    Mouse(listbox, weMouseDown, 1);
    Mouse(listbox, weMouseMove, 2);
    Mouse(listbox, weMouseMove, 1);
    // Dropping items 1 and 2 before item 1 leaves the order as it is, so the reply must not claim
    // a changed value even though a drag did take place.
    EXPECT_EQ(Mouse(listbox, weMouseUp, 1) & kReplyValueChanged, 0);
    EXPECT_EQ(Order(listbox), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    // The position counts in the order before the move: 5 is "f", so "b" and "c" go in front of it
    // and "d" and "e" close up the gap.
    EXPECT_EQ(ListboxMoveSelected(heap(), listbox, 5), 0x10008) << "moved to before item 5";
    EXPECT_EQ(Order(listbox), (std::vector<std::string>{"a", "d", "e", "b", "c", "f"}));
    // Six items have positions up to 6, the place after the last item. 7 is refused with 0 and
    // nothing moves.
    EXPECT_EQ(ListboxMoveSelected(heap(), listbox, 7), 0) << "no such position";
}

TEST_F(ListboxOperate, TypeAheadOnTheSteppedClock) {
    struct Case {
        const char *typed;
        uint32 flags;
        int32 want;
    } cases[] = {
        {"be", 1, 1},          // begins with it
        {"bz", 1, 2},          // the first sorting after
        {"zz", 1, 2},          // the last sorting before
        {"B", 1, 0},           // case counts: every item sorts after "B"
        {"B", 1 | 0x20, 1},    // ignoring case
        {"g a", 1, 2},         // in mode 1 a space is typed ahead too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        v = std::make_unique<ScriptVI>();
        const int32 listbox = MakeItems(c.flags, {"alpha", "beta", "gamma"});
        // The type-ahead outlives the listbox it began in, so it is ended here; otherwise the
        // letters typed in the case before would be the start of this prefix.
        Key(listbox, vkEnter);  // no type-ahead in progress
        for (const char *ch = c.typed; *ch; ch++) {
            // Ten milliseconds between letters is far below the pause that ends a prefix, so each
            // letter adds to the one before.
            gClock += 10;
            Key(listbox, vkAscii, *ch);
        }
        EXPECT_EQ(Selected(listbox), std::vector<int32>{c.want});
    }
    // A pause of 1000 ms goes on with the prefix, a longer one starts anew.
    v = std::make_unique<ScriptVI>();
    const int32 listbox = MakeItems(1, {"alpha", "beta", "gamma"});
    Key(listbox, vkAscii, 'g');
    // Exactly 1000 still continues the prefix. Were it started anew, "a" alone would select
    // "alpha", item 0, instead of staying on "gamma".
    gClock += 1000;
    Key(listbox, vkAscii, 'a');
    EXPECT_EQ(Selected(listbox), std::vector<int32>{2}) << "\"ga\"";
    // One millisecond more ends the prefix: the next "a" stands alone and moves the selection from
    // item 2 to 0, which the reply reports as a changed value.
    gClock += 1001;
    EXPECT_EQ(Key(listbox, vkAscii, 'a') & kReplyValueChanged, kReplyValueChanged);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{0}) << "\"a\"";
    EXPECT_EQ(Value(listbox), std::vector<int32>{0});

    // Left and right go to the previous and next item that begins with the
    // prefix, wrapping around; from no selection the search still ends.
    v = std::make_unique<ScriptVI>();
    // Item 1, "b", doesn't begin with the prefix, so Right from 0 has to jump to 2. The next two
    // go to 3 and around to 0, and Left from 0 goes around to 3.
    const int32 more = MakeItems(0, {"ab", "b", "ac", "ad"});
    Key(more, vkEnter);  // ends the type-ahead of the listbox before
    Key(more, vkRight);
    EXPECT_EQ(Selected(more), std::vector<int32>{}) << "no type-ahead in progress";
    Key(more, vkAscii, 'a');
    EXPECT_EQ(Selected(more), std::vector<int32>{0});
    Key(more, vkRight);
    EXPECT_EQ(Selected(more), std::vector<int32>{2});
    Key(more, vkRight);
    Key(more, vkRight);
    EXPECT_EQ(Selected(more), std::vector<int32>{0}) << "wrapped around";
    Key(more, vkLeft);
    EXPECT_EQ(Selected(more), std::vector<int32>{3});
    // Clears the mark behind the listbox's back while the prefix is still in progress. The search
    // then has no selected item to start from and must still come to an end.
    ListboxItems(Data(more))[3].flags &= ~kLBItemSelected;
    Key(more, vkRight);
    EXPECT_EQ(Selected(more), std::vector<int32>{0}) << "from no selection";
}

TEST_F(ListboxOperate, KeysScrollAndMoveTheSelection) {
    const int32 listbox = MakeItems(0, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    // Ten items in four rows. The cases below run in order on this one listbox, each starting
    // where the one before left off, so they can't be reordered or run alone.
    Select(listbox, {3});
    ListboxItems(Data(listbox))[4].flags = kLBItemDisabled | kLBItemUnselectable;
    // Page down from 5 would go past the last full page and stops at 10 - 4 = 6. Page up from 6
    // then lands on 3, a step of three rows, one fewer than the page shows.
    Data(listbox)->topItem = 5;
    struct Case {
        const char *what;
        int16 vkey;
        int32 top;
        std::vector<int32> selected;
    } cases[] = {
        {"page down: the last full page", vkPageDown, 6, {3}},
        {"page up", vkPageUp, 3, {3}},
        {"home", vkHome, 0, {3}},
        {"end", vkEnd, 6, {3}},
        {"down passes the disabled item and scrolls it to the top", vkDown, 5, {5}},
        {"up passes it again", vkUp, 3, {3}},
        {"up again", vkUp, 2, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Down starts from the selected item 3, not from the view. It skips item 4 and takes 5,
        // which lies above first item 6, so the view scrolls up until 5 is its top row.
        Key(listbox, c.vkey);
        EXPECT_EQ(Top(listbox), c.top);
        EXPECT_EQ(Selected(listbox), c.selected);
    }
    // A space in mode 0 deselects; the newline activates the only selected
    // item, which the activated-item property reads once.
    Key(listbox, vkAscii, ' ');
    EXPECT_EQ(Selected(listbox), std::vector<int32>{});
    // Nothing is selected any more, so this second space has no selection to remove. It must not
    // leave one behind either, or the newline after it would activate an item.
    Key(listbox, vkAscii, ' ');
    Key(listbox, vkAscii, '\n');
    EXPECT_EQ(Data(listbox)->activeItem, -1) << "nothing selected: item 0 was only scrolled to";
    // With nothing selected Down takes item 0, which gives the newline one selected item to
    // activate.
    Key(listbox, vkDown);
    Key(listbox, vkAscii, '\n');
    EXPECT_EQ(Data(listbox)->activeItem, 0);
}

TEST_F(ListboxOperate, AnIndicatorOnlyScrolls) {
    const int32 listbox = MakeItems(0);
    // The flag is set on the finished object, so the listbox behaves as an indicator while its
    // items and options are the same as in the tests before.
    ObjAt(heap(), listbox)->flags = ObjAt(heap(), listbox)->flags | kFPObjIndicator;
    Select(listbox, {0});
    // On a control Down would move the selection to item 1. An indicator scrolls by one item
    // instead and leaves its value alone.
    Key(listbox, vkDown);
    EXPECT_EQ(Top(listbox), 1);
    EXPECT_EQ(Selected(listbox), std::vector<int32>{0});
    Key(listbox, vkAscii, 'c');
    EXPECT_EQ(Top(listbox), 0) << "a character scrolls to the first item";
    EXPECT_EQ(Selected(listbox), std::vector<int32>{0});
    // The Mouse method starts no track on the rows, only on the scroll bar.
    ActionRec rec;
    PanelEvent ev{kPanelClick, Point{5, 30}, 0};
    PathScope scope;
    rec.where = ev.where;
    // The point is at height 5 and 30 from the left, over the first row. kTrackHit means that the
    // click hit the listbox without starting a track.
    EXPECT_EQ(oMouse(heap(), listbox, &ev, scope.seg(), &rec), kTrackHit);
    // The bar takes the right 16 pixels, 84 to 100, so 90 lies on it and the answer becomes
    // kTrackMouse.
    ev.where = Point{5, 90};
    // Cleared because the first call was given the same record and may have left something in it.
    rec = ActionRec{};
    rec.where = ev.where;
    EXPECT_EQ(oMouse(heap(), listbox, &ev, scope.seg(), &rec), kTrackMouse);
}

TEST_F(ListboxOperate, TheScrollBarScrolls) {
    const int32 listbox = MakeItems(0);
    // The down arrow at the bar's bottom.
    ActionRec rec;
    rec.partID = kPartListboxList;
    rec.event.what = weMouseDown;
    rec.event.where = WEventPointWord(40, 92);
    // A press on the arrow scrolls by one item at the mouse down itself, with no need for a mouse
    // up.
    EXPECT_EQ(TrackDoit(listbox, rec), 0x10001);
    EXPECT_EQ(Top(listbox), 1);
    Rect list{}, bar{};
    ListboxListRects(heap(), listbox, &list, &bar);
    // Passes the bar's rectangle just fetched, so the point is judged against where the bar really
    // is. The upper half of the answer is masked off and not compared.
    EXPECT_EQ(ListboxTrackScrollBar(heap(), listbox, Point{40, 92}, &bar, weMouseUp, Data(listbox)) & 0xFFFF, 1);
}

// ---- Properties ----

// One property value in a node: its descriptor and its data.
class ListProp : public PropValue {
public:
    using PropValue::PropValue;
    int32 I32() const { return At<int32>(0); }
    void SetI32(int32 x) { Put(0, x); }
    // An array value of the elements.
    void SetArray(const std::vector<int32> &xs) {
        // Gives the array one dimension of the wanted length first. The handle is read from the
        // slot after this call, because the resize may have created or replaced it.
        ASSERT_EQ(NumericArrayResize(3, 1, Data(), int32(xs.size())), mgNoErr);
        UHandle h = reinterpret_cast<HandleSlot *>(Data())->get();
        const int32 n = int32(xs.size());
        std::memcpy(*h, &n, 4);
        // For an empty list nothing is copied, as the vector's data pointer may then be null; the
        // count of 0 alone describes the array.
        if (n) std::memcpy(*h + 4, xs.data(), size_t(n) * 4);
    }
    std::vector<int32> Array() const {
        return Int32Array(reinterpret_cast<const HandleSlot *>(Data())->get());
    }
    void SetStrings(const std::vector<std::string> &ss) {
        // The elements are string handles, and each slot takes 4 bytes like a uint32, so the
        // numeric resize is used to make room for them.
        ASSERT_EQ(NumericArrayResize(tdUInt32, 1, Data(), int32(ss.size())), mgNoErr);
        UHandle h = reinterpret_cast<HandleSlot *>(Data())->get();
        const int32 n = int32(ss.size());
        std::memcpy(*h, &n, 4);
        for (int32 i = 0; i < n; i++) {
            const int32 len = int32(ss[size_t(i)].size());
            UHandle s = DSNewHandle(4 + len);
            std::memcpy(*s, &len, 4);
            std::memcpy(*s + 4, ss[size_t(i)].data(), size_t(len));
            HandleSlot slot(s);
            // Copies the slot itself, not the string, into element i. The array then refers to the
            // handle, which the test doesn't dispose of.
            std::memcpy(*h + 4 + 4 * i, &slot, 4);
        }
    }
    std::vector<std::string> Strings() const {
        std::vector<std::string> out;
        UHandle h = reinterpret_cast<const HandleSlot *>(Data())->get();
        if (!h) return out;
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        for (int32 i = 0; i < n; i++) {
            UHandle s = reinterpret_cast<HandleSlot *>(*h + 4 + 4 * i)->get();
            int32 len = 0;
            // An element without a handle is read as an empty string, the same rule as for the
            // items' texts.
            if (s) std::memcpy(&len, *s, 4);
            out.emplace_back(s ? reinterpret_cast<const char *>(*s + 4) : "", size_t(len));
        }
        return out;
    }
};

// The listbox's own properties through its registered Attribute method, as
// the last property of a node, drawn on the recording drawable.
class ListboxProperties : public ListboxOperate {
protected:
    int32 Access(int32 listbox, int32 i, ListProp &value, int32 read) {
        AttrParams params;
        params.typeMap = value.Map();
        params.read = read;
        params.last = 1;
        // The listbox's own properties are numbered after those shared by all objects, so the
        // index i used in the tests is moved up by the number of common ones.
        params.index = NumOfElts(gTDTable[kAttrCommon]) + i;
        params.data = value.Data();
        const int32 reply = oAttribute(heap(), listbox, &params, 1);
        EXPECT_EQ(params.err, mgNoErr);
        // An index of -1 on return says that the listbox recognised the property. Any other value
        // would mean that it passed the number by, and the data would then prove nothing.
        EXPECT_EQ(params.index, -1) << "taken";
        return reply;
    }
    int32 ReadI32(int32 listbox, int32 i, const char *type = "i32") {
        ListProp value(type);
        Access(listbox, i, value, 1);
        // A bool takes a single byte in the data; reading it as an int32 would pull in bytes that
        // don't belong to it. Any type name starting with "b" is treated so, the others as 32
        // bits.
        return type[0] == 'b' ? value.Data()[0] : value.I32();
    }
    int32 WriteI32(int32 listbox, int32 i, int32 x, const char *type = "i32") {
        ListProp value(type);
        if (type[0] == 'b') value.Data()[0] = uint8(x);
        else value.SetI32(x);
        return Access(listbox, i, value, 0);
    }
};

TEST_F(ListboxProperties, NumbersReadAndWritten) {
    // Each case writes one number and reads it back, so the last column shows how the listbox
    // limited it. 20000 rows become 16000 / 11 = 1454, a list of 15994 pixels. A refused mode
    // reads 0 because that is the mode the listbox was made with.
    struct Case {
        const char *what;
        int32 index;
        const char *type;
        int32 write;
        int32 read;
        int32 items = 10;
    } cases[] = {
        {"rows: at least 1", 0, "i32", 0, 1},
        {"rows: as many as fit below 16000", 0, "u32", 20000, 16000 / 11},
        {"rows", 0, "i32", 6, 6},
        {"width: at least 64", 1, "u32", 10, 64},
        {"width", 1, "u32", 150, 150},
        {"selection mode", 2, "i32", 3, 3},
        {"selection mode 7 is refused", 2, "i32", 7, 0},
        {"selection mode -1 is refused", 2, "i32", -1, 0},
        {"key match: caseless", 3, "i32", 2, 2},
        {"key match: case", 3, "i32", 1, 1},
        {"key match: anything else clears", 3, "i32", 5, 0},
        {"scroll bar hidden", 4, "bool", 0, 0},
        {"symbols shown", 5, "bool", 1, 1},
        {"top item pinned to the last page", 6, "i32", 100, 6},
        {"top item of a short list", 6, "i32", 100, 0, 3},
        {"top item", 6, "i32", 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        v = std::make_unique<ScriptVI>();
        std::vector<std::string> texts;
        for (int32 i = 0; i < c.items; i++) texts.push_back(std::to_string(i));
        // Ten items in four rows hold the first item at 10 - 4 = 6 at most; with three items it
        // can only be 0.
        const int32 listbox = MakeItems(0, texts);
        WriteI32(listbox, c.index, c.write, c.type);
        EXPECT_EQ(ReadI32(listbox, c.index, c.type), c.read);
    }
    // What the writes change besides.
    v = std::make_unique<ScriptVI>();
    const int32 listbox = MakeItems(0);
    // Both bits of the mask must be in the reply, while other bits may be set as well. Writing the
    // same number again gives a plain 0, so an unchanged value causes no further work.
    EXPECT_EQ(WriteI32(listbox, 0, 2) & 0x20080, 0x20080);
    const Rect list = ObjBounds(heap(), FindPart(heap(), listbox, kPartListboxList, 0));
    EXPECT_EQ(list.bottom - list.top, 22) << "two rows";
    EXPECT_EQ(WriteI32(listbox, 0, 2), 0) << "unchanged";
    // Showing symbols changes the row height from 11 to 14, so this one property also refits the
    // list.
    WriteI32(listbox, 5, 1, "bool");
    EXPECT_EQ(RowHeight(listbox), 14) << "rows for symbols";
    WriteI32(listbox, 4, 0, "bool");
    Rect bar{};
    // The answer is 0 when there is no scroll bar. The list rectangle isn't wanted here, and a
    // null pointer leaves it out.
    EXPECT_EQ(ListboxListRects(heap(), listbox, nullptr, &bar), 0);
    Data(listbox)->activeItem = 3;
    EXPECT_EQ(ReadI32(listbox, 7), 3);
    EXPECT_EQ(ReadI32(listbox, 7), -1) << "read once";
}

TEST_F(ListboxProperties, ItemTextsSymbolsAndDisabledItems) {
    const int32 listbox = MakeItems(kListboxSymbols, {"a", "b", "c", "d", "e"});
    int32 value = 6;
    // Puts 6 straight into the data although the five items end at 4. The value waits there until
    // there are enough items for it.
    std::memcpy(oDataPtr(heap(), listbox, 0, 0, nullptr), &value, 4);
    {
        ListProp texts("[]string");
        Access(listbox, 8, texts, 1);
        EXPECT_EQ(texts.Strings(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        RecordDrawClear();
        EXPECT_EQ(Access(listbox, 8, texts, 0), 0) << "the same texts change nothing";
        EXPECT_TRUE(RecordedDrawCalls().empty());
    }
    {
        // More items: the value's index 6 now names an item and is selected.
        ListProp texts("[]string");
        texts.SetStrings({"p", "q", "r", "s", "t", "u", "v"});
        // Moved off 0 so that the check below can tell a reset of the first visible item from one
        // that was never touched.
        Data(listbox)->topItem = 2;
        EXPECT_EQ(Access(listbox, 8, texts, 0), 0x10000);
        EXPECT_EQ(Order(listbox), (std::vector<std::string>{"p", "q", "r", "s", "t", "u", "v"}));
        EXPECT_EQ(Top(listbox), 0);
        EXPECT_EQ(Selected(listbox), std::vector<int32>{6});
    }
    {
        ListProp symbols("[]i32");
        symbols.SetArray({1, int32(kLBSymbolSeparator), 3});
        // Item 5 gets a symbol first, so that the 0 read back for it shows a symbol being cleared
        // and not one that was never there.
        ListboxItems(Data(listbox))[5].symbol = 4;
        Access(listbox, 9, symbols, 0);
        ListProp back("[]i32");
        Access(listbox, 9, back, 1);
        // Three symbols were written for seven items. The array read back has one element for each
        // item, and the separator comes back as the plain number 0x8000.
        EXPECT_EQ(back.Array(), (std::vector<int32>{1, 0x8000, 3, 0, 0, 0, 0})) << "items past the list get 0";
        EXPECT_EQ(ListboxItems(Data(listbox))[1].flags & (kLBItemSeparator | kLBItemUnselectable),
                  kLBItemSeparator | kLBItemUnselectable);
    }
    {
        Select(listbox, {2});
        ListProp disabled("[]i32");
        // Item 2 is named twice, 99 is past the seven items and -1 is below them. Reading back
        // gives a single 2: duplicates merge and indices outside the list are ignored.
        disabled.SetArray({2, 2, 99, -1});
        Access(listbox, 10, disabled, 0);
        ListProp back("[]i32");
        Access(listbox, 10, back, 1);
        EXPECT_EQ(back.Array(), std::vector<int32>{2});
        EXPECT_EQ(ListboxItems(Data(listbox))[2].flags & (kLBItemSelected | kLBItemUnselectable), kLBItemUnselectable)
            << "disabled, not selectable, deselected";
        // The written array replaces the whole set of disabled items instead of adding to it, so
        // an empty one enables item 2 again.
        disabled.SetArray({});
        Access(listbox, 10, disabled, 0);
        EXPECT_EQ(ListboxItems(Data(listbox))[2].flags & (kLBItemDisabled | kLBItemUnselectable), 0u);
        // Item 1 is unselectable because of its separator symbol, not because it was disabled.
        // Enabling the items must therefore work the flag out again from both causes and not
        // simply clear it.
        EXPECT_EQ(ListboxItems(Data(listbox))[1].flags & kLBItemUnselectable, kLBItemUnselectable)
            << "a separator stays unselectable";
    }
}

}  // namespace
