// The VI-building tool: each resource of a VI file read back with the
// resource manager holds the bytes its text asked for (the record, the type
// maps, the defaults, the link information, the heaps, the optional parts),
// the switches that omit, truncate and overwrite them, the faults it names,
// the offsets header as clump code uses it, and the command line.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "exec/virecbits.h"
#include "platform/objheap.h"
#include "tests/platform/platformtest.h"
#include "tests/tools/tooltest.h"
#include "tools/vi/qbvi.h"
#include "types/dataspace.h"
#include "types/datamgr.h"
#include "types/dscompile.h"
#include "types/tdtable.h"
#include "types/typeheap.h"

using namespace tooltest;

QB_PLATFORM_TESTS(files);

namespace {

typedef std::vector<uint8> Bytes;

// The bytes of hexadecimal digits; blanks are skipped and a quoted run
// stands for its characters.
Bytes Hex(const std::string &text) {
    Bytes out;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == ' ') continue;
        if (c == '\'') {
            size_t end = text.find('\'', i + 1);
            out.insert(out.end(), text.begin() + long(i + 1), text.begin() + long(end));
            i = end;
            continue;
        }
        out.push_back(uint8(std::stoi(text.substr(i, 2), nullptr, 16)));
        i++;
    }
    return out;
}

void PutBE32(Bytes *b, size_t at, uint32 v) {
    for (int i = 0; i < 4; i++) (*b)[at + size_t(i)] = uint8(v >> (24 - 8 * i));
}

// A VI file opened from its image, its resources read with RGet.
class VIFile {
public:
    explicit VIFile(const Bytes &image) {
        UHandle h = nullptr;
        EXPECT_EQ(AZPtrToHand(image.data(), &h, int32(image.size())), mgNoErr);
        MgErr err = ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &fRef, &fType, &fCreator, h);
        EXPECT_EQ(err, mgNoErr);
        if (err) AZDisposeHandle(h);
    }
    ~VIFile() {
        if (fRef != kNoRsrcFile) {
            EXPECT_EQ(RCloseFile(fRef), mgNoErr);
        }
    }
    VIFile(const VIFile &) = delete;
    VIFile &operator=(const VIFile &) = delete;

    bool Has(uint32 type, int32 id) const {
        UHandle h = nullptr;
        return RGet(fRef, type, id, &h) == mgNoErr;
    }
    // The resource's bytes; a failure when it is missing.
    Bytes Get(uint32 type, int32 id) const {
        UHandle h = nullptr;
        MgErr err = RGet(fRef, type, id, &h);
        EXPECT_EQ(err, mgNoErr) << TypeText(type) << " " << id;
        if (err) return {};
        return Bytes(*h, *h + AZGetHandleSize(h));
    }
    Bytes GetNamed(uint32 type, const char *name) const {
        uint8 pname[256];
        pname[0] = uint8(strlen(name));
        memcpy(pname + 1, name, pname[0]);
        UHandle h = nullptr;
        EXPECT_EQ(RGetNamed(fRef, type, pname, &h), mgNoErr);
        return h ? Bytes(*h, *h + AZGetHandleSize(h)) : Bytes();
    }
    // Every type of the file.
    std::vector<uint32> Types() const {
        std::vector<uint32> out;
        int32 n = 0;
        EXPECT_EQ(RCountTypes(fRef, &n), mgNoErr);
        for (int32 i = 1; i <= n; i++) {
            uint32 t = 0;
            EXPECT_EQ(RGetIndType(fRef, &t, i), mgNoErr);
            out.push_back(t);
        }
        return out;
    }
    uint32 type() const { return fType; }
    uint32 creator() const { return fCreator; }

private:
    RsrcFileRefnum fRef = kNoRsrcFile;
    uint32 fType = 0, fCreator = 0;
};

// Builds a text with the library; "" and the output, or the tool's message.
std::string Build(const std::string &text, qbvi::Output *out, const std::vector<std::string> &extra = {},
                  const std::string &path = "/nowhere/t.qbvi") {
    std::string error;
    if (!qbvi::BuildVI(path, text, extra, out, &error)) return error;
    return "";
}

qbvi::Output MustBuild(const std::string &text, const std::vector<std::string> &extra = {}) {
    qbvi::Output out;
    std::string error = Build(text, &out, extra);
    EXPECT_EQ(error, "");
    ParsedFile parsed;
    if (error.empty()) {
        EXPECT_EQ(ParseRsrcImage(out.file, &parsed), "");
    }
    return out;
}

// The value of a macro of the offsets header; -1 when it is not defined.
int32 Macro(const std::string &header, const std::string &name) {
    std::string key = "#define " + name + " ";
    size_t at = header.find(key);
    return at == std::string::npos ? -1 : std::stoi(header.substr(at + key.size()));
}

const char kStandardVI[] = R"vi(# A standard VI of every kind of part.
name "Top.vi"
id 128
flags 0x4000
connector "connpane(0)"
field count "i32" = 5
field label "string" = "hi"
field total "dbl"
field where "path" = "logs/a.txt"
field pair "{i16, u8}" = { int16 -2 uint8 7 }
ref vi 'QBIN' "Sub.vi" path "sub/Sub.vi" type "connpane(0)"
ref vi 'QBCC' "Knob.ctl"
ref ds 'VIDS' "Sub.vi" site count site whole
ref ds 'GENH' "Table" rsrc 'STR#' 0
description "A top VI."
title "Top"
icon
datalog path "run.log"
resources
resource 'HLPT' 128 string "help"
)vi";

