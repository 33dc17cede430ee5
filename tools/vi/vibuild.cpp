// Turns the description of a VI into its resources, applies the switches and
// lays the resources out as the VI file; also writes the header of
// data-space offsets. Heaps, paths and flattened values are made with the
// platform's and the type layer's own routines, so the file holds exactly
// what they read.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "clump.h"
#include "exec/transfer.h"
#include "exec/virecbits.h"
#include "platform/objheap.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "tools/vi/qbvi.h"
#include "tools/vi/videsc.h"
#include "types/datamgr.h"
#include "types/dscompile.h"
#include "types/flatten.h"
#include "types/objlist.h"
#include "types/storedrecords.h"
#include "types/tdcheck.h"
#include "types/tdtable.h"
#include "types/typedesc.h"
#include "types/typeheap.h"

namespace qbvi {

namespace {

typedef std::vector<uint8> Bytes;

constexpr uint32 kCreator = FourCC("QRBT");
constexpr uint32 kNoSite = 0xFFFFFFFFu;
constexpr int32 kDatalogRecordSize = 28;
constexpr int32 kIconRows = 32;
// The int32 words of a DCO table row.
constexpr int32 kDCORowWords = int32(sizeof(DCORow) / sizeof(int32));

constexpr auto kEmptyConnector = QB_TD_NOTATION("connpane(0)");
// The datalog record type of a standard VI that gives none: a record of an
// empty cluster (the record data of a panel without controls).
constexpr auto kDefaultLogType = QB_TD_NOTATION("{{}}");

void PutBE16(Bytes *b, uint32 v) {
    b->push_back(uint8(v >> 8));
    b->push_back(uint8(v));
}
void PutBE32(Bytes *b, uint32 v) {
    PutBE16(b, v >> 16);
    PutBE16(b, v);
}
// A Pascal string, padded with a zero byte to an even size.
void PutPaddedPStr(Bytes *b, const std::string &s) {
    b->push_back(uint8(s.size()));
    b->insert(b->end(), s.begin(), s.end());
    if ((1 + s.size()) & 1) b->push_back(0);
}
template <int32 N>
Bytes BytesOf(const TDImage<N> &image) {
    return Bytes(image.bytes, image.bytes + N);
}

// Sets the data-space builder's alignment limit for one scope, as the type
// layer's start-up does for the program.
struct AlignLimit {
    int16 saved = gCompile.alignLimit;
    AlignLimit() { gCompile.alignLimit = 8; }
    ~AlignLimit() { gCompile.alignLimit = saved; }
};

// An object heap made for one scope; its image is taken with Image().
struct ScopedHeap {
    ObjHeap heap;
    explicit ScopedHeap(uint32 kind) : heap(NewObjHeap(2000, kind, kObjHeapHdrExtSize, kClassObjHeapHdrExt)) {}
    ~ScopedHeap() { DisposeObjHeap(heap); }
    ScopedHeap(const ScopedHeap &) = delete;
    ScopedHeap &operator=(const ScopedHeap &) = delete;

    uint8 *Base() const { return *reinterpret_cast<UHandle>(heap); }
    ObjHeapHdrExtension *Root() const { return reinterpret_cast<ObjHeapHdrExtension *>(Base() + (*heap)->root); }
    ObjHeader *Header(int32 object) const { return reinterpret_cast<ObjHeader *>(Base() + object - kObjHeaderSize); }
    // The stored image: the heap's bytes with the link to the next heap in
    // memory cleared.
    Bytes Image() const {
        Bytes b(Base(), Base() + AZGetHandleSize(reinterpret_cast<UHandle>(heap)));
        std::fill(b.begin() + offsetof(ObjHeapHdr, next), b.begin() + offsetof(ObjHeapHdr, next) + 4, 0);
        return b;
    }
};

// A path made from its text for one scope; null stands for no path.
struct ScopedPath {
    FPath p = nullptr;
    ~ScopedPath() {
        if (p) FDisposePath(p);
    }
};

// The text word of a label object, and the stored forms of a text record
// and of a VI's font table as the text layer reads them (the tool sits below
// that layer): the record's resource type, the table's type and id, its
// flag for 16-byte entries with metrics, its header and entry sizes, the
// one-line mode and the colour that is none.
constexpr int32 kTextWordAt = 36;
constexpr uint32 kTextRecType = FourCC("TRec");
constexpr uint32 kFontTableType = FourCC("FTAB");
constexpr int32 kFontTableId = 128;
constexpr uint32 kFontTableMetrics = 0x10000;
constexpr uint32 kFontTableHeaderSize = 8, kFontTableEntrySize = 16;
constexpr uint32 kTextKindOneLine = 0;
constexpr uint32 kDColorNone = 0x1000000;
// The classes of cosmetics and labels (Cosmetic 9 to BigMultiLabel 14,
// SelLabel 149); those of the controls and of the objects that own a
// control's parts (every data display object, scales, groupers and
// containers); and the head's flag of an object without a pop-up menu of
// its own, its owner word and its part id, as the panel layers read them.
constexpr int32 kClassFirstCosmetic = 9, kClassLastCosmetic = 14, kClassSelLabel = 149;
constexpr int32 kControlClasses[] = {77, 79, 80, 81, 82, 83, 85, 86, 87, 88, 89, 91,
                                     92, 94, 95, 97, 100, 101, 105, 143, 148, 171, 172, 175};
constexpr uint32 kObjNoPopUp = 0x800;
constexpr int32 kOwnerAt = 4, kPartIDAt = 8;
// The window style a panel keeps while its VI runs (the heap root's panel
// style word): a closeable, resizable document window managed by the window
// manager, the style the program gives every VI window while it is idle.
constexpr int16 kRunWindowStyle = 0x3C;

class Builder {
public:
    Builder(VIDesc *desc, Output *out) : fDesc(*desc), fOut(out) {}

