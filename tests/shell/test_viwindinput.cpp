// The VI window's event procedure fed by X input: the road panel opened in
// the whole program as a document (tests/shell/roadapp.h), clicked and typed
// into with XTEST. Each kind of control (numeric control, numeric indicator,
// Boolean, string) takes a click and a key that reach it through the main
// loop's X translation and VIWinProc, and the test looks at what the user
// sees: the value in the VI's data space, whether the diagram is to read it,
// the text the control shows and the window's pixels. A drag reaches the
// panel through the window's drop registration.
#include <X11/keysym.h>

#include "objects/track.h"
#include "tests/shell/roadapp.h"
// The display fixture, included here too: the build runs a test program
// whose source names it under its own X server.
#include "tests/graphics/xtest.h"

namespace {

class VIWindInput : public RoadApp {};
class VIWindDrag : public RoadApp {};

// A click into the numeric control's digits installs its text edit; with
// the old digits selected, 4, 2 and Return change its value, which waits
// for the diagram, and the window shows "42.00" at the right of the display,
// reaching further left than "3.25" did.
TEST_F(VIWindInput, NumericControlTakesAClickAndDigits) {
    WithRoadPanel([&] {
        const Rect before = Ink(kLevelDigits, kRoadText);
        ASSERT_FALSE(DEmptyRect(&before)) << "no digits shown";
        ClickAt(Centre(kLevelDigits));
        ASSERT_TRUE(Serve([&] { return Installed() == ctl[kRoadLevel]; })) << "no text edit";
        Settle();
        SelectAllInstalled();
        TypeKey(XK_4);
        TypeKey(XK_2);
        TypeKey(XK_Return);
        ASSERT_TRUE(Serve([&] { return Value<double>(kRoadLevel) == 42.0; }))
            << "value " << Value<double>(kRoadLevel);
        Settle();
        EXPECT_TRUE(Changed(kRoadLevel)) << "the value waits for the diagram";
        EXPECT_FALSE(Changed(kRoadReading));
        EXPECT_EQ(Shown(kRoadLevel, kPartNumText), "42.00");
        const Rect after = Ink(kLevelDigits, kRoadText);
        ASSERT_FALSE(DEmptyRect(&after));
        EXPECT_LT(after.left, before.left);
        EXPECT_GE(after.right, kLevelDigits.right - 6);
        EXPECT_EQ(At(Point{int16(kLevelHousing.top + 12), int16(kLevelHousing.left + 8)}), kRoadHousingFill)
            << "the housing stays";
    });
}

// The indicator's digits take the click (its text edit is installed) and
// the arrow keys, which move in its text; a typed digit and Return change
// neither what it shows nor its value.
TEST_F(VIWindInput, NumericIndicatorTakesTheClickAndArrowsButNoTyping) {
    WithRoadPanel([&] {
        const std::vector<uint32_t> shown =
            Pixels((*window_)->xWindow, XOf(kReadingDigits.left), YOf(kReadingDigits.top),
                   unsigned(kReadingDigits.right - kReadingDigits.left),
                   unsigned(kReadingDigits.bottom - kReadingDigits.top));
        ClickAt(Centre(kReadingDigits));
        ASSERT_TRUE(Serve([&] { return Installed() == ctl[kRoadReading]; })) << "no text edit";
        Settle();
        SelectAllInstalled();
        TH text = reinterpret_cast<TH>(Ext()->installedText.get());
        int32 start = -1, end = -1;
        TypeKey(XK_Right);
        ASSERT_TRUE(Serve([&] {
            TGetSelection(text, &start, &end);
            return start == end;
        })) << "the selection " << start << ".." << end << " did not become a caret";
        EXPECT_EQ(start, 5) << "the caret after the last digit";
        TypeKey(XK_7);
        TypeKey(XK_Return);
        Settle();
        EXPECT_EQ(Shown(kRoadReading, kPartNumText), "12.50");
        EXPECT_DOUBLE_EQ(Value<double>(kRoadReading), 12.5);
        EXPECT_FALSE(Changed(kRoadReading));
        // Nothing but the selection was drawn over the digits: with the
        // entry ended by a click on the bare panel they read as before.
        ClickAt(Point{190, 190});
        ASSERT_TRUE(Serve([&] { return Installed() == 0; })) << "the entry did not end";
        Settle();
        EXPECT_EQ(Pixels((*window_)->xWindow, XOf(kReadingDigits.left), YOf(kReadingDigits.top),
                         unsigned(kReadingDigits.right - kReadingDigits.left),
                         unsigned(kReadingDigits.bottom - kReadingDigits.top)),
                  shown);
    });
}

// A click on the Boolean's button switches it at the press: false, its
// button red, the change waiting for the diagram. Tab from the numeric
// control gives it the keyboard focus, past the indicator, which refuses it;
// the space bar switches it back, green again.
TEST_F(VIWindInput, BooleanTakesAClickAndTheSpaceBar) {
    WithRoadPanel([&] {
        const Point button{int16(kButton.top + 2), int16(kButton.left + 2)};
        ASSERT_EQ(Value<uint8>(kRoadOn), 1);
        ASSERT_EQ(At(button), kRoadButtonTrue);
        ClickAt(Centre(kButton));
        ASSERT_TRUE(Serve([&] { return Value<uint8>(kRoadOn) == 0; })) << "not switched";
        Settle();
        EXPECT_TRUE(Changed(kRoadOn));
        EXPECT_EQ(At(button), kRoadButtonFalse);

        Transfer(kRoadOn).flags &= ~kDCOTransferOperandUnread;  // as the diagram's read leaves it
        ClickAt(Centre(kLevelDigits));
        ASSERT_TRUE(Serve([&] { return Installed() == ctl[kRoadLevel]; }));
        TypeKey(XK_Tab);
        ASSERT_TRUE(Serve([&] { return Installed() == ctl[kRoadOn]; })) << "the focus went to " << Installed();
        TypeKey(XK_space);
        ASSERT_TRUE(Serve([&] { return Value<uint8>(kRoadOn) == 1; })) << "not switched back";
        Settle();
        EXPECT_TRUE(Changed(kRoadOn));
        EXPECT_EQ(At(button), kRoadButtonTrue);
        EXPECT_DOUBLE_EQ(Value<double>(kRoadLevel), 3.25) << "the numeric's entry left as it was";
    });
}

// A click into the string installs its text edit; the typed letters become
// its value when a click on the bare panel ends the entry, and it shows them.
TEST_F(VIWindInput, StringTakesAClickAndLetters) {
    WithRoadPanel([&] {
        ClickAt(Centre(kNoteText));
        ASSERT_TRUE(Serve([&] { return Installed() == ctl[kRoadNote]; })) << "no text edit";
        Settle();
        SelectAllInstalled();
        for (KeySym k : {XK_r, XK_o, XK_a, XK_d}) TypeKey(k);
        ASSERT_TRUE(Serve([&] { return Shown(kRoadNote, kPartText) == "road"; }))
            << "shown \"" << Shown(kRoadNote, kPartText) << '"';
        ClickAt(Point{190, 190});
        ASSERT_TRUE(Serve([&] { return Installed() == 0; })) << "the entry did not end";
        Settle();
        LStrHandle s = reinterpret_cast<LStrHandle>(Value<HandleSlot>(kRoadNote).get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt)), "road");
        const Rect ink = Ink(kNoteText, kRoadText);
        EXPECT_FALSE(DEmptyRect(&ink)) << "the string's text is not shown";
    });
}

}  // namespace

