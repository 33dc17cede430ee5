// The print manager: print records, the print window and pages of a job,
// and the commands that take a finished job to the printer (shell/print.h).
#include "shell/print.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "exec/shellhooks.h"
#include "exec/virecbits.h"
#include "graphics/drawport.h"
#include "graphics/image.h"
#include "graphics/imageclip.h"
#include "loader/loadhooks.h"
#include "platform/mgconfig.h"
#include "platform/qbconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "shell/appinit.h"
#include "shell/cmdrun.h"
#include "shell/dialog.h"
#include "shell/dialogitems.h"
#include "shell/print_internal.h"
#include "windows/wind.h"

// Runs print jobs on state shared by all its functions: the printer settings, one open window and
// page, and gPError. PDefault, PLoadInfo and PValidate prepare a record, then POpenWind, pairs of
// POpenPage and PClosePage, and PCloseWind carry one job at a time. In PostScript mode a single
// file takes the whole job. In standard mode each page is drawn in a pixmap and dumped to its own
// file, and PCloseWind has xpr join the files before the print command runs. The first error stays
// in gPError and stops the later steps until POpen clears it, while the job's files are still
// removed.
WindHandle gPrWind = nullptr;

namespace {

// Width and height of each paper of the ring, in inches.
struct Paper {
    double width, height;
};
// Inches in a millimetre: 210 * kMM is about 8.27.
constexpr double kMM = 1.0 / 25.4;
// The index is the ring's value and gSettings.paper, so the order must follow the ring.
constexpr Paper kPapers[kPaperCount] = {
    {8.5, 11},
    {8.5, 14},
    {11, 17},
    {297 * kMM, 420 * kMM},
    {210 * kMM, 297 * kMM},
    {250 * kMM, 354 * kMM},
    {182 * kMM, 257 * kMM},
};

constexpr int32 kResolution = 72;
// In inches, at each edge. PPrintableRect takes a whole inch off both sides of the paper for the
// same two halves, so the two must change together.
constexpr float32 kMinimumMargin = 0.5f;
constexpr int32 kPrintWindowStyle = 0x4000;

// Margin units of the word at offset 48 (bits 0-3).
constexpr int32 kMarginUnitMask = 0xF;
constexpr int32 kMarginNone = 0, kMarginInches = 1, kMarginMillimetres = 2;

// Orientations of layout version 1.
constexpr int32 kOldPortrait = 2, kOldLandscape = 3;

// VI file version up to which stored records lack the newer layouts'
// options.
constexpr uint32 kVersionNoNewerOptions = 0x05008003;

// The first paper upright: (11 - 1) * 72 = 720 high and (8.5 - 1) * 72 = 540 wide.
PrinterSettings gSettings{0, 0, kResolution, kResolution, Rect{0, 0, 720, 540}};
std::string gCommand = "lpr";
std::string gXprOptions;
std::string gFolderOverride;
// Tells an empty override from none. With an empty one there is no job folder, so the file names
// are empty and creating a job file fails.
bool gHasFolderOverride = false;
RsrcFileRefnum gDialogFile = kNoRsrcFile;

// The open job: its PostScript page image and file, the page pixmap of
// standard mode, the number of pages written.
ImageID gPSImage = 0;
File gPSFile = nullptr;
// PCloseWind prints and removes the PostScript file just when this is set, so a file this job did
// not create is left alone.
bool gPSFileMade = false;  // this job made the page file of PostScript mode
ImageID gPagePixmap = 0;
IPortSave gPageSave{};
// In standard mode this is also the number of the next page file, as the files count from 0.
int16 gJobPages = 0;
// The device rectangle of the record, kept while a page is open.
Rect gDeviceRect{};
bool gPageOpen = false;

// Points into the handle's block, so it must be taken again after the handle changes size.
PrintRecord *Rec(UHandle h) { return reinterpret_cast<PrintRecord *>(*h); }

void SetRect(BERect &r, const Rect &v) {
    r.top = v.top;
    r.left = v.left;
    r.bottom = v.bottom;
    r.right = v.right;
}

int16 Clamp16(double v) {
    // Written as a negated test so that a NaN lands here as well. Otherwise 40000 gives 32767, and
    // fractions are cut toward zero.
    if (!(v > -32768.0)) return -32768;
    if (v > 32767.0) return 32767;
    return int16(v);
}

}  // namespace

