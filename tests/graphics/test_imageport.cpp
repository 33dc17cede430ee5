// Tests of images opened on a window's port through drawing's stand-in
// window: pictures recording between IOpen and IClose (emptied when opened
// again, their dictionary turned into a count, their nested copies
// released), the port given back as it was, PostScript pages, the kinds and
// states that are internal errors, and IAdaptToWind's errors, its silence
// when nothing changes, the pixmap it keeps for a moved rectangle of the
// same size and the pixels it keeps, on each screen.
#include <cstring>
#include <string>
#include <vector>

#include "graphics/pens.h"
#include "graphics/drawport.h"
#include "graphics/drawrecord.h"
#include "graphics/image.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/numeric.h"
#include "tests/exec/exectest.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"
#include "graphics/colormap.h"
#include "graphics/hostshape.h"
#include "graphics/region.h"

QB_PLATFORM_TESTS(files);

namespace {

// ---- A recorder of our own ----

// Appends each operation to the port's picture as a record of its opcode
// with no payload, and keeps a dictionary of as many pens as operations.
void AppendRecord(const DRecordedOp *op) {
    ImageEntry *e = IEntry(gPort.image);
    UHandle data = reinterpret_cast<UHandle>(e->word[0]);
    const int32 size = AZGetHandleSize(data);
    ASSERT_EQ(AZSetHandleSize(data, size + kPictRecordHeader), mgNoErr);
    StoreNum(*data + size, be16(int16(op->opcode)));
    StoreNum(*data + size + 2, be32(0));
    StoreNum(*data, ube32(uint32(size + kPictRecordHeader - 4)));
    PictInfo *info = reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(e->word[1]));
    UHandle dictionary = reinterpret_cast<UHandle>(info->defs);
    if (!dictionary) {
        dictionary = AZNewHClr(int32(sizeof(int32)));
        ASSERT_NE(dictionary, nullptr);
        reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(IEntry(gPort.image)->word[1]))->defs =
            reinterpret_cast<uintptr_t>(dictionary);
    }
    int32 count = 0;
    memcpy(&count, *dictionary, sizeof count);
    count++;
    memcpy(*dictionary, &count, sizeof count);
}

// The opcodes of a picture's records.
std::vector<int16> Opcodes(ImageID picture) {
    UHandle data = reinterpret_cast<UHandle>(IEntry(picture)->word[0]);
    std::vector<int16> out;
    const int32 end = AZGetHandleSize(data);
    EXPECT_EQ(int32(LoadNum<ube32>(*data)), end - 4);
    for (int32 at = 4; at + kPictRecordHeader <= end;
         at += kPictRecordHeader + int32(LoadNum<be32>(*data + at + 2)))
        out.push_back(LoadNum<be16>(*data + at));
    return out;
}

uintptr_t DefsOf(ImageID picture) {
    return reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(IEntry(picture)->word[1]))->defs;
}

class ImagePort : public XPortTest {
protected:
    void TearDown() override {
        DRecordRestoreHooks(DRecordDefaultHooks());
        XPortTest::TearDown();
    }
    // What the port is, to compare before and after.
    struct PortState {
        ImageID image;
        WindHandle window;
        unsigned long drawable;
        int32 originH, originV, depth, bw, recording;
        Rect clip;
        bool operator==(const PortState &o) const {
            return image == o.image && window == o.window && drawable == o.drawable && originH == o.originH &&
                   originV == o.originV && depth == o.depth && bw == o.bw && recording == o.recording &&
                   DEqualRect(&clip, &o.clip);
        }
    };
    static PortState Port() {
        PortState s{};
        IGetGPort(&s.image, &s.window);
        s.drawable = gPort.drawable;
        s.originH = gPort.originH;
        s.originV = gPort.originV;
        s.depth = gPort.depth;
        s.bw = gPort.bw;
        s.recording = gPort.recording;
        s.clip = gPort.clipRect;
        return s;
    }
    ImageID Picture() {
        const Rect frame = {0, 0, 100, 100};
        ImageID picture = 0;
        EXPECT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture), mgNoErr);
        return picture;
    }
};

