// The check of file names: FDCheckName asks the file manager what is wrong
// with a name and turns every problem into a line of one message, from the
// file-dialog texts of the application resource file.
#include "shell/filenames.h"

#include <algorithm>
#include <cstring>

#include "exec/exechooks.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbprintf.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "loader/loadhooks.h"

namespace {

// Item n of the file-dialog texts into buf; false when it cannot be read.
bool FDString(int32 item, PStr buf) {
    RsrcFileRefnum ref = gEngineHooks.appResFile();
    return ref != kNoRsrcFile && RGetIndString(ref, buf, kFDStringsID, item) == mgNoErr;
}

// Appends src to the Pascal string dst, cut at 255 characters.
void AppendCut(PStr dst, ConstPStr src) {
    int32 n = std::min<int32>(src[0], 255 - dst[0]);
    memcpy(dst + 1 + dst[0], src + 1, size_t(n));
    dst[0] = uint8(dst[0] + n);
}

// Appends the item formatted with the C text arg (or taken as it is).
void AppendItem(PStr message, int32 item, const uint8 *arg) {
    uint8 text[256], line[256];
    if (!FDString(item, text)) return;
    if (arg) {
        char c[256];
        PToCStr(arg, reinterpret_cast<CStr>(c));
        PPrintfp(line, text, c);
        AppendCut(message, line);
    } else {
        AppendCut(message, text);
    }
}

}  // namespace

MgErr FDBuildNameMessage(int32 problems, ConstPStr name, int32 isMember, ConstPStr badChar,
                         ConstPStr badExt, PStr message) {
    static const uint8 kEmpty[1] = {0};
    message[0] = 0;
    uint8 heading[256];
    if (!FDString(kFDStrIllegalName, heading)) return mgErrRsrcNotFound;
    PPrintfp(message, heading, name);
    if (problems & kFDNameTooLong) AppendItem(message, isMember ? kFDStrMemberTooLong : kFDStrTooLong, nullptr);
    if (problems & kFDNameTrailingDot) AppendItem(message, kFDStrTrailingDot, nullptr);
    if (problems & kFDNameEmpty) AppendItem(message, kFDStrEmpty, nullptr);
    if (problems & kFDNameLongExtension) AppendItem(message, kFDStrLongExtension, badExt ? badExt : kEmpty);
    if (problems & kFDNameIllegalChar) AppendItem(message, kFDStrIllegalChar, badChar ? badChar : kEmpty);
    if (problems & kFDNameReserved) AppendItem(message, kFDStrReserved, nullptr);
    if (problems & kFDNameLeadingPeriod) AppendItem(message, kFDStrLeadingPeriod, nullptr);
    return mgNoErr;
}

extern "C" int32 FDCheckName(ConstPStr name, FPath folder, int32, PStr message) {
    if (message) message[0] = 0;
    FileInfo info;
    int32 isMember = FGetInfo(folder, &info) == mgNoErr && !info.folder;
    uint8 badChar[256] = {0}, badExt[256] = {0};
    static const uint8 kEmpty[1] = {0};
    MgErr problems = FileNameChk(name ? name : kEmpty, folder, isMember, badChar, badExt);
    if (!problems) return 0;
    uint8 text[256];
    if (FDBuildNameMessage(problems, name ? name : kEmpty, isMember, badChar, badExt, text)) return 1;
    if (message)
        PStrCpy(message, text);
    else
        OneButtonAlert(kAlertPStr, text, nullptr, kAlertCentre, kAlertCentre);
    return 1;
}
