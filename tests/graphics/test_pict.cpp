// Tests of recorded pictures without a display: the bytes the recorder
// writes for each drawing operation (pens and fonts defined once, standard
// fonts by id, raw pens, nested images, text records and regions kept as
// copies the picture owns), playback as the recording drawable sees it
// (mapping to half and double size, the pen's start, skipped empty shapes,
// unscaled angles and corners, repeated colours, clip records, pens made
// for the playback), malformed pictures as a table, and copies of pictures
// owning duplicates of what the original owns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/drawtext.h"
#include "graphics/hostshape.h"
#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/pict.h"
#include "graphics/pictplay.h"
#include "graphics/recorddraw.h"
#include "graphics/region.h"
#include "platform/mgconfig.h"
#include "platform/numeric.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/graphics/imagetest.h"
#include "tests/graphics/picttest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

// The registry of picture objects is a cookie jar.
QB_PLATFORM_TESTS(cookies);

namespace {

constexpr Rect kFrame = {0, 0, 100, 200};
constexpr Rect kPortRect = {0, 0, 300, 400};
constexpr Rect kR = {1, 2, 3, 4};
constexpr DColorBlock kColours = {0x112233, 0x445566, 0x000000, 0xFFFFFF};
constexpr uint8 kPattern[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

std::vector<uint8> Rec(int32 opcode, const PictBytes &payload) { return PictRecord(opcode, payload); }
PictBytes P() { return PictBytes{}; }
PictBytes ColoursOf(const DColorBlock &c) { return P().I32(c.fore).I32(c.back).I32(c.bwFore).I32(c.bwBack); }

// The records as one run of bytes.
std::vector<uint8> Cat(const std::vector<std::vector<uint8>> &records) {
    std::vector<uint8> out;
    for (const auto &r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// The calls a playback made, without the clip changes of its start and end.
std::string WithoutClips(const std::string &text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("SetClipRect", 0) != 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

PenState StateOf(DColor fore, DColor back) {
    PenState s{};
    s.fore = fore;
    s.back = back;
    memcpy(s.pattern, kPattern, sizeof kPattern);
    s.width = 2;
    s.mode = kDModeCopy;
    s.lineStyle = kDLineDash44;
    s.fillRule = 1;
    return s;
}
PictBytes PenDefOf(DColor fore, DColor back) {
    PictBytes b;
    b.I32(fore).I32(back);
    for (uint8 v : kPattern) b.I8(v);
    return b.I16(2).I16(kDModeCopy).I32(kDLineDash44).I32(1);
}

// A stand-in window that drawing's default window hooks never look into.
int gWindow;
WindHandle Window() { return reinterpret_cast<WindHandle>(&gWindow); }

class Pict : public ::testing::Test {
protected:
    void SetUp() override {
        IInit(40);
        DInitDraw();
        port_ = TestPixmapImage(kPortRect, 24, 0);
        ASSERT_NE(port_, 0);
        ISetGPort(port_, Window());
        RecordDrawSetAnswers(24, 0, 1);
    }
    void TearDown() override {
        ISetGPort(0, nullptr);
        gQBDrawable = nullptr;
        IFinish();
        DFinishDraw();
        IRestoreImageHooks(IDefaultImageHooks());
        MMInjectAllocFailure(0, 0);
    }
    // The calls of playing the picture into dest, without its clip changes,
    // and the debug lines it wrote.
    std::string Played(ImageID picture, const Rect &dest, std::string *debug = nullptr, bool clips = false) {
        DrawRecorder recorder(port_);
        const std::string lines = DebugLinesOf([&] { IDrawPicture(picture, 0, &dest); });
        if (debug) *debug = lines;
        return clips ? recorder.Text() : WithoutClips(recorder.Text());
    }
    int UsedEntries() {
        int n = 0;
        for (ImageID id = 1; id <= gNImages; id++) n += IIsImage(id);
        return n;
    }

    ImageID port_ = 0;
};

// ---- Recording ----

TEST_F(Pict, ANormalPenAndARectangleMakeTwoRecords) {
    const ImageID picture = RecordPicture(kFrame, 0, [] {
        DSelectNormPen(0xFF0000, gBlackHint);
        const Rect r = {0, 0, 10, 20};
        DPaintRect(&r);
    });
    ASSERT_NE(picture, 0);
    // The clip the picture took as it became the port, then 28 bytes.
    PictBytes want;
    want.I32(42).Raw(Cat({Rec(kDOpClipRect, P().R(0, 0, 100, 200)), Rec(1, P().I32(0xFF0000).I32(0x000000)),
                          Rec(10, P().R(0, 0, 10, 20))}));
    EXPECT_EQ(PictDataBytes(picture), want.b);
    EXPECT_EQ(PictDefsOf(picture), 0u);
}

TEST_F(Pict, EachOperationHasItsLayout) {
    const Point pts[] = {{1, 2}, {3, 4}, {5, 6}};
    const PictBytes points = P().I16(1).I16(2).I16(3).I16(4).I16(5).I16(6);
    const PictBytes r = P().R(1, 2, 3, 4);
    struct Case {
        const char *what;
        std::function<void()> draw;
        std::vector<uint8> record;
    };
    const Case cases[] = {
        {"set pixel", [] { DSetPixel(5, 6); }, Rec(4, P().I16(6).I16(5))},
        {"move", [] { DMove(1, 2); }, Rec(5, P().I16(2).I16(1))},
        {"move to", [] { DMoveTo(3, 4); }, Rec(6, P().I16(4).I16(3))},
        {"line", [] { DLine(5, -6); }, Rec(7, P().I16(-6).I16(5))},
        {"line to", [] { DLineTo(7, 8); }, Rec(8, P().I16(8).I16(7))},
        {"frame rect", [] { DFrameRect(&kR); }, Rec(9, r)},
        {"paint rect", [] { DPaintRect(&kR); }, Rec(10, r)},
        {"frame oval", [] { DFrameOval(&kR); }, Rec(11, r)},
        {"paint oval", [] { DPaintOval(&kR); }, Rec(12, r)},
        {"frame arc", [] { DFrameArc(&kR, 10, 20); }, Rec(13, P().R(1, 2, 3, 4).I16(10).I16(20))},
        {"paint arc", [] { DPaintArc(&kR, 10, -20); }, Rec(14, P().R(1, 2, 3, 4).I16(10).I16(-20))},
        {"gray out", [] { DGrayOutRect(&kR, 0x123456); }, Rec(15, P().R(1, 2, 3, 4).I32(0x123456))},
        {"polyline", [&] { DPolyLine(pts, 2); }, Rec(16, P().I32(2).Raw(points.b))},
        {"polygon", [&] { DPaintPoly(pts, 2, 1); }, Rec(17, P().I32(2).I32(1).Raw(points.b))},
        {"clip", [] { DSetClipRect(&kR); }, Rec(22, r)},
        {"frame round rect", [] { DFrameRoundRect(&kR, 5, 6); }, Rec(24, P().R(1, 2, 3, 4).I16(5).I16(6))},
        {"paint round rect", [] { DPaintRoundRect(&kR, 5, 6); }, Rec(25, P().R(1, 2, 3, 4).I16(5).I16(6))},
        {"L-shaped line", [] { DMHLineTo(2, 3, 1); }, Rec(34, P().I16(3).I16(2).I32(1))},
    };
    for (const Case &c : cases) {
        const ImageID picture = RecordPicture(kFrame, 0, c.draw);
        ASSERT_NE(picture, 0) << c.what;
        EXPECT_EQ(PictBytesAfterClip(picture), c.record) << c.what;
        IRelease(picture);
    }
}

// A point-marker record is 25 bytes for two points: the record after it
// starts at an odd offset and is read there.
TEST_F(Pict, PointMarkersLeaveTheNextRecordAtAnOddOffset) {
    const uint8 brush[5] = {1, 2, 3, 4, 5};
    const int16 hs[] = {10, 20}, vs[] = {30, 40};
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        DPolyPatt(brush, 2, hs, vs, &kR);
        DMoveTo(7, 9);
    });
    const std::vector<uint8> markers =
        Rec(35, P().Raw({1, 2, 3, 4, 5}).I32(2).I16(10).I16(20).I16(30).I16(40).R(1, 2, 3, 4));
    EXPECT_EQ(PictBytesAfterClip(picture), Cat({markers, Rec(6, P().I16(9).I16(7))}));
    EXPECT_EQ(markers.size(), 6u + 25u);
    const std::vector<uint8> all = PictDataBytes(picture);
    EXPECT_EQ(all[49], 0);
    EXPECT_EQ(all[50], 6);  // at 4 + 14 + 31
    // Played, the markers draw on the port itself; the move after them is
    // read at its odd offset.
    EXPECT_EQ(Played(picture, kFrame), "SelectNormPen 0 0\nMoveTo 0 0\nMoveTo 7 9\n");
}

// A user pen selected twice is defined once, before the first record that
// names it; setting its state while recording names the same definition and
// leaves the pen as it was.
TEST_F(Pict, APenIsDefinedOnceForEachStateItIsSelectedIn) {
    const PenState s = StateOf(0x112233, 0x445566);
    const int32 pen = DNewPen(-1, kPenAll, &s);
    ASSERT_NE(pen, 0);
    PenState changed{};
    changed.fore = 0x778899;
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        DSelectPen(pen, gBlackHint, gWhiteHint);
        EXPECT_EQ(DSetPenState(pen, kPenFore, &changed), mgNoErr);
        DSelectPen(pen, gBlackHint, gWhiteHint);
    });
    EXPECT_EQ(PictBytesAfterClip(picture),
              Cat({Rec(kPictOpPenDef, PenDefOf(0x112233, 0x445566)), Rec(2, P().I32(0).I32(0).I32(0xFFFFFF)),
                   Rec(3, P().I32(0).I32(kPenFore).I32(0x778899)), Rec(2, P().I32(0).I32(0).I32(0xFFFFFF))}));
    EXPECT_EQ(PictDefsOf(picture), 1u);
    PenState got{};
    ASSERT_EQ(DGetPenState(pen, kPenAll, &got), mgNoErr);
    EXPECT_EQ(got.fore, 0x112233);

    // A pen whose state changed since is defined again.
    ASSERT_EQ(DSetPenState(pen, kPenFore, &changed), mgNoErr);
    const ImageID again = RecordPicture(kFrame, 0, [&] {
        DSelectPen(pen, gBlackHint, gWhiteHint);
        ASSERT_EQ(IPictDefCount(gPort.image), 1);
    });
    EXPECT_EQ(PictBytesAfterClip(again),
              Cat({Rec(kPictOpPenDef, PenDefOf(0x778899, 0x445566)), Rec(2, P().I32(0).I32(0).I32(0xFFFFFF))}));
}

// The selected pen (-2) is the one the recording selected last.
TEST_F(Pict, SettingTheSelectedPensStateNamesThePenSelectedThen) {
    const PenState a = StateOf(0x010101, 0xFFFFFF), b = StateOf(0x020202, 0xFFFFFF);
    const int32 penA = DNewPen(-1, kPenAll, &a), penB = DNewPen(-1, kPenAll, &b);
    PenState changed{};
    changed.back = 0x0000FF;
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        DSelectPen(penA, gBlackHint, gWhiteHint);
        DSelectPen(penB, gBlackHint, gWhiteHint);
        DSetPenState(-2, kPenBack, &changed);
    });
    EXPECT_EQ(PictBytesAfterClip(picture),
              Cat({Rec(kPictOpPenDef, PenDefOf(0x010101, 0xFFFFFF)), Rec(2, P().I32(0).I32(0).I32(0xFFFFFF)),
                   Rec(kPictOpPenDef, PenDefOf(0x020202, 0xFFFFFF)), Rec(2, P().I32(1).I32(0).I32(0xFFFFFF)),
                   Rec(3, P().I32(1).I32(kPenBack).I32(0x0000FF))}));
    EXPECT_EQ(PictDefsOf(picture), 2u);
}

