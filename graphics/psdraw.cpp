// The PostScript page level: the page-file writer (buffered, its first
// error kept), starting and ending pages with the document header, scaled
// sections, the clip synchronisation every drawing slot runs, the
// informational slots and the table itself. User-interface thread only.
#include "graphics/psdraw.h"

#include <cmath>
#include <cstdlib>

#include "platform/numeric.h"
#include "platform/numtext.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

#include "graphics/psdraw_internal.h"

namespace {

static const char kDBSource[] = "postscpt";

// The page writer's buffer: statements are gathered here and handed to the
// file manager in large writes.
constexpr size_t kPSBufferSize = 1 << 16;

struct PSOutput {
    File file = nullptr;        // the file the buffered bytes belong to
    MgErr error = mgNoErr;      // the first failure of that file; writes skipped while set
    size_t used = 0;
    char buffer[kPSBufferSize];
};
PSOutput gOut;

// The clip kept by PSScaleSet for PSScaleReset, and the clip last written
// when the section began (the section's grestore brings it back).
WClipSave gScaleClip;
Rect gScaleWrittenClip;

void Flush() {
    if (gOut.used && !gOut.error) {
        int32 actual = 0;
        if (MgErr err = FMWrite(gOut.file, int32(gOut.used), &actual, gOut.buffer)) gOut.error = err;
    }
    gOut.used = 0;
}

// Makes file the one the buffer gathers for, writing out what was gathered
// for another. A new file starts without an error.
void SwitchTo(File file) {
    if (file == gOut.file) return;
    Flush();
    gOut.file = file;
    gOut.error = mgNoErr;
}

const PostScriptInfo *InfoOf(ImageID id) {
    if (!IIsImage(id) || IEntry(id)->kind != PostScriptImage) return nullptr;
    UHandle h = reinterpret_cast<UHandle>(IEntry(id)->word[0]);
    return h ? reinterpret_cast<const PostScriptInfo *>(*h) : nullptr;
}

// A float32 truncated toward zero into an int32; NaN gives 0 and values
// beyond the range its ends.
int32 Trunc32(float32 v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32(v);
}

// The print record of the page; null when it is missing or too short.
const PrintRecord *RecordOf(const PostScriptInfo *info) {
    if (!info || !info->printRecord || AZGetHandleSize(info->printRecord) < kPrintRecordSize) return nullptr;
    return reinterpret_cast<const PrintRecord *>(*info->printRecord);
}

// The page transform line: the drawing's points (v downward) onto the paper.
void WriteTransform(const PostScriptInfo *info) {
    const PrintRecord *record = RecordOf(info);
    const Rect page = record ? record->paper.get() : Rect{};
    const float32 vOff = record ? float32(record->effectiveMargins[0]) : 0.0f;
    const float32 hOff = record ? float32(record->effectiveMargins[1]) : 0.0f;
    PSLine line;
    if (page.bottom > page.right)
        line.Str("[1 0 0 -1 ").Int(Trunc32(hOff * 72.0f)).Char(' ').Int(Trunc32(float32(page.bottom) + vOff * 72.0f));
    else
        line.Str("[0 1 1 0 ").Int(Trunc32(vOff * 72.0f)).Char(' ').Int(Trunc32(hOff * 72.0f));
    line.Str("] concat\n").Write();
}

void ResetPageState() {
    gQBPSDrawableFuncTab.pen = Point{0, 0};
    gQBPSDrawableFuncTab.clipRects[0] = Rect{};
    gThePen = 0;
    gPSPatterned = false;
}

bool Inside(const Rect &in, const Rect &out) {
    return !DEmptyRect(&out) && in.top >= out.top && in.left >= out.left && in.bottom <= out.bottom &&
           in.right <= out.right;
}

}  // namespace

MgErr gPError = mgNoErr;

// ---- Statements ----

PSLine::~PSLine() {
    if (data_ != inline_) free(data_);
}

bool PSLine::Grow(size_t n) {
    if (failed_) return false;
    size_t cap = cap_ * 2;
    while (cap < size_ + n) cap *= 2;
    char *p = static_cast<char *>(data_ == inline_ ? malloc(cap) : realloc(data_, cap));
    if (!p) {
        failed_ = true;
        return false;
    }
    if (data_ == inline_) memcpy(p, inline_, size_);
    data_ = p;
    cap_ = cap;
    return true;
}

