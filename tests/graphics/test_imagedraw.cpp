// Tests of drawing images on X pixmaps on the screens of tests/withx.sh (24,
// 16 and 8 bits and a black-and-white pixmap): icon families under their
// masks, 1-bit icons in chosen colours, 'BMAP' pixmaps, sub-images,
// IPolyDraw and window images in pixels; the X requests they make (none for
// transparent colours, colour changes only when pixels change, the purge of
// icon pixmaps, the member of a family each routine draws on a
// black-and-white port); kept resources that no longer load or have become
// short; and recording instead of drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/colormap.h"
#include "graphics/drawport.h"
#include "graphics/drawrecord.h"
#include "graphics/hostshape.h"
#include "graphics/image.h"
#include "graphics/imagedraw.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/graphics/xporttest.h"

QB_PLATFORM_TESTS(files);

namespace {

constexpr DColorBlock kBlackOnWhite = {kBlack, kWhite, kBlack, kWhite};

// Resources of test_image.r.
// 130: 'ICON' (a ring: rows and columns 8-9 and 22-23 of the square 8..23),
// 'ICN#' (its mask: rows 2-29, columns 4-27), 'icl8'.
constexpr int32 kWhole = 130;
constexpr int32 kBMAP = 201;        // 2 rows of 17 pixels: 11 12 13 14 / 15 16 17 18

// Whether pixel (x, y) of the ring is black.
bool RingBit(int x, int y) {
    const bool rows = (y >= 8 && y <= 9) || (y >= 22 && y <= 23);
    const bool cols = (x >= 8 && x <= 9) || (x >= 22 && x <= 23);
    return (x >= 8 && x <= 23 && y >= 8 && y <= 23) && (rows || cols);
}
bool InWholeMask(int x, int y) { return x >= 4 && x <= 27 && y >= 2 && y <= 29; }
// The 8-bit index of pixel (x, y) of the family's 'icl8'.
int Icl8Index(int x, int y) { return (y % 8) * 32 + x; }
// The bit of pixel (x, y) of the 'BMAP'.
bool BMAPBit(int x, int y) {
    static const uint8 rows[2][4] = {{0x11, 0x12, 0x13, 0x14}, {0x15, 0x16, 0x17, 0x18}};
    return rows[y][x / 8] & (0x80 >> (x % 8));
}

class ImageDraw : public XPortScreens {
protected:
    void SetUp() override {
        XPortScreens::SetUp();
        PathGuard p{std::string(QB_TEST_IMAGE_RSRC)};
        ASSERT_EQ(ROpenFile(p.p, kRsrcOpenReadOnly, &file_, nullptr, nullptr), mgNoErr);
    }
    void TearDown() override {
        XPortScreens::TearDown();
        gSaveOrigin = ISaveOriginRec{nullptr, {0, 0}};
        EXPECT_EQ(RCloseFile(file_), mgNoErr);
    }
    ::testing::AssertionResult StartOn(const XPortScreen &s) {
        ::testing::AssertionResult started = Start(s, Point{0, 0});
        if (started) MapXColorsToDColorIndex();
        return started;
    }
    ImageID Load(int32 kind, int32 id) {
        ImageID image = 0;
        EXPECT_EQ(IGet(file_, kind, id, &image, 0), mgNoErr) << kind << " " << id;
        return image;
    }
    // How the colour of an 'icl8' index reads back on this screen.
    uint32_t Icl8Reading(int index) { return Reading(MIndexToDColor(index, 8)); }

