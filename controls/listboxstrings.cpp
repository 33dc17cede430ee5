// The listbox's reader of a VI-strings file: its item strings ("PRIV"
// holding "ITEMS"). Reached through the edit hooks from the listbox's
// edit-selection method during an import.
#include <string>

#include "controls/listbox.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "objects/vishandlers.h"

int32 VISWriteParseStdListboxPrivData(VISParseState *state, int32 message, ObjHeap heap, int32 listbox) {
    if (!VISReads(state, message)) return 0;
    if (int32 r = VISExpect(state, listbox, kVISTokPriv, true)) return r;
    if (int32 r = VISExpect(state, listbox, kVISTokItems, true)) return r;
    bool changed = false;
    const int32 n = ListboxItemCount(ListboxLBD(heap, listbox));
    const int32 r = VISReadStringList(state, listbox, n, [&](int32 i, const std::string &text) {
        // The items are read afresh: storing a text may move the data.
        LBD *lbd = ListboxLBD(heap, listbox);
        LBItem *items = ListboxItems(lbd);
        if (!items || i >= ListboxItemCount(lbd)) return int32(kVISErrMemory);
        if (VISSameText(items[i].text.get(), text)) return int32(kVISOK);
        if (VISStoreText(&items[i].text, text)) return int32(kVISErrMemory);
        changed = true;
        return int32(kVISOK);
    });
    if (r) return r;
    if (changed) {
        VISDocMod(heap);
        if (!ObjHidden(heap, listbox)) oInvalidate(heap, listbox, 0);
    }
    if (int32 e = VISExpect(state, listbox, kVISTokItems, false)) return e;
    return VISExpect(state, listbox, kVISTokPriv, false);
}
