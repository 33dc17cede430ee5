// The resource manager's reading side: opening resource files from files,
// behind executables and from memory images, every reader and list kind,
// loaded handles across several open files, malformed files and maps, and
// the trailer of a built executable (also in a real copy of this program).
#include "platform/qbrsrc.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/platformtest.h"
#include "tests/platform/allocfail.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbsupport.h"
#include "platform/qbthread.h"
#include "platform/qbrsrc_internal.h"

// POSIX leaves the declaration of environ to the program. RunChild copies its entries, so that a
// child sees this process's environment plus the extra entries.
extern char **environ;

namespace {

QB_PLATFORM_TESTS(resources);

typedef std::vector<uint8> Bytes;

// Appends the low 16 bits of v, high byte first, whatever the byte order of the machine. Higher
// bits are dropped, so a count of 0x10003 would be written as 00 03.
void PutBE16(Bytes &b, uint32 v) {
    b.push_back(uint8(v >> 8));
    b.push_back(uint8(v));
}
// Appends v from its highest byte down by shifting 24, 16, 8 and 0 bits; s ends the loop by going
// to -8, which is why it is signed. PutBE32 of 52 appends 00 00 00 34.
void PutBE32(Bytes &b, uint32 v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8(v >> s));
}
// Overwrites four bytes already present and does not grow the vector, so at + 4 must not exceed
// its size. The damage cases rely on this to change one word while everything behind it stays
// where it was.
void SetBE32(Bytes &b, size_t at, uint32 v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8(v >> (24 - 8 * i));
}
void SetBE16(Bytes &b, size_t at, uint32 v) {
    b[at] = uint8(v >> 8);
    b[at + 1] = uint8(v);
}
// Reads four bytes at a position, high byte first, as the inverse of SetBE32. The caller keeps at
// + 4 within the vector. The widening to uint32 before the shift by 24 matters: a byte of 0x80 or
// more would otherwise be shifted into the sign bit of an int.
uint32 GetBE32(const Bytes &b, size_t at) {
    return (uint32(b[at]) << 24) | (uint32(b[at + 1]) << 16) | (uint32(b[at + 2]) << 8) | b[at + 3];
}
Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }
std::string Str(const uint8 *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }
// A Pascal string has its length in the first byte and no terminator, so the text starts at p + 1
// and can hold up to 255 bytes, zero bytes among them.
std::string PStrText(ConstPStr p) { return Str(p + 1, p[0]); }

// ---- A resource file builder ----

struct Res {
    uint32 type;
    int32 id;
    // No value makes Build store a name offset of -1, which means unnamed. An empty string would
    // instead add a name of length 0 to the name list.
    std::optional<std::string> name;
    uint32 attrs;
    Bytes data;
};

struct BuildOptions {
    Bytes prefix;                 // bytes before the resource file (an executable)
    // The trailer's last word holds the length of the prefix, which is how an opening from a file
    // gets from the end of an executable to the resource file behind it.
    bool trailer = false;         // the 20-byte trailer behind it
    // Bit 0 marks a built application. With 0 the resources still open through the trailer, but
    // the program does not count as built.
    uint32 trailerFlags = 1;
    int16 version = 3;
    // Stored as the 16 bits 0D 0A in front of the version. A version 3 file with another value
    // here is refused, a version 2 file is not.
    int16 lineEnd = 0x0D0A;
    uint32 fileType = FourCC("APPL");
    uint32 creator = FourCC("QRBT");
};

// A built file and where its parts lie (absolute offsets into bytes).
struct Built {
    Bytes bytes;
    size_t base = 0;        // start of the resource file
    size_t map = 0;         // start of the map
    size_t typeList = 0;
    size_t names = 0;       // start of the name list (when there are names)
    size_t refs = 0;        // start of the first reference list
};

// Lays out a resource file as this system writes it: header, data items in
// map order, map (types in first-appearance order, ids ascending, names in
// map order).
Built Build(std::vector<Res> rs, const BuildOptions &o = {}) {
    std::vector<uint32> types;
    for (const Res &r : rs)
        if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);
    std::vector<std::vector<Res>> byType;
    for (uint32 t : types) {
        std::vector<Res> list;
        for (const Res &r : rs)
            if (r.type == t) list.push_back(r);
        // Ids are compared as signed numbers, so -5 comes before 128 and 300. Opening refuses a
        // map whose ids are not ascending within a type.
        std::sort(list.begin(), list.end(), [](const Res &a, const Res &b) { return a.id < b.id; });
        byType.push_back(list);
    }

    Built out;
    Bytes &b = out.bytes;
    b = o.prefix;
    out.base = b.size();
    // Leaves 32 zero bytes for the header, which is copied in at the end. Without this space the
    // data offset of 32 written there would be wrong.
    b.resize(b.size() + 32);
    Bytes data;
    std::vector<uint32> dataOffsets;
    for (auto &list : byType)
        for (const Res &r : list) {
            // The offset counts from the start of the data area and points at the item's length
            // word, not at its first byte. The offsets are gathered in the same order in which the
            // reference entries are written below.
            dataOffsets.push_back(uint32(data.size()));
            // An item is its length in four bytes, its bytes, and zeros up to a multiple of four.
            // "minus five" takes 4 + 10 = 14 bytes and is padded to 16. The length word holds 10,
            // so the padding is not part of the resource.
            PutBE32(data, uint32(r.data.size()));
            data.insert(data.end(), r.data.begin(), r.data.end());
            while (data.size() % 4) data.push_back(0);
        }
    b.insert(b.end(), data.begin(), data.end());

    // Without resources no map is written at all: the header then gives offset 32, right behind
    // itself, and length 0.
    uint32 mapOffset = 32, mapLength = 0;
    if (!rs.empty()) {
        out.map = b.size();
        mapOffset = uint32(out.map - out.base);
        // The fixed part of the map: 32 bytes for the copy of the header and 20 more, of which
        // only the offsets at 44 and 48 are filled in here. The type list starts right behind it,
        // at 52.
        Bytes m(52, 0);
        size_t nRefs = rs.size();
        Bytes names;
        // Counts of types and of resources are stored less one, so two types are written as 1 and
        // a word of 0xFFFFFFFF would mean none. The same holds for the count in a type entry
        // below.
        PutBE32(m, uint32(types.size() - 1));
        // Reference lists are placed relative to the type list. They follow the count word and the
        // 12-byte type entries, so with two types the first is at 4 + 24 = 28, and with three
        // resources in it the second is at 28 + 60 = 88.
        uint32 refOff = uint32(4 + 12 * types.size());
        for (auto &list : byType) {
            PutBE32(m, list[0].type);
            PutBE32(m, uint32(list.size() - 1));
            PutBE32(m, refOff);
            refOff += uint32(20 * list.size());
        }
        size_t k = 0;
        for (auto &list : byType)
            for (const Res &r : list) {
                // A reference entry has 20 bytes: id at 0, name offset at 4, attributes at 8, data
                // offset at 12, handle word at 16. Tests that change single entries use these
                // positions.
                PutBE32(m, uint32(r.id));
                if (r.name) {
                    // The offset is relative to the start of the name list, and names lie there as
                    // Pascal strings. With "one" written first, the next name gets offset 4. The
                    // length has one byte, so a name can have at most 255 bytes.
                    PutBE32(m, uint32(names.size()));
                    names.push_back(uint8(r.name->size()));
                    names.insert(names.end(), r.name->begin(), r.name->end());
                } else {
                    PutBE32(m, uint32(-1));
                }
                PutBE32(m, r.attrs);
                // k runs on across the types and matches the order in which dataOffsets was
                // filled. Both loops walk byType in the same way and have to stay alike, or
                // entries would point at the data of other resources.
                PutBE32(m, dataOffsets[k++]);
                PutBE32(m, 0xDEADBEEF);  // a stale handle word from another run
            }
        (void)nRefs;
        out.typeList = out.map + 52;
        out.refs = out.typeList + 4 + 12 * types.size();
        SetBE32(m, 44, 52);
        // The name-list offset stays 0 when no resource has a name. It is taken before the names
        // are appended, while the size of m is still the end of the last reference list.
        if (!names.empty()) {
            SetBE32(m, 48, uint32(m.size()));
            out.names = out.map + m.size();
        }
        m.insert(m.end(), names.begin(), names.end());
        mapLength = uint32(m.size());
        b.insert(b.end(), m.begin(), m.end());
    }
    // Header, and its copy at the start of the map.
    Bytes h;
    PutBE32(h, FourCC("RSRC"));
    PutBE16(h, uint16(o.lineEnd));
    PutBE16(h, uint16(o.version));
    PutBE32(h, o.fileType);
    PutBE32(h, o.creator);
    PutBE32(h, mapOffset);
    PutBE32(h, mapLength);
    PutBE32(h, 32);
    PutBE32(h, uint32(data.size()));
    // The header goes over the 32 bytes kept free at base, and the same bytes go over the first 32
    // of the map.
    std::copy(h.begin(), h.end(), b.begin() + out.base);
    if (!rs.empty()) std::copy(h.begin(), h.end(), b.begin() + out.map);
    // Five words, 20 bytes, and the last four bytes of the file are the offset of the resource
    // file. An opening that finds no header at the start of the file goes by that last word.
    if (o.trailer) {
        PutBE32(b, FourCC("APPB"));
        PutBE32(b, 3);
        PutBE32(b, 0x005DC000);
        PutBE32(b, o.trailerFlags);
        PutBE32(b, uint32(out.base));
    }
    return out;
}

// ---- Bodies of the list kinds ----

Bytes PStrBytes(const std::string &s) {
    Bytes b{uint8(s.size())};
    b.insert(b.end(), s.begin(), s.end());
    return b;
}
// The body of a 'STR#': a 16-bit count, here the true number of items, then the Pascal strings
// without padding. {"alpha", "", "gamma"} gives 2 + 6 + 1 + 6 = 15 bytes.
Bytes StrList(const std::vector<std::string> &items) {
    Bytes b;
    PutBE16(b, uint32(items.size()));
    for (const auto &s : items) {
        Bytes p = PStrBytes(s);
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}
// The body of an 'LST#': a 32-bit count, then for each item a 32-bit length and its bytes, padded
// to a multiple of four. In {"abc", "defgh"} the first item's length is at 4, its bytes at 8, and
// the second item's length at 12.
Bytes LStrList(const std::vector<std::string> &items) {
    Bytes b;
    PutBE32(b, uint32(items.size()));
    for (const auto &s : items) {
        PutBE32(b, uint32(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        while (b.size() % 4) b.push_back(0);
    }
    return b;
}
FPath MakePath(const std::string &text) {
    FPath p = nullptr;
    EXPECT_EQ(FTextToPath(text.data(), int32(text.size()), &p), mgNoErr);
    return p;
}
// Converts through a string handle that this function owns and frees; the path itself stays the
// caller's.
std::string PathText(FPath p) {
    LStrHandle s = nullptr;
    EXPECT_EQ(FPathToAZUnixString(p, &s), mgNoErr);
    std::string t = Str((*s)->str, size_t((*s)->cnt));
    AZDisposeHandle(reinterpret_cast<UHandle>(s));
    return t;
}
// Calls FFlattenPath twice: with no buffer to learn the size, then to fill a buffer of exactly
// that size.
Bytes FlatPath(const std::string &text) {
    FPath p = MakePath(text);
    Bytes b(size_t(FFlattenPath(p, nullptr)));
    FFlattenPath(p, b.data());
    FDisposePath(p);
    return b;
}
// The body of a 'PTH#': a 32-bit count, then flattened paths, each padded to a multiple of four.
// The first path starts at offset 4 with its tag 'PTH0' and has its length at offset 8; the damage
// to list bodies aims at these two places.
Bytes PathList(const std::vector<std::string> &paths) {
    Bytes b;
    PutBE32(b, uint32(paths.size()));
    for (const auto &t : paths) {
        Bytes f = FlatPath(t);
        b.insert(b.end(), f.begin(), f.end());
        while (b.size() % 4) b.push_back(0);
    }
    return b;
}

// ---- Files ----

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/qbrsrctest.XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(dir_); }
    // Writes the bytes and returns the path. An existing file of that name is truncated and
    // rewritten in place, so anyone who has it open sees the change; tests that replace a file
    // under an open one write to another name and rename it.
    std::string File(const std::string &name, const Bytes &b) const {
        std::string p = dir_ + "/" + name;
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
        return p;
    }
    const std::string &Dir() const { return dir_; }

private:
    std::string dir_;
};

// The count includes ".", ".." and the descriptor opendir itself uses. That is the same surplus in
// each call, so two results can be compared, but one alone is not the number of open descriptors.
int OpenDescriptors() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (readdir(d)) n++;
    closedir(d);
    return n;
}

// The number of entries in the jar that resource refnums come from. Compared before and after a
// failed opening, it shows whether a refnum was left registered.
int32 OpenRefnums() {
    int32 n = 0;
    MCJarSize(gRsrcJar, &n);
    return n;
}

// Copies the bytes into a handle of exactly their size. The empty vector is left out because its
// data pointer may be null, which memcpy does not allow even for a length of 0.
UHandle ImageOf(const Bytes &b) {
    UHandle h = AZNewHandle(int32(b.size()));
    if (!b.empty()) memcpy(*h, b.data(), b.size());
    return h;
}

enum class Via { ReadOnlyFile, ReadWriteFile, Image };

