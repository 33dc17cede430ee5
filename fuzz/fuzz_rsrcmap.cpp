// Fuzz target of the resource manager's reading side: arbitrary bytes go to
// the map checker as a map, and as a whole resource file (a memory image) to
// the opener; whatever opens is read through every reader and closed. Built
// with libFuzzer under clang, and replayed over the corpus by fuzz_replay.cpp.
#include "fuzz/fuzzsupport.h"
#include "platform/qbrsrc_internal.h"

namespace {

// Larger inputs teach nothing the small ones do not.
constexpr size_t kMaxInput = 1 << 20;

void ReadEverything(RsrcFileRefnum ref) {
    int32 nTypes = 0;
    RCountTypes(ref, &nTypes);
    for (int32 t = 1; t <= nTypes; t++) {
        uint32 type = 0;
        int32 count = 0;
        if (RGetIndType(ref, &type, t) != mgNoErr) continue;
        RCount(ref, type, &count);
        for (int32 i = 1; i <= count; i++) {
            UHandle h = nullptr;
            if (RGetInd(ref, type, i, &h) != mgNoErr) continue;
            int32 id = 0, size = 0;
            uint32 attrs = 0;
            uint8 name[256];
            RGetInfo(h, &id, nullptr, name);
            RGetAttrs(h, &attrs);
            RSize(h, &size);
            UHandle again = nullptr;
            RGetNamed(ref, type, name, &again);
            // Walk a few items of every list kind, past the count too.
            for (int32 item = 0; item <= 4; item++) {
                uint8 buf[256];
                LStrHandle l = nullptr;
                FPath p = nullptr;
                RGetIndString(ref, buf, id, item);
                if (RGetIndLString(ref, &l, id, item) == mgNoErr) AZDisposeHandle(reinterpret_cast<UHandle>(l));
                if (RGetIndPath(ref, &p, id, item) == mgNoErr && p) FDisposePath(p);
            }
            FPath p = nullptr;
            if (RGetPath(ref, type, id, &p) == mgNoErr && p) FDisposePath(p);
            if (i % 2) RRelease(h);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::resources);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    RsrcValidateMap(data, int64(size));

    RsrcFileRefnum ref = FuzzOpenImage(data, size);
    if (ref == kNoRsrcFile) return 0;
    ReadEverything(ref);
    RCloseFile(ref);
    return 0;
}
