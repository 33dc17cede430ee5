// The graph's reader of a VI-strings file: its plot and cursor names
// ("PRIV" holding "PLOTS" and "CURSORS"). Reached through the edit hooks
// from the graph's edit-selection method during an import.
#include <string>

#include "graphs/graph.h"
#include "graphs/graphcrs.h"
#include "graphs/graphservices.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/parts.h"
#include "objects/vishandlers.h"
#include "types/datamgr.h"
#include "windows/fontmgr.h"

namespace {

int32 PlotsOf(ObjHeap heap, int32 graph) {
    const uint8 *plots = GraphPlots(heap, graph);
    return plots ? *reinterpret_cast<const int32 *>(plots) : 0;
}

UPtr PlotNameSlot(ObjHeap heap, int32 graph, int32 i) {
    uint8 *plots = GraphPlots(heap, graph);
    if (!plots || i >= *reinterpret_cast<const int32 *>(plots)) return nullptr;
    return plots + PlotArrayHeader() + i * PlotRecordSize() + PlotFieldOffset(kPlotName);
}

void InvalidatePart(ObjHeap heap, int32 graph, int32 partID) {
    const int32 part = FindPart(heap, graph, partID, 0);
    if (part && !ObjHidden(heap, part)) oInvalidate(heap, part, 0);
}

int32 ReadPlotNames(VISParseState *state, ObjHeap heap, int32 graph, bool *changed) {
    if (int32 r = VISExpect(state, graph, kVISTokPlots, true)) return r;
    bool renamed = false;
    const int32 r = VISReadStringList(state, graph, PlotsOf(heap, graph), [&](int32 i, const std::string &text) {
        const UPtr slot = PlotNameSlot(heap, graph, i);
        if (!slot) return int32(kVISErrMemory);
        if (VISSameText(LoadHandleSlot(slot), text)) return int32(kVISOK);
        if (VISStoreText(slot, text)) return int32(kVISErrMemory);
        renamed = true;
        return int32(kVISOK);
    });
    if (r) return r;
    if (int32 e = VISExpect(state, graph, kVISTokPlots, false)) return e;
    if (renamed) InvalidatePart(heap, graph, kPartLegend);
    *changed |= renamed;
    return 0;
}

int32 ReadCursorNames(VISParseState *state, ObjHeap heap, int32 graph, bool *changed) {
    if (int32 r = VISExpect(state, graph, kVISTokCursors, true)) return r;
    bool renamed = false;
    const int32 r = VISReadStringList(state, graph, GraphCursorsOf(heap, graph).count,
                                      [&](int32 i, const std::string &text) {
        UPtr rec = GraphCursorsOf(heap, graph).At(i);
        if (!rec) return int32(kVISErrMemory);
        UPtr slot = rec + CursorFieldOffset(kCrsName);
        if (VISSameText(LoadHandleSlot(slot), text)) return int32(kVISOK);
        uint32 flags = 0;
        std::memcpy(&flags, rec + CursorFieldOffset(kCrsFlags), 4);
        const bool shown = (flags & kCrsShowName) != 0;
        if (shown) CursorChanged(heap, graph, rec, 0, kCrsShowName, 0, 1);
        if (VISStoreText(slot, text)) return int32(kVISErrMemory);
        rec = GraphCursorsOf(heap, graph).At(i);
        if (shown && rec) {
            const FontId font = GCGetFont(heap, graph);
            ResizeCursorText(rec, font);
            if (font) TDisposeFont(font);
            CursorChanged(heap, graph, rec, 0, kCrsShowName, 0, 1);
        }
        renamed = true;
        return int32(kVISOK);
    });
    if (r) return r;
    if (int32 e = VISExpect(state, graph, kVISTokCursors, false)) return e;
    if (renamed) InvalidatePart(heap, graph, kPartCursorPalette);
    *changed |= renamed;
    return 0;
}

}  // namespace

int32 VISWriteParseStdGraphPrivData(VISParseState *state, int32 message, ObjHeap heap, int32 graph) {
    if (!VISReads(state, message)) return 0;
    if (int32 r = VISExpect(state, graph, kVISTokPriv, true)) return r;
    bool changed = false;
    if (PlotsOf(heap, graph) > 0)
        if (int32 r = ReadPlotNames(state, heap, graph, &changed)) return r;
    if (GraphCursorsOf(heap, graph).count > 0)
        if (int32 r = ReadCursorNames(state, heap, graph, &changed)) return r;
    if (int32 r = VISExpect(state, graph, kVISTokPriv, false)) return r;
    if (changed) VISDocMod(heap);
    return 0;
}