// Opens the bytes as a resource file the given way.
MgErr OpenBytes(const TempDir &dir, const Bytes &b, Via via, RsrcFileRefnum *ref, uint32 *type = nullptr,
                uint32 *creator = nullptr) {
    if (via == Via::Image) {
        UHandle image = ImageOf(b);
        MgErr err = ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, ref, type, creator, image);
        // A failed opening leaves the image with the caller, so it is freed here. After a success
        // it belongs to the refnum and must not be freed by the test.
        if (err) AZDisposeHandle(image);
        return err;
    }
    // Gives a new file name for each opening in this process, so that opening changed bytes does
    // not rewrite a file that another refnum still has open.
    static int counter = 0;
    std::string file = dir.File("f" + std::to_string(counter++), b);
    FPath p = MakePath(file);
    MgErr err = ROpenFile(p, via == Via::ReadOnlyFile ? kRsrcOpenReadOnly : kRsrcOpenReadWrite, ref, type, creator);
    // The path is needed only for the call itself and is freed whether or not the file opened.
    FDisposePath(p);
    return err;
}

MgErr CloseRsrc(RsrcFileRefnum ref) { return RCloseFile(ref); }

std::string HandleText(UHandle h) { return Str(*h, size_t(AZGetHandleSize(h))); }

const uint32 kText = FourCC("TEXT");
const uint32 kIcon = FourCC("ICON");
// A type of the tests' own: RGetPath is told the type to look for, while RGetIndPath takes only an
// id and reads the 'PTH#' of that id.
const uint32 kPath = FourCC("PATH");

// Every kind of resource the readers know, with names and attributes.
std::vector<Res> Sample() {
    return {
        {kText, 300, "third", 0x10, Text("three hundred")},
        {kText, -5, std::nullopt, 0, Text("minus five")},
        {kText, 128, "first", 0x8, Text("one two eight")},
        {kRsrcTypeString, 1, std::nullopt, 0, PStrBytes("a single string")},
        {kRsrcTypeStringList, 7, "msgs", 0, StrList({"alpha", "", "gamma"})},
        {kRsrcTypeLStrList, 8, std::nullopt, 0, LStrList({"long one", "", "xyz"})},
        {kRsrcTypePathList, 9, std::nullopt, 0, PathList({"/usr/lib", "rel/dir", "/"})},
        {kPath, 10, std::nullopt, 0, FlatPath("/home/user/file.txt")},
        {kIcon, 0, std::nullopt, 0, Bytes{}},
    };
}

class RsrcRead : public ::testing::TestWithParam<Via> {
protected:
    TempDir dir;
};

// Goes through the readers in one run on one open file, so handles loaded early stay attached
// while later readers work. Output variables are often set to something wrong first, to show that
// a failing call clears them.
TEST_P(RsrcRead, EveryReaderOnEveryListKind) {
    RsrcFileRefnum ref = kNoRsrcFile;
    uint32 type = 0, creator = 0;
    ASSERT_EQ(OpenBytes(dir, Build(Sample()).bytes, GetParam(), &ref, &type, &creator), mgNoErr);
    EXPECT_EQ(type, FourCC("APPL"));
    EXPECT_EQ(creator, FourCC("QRBT"));

    // Types in first-appearance order.
    int32 n = 0;
    // Seven types come from nine resources, because the three TEXT entries form one type.
    ASSERT_EQ(RCountTypes(ref, &n), mgNoErr);
    EXPECT_EQ(n, 7);
    const uint32 order[] = {kText, kRsrcTypeString, kRsrcTypeStringList, kRsrcTypeLStrList, kRsrcTypePathList, kPath, kIcon};
    for (int32 i = 1; i <= 7; i++) {
        uint32 t = 0;
        EXPECT_EQ(RGetIndType(ref, &t, i), mgNoErr);
        EXPECT_EQ(t, order[i - 1]);
    }
    uint32 t = 1;
    // Indices start at 1, so 0 is out of range like 8. t was set to 1 beforehand to show that the
    // failing call writes 0.
    EXPECT_EQ(RGetIndType(ref, &t, 0), mgErrRsrcNotFound);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(RGetIndType(ref, &t, 8), mgErrRsrcNotFound);

    // Ids, indices (id order, signed) and names.
    EXPECT_EQ(RCount(ref, kText, &n), mgNoErr);
    EXPECT_EQ(n, 3);
    // A type that is absent is no error for counting: the result is 0 and the call succeeds. RGet
    // for the same type gives mgErrRsrcNotFound.
    EXPECT_EQ(RCount(ref, FourCC("NONE"), &n), mgNoErr);
    EXPECT_EQ(n, 0);
    // Index order is the order of signed ids, not the order in Sample(): -5, then 128, then 300.
    const char *byIndex[] = {"minus five", "one two eight", "three hundred"};
    for (int32 i = 1; i <= 3; i++) {
        UHandle h = nullptr;
        ASSERT_EQ(RGetInd(ref, kText, i, &h), mgNoErr);
        EXPECT_EQ(HandleText(h), byIndex[i - 1]);
    }
    // An invalid pointer stands in the output first, so that a null afterwards can only have been
    // written by the failing call.
    UHandle h = reinterpret_cast<UHandle>(1);
    EXPECT_EQ(RGetInd(ref, kText, 0, &h), mgErrRsrcNotFound);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(RGetInd(ref, kText, 4, &h), mgErrRsrcNotFound);

    ASSERT_EQ(RGet(ref, kText, 128, &h), mgNoErr);
    EXPECT_EQ(HandleText(h), "one two eight");
    EXPECT_EQ(RGet(ref, kText, 129, &h), mgErrRsrcNotFound);
    EXPECT_EQ(RGet(ref, FourCC("NONE"), 128, &h), mgErrRsrcNotFound);
    ASSERT_EQ(RGetNamed(ref, kText, "third"_ps, &h), mgNoErr);
    EXPECT_EQ(HandleText(h), "three hundred");
    // Names are compared with their case, so "Third" does not find "third".
    EXPECT_EQ(RGetNamed(ref, kText, "Third"_ps, &h), mgErrRsrcNotFound);
    // A resource of length 0 is present: it gives a handle of size 0 rather than an error.
    ASSERT_EQ(RGet(ref, kIcon, 0, &h), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(h), 0);

    // Information on loaded handles: id, type, name, attributes, size.
    struct InfoCase {
        uint32 type;
        int32 id;
        const char *name;
        uint32 attrs;
        int32 size;
    } infos[] = {
        {kText, 300, "third", 0x10, 13},
        {kText, -5, "", 0, 10},
        {kText, 128, "first", 0x8, 13},
        {kRsrcTypeStringList, 7, "msgs", 0, 2 + 6 + 1 + 6},
    };
    for (const InfoCase &c : infos) {
        ASSERT_EQ(RGet(ref, c.type, c.id, &h), mgNoErr);
        int32 id = 0;
        uint32 ty = 0, attrs = 0;
        int32 size = 0;
        // Room for the longest Pascal string: one length byte and 255 characters.
        uint8 name[256];
        EXPECT_EQ(RGetInfo(h, &id, &ty, name), mgNoErr);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(ty, c.type);
        EXPECT_EQ(PStrText(name), c.name);
        EXPECT_EQ(RGetAttrs(h, &attrs), mgNoErr);
        EXPECT_EQ(attrs, c.attrs);
        EXPECT_EQ(RSize(h, &size), mgNoErr);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(RLoad(h), mgNoErr);
    }

    // 'STR '
    ASSERT_EQ(RGetString(ref, 1, &h), mgNoErr);
    EXPECT_EQ(PStrText(*h), "a single string");

    // 'STR#': items from 1; 0 and count + 1 give 15 and an empty string.
    uint8 buf[256];
    const char *strs[] = {"alpha", "", "gamma"};
    for (int32 i = 1; i <= 3; i++) {
        EXPECT_EQ(RGetIndString(ref, buf, 7, i), mgNoErr);
        EXPECT_EQ(PStrText(buf), strs[i - 1]);
    }
    // The values are one below the first index, one above the count of 3, and a negative one. The
    // length byte is set to 9 first to show that each failure leaves an empty string.
    for (int32 bad : {0, 4, -1}) {
        buf[0] = 9;
        EXPECT_EQ(RGetIndString(ref, buf, 7, bad), mgErrRsrcNotFound);
        EXPECT_EQ(buf[0], 0);
    }
    EXPECT_EQ(RGetIndString(ref, buf, 99, 1), mgErrRsrcNotFound);

    // 'LST#': a new caller-owned handle each time, native length.
    const char *lstrs[] = {"long one", "", "xyz"};
    for (int32 i = 1; i <= 3; i++) {
        LStrHandle l = nullptr;
        ASSERT_EQ(RGetIndLString(ref, &l, 8, i), mgNoErr);
        EXPECT_EQ(Str((*l)->str, size_t((*l)->cnt)), lstrs[i - 1]);
        // The string handed out is a copy and not a resource, so the resource manager does not
        // know it and the caller has to free it.
        EXPECT_EQ(RLoad(reinterpret_cast<UHandle>(l)), mgErrRsrcNotFound);
        AZDisposeHandle(reinterpret_cast<UHandle>(l));
    }
    LStrHandle l = reinterpret_cast<LStrHandle>(1);
    EXPECT_EQ(RGetIndLString(ref, &l, 8, 0), mgErrRsrcNotFound);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(RGetIndLString(ref, &l, 8, 4), mgErrRsrcNotFound);

    // 'PTH#' and a single flattened path.
    const char *paths[] = {"/usr/lib", "rel/dir", "/"};
    for (int32 i = 1; i <= 3; i++) {
        FPath p = nullptr;
        ASSERT_EQ(RGetIndPath(ref, &p, 9, i), mgNoErr);
        EXPECT_EQ(PathText(p), paths[i - 1]);
        FDisposePath(p);
    }
    FPath p = reinterpret_cast<FPath>(1);
    EXPECT_EQ(RGetIndPath(ref, &p, 9, 0), mgErrRsrcNotFound);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(RGetIndPath(ref, &p, 9, 4), mgErrRsrcNotFound);
    ASSERT_EQ(RGetPath(ref, kPath, 10, &p), mgNoErr);
    EXPECT_EQ(PathText(p), "/home/user/file.txt");
    FDisposePath(p);
    EXPECT_EQ(RGetPath(ref, kPath, 11, &p), mgErrRsrcNotFound);

    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
    // Closing ends the refnum itself: the error speaks of the file, not of a resource that is
    // absent.
    EXPECT_EQ(RGet(ref, kText, 128, &h), mgErrRsrcFileNotFound);
}

// Follows one resource through its states: loaded and shared between calls, released, loaded
// again, and detached. A handle is attached to its file until RRelease or RDetach; the calls that
// take a handle give mgErrRsrcNotFound once it is not.
TEST_P(RsrcRead, LoadedHandlesStayUntilReleasedOrDetached) {
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, Build(Sample()).bytes, GetParam(), &ref), mgNoErr);
    UHandle a = nullptr, b = nullptr;
    ASSERT_EQ(RGet(ref, kText, 128, &a), mgNoErr);
    ASSERT_EQ(RGet(ref, kText, 128, &b), mgNoErr);
    // A second RGet gives the handle already loaded, not another copy. So one RRelease ends it for
    // both callers.
    EXPECT_EQ(a, b);

    // Released: the next RGet loads a fresh copy.
    EXPECT_EQ(RRelease(a), mgNoErr);
    EXPECT_EQ(RLoad(a), mgErrRsrcNotFound);
    EXPECT_EQ(RRelease(a), mgErrRsrcNotFound);
    // The new handle is not compared with the old one: the allocator may give the freed block out
    // again, and equal addresses would mean nothing.
    ASSERT_EQ(RGet(ref, kText, 128, &b), mgNoErr);
    EXPECT_EQ(HandleText(b), "one two eight");

    // Detached: the caller owns the handle; the file no longer knows it.
    EXPECT_EQ(RDetach(b), mgNoErr);
    EXPECT_EQ(RLoad(b), mgErrRsrcNotFound);
    int32 id = 1;
    EXPECT_EQ(RGetInfo(b, &id, nullptr, nullptr), mgErrRsrcNotFound);
    // The outputs are reset on failure as well: id was 1 and becomes 0, and the size below becomes
    // -1, which cannot be taken for an empty resource.
    EXPECT_EQ(id, 0);
    int32 size = 0;
    EXPECT_EQ(RSize(b, &size), mgErrRsrcNotFound);
    EXPECT_EQ(size, -1);
    UHandle c = nullptr;
    ASSERT_EQ(RGet(ref, kText, 128, &c), mgNoErr);
    // b is still allocated here, so a different address proves that the file loaded a second copy
    // and did not hand out the detached one.
    EXPECT_NE(c, b);
    EXPECT_EQ(HandleText(b), "one two eight");
    AZDisposeHandle(b);

    EXPECT_EQ(RLoad(nullptr), mgErrRsrcNotFound);
    EXPECT_EQ(RRelease(nullptr), mgErrRsrcNotFound);

    // A path reader frees only a copy it loaded itself: a handle the caller
    // holds stays attached and valid.
    UHandle held = nullptr;
    ASSERT_EQ(RGet(ref, kRsrcTypePathList, 9, &held), mgNoErr);
    FPath p = nullptr;
    ASSERT_EQ(RGetIndPath(ref, &p, 9, 2), mgNoErr);
    FDisposePath(p);
    EXPECT_EQ(RLoad(held), mgNoErr);
    ASSERT_EQ(RGet(ref, kPath, 10, &held), mgNoErr);
    ASSERT_EQ(RGetPath(ref, kPath, 10, &p), mgNoErr);
    FDisposePath(p);
    EXPECT_EQ(RLoad(held), mgNoErr);
    // ... and one it loaded is not kept.
    UHandle pathList = nullptr;
    ASSERT_EQ(RRelease(held), mgNoErr);
    ASSERT_EQ(RGetPath(ref, kPath, 10, &p), mgNoErr);
    FDisposePath(p);
    ASSERT_EQ(RGet(ref, kRsrcTypePathList, 9, &pathList), mgNoErr);
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);  // frees every attached handle (LeakSanitizer checks)
}