    RsrcFileRefnum file_ = kNoRsrcFile;
};

// ---- Pixels ----

// An icon family over a known background, with the port's clip holding it
// whole or cutting it: outside its mask or the clip the background stays;
// inside, its 'icl8' colours on colour screens, its ring in black on white
// on the black-and-white one.
TEST_P(ImageDraw, AnIconFamilyDrawsUnderItsMaskAndTheClip) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID family = Load(kImageFamily, kWhole);
    const Rect dest = {10, 20, 42, 52};
    const uint32_t green = Reading(kGreen), black = Reading(kBlack), white = Reading(kWhite);
    const Rect clips[] = {{0, 0, kHeight, kWidth}, {20, 15, 30, 40}};
    for (const Rect &clip : clips) {
        SCOPED_TRACE(clip.top);
        DSetClipRect(&clip);
        FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
        IDraw(family, nullptr, &dest, &kBlackOnWhite);
        const std::vector<uint32_t> got = Read(Rect{8, 18, 44, 54});
        for (int v = 8; v < 44; v++)
            for (int h = 18; h < 54; h++) {
                const int x = h - dest.left, y = v - dest.top;
                const Point p = {int16(v), int16(h)};
                uint32_t want = green;
                if (DPtInRect(&p, &dest) && DPtInRect(&p, &clip) && InWholeMask(x, y))
                    want = depth_ == 1 ? (RingBit(x, y) ? black : white) : Icl8Reading(Icl8Index(x, y));
                ASSERT_EQ(got[size_t((v - 8) * 36 + (h - 18))], want) << "h " << h << " v " << v;
            }
    }
}

// A 1-bit icon in red over kDColorNone: its 1 bits red (black on the
// black-and-white screen), its 0 bits in the black-and-white background.
TEST_P(ImageDraw, AOneBitIconTakesTheChosenColours) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID icon = Load(kImageICON, kWhole);
    FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
    const DColorBlock colours = {kRed, kDColorNone, kBlack, kWhite};
    const Rect dest = {4, 6, 36, 38};
    IDraw(icon, nullptr, &dest, &colours);
    const uint32_t ink = Reading(depth_ == 1 ? kBlack : kRed), white = Reading(kWhite);
    const std::vector<uint32_t> got = Read(dest);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(got[size_t(y * 32 + x)], RingBit(x, y) ? ink : white) << x << " " << y;
    EXPECT_EQ(At(3, 3), Reading(kGreen));
}

// A 1-bit icon with no background in colour or in black and white (a
// menu's check mark over its row): its 1 bits in the foreground, and what
// lay under its 0 bits left as it was.
TEST_P(ImageDraw, AOneBitIconOnNoBackgroundDrawsItsBitsAlone) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID icon = Load(kImageICON, kWhole);
    FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
    const DColorBlock colours = {kRed, kDColorNone, kBlack, kDColorNone};
    const Rect dest = {4, 6, 36, 38};
    IDraw(icon, nullptr, &dest, &colours);
    const uint32_t ink = Reading(depth_ == 1 ? kBlack : kRed), green = Reading(kGreen);
    const std::vector<uint32_t> got = Read(dest);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(got[size_t(y * 32 + x)], RingBit(x, y) ? ink : green) << x << " " << y;
}

// A 'BMAP' pixmap draws its bits; a sub-image of it only its rectangle.
TEST_P(ImageDraw, ABMAPAndASubImageOfIt) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID bmap = Load(kImagePixmap, kBMAP);
    const uint32_t black = Reading(kBlack), white = Reading(kWhite), green = Reading(kGreen);
    FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
    const Rect dest = {5, 5, 7, 22};
    IDraw(bmap, nullptr, &dest, &kBlackOnWhite);
    std::vector<uint32_t> got = Read(Rect{5, 5, 7, 23});
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 18; x++)
            EXPECT_EQ(got[size_t(y * 18 + x)], x == 17 ? green : BMAPBit(x, y) ? black : white) << x << " " << y;

    ImageID sub = 0;
    const Rect part = {0, 3, 2, 11};
    ASSERT_EQ(ICreateSubImage(bmap, &part, &sub), mgNoErr);
    const Rect subDest = {20, 30, 22, 38};
    IDraw(sub, nullptr, &subDest, &kBlackOnWhite);
    got = Read(Rect{20, 29, 22, 40});
    for (int y = 0; y < 2; y++)
        for (int h = 29; h < 40; h++) {
            const int x = h - 30 + 3;
            const uint32_t want = h < 30 || h >= 38 ? green : BMAPBit(x, y) ? black : white;
            EXPECT_EQ(got[size_t(y * 11 + (h - 29))], want) << h << " " << y;
        }
}

