// The image manager without a display: the table (free list, growth, ids),
// the queries by kind, loading from a resource file made by the resource
// compiler (test_image.r: icon families, each image type one byte short and
// at its least size, 'DSIM' layouts), the computed mask, ownership modes,
// release and shut-down, pictures and their record walks, copies, storing
// icons back, and the bitmap read out of a picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/drawport.h"
#include "graphics/image.h"
#include "exec/virecbits.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "tests/exec/exectest.h"
#include "tests/graphics/imagetest.h"
#include "tests/platform/recttest.h"

// Resource files are opened from paths.
QB_PLATFORM_TESTS(complete);

namespace {

std::vector<uint8> BytesOf(UHandle h) {
    int32 n = IsAZHandle(h) ? AZGetHandleSize(h) : DSGetHandleSize(h);
    return std::vector<uint8>(*h, *h + n);
}

// Handles marked with WatchDispose, and how often each was disposed.
std::map<UHandle, int> gDisposed;
void CountDispose(UHandle h) { gDisposed[h]++; }
void WatchDispose(UHandle h) {
    MMSetDisposeWatcher(CountDispose);
    ASSERT_EQ(MMWatchDispose(h), mgNoErr);
    gDisposed[h] = 0;
}

int UsedEntries() {
    int n = 0;
    for (ImageID id = 1; id <= gNImages; id++) n += IIsImage(id);
    return n;
}

UHandle DataOf(ImageID id) { return reinterpret_cast<UHandle>(IEntry(id)->word[0]); }
const PictInfo &PictInfoOf(ImageID id) {
    return *reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(IEntry(id)->word[1]));
}

// A big-endian picture record.
std::vector<uint8> Record(int16 opcode, std::vector<uint8> payload) {
    std::vector<uint8> r = {uint8(opcode >> 8), uint8(opcode)};
    const uint32 n = uint32(payload.size());
    for (int s = 24; s >= 0; s -= 8) r.push_back(uint8(n >> s));
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}
std::vector<uint8> Word(uint32 v) { return {uint8(v >> 24), uint8(v >> 16), uint8(v >> 8), uint8(v)}; }
// Picture data: a 4-byte count (left 0 for ICreatePict to set), then records.
UHandle PictData(const std::vector<std::vector<uint8>> &records, bool az = true) {
    std::vector<uint8> bytes(4, 0);
    for (const auto &r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    UHandle h = az ? AZNewHandle(int32(bytes.size())) : DSNewHandle(int32(bytes.size()));
    memcpy(*h, bytes.data(), bytes.size());
    return h;
}

class Images : public ::testing::Test {
protected:
    void SetUp() override {
        PathGuard p{std::string(QB_TEST_IMAGE_RSRC)};
        ASSERT_EQ(ROpenFile(p.p, kRsrcOpenReadOnly, &file_, nullptr, nullptr), mgNoErr);
        IInit(350);
        gDisposed.clear();
    }
    void TearDown() override {
        ISetGPort(0, nullptr);
        gQBDrawable = nullptr;
        IFinish();
        MMSetDisposeWatcher(nullptr);
        EXPECT_EQ(RCloseFile(file_), mgNoErr);
        ImageHooks defaults = IDefaultImageHooks();
        IRestoreImageHooks(defaults);
    }
    UHandle Resource(uint32 type, int32 id) {
        UHandle h = nullptr;
        EXPECT_EQ(RGet(file_, type, id, &h), mgNoErr) << id;
        return h;
    }

    RsrcFileRefnum file_ = kNoRsrcFile;
};

// ---- The table ----

TEST_F(Images, TheTableReusesTheLastFreedFirstAndGrowsByTwenty) {
    std::vector<ImageID> ids;
    for (int i = 0; i < 350; i++) {
        ImageID id = 0;
        ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
        ids.push_back(id);
    }
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 350);
    EXPECT_EQ(gNImages, 350);
    ImageID id = 0;
    ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
    EXPECT_EQ(id, 351);
    EXPECT_EQ(gNImages, 370);
    ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
    EXPECT_EQ(id, 352);
    // Released 5 then 9: the next two are 9, then 5.
    EXPECT_EQ(IRelease(5), mgNoErr);
    EXPECT_EQ(IRelease(9), mgNoErr);
    ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
    EXPECT_EQ(id, 9);
    ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
    EXPECT_EQ(id, 5);
    ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
    EXPECT_EQ(id, 353);
}

TEST_F(Images, TheTableStopsShortOf65536Entries) {
    IFinish();
    IInit(65530);
    for (int32 i = 0; i < 65530; i++) ASSERT_NE(AllocateImage(), 0);
    ImageID id = 7;
    EXPECT_TRUE(AssertsIn("image", [&] { EXPECT_EQ(ICreateWindowImage(&id, nullptr), mgErrMemFull); }));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(gNImages, 65530);
    IFinish();
    IInit(350);
}

