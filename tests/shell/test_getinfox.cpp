// The VI Information dialog on the test server: the road VI opened in the
// whole program as a document (tests/shell/roadapp.h), Get Info run for it
// as the window's command runs it, and the dialog's window read back while
// its modal loop runs: the VI's name and path are drawn in their items, the
// path wider than the name, before the close box ends the dialog.
#include <X11/keysym.h>

#include <string>

#include "objects/fpobject.h"
#include "shell/dialog.h"
#include "shell/dialog_internal.h"
#include "shell/getinfo.h"
#include "windows/mainloop.h"
#include "windows/windupdate.h"
#include "tests/graphics/inkbox.h"
#include "tests/shell/roadapp.h"
// The display fixture, included here too: the build runs a test program
// whose source names it under its own X server.
#include "tests/graphics/xtest.h"

namespace {

// The ink of one item's text in the dialog's window: its extent in panel
// coordinates; empty when nothing of the text colour is drawn there.
struct ItemInk {
    Rect box{};
    bool any = false;
};

class GetInfoX : public RoadApp {
protected:
    ItemInk InkOf(Dlg d, int32 item) {
        ItemInk ink;
        WindHandle w = DlgWindow(d);
        const int32 part = FindPart(d, DlgItemDDO(d, item), kPartText, 0);
        if (!w || !part) return ink;
        const Rect r = ObjBounds(d, part);
        const int width = r.right - r.left, height = r.bottom - r.top;
        const std::vector<uint32_t> px =
            Pixels((*w)->xWindow, r.left - (*w)->localRect.left, r.top - (*w)->localRect.top, unsigned(width),
                   unsigned(height));
        ink.box = InkBox(px, r, kRoadText);
        ink.any = ink.box.right > ink.box.left;
        return ink;
    }

    // While the dialog's loop runs: once its window is mapped and drawn,
    // the name's and the path's ink, then the close box.
    static int32 Slice(int32 flag) {
        GetInfoX *self = sActive;
        const int32 urgency = self->saved_.background ? self->saved_.background(flag) : 0;
        Dlg d = DlgCurrentModal();
        if (!d || DlgGetItemProc(d) != VIGetInfoItemProc || self->read_) return urgency;
        if (++self->passes_ > 2000) {
            ADD_FAILURE() << "the dialog was never shown";
            DlgQuit(d, 0);
            return urgency;
        }
        WindHandle w = DlgWindow(d);
        XWindowAttributes a{};
        XSync(gDisplay, False);
        if (!w || WAnyInvalid() || !XGetWindowAttributes(self->display(), (*w)->xWindow, &a) ||
            a.map_state != IsViewable)
            return urgency;
        XSync(gDisplay, False);
        self->name_ = self->InkOf(d, kInfoName);
        self->path_ = self->InkOf(d, kInfoPath);
        self->read_ = true;
        WEvent close{};
        close.what = weCloseRequest;
        close.window = reinterpret_cast<intptr_t>(w);
        EXPECT_EQ(WPostEvent(&close, 0, kWPostAnyLoop), mgNoErr);
        return urgency;
    }

    static inline GetInfoX *sActive = nullptr;
    WMainLoopHooks saved_{};
    int32 passes_ = 0;
    bool read_ = false;
    ItemInk name_, path_;
};

TEST_F(GetInfoX, TheDialogDrawsTheNameAndThePath) {
    WithRoadPanel([&] {
        sActive = this;
        saved_ = WSetMainLoopHooks(WMainLoopHooks{Slice, nullptr, nullptr});
        EXPECT_EQ(DoVIGetInfoBox(vi_, 1), 0);
        WRestoreMainLoopHooks(saved_);
        sActive = nullptr;
        ASSERT_TRUE(read_) << "the dialog's window was not read";
        ASSERT_TRUE(name_.any) << "no name drawn";
        ASSERT_TRUE(path_.any) << "no path drawn";
        const int nameWidth = name_.box.right - name_.box.left, pathWidth = path_.box.right - path_.box.left;
        EXPECT_GE(name_.box.bottom - name_.box.top, 6) << "a line of text";
        // "road.vi" against the whole path that ends in it.
        EXPECT_GT(nameWidth, 20);
        EXPECT_GT(pathWidth, nameWidth + 20);
        EXPECT_LT(path_.box.top, name_.box.top + 40) << "the path near the top, under the name";
        EXPECT_GT(path_.box.top, name_.box.top) << "the path under the name";
    });
}

}  // namespace