// IPolyDraw draws the image at each offset, cut by the port's clip.
TEST_P(ImageDraw, IPolyDrawDrawsAtEachOffset) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID icon = Load(kImageICON, kWhole);
    const Rect dest = {0, 0, 32, 32};
    const Rect clip = {0, 0, 50, 55};
    DSetClipRect(&clip);
    FillRaw(Rect{0, 0, kHeight, kWidth}, kGreen);
    const int16 dh[] = {0, 40, 20}, dv[] = {0, 0, 30};
    IPolyDraw(icon, nullptr, &dest, &kBlackOnWhite, 3, dh, dv);
    const uint32_t black = Reading(kBlack), white = Reading(kWhite), background = Reading(kGreen);
    for (int i = 0; i < 3; i++) {
        const std::vector<uint32_t> got = Read(Rect{dv[i], dh[i], int16(dv[i] + 32), int16(dh[i] + 32)});
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const Point p = {int16(dv[i] + y), int16(dh[i] + x)};
                const uint32_t want = !DPtInRect(&p, &clip) ? background : RingBit(x, y) ? black : white;
                ASSERT_EQ(got[size_t(y * 32 + x)], want) << i << ": " << x << " " << y;
            }
    }
}

// A window image copies the window's pixels: its source in the window's
// local coordinates (the origin saved by an image opened in it when it is
// that window).
TEST_P(ImageDraw, AWindowImageCopiesTheWindowsPixels) {
    ASSERT_TRUE(StartOn(GetParam()));
    // The window: an X drawable whose pixel (x, y) is red for x < 10, else
    // green, with local origin (v 100, h 200).
    static Pixmap windowPixels;
    windowPixels = NewPixmap(20, 20);
    XFillRectangle(display(), windowPixels, RawGC(windowPixels, PixelOf(kRed)), 0, 0, 10, 20);
    XFillRectangle(display(), windowPixels, RawGC(windowPixels, PixelOf(kGreen)), 10, 0, 10, 20);
    static XPortWindow source;
    source = XPortWindow{depth_, Point{100, 200}};
    DWindowHooks hooks = StandInWindowHooks();
    hooks.xWindow = [](WindHandle w) { return w == reinterpret_cast<WindHandle>(&source) ? windowPixels : 0UL; };
    DSetWindowHooks(hooks);
    ImageID image = 0;
    ASSERT_EQ(ICreateWindowImage(&image, reinterpret_cast<WindHandle>(&source)), mgNoErr);

    struct Case {
        const char *name;
        bool saved;      // an image opened in the window saved origin (v 95, h 195)
        int32 redWidth;  // red columns copied from the left of the destination
    };
    const Case cases[] = {{"current origin", false, 4}, {"saved origin", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gSaveOrigin = c.saved ? ISaveOriginRec{reinterpret_cast<WindHandle>(&source), Point{95, 195}}
                              : ISaveOriginRec{nullptr, {0, 0}};
        FillRaw(Rect{0, 0, kHeight, kWidth}, kWhite);
        // Local columns 206-213 of the window: X columns 6-13 by the current
        // origin, 11-18 by the saved one.
        const Rect src = {105, 206, 108, 214};
        const Rect dest = {10, 10, 13, 18};
        IDraw(image, &src, &dest, &kBlackOnWhite);
        const std::vector<uint32_t> got = Read(dest);
        const uint32_t red = Reading(kRed), green = Reading(kGreen);
        for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], int32(i % 8) < c.redWidth ? red : green) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ImageDraw, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

// ---- X requests ----

class ImageDrawRequests : public ImageDraw {};

// Transparent foreground and background make no request and record
// nothing.
TEST_P(ImageDrawRequests, TwoTransparentColoursMakeNoRequest) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID family = Load(kImageFamily, kWhole);
    const DColorBlock none = {kDColorNone, kDColorNone, kBlack, kWhite};
    const Rect dest = {0, 0, 32, 32};
    const int16 offsets[] = {0, 10};
    CountXDoorCalls();
    DColorBlock copy = none;
    HostDrawImage(family, nullptr, &dest, &copy);
    IDraw(family, nullptr, &dest, &none);
    IPolyDraw(family, nullptr, &dest, &none, 2, offsets, offsets);
    EXPECT_EQ(XDoorCallsInAll(), 0);
}