TEST_F(Images, BadIdsAreBrokenInvariants) {
    ImageID id = 0;
    ASSERT_EQ(ICreateWindowImage(&id, nullptr), mgNoErr);
    EXPECT_EQ(IGetType(0x70000 | id), kImageWindow);  // only the low 16 bits count
    ImageID released = 0;
    ASSERT_EQ(ICreateWindowImage(&released, nullptr), mgNoErr);
    IRelease(released);
    for (ImageID bad : {ImageID(0), ImageID(0x10000), ImageID(gNImages + 1), released}) {
        EXPECT_TRUE(AssertsIn("image", [&] { EXPECT_EQ(IGetType(bad), 0); })) << bad;
        EXPECT_TRUE(AssertsIn("image", [&] { IRelease(bad); })) << bad;
        EXPECT_FALSE(IIsImage(bad));
    }
    ImageID out = 5;
    Rect r = {0, 0, 1, 1};
    EXPECT_TRUE(AssertsIn("image2", [&] { EXPECT_EQ(ICreateSubImage(released, &r, &out), mgErrArg); }));
    EXPECT_TRUE(AssertsIn("image2", [&] { EXPECT_EQ(IImageToImage(released, &out), mgErrArg); }));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(UsedEntries(), 1);
}

// ---- Queries by kind ----

int32 gPiccCalls = 0;
uintptr_t gPiccRefcon = 0;
int32 RectPicc(int32 message, uintptr_t *storage, PiccParams *p) {
    gPiccCalls++;
    gPiccRefcon = storage[0];
    if (message == kPiccDefaultBounds) *p->rect = Rect{1, 2, int16(3 + storage[0]), 4};
    return 0;
}

TEST_F(Images, KindsAnswerTheirDepthAndRectangle) {
    struct Case {
        const char *what;
        ImageID id;
        int16 kind;
        int32 depth;
        Rect rect;
    };
    const Rect untouched = {7, 7, 7, 7};
    const Rect icon = {0, 0, 32, 32};
    ImageID family = 0, icl4 = 0, cursor = 0, bmap = 0, pict = 0, picc = 0, sub = 0, page = 0, window = 0;
    ASSERT_EQ(IGet(file_, kImageFamily, 130, &family, 0), mgNoErr);
    ASSERT_EQ(IGet(file_, kImageIcl4, 130, &icl4, 0), mgNoErr);
    ASSERT_EQ(IGet(file_, kImageCursor, 201, &cursor, 0), mgNoErr);
    ASSERT_EQ(IGet(file_, kImagePixmap, 201, &bmap, 1), mgNoErr);
    const Rect frame = {-5, -6, 40, 60};
    ASSERT_EQ(ICreatePict(nullptr, &frame, 8, nullptr, 0, &pict), mgNoErr);
    ASSERT_EQ(ICreatePicc(RectPicc, 10, &picc), mgNoErr);
    const Rect part = {3, 4, 10, 131};
    ASSERT_EQ(ICreateSubImage(bmap, &part, &sub), mgNoErr);
    UHandle record = TestPrintRecord(Rect{0, 0, 792, 612});
    ASSERT_EQ(ICreatePostScript(nullptr, 0, nullptr, &page, record), mgNoErr);  // the screen's depth
    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    const ImageEntry &f = *IEntry(family);
    const int32 screenDepth = gDWindowHooks.depth(nullptr);
    const Case cases[] = {
        {"family", family, kImageFamily, 0, icon},
        {"ICON", ImageID(f.word[0]), kImageICON, 1, icon},
        {"icl4", icl4, kImageIcl4, 4, icon},
        {"icl8", ImageID(f.word[2]), kImageIcl8, 8, icon},
        {"mask", ImageID(f.word[3]), kImageICNMask, 1, icon},
        {"cursor", cursor, kImageCursor, 0, untouched},
        {"BMAP", bmap, kImagePixmap, 1, Rect{0, 0, 2, 17}},
        {"picture", pict, kImagePicture, 8, frame},
        {"callback", picc, kImagePicc, 0, Rect{1, 2, 13, 4}},
        {"sub-image", sub, kImageSubImage, 0, part},
        {"page", page, PostScriptImage, screenDepth, Rect{0, 0, 792, 612}},
        {"window", window, kImageWindow, screenDepth, Rect{0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IGetType(c.id), c.kind) << c.what;
        EXPECT_EQ(IGetDepth(c.id), c.depth) << c.what;
        Rect r = untouched;
        IGetRect(c.id, &r);
        EXPECT_EQ(r, c.rect) << c.what;
    }
    EXPECT_EQ(gPiccRefcon, 10u);
    IFinish();
    AZDisposeHandle(record);
    IInit(350);
}

TEST_F(Images, SubImagesHoldAtMost127PixelsEachWay) {
    ImageID parent = 0, id = 5;
    ASSERT_EQ(ICreateWindowImage(&parent, nullptr), mgNoErr);
    struct Case {
        Rect r;
        MgErr want;
    };
    const Case cases[] = {
        {{0, 0, 127, 127}, mgNoErr},   {{10, 20, 10, 20}, mgNoErr}, {{0, 0, 127, 128}, mgErrArg},
        {{0, 0, 128, 127}, mgErrArg}, {{0, -300, 1, 300}, mgErrArg}, {{5, 5, 4, 6}, mgErrArg},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ICreateSubImage(parent, &c.r, &id), c.want) << c.r.bottom << " " << c.r.right;
        if (c.want) {
            EXPECT_EQ(id, 0);
            continue;
        }
        Rect r;
        IGetRect(id, &r);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(IEntry(id)->sub.parent, parent);
        IRelease(id);
    }
    EXPECT_EQ(UsedEntries(), 1);
}

