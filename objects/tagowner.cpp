// The registry of selection-label item callbacks (a cookie jar whose payload
// is the callback, so that an owner record keeps a 32-bit id) and the Tag
// control's load method.
#include "objects/tagowner.h"

#include <mutex>
#include <new>
#include <vector>

#include "objects/objmethods.h"
#include "platform/cookie.h"
#include "platform/qberrors.h"
#include "types/taglist.h"

namespace {

// The jar is made on first use and lives as long as the program; its own
// lock guards lookups, this one the making of the jar and of new ids.
std::mutex gItemProcLock;
MagicCookieJar gItemProcJar = nullptr;
// Every callback registered, with its id: one id a callback.
struct Registered {
    SelLabelItemProc proc;
    MagicCookie id;
};
std::vector<Registered> gRegistered;

}  // namespace

extern "C" uint32 SLabItemProcID(SelLabelItemProc proc) {
    if (!proc) return kNotACookie;
    std::lock_guard<std::mutex> guard(gItemProcLock);
    for (const Registered &r : gRegistered)
        if (r.proc == proc) return r.id;
    if (!gItemProcJar) gItemProcJar = MCNewBigJar(int32(sizeof(SelLabelItemProc)));
    if (!gItemProcJar) return kNotACookie;
    const MagicCookie id = MCNewCookie(gItemProcJar, &proc);
    if (id == kNotACookie) return kNotACookie;
    try {
        gRegistered.push_back({proc, id});
    } catch (const std::bad_alloc &) {
        MCDisposeCookie(gItemProcJar, id, nullptr);
        return kNotACookie;
    }
    return id;
}

extern "C" SelLabelItemProc SLabItemProcOf(uint32 id) {
    MagicCookieJar jar;
    {
        std::lock_guard<std::mutex> guard(gItemProcLock);
        jar = gItemProcJar;
    }
    SelLabelItemProc proc = nullptr;
    if (!jar || MCGetCookieInfo(jar, id, &proc) != mgNoErr) return nullptr;
    return proc;
}

extern "C" int32 StdTagOLoadMethod(ObjHeap heap, int32 object) {
    if (int32 err = DDOOLoadMethod(heap, object)) return err;
    const uint32 id = SLabItemProcID(GetTagDataProc);
    if (id == kNotACookie) return mgErrMemFull;
    TagRec *tag = reinterpret_cast<TagRec *>(*reinterpret_cast<UHandle>(heap) + object);
    tag->owner.userData = gTagList;
    tag->owner.itemProc = id;
    return mgNoErr;
}