// An unknown paper counts as the first. Paper 1 (8.5 by 14) gives a height of 936 and a width of
// 540 upright; any nonzero orientation swaps them to 540 by 936. Fractions are cut: 210 by 297 mm
// gives 523 by 769.
extern "C" Rect PPrintableRect(int32 paper, int32 orientation) {
    if (paper < 0 || paper >= kPaperCount) paper = 0;
    const Paper &p = kPapers[paper];
    const int16 h = int16((p.height - 1) * 72), w = int16((p.width - 1) * 72);
    return orientation ? Rect{0, 0, w, h} : Rect{0, 0, h, w};
}

namespace {

std::string JobFolder() {
    if (gHasFolderOverride) return gFolderOverride;
    const char *folder = AppTmpFolderText();
    return folder ? folder : "";
}

// An empty result means that there is no folder. CreateJobFile turns it into an error and
// RemoveJobFile ignores it.
std::string FileInFolder(const std::string &name) {
    std::string folder = JobFolder();
    if (folder.empty()) return "";
    if (folder.back() != '/') folder += '/';
    return folder + name;
}

// Creates the file exclusively with mode 0600; never through a link.
MgErr CreateJobFile(const std::string &name, File *out) {
    *out = nullptr;
    if (name.empty()) return mgErrFileNotFound;
    FPath p = nullptr;
    if (MgErr err = FTextToPath(name.c_str(), int32(name.size()), &p)) return err;
    OwnedPath owned(p);
    return FCreate(out, p, 0600, openReadWrite, denyNeither, nullptr);
}

// Used for cleaning up, so failures are not reported and a file that is already gone does no harm
// to the job.
void RemoveJobFile(const std::string &name) {
    if (name.empty()) return;
    FPath p = nullptr;
    if (FTextToPath(name.c_str(), int32(name.size()), &p) != mgNoErr) return;
    OwnedPath owned(p);
    FRemove(p);
}

void SetError(MgErr err) {
    // Keeps the first error, so a later failure that follows from it does not hide it. Passing
    // mgNoErr changes nothing.
    if (!gPError) gPError = err;
}

// Reads a string preference into out; out unchanged when it is missing.
void ReadStringPref(ConstPStr key, std::string *out) {
    UHandle text = AZNewHandle(0);
    // The value is a Pascal string: the length is in the first byte and the text follows it.
    if (text && CfgGetDefault(cfgTypeString, key, &text) == mgNoErr && AZGetHandleSize(text) > 0)
        out->assign(reinterpret_cast<const char *>(*text) + 1, (*text)[0]);
    if (text) AZDisposeHandle(text);
}

int32 RunWithInput(const std::vector<std::string> &argv, const std::string &input) {
    const int32 status = CmdRun(argv, input.c_str());
    if (status) DBPrintf("%s returned %ld", argv.empty() ? "(no command)" : argv[0].c_str(), long(status));
    return status;
}

// Runs the print command on the file.
void RunPrintCommand(const std::string &file) {
    // Split anew for each job, so options typed after the command's name become arguments of their
    // own.
    std::vector<std::string> argv = CmdSplitWords(gCommand);
    if (RunWithInput(argv, file)) SetError(kPrintErrAborted);
}

}  // namespace

// Joins page files 0 to pages - 1 into one output file and prints it. Once a step fails, the
// remaining pages are not converted, but the loop goes on so that their files are removed.
void PrintConvertAndPrintPages(int32 pages) {
    const std::string output = PrintOutputFileName();
    bool converted = true;
    for (int32 n = 0; n < pages; n++) {
        const std::string page = PrintPageFileName(n);
        if (converted && !gPError) {
            std::vector<std::string> argv{"xpr"};
            for (std::string &w : CmdSplitWords(gXprOptions)) argv.push_back(std::move(w));
            argv.push_back(gSettings.orientation ? "-landscape" : "-portrait");
            // The first page starts the output file and the later ones are added to it. Two pages
            // run as "-output out page0", then "-append out page1".
            argv.push_back(n == 0 ? "-output" : "-append");
            argv.push_back(output);
            argv.push_back(page);
            if (CmdRun(argv, nullptr)) {
                DBPrintf("xpr failed on page %ld", long(n));
                SetError(kPrintErrAborted);
                converted = false;
            }
        }
        RemoveJobFile(page);
    }
    // A job without pages, or one with an error, sends nothing to the printer.
    if (pages > 0 && !gPError) RunPrintCommand(output);
    RemoveJobFile(output);
}

