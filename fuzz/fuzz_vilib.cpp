// Fuzz target of VI libraries: arbitrary bytes are opened as a library from
// memory, listed in every sort mode, every listed member is looked up and the
// small ones are inflated (and opened when they are resource files), and both
// palettes are read; the bytes also go to the zero-suppression checker as one
// member. Built with libFuzzer under clang, replayed over the corpus by
// fuzz_replay.cpp.
#include "vilib/vilib.h"
#include "vilib/vilib_internal.h"
#include "vilib/vilibwrite.h"
#include "fuzz/fuzzsupport.h"
#include "platform/qbcompress.h"

namespace {

// Larger inputs teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 20;
// Members stored in at most this many bytes inflate to at most eight times
// as many, well under the memory limit: they stay in memory, so no run
// writes a file.
constexpr int32 kMaxInflatedMember = 16384;

void TryMember(RsrcFileRefnum lib, const uint8 *name) {
    uint32 kind = 0;
    int32 id = 0, version = 0;
    if (FileInArcRefNum(lib, name, &kind, &id, &version) != mgNoErr) return;
    UHandle member = nullptr;
    if (RGetNamed(lib, kVILibMemberType, name, &member) != mgNoErr) return;
    int32 size = AZGetHandleSize(member);
    RRelease(member);
    if (size < 0 || size > kMaxInflatedMember) return;
    RsrcFileRefnum vi = kNoRsrcFile;
    if (ArchiveExtractResource(lib, name, nullptr, &vi, kind) == mgNoErr) RCloseFile(vi);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    uint32 length = 0;
    if (ZSCheck(data, size, &length) == mgNoErr && length <= 8 * kMaxInflatedMember) {
        static uint8 out[8 * kMaxInflatedMember];
        ZSDecompress(data, size, out, sizeof out);
    }

    RsrcFileRefnum lib = FuzzOpenImage(data, size);
    if (lib == kNoRsrcFile) return 0;
    CPStrHandle names = reinterpret_cast<CPStrHandle>(AZNewHandle(0));
    UHandle triples = AZNewHandle(0), positions = AZNewHandle(0);
    if (names && triples && positions) {
        for (int32 mode : {0, 2, 3, 1}) ArcRefNumDirList(lib, names, triples, mode, positions);
        if (ArcRefNumDirList(lib, names, triples, 0, positions) == mgNoErr) {
            const uint8 *p = (*names)->str;
            int32 count = (*names)->cnt;
            for (int32 i = 0; i < count; i++) {
                // A copy: the names handle is not touched while members inflate.
                uint8 name[256];
                memcpy(name, p, size_t(p[0]) + 1);
                p += p[0] + 1;
                TryMember(lib, name);
            }
        }
    }
    if (names) AZDisposeHandle(reinterpret_cast<UHandle>(names));
    if (triples) AZDisposeHandle(triples);
    if (positions) AZDisposeHandle(positions);
    for (int32 id : {kVILibVIPalette, kVILibControlPalette}) {
        UHandle palette = nullptr, paletteNames = nullptr;
        ArcGetPalette(lib, id, &palette, &paletteNames);
    }
    RCloseFile(lib);
    return 0;
}