// RGetDetached against RGet and RDetach, on two files of the same random
// resources: a random run of getting detached, getting (the resource stays
// loaded, so that the next detach takes a loaded handle), and releasing, on
// resources present and absent, must give the same answers and bytes, and
// leave each detached handle unknown to its file.
TEST_P(RsrcRead, GettingDetachedIsGettingThenDetaching) {
    // The fixed seed makes each run use the same sequence, and SCOPED_TRACE names the round and
    // step of a failure, so it can be reproduced.
    std::mt19937 random(55);
    const uint32 types[] = {kText, kIcon, FourCC("DATA")};
    for (int32 round = 0; round < 20; round++) {
        std::vector<Res> rs;
        for (uint32 type : types) {
            for (int32 n = int32(random() % 12); n > 0; n--) {
                // Ids run from -5 to 34, for the resources here and for the requests below. With
                // at most 11 resources of a type, requests hit both present and absent ones.
                const int32 id = int32(random() % 40) - 5;
                bool taken = false;
                for (const Res &r : rs) taken = taken || (r.type == type && r.id == id);
                // A repeated type and id pair would make the map invalid and the opening fail, so
                // it is skipped; a type can therefore get fewer resources than drawn.
                if (taken) continue;
                Bytes data(random() % 64);
                for (uint8 &b : data) b = uint8(random());
                rs.push_back({type, id, std::nullopt, 0, data});
            }
        }
        const Bytes bytes = Build(rs).bytes;
        RsrcFileRefnum plain = kNoRsrcFile, joined = kNoRsrcFile;
        ASSERT_EQ(OpenBytes(dir, bytes, GetParam(), &plain), mgNoErr);
        ASSERT_EQ(OpenBytes(dir, bytes, GetParam(), &joined), mgNoErr);
        // After each step both files must have the same resources loaded. Each case keeps this by
        // doing the same to both, and the comparison in later steps depends on it.
        for (int32 step = 0; step < 200; step++) {
            SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(step));
            const uint32 type = types[random() % 3];
            const int32 id = int32(random() % 40) - 5;
            UHandle a = nullptr, b = nullptr;
            switch (random() % 3) {
            case 0: {
                MgErr errA = RGet(plain, type, id, &a);
                // When the detach fails, a still holds the attached handle; it is cleared so that
                // it can be compared with b, which is null after an error.
                if (!errA && (errA = RDetach(a)) != mgNoErr) a = nullptr;
                const MgErr errB = RGetDetached(joined, type, id, &b);
                ASSERT_EQ(errA, errB);
                ASSERT_EQ(!a, !b);
                if (a) {
                    EXPECT_EQ(HandleText(a), HandleText(b));
                    EXPECT_EQ(RLoad(a), mgErrRsrcNotFound);
                    EXPECT_EQ(RLoad(b), mgErrRsrcNotFound);
                    // Both handles were detached and belong to the test now; closing the files
                    // would not free them.
                    AZDisposeHandle(a);
                    AZDisposeHandle(b);
                }
                break;
            }
            case 1: {
                // Nothing is released here, so the resource stays loaded in both files and a later
                // case 0 has to detach a loaded handle.
                ASSERT_EQ(RGet(plain, type, id, &a), RGet(joined, type, id, &b));
                if (a) {
                    EXPECT_EQ(HandleText(a), HandleText(b));
                }
                break;
            }
            default:
                // Loads the resource if it is not loaded and then releases it, which puts it back
                // to unloaded in both files. An absent resource leaves both unchanged.
                if (RGet(plain, type, id, &a) == mgNoErr) {
                    ASSERT_EQ(RGet(joined, type, id, &b), mgNoErr);
                    EXPECT_EQ(RRelease(a), RRelease(b));
                }
                break;
            }
        }
        EXPECT_EQ(CloseRsrc(plain), mgNoErr);
        EXPECT_EQ(CloseRsrc(joined), mgNoErr);
    }
    UHandle none = nullptr;
    EXPECT_EQ(RGetDetached(kNoRsrcFile, kText, 1, &none), RGet(kNoRsrcFile, kText, 1, &none));
    EXPECT_EQ(none, nullptr);
    // A null output pointer is reported before the refnum is looked at: the same refnum with a
    // valid pointer gives what RGet gives.
    EXPECT_EQ(RGetDetached(kNoRsrcFile, kText, 1, nullptr), mgErrArg);
}

// The file is a bare header with map length 0. n and t start at 9, so the zeros afterwards were
// written by the calls.
TEST_P(RsrcRead, EmptyFileOpens) {
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, Build({}).bytes, GetParam(), &ref), mgNoErr);
    UHandle h = nullptr;
    int32 n = 9;
    uint32 t = 9;
    EXPECT_EQ(RGet(ref, kText, 1, &h), mgErrRsrcNotFound);
    EXPECT_EQ(RGetInd(ref, kText, 1, &h), mgErrRsrcNotFound);
    EXPECT_EQ(RCountTypes(ref, &n), mgNoErr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(RCount(ref, kText, &n), mgNoErr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(RGetIndType(ref, &t, 1), mgErrRsrcNotFound);
    EXPECT_EQ(t, 0u);
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
}

TEST_P(RsrcRead, VersionTwoOpensAndIsUpgradedVersionThreeNeedsTheLineEnd) {
    BuildOptions o;
    o.version = 2;
    o.lineEnd = 0x1234;
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, Build(Sample(), o).bytes, GetParam(), &ref), mgNoErr);
    {
        // The record is reached through the internal functions, so the lock is held while its
        // fields are read. The inner block gives it up before the public calls that follow.
        RsrcLock lock;
        RsrcFileRec *rec = nullptr;
        ASSERT_EQ(RsrcCheckRefnum(ref, "test", &rec), mgNoErr);
        // The file says version 2 and line end 0x1234; the map in memory says 3 and 0x0D0A. The
        // words after the header copy hold the file's own refnum and the read-only flag, which is
        // clear only for the file opened for writing.
        EXPECT_EQ(int16(RsrcMapOf(rec)->header.version), 3);
        EXPECT_EQ(int16(RsrcMapOf(rec)->header.lineEnd), 0x0D0A);
        EXPECT_EQ(uint32(RsrcMapOf(rec)->refnum), ref);
        EXPECT_EQ(uint32(RsrcMapOf(rec)->flags), GetParam() == Via::ReadWriteFile ? 0u : kRsrcMapReadOnly);
    }
    UHandle h = nullptr;
    EXPECT_EQ(RGet(ref, kText, 300, &h), mgNoErr);
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);

    // o still has the line end 0x1234, which version 2 was allowed to have. Version 1 is then
    // refused even with the right line end, and the higher version 7 opens.
    o.version = 3;
    EXPECT_EQ(OpenBytes(dir, Build(Sample(), o).bytes, GetParam(), &ref), mgErrRsrcFileNotFound);
    o.version = 1;
    o.lineEnd = 0x0D0A;
    EXPECT_EQ(OpenBytes(dir, Build(Sample(), o).bytes, GetParam(), &ref), mgErrRsrcFileNotFound);
    o.version = 7;
    EXPECT_EQ(OpenBytes(dir, Build(Sample(), o).bytes, GetParam(), &ref), mgNoErr);
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
}

TEST_P(RsrcRead, ItemPastTheDataLengthGivesFourAndStaysUnloaded) {
    std::vector<Res> rs = {{kText, 1, std::nullopt, 0, Text("good")}, {kText, 2, std::nullopt, 0, Text("bad!")}};
    Built built = Build(rs);
    // Item 2 lies at data offset 8; its length word claims more than is there.
    SetBE32(built.bytes, built.base + 32 + 8, 9);
    RsrcFileRefnum ref = kNoRsrcFile;
    // The opening succeeds: an item's length word is not checked until the item is loaded. The
    // damage to one item thus leaves the others readable.
    ASSERT_EQ(OpenBytes(dir, built.bytes, GetParam(), &ref), mgNoErr);
    UHandle h = nullptr;
    EXPECT_EQ(RGet(ref, kText, 2, &h), mgErrEOF);
    EXPECT_EQ(h, nullptr);
    // The same request again gives the same error, so the failed load has left no half-loaded
    // handle behind.
    EXPECT_EQ(RGet(ref, kText, 2, &h), mgErrEOF);
    EXPECT_EQ(RGetInd(ref, kText, 2, &h), mgErrEOF);
    ASSERT_EQ(RGet(ref, kText, 1, &h), mgNoErr);
    EXPECT_EQ(HandleText(h), "good");

    // A data offset past the data length, and one whose length word would
    // straddle its end.
    SetBE32(built.bytes, built.refs + 20 + 12, 0xFFFFFFFC);
    ASSERT_EQ(CloseRsrc(ref), mgNoErr);
    ASSERT_EQ(OpenBytes(dir, built.bytes, GetParam(), &ref), mgNoErr);
    EXPECT_EQ(RGet(ref, kText, 2, &h), mgErrEOF);
    ASSERT_EQ(CloseRsrc(ref), mgNoErr);
    // The data area has 16 bytes, so a length word at 14 would end at 18.
    SetBE32(built.bytes, built.refs + 20 + 12, 14);
    ASSERT_EQ(OpenBytes(dir, built.bytes, GetParam(), &ref), mgNoErr);
    EXPECT_EQ(RGet(ref, kText, 2, &h), mgErrEOF);
    ASSERT_EQ(CloseRsrc(ref), mgNoErr);
}

// The lists are valid resources with damaged contents, so the file opens and each reader has to
// check its own list. String lists answer mgErrEOF and paths mgErrMemCorrupt.
TEST_P(RsrcRead, DamagedListBodies) {
    Bytes shortStr = StrList({"abc", "defg"});
    shortStr.resize(shortStr.size() - 2);  // the second string runs past the body
    Bytes hugeCount = StrList({"abc"});
    // The count claims 32767 items and one is there. Item 1 can still be read; items 2 and 30000
    // are within the claimed count, so the reader runs into the end of the body and answers
    // mgErrEOF, not mgErrRsrcNotFound.
    SetBE16(hugeCount, 0, 0x7FFF);
    Bytes shortL = LStrList({"abc", "defgh"});
    // Offset 12 is 4 for the count, 4 for the first length and 4 for "abc" with its padding. The
    // value is close to the largest int32, so adding the position to it in 32 bits could overflow.
    SetBE32(shortL, 12, 0x7FFFFFF0);  // second item's length
    Bytes negL = LStrList({"abc"});
    // Read as a signed number the first item's length is -1.
    SetBE32(negL, 4, 0xFFFFFFFF);
    Bytes noTag = PathList({"/a", "/b"});
    // Item 2 is asked for below, so item 1 is only stepped over; its tag is checked all the same.
    noTag[4] = 'X';                   // first item passed over is not 'PTH0'
    Bytes shortP = PathList({"/a"});
    // Offset 8 holds the flattened path's own length, behind the count and the tag.
    SetBE32(shortP, 8, 5000);
    std::vector<Res> rs = {
        {kRsrcTypeStringList, 1, std::nullopt, 0, shortStr},
        {kRsrcTypeStringList, 2, std::nullopt, 0, hugeCount},
        {kRsrcTypeStringList, 3, std::nullopt, 0, Bytes{0}},
        {kRsrcTypeLStrList, 1, std::nullopt, 0, shortL},
        {kRsrcTypeLStrList, 2, std::nullopt, 0, negL},
        {kRsrcTypeLStrList, 3, std::nullopt, 0, Bytes{0, 0}},
        {kRsrcTypePathList, 1, std::nullopt, 0, noTag},
        {kRsrcTypePathList, 2, std::nullopt, 0, shortP},
        {kPath, 1, std::nullopt, 0, Text("PTH0\0\0\0\x40garbage")},
        {kPath, 2, std::nullopt, 0, Bytes{}},
    };
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, Build(rs).bytes, GetParam(), &ref), mgNoErr);
    uint8 buf[256];
    EXPECT_EQ(RGetIndString(ref, buf, 1, 1), mgNoErr);
    EXPECT_EQ(PStrText(buf), "abc");
    EXPECT_EQ(RGetIndString(ref, buf, 1, 2), mgErrEOF);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(RGetIndString(ref, buf, 2, 1), mgNoErr);
    EXPECT_EQ(RGetIndString(ref, buf, 2, 2), mgErrEOF);
    EXPECT_EQ(RGetIndString(ref, buf, 2, 30000), mgErrEOF);
    EXPECT_EQ(RGetIndString(ref, buf, 3, 1), mgErrEOF);
    LStrHandle l = nullptr;
    ASSERT_EQ(RGetIndLString(ref, &l, 1, 1), mgNoErr);
    AZDisposeHandle(reinterpret_cast<UHandle>(l));
    EXPECT_EQ(RGetIndLString(ref, &l, 1, 2), mgErrEOF);
    EXPECT_EQ(RGetIndLString(ref, &l, 2, 1), mgErrEOF);
    EXPECT_EQ(RGetIndLString(ref, &l, 3, 1), mgErrEOF);
    EXPECT_EQ(l, nullptr);
    FPath p = nullptr;
    EXPECT_EQ(RGetIndPath(ref, &p, 1, 2), mgErrMemCorrupt);
    EXPECT_EQ(RGetIndPath(ref, &p, 2, 1), mgErrMemCorrupt);
    EXPECT_EQ(RGetPath(ref, kPath, 1, &p), mgErrMemCorrupt);
    EXPECT_EQ(RGetPath(ref, kPath, 2, &p), mgErrMemCorrupt);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
}

