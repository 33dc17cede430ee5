// Tests of stored fonts: font stashes and 'FREC' resources, VI font tables
// ('FTAB' 128) checked against the live standard fonts, and the font map that
// stored font numbers go through; well-formed and malformed, on the fake font
// server.
#include "windows/fontstash.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/rsrcimage.h"
#include "platform/mgconfig.h"
#include "platform/qbhooks.h"
#include "platform/qbstring.h"
#include "tests/platform/platformtest.h"
#include "windows/wstartup.h"

#include "tests/windows/fakefontmanager.h"
#include "tests/windows/fontfake.h"

// Builds stored-font data byte by byte, hands it to the loading calls, and checks the font number
// returned, its reference count and gTextStatus. MakeTable lays out a table, WithTable and
// TestFile put it in a temporary resource file, and the StoredFonts fixture supplies a running
// font manager with its three standard fonts. Describe turns a live font into a table entry, so a
// test can start from a table that matches and then alter one detail. Loads hand out references
// that the tests give back with TDisposeFont, which keeps the counts checked later exact.
QB_PLATFORM_TESTS(complete);

namespace {

using rsrcimage::Bytes;
using rsrcimage::Put16;
using rsrcimage::Put32;

// Reads the length from byte 0 and takes that many bytes after it, so no terminating zero is
// needed and an empty Pascal string gives an empty result.
std::string Str(ConstPStr p) { return std::string(reinterpret_cast<const char *>(p + 1), p[0]); }

// Converts text to a Pascal string for one call. The buffer belongs to the object, so a pointer
// taken from a temporary P is valid only until the end of the full expression that made it.
struct P {
    uint8 s[256];
    explicit P(const std::string &text) { CToPStr(text.c_str(), s); }
    operator ConstPStr() const { return s; }
};

// One entry of a font table to write; metrics are written when the table
// has them.
struct TableEntry {
    std::string name;
    int32 size = 10, style = 0, weight = 0;
    int32 height = 0, narrow = 0, wide = 0;
    // Writes offset 0 and adds no name bytes, but the entry still takes its place in the table, so
    // the entries after it keep their indexes.
    bool empty = false;   // name offset 0
};

// An 'FTAB' body: header, entries, then the names.
Bytes MakeTable(int32 flags, int32 leading, const std::vector<TableEntry> &entries) {
    // The same flag decides both the entry size and whether the two sample widths are written. If
    // these disagreed, each name offset would point to the wrong byte.
    bool metrics = flags & kFontTableMetrics;
    int32 entrySize = metrics ? 16 : 12;
    Bytes b;
    Put32(b, flags);
    Put16(b, leading);
    Put16(b, int32(entries.size()));
    // Name offsets count from the start of the table, not from the name area. With one 12-byte
    // entry the names begin at 8 + 12 = 20; with four 16-byte entries they begin at 8 + 64 = 72.
    int32 nameAt = 8 + entrySize * int32(entries.size());
    Bytes names;
    for (const TableEntry &e : entries) {
        // names still holds only the earlier entries' names here, so its size is this name's
        // distance from nameAt. The name must therefore be appended after its offset is written.
        Put32(b, e.empty ? 0 : nameAt + int32(names.size()));
        Put16(b, e.size);
        Put16(b, e.style);
        Put16(b, e.weight);
        Put16(b, e.height);
        if (metrics) {
            Put16(b, e.narrow);
            Put16(b, e.wide);
        }
        if (!e.empty) {
            // The length goes into a single byte, so a name must have at most 255 characters to be
            // stored correctly.
            names.push_back(uint8(e.name.size()));
            names.insert(names.end(), e.name.begin(), e.name.end());
        }
    }
    b.insert(b.end(), names.begin(), names.end());
    return b;
}

// A resource file written to /tmp and opened read-only, as a VI file is;
// closed and removed at the end.
struct TestFile {
    std::string path;
    RsrcFileRefnum ref = kNoRsrcFile;
    explicit TestFile(const std::vector<std::pair<std::pair<uint32, int32>, Bytes>> &rsrcs) {
        char name[] = "/tmp/qbfontsXXXXXX";
        // mkstemp picks a unique name and creates the file, so tests running at the same time do
        // not share one. Only the name is wanted here, so the descriptor is closed before the
        // resource calls open the path themselves.
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd >= 0) close(fd);
        path = name;
        PathGuard p(path);
        EXPECT_EQ(RCreateFile(p, 1, FourCC("TEST"), FourCC("TEST"), 0600), mgNoErr);
        RsrcFileRefnum w = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(p, kRsrcOpenReadWrite, &w, nullptr, nullptr), mgNoErr);
        for (const auto &[key, data] : rsrcs) {
            UHandle h = AZNewHandle(int32(data.size()));
            // An empty resource is a valid case, used for the empty table; the guard avoids a copy
            // from a vector that may have no storage.
            if (!data.empty()) memcpy(*h, data.data(), data.size());
            EXPECT_EQ(RAdd(h, w, key.first, key.second, nullptr), mgNoErr);
        }
        // The writing reference is closed before the file is opened again, so the tests read back
        // what was stored in the file and not the handles just added.
        EXPECT_EQ(RCloseFile(w), mgNoErr);
        EXPECT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    }
    // Runs when the test body's scope ends, which is before the fixture's TearDown. A font map
    // built from the file can thus outlive the file, and FinishFonts has to cope with that.
    ~TestFile() {
        RCloseFile(ref);
        unlink(path.c_str());
    }
    operator RsrcFileRefnum() const { return ref; }
};