// A picture of raw pens records pen numbers and font ids as they are.
TEST_F(Pict, RawPensAndFontsAreRecordedAsNumbers) {
    const ImageID picture = RecordPicture(kFrame, kImagePictRawPens, [] {
        DSelectPen(7, 0, 0xFFFFFF);
        const Rect box = {0, 0, 10, 40};
        TBox(&box, 0, "ab", 2, 33, &kColours);
    });
    EXPECT_EQ(PictBytesAfterClip(picture),
              Cat({Rec(2, P().I32(7).I32(0).I32(0xFFFFFF)),
                   Rec(18, P().I32(2).R(0, 0, 10, 40).I32(0).Text("ab").I32(33).Raw(ColoursOf(kColours).b))}));
    EXPECT_EQ(PictDefsOf(picture), 0u);
}

// Raw pen numbers that name no pen a picture may select (the normal pen is
// selected by its own record, and -2 while no pen is selected) are skipped.
TEST_F(Pict, RawPensThatCannotBeSelectedAreSkipped) {
    const ImageID picture =
        PictureOf(PictStream({Rec(2, P().I32(1).I32(0).I32(0xFFFFFF)), Rec(2, P().I32(-2).I32(0).I32(0xFFFFFF)),
                              Rec(2, P().I32(9).I32(0).I32(0xFFFFFF)), Rec(10, P().R(1, 2, 3, 4))}),
                  kFrame, kImagePictRawPens);
    gThePen = 0;
    EXPECT_EQ(Played(picture, kFrame), "SelectNormPen 0 0\nPaintRect 1 2 3 4\n");
}

