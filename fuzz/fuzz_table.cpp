// Fuzz target of tables: a table whose value (rows, columns and cell texts),
// private data (view, selection, header texts, cell-attribute list with any
// keys, fonts, sizes and set masks) and font list (its count may claim more
// fonts than it holds) come from the input, in a panel heap of its own. The
// table is drawn into the recording drawable in every draw mode and with
// its parts, its cells' rects are taken at cells from the input, its
// selection set, cells addressed with and without growth, and every
// property index read and written back. The table's value lies in the data
// space behind a controller, and clicks, drags, cursor moves and keys from
// the input go through the panel's mouse and key entries, the drags' events
// played to the tracking loop: cells edited, text selected, committed and
// grown into. Its view is what a load leaves of the input's. Every rect
// must lie inside the content area, every walk and track end, and no edit
// stays installed once the text is emptied. Seeds are tables like the
// tests': headers and a coloured row, defaults, damaged entries and views,
// no fonts, a view stored before the first cell moved through by keys, and
// content areas that show the header row or column alone, moved through by
// Shift-Tab.
// Built with libFuzzer under clang, replayed over the corpus by
// fuzz_replay.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controls/attr.h"
#include "controls/ctlservices.h"
#include "controls/table.h"
#include "exec/dcotransfer.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "fuzz/fixedfonts.h"
#include "fuzz/fuzzparts.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/fuzztrack.h"
#include "graphics/image.h"
#include "graphics/recorddraw.h"
#include "graphics/region.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/tabledata.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/mgconfig.h"
#include "platform/objheap.h"
#include "types/datamgr.h"
#include "types/dataspace.h"
#include "types/objlist.h"
#include "types/storedrecords.h"
#include "types/tdtable.h"
#include "types/typeheap.h"
#include "windows/keys.h"
#include "windows/textedit_internal.h"
#include "windows/textrec.h"
#include "windows/wind.h"
#include "windows/wtrack.h"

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

// ---- Operating the table through the panel's entries ----

// The tracking events of one drag: its moves, then the mouse up; past them
// the mouse up again with the track asked to end, so that every loop ends
// without waiting for the window system.
std::vector<WEvent> gScript;
size_t gScriptNext = 0;

int32 PlayScript(WEvent *event) {
    FuzzTrackScope::Step();
    const intptr_t window = event->window;
    if (gScriptNext < gScript.size()) {
        *event = gScript[gScriptNext++];
    } else {
        WRequestTrackEnd();
        *event = gScript.empty() ? WEvent{} : gScript.back();
        event->what = weMouseUp;
    }
    event->window = window;
    return 1;
}
WEvent MouseAt(intptr_t what, Point pt, uint32 modifiers) { return FuzzMouseAt(what, pt.v, pt.h, modifiers); }

// A point over the table, its frame's margins and its scroll bar.
Point PointIn(FuzzInput &in) {
    return Point{int16(in.Get<uint8_t>() % 240 - 5), int16(in.Get<uint16_t>() % 300 - 5)};
}

// The keys a table takes: typing, Tab and Shift-Tab, Return, Enter, the
// arrows alone and with Shift, Down with Mk, Backspace.
struct FuzzKey {
    int16 vkey;
    int32 ch;
    uint32 modifiers;
};
constexpr FuzzKey kKeys[] = {
    {vkAscii, 'a', 0},      {vkAscii, '7', 0},      {vkAscii, '\t', 0}, {vkAscii, '\t', kWModShift},
    {vkAscii, '\n', 0},     {vkEnter, 0, 0},        {vkUp, 0, kWModShift}, {vkDown, 0, kWModShift},
    {vkLeft, 0, kWModShift}, {vkRight, 0, kWModShift}, {vkLeft, 0, 0},     {vkRight, 0, 0},
    {vkDown, 0, kWModMk},   {vkAscii, 8, 0},
};
constexpr uint32 kClickModifiers[] = {0, kWModShift, kWModDoubleClick, kWModTripleClick};

// The text edit installed on the panel is the table's or none.
void CheckFocus(ObjHeap heap, int32 table) {
    const int32 installed = InstalledTextObj(heap);
    if (installed && installed != table) abort();
}

