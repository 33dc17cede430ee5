// Playing recorded pictures: each record of a picture's data is checked
// against its payload and drawn through the public drawing calls, mapped
// from the picture's frame onto the destination, with the pens and fonts the
// picture defines made for the playback and released after it. A record
// that does not fit its layout stops the playback; one that names what does
// not exist is skipped.
#include "graphics/pictplay.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/numeric.h"

#include "graphics/drawtext.h"
#include "graphics/hostshape.h"
#include "graphics/imageint.h"
#include "graphics/pict.h"
#include "graphics/region.h"
// Xlib last (through pens_internal.h and imageconv.h): its macros must not
// reach the project's headers.
#include "graphics/imageconv.h"
#include "graphics/pens_internal.h"

namespace {

// Pictures nest through their image records at most this deep.
constexpr size_t kMaxNesting = 32;
// The pictures being played, outermost first: none of them is played again
// inside itself.
std::vector<ImageID> gPlaying;

// The sizes of the fields of a set-pen-state record, by mask bit.
int32 PenFieldsSize(uint32 mask) {
    // The fields a mask names are packed without gaps, so the size depends on the mask alone: a
    // foreground and a width give 4 + 2 = 6 bytes, and with the 8 leading bytes a payload of 14.
    int32 n = 0;
    if (mask & kPenFore) n += 4;
    if (mask & kPenBack) n += 4;
    if (mask & kPenPattern) n += 8;
    if (mask & kPenWidth) n += 2;
    if (mask & kPenMode) n += 2;
    if (mask & kPenLineStyle) n += 4;
    if (mask & kPenFillRule) n += 2;
    return n;
}

bool PenModeOK(int32 mode) {
    return mode == kDModeCopy || mode == kDModeOr || mode == kDModeXor || mode == kDModeNotXor;
}
// A range test, so it relies on the line styles being numbered without gaps between these two
// constants.
bool LineStyleOK(int32 style) { return style >= kDLineSolid && style <= kDLineDash434131; }

// Numbers in the data are big-endian at byte offsets, so they are loaded through LoadNum rather
// than by casting the pointer.
int16 I16(const uint8 *p) { return LoadNum<be16>(p); }
int32 I32(const uint8 *p) { return LoadNum<be32>(p); }
// Eight bytes in the order top, left, bottom, right.
Rect RectAt(const uint8 *p) { return Rect{I16(p), I16(p + 2), I16(p + 4), I16(p + 6)}; }

// A definition of the table: kind 30 a pen (0: none could be made), 31 a
// font, 32 and 33 placeholders; kind 0 not defined (yet).
struct Definition {
    // Holds the opcode of the defining record, so a reference can be checked for the right kind
    // before its value is used.
    int32 kind;
    int32 value;
};

// The state of one playback.
class Player {
public:
    // The definitions table is borrowed: IDrawPicture allocates it, releases the pens and fonts in
    // it after the last record, and frees it.
    Player(ImageID picture, const Rect &frame, const Rect &dest, bool raw, Definition *defs, int32 defCount)
        : picture_(picture), frame_(frame), dest_(dest), raw_(raw), defs_(defs), defCount_(defCount) {
        scaled_ = RectWidth(&frame) != RectWidth(&dest) || RectHeight(&frame) != RectHeight(&dest);
        currentFont_ = gMGConfigSettings.appFont;
    }
    ~Player() {
        // TextBox disposes a scaled font when it replaces it, so just the last one is left to
        // release here.
        if (haveScaled_) gImageHooks.disposeFont(scaledFont_);
    }
    // Notes the clip in force once the playback has limited it.
    void SetEntryClip(const Rect &clip) { entryClip_ = clip; }
    // Plays one record whose payload of length bytes starts at offset at of
    // the data. Returns: false when the record is malformed or unknown (the
    // playback stops).
    bool Play(UHandle data, int16 opcode, int32 at, int32 length);

private:
    const uint8 *Payload(UHandle data, int32 at) const { return *data + at; }
    // Takes h before v, while Point and the recorded points hold v first; callers therefore pass
    // the second number of a record first.
    Point MapPt(int32 h, int32 v) const {
        Point p = {int16(v), int16(h)};
        DMapPt(&p, &frame_, &dest_);
        return p;
    }
    Rect MapRect(Rect r) const {
        DMapRect(&r, &frame_, &dest_);
        return r;
    }
    // Tests the rectangle after mapping, so one that scaling has shrunk to nothing is refused too.
    // Callers skip the drawing but still report the record as well formed, and the playback goes
    // on.
    bool Check(const Rect &r) const {
        if (r.top < r.bottom && r.left < r.right) return true;
        DBPrintf("IDrawPicture: empty or invalid rect bounds");
        return false;
    }
    // Resolves a colour without remembering it; records that change the running colour assign
    // lastFore_ themselves.
    DColor MapFore(DColor c) const { return Mapped(c, lastFore_); }
    DColor MapBack(DColor c) const { return Mapped(c, lastBack_); }
    static DColor Mapped(DColor c, DColor last) {
        // The two special values are tested before the high byte, so that test cannot turn them
        // into black. Of the rest, 0x00FF0000 passes unchanged and 0x01FF0000 becomes 0x000000.
        if (c == kPictColorSame) return last;
        if (c == kDColorNone) return c;
        return (uint32(c) & 0xFF000000u) ? 0x000000 : c;
    }
    DColor MapBWFore(DColor c) const {
        if (c == kPictColorSame) return lastBWFore_;
        // Anything but the two hints falls back to black here and to white in MapBWBack, so a
        // foreground and background that are both unknown still differ.
        return c == gBlackHint || c == gWhiteHint ? c : gBlackHint;
    }
    DColor MapBWBack(DColor c) const {
        if (c == kPictColorSame) return lastBWBack_;
        return c == gBlackHint || c == gWhiteHint ? c : gWhiteHint;
    }
    DColorBlock MapColours(const uint8 *p) const {
        // Sixteen bytes, four per colour, as text boxes and images carry them; the running colours
        // are read but not changed.
        return DColorBlock{MapFore(I32(p)), MapBack(I32(p + 4)), MapBWFore(I32(p + 8)), MapBWBack(I32(p + 12))};
    }
    // The first drawing record that needs a pen selects black and, unless
    // told not to, moves to the destination's top-left.
    void StartPen(bool move = true) {
        // A pen record sets the same flag, so a picture that selects its own pen before drawing
        // does not have it replaced by black here.
        if (penStarted_) return;
        DSelectNormPen(0x000000, gBlackHint);
        if (move) DMoveTo(dest_.left, dest_.top);
        penStarted_ = true;
    }
    // The definition a reference names when it is of the kind.
    const Definition *Defined(int32 ref, int32 kind) const {
        // The table starts zeroed, so a reference to a definition that has not been played yet
        // finds kind 0 and yields null, just like a number out of range.
        if (ref < 0 || ref >= defCount_ || defs_[ref].kind != kind) return nullptr;
        return &defs_[ref];
    }
    bool SelectablePen(int32 pen) const;
    bool PenRecord(const uint8 *p, int32 length, int16 opcode);
    bool PenDefinition(const uint8 *p, int32 length);
    bool TextBox(const uint8 *p, int32 length);
    bool Nested(const uint8 *p, int32 length, int16 opcode);
    bool Image(const uint8 *p, int32 length);
    bool Points(const uint8 *p, int32 length, int16 opcode);
    bool Markers(const uint8 *p, int32 length);
    bool Bits(const uint8 *p, int32 length);
    void BitsIntoPicture(const DBitsRec &bits, const DBitsColor *table, const uint8 *pixels);

