// VI libraries, the writing side: compressed members, new libraries, members
// added, replaced and removed with their resources and palette entries, the
// older palette converted, the run-time routines' errors and messages, a
// replacement that fails part way, and libraries made by the resource
// compiler holding the same member bytes as libraries made here.
#include "tests/vilib/vilibtest.h"

#include <sys/stat.h>

#include "exec/exechooks.h"
#include "vilib/vilib_internal.h"
#include "vilib/vilibwrite.h"
#include "platform/qbmemory.h"
#include "tests/tools/tooltest.h"

QB_PLATFORM_TESTS(complete);

namespace {

// ---- Reading a library back ----

Bytes HandleBytes(UHandle h) { return h ? Bytes(*h, *h + AZGetHandleSize(h)) : Bytes(); }

// The bytes of a resource of an open file; empty when it has none.
Bytes Resource(RsrcFileRefnum ref, uint32 type, int32 id) {
    UHandle h = nullptr;
    return RGet(ref, type, id, &h) == mgNoErr ? HandleBytes(h) : Bytes{0xEE};
}
bool Has(RsrcFileRefnum ref, uint32 type, int32 id) {
    UHandle h = nullptr;
    return RGet(ref, type, id, &h) == mgNoErr;
}
std::string NameOf(RsrcFileRefnum ref, uint32 type, int32 id) {
    UHandle h = nullptr;
    uint8 name[256] = {0};
    int32 gotId;
    uint32 gotType;
    if (RGet(ref, type, id, &h) == mgNoErr) RGetInfo(h, &gotId, &gotType, name);
    return PStrText(name);
}

struct Entry {
    int32 id;
    uint32 kind;
    int32 version, flags;
    uint32 modDate, createDate;
    std::string name;
    bool operator==(const Entry &) const = default;
};
std::vector<Entry> Directory(RsrcFileRefnum ref) {
    std::vector<Entry> out;
    UHandle dir = nullptr;
    int32 count = 0;
    if (VILibGetDir(ref, &dir, &count) != mgNoErr) return out;
    size_t at = sizeof(VILibDirHeader);
    for (int32 i = 0; i < count; i++) {
        auto *e = reinterpret_cast<const VILibDirEntry *>(*dir + at);
        EXPECT_EQ(int32(e->reserved16), 0);
        EXPECT_EQ(int32(e->reserved20), 0);
        out.push_back({e->id, e->kind, e->version, e->flags, e->modDate, e->createDate,
                       PStrText(VILibDirEntryName(e))});
        at = VILibNextEntry(*dir, at);
    }
    return out;
}

struct PalEntry {
    int32 id, flags, kind, link;
    std::string name;
    bool operator==(const PalEntry &) const = default;
};
struct Pal {
    int32 columns = -1;
    std::vector<PalEntry> entries;
    std::vector<std::string> names;
};
// A palette as stored, parsed independently of the code under test.
Pal Palette(RsrcFileRefnum ref, int32 id) {
    Pal p;
    Bytes b = Resource(ref, kVILibPaletteType, id), n = Resource(ref, kVILibPaletteNamesType, id);
    if (b.size() < 4 || n.size() < 4) return p;
    p.columns = int16((b[0] << 8) | b[1]);
    int32 count = int16((b[2] << 8) | b[3]);
    size_t at = 4;
    for (int32 i = 0; i < count && at + 9 <= b.size(); i++) {
        PalEntry e{int16((b[at] << 8) | b[at + 1]), b[at + 2], b[at + 3],
                   int32((b[at + 4] << 24) | (b[at + 5] << 16) | (b[at + 6] << 8) | b[at + 7]),
                   std::string(reinterpret_cast<char *>(&b[at + 9]), b[at + 8])};
        EXPECT_EQ(at % 2, 0u);
        at += 8 + ((b[at + 8] + 2) & ~size_t(1));
        p.entries.push_back(e);
    }
    EXPECT_EQ(at, b.size());
    int32 names = int32((n[0] << 24) | (n[1] << 16) | (n[2] << 8) | n[3]);
    at = 4;
    for (int32 i = 0; i < names && at < n.size(); i++) {
        p.names.emplace_back(reinterpret_cast<char *>(&n[at + 1]), n[at]);
        at += 1 + n[at];
    }
    EXPECT_EQ(at, n.size());
    return p;
}

// Uncompressed bytes of member name of the library at lib, extracted to a file.
Bytes Extracted(const std::string &lib, const std::string &name, const std::string &dest) {
    FPath member = MemberPath(lib, name);
    PathGuard guard(member), destPath(dest);
    uint32 kind = 0;
    int16 pos[2] = {0, 0};
    MgErr err = ArchiveExtractFile(member, destPath, nullptr, &kind, pos);
    EXPECT_EQ(err, mgNoErr) << name;
    Bytes b = err ? Bytes{} : ReadFileBytes(dest);
    unlink(dest.c_str());
    return b;
}

// The bytes of a Pascal string.
Bytes PBytes(const std::string &s) {
    std::string p = PStrOf(s);
    return Bytes(p.begin(), p.end());
}

TestMember Named(const std::string &name) {
    TestMember m;
    m.name = name;
    return m;
}

Bytes Pattern(size_t n, int kind) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = kind == 0 ? 0 : kind == 1 ? uint8(0xA5) : uint8(i % 7 == 0 ? 0 : i * 31);
    return b;
}

