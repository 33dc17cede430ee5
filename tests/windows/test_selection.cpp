// The PRIMARY selection after the whole platform start-up, against a second
// client of the same server: text offered with its line ends made line
// feeds, the requests the data cannot answer, losing PRIMARY and a claim
// the server refuses, a requestor that vanishes, pasting whole strings and
// refusing what is no 8-bit string, no owner and an owner that never
// answers, text records copying and pasting through PRIMARY, the clipboard
// pixmap's four targets, and the selection-data read.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageclip.h"
#include "graphics/pens.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "windows/fontmgr.h"
#include "windows/mainloop.h"
#include "windows/selection.h"
#include "windows/textedit.h"
#include "windows/textrec.h"
#include "windows/textruns.h"
#include "windows/windupdate.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/windows/looptest.h"
#include "tests/windows/xpeer.h"
#include "graphics/colormap.h"
#include <X11/Xatom.h>

namespace {

using xpeer::Answer;
using xpeer::Peer;
using xpeer::Property;

// ---- The second client ----

// ---- Guards ----

// The time of the last input, put back afterwards.
class InputTimeGuard {
public:
    explicit InputTimeGuard(uint32 time) : saved_(gLastKeyOrMouseTime.load()) { gLastKeyOrMouseTime = time; }
    ~InputTimeGuard() { gLastKeyOrMouseTime = saved_; }

private:
    uint32 saved_;
};

// A clock behind MilliSecs that moves on by a step at every reading.
std::atomic<uint32> gSteppedClock{1000};
uint32 gClockStep = 0;
uint32 SteppedClock() { return gSteppedClock += gClockStep; }
class SteppedClockGuard {
public:
    explicit SteppedClockGuard(uint32 step) : saved_(SetMilliSecsSource(SteppedClock)) { gClockStep = step; }
    ~SteppedClockGuard() { SetMilliSecsSource(saved_); }

private:
    MilliSecsSource saved_;
};

// A text as an LStr handle of the application zone, freed at its end.
class LStrText {
public:
    explicit LStrText(const std::string &s) {
        h_ = AZNewHandle(int32(sizeof(int32) + s.size()));
        reinterpret_cast<LStr *>(*h_)->cnt = int32(s.size());
        if (!s.empty()) memcpy(*h_ + sizeof(int32), s.data(), s.size());
    }
    ~LStrText() { AZDisposeHandle(h_); }
    LStrText(const LStrText &) = delete;
    LStrText &operator=(const LStrText &) = delete;
    LStrHandle get() const { return reinterpret_cast<LStrHandle>(h_); }

private:
    UHandle h_;
};

// The text of an LStr held in a handle.
std::string TextOf(UHandle h) {
    const LStr *s = reinterpret_cast<const LStr *>(*h);
    return std::string(reinterpret_cast<const char *>(s->str), size_t(s->cnt));
}

std::string Pattern(size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; i++) s[i] = char('a' + i % 26);
    return s;
}

// Whether the pixmap still exists, asked through the connection.
bool PixmapExists(Display *display, Pixmap pixmap) {
    XErrorTrap trap(display);
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &depth);
    return trap.Sync() == Success;
}

// ---- The fixture ----

class Selection : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        peer_ = std::make_unique<Peer>(ScreenName(0));
        ASSERT_NE(peer_->display(), nullptr);
    }
    void TearDown() override {
        peer_.reset();
        LoopTest::TearDown();
    }

    // Asks the program, as PRIMARY's owner, for target through the peer, and
    // serves the main loop until the answer comes. Returns the notify's
    // property (None: refused) and, through *read, what the property holds.
    Atom AskProgram(Atom target, Atom property, Property *read = nullptr) {
        peer_->Ask(target, property);
        XSelectionEvent n{};
        EXPECT_TRUE(Serve([&] { return peer_->TakeNotify(&n); }));
        EXPECT_EQ(n.target, target);
        if (read && n.property != None) *read = peer_->Read(n.property);
        return n.property;
    }

    std::unique_ptr<Peer> peer_;
    // Claims stamped with the time of the last input go out at the server's
    // current time unless a test says otherwise.
    InputTimeGuard inputTime_{0};
};

// ---- Offering text ----

