// The embedding manager without foreign objects: fixed answers, and the
// tokens callers hand it, which are plain AZ handles.
#include "windows/embmgr.h"

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"

namespace {
// Gives fixed results for embedded objects and handles the tokens themselves. Queries answer 0,
// operations answer kEMErrNotSupported, and neither kind looks at the token. Only
// EMValidateEmbedding, EMDisposeToken and EMTokenToToken use it: they test its object field, free
// its handle and duplicate it.
static const char kDBSource[] = "embmgr";
}  // namespace

extern "C" int32 InitEmbeddingManager(int32 x) { return x; }
extern "C" int32 ReleaseEmbeddingManager(int32 x) { return x; }
extern "C" int32 InitOLE(int32 x) { return InitEmbeddingManager(x); }
extern "C" int32 UnInitOLE(int32 x) { return ReleaseEmbeddingManager(x); }

extern "C" int32 EMStandardize(EMToken) { return 0; }
extern "C" int32 EMIsObjLoaded(EMToken) { return 0; }
// The name buffer is not written although the result is 0, so a caller must set it beforehand if
// it reads it afterwards. The same holds for the output of EMGetContAutoRefnum.
extern "C" int32 EMGetObjectName(EMToken, PStr) { return 0; }
extern "C" int32 EMIsObjectInsane(EMToken) { return 0; }
extern "C" int32 EMInitContAutoRefnum(EMToken) { return 0; }
extern "C" int32 EMGetContAutoRefnum(EMToken, intptr_t *) { return 0; }
extern "C" int32 EMIsObjectControl(EMToken) { return 0; }

extern "C" MgErr EMInsertObjectSilent(EMToken *out) {
    // The output is cleared even though the call fails, so a caller that ignores the error finds a
    // null token, not an old value. A null out is accepted.
    if (out) *out = nullptr;
    return kEMErrNotSupported;
}
extern "C" MgErr EMInsertObject(EMToken *out) {
    if (out) *out = nullptr;
    return kEMErrNotSupported;
}
extern "C" MgErr EMGetObjectFlags(EMToken, int32 *out) {
    if (out) *out = 0;
    return kEMErrNotSupported;
}

extern "C" MgErr EMLoadObjectFromMemory(EMToken, UHandle) { return kEMErrNotSupported; }
// Unlike the insert calls, this leaves its output untouched, as do EMGetObjectBounds and
// EMGetPopupMenu; the error has to be checked before the output is read.
extern "C" MgErr EMSaveObjectToMemory(EMToken, UHandle *) { return kEMErrNotSupported; }
extern "C" MgErr EMDeleteObject(EMToken) { return kEMErrNotSupported; }
extern "C" MgErr EMDrawObject(EMToken, const Rect *) { return kEMErrNotSupported; }
extern "C" MgErr EMSetObjectBounds(EMToken, const Rect *) { return kEMErrNotSupported; }
extern "C" MgErr EMGetObjectBounds(EMToken, Rect *) { return kEMErrNotSupported; }
extern "C" MgErr EMSetObjTokenCache(EMToken, intptr_t) { return kEMErrNotSupported; }
extern "C" MgErr EMGetPopupMenu(EMToken, intptr_t *) { return kEMErrNotSupported; }
extern "C" MgErr EMSelectPopup(EMToken, int32) { return kEMErrNotSupported; }
extern "C" MgErr EMFocusObject(EMToken, int32) { return kEMErrNotSupported; }
extern "C" MgErr EMActivateObject(EMToken, int32) { return kEMErrNotSupported; }
extern "C" MgErr EMDrawObjectToImage(EMToken, intptr_t) { return kEMErrNotSupported; }
extern "C" MgErr EMEditObject(EMToken) { return kEMErrNotSupported; }
extern "C" MgErr EMChangeAmbFGColor(EMToken, int32) { return kEMErrNotSupported; }
extern "C" MgErr EMChangeAmbBGColor(EMToken, int32) { return kEMErrNotSupported; }
extern "C" MgErr EMChangeAmbCaption(EMToken, ConstPStr) { return kEMErrNotSupported; }
extern "C" MgErr EMChangeAmbFont(EMToken, intptr_t) { return kEMErrNotSupported; }
extern "C" MgErr EMChangeAmbReactToUI(EMToken, int32) { return kEMErrNotSupported; }
extern "C" MgErr EMChangeAmbEndUserMode(EMToken, int32) { return kEMErrNotSupported; }

// The null test comes first, so a null token gives 0 without being dereferenced; a token whose
// object field is 0 gives 0 too.
extern "C" int32 EMValidateEmbedding(EMToken token) { return token && (*token)->object != 0 ? 1 : 0; }

// A null handle is refused here rather than handed to the memory manager,
// for which disposing of one is a fatal error.
extern "C" MgErr EMDisposeToken(EMToken *tokenRef) {
    if (!tokenRef || !*tokenRef) return mgErrArg;
    MgErr err = AZDisposeHandle(reinterpret_cast<UHandle>(*tokenRef));
    // Cleared only after a successful disposal, so on failure the caller still holds its token,
    // and a second call after success gets mgErrArg instead of freeing twice.
    if (!err) *tokenRef = nullptr;
    return err;
}

extern "C" MgErr EMTokenToToken(EMToken *tokenRef) {
    if (!tokenRef || !*tokenRef) {
        DBAssert(kDBSource, __LINE__, "copying a null embedding token");
        // Still needed after the assertion, which may return.
        return mgErrArg;
    }
    // Passed by address so that the copy's handle replaces the one in *tokenRef. The original is
    // not freed, so its owner must hold it elsewhere. Only the token's bytes are duplicated: both
    // tokens carry the same object value.
    return AZHandToHand(reinterpret_cast<UHandle *>(tokenRef));
}

extern "C" intptr_t EMClearDrawObjCache(intptr_t x) { return x; }
// The new origin is ignored and the window value comes back unchanged.
extern "C" intptr_t EMOleWindOriginChg(intptr_t window, Point) { return window; }

// The text is the same for every token. It has 22 characters, so the buffer needs at least 23
// bytes with the terminator; no size is passed to check that.
extern "C" int32 EMPrintTokenData(EMToken, char *buffer) { return SPrintf(buffer, "Error in ebedding type"); }