INSTANTIATE_TEST_SUITE_P(Via, RsrcRead, ::testing::Values(Via::ReadOnlyFile, Via::ReadWriteFile, Via::Image),
                         [](const ::testing::TestParamInfo<Via> &i) {
                             // The names appear at the end of the test names, as in
                             // Via/RsrcRead.EmptyFileOpens/Image, so a filter can pick one way of
                             // opening.
                             return i.param == Via::ReadOnlyFile    ? std::string("ReadOnlyFile")
                                    : i.param == Via::ReadWriteFile ? std::string("ReadWriteFile")
                                                                    : std::string("Image");
                         });

// ---- Malformed files and maps ----

struct Malformed {
    const char *what;
    std::function<void(Built &)> damage;
};

// Two types, named and unnamed resources: the file every case damages.
std::vector<Res> Victim() {
    return {
        {kText, 1, "one", 0, Text("first")},
        {kText, 2, std::nullopt, 0, Text("second")},
        {kText, 3, "three", 0, Text("third")},
        {kIcon, 5, "icon", 0, Text("pixels")},
    };
}

// Offsets into the victim's map (relative to Built::map).
constexpr size_t kNameListWord = 48, kTypeCount = 52, kType1 = 56, kType2 = 68, kRefs = 80;
// The position of entry i in the map, counted across both types: RefEntry(3) = 80 + 60 = 140 is
// the ICON entry, as the two lists follow each other without a gap.
constexpr size_t RefEntry(int i) { return kRefs + 20 * size_t(i); }

// Each case breaks one rule and leaves the rest valid. Header words are changed at base: map
// offset at 16, map length at 20, data offset at 24, data length at 28; the others are changed in
// the map. The smallest map with a resource has 52 + 4 + 12 + 20 = 88 bytes. Counts are stored
// less one, so writing 2 for the types claims three.
const Malformed kMalformed[] = {
    {"bad magic", [](Built &b) { b.bytes[b.base] = 'X'; }},
    {"header cut short", [](Built &b) { b.bytes.resize(20); }},
    {"file cut inside the map", [](Built &b) { b.bytes.resize(b.bytes.size() - 3); }},
    {"file cut inside the data", [](Built &b) { b.bytes.resize(b.map - 8); }},
    {"map offset past the end", [](Built &b) { SetBE32(b.bytes, b.base + 16, 0x7FFFFF00); }},
    {"map length past the end", [](Built &b) { SetBE32(b.bytes, b.base + 20, GetBE32(b.bytes, b.base + 20) + 1); }},
    {"map length wraps", [](Built &b) { SetBE32(b.bytes, b.base + 20, 0xFFFFFFF0); }},
    {"map overlapping the header", [](Built &b) { SetBE32(b.bytes, b.base + 16, 8); }},
    {"map overlapping the data", [](Built &b) {
         // The data length grows from 48 to 56, so the data would end at 88 while the map starts
         // at 80.
         SetBE32(b.bytes, b.base + 28, GetBE32(b.bytes, b.base + 28) + 8);
     }},
    {"map too short for a type list", [](Built &b) { SetBE32(b.bytes, b.base + 20, 52); }},
    {"map between 32 and 88 bytes", [](Built &b) { SetBE32(b.bytes, b.base + 20, 60); }},
    {"data offset inside the header", [](Built &b) { SetBE32(b.bytes, b.base + 24, 4); }},
    {"data length past the end", [](Built &b) { SetBE32(b.bytes, b.base + 28, 0x7FFFFFFF); }},
    {"data offset wraps", [](Built &b) { SetBE32(b.bytes, b.base + 24, 0xFFFFFFF0); }},
    {"type-list offset not 52", [](Built &b) { SetBE32(b.bytes, b.map + 44, 56); }},
    {"huge type count", [](Built &b) { SetBE32(b.bytes, b.map + kTypeCount, 0x7FFFFFFE); }},
    {"type count one too many", [](Built &b) { SetBE32(b.bytes, b.map + kTypeCount, 2); }},
    {"no types", [](Built &b) { SetBE32(b.bytes, b.map + kTypeCount, 0xFFFFFFFF); }},
    {"negative type count", [](Built &b) { SetBE32(b.bytes, b.map + kTypeCount, 0x80000000); }},
    {"huge resource count", [](Built &b) { SetBE32(b.bytes, b.map + kType1 + 4, 0x7FFFFFFF); }},
    {"resource count runs into the next list", [](Built &b) { SetBE32(b.bytes, b.map + kType1 + 4, 3); }},
    {"negative resource count", [](Built &b) { SetBE32(b.bytes, b.map + kType2 + 4, 0xFFFFFFFF); }},
    {"reference lists overlapping", [](Built &b) {
         // Both types then have their reference list at 28.
         SetBE32(b.bytes, b.map + kType2 + 8, GetBE32(b.bytes, b.map + kType1 + 8));
     }},
    {"reference list past the end", [](Built &b) { SetBE32(b.bytes, b.map + kType2 + 8, 0x7FFFFFF0); }},
    {"reference list negative", [](Built &b) { SetBE32(b.bytes, b.map + kType2 + 8, 0xFFFFFFF0); }},
    {"gap between reference lists", [](Built &b) {
         // Moves the second list from 88 to 108, one entry past the end of the first. Reference
         // lists have to follow one another directly.
         SetBE32(b.bytes, b.map + kType2 + 8, GetBE32(b.bytes, b.map + kType2 + 8) + 20);
     }},
    {"ids out of order", [](Built &b) { SetBE32(b.bytes, b.map + RefEntry(0), 7); }},
    {"duplicate ids", [](Built &b) { SetBE32(b.bytes, b.map + RefEntry(1), 1); }},
    {"duplicate types", [](Built &b) { SetBE32(b.bytes, b.map + kType2, kText); }},
    {"name offset past the end", [](Built &b) { SetBE32(b.bytes, b.map + RefEntry(0) + 4, 0x10000); }},
    {"name offset negative", [](Built &b) { SetBE32(b.bytes, b.map + RefEntry(0) + 4, 0xFFFFFFF0); }},
    {"name running past the end", [](Built &b) { b.bytes[b.names + 4 + 6] = 200; }},  // "icon"'s length
    {"two entries sharing a name", [](Built &b) { SetBE32(b.bytes, b.map + RefEntry(2) + 4, 0); }},
    {"overlapping names", [](Built &b) { b.bytes[b.names] = 5; }},  // "one" runs into "three"
    {"name without a name list", [](Built &b) { SetBE32(b.bytes, b.map + kNameListWord, 0); }},
    {"name list not behind the references", [](Built &b) {
         // Moves the name list from 160 to 156, into the last reference entry.
         SetBE32(b.bytes, b.map + kNameListWord, GetBE32(b.bytes, b.map + kNameListWord) - 4);
     }},
    {"name list offset negative", [](Built &b) { SetBE32(b.bytes, b.map + kNameListWord, 0xFFFFFF00); }},
};

class RsrcMalformed : public ::testing::TestWithParam<Via> {
protected:
    TempDir dir;
};

TEST_P(RsrcMalformed, EveryCaseIsNotAResourceFileAndLeavesNothingOpen) {
    // The undamaged file has to open first; otherwise a mistake in the builder would let all the
    // cases below pass for the wrong reason.
    Built good = Build(Victim());
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, good.bytes, GetParam(), &ref), mgNoErr) << "the undamaged file";
    ASSERT_EQ(CloseRsrc(ref), mgNoErr);
    // The baselines are taken after a complete open and close, so that whatever the first opening
    // sets up for good is not counted against a case.
    int descriptors = OpenDescriptors();
    int32 refnums = OpenRefnums();
    for (const Malformed &c : kMalformed) {
        Built b = good;
        c.damage(b);
        // A value other than kNoRsrcFile, to show that the failed opening resets it.
        ref = 77;
        EXPECT_EQ(OpenBytes(dir, b.bytes, GetParam(), &ref), mgErrRsrcFileNotFound) << c.what;
        EXPECT_EQ(ref, kNoRsrcFile) << c.what;
        // Should a damaged file open after all, it is closed here, so that the counts below and in
        // the following cases stay meaningful.
        if (ref) CloseRsrc(ref);
        EXPECT_EQ(OpenDescriptors(), descriptors) << c.what;
        EXPECT_EQ(OpenRefnums(), refnums) << c.what;
    }
}

TEST_P(RsrcMalformed, UnreferencedNameBytesAndAnEmptyNameListAreAccepted) {
    // Names nobody refers to (left by an older writer) harm nothing.
    Built b = Build(Victim());
    // Entry 0 becomes unnamed while the four bytes of "one" stay at the start of the name list.
    // The other names keep their offsets, and "icon" is still found at 10.
    SetBE32(b.bytes, b.map + RefEntry(0) + 4, 0xFFFFFFFF);
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, b.bytes, GetParam(), &ref), mgNoErr);
    UHandle h = nullptr;
    uint8 name[256];
    ASSERT_EQ(RGet(ref, kIcon, 5, &h), mgNoErr);
    EXPECT_EQ(RGetInfo(h, nullptr, nullptr, name), mgNoErr);
    EXPECT_EQ(PStrText(name), "icon");
    EXPECT_EQ(RGetNamed(ref, kText, "one"_ps, &h), mgErrRsrcNotFound);
    ASSERT_EQ(CloseRsrc(ref), mgNoErr);

    // A name list offset at the end of the map with no names left.
    std::vector<Res> rs = {{kText, 1, std::nullopt, 0, Text("x")}};
    Built u = Build(rs);
    // The word at 20 of the header is the map length, so the name list starts exactly where the
    // map ends and is empty.
    SetBE32(u.bytes, u.map + kNameListWord, GetBE32(u.bytes, u.base + 20));
    ASSERT_EQ(OpenBytes(dir, u.bytes, GetParam(), &ref), mgNoErr);
    ASSERT_EQ(CloseRsrc(ref), mgNoErr);
}

INSTANTIATE_TEST_SUITE_P(Via, RsrcMalformed, ::testing::Values(Via::ReadOnlyFile, Via::ReadWriteFile, Via::Image),
                         [](const ::testing::TestParamInfo<Via> &i) {
                             return i.param == Via::ReadOnlyFile    ? std::string("ReadOnlyFile")
                                    : i.param == Via::ReadWriteFile ? std::string("ReadWriteFile")
                                                                    : std::string("Image");
                         });

TEST(RsrcMap, ValidatorReadsOnlyTheGivenBytes) {
    // Every prefix of a valid map is refused without reading past it (the
    // sanitizer checks the reads: each prefix is its own allocation).
    Built b = Build(Victim());
    // The map is the last part of a file built without a trailer, so it reaches to the end of the
    // bytes.
    Bytes map(b.bytes.begin() + long(b.map), b.bytes.end());
    EXPECT_EQ(RsrcValidateMap(map.data(), int64(map.size())), mgNoErr);
    // Lengths from 0 to one less than the full map are tried. Cutting even the last byte has to be
    // noticed, as it belongs to the name "icon".
    for (size_t n = 0; n < map.size(); n++) {
        std::unique_ptr<uint8[]> copy(new uint8[n]);  // exactly n: a read past it is caught
        memcpy(copy.get(), map.data(), n);
        EXPECT_EQ(RsrcValidateMap(copy.get(), int64(n)), mgErrRsrcFileNotFound) << n;
    }
    EXPECT_EQ(RsrcValidateMap(nullptr, 100), mgErrRsrcFileNotFound);
}

// A refnum made from bare payload words has no index of its map: its
// resources are found by searching the map, present ones and only those.
TEST(RsrcMap, RefnumMadeFromPayloadWordsIsSearchedWithoutIndex) {
    std::vector<Res> rs = Sample();
    Built b = Build(rs);
    // Build puts a nonzero stale word into each handle field at 16. The lists lie directly behind
    // one another, so a single running index reaches the entries of all types.
    for (size_t k = 0; k < rs.size(); k++) SetBE32(b.bytes, b.refs + 20 * k + 16, 0);  // no handles
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(RMakeRsrcFileRefnum(&ref, 0, nullptr, nullptr, b.bytes.data() + b.map, nullptr,
                                  b.bytes.data() + b.base + 32, b.bytes.size()),
              mgNoErr);
    for (const Res &r : rs) {
        UHandle h = nullptr;
        ASSERT_EQ(RGet(ref, r.type, r.id, &h), mgNoErr) << r.id;
        EXPECT_EQ(HandleText(h), Str(r.data.data(), r.data.size())) << r.id;
        int32 id = 0;
        EXPECT_EQ(RGetInfo(h, &id, nullptr, nullptr), mgNoErr);
        EXPECT_EQ(id, r.id);
    }
    UHandle h = nullptr;
    EXPECT_EQ(RGet(ref, kText, 301, &h), mgErrRsrcNotFound);
    EXPECT_EQ(RGet(ref, FourCC("NONE"), 300, &h), mgErrRsrcNotFound);
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
}