class VILibWriteTest : public VILibFixture {
protected:
    // A member file on disk: a resource file of the kind with 'CPTM' 0 (and
    // the extra resources), or plain bytes for a kind without resources.
    std::string MemberFile(const std::string &name, uint32 kind, const Bytes &payload,
                           std::vector<TestRsrc> extra = {}) {
        std::string file = fDir / name;
        extra.push_back({kRsrcKindCPTM, 0, "", {0, 0, 0, 1}});
        if (!payload.empty()) extra.push_back({FourCC("TEST"), 0, "", payload});
        EXPECT_EQ(WriteRsrcFile(file, kind, extra), mgNoErr);
        return file;
    }
    std::string PlainFile(const std::string &name, const Bytes &bytes) {
        WriteFileBytes(fDir / name, bytes);
        return fDir / name;
    }
    MgErr Create(const std::string &lib, const std::string &name = "tools.vpk", int32 replace = 0) {
        PathGuard p(lib);
        std::string n = PStrOf(name);
        return ArchiveCreate(p, P(n), replace);
    }
    RsrcFileRefnum OpenRW(const std::string &lib) {
        PathGuard p(lib);
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(p, kRsrcOpenReadWrite, &ref, nullptr, nullptr), mgNoErr);
        return ref;
    }
    MgErr Add(RsrcFileRefnum ref, const std::string &file, const std::string &name, uint32 kind,
              int32 *id = nullptr, int32 version = 7, int32 noPalette = 0) {
        PathGuard p(file);
        std::string n = PStrOf(name);
        return ArchiveAddFile(ref, p, P(n), kind, version, id, noPalette);
    }
};

// ---- Compression ----

// N zero bytes give 4 + ceil(N / 8) bytes, N bytes without a zero give
// 4 + ceil(N / 8) + N, across the pieces the file is read in; every member
// inflates back to the file.
TEST_F(VILibWriteTest, CompressionSizesAcrossPieces) {
    for (size_t n : {size_t(0), size_t(1), size_t(13), size_t(51200), size_t(51201), size_t(2 * 51200 + 13)}) {
        for (int kind : {0, 1, 2}) {
            Bytes data = Pattern(n, kind);
            PathGuard path(PlainFile("plain.bin", data));
            UHandle member = nullptr;
            ASSERT_EQ(ArcCompressFile(path, &member), mgNoErr) << n;
            Bytes stored = HandleBytes(member);
            AZDisposeHandle(member);
            size_t nonZero = size_t(std::count_if(data.begin(), data.end(), [](uint8 b) { return b != 0; }));
            EXPECT_EQ(stored.size(), 4 + (n + 7) / 8 + nonZero) << n << " " << kind;
            EXPECT_EQ(stored, Compressed(data)) << n << " " << kind;
            if (kind == 0) {
                EXPECT_EQ(stored.size(), 4 + (n + 7) / 8);
            } else if (kind == 1) {
                EXPECT_EQ(stored.size(), 4 + (n + 7) / 8 + n);
            }
        }
    }
    // 13 bytes by hand: flags 0b10000101 and 0b00010, then the stored bytes.
    PathGuard path(PlainFile("13.bin", Bytes{'A', 0, 'B', 0, 0, 0, 0, 'C', 0, 'D', 0, 0, 0}));
    UHandle member = nullptr;
    ASSERT_EQ(ArcCompressFile(path, &member), mgNoErr);
    EXPECT_EQ(HandleBytes(member), (Bytes{0, 0, 0, 13, 0x85, 0x02, 'A', 'B', 'C', 'D'}));
    AZDisposeHandle(member);

    PathGuard missing(fDir / "missing.bin");
    member = reinterpret_cast<UHandle>(1);
    EXPECT_EQ(ArcCompressFile(missing, &member), mgErrFileNotFound);
    EXPECT_EQ(member, nullptr);
}

// ---- Creating ----