// Returns a temporary, which C++17 constructs directly in the caller's variable. A real copy would
// share the reference and the path, and the two destructors would close and unlink the same file
// twice.
TestFile WithTable(const Bytes &table) { return TestFile({{{kFontTableType, kFontTableId}, table}}); }

// The font manager on the fake server, with the map released and the fonts
// stopped at the end of each test.
class StoredFonts : public ::testing::Test {
protected:
    // Remembers the standard fonts in the order application, system, dialog. LiveLeading writes
    // its entries in the same order, and TLoadFontTable compares them by position.
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        app_ = gMGConfigSettings.appFont;
        live_[0] = gMGConfigSettings.appFont;
        live_[1] = gMGConfigSettings.systemFont;
        live_[2] = gMGConfigSettings.dialogFont;
    }
    void TearDown() override {
        // The fonts are finished first, so that the fake can then show that no X font is still
        // loaded. Stop comes last, after the fake's count has been read.
        fonts_.FinishFonts();
        EXPECT_EQ(fonts_.fake->liveFonts(), 0);
        fonts_.Stop();
    }
    // Gives -1 when the table has no entry for the number, which keeps a missing font apart from
    // an entry that is still there with a count of 0.
    int32 RefCount(FontId f) {
        FontEntry *e = TFontEntry(f);
        return e ? e->refCount : -1;
    }
    // The table entry that describes a live font exactly: its name, real
    // family name for a leading entry, and its sample metrics.
    TableEntry Describe(FontId f, bool leading) {
        TableEntry e;
        uint8 name[256];
        int16 size, style, weight;
        TGetFontInfo(f, name, &size, &style, &weight);
        // Overwrites the requested name with the family name: the application font is requested as
        // "0" but is written as "Helvetica" in a leading entry. Entries for the map keep the
        // requested name, since the font is looked up by it.
        if (leading) TGetRealFontName(f, name);
        e.name = Str(name);
        e.size = size;
        e.style = style;
        e.weight = weight;
        int16 narrow[2], wide[2];
        TTextSize(kFontNarrowSample, int32(strlen(kFontNarrowSample)), f, narrow);
        TTextSize(kFontWideSample, int32(strlen(kFontWideSample)), f, wide);
        // TTextSize puts the height in element 0 and the width in element 1. The height comes from
        // the font, so one of the two samples is enough for it.
        e.height = narrow[0];
        e.narrow = narrow[1];
        e.wide = wide[1];
        return e;
    }
    std::vector<TableEntry> LiveLeading() {
        return {Describe(live_[0], true), Describe(live_[1], true), Describe(live_[2], true)};
    }

    FakeFontManager fonts_;
    FontId app_ = -1;
    FontId live_[3] = {-1, -1, -1};
};