    ImageID picture_;
    Rect frame_, dest_;
    bool raw_;
    bool scaled_ = false;
    Definition *defs_;
    int32 defCount_;
    // Counts definition records of all four kinds in one sequence, including those beyond
    // defCount_; the count before a record is that record's definition number.
    int32 defsSeen_ = 0;
    // What the "same colour" value stands for: it starts as black on white and follows the records
    // that set colours.
    DColor lastFore_ = 0x000000, lastBack_ = 0xFFFFFF, lastBWFore_ = gBlackHint, lastBWBack_ = gWhiteHint;
    // The font before scaling. Text boxes that ask for the current font use it, and font
    // definitions and drawn text boxes change it.
    int32 currentFont_;
    bool haveScaled_ = false;
    // A cache of one scaled font and the font it was made from; both mean something just while
    // haveScaled_ is set.
    int32 scaledFrom_ = 0, scaledFont_ = 0;
    bool penStarted_ = false;
    // Stays empty until SetEntryClip is called, which must happen before the first clip record,
    // since those are intersected with it.
    Rect entryClip_ = {0, 0, 0, 0};
};

// Whether DSelectPen takes the pen: one in use beyond the normal pen, or
// the selected pen (-2) while one is selected.
bool Player::SelectablePen(int32 pen) const {
    // The selected pen may be the normal pen, which the table test below would refuse because it
    // looks only above kNormPen.
    if (pen == -2) {
        if (gThePen == kNormPen) return true;
        pen = gThePen;
    }
    const DPenEntry *entry = pen > kNormPen ? DPenEntryOf(pen) : nullptr;
    return entry && (entry->flags & kPenFlagInUse);
}

// Opcodes 1-3.
bool Player::PenRecord(const uint8 *p, int32 length, int16 opcode) {
    if (opcode == kDOpSelectNormPen || opcode == kDOpSelectPen) {
        // Two colours make 8 bytes; a pen reference before them makes 12.
        if (length != (opcode == kDOpSelectNormPen ? 8 : 12)) return false;
        if (opcode == kDOpSelectNormPen) {
            lastFore_ = MapFore(I32(p));
            lastBWFore_ = MapBWFore(I32(p + 4));
            DSelectNormPen(lastFore_, lastBWFore_);
        } else {
            const int32 ref = I32(p);
            int32 pen = 0;
            // In a picture with raw pens the reference is itself the pen number; otherwise it is
            // an index into the definitions.
            if (raw_) pen = ref;
            else if (const Definition *d = Defined(ref, kPictOpPenDef)) pen = d->value;
            // A reference to no pen (-1 among them: a definition that could
            // not be stored) or to a pen that could not be made selects none.
            if (!pen || !SelectablePen(pen)) return true;
            // Reached only once the pen is known to be selectable, so a skipped record leaves the
            // running colours as they were.
            lastBWFore_ = MapBWFore(I32(p + 4));
            lastBWBack_ = MapBWBack(I32(p + 8));
            DSelectPen(pen, lastBWFore_, lastBWBack_);
        }
        // Does what StartPen does, but keeps the pen just selected in place of black. Later pen
        // records leave the position alone.
        if (!penStarted_) {
            penStarted_ = true;
            DMoveTo(dest_.left, dest_.top);
        }
        return true;
    }
    // Set pen state.
    if (length < 8) return false;
    // Unknown mask bits are dropped before the size is worked out, so a record carrying bytes for
    // such a bit fails the length test and stops the playback.
    const uint32 mask = uint32(I32(p + 4)) & kPenAll;
    if (length != 8 + PenFieldsSize(mask)) return false;
    if (!mask) return true;
    PenState state{};
    const uint8 *f = p + 8;
    // The comma keeps each load and its advance under one condition. With just foreground and
    // width in the mask, the colour is read at p + 8 and the width at p + 12.
    if (mask & kPenFore) state.fore = MapFore(I32(f)), f += 4;
    if (mask & kPenBack) state.back = MapBack(I32(f)), f += 4;
    if (mask & kPenPattern) memcpy(state.pattern, f, 8), f += 8;
    if (mask & kPenWidth) state.width = I16(f), f += 2;
    if (mask & kPenMode) state.mode = I16(f), f += 2;
    if (mask & kPenLineStyle) state.lineStyle = I32(f), f += 4;
    if (mask & kPenFillRule) state.fillRule = I16(f), f += 2;
    // A bad mode or line style skips the whole record, its valid fields included. The fields are
    // already read, but nothing has been stored in the player yet.
    if ((mask & kPenMode) && !PenModeOK(state.mode)) return true;
    if ((mask & kPenLineStyle) && !LineStyleOK(state.lineStyle)) return true;
    const int32 ref = I32(p);
    // -2 names the selected pen. The record says -1 for it, in raw pictures and others alike.
    int32 pen = -2;
    if (raw_) {
        pen = ref == -1 ? -2 : ref;
    } else if (ref != -1) {
        const Definition *d = Defined(ref, kPictOpPenDef);
        // Covers both a reference to nothing and a definition whose pen could not be made, which
        // is stored as 0.
        if (!d || !d->value) return true;
        pen = d->value;
    }
    // Remembered only after the checks that skip the record, so later "same colour" values follow
    // changes that were passed on to the pen.
    if (mask & kPenFore) lastFore_ = state.fore;
    if (mask & kPenBack) lastBack_ = state.back;
    DSetPenState(pen, mask, &state);
    return true;
}

// Opcodes 30-33: each takes the next definition number; definitions beyond
// the picture's count are skipped.
bool Player::PenDefinition(const uint8 *p, int32 length) {
    if (length != kPictPenDefSize) return false;
    // The number is taken before the range test and before the pen is made, so a definition that
    // is skipped or fails does not shift the numbers of those after it.
    const int32 n = defsSeen_++;
    if (n >= defCount_) return true;
    PenState state{};
    state.fore = MapFore(I32(p));
    state.back = MapBack(I32(p + 4));
    memcpy(state.pattern, p + 8, 8);
    state.width = I16(p + 16);
    state.mode = I16(p + 18);
    state.lineStyle = I32(p + 20);
    // The fill rule takes four bytes here, against two in a set-pen-state record.
    state.fillRule = I32(p + 24);
    int32 pen = 0;
    if (PenModeOK(state.mode) && LineStyleOK(state.lineStyle)) pen = DNewPen(-1, kPenAll, &state);
    // Stored even when the pen is 0, so a later reference finds a pen definition and sees that
    // there is no pen to select.
    defs_[n] = Definition{kPictOpPenDef, pen};
    return true;
}

bool Player::TextBox(const uint8 *p, int32 length) {
    // The fixed part is 36 bytes: length 4, rectangle 8, flags 4, then after the text a font
    // reference 4 and colours 16.
    if (length < 36) return false;
    const int32 len = I32(p);
    // Text is padded to an even size: 5 characters take 6 bytes, for a payload of 42. The sum is
    // done in 64 bits so that a huge recorded length cannot wrap round and pass the test.
    const int64 padded = (int64(len) + 1) & ~int64(1);
    if (len < 0 || 36 + padded != length) return false;
    const int32 flags = I32(p + 12);
    const uint8 *after = p + 16 + padded;
    const int32 ref = I32(after);
    // Text boxes of these modes and of the kind sized to its text are never
    // drawn as boxes.
    if ((flags & 0xC0) || (flags & 0x0F) == 3) {
        DBPrintf("IDrawPicture: text box mode 0x%lx not drawn", long(flags));
        return true;
    }
    int32 font;
    switch (ref) {
        case kPictFontCurrent: font = currentFont_; break;
        case kPictFontApp: font = gMGConfigSettings.appFont; break;
        case kPictFontDialog: font = gMGConfigSettings.dialogFont; break;
        case kPictFontSystem: font = gMGConfigSettings.systemFont; break;
        default:
            if (raw_) {
                font = ref;
            } else if (ref < 0) {
                // Negative references other than the named ones carry a font id shifted by the
                // bias; references from 0 up are definition numbers.
                font = ref + kPictFontIdBias;
            } else if (const Definition *d = Defined(ref, kPictOpFontDef)) {
                font = d->value;
            } else {
                // Leaves before currentFont_ is set, so a box with an undefined font does not
                // disturb later boxes that use the current one.
                return true;
            }
    }
    // The unscaled font is kept; keeping the scaled one would scale it again at the next box that
    // asks for the current font.
    currentFont_ = font;
    // Frame and destination are fixed for the playback, so the font alone decides whether the
    // cached one still fits. A run of boxes in one font scales it once.
    if (!haveScaled_ || scaledFrom_ != font) {
        if (haveScaled_) gImageHooks.disposeFont(scaledFont_);
        scaledFont_ = gImageHooks.scaleFont(font, &frame_, &dest_);
        scaledFrom_ = font;
        haveScaled_ = true;
    }
    const Rect box = MapRect(RectAt(p + 4));
    const DColorBlock colours = MapColours(after + 4);
    // Draws len characters, without the padding byte that may follow them.
    TBox(&box, flags, reinterpret_cast<const char *>(p + 16), len, scaledFont_, &colours);
    return true;
}

// Opcodes 19, 26 and 27: objects the picture owns, named by registry ids.
bool Player::Nested(const uint8 *p, int32 length, int16 opcode) {
    if (length != 4) return false;
    const uint32 word = LoadNum<ube32>(p);
    // An id found in the data is followed only when this picture owns the object, so a record
    // cannot reach objects that belong to something else.
    if (!IPictOwns(*IEntry(picture_), word)) return true;
    if (opcode == kPictOpTextObject) {
        UHandle text = static_cast<UHandle>(IPictObjectOf(word, kPictObjectText));
        if (!text) return true;
        if (UHandle scaled = gImageHooks.scaleText(text, &frame_, &dest_)) {
            TDraw(reinterpret_cast<TH>(scaled));
            // The scaled text belongs to this call and goes at once; the stored text stays for the
            // next playback.
            gImageHooks.disposeText(scaled);
        }
        return true;
    }
    DRgn stored = static_cast<DRgn>(IPictObjectOf(word, kPictObjectRegion));
    if (!stored) return true;
    // Only a message: the region is still drawn, moved to the destination but at its recorded
    // size.
    if (scaled_) DBPrintf("IDrawPicture: regions cannot be scaled");
    // With the frame's corner at (10, 10) and the destination's at left 50, top 30, the region
    // moves by 40 and 20. The subtraction is in 32 bits because two 16-bit coordinates can differ
    // by more than 16 bits hold.
    const int32 dh = int32(dest_.left) - frame_.left, dv = int32(dest_.top) - frame_.top;
    // The stored region stays where it was recorded: a moved copy is drawn.
    DRgn drawn = stored;
    if (dh || dv) {
        drawn = DRectRgn(nullptr);
        if (!drawn) return true;
        DCombineRgn(drawn, stored, nullptr, kDRgnCopy);
        DOffsetRgn(drawn, dh, dv);
    }
    StartPen();
    if (opcode == kDOpFrameRgn) DFrameRgn(drawn);
    else DPaintRgn(drawn);
    // Only the moved copy is destroyed; without a move, drawn is the picture's own region.
    if (drawn != stored) DDestroyRgn(drawn);
    return true;
}

bool Player::Image(const uint8 *p, int32 length) {
    // Id 4, source 8, destination 8 and colours 16 bytes.
    if (length != 36) return false;
    const ImageID id = I32(p) & 0xFFFF;
    // Id 0 is an image copy that failed while recording.
    if (!id || !IIsImage(id)) return true;
    // Only pictures can lead back to themselves, so other kinds of image skip both tests. gPlaying
    // already holds the picture this record belongs to.
    if (IEntry(id)->kind == kImagePicture) {
        if (std::find(gPlaying.begin(), gPlaying.end(), id) != gPlaying.end()) {
            DBPrintf("IDrawPicture: picture %d not drawn inside itself", int(id));
            return true;
        }
        // The outermost picture counts too: with 32 in play, an image record naming another
        // picture is skipped.
        if (gPlaying.size() >= kMaxNesting) {
            DBPrintf("IDrawPicture: picture %d nested too deeply", int(id));
            return true;
        }
    }
    const Rect source = RectAt(p + 4);
    const Rect dest = MapRect(RectAt(p + 12));
    const DColorBlock colours = MapColours(p + 20);
    // The source is in the image's own coordinates and so is not mapped. An empty one is passed as
    // null, as for an image drawn whole.
    IDraw(id, DEmptyRect(&source) ? nullptr : &source, &dest, &colours);
    return true;
}

// Opcodes 16 and 17.
bool Player::Points(const uint8 *p, int32 length, int16 opcode) {
    // A polyline has just its count in front of the points; a polygon has a second number, passed
    // on as the last argument of DPaintPoly.
    const int32 head = opcode == kDOpPolyLine ? 4 : 8;
    if (length < head + 4) return false;
    const int32 n = I32(p);
    // The data holds n + 1 points of 4 bytes: a polyline with n = 2 has three points and a payload
    // of 4 + 12 = 16. Even n = 0 carries one point.
    if (n < 0 || int64(head) + 4 * (int64(n) + 1) != length) return false;
    Point *points = reinterpret_cast<Point *>(AZNewPtr(int32((int64(n) + 1) * int64(sizeof(Point)))));
    // Running out of memory loses this shape alone; the record was well formed, so the playback
    // continues.
    if (!points) return true;
    const uint8 *q = p + head;
    for (int32 i = 0; i <= n; i++, q += 4) points[i] = MapPt(I16(q + 2), I16(q));
    StartPen();
    // Both calls take n, one less than the number of points in the array.
    if (opcode == kDOpPolyLine) DPolyLine(points, n);
    else DPaintPoly(points, n, I32(p + 4));
    AZDisposePtr(reinterpret_cast<UPtr>(points));
    return true;
}

// Opcode 35.
bool Player::Markers(const uint8 *p, int32 length) {
    if (length < 17) return false;
    const int32 n = I32(p + 5);
    // Five bytes passed on unread, the count at 5, all h values from 9, then all v values, then 8
    // bytes of bounds. For n = 3 the v values start at 15, the bounds at 21, and the payload is
    // 29.
    if (n < 0 || 4 * int64(n) + 17 != length) return false;
    if (n == 0) return true;
    const int32 bytes = int32(int64(n) * int64(sizeof(int16)));
    int16 *h = reinterpret_cast<int16 *>(AZNewPtr(bytes));
    // v is allocated only when h was, so testing v covers both. They are released separately
    // because h may exist without v.
    int16 *v = h ? reinterpret_cast<int16 *>(AZNewPtr(bytes)) : nullptr;
    if (v) {
        const uint8 *hs = p + 9, *vs = p + 9 + 2 * int64(n);
        for (int32 i = 0; i < n; i++) {
            const Point pt = MapPt(I16(hs + 2 * i), I16(vs + 2 * i));
            h[i] = pt.h;
            v[i] = pt.v;
        }
        const Rect bounds = MapRect(RectAt(p + 9 + 4 * int64(n)));
        StartPen();
        DPolyPatt(p, n, h, v, &bounds);
    }
    if (v) AZDisposePtr(reinterpret_cast<UPtr>(v));
    if (h) AZDisposePtr(reinterpret_cast<UPtr>(h));
    return true;
}

// Opcode 29: raw pixels with their own colours.
bool Player::Bits(const uint8 *p, int32 length) {
    if (length < 24) return false;
    const int32 dataLength = I32(p);
    const Rect r = RectAt(p + 4);
    const int32 depth = I16(p + 12);
    const int32 n = I16(p + 22);
    // n is the table's highest index, not its size, and 0 means no table. With n = 1 the two bytes
    // of flags at 24 and two entries of 8 put the pixels at 42; without a table they start at 24.
    const int64 start = n ? 26 + 8 * (int64(n) + 1) : 24;
    if (n < 0 || n > 255 || dataLength < 0 || start + dataLength != length) return false;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return false;
    const int32 width = int32(r.right) - r.left, height = int32(r.bottom) - r.top;
    if (width < 0 || height < 0) return false;
    // The data may be longer than the rows need but not shorter, so drawing does not read past the
    // payload.
    if (int64(IPictBitsRowBytes(depth, width)) * height > dataLength) return false;
    // Bits without area are valid and skipped, whereas a negative size above stops the playback.
    if (!width || !height) return true;
    DBitsRec bits{};
    bits.length = dataLength;
    bits.source = Rect{0, 0, int16(height), int16(width)};
    // The pixels land where the record's own rectangle maps: a picture
    // framed on the bits (as the intensity pictures are) draws them into its
    // destination wherever the frame's top-left lies.
    bits.dest = MapRect(r);
    bits.depth = int16(depth);
    bits.fore = MapFore(I32(p + 14));
    bits.back = MapBack(I32(p + 18));
    bits.colorCount = int16(n ? n + 1 : 0);
    bits.tableFlags = int16(n ? I16(p + 24) : 0);
    // Large enough because n is at most 255, giving at most 256 entries.
    DBitsColor table[256];
    for (int32 i = 0; i < bits.colorCount; i++) {
        const uint8 *e = p + 26 + 8 * i;
        table[i] = DBitsColor{I16(e), LoadNum<ube16>(e + 2), LoadNum<ube16>(e + 4), LoadNum<ube16>(e + 6)};
    }
    const uint8 *pixels = p + start;
    // A recording port gets an image record in place of the bits themselves.
    if (!gPort.recording) DDrawBits(&bits, bits.colorCount ? table : nullptr, pixels);
    else BitsIntoPicture(bits, bits.colorCount ? table : nullptr, pixels);
    return true;
}

// Bits played into a recording picture become a pixmap image that the
// picture owns, of the size of the part of the destination inside the clip,
// recorded as an image record.
void Player::BitsIntoPicture(const DBitsRec &bits, const DBitsColor *table, const uint8 *pixels) {
    const int32 width = RectWidth(&bits.source), height = RectHeight(&bits.source);
    Rect part;
    // Bits wholly outside the clip add nothing to the recording picture.
    if (!gDisplay || !DSectRect(&bits.dest, &gPort.clipRect, &part)) return;
    std::vector<uint8> scratch, scaled;
    // rows points either at the original pixels or into scratch, so scratch has to live as long as
    // rows is used.
    const uint8 *rows = IPictBitsRows(pixels, bits.depth, width, height, &scratch);
    // Only the visible part is scaled, which keeps the pixmap no larger than the clip however
    // large the destination is.
    if (!rows || !IPictScaleRows(rows, bits.depth, width, height, bits.dest, part, &scaled)) return;
    const int32 partWidth = RectWidth(&part), partHeight = RectHeight(&part);
    const unsigned long xpixmap = CreateXHostData(scaled.data(), partWidth, partHeight, partWidth, partHeight,
                                                  bits.depth, table, bits.colorCount);
    if (!xpixmap) return;
    const int32 portDepth =
        gPort.depth > 0 ? gPort.depth : gXDoor.XDefaultDepth(gDisplay, gXDoor.XDefaultScreen(gDisplay));
    const ImageID id = AllocateImage();
    UHandle info = id ? AZNewHClr(int32(sizeof(PixmapInfo))) : nullptr;
    // Until the entry is filled in nothing else refers to the pixmap, so this path has to free it,
    // and the image id if there is one.
    if (!info) {
        if (id) DeallocateImage(id);
        FreeHostData(xpixmap);
        return;
    }
    PixmapInfo *pi = reinterpret_cast<PixmapInfo *>(*info);
    pi->rect = Rect{0, 0, int16(partHeight), int16(partWidth)};
    // Bits of depth 1, or a port of depth 1, give a pixmap of depth 1; otherwise it has the port's
    // depth, so 8-bit pixels on a 24-bit port are noted as 24.
    pi->depth = bits.depth == 1 || portDepth == 1 ? 1 : portDepth;
    ImageEntry *e = IEntry(id);
    // From here the entry owns the info handle and the pixmap, and clean-up is by IRelease instead
    // of freeing each.
    e->flags = kImageOwnsData;
    e->kind = kImagePixmap;
    e->word[0] = reinterpret_cast<uintptr_t>(info);
    e->word[1] = xpixmap;
    e->word[2] = e->word[3] = 0;
    const ImageID target = gPort.image;
    UHandle data = IIsImage(target) && IEntry(target)->kind == kImagePicture
                       ? reinterpret_cast<UHandle>(IEntry(target)->word[0])
                       : nullptr;
    // The end of its records (the handle grows ahead of them).
    auto end = [data] { return int64(LoadNum<ube32>(*data)) + 4; };
    // Measured before the draw, this is where the next record will start. The stored length does
    // not count its own 4 bytes: a length of 100 means the records end at 104.
    const int64 before = data ? end() : 0;
    const DColorBlock colours = {bits.fore, bits.back, gBlackHint, gWhiteHint};
    IDraw(id, nullptr, &part, &colours);
    // The picture owns the image when its last record is the one naming it.
    bool kept = false;
    // Exactly one image record must have been added: a header of 6 bytes and a payload of 36. If
    // drawing added nothing, or anything else, ownership is not handed over.
    if (data && end() == before + kPictRecordHeader + 36 && end() <= IHandleSize(data)) {
        const uint8 *r = *data + before;
        if (LoadNum<be16>(r) == kPictOpImage && LoadNum<ube32>(r + kPictRecordHeader) == uint32(id) &&
            IPictOwnNested(target, uint32(id)) == mgNoErr) {
            IEntry(id)->flags |= kImagePictOwnedCopy;
            kept = true;
        }
    }
    // When the picture did not take the image over, no one else would release it.
    if (!kept) IRelease(id);
}

bool Player::Play(UHandle data, int16 opcode, int32 at, int32 length) {
    const uint8 *p = Payload(data, at);
    switch (opcode) {
        case kDOpSelectNormPen:
        case kDOpSelectPen:
        case kDOpSetPenState:
            return PenRecord(p, length, opcode);
        case kDOpSetPixel:
        case kDOpMoveTo:
        case kDOpLineTo:
        case kDOpMHLineTo: {
            // A kDOpMHLineTo record has a 4-byte number after its point, which is passed on
            // unmapped.
            if (length != (opcode == kDOpMHLineTo ? 8 : 4)) return false;
            const Point pt = MapPt(I16(p + 2), I16(p));
            StartPen();
            if (opcode == kDOpSetPixel) DSetPixel(pt.h, pt.v);
            else if (opcode == kDOpMoveTo) DMoveTo(pt.h, pt.v);
            else if (opcode == kDOpLineTo) DLineTo(pt.h, pt.v);
            else DMHLineTo(pt.h, pt.v, I32(p + 4));
            return true;
        }
        case kDOpMove:
        case kDOpLine: {
            if (length != 4) return false;
            // An offset maps as the size of a rectangle from the frame's
            // corner.
            Rect delta = {0, 0, I16(p), I16(p + 2)};
            // With a frame of 100 by 100 at (10, 10) and a destination twice that size, an offset
            // of v 3, h 5 becomes the rectangle 10, 10, 13, 15, maps to a size of 6 by 10, and the
            // pen moves by h 10, v 6.
            DOffsetRect(&delta, frame_.left, frame_.top);
            const Rect mapped = MapRect(delta);
            StartPen();
            if (opcode == kDOpMove) DMove(RectWidth(&mapped), RectHeight(&mapped));
            else DLine(RectWidth(&mapped), RectHeight(&mapped));
            return true;
        }
        case kDOpFrameRect:
        case kDOpPaintRect:
        case kDOpFrameOval:
        case kDOpPaintOval: {
            if (length != 8) return false;
            const Rect r = MapRect(RectAt(p));
            // These shapes need no pen position. The flag is set all the same, so a later record
            // will not move to the top-left either.
            StartPen(false);
            if (!Check(r)) return true;
            if (opcode == kDOpFrameRect) DFrameRect(&r);
            else if (opcode == kDOpPaintRect) DPaintRect(&r);
            else if (opcode == kDOpFrameOval) DFrameOval(&r);
            else DPaintOval(&r);
            return true;
        }
        case kDOpFrameArc:
        case kDOpPaintArc:
        case kDOpFrameRoundRect:
        case kDOpPaintRoundRect: {
            if (length != 12) return false;
            const Rect r = MapRect(RectAt(p));
            // The two numbers are passed on as recorded; the change of scale is applied to the
            // rectangle alone.
            const int32 a = I16(p + 8), b = I16(p + 10);
            StartPen();
            if (!Check(r)) return true;
            if (opcode == kDOpFrameArc) DFrameArc(&r, a, b);
            else if (opcode == kDOpPaintArc) DPaintArc(&r, a, b);
            else if (opcode == kDOpFrameRoundRect) DFrameRoundRect(&r, a, b);
            else DPaintRoundRect(&r, a, b);
            return true;
        }
        case kDOpGrayOutRect: {
            if (length != 12) return false;
            const Rect r = MapRect(RectAt(p));
            // The colour is remembered even when the rectangle is then refused. No StartPen here,
            // as the colour is handed to the call directly.
            lastFore_ = MapFore(I32(p + 8));
            if (Check(r)) DGrayOutRect(&r, lastFore_);
            return true;
        }
        case kDOpPolyLine:
        case kDOpPaintPoly:
            return Points(p, length, opcode);
        case kDOpTextBox:
            return TextBox(p, length);
        case kDOpText:
        case kDOpFrameRgn:
        case kDOpPaintRgn:
            return Nested(p, length, opcode);
        case kPictOpImage:
            return Image(p, length);
        case kPictOpLimitClip:
        case kDOpClipRect: {
            if (length != 8) return false;
            const Rect mapped = MapRect(RectAt(p));
            Rect r = {0, 0, 0, 0};
            // Intersecting with the clip at entry keeps the picture inside its destination: a
            // record mapped to 50 to 150 under an entry clip of 0 to 100 gives 50 to 100. The
            // current clip is not consulted, so a kDOpClipRect record can widen an earlier one up
            // to the entry clip.
            DSectRect(&mapped, &entryClip_, &r);
            if (opcode == kPictOpLimitClip) {
                // The saved state is dropped because IDrawPicture restores the clip it saved
                // before the first record.
                DClipSave unused{};
                gDWindowHooks.limitClip(&r, &unused);
            } else {
                gDWindowHooks.setClipRect(&r, nullptr);
            }
            return true;
        }
        case kPictOpNothing:
            return true;
        case kPictOpBits:
            return Bits(p, length);
        case kPictOpPenDef:
            return PenDefinition(p, length);
        case kPictOpFontDef: {
            // Shares the numbering with pens and placeholders, so it advances even for a
            // definition that is skipped.
            const int32 n = defsSeen_++;
            if (n >= defCount_) return true;
            const int32 font = gImageHooks.unstashFont(p, length);
            defs_[n] = Definition{kPictOpFontDef, font};
            // A definition also makes its font current, so a text box using kPictFontCurrent right
            // after it needs no number.
            currentFont_ = font;
            return true;
        }
        case kPictOpTextPlaceholder:
        case kPictOpImagePlaceholder: {
            const int32 n = defsSeen_++;
            // Keeps the number occupied. Its kind is one that pen and font references do not
            // match, so a reference to it counts as undefined.
            if (n < defCount_) defs_[n] = Definition{opcode, opcode == kPictOpTextPlaceholder ? 0 : -1};
            return true;
        }
        case kDOpPolyPatt:
            return Markers(p, length);
        default:
            return false;
    }
}

}  // namespace

