// Fuzz target of tables: a table whose value (rows, columns and cell texts),
// private data (view, selection, header texts, cell-attribute list with any
// keys, fonts, sizes and set masks) and font list (its count may claim more
// fonts than it holds) come from the input, in a panel heap of its own. The
// table is drawn into the recording drawable in every draw mode and with
// its parts, its cells' rects are taken at cells from the input, its
// selection set, cells addressed with and without growth, and every
// property index read and written back. Every rect must lie inside the
// content area and every walk end. Seeds are tables like the tests': headers
// and a coloured row, defaults, damaged entries and views, no fonts.
// Built with libFuzzer under clang, replayed over the corpus by
// fuzz_replay.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "controls/table.h"
#include "exec/panelrecords.h"
#include "fuzz/fixedfonts.h"
#include "fuzz/fuzzparts.h"
#include "fuzz/fuzzsupport.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "windows/wind.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/tabledata.h"
#include "platform/mgconfig.h"
#include "platform/objheap.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/tdtable.h"

namespace {

constexpr int32 kPrivateAt = 64;
constexpr int32 kMaxCells = 400, kMaxEntries = 32, kMaxFonts = 8, kMaxText = 24;

// A string handle of up to kMaxText bytes from the input.
UHandle Text(FuzzInput &in) {
    const int32 n = in.Get<uint8_t>() % (kMaxText + 1);
    UHandle h = DSNewHClr(4 + n);
    if (!h) return nullptr;
    std::memcpy(*h, &n, 4);
    in.Take(*h + 4, size_t(n));
    return h;
}

// A 1-D array of n strings from the input.
UHandle Strings(FuzzInput &in, int32 n) {
    UHandle h = DSNewHClr(4 + 4 * n);
    if (!h) return nullptr;
    std::memcpy(*h, &n, 4);
    for (int32 i = 0; i < n; i++) reinterpret_cast<HandleSlot *>(*h + 4)[i] = Text(in);
    return h;
}

// Every property's descriptor, by the table's own index.
ConstTDPtr PropertyTD(int32 index) {
    static constexpr auto kU32 = QB_TD_NOTATION("u32");
    static constexpr auto kBool = QB_TD_NOTATION("bool");
    static constexpr auto kPair = QB_TD_NOTATION("{i32, i32}");
    static constexpr auto kUPair = QB_TD_NOTATION("{u32, u32}");
    static constexpr auto kStrings = QB_TD_NOTATION("[]string");
    switch (index) {
        case 2: case 3: case 4: case 5: case 6: return kBool.bytes;
        case 8: case 14: case 17: case 22: return kPair.bytes;
        case 11: case 27: return kUPair.bytes;
        case 20: case 21: return kStrings.bytes;
        default: return kU32.bytes;
    }
}

void CheckRect(const Rect &r, const Rect &content) {
    if (DEmptyRect(&r)) return;
    if (r.bottom > content.bottom || r.right > content.right || r.top < content.top || r.left < content.left) abort();
}

void RunTable(FuzzInput &in) {
    ObjHeap heap = NewObjHeap(4000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
    if (!heap) return;
    const int32 root = NewObject(heap, DPDescriptor(kClassFrontPanel)->instanceSize, kClassFrontPanel);
    UHandle ds = DSNewHClr(kPrivateAt + int32(sizeof(TablePrivate)) + 4);
    HandleSlot value{};
    if (root && ds) {
        ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject = root;
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = ds;
        const int32 table = NewObject(heap, kTableObjectBytes, kClassTable);
        if (table) {
            ObjAt(heap, table)->flags = in.Get<uint32_t>() & ~kFPObjHidden;
            ObjAt(heap, table)->bounds = StoredRect{0, 0, 400, 500};
            const int16 h = int16(in.Get<uint8_t>() % 200 + 1), w = int16(in.Get<uint8_t>() % 250 + 1);
            const StoredRect content{10, 10, int16(10 + h), int16(10 + w)};
            const int32 cells = FuzzAddPart(heap, table, kClassCosmetic, kPartContent, 0, content);
            FuzzAddPart(heap, table, kClassCosmetic, kPartFrame, 0, StoredRect{8, 8, int16(12 + h), int16(12 + w)});
            FuzzAddPart(heap, table, kClassCosmetic, kPartTableVScroll, 0,
                    StoredRect{10, int16(12 + w), int16(10 + h), int16(28 + w)});
            if (cells) {
                ObjAt<CosmeticRec>(heap, cells)->fore = in.Get<uint32_t>();
                ObjAt<CosmeticRec>(heap, cells)->back = in.Get<uint32_t>();
            }
            // The cells the routines address and edit, as a load leaves them.
            for (int32 at : {kTableCurRowAt, kTableCurColumnAt, kTableEditRowAt, kTableEditColumnAt})
                ObjField<be32>(heap, table, at) = std::max<int32>(-1, in.Get<int8_t>());
            // The font list: a count and fewer or more fonts.
            const int32 fonts = in.Get<uint8_t>() % (kMaxFonts + 1);
            if (UHandle list = AZNewHClr(4 + 4 * fonts)) {
                *reinterpret_cast<be32 *>(*list) = fonts + in.Get<uint8_t>() % 3;
                for (int32 i = 0; i < fonts; i++)
                    reinterpret_cast<be32 *>(*list + 4)[i] = TFontAddRef(FontId(i % 3));
                ObjField<beHandleSlot>(heap, table, kTableFontsAt) = list;
            }
            TablePrivate pd{};
            pd.topRow = in.Get<int16_t>();
            pd.leftColumn = in.Get<int16_t>();
            pd.visibleRows = in.Get<int16_t>();
            pd.visibleColumns = in.Get<int16_t>();
            pd.selection = TableSelection{in.Get<int16_t>(), in.Get<int16_t>(), in.Get<int16_t>(), in.Get<int16_t>()};
            pd.selectionColor = in.Get<uint32_t>();
            pd.activeRow = in.Get<int8_t>();
            pd.activeColumn = in.Get<int8_t>();
            pd.rowHeaders = Strings(in, in.Get<uint8_t>() % 8);
            pd.columnHeaders = Strings(in, in.Get<uint8_t>() % 8);
            const int32 entries = in.Get<uint8_t>() % (kMaxEntries + 1);
            if (UHandle list = DSNewHClr(4 + entries * int32(sizeof(TableCellData)))) {
                std::memcpy(*list, &entries, 4);
                for (int32 i = 0; i < entries; i++) {
                    TableCellData e{};
                    in.Take(&e, sizeof e);
                    reinterpret_cast<TableCellData *>(*list + 4)[i] = e;
                }
                pd.cellData = list;
            }
            std::memcpy(*ds + kPrivateAt, &pd, sizeof pd);
            ObjField<be32>(heap, table, kTableValueAt) = kPrivateAt;

            const int32 rows = in.Get<uint8_t>() % 21, columns = in.Get<uint8_t>() % 21;
            const int32 n = std::min(rows * columns, kMaxCells);
            if (UHandle a = DSNewHClr(8 + 4 * rows * columns)) {
                std::memcpy(*a, &rows, 4);
                std::memcpy(*a + 4, &columns, 4);
                for (int32 i = 0; i < n; i++) reinterpret_cast<HandleSlot *>(*a + 8)[i] = Text(in);
                value = a;
            }

            {
                DrawRecorder recorder;
                // A window record of no window system, everything in its clip.
                const Rect saved = gPort.clipRect;
                const ImageID savedImage = gPort.image;
                const WindHandle savedWind = gCurWind;
                gCurWind = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
                gPort.image = 0;
                gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
                DrawTableParts(heap, table, &value, 4);
                for (int32 mode : {kTableDrawGrid, kTableDrawUpdate, kTableDrawAll})
                    StdTableImmDraw(heap, table, mode == kTableDrawUpdate ? &value : nullptr, &value, mode,
                                    in.Get<uint8_t>() % 3);
                const Rect area = ObjBounds(heap, cells);
                for (int32 k = 0; k < 8; k++) {
                    Rect r{};
                    TableCellRect(heap, table, in.Get<int8_t>(), in.Get<int8_t>(), &r);
                    CheckRect(r, area);
                    TableImmDrawCell(heap, table, in.Get<int8_t>(), in.Get<int8_t>());
                }
                for (int32 k = 0; k < 8; k++) {
                    Rect r{};
                    int32 row = 0, column = 0;
                    const Point pt{in.Get<int16_t>(), in.Get<int16_t>()};
                    const int32 kind = GetTableContentHit(heap, table, pt, &r, &row, &column, k % 3);
                    if (kind < 0 || kind > 4 || row < -1 || column < -1) abort();
                    if (!DEmptyRect(&r) && (r.bottom > area.bottom || r.right > area.right)) abort();
                }
                const TableSelection s{in.Get<int8_t>(), in.Get<int8_t>(), in.Get<int8_t>(), in.Get<int8_t>()};
                SetTableSelection(heap, table, &s, 0, 0);
                // Cells addressed, the value (never a header beyond 64 rows)
                // grown only within the input's reach.
                for (int32 k = 0; k < 4; k++) {
                    ObjField<be32>(heap, table, kTableCurRowAt) = in.Get<int8_t>() % 64;
                    ObjField<be32>(heap, table, kTableCurColumnAt) = in.Get<int8_t>() % 64;
                    if (ObjField<be32>(heap, table, kTableCurRowAt) < -1) ObjField<be32>(heap, table, kTableCurRowAt) = -1;
                    if (ObjField<be32>(heap, table, kTableCurColumnAt) < -1)
                        ObjField<be32>(heap, table, kTableCurColumnAt) = -1;
                    TblEltDataPtr(heap, table, &value, in.Get<uint8_t>() & 1);
                }
                for (int32 index = 0; index < 30; index++) {
                    if ((index >= 9 && index <= 10) || (index >= 12 && index <= 13) || (index >= 15 && index <= 16) ||
                        (index >= 18 && index <= 19) || (index >= 23 && index <= 24))
                        continue;
                    const ConstTDPtr td = PropertyTD(index);
                    UHandle map = DSNewHandle(TDSize(td));
                    if (!map) continue;
                    std::memcpy(*map, td, size_t(TDSize(td)));
                    alignas(8) uint8 data[16] = {};
                    AttrParams p{};
                    p.typeMap = map;
                    p.read = 1;
                    p.index = index;
                    p.data = data;
                    HandleTableClassAttr(heap, table, &p);
                    AttrParams w = p;
                    w.read = 0;
                    w.last = in.Get<uint8_t>() & 1;
                    w.hidden = in.Get<uint8_t>() & 1;
                    HandleTableClassAttr(heap, table, &w);
                    DeflateData(td, data, data + DataSize(td));
                    DSDisposeHandle(map);
                }
                StdTableImmDraw(heap, table, nullptr, &value, kTableDrawAll, 0);
                AZDisposeHandle(reinterpret_cast<UHandle>(gCurWind));
                gCurWind = savedWind;
                gPort.image = savedImage;
                gPort.clipRect = saved;
            }
            // What the private data holds now, released.
            if (TablePrivate *now = TablePrivateOf(heap, table)) {
                ConstTDPtr td = gTDTable[kTablePrivateType];
                DeflateData(td, reinterpret_cast<UPtr>(now), reinterpret_cast<UPtr>(now) + DataSize(td));
            }
            if (UHandle list = ObjField<beHandleSlot>(heap, table, kTableFontsAt).get()) {
                const int32 size = AZGetHandleSize(list);
                const int32 count = std::clamp<int32>(int32(*reinterpret_cast<const be32 *>(*list)), 0, (size - 4) / 4);
                for (int32 i = 0; i < count; i++) TDisposeFont(int32(reinterpret_cast<const be32 *>(*list + 4)[i]));
                AZDisposeHandle(list);
                ObjField<beHandleSlot>(heap, table, kTableFontsAt) = nullptr;
            }
        }
    }
    if (value.get()) {
        static constexpr auto kValue = QB_TD_NOTATION("[,]string");
        DeflateData(kValue.bytes, reinterpret_cast<UPtr>(&value), reinterpret_cast<UPtr>(&value) + 4);
    }
    if (root) ObjAt<FrontPanelObj>(heap, root)->dataSpace = nullptr;
    if (ds) DSDisposeHandle(ds);
    DisposeObjHeap(heap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzMakeFixedFonts();
    if (!gImageTable) IInit(64);
    DSHost host{};
    host.heapToDS = HeapToDS;
    DSSetHost(host);
    CtlInstallServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in{data, size};
    RunTable(in);
    return 0;
}