TEST(QbviFile, EveryResourceHoldsTheBytesTheTextAsks) {
    qbvi::Output out = MustBuild(kStandardVI);
    int32 header = Macro(out.offsets, "QBVI_HEADER_SIZE");
    ASSERT_GT(header, 0);
    ASSERT_EQ(header % 8, 0) << "the expected offsets below assume an 8-aligned header";
    VIFile vi(out.file);
    EXPECT_EQ(vi.type(), kRsrcKindQBIN);
    EXPECT_EQ(vi.creator(), FourCC("QRBT"));

    EXPECT_EQ(vi.GetNamed(kRsrcKindRSID, "Top.vi"), Hex("00000080"));

    Bytes record(452, 0);
    PutBE32(&record, 0, 0x4000);       // flags
    PutBE32(&record, 28, 1);           // a data-space type map is stored; no code word
    PutBE32(&record, 52, 0x3200);      // execution flags of a standard VI made in memory
    PutBE32(&record, 88, 0x00010002);  // priority 1, kind 2
    PutBE32(&record, 96, 0x05018000);  // version
    memcpy(&record[124], "\6Top.vi", 7);
    PutBE32(&record, 404, 0xFFFFFFFF);  // no preferred execution system
    PutBE32(&record, 412, 1);          // idle
    EXPECT_EQ(vi.Get(kRsrcKindQBIN, 128), record);

    EXPECT_EQ(vi.Get(kRsrcKindCPTM, 128), Hex("0008 00F0 0000 0000"));
    Bytes dstm = Hex("0034 0050 0006  0008 0060 00000000  0004 2003  0008 2030 FFFFFFFF  0004 000A"
                     "  0008 2032 FFFFFFFF  000E 2050 0002 0004 0002 0004 0005");
    PutBE32(&dstm, 10, uint32(header));
    EXPECT_EQ(vi.Get(kRsrcKindDSTM, 128), dstm);
    // Each field's descriptor, where compiled code finds it in the type map.
    for (const auto &[field, at] : {std::pair<const char *, int32>{"count", 14}, {"label", 18}, {"pair", 38}})
        EXPECT_EQ(Macro(out.offsets, std::string("QBVI_") + field + "_td"), at) << field;
    EXPECT_EQ(vi.Get(kRsrcKindDFDS, 128),
              Hex("00000005  00000002 'hi'  'PTH0' 0000000F 0001 0002 04'logs' 05'a.txt'  FFFE 07"));

    EXPECT_EQ(vi.Get(kRsrcKindLIvi, 128),
              Hex("0001 'QBIN' 06'Top.vi'00 0000 00000002"
                  "  0002 'QBIN' 06'Sub.vi'00 00000001 FFFFFFFF 0003 00F0 0000 0000"
                  "    'PTH0' 0000000F 0001 0002 03'sub' 06'Sub.vi' 00"
                  "  0002 'QBCC' 08'Knob.ctl'00 00000001 FFFFFFFF 0000 'PTH0' 00000000 00000000"
                  "  0003"));
    Bytes lids = Hex("0001 'VIDS' 06'Top.vi'00 0000 00000002"
                     "  0002 'VIDS' 06'Sub.vi'00 00000002 00000000 FFFFFFFF 0000 'PTH0' 00000000 00000000"
                     "  0002 'GENH' 05'Table' 00000000 0004 'STR#' 00000000 'PTH0' 00000000 00000000"
                     "  0003");
    PutBE32(&lids, 38, uint32(Macro(out.offsets, "QBVI_count")));
    EXPECT_EQ(vi.Get(kRsrcKindLIds, 128), lids);

    EXPECT_EQ(vi.Get(kRsrcKindSTRG, 128), Hex("00000009 'A top VI.'"));
    EXPECT_EQ(vi.Get(kRsrcKindTITL, 0), Hex("03'Top'"));
    Bytes icon = vi.Get(kRsrcKindICON, 128), masked = vi.Get(kRsrcKindICNList, 128);
    ASSERT_EQ(icon.size(), 128u);
    ASSERT_EQ(masked.size(), 256u);
    EXPECT_TRUE(std::equal(icon.begin(), icon.end(), masked.begin()));
    EXPECT_TRUE(std::all_of(masked.begin() + 128, masked.end(), [](uint8 b) { return b == 0xFF; }));

    Bytes logRecord(28, 0);
    logRecord[3] = 1;
    EXPECT_EQ(vi.Get(kRsrcKindDLDR, 128), logRecord);
    EXPECT_EQ(vi.Get(kRsrcKindDLLP, 128), Hex("'PTH0' 0000000C 0001 0001 07'run.log'"));
    EXPECT_EQ(vi.Get(kRsrcKindFPTD, 128), Hex("000C 0050 0001 0006 0050 0000"));
    EXPECT_EQ(vi.Get(kRsrcKindCPMp, 128), Bytes());
    EXPECT_EQ(vi.Get(kRsrcKindHLPT, 128), Hex("04'help'"));

    std::vector<uint32> types = vi.Types();
    for (uint32 absent : {kRsrcKindVICD, kTypeHeapKind, kPanelHeapKind, kRsrcKindLIfp, kRsrcKindVers})
        EXPECT_EQ(std::count(types.begin(), types.end(), absent), 0) << TypeText(absent);

    EXPECT_EQ(Macro(out.offsets, "QBVI_count"), header);
    EXPECT_EQ(Macro(out.offsets, "QBVI_label"), header + 4);
    EXPECT_EQ(Macro(out.offsets, "QBVI_total"), header + 8);
    EXPECT_EQ(Macro(out.offsets, "QBVI_where"), header + 16);
    EXPECT_EQ(Macro(out.offsets, "QBVI_pair"), header + 20);
}

// The value of a field, flattened into the defaults, by type.
TEST(QbviFile, FieldValuesFlattenByTheirType) {
    struct Case {
        const char *type;
        const char *value;
        const char *flat;  // null: refused
    } cases[] = {
        {"i8", "-1", "FF"},
        {"i16", "-32768", "8000"},
        {"u16", "0xFFFF", "FFFF"},
        {"i64", "-2", "FFFFFFFFFFFFFFFE"},
        {"u32", "4000000000", "EE6B2800"},
        {"sgl", "1.5", "3FC00000"},
        {"dbl", "-2", "C000000000000000"},
        {"bool", "true", "01"},
        {"bool", "false", "00"},
        {"enum16(\\\"a\\\", \\\"b\\\")", "1", "0001"},
        {"string", "\"a\\x00b\"", "00000003 61 00 62"},
        {"string", "\"\"", "00000000"},
        {"path", "\"/x\"", "'PTH0' 00000006 0000 0001 01'x'"},
        {"[]i32", "{ int32 2 7 8 }", "00000002 00000007 00000008"},
        {"{string, i8}", "{ int32 1 hex \"41\" int8 3 }", "00000001 41 03"},
        {"u8", "256", nullptr},
        {"i8", "-129", nullptr},
        {"u32", "-1", nullptr},
        {"i32", "1.5", nullptr},
        {"i32", "\"5\"", nullptr},
        {"string", "5", nullptr},
        {"bool", "2", nullptr},
        {"ext", "1", nullptr},
        {"[]i32", "{ int32 5 }", nullptr},
        {"[]i32", "{ int32 0 0 }", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " = " + c.value);
        std::string text = "name \"v\"\nfield f \"" + std::string(c.type) + "\" = " + c.value + "\n";
        qbvi::Output out;
        std::string error = Build(text, &out);
        if (!c.flat) {
            EXPECT_NE(error, "");
            EXPECT_NE(error.find("t.qbvi:2: "), std::string::npos) << error;
            continue;
        }
        ASSERT_EQ(error, "");
        VIFile vi(out.file);
        EXPECT_EQ(vi.Get(kRsrcKindDFDS, 0), Hex(c.flat));
    }
}