// Rows are padded to 16 bits: 10 pixels of depth 1 take 2 bytes, 17 take 4, and 3 pixels of depth
// 24 take 10 rather than 9.
int64 IPictBitsRowBytes(int32 depth, int32 width) { return (int64(width) * depth + 15) / 16 * 2; }

bool IPictBitsDrawable(const void *pixels, int32 depth, int32 width, int32 height, int64 length) {
    if (!pixels || width <= 0 || height <= 0 ||
        (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24) ||
        IPictBitsRowBytes(depth, width) * height > length) {
        DBPrintf("DDrawBits: no pixels of depth %ld for %ld x %ld", long(depth), long(width), long(height));
        return false;
    }
    return true;
}

// Returns the pixels unchanged when both row sizes agree, otherwise a copy in scratch, which the
// caller must keep while using the result. Null means there was no memory for the copy.
const uint8 *IPictBitsRows(const void *pixels, int32 depth, int32 width, int32 height, std::vector<uint8> *scratch) {
    const uint8 *rows = static_cast<const uint8 *>(pixels);
    const int64 stored = IPictBitsRowBytes(depth, width), wanted = IConvRowBytes(depth, width);
    if (stored == wanted) return rows;
    try {
        // Zero-filled, so any bytes by which the wanted rows are longer than the stored ones are
        // defined.
        scratch->assign(size_t(wanted * height), 0);
    } catch (...) {
        return nullptr;
    }
    for (int32 y = 0; y < height; y++)
        memcpy(scratch->data() + wanted * y, rows + stored * y, size_t(std::min(stored, wanted)));
    return scratch->data();
}

