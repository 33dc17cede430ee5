// The application settings records: their built-in defaults, and copying
// and disposing of a record with the handles it owns.
#include "shell/appsettings.h"

#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "shell/folders.h"

namespace {

// A new list of copies of the paths of from; null when memory fails.
HObjList DupPathList(HObjList from) {
    HObjList list = NewPathList();
    if (!list) return nullptr;
    for (int32 i = 0; i < (*from)->count; i++) {
        FPath p = DupPath(static_cast<FPath>((*from)->items[i]));
        // Inserting at the current count appends, so the copies keep the source's order. A copy
        // the list did not take is still owned here and is disposed of by itself, before the list
        // goes with the copies it holds.
        if (!p || HObjListInsert(list, p, (*list)->count) != mgNoErr) {
            if (p) FDisposePath(p);
            DisposePathList(list);
            return nullptr;
        }
    }
    return list;
}

CPStrHandle CopyStrList(CPStrHandle from) {
    if (!from) return nullptr;
    UHandle h = reinterpret_cast<UHandle>(from);
    // AZHandToHand replaces the handle in h with one to a copy; from, passed by value, stays with
    // its owner.
    if (AZHandToHand(&h) != mgNoErr) return nullptr;
    return reinterpret_cast<CPStrHandle>(h);
}

}  // namespace

extern "C" QBConfigSettings QBConfigBuiltInSettings(void) {
    // Value-initialised, so a handle not assigned below is null, which copying and disposing take
    // as none.
    QBConfigSettings s{};
    s.menuSetup[0] = 7;
    // The length byte 7 stands in front of the seven characters; a Pascal string needs no
    // terminator, so none is copied.
    memcpy(s.menuSetup + 1, "default", 7);
    s.offscreenUpdates = 1;
    s.panelBackground = 0xB3B3B3;
    s.execPaletteForeground = 0x000000;
    s.execPaletteBackground = 0xEEEEEE;
    s.useNewPrintHeader = 1;
    s.blinkSpeed = 1000;
    s.blinkFG = 0xFFFF00;
    s.blinkBG = 0xFF0000;
    s.showTipStrings = 1;
    s.oleEnabled = 1;
    s.tcpPort = 3363;
    s.tcpParanoid = 1;
    s.tcpMaxMessage = 16 * 1024 * 1024;
    s.updateSubVICtrlsFromIUseConsts = 1;
    s.viCallsEnabled = s.viPropertiesEnabled = s.appPropertiesEnabled = 1;
    s.viCaptionTipStrings = 1;
    s.defPrecision = 1;
    s.formulaBoxPrecision = 10;
    s.flushDrawing = 1;
    s.checkAvailDiskSpace = 1;
    s.warnMin = 2000;
    s.abortMin = 500;
    s.eSysStdNParallel = -2;
    s.useLocaleDecimalPt = 1;
    s.defaultWindRect = Rect{0, 0, 400, 550};
    return s;
}

// Both records are filled by a call during dynamic initialisation, so an initialiser in another
// source file may run earlier and still see zeros.
QBConfigSettings gQBConfigSettings = QBConfigBuiltInSettings();
QBConfigSettings gQBConfigDefaults = QBConfigBuiltInSettings();

uint8 gQuarbitDirToken[] = "\006libdir";


extern "C" MgErr QBConfigSettingsCopy(QBConfigSettings *to, const QBConfigSettings *from) {
    // A record copied onto itself must return here, since the next step would dispose of the
    // handles it is about to copy.
    if (to == from) return mgNoErr;
    // The target must already be a valid record, zeroed or filled: its non-null handles are freed
    // here.
    QBConfigSettingsDispose(to);
    *to = *from;
    bool ok = true;
    // The assignment above leaves the target holding the source's own handles. Each slot is
    // overwritten even after an earlier copy failed, because a slot left alone would be disposed
    // of through both records. A new handle field therefore needs an entry here and in
    // QBConfigSettingsDispose.
    for (FPath QBConfigSettings::*slot :
         {&QBConfigSettings::libDir, &QBConfigSettings::viLibDir, &QBConfigSettings::ctrlLibDir,
          &QBConfigSettings::helpDir, &QBConfigSettings::projectDir, &QBConfigSettings::defaultDir,
          &QBConfigSettings::tmpDir, &QBConfigSettings::menusDir, &QBConfigSettings::rtMenusDir}) {
        to->*slot = DupPath(from->*slot);
        ok = ok && (!(from->*slot) || to->*slot);
    }
    to->tcpAccess = CopyStrList(from->tcpAccess);
    to->viAccess = CopyStrList(from->viAccess);
    for (HObjList QBConfigSettings::*slot :
         {&QBConfigSettings::viSearchPath, &QBConfigSettings::editRecentPaths,
          &QBConfigSettings::execRecentPaths}) {
        // DupPathList dereferences its source, so a null list is handled here.
        to->*slot = from->*slot ? DupPathList(from->*slot) : nullptr;
        ok = ok && (!(from->*slot) || to->*slot);
    }
    ok = ok && (!from->tcpAccess || to->tcpAccess) && (!from->viAccess || to->viAccess);
    return ok ? mgNoErr : mgErrMemFull;
}

extern "C" void QBConfigSettingsDispose(QBConfigSettings *s) {
    // The loop runs over the fields' addresses, so the null is written into the record itself and
    // a later dispose or copy does not free the same path twice.
    for (FPath *slot : {&s->libDir, &s->viLibDir, &s->ctrlLibDir, &s->helpDir, &s->projectDir,
                        &s->defaultDir, &s->tmpDir, &s->menusDir, &s->rtMenusDir}) {
        if (*slot) FDisposePath(*slot);
        *slot = nullptr;
    }
    for (CPStrHandle *list : {&s->tcpAccess, &s->viAccess}) {
        if (*list) AZDisposeHandle(reinterpret_cast<UHandle>(*list));
        *list = nullptr;
    }
    for (HObjList *list : {&s->viSearchPath, &s->editRecentPaths, &s->execRecentPaths}) {
        DisposePathList(*list);
        *list = nullptr;
    }
}