// Clicks (with up to three moves), cursor moves and keys from the input,
// through the panel's mouse and key entries.
void Operate(FuzzInput &in, ObjHeap heap, int32 table) {
    const FuzzTrackScope tracking;
    const WTrackEventSource savedSource = WSetTrackEventSource(PlayScript);
    for (int32 k = 0, n = in.Get<uint8_t>() % 24; k < n && in.More(); k++) {
        // The low two bits choose a click, a cursor move or a key (3 too);
        // a click's modifiers and moves are in bits 2-3 and 4-5, a key's
        // index in the bits above the low two.
        const uint8_t op = in.Get<uint8_t>();
        switch (op & 3) {
            case 0: {
                const Point down = PointIn(in);
                const uint32 modifiers = kClickModifiers[(op >> 2) & 3];
                gScript.clear();
                gScriptNext = 0;
                Point last = down;
                for (int32 m = 0, moves = (op >> 4) & 3; m < moves; m++) {
                    last = PointIn(in);
                    gScript.push_back(MouseAt(weMouseMove, last, modifiers));
                }
                gScript.push_back(MouseAt(weMouseUp, last, modifiers));
                WEvent e = MouseAt(weMouseDown, down, modifiers);
                if (DoMouse(&e, heap) != &e) abort();
                ObjHeap tracked = nullptr;
                int32 object = -1;
                GetSetCurrentTrack(nullptr, 0, &tracked, &object, 0);
                if (object != 0) abort();  // the track is over
                break;
            }
            case 1: {
                WEvent e = MouseAt(weMouseMove, PointIn(in), 0);
                if (DoMouse(&e, heap) != &e) abort();
                break;
            }
            default: {
                const FuzzKey &key = kKeys[(op >> 2) % (sizeof kKeys / sizeof kKeys[0])];
                WEvent e{};
                e.what = weKey;
                e.vkey = WEventVKeyWord(key.vkey);
                e.ch = key.ch;
                e.modifiers = intptr_t(key.modifiers);
                DoKey(&e, heap);
                break;
            }
        }
        CheckFocus(heap, table);
        for (int32 at : {kTableEditRowAt, kTableEditColumnAt})
            if (int32(ObjField<be32>(heap, table, at)) < -1) abort();
    }
    EmptyText(heap);
    if (InstalledTextObj(heap)) abort();
    // An ended edit leaves no caret blinking, window or none.
    if (TXBlinkingText()) abort();
    WSetTrackEventSource(savedSource);
    gScript.clear();
    gScriptNext = 0;
}

void CheckRect(const Rect &r, const Rect &content) {
    if (DEmptyRect(&r)) return;
    if (r.bottom > content.bottom || r.right > content.right || r.top < content.top || r.left < content.left) abort();
}

// A one-object list of the panel heap; 0 when memory ran out.
int32 ListOf(ObjHeap heap, int32 object) {
    int32 list = NewObject(heap, 16, kClassList);
    if (list && ObjListInsert(heap, &list, object, 0x7FFFFFFF) != mgNoErr) return 0;
    return list;
}

// A label owned by the table, with an empty text record: its cell editor.
// Returns: the label; 0 when memory ran out.
int32 EditorOf(ObjHeap heap, int32 table) {
    const int32 label = NewObject(heap, DPDescriptor(kClassLabel)->instanceSize, kClassLabel);
    if (!label) return 0;
    ObjAt(heap, label)->owner = table;
    ObjAt(heap, label)->bounds = StoredRect{10, 10, 26, 40};
    const Rect view{11, 11, 25, 39};
    TH t = TNew(&view, 0, "", 0, FontId(0), 0, 0xFFFFFF);
    if (!t) return 0;
    ObjAt<LabelRec>(heap, label)->text = reinterpret_cast<UHandle>(t);
    return label;
}

// The table's value: the operate slot of its controller's area in the data
// space, the default value's slot after it.
constexpr auto kValueTD = QB_TD_NOTATION("[,]string");
constexpr int32 kTransferAt = (kPrivateAt + int32(sizeof(TablePrivate)) + 4 + 7) / 8 * 8;
HandleSlot *ValueSlot(UHandle ds) {
    return reinterpret_cast<HandleSlot *>(*ds + AlignDatum(kValueTD.bytes, kTransferAt + kDCOTransferHeadSize));
}

