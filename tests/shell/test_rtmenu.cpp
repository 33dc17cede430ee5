// The run-time menu bar of a VI, in the running program: bars built from
// descriptions (unique user tags, refused application items and groups,
// shortcuts), the VI's bar by its run-time menu kind, selections with the
// lock and the occurrences they fire, item paths, and the run-time routines
// of compiled code called from an execution thread while the user-interface
// thread serves their requests. The application's own menu bar is a small
// fixture in the menu table's slot 4.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "objects/objmenu.h"
#include "platform/occur.h"
#include "platform/qbmemory.h"
#include "platform/qbthread.h"
#include "runtime/fileref.h"
#include "shell/appinit.h"
#include "shell/appmain.h"
#include "shell/rtmenu.h"
#include "shell/rtmenu_internal.h"
#include "shell/rtmfile.h"
#include "shell/rtmroutines.h"
#include "types/datamgr.h"
#include "types/storedrecords.h"
#include "windows/keys.h"
#include "windows/listmenu.h"
#include "windows/listmenugroups.h"
#include "windows/menukeys.h"
#include "windows/wind.h"
#include "tests/graphics/xtest.h"
#include "tests/exec/exectest.h"
#include "tests/shell/apptest.h"
#include "exec/shellhooks.h"
#include "shell/appmenu.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/waitlimit.h"

#include <X11/extensions/XTest.h>

