// The pop-up menus of panels as the user sees them, on the panels of
// tests/shell/panelapp.h: the menu a graph pops up (SineWave.vi's waveform
// graph, Charts.vi's strip chart and intensity graph, made without their
// code) and its Show submenu show every item's text, read back from the
// menu windows and matched against the text drawn in the menu's font by the
// test's own connection;
// Tag.vi's tag pops its item menu up on an arrow key, shows each item the
// arrows reach in its label while the menu is open, and Escape, Enter and
// Tab end the menu as the user expects. The user's clicks and keys come
// through XTEST; what happens while a menu is tracked is watched from the
// tracking loop's event source, which hands the loop no event of its own.
#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "graphs/stdgraph.h"
#include "objects/fpobject.h"
#include "objects/objmenu.h"
#include "objects/parts.h"
#include "types/taglist.h"
#include "windows/listmenu.h"
#include "windows/menu.h"
#include "windows/wtrack.h"
#include "tests/types/taglisttest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/panelapp.h"

namespace {

// The font of menus (the system font, Helvetica bold of 10 points) as the
// program asks the server for it at the test server's 75 dpi.
constexpr const char kMenuFont[] = "-*-helvetica-bold-r-normal--*-100-75-75-*-*-iso8859-1";
// The menu id of the graphs' Show submenu.
constexpr int32 kShowMenuID = 82;

// Steps run from inside a tracking loop: each call of the loop's event
// source runs the next step once its condition holds. The source answers
// no event itself: the loop goes on with what the window system gives.
struct TrackSteps {
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    std::vector<Step> steps;
    size_t next = 0;
    bool Done() const { return next == steps.size(); }
};
TrackSteps gSteps;

int32 RunSteps(WEvent *) {
    if (!gSteps.Done() && gSteps.steps[gSteps.next].when()) gSteps.steps[gSteps.next++].act();
    return 0;
}

class PanelMenusX : public PanelApp {
protected:
    void SetUp() override {
        PanelApp::SetUp();
        gSteps = TrackSteps{};
        saved_ = WSetTrackEventSource(RunSteps);
    }
    void TearDown() override {
        WSetTrackEventSource(saved_);
        gSteps = TrackSteps{};
        PanelApp::TearDown();
    }

    // The columns of a text drawn with the X font (the first font the server
    // has for the pattern) that hold ink, from the first column with ink to
    // the last.
    std::vector<bool> TextColumns(const char *pattern, const std::string &text) {
        XFontStruct *font = XLoadQueryFont(display(), pattern);
        EXPECT_NE(font, nullptr) << pattern;
        if (!font) return {};
        const int width = XTextWidth(font, text.data(), int(text.size())) + 4;
        const int height = font->ascent + font->descent;
        const Window root = RootWindow(display(), screen());
        const Pixmap pixmap = XCreatePixmap(display(), root, unsigned(width), unsigned(height),
                                            unsigned(DefaultDepth(display(), screen())));
        XGCValues values{};
        values.font = font->fid;
        values.foreground = WhitePixel(display(), screen());
        GC gc = XCreateGC(display(), pixmap, GCFont | GCForeground, &values);
        XFillRectangle(display(), pixmap, gc, 0, 0, unsigned(width), unsigned(height));
        XSetForeground(display(), gc, BlackPixel(display(), screen()));
        XDrawString(display(), pixmap, gc, 2, font->ascent, text.data(), int(text.size()));
        const std::vector<uint32_t> px = Pixels(pixmap, 0, 0, unsigned(width), unsigned(height));
        XFreeGC(display(), gc);
        XFreePixmap(display(), pixmap);
        XFreeFont(display(), font);
        std::vector<bool> columns = InkColumns(px, width, 0, height, 0xFFFFFF);
        return Trimmed(columns);
    }
    // The columns of rows [top, bottom) of a picture width pixels wide that
    // hold a pixel other than the background.
    static std::vector<bool> InkColumns(const std::vector<uint32_t> &px, int width, int top, int bottom,
                                        uint32_t background) {
        std::vector<bool> columns(size_t(width), false);
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < width; x++)
                if (px[size_t(y) * size_t(width) + size_t(x)] != background) columns[size_t(x)] = true;
        return columns;
    }
    static std::vector<bool> Trimmed(std::vector<bool> columns) {
        while (!columns.empty() && !columns.back()) columns.pop_back();
        size_t first = 0;
        while (first < columns.size() && !columns[first]) first++;
        return std::vector<bool>(columns.begin() + std::ptrdiff_t(first), columns.end());
    }
    // Whether the row's ink columns hold the text's exactly, with a blank
    // column (or the row's start) before and a blank column after.
    static bool Shows(const std::vector<bool> &row, const std::vector<bool> &text) {
        if (text.empty() || row.size() < text.size() + 1) return false;
        for (size_t at = 0; at + text.size() < row.size(); at++) {
            if ((at > 0 && row[at - 1]) || row[at + text.size()]) continue;
            if (std::equal(text.begin(), text.end(), row.begin() + std::ptrdiff_t(at))) return true;
        }
        return false;
    }