// dco statements: each makes the control area of its value type (the
// default slot, and with a value the operand, kept in the defaults); the
// DCO table follows every field with its rows as its default and the header
// block keeps the count and the table's offset. A data space built from the
// file's type and defaults holds the table, the values where the offsets
// header says, and fieldtype names an area's descriptor for a controller.
TEST(QbviFile, DcoStatementsMakeControlAreasAndTheDCOTable) {
    qbvi::Output out = MustBuild(R"vi(name "Dco.vi"
headerblock 64
field a "i32" = 5
dco x "dbl" = 2.5
dco s "string"
dco b "bool" = true
field after "u8"
panel
object c 18 size 36
objword c 28 fieldtype x
objword c 24 fieldtype a
)vi");
    VIFile vi(out.file);
    const Bytes dstm = vi.Get(kRsrcKindDSTM, 0);
    ASSERT_GT(dstm.size(), 14u);
    EXPECT_EQ(dstm[8] & (tdDefaultInDFDSFlag >> 8), tdDefaultInDFDSFlag >> 8) << "the header block is flagged";
    EXPECT_EQ(Macro(out.offsets, "QBVI_DCO_COUNT"), 3);

    // The data space of the file, in a layout of the test's own.
    DSLayout layout{64, 8, 16};
    layout.dcoCountOffset = 24;
    layout.dcoTableOffsetOffset = 28;
    const DSLayout savedLayout = DSSetLayout(layout);
    const int16 savedLimit = gCompile.alignLimit;
    gCompile.alignLimit = 8;
    UHandle type = DSNewHandle(int32(dstm.size()));
    ASSERT_NE(type, nullptr);
    memcpy(*type, dstm.data(), dstm.size());
    const Bytes dfds = vi.Get(kRsrcKindDFDS, 0);
    UHandle defaults = nullptr;
    ASSERT_EQ(AZPtrToHand(dfds.data(), &defaults, int32(dfds.size())), mgNoErr);
    UHandle dsh = BuildDataSpaceFromType(type, defaults, 0);
    AZDisposeHandle(defaults);
    ASSERT_NE(dsh, nullptr);
    const uint8 *ds = *dsh;
    auto i32At = [&](int32 at) {
        int32 v;
        memcpy(&v, ds + at, sizeof v);
        return v;
    };
    EXPECT_EQ(i32At(24), 3);
    const int32 table = i32At(28);
    EXPECT_EQ(table, (Macro(out.offsets, "QBVI_after") + 1 + 3) / 4 * 4) << "the table follows every field";
    EXPECT_EQ(i32At(Macro(out.offsets, "QBVI_a")), 5);

    struct Row {
        const char *name;
        uint8 code;
        int32 length, flat;
    } rows[] = {{"x", tdFloat64, 8, 1}, {"s", tdString, 4, 0}, {"b", tdBoolean, 1, 1}};
    for (int32 n = 0; n < 3; n++) {
        const Row &r = rows[n];
        SCOPED_TRACE(r.name);
        const std::string name = std::string("QBVI_") + r.name;
        const int32 record = Macro(out.offsets, name), value = Macro(out.offsets, name + "_value");
        EXPECT_EQ(Macro(out.offsets, name + "_dco"), n);
        EXPECT_EQ(Macro(out.offsets, name + "_length"), r.length);
        EXPECT_EQ(value, record + 12 + (r.length == 8 ? 4 : 0)) << "the operand follows the transfer head, aligned";
        const int32 *row = reinterpret_cast<const int32 *>(ds + table + 36 * n);
        EXPECT_EQ(row[0], n);
        EXPECT_EQ(row[1], record);
        EXPECT_EQ(row[3], r.length);
        EXPECT_EQ(row[4], r.flat);
        EXPECT_EQ(row[5], value);
        EXPECT_EQ(row[6] | row[7] | row[8], 0);
        ASSERT_GT(int32(dstm.size()), row[2] + 4);
        EXPECT_EQ(dstm[size_t(row[2]) + 3], r.code) << "the row names the operand's descriptor";
        EXPECT_EQ(DataSize(dstm.data() + row[2]), r.length);
    }
    // The operand and default slots: the value given, else the type's default.
    double x = 0, xDefault = 0;
    memcpy(&x, ds + Macro(out.offsets, "QBVI_x_value"), sizeof x);
    memcpy(&xDefault, ds + Macro(out.offsets, "QBVI_x_value") + 8, sizeof xDefault);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(xDefault, 2.5);
    EXPECT_EQ(ds[Macro(out.offsets, "QBVI_b_value")], 1);
    EXPECT_EQ(ds[Macro(out.offsets, "QBVI_b_value") + 1], 1);
    EXPECT_NE(i32At(Macro(out.offsets, "QBVI_s_value") + 4), 0) << "the default string exists";

    // The areas are the type layer's control areas of the value types, the
    // operand flagged only where a value is given.
    const Bytes panel = vi.Get(kPanelHeapKind, 0);
    // The controller: the object of class 18 (the word before it) whose word
    // 24 names a's descriptor, right behind the 8-byte header block's.
    uint32 controller = 0;
    for (uint32 at = 4; at + 32 <= panel.size() && !controller; at += 4)
        if (BE32(panel, at - 4) == 18u && BE32(panel, at + 24) == 14u) controller = at;
    ASSERT_NE(controller, 0u);
    for (const char *name : {"x", "s"}) {
        SCOPED_TRACE(name);
        const std::string notation = name[0] == 'x' ? "dbl" : "string";
        Bytes valueTD(64);
        const int32 n = TDBuildFromNotation(notation.c_str(), valueTD.data(), int32(valueTD.size()));
        ASSERT_GT(n, 0);
        UHandle area = MakeDSAreaClusterTD(valueTD.data());
        ASSERT_NE(area, nullptr);
        Bytes expected(*area, *area + AZGetHandleSize(area));
        AZDisposeHandle(area);
        if (name[0] == 'x') expected[size_t(NthTDPtr(expected.data(), 1) - expected.data()) + 2] |= tdDefaultInDFDSFlag >> 8;
        const int32 at = Macro(out.offsets, std::string("QBVI_") + name);
        // The area's descriptor: the element whose data lies at the record.
        int32 offset = 0;
        size_t found = 0;
        for (int32 i = 0; i < TDReadI16(dstm.data(), 4); i++) {
            ConstTDPtr e = NthTDPtr(dstm.data(), i);
            offset = AlignDatum(e, offset);
            if (offset == at && i > 0) found = size_t(e - dstm.data());
            offset += DataSize(e);
        }
        ASSERT_NE(found, 0u);
        EXPECT_EQ(Bytes(dstm.begin() + long(found), dstm.begin() + long(found + expected.size())), expected);
        if (name[0] == 'x') {
            EXPECT_EQ(BE32(panel, controller + 28), uint32(found)) << "fieldtype names it";
        }
    }
    ConstTDPtr td = *type;
    DeflateData(td, *dsh, *dsh + DSGetHandleSize(dsh));
    DSDisposeHandle(dsh);
    DSDisposeHandle(type);
    gCompile.alignLimit = savedLimit;
    DSSetLayout(savedLayout);

    // Without dco statements: no table, the header block unflagged.
    qbvi::Output plain = MustBuild("name \"p\"\nfield a \"i32\"\n");
    VIFile plainVI(plain.file);
    EXPECT_EQ(plainVI.Get(kRsrcKindDSTM, 0)[8], 0);
    EXPECT_EQ(plainVI.Get(kRsrcKindDFDS, 0), Bytes());
    EXPECT_EQ(Macro(plain.offsets, "QBVI_DCO_COUNT"), 0);
}

