// Tests of the images of cosmetic parts: custom images shared through the
// table with their use counts and counter steps, built-in graphics with and
// without data (their copies and 'PICC' data), the stored words a damaged
// panel may hold, the images of script data and the moving of an image's
// rectangle. The built-in graphics are picture callbacks of the test's own,
// the VI file a resource file written by the test.
#include <string>
#include <vector>

#include "exec/exechooks.h"
#include "graphics/image.h"
#include "loader/heapload.h"
#include "objects/cosmimage.h"
#include "objects/objsupport.h"
#include "platform/qbmemory.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"
#include "tests/vilib/vilibtest.h"

QB_PLATFORM_TESTS(files);

namespace {

// The built-in graphics' behaviour, by refcon: whether they hold data, and
// for which file versions they have it stored.
enum PiccData : int32 {
    kNoData = 0,
    kStoredData = 1,    // data stored in every version's files
    kCurrentOnly = 2,   // data, but none stored in version 5's files
};
constexpr int32 kOldVersion = 5;

// A message a test graphic received.
struct PiccCall {
    int32 message;
    Rect rect, other;
    std::vector<uint8> data;
    uint32 version;
};
std::vector<PiccCall> gCalls;

int32 TestPicc(int32 message, uintptr_t *storage, PiccParams *p) {
    const int32 kind = int32(storage[0]);
    if (message == kPiccHasData) {
        p->result = kind == kStoredData || (kind == kCurrentOnly && p->version != uint32(kOldVersion));
        if (kind == kNoData) p->result = 0;
        return 0;
    }
    PiccCall c{message, {}, {}, {}, p->version};
    if (p->rect) c.rect = *p->rect;
    if (p->otherRect) c.other = *p->otherRect;
    if (p->data) c.data.assign(*p->data, *p->data + AZGetHandleSize(p->data));
    gCalls.push_back(c);
    return 0;
}

int32 LiveImages() {
    int32 n = 0;
    for (int32 id = 1; id <= gNImages; id++) n += IIsImage(id) ? 1 : 0;
    return n;
}

int32 Word(int32 high, int32 low) { return int32((uint32(high) << 16) | uint32(low & 0xFFFF)); }

// The number the next resource read takes, without taking it.
int32 NextRsrcID() {
    const int32 next = GetRsrcCounter();
    SetRsrcCounter(next - 1);
    return next;
}

std::vector<uint8> DSIM() { return std::vector<uint8>{0, 0, 0, 0, 0, 20, 0, 30, 0, 8, 0, 0, 0, 0, 0, 16}; }

// The image manager, the built-in table (graphic 9 without data, 10 with
// data stored in every file, 11 with data but none stored in old files) and
// a VI file with the test's resources.
class CosmImages : public ::testing::Test {
protected:
    void SetUp() override {
        IInit(64);
        gCalls.clear();
        gFPPICCTable = AZNewHandle(4 * 3);
        const int32 kinds[] = {kNoData, kStoredData, kCurrentOnly};
        for (int32 i = 0; i < 3; i++) {
            ImageID id = 0;
            ASSERT_EQ(ICreatePicc(TestPicc, kinds[i], &id), mgNoErr);
            reinterpret_cast<int32 *>(*gFPPICCTable)[i] = id;
        }
        table_ = LiveImages();
        file_ = MakeFile({{'P', 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                          {'P', 4, std::vector<uint8>(11, 1)},
                          {'P', 6, std::vector<uint8>(13, 1)},
                          {'D', 5, DSIM()},
                          {'D', 6, DSIM()},
                          {'D', 40, DSIM()}});
    }
    void TearDown() override {
        EXPECT_EQ(gNumCustomPicts, 0) << "every test gives its custom images back";
        EXPECT_EQ(LiveImages(), table_) << "and every image it took";
        EXPECT_EQ(RCloseFile(file_), mgNoErr);
        AZDisposeHandle(gFPPICCTable);
        gFPPICCTable = nullptr;
        if (gCustomPicts) AZDisposeHandle(gCustomPicts);
        gCustomPicts = nullptr;
        gNumCustomPicts = 0;
        IFinish();
    }

    struct Resource {
        char type;  // 'P' 'PICC', 'D' 'DSIM'
        int32 id;
        std::vector<uint8> bytes;
    };
    RsrcFileRefnum MakeFile(const std::vector<Resource> &resources) {
        PathGuard p(dir_ / "images.vi");
        EXPECT_EQ(RCreateFile(p.p, 0, FourCC("QRBT"), FourCC("QBVI"), 0600), mgNoErr);
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(p.p, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
        for (const Resource &r : resources) {
            UHandle h = nullptr;
            EXPECT_EQ(AZPtrToHand(r.bytes.data(), &h, int32(r.bytes.size())), mgNoErr);
            EXPECT_EQ(RAdd(h, ref, r.type == 'P' ? kImageRsrcPICC : kImageRsrcDSIM, r.id, nullptr), mgNoErr);
        }
        EXPECT_EQ(RCloseFile(ref), mgNoErr);
        EXPECT_EQ(ROpenFile(p.p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        return ref;
    }

    // Loads a stored word as an object whose resources start after base.
    MgErr Load(int32 base, int32 stored, int32 *word, int32 version = kOldVersion) {
        SetRsrcCounter(base);
        *word = stored;
        Rect bounds{10, 20, 30, 40};
        return QBLoadImage(file_, word, &bounds, version);
    }

    int32 TableImage(int32 n) { return reinterpret_cast<int32 *>(*gFPPICCTable)[n - kFPPiccFirst]; }
    CustomPict Entry(int32 i) { return reinterpret_cast<CustomPict *>(*gCustomPicts)[i]; }

    ScratchDir dir_;
    RsrcFileRefnum file_ = kNoRsrcFile;
    int32 table_ = 0;
};

// ---- Custom images ----

// Two objects of one panel naming resource 5 share one image and one entry
// and step the counter once; the first release keeps the image, the last
// removes the entry, and the entry after it moves down with its count.
TEST_F(CosmImages, CustomImagesAreSharedAndCounted) {
    int32 a = 0, b = 0, c = 0;
    ASSERT_EQ(Load(4, Word(5, 0x1234), &a), mgNoErr);
    EXPECT_EQ(ImageRefHigh(a), 1) << "in memory a custom word's high half is 1";
    EXPECT_EQ(IGetType(a), kImagePicture) << "'WDIB' missing, the recorded picture";
    EXPECT_EQ(NextRsrcID(), 6);
    ASSERT_EQ(QBLoadImage(file_, &(b = Word(5, 0)), nullptr, kOldVersion), mgNoErr);
    EXPECT_EQ(b, a);
    EXPECT_EQ(NextRsrcID(), 6) << "a shared image reads nothing and takes no id";
    ASSERT_EQ(QBLoadImage(file_, &(c = Word(6, 0)), nullptr, kOldVersion), mgNoErr);
    EXPECT_NE(ImageRefID(c), ImageRefID(a));
    ASSERT_EQ(gNumCustomPicts, 2);
    EXPECT_EQ(Entry(0).rsrcID, 5);
    EXPECT_EQ(Entry(0).useCount, 2);
    EXPECT_EQ(Entry(0).imageID, ImageRefID(a));
    EXPECT_EQ(AZGetHandleSize(gCustomPicts), 12);

    // A copy shares the image too.
    int32 copy = c;
    EXPECT_EQ(QBCopyImage(&copy), mgNoErr);
    EXPECT_EQ(copy, c);
    EXPECT_EQ(Entry(1).useCount, 2);

    EXPECT_EQ(QBDisposeImage(a), mgNoErr);
    EXPECT_TRUE(IIsImage(a));
    EXPECT_EQ(Entry(0).useCount, 1);
    EXPECT_EQ(QBDisposeImage(b), mgNoErr);
    EXPECT_FALSE(IIsImage(a)) << "the last user releases the image";
    ASSERT_EQ(gNumCustomPicts, 1);
    EXPECT_EQ(AZGetHandleSize(gCustomPicts), 6);
    EXPECT_EQ(Entry(0).rsrcID, 6);
    EXPECT_EQ(Entry(0).useCount, 2);
    EXPECT_EQ(QBDisposeImage(copy), mgNoErr);
    EXPECT_EQ(QBDisposeImage(c), mgNoErr);
}

// Between loads the resource ids are forgotten: resource 6 of the next file
// is another image, while the users of the first keep theirs.
TEST_F(CosmImages, ClearedIdsMatchNoResourceOfTheNextLoad) {
    int32 first = 0, second = 0;
    ASSERT_EQ(Load(5, Word(6, 0), &first), mgNoErr);
    ClearCustomImageIDs();
    EXPECT_EQ(Entry(0).rsrcID, kCustomPictNoRsrc);
    ASSERT_EQ(Load(5, Word(6, 0), &second), mgNoErr);
    EXPECT_NE(second, first);
    EXPECT_EQ(gNumCustomPicts, 2);
    EXPECT_EQ(QBDisposeImage(first), mgNoErr);
    EXPECT_EQ(QBDisposeImage(second), mgNoErr);
}

// An image entered from elsewhere (the clipboard) is entered once, then
// counted; 0 and built-in words are left alone.
TEST_F(CosmImages, AddImageEntersOnceThenCounts) {
    ImageID id = 0;
    ASSERT_EQ(IImageToImage(TableImage(9), &id), mgNoErr);
    int32 word = id, again = id;
    EXPECT_EQ(QBAddImage(&word, kCustomPictNoRsrc), mgNoErr);
    EXPECT_EQ(word, Word(1, id));
    EXPECT_EQ(QBAddImage(&again, 7), mgNoErr);
    EXPECT_EQ(again, word);
    ASSERT_EQ(gNumCustomPicts, 1);
    EXPECT_EQ(Entry(0).rsrcID, kCustomPictNoRsrc) << "the first entry's id stays";
    EXPECT_EQ(Entry(0).useCount, 2);
    for (int32 other : {0, Word(-9, TableImage(9))}) {
        int32 w = other;
        EXPECT_EQ(QBAddImage(&w, 3), mgNoErr);
        EXPECT_EQ(w, other);
    }
    EXPECT_EQ(gNumCustomPicts, 1);
    QBDisposeImage(word);
    QBDisposeImage(again);
}

// ---- Built-in graphics ----

TEST_F(CosmImages, BuiltInGraphicsWithoutDataAreShared) {
    int32 word = 0;
    ASSERT_EQ(Load(7, int32(0xFFF70000u), &word), mgNoErr);
    EXPECT_EQ(word, Word(-9, TableImage(9)));
    EXPECT_EQ(NextRsrcID(), 8) << "no 'PICC' read";
    EXPECT_TRUE(gCalls.empty());
    int32 copy = word;
    EXPECT_EQ(QBCopyImage(&copy), mgNoErr);
    EXPECT_EQ(copy, word) << "a copy keeps the identical word";
    EXPECT_EQ(QBDisposeImage(word), mgNoErr);
    EXPECT_TRUE(IIsImage(TableImage(9))) << "the table's image is never released";
}

// A graphic with data stored in the file gets its 'PICC' data, under the
// next id, as message 12; its image is a private copy, and a copy of the
// object gets another.
TEST_F(CosmImages, BuiltInGraphicsWithStoredDataLoadTheirData) {
    int32 word = 0;
    ASSERT_EQ(Load(2, Word(-10, 0x4444), &word), mgNoErr);
    EXPECT_EQ(ImageRefHigh(word), -10);
    EXPECT_NE(ImageRefID(word), TableImage(10)) << "a private copy";
    EXPECT_EQ(NextRsrcID(), 4);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].message, kPiccLoadData);
    EXPECT_EQ(gCalls[0].data, (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(gCalls[0].version, uint32(kOldVersion));

    int32 copy = word;
    EXPECT_EQ(QBCopyImage(&copy), mgNoErr);
    EXPECT_EQ(ImageRefHigh(copy), -10);
    EXPECT_NE(ImageRefID(copy), ImageRefID(word));
    EXPECT_EQ(IGetType(copy), kImagePicc);
    EXPECT_EQ(QBDisposeImage(word), mgNoErr);
    EXPECT_FALSE(IIsImage(word));
    EXPECT_EQ(QBDisposeImage(copy), mgNoErr);
}

// A graphic whose data this file's version did not store is initialised
// with the object's bounds and reads nothing.
TEST_F(CosmImages, BuiltInGraphicsWithoutStoredDataAreInitialised) {
    int32 word = 0;
    ASSERT_EQ(Load(2, Word(-11, 0), &word), mgNoErr);
    EXPECT_EQ(NextRsrcID(), 3);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].message, kPiccInit);
    EXPECT_EQ(gCalls[0].rect, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(QBDisposeImage(word), mgNoErr);
}

// ---- Damaged stored words ----

// Words a damaged panel may hold fail that object's load with no image
// taken and no assertion.
TEST_F(CosmImages, DamagedStoredWordsAreRefused) {
    const struct {
        const char *what;
        int32 base, stored;
        MgErr err;  // 0: any error
    } cases[] = {
        {"a bare image id", 0, 0x00000005, mgErrArg},
        {"a built-in number beyond the graphics", 0, Word(-500, 0), mgErrArg},
        {"a built-in number past the table", 0, Word(-12, 0), mgErrArg},
        {"a custom image that is missing", 6, Word(7, 0), 0},
        {"a custom image that skips the counter", 1, Word(5, 0), mgErrArg},
        {"a custom image behind the counter", 5, Word(5, 0), mgErrArg},
        {"'PICC' data of 11 bytes", 3, Word(-10, 0), mgErrArg},
        {"'PICC' data of 13 bytes", 5, Word(-10, 0), mgErrArg},
        {"'PICC' data missing", 8, Word(-10, 0), mgErrRsrcNotFound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int32 word = 0;
        MgErr err = mgNoErr;
        const std::string reports = AssertionsOf([&] { err = Load(c.base, c.stored, &word); });
        EXPECT_EQ(reports.find("Failure"), std::string::npos) << reports;
        EXPECT_NE(err, mgNoErr);
        if (c.err) {
            EXPECT_EQ(err, c.err);
        }
        EXPECT_EQ(word, 0);
        EXPECT_EQ(gNumCustomPicts, 0);
        EXPECT_EQ(LiveImages(), table_) << "nothing kept";
    }
}

// In memory a bare image id or an unknown custom image is a broken
// invariant of the program itself.
TEST_F(CosmImages, BareIdsInMemoryAreBrokenInvariants) {
    EXPECT_TRUE(AssertsIn("cosmimage", [] { QBDisposeImage(5); }));
    EXPECT_TRUE(AssertsIn("cosmimage", [] { QBDisposeImage(Word(1, 33)); }));
    int32 word = 5;
    EXPECT_TRUE(AssertsIn("cosmimage", [&] { EXPECT_EQ(QBCopyImage(&word), mgErrArg); }));
    word = Word(1, 33);
    EXPECT_TRUE(AssertsIn("cosmimage", [&] { EXPECT_EQ(QBCopyImage(&word), mgErrArg); }));
    EXPECT_EQ(QBDisposeImage(0), mgNoErr);
    word = 0;
    EXPECT_EQ(QBCopyImage(&word), mgNoErr);
}

// ---- Script images and moves ----

TEST_F(CosmImages, ConfigImagesOfEachKind) {
    EngineHooks hooks{};
    static RsrcFileRefnum sFile;
    sFile = file_;
    hooks.appResFile = [] { return uint32(sFile); };
    const EngineHooks saved = EngineSetHooks(hooks);

    // Kind 2: resource 40 of the application file, the counter left as it
    // was and the ids of the panel's images forgotten.
    int32 panelImage = 0, custom = 0;
    ASSERT_EQ(Load(4, Word(5, 0), &panelImage), mgNoErr);
    SetRsrcCounter(77);
    Rect r{0, 0, 5, 5};
    EXPECT_EQ(QBLoadConfigImage(kConfigImageRsrc, 40, &custom, &r), mgNoErr);
    EXPECT_EQ(ImageRefHigh(custom), 1);
    EXPECT_EQ(NextRsrcID(), 78);
    ASSERT_EQ(gNumCustomPicts, 2);
    EXPECT_EQ(Entry(0).rsrcID, kCustomPictNoRsrc);
    EXPECT_EQ(Entry(1).rsrcID, 40);
    int32 missing = 0;
    // A missing image is an error for the caller, not a broken invariant.
    EXPECT_FALSE(AssertsIn("cosmimage", [&] { EXPECT_NE(QBLoadConfigImage(kConfigImageRsrc, 41, &missing, &r), 0); }));
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(NextRsrcID(), 78);

    // Kind 0: the graphic, initialised with the rectangle.
    int32 builtIn = 0;
    r = Rect{1, 2, 3, 4};
    EXPECT_EQ(QBLoadConfigImage(kConfigImageBuiltIn, 11, &builtIn, &r), mgNoErr);
    EXPECT_EQ(ImageRefHigh(builtIn), -11);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back().message, kPiccInit);
    EXPECT_EQ(gCalls.back().rect, (Rect{1, 2, 3, 4}));

    // Kind 1: a bare clipboard image is entered; a custom one is shared.
    ImageID clip = 0;
    ASSERT_EQ(IImageToImage(TableImage(9), &clip), mgNoErr);
    gClipImage = clip;
    gClipBounds = Rect{7, 8, 9, 10};
    int32 fromClip = 0, again = 0;
    EXPECT_EQ(QBLoadConfigImage(kConfigImageClip, 0, &fromClip, &r), mgNoErr);
    EXPECT_EQ(fromClip, Word(1, clip));
    EXPECT_EQ(r, gClipBounds);
    gClipImage = fromClip;
    EXPECT_EQ(QBLoadConfigImage(kConfigImageClip, 0, &again, &r), mgNoErr);
    EXPECT_EQ(again, fromClip);
    EXPECT_EQ(Entry(2).useCount, 2);
    gClipImage = 0;
    gClipBounds = Rect{};

    int32 odd = 0;
    EXPECT_TRUE(AssertsIn("cosmimage", [&] { EXPECT_EQ(QBLoadConfigImage(3, 0, &odd, &r), mgErrArg); }));

    for (int32 w : {panelImage, custom, builtIn, fromClip, again}) QBDisposeImage(w);
    EngineRestoreHooks(saved);
}

TEST_F(CosmImages, OffsetCosmMovesAndTellsTheImage) {
    Rect r{10, 20, 30, 40};
    const Point delta{-5, 7};  // v, h
    OffsetCosm(&r, Word(-9, TableImage(9)), &delta);
    EXPECT_EQ(r, (Rect{5, 27, 25, 47}));
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].message, kPiccBoundsChanged);
    EXPECT_EQ(gCalls[0].rect, r);
    EXPECT_EQ(gCalls[0].other, (Rect{10, 20, 30, 40}));
    OffsetCosm(&r, 0, &delta);
    EXPECT_EQ(r, (Rect{0, 34, 20, 54}));
    EXPECT_EQ(gCalls.size(), 1u) << "no image, no message";
}

}  // namespace