    bool Run(std::string *error) {
        AlignLimit limit;
        bool ok = LayOutDataSpace() && CheckCode() && BuildPanel() && BuildResources() && MergeExtra() &&
                  ApplySwitches() && WriteFile();
        if (ok) WriteOffsets();
        if (!ok) *error = fError;
        return ok;
    }

private:
    bool Fail(const std::string &where, const std::string &message) {
        if (fError.empty()) fError = where + ": " + message;
        return false;
    }

    void Add(uint32 type, int32 id, Bytes data, const std::string &name = "") {
        qbrc::Resource r;
        r.type = type;
        r.id = id;
        r.name = name;
        r.data = std::move(data);
        r.where = fDesc.path;
        fResources.push_back(std::move(r));
    }
    qbrc::Resource *Find(uint32 type, int32 id) {
        for (qbrc::Resource &r : fResources)
            if (r.type == type && r.id == id) return &r;
        return nullptr;
    }

    // ---- Data space ----

    // The data-space type: a cluster of the header block, the fields and,
    // when the text has dco statements, the DCO table. A field with a value
    // is flagged as kept in the defaults; a dco's area keeps its default
    // slot there, and its operand too when it has a value; the table keeps
    // its rows and the header block the DCO count and the table's offset.
    // Each field's offset and descriptor offset by the layout rule of the
    // type layer.
    bool LayOutDataSpace() {
        if (!fDesc.dataSpace) {
            if (!fDesc.fields.empty()) return Fail(fDesc.fields[0].where, "a field needs a data space");
            return true;
        }
        if (fDesc.headerBlock < 0) fDesc.headerBlock = QB_DS_HEADER_SIZE;
        std::string where = fDesc.fields.empty() ? fDesc.path : fDesc.fields[0].where;
        int32 dcoCount = 0;
        for (Field &f : fDesc.fields) {
            if (!f.dco) continue;
            if (!MakeDSArea(&f)) return false;
            f.dcoNumber = dcoCount++;
        }
        if (!CheckMacroNames()) return false;
        const bool hasTable = dcoCount > 0;
        Bytes table;
        if (hasTable && !DCOTableType(dcoCount, &table))
            return Fail(where, "too many dco statements for one DCO table");
        const size_t elements = fDesc.fields.size() + 1 + (hasTable ? 1 : 0);
        if (elements > 32767) return Fail(where, "too many fields");
        Bytes &t = fDSType;
        PutBE16(&t, 0);
        PutBE16(&t, tdCluster);
        PutBE16(&t, uint32(elements));
        PutBE16(&t, 8);
        PutBE16(&t, (hasTable ? uint32(tdDefaultInDFDSFlag) : 0u) | uint32(tdFixedBlock));
        PutBE32(&t, uint32(fDesc.headerBlock));
        for (Field &f : fDesc.fields) {
            size_t at = t.size();
            f.tdOffset = int32(at);
            t.insert(t.end(), f.td.begin(), f.td.end());
            if (f.value.kind != ValueText::kNone && !f.dco) t[at + 2] |= uint8(tdDefaultInDFDSFlag >> 8);
        }
        t.insert(t.end(), table.begin(), table.end());
        // The data-space type alone may pass the largest descriptor: at most
        // 32767 fields of at most 32767 bytes each.
        SetDSTypeSize(t.data(), int32(t.size()));
        if (TDCheckDSType(t.data(), int32(t.size())) != mgNoErr)
            return Fail(where, "the fields do not make a data-space type (a field of a type that holds no data?)");
        int32 offset = 0, tableOffset = 0;
        for (int32 i = 0; i < int32(elements); i++) {
            ConstTDPtr e = NthTDPtr(t.data(), i);
            offset = AlignDatum(e, offset);
            if (i > 0 && size_t(i) <= fDesc.fields.size()) {
                Field &f = fDesc.fields[size_t(i - 1)];
                f.offset = offset;
                if (f.dco) LocateOperand(&f, e);
            } else if (i > 0) {
                tableOffset = offset;
            }
            offset += DataSize(e);
        }
        if (hasTable) {
            PutBE32(&fDefaults, uint32(dcoCount));
            PutBE32(&fDefaults, uint32(tableOffset));
        }
        for (const Field &f : fDesc.fields) {
            if (f.dco) {
                Field value = f;
                value.td = f.valueTD;
                if (f.value.kind != ValueText::kNone && !FlattenValue(value, &fDefaults)) return false;
                if (!FlattenValue(value, &fDefaults)) return false;
            } else if (f.value.kind != ValueText::kNone && !FlattenValue(f, &fDefaults)) {
                return false;
            }
        }
        if (hasTable) AppendDCORows();
        return true;
    }