namespace {

void PaintWhite(const Rect &r) {
    // An empty strip is skipped, which happens in PClosePage when the imageable rectangle reaches
    // the paper's edge.
    if (r.top >= r.bottom || r.left >= r.right) return;
    DSelectNormPen(0xFFFFFF, 0xFFFFFF);
    DPaintRect(&r);
}

bool MarginIsSound(float32 m) { return std::isfinite(m) && m >= 0.0f; }

}  // namespace

// ---- Seams ----

void PrintSetJobFolder(const char *folder) {
    // Null goes back to the application's temporary folder; an empty string stays an override.
    gHasFolderOverride = folder != nullptr;
    gFolderOverride = folder ? folder : "";
}

// The process id keeps programs running at the same time apart: process 4321 names its page 2
// "vipg4321.002". Creating and removing both build the name from the number, so no list of names
// is kept.
std::string PrintPageFileName(int32 page) {
    char name[48];
    snprintf(name, sizeof name, "vipg%ld.%03ld", long(getpid()), long(page));
    return FileInFolder(name);
}

std::string PrintOutputFileName() {
    char name[48];
    snprintf(name, sizeof name, "viprint-%ld", long(getpid()));
    return FileInFolder(name);
}

const std::string &PrintCommand() { return gCommand; }
const std::string &PrintXprOptions() { return gXprOptions; }

// Changes the strings in memory and not the preferences; a later PInit replaces them.
void PrintSetCommands(const char *command, const char *xprOptions) {
    gCommand = command ? command : "";
    gXprOptions = xprOptions ? xprOptions : "";
}

// PLoadInfo calls this before it uses any field of a record read from a file. The size is tested
// first because the rest reads the bytes as a PrintRecord.
bool PrintStoredRecordIsSound(const uint8 *bytes, int32 size) {
    if (!bytes || size < kPrintRecordSize) return false;
    const PrintRecord &r = *reinterpret_cast<const PrintRecord *>(bytes);
    const int32 version = r.version;
    if (version < 1 || version > kPrintRecordVersion) return false;
    const int32 orientation = r.orientation;
    // Admits 0 and 1 as well as the older 2 and 3, which PLoadInfo turns into 0 and 1.
    if (orientation < 0 || orientation > kOldLandscape) return false;
    const Rect paper = r.paper.get();
    const float32 resolution = r.resolution;
    if (paper.bottom <= 0 || paper.right <= 0) return false;
    // The page size in device units must stay a 16-bit coordinate.
    if (!std::isfinite(resolution) || resolution <= 0.0f || paper.bottom * resolution > 32767.0f ||
        paper.right * resolution > 32767.0f)
        return false;
    const int32 unit = int32(r.marginUnit) & kMarginUnitMask;
    if (unit > kMarginMillimetres) return false;
    // Margins in points must leave some of the page between them.
    const float32 toPoints = unit == kMarginMillimetres ? float32(72.0 * kMM) : 72.0f;
    float32 m[4];
    // NaN, infinite and negative values are refused in all three sets of margins, and the limit on
    // m keeps the sums below small.
    for (int32 i = 0; i < 4; i++) {
        m[i] = r.margins[i];
        if (!MarginIsSound(m[i]) || !MarginIsSound(r.effectiveMargins[i]) || !MarginIsSound(r.minimumMargins[i]))
            return false;
        if (m[i] > 32767.0f) return false;
    }
    const float32 maxSide = paper.bottom > paper.right ? paper.bottom : paper.right;
    // Both pairs are measured against the longer side, so the result does not depend on the
    // orientation. On a 720 by 540 page, 5 and 5 inches make 720 points and are refused, while 4
    // and 5 make 648 and pass. A record without a unit is measured in inches.
    if ((m[0] + m[2]) * toPoints >= maxSide || (m[1] + m[3]) * toPoints >= maxSide) return false;
    return true;
}

// ---- Start and settings ----

extern "C" PrinterSettings *PSettings(void) { return &gSettings; }

extern "C" MgErr PInit(void) {
    // The built-in values come first, because ReadStringPref leaves its string alone when the
    // preference is missing.
    gCommand = "lpr";
    gXprOptions.clear();
    ReadStringPref("print.xprOptions"_ps, &gXprOptions);
    ReadStringPref("print.command"_ps, &gCommand);
    gSettings = PrinterSettings{0, 0, kResolution, kResolution, PPrintableRect(0, 0)};
    return mgNoErr;
}

