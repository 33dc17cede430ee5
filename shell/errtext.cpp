// Error texts, the error alert and path messages (shell/errtext.h).
#include "shell/errtext.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "exec/exechooks.h"
#include "loader/loadhooks.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "platform/qbstring.h"
#include "shell/filenames.h"

namespace {

constexpr char kDBSource[] = "errtext.cpp";
constexpr char kUnspecified[] = "Unspecified error occurred.";
constexpr char kEllipsis[] = "...";

bool gErrDialogShowing = false;


// String index of the application resource file's list; false when the
// file, the list or the string is missing.
bool AppListString(int32 list, int32 index, PStr out) {
    out[0] = 0;
    const RsrcFileRefnum file = RsrcFileRefnum(gEngineHooks.appResFile());
    return file && index >= 1 && RGetIndString(file, out, list, index) == mgNoErr;
}

// The path's text; false with the error in *err when it cannot be rendered.
bool PathText(FPath path, std::string *text, MgErr *err) {
    LStrHandle s = nullptr;
    *err = FPathToAZString(path, &s);
    if (*err) return false;
    *text = std::string(reinterpret_cast<const char *>((*s)->str), size_t(std::max<int32>((*s)->cnt, 0)));
    AZDisposeHandle(reinterpret_cast<UHandle>(s));
    return true;
}

// The length of the part of the path's text that its first component takes:
// as an absolute path of its own, or followed by its separator.
MgErr FirstComponentLength(FPath path, int32 *length) {
    *length = 0;
    if (FIsAbsPath(path)) {
        FPath first = FEmptyPath(nullptr);
        if (!first) return mgErrMemFull;
        MgErr err = FVolName(path, first);
        std::string text;
        if (!err) PathText(first, &text, &err);
        FDisposePath(first);
        if (err) return err;
        *length = int32(text.size());
        return mgNoErr;
    }
    uint8 name[256];
    if (MgErr err = FPathComponent(path, 0, name)) return err;
    *length = name[0] + 1;
    return mgNoErr;
}

}  // namespace

void ErrDescription(MgErr code, PStr out) {
    out[0] = 0;
    if (code == 0) return;
    const int32 list = code < kFirstAppErr ? kErrTextsID : kAppErrTextsID;
    const int32 index = code < kFirstAppErr ? code : code - (kFirstAppErr - 1);
    if (code > 0 && AppListString(list, index, out)) return;
    // Without the application resource file the platform's own texts stand
    // in for the first list.
    if (code > 0 && !gEngineHooks.appResFile()) {
        const char *text = code < kFirstAppErr ? MgErrDescription(code) : nullptr;
        if (text && *text) {
            StringToPStr(text, out);
            return;
        }
    }
    StringToPStr(kUnspecified, out);
}

void ErrDialog(MgErr code, ConstPStr extra) {
    if (code == 0 || gErrDialogShowing) return;
    gErrDialogShowing = true;
    uint8 text[256];
    ErrDescription(code, text);
    std::string message = PStrToString(text);
    if (extra) message += '\n' + PStrToString(extra);
    OneButtonAlert(kAlertCStr, message.c_str(), nullptr, kAlertCentre, kAlertCentre);
    gErrDialogShowing = false;
}

MgErr PathToSizedString(FPath path, int32 max, PStr out) {
    out[0] = 0;
    if (max <= 0) return mgNoErr;
    max = std::min(max, 255);
    std::string text;
    MgErr err = mgNoErr;
    if (!PathText(path, &text, &err)) return err;
    const int32 length = int32(text.size());
    if (length <= max) {
        StringToPStr(text, out);
        return mgNoErr;
    }
    if (max <= 3) {
        StringToPStr(std::string(kEllipsis, size_t(max)), out);
        return mgNoErr;
    }
    uint8 name[256];
    if ((err = FNamePtr(path, name)) != mgNoErr) return err;
    const int32 n = name[0];
    if (n + 3 > max) {
        StringToPStr(PStrToString(name).substr(0, size_t(max - 3)) + kEllipsis, out);
        return mgNoErr;
    }
    int32 p = 0;
    if ((err = FirstComponentLength(path, &p)) != mgNoErr) return err;
    if (n + 3 + p + 1 > max) p = 0;
    StringToPStr(text.substr(0, size_t(p)) + kEllipsis + text.substr(size_t(length - (max - p - 3))), out);
    return mgNoErr;
}

void PathMsg(int32 list, int32 index, FPath path, PStr out) {
    out[0] = 0;
    uint8 format[256];
    if (!AppListString(list, index, format)) {
        DBAssert(kDBSource, __LINE__, "PathMsg: no such format");
        return;
    }
    uint8 words[256];
    words[0] = 0;
    if (!FIsAPath(path)) {
        AppListString(kFDStringsID, kFDStrBadPath, words);
    } else if (FDepth(path) == 0) {
        AppListString(kFDStringsID, kFDStrTopLevel, words);
    } else if (PathToSizedString(path, 257 - format[0], words) != mgNoErr) {
        words[0] = 0;
    }
    // Each "%p" takes the path's text and "%%" stands for "%"; nothing else
    // of the format is read as a conversion.
    const std::string f = PStrToString(format), w = PStrToString(words);
    std::string message;
    for (size_t i = 0; i < f.size(); i++) {
        if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 'p') {
            message += w;
            i++;
        } else if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == '%') {
            message += '%';
            i++;
        } else {
            message += f[i];
        }
    }
    StringToPStr(message, out);
}

int32 PathAlert(int32 list, int32 index, FPath path, int32 oneButton, ConstPStr t1, ConstPStr t2, int32 def) {
    uint8 message[256];
    PathMsg(list, index, path, message);
    if (oneButton) {
        OneButtonAlert(kAlertPStr, message, t1, kAlertCentre, kAlertCentre);
        return 0;
    }
    return TwoButtonAlert(kAlertPStr, message, t1, t2, def, kAlertCentre, kAlertCentre) ? 1 : 0;
}