    // A dco's field type: the control's data-space area of its value type.
    bool MakeDSArea(Field *f) {
        UHandle area = MakeDSAreaClusterTD(f->valueTD.data());
        if (!area) return Fail(f->where, "the value type makes no control area (out of memory or too large)");
        f->td.assign(*area, *area + AZGetHandleSize(area));
        AZDisposeHandle(area);
        if (f->value.kind != ValueText::kNone) {
            // The operand, element 2 of the area, keeps the value too.
            size_t opd = size_t(NthTDPtr(f->td.data(), 1) - f->td.data());
            f->td[opd + 2] |= uint8(tdDefaultInDFDSFlag >> 8);
        }
        return true;
    }

    // The operand of a dco laid out at its field's offset: its offset, its
    // data length and its descriptor's offset in the data-space type.
    void LocateOperand(Field *f, ConstTDPtr area) {
        int32 offset = f->offset;
        ConstTDPtr e = area + 6;
        offset = AlignDatum(e, offset) + DataSize(e);
        e = NextTDPtr(e);
        f->valueOffset = AlignDatum(e, offset);
        f->dataLength = DataSize(e);
        fOperandTDOffsets.push_back(f->tdOffset + int32(e - area));
    }

    // The DCO table's type: a cluster of count rows, each a cluster of the
    // row's nine int32.
    static bool DCOTableType(int32 count, Bytes *out) {
        constexpr int32 kRowTDSize = 6 + kDCORowWords * 4;
        if (6 + int64(count) * kRowTDSize > kTDMaxSize) return false;
        PutBE16(out, uint32(6 + count * kRowTDSize));
        PutBE16(out, uint32(tdDefaultInDFDSFlag) | tdCluster);
        PutBE16(out, uint32(count));
        for (int32 i = 0; i < count; i++) {
            PutBE16(out, uint32(kRowTDSize));
            PutBE16(out, tdCluster);
            PutBE16(out, uint32(kDCORowWords));
            for (int32 w = 0; w < kDCORowWords; w++) {
                PutBE16(out, 4);
                PutBE16(out, tdInt32);
            }
        }
        return true;
    }

    // The table's rows as its flattened default: number, transfer record,
    // the operand's descriptor, data length, flat, the operand, and the
    // words that belong to compiled code.
    void AppendDCORows() {
        size_t k = 0;
        for (const Field &f : fDesc.fields) {
            if (!f.dco) continue;
            const uint32 row[kDCORowWords] = {uint32(f.dcoNumber), uint32(f.offset), uint32(fOperandTDOffsets[k++]),
                                             uint32(f.dataLength), DataShape(f.valueTD.data()) == 0 ? 1u : 0u,
                                             uint32(f.valueOffset), 0, 0, 0};
            for (uint32 w : row) PutBE32(&fDefaults, w);
        }
    }

    // Every name the offsets header defines is defined once.
    bool CheckMacroNames() {
        std::map<std::string, const Field *> names;
        for (const char *reserved : {"HEADER_SIZE", "DCO_COUNT", "OFFSETS"}) names[reserved] = nullptr;
        for (const Field &f : fDesc.fields) {
            std::vector<std::string> mine = {f.name, f.name + "_td"};
            if (f.dco)
                for (const char *suffix : {"_value", "_dco", "_length"}) mine.push_back(f.name + suffix);
            for (const std::string &n : mine)
                if (!names.emplace(n, &f).second) return Fail(f.where, "QBVI_" + n + " is defined twice");
        }
        for (const PanelObject &o : fDesc.objects)
            if (!names.emplace(o.name + "_object", nullptr).second)
                return Fail(o.where, "QBVI_" + o.name + "_object is defined twice");
        return true;
    }

    // Appends the flattened value the text gives for the field (none: the
    // type's default).
    bool FlattenValue(const Field &f, Bytes *out) {
        ConstTDPtr td = f.td.data();
        if (f.value.kind == ValueText::kBytes) {
            // Bytes given as they are must be exactly one value of the type.
            UHandle h = nullptr;
            if (AZPtrToHand(f.value.bytes.data(), &h, int32(f.value.bytes.size())) != mgNoErr)
                return Fail(f.where, "out of memory");
            int32 taken = UnFlattenData(h, 0, td, nullptr, int32(f.value.bytes.size()), 0);
            AZDisposeHandle(h);
            if (taken != int32(f.value.bytes.size()))
                return Fail(f.where, "the bytes are not one flattened value of the field's type");
            out->insert(out->end(), f.value.bytes.begin(), f.value.bytes.end());
            return true;
        }
        int32 size = DataSize(td);
        std::vector<uint64> storage(size_t(size) / 8 + 1);
        UPtr p = reinterpret_cast<UPtr>(storage.data());
        bool ok = InflateDefData(td, p) == mgNoErr ? f.value.kind == ValueText::kNone || SetValue(f, p)
                                                   : Fail(f.where, "out of memory");
        if (ok) {
            UHandle flat = Flatten(nullptr, td, p, 0);
            if (flat) {
                out->insert(out->end(), *flat, *flat + AZGetHandleSize(flat));
                AZDisposeHandle(flat);
            } else {
                ok = Fail(f.where, "out of memory");
            }
        }
        DeflateData(td, p, p + size);
        return ok;
    }

