// The picture recorder: each host drawing operation made while the port
// records a picture becomes one record appended to the picture's data, its
// pens and fonts written once each as definition records that later records
// name by number, and the text records, regions and images it draws kept as
// copies the picture owns.
#include "graphics/pict.h"

#include <algorithm>
#include <cstring>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/numeric.h"

#include "graphics/drawtext.h"
#include "graphics/hostshape.h"
#include "graphics/imageint.h"
#include "graphics/pens.h"
#include "graphics/region.h"
// Xlib last (through pens_internal.h): its macros must not reach the
// project's headers.
#include "graphics/pens_internal.h"

namespace {

static const char kDBSource[] = "qbpict";

// The aspects a stored font must share with a font to stand for it: name
// (0x1), size (0x4), weight (0x8) and style (0x80).
constexpr uint32 kFontDefAspects = 0x8D;

// The pen last selected while a picture recorded, which a record of "the
// selected pen" (-2) refers to: the live selection does not follow a
// recording port.
struct RecordingPen {
    ImageID picture;
    int32 pen;
};
RecordingPen gRecordingPen = {0, 0};

// Writes big-endian fields one after the other.
struct Writer {
    uint8 *p;
    void I16(int32 v) {
        StoreNum(p, be16(int16(v)));
        p += 2;
    }
    void I32(int32 v) {
        StoreNum(p, be32(v));
        p += 4;
    }
    void Bytes(const void *b, int32 n) {
        if (n > 0) memcpy(p, b, size_t(n));
        p += n;
    }
    void Rect4(const int32 *a) {
        for (int i = 0; i < 4; i++) I16(a[i]);
    }
};

PictInfo &InfoOf(ImageID id) { return *reinterpret_cast<PictInfo *>(*reinterpret_cast<UHandle>(IEntry(id)->word[1])); }
UHandle DataOf(ImageID id) { return reinterpret_cast<UHandle>(IEntry(id)->word[0]); }

// The end of the records in a picture's data: its byte count + 4, within
// the handle. While a picture records, its handle grows ahead of its records
// (the bytes beyond them zeros, which read as empty records) and is cut to
// them when the recording ends.
int32 DataEnd(UHandle data, int32 size) {
    const int64 end = int64(LoadNum<ube32>(*data)) + 4;
    return end < 4 || end > size ? size : int32(end);
}

// Appends a record of payload length L to the picture's data and writes its
// opcode and length; the byte count grows by L + 6.
// Returns: the payload's first byte; null (nothing changed) when the data
// cannot grow.
uint8 *AppendRecord(UHandle data, int16 opcode, int64 length) {
    const int32 size = IHandleSize(data);
    if (size < 4 || length < 0) return nullptr;
    const int32 end = DataEnd(data, size);
    const int64 need = int64(end) + length + kPictRecordHeader;
    if (need > INT32_MAX) return nullptr;
    if (need > size) {
        // Records come one at a time: the handle grows by half again, so
        // that it is resized seldom.
        const int64 ahead = std::min<int64>(INT32_MAX, std::max<int64>(need, int64(size) + size / 2 + 256));
        if (ISetAnyHandleSizeClr(data, int32(ahead)) != mgNoErr &&
            (ahead == need || ISetAnyHandleSizeClr(data, int32(need)) != mgNoErr))
            return nullptr;
    }
    uint8 *p = *data;
    StoreNum(p, ube32(uint32(need - 4)));
    StoreNum(p + end, be16(opcode));
    StoreNum(p + end + 2, be32(int32(length)));
    return p + end + kPictRecordHeader;
}

// Takes the records from end on back off the data.
void DropRecordsFrom(UHandle data, int32 end) {
    const int32 was = DataEnd(data, IHandleSize(data));
    if (was > end) memset(*data + end, 0, size_t(was - end));
    StoreNum(*data, ube32(uint32(end - 4)));
}

// ---- The dictionary ----

int32 DictCount(UHandle dict) {
    int32 n = 0;
    memcpy(&n, *dict, sizeof n);
    return n;
}
PictDictEntry DictEntry(UHandle dict, int32 i) {
    PictDictEntry e;
    memcpy(&e, *dict + sizeof(int32) + size_t(i) * sizeof e, sizeof e);
    return e;
}

bool IsDictionary(uintptr_t defs) { return defs && IsAZHandle(reinterpret_cast<const void *>(defs)); }

// The dictionary of the picture, made when it has none from the definition
// records its data holds already (none after IOpen emptied it). Null when
// memory is short.
UHandle Dictionary(ImageID picture) {
    const uintptr_t defs = InfoOf(picture).defs;
    if (IsDictionary(defs)) return reinterpret_cast<UHandle>(defs);
    UHandle data = DataOf(picture);
    int32 count = 0;
    UHandle dict = AZNewHClr(int32(sizeof count));
    if (!dict) return nullptr;
    bool failed = false;
    const int32 end = DataEnd(data, IHandleSize(data));
    PictWalk(data, [&](int16 opcode, const uint8 *payload, int32 length) {
        if (payload - *data + length > end) return false;
        if (opcode != kPictOpPenDef && opcode != kPictOpFontDef) return true;
        const PictDictEntry e = {opcode, int32(payload - kPictRecordHeader - *data)};
        if (AZPtrAndHand(&e, dict, int32(sizeof e)) != mgNoErr) return !(failed = true);
        count++;
        memcpy(*dict, &count, sizeof count);
        return true;
    });
    if (failed) {
        AZDisposeHandle(dict);
        return nullptr;
    }
    InfoOf(picture).defs = reinterpret_cast<uintptr_t>(dict);
    return dict;
}

// The payload of definition entry e when the record at its offset is a
// definition of its kind lying whole inside the data; null otherwise.
const uint8 *DefinitionPayload(UHandle data, int32 dataSize, const PictDictEntry &e, int32 *length) {
    if (e.offset < 4 || e.offset > dataSize - kPictRecordHeader) return nullptr;
    const uint8 *p = *data + e.offset;
    const int32 L = int32(LoadNum<be32>(p + 2));
    if (LoadNum<be16>(p) != e.kind || L < 0 || L > dataSize - e.offset - kPictRecordHeader) return nullptr;
    *length = L;
    return p + kPictRecordHeader;
}

// Adds a definition of the kind with the payload: a dictionary entry at the
// data's end, then the record there.
// Returns: its number; -1 when either cannot grow (neither then changes).
int32 AddDefinition(UHandle dict, UHandle data, int32 kind, const uint8 *payload, int32 length) {
    const int32 count = DictCount(dict);
    const PictDictEntry e = {kind, DataEnd(data, IHandleSize(data))};
    if (AZPtrAndHand(&e, dict, int32(sizeof e)) != mgNoErr) return -1;
    uint8 *p = AppendRecord(data, int16(kind), length);
    if (!p) {
        // Numbers stay those of the definitions in the data.
        AZSetHandleSize(dict, int32(sizeof(int32) + size_t(count) * sizeof e));
        return -1;
    }
    memcpy(p, payload, size_t(length));
    const int32 grown = count + 1;
    memcpy(*dict, &grown, sizeof grown);
    return count;
}

// A pen's state as its definition stores it.
void PackPen(const PenState &s, uint8 *out) {
    Writer w{out};
    w.I32(s.fore);
    w.I32(s.back);
    w.Bytes(s.pattern, int32(sizeof s.pattern));
    w.I16(s.width);
    w.I16(s.mode);
    w.I32(s.lineStyle);
    w.I32(s.fillRule);
}

// The definition number of the pen's present state, added when no
// definition stores it yet; -1 when the pen does not exist or the
// definition cannot be stored.
int32 PenDefinition(ImageID picture, int32 pen) {
    if (pen == -2 && gRecordingPen.picture == picture && gRecordingPen.pen) pen = gRecordingPen.pen;
    PenState state{};
    if (DGetPenState(pen, kPenAll, &state) != mgNoErr) return -1;
    uint8 packed[kPictPenDefSize];
    PackPen(state, packed);
    UHandle dict = Dictionary(picture);
    if (!dict) return -1;
    UHandle data = DataOf(picture);
    const int32 size = DataEnd(data, IHandleSize(data)), count = DictCount(dict);
    for (int32 i = 0; i < count; i++) {
        const PictDictEntry e = DictEntry(dict, i);
        int32 length = 0;
        if (e.kind != kPictOpPenDef) continue;
        const uint8 *stored = DefinitionPayload(data, size, e, &length);
        if (stored && length == kPictPenDefSize && !memcmp(stored, packed, sizeof packed)) return i;
    }
    return AddDefinition(dict, data, kPictOpPenDef, packed, kPictPenDefSize);
}

// The reference a text-box record carries for the font: a standard font as
// its id minus the bias, else a definition number (added when no definition
// stands for the font yet); -1 when the font cannot be stored.
int32 FontReference(ImageID picture, int32 font) {
    if (font == gMGConfigSettings.appFont || font == gMGConfigSettings.systemFont ||
        font == gMGConfigSettings.dialogFont)
        return font - kPictFontIdBias;
    uint8 stash[kPictFontStashMax + 1] = {};
    const int32 stashed = gImageHooks.stashFont(font, stash);
    if (stashed <= 0 || stashed > kPictFontStashMax) return -1;
    const int32 length = (stashed + 1) & ~1;
    UHandle dict = Dictionary(picture);
    if (!dict) return -1;
    UHandle data = DataOf(picture);
    const int32 size = DataEnd(data, IHandleSize(data)), count = DictCount(dict);
    for (int32 i = 0; i < count; i++) {
        const PictDictEntry e = DictEntry(dict, i);
        int32 storedLength = 0;
        if (e.kind != kPictOpFontDef) continue;
        const uint8 *stored = DefinitionPayload(data, size, e, &storedLength);
        if (!stored) continue;
        // A stored font of the same bytes describes the font; any other is
        // made again and compared.
        if (storedLength == length && !memcmp(stored, stash, size_t(length))) return i;
        uint8 copy[kPictFontStashMax + 1] = {};
        memcpy(copy, stored, size_t(std::min(storedLength, kPictFontStashMax)));
        const int32 made = gImageHooks.unstashFont(copy, std::min(storedLength, kPictFontStashMax));
        const bool alike = gImageHooks.compareFonts(made, font, kFontDefAspects) == 0;
        gImageHooks.disposeFont(made);
        // Making the font may have moved nothing of ours, but read afresh.
        data = DataOf(picture);
        if (alike) return i;
    }
    return AddDefinition(dict, data, kPictOpFontDef, stash, length);
}

// ---- Records ----

// The args an opcode comes with, and whether it brings data.
int32 ArgsOf(int32 opcode) {
    switch (opcode) {
        case kDOpSelectNormPen: return 2;
        case kDOpSelectPen: return 3;
        case kDOpSetPenState: return 8;
        case kDOpSetPixel:
        case kDOpMove:
        case kDOpMoveTo:
        case kDOpLine:
        case kDOpLineTo: return 2;
        case kDOpFrameRect:
        case kDOpPaintRect:
        case kDOpFrameOval:
        case kDOpPaintOval:
        case kDOpClipRect: return 4;
        case kDOpFrameArc:
        case kDOpPaintArc:
        case kDOpFrameRoundRect:
        case kDOpPaintRoundRect: return 6;
        case kDOpGrayOutRect: return 5;
        case kDOpPolyLine: return 1;
        case kDOpPaintPoly: return 2;
        case kDOpTextBox: return 11;
        case kDOpText: return 1;
        case kPictOpImage: return 13;
        case kDOpFrameRgn:
        case kDOpPaintRgn: return 0;
        case kDOpMHLineTo: return 3;
        case kDOpPolyPatt: return 10;
        default: return -1;
    }
}

// Records a nested object (a text record's or region's registry id, or an
// image id) that the picture is to own: the record first, then the
// ownership; on failure neither stays and release(word) frees the object.
template <typename Release>
void AppendOwned(ImageID picture, int16 opcode, int32 length, uint32 word, Release release) {
    UHandle data = DataOf(picture);
    const int32 end = DataEnd(data, IHandleSize(data));
    uint8 *p = AppendRecord(data, opcode, length);
    if (!p) return release(word);
    memset(p, 0, size_t(length));
    StoreNum(p, ube32(word));
    if (IPictOwnNested(picture, word) != mgNoErr) {
        DropRecordsFrom(DataOf(picture), end);
        release(word);
    }
}

void RecordImage(ImageID picture, const DRecordedOp &op) {
    const int32 *a = op.args;
    ImageID id = a[0];
    bool owned = false;
    const bool copyAll = IEntry(picture)->flags & kImagePictCopyAll;
    if (IIsImage(id) && (copyAll || (IEntry(id)->flags & (kImagePictCallerData | kImagePictOwnedCopy)))) {
        ImageID copy = 0;
        const MgErr err = IDuplicateNestedImage(id, &copy);
        // A kind that has no copies is recorded itself.
        if (err != mgErrArg) {
            id = copy;
            owned = copy != 0;
        }
    }
    UHandle data = DataOf(picture);
    const int32 end = DataEnd(data, IHandleSize(data));
    uint8 *p = AppendRecord(data, kPictOpImage, 36);
    if (!p) {
        if (owned) IRelease(id);
        return;
    }
    Writer w{p};
    w.I32(id);
    w.Rect4(a + 1);
    w.Rect4(a + 5);
    for (int i = 9; i < 13; i++) w.I32(a[i]);
    if (owned && IPictOwnNested(picture, uint32(id)) != mgNoErr) {
        DropRecordsFrom(DataOf(picture), end);
        IRelease(id);
    }
}

}  // namespace