TEST_F(Images, PixmapsNeedASizeAndADisplay) {
    ImageID id = 5;
    for (Rect r : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}, Rect{5, 5, 4, 10}, Rect{0, 0, 10, 10}}) {
        EXPECT_EQ(ICreatePixmap(nullptr, &r, 24, &id), mgErrImageMemory);
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(UsedEntries(), 0);
    EXPECT_EQ(IGetFile(nullptr, nullptr, nullptr, nullptr), mgErrImageNotFound);
}

// ---- Loading ----

// The mask's 32 rows as strings of '#' (opaque) and '.'.
std::vector<std::string> MaskRows(ImageID mask) {
    std::vector<std::string> rows;
    const uint8 *m = *DataOf(mask);
    for (int y = 0; y < 32; y++) {
        std::string row;
        for (int x = 0; x < 32; x++) row += (m[y * 4 + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}
std::vector<std::string> Square(int top, int left, int bottom, int right) {
    std::vector<std::string> rows(32, std::string(32, '.'));
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) rows[size_t(y)][size_t(x)] = '#';
    return rows;
}

TEST_F(Images, AFamilyWithoutMaskGetsOneComputedFromItsIcons) {
    // The ring's white inside stays opaque; the white around it does not.
    ImageID ring = 0;
    ASSERT_EQ(IGet(file_, kImageFamily, 128, &ring, 0), mgNoErr);
    const ImageEntry e = *IEntry(ring);
    EXPECT_NE(e.word[0], 0u);
    EXPECT_EQ(e.word[1], 0u);
    EXPECT_EQ(e.word[2], 0u);
    ASSERT_NE(e.word[3], 0u);
    const ImageID mask = ImageID(e.word[3]);
    EXPECT_EQ(IGetType(mask), kImageICNMask);
    EXPECT_EQ(IEntry(mask)->flags, kImageOwnsData);
    EXPECT_EQ(MaskRows(mask), Square(8, 8, 23, 23));

    // A coloured pixel of the icl4 outside the ring is opaque too.
    ImageID coloured = 0;
    ASSERT_EQ(IGet(file_, 5 + 256, 129, &coloured, 0), mgNoErr);  // only the low 8 bits of the kind count
    ASSERT_EQ(IGetType(coloured), kImageFamily);
    std::vector<std::string> want = Square(8, 8, 23, 23);
    want[3][2] = '#';
    EXPECT_EQ(MaskRows(ImageID(IEntry(coloured)->word[3])), want);

    // A family with an 'ICN#' takes its mask half.
    ImageID whole = 0;
    ASSERT_EQ(IGetNamed(file_, kImageFamily, reinterpret_cast<ConstPStr>("\x05Whole"), &whole, 0), mgNoErr);
    EXPECT_EQ(MaskRows(ImageID(IEntry(whole)->word[3])), Square(2, 4, 29, 27));
}

TEST_F(Images, FamiliesAndIconsThatCannotLoad) {
    ImageID id = 9;
    // No icon at all, and an 'ICN#' alone: no family and no entry.
    EXPECT_EQ(IGet(file_, kImageFamily, 131, &id, 0), mgErrImageNotFound);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(IGet(file_, kImageFamily, 132, &id, 0), mgErrImageNotFound);
    // An 'ICON' alone loads as a family member, not as kind 1, which needs
    // its 'ICN#'.
    EXPECT_EQ(IGet(file_, kImageICON, 128, &id, 0), mgErrRsrcNotFound);
    EXPECT_EQ(id, 0);
    // Kinds without a resource type.
    for (int32 kind : {0, 7, 13, 14, 15, 17, 255}) {
        EXPECT_EQ(IGet(file_, kind, 130, &id, 0), mgErrImageNotFound) << kind;
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(UsedEntries(), 0);
    EXPECT_TRUE(AssertsIn("image2", [&] { EXPECT_EQ(IGet(file_, kImagePicc, 500, &id, 0), mgErrArg); }));
    EXPECT_EQ(IGetNamed(file_, kImageFamily, nullptr, &id, 0), mgErrArg);
}

TEST_F(Images, KindsWithoutConversionGiveTheirResourceBack) {
    for (int32 kind : {kImagePICT, kImageWDIB, kImageWEMF}) {
        const uint32 type = kind == kImagePICT ? kImageRsrcPICT : kind == kImageWDIB ? kImageRsrcWDIB : kImageRsrcWEMF;
        UHandle h = Resource(type, 500);
        WatchDispose(h);
        for (int32 detach : {0, 1}) {
            ImageID id = 9;
            EXPECT_EQ(IGet(file_, kind, 500, &id, detach), mgErrImageNotFound) << kind;
            EXPECT_EQ(id, 0);
        }
        EXPECT_EQ(gDisposed[h], 1) << kind;
        ImageID id = 9;
        EXPECT_EQ(IGet(file_, kind, 501, &id, 0), mgErrRsrcNotFound);
    }
    EXPECT_EQ(UsedEntries(), 0);
}

// Each image type one byte short of its least size is refused with 1 and its
// resource given back; at its least size it loads, in both modes.
TEST_F(Images, EachImageTypeIsCheckedAgainstItsSize) {
    struct Case {
        int32 kind;
        uint32 type;  // the resource read
        int32 shortId, leastId;
    };
    const Case cases[] = {
        {kImageICON, kRsrcKindICON, 200, 201},      {kImageICNMask, kRsrcKindICNList, 200, 201},
        {kImageIcl4, kRsrcKindIcl4, 200, 201},      {kImageIcl8, kRsrcKindIcl8, 200, 201},
        {kImagePixmap, kImageRsrcBMAP, 200, 201},   {kImageCursor, kImageRsrcCURS, 200, 201},
        {kImagePicture, kImageRsrcDSIM, 315, 316},
    };
    for (const Case &c : cases) {
        for (int32 detach : {0, 1}) {
            UHandle shortOne = Resource(c.type, c.shortId);
            WatchDispose(shortOne);
            ImageID id = 9;
            EXPECT_EQ(IGet(file_, c.kind, c.shortId, &id, detach), mgErrArg) << c.kind;
            EXPECT_EQ(id, 0);
            EXPECT_EQ(gDisposed[shortOne], 1) << c.kind << " was not given back";
            EXPECT_EQ(UsedEntries(), 0) << c.kind;

            ASSERT_EQ(IGet(file_, c.kind, c.leastId, &id, detach), mgNoErr) << c.kind;
            EXPECT_EQ(IGetType(id), c.kind);
            EXPECT_EQ(IRelease(id), mgNoErr);
            EXPECT_EQ(UsedEntries(), 0) << c.kind;
        }
    }
}

TEST_F(Images, ModesSetWhoOwnsTheData) {
    // Kept: the resource manager's handle, given back on release.
    UHandle kept = Resource(kRsrcKindIcl4, 130);
    ImageID a = 0;
    ASSERT_EQ(IGet(file_, kImageIcl4, 130, &a, 0), mgNoErr);
    EXPECT_EQ(IEntry(a)->flags, kImageRsrcKept);
    EXPECT_EQ(DataOf(a), kept);
    // A second image of the kept resource takes its own copy, so that
    // releasing one leaves the other's data alone.
    ImageID b = 0;
    ASSERT_EQ(IGet(file_, kImageIcl4, 130, &b, 0), mgNoErr);
    EXPECT_EQ(IEntry(b)->flags, kImageOwnsData);
    EXPECT_NE(DataOf(b), kept);
    EXPECT_EQ(BytesOf(DataOf(b)), BytesOf(kept));
    WatchDispose(kept);
    IRelease(a);
    EXPECT_EQ(gDisposed[kept], 1);
    EXPECT_EQ((*DataOf(b))[511], 255);
    IRelease(b);

    // Detached: the image's own, no longer the file's.
    ImageID c = 0;
    ASSERT_EQ(IGet(file_, kImageIcl8, 130, &c, 1), mgNoErr);
    EXPECT_EQ(IEntry(c)->flags, kImageOwnsData);
    UHandle detached = DataOf(c);
    int32 rsrcId = 0;
    EXPECT_EQ(RGetInfo(detached, &rsrcId, nullptr, nullptr), mgErrRsrcNotFound);
    EXPECT_NE(Resource(kRsrcKindIcl8, 130), detached);
    WatchDispose(detached);
    IRelease(c);
    EXPECT_EQ(gDisposed[detached], 1);

    // Icons and masks are copies, and their resources are given back at once.
    UHandle icn = Resource(kRsrcKindICNList, 130);
    WatchDispose(icn);
    ImageID d = 0;
    ASSERT_EQ(IGet(file_, kImageICNMask, 130, &d, 0), mgNoErr);
    EXPECT_EQ(gDisposed[icn], 1);
    EXPECT_EQ(IEntry(d)->flags, kImageOwnsData);
    EXPECT_EQ(AZGetHandleSize(DataOf(d)), 128);
}

TEST_F(Images, ReleasingAFamilyReleasesEachMemberOnce) {
    std::vector<UHandle> data;
    for (int i = 0; i < 2; i++) {
        ImageID family = 0;
        ASSERT_EQ(IGet(file_, kImageFamily, 130, &family, 1), mgNoErr);
        for (int w = 0; w < 4; w++) {
            ImageID member = ImageID(IEntry(family)->word[w]);
            ASSERT_NE(member, 0);
            data.push_back(DataOf(member));
            WatchDispose(data.back());
        }
        if (i == 0) {
            EXPECT_EQ(IRelease(family), mgNoErr);
            EXPECT_EQ(UsedEntries(), 0);
        }
    }
    // The second family and its members are released by the shut-down, each
    // once, whatever their order in the table.
    EXPECT_EQ(AssertionsOf([] { IFinish(); }), "");
    for (UHandle h : data) EXPECT_EQ(gDisposed[h], 1);
    IInit(350);
}

// ---- 'DSIM' ----

TEST_F(Images, DSIMLayoutsBySize) {
    struct Case {
        int32 id;
        MgErr want;
        std::vector<uint8> stream;
        int32 defs;
    };
    const uint8 z = 0;
    std::vector<Case> cases;
    for (int32 n = 0; n < 16; n++) cases.push_back({300 + n, mgErrArg, {}, 0});
    cases.push_back({316, mgNoErr, {}, 2});                 // the header alone
    cases.push_back({317, mgNoErr, {z}, 2});                // under 18 bytes: the 16-byte header
    cases.push_back({318, mgNoErr, {}, 0});                 // the 18-byte header
    cases.push_back({319, mgNoErr, {0xC0}, 0});
    cases.push_back({418, mgNoErr, {z, 5}, 2});             // int32 at 14 not 0: the 16-byte header
    cases.push_back({419, mgNoErr, {z, 5, 0xC0}, 2});
    for (const Case &c : cases) {
        for (int32 detach : {0, 1}) {
            ImageID id = 9;
            ASSERT_EQ(IGet(file_, kImagePicture, c.id, &id, detach), c.want) << c.id;
            if (c.want) {
                EXPECT_EQ(id, 0);
                continue;
            }
            EXPECT_EQ(IEntry(id)->flags, kImageOwnsData);
            std::vector<uint8> want = {0, 0, 0, uint8(c.stream.size())};
            want.insert(want.end(), c.stream.begin(), c.stream.end());
            EXPECT_EQ(BytesOf(DataOf(id)), want) << c.id;
            Rect r;
            IGetRect(id, &r);
            EXPECT_EQ(r, (Rect{1, 2, 30, 40}));
            EXPECT_EQ(IGetDepth(id), 8);
            EXPECT_EQ(PictInfoOf(id).defs, uintptr_t(c.defs)) << c.id;
            IRelease(id);
        }
    }
    EXPECT_EQ(UsedEntries(), 0);
}

TEST_F(Images, IGetQBPictBitsGivesRowsRowBytesAndPixels) {
    struct Case {
        int32 id;
        std::vector<uint8> want;  // empty: the handle is left alone
    };
    auto words = [](int32 rows, int32 rowBytes, std::vector<uint8> pixels) {
        std::vector<uint8> v(8);
        memcpy(v.data(), &rows, 4);
        memcpy(v.data() + 4, &rowBytes, 4);
        v.insert(v.end(), pixels.begin(), pixels.end());
        return v;
    };
    const Case cases[] = {
        {500, words(3, 2, {0xA1, 0xC0, 0xB2, 0x40, 0xC3, 0x80})},  // the first bitmap, no colour table
        {501, words(2, 4, {0, 1, 2, 0, 2, 1, 0, 0})},               // pixels after the colour table
        {502, {}},                                                 // pixels past the record
        {503, {}},                                                 // no bitmap
    };
    const std::vector<uint8> before = {1, 2, 3};
    for (const Case &c : cases) {
        ImageID id = 0;
        ASSERT_EQ(IGet(file_, kImagePicture, c.id, &id, 0), mgNoErr);
        UHandle out = DSNewHandle(3);
        memcpy(*out, before.data(), 3);
        IGetQBPictBits(id, out);
        EXPECT_EQ(BytesOf(out), c.want.empty() ? before : c.want) << c.id;
        DSDisposeHandle(out);
    }
    // Other kinds leave it alone too.
    ImageID window = 0;
    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    UHandle out = DSNewHandle(3);
    memcpy(*out, before.data(), 3);
    IGetQBPictBits(window, out);
    EXPECT_EQ(BytesOf(out), before);
    DSDisposeHandle(out);
}

// ---- Pictures ----

TEST_F(Images, ICreatePictCountsDefinitionsUpToAnOverrun) {
    struct Case {
        const char *what;
        std::vector<std::vector<uint8>> records;
        int32 defs;
        bool logged;
    };
    const std::vector<uint8> pen = Record(kPictOpPenDef, std::vector<uint8>(28));
    const std::vector<uint8> font = Record(kPictOpFontDef, {2, 0});
    const std::vector<uint8> rect = Record(10, std::vector<uint8>(8));
    std::vector<uint8> overrun = Record(kPictOpFontDef, {2, 0});
    overrun[5] = 3;  // claims 3 bytes, and only 2 are left
    std::vector<uint8> negative = Record(kPictOpPenDef, {});
    negative[2] = 0xFF;
    const Case cases[] = {
        {"empty", {}, 0, false},
        {"whole", {pen, rect, font, pen}, 3, false},
        {"overrun", {pen, font, pen, overrun}, 3, true},
        {"negative length", {pen, negative, pen}, 1, true},
        {"torn header", {pen, {0, 30, 0}}, 1, true},
    };
    for (const Case &c : cases) {
        for (bool az : {true, false}) {
            UHandle data = PictData(c.records, az);
            const int32 size = az ? AZGetHandleSize(data) : DSGetHandleSize(data);
            ImageID id = 0;
            const Rect frame = {0, 0, 10, 10};
            const std::string log = DebugLinesOf([&] {
                ASSERT_EQ(ICreatePict(nullptr, &frame, 24, data, az ? kImagePictAZData : 0, &id), mgNoErr);
            });
            EXPECT_EQ(log.find("ICreatePict: pictDataSize<0...") != std::string::npos, c.logged) << c.what << log;
            EXPECT_EQ(PictInfoOf(id).defs, uintptr_t(c.defs)) << c.what;
            const std::vector<uint8> bytes = BytesOf(data);
            EXPECT_EQ(std::vector<uint8>(bytes.begin(), bytes.begin() + 4), Word(uint32(size - 4))) << c.what;
            EXPECT_EQ(IEntry(id)->flags, kImageOwnsData);
            // The data is the picture's, freed in its own zone.
            WatchDispose(data);
            IRelease(id);
            EXPECT_EQ(gDisposed[data], 1);
        }
    }
    // Data too short to hold its count.
    UHandle tiny = AZNewHandle(3);
    ImageID id = 9;
    EXPECT_EQ(ICreatePict(nullptr, nullptr, 24, tiny, kImagePictAZData, &id), mgErrArg);
    EXPECT_EQ(id, 0);
    AZDisposeHandle(tiny);
    EXPECT_EQ(UsedEntries(), 0);
}

TEST_F(Images, APictureReleasesOnlyTheNestedObjectsRegisteredAsItsOwn) {
    static std::vector<uintptr_t> texts;
    texts.clear();
    ImageHooks hooks{};
    hooks.disposeText = [](UHandle t) { texts.push_back(reinterpret_cast<uintptr_t>(t)); };
    const ImageHooks savedHooks = ISetImageHooks(hooks);
    // Text records are named by ids of the picture object registry.
    const uint32 text = IPictNewObjectId(kPictObjectText, reinterpret_cast<void *>(0x1234));
    const uint32 otherText = IPictNewObjectId(kPictObjectText, reinterpret_cast<void *>(0x5678));
    ASSERT_NE(text, 0u);
    ASSERT_NE(otherText, 0u);

    // Nested pictures: two copies owned by the picture, one without the
    // owned-copy flag, and one not registered.
    ImageID owned = 0, ownedToo = 0, unflagged = 0, stranger = 0;
    for (ImageID *n : {&owned, &ownedToo, &unflagged, &stranger})
        ASSERT_EQ(ICreatePict(nullptr, nullptr, 24, nullptr, 0, n), mgNoErr);
    IEntry(owned)->flags |= kImagePictOwnedCopy;
    IEntry(ownedToo)->flags |= kImagePictOwnedCopy;
    IEntry(stranger)->flags |= kImagePictOwnedCopy;
    auto image = [](ImageID id) {
        std::vector<uint8> p = Word(uint32(id));
        p.resize(36);
        return Record(kPictOpImage, p);
    };
    // Opcode 20 names owned twice: it is released once.
    UHandle data = PictData({Record(kPictOpTextObject, Word(text)), image(owned), image(unflagged),
                             image(stranger), image(owned), Record(kPictOpTextObject, Word(otherText)),
                             image(ownedToo)});
    // The last record runs past the data: the walk ends before it.
    AZSetHandleSize(data, AZGetHandleSize(data) - 1);
    ImageID pict = 0;
    ASSERT_EQ(ICreatePict(nullptr, nullptr, 24, data, kImagePictAZData, &pict), mgNoErr);
    ImageID copy = 0;
    ASSERT_EQ(IImageToImage(pict, &copy), mgNoErr);
    for (uint32 word : {text, uint32(owned), uint32(unflagged), uint32(ownedToo), uint32(0x9999)})
        ASSERT_EQ(IPictOwnNested(pict, word), mgNoErr);

    // The copy owns none of them.
    IRelease(copy);
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(IIsImage(owned));

    IRelease(pict);
    EXPECT_EQ(texts, std::vector<uintptr_t>{0x1234});
    // The released text record's id names nothing any more; the one the
    // picture did not own keeps its own.
    EXPECT_EQ(IPictObjectOf(text, kPictObjectText), nullptr);
    EXPECT_EQ(IPictObjectOf(otherText, kPictObjectText), reinterpret_cast<void *>(0x5678));
    IPictForgetObjectId(otherText);
    IRestoreImageHooks(savedHooks);
    EXPECT_FALSE(IIsImage(owned));
    EXPECT_TRUE(IIsImage(unflagged));
    EXPECT_TRUE(IIsImage(stranger));
    EXPECT_TRUE(IIsImage(ownedToo));  // its record lies past the data
    EXPECT_EQ(UsedEntries(), 3);

    // Only pictures own nested objects.
    ImageID window = 0;
    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    EXPECT_EQ(IPictOwnNested(window, 1), mgErrArg);
}

TEST_F(Images, APictureReadFromAFileOwnsNoNestedImage) {
    // Data made elsewhere (as a picture read from a file) may name any image
    // and any text record: nothing of it is the picture's.
    ImageID victim = 0;
    ASSERT_EQ(ICreatePict(nullptr, nullptr, 24, nullptr, 0, &victim), mgNoErr);
    IEntry(victim)->flags |= kImagePictOwnedCopy;
    std::vector<uint8> p = Word(uint32(victim));
    p.resize(36);
    UHandle data = PictData({Record(kPictOpImage, p), Record(kPictOpTextObject, Word(0x77))});
    ImageID pict = 0;
    ASSERT_EQ(ICreatePict(nullptr, nullptr, 24, data, kImagePictAZData, &pict), mgNoErr);
    IRelease(pict);
    EXPECT_TRUE(IIsImage(victim));
}

TEST_F(Images, APictureOnTheCallersDataLeavesItToTheCaller) {
    UHandle data = PictData({Record(10, std::vector<uint8>(8))}, false);
    WatchDispose(data);
    ImageID pict = 0;
    ASSERT_EQ(ICreatePict(nullptr, nullptr, 24, data, kImagePictCallerData, &pict), mgNoErr);
    EXPECT_EQ(IEntry(pict)->flags, kImagePictCallerData | kImageOwnsData);
    IRelease(pict);
    EXPECT_EQ(gDisposed[data], 0);
    DSDisposeHandle(data);
}

int32 RefconPicc(int32 message, uintptr_t *storage, PiccParams *p) {
    if (message == kPiccDefaultBounds) *p->rect = Rect{0, 0, int16(storage[0]), int16(storage[1])};
    return 0;
}

TEST_F(Images, IImageToImageCopiesPicturesAndCallbacks) {
    UHandle data = PictData({Record(kPictOpPenDef, std::vector<uint8>(28)), Record(10, std::vector<uint8>(8))},
                            false);
    const Rect frame = {1, 2, 3, 4};
    ImageID pict = 0, copy = 0;
    ASSERT_EQ(ICreatePict(nullptr, &frame, 8, data, kImagePictRawPens, &pict), mgNoErr);
    ASSERT_EQ(IImageToImage(pict, &copy), mgNoErr);
    EXPECT_EQ(IGetType(copy), kImagePicture);
    EXPECT_EQ(IEntry(copy)->flags, kImageOwnsData | kImagePictRawPens);
    EXPECT_NE(DataOf(copy), data);
    EXPECT_FALSE(IsAZHandle(DataOf(copy)));  // a copy in the source's zone
    EXPECT_EQ(BytesOf(DataOf(copy)), BytesOf(data));
    EXPECT_EQ(PictInfoOf(copy).defs, 1u);
    EXPECT_EQ(PictInfoOf(copy).frame, frame);
    IRelease(pict);
    EXPECT_EQ(IGetDepth(copy), 8);
    IRelease(copy);

    // A callback copy calls the same procedure with the same refcon, in
    // storage of its own.
    ImageID picc = 0, piccCopy = 0;
    ASSERT_EQ(ICreatePicc(RefconPicc, 21, &picc), mgNoErr);
    IEntry(picc)->word[2] = 34;
    ASSERT_EQ(IImageToImage(picc, &piccCopy), mgNoErr);
    Rect r;
    IGetRect(piccCopy, &r);
    EXPECT_EQ(r, (Rect{0, 0, 21, 34}));
    IEntry(piccCopy)->word[1] = 5;
    IGetRect(picc, &r);
    EXPECT_EQ(r.bottom, 21);

    // Other kinds are not copied.
    ImageID window = 0, out = 9;
    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    const int used = UsedEntries();
    EXPECT_TRUE(AssertsIn("image2", [&] { EXPECT_EQ(IImageToImage(window, &out), mgErrArg); }));
    EXPECT_EQ(out, 0);
    EXPECT_EQ(UsedEntries(), used);
}

// Messages reach a callback's procedure with its own words; the procedure's
// own answer is not passed on, and anything but a callback is refused.
int32 HasDataPicc(int32 message, uintptr_t *storage, PiccParams *p) {
    if (message == kPiccHasData) p->result = int32(storage[0]) + int32(p->version);
    return 7;
}

TEST_F(Images, ICallPiccCallbackReachesOnlyCallbacks) {
    ImageID picc = 0, window = 0;
    ASSERT_EQ(ICreatePicc(HasDataPicc, 40, &picc), mgNoErr);
    PiccParams params{};
    params.version = 2;
    EXPECT_EQ(ICallPiccCallback(picc | 0x30000, kPiccHasData, &params), mgNoErr);
    EXPECT_EQ(params.result, 42);

    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    params.result = 0;
    EXPECT_EQ(ICallPiccCallback(window, kPiccHasData, &params), mgErrNotSupported);
    EXPECT_EQ(ICallPiccCallback(0, kPiccHasData, &params), mgErrNotSupported);
    EXPECT_EQ(params.result, 0);
    IRelease(window);
    IRelease(picc);
}

// ---- Storing ----

class ImagesStored : public Images {
protected:
    void SetUp() override {
        Images::SetUp();
        char tmpl[] = "/tmp/qbimageXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        PathGuard p{dir_ + "/out.rsrc"};
        ASSERT_EQ(RCreateFile(p.p, 1, FourCC("QRBT"), FourCC("TEST"), 0600), mgNoErr);
        ASSERT_EQ(ROpenFile(p.p, kRsrcOpenReadWrite, &out_, nullptr, nullptr), mgNoErr);
    }
    void TearDown() override {
        IFinish();
        IInit(350);
        if (out_) {
            EXPECT_EQ(RCloseFile(out_), mgNoErr);
        }
        unlink((dir_ + "/out.rsrc").c_str());
        rmdir(dir_.c_str());
        Images::TearDown();
    }
    std::string dir_;
    RsrcFileRefnum out_ = kNoRsrcFile;
};

TEST_F(ImagesStored, AFamilyIsStoredWithoutItsMask) {
    ImageID family = 0;
    ASSERT_EQ(IGet(file_, kImageFamily, 130, &family, 0), mgNoErr);
    const uint8 name[] = {4, 'f', 'a', 'm', 'e'};
    ASSERT_EQ(IAdd(family, out_, name, 77), mgNoErr);
    for (uint32 type : {kRsrcKindICON, kRsrcKindIcl4, kRsrcKindIcl8}) {
        UHandle stored = nullptr, source = nullptr;
        ASSERT_EQ(RGet(out_, type, 77, &stored), mgNoErr);
        ASSERT_EQ(RGet(file_, type, 130, &source), mgNoErr);
        EXPECT_EQ(BytesOf(stored), BytesOf(source));
    }
    UHandle mask = nullptr;
    EXPECT_EQ(RGet(out_, kRsrcKindICNList, 77, &mask), mgErrRsrcNotFound);
    // The id is taken now: the error is the resource manager's.
    EXPECT_EQ(IAdd(family, out_, name, 77), mgErrRsrcAdd);
    // What was stored loads again, with a mask computed from the icons.
    ImageID again = 0;
    ASSERT_EQ(IGet(out_, kImageFamily, 77, &again, 0), mgNoErr);
    EXPECT_NE(IEntry(again)->word[3], 0u);
    // Kinds without resource form store nothing.
    ImageID window = 0;
    ASSERT_EQ(ICreateWindowImage(&window, nullptr), mgNoErr);
    EXPECT_EQ(IAdd(window, out_, nullptr, 78), mgNoErr);
}

TEST_F(ImagesStored, AMaskIsStoredAsAWholeICNThatLoadsAgain) {
    ImageID mask = 0;
    ASSERT_EQ(IGet(file_, kImageICNMask, 130, &mask, 0), mgNoErr);
    ASSERT_EQ(IAdd(mask, out_, nullptr, 5), mgNoErr);
    ImageID again = 0;
    ASSERT_EQ(IGet(out_, kImageICNMask, 5, &again, 1), mgNoErr);
    EXPECT_EQ(BytesOf(DataOf(again)), BytesOf(DataOf(mask)));
}

}  // namespace