extern "C" void PUnInit(void) {
    gCommand.clear();
    // clear alone would keep the string's buffer.
    gCommand.shrink_to_fit();
    gXprOptions.clear();
    gXprOptions.shrink_to_fit();
}

// Clears the error that would otherwise stop the next job, and sets the file from which both
// dialogs load. It must therefore come before PStyleDialog and PJobDialog.
extern "C" MgErr POpen(int32, RsrcFileRefnum dialogs) {
    gDialogFile = dialogs;
    gPError = mgNoErr;
    return mgNoErr;
}

extern "C" void PClose(void) {}

// ---- Records ----

extern "C" UHandle PDefault(void) {
    UHandle h = AZNewHClr(kPrintRecordSize);
    if (!h) {
        // Called with null for its effect: it sets gPError to kPrintErrBadRecord unless an error
        // is already there.
        PValidate(nullptr);
        return nullptr;
    }
    PrintRecord &r = *Rec(h);
    r.version = kPrintRecordVersion;
    r.orientation = gSettings.orientation;
    const MGConfigSettings &m = gMGConfigSettings;
    // Without this preference the margin unit stays kMarginNone, the zero of the cleared record.
    if (m.useMargins) {
        r.marginUnit = m.marginUnitInch ? kMarginInches : kMarginMillimetres;
        r.margins[0] = m.marginT;
        r.margins[1] = m.marginL;
        r.margins[2] = m.marginB;
        r.margins[3] = m.marginR;
    }
    PValidate(h);
    return h;
}

// Derives the record's rectangles, resolution and orientation from the current printer settings
// and keeps the record's own margins. Returns 1 when done. A short or missing record sets gPError,
// and an error already set gives 0 with the record untouched.
extern "C" int32 PValidate(UHandle record) {
    if (gPError) return 0;
    if (!record || AZGetHandleSize(record) < kPrintRecordSize) {
        DBPrintf("print record not supplied to PValidate");
        gPError = kPrintErrBadRecord;
        return 0;
    }
    PrintRecord &r = *Rec(record);
    const PrinterSettings &s = gSettings;
    r.orientation = s.orientation;
    r.reserved = 0;
    // Sets the page range back to all pages, so a choice made in PJobDialog has to come after this
    // call.
    r.allPages = 1;
    SetRect(r.printable, s.printable);
    for (int32 i = 0; i < 4; i++) r.minimumMargins[i] = kMinimumMargin;
    Rect image = s.printable;

    // The record's own margins, else the preferences'.
    int32 unit = int32(r.marginUnit) & kMarginUnitMask;
    float32 margins[4] = {r.margins[0], r.margins[1], r.margins[2], r.margins[3]};
    const MGConfigSettings &m = gMGConfigSettings;
    // The preferences count just when the record has no unit of its own. They are used for this
    // calculation and not written into the record.
    if (unit == kMarginNone && m.useMargins) {
        unit = m.marginUnitInch ? kMarginInches : kMarginMillimetres;
        margins[0] = m.marginT;
        margins[1] = m.marginL;
        margins[2] = m.marginB;
        margins[3] = m.marginR;
    }
    if (unit != kMarginNone) {
        // Margins count from the paper's edge: only what exceeds the half
        // inch the printable rectangle leaves off moves an edge. An edge
        // never passes the opposite one.
        double move[4];
        for (int32 i = 0; i < 4; i++) {
            // Effective margins are kept in inches whatever the unit: 20 mm becomes about 0.787.
            float32 e = unit == kMarginMillimetres ? float32(margins[i] / 25.4) : margins[i];
            r.effectiveMargins[i] = e;
            // The order is top, left, bottom, right, so even places are vertical and odd ones
            // horizontal.
            const int32 res = i % 2 == 0 ? s.vRes : s.hRes;
            // At 72 dots per inch a margin of 1.25 inches moves the edge by 0.75 * 72 = 54, and 20
            // mm by 20, cut from 20.69. Half an inch or less moves nothing.
            move[i] = std::isfinite(e) && e > kMinimumMargin ? std::trunc((double(e) - kMinimumMargin) * res) : 0.0;
        }
        const double height = image.bottom - image.top, width = image.right - image.left;
        // Top and left are served first, and the opposite edge gets what is left. With a height of
        // 720, a top of 500 and a bottom of 400 become 500 and 220, so the edges meet and do not
        // cross.
        move[0] = std::min(move[0], height);
        move[2] = std::min(move[2], height - move[0]);
        move[1] = std::min(move[1], width);
        move[3] = std::min(move[3], width - move[1]);
        image.top = int16(image.top + move[0]);
        image.left = int16(image.left + move[1]);
        image.bottom = int16(image.bottom - move[2]);
        image.right = int16(image.right - move[3]);
    }
    // From device units to points: 6000 at 600 dots per inch gives 720, and at 72 the value stays
    // the same.
    image.top = int16(image.top * 72 / s.vRes);
    image.bottom = int16(image.bottom * 72 / s.vRes);
    image.left = int16(image.left * 72 / s.hRes);
    image.right = int16(image.right * 72 / s.hRes);
    SetRect(r.imageable, image);
    const Rect &p = s.printable;
    SetRect(r.paper, Rect{0, 0, Clamp16(double(p.bottom - p.top) * 72 / s.vRes),
                          Clamp16(double(p.right - p.left) * 72 / s.hRes)});
    // Device units per point, so 72 dots per inch gives 1.0. PrintStoredRecordIsSound multiplies
    // the paper by this value when it checks the page size.
    r.resolution = float32(s.hRes) / 72.0f;
    return 1;
}

