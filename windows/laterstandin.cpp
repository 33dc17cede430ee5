// Stand-ins for the selection and its text: the state their callers rely
// on, and a count of every call.
#include "windows/laterstandin.h"

#include <cstring>
#include <string>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "windows/eventq.h"
#include "windows/wstartup.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/xdoor.h"

int32 gSelectionControl = 0;

namespace {

LaterStandInCalls gCalls{};

// The clipboard's text, line ends as line feeds; held or not.
std::string gClipText;
bool gClipHeld = false;

}  // namespace

extern "C" void WSelectionClear(void) {
    gCalls.selectionClear++;
    gSelectionControl = 0;
}

extern "C" void WAnswerSelectionRequest(const XEvent *request) {
    gCalls.selectionRequest++;
    if (!request || request->type != SelectionRequest || !gDisplay) return;
    const XSelectionRequestEvent &asked = request->xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = gDisplay;
    reply.xselection.requestor = asked.requestor;
    reply.xselection.selection = asked.selection;
    reply.xselection.target = asked.target;
    reply.xselection.property = None;  // nothing is held to convert
    reply.xselection.time = asked.time;
    // The requestor may be gone: its BadWindow is ignored while we answer.
    gXDoor.XSync(gDisplay, False);
    gInSelectionReply = 1;
    gXDoor.XSendEvent(gDisplay, asked.requestor, False, 0, &reply);
    gXDoor.XSync(gDisplay, False);
    gInSelectionReply = 0;
}

extern "C" MgErr TSetClipboard(LStrHandle text) {
    gCalls.setClipboard++;
    if (!text || !*text) return mgErrArg;
    const int32 n = (*text)->cnt;
    UHandle copy = AZNewHandle(n);
    if (!copy) return mgErrMemFull;
    std::memcpy(*copy, (*text)->str, size_t(n));
    MgErr err = n > 0 ? StrHConvertToNative(copy, 0, 1) : mgNoErr;
    if (!err) {
        gClipText.assign(reinterpret_cast<const char *>(*copy), size_t(AZGetHandleSize(copy)));
        gClipHeld = true;
        gSelectionControl = 1;
    }
    AZDisposeHandle(copy);
    return err;
}

extern "C" MgErr TGetClipboard(UHandle text) {
    gCalls.getClipboard++;
    if (!text) return mgErrArg;
    if (!gClipHeld) return mgErrGeneric;
    const int32 n = int32(gClipText.size());
    if (MgErr err = AZSetHandleSize(text, int32(sizeof(int32)) + n)) return err;
    std::memcpy(*text + sizeof(int32), gClipText.data(), size_t(n));
    MgErr err = n > 0 ? StrHConvertFromNative(text, int32(sizeof(int32)), 1) : mgNoErr;
    reinterpret_cast<LStr *>(*text)->cnt = AZGetHandleSize(text) - int32(sizeof(int32));
    return err;
}

extern "C" const LaterStandInCalls *LaterStandInCallsNow(void) { return &gCalls; }

extern "C" void LaterStandInReset(void) {
    gCalls = LaterStandInCalls{};
    gSelectionControl = 0;
    gClipText.clear();
    gClipHeld = false;
}