int32 IPictDefCount(ImageID picture) {
    const uintptr_t defs = InfoOf(picture).defs;
    if (IsDictionary(defs)) {
        UHandle dict = reinterpret_cast<UHandle>(defs);
        return AZGetHandleSize(dict) >= int32(sizeof(int32)) ? DictCount(dict) : 0;
    }
    return int32(defs);
}

void IPictEndRecording(ImageID picture) {
    IPictDropDictionary(picture);
    UHandle data = DataOf(picture);
    if (!data) return;
    const int32 size = IHandleSize(data);
    // Shrinking never fails.
    if (size >= 4) ISetAnyHandleSize(data, DataEnd(data, size));
}

void IPictDropDictionary(ImageID picture) {
    PictInfo &info = InfoOf(picture);
    if (!IsDictionary(info.defs)) return;
    const int32 count = IPictDefCount(picture);
    AZDisposeHandle(reinterpret_cast<UHandle>(info.defs));
    InfoOf(picture).defs = uintptr_t(count);
    if (gRecordingPen.picture == picture) gRecordingPen = RecordingPen{0, 0};
}

extern "C" void IRecord(const DRecordedOp *op) {
    const ImageID picture = gPort.image;
    if (!IIsImage(picture) || IEntry(picture)->kind != kImagePicture || !DataOf(picture)) {
        DBAssert(kDBSource, __LINE__, "recording without a picture port");
        return;
    }
    const int32 opcode = op->opcode;
    if (ArgsOf(opcode) != op->nArgs) {
        DBAssert(kDBSource, __LINE__, "an operation recorded with the wrong arguments");
        return;
    }
    const int32 *a = op->args;
    const bool raw = (IEntry(picture)->flags & kImagePictRawPens) != 0;
    UHandle data = DataOf(picture);
    switch (opcode) {
        case kDOpSelectNormPen:
        case kDOpSetPixel:
        case kDOpMoveTo:
        case kDOpLineTo:
        case kDOpMove:
        case kDOpLine: {
            uint8 *p = AppendRecord(data, int16(opcode), opcode == kDOpSelectNormPen ? 8 : 4);
            if (!p) return;
            Writer w{p};
            if (opcode == kDOpSelectNormPen) {
                w.I32(a[0]);
                w.I32(a[1]);
                gRecordingPen = RecordingPen{picture, kNormPen};
            } else {
                // Points and moves are stored vertical first.
                w.I16(a[1]);
                w.I16(a[0]);
            }
            return;
        }
        case kDOpSelectPen: {
            const int32 ref = raw || a[0] == -1 ? a[0] : PenDefinition(picture, a[0]);
            if (a[0] > 0) gRecordingPen = RecordingPen{picture, a[0]};
            uint8 *p = AppendRecord(DataOf(picture), int16(opcode), 12);
            if (!p) return;
            Writer w{p};
            w.I32(ref);
            w.I32(a[1]);
            w.I32(a[2]);
            return;
        }
        case kDOpSetPenState: {
            if (op->dataSize != int32(sizeof(DPattern)) || !op->data) {
                DBAssert(kDBSource, __LINE__, "a pen state recorded without its pattern");
                return;
            }
            const uint32 mask = uint32(a[1]) & kPenAll;
            int32 length = 8;
            if (mask & kPenFore) length += 4;
            if (mask & kPenBack) length += 4;
            if (mask & kPenPattern) length += 8;
            if (mask & kPenWidth) length += 2;
            if (mask & kPenMode) length += 2;
            if (mask & kPenLineStyle) length += 4;
            if (mask & kPenFillRule) length += 2;
            const int32 ref = raw || a[0] == -1 ? a[0] : PenDefinition(picture, a[0]);
            uint8 *p = AppendRecord(DataOf(picture), int16(opcode), length);
            if (!p) return;
            Writer w{p};
            w.I32(ref);
            w.I32(int32(mask));
            if (mask & kPenFore) w.I32(a[2]);
            if (mask & kPenBack) w.I32(a[3]);
            if (mask & kPenPattern) w.Bytes(op->data, 8);
            if (mask & kPenWidth) w.I16(a[4]);
            if (mask & kPenMode) w.I16(a[5]);
            if (mask & kPenLineStyle) w.I32(a[6]);
            if (mask & kPenFillRule) w.I16(a[7]);
            return;
        }
        case kDOpFrameRect:
        case kDOpPaintRect:
        case kDOpFrameOval:
        case kDOpPaintOval:
        case kDOpClipRect:
        case kDOpFrameArc:
        case kDOpPaintArc:
        case kDOpFrameRoundRect:
        case kDOpPaintRoundRect:
        case kDOpGrayOutRect:
        case kDOpMHLineTo: {
            const bool isRect = opcode != kDOpMHLineTo;
            const int32 length = opcode == kDOpMHLineTo ? 8 : 8 + (op->nArgs - 4) * (opcode == kDOpGrayOutRect ? 4 : 2);
            uint8 *p = AppendRecord(data, int16(opcode), length);
            if (!p) return;
            Writer w{p};
            if (!isRect) {
                w.I16(a[1]);
                w.I16(a[0]);
                w.I32(a[2]);
                return;
            }
            w.Rect4(a);
            if (opcode == kDOpGrayOutRect) w.I32(a[4]);
            else if (op->nArgs == 6) w.I16(a[4]), w.I16(a[5]);
            return;
        }
        case kDOpPolyLine:
        case kDOpPaintPoly: {
            const int32 n = a[0];
            if (n < 0 || !op->data || int64(op->dataSize) != (int64(n) + 1) * int64(sizeof(Point))) return;
            const int32 head = opcode == kDOpPolyLine ? 4 : 8;
            uint8 *p = AppendRecord(data, int16(opcode), int64(head) + 4 * (int64(n) + 1));
            if (!p) return;
            Writer w{p};
            w.I32(n);
            if (opcode == kDOpPaintPoly) w.I32(a[1]);
            const Point *points = static_cast<const Point *>(op->data);
            for (int32 i = 0; i <= n; i++) {
                w.I16(points[i].v);
                w.I16(points[i].h);
            }
            return;
        }
        case kDOpTextBox: {
            const int32 len = a[0];
            if (len < 0 || (len > 0 && (!op->data || op->dataSize != len))) return;
            const int32 ref = raw || a[6] == kPictFontCurrent ? a[6] : FontReference(picture, a[6]);
            const int64 padded = (int64(len) + 1) & ~int64(1);
            uint8 *p = AppendRecord(DataOf(picture), int16(opcode), 36 + padded);
            if (!p) return;
            Writer w{p};
            w.I32(len);
            w.Rect4(a + 1);
            w.I32(a[5]);
            w.Bytes(op->data, len);
            if (padded != len) w.p[0] = 0, w.p++;
            w.I32(ref);
            for (int i = 7; i < 11; i++) w.I32(a[i]);
            return;
        }
        case kDOpText: {
            UHandle text = reinterpret_cast<UHandle>(uintptr_t(uint32(a[0])));
            UHandle copy = gImageHooks.duplicateText(text);
            const uint32 id = IPictNewObjectId(kPictObjectText, copy);
            if (!id) {
                if (copy) gImageHooks.disposeText(copy);
                return;
            }
            AppendOwned(picture, int16(opcode), 4, id, [copy](uint32 word) {
                IPictForgetObjectId(word);
                gImageHooks.disposeText(copy);
            });
            return;
        }
        case kDOpFrameRgn:
        case kDOpPaintRgn: {
            DRgn rgn = nullptr;
            if (!op->data || op->dataSize != int32(sizeof rgn)) {
                DBAssert(kDBSource, __LINE__, "a region recorded without its region");
                return;
            }
            memcpy(&rgn, op->data, sizeof rgn);
            DRgn copy = rgn ? DRectRgn(nullptr) : nullptr;
            if (copy) DCombineRgn(copy, rgn, nullptr, kDRgnCopy);
            const uint32 id = IPictNewObjectId(kPictObjectRegion, copy);
            if (!id) {
                if (copy) DDestroyRgn(copy);
                return;
            }
            AppendOwned(picture, int16(opcode), 4, id, [copy](uint32 word) {
                IPictForgetObjectId(word);
                DDestroyRgn(copy);
            });
            return;
        }
        case kPictOpImage:
            RecordImage(picture, *op);
            return;
        case kDOpPolyPatt: {
            const int32 n = a[0];
            if (n < 0 || !op->data || int64(op->dataSize) != 4 * int64(n)) return;
            uint8 *p = AppendRecord(data, int16(opcode), 4 * int64(n) + 17);
            if (!p) return;
            Writer w{p};
            for (int i = 5; i < 10; i++) *w.p++ = uint8(a[i]);
            w.I32(n);
            const int16 *values = static_cast<const int16 *>(op->data);
            for (int64 i = 0; i < 2 * int64(n); i++) w.I16(values[i]);
            w.Rect4(a + 1);
            return;
        }
        default:
            DBAssert(kDBSource, __LINE__, "an operation that is never recorded");
            return;
    }
}
