// The file dialog on a display: the program runs on each of the test
// server's screens (24, 16 and 8 bits) and asks through its own
// registration (the loader's file-dialog service); a user, served inside
// the dialog's modal loop from a second connection, answers through XTEST:
// a file chosen by a double click on its row, a folder by a click on its row
// and one on Select, and a new name typed over an existing file, OK clicked
// and the replace question answered. The dialog is centred on the screen, and each
// row shows its kind's symbol.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/shell/modaluser.h"
#include "tests/loader/loadtest.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/listbox.h"
#include "controls/listbox_internal.h"
#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "loader/loadhooks.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "platform/qbpath.h"
#include "shell/dialog.h"
#include "shell/dialogitems.h"
#include "shell/filedialog.h"
#include "types/storedrecords.h"
#include "windows/eventq.h"
#include "windows/windgeom.h"
#include "tests/platform/waitlimit.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

// One thing the user does in the dialog (or in the alert it shows).
struct Act {
    enum Kind { kDoubleClickRow, kClickRow, kClickItem, kType, kClickAlertButton } kind;
    std::string text;  // the row's name, or the text typed
    int32 item = 0;    // the dialog's item, or the alert's button
};

// The user, served inside the dialog's modal loop as an event-handler
// window's event: it waits until the modal window is on the screen with what
// it is about to click drawn, notes what it saw, and does the next act.
struct User {
    Display *input = nullptr;
    int screen = 0;
    std::vector<Act> acts;
    size_t next = 0;
    Clock::time_point deadline;
    std::string failure;
    Dlg fileDialog = nullptr;
    // The dialog's window as first seen: inside its border, on the root.
    int x = 0, y = 0, width = 0, height = 0;
    int rootWidth = 0, rootHeight = 0;
    Rect frame{};  // the window manager's frame the placement allows for
    // The symbol column of each row seen, by name, as pixels.
    std::vector<std::pair<std::string, std::vector<unsigned long>>> symbols;
    Dlg acted = nullptr;  // the modal dialog of the last act, until it changes or ends
};
User *gUser = nullptr;

void PointerTo(const User &u, int x, int y) { modaluser::PointerTo(u.input, u.screen, x, y); }

void Click(const User &u, int clicks) {
    for (int i = 0; i < clicks; i++) {
        XTestFakeButtonEvent(u.input, 1, True, CurrentTime);
        XTestFakeButtonEvent(u.input, 1, False, CurrentTime);
    }
}

// An item's rectangle in the window of its dialog.
Rect ItemInWindow(Dlg dlg, int32 item) {
    const Rect shown = FromStoredRect(PanelExt(dlg)->visRect);
    const Rect r = ObjBounds(dlg, ObjAt<FPDCORec>(dlg, DItemToDCOId(dlg, item))->ddo);
    return Rect{int16(r.top - shown.top), int16(r.left - shown.left), int16(r.bottom - shown.top),
                int16(r.right - shown.left)};
}

// The row of the file dialog's list named name, in the window: its whole
// rectangle and its symbol column. False when the list has no such row.
bool RowInWindow(Dlg dlg, const std::string &name, Rect *row, Rect *symbol) {
    const std::string pname = std::string(1, char(name.size())) + name;
    const int32 i = DlgFindListItem(dlg, kFDItemList, reinterpret_cast<const uint8 *>(pname.data()));
    if (i < 0) return false;
    const int32 listbox = ObjAt<FPDCORec>(dlg, DItemToDCOId(dlg, kFDItemList))->ddo;
    const Rect shown = FromStoredRect(PanelExt(dlg)->visRect);
    Rect r = ListboxRowRect(dlg, listbox, ListboxLBD(dlg, listbox), i);
    DOffsetRect(&r, int16(-shown.left), int16(-shown.top));
    *row = r;
    *symbol = Rect{r.top, r.left, r.bottom, int16(r.left + 16)};
    return true;
}

// The window's pixels in r.
std::vector<unsigned long> Pixels(Display *d, Window w, const Rect &r) {
    std::vector<unsigned long> out;
    XImage *image = XGetImage(d, w, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top), AllPlanes,
                              ZPixmap);
    if (!image) return out;
    for (int y = 0; y < r.bottom - r.top; y++)
        for (int x = 0; x < r.right - r.left; x++) out.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return out;
}