// The three standard fonts are their ids minus 100; a font that cannot be
// stored (no text manager here) is the current font, -1.
TEST_F(Pict, StandardFontsAreRecordedByTheirIds) {
    MGConfigSettings saved = gMGConfigSettings;
    gMGConfigSettings.appFont = 5;
    gMGConfigSettings.systemFont = 6;
    gMGConfigSettings.dialogFont = 7;
    const Rect box = {1, 2, 11, 42};
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        for (int32 font : {5, 6, 7, 9, -1}) TBox(&box, 0x10, "abc", 3, font, &kColours);
    });
    gMGConfigSettings = saved;
    std::vector<std::vector<uint8>> want;
    for (int32 ref : {-95, -94, -93, -1, -1})
        want.push_back(
            Rec(18, P().I32(3).R(1, 2, 11, 42).I32(0x10).Text("abc").I8(0).I32(ref).Raw(ColoursOf(kColours).b)));
    EXPECT_EQ(PictBytesAfterClip(picture), Cat(want));
    EXPECT_EQ(PictDefsOf(picture), 0u);
}

// Images drawn into a picture are named by id; a picture whose data is its
// caller's, and any image drawn into a picture that copies every image, is
// recorded as a copy the picture owns and releases.
TEST_F(Pict, NestedImagesAreCopiedWhereThePictureMustOwnThem) {
    uint8 rows[kIconDataSize];
    TestIconRows(rows, 0, 0, 8, 8);
    const ImageID icon = TestIconImage(kImageICON, rows);
    UHandle callerData = DSNewHandle(4);
    memset(*callerData, 0, 4);
    ImageID callers = 0;
    ASSERT_EQ(ICreatePict(nullptr, &kR, 24, callerData, kImagePictCallerData, &callers), mgNoErr);
    const Rect dest = {10, 20, 30, 40};
    const int before = UsedEntries();

    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        IDraw(icon, nullptr, &dest, &kColours);
        IDraw(callers, &kR, &dest, &kColours);
    });
    const std::vector<uint8> bytes = PictBytesAfterClip(picture);
    ASSERT_EQ(bytes.size(), 2u * 42u);
    EXPECT_EQ(std::vector<uint8>(bytes.begin(), bytes.begin() + 42),
              Rec(20, P().I32(icon).R(0, 0, 0, 0).R(10, 20, 30, 40).Raw(ColoursOf(kColours).b)));
    const ImageID copy = ImageID(LoadNum<ube32>(bytes.data() + 42 + 6));
    EXPECT_NE(copy, callers);
    ASSERT_TRUE(IIsImage(copy));
    EXPECT_EQ(IGetType(copy), kImagePicture);
    EXPECT_EQ(IEntry(copy)->flags & (kImagePictOwnedCopy | kImagePictCallerData), kImagePictOwnedCopy);
    EXPECT_EQ(UsedEntries(), before + 2);

    IRelease(picture);
    EXPECT_FALSE(IIsImage(copy));
    EXPECT_TRUE(IIsImage(icon));
    EXPECT_TRUE(IIsImage(callers));
    IRelease(callers);
    DSDisposeHandle(callerData);

    // Copying every image: a picture callback is copied, an icon, which has
    // no copies, is recorded itself.
    ImageID picc = 0;
    ASSERT_EQ(ICreatePicc([](int32, uintptr_t *, PiccParams *) { return int32(0); }, 0, &picc), mgNoErr);
    const ImageID all = RecordPicture(kFrame, kImagePictCopyAll, [&] {
        IDraw(icon, nullptr, &dest, &kColours);
        IDraw(picc, nullptr, &dest, &kColours);
    });
    const std::vector<uint8> allBytes = PictBytesAfterClip(all);
    ASSERT_EQ(allBytes.size(), 2u * 42u);
    EXPECT_EQ(ImageID(LoadNum<ube32>(allBytes.data() + 6)), icon);
    const ImageID piccCopy = ImageID(LoadNum<ube32>(allBytes.data() + 42 + 6));
    EXPECT_NE(piccCopy, picc);
    EXPECT_EQ(IGetType(piccCopy), kImagePicc);
    IRelease(all);
    EXPECT_FALSE(IIsImage(piccCopy));
    EXPECT_TRUE(IIsImage(picc));
}

