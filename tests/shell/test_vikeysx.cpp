// The VI window's debug keys fed by X input: the road panel opened in the
// whole program as a document (tests/shell/roadapp.h), its string's text
// edit installed, and Mk with Shift and P typed with XTEST. With the
// "QBdebugKeys" switch on the key writes the list of debug keys as debug
// lines and the string is left alone; with it off the key reaches the
// string as an ordinary key.
#include <X11/keysym.h>

#include <string>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "tests/shell/roadapp.h"
// The display fixture, included here too: the build runs a test program
// whose source names it under its own X server.
#include "tests/graphics/xtest.h"

namespace {

class VIKeysX : public RoadApp {
protected:
    // Mk (the Alt key of the Mod1 row) and Shift held around P.
    void TypeMkShiftP() {
        const unsigned alt = XKeysymToKeycode(display(), XK_Alt_L);
        const unsigned shift = XKeysymToKeycode(display(), XK_Shift_L);
        ASSERT_NE(alt, 0u);
        ASSERT_NE(shift, 0u);
        PressKeyCode(alt);
        PressKeyCode(shift);
        TypeKey(XK_p);
        ReleaseKeyCode(shift);
        ReleaseKeyCode(alt);
        Settle();
    }
    // The string's text edit installed with its whole text selected.
    void EditNote() {
        ClickAt(Centre(kNoteText));
        ASSERT_TRUE(Serve([&] { return Installed() == ctl[kRoadNote]; })) << "no text edit";
        Settle();
        SelectAllInstalled();
    }
};

TEST_F(VIKeysX, MkShiftPWritesTheDebugKeysOnlyWhileTheyAreOn) {
    const int32 savedKeys = gDebugKeys, savedDebugging = gDebugging;
    WithRoadPanel([&] {
        EditNote();
        const std::string before = Shown(kRoadNote, kPartText);
        gDebugKeys = 1;
        gDebugging = 1;  // the debug lines are written only while it is on
        ::testing::internal::CaptureStderr();
        TypeMkShiftP();
        gDebugging = savedDebugging;
        const std::string lines = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(lines.find("Quarbit options\n"), std::string::npos) << lines;
        EXPECT_NE(lines.find(" P  prints out this list\n"), std::string::npos) << lines;
        EXPECT_EQ(Shown(kRoadNote, kPartText), before) << "a debug key does not reach the string";

        gDebugKeys = 0;
        ::testing::internal::CaptureStderr();
        gDebugging = 1;
        TypeMkShiftP();
        gDebugging = savedDebugging;
        const std::string quiet = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(quiet.find("Quarbit options"), std::string::npos) << quiet;
        // The selected text is replaced by the typed letter.
        EXPECT_TRUE(Serve([&] { return Shown(kRoadNote, kPartText) == "P"; }))
            << "the key did not reach the string: it shows \"" << Shown(kRoadNote, kPartText) << '"';
    });
    gDebugKeys = savedKeys;
    gDebugging = savedDebugging;
}

}  // namespace