    // The pixels of an open menu's window.
    struct MenuPicture {
        std::vector<uint32_t> px;
        int width = 0, height = 0;
    };
    MenuPicture Take(MenuHandle menu) {
        MenuPicture m;
        WindHandle w = menu ? (*menu)->window : nullptr;
        if (!w) return m;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display(), (*w)->xWindow, &a)) return m;
        m.px = Pixels((*w)->xWindow, 0, 0, unsigned(a.width), unsigned(a.height));
        if (m.px.size() == size_t(a.width) * size_t(a.height)) m.width = a.width, m.height = a.height;
        return m;
    }
    static bool Open(MenuHandle menu) {
        return menu && (*menu)->window && (*(*menu)->window)->xWindow;
    }
    // Where a point of an open menu lies on the screen.
    void OnScreen(MenuHandle menu, int x, int y, int *rx, int *ry) {
        Window child = 0;
        XTranslateCoordinates(display(), (*(*menu)->window)->xWindow, RootWindow(display(), screen()), x, y, rx, ry,
                              &child);
    }

    // The menu's rows checked against its picture: every row holds ink (a
    // separator its line); the last rows show the texts given, in order, in
    // the menu's font, after a separator when other rows come before them.
    void ExpectRows(MenuHandle menu, const MenuPicture &m, const std::vector<std::string> &texts) {
        ASSERT_GT(m.width, 0) << "the menu's window cannot be read";
        const uint32_t background = m.px[size_t(m.width) * size_t(m.height) - 1];
        const int32 count = MCountItems(menu), first = count - int32(texts.size()) + 1;
        ASSERT_GE(first, 1) << "too few items";
        if (first > 1) {
            MenuItemInfo info{};
            MGetItemInfo(menu, first - 1, &info);
            EXPECT_EQ(info.command, 0) << "no separator before the items";
        }
        for (int32 i = 1; i <= count; i++) {
            MenuItemInfo info{};
            MGetItemInfo(menu, i, &info);
            Rect r{};
            MGetItemBounds(menu, i, &r);
            ASSERT_TRUE(r.top >= 0 && r.bottom <= m.height) << "row " << i;
            const std::vector<bool> row = InkColumns(m.px, m.width, r.top, r.bottom, background);
            const bool ink = std::find(row.begin(), row.end(), true) != row.end();
            EXPECT_TRUE(ink) << "row " << i << " (command " << info.command << ") is blank";
            if (i < first) continue;
            // The name, right of the check mark's cell.
            const std::vector<bool> name(row.begin() + std::min<std::ptrdiff_t>(gMenuCheckRect.right, m.width),
                                         row.end());
            const std::string &text = texts[size_t(i - first)];
            EXPECT_TRUE(Shows(name, TextColumns(kMenuFont, text))) << "row " << i << " does not show \"" << text << '"';
        }
    }

private:
    WTrackEventSource saved_ = nullptr;
};