bool IPictScaleRows(const uint8 *rows, int32 depth, int32 width, int32 height, const Rect &dest, const Rect &part,
                    std::vector<uint8> *out) {
    // part has to lie inside dest, as the source positions are worked out from its offset within
    // dest and are not range-checked afterwards.
    const int64 destWidth = RectWidth(&dest), destHeight = RectHeight(&dest);
    const int32 partWidth = RectWidth(&part), partHeight = RectHeight(&part);
    if (destWidth <= 0 || destHeight <= 0 || partWidth <= 0 || partHeight <= 0) return false;
    const int64 inRow = IConvRowBytes(depth, width), outRow = IConvRowBytes(depth, partWidth);
    if (!inRow || !outRow) return false;
    // The source column of each output column, worked out once and reused for every row. A source
    // 4 wide shown 8 wide puts source column 5 x 4 / 8 = 2 under destination column 5.
    std::vector<int32> cols;
    try {
        // Has to start as zeros: depths 1 and 4 only OR their bits into bytes that several pixels
        // share.
        out->assign(size_t(outRow * partHeight), 0);
        cols.resize(size_t(partWidth));
    } catch (...) {
        return false;
    }
    // Destination pixel j shows source pixel j x width / destination width.
    for (int32 x = 0; x < partWidth; x++)
        cols[size_t(x)] = int32((part.left - dest.left + x) * int64(width) / destWidth);
    for (int32 y = 0; y < partHeight; y++) {
        // Rounds down, so for a row inside dest the result stays below the source height; the
        // product is in 64 bits.
        const int64 sy = (part.top - dest.top + y) * int64(height) / destHeight;
        const uint8 *src = rows + sy * inRow;
        uint8 *dst = out->data() + y * outRow;
        for (int32 x = 0; x < partWidth; x++) {
            const int32 sx = cols[size_t(x)];
            switch (depth) {
                case 1:
                    // The leftmost pixel is the top bit of its byte: source column 10 is tested
                    // with 0x20 in byte 1.
                    if (src[sx / 8] & (0x80 >> (sx % 8))) dst[x / 8] |= uint8(0x80 >> (x % 8));
                    break;
                case 4: {
                    // The even pixel of a pair is the high half of the byte, in the source and the
                    // output alike.
                    const uint8 v = uint8(sx % 2 ? src[sx / 2] & 0x0F : src[sx / 2] >> 4);
                    dst[x / 2] |= uint8(x % 2 ? v : v << 4);
                    break;
                }
                case 8: dst[x] = src[sx]; break;
                case 16: memcpy(dst + 2 * x, src + 2 * sx, 2); break;
                default: memcpy(dst + 3 * x, src + 3 * sx, 3); break;
            }
        }
    }
    return true;
}

