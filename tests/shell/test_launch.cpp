// The launch window and the about box without a display, through the
// program's own registrations: no launch line without a window, the status
// line drawn again when the window is exposed, the about box's lines, the
// events that close it, a second request that never nests, and the choice
// of a built application's about VI by the exact letters "About".
#include "tests/shell/dialogtest.h"

#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/appmenu.h"
#include "shell/launch.h"
#include "shell/shellservices.h"
#include "tests/platform/scopedhooks.h"

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

using namespace dialogtest;

// The dialog fixture with the application resource file and the launch
// window's registrations in force.
class LaunchTest : public DialogTest {
protected:
    // The dialog world comes up first, since opening the resource file and replacing registrations
    // both build on it. The resource file number and both service tables are copied before
    // ShellInstallLaunch runs, so TearDown has the former values to put back.
    void SetUp() override {
        DialogTest::SetUp();
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &file_, nullptr, nullptr), mgNoErr);
        savedState_ = gState[kAppStateResFile];
        gState[kAppStateResFile] = int32(file_);
        savedManagers_ = gAppManagers;
        savedMenus_ = gAppMenuServices;
        ShellInstallLaunch();
    }
    // The window goes while the launch registrations and the resource file are still in force. The
    // former file number returns to gState before the file is closed, so gState does not name a
    // closed file in between.
    void TearDown() override {
        DestroyLaunchWind();
        AppManagersRestoreHooks(savedManagers_);
        AppMenuRestoreHooks(savedMenus_);
        gState[kAppStateResFile] = savedState_;
        RCloseFile(file_);
        DialogTest::TearDown();
    }
    // Keeps only the strings of text box calls, in drawing order and since the last
    // RecordDrawClear. Comparing the whole list then catches a line too many as well as a missing
    // one.
    static std::vector<std::string> TextBoxes() {
        std::vector<std::string> texts;
        for (const DrawCall &call : RecordedDrawCalls())
            if (call.op == kQBDDrawTextBox) texts.push_back(call.text);
        return texts;
    }
    RsrcFileRefnum file_ = kNoRsrcFile;
    int32 savedState_ = 0;
    AppManagers savedManagers_{};
    AppMenuServices savedMenus_{};
};

TEST_F(LaunchTest, WithoutALaunchWindowNothingIsDrawn) {
    ASSERT_EQ(gLaunchWind, nullptr);
    RecordDrawClear();
    gAppManagers.launchMessage("Busy"_ps);
    LaunchMessage(nullptr, "Busy"_ps, kLaunchLine2, 0);
    EXPECT_EQ(DrawLaunchPicture(nullptr, 1), nullptr);
    EXPECT_TRUE(RecordedDrawCalls().empty()) << RecordedDrawText();
}

TEST_F(LaunchTest, TheStatusLineIsDrawnAgainWhenTheWindowIsExposed) {
    CreateLaunchWind();
    ASSERT_NE(gLaunchWind, nullptr);
    EXPECT_EQ(RectWidth(&gLaunchPictureRect), 560);
    EXPECT_EQ(RectHeight(&gLaunchPictureRect), 430);
    Rect screen{};
    WGetScreenRect(Point{0, 0}, &screen);
    // Equal sums of opposite edges mean equal centres, without a division that could round. On a
    // screen 1000 wide the picture would run from 220 to 780, and 220 + 780 = 0 + 1000.
    EXPECT_EQ(gLaunchPictureRect.left + gLaunchPictureRect.right, screen.left + screen.right);
    EXPECT_EQ(gLaunchPictureRect.top + gLaunchPictureRect.bottom, screen.top + screen.bottom);

    RecordDrawClear();
    gAppManagers.launchMessage("Version 5.1 - Init menus"_ps);
    EXPECT_EQ(TextBoxes(), std::vector<std::string>{"Version 5.1 - Init menus"});
    // The lines above it are not remembered.
    LaunchMessage(gLaunchWind, "Other"_ps, kLaunchLine1, 0);

    RecordDrawClear();
    // Without a display nobody sends an exposure, so the draw event is built by hand. The record
    // was just cleared, and no message call follows, so a status line found in it can only come
    // from the window's own redraw.
    WEvent expose{};
    expose.what = weWindDraw;
    expose.window = reinterpret_cast<intptr_t>(gLaunchWind);
    WSendEvent(&expose);
    const std::string drawn = RecordedDrawText();
    // Rectangles are recorded as top left bottom right, so the whole picture, 560 wide and 430
    // high, reads 0 0 430 560. The status box must come later in the record, or the white would
    // cover its text.
    const size_t white = drawn.find("PaintRect 0 0 430 560");
    const size_t status = drawn.find("405 15 421 555");
    ASSERT_NE(white, std::string::npos) << drawn;
    ASSERT_NE(status, std::string::npos) << drawn;
    EXPECT_LT(white, status) << "the line over the white";
    EXPECT_EQ(TextBoxes(), std::vector<std::string>{"Version 5.1 - Init menus"});

    gAppManagers.closeLaunchWindow();
    EXPECT_EQ(gLaunchWind, nullptr);
}