// The copy context changes colour only when the X pixels change: not for a
// second draw in the same colours, nor for a colour of the same palette
// entry on the 8-bit screen.
TEST_P(ImageDrawRequests, TheContextChangesOnlyForNewPixels) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID icon = Load(kImageICON, kWhole);
    const Rect dest = {0, 0, 32, 32};
    CountXDoorCalls();
    const DColorBlock red = {kRed, kWhite, kBlack, kWhite};
    IDraw(icon, nullptr, &dest, &red);
    EXPECT_EQ(XDoorCalls(kXDoor_XChangeGC), 1);
    ClearXDoorCounts();
    IDraw(icon, nullptr, &dest, &red);
    EXPECT_EQ(XDoorCalls(kXDoor_XChangeGC), 0);
    // Near red: the same palette entry below 24 bits, on the black-and-white
    // port the same black-and-white colours.
    const DColorBlock nearRed = {0xFE0101, kWhite, kBlack, kWhite};
    IDraw(icon, nullptr, &dest, &nearRed);
    EXPECT_EQ(XDoorCalls(kXDoor_XChangeGC), depth_ == 24 ? 1 : 0);
    ClearXDoorCounts();
    const DColorBlock blue = {0x0000FF, kWhite, kWhite, kBlack};
    IDraw(icon, nullptr, &dest, &blue);
    EXPECT_EQ(XDoorCalls(kXDoor_XChangeGC), 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XCopyPlane), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, ImageDrawRequests, ::testing::ValuesIn(kXPortScreens), ScreenParamName);

class ImageDrawOn24 : public ImageDraw {};

// Past 80 cached icon pixmaps a draw frees 20, from where the last purge
// stopped.
TEST_P(ImageDrawOn24, ThePurgeFreesTwentyRoundRobin) {
    ASSERT_TRUE(StartOn(GetParam()));
    std::vector<ImageID> icons;
    for (int i = 0; i < 81; i++) icons.push_back(Load(kImageICON, kWhole));
    ASSERT_EQ(icons.front(), 2);  // the port's image is 1
    for (ImageID id : icons) ASSERT_NE(ILockHostPixelCache(id, nullptr, nullptr), 0u);
    EXPECT_EQ(gCurIconsCached, 81);
    auto cached = [&](size_t i) { return IEntry(icons[i])->word[1] != 0; };

    CountXDoorCalls();
    const Rect dest = {0, 0, 32, 32};
    IDraw(icons[80], nullptr, &dest, &kBlackOnWhite);
    EXPECT_EQ(XDoorCalls(kXDoor_XFreePixmap), 20);
    EXPECT_EQ(gCurIconsCached, 61);
    for (size_t i = 0; i < icons.size(); i++) EXPECT_EQ(cached(i), i >= 20) << i;

    // Twenty built again: the next purge starts where the last stopped.
    for (size_t i = 0; i < 20; i++) ASSERT_NE(ILockHostPixelCache(icons[i], nullptr, nullptr), 0u);
    ClearXDoorCounts();
    IDraw(icons[0], nullptr, &dest, &kBlackOnWhite);
    EXPECT_EQ(XDoorCalls(kXDoor_XFreePixmap), 20);
    EXPECT_EQ(gCurIconsCached, 61);
    for (size_t i = 0; i < icons.size(); i++) EXPECT_EQ(cached(i), i < 19 || i >= 39) << i;
}