TEST_F(VILibWriteTest, ANewLibraryHoldsAnEmptyDirectoryPalettesAndTitles) {
    ASSERT_EQ(Create(fLib, "tools.vpk"), mgNoErr);
    EXPECT_EQ(Create(fLib), mgErrDupPath);
    ASSERT_EQ(Create(fLib, "Instr Tools.x.vpk", 1), mgNoErr);
    PathGuard p(fLib);
    uint32 type = 0, creator = 0;
    ASSERT_EQ(RGetFileType(p, &type, &creator), mgNoErr);
    EXPECT_EQ(type, kVILibFileType);
    EXPECT_EQ(creator, kVILibCreator);
    EXPECT_TRUE(IsReadableArchive(p));
    struct stat st;
    ASSERT_EQ(stat(fLib.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(FGetDefPerm(0666)));

    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(Resource(ref, kVILibDirType, 0), (Bytes{0, 0, 0, 0, 'a', 'd', 'i', 'r', 0, 0, 0, 2, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(NameOf(ref, kVILibDirType, 0), "");
    const Bytes zero{0, 0, 0, 0};
    struct {
        uint32 type;
        int32 id;
        const char *name;
    } const kPalettes[] = {{kVILibOldPaletteType, 0, "paletteMenu"}, {kVILibOldPaletteType, 1, "ctlMenu"},
                           {kVILibPaletteType, -1, "paletteMenu"},   {kVILibPaletteType, -2, "ctlMenu"},
                           {kVILibPaletteNamesType, -1, "paletteMenu"}, {kVILibPaletteNamesType, -2, "ctlMenu"}};
    for (const auto &c : kPalettes) {
        EXPECT_EQ(Resource(ref, c.type, c.id), zero) << c.id;
        EXPECT_EQ(NameOf(ref, c.type, c.id), c.name) << c.id;
    }
    EXPECT_EQ(Resource(ref, kRsrcTypeString, 1), PBytes("Instr Tools VIs"));
    Bytes ctls = Resource(ref, kRsrcTypeString, 2);
    EXPECT_EQ(std::string(ctls.begin(), ctls.end()), PStrOf("Instr Tools Ctrls"));
    int32 count = 0;
    EXPECT_EQ(RCount(ref, kVILibMemberType, &count), mgNoErr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(RCloseFile(ref), mgNoErr);

    // A library listed right away has no members.
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    EXPECT_EQ(ArchiveDirList(p, names, nullptr, 0, nullptr), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(names)), 4);
    AZDisposeHandle(reinterpret_cast<UHandle>(names));
}

// ---- Adding, replacing, removing ----

TEST_F(VILibWriteTest, AddReplaceAndRemoveMembers) {
    ASSERT_EQ(Create(fLib), mgNoErr);
    Bytes viPayload = Pattern(3000, 2);
    std::string vi = MemberFile("A.vi", kRsrcKindQBIN, viPayload,
                                {{kRsrcKindICON, 0, "", {1, 2, 3}}, {kRsrcKindSTRG, 0, "", {4}},
                                 {kRsrcKindHLPT, 0, "", {5, 6}}});
    std::string ctl = MemberFile("B.ctl", kRsrcKindQBCC, {});
    std::string sub = PlainFile("C.lsb", Pattern(500, 0));
    Bytes viFile = ReadFileBytes(vi), ctlFile = ReadFileBytes(ctl), subFile = ReadFileBytes(sub);

    RsrcFileRefnum ref = OpenRW(fLib);
    int32 ids[3] = {0, 0, 0};
    ASSERT_EQ(Add(ref, vi, "A.vi", kRsrcKindQBIN, &ids[0], 0x05008000), mgNoErr);
    ASSERT_EQ(Add(ref, ctl, "B.ctl", kRsrcKindQBCC, &ids[1]), mgNoErr);
    ASSERT_EQ(Add(ref, sub, "C.lsb", kRsrcKindQBSB, &ids[2]), mgNoErr);
    EXPECT_EQ(std::vector<int32>(ids, ids + 3), (std::vector<int32>{1, 2, 3}));
    ASSERT_EQ(RCloseFile(ref), mgNoErr);

    PathGuard viPath(vi);
    FileInfo info;
    ASSERT_EQ(FGetInfo(viPath, &info), mgNoErr);
    ref = OpenRW(fLib);
    std::vector<Entry> dir = Directory(ref);
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_EQ(dir[0], (Entry{1, kRsrcKindQBIN, 0x05008000, 0, info.mdate, info.cdate, "A.vi"}));
    EXPECT_EQ(dir[1].name, "B.ctl");
    EXPECT_EQ(dir[1].kind, kRsrcKindQBCC);
    EXPECT_EQ(dir[2].name, "C.lsb");
    // The VI's own resources come along under its id, named by it.
    EXPECT_EQ(Resource(ref, kRsrcKindICON, 1), (Bytes{1, 2, 3}));
    EXPECT_EQ(Resource(ref, kRsrcKindSTRG, 1), (Bytes{4}));
    EXPECT_EQ(Resource(ref, kRsrcKindHLPT, 1), (Bytes{5, 6}));
    EXPECT_EQ(Resource(ref, kRsrcKindCPTM, 1), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(NameOf(ref, kRsrcKindCPTM, 1), "A.vi");
    EXPECT_FALSE(Has(ref, kRsrcKindCPCT, 1));
    EXPECT_EQ(Resource(ref, kRsrcTypeStringList, 1), (Bytes{0, 1, 4, 'A', '.', 'v', 'i'}));
    EXPECT_TRUE(Has(ref, kRsrcTypeStringList, 2));
    EXPECT_FALSE(Has(ref, kRsrcTypeStringList, 3));
    EXPECT_FALSE(Has(ref, kRsrcKindCPTM, 3));
    EXPECT_EQ(NameOf(ref, kVILibMemberType, 3), "C.lsb");
    Pal vis = Palette(ref, -1), ctls = Palette(ref, -2);
    EXPECT_EQ(vis.columns, 1);
    EXPECT_EQ(vis.entries, (std::vector<PalEntry>{{1, 0, 5, -1, "InstrUse"}}));
    EXPECT_EQ(vis.names, (std::vector<std::string>{"A.vi"}));
    EXPECT_EQ(ctls.entries, (std::vector<PalEntry>{{2, 0, 1, -1, "DDOUse"}}));
    EXPECT_EQ(ctls.names, (std::vector<std::string>{"B.ctl"}));

    // Mark A.vi top-level and its palette entry changed, as an editor would.
    UHandle dh = nullptr;
    int32 count = 0;
    ASSERT_EQ(VILibGetDir(ref, &dh, &count), mgNoErr);
    reinterpret_cast<VILibDirEntry *>(*dh + sizeof(VILibDirHeader))->flags = kVILibTopLevel | 0x100;
    ASSERT_EQ(RChanged(dh), mgNoErr);
    UHandle ph = nullptr;
    ASSERT_EQ(RGet(ref, kVILibPaletteType, -1, &ph), mgNoErr);
    (*ph)[6] = 0x80;
    ASSERT_EQ(RChanged(ph), mgNoErr);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
    EXPECT_EQ(Extracted(fLib, "A.vi", fDir / "out"), viFile);
    EXPECT_EQ(Extracted(fLib, "B.ctl", fDir / "out"), ctlFile);
    EXPECT_EQ(Extracted(fLib, "C.lsb", fDir / "out"), subFile);

    // Replacing keeps the id, the flags and the creation date; the old
    // copies go and the new ones come; the palette entry loses bit 0x80.
    Bytes newPayload = Pattern(70000, 2);
    std::string vi2 = MemberFile("A2.vi", kRsrcKindQBIN, newPayload, {{kRsrcKindCPCT, 0, "", {9}}});
    ref = OpenRW(fLib);
    int32 id = 0;
    ASSERT_EQ(Add(ref, vi2, "A.vi", kRsrcKindQBIN, &id, 0x05018000), mgNoErr);
    EXPECT_EQ(id, 1);
    dir = Directory(ref);
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_EQ(dir[0].flags, kVILibTopLevel | 0x100);
    EXPECT_EQ(dir[0].createDate, info.cdate);
    EXPECT_EQ(dir[0].version, 0x05018000);
    EXPECT_FALSE(Has(ref, kRsrcKindICON, 1));
    EXPECT_FALSE(Has(ref, kRsrcKindSTRG, 1));
    EXPECT_EQ(Resource(ref, kRsrcKindCPCT, 1), (Bytes{9}));
    EXPECT_TRUE(Has(ref, kRsrcTypeStringList, 1));
    EXPECT_EQ(Palette(ref, -1).entries, (std::vector<PalEntry>{{1, 0, 5, -1, "InstrUse"}}));
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
    EXPECT_EQ(Extracted(fLib, "A.vi", fDir / "out"), ReadFileBytes(vi2));

    // Removing the only VI leaves its palette {columns, 0} and an empty list.
    ref = OpenRW(fLib);
    std::string a = PStrOf("A.vi"), zz = PStrOf("ZZ.vi");
    ASSERT_EQ(ArcRemoveMember(ref, P(a)), mgNoErr);
    EXPECT_EQ(ArcRemoveMember(ref, P(zz)), mgErrRsrcNotFound);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
    ref = OpenRW(fLib);
    dir = Directory(ref);
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(dir[0].name, "B.ctl");
    EXPECT_EQ(dir[1].name, "C.lsb");
    EXPECT_EQ(Resource(ref, kVILibPaletteType, -1), (Bytes{0, 1, 0, 0}));
    EXPECT_EQ(Resource(ref, kVILibPaletteNamesType, -1), (Bytes{0, 0, 0, 0}));
    for (uint32 type : {kVILibMemberType, kRsrcKindCPTM, kRsrcKindCPCT, kRsrcTypeStringList})
        EXPECT_FALSE(Has(ref, type, 1));
    // A new member takes the next id after the largest, and a freed palette
    // slot is reused.
    ASSERT_EQ(Add(ref, vi, "D.vi", kRsrcKindQBIN, &id), mgNoErr);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(Palette(ref, -1).entries, (std::vector<PalEntry>{{4, 0, 5, -1, "InstrUse"}}));
    // Removing a subroutine touches no palette.
    std::string c = PStrOf("C.lsb");
    ASSERT_EQ(ArcRemoveMember(ref, P(c)), mgNoErr);
    EXPECT_EQ(Palette(ref, -2).names, (std::vector<std::string>{"B.ctl"}));
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
}

// Columns grow to the smallest square that holds the entries; freed slots
// in the middle stay until the palette is cut after its last used one.
// A library that shares its file with other resources (a built
// application's own library beside the program's string lists) gives a new
// member the first id whose name list and copied resources are all free.
TEST_F(VILibWriteTest, ANewMemberSkipsIdsTakenInTheFile) {
    ASSERT_EQ(Create(fLib), mgNoErr);
    RsrcFileRefnum ref = OpenRW(fLib);
    for (auto [type, id] : {std::pair{FourCC("STR#"), 1}, std::pair{kRsrcKindICON, 2}}) {
        UHandle h = AZNewHClr(4);
        ASSERT_EQ(RAdd(h, ref, type, id, nullptr), mgNoErr);
    }
    std::string vi = MemberFile("A.vi", kRsrcKindQBIN, {});
    int32 id = 0;
    ASSERT_EQ(Add(ref, vi, "A.vi", kRsrcKindQBIN, &id), mgNoErr);
    EXPECT_EQ(id, 3);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
}

TEST_F(VILibWriteTest, PaletteColumnsAndFreeSlots) {
    ASSERT_EQ(Create(fLib), mgNoErr);
    std::string vi = MemberFile("v.vi", kRsrcKindQBIN, {});
    RsrcFileRefnum ref = OpenRW(fLib);
    std::vector<int32> columns;
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(Add(ref, vi, "m" + std::to_string(i) + ".vi", kRsrcKindQBIN), mgNoErr);
        columns.push_back(Palette(ref, -1).columns);
    }
    EXPECT_EQ(columns, (std::vector<int32>{1, 2, 2, 2, 3, 3, 3, 3, 3, 4}));
    std::string m3 = PStrOf("m3.vi"), m9 = PStrOf("m9.vi");
    ASSERT_EQ(ArcRemoveMember(ref, P(m3)), mgNoErr);
    Pal p = Palette(ref, -1);
    ASSERT_EQ(p.entries.size(), 10u);
    EXPECT_EQ(p.entries[3], (PalEntry{0, 0, 5, 0, "InstrUse"}));
    EXPECT_EQ(p.names[3], "");
    ASSERT_EQ(ArcRemoveMember(ref, P(m9)), mgNoErr);
    EXPECT_EQ(Palette(ref, -1).entries.size(), 9u);
    // Added without a palette entry (noPalette).
    int32 id = 0;
    ASSERT_EQ(Add(ref, vi, "quiet.vi", kRsrcKindQBIN, &id, 7, 1), mgNoErr);
    EXPECT_EQ(Palette(ref, -1).entries[3].id, 0);
    ASSERT_EQ(Add(ref, vi, "loud.vi", kRsrcKindQBIN, &id), mgNoErr);
    EXPECT_EQ(Palette(ref, -1).entries[3].id, id);
    EXPECT_EQ(Palette(ref, -1).names[3], "loud.vi");
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
}

// A library of the older form: 'PALM' entries whose names come from the
// 'STR#' lists they name; converted on first use, the 'PALM' emptied.
TEST_F(VILibWriteTest, OlderPalettesAreConverted) {
    Bytes palm = {0, 3, 0, 2,                                // 3 columns, 2 entries
                  0, 1, 0x80, 5, 8, 'I', 'n', 's', 't', 'r', 'U', 's', 'e', 0,
                  0, 0, 0, 0, 0, 0};
    Bytes dir = DirectoryOf({Named("A.vi")});
    ASSERT_EQ(WriteRsrcFile(fLib, kVILibFileType,
                            {{kVILibDirType, 0, "", dir},
                             {kVILibOldPaletteType, 0, "paletteMenu", palm},
                             {kRsrcTypeStringList, 1, "A.vi", {0, 1, 4, 'A', '.', 'v', 'i'}},
                             {kRsrcTypeString, 1, "", PBytes("old VIs")}}),
              mgNoErr);
    RsrcFileRefnum ref = OpenRW(fLib);
    UHandle ph = nullptr, nh = nullptr;
    ASSERT_EQ(ArcGetPalette(ref, -1, &ph, &nh), mgNoErr);
    Pal p = Palette(ref, -1);
    EXPECT_EQ(p.columns, 3);
    EXPECT_EQ(p.entries, (std::vector<PalEntry>{{1, 0x80, 5, -1, "InstrUse"}, {0, 0, 0, -1, ""}}));
    EXPECT_EQ(p.names, (std::vector<std::string>{"A.vi", ""}));
    EXPECT_EQ(NameOf(ref, kVILibPaletteType, -1), "old VIs");
    EXPECT_EQ(Resource(ref, kVILibOldPaletteType, 0), (Bytes{0, 0, 0, 0}));
    // Neither form: a new empty palette named for its kind.
    ASSERT_EQ(ArcGetPalette(ref, -2, &ph, &nh), mgNoErr);
    EXPECT_EQ(Resource(ref, kVILibPaletteType, -2), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(NameOf(ref, kVILibPaletteNamesType, -2), "Ctrls");
    {
        ContinueAfterAssert going;
        EXPECT_EQ(ArcGetPalette(ref, 0, &ph, &nh), mgErrArg);
    }
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
}

// A replacement or an addition that fails at any allocation or file-system
// call leaves the library as it was: the old member inflates to its old
// bytes, and nothing of the new one stays.
TEST_F(VILibWriteTest, AFailedReplacementNeverLosesTheMember) {
    ASSERT_EQ(Create(fLib), mgNoErr);
    std::string oldFile = MemberFile("old.vi", kRsrcKindQBIN, Pattern(4000, 2), {{kRsrcKindICON, 0, "", {7}}});
    std::string newFile = MemberFile("new.vi", kRsrcKindQBIN, Pattern(9000, 1), {{kRsrcKindHLPP, 0, "", {8}}});
    Bytes oldBytes = ReadFileBytes(oldFile);
    RsrcFileRefnum ref = OpenRW(fLib);
    ASSERT_EQ(Add(ref, oldFile, "A.vi", kRsrcKindQBIN), mgNoErr);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
    Bytes pristine = ReadFileBytes(fLib);

    PathGuard newPath(newFile);
    // After a failure the library holds the old member whole and nothing of
    // the new one; after a failure that the addition could bear (a close), it
    // holds the new one.
    auto check = [&](const std::string &name, const std::string &what, int32 n, MgErr result) {
        RsrcFileRefnum r = OpenRW(fLib);
        std::vector<Entry> dir = Directory(r);
        bool added = result == mgNoErr;
        ASSERT_EQ(dir.size(), added && name == "B.vi" ? 2u : 1u) << what << " " << n;
        EXPECT_EQ(dir[0].name, "A.vi");
        bool replaced = added && name == "A.vi";
        EXPECT_EQ(Has(r, kRsrcKindICON, 1), !replaced) << what << " " << n;
        EXPECT_EQ(Has(r, kRsrcKindHLPP, replaced ? 1 : 2), added) << what << " " << n;
        EXPECT_EQ(Has(r, kVILibMemberType, 2), added && !replaced) << what << " " << n;
        EXPECT_EQ(Has(r, kRsrcTypeStringList, 2), added && !replaced) << what << " " << n;
        // A palette that cannot be updated does not fail the addition.
        size_t palette = Palette(r, -1).entries.size();
        EXPECT_TRUE(palette == 1 || (palette == 2 && added && !replaced)) << what << " " << n;
        EXPECT_EQ(RCloseFile(r), mgNoErr);
        EXPECT_EQ(Extracted(fLib, "A.vi", fDir / "out"), replaced ? ReadFileBytes(newFile) : oldBytes)
            << what << " " << n;
    };
    for (const char *name : {"A.vi", "B.vi"}) {
        std::string pname = PStrOf(name);
        auto add = [&](RsrcFileRefnum r) {
            return ArchiveAddFile(r, newPath, P(pname), kRsrcKindQBIN, 7, nullptr, 0);
        };
        std::string what = std::string(name) + " memory";
        int32 failures = 0;
        for (int32 n = 1; n < 10000; n++) {
            WriteFileBytes(fLib, pristine);
            RsrcFileRefnum r = OpenRW(fLib);
            MMInjectAllocFailure(kMMZoneAZ, n);
            MgErr result = add(r);
            bool hit = MMInjectedAllocFailureHappened();
            MMInjectAllocFailure(kMMZoneAZ, 0);
            // The library is closed (and so written) as its caller would.
            ASSERT_EQ(RCloseFile(r), mgNoErr) << n;
            if (!hit) break;
            check(name, what, n, result);
            failures += result != mgNoErr;
        }
        EXPECT_GT(failures, 3) << what;

        what = std::string(name) + " file";
        RsrcFileRefnum r = kNoRsrcFile;
        failures = 0;
        ForEachInjectedFailure(
            EIO,
            [&] {
                WriteFileBytes(fLib, pristine);
                r = OpenRW(fLib);
            },
            [&] { return add(r); },
            [&](int32 n, MgErr result, int32) {
                FSysDisarm();
                ASSERT_EQ(RCloseFile(r), mgNoErr) << n;
                r = kNoRsrcFile;
                check(name, what, n, result);
                failures += result != mgNoErr;
            });
        if (r != kNoRsrcFile) {
            EXPECT_EQ(RCloseFile(r), mgNoErr);
        }
        EXPECT_GT(failures, 0) << what;
    }
}

// A directory or palette that does not hold together is an error, never a
// crash; a VI record too short for its version word too.
TEST_F(VILibWriteTest, MalformedLibrariesGiveAnError) {
    std::string vi = MemberFile("v.vi", kRsrcKindQBIN, {});
    Bytes dir = DirectoryOf({Named("A.vi")});
    Bytes badCount = dir;
    badCount[23] = 9;   // nine entries in the room of one
    ASSERT_EQ(WriteRsrcFile(fLib, kVILibFileType, {{kVILibDirType, 0, "", badCount}}), mgNoErr);
    RsrcFileRefnum ref = OpenRW(fLib);
    std::string a = PStrOf("A.vi");
    EXPECT_EQ(Add(ref, vi, "B.vi", kRsrcKindQBIN), mgErrRsrcFileNotFound);
    EXPECT_EQ(ArcRemoveMember(ref, P(a)), mgErrRsrcFileNotFound);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);

    // A palette whose entry runs past its end: the member is still added,
    // but removing it reports the palette.
    Bytes pal = {0, 1, 0, 1, 0, 1, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF, 40, 'x'};
    ASSERT_EQ(WriteRsrcFile(fLib, kVILibFileType,
                            {{kVILibDirType, 0, "", DirectoryOf({})},
                             {kVILibPaletteType, -1, "", pal},
                             {kVILibPaletteNamesType, -1, "", {0, 0, 0, 0x7F}},
                             {kVILibPaletteType, -2, "", {0, 0, 0, 0}},
                             {kVILibPaletteNamesType, -2, "", {0, 0, 0, 0}}}),
              mgNoErr);
    ref = OpenRW(fLib);
    int32 id = 0;
    EXPECT_EQ(Add(ref, vi, "A.vi", kRsrcKindQBIN, &id), mgNoErr);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(ArcRemoveMember(ref, P(a)), mgErrRsrcFileNotFound);
    UHandle ph, nh;
    EXPECT_EQ(ArcGetPalette(ref, -1, &ph, &nh), mgNoErr);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);

    // An id at the top of the range leaves no id for a new member.
    Bytes top = DirectoryOf({Named("A.vi")});
    reinterpret_cast<VILibDirEntry *>(top.data() + sizeof(VILibDirHeader))->id = INT32_MAX;
    ASSERT_EQ(WriteRsrcFile(fLib, kVILibFileType, {{kVILibDirType, 0, "", top}}), mgNoErr);
    ref = OpenRW(fLib);
    EXPECT_EQ(Add(ref, vi, "B.vi", kRsrcKindQBIN), mgErrRsrcFileNotFound);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);

    // GetVIVersion reads word 24 of 'QBIN' 0 and nothing past its end.
    Bytes record(100, 0);
    record[96] = 0x05;
    record[97] = 0x01;
    record[98] = 0x80;
    std::string file = fDir / "rec.vi";
    ASSERT_EQ(WriteRsrcFile(file, kRsrcKindQBIN, {{kRsrcKindQBIN, 0, "", record}}), mgNoErr);
    PathGuard p(file);
    ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    int32 version = 0;
    EXPECT_EQ(GetVIVersion(ref, &version), mgNoErr);
    EXPECT_EQ(version, 0x05018000);
    RCloseFile(ref);
    record.resize(99);
    ASSERT_EQ(WriteRsrcFile(file, kRsrcKindQBIN, {{kRsrcKindQBIN, 0, "", record}}), mgNoErr);
    ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    EXPECT_EQ(GetVIVersion(ref, &version), mgErrRsrcFileNotFound);
    RCloseFile(ref);
}

// ---- The run-time routines ----

// The message texts: the application resource file's when it is open, the
// built-in ones otherwise; both must give the resource file's texts.
struct AppResources {
    RsrcFileRefnum ref = kNoRsrcFile;
    EngineHooks saved;
    static inline RsrcFileRefnum sRef = kNoRsrcFile;
    explicit AppResources(bool open) {
        saved = gEngineHooks;
        if (!open) return;
        PathGuard p(std::string(QB_APP_RESOURCE_FILE));
        EXPECT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        sRef = ref;
        EngineHooks h{};
        h.appResFile = [] { return uint32(sRef); };
        EngineSetHooks(h);
    }
    ~AppResources() {
        EngineRestoreHooks(saved);
        if (ref) RCloseFile(ref);
    }
};

std::string Msg(const uint8 *m) { return PStrText(m); }

// The messages of the library routines as the application resource file
// holds them: item n is message n, and item 0 (none) is empty.
const std::vector<std::string> &Messages() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t{""};
        PathGuard p(std::string(QB_APP_RESOURCE_FILE));
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        if (ref == kNoRsrcFile) return t;
        uint8 text[256];
        while (RGetIndString(ref, text, kVPKMessagesID, int32(t.size())) == mgNoErr) t.push_back(PStrText(text));
        RCloseFile(ref);
        return t;
    }();
    return texts;
}
std::string Expected(int32 n) {
    return size_t(n) < Messages().size() ? Messages()[size_t(n)] : "(no message " + std::to_string(n) + ")";
}