// ---- Stashes ----

TEST_F(StoredFonts, AStashRoundTripsToTheSameFont) {
    FontId f = TNewFont(P("0"), 12, 0, 0);
    FontStash s;
    TStashFont(f, &s);
    // The fixed part is 8 bytes: length, version, and two bytes each for size, style and weight.
    // The name's length byte and its one character bring it to 10.
    EXPECT_EQ(s.length, 10);
    EXPECT_EQ(s.version, kFontStashVersion);
    EXPECT_EQ(int16(s.size), 12);
    EXPECT_EQ(int16(s.style), 0);
    EXPECT_EQ(int16(s.weight), 0);
    EXPECT_EQ(Str(s.name), "0");
    const uint8 *raw = reinterpret_cast<const uint8 *>(&s);
    EXPECT_EQ(raw[2], 0);   // big-endian
    EXPECT_EQ(raw[3], 12);
    int32 before = RefCount(f);
    // Unstashing finds the existing entry and adds a reference to it, so the test owns two
    // references and disposes of the font twice.
    EXPECT_EQ(TUnstashFont(&s), f);
    EXPECT_EQ(RefCount(f), before + 1);
    TDisposeFont(f);
    TDisposeFont(f);

    // Only the low five style bits are stored.
    FontId g = TNewFont(P("*-courier"), 14, kFontStyleItalic | kFontStyleScaled, 1000);
    TStashFont(g, &s);
    EXPECT_EQ(int16(s.style), kFontStyleItalic);
    EXPECT_EQ(int16(s.weight), 1000);
    EXPECT_EQ(Str(s.name), "*-courier");
    // 8 fixed bytes and the name's length byte make 9, and "*-courier" adds 9 characters, giving
    // 18.
    EXPECT_EQ(s.length, 9 + 9);
    TDisposeFont(g);
}

TEST_F(StoredFonts, ALongNameIsStashedAsTheApplicationFontsName) {
    // The name has 11 + 240 = 251 characters. A stash of it would need 8 + 1 + 251 = 260 bytes,
    // more than its one-byte length can express, so the name is replaced while size, style and
    // weight are kept.
    std::string longName = "*-helvetica" + std::string(240, 'x');
    FontId f = TNewFont(P(longName), 14, kFontStyleUnderline, 1000);
    FontStash s;
    TStashFont(f, &s);
    EXPECT_EQ(Str(s.name), "0");
    EXPECT_EQ(int16(s.size), 14);
    EXPECT_EQ(int16(s.style), kFontStyleUnderline);
    EXPECT_EQ(int16(s.weight), 1000);
    EXPECT_EQ(s.length, 10);
    TDisposeFont(f);
}

TEST_F(StoredFonts, AnInvalidFontStashesTheApplicationFont) {
    FontStash s, app;
    TStashFont(app_, &app);
    gTextStatus = 0;
    TStashFont(9999, &s);
    EXPECT_EQ(gTextStatus & kTextStatusBadFont, kTextStatusBadFont);
    // Compares only the bytes that the length counts, because whatever follows them in the struct
    // is not part of the stash.
    EXPECT_EQ(memcmp(&s, &app, app.length), 0);
}

