// What the PostScript page writer's sources share: the growable statement
// buffer, the buffered page-file writer with its kept write error, the
// page's pen and pattern state, and the slots each source defines for the
// table. Internal to graphics/ps*.cpp.
#pragma once

#include <cstddef>
#include <cstring>

#include "graphics/image.h"
#include "graphics/pens.h"
#include "graphics/psdraw.h"

// One statement (or a run of them) being built. It grows as needed and is
// never cut; when memory cannot be had it marks itself failed, and writing
// a failed statement fails the page (as a write error would), so the page
// never holds half a statement.
class PSLine {
public:
    PSLine() = default;
    ~PSLine();
    PSLine(const PSLine &) = delete;
    PSLine &operator=(const PSLine &) = delete;

    PSLine &Str(const char *s) { return Bytes(s, strlen(s)); }
    PSLine &Bytes(const char *s, size_t n) {
        if (Reserve(n)) {
            memcpy(data_ + size_, s, n);
            size_ += n;
        }
        return *this;
    }
    PSLine &Char(char c) {
        if (Reserve(1)) data_[size_++] = c;
        return *this;
    }
    // A whole number in decimal.
    PSLine &Int(int64 v);
    // A number with digits fraction digits and '.' as the decimal point;
    // a value that is not finite writes 0.
    PSLine &Fix(float32 v, int32 digits);
    // Two upper-case hexadecimal digits of each of n bytes.
    PSLine &Hex(const uint8 *bytes, size_t n);
    // Writes the statement to the page of the drawable's target and empties
    // the buffer.
    void Write();
    void Clear() {
        size_ = 0;
        failed_ = false;
    }
    const char *data() const { return data_; }
    size_t size() const { return size_; }
    bool failed() const { return failed_; }
    // Room for n more bytes at end(); false (the line failed) when memory
    // cannot be had.
    bool Reserve(size_t n) {
        if (size_ + n <= cap_) return true;
        return Grow(n);
    }
    char *end() { return data_ + size_; }
    void Advance(size_t n) { size_ += n; }

private:
    bool Grow(size_t n);
    char inline_[256];
    char *data_ = inline_;
    size_t size_ = 0;
    size_t cap_ = sizeof inline_;
    bool failed_ = false;
};

// The page's writing state, one for the program (PostScript output runs on
// the user-interface thread).
struct PSPenWritten {
    DColor colour;    // the colour last written
    int32 lineStyle;  // 0 solid, 1-4 dashed
    int32 width;      // 0 is written as .2
};

// The page file of a PostScript page image; null for another image.
File PSFileOf(ImageID id);
// The pixel depth of the drawable's target page; 0 without one.
int32 PSDepth();
// Writes n bytes to the page file of image id (buffered; written at the
// latest when the page ends). Nothing once the file has a kept error.
void PSWriteBytes(ImageID id, const char *bytes, size_t n);
// Fails the page of the drawable's target as a write error does.
void PSFailPage(MgErr err);
// Writes s to the drawable's target page.
inline void PSWrite(const char *s, size_t n) { PSWriteBytes(gQBPSDrawableFuncTab.image, s, n); }
inline void PSWrite(const char *s) { PSWrite(s, strlen(s)); }

// The pattern flag and operand of the selected pen (pen selection).
extern bool gPSPatterned;
extern PSLine gPSPatternOperand;
// The settings last written for the selected pen, valid while gThePen is
// not 0.
extern PSPenWritten gPSPen;
// Forgets the last font assignment (a new document).
void PSForgetFont();
// The prolog, written on a document's first page.
extern const char kPSProlog[];

// The slots of the table, by source.
int32 PSGetPixelDepth();
int32 PSIsBW();
int32 PSIsBitmap();
void PSSelectNormPen(DColor colour, DColor bwColour);
void PSSelectPen(int32 pen, DColor bwFore, DColor bwBack);
void PSSetPixel(int32 h, int32 v);
void PSMove(int32 dh, int32 dv);
void PSMoveTo(int32 h, int32 v);
void PSLine_(int32 dh, int32 dv);
void PSLineTo(int32 h, int32 v);
void PSMHLine(int32 dh, int32 dv, int32 verticalFirst);
void PSMHLineTo(int32 h, int32 v, int32 verticalFirst);
void PSPolyLine(const Point *points, int32 n);
void PSPaintPoly(const Point *points, int32 n, int32 shape);
void PSFrameRect(const Rect *r);
void PSPaintRect(const Rect *r);
void PSFrameRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight);
void PSPaintRoundRect(const Rect *r, int32 ovalWidth, int32 ovalHeight);
void PSFrameOval(const Rect *r);
void PSPaintOval(const Rect *r);
void PSFrameArc(const Rect *r, int32 start, int32 arc);
void PSPaintArc(const Rect *r, int32 start, int32 arc);
void PSGrayOutRect(const Rect *r, DColor colour);
void PSSetClipRect(const Rect *r);
void PSDrawImage(ImageID id, const Rect *source, const Rect *dest, DColorBlock colours);
void PSDrawBits(const DBitsRec *bits, const DBitsColor *table, const void *pixels);
void PSDrawTextBox(const Rect *box, int32 flags, const char *text, int32 len, FontId font, DColorBlock colours);
void PSDrawText(TH text);
void PSInitDrawable(ImageID target);
void PSGetRect(Rect *out);