TEST_F(Selection, TextIsOfferedAsAStringWithItsLineEndsMadeLineFeeds) {
    struct Case {
        const char *name;
        std::string text, offered;
    };
    const std::string big = Pattern(500000);
    const Case cases[] = {
        {"a carriage return in the middle", "a\rb", "a\nb"},
        {"every kind of line end", "x\r\ny\n\rz\n", "x\ny\nz\n"},
        {"ten bytes without line ends", "0123456789", "0123456789"},
        {"no text", "", ""},
        {"500,000 bytes", big, big},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LStrText text(c.text);
        ASSERT_EQ(TSetClipboard(text.get()), mgNoErr);
        EXPECT_EQ(HaveExternalClipControl(), 1);
        EXPECT_EQ(HaveExternalClipData(), 1);
        EXPECT_EQ(gSelectionData.count, int32(c.offered.size()));
        EXPECT_EQ(XGetSelectionOwner(peer_->display(), XA_PRIMARY), gTopLevel);
        Property p;
        EXPECT_EQ(AskProgram(XA_STRING, peer_->property(), &p), peer_->property());
        EXPECT_EQ(p.type, XA_STRING);
        EXPECT_EQ(p.format, 8);
        EXPECT_TRUE(p.bytes == c.offered) << p.bytes.size() << " bytes";
    }
}

TEST_F(Selection, RequestsTheTextCannotAnswerAreRefused) {
    LStrText text("held");
    ASSERT_EQ(TSetClipboard(text.get()), mgNoErr);
    EXPECT_EQ(AskProgram(XA_COLORMAP, peer_->property()), Atom(None));
    EXPECT_EQ(AskProgram(XA_PIXMAP, peer_->property()), Atom(None));
    EXPECT_EQ(AskProgram(gFgAtom, peer_->property()), Atom(None));
    // A request naming no property is answered in the property its target
    // names.
    Property p;
    EXPECT_EQ(AskProgram(XA_STRING, None, &p), XA_STRING);
    EXPECT_EQ(p.type, XA_STRING);
    EXPECT_EQ(p.bytes, "held");
}

TEST_F(Selection, AnotherClientTakingPrimaryClearsOnlyTheControl) {
    LStrText text("mine");
    ASSERT_EQ(TSetClipboard(text.get()), mgNoErr);
    peer_->TakePrimary();
    EXPECT_TRUE(Serve([] { return HaveExternalClipControl() == 0; }));
    EXPECT_EQ(HaveExternalClipData(), 1);
    EXPECT_EQ(gSelectionData.kind, int32(kWSelectionText));
    // Asking again takes it back with the data held.
    ToggleExternalClipControl();
    EXPECT_EQ(HaveExternalClipControl(), 1);
    EXPECT_EQ(XGetSelectionOwner(peer_->display(), XA_PRIMARY), gTopLevel);
    Property p;
    AskProgram(XA_STRING, peer_->property(), &p);
    EXPECT_EQ(p.bytes, "mine");
}

TEST_F(Selection, AClaimOlderThanAnotherClientsIsRefused) {
    // The program's last input came long before the peer took PRIMARY: the
    // server keeps the peer as owner.
    LStrText before("before");
    ASSERT_EQ(TSetClipboard(before.get()), mgNoErr);
    InputTimeGuard old(1);
    peer_->TakePrimary();
    LStrText text("late");
    EXPECT_EQ(TSetClipboard(text.get()), mgErrGeneric);
    EXPECT_EQ(HaveExternalClipControl(), 0);
    EXPECT_EQ(HaveExternalClipData(), 0);
    ToggleExternalClipControl();
    EXPECT_EQ(HaveExternalClipControl(), 0);
    EXPECT_EQ(XGetSelectionOwner(peer_->display(), XA_PRIMARY), peer_->window());
}

TEST_F(Selection, ARequestorThatVanishesIsAnsweredWithoutHarm) {
    LStrText text("gone");
    ASSERT_EQ(TSetClipboard(text.get()), mgNoErr);
    // The request reaches the program after its requestor is gone: writing
    // its property and the notify fail, and the program goes on to the next
    // request.
    peer_->Ask(XA_STRING, peer_->property());
    peer_->LoseWindow();
    Peer second(ScreenName(0));
    ASSERT_NE(second.display(), nullptr);
    second.Ask(XA_STRING, second.property());
    XSelectionEvent n{};
    ASSERT_TRUE(Serve([&] { return second.TakeNotify(&n); }));
    EXPECT_EQ(n.property, second.property());
    EXPECT_EQ(second.Read(second.property()).bytes, "gone");
}