// Returns a record in the current layout that the caller owns and disposes with PDispose, or null
// when it is missing, malformed or cannot be resized. gPError is not set by any of these.
extern "C" UHandle PLoadInfo(RsrcFileRefnum rsrcFile, int32 id, uint32 viVersion) {
    UHandle h = nullptr;
    if (RGetDetached(rsrcFile, kRsrcKindPRT, id, &h) != mgNoErr || !h) return nullptr;
    const int32 size = AZGetHandleSize(h);
    if (!PrintStoredRecordIsSound(*h, size)) {
        DBPrintf("LoadPrintInfo: malformed print record %ld", long(id));
        AZDisposeHandle(h);
        return nullptr;
    }
    PrintRecord *r = Rec(h);
    // Read before the handle is resized, as the pointer may not outlast that.
    const int32 version = r->version;
    // A record longer than its layout (a newer writer's) is cut to it.
    if (size != kPrintRecordSize) {
        if (AZSetHandleSize(h, kPrintRecordSize) != mgNoErr) {
            DBPrintf("LoadPrintInfo: Failed expanding print record.");
            AZDisposeHandle(h);
            return nullptr;
        }
        // Resizing can move the block, so the pointer is taken again.
        r = Rec(h);
    }
    // A current record from an old enough VI file keeps just the start of this area; a record of
    // an older layout has all of it cleared.
    if (version == kPrintRecordVersion) {
        if (viVersion <= kVersionNoNewerOptions) memset(r->newer + 4, 0, sizeof r->newer - 4);
    } else {
        memset(r->newer, 0, sizeof r->newer);
    }
    // Every version keeps the orientation as 0 or 1 from here on.
    const int32 orientation = r->orientation;
    // The older layout's 2 and 3 become 0 and 1; a record that already holds 0 or 1 is left as it
    // is.
    if (orientation == kOldPortrait) r->orientation = 0;
    if (orientation == kOldLandscape) r->orientation = 1;
    r->version = kPrintRecordVersion;
    return h;
}

extern "C" void PDispose(UHandle record) {
    if (record) AZDisposeHandle(record);
}

// ---- Dialogs ----