    // Stores the value's text into the native value at p.
    bool SetValue(const Field &f, UPtr p) {
        const std::string &s = f.value.text;
        uint8 code = SkipTypeDefPtr(f.td.data())[3];
        bool isText = f.value.kind == ValueText::kText;
        if (code == tdString || code == tdStringKind37) {
            if (!isText) return Fail(f.where, "a string's value is a text");
            if (LStrResize(p, int32(s.size())) != mgNoErr) return Fail(f.where, "out of memory");
            memcpy(*LoadHandleSlot(p) + sizeof(int32), s.data(), s.size());
            return true;
        }
        if (code == tdPath) {
            if (!isText) return Fail(f.where, "a path's value is its text");
            auto path = reinterpret_cast<FPath>(LoadHandleSlot(p));
            MgErr err = FTextToPath(s.data(), int32(s.size()), &path);
            StoreHandleSlot(p, reinterpret_cast<UHandle>(path));
            return err == mgNoErr || Fail(f.where, "not a path: \"" + s + "\"");
        }
        if (isText) return Fail(f.where, "a text is the value of a string or path only");
        if (code == tdBoolean) {
            if (s != "true" && s != "false" && s != "0" && s != "1") return Fail(f.where, "a boolean is true or false");
            *p = (s == "true" || s == "1") ? 1 : 0;
            return true;
        }
        char *end = nullptr;
        errno = 0;
        if (code == tdFloat32 || code == tdFloat64) {
            double d = strtod(s.c_str(), &end);
            if (*end || end == s.c_str()) return Fail(f.where, "not a number: " + s);
            if (code == tdFloat32) {
                float v = float(d);
                memcpy(p, &v, sizeof v);
            } else {
                memcpy(p, &d, sizeof d);
            }
            return true;
        }
        static const struct {
            uint8 code;
            int width;
            bool isSigned;
        } kIntegers[] = {
            {tdInt8, 1, true},    {tdInt16, 2, true},   {tdInt32, 4, true},   {tdInt64, 8, true},
            {tdUInt8, 1, false},  {tdUInt16, 2, false}, {tdUInt32, 4, false}, {tdUInt64, 8, false},
            {tdEnumU8, 1, false}, {tdEnumU16, 2, false}, {tdEnumU32, 4, false},
        };
        for (const auto &k : kIntegers) {
            if (k.code != code) continue;
            uint64 bits;
            if (k.isSigned) {
                long long v = strtoll(s.c_str(), &end, 0);
                int64 lim = k.width == 8 ? INT64_MAX : (int64(1) << (8 * k.width - 1)) - 1;
                if (errno || *end || end == s.c_str() || v > lim || v < -lim - 1)
                    return Fail(f.where, "not a number of the field's type: " + s);
                bits = uint64(v);
            } else {
                unsigned long long v = strtoull(s.c_str(), &end, 0);
                uint64 lim = k.width == 8 ? UINT64_MAX : (uint64(1) << (8 * k.width)) - 1;
                if (errno || *end || end == s.c_str() || s[0] == '-' || v > lim)
                    return Fail(f.where, "not a number of the field's type: " + s);
                bits = v;
            }
            memcpy(p, &bits, size_t(k.width));  // the low bytes: this machine is little-endian
            return true;
        }
        return Fail(f.where, "give the value of a field of this type as its flattened bytes { ... }");
    }

    const Field *FindField(const std::string &name) const {
        for (const Field &f : fDesc.fields)
            if (f.name == name) return &f;
        return nullptr;
    }
    const PanelObject *FindObject(const std::string &name) const {
        for (const PanelObject &o : fDesc.objects)
            if (o.name == name) return &o;
        return nullptr;
    }
    // Whether a flags word given reaches into the object's flags.
    bool FlagsGiven(const PanelObject &o) const {
        for (const ObjectWord &w : fDesc.objectWords)
            if (w.object == o.name && w.at < 4) return true;
        return false;
    }
    // ---- Code ----

    // The block must be one that clumpcc made; malformed blocks are made
    // with the switches.
    bool CheckCode() {
        if (!fDesc.hasCode) return true;
        const Bytes &c = fDesc.code;
        auto word = [&](size_t at) {
            return (uint32(c[at]) << 24) | (uint32(c[at + 1]) << 16) | (uint32(c[at + 2]) << 8) | c[at + 3];
        };
        if (c.size() < QB_CODE_HEADER_SIZE || word(QB_CODE_TAG_WORD) != QB_CODE_TAG ||
            word(QB_CODE_LAYOUT_WORD) != QB_CODE_LAYOUT)
            return Fail(fDesc.codeWhere, "the code file is not a code block made by clumpcc");
        return true;
    }

    // ---- Heaps ----