// ---- Opening ----

class RsrcOpen : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(RsrcOpen, BadArgumentsCloseTheFile) {
    std::string file = dir.File("a", Build(Sample()).bytes);
    FPath p = MakePath(file);
    RsrcFileRefnum ref = 5;
    // Each refused call has to close what it was given, so the number of descriptors is compared
    // once after all of them.
    int descriptors = OpenDescriptors();
    EXPECT_EQ(ROpenFile(p, 2, &ref, nullptr, nullptr), mgErrArg);
    EXPECT_EQ(ref, kNoRsrcFile);
    EXPECT_EQ(ROpenFile(p, -1, &ref, nullptr, nullptr), mgErrArg);

    UHandle image = ImageOf(Build(Sample()).bytes);
    File f = nullptr;
    ASSERT_EQ(FMOpen(&f, p, openReadOnly, denyNeither), mgNoErr);
    // A file and an image together are refused. The file is closed, while the image stays the
    // caller's and is used again in the next call.
    EXPECT_EQ(ROpenFileRefnum(f, kRsrcOpenReadOnly, &ref, nullptr, nullptr, image), mgErrArg);  // f is closed
    // An image can only be opened for reading.
    EXPECT_EQ(ROpenFileRefnum(nullptr, kRsrcOpenReadWrite, &ref, nullptr, nullptr, image), mgErrArg);
    EXPECT_EQ(ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref, nullptr, nullptr, nullptr), mgErrArg);
    // f was closed by the refused call above, so it has to be opened again before it can be passed
    // to the next one.
    ASSERT_EQ(FMOpen(&f, p, openReadOnly, denyNeither), mgNoErr);
    EXPECT_EQ(ROpenFileRefnum(f, 3, &ref, nullptr, nullptr, nullptr), mgErrArg);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    AZDisposeHandle(image);

    FPath missing = MakePath(dir.Dir() + "/missing");
    EXPECT_EQ(ROpenFile(missing, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgErrFileNotFound);
    FDisposePath(missing);
    FDisposePath(p);
}

// Sample() with one resource large enough to make the file larger than what
// is read whole at open (256 KB).
std::vector<Res> LargeSample() {
    std::vector<Res> rs = Sample();
    Bytes big(300 * 1024);
    // The bytes repeat with 256 in the first term only; i / 251 shifts the pattern as it goes on,
    // so data read from a wrong offset is very likely to differ.
    for (size_t i = 0; i < big.size(); i++) big[i] = uint8(i * 7 + i / 251);
    rs.push_back({kText, 4000, "big", 0, big});
    return rs;
}

// How an open file holds its data area.
enum class Held { Copy, Mapping, File };

// The record distinguishes the three by two fields: without dataBase nothing is in memory, and
// with it dataCopy tells a block of its own from a mapping.
Held HeldBy(RsrcFileRefnum ref) {
    RsrcLock lock;
    RsrcFileRec *rec = nullptr;
    EXPECT_EQ(RsrcCheckRefnum(ref, "test", &rec), mgNoErr);
    if (!rec || !rec->dataBase) return Held::File;
    return rec->dataCopy ? Held::Copy : Held::Mapping;
}

// Compares each resource with the bytes it was built from and leaves the handles loaded until the
// file is closed. ASSERT_EQ returns only from this function, so the calling test goes on after a
// failure.
void ExpectEveryResource(RsrcFileRefnum ref, const std::vector<Res> &rs) {
    for (const Res &r : rs) {
        UHandle h = nullptr;
        ASSERT_EQ(RGet(ref, r.type, r.id, &h), mgNoErr) << r.id;
        EXPECT_EQ(HandleText(h), Str(r.data.data(), r.data.size())) << r.id;
    }
}

// A small read-only file is read whole at open, a large one mapped, an
// appended one mapped however small; every resource loads from each. A file
// replaced on disk (written beside and renamed over, as this system saves)
// leaves the open one reading its own resources.
TEST_F(RsrcOpen, SmallFilesAreReadAtOpenLargeOnesMapped) {
    BuildOptions appended;
    appended.prefix = Text(std::string(5000, '\x7f'));
    appended.trailer = true;
    struct Case {
        const char *what;
        std::vector<Res> rs;
        BuildOptions o;
        Held held;
    } cases[] = {
        {"small", Sample(), {}, Held::Copy},
        {"large", LargeSample(), {}, Held::Mapping},
        {"appended", Sample(), appended, Held::Mapping},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = dir.File(c.what, Build(c.rs, c.o).bytes);
        PathGuard p(file);
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        EXPECT_EQ(HeldBy(ref), c.held);
        UHandle h = nullptr;
        ASSERT_EQ(RGet(ref, kText, 128, &h), mgNoErr);

        // The replacement has the same sizes and layout but other bytes, so reading from the wrong
        // file would show up as text of 'X'.
        std::vector<Res> other = c.rs;
        for (Res &r : other) std::fill(r.data.begin(), r.data.end(), uint8('X'));
        dir.File(std::string(c.what) + ".new", Build(other, c.o).bytes);
        // The rename puts a new file under the old name while the open one keeps its own content.
        // Writing to the old name would truncate the very file that a mapping reads from.
        ASSERT_EQ(rename((file + ".new").c_str(), file.c_str()), 0);
        ExpectEveryResource(ref, c.rs);
        EXPECT_EQ(CloseRsrc(ref), mgNoErr);
    }
}

