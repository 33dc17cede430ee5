// The built-in panel images made at start-up: the tables from the program's
// own resources (each glyph its rectangle of the sheet, every inked pixel of
// the sheet inside a glyph, the built-in graphics, the icons, the arrows and
// the check mark, the numbers that reach them) and their release; glyph sheets and rectangle
// lists that are damaged, and a missing icon family, on resource files
// built for the test.
#include <cstring>
#include <string>
#include <vector>

#include "controls/fpimages.h"
#include "controls/listbox.h"
#include "controls/picc.h"
#include "exec/exechooks.h"
#include "graphics/image.h"
#include "objects/objsupport.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "windows/wglyphs.h"
#include "tests/platform/memrsrcfile.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/recttest.h"

// Exercises the start-up image tables through one fixture that owns an image table and a hook
// answering the application resource file. A test first points gAppFile at a file, then calls
// InitFPImages, reads the global tables through TableIds and IndexFPImagesTable, and releases them
// with UnInitFPImages. One test compares the tables with the raw resource bytes of the program's
// own file; the others write small resource files with Sheet and spoil one thing in them.
// UsedImages is taken before each InitFPImages that is expected to be undone, so that a leaked
// image shows as a changed count.
QB_PLATFORM_TESTS(files);

namespace {

using rsrcimage::Bytes;
using rsrcimage::MemRsrcFile;
using rsrcimage::Put16;
using rsrcimage::RsrcList;

// The hook set in SetUp reads this at the time it is called, so a test can choose its file after
// SetUp has run. Tests set it back to kNoRsrcFile before their file goes away, or the hook would
// go on answering a file that is closed.
RsrcFileRefnum gAppFile = kNoRsrcFile;

// The image table of each test, and the application resource file the
// engine hook answers.
class FPImages : public ::testing::Test {
protected:
    void SetUp() override {
        // The image table has to exist before a test counts images or makes any.
        IInit(600);
        EngineHooks hooks{};
        hooks.appResFile = [] { return uint32(gAppFile); };
        fSaved = EngineSetHooks(hooks);
    }
    void TearDown() override {
        // Runs while the image table still stands, since the release gives images back to it. It
        // also covers a test that stopped at a failed ASSERT; after a test that released the
        // images itself it runs a second time and finds nothing to do.
        UnInitFPImages();
        EngineRestoreHooks(fSaved);
        IFinish();
    }
    EngineHooks fSaved{};
};

// Walks the ids from 1, because 0 stands for no image. The number is only of use when compared
// with another one taken earlier in the same test.
int32 UsedImages() {
    int32 n = 0;
    for (ImageID id = 1; id <= gNImages; id++) n += IIsImage(id);
    return n;
}

// Copies the ids out, so the answer can still be compared after the table's handle is gone. The
// block has no count of its own: its length follows from the handle's size, so 40 bytes are 10
// ids. A null handle gives an empty list.
std::vector<int32> TableIds(UHandle table) {
    if (!table) return {};
    const int32 *ids = reinterpret_cast<const int32 *>(*table);
    return std::vector<int32>(ids, ids + AZGetHandleSize(table) / 4);
}

// What InitFPImages leaves when it fails or after UnInitFPImages.
void ExpectNothingMade(int32 imagesBefore) {
    EXPECT_EQ(gFPGlyphTable, nullptr);
    EXPECT_EQ(gFPPICCTable, nullptr);
    EXPECT_EQ(gFPIconTable, nullptr);
    for (ImageID arrow : gScrollArrows) EXPECT_EQ(arrow, 0);
    EXPECT_EQ(gMenuCheckMark, 0);
    EXPECT_EQ(UsedImages(), imagesBefore);
}

TEST_F(FPImages, TablesFromTheProgramsResources) {
    PathGuard path{std::string(QB_APP_RESOURCE_FILE)};
    ASSERT_EQ(ROpenFile(path, kRsrcOpenReadOnly, &gAppFile, nullptr, nullptr), mgNoErr);
    const int32 before = UsedImages();
    ASSERT_EQ(InitFPImages(), mgNoErr);

    // The sheet and its rectangles as stored.
    UHandle bmap = nullptr, nrct = nullptr;
    ASSERT_EQ(RGet(gAppFile, FourCC("BMAP"), kFPGlyphSheetID, &bmap), mgNoErr);
    ASSERT_EQ(RGet(gAppFile, FourCC("nrct"), kFPGlyphSheetID, &nrct), mgNoErr);
    // Joins two big-endian bytes and narrows them to a signed 16-bit number, so the bytes FF FD
    // read as -3 and not 65533.
    auto be16At = [](UHandle h, int32 at) { return int16(uint16((*h)[at] << 8 | (*h)[at + 1])); };
    // Rows hold one bit a pixel and are padded to whole 16-bit words. A width of 40 gives 55 / 16
    // = 3 words, so 6 bytes a row.
    const int32 height = be16At(bmap, 0), width = be16At(bmap, 2), rowBytes = (width + 15) / 16 * 2;
    ASSERT_EQ(be16At(nrct, 0), kFPGlyphCount);
    std::vector<Rect> rects;
    for (int32 i = 0; i < kFPGlyphCount; i++) {
        // Two bytes of count, then eight bytes a rectangle in the order top, left, bottom, right:
        // rectangle 93 starts at byte 746.
        const int32 at = 2 + 8 * i;
        rects.push_back(Rect{be16At(nrct, at), be16At(nrct, at + 2), be16At(nrct, at + 4), be16At(nrct, at + 6)});
    }

    const std::vector<int32> glyphs = TableIds(gFPGlyphTable);
    // An ASSERT, as the loop below indexes the copy by glyph number and would run past a shorter
    // one.
    ASSERT_EQ(glyphs.size(), size_t(kFPGlyphCount));
    for (int32 i = 0; i < kFPGlyphCount; i++) {
        SCOPED_TRACE(kFPGlyphFirst + i);
        EXPECT_EQ(IGetType(glyphs[i]), kImageSubImage);
        Rect r{};
        IGetRect(glyphs[i], &r);
        EXPECT_EQ(r, rects[i]);
        EXPECT_FALSE(DEmptyRect(&r)) << "every glyph shows something";
        // The public number and the position in the table must lead to the same image.
        EXPECT_EQ(IndexFPImagesTable(kFPGlyphFirst + i), glyphs[i]);
    }
    // Every inked pixel of the sheet belongs to a glyph, so no glyph is cut.
    for (int32 v = 0; v < height; v++)
        for (int32 h = 0; h < width; h++) {
            // Skips the four bytes of height and width, then tests the pixel's bit, the leftmost
            // pixel being the high bit. Column 10 is in byte 1 of its row under the mask 0x20.
            if (!((*bmap)[4 + v * rowBytes + h / 8] & (0x80 >> (h % 8)))) continue;
            bool inGlyph = false;
            // Bottom and right are outside the rectangle, so glyphs that touch do not share
            // pixels.
            for (const Rect &r : rects) inGlyph = inGlyph || (v >= r.top && v < r.bottom && h >= r.left && h < r.right);
            EXPECT_TRUE(inGlyph) << "pixel (" << h << ", " << v << ")";
        }

    // One picture-callback image per built-in graphic, holding its
    // procedure and style word, the instance points zero.
    const std::vector<int32> piccs = TableIds(gFPPICCTable);
    ASSERT_EQ(piccs.size(), size_t(kPiccBuiltInCount));
    for (int32 i = 0; i < kPiccBuiltInCount; i++) {
        SCOPED_TRACE(kFPPiccFirst + i);
        // Checked before the entry is opened, because the words read below have this meaning only
        // for a picture-callback image.
        ASSERT_EQ(IGetType(piccs[size_t(i)]), kImagePicc);
        const ImageEntry &e = *IEntry(piccs[size_t(i)]);
        EXPECT_EQ(e.word[0], reinterpret_cast<uintptr_t>(gFPGraphicPiccs[i].proc));
        // The record lies inside the entry from word 1 on, so it is read in place. The cast only
        // drops the const that PiccRecOf does not take.
        const PiccRec &rec = *PiccRecOf(const_cast<uintptr_t *>(&e.word[1]));
        EXPECT_EQ(rec.style, gFPGraphicPiccs[i].style);
        // The four values joined by OR are zero only when each one is.
        EXPECT_EQ(rec.startV | rec.startH | rec.endV | rec.endH, 0);
        EXPECT_EQ(IndexFPImagesTable(kFPPiccFirst + i), piccs[size_t(i)]);
    }

    const std::vector<int32> icons = TableIds(gFPIconTable);
    ASSERT_EQ(icons.size(), size_t(kFPIconCount));
    for (int32 i = 0; i < kFPIconCount; i++) {
        SCOPED_TRACE(kFPIconFirst + i);
        ASSERT_EQ(IGetType(icons[i]), kImageFamily);
        const ImageEntry &e = *IEntry(icons[i]);
        EXPECT_NE(e.word[0], 0u) << "a black-and-white icon";
        EXPECT_NE(e.word[2], 0u) << "a colour icon";
        EXPECT_NE(e.word[3], 0u) << "a mask";
        EXPECT_EQ(IndexFPImagesTable(kFPIconFirst + i), icons[i]);
    }

    // The listbox's custom symbols: the families 10000..10022, each with
    // a mask that leaves out the white around its pictogram.
    ASSERT_EQ(ListboxCustomSymbolCount(), 23);
    for (int32 i = 0; i < 23; i++) {
        SCOPED_TRACE(kListboxFirstIconID + i);
        ImageID id = 0;
        ASSERT_EQ(IGet(gAppFile, kImageFamily, kListboxFirstIconID + i, &id, 1), mgNoErr);
        EXPECT_NE(IEntry(id)->word[2], 0u) << "a colour icon";
        EXPECT_NE(IEntry(id)->word[3], 0u) << "a mask";
        // Gives back what IGet made in this round; otherwise the count compared at the end of the
        // test would be 23 too high.
        IRelease(id);
    }

    // The arrows and the check mark are the very ids of the glyph table, not further images. The
    // numbers do not follow the order of the four names: 2049 and 2050 are up and down, 2051 and
    // 2052 left and right.
    EXPECT_EQ(gScrollArrows[kScrollArrowLeft], IndexFPImagesTable(2051));
    EXPECT_EQ(gScrollArrows[kScrollArrowRight], IndexFPImagesTable(2052));
    EXPECT_EQ(gScrollArrows[kScrollArrowUp], IndexFPImagesTable(2049));
    EXPECT_EQ(gScrollArrows[kScrollArrowDown], IndexFPImagesTable(2050));
    EXPECT_EQ(gMenuCheckMark, IndexFPImagesTable(2019));
    const Rect check = rects[2019 - kFPGlyphFirst];
    // The check mark's size moved to the origin: a glyph at {10, 20, 22, 30} would give {0, 0, 12,
    // 10}.
    EXPECT_EQ(gMenuCheckRect, (Rect{0, 0, int16(check.bottom - check.top), int16(check.right - check.left)}));

    // A second start-up keeps the images it has.
    EXPECT_EQ(InitFPImages(), mgNoErr);
    // The same ids show that the second call made no new table.
    EXPECT_EQ(TableIds(gFPGlyphTable), glyphs);

    UnInitFPImages();
    ExpectNothingMade(before);
    EXPECT_EQ(ListboxCustomSymbolCount(), 0);
    EXPECT_EQ(IndexFPImagesTable(2019), 0);
    // The test holds these two handles itself and lets them go before the file they came from is
    // closed.
    RRelease(bmap);
    RRelease(nrct);
    EXPECT_EQ(RCloseFile(gAppFile), mgNoErr);
    gAppFile = kNoRsrcFile;
}

// A glyph sheet written for the test: a 'BMAP' of the size, its 'nrct'
// (the count and the rectangles, which are 94 inside the sheet unless a
// case changes them) and 1-bit icon families 140..168.
struct Sheet {
    int32 width = 40, height = 24;
    std::vector<Rect> rects;
    // Kept apart from the size of rects, so that a case can write a count that disagrees with the
    // list that follows it.
    int32 count = kFPGlyphCount;
    int32 bmapBytes = -1;  // -1: the whole sheet
    bool withBMAP = true, withNRCT = true;
    std::vector<int32> families;

