// A PanelBuild panel whose controls hold typed values in a VI's data space,
// laid out as the panel transfers lay them out: a data-space header with a
// DCO table, and each controller's area the 12-byte transfer head, the
// operate value at AlignDatum(type, area + 12) and the other four slots
// behind it (the default value inflated). The VI is a standard one, so the
// values the user changes reach the transfer records. Makes numerics, rings, strings,
// Booleans, colour boxes, arrays and clusters with the parts their displays
// reach, text parts with text records. Used by the value-display tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "exec/dcotransfer.h"
#include "exec/panelrecords.h"
#include "exec/transfer.h"
#include "objects/dataptr.h"
#include "objects/parts.h"
#include "platform/numeric.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/typeheap.h"
#include "windows/textrec.h"
#include "tests/exec/dcotest.h"
#include "tests/objects/panelbuild.h"
#include "tests/types/typestest.h"
#include "tests/windows/textfixture.h"

class TypedPanel : private TextRecords {
public:
    // The type manager is started afresh; texts use the font.
    explicit TypedPanel(PanelBuild &built, int32 font = 0)
        : p(built), space_(built, int32(sizeof(DataSpace))), font_(font) {
        DisposeDataTypeMgr();
        EXPECT_EQ(InitDataTypeMgr(), mgNoErr);
        vi_ = AZNewHClr(kVIRecordSize);
        VIRec(vi_)->kind = kVIKindStandard;
        EXPECT_EQ(RegisterVI(vi_), mgNoErr);
        DataSpace *d = reinterpret_cast<DataSpace *>(*space_.ds);
        d->self = space_.ds;
        d->viRecord = vi_;
        d->magic = kMagicDATA;
        dcos_.emplace(space_.ds);
        p.RootExt()->vi = vi_;
        ObjAt<FrontPanelObj>(p.heap, p.root)->elements = p.List({});
        ObjInstallDSHost();
    }
    ~TypedPanel() {
        for (const Value &v : values_)
            DeflateData(v.td.data(), *space_.ds + v.at, *space_.ds + v.at + DataSize(v.td.data()));
        DisposeRecords();
        for (UHandle h : lists_) AZDisposeHandle(h);
        p.RootExt()->vi = nullptr;
        UnregisterVI(vi_);
        AZDisposeHandle(vi_);
        DisposeDataTypeMgr();
    }
    TypedPanel(const TypedPanel &) = delete;
    TypedPanel &operator=(const TypedPanel &) = delete;

    // A controller and the control it drives.
    struct Control {
        int32 dco = 0;
        int32 ddo = 0;
    };

    // The type ID of a descriptor in the compact notation.
    TypeID Type(const char *notation) {
        Bytes td = TD(notation);
        return MakeTypeIDFromPtr(p.heap, td.data());
    }

    // A controller of the panel (appended to the root's elements) with its
    // area at the end of the data space, both values at their type's
    // default, and its control of class cls and type at bounds r.
    Control Add(DpID cls, const char *type, Rect r, int32 size = 0) {
        Control c;
        c.dco = p.New(kClassFPDCO);
        c.ddo = p.New(cls, size);
        const TypeID id = Type(type);
        ObjAt<FPDCORec>(p.heap, c.dco)->dco.typeID = id;
        ObjAt<FPDCORec>(p.heap, c.dco)->dco.owner = p.root;
        ObjAt<FPDCORec>(p.heap, c.dco)->ddo = c.ddo;
        ObjAt<DDORec>(p.heap, c.ddo)->typeID = id;
        p.SetOwner(c.ddo, c.dco);
        p.SetBounds(c.ddo, r.top, r.left, r.bottom, r.right);
        int32 list = ObjAt<FrontPanelObj>(p.heap, p.root)->elements;
        EXPECT_EQ(ObjListInsert(p.heap, &list, c.dco, 0x7FFFFFFF), mgNoErr);
        ObjAt<FrontPanelObj>(p.heap, p.root)->elements = list;

        Bytes td = TD(type);
        const int32 n = dcos_->Add(td.data(), 0, DataShape(td.data()) == 0);
        ObjAt<FPDCORec>(p.heap, c.dco)->dataOffset = dcos_->Row(n).transferOffset;
        Inflate(td, int32(dcos_->Value(n, 0) - *space_.ds));
        Inflate(td, int32(dcos_->Value(n, 1) - *space_.ds));
        return c;
    }

    // The address of the controller's operate value (moves with the data space).
    UPtr Operand(const Control &c) { return *space_.ds + FPDCOOpValueUpdate(p.heap, c.dco, nullptr); }
    DCOTransferRec *Transfer(const Control &c) {
        return reinterpret_cast<DCOTransferRec *>(*space_.ds + ObjAt<FPDCORec>(p.heap, c.dco)->dataOffset);
    }
    template <typename T>
    void Set(const Control &c, T v) {
        std::memcpy(Operand(c), &v, sizeof v);
    }
    // Replaces the text of the string whose handle slot is at slot.
    static void SetString(void *slot, const std::string &s) {
        ASSERT_EQ(LStrResize(slot, int32(s.size())), mgNoErr);
        UHandle h = static_cast<HandleSlot *>(slot)->get();
        std::memcpy(*h + 4, s.data(), s.size());
    }