// The date held for a file read whole is the one its status call gave at the
// open, with its write protection; every other file is asked again. Both
// agree with RGetModDate until the file changes on disk.
TEST_F(RsrcOpen, HeldModDateIsTheDateOfTheBytesTheRefnumGives) {
    struct Case {
        const char *what;
        std::vector<Res> rs;
        mode_t perms;
        bool held;
    } cases[] = {
        {"read whole", Sample(), 0644, true},
        {"read whole, protected", Sample(), 0444, true},
        {"mapped", LargeSample(), 0644, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = dir.File(c.what, Build(c.rs).bytes);
        ASSERT_EQ(chmod(file.c_str(), c.perms), 0);
        PathGuard p(file);
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        uint32 held = 0, asked = 0;
        int32 heldLocked = -1, askedLocked = -1;
        ASSERT_EQ(RGetHeldModDate(p, ref, &held, &heldLocked), mgNoErr);
        ASSERT_EQ(RGetModDate(p, ref, &asked, &askedLocked), mgNoErr);
        EXPECT_EQ(held, asked);
        EXPECT_EQ(heldLocked, askedLocked);
        // The locked output is 1 for a file without write permission and 0 otherwise.
        EXPECT_EQ(heldLocked, c.perms == 0444 ? 1 : 0);

        // A day later on disk.
        struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + 86400, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        ASSERT_EQ(RGetModDate(p, ref, &asked, nullptr), mgNoErr);
        ASSERT_EQ(RGetHeldModDate(p, ref, &held, nullptr), mgNoErr);
        // The file read whole keeps the date it was opened with, so the two dates now differ. For
        // the mapped file both calls ask the disk and agree.
        EXPECT_EQ(held == asked, !c.held);
        EXPECT_EQ(CloseRsrc(ref), mgNoErr);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    }
    // Without a refnum, or with one that is not open, RGetModDate answers.
    uint32 date = 0;
    EXPECT_EQ(RGetHeldModDate(nullptr, kNoRsrcFile, &date, nullptr), RGetModDate(nullptr, kNoRsrcFile, &date, nullptr));
    EXPECT_EQ(RGetHeldModDate(nullptr, 12345, &date, nullptr), RGetModDate(nullptr, 12345, &date, nullptr));
}

// Files read whole at open take the block a closed one gave back when it
// is large enough: a random run of opening and closing small files of
// random sizes, up to three open at once, reads every resource of each as
// it was written, whichever block it got.
TEST_F(RsrcOpen, FilesReadWholeOneAfterAnotherReadTheirOwnBytes) {
    std::mt19937 random(55);
    struct Open {
        RsrcFileRefnum ref;
        std::vector<Res> rs;
    };
    std::vector<Open> open;
    for (int32 step = 0; step < 300; step++) {
        SCOPED_TRACE(step);
        // With three files open one has to be closed; with one or two it is decided at random, and
        // with none a file is opened.
        if (open.size() == 3 || (!open.empty() && random() % 2)) {
            const size_t k = random() % open.size();
            ExpectEveryResource(open[k].ref, open[k].rs);
            EXPECT_EQ(CloseRsrc(open[k].ref), mgNoErr);
            open.erase(open.begin() + long(k));
            continue;
        }
        std::vector<Res> rs;
        for (int32 id = 0, n = 1 + int32(random() % 6); id < n; id++) {
            // At most six resources of fewer than 3000 bytes each make about 18 KB, far below the
            // limit for reading a file whole, which Held::Copy confirms below.
            Bytes data(random() % 3000);
            for (uint8 &b : data) b = uint8(random());
            rs.push_back({kText, id, std::nullopt, 0, data});
        }
        const std::string file = dir.File("whole" + std::to_string(step), Build(rs).bytes);
        PathGuard p(file);
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        EXPECT_EQ(HeldBy(ref), Held::Copy);
        open.push_back({ref, rs});
    }
    // The files still open after the last step are checked as well, before they are closed.
    for (const Open &o : open) {
        ExpectEveryResource(o.ref, o.rs);
        EXPECT_EQ(CloseRsrc(o.ref), mgNoErr);
    }
}

// A read at open or a mapping that fails only means that the map and the
// items are read from the file.
TEST_F(RsrcOpen, AFailedReadAtOpenOrMappingReadsItemsFromTheFile) {
    struct Case {
        const char *what;
        std::vector<Res> rs;
        int32 nth;
        int32 kind;
    } cases[] = {
        {"read whole", Sample(), 1, kSysPread},
        {"mapping", LargeSample(), 1, kSysMmap},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = dir.File(c.what, Build(c.rs).bytes);
        PathGuard p(file);
        int descriptors = OpenDescriptors();
        RsrcFileRefnum ref = kNoRsrcFile;
        FSysFailNth(c.nth, EIO, c.kind);
        ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
        // Shows that the armed failure was really met; otherwise the test would pass without
        // having tried the fallback.
        EXPECT_TRUE(FSysFaultHappened(nullptr));
        // Disarmed before the resources are read, so that the reads from the file are not
        // disturbed.
        FSysDisarm();
        EXPECT_EQ(HeldBy(ref), Held::File);
        ExpectEveryResource(ref, c.rs);
        EXPECT_EQ(CloseRsrc(ref), mgNoErr);
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
}

// Every file-system call of opening is made to fail in turn, for each way a
// file is opened: read whole, mapped, found through the trailer of a built
// application, and for writing. A failure returns the error of a failing
// call (mgErrFileIO for EIO) and leaves no descriptor, mapping or refnum
// behind; a failed read of the whole file or a failed mapping only means
// that the items are read from the file. Opening, the status call and, where
// the header and the map come from the file, their reads are among the
// calls whose failure fails the open.
TEST_F(RsrcOpen, OpeningFailingAtAnyCallLeavesNothingOpen) {
    BuildOptions appended;
    appended.prefix = Text(std::string(5000, '\x7f'));
    appended.trailer = true;
    struct Case {
        const char *what;
        std::vector<Res> rs;
        BuildOptions o;
        int32 mode;
        bool readsFromFile;  // the header and the map are read from the file
    } cases[] = {
        {"read whole", Sample(), {}, kRsrcOpenReadOnly, false},
        {"mapped", LargeSample(), {}, kRsrcOpenReadOnly, true},
        {"appended", Sample(), appended, kRsrcOpenReadOnly, true},
        {"for writing", Sample(), {}, kRsrcOpenReadWrite, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = dir.File(c.what, Build(c.rs, c.o).bytes);
        PathGuard p(file);
        int descriptors = OpenDescriptors();
        int32 refnums = OpenRefnums();
        std::set<int32> failedKinds;
        // Declared outside the runs, because the callbacks share it and the last, undisturbed run
        // leaves its open refnum here for the close at the end.
        RsrcFileRefnum ref = kNoRsrcFile;
        ForEachInjectedFailure(
            EIO, [] {}, [&] { return ROpenFile(p, c.mode, &ref, nullptr, nullptr); },
            [&](int32 n, MgErr err, int32 kind) {
                if (err) {
                    // Only calls whose failure made the open fail are collected. This shows
                    // afterwards that the important kinds were really among them.
                    failedKinds.insert(kind);
                    EXPECT_EQ(err, mgErrFileIO) << n << " kind " << kind;
                    EXPECT_EQ(ref, kNoRsrcFile) << n;
                    EXPECT_EQ(OpenDescriptors(), descriptors) << n << " kind " << kind;
                    EXPECT_EQ(OpenRefnums(), refnums) << n;
                    return;
                }
                // The open succeeded although a call failed, so the file must have fallen back to
                // reading items and still give all of them.
                ExpectEveryResource(ref, c.rs);
                EXPECT_EQ(CloseRsrc(ref), mgNoErr) << n;
                EXPECT_EQ(OpenDescriptors(), descriptors) << n;
            });
        EXPECT_TRUE(failedKinds.count(kSysOpen));
        EXPECT_TRUE(failedKinds.count(kSysFstat) || failedKinds.count(kSysLseek));
        if (c.readsFromFile) EXPECT_TRUE(failedKinds.count(kSysPread) || failedKinds.count(kSysRead));
        // The last run met no failure and opened the file.
        EXPECT_EQ(CloseRsrc(ref), mgNoErr);
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
}

TEST_F(RsrcOpen, TooShortOrForeignFilesAreNotResourceFiles) {
    // All four sizes are below the 32 bytes of a header.
    for (size_t n : {0, 2, 4, 31}) {
        RsrcFileRefnum ref = kNoRsrcFile;
        EXPECT_EQ(OpenBytes(dir, Bytes(n, 0), Via::ReadOnlyFile, &ref), mgErrRsrcFileNotFound) << n;
        EXPECT_EQ(OpenBytes(dir, Bytes(n, 0), Via::Image, &ref), mgErrRsrcFileNotFound) << n;
    }
    Bytes text = Text("#!/bin/sh\necho this is no resource file at all\n");
    RsrcFileRefnum ref = kNoRsrcFile;
    EXPECT_EQ(OpenBytes(dir, text, Via::ReadOnlyFile, &ref), mgErrRsrcFileNotFound);
}

TEST_F(RsrcOpen, AppendedResourceFileIsFoundThroughTheLastWord) {
    BuildOptions o;
    // With 5000 bytes in front, the header is at 5000, which is also the value in the trailer's
    // last word.
    o.prefix = Text(std::string(5000, '\x7f'));  // stands for the executable's code
    o.trailer = true;
    Built b = Build(Sample(), o);
    for (Via via : {Via::ReadOnlyFile, Via::ReadWriteFile}) {
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(OpenBytes(dir, b.bytes, via, &ref), mgNoErr);
        {
            // The map's offsets are absolute file offsets in memory.
            RsrcLock lock;
            RsrcFileRec *rec = nullptr;
            ASSERT_EQ(RsrcCheckRefnum(ref, "test", &rec), mgNoErr);
            // The file itself stores 32, counted from its base; opening adds the base. The data
            // area is kept in memory only for the read-only way.
            EXPECT_EQ(uint32(RsrcMapOf(rec)->header.dataOffset), 5000u + 32);
            EXPECT_EQ(uint32(RsrcMapOf(rec)->header.mapOffset), uint32(b.map));
            EXPECT_EQ(rec->dataBase != nullptr, via == Via::ReadOnlyFile);
        }
        uint8 buf[256];
        EXPECT_EQ(RGetIndString(ref, buf, 7, 3), mgNoErr);
        EXPECT_EQ(PStrText(buf), "gamma");
        UHandle h = nullptr;
        EXPECT_EQ(RGet(ref, kText, 300, &h), mgNoErr);
        EXPECT_EQ(HandleText(h), "three hundred");
        EXPECT_EQ(CloseRsrc(ref), mgNoErr);
    }
    // A memory image gets no second attempt.
    RsrcFileRefnum ref = kNoRsrcFile;
    EXPECT_EQ(OpenBytes(dir, b.bytes, Via::Image, &ref), mgErrRsrcFileNotFound);

    // The last word pointing past the end, or at no header.
    Bytes past = b.bytes;
    // Three wrong values for the last word: a place with only 10 bytes left, an offset beyond the
    // file, and offset 100 inside the prefix, where no header is.
    SetBE32(past, past.size() - 4, uint32(past.size() - 10));
    EXPECT_EQ(OpenBytes(dir, past, Via::ReadOnlyFile, &ref), mgErrRsrcFileNotFound);
    SetBE32(past, past.size() - 4, 0xFFFFFFFF);
    EXPECT_EQ(OpenBytes(dir, past, Via::ReadOnlyFile, &ref), mgErrRsrcFileNotFound);
    SetBE32(past, past.size() - 4, 100);
    EXPECT_EQ(OpenBytes(dir, past, Via::ReadOnlyFile, &ref), mgErrRsrcFileNotFound);

    // The map and data areas of an appended file must lie behind its base.
    Bytes before = b.bytes;
    // Changes the data offset in the header of the appended file to 8. Offsets count from the
    // base, so this lies inside the header.
    SetBE32(before, b.base + 24, 8);
    EXPECT_EQ(OpenBytes(dir, before, Via::ReadOnlyFile, &ref), mgErrRsrcFileNotFound);
}

// Each file's type as RGetFileType reads it and as a listing of its folder
// finds it.
TEST_F(RsrcOpen, FileTypeFromEitherHeader) {
    BuildOptions o;
    o.fileType = FourCC("QBAR");
    o.creator = FourCC("????");
    struct Case {
        const char *what;
        Bytes bytes;
        MgErr err;
    } cases[] = {
        {"plain", Build(Sample(), o).bytes, mgNoErr},
        {"empty", Build({}, o).bytes, mgNoErr},
        {"appended", [&] {
             BuildOptions a = o;
             a.prefix = Bytes(300, 1);
             a.trailer = true;
             return Build(Sample(), a).bytes;
         }(), mgNoErr},
        {"appended past the first read", [&] {
             BuildOptions a = o;
             // Puts the resource file's header beyond the part of the file that is read first, so
             // the type can only come from a second read.
             a.prefix = Bytes(size_t(kTypeReadSize) + 1000, 1);
             a.trailer = true;
             return Build(Sample(), a).bytes;
         }(), mgNoErr},
        {"foreign", Text("not a resource file, long enough to hold a header"), mgErrRsrcFileNotFound},
        {"short", Bytes(3, 0), mgErrRsrcFileNotFound},
        {"nothing", Bytes{}, mgErrRsrcFileNotFound},
    };
    for (const Case &c : cases) {
        // Each case writes over the same name "t", so the folder holds exactly one entry when it
        // is listed below.
        FPath p = MakePath(dir.File("t", c.bytes));
        // Both start at 1 to show that a failure sets them to 0.
        uint32 type = 1, creator = 1;
        EXPECT_EQ(RGetFileType(p, &type, &creator), c.err) << c.what;
        EXPECT_EQ(type, c.err ? 0u : FourCC("QBAR")) << c.what;
        EXPECT_EQ(creator, c.err ? 0u : FourCC("????")) << c.what;
        EXPECT_EQ(RGetFileType(p, nullptr, nullptr), c.err) << c.what;
        FDisposePath(p);
        // A folder's listing finds the same type.
        FPath folder = MakePath(dir.Dir());
        CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
        UHandle types = AZNewHandle(0);
        ASSERT_EQ(FListDir2(folder, names, types, kListRsrcTypes), mgNoErr) << c.what;
        ASSERT_EQ((*names)->cnt, 1) << c.what;
        DirEntryInfo info;
        // The entries lie as raw bytes in the handle, so one is copied out into a real object
        // instead of being read through a cast pointer.
        memcpy(&info, *types, sizeof info);
        // A file without a recognized header is still listed as a file; only the type flag is
        // absent and the type is 0.
        EXPECT_EQ(info.flags, kIsFile | (c.err ? 0 : kHasType)) << c.what;
        EXPECT_EQ(info.type, c.err ? 0u : FourCC("QBAR")) << c.what;
        AZDisposeHandle(reinterpret_cast<UHandle>(names));
        AZDisposeHandle(types);
        FDisposePath(folder);
    }
}

TEST_F(RsrcOpen, ModificationDate) {
    std::string file = dir.File("d", Build(Sample()).bytes);
    FPath p = MakePath(file);
    uint32 byPath = 0, byRef = 0;
    int32 locked = 5;
    ASSERT_EQ(RGetModDate(p, kNoRsrcFile, &byPath, &locked), mgNoErr);
    EXPECT_EQ(locked, 0);
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, nullptr, nullptr), mgNoErr);
    ASSERT_EQ(RGetModDate(p, ref, &byRef, nullptr), mgNoErr);
    EXPECT_EQ(byRef, byPath);
    EXPECT_NE(byPath, 0u);
    // A refnum that is not open is refused even though the path beside it is valid.
    EXPECT_EQ(RGetModDate(p, ref + 1, &byRef, nullptr), mgErrRsrcFileNotFound);
    {
        ContinueAfterAssert c;
        EXPECT_EQ(RGetModDate(p, ref, nullptr, nullptr), mgErrArg);
    }
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
    FDisposePath(p);
}

TEST_F(RsrcOpen, InvalidRefnumsAreRefusedEverywhere) {
    RsrcFileRefnum bad = 0x12345678;
    UHandle h = nullptr;
    int32 n = 0;
    uint32 t = 0;
    uint8 buf[256];
    LStrHandle l = nullptr;
    FPath p = nullptr;
    EXPECT_EQ(RGet(bad, kText, 1, &h), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetNamed(bad, kText, "x"_ps, &h), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetInd(bad, kText, 1, &h), mgErrRsrcFileNotFound);
    EXPECT_EQ(RCount(bad, kText, &n), mgErrRsrcFileNotFound);
    EXPECT_EQ(RCountTypes(bad, &n), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetIndType(bad, &t, 1), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetString(bad, 1, &h), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetIndString(bad, buf, 1, 1), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetIndLString(bad, &l, 1, 1), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetPath(bad, kPath, 1, &p), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetIndPath(bad, &p, 1, 1), mgErrRsrcFileNotFound);
    EXPECT_EQ(RGetInfo(reinterpret_cast<UHandle>(AZNewHandle(1)), nullptr, nullptr, nullptr), mgErrRsrcNotFound);
}

TEST_F(RsrcOpen, ChainPayloadIsRefusedWithOne) {
    // No operation makes a chain; a payload of that kind is refused by every
    // single-file operation.
    RsrcFileRec chain = {kRsrcChain, nullptr, nullptr, nullptr, nullptr, nullptr, 0, RsrcIndex{}, nullptr};
    RsrcFileRefnum ref = MCNewCookie(gRsrcJar, &chain);
    ASSERT_NE(ref, kNoRsrcFile);
    UHandle h = nullptr;
    int32 n = 0;
    EXPECT_EQ(RGet(ref, kText, 1, &h), mgErrArg);
    EXPECT_EQ(RCount(ref, kText, &n), mgErrArg);
    EXPECT_EQ(RCountTypes(ref, &n), mgErrArg);
    // Taken out of the jar by hand, as it was put in, and not through RCloseFile.
    MCDisposeCookie(gRsrcJar, ref, nullptr);
}

TEST_F(RsrcOpen, ChangedResourcesCannotBeReleasedOrDetached) {
    // A changed bit stored in the file describes no change of this session:
    // it is cleared on opening.
    std::vector<Res> rs = {{kText, 1, std::nullopt, kRsrcAttrChanged | 0x40, Text("edited")}};
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, Build(rs).bytes, Via::ReadWriteFile, &ref), mgNoErr);
    UHandle h = nullptr;
    uint32 attrs = 0;
    ASSERT_EQ(RGet(ref, kText, 1, &h), mgNoErr);
    EXPECT_EQ(RGetAttrs(h, &attrs), mgNoErr);
    // Of the two bits stored in the file only 0x40 is left; the changed bit is cleared.
    EXPECT_EQ(attrs, 0x40u);

    // Changed in memory: it stays attached until written.
    ASSERT_EQ(RChanged(h), mgNoErr);
    {
        ContinueAfterAssert c;
        EXPECT_EQ(RRelease(h), mgErrArg);
        EXPECT_EQ(RDetach(h), mgErrArg);
        // Starts as the attached handle and has to be null after the refusal, so that the caller
        // does not take a handle that is not its own for a detached one.
        UHandle detached = h;
        EXPECT_EQ(RGetDetached(ref, kText, 1, &detached), mgErrArg);
        EXPECT_EQ(detached, nullptr);
    }
    // The three refused calls left the resource attached and its bytes as they were.
    EXPECT_EQ(RLoad(h), mgNoErr);
    EXPECT_EQ(HandleText(h), "edited");
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
}

// ---- Several open files ----

