// The import of VI strings: the file read whole, the VI's section found, the
// VI-level elements applied, the panel objects sent the read-strings edit
// message, then the report and the alerts.
#include "shell/visimport.h"

#include <algorithm>
#include <cstring>

#include "exec/exechooks.h"
#include "exec/panelrecords.h"
#include "exec/runstate.h"
#include "exec/viaccess.h"
#include "exec/virecbits.h"
#include "loader/heapload.h"
#include "loader/loadhooks.h"
#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/editsel.h"
#include "objects/objsupport.h"
#include "objects/selection.h"
#include "objects/textentry.h"
#include "objects/transact.h"
#include "platform/bigendian.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbprintf.h"
#include "platform/qbstring.h"
#include "platform/qbtime.h"
#include "shell/appinit.h"
#include "shell/appmanagers.h"
#include "shell/fpwind.h"
#include "shell/rtmenu.h"
#include "windows/windupdate.h"

namespace {

// The result of an import whose text had an error.
constexpr int32 kVISResultTextError = 42;

// The line between the reports' parts: 44 '#'.
constexpr const char kReportRule[] = "############################################%p";
// A Pascal string: the length byte 1, then the newline. It fills the %p at the end of kReportRule,
// so each print of the rule needs it as its argument.
constexpr uint8 kLineEnd[] = {1, '\n'};

// Item of the import's list (empty when the list or the item is missing).
void VISText(int32 item, PStr out) { AppIndString(kVISStringsID, item, "", out); }

// The text list has no items for two of the type numbers, so later types move down by two: type 9
// gives 16 + 9 = 25 and type 12 gives 16 - 2 + 12 = 26, the next item.
int32 ErrorTextItem(int32 type) {
    return type <= kVISErrClassID ? kVISItemErrorBase + type : kVISItemErrorBase - 2 + type;
}

// Up to kVISContextLen characters of text from position, as a Pascal string.
void Context(LStrHandle text, int32 position, PStr out) {
    // Set first, so that each early return below leaves a valid empty string in out.
    out[0] = 0;
    if (!text || !*text) return;
    const int32 n = (*text)->cnt;
    if (position < 0 || position >= n) return;
    // With 100 bytes of text and position 70 this takes min(60, 30) = 30 bytes. The limit of 60
    // also keeps the length within the Pascal length byte.
    const int32 len = std::min(kVISContextLen, n - position);
    out[0] = uint8(len);
    memcpy(out + 1, (*text)->str + position, size_t(len));
}

void ObjectName(ObjHeap heap, int32 object, PStr out) {
    // An error or warning without an object (object 0) shows an empty name.
    out[0] = 0;
    if (heap && object) PrintableName(heap, object, out);
}

// A counted text of the VI record (description, help tag): big-endian
// length and the bytes, as the VI file holds it. Empty when the handle is
// null or its length does not fit it.
std::string CountedText(UHandle h) {
    // A handle under 4 bytes cannot hold the length word, so it counts as empty before the word is
    // read.
    if (!h || AZGetHandleSize(h) < 4) return {};
    const int32 n = int32(*reinterpret_cast<const ube32 *>(*h));
    // The stored length is compared with the size minus 4; adding 4 to the length instead could
    // overflow for a huge value.
    if (n <= 0 || n > AZGetHandleSize(h) - 4) return {};
    return std::string(reinterpret_cast<const char *>(*h) + 4, size_t(n));
}

// The counterpart of CountedText: a big-endian length, then the bytes. An empty string gives a
// 4-byte handle with length 0, so null means that memory ran out. The caller owns the handle.
UHandle NewCountedText(const std::string &s) {
    UHandle h = AZNewHandle(int32(4 + s.size()));
    if (!h) return nullptr;
    *reinterpret_cast<ube32 *>(*h) = uint32(s.size());
    if (!s.empty()) memcpy(*h + 4, s.data(), s.size());
    return h;
}

// The whole strings file in a new text handle.
MgErr ReadStringsFile(FPath path, LStrHandle *out) {
    *out = nullptr;
    File fd = nullptr;
    // A regular file only: a FIFO or a device could hold the user-interface
    // thread.
    MgErr err = FMOpenRegular(&fd, path, denyWriteOnly);
    // Nothing is open or allocated yet, so there is nothing to undo here.
    if (err) return err;
    int32 size = 0;
    err = FMFileSize(fd, &size);
    // The handle needs 4 bytes more than the file for the count in front, and that sum must still
    // fit an int32.
    if (!err && size > INT32_MAX - 4) err = mgErrMemFull;
    LStrHandle text = nullptr;
    if (!err) {
        text = reinterpret_cast<LStrHandle>(AZNewHandle(size + 4));
        if (!text) err = mgErrMemFull;
    }
    int32 got = 0;
    if (!err) {
        err = FMRead(fd, size, &got, (*text)->str);
        // Reaching the end early is no failure: the count is set to the bytes actually read, not
        // to the size measured before.
        if (err == mgErrEOF) err = mgNoErr;
        (*text)->cnt = got;
    }
    // The file is closed whether or not the read worked. A read error takes precedence over one
    // from closing.
    const MgErr closed = FMClose(fd);
    if (!err) err = closed;
    // A failed close also discards the text, so the caller receives a handle to dispose of exactly
    // when the result is mgNoErr.
    if (err && text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
    if (!err) *out = text;
    return err;
}

// One import: the state of the reader and what the VI level changed.
struct Import {
    UHandle vi;
    // The parse state points at this member (ImportVIStrings sets state.status), so an Import must
    // stay where it is once that pointer is set.
    VISStatus status;
    VISParseState state{};
    // Collects the VI-level changes of all steps, so that ImportVIStrings reports the VI modified
    // once at the end.
    bool changed = false;

    // Records a VI-level error at the position reached; false.
    bool Fail(int32 err) {
        // The constant false lets a step record its error and leave in one statement, "return
        // Fail(...)".
        VISNoteError(&status, err, 0, state.position);
        return false;
    }
    // Passes a reader's result through: kVISOK gives true, anything else is recorded and gives
    // false, which ends the step that asked.
    bool Ok(int32 err) { return err == kVISOK || Fail(err); }

    // Puts text into the record's counted-text slot unless it holds that
    // text already; false when memory fails (error recorded).
    bool SetCountedText(decltype(VIRecord::description) VIRecord::*slot, const std::string &text) {
        UHandle old = (VIRec(vi)->*slot).get();
        // Equal text leaves the handle and the changed mark alone, so importing an unchanged text
        // does not make the VI modified.
        if (old && CountedText(old) == text) return true;
        // The new handle is made before the old one is disposed of, so running out of memory
        // leaves the record with its old text.
        UHandle h = NewCountedText(text);
        if (!h) return Fail(kVISErrMemory);
        if (old) AZDisposeHandle(old);
        VIRec(vi)->*slot = h;
        changed = true;
        return true;
    }

    bool Title();
    bool HelpPath();
    bool HelpTag();
    bool MenuPath();
    bool Description();
    bool Section();
};

// The element holds either the no-title tag or text. The peek tells them apart without consuming
// anything, so the branch chosen can read from the same place.
bool Import::Title() {
    if (!Ok(VISExpectTag(&state, kVISTokTitle, true))) return false;
    VISTagPeek peek;
    if (!Ok(VISPeekTag(&state, true, &peek))) return false;
    int32 titleChanged = 0;
    MgErr err;
    if (peek.token == kVISTokNoTitle && !peek.end) {
        VISAttr name[1];
        if (!Ok(VISReadStartTag(&state, kVISTokNoTitle, gNoTitleAttrs, name, 0))) return false;
        // A null title stands for the no-title tag; an empty text goes through the other branch as
        // an empty string.
        err = ChangeInstrumentTitle(vi, nullptr, &titleChanged);
    } else {
        std::string text;
        if (!Ok(VISReadText(&state, &text))) return false;
        uint8 title[256];
        StringToPStr(text, title);
        err = ChangeInstrumentTitle(vi, title, &titleChanged);
    }
    // Whatever error the title change returns is recorded as a memory error, at the position the
    // reader has reached.
    if (err) return Fail(kVISErrMemory);
    changed |= titleChanged != 0;
    return Ok(VISExpectTag(&state, kVISTokTitle, false));
}

// The element is read through its end tag before the record is touched, so a malformed element
// changes nothing. Then four cases follow: neither path, only the old, only the new, or both.
bool Import::HelpPath() {
    if (!Ok(VISExpectTag(&state, kVISTokHelpPath, true))) return false;
    FPath given = nullptr;
    if (!Ok(VISReadOptionalPath(&state, &given, 0))) return false;
    // Holds the path just read across the returns below. Setting path.p to null marks that the
    // record has taken it over.
    OwnedPath path(given);
    if (!Ok(VISExpectTag(&state, kVISTokHelpPath, false))) return false;
    VIRecord *rec = VIRec(vi);
    FPath old = reinterpret_cast<FPath>(rec->helpPath.get());
    if (old && !path.p) {
        FDisposePath(old);
        VIRec(vi)->helpPath = nullptr;
        changed = true;
    } else if (!old && path.p) {
        rec->helpPath = reinterpret_cast<UHandle>(path.p);
        path.p = nullptr;
        changed = true;
    } else if (old && FPathCmp(old, path.p) != 0) {
        // The new path is copied into the record's existing one, so the path read here stays with
        // its local owner.
        if (FPathCpy(old, path.p)) return Fail(kVISErrMemory);
        changed = true;
    }
    return true;
}

bool Import::HelpTag() {
    std::string tag;
    if (!Ok(VISReadTextElement(&state, kVISTokHelpTag, &tag))) return false;
    UHandle old = VIRec(vi)->helpTag.get();
    // An empty tag is stored as no handle at all, not as a handle with length 0.
    if (tag.empty()) {
        if (old) {
            AZDisposeHandle(old);
            VIRec(vi)->helpTag = nullptr;
            changed = true;
        }
        return true;
    }
    return SetCountedText(&VIRecord::helpTag, tag);
}

bool Import::MenuPath() {
    VISAttr type[1];
    if (!Ok(VISReadStartTag(&state, kVISTokRtmPath, gRtmAttrs, type, 0))) return false;
    // -1 means that the element has no type attribute; the kind then follows from whether a path
    // is given.
    int32 kind = -1;
    if (type[0].present) {
        kind = VISLookupName(gRtmAttrVals, 3, type[0].text);
        if (kind < 0) return Fail(kVISErrBadValue);
    }
    FPath given = nullptr;
    // A path is read for the custom kind or an unstated one. For the other named kinds the end tag
    // must follow at once.
    if ((kind < 0 || kind == kRTMenuCustom) && !Ok(VISReadOptionalPath(&state, &given, 0))) return false;
    OwnedPath path(given);
    // Without a type attribute, a path makes the menu custom and a missing path makes it the
    // default.
    if (kind < 0) kind = path.p ? kRTMenuCustom : kRTMenuDefault;
    if (!Ok(VISExpectTag(&state, kVISTokRtmPath, false))) return false;
    VIRecord *rec = VIRec(vi);
    const uint32 word = rec->rtMenuFlags;
    FPath old = reinterpret_cast<FPath>(rec->rtMenuPath.get());
    if (uint32(kind) != (word & kRTMKindMask) || (old && path.p && FPathCmp(old, path.p) != 0)) {
        if (old) FDisposePath(old);
        rec = VIRec(vi);
        // The record takes the path over. For a kind without a path this stores null, which also
        // clears the pointer to the path disposed of above.
        rec->rtMenuPath = reinterpret_cast<UHandle>(path.p);
        path.p = nullptr;
        // The kind bits alone are replaced; the other flags of the word keep their values.
        rec->rtMenuFlags = (word & ~kRTMKindMask) | uint32(kind);
        changed = true;
    }
    return true;
}

// Unlike the help tag, an empty description is not turned into a null handle; it goes to
// SetCountedText like other text.
bool Import::Description() {
    std::string desc;
    if (!Ok(VISReadTextElement(&state, kVISTokDesc, &desc))) return false;
    return SetCountedText(&VIRecord::description, desc);
}

// Steps up to the panel: the section, its header, title, help, menu and
// description. False when an error was recorded.
bool Import::Section() {
    const std::string name = PStrToString(VIGetName(vi));
    if (VISFindSection(&state, name) != kVISOK) {
        // Back to the start, because Fail records the current position and the search has no
        // useful place to show.
        VISSetPos(&state, 0);
        return Fail(kVISErrNoSection);
    }
    VISAttr header[kVISMaxAttrs];
    if (!Ok(VISReadStartTag(&state, kVISTokVI, gVIAttrs, header, 0))) return false;
    // A header without a syntax version counts as version 1, whose sections go from the title
    // straight to the description.
    state.syntaxVersion = header[kVISAttrVISyntax].present ? header[kVISAttrVISyntax].number : 1;
    // -1 marks a missing version attribute; VISFormatErrorList tests for it to choose the text of
    // the warning.
    status.version = header[kVISAttrVIVersion].present ? header[kVISAttrVIVersion].number : -1;
    status.revision = header[kVISAttrVIRevision].present ? header[kVISAttrVIRevision].number : -1;
    // A different version is a warning and the import goes on. A missing one, -1, becomes
    // 0xFFFFFFFF in this comparison.
    if (uint32(status.version) != VIGetVersion(vi)) VISNoteError(&status, kVISWarnVersion, 0, 0);
    // The name parsed from the header must equal the VI's name exactly, else the section counts as
    // not found.
    if (header[kVISAttrVIName].text != name) {
        VISSetPos(&state, 0);
        return Fail(kVISErrNoSection);
    }
    // The calls follow the order of the elements in the file, since each step expects its own tag
    // next; reordering them changes the format accepted.
    if (!Title()) return false;
    if (state.syntaxVersion >= 2) {
        if (!HelpPath() || !HelpTag()) return false;
        // Sections of global and control VIs go from the help tag directly to the description, so
        // asking for a menu element there would fail.
        if (VIGetKind(vi) == kVIKindStandard && !MenuPath()) return false;
    }
    return Description();
}

// The panel objects read their elements: the read-strings edit message to
// the panel root, in the panel's window (the hidden one without).
int32 ReadPanel(ObjHeap heap, VISParseState *state) {
    EmptySelection(heap);
    WindHandle window = ListedPanelWindow(heap);
    if (!window) window = gClosedWindow;
    WPortSave save{};
    if (window) WSetup(window, &save);
    ActionRec rec{};
    // The objects get the same parse state, so they read on from where the description ended, and
    // the caller continues from where they stop.
    rec.edit.vis = state;
    rec.edit.stringsVersion = state->syntaxVersion;
    const int32 reply = oEditSelection(heap, PanelRoot(heap), kEditReadStrings, &rec);
    // WSetup and WRestore form a pair under the same window test; the caller's port is back before
    // the reply is returned.
    if (window) WRestore(&save);
    return reply;
}

// Appends the report to the report file.
// Returns: mgNoErr; the error of opening, positioning or creating it.
MgErr WriteReport(FPath report, FPath strings, UHandle vi, ObjHeap heap, const VISStatus &status,
                  LStrHandle text, const std::string &warnings) {
    File fd = nullptr;
    MgErr err = FMOpen(&fd, report, openReadWrite, denyWriteOnly);
    if (!err) {
        // New text goes after the earlier reports, so the existing file is opened without being
        // emptied.
        err = FMSeek(fd, 0, fEnd);
        if (err) {
            FMClose(fd);
            return err;
        }
    } else if (err == mgErrFileNotFound) {
        // Creation is tried just for a missing file; other errors of opening are returned as they
        // are.
        err = FCreate(&fd, report, FGetDefPerm(0666), openReadWrite, denyWriteOnly, nullptr);
    }
    if (err) return err;
    UHandle path = PathToCString(strings);
    const char *pathText = path ? reinterpret_cast<const char *>(*path) : "";
    ConstPStr name = VIGetName(vi);
    const bool error = status.errType != kVISErrNone;
    // lastWarning is an index, so -1 means no warnings and 2 means three.
    const int32 warningCount = status.lastWarning + 1;
    uint8 heading[256];
    char format[256];
    // An error takes precedence over warnings, both in the heading and in the body below.
    VISText(error ? kVISItemHeadError : warningCount ? kVISItemHeadWarnings : kVISItemHeadClean, heading);
    PToCStr(heading, format);
    FPrintf(fd, kReportRule, kLineEnd);
    // The warnings heading takes the count as an extra first argument, so these argument lists
    // must agree with the formats in the text list.
    if (!error && warningCount) FPrintf(fd, format, warningCount, name, pathText);
    else FPrintf(fd, format, name, pathText);
    char when[kDateTimeTextSize];
    FPrintf(fd, "%s%p", ASCIITimeBuf(TimeInSecs(), when), kLineEnd);
    FPrintf(fd, kReportRule, kLineEnd);
    if (error) {
        uint8 message[256];
        VISFormatError(&status, heap, text, message);
        FPrintf(fd, "%p", message);
    } else if (warningCount) {
        // Written as raw bytes, so a percent sign in an object name or context is not taken for a
        // format.
        FMWrite(fd, int32(warnings.size()), nullptr, warnings.data());
    }
    if (path) AZDisposeHandle(path);
    FFlush(fd);
    return FMClose(fd);
}

void Alert(ConstPStr message) { OneButtonAlert(kAlertPStr, message, nullptr, kAlertCentre, kAlertCentre); }

// A failure of the strings file or of the report file: the debug line and,
// with alerts, the item's alert. Returns err.
int32 FileFailed(MgErr err, uint8 showAlerts, int32 item) {
    DBPrintf("ImportVIStrings: error on file operation: %ld", long(err));
    if (showAlerts) {
        uint8 message[256];
        VISText(item, message);
        Alert(message);
    }
    return err;
}

// The VI-level refusal: kinds other than standard, global and control VIs,
// and VIs that run.
bool Importable(UHandle vi) {
    const int32 kind = VIGetKind(vi);
    if (kind != kVIKindStandard && kind != kVIKindGlobal && kind != kVIKindCustomControl) return false;
    return (uint32(VIExecState(vi)) & (kVIStateBitActive | kVIStateBitRunning)) == 0;
}

// Undoes the packing of DoImportVIStrings: the order strings, showAlerts, report must be the same
// in both places.
int32 TransactImport(UHandle vi, intptr_t strings, intptr_t showAlerts, intptr_t report) {
    return ImportVIStrings(vi, reinterpret_cast<FPath>(strings), uint8(showAlerts != 0),
                           reinterpret_cast<FPath>(report));
}

}  // namespace

void VISFormatError(const VISStatus *status, ObjHeap heap, LStrHandle text, PStr out) {
    uint8 format[256], errText[256], context[256], name[256];
    VISText(ErrorTextItem(status->errType), errText);
    Context(text, status->errPosition, context);
    // The two items differ in their arguments: with an object its name comes before the error
    // text, the line and the context.
    if (status->errObject) {
        VISText(kVISItemObjectError, format);
        ObjectName(heap, status->errObject, name);
        PPrintfp(out, format, name, errText, status->errLine, context);
    } else {
        VISText(kVISItemVIError, format);
        PPrintfp(out, format, errText, status->errLine, context);
    }
}

std::string VISFormatErrorList(const VISStatus *status, UHandle vi, ObjHeap heap, LStrHandle text) {
    std::string lines;
    // The cap keeps the loop inside the warnings array whatever lastWarning says.
    const int32 stored = std::min(status->lastWarning + 1, kVISMaxWarnings);
    for (int32 i = 0; i < stored; i++) {
        const VISWarning &w = status->warnings[i];
        uint8 format[256], line[256];
        if (w.type == kVISWarnVersion) {
            uint8 mine[256], theirs[256] = {0};
            BuildVersStr(VIGetVersion(vi), mine);
            // A section without "QBversion" is warned of too, but has no
            // version to show.
            const bool none = status->version == -1;
            if (!none) BuildVersStr(uint32(status->version), theirs);
            VISText(none ? kVISItemNoVersionWarning : kVISItemVersionWarning, format);
            PPrintfp(line, format, mine, theirs);
        } else {
            uint8 name[256], context[256];
            ObjectName(heap, w.object, name);
            Context(text, w.position, context);
            VISText(kVISItemAttrWarning, format);
            PPrintfp(line, format, name, w.line, context);
        }
        lines += PStrToString(line);
    }
    return lines;
}

extern "C" int32 ImportVIStrings(UHandle vi, FPath strings, uint8 showAlerts, FPath report) {
    if (!vi || !Importable(vi)) return 0;
    // A report path equal to the strings file is ignored, since the report would be appended to
    // the import's own input.
    const bool reportWanted = report && FIsAPath(report) && !FIsEmptyPath(report) && FPathCmp(report, strings) != 0;
    if (MgErr err = LoadFPHeap(vi)) return err;
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    if (!heap) return 1;

    LStrHandle text = nullptr;
    // The whole file is in memory before any VI value changes, so a file that cannot be read
    // leaves those values as they were.
    const MgErr fileErr = ReadStringsFile(strings, &text);
    if (fileErr) return FileFailed(fileErr, showAlerts, kVISItemReadFailed);

    Import im{vi, {}};
    VISInitStatus(&im.status);
    im.state.text = text;
    im.state.status = &im.status;
    const uint32 flags = VIGetFlags(vi);
    // Remembered so that the flag is cleared at the end only if this import set it.
    const bool wasUpdating = (flags & kVIFlagStringsUpdate) != 0;
    VISetFlags(vi, flags | kVIFlagStringsUpdate);

    int32 reply = 0;
    if (im.Section()) {
        reply = ReadPanel(heap, &im.state);
        // When the reply has the stop bit the closing tag is not looked for, so no second error is
        // noted for it here.
        if (!(reply & kVISReplyStop)) im.Ok(VISExpectTag(&im.state, kVISTokVI, false));
    }
    // Done after an error too, because values applied before the error stay in the VI.
    if (im.changed) VIDocMod(vi, 0, 0);
    // The flags are read again instead of restored from the copy, so other flags changed during
    // the import keep their new values.
    if (!wasUpdating) VISetFlags(vi, VIGetFlags(vi) & ~kVIFlagStringsUpdate);

    const bool error = im.status.errType != kVISErrNone;
    const std::string warnings = error ? std::string() : VISFormatErrorList(&im.status, vi, heap, text);
    MgErr reportErr = mgNoErr;
    // A report error is kept until the alerts have been shown and the text disposed of.
    if (reportWanted) reportErr = WriteReport(report, strings, vi, heap, im.status, text, warnings);
    if (showAlerts && error) {
        uint8 message[256];
        VISFormatError(&im.status, heap, text, message);
        Alert(message);
    } else if (showAlerts && !warnings.empty()) {
        uint8 message[256];
        // A Pascal string holds at most 255 characters, while the report gets the full list.
        StringToPStr(warnings, message);
        Alert(message);
    }
    // Not earlier: the report and the messages above take their context from this text.
    AZDisposeHandle(reinterpret_cast<UHandle>(text));
    if (reportErr) return FileFailed(reportErr, showAlerts, kVISItemReportFailed);
    if (reply & kVISReplyMemFull) return mgErrMemFull;
    // The & binds tighter than ||, so this tests the reply's error bit or a recorded error. A
    // report error and lack of memory have already returned their own codes.
    return reply & kVISReplyError || error ? kVISResultTextError : 0;
}

extern "C" int32 DoImportVIStrings(UHandle vi, FPath strings, int32 showAlerts, FPath report) {
    ObjHeap heap = reinterpret_cast<ObjHeap>(GetFPHeap(vi));
    if (!heap) return 1;
    // Done before the transaction, so that text still being typed is in the panel before the
    // import replaces strings there.
    EnterText(heap);
    VIActionBlock block{{reinterpret_cast<intptr_t>(strings), showAlerts, reinterpret_cast<intptr_t>(report)}, 0};
    DoVITransaction(vi, kActImportStrings, &block);
    return int32(block.result);
}

void ShellInstallVIStrings() {
    TransactServices transact{};
    transact.importVIStrings = TransactImport;
    TransactSetHooks(transact);
    AppManagers managers{};
    // This route gets ImportVIStrings itself; the text commit and the transaction belong to
    // DoImportVIStrings.
    managers.importVIStrings = ImportVIStrings;
    AppManagersSetHooks(managers);
}
