// The application attribute vector of ThisApp (slot 5) and what reading or
// writing each application property does.
#include "server/appprops.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exec/virecord.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbstring.h"
#include "server/access.h"
#include "server/classtable.h"
#include "server/propvalue.h"
#include "server/serverlog.h"
#include "server/tcpserver.h"
#include "server/viref_internal.h"
#include "shell/appinit.h"
#include "shell/appmenu.h"
#include "shell/appsettings.h"
#include "shell/folders.h"
#include "types/datamgr.h"
#include "types/tdtable.h"
#include "windows/wstartup.h"

namespace {

// What this system reports about itself, from the same enumerations as any
// other: the run-time system, on Linux, on Intel x86.
constexpr int32 kAppKindRunTime = 2;
constexpr int32 kOSTargetLinux = 8;
constexpr int32 kCPUTargetIntelX86 = 3;

// A path made by fill (FAppName, FAppPath, FDefaultDir ...) into storage.
MgErr PutMadePath(void *storage, MgErr (*fill)(FPath)) {
    // This function owns the path from here to the end and disposes of it whether fill, PutPath or
    // neither succeeded, so fill only has to write into a path that already exists.
    FPath p = FEmptyPath(nullptr);
    if (!p) return mgErrMemFull;
    MgErr err = fill(p);
    if (!err) err = PutPath(storage, p);
    FDisposePath(p);
    return err;
}

// The last component of the executable's path, taken from its text: no
// path is made for a property that is read at every request.
MgErr PutAppName(void *storage) {
    char text[kFMaxPathText];
    if (MgErr err = FAppCStr(text)) return err;
    const char *slash = strrchr(text, '/');
    // With no slash in the text the whole text is the name. "/opt/tools/runner" gives "runner",
    // stored with a length byte of 6.
    const char *last = slash ? slash + 1 : text;
    uint8 name[256];
    // A Pascal string has one length byte, so a longer name is cut to 255 characters; name has
    // room for exactly that plus the length.
    const size_t n = std::min<size_t>(strlen(last), 255);
    name[0] = uint8(n);
    memcpy(name + 1, last, n);
    return PutPString(storage, name);
}

// The names of the VIs in memory of kind 2, 4 or 6 whose system bit is as
// asked; with exported, only those a remote caller may reach.
MgErr PutVIList(void *storage, bool system, bool exported) {
    std::vector<std::string> names;
    for (UHandle vi = VINextInMemory(nullptr); vi; vi = VINextInMemory(vi)) {
        const int32 kind = VIGetKind(vi);
        if (kind != kVIKindStandard && kind != kVIKindGlobal && kind != kVIKindCustomControl) continue;
        // The masked bit is turned into a bool first, because comparing the raw mask with system
        // would fail for a set bit whose value is not 1.
        if (((VIGetLoadFlags(vi) & kVILoadSystemVI) != 0) != system) continue;
        ConstPStr name = VIGetName(vi);
        // The check runs per VI against the table now in force, so the answer can change between
        // two reads when the access list does. VIs that are refused are left out without an error.
        if (exported && !QBSViAccessAllowed(name, VIGetPath(vi))) continue;
        names.emplace_back(reinterpret_cast<const char *>(name + 1), size_t(name[0]));
    }
    return PutStrings(storage, names);
}

MgErr PutStrList(void *storage, CPStrHandle list) {
    if (!list) return mgErrMemFull;
    std::vector<std::string> names;
    // The entries lie packed one after another, each a length byte and its characters, so the step
    // is 1 plus the length. For "+*" followed by "-a.b", p moves 3 bytes and then 5. The walk
    // relies on cnt matching the packed data.
    const uint8 *p = (*list)->str;
    for (int32 i = 0; i < (*list)->cnt; i++, p += 1 + p[0])
        names.emplace_back(reinterpret_cast<const char *>(p + 1), size_t(p[0]));
    return PutStrings(storage, names);
}

// An element of an access list as it may be kept: short enough to parse,
// and nothing that the preference file's list syntax would split or end
// (the separator, the quote and line ends).
bool StorableEntry(const std::string &e) {
    if (e.size() > 255) return false;
    for (char c : e)
        if (c == ':' || c == '"' || c == '\n' || c == '\r' || c == 0) return false;
    return true;
}

// Replaces an access list from an array of strings.
MgErr SetAccessList(int32 id, const void *storage) {
    const bool tcp = id == kAppPropTcpAccessList;
    std::vector<std::string> entries;
    if (!GetStrings(storage, &entries)) return mgErrArg;
    // Four zeroed bytes are a valid list with a count of 0. An empty array therefore becomes an
    // empty list, with which no entry can match and every request is refused.
    CPStrHandle list = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    if (!list) return mgErrMemFull;
    struct ListGuard {
        CPStrHandle h;
        ~ListGuard() {
            if (h) AZDisposeHandle(reinterpret_cast<UHandle>(h));
        }
    } guard{list};
    // All entries are checked before anything in force is touched: one bad entry rejects the whole
    // array and leaves the current list and its table as they were.
    for (const std::string &e : entries) {
        if (!StorableEntry(e)) return mgErrArg;
        uint8 p[256];
        p[0] = uint8(e.size());
        memcpy(p + 1, e.data(), e.size());
        const int32 ok = tcp ? QBSValidateTcpAccessEntry(p, nullptr, nullptr, nullptr) : QBSValidateViAccessEntry(p, nullptr);
        if (!ok) return mgErrArg;
        // Inserting at the count appends, which keeps the array's order. That order carries
        // meaning, since the last matching entry decides: "+*" then "-x" refuses x, while the
        // reverse admits it.
        if (MgErr err = CPStrInsert(list, p, (*list)->cnt)) return err;
    }
    // A reference, so that the assignment further down replaces the list in the settings
    // themselves.
    CPStrHandle &current = tcp ? gQBConfigSettings.tcpAccess : gQBConfigSettings.viAccess;
    // An equal list needs neither a new table nor a preference write; the guard frees the copy.
    if (current && CPStrCmp(*list, *current) == 0) return mgNoErr;
    // The table is compiled while current still holds the old list, which is what makes going back
    // possible. Disposing of current before this succeeds would leave nothing to restore.
    if (MgErr err = tcp ? QBSSpecifyTcpAccess(list) : QBSSpecifyViAccess(list)) {
        // The table was discarded: put the list in force back.
        tcp ? QBSSpecifyTcpAccess(current) : QBSSpecifyViAccess(current);
        return err;
    }
    if (current) AZDisposeHandle(reinterpret_cast<UHandle>(current));
    current = list;
    // The settings own the handle now; without this the guard would free the list in force on
    // return.
    guard.h = nullptr;
    // The first byte is the length: 0x11 is 17 for "server.tcp.access" and 0x10 is 16 for the
    // other key. A renamed key needs a new length byte.
    const uint8 *key = tcp ? reinterpret_cast<const uint8 *>("\x11server.tcp.access")
                           : reinterpret_cast<const uint8 *>("\x10server.vi.access");
    CPStrHandle builtIn = QBBuiltInAccessList(tcp ? 1 : 0);
    const bool isDefault = builtIn && CPStrCmp(*builtIn, *current) == 0;
    if (builtIn) AZDisposeHandle(reinterpret_cast<UHandle>(builtIn));
    // A list equal to the built-in one is kept by having no preference entry at all. When the
    // built-in list cannot be had, the list is written out. The new list is already in force here,
    // so an error concerns only the stored preference.
    return isDefault ? CfgRemove(cfgTypeStringList, key) : CfgWrite(cfgTypeStringList, key, &current);
}

MgErr GetAppProp(int32 id, void *storage) {
    switch (id) {
        case 0: return PutAppName(storage);
        case 2: return PutPString(storage, gAppVersString);
        case 3: PutI32(storage, kAppKindRunTime); return mgNoErr;
        case 4: PutI32(storage, kOSTargetLinux); return mgNoErr;
        case 5: PutI32(storage, kCPUTargetIntelX86); return mgNoErr;
        case 6: {
            uint8 name[256];
            return PutPString(storage, WGetOSName(name));
        }
        case 7: {
            uint8 release[256];
            return PutPString(storage, WGetOSVersion(release));
        }
        case 8: return PutVIList(storage, false, true);
        case 25: return PutMadePath(storage, FAppPath);
        case kAppPropVIAccessList: return gQBConfigSettings.viAccess ? PutStrList(storage, gQBConfigSettings.viAccess) : mgErrMemFull;
        case kAppPropTcpAccessList: return gQBConfigSettings.tcpAccess ? PutStrList(storage, gQBConfigSettings.tcpAccess) : mgErrMemFull;
        case 28: return PutVIList(storage, false, false);
        // Reading has a side effect: the name is handed out once, and the next read gives an empty
        // string unless it has been set again.
        case 29: {
            MgErr err = PutPString(storage, gLastProjVI);
            gLastProjVI[0] = 0;
            return err;
        }
        case 30: return PutVIList(storage, true, false);
        case 32: PutBool(storage, TSGetServerStatus(nullptr)); return mgNoErr;
        case 33: {
            Rect r{};
            WGetDesktopRect(Point{0, 0}, &r);
            PutRect(storage, r);
            return mgNoErr;
        }
        case 34: {
            // One element per display: {bounds, depth}.
            ConstTDPtr eltTD = ArrayElement(gTDTable[126]);
            const int32 eltSize = DataSize(eltTD);
            // The depth follows the 8 bytes of the bounds, moved up to its own alignment; a
            // two-byte depth stays at offset 8.
            const int32 depthOffset = AlignDatum(NthTDPtr(eltTD, 1), 8);
            std::vector<std::pair<Rect, int32>> displays;
            Rect r{};
            int32 depth = 0;
            // Displays are gathered first because the array must be sized before it is filled. The
            // loop ends at the first index that reports an error, and keeps 64 at most.
            for (int32 i = 0; WGetIdxDisplayInfo(i, &r, &depth) == 0 && i < 64; i++) displays.push_back({r, depth});
            if (MgErr err = SetArraySizeFromTDPtr(eltTD, 1, storage, int32(displays.size()))) return err;
            // The handle is loaded only after the resize, which may have created or moved it.
            UHandle h = LoadHandleSlot(storage);
            StoreI32(*h, int32(displays.size()));
            for (size_t i = 0; i < displays.size(); i++) {
                // The 4 skips the element count at the start of the array. With elements of 10
                // bytes, the third begins at 4 + 2 * 10 = 24.
                uint8 *elt = *h + 4 + int32(i) * eltSize;
                PutRect(elt, displays[i].first);
                const int16 d = int16(displays[i].second);
                memcpy(elt + depthOffset, &d, 2);
            }
            return mgNoErr;
        }
        case 39: {
            int32 on = 0;
            if (MgErr err = TSGetServerLoggingInfo(nullptr, &on)) return err;
            PutBool(storage, on != 0);
            return mgNoErr;
        }
        case 40: {
            FPath path = nullptr;
            MgErr err = TSGetServerLoggingInfo(&path, nullptr);
            // Having no log path is not an error: the caller gets the not-a-path value instead.
            if (!err && !path && !(path = FNotAPath(nullptr))) err = mgErrMemFull;
            if (!err) err = PutPath(storage, path);
            if (path) FDisposePath(path);
            return err;
        }
        case 45: return PutMadePath(storage, FDefaultDir);
        // These numbers are recognised but not provided here, and are told apart from unknown
        // ones, which get kVIErrBadSelector.
        case 1: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
        case 19: case 20: case 21: case 22: case 23: case 24: case 31: case 36: case 37: case 38:
        case 41: case 42: case 43: case 44:
            return kVIErrUnsupported;
        default:
            return kVIErrBadSelector;
    }
}

MgErr SetAppProp(int32 id, const void *storage) {
    switch (id) {
        case kAppPropVIAccessList:
        case kAppPropTcpAccessList:
            return SetAccessList(id, storage);
        case 45: {
            FPath p = GetPath(storage);
            if (!p || !FIsAbsPath(p)) return mgErrArg;
            if (FExists(p) != 2) return mgErrFileNotFound;
            // FPathToPath replaces copy with a new path, so the caller's storage keeps its own.
            // The old default is disposed of only once the copy exists, so a failure leaves it in
            // place. Nothing is written to the preferences.
            FPath copy = p;
            if (MgErr err = FPathToPath(&copy)) return err;
            if (gQBConfigSettings.defaultDir) FDisposePath(gQBConfigSettings.defaultDir);
            gQBConfigSettings.defaultDir = copy;
            return mgNoErr;
        }
        // Properties that can be read but not written answer like an unknown selector.
        case 0: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 25: case 28: case 29: case 30:
        case 33: case 34:
            return kVIErrBadSelector;
        case 32: return TSSetServerStatus(GetBool(storage));
        case 39: return TSSetServerLoggingStatus(GetBool(storage), "Setting app property"_ps);
        case 40: {
            FPath p = GetPath(storage);
            if (!p || !FIsAbsPath(p)) return mgErrArg;
            return TSSetServerLoggingPath(p, "Setting app property"_ps);
        }
        case 1: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
        case 19: case 20: case 21: case 22: case 23: case 24: case 31: case 36: case 37: case 38:
        case 41: case 42: case 43: case 44:
            return kVIErrUnsupported;
        default:
            return kVIErrBadSelector;
    }
}

}  // namespace

// Works through the entries in order and stops at the first failure. The return value is mgNoErr
// even then, so callers must look at entryErr and position. Position counts from 1: if the third
// entry fails it is 3, the first two keep their effect and the rest are not touched. Zero means
// that no entry failed.
MgErr ThisAppAppAttrVector(AppOpArgs &a) {
    *a.entryErr = 0;
    *a.position = 0;
    const bool remote = IsRemoteCall(a.app, a.flags);
    for (int32 i = 0; a.vector && i < a.count; i++) {
        AttrVectorEntry &e = a.vector[i];
        // An entry without storage is skipped and does not count as a failure.
        if (!e.storage) continue;
        const QBPropRow *row = QBPropPtr(kQBClassApp, e.id);
        MgErr err;
        // The class table's flag bars a remote caller from reading as well as writing, before the
        // property is touched.
        if (remote && row && (row->flags & kQBFlagRemoteRefused))
            err = kVIErrAccessDenied;
        else
            err = e.mode == 0 ? SetAppProp(e.id, e.storage) : GetAppProp(e.id, e.storage);
        if (err) {
            *a.position = i + 1;
            *a.entryErr = err;
            break;
        }
    }
    return mgNoErr;
}