namespace {

// The window takes drags through the handler it registered as a drop target
// when it was made: an outside drag with nothing to give is refused over
// the string, whose value the drop leaves alone, and its leave ends it.
TEST_F(VIWindDrag, TheWindowTakesDragsThroughItsDropRegistration) {
    WithRoadPanel([&] {
        ASSERT_NE((*window_)->dropTarget, 0);
        const DragDropHandler handler = reinterpret_cast<DragDropHandler>((*window_)->dropTarget);
        EXPECT_EQ(handler, static_cast<DragDropHandler>(DoDragDropHandler));
        ObjHeap heap = reinterpret_cast<ObjHeap>((*window_)->refCon);
        const std::string before = Shown(kRoadNote, kPartText);
        const Point at = Centre(kNoteText);
        WEvent e{};
        e.where = WEventPointWord(at.v, at.h);
        for (const int32 what : {int32(kDragEnter), 3, int32(kDragDrop)}) {
            e.what = what;
            EXPECT_EQ(handler(&e, heap), kDragRefused) << what;
        }
        e.what = kDragLeave;
        EXPECT_EQ(handler(&e, heap), 0);
        EXPECT_EQ(Shown(kRoadNote, kPartText), before);
        EXPECT_FALSE(Changed(kRoadNote));
    });
}

}  // namespace