// Malformed stashes, each in a block of exactly its own size so that a read
// past it is caught.
TEST_F(StoredFonts, MalformedStashesGiveTheApplicationFont) {
    struct Case {
        const char *what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only", {9, 3, 0, 12, 0, 0, 0, 0}},
        {"length below 10", {9, 3, 0, 12, 0, 0, 0, 0, 0}},
        {"name past the length", {10, 3, 0, 12, 0, 0, 0, 0, 5, 'a'}},
        {"length past the block", {14, 3, 0, 12, 0, 0, 0, 0, 1, '0'}},
        {"length byte 255", {255, 3, 0, 12, 0, 0, 0, 0, 1, '0'}},
    };
    for (const Case &c : cases) {
        uint8 *block = static_cast<uint8 *>(malloc(c.bytes.size() + 1));
        if (!c.bytes.empty()) memcpy(block, c.bytes.data(), c.bytes.size());
        int32 before = RefCount(app_);
        gTextStatus = 0;
        EXPECT_EQ(TUnstashFontIn(block, int32(c.bytes.size())), app_) << c.what;
        EXPECT_EQ(gTextStatus & kTextStatusBadFont, kTextStatusBadFont) << c.what;
        // The fallback is a counted reference like a successful load, so callers can dispose of
        // the result without checking whether the stash was good.
        EXPECT_EQ(RefCount(app_), before + 1) << c.what;
        TDisposeFont(app_);
        free(block);
    }
    gTextStatus = 0;
    EXPECT_EQ(TUnstashFont(nullptr), app_);
    EXPECT_EQ(gTextStatus & kTextStatusBadFont, kTextStatusBadFont);
    TDisposeFont(app_);
    // A good stash in a block of its exact size.
    Bytes good = {10, 3, 0, 12, 0, 0, 0, 0, 1, '0'};
    uint8 *block = static_cast<uint8 *>(malloc(good.size()));
    memcpy(block, good.data(), good.size());
    FontId f = TUnstashFontIn(block, int32(good.size()));
    EXPECT_EQ(Str(TFontEntry(f) ? *TFontEntry(f)->name : reinterpret_cast<const uint8 *>("\0")), "0");
    EXPECT_EQ(TFontEntry(f)->size, 12);
    TDisposeFont(f);
    free(block);
}

TEST_F(StoredFonts, LoadFontReadsFrecResources) {
    FontStash s;
    FontId courier = TNewFont(P("*-courier"), 12, 0, 1000);
    TStashFont(courier, &s);
    Bytes stash(reinterpret_cast<uint8 *>(&s), reinterpret_cast<uint8 *>(&s) + s.length);
    // Resource 5 is a good stash, cut to its stated length. Resource 6 claims 20 bytes but holds
    // 3, so it must be rejected as malformed.
    TestFile file({{{kFontStashType, 5}, stash}, {{kFontStashType, 6}, Bytes{20, 3, 0}}});
    EXPECT_EQ(TLoadFont(file, 5), courier);
    TDisposeFont(courier);
    gTextStatus = 0;
    EXPECT_EQ(TLoadFont(file, 6), app_);
    EXPECT_EQ(gTextStatus, kTextStatusBadFont);
    TDisposeFont(app_);
    // An absent resource is told apart from a malformed one: the result is font number 0 with
    // kTextStatusStdKept, not kTextStatusBadFont.
    EXPECT_EQ(TLoadFont(file, 7), 0);
    EXPECT_EQ(gTextStatus, kTextStatusStdKept);
    TDisposeFont(0);
    TDisposeFont(courier);
}

// ---- Font tables and the map ----

TEST_F(StoredFonts, ATableMatchingTheLiveFontsGivesNoStatus) {
    std::vector<TableEntry> entries = LiveLeading();
    FontId courier = TNewFont(P("*-courier"), 12, 0, 0);
    entries.push_back(Describe(courier, false));
    TestFile file = WithTable(MakeTable(kFontTableMetrics, 3, entries));
    EXPECT_EQ(TLoadFontTable(file, live_, 3), mgNoErr);
    EXPECT_EQ(gTextStatus, 0);
    FontId f = -1;
    int32 flags = -1;
    // Map indexes start after the leading entries. The table holds four entries with three
    // leading, so Courier, the fourth, is map element 0 and element 1 does not exist.
    ASSERT_TRUE(TFontMapElement(0, &f, &flags));
    EXPECT_EQ(f, courier);
    EXPECT_EQ(flags, 0);
    EXPECT_FALSE(TFontMapElement(1, &f, &flags));
    // The map holds one reference; a reference adds another.
    EXPECT_EQ(RefCount(courier), 2);
    EXPECT_EQ(TLoadFontReference(file, 0), courier);
    EXPECT_EQ(RefCount(courier), 3);
    TDisposeFont(courier);
    TDisposeFontMap();
    EXPECT_EQ(RefCount(courier), 1);
    TDisposeFont(courier);
}