// ---- Pasting ----

TEST_F(Selection, PasteReadsTheWholeStringWithTheProgramsLineEnds) {
    struct Case {
        const char *name;
        std::string offered, pasted;
    };
    const std::string big = Pattern(500000);
    const Case cases[] = {
        {"line ends", "x\r\ny\rz", "x\ny\nz"},
        {"ten bytes", "0123456789", "0123456789"},
        {"500,000 bytes, past the first read", big, big},
        {"nothing", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer_->TakePrimary();
        peer_->Serve(Answer::Text(c.offered));
        UHandle h = AZNewHandle(0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(TGetClipboard(h), mgNoErr);
        EXPECT_EQ(AZGetHandleSize(h), int32(sizeof(int32) + c.pasted.size()));
        EXPECT_TRUE(TextOf(h) == c.pasted) << TextOf(h).size() << " bytes";
        AZDisposeHandle(h);
        peer_->Stop();
        // The answer's property is gone from the top-level window.
        int count = 0;
        Atom *atoms = XListProperties(peer_->display(), gTopLevel, &count);
        for (int i = 0; i < count; i++) EXPECT_NE(atoms[i], gProperty);
        if (atoms) XFree(atoms);
    }
}

TEST_F(Selection, PasteRefusesWhatIsNoEightBitString) {
    struct Case {
        const char *name;
        Answer answer;
    };
    Answer sixteen;
    sixteen.format = 16;
    sixteen.shorts = {0x4142, 0x4344};
    Answer integer;
    integer.type = XA_INTEGER;
    integer.format = 32;
    integer.longs = {7};
    Answer otherType = Answer::Text("text");
    otherType.type = XA_ATOM;
    Answer refused;
    refused.refuse = true;
    const Case cases[] = {
        {"a STRING of format 16", sixteen},
        {"an INTEGER", integer},
        {"bytes of another type", otherType},
        {"a refusal", refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer_->TakePrimary();
        peer_->Serve(c.answer);
        UHandle h = AZNewHandle(0);
        EXPECT_EQ(TGetClipboard(h), mgErrGeneric);
        EXPECT_EQ(AZGetHandleSize(h), 0);
        AZDisposeHandle(h);
        peer_->Stop();
        EXPECT_EQ(peer_->answered(), 1);
    }
}

TEST_F(Selection, WithoutAnOwnerPasteFailsAtOnce) {
    XSetSelectionOwner(peer_->display(), XA_PRIMARY, None, CurrentTime);
    XSync(peer_->display(), False);
    // The server itself refuses for a selection nobody owns: on a clock that
    // stands still, no wait is needed.
    SteppedClockGuard clock(0);
    UHandle text = AZNewHandle(0);
    UHandle kept = text;
    EXPECT_EQ(WGetExternalClipboard(nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(TGetClipboard(kept), mgErrGeneric);
    AZDisposeHandle(kept);
}

TEST_F(Selection, AnOwnerThatNeverAnswersIsGivenUpAfterThirtyOneWaits) {
    peer_->TakePrimary();  // and never answers
    SteppedClockGuard clock(150);
    const uint32 startTick = gSteppedClock;
    UHandle h = AZNewHandle(0);
    EXPECT_EQ(TGetClipboard(h), mgErrGeneric);
    AZDisposeHandle(h);
    // 31 waits of 150 ms passed on the program's clock, not on the wall
    // clock.
    EXPECT_GE(MillisecCmp(gSteppedClock, startTick), 31 * 150);
    EXPECT_LE(MillisecCmp(gSteppedClock, startTick), 2 * 33 * 150);
}

TEST_F(Selection, TheProgramPastesWhatItOffersItself) {
    LStrText text("own\rtext");
    ASSERT_EQ(TSetClipboard(text.get()), mgNoErr);
    UHandle got = nullptr;
    EXPECT_EQ(WGetExternalClipboard(nullptr, &got), 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(TextOf(got), "own\ntext");
    AZDisposeHandle(got);
}

TEST_F(Selection, TextRecordsCopyToAndPasteFromPrimary) {
    ASSERT_EQ(TInitText(), mgNoErr);
    const Rect view = {0, 0, 20, 200};
    TH src = TNew(&view, 0, "copy this", 9, gMonoFont, 0x000000, 0xFFFFFF);
    TH clip = TNew(&view, 0, "", 0, gMonoFont, 0x000000, 0xFFFFFF);
    TH dest = TNew(&view, 0, "[]", 2, gMonoFont, 0x000000, 0xFFFFFF);
    ASSERT_TRUE(src && clip && dest);
    TSelectText(src, 5, 9);
    TCopy(src, clip);
    EXPECT_EQ(TXClipToSystem(clip), mgNoErr);
    Property p;
    AskProgram(XA_STRING, peer_->property(), &p);
    EXPECT_EQ(p.bytes, "this");

    peer_->TakePrimary();
    peer_->Serve(Answer::Text("from\r\nafar"));
    EXPECT_EQ(TXClipFromSystem(clip), mgNoErr);
    peer_->Stop();
    TSelectText(dest, 1, 1);
    EXPECT_EQ(TPaste(clip, dest, 0), mgNoErr);
    LStrHandle pasted = TGetText(dest);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>((*pasted)->str), size_t((*pasted)->cnt)), "[from\nafar]");
    TDispose(src);
    TDispose(clip);
    TDispose(dest);
    TFinishText();
}

// ---- Clipboard images ----

TEST_F(Selection, AClipboardPixmapIsAnsweredForItsFourTargets) {
    ASSERT_TRUE(OpenPixelReader());
    WindHandle window = MakeWindow(kWStyleDocWindow, Rect{100, 100, 200, 300}, false);
    ASSERT_NE(window, nullptr);
    WPortSave port{};
    WSetup(window, &port);
    // The copy of a panel's picture: 40 high, 80 wide, moved to (0, 0).
    Rect r = {50, 60, 90, 140};
    ImageID id = 0;
    ASSERT_EQ(ICreateClipPict(window, 0, &r, &id), mgNoErr);
    const Rect atOrigin = {0, 0, 40, 80};
    EXPECT_TRUE(DEqualRect(&r, &atOrigin));
    IPortSave save{};
    IOpen(id, &save);
    IDrawClipPictRect(id);
    const Rect red = {10, 20, 20, 40};
    DSelectNormPen(0xFF0000, gBlackHint);
    DPaintRect(&red);
    IClose(id, &save);
    ASSERT_EQ(ISetClipboard(id), mgNoErr);
    EXPECT_EQ(IRelease(id), mgNoErr);  // the pixmap stays with the selection
    WRestore(&port);
    EXPECT_EQ(HaveExternalClipControl(), 1);
    EXPECT_EQ(gSelectionData.kind, int32(kWSelectionPixmap));

    Property p;
    ASSERT_EQ(AskProgram(XA_PIXMAP, peer_->property(), &p), peer_->property());
    EXPECT_EQ(p.type, XA_PIXMAP);
    EXPECT_EQ(p.format, 32);
    ASSERT_EQ(p.longs.size(), 1u);
    const Pixmap pixmap = Pixmap(p.longs[0]);
    EXPECT_EQ(PixelAt(pixmap, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(pixmap, 25, 15), 0xFF0000u);
    EXPECT_EQ(PixelAt(pixmap, 79, 39), 0xFFFFFFu);

    ASSERT_EQ(AskProgram(XA_COLORMAP, peer_->property(), &p), peer_->property());
    EXPECT_EQ(p.type, XA_COLORMAP);
    EXPECT_EQ(p.format, 32);
    EXPECT_EQ(p.longs, std::vector<long>{long(gColormap)});
    // The copy context draws black on white: TrueColor pixels.
    ASSERT_EQ(AskProgram(gFgAtom, peer_->property(), &p), peer_->property());
    EXPECT_EQ(p.type, Atom(gFgAtom));
    EXPECT_EQ(p.longs, std::vector<long>{0x000000});
    ASSERT_EQ(AskProgram(gBgAtom, peer_->property(), &p), peer_->property());
    EXPECT_EQ(p.type, Atom(gBgAtom));
    EXPECT_EQ(p.longs, std::vector<long>{0xFFFFFF});
    EXPECT_EQ(AskProgram(XA_STRING, peer_->property()), Atom(None));

    // Text replacing the pixmap frees it.
    LStrText text("after");
    ASSERT_EQ(TSetClipboard(text.get()), mgNoErr);
    EXPECT_FALSE(PixmapExists(peer_->display(), pixmap));
}

TEST_F(Selection, OnlyPixmapsAreOfferedAndNoImageIsTaken) {
    const Rect frame = {0, 0, 10, 10};
    ImageID picture = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
    EXPECT_EQ(ISetClipboard(picture), mgErrArg);
    EXPECT_EQ(HaveExternalClipData(), 0);
    EXPECT_EQ(IRelease(picture), mgNoErr);

    ImageID got = 5;
    EXPECT_EQ(IGetClipboard(&got), mgErrFileNotFound);
    EXPECT_EQ(got, 0);
    // The text clipboard answers in its place.
    peer_->TakePrimary();
    peer_->Serve(Answer::Text("words"));
    UHandle text = nullptr;
    got = 5;
    EXPECT_EQ(WGetExternalClipboard(&got, &text), 1);
    EXPECT_EQ(got, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextOf(text), "words");
    AZDisposeHandle(text);
}

TEST_F(Selection, APixmapRefusedPrimaryIsFreed) {
    InputTimeGuard old(1);
    peer_->TakePrimary();
    const Rect r = {0, 0, 10, 10};
    ImageID id = 0;
    ASSERT_EQ(ICreatePixmap(nullptr, &r, 0, &id), mgNoErr);
    const Pixmap pixmap = Pixmap(IEntry(id)->word[1]);
    EXPECT_EQ(ISetClipboard(id), mgErrGeneric);
    EXPECT_EQ(HaveExternalClipControl(), 0);
    EXPECT_EQ(HaveExternalClipData(), 0);
    EXPECT_EQ(IEntry(id)->word[1], 0u);  // the image no longer holds it ...
    EXPECT_EQ(IRelease(id), mgNoErr);
    EXPECT_FALSE(PixmapExists(peer_->display(), pixmap));  // ... and it is gone
}

// ---- The selection-data read ----

TEST_F(Selection, TheSelectionDataReadCopiesAtMostWhatTheAnswerHolds) {
    struct Case {
        const char *name;
        Answer answer;
        int32 length;
        MgErr err;
        std::vector<uint8_t> buffer;  // afterwards
    };
    Answer words;
    words.type = XA_INTEGER;
    words.format = 32;
    words.longs = {7, -1};
    Answer halves = words;
    halves.format = 16;
    halves.shorts = {0x0102, -2};
    Answer empty = words;
    empty.longs.clear();
    Answer other = words;
    other.type = XA_ATOM;
    const uint8_t f = 0xEE;  // untouched
    const Case cases[] = {
        {"a buffer larger than the answer", words, 12, mgNoErr, {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, f, f, f, f}},
        {"a buffer smaller than it", words, 2, mgNoErr, {7, 0, f, f, f, f, f, f, f, f, f, f}},
        {"format 16", halves, 12, mgNoErr, {2, 1, 0xFE, 0xFF, f, f, f, f, f, f, f, f}},
        {"no items", empty, 12, mgErrGeneric, std::vector<uint8_t>(12, f)},
        {"another type", other, 12, mgErrGeneric, std::vector<uint8_t>(12, f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer_->TakePrimary();
        peer_->Serve(c.answer);
        std::vector<uint8_t> buffer(12, f);
        EXPECT_EQ(ReadSelectionData(XA_INTEGER, buffer.data(), c.length), c.err);
        EXPECT_EQ(buffer, c.buffer);
        peer_->Stop();
    }
    EXPECT_EQ(ReadSelectionData(XA_INTEGER, nullptr, 4), mgErrArg);
    EXPECT_EQ(ReadSelectionData(XA_INTEGER, nullptr, -1), mgErrArg);
}

}  // namespace