    // The text of the string whose handle slot is at slot ("" for none).
    static std::string StringOf(const void *slot) {
        const UHandle h = slot ? static_cast<const HandleSlot *>(slot)->get() : nullptr;
        if (!h) return "";
        int32 n = 0;
        std::memcpy(&n, *h, 4);
        return std::string(reinterpret_cast<const char *>(*h + 4), size_t(n));
    }

    // A part of the control with a text record over its bounds.
    int32 TextPart(int32 owner, int32 partID, Rect r, DpID cls = kClassLabel) {
        const int32 label = p.Part(owner, cls, partID);
        p.SetBounds(label, r.top, r.left, r.bottom, r.right);
        ObjAt<LabelRec>(p.heap, label)->text = reinterpret_cast<UHandle>(MakeRecord(r, 0, "", font_, 0, 0xFFFFFF));
        return label;
    }
    TH Record(int32 label) { return reinterpret_cast<TH>(ObjAt<LabelRec>(p.heap, label)->text.get()); }
    std::string TextOf(int32 label) { return Text(Record(label)); }

    // A numeric of the type with its digital display (part 10).
    Control Numeric(const char *type, Rect r) {
        Control c = Add(kClassNumeric, type, r);
        TextPart(c.ddo, kPartNumText, r);
        return c;
    }
    // A string at r with its text part (11) at text, by default r.
    Control String(Rect r) { return String(r, r); }
    Control String(Rect r, Rect text) {
        Control c = Add(kClassString, "string", r);
        TextPart(c.ddo, 11, text);
        return c;
    }
    // A ring of the type whose text part (12) lists the items, with an item
    // table in the data space.
    Control Ring(const char *type, const std::vector<std::string> &items, Rect r) {
        Control c = Add(kClassRing, type, r);
        const int32 texts = TextPart(c.ddo, kPartRingTexts, r, kClassMultiLabel);
        int32 size = 4;
        for (const std::string &s : items) size += 1 + int32(s.size());
        UHandle list = AZNewHClr(size);
        const int32 n = int32(items.size());
        std::memcpy(*list, &n, 4);
        int32 at = 4;
        for (const std::string &s : items) {
            (*list)[at] = uint8(s.size());
            std::memcpy(*list + at + 1, s.data(), s.size());
            at += 1 + int32(s.size());
        }
        lists_.push_back(list);
        ObjAt<beHandleSlot>(p.heap, texts + kMultiLabelListAt)->operator=(list);
        // Every item enabled.
        space_.RingItemTable(c.ddo, std::vector<uint32>(items.size(), 0));
        // No item is current yet (the word after the label's).
        p.SetWord(texts, int32(sizeof(LabelRec)), -1);
        return c;
    }
    // A colour box (u32) with its colour part (41).
    Control ColorBox(Rect r) {
        Control c = Add(kClassColorBox, "u32", r);
        const int32 part = p.Part(c.ddo, kClassCosmetic, 41);
        p.SetBounds(part, r.top, r.left, r.bottom, r.right);
        return c;
    }
    // A Boolean whose button (part 21) has four frames, images 0.
    Control Boolean(Rect r) {
        Control c = Add(kClassBoolean, "bool", r);
        const int32 button =
            p.Part(c.ddo, kClassMultiCosmetic, kPartBoolImage, 0, 0, kMultiCosmFramesAt + 4 * kMultiFrameSize);
        p.SetBounds(button, r.top, r.left, r.bottom, r.right);
        ObjAt<MultiCosmRec>(p.heap, button)->count = 4;
        ObjAt<MultiCosmRec>(p.heap, button)->current = -1;
        return c;
    }