// The panel heap and the type heap are sound object heaps holding the
// objects, words and descriptors the text names; 'LIfp' sites are object
// offsets. The panel keeps, while its VI runs, the window it has while idle:
// closeable, resizable and managed by the window manager (style 0x3C in the
// root's panel style word), so that closing it stops a running VI.
TEST(QbviFile, PanelAndTypeHeaps) {
    qbvi::Output out = MustBuild(R"vi(name "Panel.vi"
field level "dbl"
type "i32"
type free
type "i32"
type "{dbl}"
panel
object fp 76 size 76 top
object knob 80 rsrc 128 size 12 { int32 7 }
objword knob 4 field level
objword knob 8 object fp
ref fp 'QBCC' "Knob.ctl" site knob site whole
)vi");
    VIFile vi(out.file);
    auto loadHeap = [](const Bytes &image) {
        UHandle h = nullptr;
        EXPECT_EQ(AZPtrToHand(image.data(), &h, int32(image.size())), mgNoErr);
        EXPECT_EQ(ValidateObjHeap(reinterpret_cast<ObjHeap>(h)), mgNoErr);
        return h;
    };
    auto classOf = [](const Bytes &b, uint32 object) { return BE32(b, object - 4); };
    auto scratchOf = [](const Bytes &b, uint32 object) { return BE32(b, object - 8); };

    Bytes panel = vi.Get(kPanelHeapKind, 0);
    UHandle ph = loadHeap(panel);
    EXPECT_EQ(GetObjSize(reinterpret_cast<ObjHeap>(ph), int32(BE32(panel, 8))), 132);
    AZDisposeHandle(ph);
    EXPECT_EQ(BE32(panel, 4), kPanelHeapKind);
    EXPECT_EQ(BE32(panel, 12), 0u) << "the link to the next heap in memory is cleared";
    uint32 root = BE32(panel, 8);
    EXPECT_EQ(classOf(panel, root), 126u);
    EXPECT_EQ(BE16(panel, root + 84), 0x3C) << "the panel style word";
    uint32 fp = BE32(panel, root);  // the top-object word
    EXPECT_EQ(classOf(panel, fp), 76u);
    EXPECT_EQ(scratchOf(panel, fp), 0u);
    EXPECT_TRUE(std::all_of(panel.begin() + fp, panel.begin() + fp + 24, [](uint8 b) { return b == 0; }));
    Bytes lifp = vi.Get(kRsrcKindLIfp, 0);
    ASSERT_EQ(lifp.size(), 2 + 4 + 10 + 2 + 4 + 2 + 4 + 10 + 4 + 8 + 2 + 12 + 2u);
    EXPECT_EQ(Bytes(lifp.begin(), lifp.begin() + 16), Hex("0001 'FPHP' 08'Panel.vi'00"));
    uint32 knob = BE32(lifp, 42);
    EXPECT_EQ(BE32(lifp, 46), 0xFFFFFFFFu);
    EXPECT_EQ(classOf(panel, knob), 80u);
    EXPECT_EQ(scratchOf(panel, knob), 128u) << "the resource-id base in the header word";
    EXPECT_EQ(BE32(panel, knob), 7u);
    EXPECT_EQ(int32(BE32(panel, knob + 4)), Macro(out.offsets, "QBVI_level"));
    EXPECT_EQ(BE32(panel, knob + 8), fp);
    // Compiled code names the objects by their heap offsets.
    EXPECT_EQ(Macro(out.offsets, "QBVI_knob_object"), int32(knob));
    EXPECT_EQ(Macro(out.offsets, "QBVI_fp_object"), int32(fp));

    Bytes types = vi.Get(kTypeHeapKind, 0);
    UHandle th = loadHeap(types);
    AZDisposeHandle(th);
    EXPECT_EQ(BE32(types, 4), kTypeHeapKind);
    uint32 list = BE32(types, BE32(types, 8) + 104);
    EXPECT_EQ(classOf(types, list), 7u);
    ASSERT_EQ(BE32(types, list), 4u);
    uint32 i32 = BE32(types, list + 4), cluster = BE32(types, list + 16);
    EXPECT_EQ(BE32(types, list + 8), 0u) << "a free id";
    EXPECT_EQ(BE32(types, list + 12), i32) << "equal types share one object";
    EXPECT_EQ(classOf(types, i32), 131u);
    EXPECT_EQ(Bytes(types.begin() + i32, types.begin() + i32 + 4), Hex("0004 0003"));
    EXPECT_EQ(Bytes(types.begin() + cluster, types.begin() + cluster + 10), Hex("000A 0050 0001 0004 000A"));
}