TEST_F(LaunchTest, LinesByKind) {
    CreateLaunchWind();
    ASSERT_NE(gLaunchWind, nullptr);
    struct Case {
        int32 kind, lift;
        const char *box;  // top left bottom right of the line
    } cases[] = {
        {kLaunchLineStatus, 0, "405 15 421 555"}, {kLaunchLine1, 25, "355 5 371 545"},
        {kLaunchLine2, 25, "380 5 396 545"},      {kLaunchLine3, 25, "330 5 346 545"},
        {kLaunchLine4, 25, "305 5 321 545"},
    };
    for (const Case &c : cases) {
        RecordDrawClear();
        LaunchMessage(gLaunchWind, "Line"_ps, c.kind, c.lift);
        const std::string drawn = RecordedDrawText();
        EXPECT_NE(drawn.find(c.box), std::string::npos) << c.kind << ": " << drawn;
    }
}

// What the about box does inside its modal loop: set by a test, run by the
// loop's first background pass.
std::function<void()> gInsideLoop;
// The action is moved out and the global emptied before it runs. The action itself asks for a
// second about box, and a background pass during that request, or a later one, must not start it
// again.
int32 RunInsideLoop(int32) {
    if (gInsideLoop) {
        auto once = std::move(gInsideLoop);
        gInsideLoop = nullptr;
        once();
    }
    return 0;
}

TEST_F(LaunchTest, TheAboutBoxShowsItsLinesAndClosesOnAClickEnterOrCancel) {
    WEvent click{};
    click.what = weMouseDown;
    WEvent enter{};
    enter.what = weKey;
    enter.vkey = WEventVKeyWord(vkEnter);
    WEvent cancel{};
    cancel.what = kDlgEvCancel;
    WMainLoopHooks loop{};
    loop.background = RunInsideLoop;
    ScopedHooks<WMainLoopHooks> hooks{WSetMainLoopHooks, WRestoreMainLoopHooks, loop};
    for (const WEvent &closing : {click, enter, cancel}) {
        SCOPED_TRACE(closing.what);
        Dlg shown = nullptr;
        std::vector<std::string> texts;
        int32 windowsInside = 0, windowsAfterSecond = 0;
        // Runs while showAboutBox is still waiting in its modal loop, so the locals it captures by
        // reference are alive, and what it stores in them is read after the box has closed.
        gInsideLoop = [&] {
            shown = DlgCurrentModal();
            ASSERT_NE(shown, nullptr);
            RecordDrawClear();
            WEvent draw{};
            draw.what = weWindDraw;
            draw.window = reinterpret_cast<intptr_t>(DlgWindow(shown));
            WSendEvent(&draw);
            texts = TextBoxes();
            // A second request while the box shows opens nothing.
            windowsInside = WindowCount();
            gAppMenuServices.showAboutBox();
            windowsAfterSecond = WindowCount();
            EXPECT_EQ(DlgCurrentModal(), shown);
            // Comes last, after the redraw and the second request have been looked at, because
            // this event is what lets the modal loop end and showAboutBox return.
            Post(shown, closing);
        };
        const int32 before = WindowCount();
        gAppManagers.showAboutBox();
        EXPECT_NE(shown, nullptr);
        EXPECT_EQ(windowsAfterSecond, windowsInside);
        EXPECT_EQ(DlgCurrentModal(), nullptr);
        // Windows already closed are disposed of before the count, so that it can be compared with
        // the one taken before the box opened.
        DisposeDeadWindows();
        EXPECT_EQ(WindowCount(), before) << "the box is gone";
        std::string all;
        for (const std::string &t : texts) all += "[" + t + "]";
        // The checks below index the first two texts and take the last, so a short list has to
        // stop the test here.
        ASSERT_GE(texts.size(), 4u) << all;
        EXPECT_EQ(texts[0].find("Version "), 0u) << texts[0];
        EXPECT_NE(texts[0].find(" - Click in window to continue."), std::string::npos) << texts[0];
        EXPECT_EQ(texts[1].find("Memory Allocated: "), 0u) << texts[1];
        EXPECT_EQ(texts.back(), "Quarbit:") << "the information line's caption";
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Using bound threads"), texts.end());
    }
}

TEST(AboutVIMember, TheNameBeginsWithAboutInExactCase) {
    const std::vector<std::string> names = {"about box.vi", "ABOUT.vi", "Abou.vi", "Main.vi",
                                            "About box.vi", "Aboutme.vi", "About"};
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < names.size(); i++) {
        // A Pascal string: the length byte, then the characters without an end mark. Each name
        // goes in at its own index, so list positions equal positions in names.
        uint8 p[256];
        p[0] = uint8(names[i].size());
        std::memcpy(p + 1, names[i].data(), names[i].size());
        ASSERT_EQ(CPStrInsert(list, p, int32(i)), mgNoErr);
    }
    // From 0 the search passes lower case, upper case, the too short "Abou.vi" and "Main.vi", and
    // stops at 4. The start itself is examined (5 gives 5), a negative start acts as 0, and 7, one
    // past the last name, gives -1.
    struct Case {
        int32 from, found;
    } cases[] = {{0, 4}, {4, 4}, {5, 5}, {6, 6}, {7, -1}, {-3, 4}};
    for (const Case &c : cases) EXPECT_EQ(AboutVIMember(list, c.from), c.found) << c.from;
    EXPECT_EQ(AboutVIMember(nullptr, 0), -1);
    AZDisposeHandle(reinterpret_cast<UHandle>(list));
}

}  // namespace