    // An array of type (e.g. "[]dbl") showing rows x columns cells of an
    // element numeric of elementType, cellW x cellH each, from the content
    // part (28) at r's top-left; the content's background is bg. The
    // array's private data (index record, default element) follows in the
    // data space.
    struct ArrayControl : Control {
        int32 element = 0;
        int32 elementText = 0;
        int32 content = 0;
    };
    ArrayControl Array(const char *type, const char *elementType, Rect r, int32 rows, int32 columns, int32 cellH,
                       int32 cellW, DColor bg) {
        ArrayControl a;
        static_cast<Control &>(a) = Add(kClassArray, type, r, int32(sizeof(ArrayRec)));
        a.content = p.Part(a.ddo, kClassCosmetic, kPartContent);
        p.SetBounds(a.content, r.top, r.left, r.top + rows * cellH, r.left + columns * cellW);
        ObjAt<CosmeticRec>(p.heap, a.content)->back = bg;
        a.element = p.New(kClassNumeric);
        ObjAt<DDORec>(p.heap, a.element)->typeID = Type(elementType);
        p.SetOwner(a.element, a.ddo);
        const Rect cell{r.top, r.left, int16(r.top + cellH), int16(r.left + cellW)};
        p.SetBounds(a.element, cell.top, cell.left, cell.bottom, cell.right);
        a.elementText = TextPart(a.element, kPartNumText, cell);
        ObjAt<ArrayRec>(p.heap, a.ddo)->element = a.element;
        ObjAt<ArrayRec>(p.heap, a.ddo)->lastRow = int16(rows - 1);
        ObjAt<ArrayRec>(p.heap, a.ddo)->lastColumn = int16(columns - 1);
        // Private data: the index record's handle slot, then the default
        // element at its alignment from the area + 12.
        Bytes elt = TD(elementType);
        const int32 priv = space_.Grow(12, 8);
        const int32 def = AlignDatum(elt.data(), priv + 12);
        space_.Grow(def + DataSize(elt.data()) - DSGetHandleSize(space_.ds), 1);
        Inflate(elt, def);
        UHandle index = space_.Keep(DSNewHClr(8));  // one dimension: a word, then its first shown index
        const HandleSlot slot(index);
        std::memcpy(*space_.ds + priv, &slot, 4);
        ObjAt<ArrayRec>(p.heap, a.ddo)->privateData = priv;
        return a;
    }
    // A cluster of numerics of the element types (its type "{t1, t2, ...}"),
    // one row of cellH each, in its content part (28); the elements' text
    // parts into texts.
    struct ClusterControl : Control {
        std::vector<int32> elements, texts;
    };
    ClusterControl Cluster(const std::vector<std::string> &types, Rect r, int32 cellH) {
        std::string notation = "{";
        for (size_t i = 0; i < types.size(); i++) notation += (i ? ", " : "") + types[i];
        notation += "}";
        ClusterControl c;
        static_cast<Control &>(c) = Add(kClassCluster, notation.c_str(), r);
        const int32 content = p.Part(c.ddo, kClassCosmetic, kPartContent);
        p.SetBounds(content, r.top, r.left, r.bottom, r.right);
        int32 elements = p.List({}), objects = p.List({});
        for (size_t i = 0; i < types.size(); i++) {
            const int32 e = p.New(kClassNumeric);
            ObjAt<DDORec>(p.heap, e)->typeID = Type(types[i].c_str());
            p.SetOwner(e, c.ddo);
            const Rect er{int16(r.top + int32(i) * cellH), r.left, int16(r.top + int32(i + 1) * cellH), r.right};
            p.SetBounds(e, er.top, er.left, er.bottom, er.right);
            c.texts.push_back(TextPart(e, kPartNumText, er));
            EXPECT_EQ(ObjListInsert(p.heap, &elements, e, 0x7FFFFFFF), mgNoErr);
            EXPECT_EQ(ObjListInsert(p.heap, &objects, e, 0x7FFFFFFF), mgNoErr);
            c.elements.push_back(e);
        }
        ObjAt<ClusterRec>(p.heap, c.ddo)->elements = elements;
        ObjAt<ClusterRec>(p.heap, c.ddo)->objects = objects;
        return c;
    }
    // Sets a one-dimensional array of doubles at slot to the values.
    static void SetDoubles(void *slot, const std::vector<double> &values) {
        ASSERT_EQ(NumericArrayResize(numFloat64, 1, slot, int32(values.size())), mgNoErr);
        UHandle h = static_cast<HandleSlot *>(slot)->get();
        const int32 n = int32(values.size());
        std::memcpy(*h, &n, 4);
        Bytes elt = TD("dbl");
        std::memcpy(*h + AlignDatum(elt.data(), 4), values.data(), values.size() * sizeof(double));
    }

    // Bytes appended to the data space (cleared, at the alignment): their
    // offset, and the address of an offset (moves with the data space).
    int32 Private(int32 bytes, int32 align) { return space_.Grow(bytes, align); }
    UPtr At(int32 offset) { return *space_.ds + offset; }
    UHandle Keep(UHandle h) { return space_.Keep(h); }
    // The ring's item table: one flag word per item.
    UHandle RingTable(int32 ring, const std::vector<uint32> &flags) { return space_.RingItemTable(ring, flags); }
    UHandle Space() const { return space_.ds; }

    PanelBuild &p;

private:
    struct Value {
        Bytes td;
        int32 at;
    };
    void Inflate(const Bytes &td, int32 at) {
        EXPECT_EQ(InflateDefData(td.data(), *space_.ds + at), mgNoErr);
        values_.push_back(Value{td, at});
    }

    PanelDataSpace space_;
    std::optional<TestDCOs> dcos_;
    int32 font_;
    UHandle vi_ = nullptr;
    std::vector<Value> values_;
    std::vector<UHandle> lists_;
};