namespace {

// The enumerators count on from 1, so their order is the dialog's item numbering: kSetupPortrait
// is 4 and kSetupCommand is 6.
enum : int32 { kSetupOK = 1, kSetupCancel, kSetupPaper, kSetupPortrait, kSetupLandscape, kSetupCommand };
// JobRadio relies on kJobAll to kJobLast being the consecutive numbers 1 to 4.
enum : int32 { kJobAll = 1, kJobFrom, kJobFirst, kJobLast, kJobPrint, kJobCancel };

void SetBool(Dlg dlg, int32 item, bool on) {
    const uint8 v = on ? 1 : 0;
    DlgSetCtrlVal(dlg, item, kDlgValBoolean, &v);
}

bool GetBool(Dlg dlg, int32 item) {
    uint8 v = 0;
    DlgGetCtrlVal(dlg, item, kDlgValBoolean, &v);
    return v != 0;
}

// Item hits of a dialog: the quit items and the radio pair (on, off) each
// hit turns on.
struct DialogRule {
    int32 confirm, cancel;
    int32 result;  // what the dialog ended with: 1 confirmed, 0 not
    // May be null, in which case RunRule takes no other item than the two that quit.
    bool (*radio)(Dlg dlg, int32 item);
};

// The event procedure of both dialogs. The refcon is the address of a DialogRule in the calling
// function, and the answer goes back through its result, so the rule must live until the dialog is
// unloaded.
int32 RunRule(WEvent *event, Dlg dlg, intptr_t refcon) {
    DialogRule &rule = *reinterpret_cast<DialogRule *>(refcon);
    if (event->what == kDlgEvCancel) {
        rule.result = 0;
        DlgQuit(dlg, 0);
        return 0;
    }
    // An item counts as hit when the event carries the value-changed bit; other events are left
    // alone.
    if (event->what != kDlgEvDoit || !(event->global & kDlgReplyValueChanged)) return 0;
    const int32 item = int32(event->where);
    if (item == rule.confirm || item == rule.cancel) {
        rule.result = item == rule.confirm ? 1 : 0;
        DlgQuit(dlg, 0);
        return 0;
    }
    return rule.radio && rule.radio(dlg, item) ? 1 : 0;
}

bool SetupRadio(Dlg dlg, int32 item) {
    if (item != kSetupPortrait && item != kSetupLandscape) return false;
    SetBool(dlg, item, true);
    SetBool(dlg, item == kSetupPortrait ? kSetupLandscape : kSetupPortrait, false);
    return true;
}

// A hit on either page number also selects the range, so that typing a number is enough to choose
// it.
bool JobRadio(Dlg dlg, int32 item) {
    if (item < kJobAll || item > kJobLast) return false;
    SetBool(dlg, kJobAll, item == kJobAll);
    SetBool(dlg, kJobFrom, item != kJobAll);
    return true;
}

Dlg LoadDialog(int32 id, DialogRule *rule) {
    Dlg dlg = DlgLoad(gDialogFile, id, 0, kDlgWindowStyle, RunRule, reinterpret_cast<intptr_t>(rule));
    if (!dlg) DBPrintf("print dialog %ld did not load", long(id));
    return dlg;
}

void ShowCentred(Dlg dlg, int32 defaultItem) {
    DlgSetHotKey(dlg, defaultItem, 0);
    DlgSetKbdFocus(dlg, defaultItem, 0, 0);
    DlgMove(dlg, kDlgCentre, kDlgCentre);
}

}  // namespace

extern "C" int32 PStyleDialog(UHandle record) {
    if (gPError) return 0;
    if (!record) {
        DBPrintf("No print record supplied to PStyleDialog");
        gPError = kPrintErrBadRecord;
        return 0;
    }
    DialogRule rule{kSetupOK, kSetupCancel, 0, SetupRadio};
    Dlg dlg = LoadDialog(kPageSetupDialogId, &rule);
    if (!dlg) return 0;
    // The controls show gSettings and not the record, since the settings are what the dialog
    // edits.
    SetBool(dlg, kSetupPortrait, gSettings.orientation == 0);
    SetBool(dlg, kSetupLandscape, gSettings.orientation != 0);
    const int32 paper = gSettings.paper;
    DlgSetCtrlVal(dlg, kSetupPaper, kDlgValInt32, &paper);
    DlgSetCtrlVal(dlg, kSetupCommand, kDlgValCStr, gCommand.c_str());
    ShowCentred(dlg, kSetupOK);
    DlgBoxLoop(dlg);
    // The values are read while the dialog is still loaded; after DlgUnload the items are gone.
    if (rule.result) {
        gSettings.orientation = GetBool(dlg, kSetupPortrait) ? 0 : 1;
        int32 index = 0;
        DlgGetCtrlVal(dlg, kSetupPaper, kDlgValInt32, &index);
        // The ring's last place counts as the first paper.
        gSettings.paper = index >= 0 && index < kPaperCount ? index : 0;
        // Derived from paper and orientation, so it has to be computed again whenever either
        // changes.
        gSettings.printable = PPrintableRect(gSettings.paper, gSettings.orientation);
        UHandle text = AZNewHandle(0);
        if (text && DlgGetCtrlVal(dlg, kSetupCommand, kDlgValLStr, &text) == mgNoErr) {
            const LStr *l = reinterpret_cast<const LStr *>(*text);
            gCommand.assign(reinterpret_cast<const char *>(l->str), size_t(std::max<int32>(0, l->cnt)));
        }
        if (text) AZDisposeHandle(text);
        uint8 pref[256];
        // The preference is a Pascal string and holds at most 255 bytes; gCommand keeps the full
        // text for this run.
        const size_t n = std::min<size_t>(gCommand.size(), 255);
        pref[0] = uint8(n);
        memcpy(pref + 1, gCommand.data(), n);
        UHandle value = AZNewHandle(int32(n) + 1);
        if (value) {
            memcpy(*value, pref, n + 1);
            // A failed write is just logged, because the command is already in force for this run.
            if (MgErr err = CfgWrite(cfgTypeString, "print.command"_ps, &value))
                DBPrintf("print.command not written: %ld", long(err));
            AZDisposeHandle(value);
        }
    }
    DlgUnload(dlg);
    // Just the orientation goes into the record here. Its rectangles follow the new paper at the
    // next PValidate.
    if (rule.result) Rec(record)->orientation = gSettings.orientation;
    return rule.result;
}

