// A panel printed by the whole program as a user prints it: Graph.vi
// (tests/shell/print/graph.qbvi) open in its window, P with the menu key
// (Mk, the Alt key of the Mod1 row) chooses File > Print Window..., the
// print dialog is answered with Return, and the PostScript goes to the
// print command of the preferences, which keeps it. Rendered by
// Ghostscript, the page shows the texts the panel shows around its graphs:
// each graph's label and the waveform graph's top Y label, drawn right
// after plots that a graph clips to its plot area.
#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "shell/dialog.h"
#include "windows/eventq.h"
#include "windows/keys.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "tests/shell/pspage.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/panelapp.h"

namespace {

// While it lives, each modal dialog that shows is answered with Return, as
// a user confirms the print dialog, from the main loop's execution slice
// (which runs in the dialog's modal loop too).
class ReturnToDialogs {
public:
    ReturnToDialogs() {
        sActive = this;
        saved_ = WSetMainLoopHooks(WMainLoopHooks{Slice, nullptr, nullptr});
    }
    ~ReturnToDialogs() {
        WRestoreMainLoopHooks(saved_);
        sActive = nullptr;
    }
    ReturnToDialogs(const ReturnToDialogs &) = delete;
    ReturnToDialogs &operator=(const ReturnToDialogs &) = delete;
    int32 answered() const { return answered_; }

private:
    static int32 Slice(int32 flag) {
        ReturnToDialogs *self = sActive;
        const int32 urgency = self->saved_.background(flag);
        Dlg d = DlgCurrentModal();
        WindHandle w = d ? DlgWindow(d) : nullptr;
        // A dialog goes when its answer is served: until then the answer
        // given stands.
        if (!w || !WIsVisible(w) || w == self->acted_) return urgency;
        self->acted_ = w;
        self->answered_++;
        WEvent e{};
        e.window = reinterpret_cast<intptr_t>(w);
        e.what = weKey;
        e.vkey = WEventVKeyWord(vkAscii);
        e.ch = 10;
        EXPECT_EQ(WPostEvent(&e, 0, kWPostAnyLoop), mgNoErr);
        return urgency;
    }

    static inline ReturnToDialogs *sActive = nullptr;
    WMainLoopHooks saved_{};
    WindHandle acted_ = nullptr;
    int32 answered_ = 0;
};

class PrintWindowX : public PanelApp {};

// The page's pixels dark enough to be text (black on the panel's grey)
// inside a rectangle of the panel placed at (dx, dy) on the page.
int32 DarkIn(const Ppm &page, const Rect &r, int32 dx, int32 dy) {
    int32 n = 0;
    for (int32 y = r.top + dy; y < r.bottom + dy; y++)
        for (int32 x = r.left + dx; x < r.right + dx; x++) {
            if (x < 0 || y < 0 || x >= page.width || y >= page.height) continue;
            const uint8 *p = page.At(x, y);
            if (p[0] < 0x60 && p[1] < 0x60 && p[2] < 0x60) n++;
        }
    return n;
}

// Graph.vi printed through File > Print Window... (Mk-P) and Return: one
// page whose panel, placed by the inside of the XY graph's plot area (the
// first white, top row first, inside the panel's grey), holds ink where the
// panel shows "XY Graph", "Waveform Graph" and the top Y label "1.0".
// Skipped without Ghostscript (scripts/deps.sh installs it).
TEST_F(PrintWindowX, ThePrintedPageShowsTheGraphsLabels) {
    if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript is not installed";
    char text[] = "/tmp/qbprintXXXXXX";
    ASSERT_NE(mkdtemp(text), nullptr);
    const std::string dir = text;
    AtScopeEnd remove([&] { EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); });
    // The print command keeps what it reads as page.ps once whole.
    const std::string page = dir + "/page.ps";
    std::ofstream(dir + "/capture.sh") << "cat >\"$1.part\" && mv \"$1.part\" \"$1\"\n";
    const std::string prefs = "*postScriptPrinting: True\n*print.command: bash " + dir + "/capture.sh " + page + "\n";

    WithPanel(
        QB_GRAPH_VI,
        [&] {
            ReturnToDialogs answers;
            PressKey(XK_Alt_L);
            TypeKey(XK_p);
            ReleaseKey(XK_Alt_L);
            struct stat st {};
            EXPECT_TRUE(Serve([&] { return stat(page.c_str(), &st) == 0; }, 30000)) << "no page was printed";
            EXPECT_EQ(answers.answered(), 1) << "the print dialog";
        },
        prefs);

    ASSERT_TRUE(RenderPages(page, dir + "/page%d.ppm"));
    struct stat st {};
    EXPECT_NE(stat((dir + "/page2.ppm").c_str(), &st), 0) << "one page";
    Ppm paper;
    ASSERT_TRUE(ReadPpm(dir + "/page1.ppm", &paper));

    // The panel's grey, then the first white inside it: the top-left pixel
    // inside the XY graph's plot area, (30, 60) on the panel.
    constexpr uint8 kGrey[3] = {0xCC, 0xCC, 0xCC}, kWhite[3] = {0xFF, 0xFF, 0xFF};
    const PpmBox grey = ColourBox(paper, kGrey);
    ASSERT_GE(grey.bottom, 0) << "the panel's grey is on the page";
    int32 dx = -1, dy = -1;
    for (int32 y = grey.top; y < grey.bottom && dy < 0; y++)
        for (int32 x = grey.left; x < grey.right; x++)
            if (!memcmp(paper.At(x, y), kWhite, 3)) {
                dx = x - 60, dy = y - 30;
                break;
            }
    ASSERT_GE(dy, 0) << "the plot area's white is on the page";

    // The texts' rectangles on the panel: the labels' bounds, and the Y
    // scale's label of 1.0 right-aligned in columns 22..50 round row 240.
    const struct {
        const char *text;
        Rect r;
    } texts[] = {
        {"XY Graph", {4, 20, 18, 100}},
        {"Waveform Graph", {214, 20, 228, 120}},
        {"1.0", {233, 22, 247, 50}},
    };
    for (const auto &t : texts) EXPECT_GE(DarkIn(paper, t.r, dx, dy), 10) << t.text << " has no ink on the page";
}

}  // namespace