// On an 8-bit port with the black-and-white preference, HostDrawImage
// draws a family's 'ICON' (one plane) but IPolyDraw its 'icl8' (an area).
TEST_P(ImageDrawOn24, FamilyMembersOnABlackAndWhitePort) {
    ASSERT_TRUE(StartOn(XPortScreen{"bits8", 2, kScreen8, false}));
    gCfgUseBWColors = 1;
    ISetGPort(portImage_, Handle());
    ASSERT_EQ(DGetDepth(), 8);
    ASSERT_TRUE(DIsBW());
    const ImageID family = Load(kImageFamily, kWhole);
    const ImageEntry e = *IEntry(family);
    const Rect dest = {0, 0, 32, 32};
    CountXDoorCalls();
    IDraw(family, nullptr, &dest, &kBlackOnWhite);
    EXPECT_EQ(XDoorCalls(kXDoor_XCopyPlane), 1);
    EXPECT_EQ(XDoorCalls(kXDoor_XCopyArea), 0);
    EXPECT_NE(IEntry(ImageID(e.word[0]))->word[1], 0u);
    EXPECT_EQ(IEntry(ImageID(e.word[2]))->word[1], 0u);
    ClearXDoorCounts();
    const int16 zero = 0;
    IPolyDraw(family, nullptr, &dest, &kBlackOnWhite, 1, &zero, &zero);
    EXPECT_EQ(XDoorCalls(kXDoor_XCopyPlane), 0);
    EXPECT_EQ(XDoorCalls(kXDoor_XCopyArea), 1);
    EXPECT_NE(IEntry(ImageID(e.word[2]))->word[1], 0u);
}

// A kept resource that has become too short, or that its file no longer
// holds, draws nothing, with a debug line; it draws again once whole.
TEST_P(ImageDrawOn24, KeptResourcesThatChangedDrawNothing) {
    ASSERT_TRUE(StartOn(GetParam()));
    const ImageID icl8 = Load(kImageIcl8, kWhole);
    const ImageID bmap = Load(kImagePixmap, kBMAP);
    ASSERT_EQ(IEntry(icl8)->flags, kImageRsrcKept);
    ASSERT_EQ(IEntry(bmap)->flags, kImageRsrcKept);
    UHandle icl8Data = reinterpret_cast<UHandle>(IEntry(icl8)->word[0]);
    UHandle bmapData = reinterpret_cast<PixmapInfo *>(*reinterpret_cast<UHandle>(IEntry(bmap)->word[0]))->bmap;
    const Rect dest = {0, 0, 32, 32};
    const uint32_t white = Reading(kWhite);
    auto drawsNothing = [&](ImageID id, const char *what) {
        FillRaw(dest, kWhite);
        const std::string lines = DebugLinesOf([&] { IDraw(id, nullptr, &dest, &kBlackOnWhite); });
        EXPECT_NE(lines.find(what), std::string::npos) << lines;
        EXPECT_EQ(IEntry(id)->word[1], 0u);
        for (uint32_t p : Read(dest)) ASSERT_EQ(p, white);
    };

    ASSERT_EQ(AZSetHandleSize(icl8Data, kIcl8DataSize - 1), mgNoErr);
    drawsNothing(icl8, "too short");
    ASSERT_EQ(AZSetHandleSize(bmapData, 7), mgNoErr);
    drawsNothing(bmap, "too short");

    ASSERT_EQ(AZSetHandleSize(icl8Data, kIcl8DataSize), mgNoErr);
    IDraw(icl8, nullptr, &dest, &kBlackOnWhite);
    EXPECT_NE(IEntry(icl8)->word[1], 0u);

    // Taken out of its file: it no longer loads from there.
    ASSERT_EQ(RDetach(bmapData), mgNoErr);
    ASSERT_EQ(AZSetHandleSize(bmapData, 12), mgNoErr);
    drawsNothing(bmap, "cannot be loaded");
    IRelease(bmap);
    AZDisposeHandle(bmapData);
}