TEST_F(RsrcOpen, HandlesAreFoundInWhicheverOpenFileHoldsThem) {
    std::vector<Res> a = {{kText, 1, "in a", 0, Text("a1")}, {kText, 2, std::nullopt, 0, Text("a2")}};
    // Type TEXT with id 1 exists in both files with other name, attributes and data, so only the
    // handle itself can tell which file an answer came from.
    std::vector<Res> b = {{kIcon, 9, std::nullopt, 0, Text("b9")}, {kText, 1, "in b", 0x40, Text("b1")}};
    RsrcFileRefnum ra = kNoRsrcFile, rb = kNoRsrcFile, rc = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, Build(a).bytes, Via::ReadOnlyFile, &ra), mgNoErr);
    ASSERT_EQ(OpenBytes(dir, Build(b).bytes, Via::ReadWriteFile, &rb), mgNoErr);
    ASSERT_EQ(OpenBytes(dir, Build(Sample()).bytes, Via::Image, &rc), mgNoErr);
    UHandle a1 = nullptr, a2 = nullptr, b1 = nullptr, b9 = nullptr, c = nullptr;
    ASSERT_EQ(RGet(ra, kText, 1, &a1), mgNoErr);
    ASSERT_EQ(RGet(ra, kText, 2, &a2), mgNoErr);
    ASSERT_EQ(RGet(rb, kText, 1, &b1), mgNoErr);
    ASSERT_EQ(RGet(rb, kIcon, 9, &b9), mgNoErr);
    ASSERT_EQ(RGet(rc, kText, 300, &c), mgNoErr);  // the last found: every other lookup scans

    struct Case {
        UHandle h;
        int32 id;
        uint32 type;
        const char *name;
        uint32 attrs;
        const char *data;
    } cases[] = {
        {a1, 1, kText, "in a", 0, "a1"}, {b1, 1, kText, "in b", 0x40, "b1"},
        {a2, 2, kText, "", 0, "a2"},     {b9, 9, kIcon, "", 0, "b9"},
        {c, 300, kText, "third", 0x10, "three hundred"},
    };
    for (const Case &k : cases) {
        int32 id = 0;
        uint32 type = 0, attrs = 0;
        uint8 name[256];
        EXPECT_EQ(RGetInfo(k.h, &id, &type, name), mgNoErr);
        EXPECT_EQ(id, k.id);
        EXPECT_EQ(type, k.type);
        EXPECT_EQ(PStrText(name), k.name);
        EXPECT_EQ(RGetAttrs(k.h, &attrs), mgNoErr);
        EXPECT_EQ(attrs, k.attrs);
        EXPECT_EQ(HandleText(k.h), k.data);
    }

    // Closing one file frees its handles; the others' stay found.
    EXPECT_EQ(CloseRsrc(ra), mgNoErr);
    // ra is no longer open, so the error is about the file. The handles a1 and a2 were freed with
    // it and must not be used below.
    EXPECT_EQ(RGet(ra, kText, 1, &a1), mgErrRsrcFileNotFound);
    EXPECT_EQ(RLoad(b9), mgNoErr);
    EXPECT_EQ(RRelease(b1), mgNoErr);
    EXPECT_EQ(RLoad(c), mgNoErr);
    EXPECT_EQ(CloseRsrc(rc), mgNoErr);
    EXPECT_EQ(RLoad(b9), mgNoErr);
    EXPECT_EQ(CloseRsrc(rb), mgNoErr);
    // Its file was the last one open, so the handle is unknown now; b9 itself has been freed and
    // serves only as a value to look for.
    EXPECT_EQ(RLoad(b9), mgErrRsrcNotFound);
}

// Four threads use one refnum, and loaded lists are shared between them. Failures are only counted
// in the threads and checked after all have been joined.
TEST_F(RsrcOpen, ConcurrentReadersShareOneFile) {
    RsrcFileRefnum ref = kNoRsrcFile;
    ASSERT_EQ(OpenBytes(dir, Build(Sample()).bytes, Via::ReadWriteFile, &ref), mgNoErr);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; i++) {
                uint8 buf[256];
                // Adding t makes the threads ask for different items in the same round.
                if (RGetIndString(ref, buf, 7, 1 + (i + t) % 3) != mgNoErr) failures++;
                LStrHandle l = nullptr;
                // 8 is the length of "long one", the first item.
                if (RGetIndLString(ref, &l, 8, 1) != mgNoErr || (*l)->cnt != 8) failures++;
                AZDisposeHandle(reinterpret_cast<UHandle>(l));
                UHandle h = nullptr;
                if (RGetInd(ref, kText, 1 + i % 3, &h) != mgNoErr) failures++;
            }
        });
    for (auto &th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
}

// ---- The trailer of a built executable ----

Bytes Trailer(uint32 magic, int32 version, int32 flags, uint32 offset) {
    Bytes t;
    PutBE32(t, magic);
    PutBE32(t, uint32(version));
    PutBE32(t, 0x005DC000);
    PutBE32(t, uint32(flags));
    PutBE32(t, offset);
    return t;
}

TEST(RsrcTrailer, ReadAndChecked) {
    TempDir dir;
    // The body is no resource file, so the cases that count as present show that RsrcReadTrailer
    // checks the trailer and the range of the offset but not what lies there.
    Bytes body(1000, 0x90);
    struct Case {
        const char *what;
        Bytes trailer;
        size_t keep;  // bytes of body before the trailer
        int32 result;
    } cases[] = {
        {"present", Trailer(kAppTrailerMagic, 3, 1, 200), 1000, 0},
        {"present, not flagged as built", Trailer(kAppTrailerMagic, 3, 0, 200), 1000, 0},
        {"offset right before the trailer", Trailer(kAppTrailerMagic, 3, 1, 1000 - 32), 1000, 0},
        {"absent", Bytes(20, 0x90), 1000, 1},
        {"wrong magic", Trailer(FourCC("APPX"), 3, 1, 200), 1000, 1},
        {"wrong version", Trailer(kAppTrailerMagic, 2, 1, 200), 1000, 1},
        {"offset past the end", Trailer(kAppTrailerMagic, 3, 1, 5000), 1000, 1},
        {"offset leaves no room for a header", Trailer(kAppTrailerMagic, 3, 1, 1000 - 31), 1000, 1},
        {"offset wraps", Trailer(kAppTrailerMagic, 3, 1, 0xFFFFFFF0), 1000, 1},
        {"file shorter than a trailer", Bytes(19, 0), 0, 1},
    };
    for (const Case &c : cases) {
        Bytes file(body.begin(), body.begin() + long(c.keep));
        file.insert(file.end(), c.trailer.begin(), c.trailer.end());
        std::string path = dir.File("exe", file);
        AppTrailer t;
        EXPECT_EQ(RsrcReadTrailer(path.c_str(), &t), c.result) << c.what;
        if (c.result == 0) {
            // A result of 0 also fills in the trailer. The expected values are read back from the
            // bytes at 16 and 12.
            EXPECT_EQ(uint32(t.rsrcOffset), GetBE32(c.trailer, 16)) << c.what;
            EXPECT_EQ(int32(t.flags), int32(GetBE32(c.trailer, 12))) << c.what;
        }
    }
    AppTrailer t;
    EXPECT_EQ(RsrcReadTrailer((dir.Dir() + "/missing").c_str(), &t), 1);
}

// This test program carries no trailer.
TEST(RsrcTrailer, ThisProgramIsNoBuiltApplication) {
    // This test also exists in the bound copies it would be wrong for, where the variable is set.
    if (getenv("QB_RSRC_BOUND_CHILD")) GTEST_SKIP() << "running as the bound copy";
    AppTrailer t;
    EXPECT_EQ(ReadAppMagic(&t), 1);
    EXPECT_FALSE(IsBoundApp());
    // Asked twice, because an answer may be kept after the first call and the kept one has to
    // agree.
    EXPECT_FALSE(IsBoundApp());
}

// Runs in a copy of this program with a resource file and a trailer appended
// (see the next tests): the program finds its own resources, and is a built
// application when the trailer's flags say so.
TEST(RsrcTrailer, BoundCopyReadsItsOwnResources) {
    const char *expected = getenv("QB_RSRC_BOUND_CHILD");
    if (!expected) GTEST_SKIP() << "runs only in a bound copy of this program";
    const char *flagged = getenv("QB_RSRC_BOUND_FLAG");
    // The executable cannot be opened: no answer is kept, and the next call
    // reads it again.
    FSysFailNth(1, EMFILE, kSysOpen);
    EXPECT_FALSE(IsBoundApp());
    EXPECT_TRUE(FSysFaultHappened(nullptr));
    FSysDisarm();
    EXPECT_EQ(IsBoundApp(), !flagged || strcmp(flagged, "0") != 0);
    FSysFailNth(1, EMFILE, kSysOpen);
    EXPECT_EQ(IsBoundApp(), !flagged || strcmp(flagged, "0") != 0) << "the answer is kept";
    // The failure was armed but not met, which proves that the second answer came without opening
    // the executable.
    EXPECT_FALSE(FSysFaultHappened(nullptr));
    FSysDisarm();
    AppTrailer t;
    ASSERT_EQ(ReadAppMagic(&t), 0);
    FPath self = FEmptyPath(nullptr);
    ASSERT_EQ(FAppName(self), mgNoErr);
    RsrcFileRefnum ref = kNoRsrcFile;
    uint32 type = 0;
    ASSERT_EQ(ROpenFile(self, kRsrcOpenReadOnly, &ref, &type, nullptr), mgNoErr);
    EXPECT_EQ(type, FourCC("APPL"));
    uint8 buf[256];
    ASSERT_EQ(RGetIndString(ref, buf, 7, 3), mgNoErr);
    EXPECT_EQ(PStrText(buf), expected);
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
    FDisposePath(self);
    // Writes the word that RunBoundCopy looks for, and only when no check before it has failed.
    if (const char *done = getenv("QB_RSRC_BOUND_DONE"); done && !HasFailure()) std::ofstream(done) << "ok\n";
}

// Runs a program with the given arguments and extra environment entries and
// waits for it; its exit status, or -1.
int RunChild(const std::string &exe, const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(exe.c_str()));
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (char **e = environ; *e; e++) envp.push_back(*e);
    for (const auto &e : env) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the bound copy at path on its own resources; the copy writes "ok" into
// a file when its test passed (so that a copy that runs no test fails).
void RunBoundCopy(const TempDir &dir, const std::string &path, const std::string &expected, bool flagged = true) {
    std::string done = dir.Dir() + "/done";
    // A word left by an earlier run in the same folder would make a copy that did nothing look
    // successful.
    std::filesystem::remove(done);
    // The filter limits the copy to the one test, and the variables tell it which string to
    // expect, where to write its result and whether it should count as a built application.
    EXPECT_EQ(RunChild(path, {"--gtest_filter=RsrcTrailer.BoundCopyReadsItsOwnResources"},
                       {"QB_RSRC_BOUND_CHILD=" + expected, "QB_RSRC_BOUND_DONE=" + done,
                        std::string("QB_RSRC_BOUND_FLAG=") + (flagged ? "1" : "0")}),
              0);
    std::ifstream in(done);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "ok");
}

// Reads the running executable through /proc/self/exe, so it works wherever the program was
// started from.
Bytes ThisProgram() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RsrcTrailer, RealExecutableWithAppendedResourceFile) {
    if (getenv("QB_RSRC_BOUND_CHILD")) GTEST_SKIP() << "running as the bound copy";
    TempDir dir;
    Bytes exe = ThisProgram();
    ASSERT_GT(exe.size(), 1000u);
    BuildOptions o;
    o.prefix = exe;
    o.trailer = true;
    std::vector<Res> rs = {{kRsrcTypeStringList, 7, std::nullopt, 0, StrList({"one", "two", "from the copy"})}};
    std::string path = dir.File("bound", Build(rs, o).bytes);
    // The file was written as plain data and has no execute permission yet; without it the child
    // could not be started.
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
    RunBoundCopy(dir, path, "from the copy");

    // A trailer whose flags lack bit 0: the resources open all the same, but
    // the program is no built application.
    o.trailerFlags = 0;
    path = dir.File("unflagged", Build(rs, o).bytes);
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
    RunBoundCopy(dir, path, "from the copy", false);
}

// ---- Files made by the project's resource compiler and append step ----

#if defined(QB_QBRC_PATH) && defined(QB_APPENDRSRC_PATH) && defined(QB_PROGRAM_PATH)
const char *const kQbrc = QB_QBRC_PATH;
const char *const kAppendRsrc = QB_APPENDRSRC_PATH;
const char *const kProgram = QB_PROGRAM_PATH;
#else
const char *const kQbrc = nullptr;
const char *const kAppendRsrc = nullptr;
const char *const kProgram = nullptr;
#endif