// The head statement writes each field of an object's head at its offset
// and width; a list statement makes a List object of the named objects.
TEST(QbviFile, ObjectHeadsAndLists) {
    qbvi::Output out = MustBuild(R"vi(name "Panel.vi"
panel
object fp 76 size 76 top
object num 80 size 52
object label 10 size 40
list parts label num
list empty
head num flags 0x80000008
head num owner fp
head num partid 16
head num partord -2
head num master 9
head num attach 0x8001
head num bounds 10 20 30 40
head num parts parts
head label owner 0
head label parts 0
)vi");
    VIFile vi(out.file);
    Bytes panel = vi.Get(kPanelHeapKind, 0);
    auto classOf = [&](uint32 object) { return BE32(panel, object - 4); };
    uint32 fp = BE32(panel, BE32(panel, 8));
    // The objects follow the root in the order of their statements.
    uint32 num = fp + 76 + 12, label = num + 52 + 12, parts = label + 40 + 12, empty = parts + 16 + 12;
    EXPECT_EQ(classOf(num), 80u);
    EXPECT_EQ(BE32(panel, num), 0x80000008u);
    EXPECT_EQ(BE32(panel, num + 4), fp);
    EXPECT_EQ(BE16(panel, num + 8), 16);
    EXPECT_EQ(BE16(panel, num + 10), 0xFFFE);
    EXPECT_EQ(BE16(panel, num + 12), 9);
    EXPECT_EQ(BE16(panel, num + 14), 0x8001);
    EXPECT_EQ(Bytes(panel.begin() + num + 16, panel.begin() + num + 24), Hex("000A 0014 001E 0028"));
    EXPECT_EQ(BE32(panel, num + 24), parts);
    EXPECT_EQ(BE32(panel, label + 4), 0u);
    ASSERT_EQ(classOf(parts), 7u);
    EXPECT_EQ(BE32(panel, parts - 12) & ~3u, 16u + 12) << "a list's size is a multiple of 16";
    EXPECT_EQ(BE32(panel, parts), 2u);
    EXPECT_EQ(BE32(panel, parts + 4), label);
    EXPECT_EQ(BE32(panel, parts + 8), num);
    EXPECT_EQ(classOf(empty), 7u);
    EXPECT_EQ(BE32(panel, empty), 0u);
}

// The cosmetics and labels that are parts of a control (owned by a data
// display object, a scale, a grouper or a container, with a part id) start
// with flag 0x800 (no pop-up menu of their own), kept with the flags of
// their bytes and replaced by a flags word given. The controls themselves,
// parts that are controls, and decorations owned by the panel, by a data
// controller, by a control without a part id, or by nothing keep the flags
// they are given.
TEST(QbviFile, AControlsCosmeticsAndLabelsHaveNoPopUpMenuOfTheirOwn) {
    const struct {
        const char *object;
        int32 classID, size;
        const char *bytes;  // its first bytes, "" none
        const char *owner;  // "" none
        int32 partID;
        const char *more;   // a further statement, "" none
        uint32 flags;
    } cases[] = {
        // A numeric's label, digits and housing; a Boolean's button and
        // text; a ring's texts; a string's text.
        {"numlabel", 10, 40, "", "num", 16, "", 0x800},
        {"numtext", 10, 40, "", "num", 10, "", 0x800},
        {"numhousing", 9, 36, "", "num", 8, "", 0x800},
        {"boolbutton", 11, 44, "", "bool", 21, "", 0x800},
        {"booltext", 13, 48, "", "bool", 22, "", 0x800},
        {"ringtexts", 13, 48, "", "ring", 12, "", 0x800},
        {"strtext", 10, 40, "", "str", 11, "", 0x800},
        // A graph's plot area (its solid flag kept), caption, palette
        // picture and selection label; its scale, a control, keeps its
        // own menu, and the scale's labels and ticks pass clicks to it.
        {"area", 9, 36, "{ int32 0x2 }", "graph", 28, "", 0x802},
        {"caption", 10, 40, "", "graph", 16, "", 0x800},
        {"picture", 12, 60, "", "graph", 33, "", 0x800},
        {"choice", 149, 48, "", "graph", 70, "", 0x800},
        {"scale", 143, 52, "", "graph", 19, "", 0},
        {"marks", 10, 40, "", "scale", 27, "", 0x800},
        {"ticks", 9, 36, "", "scale", 40, "", 0x800},
        // A cluster's content area; a decoration among its elements has no
        // part id.
        {"content", 9, 36, "", "pair", 28, "", 0x800},
        {"inside", 9, 36, "", "pair", 0, "", 0},
        // A digital display, itself a control.
        {"display", 80, 52, "", "graph", 8001, "", 0},
        // Flags given, by head or by word, are the whole word.
        {"given", 9, 36, "", "num", 8, "head given flags 0x8", 0x8},
        {"worded", 10, 40, "", "num", 16, "objword worded 0 0x2", 0x2},
        // Owners that are no control, or an owner word given again.
        {"loose", 10, 40, "", "fp", 16, "", 0},
        {"ofdco", 9, 36, "", "dnum", 8, "", 0},
        {"moved", 9, 36, "", "num", 8, "head moved owner fp", 0},
        {"alone", 9, 36, "", "", 0, "", 0},
        {"num", 80, 52, "", "dnum", 0, "", 0},
    };
    std::string text = R"vi(name "Panel.vi"
panel
object fp 76 size 76 top
object dnum 18 size 36
object bool 79 size 40
object ring 87 size 68
object str 81 size 40
object graph 94 size 100
object pair 83 size 48
)vi";
    for (const auto &c : cases) {
        text += "object " + std::string(c.object) + " " + std::to_string(c.classID) + " size " +
                std::to_string(c.size) + " " + c.bytes + "\n";
        if (*c.owner) text += "head " + std::string(c.object) + " owner " + c.owner + "\n";
        if (c.partID) text += "head " + std::string(c.object) + " partid " + std::to_string(c.partID) + "\n";
        if (*c.more) text += std::string(c.more) + "\n";
    }
    qbvi::Output out = MustBuild(text);
    VIFile vi(out.file);
    const Bytes panel = vi.Get(kPanelHeapKind, 0);
    for (const auto &c : cases) {
        const int32 at = Macro(out.offsets, std::string("QBVI_") + c.object + "_object");
        ASSERT_GT(at, 0) << c.object;
        EXPECT_EQ(BE32(panel, uint32(at)), c.flags) << c.object;
    }
}

