// Fuzz target of the image manager: arbitrary bytes opened as a resource
// file, every resource of it loaded as an image of every kind in both
// ownership modes (by id and by name); each picture read back as bits,
// copied, and made again over its own data with a nested image of its own
// appended; every image drawn into a pixmap port, whole, in part and at
// several offsets, on the X door's fake (no server); every image released and
// the table checked empty. Built with libFuzzer under clang, and replayed over the corpus
// (made by the resource compiler from test_image.r and smaller sources) by
// fuzz_replay.cpp.
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imagedraw.h"
#include "graphics/pens.h"
// Xlib last: its macros must not reach the project's headers.
#include "fuzz/fakexdoor.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
// The kinds the loader is asked for: every kind a caller may pass, and one
// whose low 8 bits are a family. Picture callbacks are never loaded.
constexpr int32 kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 261};

// Remakes a picture over a copy of its data with a nested image appended as
// an opcode-20 record and registered as the picture's own, then releases
// it: the nested image goes with it when the walk reaches its record, and is
// released here otherwise.
void RemakeWithNested(ImageID picture) {
    UHandle data = reinterpret_cast<UHandle>(IEntry(picture)->word[0]);
    if (!data) return;
    const int32 size = IsAZHandle(data) ? AZGetHandleSize(data) : DSGetHandleSize(data);
    UHandle copy = AZNewHandle(size);
    if (!copy) return;
    memcpy(*copy, *data, size_t(size));
    ImageID nested = 0;
    if (ICreatePict(nullptr, nullptr, 8, nullptr, 0, &nested) != mgNoErr) {
        AZDisposeHandle(copy);
        return;
    }
    IEntry(nested)->flags |= kImagePictOwnedCopy;
    uint8 record[6 + 36] = {0, uint8(kPictOpImage), 0, 0, 0, 36};
    record[6] = uint8(uint32(nested) >> 24);
    record[7] = uint8(uint32(nested) >> 16);
    record[8] = uint8(uint32(nested) >> 8);
    record[9] = uint8(nested);
    if (AZPtrAndHand(record, copy, int32(sizeof record)) != mgNoErr) {
        AZDisposeHandle(copy);
        IRelease(nested);
        return;
    }
    const Rect frame = {0, 0, 10, 10};
    ImageID remade = 0;
    if (ICreatePict(nullptr, &frame, 0, copy, kImagePictAZData, &remade) != mgNoErr) {
        AZDisposeHandle(copy);
        IRelease(nested);
        return;
    }
    if (IPictOwnNested(remade, uint32(nested)) != mgNoErr) IRelease(nested);
    IRelease(remade);
    // Nothing was made since: a live entry under the id is still the nested
    // image when the walk stopped short of its record.
    if (IIsImage(nested)) IRelease(nested);
}

void UsePicture(ImageID id) {
    UHandle bits = DSNewHandle(0);
    if (bits) {
        IGetQBPictBits(id, bits);
        DSDisposeHandle(bits);
    }
    ImageID copy = 0;
    if (IImageToImage(id, &copy) == mgNoErr) IRelease(copy);
    RemakeWithNested(id);
}

// The window the pixmap port stands in: drawing's default window hooks never
// look into it.
int gPortWindow;

// Draws the image into a pixmap port: whole, a part of it, and at two
// offsets; in colours and on a black-and-white alternative only.
void DrawEverywhere(ImageID image) {
    WindHandle window = reinterpret_cast<WindHandle>(&gPortWindow);
    const Rect bounds = {0, 0, 48, 48};
    ImageID port = 0;
    if (ICreatePixmap(window, &bounds, 0, &port) != mgNoErr) return;
    ISetGPort(port, window);
    const DColorBlock colours[] = {{0xFF0000, 0x0000FF, 0x000000, 0xFFFFFF},
                                   {kDColorNone, 0x00FF00, 0x000000, 0xFFFFFF}};
    const Rect dest = {4, 4, 36, 36}, part = {2, 3, 20, 30};
    const int16 dh[] = {0, 9}, dv[] = {5, -3};
    for (const DColorBlock &c : colours) {
        IDraw(image, nullptr, &dest, &c);
        IDraw(image, &part, &dest, &c);
        IPolyDraw(image, nullptr, &dest, &c, 2, dh, dv);
    }
    ISetGPort(0, nullptr);
    IRelease(port);
}

void LoadEverything(RsrcFileRefnum ref) {
    int32 nTypes = 0;
    RCountTypes(ref, &nTypes);
    for (int32 t = 1; t <= nTypes && t <= 16; t++) {
        uint32 type = 0;
        int32 count = 0;
        if (RGetIndType(ref, &type, t) != mgNoErr) continue;
        RCount(ref, type, &count);
        for (int32 i = 1; i <= count && i <= 16; i++) {
            UHandle h = nullptr;
            if (RGetInd(ref, type, i, &h) != mgNoErr) continue;
            int32 id = 0;
            uint8 name[256];
            RGetInfo(h, &id, nullptr, name);
            std::vector<ImageID> made;
            for (int32 kind : kKinds) {
                for (int32 detach : {0, 1}) {
                    ImageID image = 0;
                    if (IGet(ref, kind, id, &image, detach) == mgNoErr || image) made.push_back(image);
                }
                ImageID named = 0;
                if (name[0] && (IGetNamed(ref, kind, name, &named, 0) == mgNoErr || named)) made.push_back(named);
            }
            for (ImageID image : made) {
                if (IGetType(image) == kImagePicture) UsePicture(image);
                Rect r = {};
                IGetRect(image, &r);
                IGetDepth(image);
                DrawEverywhere(image);
            }
            for (ImageID image : made) IRelease(image);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::resources);
    InstallFakeXDoor();
    DInitDraw();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > kMaxInput) return 0;
    IInit(64);
    // The bytes as picture data of a picture of their own.
    if (UHandle copy = DSNewHandle(int32(size))) {
        if (size) memcpy(*copy, data, size);
        ImageID picture = 0;
        if (ICreatePict(nullptr, nullptr, 8, copy, 0, &picture) == mgNoErr) {
            UsePicture(picture);
            IRelease(picture);
        } else {
            DSDisposeHandle(copy);
        }
    }
    RsrcFileRefnum ref = FuzzOpenImage(data, size);
    if (ref != kNoRsrcFile) {
        LoadEverything(ref);
        RCloseFile(ref);
    }
    for (ImageID id = 1; id <= gNImages; id++)
        if (IIsImage(id)) {
            fprintf(stderr, "image %d was not released\n", int(id));
            abort();
        }
    IFinish();
    return 0;
}