// Each graph's pop-up menu, opened by a pop-up click on its plot area with
// the button held, shows the graph's items after the common items'
// separator, every one with its text; the pointer on "Show" opens the Show
// submenu, whose rows show theirs; the button released away from the menus
// chooses nothing. Scale Legend shows with "enableMultiScales" on.
TEST_F(PanelMenusX, TheGraphsPopUpAndShowMenusShowEveryText) {
    struct Case {
        const char *what, *file;
        Point at;
        std::vector<std::string> items, show;
    } cases[] = {
        {"a waveform graph", QB_SINE_WAVE_VI, {120, 150},
         {"Show", "Clear Graph", "AutoScale X", "AutoScale Y", "Smooth Updates"},
         {"Legend", "Scale Legend", "Palette", "Cursor Display", "X Scale", "Y Scale", "Unit Label"}},
        {"a strip chart", QB_CHARTS_VI, {80, 130},
         {"Show", "Clear Chart", "AutoScale X", "AutoScale Y", "Update Mode"},
         {"Legend", "Scale Legend", "Palette", "Digital Display", "Scrollbar", "X Scale", "Y Scale", "Unit Label"}},
        {"an intensity graph", QB_CHARTS_VI, {210, 100},
         {"Show", "Clear Graph", "AutoScale X", "AutoScale Y", "AutoScale Z", "Ignore Color Array",
          "Interpolate Color", "Smooth Updates"},
         {"Scale Legend", "Palette", "Cursor Display", "X Scale", "Y Scale", "Z Scale", "Unit Label"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WithPanel(
            c.file,
            [&] {
                const auto root = [] { return GetMenuByID(kMenuObjOperate); };
                const auto show = [] { return GetMenuByID(kShowMenuID); };
                bool shown = false;
                gSteps = TrackSteps{};
                gSteps.steps = {
                    {[&] { return Open(root()); },
                     [&] {
                         XSync(gDisplay, False);
                         MenuHandle menu = root();
                         ExpectRows(menu, Take(menu), c.items);
                         // The pointer onto "Show", held there.
                         Rect r{};
                         MGetItemBounds(menu, MGetCommandItem(menu, kPopUpShow), &r);
                         int x = 0, y = 0;
                         OnScreen(menu, (r.left + r.right) / 2, (r.top + r.bottom) / 2, &x, &y);
                         MovePointer(x, y);
                     }},
                    {[&] { return Open(show()); },
                     [&] {
                         XSync(gDisplay, False);
                         ExpectRows(show(), Take(show()), c.show);
                         shown = true;
                         // Away from every menu, and the button up.
                         MovePointer(5, 1000);
                         ReleaseButton(3);
                     }},
                };
                PointAt(c.at);
                PressButton(3);
                EXPECT_TRUE(Serve([&] { return gSteps.Done() && !Open(root()); }, 20000))
                    << "the menus did not open and close (step " << gSteps.next << ")";
                ReleaseButton(3);
                EXPECT_TRUE(shown);
                Settle();
            },
            "*enableMultiScales: True\n");
    }
}

// Tag.vi's tag text, as the file places it.
constexpr Rect kTagText = {20, 20, 40, 160};

class TagMenuX : public PanelMenusX {
protected:
    // Runs test on Tag.vi's panel with the tag list Alpha, alpine, beta
    // installed (as a VI's code installs it).
    void WithTagPanel(const std::function<void()> &test) {
        WithPanel(QB_TAG_VI, [&] {
            ASSERT_EQ(Install({{"Alpha"}, {"alpine"}, {"beta"}}), mgNoErr);
            AtScopeEnd noTags([] { InstallTagList(nullptr); });
            Settle();
            heap_ = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi_));
            tag_ = ObjAt<FPDCORec>(heap_, ListEntry(heap_, ObjAt<FrontPanelObj>(heap_, PanelRoot(heap_))->elements, 0))
                       ->ddo;
            label_ = FindPart(heap_, tag_, kPartText, 0);
            ASSERT_NE(label_, 0);
            test();
        });
    }
    std::string Text() {
        TH t = reinterpret_cast<TH>(ObjAt<LabelRec>(heap_, label_)->text.get());
        LStrHandle s = t ? TGetText(t) : nullptr;
        return s ? std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt)) : "";
    }
    std::string Value() {
        UHandle ds = ObjAt<FrontPanelObj>(heap_, PanelRoot(heap_))->dataSpace.get();
        const int32 dco = ListEntry(heap_, ObjAt<FrontPanelObj>(heap_, PanelRoot(heap_))->elements, 0);
        const HandleSlot &slot = *reinterpret_cast<HandleSlot *>(*ds + FPDCOOpValueUpdate(heap_, dco, nullptr));
        const LStr *s = slot.get() ? reinterpret_cast<const LStr *>(*slot.get()) : nullptr;
        return s ? std::string(reinterpret_cast<const char *>(s->str), size_t(s->cnt)) : "";
    }
    // Clicks into the tag's text: its edit is installed.
    void EnterText() {
        ClickAt(Centre(kTagText));
        ASSERT_TRUE(Serve([&] { return Installed() == tag_; })) << "no text edit";
        Settle();
    }
    // Opens the menu with Down and runs the steps given while it is open.
    bool WithMenu(std::vector<TrackSteps::Step> steps) {
        gSteps = TrackSteps{};
        gSteps.steps = std::move(steps);
        TypeKey(XK_Down);
        return Serve([&] { return gSteps.Done() && gTrackLevel.load() == 0; }, 20000);
    }

    ObjHeap heap_ = nullptr;
    int32 tag_ = 0, label_ = 0;
};