// A label's text: its text word set, its record under the label's first
// counter id (or the id given) and the fonts in the font table in order of
// first use.
TEST(QbviFile, LabelTextsAndTheirFontTable) {
    qbvi::Output out = MustBuild(R"vi(name "Panel.vi"
panel
object fp 76 size 76 top
object a 10 rsrc 20 size 40
object b 10 rsrc 30 size 40
object c 13 size 48
head a bounds 10 20 30 40
text a "Level"
text b "On" font "Courier" 12
text c "" id 77 font "Courier" 12
)vi");
    VIFile vi(out.file);
    Bytes panel = vi.Get(kPanelHeapKind, 0);
    uint32 fp = BE32(panel, BE32(panel, 8));
    uint32 a = fp + 76 + 12, b = a + 40 + 12, c = b + 40 + 12;
    for (uint32 o : {a, b, c}) EXPECT_EQ(BE32(panel, o + 36), 1u) << "the text word says there is a text";
    const Bytes ra = vi.Get(FourCC("TRec"), 21), rb = vi.Get(FourCC("TRec"), 31), rc = vi.Get(FourCC("TRec"), 77);
    ASSERT_EQ(ra.size(), 72u + 4 + 5);
    EXPECT_EQ(Bytes(ra.begin() + 12, ra.begin() + 20), Hex("000A 0014 001E 0028")) << "the view is the bounds";
    EXPECT_EQ(BE32(ra, 40), 0x1000000u) << "no background";
    EXPECT_EQ(BE32(ra, 64), 0u) << "font number 0";
    EXPECT_EQ(BE32(rb, 64), 1u);
    EXPECT_EQ(BE32(rc, 64), 1u) << "one entry per font";
    EXPECT_EQ(Bytes(ra.begin() + 72, ra.end()), Hex("0000 0005 'Level'"));
    EXPECT_EQ(rc.size(), 76u);
    const Bytes table = vi.Get(FourCC("FTAB"), 128);
    ASSERT_EQ(table.size(), 8u + 2 * 16 + 10 + 8);
    EXPECT_EQ(BE16(table, 6), 2);
    EXPECT_EQ(BE16(table, 8 + 4), 10);
    EXPECT_EQ(BE16(table, 24 + 4), 12);
    EXPECT_EQ(Bytes(table.begin() + BE32(table, 24), table.begin() + BE32(table, 24) + 8), Hex("07 'Courier'"));
}

// What the kind and the part statements change besides the parts.
TEST(QbviFile, KindsAndOptionalParts) {
    {
        SCOPED_TRACE("a custom control");
        VIFile vi(MustBuild("name \"Knob.ctl\"\nkind 6\n").file);
        EXPECT_EQ(vi.type(), kRsrcKindQBCC);
        EXPECT_EQ(BE32(vi.Get(kRsrcKindLIvi, 0), 2), kRsrcKindQBCC);
        EXPECT_EQ(BE32(vi.Get(kRsrcKindQBIN, 0), 52), 0x3200u);
        EXPECT_FALSE(vi.Has(kRsrcKindFPTD, 0));
        EXPECT_FALSE(vi.Has(kRsrcKindCPMp, 0));
    }
    {
        SCOPED_TRACE("a dialog without a data space, another file type");
        VIFile vi(MustBuild("name \"d\"\nkind 0\nnodataspace\nfiletype 'QBXX'\nexecflags 0x2000\n").file);
        EXPECT_EQ(vi.type(), FourCC("QBXX"));
        Bytes rec = vi.Get(kRsrcKindQBIN, 0);
        EXPECT_EQ(BE32(rec, 28), 0u);
        EXPECT_EQ(BE32(rec, 52), 0x2000u);
        for (uint32 absent : {kRsrcKindDSTM, kRsrcKindDFDS, kRsrcKindLIds, kRsrcKindFPTD})
            EXPECT_FALSE(vi.Has(absent, 0)) << TypeText(absent);
        EXPECT_EQ(BE32(VIFile(MustBuild("name \"d\"\nkind 0\n").file).Get(kRsrcKindQBIN, 0), 52), 0x200u);
    }
    {
        SCOPED_TRACE("record words, the oldest reader's version, a global's datalog parts");
        VIFile vi(MustBuild("name \"g\"\nkind 4\nid -3\nversion 0x06000000\nvers4 0x05018000\npriority 5\n"
                            "prefsystem 3\nstate 0\ndatalog type \"{{i32}}\"\ndatalog map { hex \"0102\" }\n")
                      .file);
        Bytes rec = vi.Get(kRsrcKindQBIN, -3);
        EXPECT_EQ(BE32(rec, 88), 0x00050004u);
        EXPECT_EQ(BE32(rec, 96), 0x06000000u);
        EXPECT_EQ(BE32(rec, 404), 3u);
        EXPECT_EQ(BE32(rec, 412), 0u);
        EXPECT_EQ(vi.Get(kRsrcKindVers, 4), Hex("05018000 0000 00 00"));
        EXPECT_EQ(vi.Get(kRsrcKindFPTD, -3), Hex("0010 0050 0001 000A 0050 0001 0004 0003"));
        EXPECT_EQ(vi.Get(kRsrcKindCPMp, -3), Hex("0102"));
        EXPECT_EQ(vi.GetNamed(kRsrcKindRSID, "g"), Hex("FFFFFFFD"));
    }
    {
        SCOPED_TRACE("a header block of another size");
        qbvi::Output out = MustBuild("name \"h\"\nheaderblock 528\nfield a \"u8\"\nfield b \"i32\"\n");
        EXPECT_EQ(Macro(out.offsets, "QBVI_HEADER_SIZE"), 528);
        EXPECT_EQ(Macro(out.offsets, "QBVI_a"), 528);
        EXPECT_EQ(Macro(out.offsets, "QBVI_b"), 532);
        EXPECT_EQ(VIFile(out.file).Get(kRsrcKindDSTM, 0),
                  Hex("0016 0050 0003 0008 0060 00000210 0004 0005 0004 0003"));
    }
}