PSLine &PSLine::Int(int64 v) {
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    if (Reserve(13)) size_ += size_t(NumToDecStr(int32(v), data_ + size_));
    return *this;
}

PSLine &PSLine::Fix(float32 v, int32 digits) {
    // Coordinates and colours are small; anything beyond stays a plain
    // number a page can read.
    if (!std::isfinite(v)) v = 0.0f;
    if (v > 1e9f) v = 1e9f;
    if (v < -1e9f) v = -1e9f;
    char text[64];
    const int32 n = NumToTextExt(&v, numFloat32, -digits, text, int32(sizeof text), '.');
    return Bytes(text, size_t(n));
}

PSLine &PSLine::Hex(const uint8 *bytes, size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (!Reserve(2 * n)) return *this;
    char *out = data_ + size_;
    for (size_t i = 0; i < n; i++) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    size_ += 2 * n;
    return *this;
}

void PSLine::Write() {
    if (failed_) PSFailPage(mgErrMemFull);
    else PSWrite(data_, size_);
    Clear();
}

// ---- The page file ----

File PSFileOf(ImageID id) {
    const PostScriptInfo *info = InfoOf(id);
    return info ? info->file : nullptr;
}

int32 PSDepth() {
    const PostScriptInfo *info = InfoOf(gQBPSDrawableFuncTab.image);
    return info ? info->depth : 0;
}

void PSWriteBytes(ImageID id, const char *bytes, size_t n) {
    SwitchTo(PSFileOf(id));
    if (gOut.error || !n) return;
    if (gOut.used + n > kPSBufferSize) Flush();
    if (n >= kPSBufferSize) {
        int32 actual = 0;
        if (!gOut.error)
            if (MgErr err = FMWrite(gOut.file, int32(n), &actual, bytes)) gOut.error = err;
        return;
    }
    memcpy(gOut.buffer + gOut.used, bytes, n);
    gOut.used += n;
}

void PSFailPage(MgErr err) {
    SwitchTo(PSFileOf(gQBPSDrawableFuncTab.image));
    if (!gOut.error) gOut.error = err;
    gOut.used = 0;
}

extern "C" void PSWriteText(const char *text) {
    if (text) PSWrite(text);
}

// ---- Pages ----

extern "C" void PSOpen(int32 id) {
    const PostScriptInfo *info = InfoOf(id);
    if (!info) {
        DBAssert(kDBSource, __LINE__, "starting a page on an image that is no PostScript page");
        return;
    }
    SwitchTo(info->file);
    Flush();
    ResetPageState();
    int32 size = 0;
    if (MgErr err = FGetEOF(info->file, &size)) {
        DBPrintf("PSFlushFileToPrinter: FGetEOF error");
        gPError = kPrintErrGeneric;
        gOut.error = err;
        return;
    }
    // An empty file starts a new document, whatever became of an earlier
    // one; a later page of a document whose writing failed stays unwritten.
    if (size == 0) gOut.error = mgNoErr;
    if (gOut.error) {
        gPError = kPrintErrGeneric;
        return;
    }
    const ImageID saved = gQBPSDrawableFuncTab.image;
    gQBPSDrawableFuncTab.image = id;
    if (size > 0) {
        WriteTransform(info);
        PSWrite("2 setmiterlimit 1 setlinejoin\n");
    } else {
        PSForgetFont();
        PSWrite("%!PS-Adobe-3.0\n/mydict 250 dict def mydict begin\n");
        WriteTransform(info);
        PSWrite(kPSProlog);
        PSWrite("2 setmiterlimit 1 setlinejoin\n"
                "systemdict /languagelevel known {languagelevel 2 ge {true setstrokeadjust}if }if\n");
    }
    gQBPSDrawableFuncTab.image = saved;
}

extern "C" void PSClose(int32 id) {
    if (!InfoOf(id)) {
        DBAssert(kDBSource, __LINE__, "ending a page on an image that is no PostScript page");
        return;
    }
    PSWriteBytes(id, "showpage\n", 9);
    Flush();
    if (gOut.error) gPError = kPrintErrGeneric;
}