    // The panel heap: the root record and the objects, their resource-id
    // bases in their header words.
    bool BuildPanel() {
        if (!fDesc.panel) {
            if (!fDesc.objects.empty()) return Fail(fDesc.objects[0].where, "an object needs a panel statement");
            return true;
        }
        ScopedHeap h(kPanelHeapKind);
        if (!h.heap) return Fail(fDesc.path, "out of memory");
        h.Root()->panelStyle = kRunWindowStyle;
        bool haveTop = false;
        for (PanelObject &o : fDesc.objects) {
            int32 size = o.size >= 0 ? o.size : int32(o.bytes.size());
            o.offset = NewObject(h.heap, size, o.classID);
            if (!o.offset) return Fail(o.where, "out of memory");
            if (!o.bytes.empty()) memcpy(h.Base() + o.offset, o.bytes.data(), o.bytes.size());
            h.Header(o.offset)->scratch = o.rsrcBase;
            if (o.top) {
                if (haveTop) return Fail(o.where, "the panel has one top object");
                haveTop = true;
                h.Root()->topObject = o.offset;
            }
        }
        for (const ObjectWord &w : fDesc.objectWords) {
            const PanelObject *o = FindObject(w.object);
            if (!o) return Fail(w.where, "no object " + w.object);
            if (int64(w.at) + w.width > GetObjSize(h.heap, o->offset))
                return Fail(w.where, "the word lies outside the object");
            int32 value = w.number;
            if (w.kind == ObjectWord::kField) {
                const Field *f = FindField(w.target);
                if (!f) return Fail(w.where, "no field " + w.target);
                value = f->offset;
            } else if (w.kind == ObjectWord::kFieldType) {
                const Field *f = FindField(w.target);
                if (!f) return Fail(w.where, "no field " + w.target);
                value = f->tdOffset;
            } else if (w.kind == ObjectWord::kObject) {
                const PanelObject *t = FindObject(w.target);
                if (!t) return Fail(w.where, "no object " + w.target);
                value = t->offset;
            }
            if (w.width == 2) {
                be16 stored = int16(value);
                memcpy(h.Base() + o->offset + w.at, &stored, sizeof stored);
            } else {
                be32 stored = value;
                memcpy(h.Base() + o->offset + w.at, &stored, sizeof stored);
            }
        }
        // A control's cosmetics and labels (its label, housing, texts,
        // buttons, frames; a scale's labels and ticks) are stored without a
        // pop-up menu of their own, so that a pop-up click on one pops the
        // control's menu up: they add no items, and the control builds its
        // menu only when the part passes the click on. A part is known by
        // its part id; a flags word given is the whole word.
        for (const PanelObject &o : fDesc.objects) {
            const bool cosmetic = (o.classID >= kClassFirstCosmetic && o.classID <= kClassLastCosmetic) ||
                                  o.classID == kClassSelLabel;
            if (!cosmetic || FlagsGiven(o) || GetObjSize(h.heap, o.offset) < kPartIDAt + 2) continue;
            UPtr head = h.Base() + o.offset;
            be32 owner;
            be16 partID;
            memcpy(&owner, head + kOwnerAt, sizeof owner);
            memcpy(&partID, head + kPartIDAt, sizeof partID);
            const auto owned = std::find_if(fDesc.objects.begin(), fDesc.objects.end(),
                                            [&](const PanelObject &p) { return p.offset == int32(owner); });
            if (!int16(partID) || !int32(owner) || owned == fDesc.objects.end() ||
                std::find(std::begin(kControlClasses), std::end(kControlClasses), owned->classID) ==
                    std::end(kControlClasses))
                continue;
            ube32 flags;
            memcpy(&flags, head, sizeof flags);
            flags = uint32(flags) | kObjNoPopUp;
            memcpy(head, &flags, sizeof flags);
        }
        fPanel = h.Image();
        return true;
    }

    // ---- Text records ----

    // The text records of the text statements, and the font table their
    // font numbers index: one entry per font, in order of first use.
    bool AddTexts() {
        if (fDesc.texts.empty()) return true;
        std::vector<std::pair<std::string, int32>> fonts;
        for (const LabelText &t : fDesc.texts) {
            const PanelObject *o = FindObject(t.object);
            if (!o) return Fail(t.where, "no object " + t.object);
            if (o->offset + kTextWordAt + 4 > int32(fPanel.size()) || ObjectSize(*o) < kTextWordAt + 4)
                return Fail(t.where, "object " + t.object + " has no text word");
            const int32 id = t.id ? t.id : o->rsrcBase + 1;
            if (!t.id && !o->rsrcBase) return Fail(t.where, "object " + t.object + " has no rsrc base: give the id");
            auto f = std::find(fonts.begin(), fonts.end(), std::make_pair(t.font, t.size));
            const int32 font = int32(f - fonts.begin());
            if (f == fonts.end()) fonts.emplace_back(t.font, t.size);
            // The text word says the object has a text record.
            fPanel[size_t(o->offset + kTextWordAt + 3)] = 1;
            Add(kTextRecType, id, TextRecord(*o, t.text, font));
        }
        Bytes table;
        PutBE32(&table, kFontTableMetrics);
        PutBE16(&table, 0);
        PutBE16(&table, uint32(fonts.size()));
        uint32 nameAt = kFontTableHeaderSize + uint32(fonts.size()) * kFontTableEntrySize;
        Bytes names;
        for (const auto &[name, size] : fonts) {
            PutBE32(&table, nameAt + uint32(names.size()));
            PutBE16(&table, uint32(size));
            for (int i = 0; i < 5; i++) PutBE16(&table, 0);  // plain, normal weight, no metrics known
            names.push_back(uint8(name.size()));
            names.insert(names.end(), name.begin(), name.end());
        }
        table.insert(table.end(), names.begin(), names.end());
        Add(kFontTableType, kFontTableId, table);
        return true;
    }

    int32 ObjectSize(const PanelObject &o) const {
        return o.size >= 0 ? o.size : int32(o.bytes.size());
    }