// A copy that cannot be made is recorded as image 0, which playback skips.
TEST_F(Pict, AFailedImageCopyRecordsImageZero) {
    ImageID src = 0;
    ASSERT_EQ(ICreatePict(nullptr, &kR, 24, nullptr, 0, &src), mgNoErr);
    IEntry(src)->flags |= kImagePictCallerData;
    const Rect dest = {10, 20, 30, 40};
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        // The copy's picture info is the first allocation.
        MMInjectAllocFailure(kMMZoneAZ, 1);
        IDraw(src, nullptr, &dest, &kColours);
        EXPECT_TRUE(MMInjectedAllocFailureHappened());
        MMClearMemFullInfo();
    });
    EXPECT_EQ(PictBytesAfterClip(picture),
              Rec(20, P().I32(0).R(0, 0, 0, 0).R(10, 20, 30, 40).Raw(ColoursOf(kColours).b)));
    std::string debug;
    EXPECT_EQ(Played(picture, kFrame, &debug), "");
    IEntry(src)->flags &= int16(~kImagePictCallerData);
}

// A record that cannot be stored is dropped, and the picture stays whole.
TEST_F(Pict, ARecordWithoutMemoryIsDropped) {
    const ImageID picture = RecordPicture(kFrame, 0, [] {
        DFrameRect(&kR);
        // A text longer than the data has room for: the data grows ahead of
        // its records and, failing that, just as far as the record needs.
        const std::string text(2000, 'x');
        MMInjectAllocFailures(kMMZoneAZ, 1, 2);
        TBox(&kR, 0, text.data(), int32(text.size()), -1, &kColours);
        EXPECT_TRUE(MMInjectedAllocFailureHappened());
        MMClearMemFullInfo();
        DFrameOval(&kR);
    });
    EXPECT_EQ(PictBytesAfterClip(picture),
              Cat({Rec(9, P().R(1, 2, 3, 4)), Rec(11, P().R(1, 2, 3, 4))}));
}

// Text records and regions are recorded as copies the picture owns, named
// by registry ids; the originals stay their callers' and the copies go with
// the picture.
TEST_F(Pict, TextRecordsAndRegionsAreOwnedCopies) {
    static std::vector<UHandle> disposed;
    disposed.clear();
    ImageHooks hooks{};
    hooks.duplicateText = [](UHandle t) {
        UHandle copy = t;
        return AZHandToHand(&copy) == mgNoErr ? copy : nullptr;
    };
    hooks.disposeText = [](UHandle t) {
        disposed.push_back(t);
        AZDisposeHandle(t);
    };
    ISetImageHooks(hooks);
    UHandle text = AZNewHandle(8);
    DRgn rgn = DRectRgn(&kR);
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        TDraw(reinterpret_cast<TH>(text));
        DFrameRgn(rgn);
        DPaintRgn(rgn);
    });
    const std::vector<uint8> bytes = PictBytesAfterClip(picture);
    ASSERT_EQ(bytes.size(), 3u * 10u);
    const uint32 textId = LoadNum<ube32>(bytes.data() + 6), frameId = LoadNum<ube32>(bytes.data() + 16),
                 paintId = LoadNum<ube32>(bytes.data() + 26);
    EXPECT_EQ(Cat({std::vector<uint8>(bytes.begin(), bytes.begin() + 6),
                   std::vector<uint8>(bytes.begin() + 10, bytes.begin() + 16),
                   std::vector<uint8>(bytes.begin() + 20, bytes.begin() + 26)}),
              Cat({PictRecordSized(19, 4, P()), PictRecordSized(26, 4, P()), PictRecordSized(27, 4, P())}));
    UHandle textCopy = static_cast<UHandle>(IPictObjectOf(textId, kPictObjectText));
    ASSERT_NE(textCopy, nullptr);
    EXPECT_NE(textCopy, text);
    DRgn frameCopy = static_cast<DRgn>(IPictObjectOf(frameId, kPictObjectRegion));
    ASSERT_NE(frameCopy, nullptr);
    EXPECT_NE(frameCopy, rgn);
    EXPECT_NE(IPictObjectOf(paintId, kPictObjectRegion), nullptr);
    // An id names an object of its kind only.
    EXPECT_EQ(IPictObjectOf(textId, kPictObjectRegion), nullptr);
    Rect bounds;
    DGetRegionBounds(frameCopy, &bounds);
    EXPECT_EQ(bounds, kR);

    DDestroyRgn(rgn);
    AZDisposeHandle(text);
    IRelease(picture);
    EXPECT_EQ(disposed, std::vector<UHandle>{textCopy});
    for (uint32 id : {textId, frameId, paintId}) {
        EXPECT_EQ(IPictObjectOf(id, kPictObjectText), nullptr);
        EXPECT_EQ(IPictObjectOf(id, kPictObjectRegion), nullptr);
    }
}