extern "C" int32 PJobDialog(UHandle record) {
    if (gPError) return 0;
    if (!record) {
        DBPrintf("No print record supplied to PJobDialog");
        gPError = kPrintErrBadRecord;
        return 0;
    }
    DialogRule rule{kJobPrint, kJobCancel, 0, JobRadio};
    Dlg dlg = LoadDialog(kPrintDialogId, &rule);
    if (!dlg) return 0;
    SetBool(dlg, kJobAll, true);
    SetBool(dlg, kJobFrom, false);
    ShowCentred(dlg, kJobPrint);
    DlgBoxLoop(dlg);
    if (rule.result) {
        uint32 first = 0, last = 0;
        DlgGetCtrlVal(dlg, kJobFirst, kDlgValInt32, &first);
        DlgGetCtrlVal(dlg, kJobLast, kDlgValInt32, &last);
        // A range typed backwards is turned round: 5 to 2 becomes 2 to 5.
        if (last < first) std::swap(first, last);
        PrintRecord &r = *Rec(record);
        // The fields are read as unsigned, so values above INT32_MAX are cut to it before they are
        // stored as signed.
        r.firstPage = int32(std::min<uint32>(first, INT32_MAX));
        r.lastPage = int32(std::min<uint32>(last, INT32_MAX));
        // The range is stored even when all pages are chosen; this flag says whether it counts.
        r.allPages = GetBool(dlg, kJobAll) ? 1 : 0;
    }
    DlgUnload(dlg);
    return rule.result;
}

extern "C" MgErr SetPrinterDC(UHandle) { return mgErrNotSupported; }
extern "C" MgErr SetDefaultPrinter(void) { return mgErrNotSupported; }
extern "C" UHandle RestoreOldHDC(UHandle device) { return device; }
extern "C" void UpdatePageRange(UHandle) {}

// ---- The job ----

extern "C" WindHandle POpenWind(UHandle record, int32, WPortSave *saved) {
    gPrWind = nullptr;
    gJobPages = 0;
    if (saved) saved->previous = nullptr;
    if (gPError) return nullptr;
    if (!record || AZGetHandleSize(record) < kPrintRecordSize) {
        gPError = kPrintErrBadRecord;
        return nullptr;
    }
    const Rect bounds = Rec(record)->printable.get();
    gPrWind = WCreate(kPrintWindowStyle, "Printer"_ps, nullptr, &bounds, 0, 0, 0);
    if (!gPrWind) {
        gPError = kPrintErrMemory;
        return nullptr;
    }
    WPortSave ignored{};
    WSetup(gPrWind, saved ? saved : &ignored);
    const MGConfigSettings &m = gMGConfigSettings;
    if (m.postScriptPrinting) {
        const int32 depth = m.colorPrinting ? 8 : 1;
        if (MgErr err = CreateJobFile(PrintPageFileName(0), &gPSFile)) {
            gPError = err;
            return gPrWind;
        }
        // Set before the image is made, so that PCloseWind removes the file even if that step
        // fails.
        gPSFileMade = true;
        if (MgErr err = ICreatePostScript(gPrWind, depth, gPSFile, &gPSImage, record)) {
            gPSImage = 0;
            gPError = err;
        }
    }
    return gPrWind;
}