// Whether the pixels hold more than one colour (something is drawn there).
bool Drawn(const std::vector<unsigned long> &p) {
    for (unsigned long v : p)
        if (v != p.front()) return true;
    return false;
}

int32 UserProc(WEvent *, intptr_t) {
    if (!gUser) return 1;
    User &u = *gUser;
    Dlg dlg = DlgCurrentModal();
    if (!dlg) return 1;
    const bool late = Clock::now() > u.deadline;
    auto fail = [&](const std::string &why) {
        if (!late) return modaluser::AskAgain(), 1;
        if (u.failure.empty()) u.failure = why;
        modaluser::CloseModal(dlg);
        return 1;
    };
    if (u.next >= u.acts.size()) return fail("the dialog did not end after the last act");
    // The act done last must have been taken: the modal dialog changed, or
    // the act was in the same dialog and the next one waits for its result.
    const Act &act = u.acts[u.next];
    const bool inAlert = act.kind == Act::kClickAlertButton;
    if (inAlert == (dlg == u.fileDialog || !u.fileDialog)) return fail("no alert came, or the dialog stayed");
    const Window w = (*DlgWindow(dlg))->xWindow;
    XSync(gDisplay, False);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(u.input, w, &a) || a.map_state != IsViewable) return fail("the window was never mapped");
    if (!u.fileDialog) {
        u.fileDialog = dlg;
        Window child = 0;
        XTranslateCoordinates(u.input, w, RootWindow(u.input, u.screen), 0, 0, &u.x, &u.y, &child);
        u.width = a.width;
        u.height = a.height;
        u.rootWidth = DisplayWidth(u.input, u.screen);
        u.rootHeight = DisplayHeight(u.input, u.screen);
        WGetShellRect(kDlgWindowStyle, &u.frame);
    }
    int wx = 0, wy = 0;
    Window child = 0;
    XTranslateCoordinates(u.input, w, RootWindow(u.input, u.screen), 0, 0, &wx, &wy, &child);
    switch (act.kind) {
        case Act::kDoubleClickRow:
        case Act::kClickRow: {
            Rect row{}, symbol{};
            if (!RowInWindow(dlg, act.text, &row, &symbol)) return fail("no row " + act.text);
            // The row's text and symbol must be on the screen before the click.
            const std::vector<unsigned long> text = Pixels(u.input, w, Rect{row.top, symbol.right, row.bottom, row.right});
            if (!Drawn(text)) return fail("the row " + act.text + " was never drawn");
            u.symbols.clear();
            for (int32 i = 0; i < DlgGetNumListItems(dlg, kFDItemList); i++) {
                UHandle h = nullptr;
                if (!DlgGetListItem(dlg, kFDItemList, i, &h) || !h) continue;
                int32 len = 0;
                memcpy(&len, *h, 4);
                const std::string n(reinterpret_cast<const char *>(*h) + 4, size_t(len));
                Rect r{}, s{};
                if (RowInWindow(dlg, n, &r, &s)) u.symbols.emplace_back(n, Pixels(u.input, w, s));
            }
            PointerTo(u, wx + (row.left + row.right) / 2, wy + (row.top + row.bottom) / 2);
            Click(u, act.kind == Act::kDoubleClickRow ? 2 : 1);
            break;
        }
        case Act::kClickItem:
        case Act::kClickAlertButton: {
            const Rect b = ItemInWindow(dlg, act.item);
            PointerTo(u, wx + (b.left + b.right) / 2, wy + (b.top + b.bottom) / 2);
            Click(u, 1);
            break;
        }
        case Act::kType: {
            // The keys go to the window under the pointer.
            const Rect list = ItemInWindow(dlg, kFDItemPrompt);
            PointerTo(u, wx + (list.left + list.right) / 2, wy + (list.top + list.bottom) / 2);
            for (char c : act.text)
                modaluser::TypeKey(u.input, c == '.' ? XK_period : KeySym(XStringToKeysym(std::string(1, c).c_str())));
            break;
        }
    }
    XSync(u.input, False);
    u.next++;
    modaluser::AskAgain();
    return 1;
}