// The built-in texts are the resource file's, item for item.
TEST_F(VILibWriteTest, BuiltInMessagesAreTheResourceFilesMessages) {
    ASSERT_EQ(Messages().size(), size_t(kVPKMsgListing + 1));
    EXPECT_EQ(VILibBuiltInMessage(0), nullptr);
    for (int32 n = 1; n <= kVPKMsgListing; n++) {
        ASSERT_NE(VILibBuiltInMessage(n), nullptr) << n;
        EXPECT_EQ(VILibBuiltInMessage(n), Messages()[size_t(n)]) << n;
    }
    EXPECT_EQ(VILibBuiltInMessage(kVPKMsgListing + 1), nullptr);
}

TEST_F(VILibWriteTest, AddVPKFileErrorsAndMessages) {
    for (bool withResources : {false, true}) {
        AppResources app(withResources);
        ScratchDir d;
        std::string lib = d / "lib.vpk";
        ASSERT_EQ(Create(lib), mgNoErr);
        std::string vi = MemberFile("a.vi", kRsrcKindQBIN, {});
        std::string text = MemberFile("t.txt", FourCC("TEXT"), {});
        std::string notRsrc = PlainFile("n.bin", Bytes{1, 2, 3});
        std::string noCPTM = fDir / "nocptm.vi";
        ASSERT_EQ(WriteRsrcFile(noCPTM, kRsrcKindQBIN, {{kRsrcKindICON, 0, "", {1}}}), mgNoErr);
        std::string notLib = MemberFile("notlib.vpk", FourCC("TEXT"), {});
        ASSERT_EQ(mkdir((d / "folder").c_str(), 0700), 0);
        int16 badPos[2] = {-1, 3}, goodPos[2] = {2, 0};

        struct Case {
            const char *what;
            std::string member, file;
            int16 *pos;
            int32 posGiven;
            MgErr err;
            int32 msg;
        } const cases[] = {
            {"position missing", lib + "/x.vi", vi, nullptr, 1, mgErrArg, 0},
            {"relative member", "", vi, nullptr, 0, mgErrArg, 24},
            {"not a resource file", lib + "/x.vi", notRsrc, nullptr, 0, mgErrRsrcFileNotFound, 7},
            {"unknown type", lib + "/x.vi", text, nullptr, 0, mgErrArg, 8},
            {"position out of range", lib + "/x.vi", vi, badPos, 1, mgErrArg, 9},
            {"library is a folder", d / "folder/x.vi", vi, nullptr, 0, mgErrDupPath, 19},
            {"not a library", notLib + "/x.vi", vi, nullptr, 0, mgErrArg, 21},
            {"added", lib + "/x.vi", vi, goodPos, 1, mgNoErr, 0},
            {"already there", lib + "/x.vi", vi, nullptr, 0, mgErrDupPath, 26},
            {"no CPTM", lib + "/y.vi", noCPTM, nullptr, 0, mgErrRsrcNotFound, 17},
        };
        for (const Case &c : cases) {
            PathGuard member(c.member.empty() ? nullptr : MemberPath(lib, "x.vi"));
            if (c.member.empty()) {
                FSetPathType(member, kPathRel);
            } else {
                FDisposePath(member.p);
                member.p = nullptr;
                EXPECT_EQ(FTextToPath(c.member.data(), int32(c.member.size()), &member.p), mgNoErr);
            }
            PathGuard file(c.file);
            uint8 message[256] = {3, 'o', 'l', 'd'};
            EXPECT_EQ(AddVPKFile(member, file, c.pos, c.posGiven, message), c.err) << c.what;
            EXPECT_EQ(Msg(message), Expected(c.msg)) << c.what;
        }
        // A position given: the member gets no palette entry.
        RsrcFileRefnum ref = OpenRW(lib);
        EXPECT_EQ(Palette(ref, -1).entries.size(), 0u);
        ASSERT_EQ(Directory(ref).size(), 1u);
        EXPECT_EQ(Directory(ref)[0].version, kVILibSystemFileVersion);
        ASSERT_EQ(RCloseFile(ref), mgNoErr);

        // A library that does not exist is made, titled after the member...
        std::string fresh = d / "fresh.vpk";
        PathGuard m1(MemberPath(fresh, "Meter.ctl")), ctl(MemberFile("m.ctl", kRsrcKindQBCC, {}));
        uint8 message[256];
        ASSERT_EQ(AddVPKFile(m1, ctl, nullptr, 0, message), mgNoErr);
        ref = OpenRW(fresh);
        Bytes title = Resource(ref, kRsrcTypeString, 2);
        EXPECT_EQ(std::string(title.begin(), title.end()), PStrOf("Meter Ctrls"));
        EXPECT_EQ(Palette(ref, -2).names, (std::vector<std::string>{"Meter.ctl"}));
        ASSERT_EQ(RCloseFile(ref), mgNoErr);
        // ... and removed again when adding fails.
        std::string doomed = d / "doomed.vpk";
        PathGuard m2(MemberPath(doomed, "y.vi")), bad(noCPTM);
        EXPECT_EQ(AddVPKFile(m2, bad, nullptr, 0, message), mgErrRsrcNotFound);
        EXPECT_EQ(Msg(message), Expected(kVPKMsgAdd));
        EXPECT_NE(access(doomed.c_str(), F_OK), 0);
    }
}