// ---- Playback on the recording drawable ----

// Half size: a line of 20 by 10 is one of 10 by 5, started at the
// destination's top-left in black.
TEST_F(Pict, APictureMapsOntoItsDestination) {
    const ImageID picture = RecordPicture(kFrame, 0, [] { DLine(20, 10); });
    EXPECT_EQ(Played(picture, Rect{50, 50, 100, 150}), "SelectNormPen 0 0\nMoveTo 50 50\nLine 10 5\n");
    // Double size, elsewhere.
    EXPECT_EQ(Played(picture, Rect{10, 20, 210, 420}), "SelectNormPen 0 0\nMoveTo 20 10\nLine 40 20\n");
}

// An oval of no height is skipped; a tiny one stays drawable at a tenth of
// the size. Rectangle records start the pen without moving it.
TEST_F(Pict, EmptyShapesAreSkippedAndSmallOnesStay) {
    const ImageID picture = RecordPicture(kFrame, 0, [] {
        const Rect flat = {10, 10, 10, 50}, tiny = {10, 10, 11, 11};
        DFrameOval(&flat);
        DPaintOval(&tiny);
    });
    std::string debug;
    EXPECT_EQ(Played(picture, Rect{0, 0, 10, 20}, &debug), "SelectNormPen 0 0\nPaintOval 1 1 2 2\n");
    EXPECT_NE(debug.find("IDrawPicture: empty or invalid rect bounds"), std::string::npos) << debug;
}

// Arc angles and round-rectangle corners are not scaled.
TEST_F(Pict, AnglesAndCornersKeepTheirSizes) {
    const ImageID picture = RecordPicture(kFrame, 0, [] {
        const Rect a = {0, 0, 20, 40}, b = {10, 10, 30, 30};
        DFrameRoundRect(&a, 6, 8);
        DPaintArc(&b, 45, 90);
    });
    EXPECT_EQ(Played(picture, Rect{0, 0, 200, 400}),
              "SelectNormPen 0 0\nMoveTo 0 0\nFrameRoundRect 0 0 40 80 6 8\nPaintArc 20 20 60 60 45 90\n");
}

// The repeated colour is the last select-normal-pen record's.
TEST_F(Pict, TheSameColourRepeatsTheLastOne) {
    const ImageID picture = RecordPicture(kFrame, 0, [] {
        DSelectNormPen(0xFF0000, gBlackHint);
        DGrayOutRect(&kR, kPictColorSame);
        DSelectNormPen(kPictColorSame, kPictColorSame);
    });
    EXPECT_EQ(Played(picture, kFrame),
              "SelectNormPen 16711680 0\nMoveTo 0 0\nGrayOutRect 1 2 3 4 16711680\nSelectNormPen 16711680 0\n");
}

// A count smaller than the records stops at the first that does not fit.
TEST_F(Pict, ACountShortOfTheRecordsStopsAtTheFirstThatDoesNotFit) {
    const ImageID picture =
        PictureOf(PictStream({Rec(10, P().R(1, 2, 3, 4)), Rec(10, P().R(5, 6, 7, 8))}, 14 + 13), kFrame);
    ASSERT_NE(picture, 0);
    std::string debug;
    EXPECT_EQ(Played(picture, kFrame, &debug), "SelectNormPen 0 0\nPaintRect 1 2 3 4\n");
    EXPECT_NE(debug.find("IDrawPicture: opcode's datasize larger than the picture's data...  opcode=10 "
                         "dataSize=8(+6)  pictSize=-1"),
              std::string::npos)
        << debug;
}

// Clip records narrow the clip within the one the playback started with.
TEST_F(Pict, ClipRecordsStayInsideTheDestination) {
    const Rect frame = {0, 0, 100, 100};
    const ImageID picture = PictureOf(PictStream({Rec(21, P().R(10, 10, 50, 50)), Rec(10, P().R(0, 0, 100, 100)),
                                                  Rec(22, P().R(-10, -10, 200, 200))}),
                                      frame);
    EXPECT_EQ(Played(picture, frame, nullptr, true),
              "SetClipRect 0 0 100 100\nSetClipRect 10 10 50 50\nSelectNormPen 0 0\nPaintRect 0 0 100 100\n"
              "SetClipRect 0 0 100 100\nSetClipRect 0 0 300 400\n");
}

// The pens a picture defines exist while it plays and are gone after it.
TEST_F(Pict, DefinedPensLiveForThePlaybackOnly) {
    const PenState s = StateOf(0x112233, 0x445566);
    const int32 pen = DNewPen(-1, kPenAll, &s);
    PenState changed{};
    changed.fore = 0x778899;
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        DSelectPen(pen, gBlackHint, gWhiteHint);
        DSetPenState(pen, kPenFore, &changed);
        DPaintRect(&kR);
    });
    DDestroyPen(pen);
    // The drawable sees the pen the playback made, and its state then.
    static std::vector<PenState> seen;
    static std::vector<int32> pens;
    seen.clear();
    pens.clear();
    QBDrawable table = gQBRecordDrawable;
    table.procs.selectPen = [](int32 n, DColor, DColor) {
        pens.push_back(n);
        PenState got{};
        DGetPenState(n, kPenAll, &got);
        seen.push_back(got);
    };
    table.procs.paintRect = [](const Rect *) {
        PenState got{};
        DGetPenState(pens.back(), kPenAll, &got);
        seen.push_back(got);
    };
    QBDrawable *previous = gQBDrawable;
    gQBDrawable = &table;
    const Rect dest = kFrame;
    IDrawPicture(picture, 0, &dest);
    gQBDrawable = previous;
    ASSERT_EQ(pens.size(), 1u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].fore, 0x112233);
    EXPECT_EQ(memcmp(seen[0].pattern, kPattern, 8), 0);
    EXPECT_EQ(seen[0].lineStyle, kDLineDash44);
    EXPECT_EQ(seen[1].fore, 0x778899);
    const DPenEntry *entry = DPenEntryOf(pens[0]);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->flags & kPenFlagInUse);
}