    // A stored text record: one line in the object's bounds (as the panel
    // heap holds them), black in font number font on no background, no
    // runs, then the text.
    Bytes TextRecord(const PanelObject &o, const std::string &text, int32 font) const {
        auto half = [&](int32 at) {
            return int16(uint16((uint32(fPanel[size_t(o.offset + at)]) << 8) | fPanel[size_t(o.offset + at + 1)]));
        };
        const int16 top = half(16), left = half(18), bottom = half(20), right = half(22);
        Bytes b;
        PutBE32(&b, 0);                  // state
        PutBE32(&b, kTextKindOneLine);   // mode
        PutBE32(&b, 0);                  // the text follows the runs
        for (int16 v : {top, left, bottom, right}) PutBE16(&b, uint32(uint16(v)));
        for (int16 v : {top, int16(left + 1), bottom, int16(right + 1)}) PutBE32(&b, uint32(int32(v)));
        PutBE32(&b, 0);                  // line table
        PutBE32(&b, kDColorNone);        // background
        PutBE32(&b, 0);                  // selection start
        PutBE32(&b, 0);                  // selection end
        PutBE32(&b, 0);
        PutBE32(&b, 0);                  // runs
        PutBE32(&b, 0);
        PutBE32(&b, uint32(font));       // typing style: font number, colour
        PutBE32(&b, 0);
        PutBE32(&b, uint32(text.size()));
        b.insert(b.end(), text.begin(), text.end());
        return b;
    }

    // The type heap: the descriptors, each once, and the VI's type list.
    bool BuildTypeHeap(Bytes *image) {
        ScopedHeap h(kTypeHeapKind);
        int32 list = h.heap ? NewObject(h.heap, 16, kClassList) : 0;
        if (!list) return Fail(fDesc.path, "out of memory");
        std::map<Bytes, int32> made;
        for (const Bytes &td : fDesc.types) {
            int32 entry = 0;
            if (!td.empty()) {
                auto found = made.find(td);
                if (found != made.end()) {
                    entry = found->second;
                } else {
                    entry = NewObject(h.heap, int32(td.size()), kClassTypeDescriptor);
                    if (!entry) return Fail(fDesc.path, "out of memory");
                    memcpy(h.Base() + entry, td.data(), td.size());
                    made[td] = entry;
                }
            }
            if (ObjListInsert(h.heap, &list, entry, 0x7FFFFFFF) != mgNoErr) return Fail(fDesc.path, "out of memory");
        }
        h.Root()->typeHeapTypes = list;
        *image = h.Image();
        return true;
    }

    // ---- Link information ----

    bool PathRecord(const Ref &r, Bytes *out) {
        ScopedPath path;
        if (r.hasPath && FTextToPath(r.path.data(), int32(r.path.size()), &path.p) != mgNoErr)
            return Fail(r.where, "not a path: \"" + r.path + "\"");
        return FlatPath(path.p, out);
    }
    bool FlatPath(FPath p, Bytes *out) {
        size_t at = out->size();
        out->resize(at + size_t(FFlattenPath(p, nullptr)));
        FFlattenPath(p, out->data() + at);
        return true;
    }

    // One link-information resource: the owner block, the section's extern
    // records and the end marker.
    bool LinkInfo(uint32 ownerClass, char section, Bytes *out) {
        PutBE16(out, 1);
        PutBE32(out, ownerClass);
        PutPaddedPStr(out, fDesc.name);
        PutBE16(out, 0);  // no owner type data
        size_t countAt = out->size();
        PutBE32(out, 0);
        uint32 count = 0;
        for (const Ref &r : fDesc.refs) {
            if (r.section != section) continue;
            count++;
            PutBE16(out, 2);
            PutBE32(out, r.linkClass);
            PutPaddedPStr(out, r.name);
            PutBE32(out, uint32(r.sites.size()));
            for (const Site &s : r.sites) {
                uint32 v = s.kind == Site::kWhole ? kNoSite : s.value;
                if (s.kind == Site::kNamed) {
                    if (section == 'd') {
                        const Field *f = FindField(s.name);
                        if (!f) return Fail(r.where, "no field " + s.name);
                        v = uint32(f->offset);
                    } else {
                        const PanelObject *o = FindObject(s.name);
                        if (!o) return Fail(r.where, "no object " + s.name);
                        v = uint32(o->offset);
                    }
                }
                PutBE32(out, v);
            }
            PutBE16(out, r.type.empty() ? 0 : uint32(r.type.size() - 2) / 2);
            if (!r.type.empty()) out->insert(out->end(), r.type.begin() + 2, r.type.end());
            if (!PathRecord(r, out)) return false;
            if (out->size() & 1) out->push_back(0);
        }
        PutBE16(out, 3);
        for (int i = 0; i < 4; i++) (*out)[countAt + size_t(i)] = uint8(count >> (24 - 8 * i));
        return true;
    }

    // ---- The record and the resources ----