TEST_F(StoredFonts, TheLeadingEntriesAreComparedWithTheLiveFonts) {
    struct Case {
        const char *what;
        int32 flags;
        int32 leading;   // entries of the table
        int32 count;     // live fonts passed
        std::function<void(std::vector<TableEntry> &)> change;
        int32 status;
    } cases[] = {
        {"equal", kFontTableMetrics, 3, 3, [](auto &) {}, 0},
        {"no metrics", 0, 3, 3, [](auto &) {}, kTextStatusMetrics},
        {"other count", kFontTableMetrics, 3, 2, [](auto &) {}, kTextStatusNameDiffers},
        {"other name", kFontTableMetrics, 3, 3, [](auto &e) { e[1].name = "Times"; }, kTextStatusNameDiffers},
        {"name ignores case", kFontTableMetrics, 3, 3, [](auto &e) { e[0].name = "HELVETICA"; }, 0},
        {"size alone", kFontTableMetrics, 3, 3, [](auto &e) { e[0].size = 40; }, 0},
        {"size, style and weight", kFontTableMetrics, 3, 3,
         [](auto &e) {
             // The case before shows that a different size by itself is accepted. Here style and
             // weight differ as well, and the entry counts as another font.
             e[0].size = 40;
             e[0].style = 4;
             e[0].weight = -500;
         },
         kTextStatusNameDiffers},
        {"metrics", kFontTableMetrics, 3, 3, [](auto &e) { e[2].wide += 1; }, kTextStatusMetrics},
        // The first entry that differs ends the comparison.
        {"first difference only", kFontTableMetrics, 3, 3,
         [](auto &e) {
             // The height of entry 0 gives the metrics status. Had the comparison gone on, the
             // name in entry 1 would have brought in kTextStatusNameDiffers, and the exact check
             // of the status would fail.
             e[0].height += 1;
             e[1].name = "Times";
         },
         kTextStatusMetrics},
    };
    for (const Case &c : cases) {
        std::vector<TableEntry> entries = LiveLeading();
        c.change(entries);
        TestFile file = WithTable(MakeTable(c.flags, c.leading, entries));
        EXPECT_EQ(TLoadFontTable(file, live_, c.count), mgNoErr) << c.what;
        EXPECT_EQ(gTextStatus, c.status) << c.what;
    }
}

TEST_F(StoredFonts, AMissingTableIsTheReadError) {
    TestFile file({{{FourCC("NONE"), 1}, Bytes{1}}});
    // With three live fonts expected, a missing table counts as a difference. With none, as in the
    // call below, there is nothing to compare and the status stays 0, though the error is the
    // same.
    EXPECT_EQ(TLoadFontTable(file, live_, 3), mgErrRsrcNotFound);
    EXPECT_EQ(gTextStatus, kTextStatusNameDiffers);
    EXPECT_EQ(TLoadFontTable(file, live_, 0), mgErrRsrcNotFound);
    EXPECT_EQ(gTextStatus, 0);
    int32 before = RefCount(app_);
    EXPECT_EQ(TLoadFontReference(file, 0), app_);
    EXPECT_EQ(RefCount(app_), before + 1);
    TDisposeFont(app_);
}