extern "C" void POpenPage(UHandle record) {
    if (gPError || !record || !gPrWind) return;
    PrintRecord &r = *Rec(record);
    if (gMGConfigSettings.postScriptPrinting) {
        if (!gPSImage) return;
        gJobPages++;
        gDeviceRect = r.printable.get();
        // While a page is open, the record's printable rectangle is the whole paper. PClosePage
        // puts the device rectangle back, so each open page must be closed with the same record.
        SetRect(r.printable, r.paper.get());
        gPageOpen = true;
        IOpen(gPSImage, &gPageSave);
        return;
    }
    // A pixmap still here means that the previous page was not closed.
    if (gPagePixmap) {
        DBPrintf("Nested call to POpenPage!!!");
        gPError = kPrintErrGeneric;
        return;
    }
    const Rect page = r.paper.get();
    if (MgErr err = ICreatePixmap(gPrWind, &page, 1, &gPagePixmap)) {
        gPagePixmap = 0;
        gPError = err;
        return;
    }
    gDeviceRect = r.printable.get();
    SetRect(r.printable, page);
    gPageOpen = true;
    IOpen(gPagePixmap, &gPageSave);
    // The page starts out white, so whatever is not drawn on prints blank.
    PaintWhite(page);
}

extern "C" void PClosePage(UHandle record) {
    if (!record || !gPageOpen) return;
    PrintRecord &r = *Rec(record);
    // Cleared first, so that a second call for the same page, such as the one from PCloseWind,
    // does nothing.
    gPageOpen = false;
    if (gMGConfigSettings.postScriptPrinting) {
        if (gPSImage) IClose(gPSImage, &gPageSave);
        SetRect(r.printable, gDeviceRect);
        return;
    }
    if (!gPagePixmap) return;
    // What lies right of and below the imageable rectangle stays blank.
    const Rect page = r.paper.get(), image = r.imageable.get();
    // Painted while the pixmap is still open for drawing. With a 720 by 540 page and an imageable
    // rectangle ending at 700 and 500, this clears columns 500 to 540, and the next line rows 700
    // to 720.
    PaintWhite(Rect{page.top, image.right, page.bottom, page.right});
    PaintWhite(Rect{image.bottom, page.left, page.bottom, page.right});
    IClose(gPagePixmap, &gPageSave);
    SetRect(r.printable, gDeviceRect);
    // After an error no file is written, but the pixmap below is released all the same.
    if (!gPError) {
        File f = nullptr;
        MgErr err = CreateJobFile(PrintPageFileName(gJobPages), &f);
        // The file counts as a page of the job from its creation, so that
        // the end of the job removes it whatever happens next.
        if (!err) gJobPages++;
        if (!err) err = IDumpImage(gPagePixmap, f, 2);
        if (f) {
            const MgErr closeErr = FMClose(f);
            // An error from closing counts when the dump itself worked, since data may fail to
            // reach the disk as late as that.
            if (!err) err = closeErr;
        }
        SetError(err);
    }
    IRelease(gPagePixmap);
    // Back to 0, or the next POpenPage would take itself for a nested call.
    gPagePixmap = 0;
}

extern "C" void PCloseWind(UHandle record, WPortSave *saved) {
    // A page left open is finished first, so that its file is counted before the pages are joined.
    if (gPageOpen && record) PClosePage(record);
    if (gPSImage) {
        FMClose(gPSFile);
        gPSFile = nullptr;
        IRelease(gPSImage);
        gPSImage = 0;
        gJobPages = 1;
    } else if (gPSFile) {
        // The file was created but the image on it was not, so there is just the file to close.
        FMClose(gPSFile);
        gPSFile = nullptr;
    }
    if (gMGConfigSettings.postScriptPrinting) {
        const std::string page = PrintPageFileName(0);
        if (gPSFileMade) {
            // The file is closed by now, so the print command finds it complete. It is removed
            // afterwards whether or not printing worked.
            if (!gPError) RunPrintCommand(page);
            RemoveJobFile(page);
        }
        gPSFileMade = false;
    } else if (!gPError) {
        PrintConvertAndPrintPages(gJobPages);
    } else {
        // After an error nothing is converted or printed; the page files made so far are removed.
        for (int32 n = 0; n < gJobPages; n++) RemoveJobFile(PrintPageFileName(n));
    }
    gJobPages = 0;
    if (gPrWind) {
        // The drawing state saved by POpenWind is restored before the window it replaced it with
        // goes away.
        if (saved) WRestore(saved);
        WDestroy(gPrWind);
        gPrWind = nullptr;
    }
}

// ---- Registration ----

void ShellInstallPrinting() {
    // Hands the record functions to the loader and the shell as hooks; the other members of both
    // tables stay zero.
    LoaderShellServices loader{};
    loader.pLoadInfo = PLoadInfo;
    LoaderShellSetHooks(loader);
    ShellServices shell{};
    shell.pDispose = PDispose;
    ShellSetHooks(shell);
}
