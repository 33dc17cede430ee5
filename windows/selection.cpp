// The PRIMARY selection: the text and pixmap the program offers, its
// answers to other clients' requests, the conversions it asks of another
// owner with the whole-property read of their answers, and the clipboard
// image's hand-over.
#include "windows/selection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"
#include "graphics/imageclip.h"
#include "graphics/imagedraw.h"
#include "windows/mainloop.h"
#include "windows/wind.h"
#include "windows/wstartup.h"
// Xlib last: its macros must not reach the project's headers.
#include "graphics/colormap.h"
#include "graphics/xerror.h"
#include <X11/Xatom.h>

WSelectionData gSelectionData = {};
int32 gSelectionControl = 0;

namespace {

constexpr const char *kDBSource = "window";

// The wait for another owner's answer: this many waits of this many
// milliseconds.
constexpr int32 kSelectionWaits = 31;
constexpr int32 kSelectionWaitMs = 150;

// A property is read in parts of this many 32-bit units ...
constexpr long kPropertyPart = 65536;
// ... up to this many bytes, which a handle holds beside an LStr's length.
constexpr size_t kPropertyLimit = size_t(INT32_MAX) - 16;

bool HaveTopLevel() { return gDisplay && gTopLevel; }

// The time of the last key or mouse event (0, CurrentTime, before any).
Time InputTime() { return Time(gLastKeyOrMouseTime.load(std::memory_order_relaxed)); }

// Asks for PRIMARY; whether the program owns it now.
bool TakeOwnership() {
    if (!HaveTopLevel()) return false;
    gXDoor.XSetSelectionOwner(gDisplay, XA_PRIMARY, gTopLevel, InputTime());
    return gXDoor.XGetSelectionOwner(gDisplay, XA_PRIMARY) == gTopLevel;
}

// ---- Answering requests ----

// The most bytes of 8-bit data one ChangeProperty request carries: the
// server's limit less the request's own words (a larger one would end the
// connection).
size_t LargestPropertyBytes() {
    long units = gXDoor.XExtendedMaxRequestSize(gDisplay);
    if (units <= 0) units = gXDoor.XMaxRequestSize(gDisplay);
    constexpr long kRequestWords = 8;
    return units > kRequestWords ? size_t(units - kRequestWords) * 4 : 0;
}

// Writes the held data asked for as target into the requestor's property.
// Returns: whether the request is one the data can answer (written).
bool WriteAnswer(Window requestor, Atom property, Atom target) {
    const WSelectionData &held = gSelectionData;
    if (held.kind == kWSelectionText && target == XA_STRING) {
        if (size_t(held.count) > LargestPropertyBytes()) {
            DBPrintf("WAnswerSelectionRequest: %d bytes are too many for one property", int(held.count));
            return false;
        }
        static const unsigned char kNoBytes[1] = {0};
        const unsigned char *bytes = held.count > 0 && held.text ? *held.text : kNoBytes;
        gXDoor.XChangeProperty(gDisplay, requestor, property, XA_STRING, 8, PropModeReplace, bytes,
                               held.count > 0 ? held.count : 0);
        return true;
    }
    if (held.kind != kWSelectionPixmap) return false;
    // Format-32 data go to Xlib as longs.
    long value = 0;
    Atom type = target;
    if (target == XA_PIXMAP) {
        value = long(held.pixmap);
    } else if (target == XA_COLORMAP) {
        value = long(gColormap ? gColormap : gXDoor.XDefaultColormap(gDisplay, gXDoor.XDefaultScreen(gDisplay)));
    } else if (gFgAtom && target == gFgAtom) {
        value = long(held.fore);
    } else if (gBgAtom && target == gBgAtom) {
        value = long(held.back);
    } else {
        return false;
    }
    gXDoor.XChangeProperty(gDisplay, requestor, property, type, 32, PropModeReplace,
                           reinterpret_cast<unsigned char *>(&value), 1);
    return true;
}

// ---- Asking another owner ----

// Answers every SelectionRequest to the program that has arrived, then
// takes the SelectionNotify that answers a request for target, dropping
// late answers to earlier requests.
// Returns: whether the answer was taken (into *answer).
bool TakeAnswer(Atom target, XEvent *answer) {
    XEvent request;
    while (gXDoor.XCheckTypedWindowEvent(gDisplay, gTopLevel, SelectionRequest, &request))
        WAnswerSelectionRequest(&request);
    while (gXDoor.XCheckTypedWindowEvent(gDisplay, gTopLevel, SelectionNotify, answer)) {
        const XSelectionEvent &n = answer->xselection;
        if (n.selection == XA_PRIMARY && n.target == target) return true;
    }
    return false;
}

// One wait of ms milliseconds on MilliSecs for the answer, watching the X
// connection meanwhile. A poll that times out ends the wait too, so a
// clock that stands still cannot hold it.
bool WaitForAnswer(Atom target, XEvent *answer, int32 ms) {
    const uint32 start = MilliSecs();
    for (;;) {
        const int32 left = ms - MillisecCmp(MilliSecs(), start);
        if (left <= 0) return false;
        pollfd fd{gXDoor.XConnectionNumber(gDisplay), POLLIN, 0};
        const int ready = poll(&fd, 1, left);
        if (TakeAnswer(target, answer)) return true;
        if (ready == 0) return false;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// A property as read: its type and format, and its items packed as bytes
// (format 16 and 32: native 2- and 4-byte words).
struct PropertyContents {
    Atom type = None;
    int format = 0;
    std::vector<uint8> bytes;
};

// Appends count items of the format from Xlib's data (format 32 as longs,
// 16 as shorts).
void AppendItems(std::vector<uint8> *bytes, const unsigned char *data, unsigned long count, int format) {
    const size_t at = bytes->size();
    bytes->resize(at + size_t(count) * size_t(format / 8));
    uint8 *out = bytes->data() + at;
    for (unsigned long i = 0; i < count; i++) {
        if (format == 8) {
            out[i] = data[i];
        } else if (format == 16) {
            const uint16 v = uint16(reinterpret_cast<const unsigned short *>(data)[i]);
            std::memcpy(out + 2 * i, &v, 2);
        } else {
            const uint32 v = uint32(reinterpret_cast<const unsigned long *>(data)[i]);
            std::memcpy(out + 4 * i, &v, 4);
        }
    }
}

// Reads the property of the window whole, part by part, and deletes it.
// Returns: mgNoErr (type None when there is none); mgErrGeneric when the
// server refuses a read, or the property has another format than 8, 16 or
// 32 or changes its type or format while it is read; mgErrMemFull beyond
// kPropertyLimit bytes or without memory. The property is gone afterwards
// in every case.
MgErr ReadWholeProperty(Window window, Atom property, PropertyContents *out) {
    *out = PropertyContents{};
    MgErr err = mgNoErr;
    XErrorTrap trap(gDisplay);
    for (long offset = 0;; offset += kPropertyPart) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // Deleting takes effect with the read that reaches the end.
        if (gXDoor.XGetWindowProperty(gDisplay, window, property, offset, kPropertyPart, True, AnyPropertyType,
                                      &type, &format, &count, &after, &data) != Success) {
            err = mgErrGeneric;
            break;
        }
        if (offset == 0) {
            out->type = type;
            out->format = format;
        }
        const int unit = format / 8;
        if (type == None) {
            // No property; one that goes while it is read is an error.
            if (offset != 0) err = mgErrGeneric;
        } else if (type != out->type || format != out->format || (format != 8 && format != 16 && format != 32) ||
                   count > size_t(kPropertyPart) * 4 / size_t(unit)) {
            err = mgErrGeneric;
        } else if (out->bytes.size() + size_t(count) * size_t(unit) > kPropertyLimit) {
            err = mgErrMemFull;
        } else {
            try {
                AppendItems(&out->bytes, data, count, format);
            } catch (const std::bad_alloc &) {
                err = mgErrMemFull;
            }
        }
        if (data) gXDoor.XFree(data);
        if (err || type == None || after == 0) break;
    }
    if (err) {
        gXDoor.XDeleteProperty(gDisplay, window, property);
        *out = PropertyContents{};
    }
    if (trap.Sync() != Success && !err) err = mgErrGeneric;
    return err;
}

}  // namespace

// ---- The data held ----

extern "C" void ClearSelectionData(void) {
    if (gSelectionData.text) AZDisposeHandle(gSelectionData.text);
    if (gSelectionData.pixmap && HaveTopLevel()) {
        XErrorTrap trap(gDisplay);
        gXDoor.XFreePixmap(gDisplay, gSelectionData.pixmap);
    }
    gSelectionData = WSelectionData{};
}

extern "C" int32 HaveExternalClipControl(void) { return gSelectionControl ? 1 : 0; }

extern "C" int32 HaveExternalClipData(void) { return gSelectionData.kind != kWSelectionNothing ? 1 : 0; }

extern "C" void ToggleExternalClipControl(void) { gSelectionControl = TakeOwnership() ? 1 : 0; }

extern "C" void WSelectionFinish(void) {
    ClearSelectionData();
    gSelectionControl = 0;
}

// ---- Text ----

extern "C" MgErr TSetClipboard(LStrHandle text) {
    if (!text || !*text || (*text)->cnt < 0) return mgErrArg;
    const int32 n = (*text)->cnt;
    UHandle copy = AZNewHandle(n);
    if (!copy) return mgErrMemFull;
    if (n > 0) {
        std::memcpy(*copy, (*text)->str, size_t(n));
        if (MgErr err = StrHConvertToNative(copy, 0, 1)) {
            AZDisposeHandle(copy);
            return err;
        }
    }
    ClearSelectionData();
    if (!TakeOwnership()) {
        DBPrintf("TSetClipboard: failed to get ownership!");
        AZDisposeHandle(copy);
        gSelectionControl = 0;
        return mgErrGeneric;
    }
    gSelectionControl = 1;
    gSelectionData.kind = kWSelectionText;
    gSelectionData.text = copy;
    gSelectionData.count = AZGetHandleSize(copy);
    return mgNoErr;
}

extern "C" MgErr TGetClipboard(UHandle text) {
    if (!text) return mgErrArg;
    if (MgErr err = RequestSelection(XA_STRING, nullptr)) return err;
    PropertyContents answer;
    if (MgErr err = ReadWholeProperty(gTopLevel, gProperty, &answer)) return err;
    if (answer.type != XA_STRING || answer.format != 8) return mgErrGeneric;
    const int32 n = int32(answer.bytes.size());
    if (MgErr err = AZSetHandleSize(text, int32(sizeof(int32)) + n)) return err;
    if (n > 0) std::memcpy(*text + sizeof(int32), answer.bytes.data(), size_t(n));
    MgErr err = n > 0 ? StrHConvertFromNative(text, int32(sizeof(int32)), 1) : mgNoErr;
    reinterpret_cast<LStr *>(*text)->cnt = AZGetHandleSize(text) - int32(sizeof(int32));
    return err;
}

extern "C" int32 WGetExternalClipboard(ImageID *image, UHandle *text) {
    ImageID ignored = 0;
    if (IGetClipboard(image ? image : &ignored) == mgNoErr) return 2;
    if (!text) return 0;
    *text = nullptr;
    UHandle h = AZNewHandle(0);
    if (!h) return 0;
    if (TGetClipboard(h) != mgNoErr) {
        AZDisposeHandle(h);
        return 0;
    }
    *text = h;
    return 1;
}

// ---- The protocol ----

extern "C" void WSelectionClear(void) { gSelectionControl = 0; }

extern "C" void WAnswerSelectionRequest(const XEvent *request) {
    if (!request || request->type != SelectionRequest || !gDisplay) return;
    const XSelectionRequestEvent &asked = request->xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = gDisplay;
    reply.xselection.requestor = asked.requestor;
    reply.xselection.selection = asked.selection;
    reply.xselection.target = asked.target;
    reply.xselection.property = None;
    reply.xselection.time = asked.time;
    // Old clients name no property: the target's name stands for it.
    const Atom property = asked.property != None ? asked.property : asked.target;
    gXDoor.XSync(gDisplay, False);
    // The requestor may be gone and its property name may be no atom: the
    // server's refusal of either is this request's alone.
    gInSelectionReply = 1;
    {
        XErrorTrap trap(gDisplay);
        if (asked.selection == XA_PRIMARY && WriteAnswer(asked.requestor, property, asked.target) &&
            trap.Sync() == Success)
            reply.xselection.property = property;
        gXDoor.XSendEvent(gDisplay, asked.requestor, False, NoEventMask, &reply);
        gXDoor.XSync(gDisplay, False);
    }
    gInSelectionReply = 0;
}

extern "C" MgErr RequestSelection(unsigned long target, XEvent *event) {
    if (!HaveTopLevel() || !gProperty) return mgErrGeneric;
    gXDoor.XConvertSelection(gDisplay, XA_PRIMARY, target, gProperty, gTopLevel, InputTime());
    XEvent answer{};
    bool answered = TakeAnswer(target, &answer);
    for (int32 waits = 0; !answered && waits < kSelectionWaits; waits++)
        answered = WaitForAnswer(target, &answer, kSelectionWaitMs);
    if (!answered || answer.xselection.property == None) return mgErrGeneric;
    if (event) *event = answer;
    return mgNoErr;
}

extern "C" MgErr ReadSelectionData(unsigned long target, void *buffer, int32 length) {
    if (length < 0 || (!buffer && length > 0)) return mgErrArg;
    if (MgErr err = RequestSelection(target, nullptr)) return err;
    PropertyContents answer;
    if (MgErr err = ReadWholeProperty(gTopLevel, gProperty, &answer)) return err;
    if (answer.type != target || answer.bytes.empty()) return mgErrGeneric;
    const size_t n = std::min(size_t(length), answer.bytes.size());
    if (n > 0) std::memcpy(buffer, answer.bytes.data(), n);
    return mgNoErr;
}

// ---- Clipboard images ----

extern "C" MgErr ISetClipboard(ImageID id) {
    if (!ICheckImage(id, kDBSource, __LINE__)) return mgErrArg;
    const int16 kind = IGetType(id);
    if (kind != kImagePixmap) {
        DBPrintf("ISetClipboard: image not pixmap, not set (kind %d)", int(kind));
        return mgErrArg;
    }
    if (!HaveTopLevel()) return mgErrGeneric;
    int32 depth = 0;
    const unsigned long pixmap = ITakeXPixmap(id, &depth);
    if (!pixmap) return mgErrImageMemory;
    ClearSelectionData();
    if (!TakeOwnership()) {
        DBPrintf("ISetClipboard: failed to obtain ownership");
        XErrorTrap trap(gDisplay);
        gXDoor.XFreePixmap(gDisplay, pixmap);
        gSelectionControl = 0;
        return mgErrGeneric;
    }
    gSelectionControl = 1;
    unsigned long fore = 0, back = 0;
    if (!ICopyContextPixels(pixmap, depth, &fore, &back)) {
        fore = gXDoor.XBlackPixel(gDisplay, gXDoor.XDefaultScreen(gDisplay));
        back = gXDoor.XWhitePixel(gDisplay, gXDoor.XDefaultScreen(gDisplay));
    }
    gSelectionData.kind = kWSelectionPixmap;
    gSelectionData.pixmap = pixmap;
    gSelectionData.fore = fore;
    gSelectionData.back = back;
    return mgNoErr;
}

extern "C" MgErr IGetClipboard(ImageID *id) {
    if (id) *id = 0;
    return mgErrFileNotFound;
}