// A folder of the test's own with sub/, a.vi, b.vi and notes.txt.
struct Tree {
    std::string root;
    Tree() {
        char text[] = "/tmp/qbfdxXXXXXX";
        EXPECT_NE(mkdtemp(text), nullptr);
        root = text;
        mkdir((root + "/sub").c_str(), 0755);
        for (const char *f : {"/a.vi", "/b.vi", "/notes.txt"}) std::ofstream(root + f) << "x";
    }
    ~Tree() {
        const std::string cmd = "rm -rf '" + root + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
};

struct Case {
    const char *what;
    int32 flags;
    const char *name;  // the default name, or null
    std::vector<Act> acts;
    const char *chosen;  // below the tree
};

const Case kCases[] = {
    {"a file by a double click", 0x148, nullptr, {{Act::kDoubleClickRow, "b.vi"}}, "/b.vi"},
    {"a folder by Select", 0x50, nullptr, {{Act::kClickRow, "sub"}, {Act::kClickItem, "", kFDItemSelect}}, "/sub"},
    {"a new name over a file, replaced",
     0xC8,
     "new.vi",
     {{Act::kType, "a.vi"}, {Act::kClickItem, "", kFDItemOpen}, {Act::kClickAlertButton, "", 1}},
     "/a.vi"},
};

class FileDialogOnScreen : public XDisplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(FileDialogOnScreen, ChoosesAFileAFolderAndANewNameCentred) {
    const int screen = GetParam();
    apptest::AppFolder folder;
    ASSERT_EQ(apptest::RunApp(folder, {},
                              [&] {
                                  apptest::ServeLaunchEnd();
                                  // The launch's own dialog is gone: from here this
                                  // test's user answers.
                                  apptest::CancellingFileDialogs answeredHere(false);
                                  modaluser::Session session(UserProc);
                                  ASSERT_TRUE(session.ok());
                                  Display *input = session.input();
                                  for (const Case &c : kCases) {
                                      SCOPED_TRACE(c.what);
                                      Tree tree;
                                      User user;
                                      user.input = input;
                                      user.screen = screen;
                                      user.acts = c.acts;
                                      user.deadline = Clock::now() + kHangTime;
                                      gUser = &user;
                                      modaluser::AskAgain();
                                      FPath path = NewPath(tree.root);
                                      ASSERT_NE(path, nullptr);
                                      uint8 chosenName[256] = {0};
                                      if (c.name) {
                                          chosenName[0] = uint8(strlen(c.name));
                                          memcpy(chosenName + 1, c.name, chosenName[0]);
                                      }
                                      const MgErr err = gLoaderShellServices.fileDialog(
                                          kAlertCentre, kAlertCentre, nullptr, path, chosenName, nullptr, c.flags, 0,
                                          nullptr, nullptr, -1);
                                      gUser = nullptr;
                                      EXPECT_EQ(user.failure, "");
                                      EXPECT_EQ(user.next, c.acts.size());
                                      EXPECT_EQ(err, mgNoErr);
                                      EXPECT_EQ(PathText(path), tree.root + c.chosen);
                                      FDisposePath(path);
                                      // Centred across the screen, a third of the free
                                      // height above, its frame allowed for.
                                      const Rect &f = user.frame;
                                      EXPECT_NEAR(user.x, (user.rootWidth - user.width) / 2, 1);
                                      EXPECT_NEAR(user.y - f.top,
                                                  (user.rootHeight - user.height - f.top - f.bottom) / 3, 1);
                                      EXPECT_EQ(DlgCurrentModal(), nullptr);
                                      if (c.flags != 0x148) continue;
                                      // Every row shows a symbol; the two VIs the same one, and
                                      // the other kinds (the parent, a folder, a plain file) each
                                      // their own.
                                      std::map<std::string, std::vector<unsigned long>> seen(user.symbols.begin(),
                                                                                             user.symbols.end());
                                      for (const char *row : {"..", "a.vi", "b.vi", "notes.txt", "sub"}) {
                                          ASSERT_EQ(seen.count(row), 1u) << row;
                                          EXPECT_TRUE(Drawn(seen[row])) << row;
                                      }
                                      EXPECT_EQ(seen["a.vi"], seen["b.vi"]);
                                      const char *kinds[] = {"..", "a.vi", "notes.txt", "sub"};
                                      for (const char *one : kinds)
                                          for (const char *other : kinds)
                                              if (strcmp(one, other) < 0) EXPECT_NE(seen[one], seen[other]) << one << " " << other;
                                  }
                              },
                              screen),
              mgNoErr);
}

INSTANTIATE_TEST_SUITE_P(WithX, FileDialogOnScreen, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Screen" + std::to_string(info.param);
                         });

}  // namespace
