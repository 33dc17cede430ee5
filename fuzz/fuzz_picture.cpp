// Fuzz target of recorded pictures: the input's first bytes choose the
// picture's flags, frame, definition count and destination, the rest is its
// data (a byte count, then records), to which a region record and a nested
// picture record naming objects the picture owns are appended. The picture
// is played into the recording drawable, into a pixmap port on the X door's
// fake (no server) and into a recording picture, whose records are checked
// whole and played in their turn; both are copied, and everything is
// released, the image table and the pen table checked as they were. Built
// with libFuzzer under clang, and replayed over the corpus by fuzz_replay.cpp.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "fuzz/pstokens.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageint.h"
#include "graphics/pens.h"
#include "graphics/pict.h"
#include "graphics/pictplay.h"
#include "graphics/psdraw.h"
#include "graphics/recorddraw.h"
#include "graphics/region.h"
#include "platform/numeric.h"
#include "platform/qbfile.h"
#include "platform/qbpath.h"
// Xlib last: its macros must not reach the project's headers.
#include "fuzz/fakexdoor.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;
// The bytes before the picture data: flags, frame, definition count (0xFF:
// the count of the data's definitions), destination.
constexpr size_t kHeader = 1 + 8 + 1 + 8;

// The window the port stands in: drawing's default window hooks never look
// into it.
int gPortWindow;

constexpr DColorBlock kColours = {0x112233, 0xFFFFFF, 0x000000, 0xFFFFFF};

// The pens in use: none of those a playback makes may outlive it.
int32 PensInUse() {
    int32 n = 0;
    for (int32 pen = 1; pen <= gNPens; pen++)
        if (const DPenEntry *e = DPenEntryOf(pen); e && (e->flags & kPenFlagInUse)) n++;
    return n;
}

void Fail(const char *what) {
    fprintf(stderr, "%s\n", what);
    abort();
}

// The page file every input's page is written to, emptied for each, and
// its print record (a portrait page of 200 x 300 points).
File gPageFile;
char gPagePath[] = "/tmp/qbfuzzpsXXXXXX";
UHandle gPageRecord;

void RemovePageFile() {
    if (gPageFile) FMClose(gPageFile);
    unlink(gPagePath);
}

// Plays the picture into a PostScript page and checks what the page holds.
void PlayIntoPage(ImageID picture, const Rect &dest, WindHandle window) {
    if (!gPageFile || FSetEOF(gPageFile, 0) || FMSeek(gPageFile, 0, fStart)) return;
    ImageID page = 0;
    if (ICreatePostScript(window, 24, gPageFile, &page, gPageRecord) != mgNoErr) return;
    IPortSave save{};
    IOpen(page, &save);
    IDrawPicture(picture, 0, &dest);
    float32 half = 0.5f;
    PSScaleSet(&half, dest.left, dest.top);
    IDrawPicture(picture, 0, &dest);
    PSScaleReset();
    IClose(page, &save);
    IRelease(page);
    int32 size = 0;
    if (FGetEOF(gPageFile, &size) || FMSeek(gPageFile, 0, fStart)) return;
    std::string text(size_t(size), '\0');
    int32 actual = 0;
    if (FMRead(gPageFile, size, &actual, text.data()) || actual != size) Fail("the page file cannot be read back");
    const std::string fault = PSCheckTokens(text);
    if (!fault.empty()) {
        fprintf(stderr, "the page does not read as PostScript: %s\n", fault.c_str());
        abort();
    }
}

int16 Read16(const uint8_t *p) { return int16(uint16(p[0] << 8 | p[1])); }
Rect ReadRect(const uint8_t *p) { return Rect{Read16(p), Read16(p + 2), Read16(p + 4), Read16(p + 6)}; }

// Appends a record of the opcode naming word to the picture's data, and
// registers the word as the picture's own; false when memory is short.
bool AppendOwned(ImageID picture, int16 opcode, int32 length, uint32 word) {
    UHandle data = reinterpret_cast<UHandle>(IEntry(picture)->word[0]);
    std::vector<uint8> record(size_t(6 + length), 0);
    record[0] = uint8(opcode >> 8), record[1] = uint8(opcode);
    record[5] = uint8(length);
    for (int i = 0; i < 4; i++) record[size_t(6 + i)] = uint8(word >> (24 - 8 * i));
    if (AZPtrAndHand(record.data(), data, int32(record.size())) != mgNoErr) return false;
    return IPictOwnNested(picture, word) == mgNoErr;
}

