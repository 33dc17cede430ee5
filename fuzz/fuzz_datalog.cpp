// Fuzz target of datalog files. The input is a record type chosen from a
// small table (first byte), positionings to try (a count, then a mode byte
// and a big-endian offset each) and the bytes of the file. The file is opened
// with and without the record type; when its header checks, an old datalog
// is converted (a failed conversion must leave the file as it was), every
// positioning is tried and its record read, the first records are read in
// turn, and records are appended and read back. Built with libFuzzer under
// clang, and replayed over the corpus by fuzz_replay.cpp.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "runtime/datalog_internal.h"
#include "runtime/fileio.h"
#include "runtime/fileio_internal.h"
#include "runtime/rtinstall.h"
#include "types/datamgr.h"
#include "types/flatten.h"
#include "types/tdtable.h"

namespace {

// Larger files teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 16;
constexpr int32 kMaxOps = 16;
constexpr int32 kMaxSequential = 64;

void Require(bool ok) {
    if (!ok) abort();
}

// The record types, as datalog refnum descriptors.
const char *const kRecordTypes[] = {
    "refnum(1, {bool, string})", "refnum(1, string)",         "refnum(1, {i32, dbl})",
    "refnum(1, {bool, i32})",    "refnum(1, []i32)",          "refnum(1, {i16, []string})",
};
constexpr int32 kTypeCount = int32(std::size(kRecordTypes));

std::string gFile;
UHandle gTypes[kTypeCount];

std::vector<uint8_t> FileBytes() {
    std::ifstream in(gFile, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Storage of one record with its default value.
struct Record {
    ConstTDPtr td;
    std::vector<uint8> bytes;
    explicit Record(ConstTDPtr type) : td(type), bytes(size_t(DataSize(type)) + 8) {
        Require(InflateDefData(td, bytes.data()) == mgNoErr);
    }
    ~Record() { DeflateData(td, bytes.data(), bytes.data() + DataSize(td)); }
};

// Reads the record at the file's mark; a sound record reads, a damaged one
// gives an error and an empty value.
MgErr ReadRecord(FileRefHandle rec, ConstTDPtr td) {
    Record r(td);
    return UnFlattenRead(td, r.bytes.data(), FileStreamRead, (*rec)->file, 0);
}

// recordHandle holds the refnum descriptor whose record type is td.
void Exercise(FRefNum ref, UHandle recordHandle, ConstTDPtr td, const uint8_t *ops, int32 nOps) {
    FileRefHandle rec = nullptr;
    Require(FRefNumRecord(ref, &rec) == mgNoErr);
    int32 count = -1;
    if (DatalogCount((*rec)->file, &count) != mgNoErr) return;
    Require(count >= 0);
    for (int32 i = 0; i < nOps; i++, ops += 5) {
        const int32 mode = ops[0] % 4;
        const int32 offset = int32(uint32(ops[1]) << 24 | uint32(ops[2]) << 16 | uint32(ops[3]) << 8 | ops[4]);
        const int32 before = (*rec)->recordIndex;
        int32 pos = -1;
        MgErr err = DatalogSeek(rec, td, mode, offset, &pos);
        if (err == mgNoErr || err == mgErrEOF) {
            Require(mode < 3 && pos >= 0 && pos <= count && pos == (*rec)->recordIndex);
            if (pos < count) ReadRecord(rec, td);
        } else {
            Require(pos == before && (*rec)->recordIndex == before);
        }
    }
    for (int32 i = 0; i < count && i < kMaxSequential; i++) {
        if (DatalogSeek(rec, td, 0, i, nullptr) != mgNoErr) break;
        ReadRecord(rec, td);
    }
    // Append one record, then an array of two, and read the last one back.
    Record one(td);
    int32 pos = -1;
    if (DatalogWrite(rec, td, td, one.bytes.data(), &pos) != mgNoErr) return;
    Require(pos == count + 1 && (*rec)->recordIndex == count + 1);
    std::vector<uint8> arrayTD(size_t(10 + TDSize(td)));
    const uint8 head[] = {uint8(arrayTD.size() >> 8), uint8(arrayTD.size()), 0, tdArray, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    memcpy(arrayTD.data(), head, sizeof head);
    memcpy(arrayTD.data() + 10, td, size_t(TDSize(td)));
    uint32 slot = 0;
    Require(SetArraySzAndInflateNewElt(recordHandle, 6, 1, &slot, 2) == mgNoErr);
    StoreI32(*LoadHandleSlot(&slot), 2);
    const MgErr err = DatalogWrite(rec, td, arrayTD.data(), &slot, &pos);
    DeflateData(arrayTD.data(), reinterpret_cast<UPtr>(&slot), reinterpret_cast<UPtr>(&slot) + 4);
    if (err) return;
    int32 after = -1;
    Require(DatalogCount((*rec)->file, &after) == mgNoErr && after == count + 3 && pos == after);
    Require(DatalogSeek(rec, td, 1, -1, &pos) == mgNoErr && pos == count + 2);
    Require(ReadRecord(rec, td) == mgNoErr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::support);
    FuzzRequire(InitFPMgr(), "InitFPMgr");
    RTInstallTypesHooks();
    gFile = FuzzTempFolder("qbfuzzdatalog") + "/log";
    for (int32 i = 0; i < kTypeCount; i++) {
        uint8 buf[256];
        int32 n = TDBuildFromNotation(kRecordTypes[i], buf, int32(sizeof buf));
        Require(n > 0);
        gTypes[i] = AZNewHandle(n);
        Require(gTypes[i] != nullptr);
        memcpy(*gTypes[i], buf, size_t(n));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > kMaxInput) return 0;
    UHandle type = gTypes[data[0] % kTypeCount];
    const int32 nOps = data[1] % (kMaxOps + 1);
    if (size < 2 + size_t(nOps) * 5) return 0;
    const uint8_t *ops = data + 2;
    const uint8_t *file = ops + nOps * 5;
    const size_t fileSize = size - 2 - size_t(nOps) * 5;
    {
        std::ofstream out(gFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(file), std::streamsize(fileSize));
    }
    FPath path = nullptr;
    Require(FTextToPath(gFile.data(), int32(gFile.size()), &path) == mgNoErr);

    // With the record type: an old datalog asks first, and nobody answers.
    FRefNum ref = 0;
    if (FPOpen(path, openReadWrite, denyNeither, type, 0, &ref) == mgNoErr) Require(FPClose(ref) == mgNoErr);

    // Without: a byte stream, whose file the header check then looks at.
    Require(FPOpen(path, openReadWrite, denyNeither, nullptr, 0, &ref) == mgNoErr);
    File fd = nullptr;
    Require(FRefNumToFD(ref, &fd) == mgNoErr);
    int32 notADatalog = -1, version = -1;
    const MgErr check = FPReadDatalogHeader(fd, &notADatalog, type, 0, &version);
    Require(check == mgNoErr || check == kNotADatalogErr);
    Require(FileIsDatalogOfType(path, type, 0) == (check == mgNoErr && notADatalog == 0));
    bool usable = check == mgNoErr;
    if (usable && version == 2) {
        const std::vector<uint8_t> before = FileBytes();
        if (FPConvertDatalog(ref, openReadWrite, denyNeither) != mgNoErr) {
            Require(FileBytes() == before);
            usable = false;
        }
    }
    if (usable) Exercise(ref, type, DatalogRecordTDAt(type, 0), ops, nOps);
    Require(FPClose(ref) == mgNoErr);
    FDisposePath(path);
    return 0;
}
