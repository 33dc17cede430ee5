// The clipboard VI and the PRIMARY selection against a second client of
// tests/withx.sh's server, after the whole platform start-up: text copied
// from a text edit is read by the other client, the other client's text
// comes into the clipboard and pastes into an edit, and the picture of the
// clipboard's objects is offered as a 24-bit pixmap.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/ctlservices.h"
#include "exec/exechooks.h"
#include "exec/objhooks.h"
#include "exec/panelhooks.h"
#include "exec/transfer.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "exec/virecord.h"
#include "objects/clipboard.h"
#include "objects/objservices.h"
#include "objects/overlap.h"
#include "objects/parts.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/qbrsrc.h"
#include "types/dataspace.h"
#include "types/typeshooks.h"
#include "windows/keys.h"
#include "windows/selection.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "tests/controls/typedpanel.h"
#include "tests/exec/virecordtest.h"
#include "tests/objects/panelbuild.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/controls/clipboardtest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/xpeer.h"
#include <X11/Xatom.h>

QB_PLATFORM_TESTS(complete);
QB_TYPES_AND_LINKER_TESTS();

namespace {

RsrcFileRefnum gAppFile = kNoRsrcFile;

// The panel objects' and the controls' services as the program registers
// them, for one scope.
struct ProgramServices : ClipboardHookTables {
    ProgramServices() {
        ObjInstallEngineServices();
        CtlInstallServices();
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        EngineSetHooks(hooks);
    }
    ~ProgramServices() { DPForgetRegisteredMethods(); }
};

class ClipboardX : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        peer_ = std::make_unique<xpeer::Peer>(ScreenName(0));
        ASSERT_NE(peer_->display(), nullptr);
        ASSERT_EQ(TInitText(), mgNoErr);
        text_ = true;
        PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
        ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
        services_ = std::make_unique<ProgramServices>();
        t_ = std::make_unique<TypedPanel>(p);
        p.RootExt()->selection = p.List({});
        str_ = t_->String(Rect{40, 10, 60, 110});
        strText_ = FindPart(p.heap, str_.ddo, kPartText, 0);
        TSetMode(t_->Record(strText_), kTextEditBlink, 0);
        ObjAt<FrontPanelObj>(p.heap, p.root)->objects = p.List({str_.dco});
        VISetPanelHeap(p.RootExt()->vi.get(), reinterpret_cast<UHandle>(p.heap));
        ASSERT_EQ(TReplaceText(t_->Record(strText_), "hello world", 11), mgNoErr);
        savedClip_ = gClipVI;
        const uint8 name[] = {9, 'C', 'l', 'i', 'p', 'b', 'o', 'a', 'r', 'd'};
        gClipVI = NewVICore(kVIKindClipboard, name, -1);
        ASSERT_NE(gClipVI, nullptr);
        gClipboardKind = kClipEmpty;
    }
    void TearDown() override {
        peer_.reset();
        if (p.RootExt()->installedTextObj) EmptyText(p.heap);
        if (gClipVI) {
            gClipboardKind = kClipText;
            EmptyClipVI();
            DisposeInstrument(gClipVI, 1);
        }
        gClipVI = savedClip_;
        VISetPanelHeap(p.RootExt()->vi.get(), nullptr);
        t_.reset();
        services_.reset();
        if (gAppFile != kNoRsrcFile) EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
        gAppFile = kNoRsrcFile;
        if (text_) TFinishText();
        LoopTest::TearDown();
    }

    ObjHeap Clip() { return reinterpret_cast<ObjHeap>(VIGetPanelHeap(gClipVI)); }
    // The clipboard panel's first object.
    int32 ClipObject() {
        const int32 objects = ObjAt<FrontPanelObj>(Clip(), PanelRoot(Clip()))->objects;
        return ListCount(Clip(), objects) ? ListEntry(Clip(), objects, 0) : 0;
    }
    static std::string Text(TH t) {
        LStrHandle s = TGetText(t);
        return std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt));
    }
    // Asks the program for target through the peer, serving the program's
    // main loop until the answer comes.
    Atom AskProgram(Atom target, std::string *bytes, std::vector<long> *longs) {
        peer_->Ask(target, peer_->property());
        XSelectionEvent answer{};
        EXPECT_TRUE(Serve([&] { return peer_->TakeNotify(&answer); }));
        if (!answer.property) return 0;
        xpeer::Property got = peer_->Read(answer.property);
        *bytes = got.bytes;
        *longs = got.longs;
        return got.type;
    }
    void EditString(int32 start, int32 end) {
        WEvent e{};
        e.what = weMouseDown;
        e.where = WEventPointWord(50, 50);
        DoMouse(&e, p.heap);
        ASSERT_EQ(p.RootExt()->installedTextObj, str_.ddo);
        TSelectText(t_->Record(strText_), start, end);
    }

    PanelBuild p;
    std::unique_ptr<ProgramServices> services_;
    std::unique_ptr<TypedPanel> t_;
    std::unique_ptr<xpeer::Peer> peer_;
    TypedPanel::Control str_;
    int32 strText_ = 0;
    UHandle savedClip_ = nullptr;
    bool text_ = false;
};