// Whether two pictures of one rectangle differ exactly inside a box, where
// each pixel of one is the other's inverse: the same drawing, selected (a
// selection inverts) in one of them.
bool InvertedInABox(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, int width) {
    if (a.size() != b.size() || a.empty()) return false;
    int left = width, top = int(a.size()) / width, right = -1, bottom = -1;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i]) continue;
        const int x = int(i) % width, y = int(i) / width;
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
    if (right < 0) return false;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            if (a[i] != (b[i] ^ 0xFFFFFFu)) return false;
        }
    return true;
}

// Three rounds on the tag, whose value is "beta", each begun by a click
// into its text and Down, which opens the menu at the item the text
// matches; Up then shows the item above in the label at once, selected
// whole. Escape closes the menu and the label shows the value as before,
// drawn as before, the entry ended. Enter takes the item shown: the label
// and the value "alpine", the label drawn as while browsing but for the
// selection. Tab closes the menu, the item shown ("Alpha", above alpine)
// becomes the value and the key reaches the panel, whose only control keeps
// the entry.
TEST_F(TagMenuX, TheArrowsShowEachItemAndEscapeEnterAndTabEndTheMenu) {
    WithTagPanel([&] {
        const int width = kTagText.right - kTagText.left;
        const std::vector<uint32_t> before = PixelsOf(kTagText);
        std::vector<uint32_t> browsing;
        // A round: the menu opened, Up, then the key that ends it.
        const auto round = [&](KeySym end, const std::string &shown) {
            ASSERT_NO_FATAL_FAILURE(EnterText());
            ASSERT_TRUE(WithMenu({
                {[] { return true; }, [this] { TypeKey(XK_Up); }},
                {[&] { return Text() == shown; },
                 [&] {
                     XSync(gDisplay, False);
                     browsing = PixelsOf(kTagText);
                     TypeKey(end);
                 }},
            })) << "the menu did not end (step " << gSteps.next << "); the label shows " << Text();
            Settle();
        };

        ASSERT_NO_FATAL_FAILURE(round(XK_Escape, "alpine"));
        EXPECT_NE(browsing, before) << "the label did not show the item";
        EXPECT_EQ(Text(), "beta");
        EXPECT_EQ(Value(), "beta");
        EXPECT_EQ(Installed(), 0);
        EXPECT_EQ(PixelsOf(kTagText), before) << "the label does not show its text as before";

        ASSERT_NO_FATAL_FAILURE(round(XK_KP_Enter, "alpine"));
        EXPECT_EQ(Text(), "alpine");
        EXPECT_EQ(Value(), "alpine");
        EXPECT_EQ(Installed(), 0);
        EXPECT_TRUE(InvertedInABox(browsing, PixelsOf(kTagText), width))
            << "the label did not show alpine, selected, while the menu was open";

        ASSERT_NO_FATAL_FAILURE(round(XK_Tab, "Alpha"));
        EXPECT_EQ(Value(), "Alpha");
        EXPECT_EQ(Text(), "Alpha");
        EXPECT_EQ(Installed(), tag_);
    });
}

}  // namespace