TEST_F(ImagePort, APictureRecordsOnlyWhatWasDrawnSinceItWasLastOpened) {
    ASSERT_TRUE(Start(kXPortScreens[0], Point{20, 10}));
    const Rect clip = {12, 25, 40, 60};
    DSetClipRect(&clip);
    const PortState before = Port();
    const ImageID picture = Picture();
    DRecordSetHooks(DRecordHooks{AppendRecord});
    const Rect r = {1, 2, 3, 4};

    IPortSave save{};
    IOpen(picture, &save);
    EXPECT_EQ(gPort.recording, 1);
    EXPECT_EQ(gPort.image, picture);
    EXPECT_EQ(gCurWind, Handle());
    DPaintRect(&r);
    IClose(picture, &save);
    // The port's clip, set as the picture became the port, comes first.
    EXPECT_EQ(Opcodes(picture), (std::vector<int16>{kDOpClipRect, kDOpPaintRect}));
    EXPECT_EQ(DefsOf(picture), 2u);
    EXPECT_TRUE(Port() == before);

    IOpen(picture, &save);
    // Opened again, the picture starts empty.
    EXPECT_EQ(Opcodes(picture), std::vector<int16>{kDOpClipRect});
    DFrameRect(&r);
    DFrameOval(&r);
    IClose(picture, &save);
    EXPECT_EQ(Opcodes(picture), (std::vector<int16>{kDOpClipRect, kDOpFrameRect, kDOpFrameOval}));
    EXPECT_EQ(DefsOf(picture), 3u);
    EXPECT_TRUE(Port() == before);
}

TEST_F(ImagePort, OpeningAPictureAgainReleasesTheCopiesItOwned) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const ImageID picture = Picture(), copy = Picture();
    IEntry(copy)->flags |= kImagePictOwnedCopy;
    // A nested-image record naming the copy, which the picture owns.
    UHandle data = reinterpret_cast<UHandle>(IEntry(picture)->word[0]);
    ASSERT_EQ(AZSetHandleSize(data, 4 + kPictRecordHeader + 4), mgNoErr);
    StoreNum(*data, ube32(kPictRecordHeader + 4));
    StoreNum(*data + 4, be16(kPictOpImage));
    StoreNum(*data + 6, be32(4));
    StoreNum(*data + 10, ube32(uint32(copy)));
    ASSERT_EQ(IPictOwnNested(picture, uint32(copy)), mgNoErr);

    IPortSave save{};
    IOpen(picture, &save);
    EXPECT_FALSE(IIsImage(copy));
    EXPECT_EQ(IEntry(picture)->word[2], 0u);
    IClose(picture, &save);
}

TEST_F(ImagePort, APixmapOpenedOnAPixmapPortGivesThePortBack) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const PortState before = Port();
    const Rect r = {100, 50, 200, 150};
    const Pixmap pixmap = XCreatePixmap(display(), XDefaultRootWindow(display()), 100, 100, unsigned(depth_));
    const ImageID image = TestPixmapImage(r, depth_, pixmap);
    ASSERT_NE(image, 0);

    IPortSave save{};
    IOpen(image, &save);
    EXPECT_EQ(gPort.drawable, pixmap);
    EXPECT_EQ(gPort.originH, 50);
    EXPECT_EQ(gPort.originV, 100);
    EXPECT_EQ(window_.origin.v, 100);
    EXPECT_EQ(window_.origin.h, 50);
    EXPECT_TRUE(DEqualRect(&gPort.clipRect, &r));
    IClose(image, &save);
    EXPECT_TRUE(Port() == before);
    EXPECT_EQ(window_.origin.v, 0);
    EXPECT_EQ(window_.origin.h, 0);
}