// Each switch on the finished resources, given as the command line's extra
// statements are: what it leaves, and what it refuses.
TEST(QbviFile, SwitchesOmitTruncateAndOverwrite) {
    const std::string base = "name \"S.vi\"\nid 7\ntitle \"t\"\nfield n \"i32\" = 1\n";
    Bytes plain = VIFile(MustBuild(base).file).Get(kRsrcKindQBIN, 7);
    struct Case {
        const char *statement;
        std::function<void(const VIFile &)> check;
    } cases[] = {
        {"omit 'LIvi'", [](const VIFile &vi) { EXPECT_FALSE(vi.Has(kRsrcKindLIvi, 7)); }},
        {"omit 'TITL' 0", [](const VIFile &vi) { EXPECT_FALSE(vi.Has(kRsrcKindTITL, 0)); }},
        {"truncate 'QBIN' 100",
         [&](const VIFile &vi) { EXPECT_EQ(vi.Get(kRsrcKindQBIN, 7), Bytes(plain.begin(), plain.begin() + 100)); }},
        {"truncate 'DFDS' 7 0", [](const VIFile &vi) { EXPECT_EQ(vi.Get(kRsrcKindDFDS, 7), Bytes()); }},
        {"patch 'DFDS' 2 { hex \"ABCD\" }",
         [](const VIFile &vi) { EXPECT_EQ(vi.Get(kRsrcKindDFDS, 7), Hex("0000ABCD")); }},
        {"patch 'RSID' 7 0 { fourcc 'abcd' }",
         [](const VIFile &vi) { EXPECT_EQ(vi.GetNamed(kRsrcKindRSID, "S.vi"), Hex("'abcd'")); }},
        {"word 96 0x06000000",
         [&](const VIFile &vi) {
             Bytes rec = plain;
             PutBE32(&rec, 96, 0x06000000);
             EXPECT_EQ(vi.Get(kRsrcKindQBIN, 7), rec);
         }},
        {"half 90 12", [](const VIFile &vi) { EXPECT_EQ(BE16(vi.Get(kRsrcKindQBIN, 7), 90), 12); }},
        {"half 88 -1", [](const VIFile &vi) { EXPECT_EQ(BE16(vi.Get(kRsrcKindQBIN, 7), 88), 0xFFFF); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        qbvi::Output out;
        ASSERT_EQ(Build(base, &out, {c.statement}), "");
        c.check(VIFile(out.file));
    }
    struct Refused {
        std::vector<std::string> statements;
        const char *message;
    } refused[] = {
        {{"patch 'VICD' 0 { int8 0 }"}, "-e:1: the file has no resource 'VICD' 7"},
        {{"omit 'LIvi'", "omit 'LIvi'"}, "-e:2: the file has no resource 'LIvi' 7"},
        {{"truncate 'QBIN' 453"}, "-e:1: 'QBIN' 7 has 452 bytes only"},
        {{"patch 'QBIN' 450 { int32 0 }"}, "-e:1: the bytes run past the end of 'QBIN' 7 (452 bytes)"},
        {{"half 0 70000"}, "-e:1: a half-word holds 16 bits"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.statements[0]);
        qbvi::Output out;
        EXPECT_EQ(Build(base, &out, r.statements), r.message);
        EXPECT_TRUE(out.file.empty());
    }
}

// Each fault of a text is named with its file and line, and nothing is made.
TEST(QbviFile, FaultsAreNamedWithTheirLine) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"kind 2\n", ":1: the VI has no name statement"},
        {"name \"a\"\nbogus 1\n", ":2: unknown statement \"bogus\""},
        {"name \"a\"\nkind 40000\n", ":2: out of range: 40000"},
        {"name \"a\"\nfiletype 'QB'\n", ":2: a four-character code has four characters"},
        {"name \"a\"\ntitle \"open\n", ":2: a quoted text ends on its line"},
        {"name \"a\"\nfield x \"i33\"\n", ":2: not a type in the compact notation: \"i33\""},
        {"name \"a\"\nconnector \"connpane(0,0){string\\\"\\\\\"\n",
         ":2: not a type in the compact notation: \"connpane(0,0){string\"\\\""},
        {"name \"a\"\nfield x \"i32\"\nfield x \"u8\"\n", ":3: field x is already defined"},
        {"name \"a\"\nfield whole \"i32\"\n", ":2: a field's name is a C identifier other than whole"},
        {"name \"a\"\nfield c \"connpane(0)\"\n", ":2: the fields do not make a data-space type"},
        {"name \"a\"\nnodataspace\nfield x \"i32\"\n", ":3: a field needs a data space"},
        {"name \"a\"\nnodataspace\ndco x \"i32\"\n", ":3: a field needs a data space"},
        {"name \"a\"\ndco x \"i32\"\nfield x_value \"i32\"\n", ":3: QBVI_x_value is defined twice"},
        {"name \"a\"\nfield DCO_COUNT \"i32\"\n", ":2: QBVI_DCO_COUNT is defined twice"},
        {"name \"a\"\nfield x \"i32\"\nfield x_td \"i32\"\n", ":3: QBVI_x_td is defined twice"},
        {"name \"a\"\nfield o_object \"i32\"\npanel\nobject o 80 size 4\n", ":4: QBVI_o_object is defined twice"},
        {"name \"a\"\ndco x \"i32\" = \"s\"\n", ":2: a text is the value of a string or path only"},
        {"name \"a\"\npanel\nobject o 18 size 36\nobjword o 28 fieldtype y\n", ":4: no field y"},
        {"name \"a\"\nfield x \"i32\" =\n", ":2: expected a value, found the end of the line"},
        {"name \"a\"\nref ds 'QBSB' \"code\" site nothing\n", ":2: no field nothing"},
        {"name \"a\"\nref vi 'QBIN' \"s\" site count\n", ":2: the sites of a vi reference are whole or numbers"},
        {"name \"a\"\nref lib 'QBIN' \"s\"\n", ":2: a reference goes into vi, ds or fp, not lib"},
        {"name \"a\"\nref fp 'QBCC' \"k\"\n", ":2: an fp reference needs a panel"},
        {"name \"a\"\nobject o 80\n", ":2: an object needs a panel statement"},
        {"name \"a\"\npanel\nobject o 80 size 4\nobjword o 2 7\n", ":4: the word lies outside the object"},
        {"name \"a\"\npanel\nobject o 80 top\nobject p 80 top\n", ":4: the panel has one top object"},
        {"name \"a\"\npanel\nobject o 80 size 8\nhead o bounds 1 2 3 4\n", ":4: the word lies outside the object"},
        {"name \"a\"\npanel\nobject o 80 size 40\nhead o size 1\n", ":4: unknown head field \"size\""},
        {"name \"a\"\npanel\nobject o 80 size 40\nhead o partid 70000\n", ":4: out of range: 70000"},
        {"name \"a\"\npanel\nobject o 80 size 40\nhead o owner p\n", ":4: no object p"},
        {"name \"a\"\npanel\nlist l o\n", ":3: no object o"},
        {"name \"a\"\npanel\nobject o 80 size 40\nlist o\n", ":4: object o is already defined"},
        {"name \"a\"\npanel\nobject l 10 size 40\ntext l \"x\"\n", ":4: object l has no rsrc base: give the id"},
        {"name \"a\"\npanel\nobject l 9 rsrc 3 size 36\ntext l \"x\"\n", ":4: object l has no text word"},
        {"name \"a\"\npanel\ntext l \"x\"\n", ":3: no object l"},
        {"name \"a\"\npanel\nobject l 10 rsrc 3 size 40\ntext l \"x\" font \"\" 10\n", ":4: a font name has 1"},
        {"name \"a\"\npatch 'QBIN' 0 { int32 1 } 2\n", ":2: nothing may follow a body on its line"},
        {"name \"a\"\n\npatch 'QBIN' 0 { bogus 1 }\n", ":3: "},
        {"name \"a\"\ncode \"missing.code\"\n", ":2: /nowhere/missing.code: No such file or directory"},
        {"name \"a\"\nresources\n\nresource 'CPTM' 0 bogus\n", ":4: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        qbvi::Output out;
        std::string error = Build(c.text, &out);
        EXPECT_EQ(error.rfind("/nowhere/t.qbvi", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(out.file.empty());
    }
}

// The text's own resources join the file, and one of a type and id the tool
// makes takes the tool's place.
TEST(QbviFile, ResourceSectionAddsAndReplaces) {
    VIFile vi(MustBuild("name \"r\"\nresources\nresource 'CPTM' 0 record { int32 1 }\n"
                        "resource 'XTRA' 5 name \"x\" string \"s\"\n")
                  .file);
    EXPECT_EQ(vi.Get(kRsrcKindCPTM, 0), Hex("00000001"));
    EXPECT_EQ(vi.GetNamed(FourCC("XTRA"), "x"), Hex("01's'"));
    EXPECT_TRUE(vi.Has(kRsrcKindLIvi, 0));
}


// The command line, the offsets header included by a clump source that
// clumpcc compiles, and the code block taken into the file.
class QbviTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fDir.path().empty()); }

    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), QB_QBVI_PATH);
        return RunTool(args, &fError);
    }
    int CompileClump(const std::string &header) {
        WriteFile(fDir / "run.c", "#include \"clump.h\"\n#include \"" + header + "\"\n"
                                  "void QBInitCodePtrs(DataSpace *ds) {\n"
                                  "    QB_FIELD(int32_t, ds, QBVI_result) = 2 * QB_FIELD(int32_t, ds, QBVI_target);\n"
                                  "}\n");
        return RunTool({QB_CLUMPCC_PATH, "-I", fDir.path(), "-o", fDir / "run.code", fDir / "run.c"}, &fError);
    }

    TempDir fDir;
    std::string fError;
};