    Bytes Record() const {
        VIRecord rec;
        memset(&rec, 0, sizeof rec);
        bool madeKind = fDesc.kind == kVIKindProbe || fDesc.kind == kVIKindStandard || fDesc.kind == kVIKindGlobal ||
                        fDesc.kind == kVIKindCustomControl || fDesc.kind == kVIKindConfiguration;
        rec.flags = fDesc.flags;
        rec.execFlags = fDesc.hasExecFlags ? fDesc.execFlags
                        : madeKind         ? kVIExecCreated | kVIExecNewVIMask
                                           : kVIExecCreated;
        rec.priority = int16(fDesc.priority);
        rec.kind = int16(fDesc.kind);
        rec.version = fDesc.version;
        rec.prefExecSystem = fDesc.prefSystem;
        rec.stateWord = fDesc.state;
        rec.rtMenuFlags = fDesc.rtMenuFlags;
        rec.name[0] = uint8(fDesc.name.size());
        memcpy(rec.name + 1, fDesc.name.data(), fDesc.name.size());
        Bytes b(reinterpret_cast<const uint8 *>(&rec), reinterpret_cast<const uint8 *>(&rec) + sizeof rec);
        // A stored code or type-map word only says whether the file has one.
        if (fDesc.hasCode) b[offsetof(VIRecord, code) + 3] = 1;
        if (fDesc.dataSpace) b[offsetof(VIRecord, dsTypeMap) + 3] = 1;
        return b;
    }

    // Every resource, in the order the loader reads them.
    bool BuildResources() {
        int32 id = fDesc.id;
        Bytes rsid;
        PutBE32(&rsid, uint32(id));
        Add(kRsrcKindRSID, id, rsid, fDesc.name);
        Add(kRsrcKindQBIN, id, Record());
        if (fDesc.hasVers4) {
            Bytes vers;
            PutBE32(&vers, fDesc.vers4);
            PutBE16(&vers, 0);     // region
            PutBE16(&vers, 0);     // empty short and long version texts
            Add(kRsrcKindVers, 4, vers);
        }
        if (!AddDatalog()) return false;
        if (fDesc.hasRtMenuPath) {
            ScopedPath path;
            if (FTextToPath(fDesc.rtMenuPath.data(), int32(fDesc.rtMenuPath.size()), &path.p) != mgNoErr)
                return Fail(fDesc.rtMenuWhere, "not a path: \"" + fDesc.rtMenuPath + "\"");
            Bytes flat;
            FlatPath(path.p, &flat);
            Add(kRsrcKindRTMP, id, flat);
        }
        if (fDesc.hasCode) Add(kRsrcKindVICD, id, fDesc.code);
        Add(kRsrcKindCPTM, id, fDesc.connector.empty() ? BytesOf(kEmptyConnector) : fDesc.connector);
        if (fDesc.dataSpace) Add(kRsrcKindDSTM, id, fDSType);
        if (fDesc.hasDescription) {
            Bytes text;
            PutBE32(&text, uint32(fDesc.description.size()));
            text.insert(text.end(), fDesc.description.begin(), fDesc.description.end());
            Add(kRsrcKindSTRG, id, text);
        }
        if (fDesc.icon) AddIcon();
        if (fDesc.dataSpace) {
            Add(kRsrcKindDFDS, id, fDefaults);
            Bytes li;
            if (!LinkInfo(kRsrcKindVIDS, 'd', &li)) return false;
            Add(kRsrcKindLIds, id, li);
        } else {
            for (const Ref &r : fDesc.refs)
                if (r.section == 'd') return Fail(r.where, "a ds reference needs a data space");
        }
        if (fDesc.hasTypes) {
            Bytes image;
            if (!BuildTypeHeap(&image)) return false;
            Add(kTypeHeapKind, id, image);
        }
        if (!AddTexts()) return false;
        if (fDesc.panel) {
            Add(kPanelHeapKind, id, fPanel);
            Bytes li;
            if (!LinkInfo(kPanelHeapKind, 'f', &li)) return false;
            Add(kRsrcKindLIfp, id, li);
        } else {
            for (const Ref &r : fDesc.refs)
                if (r.section == 'f') return Fail(r.where, "an fp reference needs a panel");
        }
        Bytes li;
        if (!LinkInfo(fDesc.kind == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN, 'v', &li)) return false;
        Add(kRsrcKindLIvi, id, li);
        if (fDesc.hasTitle) {
            Bytes title(1, uint8(fDesc.title.size()));
            title.insert(title.end(), fDesc.title.begin(), fDesc.title.end());
            Add(kRsrcKindTITL, 0, title);
        }
        return true;
    }

    // The datalog resources: the record with its binding and path when the
    // text gives a log file; the record type and control map for standard
    // VIs and wherever the text speaks of the datalog.
    bool AddDatalog() {
        int32 id = fDesc.id;
        if (fDesc.hasLogPath) {
            Bytes rec(size_t(kDatalogRecordSize), 0);
            rec[3] = 1;  // a log-file binding
            Add(kRsrcKindDLDR, id, rec);
            ScopedPath path;
            if (FTextToPath(fDesc.logPath.data(), int32(fDesc.logPath.size()), &path.p) != mgNoErr)
                return Fail(fDesc.logWhere, "not a path: \"" + fDesc.logPath + "\"");
            Bytes flat;
            FlatPath(path.p, &flat);
            Add(kRsrcKindDLLP, id, flat);
        }
        if (fDesc.kind == kVIKindStandard || fDesc.hasLogPath || !fDesc.logType.empty() || fDesc.hasLogMap) {
            Add(kRsrcKindFPTD, id, fDesc.logType.empty() ? BytesOf(kDefaultLogType) : fDesc.logType);
            Add(kRsrcKindCPMp, id, fDesc.logMap);
        }
        return true;
    }