TEST_F(ImagePort, APostScriptPageDrawsThroughItsTableWhileOpen) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const PortState before = Port();
    UHandle record = TestPrintRecord(Rect{0, 0, 792, 612});
    ASSERT_NE(record, nullptr);
    ImageID page = 0;
    ASSERT_EQ(ICreatePostScript(Handle(), 24, nullptr, &page, record), mgNoErr);
    IPortSave save{};
    IOpen(page, &save);
    EXPECT_EQ(gQBDrawable, &gQBPSDrawableFuncTab);
    EXPECT_EQ(gPort.image, page);
    IClose(page, &save);
    EXPECT_EQ(gQBDrawable, &gQBHostDrawableFuncTab);
    EXPECT_TRUE(Port() == before);
    AZDisposeHandle(record);
}

TEST_F(ImagePort, OpeningTheWrongImageOrWithoutAPortIsAnInternalError) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const ImageID picture = Picture();
    ImageID window = 0, sub = 0;
    ASSERT_EQ(ICreateWindowImage(&window, Handle()), mgNoErr);
    const Rect small = {0, 0, 4, 4};
    ASSERT_EQ(ICreateSubImage(portImage_, &small, &sub), mgNoErr);
    const PortState before = Port();
    IPortSave save{};
    for (ImageID id : {window, sub, ImageID(999)}) {
        EXPECT_TRUE(AssertsIn("image", [&] { IOpen(id, &save); })) << id;
        EXPECT_TRUE(Port() == before) << id;
        EXPECT_TRUE(AssertsIn("image", [&] { IClose(id, &save); })) << id;
        EXPECT_TRUE(Port() == before) << id;
    }
    // A picture that records already.
    IOpen(picture, &save);
    const PortState recording = Port();
    IPortSave again{};
    EXPECT_TRUE(AssertsIn("image", [&] { IOpen(picture, &again); }));
    EXPECT_TRUE(Port() == recording);
    IClose(picture, &save);
    EXPECT_TRUE(Port() == before);
    // No port at all.
    ISetGPort(0, nullptr);
    EXPECT_TRUE(AssertsIn("image", [&] { IOpen(picture, &save); }));
    EXPECT_EQ(gPort.image, 0);
}

// ---- IAdaptToWind ----

class AdaptScreens : public XPortScreens {
protected:
    // The screen, with X pixels read back as palette indexes as the
    // application's start-up has them.
    ::testing::AssertionResult StartOn(const XPortScreen &s) {
        ::testing::AssertionResult started = Start(s);
        if (started) MapXColorsToDColorIndex();
        return started;
    }
    // A pixmap image of r at the port's depth, white with a red square at
    // pixels (5, 5)-(15, 15) and a blue one at (25, 15)-(35, 25).
    ImageID Painted(const Rect &r) {
        const unsigned w = unsigned(r.right - r.left), h = unsigned(r.bottom - r.top);
        const Pixmap p = XCreatePixmap(display(), XDefaultRootWindow(display()), w, h, unsigned(depth_));
        XFillRectangle(display(), p, RawGC(p, PixelOf(kWhite)), 0, 0, w, h);
        XFillRectangle(display(), p, RawGC(p, PixelOf(kRed)), 5, 5, 10, 10);
        XFillRectangle(display(), p, RawGC(p, PixelOf(kBlue)), 25, 15, 10, 10);
        return TestPixmapImage(r, depth_, p);
    }
    Pixmap PixmapOf(ImageID id) { return Pixmap(IEntry(id)->word[1]); }
    Rect RectOf(ImageID id) {
        Rect r{};
        IGetRect(id, &r);
        return r;
    }
};