INSTANTIATE_TEST_SUITE_P(Screens, ImageDrawOn24, ::testing::Values(kXPortScreens[0]), ScreenParamName);

// ---- Recording ----

std::vector<std::vector<int32>> gRecorded;
void RecordInto(const DRecordedOp *op) {
    std::vector<int32> r = {op->opcode};
    r.insert(r.end(), op->args, op->args + op->nArgs);
    gRecorded.push_back(r);
}

// A picture callback whose refcon is its answer to kPiccHasData; it draws
// by painting the target.
int32 PaintingPicc(int32 message, uintptr_t *storage, PiccParams *params) {
    if (message == kPiccHasData) params->result = int32(storage[0]);
    if (message == kPiccDefaultBounds) *params->rect = Rect{0, 0, 32, 32};
    if (message == kPiccDraw) DPaintRect(params->rect);
    return 0;
}

class ImageDrawRecording : public ImageDraw {
protected:
    void SetUp() override {
        ImageDraw::SetUp();
        ASSERT_TRUE(StartOn(GetParam()));
        const Rect frame = {0, 0, 100, 100};
        ASSERT_EQ(ICreatePict(nullptr, &frame, 24, nullptr, 0, &picture_), mgNoErr);
        ISetGPort(picture_, Handle());
        ASSERT_TRUE(gPort.recording);
        DRecordHooks hooks{};
        hooks.recordOp = RecordInto;
        saved_ = DRecordSetHooks(hooks);
        gRecorded.clear();
    }
    void TearDown() override {
        DRecordRestoreHooks(saved_);
        ImageDraw::TearDown();
    }
    ImageID picture_ = 0;
    DRecordHooks saved_{};
};

// Each image is one nested-image record (per offset for IPolyDraw); a
// picture callback that answers it draws itself records its own drawing;
// transparent colours record nothing.
TEST_P(ImageDrawRecording, ImagesAreRecordedAsNestedImages) {
    const ImageID icon = Load(kImageICON, kWhole);
    ImageID nested = 0, drawsItself = 0;
    ASSERT_EQ(ICreatePicc(PaintingPicc, 0, &nested), mgNoErr);
    ASSERT_EQ(ICreatePicc(PaintingPicc, 1, &drawsItself), mgNoErr);
    const Rect src = {1, 2, 3, 4}, dest = {10, 20, 42, 52};
    const DColorBlock colours = {kRed, kDColorNone, kBlack, kWhite};
    CountXDoorCalls();
    IDraw(icon, &src, &dest, &colours);
    IDraw(nested, nullptr, &dest, &colours);
    const int16 dh[] = {0, 5}, dv[] = {1, 0};
    IPolyDraw(icon, nullptr, &dest, &colours, 2, dh, dv);
    const DColorBlock none = {kDColorNone, kDColorNone, kBlack, kWhite};
    IDraw(icon, nullptr, &dest, &none);
    IDraw(drawsItself, nullptr, &dest, &colours);
    const int32 c[] = {kRed, kDColorNone, kBlack, kWhite};
    const std::vector<std::vector<int32>> want = {
        {kPictOpImage, icon, 1, 2, 3, 4, 10, 20, 42, 52, c[0], c[1], c[2], c[3]},
        {kPictOpImage, nested, 0, 0, 0, 0, 10, 20, 42, 52, c[0], c[1], c[2], c[3]},
        {kPictOpImage, icon, 0, 0, 0, 0, 11, 20, 43, 52, c[0], c[1], c[2], c[3]},
        {kPictOpImage, icon, 0, 0, 0, 0, 10, 25, 42, 57, c[0], c[1], c[2], c[3]},
        {kDOpPaintRect, 10, 20, 42, 52},
    };
    EXPECT_EQ(gRecorded, want);
    EXPECT_EQ(XDoorCallsInAll(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ImageDrawRecording, ::testing::Values(kXPortScreens[0]), ScreenParamName);

}  // namespace