extern "C" void IDrawPicture(ImageID id, int32, const Rect *dest) {
    if (!dest || !IIsImage(id)) return;
    // gPlaying and the comparison below hold ids cut to 16 bits, so this one must be cut before it
    // is compared.
    id &= 0xFFFF;
    const ImageEntry entry = *IEntry(id);
    UHandle data = reinterpret_cast<UHandle>(entry.word[0]);
    if (entry.kind != kImagePicture || !data || !entry.word[1]) return;
    // A picture drawn into itself while it records would read what it writes.
    if (gPort.recording && (gPort.image & 0xFFFF) == id) {
        DBPrintf("IDrawPicture: picture %d not drawn inside itself", int(id));
        return;
    }
    if (std::find(gPlaying.begin(), gPlaying.end(), id) != gPlaying.end()) return;
    Rect frame = {0, 0, 0, 0};
    IGetRect(id, &frame);
    // A frame without width or height maps nothing anywhere.
    if (RectWidth(&frame) == 0 || RectHeight(&frame) == 0) return;
    const int32 size = IHandleSize(data);
    if (size < 4) return;
    // The data starts with its own length. The smaller of that and what the handle really holds is
    // used, so a wrong length cannot lead past the block.
    int64 remaining = std::min<int64>(LoadNum<be32>(*data), size - 4);
    // Also needed for the clamp below, whose upper bound must not fall under its lower bound of 0.
    if (remaining < 0) remaining = 0;
    // No more definitions than records fit in the data.
    int32 defCount = std::clamp<int64>(IPictDefCount(id), 0, remaining / kPictRecordHeader);
    Definition *defs = nullptr;
    if (defCount) {
        // Cleared memory gives each entry kind 0, which is how a reference to a later definition
        // is recognised.
        defs = reinterpret_cast<Definition *>(AZNewPClr(int32(defCount * int64(sizeof(Definition)))));
        // Leaves before the clip or gPlaying is touched, so there is nothing to undo.
        if (!defs) return;
    }
    DClipSave saved{};
    gDWindowHooks.limitClip(dest, &saved);
    // Matched by the pop at the end; there must be no return between the two, or the picture would
    // count as playing from then on.
    gPlaying.push_back(id);
    {
        Player player(id, frame, *dest, (entry.flags & kImagePictRawPens) != 0, defs, defCount);
        // Read after limitClip, so it is the clip already narrowed to the destination.
        player.SetEntryClip(gPort.clipRect);
        int32 at = 4;
        while (remaining > 0) {
            // Taken from the handle afresh for each record, so it is right even if drawing the
            // last one moved the block.
            const uint8 *p = *data + at;
            // A header is 2 bytes of opcode and 4 of length. With fewer than 6 bytes left nothing
            // is read, and the length of -1 leads to the stop below.
            const int16 opcode = remaining >= kPictRecordHeader ? I16(p) : int16(0);
            const int32 length = remaining >= kPictRecordHeader ? I32(p + 2) : -1;
            // What would remain after this record, in 64 bits so that a huge length gives a
            // negative number instead of wrapping. With 20 bytes left, a length of 10 leaves 4 and
            // a length of 15 gives -1.
            const int64 left = remaining - (int64(length) + kPictRecordHeader);
            if (remaining < kPictRecordHeader || length < 0 || left < 0) {
                DBPrintf("IDrawPicture: opcode's datasize larger than the picture's data...  opcode=%d "
                         "dataSize=%ld(+6)  pictSize=%ld",
                         int(opcode), long(length), long(left));
                break;
            }
            remaining = left;
            // What was drawn before a malformed record stays; the loop is left by break so that
            // the clean-up below still runs.
            if (!player.Play(data, opcode, at + kPictRecordHeader, length)) {
                DBPrintf("IDrawPicture: invalid opcode");
                break;
            }
            at += kPictRecordHeader + length;
        }
        // Runs after a full playback and after an early stop alike. Entries not reached are still
        // kind 0 and placeholders own nothing, so both are passed over.
        for (int32 i = 0; i < defCount; i++) {
            if (defs[i].kind == kPictOpPenDef && defs[i].value) DDestroyPen(defs[i].value);
            else if (defs[i].kind == kPictOpFontDef) gImageHooks.disposeFont(defs[i].value);
        }
        if (defs) AZDisposePtr(reinterpret_cast<UPtr>(defs));
        // Undoes the limit to the destination and any clip records the picture played.
        gDWindowHooks.restoreClip(&saved);
    }
    gPlaying.pop_back();
}