TEST_P(AdaptScreens, KeptPixelsStayWhereTheyWereInLocalCoordinates) {
    ASSERT_TRUE(StartOn(GetParam()));
    const Rect was = {100, 200, 130, 240}, now = {110, 190, 170, 250};
    const ImageID image = Painted(was);
    ASSERT_NE(image, 0);
    const Pixmap old = PixmapOf(image);
    ASSERT_EQ(IAdaptToWind(image, Handle(), &now, -1, 1), mgNoErr);
    EXPECT_NE(PixmapOf(image), old);
    const Rect adapted = RectOf(image);
    EXPECT_TRUE(DEqualRect(&adapted, &now));
    EXPECT_EQ(IGetDepth(image), depth_);
    struct Probe {
        int16 h, v;  // local
        DColor colour;
    };
    const Probe probes[] = {
        {205, 110, kRed},   {214, 114, kRed},   {225, 115, kBlue}, {234, 124, kBlue},
        {215, 114, kWhite}, {220, 128, kWhite}, {239, 129, kWhite},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(PixelAt(PixmapOf(image), p.h - now.left, p.v - now.top, gColormap), Reading(p.colour))
            << p.h << "," << p.v;
}

TEST_P(AdaptScreens, NothingHappensWhenTheRectangleAndDepthAreThoseAlready) {
    ASSERT_TRUE(StartOn(GetParam()));
    const Rect r = {0, 0, 30, 40};
    const ImageID image = Painted(r);
    ASSERT_NE(image, 0);
    const Pixmap p = PixmapOf(image);
    CountXDoorCalls();
    for (int32 depth : {0, -1, depth_}) {
        EXPECT_EQ(IAdaptToWind(image, Handle(), &r, depth, 1), mgNoErr);
        EXPECT_EQ(IAdaptToWind(image, Handle(), &r, depth, 0), mgNoErr);
    }
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(PixmapOf(image), p);
    EXPECT_EQ(PixelAt(p, 6, 6, gColormap), Reading(kRed));
}

// Without pixels to keep, a rectangle of the same size elsewhere moves the
// image over its X pixmap without asking the server for anything; another
// size or depth gets a new pixmap.
TEST_P(AdaptScreens, SameSizeWithoutKeepingMovesTheRectangleOverTheSamePixmap) {
    ASSERT_TRUE(StartOn(GetParam()));
    const Rect r = {0, 0, 30, 40}, moved = {-200, 70, -170, 110}, wider = {0, 0, 30, 41};
    const ImageID image = Painted(r);
    ASSERT_NE(image, 0);
    const Pixmap p = PixmapOf(image);
    CountXDoorCalls();
    EXPECT_EQ(IAdaptToWind(image, Handle(), &moved, 0, 0), mgNoErr);
    EXPECT_EQ(XDoorCallsInAll(), 0);
    EXPECT_EQ(PixmapOf(image), p);
    Rect now = RectOf(image);
    EXPECT_TRUE(DEqualRect(&now, &moved));
    EXPECT_EQ(IAdaptToWind(image, Handle(), &wider, 0, 0), mgNoErr);
    EXPECT_NE(PixmapOf(image), 0u);
    now = RectOf(image);
    EXPECT_TRUE(DEqualRect(&now, &wider));
    EXPECT_EQ(IGetDepth(image), depth_);
}

INSTANTIATE_TEST_SUITE_P(Screens, AdaptScreens, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

TEST_F(ImagePort, AdaptingAnswersItsErrors) {
    ASSERT_TRUE(Start(kXPortScreens[0]));
    const Rect r = {0, 0, 30, 40};
    const ImageID picture = Picture();
    const ImageID pixmap = TestPixmapImage(r, depth_, 0);
    ASSERT_NE(pixmap, 0);
    EXPECT_EQ(IAdaptToWind(picture, Handle(), &r, 0, 0), mgErrArg);
    EXPECT_EQ(IAdaptToWind(pixmap, nullptr, &r, 0, 0), mgErrNullWindow);
    // A depth no pixmap can have: the image is left without one.
    EXPECT_EQ(IAdaptToWind(pixmap, Handle(), &r, 7, 0), mgErrImageMemory);
    EXPECT_EQ(IEntry(pixmap)->word[1], 0u);
    // Without a pixmap even the same rectangle and depth make one.
    const Rect same = r;
    EXPECT_EQ(IAdaptToWind(pixmap, Handle(), &same, 0, 1), mgNoErr);
    EXPECT_NE(IEntry(pixmap)->word[1], 0u);
    EXPECT_EQ(IGetDepth(pixmap), depth_);
}

}  // namespace
