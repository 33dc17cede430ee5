// Window titles of VIs, the load-error alert, and the transfers of resources
// to and from the temporary resource file.
#include "loader/vititle.h"

#include <algorithm>
#include <cstring>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/viaccess.h"
#include "loader/loadhooks.h"
#include "platform/qbdebug.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"

namespace {

constexpr const char *kDBSource = "save";

// The texts used when the application resource file is not open.
constexpr const char kLoadErrorBuiltIn[] = "An error occurred loading VI '%p'.";
constexpr const char kLoadErrorLineBuiltIn[] = "Quarbit load error code %ld: %p";

// Copies the custom title (a Pascal string in a handle read from the VI
// file) into title, never past the handle's end. False when there is none.
bool CopyCustomTitle(UHandle vi, PStr title) {
    UHandle h = VIRec(vi)->customTitle.get();
    if (!h || !*h) return false;
    const int32 size = AZGetHandleSize(h);
    if (size < 1) return false;
    const int32 n = std::min<int32>((*h)[0], size - 1);
    if (n == 0) return false;
    title[0] = uint8(n);
    memcpy(title + 1, *h + 1, size_t(n));
    return true;
}

}  // namespace

void BuildVIWindowTitle(UHandle vi, int32, PStr title, int32 plain) {
    if (!title) return;
    if (title[0] == 0 && vi && !CopyCustomTitle(vi, title)) PStrCpy(title, VIGetName(vi));
    if (plain) return;
    const int32 n = std::min<int32>(title[0], 253);
    memmove(title + 3, title + 1, size_t(n));
    title[1] = '_';
    title[2] = '_';
    title[0] = uint8(n + 2);
}

void SetTitles(UHandle vi) {
    UHandle panel = vi ? VIGetPanelHeap(vi) : nullptr;
    UHandle window = panel ? PanelWindow(panel) : nullptr;
    if (!window) return;
    uint8 title[256] = {0};
    BuildVIWindowTitle(vi, 0, title, 1);
    gLoaderShellServices.setWindowTitle(window, title);
}

void SaveLoadErrorAlert(ConstPStr viName, int32 strId, int32 listId, MgErr err, int32 code, int32) {
    static const uint8 kNoName[1] = {0};
    if (!viName) viName = kNoName;
    // The heading is the application's own text: with the file open, its
    // absence is a broken build.
    UHandle h = nullptr;
    RsrcFileRefnum app = gEngineHooks.appResFile();
    if (app != kNoRsrcFile && RGetString(app, strId, &h) != mgNoErr)
        DBAssert(kDBSource, __LINE__, "load error heading missing");
    uint8 format[256], heading[256], explanation[256], line[256], message[256];
    AppString(strId, kLoadErrorBuiltIn, format);
    PPrintfp(heading, format, viName);
    AppIndString(listId, 1, kLoadErrorLineBuiltIn, format);
    // A missing explanation leaves its part of the line empty.
    AppIndString(listId, code, "", explanation);
    PPrintfp(line, format, code, explanation);
    PPrintf(message, "%p\n%p", heading, line);
    if (err != mgNoErr)
        gEngineHooks.errDialog(err, message);
    else
        gLoaderShellServices.oneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre);
}

int32 XferRsrcToTmpQBRsrcFile(RsrcFileRefnum ref, uint32 type, int32 id, UHandle *h) {
    if (h) *h = nullptr;
    RsrcFileRefnum tmp = gLoaderShellServices.tmpRsrcFile();
    if (tmp == kNoRsrcFile) return 0;
    const int32 newId = RUniqueID(tmp, type);
    if (newId == kRsrcNoUniqueID) return 0;
    UHandle r = nullptr;
    if (RGet(ref, type, id, &r) != mgNoErr || !r) return 0;
    if (RDetach(r) != mgNoErr) return 0;
    static const uint8 kUnnamed[1] = {0};
    if (RAdd(r, tmp, type, newId, kUnnamed) != mgNoErr) {
        // The copy is the caller's again; the source file still holds the
        // stored resource, so nothing is lost by freeing it.
        AZDisposeHandle(r);
        return 0;
    }
    if (h) *h = r;
    return newId;
}

MgErr XferRsrcFromTmpQBRsrcFile(RsrcFileRefnum ref, uint32 type, int32 tmpId, int32 dstId) {
    UHandle r = nullptr;
    if (MgErr err = GetTmpRsrc(type, tmpId, &r)) return err;
    UHandle copy = r;
    if (MgErr err = AZHandToHand(&copy)) return err;
    static const uint8 kUnnamed[1] = {0};
    if (MgErr err = RAdd(copy, ref, type, dstId, kUnnamed)) {
        AZDisposeHandle(copy);
        return err;
    }
    return mgNoErr;
}

MgErr GetTmpRsrc(uint32 type, int32 id, UHandle *h) {
    if (h) *h = nullptr;
    RsrcFileRefnum tmp = gLoaderShellServices.tmpRsrcFile();
    if (tmp == kNoRsrcFile) return mgErrRsrcFileNotFound;
    return RGet(tmp, type, id, h);
}

MgErr RemRsrcFromTmpQBRsrcFile(uint32 type, int32 id) {
    UHandle r = nullptr;
    if (MgErr err = GetTmpRsrc(type, id, &r)) return err;
    if (MgErr err = RRemove(r, gLoaderShellServices.tmpRsrcFile())) return err;
    AZDisposeHandle(r);
    return mgNoErr;
}