    // An icon family of a framed square: the icon and its icon-and-mask.
    void AddIcon() {
        Bytes icon;
        for (int row = 0; row < kIconRows; row++)
            PutBE32(&icon, row == 0 || row == kIconRows - 1 ? 0xFFFFFFFFu : 0x80000001u);
        Bytes masked = icon;
        masked.insert(masked.end(), icon.size(), 0xFF);
        Add(kRsrcKindICON, fDesc.id, icon);
        Add(kRsrcKindICNList, fDesc.id, masked);
    }

    // The text's own resources replace the tool's of the same type and id.
    bool MergeExtra() {
        for (qbrc::Resource &r : fDesc.extra) {
            if (qbrc::Resource *mine = Find(r.type, r.id)) {
                *mine = r;
            } else {
                fResources.push_back(r);
            }
        }
        return true;
    }

    bool ApplySwitches() {
        for (const Switch &s : fDesc.switches) {
            int32 id = s.hasID ? s.id : fDesc.id;
            auto it = std::find_if(fResources.begin(), fResources.end(),
                                   [&](const qbrc::Resource &r) { return r.type == s.type && r.id == id; });
            std::string named = "'" + std::string{char(s.type >> 24), char(s.type >> 16), char(s.type >> 8), char(s.type)} +
                                "' " + std::to_string(id);
            if (it == fResources.end()) return Fail(s.where, "the file has no resource " + named);
            Bytes &data = it->data;
            switch (s.kind) {
            case Switch::kOmit:
                fResources.erase(it);
                break;
            case Switch::kTruncate:
                if (size_t(s.at) > data.size())
                    return Fail(s.where, named + " has " + std::to_string(data.size()) + " bytes only");
                data.resize(size_t(s.at));
                break;
            case Switch::kPatch:
                if (size_t(s.at) + s.bytes.size() > data.size())
                    return Fail(s.where, "the bytes run past the end of " + named + " (" + std::to_string(data.size()) +
                                            " bytes)");
                std::copy(s.bytes.begin(), s.bytes.end(), data.begin() + s.at);
                break;
            }
        }
        return true;
    }

    bool WriteFile() {
        uint32 type = fDesc.fileType ? fDesc.fileType : fDesc.kind == kVIKindCustomControl ? kRsrcKindQBCC : kRsrcKindQBIN;
        std::string err;
        if (!qbrc::BuildRsrcFile(fResources, type, kCreator, &fOut->file, &err)) return Fail(fDesc.path, err);
        return true;
    }

    // ---- The offsets header ----

    static std::string CommentSafe(const std::string &s) {
        std::string out;
        for (size_t i = 0; i < s.size(); i++) {
            char c = s[i];
            out += (c >= ' ' && c <= '~' && !(c == '*' && i + 1 < s.size() && s[i + 1] == '/')) ? c : '?';
        }
        return out;
    }

    void WriteOffsets() {
        std::string &h = fOut->offsets;
        h = "/* Data-space offsets of the VI \"" + CommentSafe(fDesc.name) + "\", written by qbvi from " +
            CommentSafe(fDesc.path) + "; do not edit.\n";
        h += " * Include it after clump.h: QBVI_<field> is the byte offset of each field\n";
        h += " * from the start of the data space, QBVI_<field>_td that of its type\n";
        h += " * descriptor in the data-space type (the data space's type map);\n";
        h += " * QBVI_<object>_object the heap offset of each panel object, which a\n";
        h += " * property node's block names. */\n";
        h += "#ifndef QBVI_OFFSETS\n";
        h += "#define QBVI_OFFSETS\n";
        if (fDesc.dataSpace) {
            h += "#define QBVI_HEADER_SIZE " + std::to_string(fDesc.headerBlock) + "\n";
            h += "#if defined(QB_DS_HEADER_SIZE) && QB_DS_HEADER_SIZE != QBVI_HEADER_SIZE\n";
            h += "#error \"the VI's header block is not the data-space header of clump.h\"\n";
            h += "#endif\n";
        }
        int32 dcoCount = 0;
        for (const Field &f : fDesc.fields) {
            h += "#define QBVI_" + f.name + " " + std::to_string(f.offset) + "\n";
            h += "#define QBVI_" + f.name + "_td " + std::to_string(f.tdOffset) + "\n";
            if (!f.dco) continue;
            dcoCount++;
            h += "#define QBVI_" + f.name + "_value " + std::to_string(f.valueOffset) + "\n";
            h += "#define QBVI_" + f.name + "_dco " + std::to_string(f.dcoNumber) + "\n";
            h += "#define QBVI_" + f.name + "_length " + std::to_string(f.dataLength) + "\n";
        }
        if (fDesc.dataSpace) h += "#define QBVI_DCO_COUNT " + std::to_string(dcoCount) + "\n";
        for (const PanelObject &o : fDesc.objects)
            h += "#define QBVI_" + o.name + "_object " + std::to_string(o.offset) + "\n";
        h += "#endif\n";
    }

    VIDesc &fDesc;
    Output *fOut;
    std::string fError;
    std::vector<qbrc::Resource> fResources;
    Bytes fDSType, fDefaults, fPanel;
    std::vector<int32> fOperandTDOffsets;  // of each dco, in order
};

}  // namespace

bool BuildVI(const std::string &path, const std::string &text, const std::vector<std::string> &extra,
             Output *out, std::string *error) {
    VIDesc desc;
    if (!ParseVIText(path, text, extra, &desc, error)) return false;
    Output built;
    if (!Builder(&desc, &built).Run(error)) return false;
    *out = std::move(built);
    return true;
}

}  // namespace qbvi