// Plays the picture into the port, the recording drawable and a recording
// picture; gives the recording picture (0 when none could be made).
ImageID PlayEverywhere(ImageID picture, const Rect &dest, const Rect &frame, WindHandle window) {
    {
        DrawRecorder recorder(gPort.image);
        IDrawPicture(picture, 0, &dest);
    }
    IDraw(picture, nullptr, &dest, &kColours);
    PlayIntoPage(picture, dest, window);
    ImageID recording = 0;
    if (ICreatePict(window, &frame, 0, nullptr, 0, &recording) != mgNoErr) return 0;
    IPortSave save{};
    IOpen(recording, &save);
    IDrawPicture(picture, 0, &dest);
    IClose(recording, &save);
    // What the recorder wrote is whole: every record lies inside the data.
    UHandle data = reinterpret_cast<UHandle>(IEntry(recording)->word[0]);
    const int32 size = AZGetHandleSize(data);
    if (PictWalk(data, [](int16, const uint8 *, int32) { return true; }) != size - 4 ||
        int32(LoadNum<ube32>(*data)) != size - 4)
        Fail("the recorder wrote a picture that is not whole");
    return recording;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::cookies);
    InstallFakeXDoor();
    DInitDraw();
    const int fd = mkstemp(gPagePath);
    if (fd >= 0) {
        close(fd);
        FPath path = nullptr;
        if (FTextToPath(gPagePath, int32(strlen(gPagePath)), &path) == mgNoErr) {
            FMOpen(&gPageFile, path, openReadWrite, denyNeither);
            FDisposePath(path);
        }
        atexit(RemovePageFile);
    }
    gPageRecord = AZNewHClr(kPrintRecordSize);
    if (gPageRecord) {
        PrintRecord *r = reinterpret_cast<PrintRecord *>(*gPageRecord);
        r->paper.bottom = 300;
        r->paper.right = 200;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    if (size > kMaxInput || size < kHeader) return 0;
    IInit(64);
    const int32 pensBefore = PensInUse();
    WindHandle window = reinterpret_cast<WindHandle>(&gPortWindow);
    const Rect bounds = {0, 0, 48, 64};
    ImageID port = 0;
    if (ICreatePixmap(window, &bounds, 24, &port) != mgNoErr) Fail("no port");
    ISetGPort(port, window);

    const int32 flags = input[0] & (kImagePictRawPens | kImagePictCopyAll);
    const Rect frame = ReadRect(input + 1);
    const int32 defs = input[9];
    const Rect dest = ReadRect(input + 10);
    UHandle data = AZNewHandle(int32(size - kHeader));
    if (!data) Fail("no memory");
    if (size > kHeader) memcpy(*data, input + kHeader, size - kHeader);
    const int32 count = size - kHeader >= 4 ? int32(LoadNum<ube32>(*data)) : 0;
    ImageID picture = 0;
    if (ICreatePict(window, &frame, 0, data, flags | kImagePictAZData, &picture) != mgNoErr) {
        AZDisposeHandle(data);
    } else {
        // The input's own count (which may differ from the data's size) and
        // definition count.
        if (AZGetHandleSize(data) >= 4) StoreNum(*data, ube32(uint32(count)));
        if (defs != 0xFF)
            reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(IEntry(picture)->word[1]))->defs = uintptr_t(defs);
        // Objects the picture owns, named by records behind the input's
        // (which lie past the input's count unless it covers them).
        const Rect r = {2, 3, 20, 30};
        DRgn rgn = DRectRgn(&r);
        const uint32 rgnId = IPictNewObjectId(kPictObjectRegion, rgn);
        if (!rgnId || !AppendOwned(picture, 27, 4, rgnId)) {
            IPictForgetObjectId(rgnId);
            if (rgn) DDestroyRgn(rgn);
            rgn = nullptr;
        }
        ImageID nested = 0;
        if (ICreatePict(window, &frame, 0, nullptr, 0, &nested) == mgNoErr) {
            IEntry(nested)->flags |= kImagePictOwnedCopy;
            if (!AppendOwned(picture, kPictOpImage, 36, uint32(nested))) {
                IRelease(nested);
                nested = 0;
            }
        }
        const ImageID recording = PlayEverywhere(picture, dest, frame, window);
        if (recording) {
            const ImageID again = PlayEverywhere(recording, frame, dest, window);
            ImageID copy = 0;
            if (IImageToImage(recording, &copy) == mgNoErr) {
                IDraw(copy, nullptr, &dest, &kColours);
                IRelease(copy);
            }
            if (again) IRelease(again);
            IRelease(recording);
        }
        ImageID copy = 0;
        if (IImageToImage(picture, &copy) == mgNoErr) {
            IRelease(picture);
            picture = copy;
            const ImageID played = PlayEverywhere(picture, dest, frame, window);
            if (played) IRelease(played);
        }
        IRelease(picture);
        // A picture releases what its records name up to the first record
        // that runs past its data: what lies behind is released here. Nothing
        // was made since, so a live entry under the id is still the nested
        // picture.
        if (nested && IIsImage(nested)) IRelease(nested);
        if (rgn && IPictObjectOf(rgnId, kPictObjectRegion) == rgn) {
            IPictForgetObjectId(rgnId);
            DDestroyRgn(rgn);
        }
    }
    ISetGPort(0, nullptr);
    IRelease(port);
    if (PensInUse() != pensBefore) Fail("a playback left pens behind");
    for (ImageID id = 1; id <= gNImages; id++)
        if (IIsImage(id)) {
            fprintf(stderr, "image %d was not released\n", int(id));
            abort();
        }
    IFinish();
    return 0;
}