TEST_F(QbviTool, OffsetsHeaderServesTheClumpWhoseCodeTheFileTakes) {
    std::string text = fDir / "run.qbvi";
    WriteFile(text, "name \"Run.vi\"\nfield target \"i32\" = 21\nfield result \"i32\"\n");
    ASSERT_EQ(Run({"-H", fDir / "offsets.h", text}), 0) << fError;
    EXPECT_FALSE(std::filesystem::exists(fDir / "run.vi"));
    ASSERT_EQ(CompileClump("offsets.h"), 0) << fError;

    // The code is given on the command line, relative to the text's folder.
    ASSERT_EQ(Run({"-o", fDir / "run.vi", "-e", "code \"run.code\"", "-e", "id 3", text}), 0) << fError;
    Bytes file = ReadFile(fDir / "run.vi");
    VIFile vi(file);
    EXPECT_EQ(vi.Get(kRsrcKindVICD, 3), ReadFile(fDir / "run.code"));
    EXPECT_NE(BE32(vi.Get(kRsrcKindQBIN, 3), 16), 0u) << "the record says the VI has code";
    qbvi::Output same = MustBuild("name \"Run.vi\"\nfield target \"i32\" = 21\nfield result \"i32\"\n");
    Bytes h = ReadFile(fDir / "offsets.h");
    std::string header(h.begin(), h.end());
    EXPECT_EQ(Macro(header, "QBVI_target"), Macro(same.offsets, "QBVI_target"));
    EXPECT_EQ(Macro(header, "QBVI_result"), Macro(same.offsets, "QBVI_target") + 4);

    // A header block of another size does not serve clump code.
    ASSERT_EQ(Run({"-H", fDir / "bad.h", "-e", "headerblock 528", text}), 0) << fError;
    EXPECT_EQ(CompileClump("bad.h"), 1);
}

TEST_F(QbviTool, RefusesWhatIsNoCodeBlockAndWritesNothingOnAFault) {
    std::string text = fDir / "v.qbvi";
    WriteFile(text, "name \"v\"\n");
    WriteFile(fDir / "junk.code", std::string(64, 'x'));
    WriteFile(fDir / "v.vi", "old");
    EXPECT_EQ(Run({"-o", fDir / "v.vi", "-e", "code \"junk.code\"", text}), 1);
    EXPECT_NE(fError.find("-e:1: the code file is not a code block made by clumpcc"), std::string::npos) << fError;
    EXPECT_EQ(Run({"-o", fDir / "v.vi", "-H", fDir / "v.h", "-e", "bogus", text}), 1);
    EXPECT_NE(fError.find("-e:1: unknown statement \"bogus\""), std::string::npos) << fError;
    EXPECT_EQ(ReadFile(fDir / "v.vi"), Bytes({'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(fDir / "v.h"));

    EXPECT_EQ(Run({text}), 2) << "no output asked for";
    EXPECT_EQ(Run({"-o", fDir / "v.vi"}), 2) << "no source";
    EXPECT_EQ(Run({"-o", fDir / "v.vi", fDir / "missing.qbvi"}), 1);
    EXPECT_NE(fError.find("missing.qbvi: No such file or directory"), std::string::npos) << fError;
}

}  // namespace