void RunTable(FuzzInput &in) {
    ObjHeap heap = NewObjHeap(4000, kPanelHeapKind, int32(sizeof(ObjHeapHdrExtension)), kClassObjHeapHdrExt);
    if (!heap) return;
    UHandle vi = AZNewHClr(kVIRecordSize);
    bool registered = false;
    if (vi) {
        VIRec(vi)->kind = kVIKindStandard;
        registered = RegisterVI(vi) == mgNoErr;
        if (registered) {
            PanelExt(heap)->vi = vi;
            VISetPanelHeap(vi, reinterpret_cast<UHandle>(heap));
        }
    }
    const int32 root = NewObject(heap, DPDescriptor(kClassFrontPanel)->instanceSize, kClassFrontPanel);
    UHandle ds = DSNewHClr(AlignDatum(kValueTD.bytes, kTransferAt + kDCOTransferHeadSize) + 8);
    const TypeID type = registered ? MakeTypeIDFromPtr(heap, kValueTD.bytes) : 0;
    const int32 dco = NewObject(heap, DPDescriptor(kClassFPDCO)->instanceSize, kClassFPDCO);
    if (root && ds && type && dco) {
        ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject = root;
        ObjAt<FrontPanelObj>(heap, root)->dataSpace = ds;
        const int32 table = NewObject(heap, kTableObjectBytes, kClassTable);
        // The controller behind the table, the panel's one object.
        const int32 objects = table ? ListOf(heap, dco) : 0, elements = objects ? ListOf(heap, dco) : 0;
        if (table && elements) {
            ObjAt<FrontPanelObj>(heap, root)->objects = objects;
            ObjAt<FrontPanelObj>(heap, root)->elements = elements;
            ObjAt<FPDCORec>(heap, dco)->dco.typeID = type;
            ObjAt<FPDCORec>(heap, dco)->dco.owner = root;
            ObjAt<FPDCORec>(heap, dco)->ddo = table;
            ObjAt<FPDCORec>(heap, dco)->dataOffset = kTransferAt;
            ObjAt(heap, table)->owner = dco;
            ObjAt<DDORec>(heap, table)->typeID = type;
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
            // The view (first row and column shown, visible counts, the
            // selection and the active cell) as a load leaves it.
            TablePrivate pd{};
            pd.topRow = in.Get<int16_t>();
            pd.leftColumn = in.Get<int16_t>();
            pd.visibleRows = in.Get<int16_t>();
            pd.visibleColumns = in.Get<int16_t>();
            pd.selection = TableSelection{in.Get<int16_t>(), in.Get<int16_t>(), in.Get<int16_t>(), in.Get<int16_t>()};
            pd.selectionColor = in.Get<uint32_t>();
            pd.activeRow = in.Get<int8_t>();
            pd.activeColumn = in.Get<int8_t>();
            FitStoredTableView(&pd);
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
                *ValueSlot(ds) = a;
            }
            // The cell editor: a label of the table's own.
            const int32 editor = EditorOf(heap, table);
            if (editor) ObjField<be32>(heap, table, kTableEditorAt) = editor;

            {
                DrawRecorder recorder;
                // A window record of no window system, everything in its clip.
                const Rect saved = gPort.clipRect;
                const ImageID savedImage = gPort.image;
                const WindHandle savedWind = gCurWind;
                gCurWind = reinterpret_cast<WindHandle>(AZNewHClr(int32(sizeof(WindRec))));
                gPort.image = 0;
                gPort.clipRect = Rect{-32000, -32000, 32000, 32000};
                DrawTableParts(heap, table, ValueSlot(ds), 4);
                for (int32 mode : {kTableDrawGrid, kTableDrawUpdate, kTableDrawAll})
                    StdTableImmDraw(heap, table, mode == kTableDrawUpdate ? ValueSlot(ds) : nullptr, ValueSlot(ds), mode,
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
                    TblEltDataPtr(heap, table, ValueSlot(ds), in.Get<uint8_t>() & 1);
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
                StdTableImmDraw(heap, table, nullptr, ValueSlot(ds), kTableDrawAll, 0);
                Operate(in, heap, table);
                // The editor's text goes while the window it was shown in
                // is still there, as a panel's texts go before its window.
                if (const int32 label = ObjField<be32>(heap, table, kTableEditorAt)) {
                    TDispose(reinterpret_cast<TH>(ObjAt<LabelRec>(heap, label)->text.get()));
                    ObjAt<LabelRec>(heap, label)->text = nullptr;
                }
                // Narrowing the clip builds the record's visible region.
                if ((*gCurWind)->visRgn) DDestroyRgn((*gCurWind)->visRgn);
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
    if (ds) {
        HandleSlot *value = ValueSlot(ds);
        DeflateData(kValueTD.bytes, reinterpret_cast<UPtr>(value), reinterpret_cast<UPtr>(value) + 4);
    }
    if (root) ObjAt<FrontPanelObj>(heap, root)->dataSpace = nullptr;
    if (ds) DSDisposeHandle(ds);
    if (registered) VISetPanelHeap(vi, nullptr);
    DisposeObjHeap(heap);
    if (registered) UnregisterVI(vi);
    if (vi) AZDisposeHandle(vi);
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
    // The table's value type is named by an ID of its panel's VI.
    if (InitDataTypeMgr() != mgNoErr) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in{data, size};
    RunTable(in);
    return 0;
}
