// The graph's reader of a VI-strings file: its plot and cursor names
// ("PRIV" holding "PLOTS" and "CURSORS"). Reached through the edit hooks
// from the graph's edit-selection method during an import.
#include <cstring>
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

// Reads "PLOTS" or "CURSORS": one name per plot or cursor, each handed to
// rename(i, text, &renamed); the part that shows the names is redrawn
// after a change.
template <typename Rename>
int32 ReadNames(VISParseState *state, ObjHeap heap, int32 graph, int32 token, int32 count, int32 shownIn,
                bool *changed, Rename rename) {
    if (int32 r = VISExpect(state, graph, token, true)) return r;
    bool renamed = false;
    const int32 r = VISReadStringList(state, graph, count,
                                      [&](int32 i, const std::string &text) { return rename(i, text, &renamed); });
    if (r) return r;
    if (int32 e = VISExpect(state, graph, token, false)) return e;
    if (renamed) InvalidatePart(heap, graph, shownIn);
    *changed |= renamed;
    return 0;
}

int32 RenamePlot(ObjHeap heap, int32 graph, int32 i, const std::string &text, bool *renamed) {
    const UPtr slot = PlotNameSlot(heap, graph, i);
    if (!slot) return kVISErrMemory;
    if (VISSameText(LoadHandleSlot(slot), text)) return kVISOK;
    if (VISStoreText(slot, text)) return kVISErrMemory;
    *renamed = true;
    return kVISOK;
}

// A cursor that shows its name is redrawn around the change, its label
// sized to the new name in the graph's cursor font.
int32 RenameCursor(ObjHeap heap, int32 graph, int32 i, const std::string &text, bool *renamed) {
    UPtr rec = GraphCursorsOf(heap, graph).At(i);
    if (!rec) return kVISErrMemory;
    const UPtr slot = rec + CursorFieldOffset(kCrsName);
    if (VISSameText(LoadHandleSlot(slot), text)) return kVISOK;
    uint32 flags = 0;
    std::memcpy(&flags, rec + CursorFieldOffset(kCrsFlags), 4);
    const bool shown = (flags & kCrsShowName) != 0;
    if (shown) CursorChanged(heap, graph, rec, 0, kCrsShowName, 0, 1);
    if (VISStoreText(slot, text)) return kVISErrMemory;
    rec = GraphCursorsOf(heap, graph).At(i);
    if (shown && rec) {
        const FontId font = GCGetFont(heap, graph);
        ResizeCursorText(rec, font);
        VISDisposeFont(font);
        CursorChanged(heap, graph, rec, 0, kCrsShowName, 0, 1);
    }
    *renamed = true;
    return kVISOK;
}

}  // namespace

int32 VISWriteParseStdGraphPrivData(VISParseState *state, int32 message, ObjHeap heap, int32 graph) {
    if (!VISReads(state, message)) return 0;
    if (int32 r = VISExpect(state, graph, kVISTokPriv, true)) return r;
    bool changed = false;
    const int32 plots = PlotsOf(heap, graph);
    if (plots > 0) {
        const int32 r = ReadNames(state, heap, graph, kVISTokPlots, plots, kPartLegend, &changed,
                                  [&](int32 i, const std::string &text, bool *renamed) {
                                      return RenamePlot(heap, graph, i, text, renamed);
                                  });
        if (r) return r;
    }
    const int32 cursors = GraphCursorsOf(heap, graph).count;
    if (cursors > 0) {
        const int32 r = ReadNames(state, heap, graph, kVISTokCursors, cursors, kPartCursorPalette, &changed,
                                  [&](int32 i, const std::string &text, bool *renamed) {
                                      return RenameCursor(heap, graph, i, text, renamed);
                                  });
        if (r) return r;
    }
    if (int32 r = VISExpect(state, graph, kVISTokPriv, false)) return r;
    if (changed) VISDocMod(heap);
    return 0;
}