// A text box takes the font its reference names, scaled once per font.
TEST_F(Pict, TextBoxesTakeTheirFontsScaledOnce) {
    static std::vector<std::pair<int32, int32>> scaled;
    scaled.clear();
    ImageHooks hooks{};
    hooks.scaleFont = [](int32 font, const Rect *, const Rect *to) {
        scaled.push_back({font, to->bottom - to->top});
        return font + 1000;
    };
    ISetImageHooks(hooks);
    MGConfigSettings saved = gMGConfigSettings;
    gMGConfigSettings.appFont = 5;
    gMGConfigSettings.dialogFont = 7;
    const ImageID picture = PictureOf(
        PictStream({Rec(18, P().I32(1).R(10, 20, 30, 60).I32(0).Text("a").I8(0).I32(-2).Raw(ColoursOf(kColours).b)),
                    Rec(18, P().I32(1).R(10, 20, 30, 60).I32(0).Text("b").I8(0).I32(-1).Raw(ColoursOf(kColours).b)),
                    Rec(18, P().I32(2).R(10, 20, 30, 60).I32(0).Text("cd").I32(-3).Raw(ColoursOf(kColours).b)),
                    Rec(18, P().I32(2).R(10, 20, 30, 60).I32(0).Text("ef").I32(-89).Raw(ColoursOf(kColours).b))}),
        kFrame);
    EXPECT_EQ(Played(picture, Rect{0, 0, 50, 100}),
              "DrawTextBox 5 10 15 30 0 1 1005 1122867 4478310 0 16777215 \"a\"\n"
              "DrawTextBox 5 10 15 30 0 1 1005 1122867 4478310 0 16777215 \"b\"\n"
              "DrawTextBox 5 10 15 30 0 2 1007 1122867 4478310 0 16777215 \"cd\"\n"
              "DrawTextBox 5 10 15 30 0 2 1011 1122867 4478310 0 16777215 \"ef\"\n");
    EXPECT_EQ(scaled, (std::vector<std::pair<int32, int32>>{{5, 50}, {7, 50}, {11, 50}}));
    gMGConfigSettings = saved;
}

// Bits records reach the drawable with their colour table, mapped.
TEST_F(Pict, BitsReachTheDrawableMapped) {
    // 3 x 2 pixels of 8 bits (rows of 4 bytes) with a table of two colours.
    const ImageID picture = PictureOf(
        PictStream({Rec(29, P().I32(8).R(0, 0, 2, 3).I16(8).I32(0x000000).I32(kPictColorSame).I16(1).I16(0)
                                .I16(0).I16(0xFFFF).I16(0).I16(0).I16(1).I16(0).I16(0).I16(0xFFFF)
                                .Raw({0, 1, 0, 0, 1, 0, 1, 0}))}),
        Rect{0, 0, 2, 3});
    EXPECT_EQ(Played(picture, Rect{10, 20, 14, 26}),
              "DrawBits 8 0 0 2 3 10 20 14 26 8 0 16777215 2 0 0 65535 0 0 1 0 0 65535\n");
}

// A bits record whose rectangle is not at 0, 0 (the picture framed on it)
// fills the destination: its own rectangle is what is mapped.
TEST_F(Pict, BitsAwayFromTheOriginFillTheirFramedDestination) {
    const ImageID picture = PictureOf(
        PictStream({Rec(29, P().I32(8).R(5, 7, 7, 10).I16(8).I32(0x000000).I32(0xFFFFFF).I16(0)
                                .Raw({0, 1, 0, 0, 1, 0, 1, 0}))}),
        Rect{5, 7, 7, 10});
    EXPECT_EQ(Played(picture, Rect{10, 20, 14, 26}), "DrawBits 8 0 0 2 3 10 20 14 26 8 0 16777215 0 0\n");
}

// ---- Malformed pictures ----