    Sheet() {
        // Spreads the rectangles while keeping them inside 40 by 24: the largest bottom is 19 + 4
        // = 23 and the largest right is 29 + 10 = 39.
        for (int32 i = 0; i < kFPGlyphCount; i++)
            rects.push_back(Rect{int16(i % 20), int16(i % 30), int16(i % 20 + 4), int16(i % 30 + 10)});
        for (int32 id = kFPIconFirstID; id < kFPIconFirstID + kFPIconCount; id++) families.push_back(id);
    }

    // Writes the fields as they stand, without checking them, since most callers want a file that
    // does not hold together.
    RsrcList Build() const {
        RsrcList list;
        if (withBMAP) {
            Bytes b;
            Put16(b, height);
            Put16(b, width);
            // The whole sheet first: 4 + 6 * 24 = 148 bytes at the default size. A case that sets
            // bmapBytes to 147 then loses the last byte of the last row.
            b.resize(4 + size_t((width + 15) / 16 * 2 * height), 0x5A);
            if (bmapBytes >= 0) b.resize(size_t(bmapBytes));
            list.push_back({{FourCC("BMAP"), kFPGlyphSheetID}, b});
        }
        if (withNRCT) {
            Bytes b;
            Put16(b, count);
            for (const Rect &r : rects) {
                Put16(b, r.top);
                Put16(b, r.left);
                Put16(b, r.bottom);
                Put16(b, r.right);
            }
            list.push_back({{FourCC("nrct"), kFPGlyphSheetID}, b});
        }
        for (int32 id : families) list.push_back({{FourCC("ICON"), id}, Bytes(kIconDataSize, 0x3C)});
        return list;
    }
};

TEST_F(FPImages, ADamagedGlyphSheetFailsAndLeavesNothing) {
    // Each change spoils a sound sheet in one respect, so the error can be put down to it. Where a
    // case is about the number of rectangles, count and list are changed together; where it is
    // about the length of the list, only one of them is.
    struct Case {
        const char *what;
        void (*change)(Sheet &);
        MgErr err;
        const char *debugLine;  // null: none expected
    } cases[] = {
        {"no rectangle list", [](Sheet &s) { s.withNRCT = false; }, mgErrRsrcNotFound,
         "couldn't get rList resource 129"},
        {"no sheet", [](Sheet &s) { s.withBMAP = false; }, mgErrRsrcNotFound, nullptr},
        {"a sheet shorter than its rows", [](Sheet &s) { s.bmapBytes = 4 + 6 * 24 - 1; }, mgErrArg, nullptr},
        {"93 rectangles", [](Sheet &s) { s.count = 93, s.rects.pop_back(); }, mgErrArg, "glyph rectangles: 93, not 94"},
        {"95 rectangles", [](Sheet &s) { s.count = 95, s.rects.push_back(Rect{0, 0, 1, 1}); }, mgErrArg,
         "glyph rectangles: 95, not 94"},
        {"a list shorter than its count", [](Sheet &s) { s.rects.pop_back(); }, mgErrArg, nullptr},
        {"a count that is negative", [](Sheet &s) { s.count = -94; }, mgErrArg, nullptr},
        {"a rectangle past the right edge", [](Sheet &s) { s.rects[50].right = 41; }, mgErrArg,
         "bad glyph rectangle 50"},
        {"a rectangle past the bottom", [](Sheet &s) { s.rects[93] = Rect{20, 0, 25, 5}; }, mgErrArg,
         "bad glyph rectangle 93"},
        {"a rectangle left of the sheet", [](Sheet &s) { s.rects[0] = Rect{0, -1, 5, 5}; }, mgErrArg, nullptr},
        {"a rectangle above the sheet", [](Sheet &s) { s.rects[7] = Rect{-3, 0, 5, 5}; }, mgErrArg, nullptr},
        {"an inverted rectangle", [](Sheet &s) { s.rects[3] = Rect{10, 10, 5, 20}; }, mgErrArg, nullptr},
        {"a rectangle wider than a sub-image holds",
         [](Sheet &s) {
             // Widened so that the rectangle, 128 across, lies within the sheet. On the default 40
             // it would fail for passing the right edge instead.
             s.width = 200;
             s.rects[60] = Rect{0, 0, 4, 128};
         },
         mgErrArg, "bad glyph rectangle 60"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet;
        c.change(sheet);
        MemRsrcFile file(sheet.Build());
        gAppFile = file;
        const int32 before = UsedImages();
        MgErr err = mgNoErr;
        const std::string lines = DebugLinesOf([&] { err = InitFPImages(); });
        EXPECT_EQ(err, c.err);
        // With a null debugLine the captured lines are not looked at.
        if (c.debugLine) {
            EXPECT_NE(lines.find(c.debugLine), std::string::npos) << lines;
        }
        ExpectNothingMade(before);
        // The file ends with this round of the loop, so the hook must stop naming it.
        gAppFile = kNoRsrcFile;
    }

    // The edges themselves belong to the sheet: rectangles that reach them,
    // and empty ones, are cut as given.
    Sheet edges;
    // The whole sheet, then an empty rectangle at its far corner, then one with no height but a
    // width of 4.
    edges.rects[0] = Rect{0, 0, 24, 40};
    edges.rects[1] = Rect{24, 40, 24, 40};
    edges.rects[2] = Rect{5, 5, 5, 9};
    MemRsrcFile file(edges.Build());
    gAppFile = file;
    ASSERT_EQ(InitFPImages(), mgNoErr);
    // The three changed rectangles and the last one, which is still {13, 3, 17, 13} from the
    // constructor.
    for (int32 i : {0, 1, 2, 93}) {
        Rect r{};
        IGetRect(IndexFPImagesTable(kFPGlyphFirst + i), &r);
        EXPECT_EQ(r, edges.rects[size_t(i)]) << i;
    }
    UnInitFPImages();
    gAppFile = kNoRsrcFile;
}

TEST_F(FPImages, AMissingIconFamilyLeavesItsSlot) {
    Sheet sheet;
    sheet.families.erase(sheet.families.begin() + 10);  // 150
    MemRsrcFile file(sheet.Build());
    gAppFile = file;
    MgErr err = mgNoErr;
    const std::string lines = DebugLinesOf([&] { err = InitFPImages(); });
    // One missing family is reported in the debug lines but does not fail the call.
    ASSERT_EQ(err, mgNoErr);
    EXPECT_NE(lines.find("InitFPImages got an error 16"), std::string::npos) << lines;
    const std::vector<int32> icons = TableIds(gFPIconTable);
    ASSERT_EQ(icons.size(), size_t(kFPIconCount));
    for (int32 i = 0; i < kFPIconCount; i++) {
        if (i == 10) {
            // The slot stays in the table as 0, so the icons after it keep their numbers.
            EXPECT_EQ(icons[size_t(i)], 0);
            EXPECT_EQ(IndexFPImagesTable(kFPIconFirst + i), 0);
        } else {
            EXPECT_EQ(IGetType(icons[size_t(i)]), kImageFamily) << i;
        }
    }
    EXPECT_NE(gFPGlyphTable, nullptr) << "the glyphs do not depend on the icons";
    UnInitFPImages();
    gAppFile = kNoRsrcFile;
}

}  // namespace