// The file-name check decides: refused names fail with 1, AddVPKFile with an
// empty message, RemoveVPKFile with the check's own reason.
TEST_F(VILibWriteTest, TheFileNameCheckRefuses) {
    ASSERT_EQ(Create(fLib), mgNoErr);
    std::string vi = MemberFile("a.vi", kRsrcKindQBIN, {});
    PathGuard member(MemberPath(fLib, "a.vi")), file(vi), dest(fDir / "out.vi");
    uint8 message[256];
    ASSERT_EQ(AddVPKFile(member, file, nullptr, 0, message), mgNoErr);

    EngineHooks h{};
    h.fdCheckName = [](ConstPStr, FPath, int32, PStr m) -> int32 {
        if (m) CToPStr("Name refused.", m);
        return 1;
    };
    EngineHooks saved = EngineSetHooks(h);
    PathGuard other(MemberPath(fLib, "b.vi"));
    EXPECT_EQ(AddVPKFile(other, file, nullptr, 0, message), mgErrArg);
    EXPECT_EQ(Msg(message), "");
    uint32 kind = 1;
    EXPECT_EQ(RemoveVPKFile(member, dest, nullptr, message, kVPKExtract, &kind), mgErrArg);
    EXPECT_EQ(Msg(message), "Name refused.");
    EXPECT_NE(access((fDir / "out.vi").c_str(), F_OK), 0);
    EngineRestoreHooks(saved);
}