TEST_F(StoredFonts, EntriesWithoutSizeStyleOrWeightBorrowFromACandidate) {
    std::vector<TableEntry> entries = LiveLeading();
    TableEntry fromLive;   // named as the system font's entry ("1")
    fromLive.name = "1";
    fromLive.size = kFontTableNotStored;
    // Two separate marks share the style field: one says to borrow the style, the other comes out
    // as kFontMapConvert in the element's flags and does not become part of the font's style.
    fromLive.style = kFontTableStyleNotStored | kFontTableStyleConvert;
    fromLive.weight = kFontTableNotStored;
    TableEntry unknown;    // no candidate: the application font's
    unknown.name = "*-courier";
    unknown.size = kFontTableNotStored;
    unknown.style = 0;
    unknown.weight = 1000;
    TableEntry converted;
    converted.name = "*-helvetica";
    converted.size = 12;
    converted.style = kFontTableStyleConvert | kFontStyleItalic;
    TableEntry empty;
    empty.empty = true;
    entries.insert(entries.end(), {fromLive, unknown, converted, empty});
    TestFile file = WithTable(MakeTable(kFontTableMetrics | kFontTableVersion1, 3, entries));
    EXPECT_EQ(TLoadFontTable(file, live_, 3), mgNoErr);
    // The new entries carry no metrics that fit, and one needed the
    // application font.
    EXPECT_EQ(gTextStatus, kTextStatusMetrics | kTextStatusFallback);

    FontEntry *system = TFontEntry(live_[1]);
    FontEntry *appEntry = TFontEntry(app_);
    FontId f;
    int32 flags;
    ASSERT_TRUE(TFontMapElement(0, &f, &flags));
    uint8 name[256];
    int16 size, style, weight;
    TGetFontInfo(f, name, &size, &style, &weight);
    EXPECT_EQ(f, live_[1]);
    EXPECT_EQ(size, system->size);
    EXPECT_EQ(weight, system->weight);
    EXPECT_EQ(flags, kFontMapConvert);

    ASSERT_TRUE(TFontMapElement(1, &f, &flags));
    TGetFontInfo(f, name, &size, &style, &weight);
    EXPECT_EQ(Str(name), "*-courier");
    // Only the field that was not stored is borrowed: the size comes from the application font,
    // while the stored weight of 1000 stays.
    EXPECT_EQ(size, appEntry->size);
    EXPECT_EQ(weight, 1000);
    EXPECT_EQ(flags, 0);

    ASSERT_TRUE(TFontMapElement(2, &f, &flags));
    TGetFontInfo(f, name, &size, &style, &weight);
    EXPECT_EQ(style, kFontStyleItalic);
    EXPECT_EQ(flags, kFontMapConvert);

    // The element exists although it has no font, so the call succeeds and gives -1. A slot
    // outside the map makes the call itself return false.
    ASSERT_TRUE(TFontMapElement(3, &f, &flags));
    EXPECT_EQ(f, -1);
    // An empty slot or one outside the map falls back to the application font.
    for (int32 index : {3, 4, -1}) {
        int32 before = RefCount(app_);
        EXPECT_EQ(TLoadFontReference(file, index), app_) << index;
        EXPECT_EQ(RefCount(app_), before + 1);
        TDisposeFont(app_);
    }
}