TEST(RsrcTools, CompiledFileReadsBack) {
    if (!kQbrc) GTEST_SKIP() << "the resource compiler is not part of this build";
    if (getenv("QB_RSRC_BOUND_CHILD")) GTEST_SKIP() << "running as the bound copy";
    TempDir dir;
    // The source names this file without a folder, and the child keeps this process's working
    // directory. The compiler therefore has to look beside the source file to find it.
    dir.File("data.bin", Bytes{'x', 'y', 'z', 0, 1});
    // The records spell out bodies byte by byte. In the 'PTH#' the length 12 counts what follows
    // it: two 16-bit words and the Pascal strings "usr" and "lib" with 4 bytes each. In the 'LST#'
    // the 00 after 616263 is padding, as the length is 3.
    std::string source = dir.File("t.r", Text(R"(
        resource 'STR ' 1 name "greeting" string "hello, world"
        resource 'STR#' 7 strings { "alpha" "" "gamma\x21" }
        resource 'LST#' 8 record { int32 2  int32 3 hex "616263 00"  int32 0 }
        resource 'PTH#' 9 record { int32 1  fourcc 'PTH0' int32 12 int16 0 int16 2 pstring "usr" "lib" }
        resource 'TEXT' 5 record { uint8 1 2 3 }
        resource 'TEXT' -3 name "neg" attrs protected 0x40 file "data.bin"
    )"));
    std::string out = dir.Dir() + "/t.rsrc";
    ASSERT_EQ(RunChild(kQbrc, {"-o", out, "-t", "QBAR", source}), 0);

    FPath p = MakePath(out);
    uint32 type = 0, creator = 0;
    EXPECT_EQ(RGetFileType(p, &type, &creator), mgNoErr);
    EXPECT_EQ(type, FourCC("QBAR"));
    EXPECT_EQ(creator, FourCC("QRBT"));
    for (int32 mode : {kRsrcOpenReadOnly, kRsrcOpenReadWrite}) {
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(ROpenFile(p, mode, &ref, nullptr, nullptr), mgNoErr);
        UHandle h = nullptr;
        ASSERT_EQ(RGetString(ref, 1, &h), mgNoErr);
        EXPECT_EQ(PStrText(*h), "hello, world");
        UHandle named = nullptr;
        ASSERT_EQ(RGetNamed(ref, kRsrcTypeString, "greeting"_ps, &named), mgNoErr);
        // Looking up by name gives the handle already loaded by id, not a second copy.
        EXPECT_EQ(named, h);
        uint8 buf[256];
        ASSERT_EQ(RGetIndString(ref, buf, 7, 3), mgNoErr);
        EXPECT_EQ(PStrText(buf), "gamma!");
        LStrHandle l = nullptr;
        ASSERT_EQ(RGetIndLString(ref, &l, 8, 1), mgNoErr);
        EXPECT_EQ(Str((*l)->str, size_t((*l)->cnt)), "abc");
        AZDisposeHandle(reinterpret_cast<UHandle>(l));
        ASSERT_EQ(RGetIndLString(ref, &l, 8, 2), mgNoErr);
        EXPECT_EQ((*l)->cnt, 0);
        AZDisposeHandle(reinterpret_cast<UHandle>(l));
        FPath path = nullptr;
        ASSERT_EQ(RGetIndPath(ref, &path, 9, 1), mgNoErr);
        EXPECT_EQ(PathText(path), "/usr/lib");
        FDisposePath(path);
        // Index 1 is id -3, the lower of the two TEXT ids, although it comes last in the source.
        ASSERT_EQ(RGetInd(ref, kText, 1, &h), mgNoErr);
        // The length is given because the text contains a zero byte, at which a plain literal
        // would end.
        EXPECT_EQ(HandleText(h), std::string("xyz\0\1", 5));
        int32 id = 0;
        uint32 attrs = 0;
        uint8 name[256];
        EXPECT_EQ(RGetInfo(h, &id, nullptr, name), mgNoErr);
        EXPECT_EQ(id, -3);
        EXPECT_EQ(PStrText(name), "neg");
        EXPECT_EQ(RGetAttrs(h, &attrs), mgNoErr);
        // 0x40 was given as a number, and the keyword protected adds 0x8.
        EXPECT_EQ(attrs, 0x48u);
        EXPECT_EQ(RCloseFile(ref), mgNoErr);
    }
    FDisposePath(p);
}

TEST(RsrcTools, ProgramFindsItsMessagesBehindItsCode) {
    if (!kProgram) GTEST_SKIP() << "the program is not part of this build";
    if (getenv("QB_RSRC_BOUND_CHILD")) GTEST_SKIP() << "running as the bound copy";
    AppTrailer t;
    ASSERT_EQ(RsrcReadTrailer(kProgram, &t), 0);
    EXPECT_EQ(int32(t.flags), 0) << "the program itself is no built application";
    FPath p = MakePath(kProgram);
    RsrcFileRefnum ref = kNoRsrcFile;
    uint32 type = 0;
    ASSERT_EQ(ROpenFile(p, kRsrcOpenReadOnly, &ref, &type, nullptr), mgNoErr);
    EXPECT_EQ(type, FourCC("APPL"));
    UHandle h = nullptr;
    ASSERT_EQ(RGetNamed(ref, kRsrcTypeStringList, "_mgerr descriptions"_ps, &h), mgNoErr);
    int32 id = 0;
    ASSERT_EQ(RGetInfo(h, &id, nullptr, nullptr), mgNoErr);
    int32 compared = 0;
    // Item n of the list describes error code n. The loop stops at the first code that has no
    // item, so the count checked afterwards keeps an early stop from passing unnoticed.
    for (MgErr code = 1; code <= kMgErrLastManagerCode; code++) {
        uint8 buf[256];
        if (RGetIndString(ref, buf, id, code) != mgNoErr) break;
        EXPECT_EQ(PStrText(buf), MgErrDescription(code)) << code;
        compared++;
    }
    EXPECT_GE(compared, 76);
    EXPECT_EQ(RCloseFile(ref), mgNoErr);
    FDisposePath(p);
}

TEST(RsrcTools, AppendStepMarksABuiltApplicationOnRequest) {
    if (!kAppendRsrc) GTEST_SKIP() << "the append step is not part of this build";
    if (getenv("QB_RSRC_BOUND_CHILD")) GTEST_SKIP() << "running as the bound copy";
    TempDir dir;
    std::string exe = dir.File("bound", ThisProgram());
    ASSERT_EQ(chmod(exe.c_str(), 0700), 0);
    std::string source = dir.File("s.r", Text("resource 'STR#' 7 strings { \"a\" \"b\" \"made by the tools\" }\n"));
    std::string rsrc = dir.Dir() + "/s.rsrc";
    // Checking kAppendRsrc above covers kQbrc as well, since both are defined in the same branch.
    ASSERT_EQ(RunChild(kQbrc, {"-o", rsrc, source}), 0);
    ASSERT_EQ(RunChild(kAppendRsrc, {exe, rsrc}), 0);
    // Without -b the appended resources are found, but the copy must not regard itself as a built
    // application.
    RunBoundCopy(dir, exe, "made by the tools", false);

    // Marked a built application, as the programs that stand in for one are.
    std::string marked = dir.File("marked", ThisProgram());
    ASSERT_EQ(chmod(marked.c_str(), 0700), 0);
    ASSERT_EQ(RunChild(kAppendRsrc, {"-b", marked, rsrc}), 0);
    RunBoundCopy(dir, marked, "made by the tools");
}

// ---- Memory failures ----

// The list of refnums that finding a handle makes is kept and grows with the
// number of open files; make it for one open file before handles are counted.
void MakeTheKeptRefnumList() {
    UHandle stranger = AZNewHandle(1);
    EXPECT_EQ(RLoad(stranger), mgErrRsrcNotFound);
    AZDisposeHandle(stranger);
}

// An opening that cannot get memory leaves nothing open or registered, and a
// memory image exactly as the caller gave it.
TEST_F(RsrcOpen, AllocationFailuresOpeningLeaveNothingOpen) {
    Bytes bytes = Build(Sample()).bytes;
    std::string file = dir.File("opened", bytes);
    {
        RsrcFileRefnum ref = kNoRsrcFile;
        ASSERT_EQ(OpenBytes(dir, bytes, Via::Image, &ref), mgNoErr);
        MakeTheKeptRefnumList();
        ASSERT_EQ(CloseRsrc(ref), mgNoErr);
    }
    for (Via via : {Via::ReadOnlyFile, Via::ReadWriteFile, Via::Image}) {
        ExpectAllocFailuresHandled(via == Via::Image ? "image" : via == Via::ReadOnlyFile ? "read-only" : "read/write",
                                   [&](AllocFailureRun &run) {
            PathGuard p(file);
            UHandle image = via == Via::Image ? ImageOf(bytes) : nullptr;
            int descriptors = OpenDescriptors();
            int32 refnums = OpenRefnums();
            RsrcFileRefnum ref = 1234;
            uint32 type = 1, creator = 1;
            // Only the opening itself runs armed. The path and the image are made before, so a
            // failure injected here belongs to the opening alone.
            run.Arm();
            MgErr err = image ? ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref, &type, &creator, image)
                              : ROpenFile(p, via == Via::ReadOnlyFile ? kRsrcOpenReadOnly : kRsrcOpenReadWrite,
                                          &ref, &type, &creator);
            run.Disarm();
            if (err) {
                EXPECT_EQ(ref, kNoRsrcFile);
                EXPECT_EQ(OpenDescriptors(), descriptors);
                EXPECT_EQ(OpenRefnums(), refnums);
                if (image) {
                    // Compared byte by byte, because a successful opening changes the map in
                    // memory; a failed one must not leave part of such changes in the caller's
                    // image.
                    EXPECT_EQ(Bytes(*image, *image + AZGetHandleSize(image)), bytes);
                    AZDisposeHandle(image);
                }
                return err;
            }
            EXPECT_EQ(type, FourCC("APPL"));
            UHandle h = nullptr;
            EXPECT_EQ(RGet(ref, kText, 128, &h), mgNoErr);
            EXPECT_EQ(CloseRsrc(ref), mgNoErr);
            EXPECT_EQ(OpenDescriptors(), descriptors);
            return err;
        });
    }
}

// Every reader, on every way of opening: a failure gives its error with the
// output empty and nothing left loaded; a success gives the item.
TEST_P(RsrcRead, AllocationFailuresLeaveNothingLoaded) {
    RsrcFileRefnum ref = kNoRsrcFile;
    // Beside the sample, a path in the older untagged form: the length of
    // what follows, the count and the components padded to even sizes.
    std::vector<Res> rs = Sample();
    Bytes old;
    // 12 is the 4 bytes of the count that follows plus 4 bytes for each of "usr" and "lib" with
    // their length bytes. At this even size neither needs padding.
    PutBE32(old, 12);
    PutBE32(old, 2);
    for (const char *c : {"\x03usr", "\x03lib"}) old.insert(old.end(), c, c + 4);
    rs.push_back({kPath, 12, std::nullopt, 0, old});
    ASSERT_EQ(OpenBytes(dir, Build(rs).bytes, GetParam(), &ref), mgNoErr);
    MakeTheKeptRefnumList();
    // What a reader gives: an attached resource, a string copied out, a
    // long string or a path of the caller's.
    struct Out {
        UHandle h = nullptr;
        uint8 s[256] = {};
        LStrHandle l = nullptr;
        FPath p = nullptr;
    };
    struct Case {
        const char *what;
        MgErr (*read)(RsrcFileRefnum ref, Out *out);
        // RGetIndString and RGetIndLString leave their list loaded, while the path reader drops a
        // list it loaded itself and has 0 here.
        uint32 listType;  // the list an item is read from (released afterwards), or 0
        int32 listId;
        const char *want;
    };
    const Case cases[] = {
        {"RGet", [](RsrcFileRefnum r, Out *o) { return RGet(r, kText, 128, &o->h); }, 0, 0, "one two eight"},
        {"RGetInd", [](RsrcFileRefnum r, Out *o) { return RGetInd(r, kText, 3, &o->h); }, 0, 0, "three hundred"},
        {"RGetNamed", [](RsrcFileRefnum r, Out *o) { return RGetNamed(r, kText, "first"_ps, &o->h); }, 0, 0,
         "one two eight"},
        {"RGetString", [](RsrcFileRefnum r, Out *o) { return RGetString(r, 1, &o->h); }, 0, 0,
         "\x0f" "a single string"},
        {"RGetIndString", [](RsrcFileRefnum r, Out *o) { return RGetIndString(r, o->s, 7, 3); },
         kRsrcTypeStringList, 7, "gamma"},
        {"RGetIndLString", [](RsrcFileRefnum r, Out *o) { return RGetIndLString(r, &o->l, 8, 1); },
         kRsrcTypeLStrList, 8, "long one"},
        {"RGetPath", [](RsrcFileRefnum r, Out *o) { return RGetPath(r, kPath, 10, &o->p); }, 0, 0,
         "/home/user/file.txt"},
        {"RGetIndPath", [](RsrcFileRefnum r, Out *o) { return RGetIndPath(r, &o->p, 9, 1); }, 0, 0, "/usr/lib"},
        {"RGetPath of the untagged form", [](RsrcFileRefnum r, Out *o) { return RGetPath(r, kPath, 12, &o->p); },
         0, 0, "/usr/lib"},
    };
    for (const Case &c : cases) {
        ExpectAllocFailuresHandled(c.what, [&](AllocFailureRun &run) {
            // A fresh object in each run, so nothing from an earlier run can pass for a result.
            Out out;
            run.Arm();
            MgErr err = c.read(ref, &out);
            run.Disarm();
            if (err) {
                EXPECT_EQ(out.h, nullptr);
                EXPECT_EQ(out.s[0], 0);
                EXPECT_EQ(out.l, nullptr);
                EXPECT_EQ(out.p, nullptr);
                return err;
            }
            // Takes the member that was filled. The copied string comes last because it has no
            // null state to test for.
            std::string got = out.h ? HandleText(out.h)
                               : out.l ? Str((*out.l)->str, size_t((*out.l)->cnt))
                               : out.p ? PathText(out.p)
                                       : PStrText(out.s);
            EXPECT_EQ(got, c.want);
            // Releasing makes the next run load the resource again; if it stayed loaded, the call
            // would need less memory and its allocations would not be tried.
            if (out.h) {
                EXPECT_EQ(RRelease(out.h), mgNoErr);
            }
            if (out.l) AZDisposeHandle(reinterpret_cast<UHandle>(out.l));
            if (out.p) FDisposePath(out.p);
            if (c.listType) {
                UHandle list = nullptr;
                // Gets the list that the reader loaded and releases it, for the same reason.
                EXPECT_EQ(RGet(ref, c.listType, c.listId, &list), mgNoErr);
                EXPECT_EQ(RRelease(list), mgNoErr);
            }
            return err;
        });
    }
    EXPECT_EQ(CloseRsrc(ref), mgNoErr);
}

}  // namespace
