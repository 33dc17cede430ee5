// Shared by the tests of datalogs and file refnums: the file-refnum jar for
// the test program, refnum descriptors in handles, string values, the bytes
// of files, and old-form datalogs laid out by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/qbmemory.h"
#include "runtime/datalog_internal.h"
#include "runtime/fileio.h"
#include "runtime/rtinstall.h"
#include "tests/platform/platformtest.h"
#include "tests/types/typestest.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/typeshooks.h"

// The file-refnum jar and the run-time library's hooks of the type layer,
// as the application's start-up sets them, from Start until Stop (or the
// end of the guard). Start fails the test when the jar cannot be made.
class RefnumJarSetup {
public:
    void Start() {
        ASSERT_EQ(InitFPMgr(), mgNoErr);
        fSavedTypes = gTypesHooks;
        RTInstallTypesHooks();
        fStarted = true;
    }
    void Stop() {
        if (!fStarted) return;
        fStarted = false;
        TypesRestoreHooks(fSavedTypes);
        UnInitFPMgr();
    }
    ~RefnumJarSetup() { Stop(); }

private:
    TypesHooks fSavedTypes{};
    bool fStarted = false;
};

// The jar and the hooks for one test.
class RefnumJarTest : public ::testing::Test {
protected:
    void SetUp() override { fJar.Start(); }
    void TearDown() override { fJar.Stop(); }

private:
    RefnumJarSetup fJar;
};

// A refnum descriptor of a datalog of the record type in notation (or any
// other descriptor) in an AZ handle: the base and offset the file routines
// take.
struct TDBlock {
    UHandle h = nullptr;
    explicit TDBlock(const Bytes &td) {
        h = AZNewHandle(int32(td.size()));
        if (h) memcpy(*h, td.data(), td.size());
    }
    static TDBlock Datalog(const std::string &record) { return TDBlock(TD("refnum(1, " + record + ")")); }
    ~TDBlock() {
        if (h) AZDisposeHandle(h);
    }
    TDBlock(TDBlock &&o) noexcept : h(o.h) { o.h = nullptr; }
    TDBlock(const TDBlock &) = delete;
    TDBlock &operator=(const TDBlock &) = delete;
    ConstTDPtr refTD() const { return *h; }
    ConstTDPtr recordTD() const { return *h + 6; }
};

// A DS string handle held in a 4-byte slot, as typed data holds it.
struct StringValue {
    uint32 slot = 0;
    explicit StringValue(const std::string &s) {
        UHandle h = nullptr;
        EXPECT_EQ(LStrResize(&h, int32(s.size())), mgNoErr);
        memcpy((*reinterpret_cast<LStrHandle>(h))->str, s.data(), s.size());
        StoreHandleSlot(&slot, h);
    }
    ~StringValue() {
        if (UHandle h = LoadHandleSlot(&slot)) DSDisposeHandle(h);
    }
    StringValue(const StringValue &) = delete;
    StringValue &operator=(const StringValue &) = delete;
};

// The text of the string handle in the 4-byte slot at p.
inline std::string SlotText(const void *p) {
    auto h = reinterpret_cast<LStrHandle>(LoadHandleSlot(p));
    return h ? std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt)) : std::string();
}

// Storage of one value of a type, with its default, freed at the end.
struct ValueStore {
    Bytes td;
    std::vector<uint8> bytes;
    explicit ValueStore(const Bytes &type) : td(type), bytes(size_t(DataSize(td.data())) + 8) {
        EXPECT_EQ(InflateDefData(td.data(), bytes.data()), mgNoErr);
    }
    ~ValueStore() { DeflateData(td.data(), bytes.data(), bytes.data() + DataSize(td.data())); }
    uint8 *get() { return bytes.data(); }
};

// The stream of UnFlattenRead over a file.
inline MgErr ReadFromTestFile(void *buf, int32 count, File fd) {
    if (!buf) return FMSeek(fd, count, fCurrent);
    int32 actual = 0;
    MgErr err = FMRead(fd, count, &actual, buf);
    return err ? err : actual == count ? mgNoErr : mgErrEOF;
}

// The file's bytes, read in one request (none when it cannot be read).
inline Bytes FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    Bytes bytes(size_t(size > 0 ? size : 0));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}
inline void PutFileBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}
inline int32 Be32At(const Bytes &b, size_t at) {
    return int32(uint32(b[at]) << 24 | uint32(b[at + 1]) << 16 | uint32(b[at + 2]) << 8 | b[at + 3]);
}
inline void PutBe32(Bytes &b, size_t at, int32 v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8(uint32(v) >> (24 - 8 * i));
}
inline void AppendBe32(Bytes &b, int32 v) {
    b.resize(b.size() + 4);
    PutBe32(b, b.size() - 4, v);
}

// A datalog laid out by hand: header (version, count), descriptor bytes,
// then one leaf block for up to 128 non-flat records (root at the leaf), or
// the records alone for a flat type.
inline Bytes HandMadeDatalog(int32 version, const Bytes &recordTD, const std::vector<Bytes> &records, bool flat) {
    Bytes b = {'D', 'T', 'L', 'G'};
    AppendBe32(b, version);
    AppendBe32(b, int32(records.size()));
    AppendBe32(b, 0);
    b.insert(b.end(), recordTD.begin(), recordTD.end());
    if (flat) {
        for (const Bytes &r : records) b.insert(b.end(), r.begin(), r.end());
        return b;
    }
    const size_t leaf = b.size();
    PutBe32(b, 12, records.empty() ? 0 : int32(leaf));
    if (records.empty()) return b;
    b.resize(leaf + size_t(kDatalogBlockSize));
    for (size_t i = 0; i < records.size(); i++) {
        PutBe32(b, leaf + 4 * i, int32(b.size()));
        b.insert(b.end(), records[i].begin(), records[i].end());
    }
    return b;
}