TEST_F(VILibWriteTest, RemoveVPKFileErrorsAndMessages) {
    ASSERT_EQ(Create(fLib), mgNoErr);
    std::string vi = MemberFile("a.vi", kRsrcKindQBIN, Pattern(2000, 2));
    Bytes viBytes = ReadFileBytes(vi);
    uint8 message[256];
    for (const char *name : {"a.vi", "b.vi", "c.vi"}) {
        PathGuard m(MemberPath(fLib, name)), f(vi);
        ASSERT_EQ(AddVPKFile(m, f, nullptr, 0, message), mgNoErr);
    }
    ASSERT_EQ(mkdir((fDir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(Create(fDir / "other.vpk"), mgNoErr);

    struct Case {
        const char *what;
        const char *member;   // null: a relative path
        std::string dest;     // empty: a relative path
        int32 op;
        MgErr err;
        int32 msg;
    } const cases[] = {
        {"bad operation", "a.vi", fDir / "x", 3, mgErrArg, 23},
        {"relative member", nullptr, fDir / "x", 0, mgErrArg, 24},
        {"relative destination", "a.vi", "", 1, mgErrArg, 24},
        {"destination is a folder", "a.vi", fDir / "folder", 2, mgErrArg, 22},
        {"destination is a library", "a.vi", fDir / "other.vpk", 1, mgErrArg, 25},
        {"extract a missing member", "zz.vi", fDir / "x", 1, mgErrFileNotFound, 3},
        {"remove a missing member", "zz.vi", "", 0, mgErrRsrcNotFound, 6},
    };
    for (const Case &c : cases) {
        PathGuard member(MemberPath(fLib, c.member ? c.member : "a.vi"));
        if (!c.member) FSetPathType(member, kPathRel);
        PathGuard dest(c.dest.empty() ? MemberPath(fLib, "a.vi") : nullptr);
        if (c.dest.empty()) {
            FSetPathType(dest, kPathRel);
        } else {
            EXPECT_EQ(FTextToPath(c.dest.data(), int32(c.dest.size()), &dest.p), mgNoErr);
        }
        uint32 kind = 99;
        EXPECT_EQ(RemoveVPKFile(member, dest, nullptr, message, c.op, &kind), c.err) << c.what;
        EXPECT_EQ(Msg(message), Expected(c.msg)) << c.what;
    }
    EXPECT_NE(access((fDir / "x").c_str(), F_OK), 0);

    // Extract only; extract and remove; remove.
    std::string out = fDir / "out.vi";
    PathGuard a(MemberPath(fLib, "a.vi")), b(MemberPath(fLib, "b.vi")), c(MemberPath(fLib, "c.vi")), dest(out);
    uint32 kind = 0;
    int16 pos[2] = {5, 5};
    ASSERT_EQ(RemoveVPKFile(a, dest, pos, message, kVPKExtract, &kind), mgNoErr);
    EXPECT_EQ(Msg(message), "");
    EXPECT_EQ(kind, kRsrcKindQBIN);
    EXPECT_EQ(pos[0], -1);
    EXPECT_EQ(pos[1], -1);
    EXPECT_EQ(ReadFileBytes(out), viBytes);
    unlink(out.c_str());
    ASSERT_EQ(RemoveVPKFile(b, dest, pos, message, kVPKExtractAndRemove, &kind), mgNoErr);
    EXPECT_EQ(ReadFileBytes(out), viBytes);
    ASSERT_EQ(RemoveVPKFile(c, nullptr, pos, message, kVPKRemove, &kind), mgNoErr);
    EXPECT_EQ(kind, 0u);
    RsrcFileRefnum ref = OpenRW(fLib);
    std::vector<Entry> dir = Directory(ref);
    ASSERT_EQ(dir.size(), 1u);
    EXPECT_EQ(dir[0].name, "a.vi");
    ASSERT_EQ(RCloseFile(ref), mgNoErr);
}

// ---- Both ways ----

// A library compiled from resource text, its member stored with the
// compressed file body, holds the same member bytes as one made by
// ArchiveCreate and ArchiveAddFile, and both inflate to the file.
TEST_F(VILibWriteTest, BothWaysGiveTheSameMemberBytes) {
    std::string vi = fDir / "Main.vi";
    std::string source = fDir / "member.r";
    WriteFileBytes(source, [] {
        std::string t = "resource 'CPTM' 0 record { int32 1 }\nresource 'TEST' 0 record { hex \"";
        for (int i = 0; i < 3000; i++) t += (i % 5) ? "00" : "7F";
        t += "\" }\n";
        return Bytes(t.begin(), t.end());
    }());
    ASSERT_EQ(tooltest::RunTool({QB_QBRC_PATH, "-t", "QBIN", "-o", vi, source}), 0);
    Bytes viBytes = ReadFileBytes(vi);
    ASSERT_FALSE(viBytes.empty());

    std::string compiled = fDir / "compiled.vpk";
    std::string libSource = fDir / "lib.r";
    WriteFileBytes(libSource, [] {
        std::string t = "resource 'ADir' 0 record {\n"
                        "    int32 0 fourcc 'adir' int32 2 0 0 1\n"
                        "    int32 1 fourcc 'QBIN' int32 0x05018000 0x10 0 0 uint32 200 100\n"
                        "    pstring \"Main.vi\"\n"
                        "}\n"
                        "resource 'CPRF' 1 name \"Main.vi\" compressed file \"Main.vi\"\n";
        return Bytes(t.begin(), t.end());
    }());
    ASSERT_EQ(tooltest::RunTool({QB_QBRC_PATH, "-t", "QBAR", "-o", compiled, libSource}), 0);

    std::string made = fDir / "made.vpk";
    ASSERT_EQ(Create(made), mgNoErr);
    RsrcFileRefnum ref = OpenRW(made);
    ASSERT_EQ(Add(ref, vi, "Main.vi", kRsrcKindQBIN), mgNoErr);
    ASSERT_EQ(RCloseFile(ref), mgNoErr);

    RsrcFileRefnum a = kNoRsrcFile, b = kNoRsrcFile;
    PathGuard pa(compiled), pb(made);
    ASSERT_EQ(ROpenFile(pa, kRsrcOpenReadOnly, &a, nullptr, nullptr), mgNoErr);
    ASSERT_EQ(ROpenFile(pb, kRsrcOpenReadOnly, &b, nullptr, nullptr), mgNoErr);
    Bytes ca = Resource(a, kVILibMemberType, 1), cb = Resource(b, kVILibMemberType, 1);
    EXPECT_EQ(ca, cb);
    EXPECT_LT(ca.size(), viBytes.size());
    RCloseFile(a);
    RCloseFile(b);
    EXPECT_EQ(Extracted(compiled, "Main.vi", fDir / "out"), viBytes);
    EXPECT_EQ(Extracted(made, "Main.vi", fDir / "out"), viBytes);
    // The compiled library lists its member as a top-level VI.
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    ASSERT_EQ(ArchiveDirList(pa, names, nullptr, kVILibSortTopLevelFirst, nullptr), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(names)), 4 + 8);
    AZDisposeHandle(reinterpret_cast<UHandle>(names));
}

}  // namespace