TEST_F(StoredFonts, TheMapIsBuiltOncePerFile) {
    TableEntry courier;
    courier.name = "*-courier";
    courier.size = 12;
    TableEntry times;
    times.name = "*-helvetica";
    times.size = 14;
    TestFile a = WithTable(MakeTable(0, 0, {courier}));
    TestFile b = WithTable(MakeTable(0, 0, {times}));
    // Asking for a reference builds the map for the file when needed, so no call to TFontMapUse
    // has to come first. Disposing of f later leaves the map's own reference in place.
    FontId f = TLoadFontReference(a, 0);
    FontId g;
    ASSERT_TRUE(TFontMapElement(0, &g, nullptr));
    EXPECT_EQ(f, g);
    TDisposeFont(f);
    // Building reports the table's status; a map already built reports none.
    EXPECT_EQ(TFontMapUse(a), mgNoErr);
    EXPECT_EQ(gTextStatus, 0);
    EXPECT_EQ(TFontMapUse(b), mgNoErr);
    EXPECT_EQ(gTextStatus, kTextStatusMetrics);
    FontId h = TLoadFontReference(b, 0);
    EXPECT_NE(h, f);
    EXPECT_EQ(TFontEntry(h)->size, 14);
    TDisposeFont(h);
    // Only one map is kept at a time. Going back to the first file builds its map again, which is
    // why the status for missing metrics is reported once more.
    EXPECT_EQ(TFontMapUse(a), mgNoErr);
    EXPECT_EQ(gTextStatus, kTextStatusMetrics);
    // The font of the map that was replaced lost the map's reference.
    EXPECT_EQ(RefCount(h), 0);
}

// Malformed tables: error 1 and no map, and a reference falls back to the
// application font. Each resource is exactly as long as written, so that a
// read past it is caught.
TEST_F(StoredFonts, MalformedTablesGiveNoMap) {
    TableEntry good;
    good.name = "*-courier";
    good.size = 12;
    // The table is 30 bytes: the header in 0 to 7 with leading in 4 and 5 and the count in 6 and
    // 7, one entry in 8 to 19 beginning with its name offset of 20, then the length byte 9 and
    // nine characters. The cases patch these bytes: a count of 2 needs 8 + 24 = 32 bytes, and a
    // name length of 10 at byte 20 would end one byte past the table.
    Bytes base = MakeTable(0, 0, {good});
    // Changes a copy, so each case differs from the good table only by its own patch.
    auto with = [&](std::function<void(Bytes &)> change) {
        Bytes b = base;
        change(b);
        return b;
    };
    struct Case {
        const char *what;
        Bytes table;
    } cases[] = {
        {"empty", {}},
        {"short header", Bytes(base.begin(), base.begin() + 7)},
        {"entries past the end", Bytes(base.begin(), base.begin() + 19)},
        {"count past the entries", with([](Bytes &b) { b[7] = 2; })},
        {"leading above count", with([](Bytes &b) { b[5] = 2; })},
        {"negative leading", with([](Bytes &b) { b[4] = 0xff; })},
        {"negative count", with([](Bytes &b) { b[6] = 0xff; })},
        {"metrics entries past the end", with([](Bytes &b) {
             // Byte 1 belongs to the flags and byte 7 to the count. Two 16-byte entries would end
             // at 8 + 32 = 40, beyond the table's 30 bytes.
             b[1] = 1;
             b[7] = 2;
         })},
        {"name offset past the end", with([](Bytes &b) { b[11] = 40; })},
        {"name offset negative", with([](Bytes &b) { b[8] = 0x80; })},
        {"name offset in the header", with([](Bytes &b) { b[11] = 2; })},
        {"name length past the end", with([](Bytes &b) { b[20] = 10; })},
    };
    for (const Case &c : cases) {
        TestFile file = WithTable(c.table);
        // A map of another file exists before.
        TestFile other = WithTable(base);
        EXPECT_EQ(TFontMapUse(other), mgNoErr);
        EXPECT_EQ(TLoadFontTable(file, live_, 3), mgErrArg) << c.what;
        // The map of the other file must be gone too. If it stayed, the reference below would give
        // that file's Courier for a table that could not be read.
        EXPECT_FALSE(TFontMapElement(0, nullptr, nullptr)) << c.what;
        int32 before = RefCount(app_);
        EXPECT_EQ(TLoadFontReference(file, 0), app_) << c.what;
        EXPECT_EQ(RefCount(app_), before + 1);
        TDisposeFont(app_);
        // A failed load does not count as a built map: the table is tried again and reports the
        // same error, even after the attempts above.
        EXPECT_EQ(TFontMapUse(file), mgErrArg) << c.what;
    }
}

} // namespace
