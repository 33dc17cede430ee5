// Idle regions and cursors on real windows: pointer moves inside or outside
// a region that is not a rectangle are delivered or held back by the flag,
// and WEventAvail takes the held-back ones off the X queue; the root cursor
// goes on every window and 0 gives each its own back; ISetCursor with the
// cursor a window shows already makes no X request. X calls are counted
// at the door.
#include "windows/widle.h"

#include <map>

#include "graphics/image.h"
#include "graphics/region.h"
#include "tests/graphics/imagetest.h"
#include "tests/platform/platformtest.h"
#include "windows/mainloop.h"
#include "windows/windgeom.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/graphics/xdoorcount.h"
#include "graphics/imageconv.h"

namespace {

// The cursor each X window was last given through the door.
std::map<unsigned long, unsigned long> gDefined;
int RecordDefineCursor(Display *d, Window w, Cursor c) {
    gDefined[w] = c;
    return XDefineCursor(d, w, c);
}

class WIdle : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        CountXDoorCalls();
        gXDoorUncounted.XDefineCursor = RecordDefineCursor;
        gDefined.clear();
    }
    void TearDown() override {
        for (ImageID id : images_) IRelease(id);
        LoopTest::TearDown();
    }
    // A cursor image over an X font cursor of the shape.
    ImageID FontCursorImage(unsigned shape) {
        ImageID id = TestCursorImage(XCreateFontCursor(gDisplay, shape));
        EXPECT_NE(id, 0);
        images_.push_back(id);
        return id;
    }
    // The L of a window's top band and left band, 50 pixels wide, in a 200
    // x 200 content: its bounding box is the whole content.
    static DRgn MakeL() {
        Rect top{0, 0, 50, 200}, left{0, 0, 200, 50};
        DRgn l = DRectRgn(&top), band = DRectRgn(&left);
        DCombineRgn(l, l, band, kDRgnUnion);
        DDestroyRgn(band);
        return l;
    }
    // Serves until the X connection and the queue are empty.
    void Drain() {
        XSync(gDisplay, False);
        Serve([] { return XPending(gDisplay) == 0 && WEventQSize() == 0; });
    }
    static unsigned long XOf(WindHandle w) { return (*w)->xWindow; }
    std::vector<ImageID> images_;
};

TEST_F(WIdle, MovesPassTheRegionByTheFlag) {
    WindHandle w = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 300});
    ASSERT_NE(w, nullptr);
    struct Case {
        int32 flag;
        int16 v, h;
        bool delivered;
    } cases[] = {
        {1, 20, 150, true},    // in the top band
        {1, 150, 20, true},    // in the left band
        {1, 150, 150, false},  // in the L's bounding box, not in the L
        {0, 150, 150, true},
        {0, 20, 20, false},
    };
    for (const Case &c : cases) {
        // The window keeps a copy: the caller's region is gone before the move.
        DRgn l = MakeL();
        WSetIdleRgn(w, l, c.flag);
        DDestroyRgn(l);
        Drain();
        SeenEvents().clear();
        MovePointerTo(w, c.v, c.h);
        Drain();
        const std::vector<WEvent> moves = Seen(weMouseMove, w);
        EXPECT_EQ(!moves.empty(), c.delivered) << "flag " << c.flag << " at " << c.v << "," << c.h;
        if (!moves.empty()) {
            EXPECT_EQ(moves.back().where, WEventPointWord(c.v, c.h));
        }
    }
    // A null region is empty: with flag 0 every move passes again.
    WSetIdleRgn(w, nullptr, 0);
    SeenEvents().clear();
    MovePointerTo(w, 150, 150);
    EXPECT_TRUE(Serve([] { return Saw(weMouseMove); }));
}

TEST_F(WIdle, EventAvailDiscardsTheMovesTheRegionHoldsBack) {
    WindHandle w = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 300});
    ASSERT_NE(w, nullptr);
    DRgn l = MakeL();
    WSetIdleRgn(w, l, 1);
    DDestroyRgn(l);
    Settle();
    for (int i = 0; i < 5; i++) MovePointerTo(w, int16(100 + 10 * i), int16(120 + 5 * i));
    XSync(gDisplay, False);
    ASSERT_GT(XEventsQueued(gDisplay, QueuedAfterReading), 0);
    EXPECT_EQ(WEventAvail(), 0);
    EXPECT_EQ(XEventsQueued(gDisplay, QueuedAfterReading), 0);
    MovePointerTo(w, 20, 150);
    XSync(gDisplay, False);
    EXPECT_EQ(WEventAvail(), 1);
    EXPECT_GT(XEventsQueued(gDisplay, QueuedAlready), 0) << "a move that passes stays queued";
}

TEST_F(WIdle, TheRootCursorGoesOnEveryWindowAndZeroGivesEachItsOwn) {
    WindHandle a = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 200}, false);
    WindHandle b = MakeWindow(kWStyleDocWindow, Rect{100, 300, 200, 400}, false);
    const ImageID own = FontCursorImage(152);
    const ImageID busy = FontCursorImage(150);
    ISetCursor(own, a);
    const unsigned long arrow = IGetHostCursor(-1);
    const unsigned long ownX = IGetHostCursor(own), busyX = IGetHostCursor(busy);

    const struct {
        int32 set;
        int32 previous;
        unsigned long onA, onB;
    } steps[] = {
        {-1, 0, arrow, arrow},
        {0, -1, ownX, arrow},
        {busy | 0x30000, 0, busyX, busyX},  // only the low 16 bits count
        {0, int16(busy & 0xFFFF), ownX, arrow},
    };
    for (const auto &s : steps) {
        gDefined.clear();
        ClearXDoorCounts();
        EXPECT_EQ(WSetRootCursor(s.set), s.previous) << s.set;
        EXPECT_EQ(gDefined[XOf(a)], s.onA) << s.set;
        EXPECT_EQ(gDefined[XOf(b)], s.onB) << s.set;
        EXPECT_GE(XDoorCalls(kXDoor_XFlush), 1) << s.set;
    }
    EXPECT_EQ(gWM.rootCursor, 0);
    EXPECT_EQ(WSetDeskTopCursor(busy), busy);
}

TEST_F(WIdle, ACursorTheWindowShowsMakesNoRequest) {
    WindHandle a = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 200});
    ASSERT_EQ(WActiveDocWind(), a);
    const ImageID own = FontCursorImage(152);

    ClearXDoorCounts();
    ISetCursor(own, a);
    EXPECT_EQ((*a)->cursor, own);
    EXPECT_EQ(gDefined[XOf(a)], IGetHostCursor(own));
    EXPECT_EQ(XDoorCalls(kXDoor_XDefineCursor), 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XFlush), 1);
    ClearXDoorCounts();
    ISetCursor(own, a);
    EXPECT_EQ(XDoorCallsInAll(), 0);

    // The active document window stands for -2; the arrow is -1.
    ISetCursor(-1, kIActiveDocWindow);
    EXPECT_EQ((*a)->cursor, -1);
    EXPECT_EQ(gDefined[XOf(a)], IGetHostCursor(-1));
    ClearXDoorCounts();
    ISetCursor(-1, kIActiveDocWindow);
    EXPECT_EQ(XDoorCallsInAll(), 0);

    // An id that names no image changes nothing.
    EXPECT_NE(AssertionsOf([&] { ISetCursor(own + 77, a); }), "");
    EXPECT_EQ((*a)->cursor, -1);
    EXPECT_EQ(XDoorCallsInAll(), 0);
}

}  // namespace
