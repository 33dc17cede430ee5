// The embedding manager, which places foreign objects in panels, and the
// object-linking start-up behind it. X offers no such objects: the routines
// exist so that callers link and run, answering kEMErrNotSupported (or
// "nothing there") so that callers take their path for a missing service.
// Used by the platform start-up and shut-down and by panel code.
#pragma once

#include <cstdint>

#include "platform/manager.h"
#include "platform/qbrect.h"

// The embedding manager's code for an operation it does not support.
enum : MgErr { kEMErrNotSupported = 4000 };

// An embedding token: an AZ handle of EMTokenRec.
struct EMTokenRec {
    intptr_t kind;
    intptr_t object;  // non-zero when the token refers to an object
};
typedef EMTokenRec **EMToken;

extern "C" {
// Start and end the object linking and the embedding manager: nothing to
// do; each returns x.
int32 InitOLE(int32 x);
int32 UnInitOLE(int32 x);
int32 InitEmbeddingManager(int32 x);
int32 ReleaseEmbeddingManager(int32 x);

// No object is ever loaded, named, insane, a control or automatable: 0.
int32 EMStandardize(EMToken token);
int32 EMIsObjLoaded(EMToken token);
int32 EMGetObjectName(EMToken token, PStr name);
int32 EMIsObjectInsane(EMToken token);
int32 EMInitContAutoRefnum(EMToken token);
int32 EMGetContAutoRefnum(EMToken token, intptr_t *refnum);
int32 EMIsObjectControl(EMToken token);

// Store 0 in *out (when not null) and return kEMErrNotSupported.
MgErr EMInsertObjectSilent(EMToken *out);
MgErr EMInsertObject(EMToken *out);
MgErr EMGetObjectFlags(EMToken token, int32 *out);

// Not supported: each returns kEMErrNotSupported and changes nothing.
MgErr EMLoadObjectFromMemory(EMToken token, UHandle data);
MgErr EMSaveObjectToMemory(EMToken token, UHandle *data);
MgErr EMDeleteObject(EMToken token);
MgErr EMDrawObject(EMToken token, const Rect *bounds);
MgErr EMSetObjectBounds(EMToken token, const Rect *bounds);
MgErr EMGetObjectBounds(EMToken token, Rect *bounds);
MgErr EMSetObjTokenCache(EMToken token, intptr_t cache);
MgErr EMGetPopupMenu(EMToken token, intptr_t *menu);
MgErr EMSelectPopup(EMToken token, int32 item);
MgErr EMFocusObject(EMToken token, int32 focus);
MgErr EMActivateObject(EMToken token, int32 verb);
MgErr EMDrawObjectToImage(EMToken token, intptr_t image);
MgErr EMEditObject(EMToken token);
MgErr EMChangeAmbFGColor(EMToken token, int32 color);
MgErr EMChangeAmbBGColor(EMToken token, int32 color);
MgErr EMChangeAmbCaption(EMToken token, ConstPStr caption);
MgErr EMChangeAmbFont(EMToken token, intptr_t font);
MgErr EMChangeAmbReactToUI(EMToken token, int32 react);
MgErr EMChangeAmbEndUserMode(EMToken token, int32 endUser);

// 1 when the token refers to an object (its object word is not 0), else 0;
// 0 for a null token.
int32 EMValidateEmbedding(EMToken token);
// Disposes of the token in *tokenRef and clears *tokenRef when that worked.
// Returns: the dispose's result; mgErrArg for a null tokenRef or token.
MgErr EMDisposeToken(EMToken *tokenRef);
// Replaces the token in *tokenRef by a copy of it.
// Returns: mgNoErr; mgErrMemFull (the token left as it was). A null token is
// an internal error (mgErrArg when the assertion returns).
MgErr EMTokenToToken(EMToken *tokenRef);
// Nothing to do: each returns x.
intptr_t EMClearDrawObjCache(intptr_t x);
intptr_t EMOleWindOriginChg(intptr_t window, Point origin);
// Writes "Error in ebedding type" into buffer (a C string; null only
// measures). Returns its length.
int32 EMPrintTokenData(EMToken token, char *buffer);
}