TEST_F(Pict, MalformedRecordsStopThePlaybackAndBadReferencesAreSkipped) {
    const PictBytes colours = ColoursOf(kColours);
    const std::vector<uint8> frame = Rec(9, P().R(1, 2, 3, 4));
    const std::string framed = "SelectNormPen 0 0\nFrameRect 1 2 3 4\n";
    const std::string painted = "PaintRect 5 6 7 8\n";
    const std::vector<uint8> paint = Rec(10, P().R(5, 6, 7, 8));
    const char *kLength = "opcode's datasize larger";
    const char *kInvalid = "IDrawPicture: invalid opcode";
    struct Case {
        const char *what;
        std::vector<std::vector<uint8>> records;
        std::string calls;
        const char *debug;  // a debug line it writes, or null
    };
    const Case cases[] = {
        // Lengths.
        {"negative length", {frame, PictRecordSized(10, -1, P().R(5, 6, 7, 8))}, framed, kLength},
        {"length past the data", {frame, PictRecordSized(10, 100, P().R(5, 6, 7, 8))}, framed, kLength},
        {"header cut short", {frame, {0, 10, 0}}, framed, kLength},
        // Unknown opcodes.
        {"opcode 0", {frame, Rec(0, P()), paint}, framed, kInvalid},
        {"opcode 28", {frame, Rec(28, P()), paint}, framed, kInvalid},
        {"opcode 36", {frame, Rec(36, P().Raw(std::vector<uint8>(136))), paint}, framed, kInvalid},
        // Fixed layouts.
        {"rectangle too short", {frame, Rec(10, P().I16(5).I16(6)), paint}, framed, kInvalid},
        {"select normal pen too long", {frame, Rec(1, P().I32(0).I32(0).I32(0)), paint}, framed, kInvalid},
        {"image too short", {frame, Rec(20, P().I32(1)), paint}, framed, kInvalid},
        {"pen definition too short", {frame, Rec(30, P().I32(0)), paint}, framed, kInvalid},
        {"pen state fields missing",
         {frame, Rec(3, P().I32(-1).I32(kPenFore | kPenWidth).I32(0)), paint},
         framed,
         kInvalid},
        // Counts.
        {"polyline count past its points",
         {frame, Rec(16, P().I32(5).I16(1).I16(2).I16(3).I16(4)), paint},
         framed,
         kInvalid},
        {"polygon of a negative count", {frame, Rec(17, P().I32(-1).I32(0)), paint}, framed, kInvalid},
        {"markers count past their points",
         {frame, Rec(35, P().Raw({1, 2, 3, 4, 5}).I32(9).I16(1).I16(2).R(0, 0, 1, 1)), paint},
         framed,
         kInvalid},
        {"markers of a huge count",
         {frame, Rec(35, P().Raw({1, 2, 3, 4, 5}).I32(0x40000000).R(0, 0, 1, 1)), paint},
         framed,
         kInvalid},
        // Text.
        {"text longer than its record",
         {frame, Rec(18, P().I32(100).R(0, 0, 9, 9).I32(0).Text("ab").I32(-1).Raw(colours.b)), paint},
         framed,
         kInvalid},
        {"text of a negative length",
         {frame, Rec(18, P().I32(-2).R(0, 0, 9, 9).I32(0).I32(-1).Raw(colours.b)), paint},
         framed,
         kInvalid},
        // Bits.
        {"bits of depth 3",
         {frame, Rec(29, P().I32(2).R(0, 0, 1, 1).I16(3).I32(0).I32(0).I16(0).Raw({0, 0})), paint},
         framed,
         kInvalid},
        {"bits shorter than their rows",
         {frame, Rec(29, P().I32(2).R(0, 0, 2, 20).I16(1).I32(0).I32(0).I16(0).Raw({0, 0})), paint},
         framed,
         kInvalid},
        {"bits length past the record",
         {frame, Rec(29, P().I32(50).R(0, 0, 1, 1).I16(1).I32(0).I32(0).I16(0).Raw({0, 0})), paint},
         framed,
         kInvalid},
        {"bits table past the record",
         {frame, Rec(29, P().I32(0).R(0, 0, 0, 0).I16(8).I32(0).I32(0).I16(3).I16(0)), paint},
         framed,
         kInvalid},
        {"bits of a negative colour count",
         {frame, Rec(29, P().I32(0).R(0, 0, 0, 0).I16(8).I32(0).I32(0).I16(-1)), paint},
         framed,
         kInvalid},
        // References and objects that do not exist are skipped.
        {"select pen -1", {frame, Rec(2, P().I32(-1).I32(0).I32(0xFFFFFF)), paint}, framed + painted, nullptr},
        {"undefined pen", {frame, Rec(2, P().I32(3).I32(0).I32(0xFFFFFF)), paint}, framed + painted, nullptr},
        {"pen of a bad mode",
         {frame, Rec(30, P().I32(0).I32(0).Raw(std::vector<uint8>(8)).I16(1).I16(5).I32(0).I32(0)),
          Rec(2, P().I32(0).I32(0).I32(0xFFFFFF)), paint},
         framed + painted,
         nullptr},
        {"pen of a bad line style",
         {frame, Rec(30, P().I32(0).I32(0).Raw(std::vector<uint8>(8)).I16(1).I16(0).I32(9).I32(0)),
          Rec(2, P().I32(0).I32(0).I32(0xFFFFFF)), paint},
         framed + painted,
         nullptr},
        {"pen state of a bad mode",
         {frame, Rec(3, P().I32(-1).I32(kPenMode).I16(3)), paint},
         framed + painted,
         nullptr},
        {"image 0",
         {frame, Rec(20, P().I32(0).R(0, 0, 0, 0).R(0, 0, 5, 5).Raw(colours.b)), paint},
         framed + painted,
         nullptr},
        {"image that does not exist",
         {frame, Rec(20, P().I32(39).R(0, 0, 0, 0).R(0, 0, 5, 5).Raw(colours.b)), paint},
         framed + painted,
         nullptr},
        {"text box of mode 0x40",
         {frame, Rec(18, P().I32(1).R(0, 0, 9, 9).I32(0x40).Text("a").I8(0).I32(-2).Raw(colours.b)), paint},
         framed + painted,
         nullptr},
        {"text box of mode 0x80",
         {frame, Rec(18, P().I32(1).R(0, 0, 9, 9).I32(0x81).Text("a").I8(0).I32(-2).Raw(colours.b)), paint},
         framed + painted,
         nullptr},
        {"text box of kind 3",
         {frame, Rec(18, P().I32(1).R(0, 0, 9, 9).I32(0x13).Text("a").I8(0).I32(-2).Raw(colours.b)), paint},
         framed + painted,
         nullptr},
        {"text box naming a pen as its font",
         {frame, Rec(30, PenDefOf(0, 0)),
          Rec(18, P().I32(1).R(0, 0, 9, 9).I32(0).Text("a").I8(0).I32(0).Raw(colours.b)), paint},
         framed + painted,
         nullptr},
        {"text record not owned", {frame, Rec(19, P().I32(0x12345)), paint}, framed + painted, nullptr},
        {"region not owned", {frame, Rec(26, P().I32(0x10001)), Rec(27, P().I32(7)), paint}, framed + painted, nullptr},
        {"nothing of any length", {frame, Rec(23, P().Raw({1, 2, 3})), paint}, framed + painted, nullptr},
    };
    for (const Case &c : cases) {
        const ImageID picture = PictureOf(PictStream(c.records), Rect{0, 0, 100, 100});
        ASSERT_NE(picture, 0) << c.what;
        std::string debug;
        EXPECT_EQ(Played(picture, Rect{0, 0, 100, 100}, &debug), c.calls) << c.what;
        if (c.debug) EXPECT_NE(debug.find(c.debug), std::string::npos) << c.what << ": " << debug;
        IRelease(picture);
    }
}

