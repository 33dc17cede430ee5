// The table of selection-label item callbacks (an owner record keeps a
// callback's index as its 32-bit id) and the Tag control's load method.
#include "objects/tagowner.h"

#include <cstddef>
#include <iterator>

#include "objects/objmethods.h"
#include "platform/qberrors.h"
#include "types/taglist.h"

namespace {

// Every item callback an owner record may name; its index is its id, and
// index 0 stands for none.
constexpr SelLabelItemProc kItemProcs[] = {nullptr, GetTagDataProc};

}  // namespace

extern "C" uint32 SLabItemProcID(SelLabelItemProc proc) {
    if (!proc) return 0;
    for (uint32 id = 1; id < std::size(kItemProcs); id++)
        if (kItemProcs[id] == proc) return id;
    return 0;
}

extern "C" SelLabelItemProc SLabItemProcOf(uint32 id) { return id < std::size(kItemProcs) ? kItemProcs[id] : nullptr; }

extern "C" int32 StdTagOLoadMethod(ObjHeap heap, int32 object) {
    // The file's list and callback words name nothing here: they are
    // cleared first, so that a failed load keeps neither.
    TagRec *tag = reinterpret_cast<TagRec *>(*reinterpret_cast<UHandle>(heap) + object);
    tag->owner.userData = nullptr;
    tag->owner.itemProc = 0;
    if (int32 err = DDOOLoadMethod(heap, object)) return err;
    tag = reinterpret_cast<TagRec *>(*reinterpret_cast<UHandle>(heap) + object);
    tag->owner.userData = gTagList;
    tag->owner.itemProc = SLabItemProcID(GetTagDataProc);
    return mgNoErr;
}