// Copy in a text edit offers the copied text on PRIMARY; the other client's
// text, taken into the clipboard, pastes into the edit.
TEST_F(ClipboardX, TextGoesBothWays) {
    EditString(0, 5);
    CopySelection(p.heap, kClipCopy);
    std::string got;
    std::vector<long> unused;
    EXPECT_EQ(AskProgram(XA_STRING, &got, &unused), XA_STRING);
    EXPECT_EQ(got, "hello");

    peer_->TakePrimary();
    peer_->Serve(xpeer::Answer::Text("from the peer"));
    EXPECT_EQ(SetClipVIFromExt(1), 1);
    peer_->Stop();
    EXPECT_EQ(gClipboardKind, kClipText);
    const int32 label = ClipObject();
    ASSERT_NE(label, 0);
    EXPECT_EQ(Text(reinterpret_cast<TH>(ObjAt<LabelRec>(Clip(), label)->text.get())), "from the peer");

    TSelectText(t_->Record(strText_), 6, 11);
    ASSERT_EQ(IsPasteOK(p.heap), 1);
    PasteSelection(p.heap);
    EXPECT_EQ(t_->TextOf(strText_), "hello from the peer");
}

// The picture of the clipboard's objects: a pixmap of their bounds' size at
// the screen's 24 bits, white where nothing is drawn and with the label's
// black text inside.
TEST_F(ClipboardX, ThePictureOfTheObjectsIsA24BitPixmap) {
    ASSERT_TRUE(OpenPixelReader());
    WindHandle window = MakeWindow(kWStyleDocWindow, Rect{100, 100, 300, 400}, false);
    ASSERT_NE(window, nullptr);
    SetClipText([] {
        const std::string s = "WWWW";
        UHandle h = AZNewHandle(int32(4 + s.size()));
        const int32 n = int32(s.size());
        std::memcpy(*h, &n, 4);
        std::memcpy(*h + 4, s.data(), s.size());
        return h;
    }());
    const int32 label = ClipObject();
    ASSERT_NE(label, 0);
    const Rect bounds = ObjBounds(Clip(), label);
    ASSERT_FALSE(DEmptyRect(&bounds));
    RefreshClipVI(Clip(), window, 1);
    EXPECT_EQ(gSelectionData.kind, int32(kWSelectionPixmap));

    std::string unused;
    std::vector<long> items;
    ASSERT_EQ(AskProgram(XA_PIXMAP, &unused, &items), XA_PIXMAP);
    ASSERT_EQ(items.size(), 1u);
    const Pixmap pixmap = Pixmap(items[0]);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    ASSERT_TRUE(XGetGeometry(peer_->display(), pixmap, &root, &x, &y, &w, &h, &border, &depth));
    EXPECT_EQ(depth, 24u);
    EXPECT_EQ(int(w), bounds.right - bounds.left);
    EXPECT_EQ(int(h), bounds.bottom - bounds.top);
    int dark = 0;
    for (unsigned i = 0; i < w; i++)
        for (unsigned j = 0; j < h; j++) dark += PixelAt(pixmap, int(i), int(j)) != 0xFFFFFFu;
    EXPECT_GT(dark, 0) << "the text is drawn";
    EXPECT_EQ(PixelAt(pixmap, 0, 0), 0xFFFFFFu) << "inside its insets the label is white";
}

}  // namespace