// Definitions beyond the picture's count take no number: a reference to one
// is skipped.
TEST_F(Pict, SurplusDefinitionsAreSkipped) {
    const ImageID picture = PictureOf(PictStream({Rec(30, PenDefOf(0x111111, 0)), Rec(30, PenDefOf(0x222222, 0)),
                                                  Rec(2, P().I32(1).I32(0).I32(0xFFFFFF)), Rec(10, P().R(1, 2, 3, 4))}),
                                      kFrame);
    reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(IEntry(picture)->word[1]))->defs = 1;
    EXPECT_EQ(Played(picture, kFrame), "SelectNormPen 0 0\nPaintRect 1 2 3 4\n");
}

// A picture is never played inside itself, and a frame of no size plays
// nothing.
TEST_F(Pict, APictureIsNotPlayedInsideItselfNorFromAnEmptyFrame) {
    const ImageID picture = PictureOf(PictStream({Rec(10, P().R(1, 2, 3, 4))}), kFrame);
    // Its own id, then the same paint: the nested record is skipped.
    UHandle data = reinterpret_cast<UHandle>(IEntry(picture)->word[0]);
    const std::vector<uint8> nested =
        Rec(20, P().I32(picture).R(0, 0, 0, 0).R(0, 0, 50, 50).Raw(ColoursOf(kColours).b));
    ASSERT_EQ(AZPtrAndHand(nested.data(), data, int32(nested.size())), mgNoErr);
    StoreNum(*data, ube32(uint32(AZGetHandleSize(data) - 4)));
    std::string debug;
    EXPECT_EQ(Played(picture, kFrame, &debug), "SelectNormPen 0 0\nPaintRect 1 2 3 4\n");
    EXPECT_NE(debug.find("not drawn inside itself"), std::string::npos) << debug;

    const ImageID flat = PictureOf(PictStream({Rec(10, P().R(1, 2, 3, 4))}), Rect{0, 0, 0, 50});
    EXPECT_EQ(Played(flat, kFrame, nullptr, true), "");
}

// ---- Copies ----

// A copy of a picture owns duplicates of the text records, regions and
// image copies the original owns: releasing either leaves the other whole.
TEST_F(Pict, ACopyOwnsDuplicatesOfTheNestedObjects) {
    ImageHooks hooks{};
    hooks.duplicateText = [](UHandle t) {
        UHandle copy = t;
        return AZHandToHand(&copy) == mgNoErr ? copy : nullptr;
    };
    hooks.disposeText = [](UHandle t) { AZDisposeHandle(t); };
    ISetImageHooks(hooks);
    UHandle text = AZNewHandle(8);
    DRgn rgn = DRectRgn(&kR);
    ImageID src = 0;
    ASSERT_EQ(ICreatePict(nullptr, &kR, 24, nullptr, 0, &src), mgNoErr);
    IEntry(src)->flags |= kImagePictCallerData;
    const Rect dest = {0, 0, 5, 5};
    const int before = UsedEntries();
    const ImageID picture = RecordPicture(kFrame, 0, [&] {
        TDraw(reinterpret_cast<TH>(text));
        DFrameRgn(rgn);
        IDraw(src, nullptr, &dest, &kColours);
        DPaintRgn(rgn);
    });
    IEntry(src)->flags &= int16(~kImagePictCallerData);
    AZDisposeHandle(text);
    DDestroyRgn(rgn);
    // The picture and the image copy it owns.
    ASSERT_EQ(UsedEntries(), before + 2);

    ImageID copy = 0;
    ASSERT_EQ(IImageToImage(picture, &copy), mgNoErr);
    EXPECT_EQ(UsedEntries(), before + 4);
    const std::vector<uint8> a = PictDataBytes(picture), b = PictDataBytes(copy);
    ASSERT_EQ(a.size(), b.size());
    // Offsets of the words naming the text record, the two regions and the
    // image, after the clip record.
    const size_t at[] = {18 + 6, 28 + 6, 38 + 6, 80 + 6};
    for (size_t i = 0; i < 4; i++) EXPECT_NE(LoadNum<ube32>(&a[at[i]]), LoadNum<ube32>(&b[at[i]])) << i;
    IRelease(picture);
    EXPECT_NE(IPictObjectOf(LoadNum<ube32>(&b[at[0]]), kPictObjectText), nullptr);
    EXPECT_NE(IPictObjectOf(LoadNum<ube32>(&b[at[1]]), kPictObjectRegion), nullptr);
    EXPECT_NE(IPictObjectOf(LoadNum<ube32>(&b[at[3]]), kPictObjectRegion), nullptr);
    const ImageID nested = ImageID(LoadNum<ube32>(&b[at[2]]));
    ASSERT_TRUE(IIsImage(nested));
    EXPECT_TRUE(IEntry(nested)->flags & kImagePictOwnedCopy);
    IRelease(copy);
    EXPECT_FALSE(IIsImage(nested));
    EXPECT_EQ(UsedEntries(), before);
    EXPECT_EQ(IPictObjectOf(LoadNum<ube32>(&b[at[0]]), kPictObjectText), nullptr);
}

}  // namespace