extern "C" void PSScaleSet(float32 *factor, int32 h, int32 v) {
    float32 f = factor ? *factor : 1.0f;
    if (!(f > 0.0f) || !std::isfinite(f)) f = 1.0f;
    const float32 th = float32(h) - float32(h) * f;
    const float32 tv = float32(v) - float32(v) * f;
    PSLine line;
    line.Str("gsave ").Fix(th, 1).Char(' ').Fix(tv, 1).Str(" translate ").Fix(f, 4).Char(' ').Fix(f, 4);
    line.Str(" scale  % scale this section\n").Write();
    gScaleWrittenClip = gQBPSDrawableFuncTab.clipRects[0];
    Rect page = {};
    if (IIsImage(gQBPSDrawableFuncTab.image)) IGetRect(gQBPSDrawableFuncTab.image, &page);
    const Rect clip = {Pin16(Trunc32((float32(page.top) - tv) / f)), Pin16(Trunc32((float32(page.left) - th) / f)),
                       Pin16(Trunc32((float32(page.bottom) - tv) / f)),
                       Pin16(Trunc32((float32(page.right) - th) / f))};
    gDWindowHooks.setClipRect(&clip, &gScaleClip);
}

extern "C" void PSScaleReset(void) {
    PSWrite("grestore   % reset the section scale\n");
    // The grestore undid the clip and pen settings written inside.
    gQBPSDrawableFuncTab.clipRects[0] = gScaleWrittenClip;
    PSForgetPen();
    gDWindowHooks.restoreClip(&gScaleClip);
}

extern "C" void PSSyncClip(void) {
    Rect &written = gQBPSDrawableFuncTab.clipRects[0];
    const Rect &wanted = gQBPSDrawableFuncTab.clipRects[1];
    if (DEqualRect(&written, &wanted)) return;
    PSLine line;
    if (!Inside(wanted, written)) line.Str("initclip ");
    line.Int(wanted.left).Char(' ').Int(wanted.top).Char(' ').Int(wanted.right).Char(' ').Int(wanted.bottom);
    line.Str(" rect clip\n").Write();
    written = wanted;
}

void PSForgetPen() { gThePen = 0; }

// ---- Informational slots ----

int32 PSGetPixelDepth() { return PSDepth(); }
int32 PSIsBW() { return PSDepth() == 1; }
int32 PSIsBitmap() { return 0; }
void PSSetClipRect(const Rect *r) {
    if (r) gQBPSDrawableFuncTab.clipRects[1] = *r;
}
void PSInitDrawable(ImageID target) {
    QBDrawable_InitDrawable(target);
    gQBPSDrawableFuncTab.pen = Point{0, 0};
    gQBPSDrawableFuncTab.clipRects[0] = Rect{};
    gQBPSDrawableFuncTab.clipRects[1] = Rect{};
    gThePen = 0;
    gPSPatterned = false;
}
void PSGetRect(Rect *out) { QBDrawable_GetRect(out); }

namespace {

void PSHiliteRect(const Rect *, DColorBlock, int32) {}
void PSScrollRect(const Rect *, int32, int32, int32, DColor, DColor) {}
void PSFlush() {}

constexpr QBDrawableProcs kPSProcs = {
    PSGetPixelDepth,  PSIsBW,          PSIsBitmap,       PSSelectNormPen,    PSSelectPen,
    PSSetPixel,       PSMove,          PSMoveTo,         PSLine_,            PSLineTo,
    PSMHLine,         PSMHLineTo,      PSPolyLine,       PSPaintPoly,        PSFrameRect,
    PSPaintRect,      PSFrameRoundRect, PSPaintRoundRect, PSFrameOval,       PSPaintOval,
    PSFrameArc,       PSPaintArc,      PSGrayOutRect,    PSSetClipRect,      PSDrawImage,
    PSDrawBits,       PSDrawTextBox,   PSDrawText,       PSHiliteRect,       PSScrollRect,
    PSFlush,          PSInitDrawable,  PSGetRect,
};

}  // namespace

QBDrawable gQBPSDrawableFuncTab = {kPSProcs, 0, {0, 0}, {}};