namespace {

ConstPStr P(const std::string &s) {
    static thread_local uint8 buf[4][256];
    static thread_local int next = 0;
    uint8 *b = buf[next++ % 4];
    b[0] = uint8(s.size());
    memcpy(b + 1, s.data(), s.size());
    return b;
}

std::string S(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// ---- Descriptions ----

struct Entry {
    uint32 level;
    std::string name, tag;
    uint32 flags;
    std::string shortcut;
};

void Put32(std::vector<uint8> *out, uint32 v) {
    for (int i = 3; i >= 0; i--) out->push_back(uint8(v >> (8 * i)));
}
void PutString(std::vector<uint8> *out, const std::string &s) {
    Put32(out, uint32(s.size()));
    out->insert(out->end(), s.begin(), s.end());
}

// A description of the current form with the bar entry first.
RTMenuData *Describe(const std::vector<Entry> &entries) {
    std::vector<uint8> flat;
    for (int i = 0; i < 4; i++) Put32(&flat, 0);
    Put32(&flat, uint32(entries.size() + 1));
    std::vector<Entry> all = {{0, "Menu Bar", "", 1, ""}};
    all.insert(all.end(), entries.begin(), entries.end());
    for (const Entry &e : all) {
        Put32(&flat, e.level);
        PutString(&flat, e.name);
        PutString(&flat, e.tag);
        Put32(&flat, 0);
        Put32(&flat, e.flags);
        PutString(&flat, e.shortcut);
    }
    UHandle h = DSNewHandle(int32(flat.size()) + 4);
    StoreI32(*h, int32(flat.size()));
    memcpy(*h + 4, flat.data(), flat.size());
    RTMenuData *d = nullptr;
    EXPECT_EQ(UnflattenRTMenuData(h, kRTMVersionCurrent, &d), mgNoErr);
    DSDisposeHandle(h);
    return d;
}

// The menu as text: "name(tag)" per item, a submenu in braces.
std::string Dump(MenuHandle menu, int depth = 0) {
    if (!menu || depth > 8) return "";
    std::string out;
    for (int32 i = 1; i <= MCountItems(menu); i++) {
        uint8 name[256], tag[256];
        MGetItemName(menu, i, name);
        MGetLItemTag(menu, i, tag);
        if (!out.empty()) out += " ";
        out += S(name) + "(" + S(tag) + ")";
        if (MenuHandle sub = RTMSubMenu(menu, i)) out += "{" + Dump(sub, depth + 1) + "}";
    }
    return out;
}

MenuHandle Build(const std::vector<Entry> &entries) {
    RTMenuData *d = Describe(entries);
    int32 index = 0;
    MenuHandle bar = nullptr;
    EXPECT_EQ(BuildRTMenu(nullptr, RTMEntries(d), &index, P("Bar"), &bar, 0, nullptr), mgNoErr);
    EXPECT_EQ(index, RTMEntryCount(RTMEntries(d)) - 1) << "every entry used";
    RTMenuDataDispose(d);
    return bar;
}

// ---- The application's bar ----

// File (New, Exit), Edit (Cut disabled, Copy, Project with a submenu the
// application reserves), Windows (Tile and a group of two open windows).
struct AppBar {
    MenuHandle bar = nullptr, file = nullptr, edit = nullptr, windows = nullptr, reserved = nullptr;
    AppBar() {
        EXPECT_EQ(MCreateLMenu(&bar, P(""), kAppMenuBarID), mgNoErr);
        (*bar)->isMenuBar = 1;
        EXPECT_EQ(MCreateLMenu(&file, P("File"), 10), mgNoErr);
        EXPECT_EQ(MCreateLMenu(&edit, P("Edit"), 11), mgNoErr);
        EXPECT_EQ(MCreateLMenu(&windows, P("Windows"), 13), mgNoErr);
        EXPECT_EQ(MCreateLMenu(&reserved, P("Hierarchy"), 27), mgNoErr);
        Add(bar, "File", "APP_FILE", 1, file);
        Add(bar, "Edit", "APP_EDIT", 2, edit);
        Add(bar, "Windows", "APP_WINDOWS", 3, windows);
        Add(file, "New", "APP_NEW", 1);
        MSetCmdKey(file, 1, 'N', vkAscii, kWModMk);
        Add(file, "Exit", "APP_EXIT", 25);
        Add(edit, "Cut", "APP_CUT", 4);
        MDisableItem(edit, 1);
        Add(edit, "Copy", "APP_COPY", 5);
        Add(edit, "Project", "APP_PROJECT", 6, reserved);
        Add(reserved, "Show Hierarchy", "APP_SHOW_VI_HIER", 1);
        Add(windows, "Tile", "APP_TILE_LEFT_RIGHT", 1);
        Add(windows, "Panel A", "APP_OPEN_WINDOWS", 2);
        Add(windows, "Panel B", "", 0);
        EXPECT_EQ(MGroupLItems(windows, 2, 2, nullptr), 0);
        SetMenuByID(kAppMenuBarID, bar);
        EXPECT_EQ(GetMenuByID(kAppMenuBarID), bar);
    }
    ~AppBar() {
        SetMenuByID(kAppMenuBarID, nullptr);
        for (MenuHandle m : {bar, file, edit, windows, reserved}) MDispose(m);
    }
    static void Add(MenuHandle m, const char *name, const char *tag, int32 command, MenuHandle sub = nullptr) {
        EXPECT_EQ(MInsertLItem(m, P(name), P(tag), 0, nullptr, 0, -1, command), 0);
        if (sub) MAppendLSubMenu(m, MCountItems(m), sub);
    }
};

// ---- The program ----

class RTMenuTest : public XDisplayTest {
protected:
    // Runs body in the program between its start-up and its shut-down.
    void InProgram(const std::function<void()> &body) {
        apptest::AppFolder folder;
        ASSERT_EQ(apptest::RunApp(folder, {}, body), mgNoErr);
    }
};

// A VI in memory with a run-time menu kind, active (as running).
struct MenuVI {
    UHandle vi = nullptr;
    MenuVI(uint32 word, const std::string &menuFile = "") {
        vi = TestNewVIRecord(kVIKindStandard, P("menus"));
        VIRec(vi)->rtMenuFlags = word;
        if (!menuFile.empty()) {
            FPath p = nullptr;
            EXPECT_EQ(FTextToPath(menuFile.data(), int32(menuFile.size()), &p), mgNoErr);
            VIRec(vi)->rtMenuPath = reinterpret_cast<UHandle>(p);
        }
        VISetStateWord(vi, kVIStateActive);
        EXPECT_EQ(InitRTMInfo(vi), mgNoErr);
    }
    ~MenuVI() {
        if (FPath p = reinterpret_cast<FPath>(VIRec(vi)->rtMenuPath.get())) FDisposePath(p);
        VIRec(vi)->rtMenuPath = nullptr;
        TestDisposeVIRecord(vi);
    }
    MenuHandle Bar() {
        MenuHandle bar = nullptr;
        EXPECT_EQ(LoadRTMenu(vi, &bar), mgNoErr);
        return bar;
    }
    uint32 Ref() const { return GetRTMInfo(vi)->menuRef; }
    uint32 Word() const { return VIRec(vi)->rtMenuFlags; }
};

std::string MenuFile(const std::string &name) { return std::string(QB_RTM_DIR) + "/" + name + ".rtm"; }

// Finds the item tagged tag in the bar: its menu's id and its number.
std::pair<int32, int32> Item(MenuHandle bar, const std::string &tag) {
    MenuHandle m = nullptr;
    int32 i = 0;
    EXPECT_EQ(MFindTaggedLItem(bar, P(tag), &m, &i, 1), 1) << tag;
    return {m ? MGetMenuID(m) : 0, i};
}

// Runs op on a thread of its own, as compiled code on an execution thread
// does, while this (the user-interface) thread serves the requests it posts.
void OnEngineThread(const std::function<void()> &op) {
    std::atomic<bool> done{false};
    std::thread engine([&] {
        op();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kHangTime;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        AppServeEvents(-1);
        std::this_thread::yield();
    }
    engine.join();
    EXPECT_TRUE(done);
}

// DS strings and arrays as compiled code hands them over.
struct DSString {
    UHandle h;
    explicit DSString(const std::string &s = "") : h(DSNewHClr(4)) { SetLStrHandle(h, P(s) + 1, int32(s.size())); }
    ~DSString() { DSDisposeHandle(h); }
    LStrHandle L() const { return reinterpret_cast<LStrHandle>(h); }
    std::string Text() const { return std::string(reinterpret_cast<const char *>(*h + 4), size_t(LoadI32(*h))); }
};
struct DSStrings {
    UHandle h;
    explicit DSStrings(const std::vector<std::string> &items = {}) : h(DSNewHClr(4)) {
        DSSetHandleSize(h, 4 + 4 * int32(items.size()));
        StoreI32(*h, int32(items.size()));
        for (size_t k = 0; k < items.size(); k++) {
            UHandle s = DSNewHClr(4);
            SetLStrHandle(s, P(items[k]) + 1, int32(items[k].size()));
            reinterpret_cast<HandleSlot *>(*h + 4)[k] = s;
        }
    }
    ~DSStrings() {
        for (int32 k = 0; k < LoadI32(*h); k++)
            if (UHandle s = reinterpret_cast<HandleSlot *>(*h + 4)[k].get()) DSDisposeHandle(s);
        DSDisposeHandle(h);
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (int32 k = 0; k < LoadI32(*h); k++) {
            uint8 t[256];
            LStrHandleToPStr(reinterpret_cast<HandleSlot *>(*h + 4)[k].get(), t);
            out.push_back(S(t));
        }
        return out;
    }
};
struct DSInts {
    UHandle h;
    explicit DSInts(const std::vector<int32> &v) : h(DSNewHClr(4 + 4 * int32(v.size()))) {
        StoreI32(*h, int32(v.size()));
        if (!v.empty()) memcpy(*h + 4, v.data(), 4 * v.size());
    }
    ~DSInts() { DSDisposeHandle(h); }
};

// ---- A user's choice ----

// What the user sees of the program's pop-up windows (menus, tip strips: the
// root's children that no window manager handles), followed through the
// root's substructure events alone. The watcher never asks the server about
// a window the program may destroy meanwhile: an X error of any connection
// in the process reaches the program's handler, which passes it on to
// Xlib's, and that one ends the process from the thread that made the
// request, under the program's other threads.
class PopUpWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit PopUpWatch(Display *display) : display_(display) {
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }

    // Waits until a pop-up is shown, or until the time given: true with the
    // rectangle of the latest one shown and still shown, in root coordinates.
    bool WaitShown(Clock::time_point until, XRectangle *shown) {
        for (;;) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                Note(e);
            }
            auto at = popUps_.find(latest_);
            if (at != popUps_.end() && at->second.mapped) {
                *shown = at->second.content;
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p = {XConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, int(left.count()));
        }
    }

private:
    struct PopUp {
        XRectangle content;
        bool mapped;
    };
    static XRectangle Content(int x, int y, int width, int height, int border) {
        return XRectangle{short(x + border), short(y + border), (unsigned short)width, (unsigned short)height};
    }
    void Note(const XEvent &e) {
        switch (e.type) {
            case CreateNotify: {
                const XCreateWindowEvent &c = e.xcreatewindow;
                if (c.override_redirect)
                    popUps_[c.window] = PopUp{Content(c.x, c.y, c.width, c.height, c.border_width), false};
                break;
            }
            case ConfigureNotify: {
                const XConfigureEvent &c = e.xconfigure;
                auto at = popUps_.find(c.window);
                if (at != popUps_.end()) at->second.content = Content(c.x, c.y, c.width, c.height, c.border_width);
                break;
            }
            case MapNotify: {
                auto at = popUps_.find(e.xmap.window);
                if (at == popUps_.end()) break;
                at->second.mapped = true;
                latest_ = e.xmap.window;
                break;
            }
            case UnmapNotify: {
                auto at = popUps_.find(e.xunmap.window);
                if (at != popUps_.end()) at->second.mapped = false;
                break;
            }
            case DestroyNotify: popUps_.erase(e.xdestroywindow.window); break;
            default: break;
        }
    }

    Display *display_;
    std::map<Window, PopUp> popUps_;
    Window latest_ = 0;
};

// Closes a display connection that the test opened.
struct DisplayGuard {
    Display *display;
    ~DisplayGuard() {
        if (display) XCloseDisplay(display);
    }
};
//
// First: the platform notes once whether the program is a built application,
// and this test's program is one.

// The menu refnum of the VI with a custom menu that last became active,
// noted as the program's own run-time menu record is renewed.
std::atomic<uint32> gRunningRef{0};
void (*gProgramInitRTMInfo)(UHandle) = nullptr;
// The test's driver, started on a thread of the platform's table once the
// program runs its VI (the table is made by the program's start-up).
ThThreadProc gDriverProc = nullptr;
void *gDriverArg = nullptr;
ThThread gDriver = nullptr;
void NoteRefnum(UHandle vi) {
    gProgramInitRTMInfo(vi);
    // The top-level VI with the custom menu, not the subVI it reserves.
    RTMInfo *info = GetRTMInfo(vi);
    if (info && (VIRec(vi)->rtMenuFlags & kRTMKindMask) == kRTMenuCustom) gRunningRef = info->menuRef;
    if (gDriverProc && !gDriver) EXPECT_EQ(ThThreadCreate(&gDriver, gDriverProc, gDriverArg), mgNoErr);
}

std::atomic<int32> gWoken{0};
void Wake(void *) { gWoken++; }

// The built application whose top-level VI shows the menu file of its own
// library while it runs: a thread of the test, playing the VI's code, waits
// for a selection on an occurrence; a click of the bar's first title and
// its first item through XTEST wakes it with the item's tag and path; the
// bar stays locked until the selection is read. The driver thread asks the
// program about its state only through the run-time routines' requests to
// the user-interface thread, and watches the screen as a user would; it
// never makes a request that can fail on a window the program owns but the
// panel's, which stays until the driver shuts the program down.
TEST_F(RTMenuTest, AChoiceByTheUserWakesTheReader) {
    apptest::InstallServices();
    gProgramInitRTMInfo = gShellServices.initRTMInfo;
    ShellServices note{};
    note.initRTMInfo = NoteRefnum;
    ScopedHooks<ShellServices> guard{ShellSetHooks, ShellRestoreHooks, note};
    gRunningRef = 0;
    gWoken = 0;
    apptest::AppFolder folder;
    {
        std::ifstream in(QB_RTM_MENUS_APP, std::ios::binary);
        std::ofstream out(folder.exe, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    std::string tag, path;
    int32 woken = 0, lockedBefore = -1, lockedAfter = -1;
    // The driver runs on a thread of the platform's table, as execution
    // threads do (occurrences know the threads they serve).
    std::atomic<bool> driven{false};
    std::function<void()> drive = [&] {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + kHangTime;
        DisplayGuard display{XOpenDisplay(nullptr)};
        Display *d = display.display;
        ASSERT_NE(d, nullptr);
        PopUpWatch popUps(d);
        // The VI's panel window, once the run has built its bar, and the
        // bar's height.
        uint32 ref = 0;
        Window w = 0;
        int32 bar = 0;
        auto built = [&] {
            ref = gRunningRef;
            return ref && RunOnUIThread([&] {
                UHandle vi = RTMRefnumVI(ref);
                RTMInfo *info = GetRTMInfo(vi);
                UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
                WindHandle window = panel ? reinterpret_cast<WindHandle>(PanelWindow(panel)) : nullptr;
                if (!info || !info->menuBar || !window) return 0;
                w = (*window)->xWindow;
                bar = MGetMenuHeight();
                return int32(w != 0);
            }) == 1;
        };
        while (Clock::now() < deadline && !built()) std::this_thread::yield();
        ASSERT_NE(w, 0u) << "refnum " << gRunningRef;
        // The press must find the window on the screen.
        XWindowAttributes a{};
        while (Clock::now() < deadline && XGetWindowAttributes(d, w, &a) && a.map_state != IsViewable)
            std::this_thread::yield();
        ASSERT_EQ(a.map_state, IsViewable);
        // The VI registers its wait and reads once: the bar is unlocked.
        const Occurrence occ = AllocOccur();
        OccurHdlr h = AllocOccurHdlr(occ, Wake, nullptr);
        struct OccurGuard {
            Occurrence occ;
            OccurHdlr h;
            ~OccurGuard() {
                DeallocOccurHdlr(h);
                DeallocOccur(occ);
            }
        } occurGuard{occ, h};
        ASSERT_EQ(OnOccurrence(h, 1), mgNoErr);
        EXPECT_EQ(RTMAddMenuSelOccur(ref, occ), kRTMStatusOK);
        DSString t, p;
        uint8 none = 0;
        EXPECT_EQ(RTMGetMenuSelection(ref, t.L(), p.L(), 0, &none), kRTMStatusOK);
        EXPECT_EQ(none, 1);
        // The user presses the bar's first title and, when its menu opens,
        // lets go over the menu's first item, wherever the program put the
        // menu: with no window manager to report its frame, the program
        // places its windows as if the built-in frame were round them. A
        // press that opens no menu within five seconds is let go and made
        // again.
        auto choose = [&] {
            for (int attempt = 0; attempt < 5 && Clock::now() < deadline; attempt++) {
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
                XTestFakeMotionEvent(d, -1, x + 12, y + bar / 2, CurrentTime);
                XTestFakeButtonEvent(d, 1, True, CurrentTime);
                XSync(d, False);
                XRectangle menu{};
                const bool open = popUps.WaitShown(std::min(deadline, Clock::now() + std::chrono::seconds(5)), &menu);
                if (open)
                    XTestFakeMotionEvent(d, -1, menu.x + std::min(16, menu.width / 2),
                                         menu.y + std::min<int>(bar, menu.height) / 2, CurrentTime);
                XTestFakeButtonEvent(d, 1, False, CurrentTime);
                XSync(d, False);
                if (open) return true;
            }
            return false;
        };
        EXPECT_TRUE(choose()) << "the title's menu opened";
        while (Clock::now() < deadline && gWoken == 0) {
            ChkOccurrences();
            std::this_thread::yield();
        }
        woken = gWoken;
        auto locked = [&] { return RunOnUIThread([&] { return IsMenuBarLocked(RTMRefnumVI(ref)); }); };
        lockedBefore = locked();
        EXPECT_EQ(RTMGetMenuSelection(ref, t.L(), p.L(), 0, &none), kRTMStatusOK);
        tag = t.Text();
        path = p.Text();
        lockedAfter = locked();
    };
    struct Driver {
        static void Run(void *arg) {
            auto *self = static_cast<std::pair<std::function<void()> *, std::atomic<bool> *> *>(arg);
            (*self->first)();
            QBShutDown();
            *self->second = true;
        }
    };
    std::pair<std::function<void()> *, std::atomic<bool> *> arg{&drive, &driven};
    gDriverProc = Driver::Run;
    gDriverArg = &arg;
    gDriver = nullptr;
    EXPECT_EQ(apptest::RunApp(folder), mgNoErr);
    const auto until = std::chrono::steady_clock::now() + kHangTime;
    while (gDriver && !driven && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    gDriverProc = nullptr;
    ASSERT_TRUE(driven);
    EXPECT_EQ(woken, 1);
    EXPECT_EQ(tag, "Count");
    EXPECT_EQ(path, "Tools:Count");
    EXPECT_EQ(lockedBefore, 1) << "locked from the choice until it is read";
    EXPECT_EQ(lockedAfter, 0);
}

// ---- Building ----

TEST_F(RTMenuTest, BarsBuiltFromDescriptions) {
    InProgram([] {
        AppBar app;
        const struct {
            const char *name;
            std::vector<Entry> entries;
            std::string want;
        } cases[] = {
            {"user tags made unique",
             {{1, "File", "File", 1, ""}, {2, "Save", "Save", 1, ""}, {2, "Save", " Save", 1, ""},
              {2, "Save", "Save ", 1, ""}},
             "File(File){Save(Save) Save(Save_1) Save(Save_2)}"},
            {"an application item twice, and its own name",
             {{1, "Mine", "APP_FILE", 1, ""}, {2, "Leave", "APP_EXIT", 1, ""}, {2, "Leave", "APP_EXIT", 1, ""}},
             "File(APP_FILE){Exit(APP_EXIT)}"},
            {"a refused item's children go, its siblings stay",
             {{1, "File", "APP_FILE", 1, ""},
              {2, "Exit", "APP_EXIT", 1, ""},
              {2, "Again", "APP_EXIT", 1, ""},
              {3, "Child", "Child", 1, ""},
              {4, "Grandchild", "Grandchild", 1, ""},
              {2, "After", "After", 1, ""},
              {1, "Help", "Help", 1, ""},
              {2, "About", "About", 1, ""}},
             "File(APP_FILE){Exit(APP_EXIT) After(After)} Help(Help){About(About)}"},
            {"an application item the application does not have",
             {{1, "File", "File", 1, ""}, {2, "Save", "APP_SAVE", 1, ""}, {2, "Quit", "Quit", 1, ""}},
             "File(File){Quit(Quit)}"},
            {"the window list: not in the bar, a linked copy in a menu",
             {{1, "Open Windows", "APP_OPEN_WINDOWS", 1, ""},
              {1, "Win", "Win", 1, ""},
              {2, "Open Windows", "APP_OPEN_WINDOWS", 1, ""},
              {2, "Last", "Last", 1, ""}},
             "Win(Win){Panel A() Panel B() Last(Last)}"},
            {"an application item brings a submenu the application reserves",
             {{1, "Tools", "Tools", 1, ""}, {2, "Project", "APP_PROJECT", 1, ""}},
             "Tools(Tools){Project(APP_PROJECT){Show Hierarchy(APP_SHOW_VI_HIER)}}"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            MenuHandle bar = Build(c.entries);
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(IsRTMenu(bar));
            EXPECT_EQ(Dump(bar), c.want);
            RTMDispose(bar);
        }
        // The application's reserved submenu outlives the bar that showed it.
        EXPECT_EQ(MCountItems(app.reserved), 1);
    });
}

// Shortcut texts: key names in any case, a first character upper-cased;
// every shortcut takes the menu key, flags bit 2 adds Shift. Linked
// application items take the application item's state and shortcut.
TEST_F(RTMenuTest, ShortcutsAndStates) {
    InProgram([] {
        AppBar app;
        MenuHandle bar = Build({{1, "Keys", "Keys", 1, ""},
                                {2, "a", "a", 1, "f5"},
                                {2, "b", "b", 1 | 4, "F5"},
                                {2, "c", "c", 1, " pageup "},
                                {2, "d", "d", 0, "xylophone"},
                                {2, "e", "e", 3, ""},
                                {2, "New", "APP_NEW", 0, "Q"},
                                {2, "Cut", "APP_CUT", 1, ""}});
        ASSERT_NE(bar, nullptr);
        MenuHandle keys = RTMSubMenu(bar, 1);
        const struct {
            int32 item;
            int32 enabled, marked, character, modifiers;
            int16 vkey;
        } cases[] = {
            {1, 1, 0, 0, kWModMk, vkF5},
            {2, 1, 0, 0, kWModMk | kWModShift, vkF5},
            {3, 1, 0, 0, kWModMk, vkPageUp},
            {4, 0, 0, 'X', kWModMk, vkAscii},
            {5, 1, 1, 0, 0, 0},
            {6, 1, 0, 'N', kWModMk, vkAscii},
            {7, 0, 0, 0, 0, 0},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.item);
            MenuItemInfo info{};
            MGetItemInfo(keys, c.item, &info);
            EXPECT_EQ(info.enabled, c.enabled);
            EXPECT_EQ(info.marked, c.marked);
            EXPECT_EQ(info.shortcutChar, c.character);
            EXPECT_EQ(info.shortcutMods, c.modifiers);
            EXPECT_EQ(info.shortcutVKey, c.vkey);
        }
        RTMDispose(bar);
    });
}

TEST_F(RTMenuTest, TagsAndKeyNames) {
    InProgram([] {
        EXPECT_EQ(S(RTMSpecialTag(1)), "APP_");
        EXPECT_EQ(S(RTMSpecialTag(6)), "APP_HELP_FILES");
        EXPECT_EQ(RTMSpecialTag(7), nullptr);
        EXPECT_EQ(IsRTMSpecialTag(P("app_separator")), 2);
        EXPECT_EQ(IsRTMSpecialTag(P("APP_EXIT")), 0);
        EXPECT_EQ(IsAppItem(P("APP_EXIT")), 21);
        EXPECT_EQ(IsAppItem(P("Save")), 0);
        uint8 name[256];
        EXPECT_TRUE(GetVKeyStr(vkPageDown, name));
        EXPECT_EQ(S(name), "PageDown");
        EXPECT_FALSE(GetVKeyStr(vkUp, name));
        AppBar app;
        EXPECT_EQ(RTMSanityCheckAppMenu(app.bar), 0);
        AppBar::Add(app.windows, "Exit again", "APP_EXIT", 9);
        EXPECT_EQ(RTMSanityCheckAppMenu(app.bar), 1);
    });
}

// ---- The VI's bar ----

TEST_F(RTMenuTest, TheBarOfEachKind) {
    InProgram([] {
        {
            // Without the application's own menus (the program's bar taken
            // out of the table for this block) the minimal bar shows its
            // items unlinked; groups need the application and are left out.
            struct NoAppBar {
                MenuHandle own = GetMenuByID(kAppMenuBarID);
                NoAppBar() { SetMenuByID(kAppMenuBarID, nullptr); }
                ~NoAppBar() { SetMenuByID(kAppMenuBarID, own); }
            } noAppBar;
            MenuVI vi(kRTMenuMinimal);
            MenuHandle bar = vi.Bar();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE((*bar)->isMenuBar);
            EXPECT_EQ(Dump(bar).substr(0, 40), "File(APP_FILE){New(APP_NEW) Open...(APP_");
            EXPECT_EQ(Dump(RTMSubMenu(bar, 5)),
                      "Tile Left and Right(APP_TILE_LEFT_RIGHT) Tile Up and Down(APP_TILE_UP_DOWN) "
                      "Full Size(APP_FULL_SIZE) -(APP_SEPARATOR)");
            EXPECT_EQ(vi.Bar(), bar) << "built once";
            EXPECT_EQ(vi.Word(), kRTMenuMinimal | kRTMLocked | kRTMUnlockOnRead);
            EXPECT_EQ(GetVIMenuBar(vi.vi), bar);
            VISetStateWord(vi.vi, kVIStateIdle);
            EXPECT_EQ(GetVIMenuBar(vi.vi), nullptr) << "an idle VI shows the application's bar";
        }
        AppBar app;
        {
            MenuVI vi(kRTMenuMinimal | kRTMStartUnlocked);
            MenuHandle bar = vi.Bar();
            ASSERT_NE(bar, nullptr);
            // Items the application does not have are left out.
            EXPECT_EQ(Dump(RTMSubMenu(bar, 1)), "New(APP_NEW) -(APP_SEPARATOR) -(APP_SEPARATOR) Exit(APP_EXIT)");
            EXPECT_EQ(vi.Word(), kRTMenuMinimal | kRTMStartUnlocked);
            EXPECT_FALSE(IsMenuBarLocked(vi.vi));
        }
        {
            MenuVI vi(kRTMenuCustom, MenuFile("current"));
            MenuHandle bar = vi.Bar();
            ASSERT_NE(bar, nullptr);
            MenuInfo info{};
            MGetInfo(bar, &info);
            EXPECT_EQ(S(info.title), "current");
            EXPECT_EQ(Dump(bar), "File(File){Save(Save) More(More){Deeper(Deeper)}} Edit(APP_EDIT)");
        }
        {
            MenuVI vi(kRTMenuCustom);
            MenuHandle bar = nullptr;
            EXPECT_EQ(LoadRTMenu(vi.vi, &bar), mgErrArg);
            EXPECT_EQ(bar, nullptr);
            EXPECT_EQ(GetVIMenuBar(vi.vi), app.bar) << "the application's bar";
        }
        {
            MenuVI vi(kRTMenuCustom, MenuFile("jump"));
            MenuHandle bar = nullptr;
            EXPECT_EQ(LoadRTMenu(vi.vi, &bar), kRTMErrMalformed);
            EXPECT_EQ(GetVIMenuBar(vi.vi), app.bar);
        }
        {
            MenuVI vi(kRTMenuDefault);
            EXPECT_EQ(vi.Bar(), nullptr);
            EXPECT_EQ(GetVIMenuBar(vi.vi), app.bar);
        }
    });
}

// A menu file the VI's run cannot read (cut short, no menu file at all,
// missing) leaves it the application's bar and is named on standard error
// with the reason, once in a run however often the bar is asked for; the
// next run names it again.
TEST_F(RTMenuTest, AMenuFileThatCannotBeReadIsNamedOnceInARun) {
    InProgram([] {
        AppBar app;
        char text[] = "/tmp/qbrtmXXXXXX";
        ASSERT_NE(mkdtemp(text), nullptr);
        const std::string dir = text;
        AtScopeEnd remove([dir] { std::filesystem::remove_all(dir); });
        std::ifstream in(MenuFile("current"), std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(whole.size(), 40u);
        const struct {
            const char *name;
            std::string bytes;  // none: the file is missing
            const char *why;
        } cases[] = {
            {"cut.rtm", whole.substr(0, whole.size() - 5), "Generic error occurred."},
            {"text.rtm", std::string(300, 'x'), "Bad run-time menu file."},
            {"missing.rtm", "", "File not found."},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = dir + "/" + c.name;
            if (!c.bytes.empty()) std::ofstream(file, std::ios::binary) << c.bytes;
            MenuVI vi(kRTMenuCustom, file);
            const std::string line =
                std::string("Could not read the run-time menu file '") + file + "' of 'menus': " + c.why + "\n";
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(GetVIMenuBar(vi.vi), app.bar);
            EXPECT_EQ(GetVIMenuBar(vi.vi), app.bar);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), line) << "named once";
            ClearRTMInfo(vi.vi);
            ASSERT_EQ(InitRTMInfo(vi.vi), mgNoErr);
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(GetVIMenuBar(vi.vi), app.bar);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), line) << "named again in the next run";
        }
    });
}

// A menu refnum is live from InitRTMInfo to the VI's next run or the end of
// its state, for the run-time library's refnum test too, from any thread.
TEST_F(RTMenuTest, MenuRefnums) {
    InProgram([] {
        MenuVI vi(kRTMenuMinimal);
        const uint32 first = vi.Ref();
        bool live = false;
        std::thread([&] { live = FPIsARefnum(first, kRefKindRTMenu, 0); }).join();
        EXPECT_TRUE(live);
        EXPECT_EQ(RTMRefnumVI(first), vi.vi);
        ASSERT_EQ(InitRTMInfo(vi.vi), mgNoErr);
        EXPECT_FALSE(FPIsARefnum(first, kRefKindRTMenu, 0));
        EXPECT_TRUE(FPIsARefnum(vi.Ref(), kRefKindRTMenu, 0));
        const uint32 second = vi.Ref();
        ClearRTMInfo(vi.vi);
        EXPECT_FALSE(MenuRefIsARefNum(second));
        EXPECT_FALSE(MenuRefIsARefNum(0));
    });
}

// ---- Selections ----

int32 gFiredA = 0, gFiredB = 0;
void CountA(void *) { gFiredA++; }
void CountB(void *) { gFiredB++; }

// Two choices before the VI reads: both queued in order; one selection
// wakes only the first of two waiting occurrences. The bar is locked from
// its building until the first read, by every choice, and after a read as
// the reader asks.
TEST_F(RTMenuTest, SelectionsQueueLockAndWake) {
    InProgram([] {
        MenuVI vi(kRTMenuCustom, MenuFile("current"));
        MenuHandle bar = vi.Bar();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(IsMenuBarLocked(vi.vi));

        uint8 tag[256];
        EXPECT_EQ(RTMTakeSelection(vi.vi, tag, 0), 0) << "nothing chosen yet";
        EXPECT_FALSE(IsMenuBarLocked(vi.vi)) << "the first read unlocks";

        Occurrence a = AllocOccur(), b = AllocOccur();
        OccurHdlr ha = AllocOccurHdlr(a, CountA, nullptr), hb = AllocOccurHdlr(b, CountB, nullptr);
        ASSERT_EQ(OnOccurrence(ha, 1), mgNoErr);
        ASSERT_EQ(OnOccurrence(hb, 1), mgNoErr);
        EXPECT_EQ(RTMAddMenuSelOccur(vi.Ref(), a), kRTMStatusOK);
        EXPECT_EQ(RTMAddMenuSelOccur(vi.Ref(), b), kRTMStatusOK);
        EXPECT_EQ(RTMAddMenuSelOccur(vi.Ref(), a), kRTMStatusOK) << "once each";
        EXPECT_EQ(RTMAddMenuSelOccur(vi.Ref(), 0), kRTMStatusIllegalMenu);

        const auto save = Item(bar, "Save"), deeper = Item(bar, "Deeper");
        EXPECT_EQ(RTMHandleMenuSelection(vi.vi, save.first, save.second), 1);
        ChkOccurrences();
        EXPECT_EQ(gFiredA, 1);
        EXPECT_EQ(gFiredB, 0);
        EXPECT_TRUE(IsMenuBarLocked(vi.vi));
        EXPECT_EQ(RTMHandleMenuSelection(vi.vi, deeper.first, deeper.second), 1);
        ChkOccurrences();
        EXPECT_EQ(gFiredB, 1);
        EXPECT_EQ(RTMHandleMenuSelection(vi.vi, 11, 1), 0) << "not a run-time menu";

        DSString t, path;
        uint8 none = 9;
        EXPECT_EQ(RTMGetMenuSelection(vi.Ref(), t.L(), path.L(), 1, &none), kRTMStatusOK);
        EXPECT_EQ(none, 0);
        EXPECT_EQ(t.Text(), "Save");
        EXPECT_EQ(path.Text(), "File:Save");
        EXPECT_TRUE(IsMenuBarLocked(vi.vi)) << "kept locked as asked";
        EXPECT_EQ(RTMGetMenuSelection(vi.Ref(), t.L(), path.L(), 0, &none), kRTMStatusOK);
        EXPECT_EQ(t.Text(), "Deeper");
        EXPECT_EQ(path.Text(), "File:More:Deeper");
        EXPECT_FALSE(IsMenuBarLocked(vi.vi));
        EXPECT_EQ(RTMGetMenuSelection(vi.Ref(), t.L(), path.L(), 1, &none), kRTMStatusOK);
        EXPECT_EQ(none, 1);
        EXPECT_EQ(t.Text(), "");
        EXPECT_FALSE(IsMenuBarLocked(vi.vi)) << "an empty queue leaves the lock";

        EXPECT_EQ(RTMEnableMenuTracking(vi.Ref(), 0), kRTMStatusOK);
        EXPECT_TRUE(IsMenuBarLocked(vi.vi));
        VISetStateWord(vi.vi, kVIStateIdle);
        EXPECT_FALSE(IsMenuBarLocked(vi.vi)) << "only a running VI's bar is locked";
        DeallocOccurHdlr(ha);
        DeallocOccurHdlr(hb);
        DeallocOccur(a);
        DeallocOccur(b);
    });
}

TEST_F(RTMenuTest, ItemPaths) {
    InProgram([] {
        MenuHandle bar = Build({{1, "Edit", "Edit", 1, ""},
                                {2, "Find", "Find", 1, ""},
                                {3, "Again", "Again", 1, ""},
                                {1, "Other", "Other", 1, ""},
                                {2, "Again", "Again", 1, ""}});
        ASSERT_NE(bar, nullptr);
        const struct {
            const char *tag;
            const char *want;
        } cases[] = {
            {"edit", "Edit"}, {"Again", "Edit:Find:Again"}, {"Again_1", "Other:Again_1"}, {"none", "kept"}, {"", "kept"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.tag);
            DSString path("kept");
            EXPECT_EQ(GetRTMItemPath(bar, P(c.tag), path.L()), mgNoErr);
            EXPECT_EQ(path.Text(), c.want);
        }
        RTMDispose(bar);
    });
}

// ---- The routines of compiled code ----

// Inserting, from an execution thread: arrays of unequal length, unique
// tags reported, an application item twice, positions by index and tag, a
// submenu made for a menu tag, and a VI showing the application's bar given
// its own copy.
TEST_F(RTMenuTest, InsertingItems) {
    InProgram([] {
        AppBar app;
        MenuVI vi(kRTMenuCustom, MenuFile("current"));
        MenuHandle bar = vi.Bar();
        ASSERT_NE(bar, nullptr);
        const uint32 ref = vi.Ref();
        DSString menuFile("File"), tagsOut1;
        int32 r1 = -1, r2 = -1, r3 = -1, r4 = -1, r5 = -1, r6 = -1;
        DSStrings names({"One", "Two", "Three"}), tags({"Save", "Two"}), out;
        DSStrings exitNames({"Exit", "Exit"}), exitTags({"APP_EXIT", "APP_EXIT"}), exitOut;
        DSString first("First"), firstTag("First"), last("Last"), lastTag("Last"), pos("More");
        OnEngineThread([&] {
            r1 = RTMInsertMenuItem(ref, kRTMArgStringArray, names.h, tags.h, menuFile.L(), kRTMArgInt32, 0, out.h);
            r2 = RTMInsertMenuItem(ref, kRTMArgStringArray, exitNames.h, exitTags.h, menuFile.L(), kRTMArgInt32, 99,
                                   exitOut.h);
            r3 = RTMInsertMenuItem(ref, kRTMArgString, first.h, firstTag.h, menuFile.L(), kRTMArgInt32, -1,
                                   tagsOut1.h);
            r4 = RTMInsertMenuItem(ref, kRTMArgString, last.h, lastTag.h, nullptr, kRTMArgString, intptr_t(pos.h),
                                   nullptr);
            r5 = RTMInsertMenuItem(ref + 1, kRTMArgString, last.h, lastTag.h, nullptr, kRTMArgInt32, 0, nullptr);
            DSString deeper("Deeper");
            r6 = RTMInsertMenuItem(ref, kRTMArgString, last.h, lastTag.h, deeper.L(), kRTMArgInt32, 0, nullptr);
        });
        EXPECT_EQ(r1, kRTMStatusOK);
        EXPECT_EQ(out.Items(), (std::vector<std::string>{"Save_1", "Two"}));
        EXPECT_EQ(r2, kRTMStatusAppItemExists);
        EXPECT_EQ(exitOut.Items(), std::vector<std::string>{"APP_EXIT"});
        EXPECT_EQ(r3, kRTMStatusOK);
        EXPECT_EQ(tagsOut1.Text(), "First");
        EXPECT_EQ(r4, kRTMStatusOK);
        EXPECT_EQ(r5, kRTMStatusIllegalMenu);
        EXPECT_EQ(r6, kRTMStatusOK);
        EXPECT_EQ(Dump(RTMSubMenu(bar, 1)),
                  "First(First) Save(Save) One(Save_1) Two(Two) More(More){Deeper(Deeper){Last(Last_1)}} "
                  "Last(Last) Exit(APP_EXIT)");

        // A VI that shows the application's bar gets a copy of its own whose
        // application items stay linked.
        MenuVI plain(kRTMenuDefault);
        EXPECT_EQ(GetVIMenuBar(plain.vi), app.bar);
        DSString mine("Mine"), mineTag("Mine"), editTag("APP_EDIT");
        int32 r = -1;
        OnEngineThread([&] {
            r = RTMInsertMenuItem(plain.Ref(), kRTMArgString, mine.h, mineTag.h, editTag.L(), kRTMArgInt32, -1,
                                  nullptr);
        });
        EXPECT_EQ(r, kRTMStatusOK);
        MenuHandle own = GetVIMenuBar(plain.vi);
        ASSERT_NE(own, app.bar);
        EXPECT_TRUE(IsRTMenu(own));
        EXPECT_EQ(Dump(RTMSubMenu(own, 2)),
                  "Mine(Mine) Cut(APP_CUT) Copy(APP_COPY) Project(APP_PROJECT){Show Hierarchy(APP_SHOW_VI_HIER)}");
        EXPECT_EQ(Dump(app.edit), "Cut(APP_CUT) Copy(APP_COPY) Project(APP_PROJECT){Show Hierarchy(APP_SHOW_VI_HIER)}");
        int32 id = MGetMenuID(RTMSubMenu(own, 2)), item = 2, command = 0;
        EXPECT_EQ(RTMMapToAppItem(RTMSubMenu(own, 2), &id, &item, &command), 1);
        EXPECT_EQ(id, 11);
        EXPECT_EQ(item, 1);
        EXPECT_EQ(command, 4);
    });
}

// Deleting: an index array with repeats, tags with one missing, index 0,
// a submenu the bar shares with the application, a missing array.
TEST_F(RTMenuTest, DeletingItems) {
    InProgram([] {
        AppBar app;
        const struct {
            const char *name;
            int32 type;
            std::vector<int32> indexes;        // type 42; type 3: the first
            std::vector<std::string> strings;  // types 25 and 15 (the first)
            bool none;                         // no string or array at all
            const char *menuTag;
            int32 status;
            const char *want;  // the menu after
        } cases[] = {
            {"indexes [2, 0, 2]", kRTMArgInt32Array, {2, 0, 2}, {}, false, "File", 0, "b(b) d(d)"},
            {"an index past the end", kRTMArgInt32Array, {1, 7}, {}, false, "File", kRTMStatusIllegalIndex,
             "a(a) c(c) d(d)"},
            {"tags [a, missing, c]", kRTMArgStringArray, {}, {"a", "missing", " c "}, false, "File",
             kRTMStatusTagNotFound, "b(b) d(d)"},
            {"index 0 is the first item", kRTMArgInt32, {0}, {}, false, "File", 0, "b(b) c(c) d(d)"},
            {"index -1", kRTMArgInt32, {-1}, {}, false, "File", kRTMStatusIllegalIndex, "a(a) b(b) c(c) d(d)"},
            {"a tag", kRTMArgString, {}, {"c"}, false, "File", 0, "a(a) b(b) d(d)"},
            {"a missing tag", kRTMArgString, {}, {"zz"}, false, "File", kRTMStatusTagNotFound,
             "a(a) b(b) c(c) d(d)"},
            {"no string empties the menu", kRTMArgString, {}, {}, true, "File", 0, ""},
            {"no array empties the menu", kRTMArgInt32Array, {}, {}, true, "File", 0, ""},
            {"an empty array deletes nothing", kRTMArgStringArray, {}, {}, false, "File", 0,
             "a(a) b(b) c(c) d(d)"},
            {"a menu tag without a submenu", kRTMArgInt32, {0}, {}, false, "a", kRTMStatusIllegalMenuTag,
             "a(a) b(b) c(c) d(d)"},
            {"a submenu shared with the application", kRTMArgInt32, {0}, {}, false, "APP_PROJECT",
             kRTMStatusAppItem, "a(a) b(b) c(c) d(d)"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            MenuVI vi(kRTMenuDefault);
            DSString fileTag("File");
            DSStrings n({"a", "b", "c", "d"});
            // The arguments as compiled code passes them.
            DSInts ints(c.indexes);
            DSStrings strings(c.strings);
            DSString text(c.strings.empty() ? "" : c.strings[0]);
            intptr_t items = 0;
            if (!c.none) {
                switch (c.type) {
                    case kRTMArgInt32: items = c.indexes[0]; break;
                    case kRTMArgString: items = intptr_t(text.h); break;
                    case kRTMArgStringArray: items = intptr_t(strings.h); break;
                    default: items = intptr_t(ints.h); break;
                }
            }
            DSString menuTag(c.menuTag);
            int32 status = -1;
            OnEngineThread([&] {
                // The VI's own copy of the application's bar, with a menu of four
                // at its end.
                DSString file("File");
                EXPECT_EQ(RTMInsertMenuItem(vi.Ref(), kRTMArgString, file.h, file.h, nullptr, 0, 0, nullptr),
                          kRTMStatusOK);
                EXPECT_EQ(RTMInsertMenuItem(vi.Ref(), kRTMArgStringArray, n.h, n.h, fileTag.L(), 0, 0, nullptr),
                          kRTMStatusOK);
                status = RTMDeleteMenuItem(vi.Ref(), c.type, items, menuTag.L());
            });
            EXPECT_EQ(status, c.status);
            MenuHandle bar = GetVIMenuBar(vi.vi);
            EXPECT_EQ(Dump(RTMSubMenu(bar, 4)), c.want) << Dump(bar);
            EXPECT_EQ(MCountItems(app.reserved), 1);
        }
    });
}

// Describing and changing items; shortcuts found by their keys; stale
// refnums; the error cluster of a status.
TEST_F(RTMenuTest, DescribingAndChangingItems) {
    InProgram([] {
        AppBar app;
        MenuVI vi(kRTMenuCustom, MenuFile("current"));
        ASSERT_NE(vi.Bar(), nullptr);
        const uint32 ref = vi.Ref();
        DSString name, save("Save"), file(""), cut("APP_CUT"), unknown("zz");
        uint8 enabled = 9, checked = 9;
        RTMShortcut shortcut{};
        DSStrings subTags;
        int32 rSave = -1, rBar = -1, rSetCut = -1, rSetUnknown = -1, rSet = -1, rStale = -1;
        std::string saveKey, barName;
        uint8 saveShifted = 9, saveEnabled = 9, barEnabled = 9;
        std::vector<std::string> barTags;
        DSString newName("Store"), newKey("n"), foundTag, foundPath, staleTag;
        RTMShortcut storeKey{};
        storeKey.key = newKey.h;
        uint8 off = 0, on = 1;
        int32 rFound = -1, rNoKey = -1;
        std::string found, path;
        OnEngineThread([&] {
            rSave = RTMGetMenuItemInfo(ref, save.L(), name.L(), &enabled, &checked, &shortcut, subTags.h);
            uint8 k[256];
            LStrHandleToPStr(shortcut.key.get(), k);
            saveKey = S(k);
            saveShifted = shortcut.shifted;
            saveEnabled = enabled;
            rBar = RTMGetMenuItemInfo(ref, nullptr, name.L(), &barEnabled, nullptr, nullptr, subTags.h);
            barName = name.Text();
            barTags = subTags.Items();
            rSetCut = RTMSetMenuItemInfo(ref, cut.L(), newName.L(), nullptr, nullptr, nullptr);
            rSetUnknown = RTMSetMenuItemInfo(ref, unknown.L(), newName.L(), nullptr, nullptr, nullptr);
            rSet = RTMSetMenuItemInfo(ref, save.L(), newName.L(), &off, &on, &storeKey);
            rFound = RTMGetMenuShortcutInfo(ref, &storeKey, foundTag.L(), foundPath.L());
            found = foundTag.Text();
            path = foundPath.Text();
            RTMShortcut blank{};
            DSString spaces("  ");
            blank.key = spaces.h;
            rNoKey = RTMGetMenuShortcutInfo(ref, nullptr, foundTag.L(), foundPath.L());
            EXPECT_EQ(RTMGetMenuShortcutInfo(ref, &blank, foundTag.L(), foundPath.L()), kRTMStatusOK);
            EXPECT_EQ(foundTag.Text(), "");
            rStale = RTMGetMenuSelection(ref + 0x10000, staleTag.L(), nullptr, 0, nullptr);
        });
        EXPECT_EQ(rSave, kRTMStatusOK);
        EXPECT_EQ(saveKey, "F5");
        EXPECT_EQ(saveShifted, 1);
        EXPECT_EQ(saveEnabled, 1);
        EXPECT_EQ(rBar, kRTMStatusOK);
        EXPECT_EQ(barName, "current");
        EXPECT_EQ(barEnabled, 1);
        EXPECT_EQ(barTags, (std::vector<std::string>{"File", "APP_EDIT"}));
        EXPECT_EQ(rSetCut, kRTMStatusAppItem);
        EXPECT_EQ(rSetUnknown, kRTMStatusTagNotFound);
        EXPECT_EQ(rSet, kRTMStatusOK);
        const auto at = Item(vi.Bar(), "Save");
        MenuItemInfo info{};
        MGetItemInfo(GetMenuByID(at.first), at.second, &info);
        EXPECT_EQ(info.enabled, 0);
        EXPECT_EQ(info.marked, 1);
        EXPECT_EQ(info.shortcutChar, 'N');
        uint8 itemName[256];
        MGetItemName(GetMenuByID(at.first), at.second, itemName);
        EXPECT_EQ(S(itemName), "Store");
        EXPECT_EQ(rFound, kRTMStatusOK);
        EXPECT_EQ(found, "Save");
        EXPECT_EQ(path, "File:Save");
        EXPECT_EQ(rNoKey, kRTMStatusIllegalShortcut);
        EXPECT_EQ(rStale, kRTMStatusIllegalMenu);

        // Every routine refuses a refnum of the VI's previous run.
        const uint32 stale = vi.Ref();
        ASSERT_EQ(InitRTMInfo(vi.vi), mgNoErr);
        DSString s("x");
        std::vector<int32> results;
        OnEngineThread([&] {
            results = {RTMGetMenuSelection(stale, nullptr, nullptr, 0, nullptr),
                       RTMEnableMenuTracking(stale, 1),
                       RTMInsertMenuItem(stale, kRTMArgString, s.h, s.h, nullptr, kRTMArgInt32, 0, nullptr),
                       RTMDeleteMenuItem(stale, kRTMArgInt32, 0, nullptr),
                       RTMGetMenuItemInfo(stale, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                       RTMSetMenuItemInfo(stale, s.L(), nullptr, nullptr, nullptr, nullptr),
                       RTMGetMenuShortcutInfo(stale, &storeKey, nullptr, nullptr),
                       RTMAddMenuSelOccur(stale, 1)};
        });
        EXPECT_EQ(results, std::vector<int32>(8, kRTMStatusIllegalMenu));

        ErrorIOClust clust{};
        EXPECT_EQ(RTMSetErrorIOClust(&clust, 1, kRTMStatusTagNotFound, 0, nullptr), mgNoErr);
        EXPECT_EQ(clust.status, 1);
        EXPECT_EQ(clust.code, 88);
        LStrHandle source = reinterpret_cast<LStrHandle>(clust.source.get());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>((*source)->str), size_t((*source)->cnt)),
                  "One or more tags not found");
        EXPECT_EQ(RTMSetErrorIOClust(&clust, 0, 0, 0, nullptr), mgNoErr);
        EXPECT_EQ(clust.code, 0);
        EXPECT_EQ((*source)->cnt, 0);
        DSDisposeHandle(clust.source.get());
        if (UHandle k = shortcut.key.get()) DSDisposeHandle(k);
    });
}

}  // namespace
